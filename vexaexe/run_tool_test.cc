/*
 * Tests how run_tool reports failures and prints commands, and how the argument helpers split and
 * reorder words. The tests that use driver state call fresh_run first, then run a function and
 * look at `messages`, `started_tools` and the captured output. No real compiler is needed, as the
 * starts are answered by functions and statuses set by the tests.
 */
#include "vexaexe/run_tool.h"

#include <gtest/gtest.h>

#include "vexaexe/driver_test_support.h"

namespace {

void fill(arg_vector& v, std::initializer_list<const char*> words) {
  for (const char* w : words) push_arg(v, w);
}

std::string joined(const arg_vector& v, int from) {
  std::string out;
  for (int i = from; i < v.count; ++i) out += std::string(i > from ? " " : "") + v.words[i];
  return out;
}

// The second row starts at 1, so `a.c` keeps its place although it is not an option.
TEST(OptionsFirst, StablePartitionFromPosition) {
  struct {
    std::initializer_list<const char*> words;
    int first;
    const char* expected;
  } cases[] = {
      // clang-format off
      {{"a.c", "-v", "b.c", "/A", "-x"}, 0, "-v /A -x a.c b.c"},
      {{"a.c", "-v", "b.c"}, 1, "a.c -v b.c"},
      {{"x", "y"}, 0, "x y"},
      {{}, 0, ""},
      // clang-format on
  };
  for (const auto& c : cases) {
    fresh_run();
    arg_vector& v = build_settings.linker_inputs;
    fill(v, c.words);
    options_first(v, c.first);
    EXPECT_EQ(joined(v, 0), c.expected);
    // run_tool stops at the null word, so the reordering must leave it in place.
    EXPECT_EQ(v.words[v.count], nullptr);
  }
}

// The word that is a single blank yields no piece at all, and the double blank yields no empty
// one.
TEST(SplitToolWords, BlanksSeparateEmptyPiecesDropped) {
  const char* words[] = {"cl.exe", "-c  -Ix /MD", " ", "a.c", nullptr};
  std::vector<std::string> expected = {"cl.exe", "-c", "-Ix", "/MD", "a.c"};
  EXPECT_EQ(split_tool_words(words), expected);
}

// The start function has a fixed signature, so the error it is to report is passed through this
// global.
PlatStartError next_error;
int failing_start(const char*, const char* const*, PlatStartError* error) {
  *error = next_error;
  return -1;
}
bool find_nothing(const char*, std::string*) { return false; }
// Yields the bare name as the path, so any tool counts as found.
bool find_all(const char* name, std::string* path) {
  *path = name;
  return true;
}

// The first two rows fail in the search, the next five in the start. In the last two the tool did
// run and its own status was -1, which differs from a failed start only in the error value.
TEST(RunTool, FailureReports) {
  struct {
    bool found;
    PlatStartError error;
    int not_found;
    const char* output;
    std::vector<std::string> messages;
  } cases[] = {
      // clang-format off
      {false, PLAT_START_NONE, -55926, "", {"-55926"}},
      {false, PLAT_START_NONE, 0, "", {}},
      {true, PLAT_START_NOENT, -55926, "'tool.exe' - Executable not found\n", {}},
      {true, PLAT_START_2BIG, 0, "'tool.exe' - Arg list or environment too big\n", {}},
      {true, PLAT_START_NOEXEC, 0, "'tool.exe' - Invalid file format\n", {}},
      {true, PLAT_START_NOMEM, 0, "'tool.exe' - Not enough memory to execute\n", {}},
      {true, PLAT_START_OTHER, 0, "'tool.exe' - Unknown Spawn error\n", {}},
      // clang-format on
      // A tool that ran and ended with the status -1: a failing tool, not a missing one.
      {true, PLAT_START_NONE, -55926, "", {"-55904"}},
      {true, PLAT_START_NONE, 0, "", {}},
  };
  for (const auto& c : cases) {
    fresh_run();
    next_error = c.error;
    // Installed after fresh_run, so that these functions are the ones in use for the row.
    plat_seam_for_test({c.found ? find_all : find_nothing, failing_start, nullptr});
    const char* words[] = {"tool.exe", "x", nullptr};
    testing::internal::CaptureStdout();
    int result = run_tool(words, c.not_found);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, -1);
    EXPECT_EQ(messages, c.messages) << c.error;
    // The output is compared only in rows that expect no numbered message.
    if (c.messages.empty()) {
      EXPECT_EQ(out, c.output);
    }
  }
}

TEST(RunTool, ExitStatusAndCommandLine) {
  fresh_run();
  set_tool_status("cl.exe", 2);
  build_settings.show_commands = true;
  const char* words[] = {"cl.exe", "-c  /MD", "a.c", nullptr};
  testing::internal::CaptureStdout();
  EXPECT_EQ(run_tool(words, -55926), 2);
  std::string out = testing::internal::GetCapturedStdout();
  // The shown line has the words as they were given, with the double blank and a blank after the
  // last word, 20 characters with the line end. The started command below has the split arguments
  // instead.
  EXPECT_EQ(out.substr(0, 20), "cl.exe -c  /MD a.c \n");
  EXPECT_EQ(messages, std::vector<std::string>{"-55904"});
  EXPECT_EQ(started_tools, std::vector<std::string>{"cl.exe -c /MD a.c"});

  // The preprocessor and filter fail silently; their caller reports.
  messages.clear();
  set_tool_status("c:\\orvant\\lib\\vexac", 1);
  const char* pre[] = {"c:\\orvant\\lib\\vexac", "a.vq", nullptr};
  testing::internal::CaptureStdout();
  // With `not_found` 0 the status comes back without any message.
  EXPECT_EQ(run_tool(pre, 0), 1);
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(messages.empty());
}

TEST(CompileSources, BorlandPutsOptionsBeforeFiles) {
  for (int family : {FAMILY_BORLAND, FAMILY_MICROSOFT}) {
    fresh_run();
    build_state& s = build_settings;
    s.compiler_family = family;
    s.target_type = TARGET_EXE;
    s.runtime = family == FAMILY_BORLAND ? "cw32mti" : "msvcrt";
    s.subsystem = "console";
    s.cpu = "i386";
    s.target_name = "demo";
    // `demo.c` stands between two options. For Borland it must move behind `-A`; for Microsoft the
    // order stays. The template's options come first in both, since the reordering starts at word
    // 2.
    fill(s.compiler_args, {"-v", "demo.c", "-A"});
    EXPECT_EQ(compile_sources(), 0);
    ASSERT_EQ(started_tools.size(), 1u);
    EXPECT_EQ(started_tools[0],
              family == FAMILY_BORLAND
                  ? "bcc32.exe -c -Ic:\\orvant\\incl\\vexa -edemo -WC -WM -D_RTLDLL -v -A demo.c"
                  : "cl.exe -c -Ic:\\orvant\\incl\\vexa /D_X86_ /D_CONSOLE /MD /DWIN32 -v demo.c -A");
  }
}

}  // namespace
