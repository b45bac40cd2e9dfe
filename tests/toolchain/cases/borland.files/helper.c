/* Doubles n; the result must fit in an int. */
int helper_twice(int n) { return 2 * n; }
