// A program that does nothing: the bare process start the start-up is
// compared with.
int main() { return 0; }
