// A tool that exits at once: the benchmark measures the driver, not the tools.
int main() { return 0; }
