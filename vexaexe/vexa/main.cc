// Hands the process arguments to `vexa_main` and returns its status.
int vexa_main(int argc, char** argv);

int main(int argc, char** argv) { return vexa_main(argc, argv); }
