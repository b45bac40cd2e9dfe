// The front ends: path and response-file forms, and the built tools run the
// way the driver runs them, compiling and linking a program that uses the
// run-time library.
#include "frontend.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(PosixPath, TurnsWindowsFormsIntoPosixOnes) {
  const std::pair<const char*, const char*> cases[] = {
      // clang-format off
      {"c:\\orvant\\incl\\vexa", "/orvant/incl/vexa"},
      {"D:rel\\x.c", "rel/x.c"},
      {"src\\a.c", "src/a.c"},
      {"/abs/dir\\lib\\vexrunt.lib", "/abs/dir/lib/vexrunt.lib"},  // an installation directory read on POSIX
      {"/abs/a.c", "/abs/a.c"},
      {"plain.c", "plain.c"},
      // clang-format on
  };
  // "D:rel\x.c" shows that dropping the drive letter does not make a path absolute.
  for (const auto& [in, out] : cases) EXPECT_EQ(frontend::posix_path(in), out) << in;
}

TEST(ResponseWords, ReadsBothFamiliesForms) {
  using Words = std::vector<std::string>;
  // The blank before each line end must not produce an empty word.
  EXPECT_EQ(frontend::response_words(" -OUT:a.exe -MAP a.obj \nnetapi32.lib \n"),
            (Words{"-OUT:a.exe", "-MAP", "a.obj", "netapi32.lib"}));
  // The plus sign stands alone before CR LF, so it goes and the two lines read as one list.
  EXPECT_EQ(frontend::response_words("-c -Tpe  -M a.obj +\r\nimport32.lib \r\n"),
            (Words{"-c", "-Tpe", "-M", "a.obj", "import32.lib"}));
  // Quotes keep the blank in the directory name and are themselves removed, backslashes pass
  // through unchanged, and a plus inside a word is kept.
  EXPECT_EQ(frontend::response_words("\"c:\\my dir\\a.obj\"\tb+.obj"),
            (Words{"c:\\my dir\\a.obj", "b+.obj"}));
  EXPECT_EQ(frontend::response_words(""), Words{});
}

// A scratch directory the tools run in.
class Tools : public ::testing::Test {
 protected:
  // mkdtemp overwrites the X characters in place, so it needs the writable buffer of pattern. Each
  // test gets a new directory, and no files carry over from one test to the next.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vexa-fe-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
  }
  void TearDown() override { fs::remove_all(dir_); }

  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }
  bool exists(const std::string& name) { return fs::exists(dir_ / name); }
  // Runs the blank-separated words of command in the scratch directory, each word
  // passed as it is (no shell reading of backslashes); its exit status, and its output in *out.
  int run(const std::string& command, std::string* out = nullptr) {
    // Single quotes keep the shell from touching backslashes, which also means a word must not
    // contain a single quote itself. The && stops the tool from running in the wrong directory if
    // cd fails.
    std::string line = "cd '" + dir_.string() + "' &&";
    for (const std::string& word : frontend::response_words(command)) line += " '" + word + "'";
    // Warnings and errors go to stderr, while popen reads stdout; joining the two lets tests
    // search the messages in *out.
    line += " 2>&1";
    FILE* p = popen(line.c_str(), "r");
    std::string text;
    char buf[512];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) text.append(buf, n);
    // pclose returns a wait status, not an exit code. The shell ends with the status of its last
    // command, so the decoded value is the tool's own.
    int status = pclose(p);
    if (out) *out = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string tool(const char* name) { return std::string(VEXA_FRONTEND_DIR) + "/" + name; }

  // Set by SetUp() and removed with its contents by TearDown(); write() and exists() take names
  // relative to it, and run() starts its command there.
  fs::path dir_;
};

// A program on the run-time library, and the words the driver hands the tools.
const char kProgram[] =
    "#include \"vexrt.h\"\n"
    "#include <stdio.h>\n"
    "static vexrt_site create = {\"CREATE TABLE t (n INTEGER)\", 0};\n"
    "static vexrt_site insert = {\"INSERT INTO t VALUES (?)\", 0};\n"
    "static vexrt_site total = {\"SELECT sum(n) FROM t\", 0};\n"
    "int main(void) {\n"
    "  int n, sum = 0;\n"
    "  vexrt_var in = {VEXRT_INT, &n, sizeof n, VEXRT_IND_NONE, 0};\n"
    "  vexrt_var out = {VEXRT_INT, &sum, sizeof sum, VEXRT_IND_NONE, 0};\n"
    "  vexrt_connect(\":memory:\", 0);\n"
    "  vexrt_exec(&create, 0, 0, 0, 0, 0);\n"
    "  for (n = 1; n <= 4; ++n) vexrt_exec(&insert, 1, &in, 0, 0, 0);\n"
    "  vexrt_exec(&total, 0, 0, 1, &out, 0);\n"
    "  printf(\"sum %d code %ld\\n\", sum, SQLCODE);\n"
    "  return 0;\n"
    "}\n";

// Takes one program through compile, link and run for each family, checking the exit status at
// each step so that a later step never works on missing output. The link goes through a response
// file that mixes the object, the run-time library and Windows libraries to be dropped.
TEST_F(Tools, BothFamiliesCompileAndLinkAProgramOnTheRuntime) {
  const std::string build = VEXA_BUILD_DIR;
  struct Family {
    const char* compiler;
    std::string compile_options;
    const char* linker;
    std::string response;
    const char* last_dropped;  // the response file's last word, a Windows library
    std::string source;        // the source in one of the forms the driver passes on
  };
  // Between them the rows cover a relative source path with a backslash and an absolute POSIX one,
  // and response files with plain LF lines and with a "+" continuation before CR LF.
  const Family families[] = {
      {"cl.exe", "-c -I" + build + "\\incl\\vexa /D_X86_ /D_CONSOLE /MD /DWIN32", "link.exe",
       " -OUT:prog.exe -MAP -SUBSYSTEM:CONSOLE prog.obj " + build +
           "\\lib\\vexrunt.lib \nnetapi32.lib wsock32.lib user32.lib winmm.lib \n",
       "winmm.lib", "src\\prog.c"},
      {"bcc32.exe", "-c -I" + build + "\\incl\\vexa -eprog -WC -WM -D_RTLDLL", "tlink32.exe",
       "-c -Tpe  -M -ap prog.obj c0x32.obj " + build +
           "\\lib\\vexrunb.lib cw32mti.lib +\r\nimport32.lib \r\n",
       "import32.lib", (dir_ / "src/prog.c").string()},
  };
  for (const Family& f : families) {
    SCOPED_TRACE(f.compiler);
    // Both families write the same file names, so leftovers of the first would let the second pass
    // without producing anything.
    fs::remove(dir_ / "prog.obj");
    fs::remove(dir_ / "prog.exe");
    fs::create_directories(dir_ / "src");
    write("src/prog.c", kProgram);
    std::string out;
    ASSERT_EQ(run(tool(f.compiler) + " " + f.compile_options + " " + f.source, &out), 0) << out;
    EXPECT_NE(out.find("warning: Windows-only options and files ignored:"), std::string::npos) << out;
    ASSERT_TRUE(exists("prog.obj"));
    write("prog.lnk", f.response);
    ASSERT_EQ(run(tool(f.linker) + " @prog.lnk", &out), 0) << out;
    // Finding the last word in the warning shows that the response file was read past its first
    // line.
    EXPECT_NE(out.find(f.last_dropped), std::string::npos) << out;  // named among the dropped
    ASSERT_EQ(run("./prog.exe", &out), 0);
    // The program inserts 1, 2, 3 and 4 into an in-memory table and reads back their sum, 10, so
    // this line proves that binding, execution and fetching work in the linked program.
    EXPECT_EQ(out, "sum 10 code 0\n");
  }
}

TEST_F(Tools, BorlandLinkNamesTheProgramAfterItsResponseFile) {
  // The driver writes <target>.lnk and names no output for this family, so
  // a target set apart from the first file (-o) is the response file's name.
  write("first.c", "int main(void) { return 0; }\n");
  std::string out;
  ASSERT_EQ(run(tool("bcc32.exe") + " -c -eprog -WC first.c", &out), 0) << out;
  // No word here gives an output name, so the linker falls back to the stem of "@prog.lnk" and
  // writes prog.exe, although the first object is first.obj. c0x32.obj does not exist on disk and
  // is dropped as a known start-up object.
  write("prog.lnk", "-c -Tpe  -M -ap first.obj c0x32.obj +\nimport32.lib \n");
  EXPECT_EQ(run(tool("tlink32.exe") + " @prog.lnk", &out), 0) << out;
  EXPECT_TRUE(exists("prog.exe"));
  EXPECT_FALSE(exists("first.exe"));
  // -Tpd asks for a DLL, which changes the suffix: the stem "lib" becomes lib.dll.
  write("lib.lnk", "-c -Tpd  -M -ap first.obj c0d32.obj +\nimport32.lib \n");
  EXPECT_EQ(run(tool("tlink32.exe") + " @lib.lnk", &out), 0) << out;
  EXPECT_TRUE(exists("lib.dll"));
}

TEST_F(Tools, EveryCxxExtensionCompilesAsCxx) {
  // The source needs a C++ header and a namespace, so compiling it as C would fail.
  write("util.cxx", "#include <string>\nstd::string name() { return \"util\"; }\n");
  std::string out;
  EXPECT_EQ(run(tool("cl.exe") + " -c util.cxx", &out), 0) << out;
  EXPECT_TRUE(exists("util.obj"));
}

TEST_F(Tools, WordsWithoutAPlaceFail) {
  write("a.c", "int f(void) { return 1; }\n");
  // Being empty is enough: the link cases that name it fail while the words are sorted, before a
  // compiler would read it.
  write("a.obj", "");
  // The script must exist for the bind case, because the resource tool checks the script before
  // the program. In the two-scripts case b.rc need not exist, since the count is checked first.
  write("app.rc", "1 ICON app.ico\n");
  // One failing command, with the exit status and a part of the message it must print. Status 2 is
  // the front ends' kFailed.
  struct Case {
    const char* what;
    std::string command;
    int status;
    const char* message;
  };
  const Case cases[] = {
      // clang-format off
      {"unknown compile option", tool("cl.exe") + " -c -frobnicate a.c", 2, "unknown option -frobnicate"},
      {"not a source file", tool("cl.exe") + " -c notes.txt a.c", 2, "not a C or C++ source file: notes.txt"},
      {"no source at all", tool("bcc32.exe") + " -c -WC", 2, "no C or C++ source file given"},
      // clang-format on
      {"an absolute path that is missing", tool("cl.exe") + " -c /no/such/dir/x.c", 2,
       "cannot open source file /no/such/dir/x.c"},
      {"unknown link option", tool("link.exe") + " -OUT:a.exe -FROB a.obj", 2, "unknown option -FROB"},
      {"missing library", tool("link.exe") + " -OUT:a.exe a.obj nosuch.lib", 2, "cannot open nosuch.lib"},
      {"missing response file", tool("tlink32.exe") + " @none.lnk", 2,
       "cannot read the response file none.lnk"},
      {"missing script", tool("rc.exe") + " none.rc", 2, "cannot open the resource script none.rc"},
      {"missing program to bind", tool("brc32.exe") + " app.rc app.exe", 2,
       "cannot open the program app.exe"},
      {"two scripts", tool("rc.exe") + " app.rc b.rc", 2, "one file too many: b.rc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string out;
    EXPECT_EQ(run(c.command, &out), c.status);
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
  }
}

TEST_F(Tools, ResourceCompilersWriteTheResFile) {
  fs::create_directories(dir_ / "res");
  // The icon file is never created: the resource tool checks that the script exists but does not
  // read its contents.
  write("res/app.rc", "1 ICON app.ico\n");
  std::string out;
  EXPECT_EQ(run(tool("rc.exe") + " -r res\\app.rc", &out), 0) << out;
  // With no -fo word, the output takes the script's path with its extension replaced, so it lands
  // in res/ and not in the working directory.
  EXPECT_TRUE(exists("res/app.res"));
  // An empty file will do as the program, because brc32.exe requires it to exist but neither reads
  // nor changes it.
  write("app.exe", "");
  EXPECT_EQ(run(tool("brc32.exe") + " res/app.rc app.exe", &out), 0) << out;
}

TEST_F(Tools, VersionLineNamesTheToolchain) {
  std::string out;
  EXPECT_EQ(run(tool("tlink32.exe") + " --version", &out), 0);
  // rfind with position 0 matches at the start alone, making this a prefix test; the version
  // number that follows is left unchecked, so changing it does not break the test.
  EXPECT_EQ(out.rfind("tlink32.exe (vexa open toolchain front end) ", 0), 0u) << out;
}

}  // namespace
