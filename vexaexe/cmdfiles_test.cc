#include "vexaexe/cmdfiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/alloc.h"
#include "vexaexe/driver_test_support.h"
#include "vexaexe/state.h"

namespace {

std::vector<std::string> words_of(std::string data) {
  fresh_run();
  command_words cw = split_command_data(data.data(), data.size());
  std::vector<std::string> out;
  for (int i = 0; i < cw.count; ++i) out.emplace_back(cw.words[i], cw.lengths[i]);
  EXPECT_EQ(cw.words[cw.count], nullptr);
  return out;
}

TEST(SplitCommandData, Separators) {
  struct {
    std::string data;
    std::vector<std::string> words;
  } cases[] = {
      // clang-format off
      {"", {"vexa"}},
      {" ,\t\n", {"vexa"}},
      {"a.vq", {"vexa", "a.vq"}},
      {"a,b c\td\ne", {"vexa", "a", "b", "c", "d", "e"}},
      {"a\r\nb\r", {"vexa", "a", "b\r"}},  // only a CR before LF is dropped
      {"x;y|z", {"vexa", "x;y|z"}},
      {std::string("a\0b c", 5), {"vexa", std::string("a\0b", 3), "c"}},  // a zero byte stays in its word
      // clang-format on
  };
  for (const auto& c : cases) EXPECT_EQ(words_of(c.data), c.words);
}

// Runs `read` on a temporary file holding `text` with allocation `nth`
// failing (and, with `from_then_on`, every later one); yields the status the
// run ended with, 0 when it did not end.
template <typename Reader>
int status_when_allocation_fails(Reader read, const char* text, unsigned long nth, bool from_then_on) {
  fresh_run();
  std::FILE* f = std::tmpfile();
  std::fputs(text, f);
  std::rewind(f);
  plat_fail_allocation_for_test(nth, from_then_on);
  int status = 0;
  try {
    read(f, "file");
  } catch (const driver_exited& e) {
    status = e.status;
  }
  plat_fail_allocation_for_test(0, false);
  return status;
}

TEST(ReadNameFile, NoMemoryEndsTheRun) {
  EXPECT_EQ(status_when_allocation_fails(read_name_stream, "a.obj b.obj", 1, true), 1);
  EXPECT_EQ(messages, std::vector<std::string>{"-55921"});
}

TEST(ReadCommandFile, NoMemoryEndsTheRun) {
  // 1: the scratch buffer, 2: the data kept for the run, 3: the word vector.
  for (unsigned long nth : {1ul, 2ul, 3ul}) {
    EXPECT_EQ(status_when_allocation_fails(read_command_stream, "a.obj", nth, false), 1) << nth;
    EXPECT_EQ(messages, std::vector<std::string>{"-55921"}) << nth;
  }
}

TEST(ReadCommandFile, KeepsOnlyTheBytesRead) {
  // A command file may be named thousands of times; each read must not keep
  // a buffer of the largest size for the rest of the run.
  fresh_run();
  std::FILE* f = std::tmpfile();
  std::fputs("a.obj b.obj", f);
  std::rewind(f);
  std::size_t before = kept_bytes();
  command_words cw = read_command_stream(f, "cmd");
  ASSERT_EQ(cw.count, 3);
  EXPECT_STREQ(cw.words[2], "b.obj");
  EXPECT_LT(kept_bytes() - before, 256u);
}

// Yields the status the run ended with while reading names from `file`
// (0 when it did not end).
int status_reading_names(std::FILE* file) {
  try {
    read_name_stream(file, "names");
  } catch (const driver_exited& e) {
    return e.status;
  }
  return 0;
}

TEST(ReadNameFile, AZeroByteEndsTheReadAtOnce) {
  fresh_run();
  std::FILE* f = std::tmpfile();
  std::fwrite("x.vq ab\0cd.c y.obj", 1, 19, f);
  std::rewind(f);
  EXPECT_EQ(status_reading_names(f), 1);
  EXPECT_EQ(messages, std::vector<std::string>{"-55905:ab"});
  EXPECT_TRUE(started_tools.empty());  // no name before it was handled
#ifndef _WIN32
  // An endless run of zero bytes ends with the first of them.
  fresh_run();
  std::FILE* zeros = std::fopen("/dev/zero", "r");
  ASSERT_NE(zeros, nullptr);
  EXPECT_EQ(status_reading_names(zeros), 1);
  EXPECT_EQ(messages, std::vector<std::string>{"-55905:"});
#endif
}

TEST(ReadNameFile, AFileLargerThanAnyListEndsTheRead) {
  // Names that never fill a vector: without a bound, an endless source of
  // them (a device, a pipe) is read until memory runs out.
  fresh_run();
  std::FILE* f = std::tmpfile();
  const std::string name = "x.def ";
  for (std::size_t n = 0; n <= NAME_FILE_MAX; n += name.size()) std::fputs(name.c_str(), f);
  std::rewind(f);
  EXPECT_EQ(status_reading_names(f), 1);
  EXPECT_EQ(messages, std::vector<std::string>{"-55925:names"});
  EXPECT_EQ(build_settings.def_file, nullptr);  // no name before it was handled
}

TEST(ReadNameFile, LongWordsAreKeptWhole) {
  fresh_run();
  std::FILE* f = std::tmpfile();
  std::string name(3000, 'n');
  std::fputs((name + ".obj\n").c_str(), f);
  std::rewind(f);
  read_name_stream(f, "names");
  ASSERT_EQ(build_settings.linker_inputs.count, 1);
  EXPECT_EQ(std::string(build_settings.linker_inputs.words[0]), name + ".obj");
}

}  // namespace
