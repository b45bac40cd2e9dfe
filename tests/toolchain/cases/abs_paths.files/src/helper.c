/* Returns a fixed 42; external linkage lets other files call it. */
int helper_answer(void) { return 42; }
