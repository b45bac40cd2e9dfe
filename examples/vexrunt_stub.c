/* Stand-in for the SQL run-time library: records each statement instead of
   sending it to a server, so a demo program links and runs anywhere. */
static int statements_run;

int vexa_sql_exec(const char* statement) {
  ++statements_run;
  (void)statement;
  return 0;
}

int vexa_sql_count(void) { return statements_run; }
