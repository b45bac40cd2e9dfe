// End-to-end checks of the command line and the build flow as the process
// shows them: which tools run with which words, the messages printed and the
// exit status. The parsing rules themselves are the unit table's
// (vexaexe/parse_test.cc); these are what only a whole run shows.
#include <gtest/gtest.h>

#include "tests/driver/e2e_support.h"

namespace {

// The tool name and leading words of a default compile as the log shows them. Each word stands in
// its own angle brackets, so a wrongly split or joined word shows up.
const char* const MS_COMPILE = "cl.exe <-c> <-I$I\\incl\\vexa> </D_X86_> </D_CONSOLE> </MD> </DWIN32>";

// Adds the words that differ between cases, already in brackets, after the fixed ones.
std::string ms(const std::string& words) { return std::string(MS_COMPILE) + " " + words; }

// Each copy is followed by a blank, so the result serves both as the text of an @ file and as the
// start of an expected log line to which the file word is added directly.
std::string many(const std::string& word, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += word + " ";
  return out;
}

// One whole run of the driver: what it is given, and what it must start, print, write and return.
struct flow_case {
  const char* name;
  lines args;
  std::map<std::string, std::string> files;
  std::string fail;  // VEXA_FAKE_FAIL
  int status;
  lines log;
  // An empty list with status 0 means the run must print nothing at all.
  lines output;               // texts the output must hold, in this order
  const char* response_name;  // null: not checked
  const char* response;
};

const flow_case flow_cases[] = {
    {"compiler list closed by its file",
     {"-n", "-cc", "-O2", "-Zi", "prog.c"},
     {},
     "",
     0,
     {ms("<-O2> <-Zi> <prog.c>"), "link.exe <@prog.lnk>"},
     {},
     nullptr,
     nullptr},
    {"-c in the compiler list means compile only",
     {"-n", "-cc", "-c", "x.c"},
     {},
     "",
     0,
     {ms("<x.c>")},
     {},
     nullptr,
     nullptr},
    {"-o in the linker list is passed alone, its word dropped",
     {"-n", "-l", "-o", "x.exe", "y.obj"},
     {},
     "",
     0,
     {"link.exe <@y.lnk>"},
     {},
     "y.lnk",
     " -OUT:y.exe -MAP -SUBSYSTEM:CONSOLE -o y.obj $I\\lib\\vexrunt.lib \n"
     "netapi32.lib wsock32.lib user32.lib winmm.lib \n"},
    {"-log in the compiler list is passed alone, its word dropped",
     {"-n", "-cc", "-log", "err.txt", "x.c"},
     {},
     "",
     0,
     {ms("<-log> <x.c>"), "link.exe <@x.lnk>"},
     {},
     nullptr,
     nullptr},
    {"upper-case letters act like lower-case ones",
     {"-N", "-O", "x", "-C", "a.c"},
     {},
     "",
     0,
     {ms("<a.c>")},
     {},
     nullptr,
     nullptr},
    {"a later -o renames the target",
     {"-n", "a.obj", "-o", "b"},
     {},
     "",
     0,
     {"link.exe <@b.lnk>"},
     {},
     "b.lnk",
     " -OUT:b.exe -MAP -SUBSYSTEM:CONSOLE a.obj $I\\lib\\vexrunt.lib \n"
     "netapi32.lib wsock32.lib user32.lib winmm.lib \n"},
    {"choices in any case and by abbreviation",
     {"-n", "-Target:DLL", "-cpu:M", "-c", "x.c"},
     {},
     "",
     0,
     // clang-format off
     {"cl.exe <-c> <-I$I\\incl\\vexa> </D_MIPS_> </D_CONSOLE> </MD> </DWIN32> <x.c>"}, {}, nullptr, nullptr},
    {"-lm and -mm are reported and the run goes on", {"-n", "-lm", "-mm", "x.obj"}, {}, "", 0, {"link.exe <@x.lnk>"},
     {"-55910:", "-lm", "-55910:", "-mm"}, nullptr, nullptr},
    {"a failing preprocessor is reported at the end of each vector", {"-n", "a.vq", "@more.txt"},
     {{"more.txt", "b.vq"}}, "vexac=1", 1, {"vexac <a.vq>", "vexamf <a.c>", "vexac <b.vq>", "vexamf <b.c>"},
     {"-55922:", "-55922:"}, nullptr, nullptr},
    // clang-format on
    {"name-file words are files even with a dash",
     {"-n", "-f", "names.txt"},
     {{"names.txt", "-x\r\nx.obj\n"}},
     "",
     0,
     {"link.exe <@x.lnk>"},
     {},
     "x.lnk",
     " -OUT:x.exe -MAP -SUBSYSTEM:CONSOLE x.obj -x $I\\lib\\vexrunt.lib \n"
     "netapi32.lib wsock32.lib user32.lib winmm.lib \n"},
    {"preprocess only is checked before compile only",
     {"-e", "-c", "x.obj"},
     {},
     "",
     1,
     {},
     {"-55912:"},
     nullptr,
     nullptr},
    {"compile only is checked before the link inputs",
     {"-c", "x.lib"},
     {},
     "",
     1,
     {},
     {"-55914:"},
     nullptr,
     nullptr},
    {"preprocess only stops before the compile",
     {"-n", "-e", "-c", "a.vq"},
     {},
     "",
     0,
     {"vexac <a.vq>", "vexamf <a.c>"},
     {},
     nullptr,
     nullptr},
    {"preprocessor options fill their capacity, the file still fits",
     {"-n", "@opts.txt", "-e", "a.vq"},
     {{"opts.txt", many("-g", 128)}},
     "",
     0,
     {"vexac " + many("<-g>", 128) + "<a.vq>", "vexamf <a.c>"},
     {},
     nullptr,
     nullptr},
    {"one preprocessor option too many",
     {"-n", "@opts.txt", "-g"},
     {{"opts.txt", many("-g", 128)}},
     "",
     1,
     {},
     {"-55930:"},
     nullptr,
     nullptr},
};

TEST_F(DriverTest, CommandLinesThroughTheWholeFlow) {
  for (const auto& c : flow_cases) {
    // The rows share one working directory, so a file written for one is still there for the next.
    for (const auto& [name, text] : c.files) write(name, text);
    // Several rows use the same response file name; removing it first means the text read below
    // comes from this run and not from an earlier row.
    if (c.response_name) std::filesystem::remove(work_ / c.response_name);
    // Assigned anew for every row, so a failure asked for by one row does not carry over to the
    // next.
    env = {{"VEXA_FAKE_FAIL", c.fail}};
    vexa_run r = run(c.args);
    EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.out;
    expect_log(r, c.log, c.name);
    expect_output_in_order(r, c.output, c.name);
    // The ordered check accepts extra text around what it looks for, and with an empty list it has
    // nothing to look for, so silence is checked separately. The rows this applies to pass -n or
    // -N, without which the version line could appear.
    if (c.output.empty() && c.status == 0) {
      EXPECT_EQ(r.out, "") << c.name;
    }
    // Compares the full text, so the line breaks in the response file are checked as well as its
    // words.
    if (c.response_name) {
      EXPECT_EQ(read(c.response_name), expand(c.response)) << c.name;
    }
  }
}

}  // namespace
