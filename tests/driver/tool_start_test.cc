// How the driver starts its tools: the command line a tool receives, and
// start errors told apart from the statuses tools exit with.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/driver/e2e_support.h"

namespace fs = std::filesystem;

namespace {

using ToolStart = DriverTest;

// The lines of `text`.
lines lines_of(const std::string& text) {
  lines out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST_F(ToolStart, ToolsReceiveTheWordsOfTheShownLine) {
  struct {
    const char* what;
    lines args;
    std::string compile_shown;  // the compile line -dcmdl shows, less its trailing blank
    std::string compile_log;    // the arguments the compiler receives
  } cases[] = {
      {"Microsoft",
       {"demo.vq"},
       "cl.exe -c -I$I\\incl\\vexa /D_X86_ /D_CONSOLE /MD /DWIN32 demo.c",
       "cl.exe <-c> <-I$I\\incl\\vexa> </D_X86_> </D_CONSOLE> </MD> </DWIN32> <demo.c>"},
      // The template ends in -WC and two blanks: three blanks before the file.
      {"Borland, blanks at the end of the template",
       {"-bc", "-rt:s", "demo.vq"},
       "bcc32.exe -c -I$I\\incl\\vexa -edemo -WC   demo.c",
       "bcc32.exe <-c> <-I$I\\incl\\vexa> <-edemo> <-WC> <demo.c>"},
      {"a -cc word with blanks",
       {"demo.c", "-cc", "-DNAME=a  b"},
       "cl.exe -c -I$I\\incl\\vexa /D_X86_ /D_CONSOLE /MD /DWIN32 demo.c -DNAME=a  b",
       "cl.exe <-c> <-I$I\\incl\\vexa> </D_X86_> </D_CONSOLE> </MD> </DWIN32> <demo.c> <-DNAME=a> <b>"},
  };
  const fs::path raw = root_ / "raw.txt";
  for (const auto& c : cases) {
    fs::remove(raw);
    env = {{"VEXA_FAKE_RAW", raw.string()}};
    lines args = {"-n", "-dcmdl"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    vexa_run r = run(args);
    EXPECT_EQ(r.status, 0) << c.what << "\n" << r.out;
    // Each output line is a command line followed by a blank.
    lines shown = lines_of(r.out);
    for (auto& line : shown) {
      EXPECT_EQ(line.back(), ' ') << c.what << ": " << line;
      line.pop_back();
    }
    EXPECT_NE(std::find(shown.begin(), shown.end(), expand(c.compile_shown)), shown.end()) << c.what << "\n"
                                                                                           << r.out;
    const std::string compiler = c.compile_log.substr(0, c.compile_log.find(' ') + 1);
    auto logged = std::find_if(r.log.begin(), r.log.end(),
                               [&](const std::string& l) { return l.rfind(compiler, 0) == 0; });
    ASSERT_NE(logged, r.log.end()) << c.what;
    EXPECT_EQ(*logged, expand(c.compile_log)) << c.what;
#ifdef _WIN32
    // Windows passes one command line: each tool receives exactly the line shown.
    std::ifstream in(raw);
    std::stringstream received;
    received << in.rdbuf();
    EXPECT_EQ(received.str(), joined(shown)) << c.what;
#endif
  }
}

// A file that is not a program put in place of a tool.
struct image_case {
  const char* what;
  fs::path file;
  const char* remove;  // a tool file taken away first, or null
  lines args;
  std::string output;
};

TEST_F(ToolStart, NonImageFilesAreAnInvalidFormatWhateverNameLedToThem) {
#ifdef _WIN32
  const std::string exe = ".exe";
#else
  const std::string exe;
#endif
  const image_case cases[] = {
      {"preprocessor reached without an extension",
       install_ / "lib" / ("vexac" + exe),
       nullptr,
       {"a.vq"},
       "'$I$Slib$Svexac' - Invalid file format\n"},
#ifdef _WIN32
      {"preprocessor file named exactly",
       install_ / "lib" / "vexac",
       "vexac",
       {"a.vq"},
       "'$I$Slib$Svexac' - Invalid file format\n"},
#endif
      {"compiler found on the search path",
       bin_ / "cl.exe",
       nullptr,
       {"a.c"},
       "'cl.exe' - Invalid file format\n"},
  };
  for (const auto& c : cases) {
    if (c.remove) remove_tool(c.remove);
    // Overwriting keeps the copied tool's permissions.
    std::ofstream(c.file, std::ios::binary | std::ios::trunc) << "not a program\n";
    fs::permissions(c.file, fs::perms::owner_all, fs::perm_options::add);
    vexa_run r = run(c.args);
    SetUp();  // the real fake tools back for the next case
    EXPECT_EQ(r.status, 1) << c.what;
    expect_output_in_order(r, {c.output}, c.what);
    EXPECT_EQ(r.out.find("Unknown Spawn error"), std::string::npos) << c.what << "\n" << r.out;
  }
}

TEST_F(ToolStart, ExitStatusesOfToolsThatRanAreNeverStartErrors) {
  struct {
    const char* fail;  // VEXA_FAKE_FAIL
    lines args;
    const char* tool;  // the tool that ran and failed
    const char* message;
  } cases[] = {
      // clang-format off
      {"cl.exe=-1", {"a.c"}, "cl.exe", "-55904:"},          {"cl.exe=255", {"a.c"}, "cl.exe", "-55904:"},
      {"cl.exe=-1073741819", {"a.c"}, "cl.exe", "-55904:"},  // a crash status on Windows
      {"link.exe=-1", {"a.obj"}, "link.exe", "-55904:"},    {"vexac=-1", {"a.vq"}, "vexac", "-55922:"},
      // clang-format on
  };
  for (const auto& c : cases) {
    env = {{"VEXA_FAKE_FAIL", c.fail}};
    vexa_run r = run(c.args);
    EXPECT_EQ(r.status, 1) << c.fail;
    EXPECT_TRUE(std::any_of(r.log.begin(), r.log.end(), [&](const std::string& l) {
      return l.rfind(std::string(c.tool) + " ", 0) == 0;
    })) << c.fail;
    expect_output_in_order(r, {c.message}, c.fail);
    for (const char* wrong :
         {"Executable not found", "Spawn error", "Invalid file format", "-55926:", "-55927:"})
      EXPECT_EQ(r.out.find(wrong), std::string::npos) << c.fail << "\n" << r.out;
  }
}

}  // namespace
