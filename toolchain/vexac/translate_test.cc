#include "toolchain/vexac/translate.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace vexac {
namespace {

using namespace std::string_literals;

// Host variables of every kind, declared the ways programs declare them.
const char kDecls[] =
    "EXEC SQL BEGIN DECLARE SECTION;\n"
    "short s; int i = 3, j; long l; long long ll; float f; double d;\n"
    "char name[21] = \"x\", text[100];\n"
    "short ind; int iind; double dd[4]; char* p; unsigned u;\n"
    "EXEC SQL END DECLARE SECTION;\n";

// The include files run() can find, by name. It is shared by the tests of the process, so a test
// that fills it must empty it again: the rows expecting "include file ... not found" rely on that.
std::map<std::string, std::string> g_files;

Result run(const std::string& body, Options options = {}) {
  return translate("t.vq", std::string(kDecls) + body, options,
                   [](const std::string& name, IncludeFile* found) {
                     // A hit gets the path "inc/" plus the name, so that expected texts can tell
                     // the path found from the name written in the source. A miss leaves `found`
                     // untouched.
                     auto it = g_files.find(name);
                     if (it == g_files.end()) return false;
                     *found = IncludeFile{"inc/" + name, it->second};
                     return true;
                   });
}

// Joins the messages in the order they were reported. Comparing with "" therefore rules out
// warnings as well as errors, and comparing with a list also checks order and completeness.
std::string messages(const Result& r) {
  std::string all;
  for (const auto& m : r.messages) all += format_message(m, false) + "\n";
  return all;
}

// One row: a source and pieces of the C text it must produce.
struct Fragments {
  const char* what;
  const char* source;
  // Each piece is searched from the start of the code, so the order of the pieces among themselves
  // is not checked.
  std::vector<const char*> expected;
};

// Host variables become ? in the SQL text and entries in vexac_in or vexac_out, whose counts are
// passed to the call. Statement texts go into vexac_sites, numbered in source order: BEGIN WORK,
// COMMIT WORK and ROLLBACK fill entries 0, 1 and 2, so the last call passes &vexac_sites[2]. A
// cursor's SELECT gets its entry from the declaration, but its inputs are bound where OPEN stands.
TEST(VexacTranslate, StatementsBecomeCallsOfTheRunTimeLibrary) {
  // The expected types follow from the shared declarations: ind is a short and gives
  // VEXRT_IND_SHORT, iind is an int and gives VEXRT_IND_INT. Backslashes are escaped once for this
  // file and once for the generated C, so the single backslash in the SQL literal 'a\' is doubled
  // in the output and appears here as four. In the CALL row, 3//4 must come out as 3/ /4, because
  // joined slashes would start a comment and swallow the rest of the line.
  const Fragments cases[] = {
      {"plain statement with parameters",
       "EXEC SQL INSERT INTO t VALUES (:i, :name, :d);",
       {"{\"INSERT INTO t VALUES (?, ?, ?)\", 0}",
        "vexrt_var vexac_in[3] = {{VEXRT_INT, (void*)&i, (long)sizeof(i), VEXRT_IND_NONE, 0}, "
        "{VEXRT_CHARS, (void*)&name, (long)sizeof(name), VEXRT_IND_NONE, 0}, "
        "{VEXRT_DOUBLE, (void*)&d, (long)sizeof(d), VEXRT_IND_NONE, 0}}; "
        "vexrt_exec(&vexac_sites[0], 3, vexac_in, 0, 0, 0);"}},
      {"indicator forms",
       "EXEC SQL UPDATE t SET a = :s:ind, b = :l :iind, c = :f INDICATOR :ind;",
       {"\"UPDATE t SET a = ?, b = ?, c = ?\"",
        "{VEXRT_SHORT, (void*)&s, (long)sizeof(s), VEXRT_IND_SHORT, (void*)&ind}",
        "{VEXRT_LONG, (void*)&l, (long)sizeof(l), VEXRT_IND_INT, (void*)&iind}",
        "{VEXRT_FLOAT, (void*)&f, (long)sizeof(f), VEXRT_IND_SHORT, (void*)&ind}"}},
      {"keywords in any case, spanning lines, comments dropped",
       "exec sql\n  delete from t -- all of it; really\n  where a = /* : */ :ll;",
       {"\"delete from t where a = ?\"", "VEXRT_LONGLONG, (void*)&ll"}},
      {"quotes follow SQL's rules",
       "EXEC SQL INSERT INTO t VALUES ('it''s; :x', 'a\\', \"q\"\"q\");",
       {"\"INSERT INTO t VALUES ('it''s; :x', 'a\\\\', \\\"q\\\"\\\"q\\\")\""}},
      {"singleton select",
       "EXEC SQL SELECT a, b INTO :i, :name:ind FROM t WHERE c = :d;",
       {"\"SELECT a, b FROM t WHERE c = ?\"", "vexrt_var vexac_out[2] = {{VEXRT_INT, (void*)&i",
        "vexrt_exec(&vexac_sites[0], 1, vexac_in, 2, vexac_out, 0);"}},
      {"select without FROM", "EXEC SQL SELECT 1 + 1 INTO :i;", {"\"SELECT 1 + 1\""}},
      {"a common table expression before a select or an insert",
       "EXEC SQL WITH q AS (SELECT 1) SELECT * INTO :i FROM q;\n"
       "EXEC SQL WITH q AS (SELECT :d) INSERT INTO t SELECT * FROM q;",
       {"{\"WITH q AS (SELECT 1) SELECT * FROM q\", 0}",
        "{\"WITH q AS (SELECT ?) INSERT INTO t SELECT * FROM q\", 0}",
        "vexrt_exec(&vexac_sites[1], 1, vexac_in, 0, 0, 0);"}},
      {"transaction words go to exec",
       "EXEC SQL BEGIN WORK; EXEC SQL COMMIT WORK; EXEC SQL ROLLBACK;",
       {"{\"BEGIN WORK\", 0}", "{\"COMMIT WORK\", 0}", "{\"ROLLBACK\", 0}",
        "vexrt_exec(&vexac_sites[2], 0, 0, 0, 0, 0)"}},
      {"connections",
       "EXEC SQL CONNECT TO 'a.db' AS 'one'; EXEC SQL CONNECT TO :name; EXEC SQL CONNECT TO test.db;"
       "EXEC SQL CONNECT TO data/b.db AS two;"
       "EXEC SQL SET CONNECTION 'one'; EXEC SQL DISCONNECT; EXEC SQL DISCONNECT ALL; EXEC SQL DISCONNECT "
       "'one';",
       {"vexrt_connect(\"a.db\", \"one\");", "vexrt_connect(name, 0);", "vexrt_connect(\"test.db\", 0);",
        "vexrt_connect(\"data/b.db\", \"two\");", "vexrt_set_connection(\"one\");",
        "vexrt_disconnect(VEXRT_DISCONNECT_CURRENT, 0);", "vexrt_disconnect(VEXRT_DISCONNECT_ALL, 0);",
        "vexrt_disconnect(VEXRT_DISCONNECT_NAMED, \"one\");"}},
      {"cursor: inputs bound at OPEN, names folded",
       "EXEC SQL DECLARE C1 CURSOR FOR SELECT a FROM t WHERE b > :i;\n"
       "EXEC SQL OPEN c1; EXEC SQL FETCH NEXT FROM C1 INTO :name:ind; EXEC SQL FETCH c1 INTO :d; EXEC SQL "
       "CLOSE c1;",
       {"{\"SELECT a FROM t WHERE b > ?\", 0}",
        "vexrt_var vexac_in[1] = {{VEXRT_INT, (void*)&i, (long)sizeof(i), VEXRT_IND_NONE, 0}}; "
        "vexrt_open(\"c1\", &vexac_sites[0], 1, vexac_in, 0);",
        "vexrt_fetch(\"c1\", 1, vexac_out, 0);", "vexrt_close(\"c1\");"}},
      {"a cursor named like a FETCH keyword",
       "EXEC SQL DECLARE next CURSOR FOR SELECT 1; EXEC SQL FETCH next INTO :i;",
       {"vexrt_fetch(\"next\", 1, vexac_out, 0);"}},
      {"dynamic SQL",
       "EXEC SQL PREPARE S FROM :text; EXEC SQL PREPARE s2 FROM 'DELETE FROM t WHERE a = ?';\n"
       "EXEC SQL EXECUTE s USING :i, :s:ind; EXEC SQL EXECUTE s2; EXEC SQL EXECUTE IMMEDIATE 'DROP TABLE "
       "''x''';\n"
       "EXEC SQL EXECUTE IMMEDIATE :text; EXEC SQL DECLARE c CURSOR FOR s; EXEC SQL OPEN c USING :l;"
       "EXEC SQL FREE s;",
       {"vexrt_prepare(\"s\", text);", "vexrt_prepare(\"s2\", \"DELETE FROM t WHERE a = ?\");",
        "vexrt_execute(\"s\", 2, vexac_in, 0);", "vexrt_execute(\"s2\", 0, 0, 0);",
        "vexrt_execute_immediate(\"DROP TABLE 'x'\");", "vexrt_execute_immediate(text);",
        "vexrt_declare_prepared(\"c\", \"s\");", "vexrt_open(\"c\", 0, 1, vexac_in, 0);",
        "vexrt_free(\"s\");"}},
      {"whenever actions in source order",
       "EXEC SQL COMMIT;\nEXEC SQL WHENEVER SQLERROR GOTO fail;\nEXEC SQL WHENEVER NOT FOUND CALL done(1, "
       "\"x\");\n"
       "EXEC SQL WHENEVER SQLWARNING STOP;\nEXEC SQL DELETE FROM t;\nEXEC SQL WHENEVER SQLERROR CONTINUE;\n"
       "EXEC SQL WHENEVER not found go to out;\nEXEC SQL CLOSE_ALL;",
       {"vexrt_exec(&vexac_sites[0], 0, 0, 0, 0, 0); }",
        "vexrt_exec(&vexac_sites[1], 0, 0, 0, 0, 0); if (sqlca.sqlcode < 0) goto fail; else if "
        "(sqlca.sqlcode == 100) "
        "done(1, \"x\"); else if (sqlca.sqlwarn[0] == 'W') vexrt_stop(); }",
        "vexrt_exec(&vexac_sites[2], 0, 0, 0, 0, 0); if (sqlca.sqlcode == 100) goto out; else if "
        "(sqlca.sqlwarn[0] == "
        "'W') vexrt_stop(); }"}},
      {"EXEC SQL inside comments and literals is text",
       "/* EXEC SQL DROP TABLE t; */ const char* q = \"EXEC SQL DROP;\"; // EXEC SQL x;\nint EXEC_SQL;\n"
       "// spliced \\\nEXEC SQL DROP TABLE t;\n",
       {"/* EXEC SQL DROP TABLE t; */ const char* q = \"EXEC SQL DROP;\"; // EXEC SQL x;\nint EXEC_SQL;\n"
        "// spliced \\\nEXEC SQL DROP TABLE t;\n"}},
      {"include sqlca adds nothing", "EXEC SQL INCLUDE sqlca;\nEXEC SQL include SQLCA;\nint k;", {"int k;"}},
      {"conversion flags",
       "EXEC SQL SELECT a INTO :i FROM t;",
       {"vexrt_exec(&vexac_sites[0], 0, 0, 1, vexac_out, 0)"}},
      {"no two ? in a row, which a compiler may read as a trigraph",
       "EXEC SQL INSERT INTO t VALUES ('\?\?/', 'a\?\?\?');",
       {"'\\?\\?/', 'a\\?\\?\\?'"}},
      {"a CALL is rebuilt from its tokens: no comment reaches the generated line",
       "EXEC SQL WHENEVER SQLERROR CALL done(1 -- why\n, \"x\"/ /* y */ 2, 3//4, 5\?\?6);\nEXEC SQL COMMIT;",
       {"if (sqlca.sqlcode < 0) done(1 , \"x\"/ 2, 3/ /4, 5? ?6); }"}},
      {"bytes outside ASCII escaped in the SQL",
       "EXEC SQL INSERT INTO t VALUES ('\xc3\xa9');",
       {"'\\303\\251'"}},
  };
  for (const auto& c : cases) {
    Result r = run(c.source);
    // No row may cause even a warning; a message here usually explains why a fragment below is
    // missing.
    EXPECT_EQ(messages(r), "") << c.what;
    for (const char* fragment : c.expected)
      EXPECT_NE(r.code.find(fragment), std::string::npos) << c.what << ": no\n"
                                                          << fragment << "\nin\n"
                                                          << r.code;
  }
}

TEST(VexacTranslate, OptionsChangeTheGeneratedCalls) {
  Options icheck;
  icheck.icheck = true;
  // The flag shows up as the last argument, VEXRT_ICHECK, where the calls in the table above pass
  // 0.
  Result r = run("EXEC SQL DECLARE c CURSOR FOR SELECT 1; EXEC SQL FETCH c INTO :i;", icheck);
  EXPECT_NE(r.code.find("vexrt_fetch(\"c\", 1, vexac_out, VEXRT_ICHECK);"), std::string::npos) << r.code;

  Options local;
  local.local = true;
  // The tag is the file's base name with its case kept, while the names behind it are folded: Cu
  // in src/Prog.vq becomes "Prog.vq:cu". Folding also makes st refer to the statement prepared as
  // St. The source includes nothing, so no finder is needed.
  r = translate("src/Prog.vq", "EXEC SQL PREPARE St FROM 'x'; EXEC SQL DECLARE Cu CURSOR FOR st;", local,
                nullptr);
  EXPECT_NE(r.code.find("vexrt_declare_prepared(\"Prog.vq:cu\", \"Prog.vq:st\");"), std::string::npos)
      << r.code;
}

TEST(VexacTranslate, HostVariablesAreTheLastDeclarationAbove) {
  // The shared declarations make i an int; the nearer char array must win, which shows as
  // VEXRT_CHARS instead of VEXRT_INT.
  Result r =
      run("void f(void) {\nEXEC SQL BEGIN DECLARE SECTION;\n#define N 8\nchar i[N]; /* shadows */\n"
          "EXEC SQL END DECLARE SECTION;\nEXEC SQL SELECT a INTO :i FROM t;\n}\n");
  EXPECT_EQ(messages(r), "");
  // The size is left to sizeof in the generated code, so the translator need not know the value of
  // the macro N.
  EXPECT_NE(r.code.find("{VEXRT_CHARS, (void*)&i, (long)sizeof(i)"), std::string::npos) << r.code;
  EXPECT_NE(r.code.find("#define N 8\nchar i[N]; /* shadows */\n"), std::string::npos)
      << "declarations pass through";
}

// Text in branches not taken must vanish before it is examined: the row with :nosuch expects no
// message about an unknown host variable, because A is not defined there.
TEST(VexacTranslate, ConditionalText) {
  // Names can come from the options or from a define in the source, as in the row where B is
  // defined just before the elif that tests it. In the nested row A is defined and B is not, so
  // the inner else is taken and "int a;" stays, while the outer else is dropped. Undefining a name
  // that was never defined is no error.
  const struct {
    const char* source;
    // Applied in order, so a later entry overrides an earlier one: {A, true} followed by {A,
    // false} leaves A undefined.
    std::vector<std::pair<std::string, bool>> names;
    const char* kept;
    // Must not appear in the translated body. The "$" of one row checks that the directives
    // themselves leave nothing behind.
    const char* dropped;
  } cases[] = {
      {"EXEC SQL ifdef A; int yes; EXEC SQL else; int no; EXEC SQL endif;",
       {{"A", true}},
       "int yes;",
       "int no;"},
      {"EXEC SQL ifdef A; int yes; EXEC SQL else; int no; EXEC SQL endif;",
       {{"A", true}, {"A", false}},
       "int no;",
       "int yes;"},
      {"$ifndef A; int yes; $endif;", {}, "int yes;", "$"},
      {"EXEC SQL define B; $ifdef A; int a; $elif B; int b; $else; int c; $endif;", {}, "int b;", "int a;"},
      {"$ifdef A; $ifdef B; int ab; $else; int a; $endif; $else; int none; $endif;",
       {{"A", true}},
       "int a;",
       "int ab;"},
      {"$ifdef A; EXEC SQL INSERT INTO t VALUES (:nosuch); $endif; EXEC SQL undef X;", {}, "", "INSERT"},
  };
  for (const auto& c : cases) {
    Options o;
    o.names = c.names;
    Result r = run(c.source, o);
    EXPECT_EQ(messages(r), "") << c.source;
    if (*c.kept) {
      EXPECT_NE(r.code.find(c.kept), std::string::npos) << c.source << "\n" << r.code;
    }
    // Starts looking at the first line directive for t.vq that follows END DECLARE. If the
    // generated code does not contain those words, find() yields npos, npos + 1 wraps to 0 and the
    // directive is looked for from the top.
    EXPECT_EQ(r.code.find(c.dropped, r.code.find("t.vq\"\n", r.code.find("END DECLARE") + 1)),
              std::string::npos)
        << c.source << "\n"
        << r.code;
  }
}

TEST(VexacTranslate, EveryErrorAtItsLine) {
  const struct {
    const char* what;
    // A std::string, not a char pointer, because one row has a NUL byte inside: its s literal
    // keeps the text behind the NUL, where a pointer would end the source early.
    std::string source;  // after the declarations, which take lines 1 to 5
    const char* messages;
  } cases[] = {
      {"unknown host variable", "\nEXEC SQL INSERT INTO t\n VALUES (:i, :nosuch);",
       "t.vq:8: error: unknown host variable 'nosuch'\n"},
      {"unknown indicator", "EXEC SQL SELECT a INTO :i:noind FROM t;",
       "t.vq:6: error: unknown host variable 'noind'\n"},
      {"a name the generated code would hide",
       "EXEC SQL BEGIN DECLARE SECTION;\nint vexac_out; short vexac_in;\nEXEC SQL END DECLARE SECTION;\n"
       "EXEC SQL SELECT a INTO :vexac_out FROM t;\nEXEC SQL INSERT INTO t VALUES (:i:vexac_in);",
       "t.vq:9: error: host variable 'vexac_out': names starting with vexac_ belong to the generated code\n"
       "t.vq:10: error: host variable 'vexac_in': names starting with vexac_ belong to the generated code\n"},
      {"bad types", "EXEC SQL SELECT a INTO :i:d FROM t; EXEC SQL INSERT INTO t VALUES (:dd, :p, :u);",
       "t.vq:6: error: indicator 'd' is not short or int\n"
       "t.vq:6: error: host variable 'dd' has a type that cannot be bound\n"
       "t.vq:6: error: host variable 'p' has a type that cannot be bound\n"
       "t.vq:6: error: host variable 'u' has a type that cannot be bound\n"},
      {"statement without ';' at its start",
       "int x;\nEXEC SQL COMMIT\n\nEXEC SQL ROLLBACK;\nEXEC SQL DELETE\n",
       "t.vq:7: error: statement without ';'\nt.vq:10: error: statement without ';'\n"},
      {"unclosed quote", "EXEC SQL INSERT INTO t VALUES ('x);\nint k;\n",
       "t.vq:6: error: statement without ';'\n"},
      {"unknown cursor and statement",
       "EXEC SQL OPEN c;\nEXEC SQL FETCH c INTO :i;\nEXEC SQL CLOSE c;\nEXEC SQL EXECUTE s;\n"
       "EXEC SQL DECLARE c2 CURSOR FOR s;\nEXEC SQL FREE s;",
       "t.vq:6: error: unknown cursor 'c'\nt.vq:7: error: unknown cursor 'c'\nt.vq:8: error: unknown cursor "
       "'c'\n"
       "t.vq:9: error: unknown prepared statement 's'\nt.vq:10: error: unknown prepared statement 's'\n"
       "t.vq:11: error: unknown prepared statement 's'\n"},
      {"a cursor used above its declaration", "EXEC SQL OPEN c;\nEXEC SQL DECLARE c CURSOR FOR SELECT 1;",
       "t.vq:6: error: unknown cursor 'c'\n"},
      {"names on the lines after the statement's start",
       "EXEC SQL FETCH\n  c INTO :i;\nEXEC SQL EXECUTE\n  s;",
       "t.vq:7: error: unknown cursor 'c'\nt.vq:9: error: unknown prepared statement 's'\n"},
      {"declare section left open", "\nEXEC SQL BEGIN DECLARE SECTION;\nint k;\n",
       "t.vq:7: error: declare section left open\n"},
      {"declare section misuse", "EXEC SQL END DECLARE SECTION;",
       "t.vq:6: error: END DECLARE SECTION without BEGIN DECLARE SECTION\n"},
      {"include not found", "\nEXEC SQL INCLUDE defs;\nEXEC SQL INCLUDE 'x.h';",
       "t.vq:7: error: include file 'defs' not found\nt.vq:8: error: include file 'x.h' not found\n"},
      {"malformed WHENEVER",
       "EXEC SQL WHENEVER SQLERRORS STOP;\nEXEC SQL WHENEVER NOT FOUND;\nEXEC SQL WHENEVER SQLERROR GOTO;\n"
       "EXEC SQL WHENEVER SQLERROR CALL f(;\nEXEC SQL WHENEVER SQLERROR STOP NOW;\n"
       "EXEC SQL WHENEVER SQLERROR CALL f(\"a\\\");\nEXEC SQL WHENEVER SQLERROR CALL f(\"a\?\?/\");\n"
       "EXEC SQL WHENEVER SQLERROR CALL f(0) } { g(0);\nEXEC SQL WHENEVER SQLERROR CALL f(:i);\n"
       "EXEC SQL WHENEVER SQLERROR CALL f(1) # x (2);",
       "t.vq:6: error: malformed WHENEVER: expected SQLERROR, SQLWARNING or NOT FOUND\n"
       "t.vq:7: error: malformed WHENEVER: expected CONTINUE, STOP, GOTO label or CALL function(arguments)\n"
       "t.vq:8: error: malformed WHENEVER: expected CONTINUE, STOP, GOTO label or CALL function(arguments)\n"
       "t.vq:9: error: malformed WHENEVER: expected CONTINUE, STOP, GOTO label or CALL function(arguments)\n"
       "t.vq:10: error: malformed WHENEVER: expected CONTINUE, STOP, GOTO label or CALL "
       "function(arguments)\n"
       "t.vq:11: error: malformed WHENEVER: expected CONTINUE, STOP, GOTO label or CALL function(arguments)\n"
       "t.vq:12: error: malformed WHENEVER: expected CONTINUE, STOP, GOTO label or CALL function(arguments)\n"
       "t.vq:13: error: malformed WHENEVER: expected CONTINUE, STOP, GOTO label or CALL function(arguments)\n"
       "t.vq:14: error: malformed WHENEVER: expected CONTINUE, STOP, GOTO label or CALL function(arguments)\n"
       "t.vq:15: error: malformed WHENEVER: expected CONTINUE, STOP, GOTO label or CALL "
       "function(arguments)\n"},
      {"a NUL byte, which would end the statement's text early", "EXEC SQL DELETE FROM t\0 WHERE a = 1;"s,
       "t.vq:6: error: NUL byte in the statement\n"},
      {"ifdef without endif, at each open one", "$ifdef A;\nEXEC SQL ifndef B;\nint k;\n",
       "t.vq:7: error: ifdef without endif\nt.vq:6: error: ifdef without endif\n"},
      {"conditional misuse", "$endif;\n$else;\n$ifdef A; $else; $elif B; $endif;\n$ifdef;",
       "t.vq:6: error: endif without ifdef\nt.vq:7: error: else without ifdef\nt.vq:8: error: elif after "
       "else\n"
       "t.vq:9: error: malformed ifdef: expected ifdef NAME;\n"},
      {"malformed statements",
       "EXEC SQL CONNECT 'x';\nEXEC SQL FETCH INTO :i;\nEXEC SQL PREPARE s FROM :i;\nEXEC SQL SELECT a INTO "
       "FROM t;\n"
       "EXEC SQL ;\n"
       "EXEC SQL CONNECT TO test -- a comment\n .db;\nEXEC SQL INCLUDE defs /* x */ .h;",
       "t.vq:6: error: malformed CONNECT statement\nt.vq:7: error: malformed FETCH statement\n"
       "t.vq:8: error: host variable 'i' is not text (char[N])\nt.vq:9: error: malformed SELECT ... INTO "
       "statement\n"
       "t.vq:10: error: empty statement\nt.vq:11: error: malformed CONNECT statement\n"
       "t.vq:13: error: malformed INCLUDE statement\n"},
  };
  for (const auto& c : cases) {
    Result r = run(c.source);
    EXPECT_EQ(messages(r), c.messages) << c.what;
    // The text alone does not settle the outcome: a translation with nothing but warnings has
    // messages too, yet does not count as failed.
    EXPECT_TRUE(r.failed()) << c.what;
  }
}

TEST(VexacTranslate, IncludedFilesArePreprocessedWhereTheyStand) {
  // Three cases: an include that declares a host variable, one that includes itself, and one with
  // an error on its second line.
  g_files = {{"defs.h", "EXEC SQL BEGIN DECLARE SECTION;\nint k;\nEXEC SQL END DECLARE SECTION;\n"},
             {"loop", "EXEC SQL INCLUDE loop;\n"},
             {"bad.h", "\nEXEC SQL INSERT INTO t VALUES (:zz);\n"}};
  // Without quotes, defs also finds defs.h. The variable k declared there must be known to the
  // statements after the include.
  Result r = run("EXEC SQL INCLUDE defs;\nEXEC SQL INSERT INTO t VALUES (:k);\n");
  EXPECT_EQ(messages(r), "");
  EXPECT_NE(r.code.find("#line 1 \"inc/defs.h\"\n\nint k;\n"), std::string::npos) << r.code;
  EXPECT_NE(r.code.find("#line 6 \"t.vq\"\n"), std::string::npos) << r.code;
  EXPECT_NE(r.code.find("VEXRT_INT, (void*)&k"), std::string::npos);

  // The message carries the path and line of the included file, not those of the INCLUDE
  // statement.
  EXPECT_EQ(messages(run("EXEC SQL INCLUDE 'bad.h';")), "inc/bad.h:2: error: unknown host variable 'zz'\n");
  r = run("EXEC SQL INCLUDE loop;");
  // Exactly one message: the recursion ends at the first repeat. This is an ASSERT because the
  // next line reads element 0.
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(r.messages[0].text, "file 'inc/loop' includes itself");
  // Left in place, defs.h would be found by the row that expects 'defs' to be missing, should that
  // test run later.
  g_files.clear();
}

TEST(VexacTranslate, LineDirectives) {
  const char source[] = "int a;\nEXEC SQL COMMIT;\nint b;\n/* x\ny */ int c;\n";
  Options per_line;
  per_line.lines = LineDirectives::PerLine;
  Options none;
  none.lines = LineDirectives::None;
  EXPECT_NE(translate("t.vq", source, {}, nullptr)
                .code.find("#line 1 \"t.vq\"\nint a;\n{ vexrt_exec(&vexac_sites[0], 0, 0, 0, 0, 0); }\n#line "
                           "2 \"t.vq\"\n\nint b;\n"),
            std::string::npos);
  EXPECT_NE(translate("t.vq", source, per_line, nullptr)
                .code.find("#line 3 \"t.vq\"\nint b;\n#line 4 \"t.vq\"\n/* x\ny */ int c;\n"),
            std::string::npos)
      << translate("t.vq", source, per_line, nullptr).code;
  EXPECT_EQ(translate("t.vq", source, none, nullptr).code.find("#line"), std::string::npos);
}

TEST(VexacTranslate, WarningsForTheFormsBeyondAnsi) {
  Options ansi;
  ansi.ansi = true;
  // Both spellings are warned about, and the $ is quoted only where the source has it. Warnings
  // alone do not make the translation fail.
  Result r = run("$define A;\nEXEC SQL ifdef A;\nEXEC SQL endif;", ansi);
  EXPECT_FALSE(r.failed());
  EXPECT_EQ(messages(r),
            "t.vq:6: warning: '$define' is not ANSI embedded SQL\nt.vq:7: warning: 'ifdef' is not ANSI "
            "embedded SQL\n"
            "t.vq:8: warning: 'endif' is not ANSI embedded SQL\n");
  // Set together with ansi, nowarn wins.
  ansi.nowarn = true;
  EXPECT_EQ(messages(run("$define A;", ansi)), "");
  EXPECT_EQ(format_message(Message{"a.vq", 3, true, "x"}, true), "a.vq(3) : error: x");
}

// The generated code compiles without warnings as C and as C++.
TEST(VexacTranslate, GeneratedCodeCompilesCleanly) {
  // Covers each kind of WHENEVER action, along with connections, cursors and dynamic SQL. NOT
  // FOUND is set back to CONTINUE after the label: otherwise the DISCONNECT there would get a goto
  // to the label just before it and could loop. A WHENEVER yields no code itself, so the label is
  // followed by the block generated for DISCONNECT, which gives it the statement C requires. The
  // code is only checked by the compilers, never run, so no database is opened.
  const char program[] =
      "#include <stdio.h>\n"
      "EXEC SQL INCLUDE sqlca;\n"
      "static void report(const char* what) { printf(\"%s %ld\\n\", what, SQLCODE); }\n"
      "int main(void) {\n"
      "  EXEC SQL BEGIN DECLARE SECTION;\n"
      "  short s = 1; int i = 2, ind = 0; long l; long long ll; float f; double d; char name[16] = \"x\";\n"
      "  const char query[] = \"SELECT 1\";\n"
      "  EXEC SQL END DECLARE SECTION;\n"
      "  EXEC SQL WHENEVER SQLERROR CALL report(\"error\");\n"
      "  EXEC SQL WHENEVER NOT FOUND GOTO done;\n"
      "  EXEC SQL WHENEVER SQLWARNING STOP;\n"
      "  EXEC SQL CONNECT TO ':memory:' AS 'm';\n"
      "  EXEC SQL CREATE TABLE t (a INTEGER, b TEXT);\n"
      "  EXEC SQL INSERT INTO t VALUES (:i, :name:ind);\n"
      "  EXEC SQL INSERT INTO t VALUES (3, 'what\?\?/');\n"
      "  EXEC SQL SELECT a, b INTO :l, :name:s FROM t WHERE a = :ll;\n"
      "  EXEC SQL DECLARE c CURSOR FOR SELECT a FROM t WHERE a > :f;\n"
      "  EXEC SQL OPEN c;\n"
      "  EXEC SQL FETCH c INTO :d;\n"
      "  EXEC SQL CLOSE c;\n"
      "  EXEC SQL PREPARE q FROM :query;\n"
      "  EXEC SQL DECLARE c2 CURSOR FOR q;\n"
      "  EXEC SQL OPEN c2 USING :i;\n"
      "  EXEC SQL EXECUTE q USING :i;\n"
      "  EXEC SQL EXECUTE IMMEDIATE 'DELETE FROM t';\n"
      "  EXEC SQL FREE q;\n"
      "  EXEC SQL SET CONNECTION 'm';\n"
      "done:\n"
      "  EXEC SQL WHENEVER NOT FOUND CONTINUE;\n"
      "  EXEC SQL DISCONNECT ALL;\n"
      "  return 0;\n"
      "}\n";
  // A source path with comment marks in it still gives one clean header comment.
  Result r = translate("old*/src/*new/prog.vq", program, {}, nullptr);
  ASSERT_EQ(messages(r), "");
  // mkdtemp() overwrites the six X in place with characters that make the name unique, so it needs
  // a writable buffer, and the name is valid only after the call.
  std::string dir_template = (std::filesystem::temp_directory_path() / "vexac_testXXXXXX").string();
  ASSERT_NE(mkdtemp(dir_template.data()), nullptr);
  std::string dir = dir_template;
  // The same text under both extensions, by which the compiler drivers choose the language.
  for (const char* ext : {".c", ".cc"}) {
    std::ofstream(dir + "/prog" + ext) << r.code;
  }
  // -fsyntax-only stops before code generation, so the run-time library is needed only for its
  // headers. -Werror turns a warning in the generated code into a failing exit status.
  // VEXAC_RUNTIME_INCLUDE must be a string literal, as it is joined to its neighbours by
  // adjacency.
  const std::string flags = " -fsyntax-only -Wall -Wextra -Werror -I" VEXAC_RUNTIME_INCLUDE " ";
  EXPECT_EQ(std::system((VEXAC_CC + flags + dir + "/prog.c").c_str()), 0) << r.code;
  EXPECT_EQ(std::system((VEXAC_CC + flags + "-std=c99 -trigraphs -Wpedantic " + dir + "/prog.c").c_str()), 0)
      << r.code;
  EXPECT_EQ(std::system((VEXAC_CXX + flags + dir + "/prog.cc").c_str()), 0) << r.code;
  // The files go first, because remove() deletes a directory only when it is empty.
  std::remove((dir + "/prog.c").c_str());
  std::remove((dir + "/prog.cc").c_str());
  std::remove(dir.c_str());
}

}  // namespace
}  // namespace vexac
