/*
 * Checks how a file argument is split, classified and queued. The first test passes names through
 * extension_of and then classify_extension, the way add_input_file chains them. The others call
 * add_input_file itself and read the outcome from the shared build_settings, or from the recorded
 * messages when the run ends. That state carries over between calls, so each case begins with
 * fresh_run.
 */
#include "vexaexe/inputs.h"

#include <gtest/gtest.h>

#include <cstring>

#include "vexaexe/driver_test_support.h"
#include "vexaexe/state.h"

namespace {

// A slash after the last dot ends the extension only where it names
// directories: on POSIX. On Windows only the backslash does.
#ifdef _WIN32
const char* const kSlashExtension = ".x/name";
#else
const char* const kSlashExtension = "";
#endif

// Both strings are compared from the returned position, which pins position and class together:
// "a.b.c" splits at 3 and leaves ".c", while "a." leaves a bare dot that matches no known
// extension.
TEST(Extensions, PositionAndClass) {
  struct {
    const char* name;
    const char* extension;
    int cls;
  } cases[] = {
      // clang-format off
      {"a.c", ".c", EXT_C},          {"A.C", ".C", EXT_C},        {"x.cpp", ".cpp", EXT_CPP},
      {"m.DEF", ".DEF", EXT_DEF},    {"a.VQ", ".VQ", EXT_VQ},     {"l.lib", ".lib", EXT_LIB},
      {"o.Obj", ".Obj", EXT_OBJ},    {"r.rc", ".rc", EXT_RC},     {"a.b.c", ".c", EXT_C},
      {"dir.x\\name", "", EXT_OTHER}, {"dir.x/name", kSlashExtension, EXT_OTHER}, {"noext", "", EXT_OTHER},
      {"a.", ".", EXT_OTHER},        {"a.cc", ".cc", EXT_OTHER},  {"a.vqx", ".vqx", EXT_OTHER},
      {"", "", EXT_OTHER},
      // clang-format on
  };
  for (const auto& c : cases) {
    std::size_t pos = extension_of(c.name);
    EXPECT_STREQ(c.name + pos, c.extension) << c.name;
    EXPECT_EQ(classify_extension(c.name + pos), c.cls) << c.name;
  }
}

TEST(AddInputFile, SortsFilesIntoVectorsAndNamesTheTarget) {
  struct {
    const char* path;
    int cls;
    const char* compiler;
    const char* linker;
    const char* library;
    const char* target;
  } cases[] = {
      // clang-format off
      {"src\\a.c", EXT_C, "src\\a.c", "a.c", nullptr, "a"},
      {"src/b.cpp", EXT_CPP, "src/b.cpp", "b.cpp", nullptr, "b"},
      {"lib\\o.obj", EXT_OBJ, nullptr, "lib\\o.obj", nullptr, "o"},
      {"x.lib", EXT_LIB, nullptr, nullptr, "x.lib", ""},
      {"-x", EXT_OTHER, nullptr, nullptr, "-x", ""},
      {"m.def", EXT_DEF, nullptr, nullptr, nullptr, ""},
      {"r.rc", EXT_RC, nullptr, nullptr, nullptr, ""},
      // clang-format on
  };
  for (const auto& c : cases) {
    fresh_run();
    EXPECT_EQ(add_input_file(c.path), c.cls) << c.path;
    const build_state& s = build_settings;
    // Words up to leading were not queued by a file, so a vector holding only those yields null.
    // EXPECT_STREQ takes two nulls as equal, which is how a case says that nothing was queued.
    auto last = [](const arg_vector& v) { return v.count > v.leading ? v.words[v.count - 1] : nullptr; };
    EXPECT_STREQ(last(s.compiler_args), c.compiler) << c.path;
    EXPECT_STREQ(last(s.linker_inputs), c.linker) << c.path;
    EXPECT_STREQ(last(s.library_inputs), c.library) << c.path;
    EXPECT_EQ(s.target_name, c.target) << c.path;
    EXPECT_TRUE(s.file_seen);
    // An unrecognized word such as "-x" joins the library inputs without asking for a link, and
    // .def and .rc files do not ask for one either.
    EXPECT_EQ(s.link_needed, c.cls == EXT_C || c.cls == EXT_CPP || c.cls == EXT_OBJ || c.cls == EXT_LIB)
        << c.path;
  }
}

TEST(AddInputFile, ForbiddenCharacters) {
  const std::string bad = " \t\x01\x1f\"*+,;<=>?[]|\x80\xff";
  for (char ch : bad) {
    fresh_run();
    std::string name = std::string("a") + ch + ".c";
    int status = 0;
    try {
      add_input_file(name.c_str());
    } catch (const driver_exited& e) {
      status = e.status;
    }
    EXPECT_EQ(status, 1) << static_cast<int>(static_cast<unsigned char>(ch));
    // One message only: the first bad character ends the run, and the whole name is the argument.
    EXPECT_EQ(messages, std::vector<std::string>{"-55905:" + name});
  }
  fresh_run();
  // The byte 0x7f passes because the upper range of refused bytes starts at 0x80.
  EXPECT_EQ(add_input_file("a~!#$%&'()-_{}`\x7f.obj"), EXT_OBJ);
}

}  // namespace
