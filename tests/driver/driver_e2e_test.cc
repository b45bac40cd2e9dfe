// End-to-end runs of the built vexa with recording fake tools.
#include <gtest/gtest.h>

#include "tests/driver/e2e_support.h"

namespace {

// Exit status -1 as the parent sees it.
#ifdef _WIN32
constexpr int kStatusMinusOne = -1;
#else
// A POSIX parent gets only the low eight bits of an exit status, so -1 arrives as 255.
constexpr int kStatusMinusOne = 255;
#endif

// Expected log text in the form the fake tools write: the name, then each argument in angle
// brackets. Cases append their own arguments, as in " <demo.c>", and expand() fills in "$I" before
// the comparison.
const char* const MS_COMPILE = "cl.exe <-c> <-I$I\\incl\\vexa> </D_X86_> </D_CONSOLE> </MD> </DWIN32>";
const char* const BC_COMPILE = "bcc32.exe <-c> <-I$I\\incl\\vexa> <-e%s> <-WC> <-WM> <-D_RTLDLL>";

// The "%s" in BC_COMPILE is a plain marker, not a printf format: bc_compile("demo") turns "<-e%s>"
// into "<-edemo>". The marker has to stay in the constant, because replace() throws when find()
// comes back with npos.
std::string bc_compile(const std::string& target) {
  std::string s = BC_COMPILE;
  return s.replace(s.find("%s"), 2, target);
}

// One run of vexa with what it needs beforehand (stored settings, files in the work directory) and
// what it must leave behind. The texts in log and response may hold "$I"; response must be
// non-null whenever response_name is.
struct build_case {
  const char* name;
  lines args;
  std::map<std::string, std::string> settings;
  std::map<std::string, std::string> files;
  int status;
  lines log;
  const char* response_name;  // null: no response file expected
  const char* response;
};

// The cases share one work directory and run from top to bottom. Sources such as demo.vq are only
// names here: no case creates them, and the fake tools record their arguments without opening
// them. The response texts also fix where the driver breaks its lines, blanks before the line feed
// included, so a change in the length of the installation path can move a break and fail a case.
const build_case build_cases[] = {
    {"microsoft defaults",
     {"demo.vq"},
     {},
     {},
     0,
     {"vexac <demo.vq>", "vexamf <demo.c>", std::string(MS_COMPILE) + " <demo.c>", "link.exe <@demo.lnk>"},
     "demo.lnk",
     " -OUT:demo.exe -MAP -SUBSYSTEM:CONSOLE demo.obj $I\\lib\\vexrunt.lib \n"
     "netapi32.lib wsock32.lib user32.lib winmm.lib \n"},
    {"borland defaults",
     {"-bc", "demo.vq"},
     {},
     {},
     0,
     {"vexac <demo.vq>", "vexamf <demo.c>", bc_compile("demo") + " <demo.c>", "tlink32.exe <@demo.lnk>"},
     "demo.lnk",
     "-c -Tpe -M -ap demo.obj c0x32.obj $I\\lib\\vexrunb.lib cw32mti.lib +\n"
     "import32.lib \n"},
    {"borland options before files",
     {"-bc", "-cc", "-v", "demo.c", "-A"},
     {},
     {},
     0,
     {bc_compile("demo") + " <-v> <-A> <demo.c>", "tlink32.exe <@demo.lnk>"},
     nullptr,
     nullptr},
    {"microsoft keeps command-line order",
     {"-cc", "-v", "demo.c", "-A"},
     {},
     {},
     0,
     {std::string(MS_COMPILE) + " <-v> <demo.c> <-A>", "link.exe <@demo.lnk>"},
     nullptr,
     nullptr},
    {"preprocess only", {"-e", "a.vq"}, {}, {}, 0, {"vexac <a.vq>", "vexamf <a.c>"}, nullptr, nullptr},
    {"compile only",
     {"-c", "a.vq"},
     {},
     {},
     0,
     {"vexac <a.vq>", "vexamf <a.c>", std::string(MS_COMPILE) + " <a.c>"},
     nullptr,
     nullptr},
    {"only a library",
     {"lib1.lib"},
     {},
     {},
     0,
     {"link.exe <@.lnk>"},
     ".lnk",
     " -OUT:.exe -MAP -SUBSYSTEM:CONSOLE lib1.lib $I\\lib\\vexrunt.lib \n"
     "netapi32.lib wsock32.lib user32.lib winmm.lib \n"},
    {"microsoft resources before the link",
     {"app.vq", "app.rc"},
     {},
     {},
     0,
     {"vexac <app.vq>", "vexamf <app.c>", std::string(MS_COMPILE) + " <app.c>", "rc.exe <app.rc>",
      "link.exe <@app.lnk>"},
     "app.lnk",
     " -OUT:app.exe -MAP -SUBSYSTEM:CONSOLE app.obj app.res \n"
     "$I\\lib\\vexrunt.lib netapi32.lib wsock32.lib user32.lib winmm.lib \n"},
    {"borland resources after the link",
     {"-bc", "app.c", "-r", "-dX", "app.rc"},
     {},
     {},
     0,
     {bc_compile("app") + " <app.c>", "tlink32.exe <@app.lnk>", "brc32.exe <-dX> <app.rc> <app.exe>"},
     nullptr,
     nullptr},
    {"script named after the target",
     {"-o", "out.exe", "x.obj", "-r", "-v"},
     {},
     {},
     0,
     {"rc.exe <-v> <out.rc>", "link.exe <@out.lnk>"},
     "out.lnk",
     " -OUT:out.exe -MAP -SUBSYSTEM:CONSOLE x.obj out.res $I\\lib\\vexrunt.lib \n"
     "netapi32.lib wsock32.lib user32.lib winmm.lib \n"},
    {"link list first, objects by base name",
     {"lib\\a.obj", "src\\b.c", "-l", "-MAP:x", "c.obj", "-wd", "my.def"},
     {},
     {},
     0,
     {std::string(MS_COMPILE) + " <src\\b.c>", "link.exe <@a.lnk>"},
     "a.lnk",
     "-DLL -DEF:my.def -OUT:a.dll -MAP -SUBSYSTEM:CONSOLE -MAP:x lib\\a.obj b.obj \n"
     "c.obj $I\\lib\\vexrunt.lib netapi32.lib wsock32.lib user32.lib winmm.lib \n"},
    {"windows subsystem",
     {"-ss:w", "w.obj"},
     {},
     {},
     0,
     {"link.exe <@w.lnk>"},
     "w.lnk",
     " -OUT:w.exe -MAP -SUBSYSTEM:WINDOWS w.obj $I\\lib\\vexrunt.lib \n"
     "advapi32.lib wsock32.lib user32.lib winmm.lib gdi32.lib comdlg32.lib \n"
     "winspool.lib \n"},
    {"filter words from CC8BITLEVEL",
     {"-e", "a.vq"},
     {{"CC8BITLEVEL", "0"}},
     {},
     0,
     {"vexac <a.vq>", "vexamf <-comm> <-all> <a.c>"},
     nullptr,
     nullptr},
    {"VEXAMF switches the filter off",
     {"-e", "a.vq"},
     {{"VEXAMF", "0"}, {"CC8BITLEVEL", "1"}},
     {},
     0,
     {"vexac <a.vq>"},
     nullptr,
     nullptr},
    {"ORVANTDIR cut at its first blank",
     {"-e", "a.vq"},
     {{"ORVANTDIR", "../orvant extra words"}},
     {},
     0,
     {"vexac <a.vq>", "vexamf <a.c>"},
     nullptr,
     nullptr},
    {"command file",
     {"@cmd.txt"},
     {},
     {{"cmd.txt", "-bc\r\n-e a.vq,b.vq\r\n"}},
     0,
     {"vexac <a.vq>", "vexamf <a.c>", "vexac <b.vq>", "vexamf <b.c>"},
     nullptr,
     nullptr},
    {"name file",
     {"-c", "-f", "names.txt"},
     {},
     {{"names.txt", "one.c\n  two.cpp\t-x\n"}},
     0,
     {std::string(MS_COMPILE) + " <one.c> <two.cpp>"},
     nullptr,
     nullptr},
    {"preprocessor options in order",
     {"-ansi", "a.vq", "-log", "err.txt", "-edX=1", "b.vq"},
     {},
     {},
     0,
     {"vexac <-ansi> <a.vq>", "vexamf <a.c>", "vexac <-ansi> <-log> <err.txt> <-edX=1> <b.vq>",
      "vexamf <b.c>", std::string(MS_COMPILE) + " <a.c> <b.c>", "link.exe <@a.lnk>"},
     nullptr,
     nullptr},
};

// Runs the cases in one fixture, so whatever one case leaves in the work directory is still there
// for the next.
TEST_F(DriverTest, BuildsRunToolsInOrderWithTheirArguments) {
  for (const auto& c : build_cases) {
    // Replacing the whole map drops the settings of the case before, such as CC8BITLEVEL;
    // prepare_run() adds the default ORVANTDIR again.
    settings = c.settings;
    for (const auto& [name, text] : c.files) write(name, text);
    // Two cases expect a demo.lnk. Without the removal, a driver that wrote none could be judged
    // by the file of an earlier case.
    if (c.response_name) std::filesystem::remove(work_ / c.response_name);
    vexa_run r = run(c.args);
    EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.out;
    // The logs are compared as a whole, so an extra tool run, a missing one or a changed order
    // fails the case.
    expect_log(r, c.log, c.name);
    if (c.response_name) {
      // read() gives "" for a missing file, so a response file that was never written shows up as
      // a plain mismatch.
      EXPECT_EQ(read(c.response_name), expand(c.response)) << c.name;
    }
  }
}

// The status is that of vexa, not of the tool: "cl.exe=2" is expected to end in 1, while "vexac=3"
// in a version run is passed on as 3. A tool that is left out writes no log line. When the first
// of two preprocessor runs fails, the log still holds the runs for both files, and only the
// compile step is absent.
const failure_case failure_cases[] = {
    {"compiler not installed",
     {"demo.vq"},
     "",
     "cl.exe",
     1,
     {"vexac <demo.vq>", "vexamf <demo.c>"},
     {"-55926:"}},
    {"compiler fails",
     {"demo.c"},
     "cl.exe=2",
     nullptr,
     1,
     {std::string(MS_COMPILE) + " <demo.c>"},
     {"-55904:"}},
    {"first preprocessor run fails",
     {"a.vq", "b.vq"},
     "vexac=1",
     nullptr,
     1,
     // clang-format off
     {"vexac <a.vq>", "vexamf <a.c>", "vexac <b.vq>", "vexamf <b.c>"}, {"-55922:"}},
    {"filter fails", {"a.vq"}, "vexamf=4", nullptr, 1, {"vexac <a.vq>", "vexamf <a.c>"}, {"-55933:"}},
    {"preprocessor not installed", {"a.vq"}, "", "vexac", 1, {"vexamf <a.c>"},
     {"'$I$Slib$Svexac' - Executable not found\n", "-55922:"}},
    {"linker not installed", {"a.obj"}, "", "link.exe", 1, {}, {"-55927:"}},
    // clang-format on
    {"microsoft resource compile fails before the link",
     {"a.obj", "a.rc"},
     "rc.exe=1",
     nullptr,
     1,
     {"rc.exe <a.rc>"},
     {"-55904:"}},
    {"resource compiler not installed", {"a.obj", "a.rc"}, "", "rc.exe", 1, {}, {"-55928:"}},
    {"borland link fails, no resource step",
     {"-bc", "a.obj", "a.rc"},
     "tlink32.exe=1",
     nullptr,
     1,
     // clang-format off
     {"tlink32.exe <@a.lnk>"}, {"-55904:"}},
    {"preprocess only without .vq", {"-e", "demo.c"}, "", nullptr, 1, {}, {"-55912:"}},
    {"preprocess only without files", {"-e"}, "", nullptr, 1, {}, {"-55931:"}},
    {"compile only without sources", {"-c", "demo.obj"}, "", nullptr, 1, {}, {"-55914:"}},
    {"nothing to link", {"-n"}, "", nullptr, 1, {}, {"-55923:"}},
    {"bad keyword", {"-cpu:sparc", "a.obj"}, "", nullptr, 1, {}, {"-55901:", "-cpu:sparc"}},
    {"log file cannot be created", {"-log", "no/such/dir/err.txt", "a.vq"}, "", nullptr, 2, {}, {"-55911:"}},
    {"command file missing", {"@nothere.txt"}, "", nullptr, 1, {}, {"-55920:", "nothere.txt"}},
    {"name file missing", {"-f", "nothere.txt"}, "", nullptr, 1, {}, {"-55925:", "nothere.txt"}},
    {"forbidden character", {"my file.c"}, "", nullptr, 1, {}, {"-55905:", "my file.c"}},
    {"version run", {"-nowarn", "-v", "a.vq"}, "", nullptr, 0, {"vexac <-V>"}, {"fake vexac version\n"}},
    {"version run fails", {"-v"}, "vexac=3", nullptr, 3, {"vexac <-V>"}, {"-55904:"}},
    {"version run, preprocessor not installed", {"-v"}, "", "vexac", kStatusMinusOne, {}, {"Executable not found"}},
    // clang-format on
};

TEST_F(DriverTest, FailuresStopTheBuildWithTheirMessageAndStatus) {
  // expect_failure() sets the environment for its case and puts a removed tool back, so the cases
  // do not depend on their order.
  for (const auto& c : failure_cases) expect_failure(c);
}

TEST_F(DriverTest, FixedOutputs) {
  // Usage when output is not a terminal: the version line and 89 lines, no pause.
  for (const lines& args : {lines{}, lines{"/?"}, lines{"-?"}}) {
    vexa_run r = run(args);
    // Asking for usage counts as success, also when vexa gets no arguments.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 90);
    // With a start position of 0, rfind() can match only at the very beginning, which makes this a
    // test for a prefix. The same form is used below.
    EXPECT_EQ(r.out.rfind("ORVANT-VEXA Version 7.20.TE1  \n\nUsage: vexa [-v]", 0), 0u);
    EXPECT_EQ(r.out.find("Press any key"), std::string::npos);
    // An empty log shows that usage is printed without starting a tool.
    EXPECT_TRUE(r.log.empty());
  }
  // "/?" with other words is a compiler option.
  vexa_run r = run({"/?", "a.c"});
  // joined() ends each line with a line feed, so the expected text needs one after the last
  // command too.
  EXPECT_EQ(joined(r.log), expand(std::string(MS_COMPILE) + " </?> <a.c>\nlink.exe <@a.lnk>\n"));

  // The version line comes once, before the first preprocessor run; -n first drops it.
  r = run({"-e", "a.vq", "b.vq"});
  // Comparing the whole output works because the fake tools print nothing unless "-V" is their
  // only argument. Two files are preprocessed here, yet one version line is expected.
  EXPECT_EQ(r.out, "ORVANT-VEXA Version 7.20.TE1  \n");
  r = run({"-e", "-n", "a.vq"});
  EXPECT_EQ(r.out, "");

  // -dcmdl shows each command as the driver holds it, also for a missing tool.
  remove_tool("cl.exe");
  // With -n there is no version line, so the command has to be the first thing printed. Only the
  // prefix is compared because the run goes on to fail without cl.exe.
  r = run({"-dcmdl", "-n", "demo.c"});
  EXPECT_EQ(r.out.rfind(expand("cl.exe -c -I$I\\incl\\vexa /D_X86_ /D_CONSOLE /MD /DWIN32 demo.c \n"), 0), 0u)
      << r.out;
  // Builds the scratch installation anew, which brings cl.exe back for the runs below and empties
  // the work directory.
  SetUp();

  // Library listings.
  struct {
    lines args;
    const char* listing;
  } listings[] = {
      {{"-libs", "x.obj"},
       "\nLibraries to be used:\n\t$I\\lib\\vexrunt.lib netapi32.lib wsock32.lib user32.lib winmm.lib \n"},
      {{"-libs", "-bc", "my.lib", "x.obj"},
       "\nLibraries to be used:\n\tmy.lib $I\\lib\\vexrunb.lib cw32mti.lib import32.lib \n"},
      {{"-libs", "-ss:w", "x.obj"},
       "\nLibraries to be used:\n\t$I\\lib\\vexrunt.lib advapi32.lib wsock32.lib user32.lib winmm.lib gdi32.lib "
       "comdlg32.lib winspool.lib \n"},
  };
  // Whole outputs are compared, so a version line or a message next to the listing would fail. The
  // second entry also shows that a library from the command line comes before the default ones.
  for (const auto& l : listings) {
    r = run(l.args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, expand(l.listing));
  }
  // With nothing to link, the listing still comes first and the error follows it. The default
  // libraries are the same as in the first entry, so its text is used again.
  r = run({"-libs"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.rfind(expand(listings[0].listing), 0), 0u);
  EXPECT_NE(r.out.find("-55923:"), std::string::npos) << r.out;
}

TEST_F(DriverTest, InstallationDirectoryWithoutASetting) {
  // An empty value makes prepare_run() leave ORVANTDIR out of the store, so vexa has to find the
  // directory by itself.
  settings = {{"ORVANTDIR", ""}};
  // The listing shows the installation directory in front of the library name, so no tool has to
  // run for this check.
  vexa_run r = run({"-libs", "x.obj"});
#ifdef _WIN32
  std::string dir = "c:\\orvant";
#else
  // The directory above the one holding the running vexa.
  std::string dir =
      std::filesystem::canonical(std::filesystem::path(built_path(VEXA_EXE)).parent_path().parent_path());
#endif
  // The directory is joined in by hand because expand() knows only "../orvant" for "$I".
  EXPECT_EQ(r.out, "\nLibraries to be used:\n\t" + dir +
                       "\\lib\\vexrunt.lib netapi32.lib wsock32.lib user32.lib winmm.lib \n");
}

TEST_F(DriverTest, ToolsRunInTheWorkDirectoryWithTheDriversEnvironment) {
  // The first two variables make the fake tools add CPU_MARK and their current directory to the
  // log line. CPU_MARK itself is set only for this process, so its value in the log proves that
  // the tools inherit the environment through vexa.
  env = {{"VEXA_FAKE_CWD", "1"}, {"VEXA_FAKE_ENV", "CPU_MARK"}, {"CPU_MARK", "kept"}};
  vexa_run r = run({"-e", "a.vq"});
  // Stops the test here if the log is short, since indexing it below would read past the end.
  ASSERT_EQ(r.log.size(), 2u);
  // The tool reports its directory with symbolic links resolved, so the expected path is resolved
  // as well; a linked temporary directory would differ otherwise.
  std::string cwd = std::filesystem::canonical(work_).string();
  // The fake tool writes the variables before the directory, and the expected text follows that
  // order.
  EXPECT_EQ(r.log[0], "vexac <a.vq> CPU_MARK=kept cwd=" + cwd);

  // CPU from the environment reaches the compile options as X86 unless named.
  env = {{"CPU", "mips"}};
  r = run({"-c", "a.c"});
  // Written out in full because /D_MIPS_ stands where MS_COMPILE has /D_X86_. If no tool ran, at()
  // throws and fails the test instead of reading outside the log.
  EXPECT_EQ(r.log.at(0),
            "cl.exe <-c> <-I../orvant\\incl\\vexa> </D_MIPS_> </D_CONSOLE> </MD> </DWIN32> <a.c>");
}

}  // namespace
