/*
 * Calls trace_setup directly, without the client start-up, and checks the mode, stream, file and
 * messages that a SQLIDEBUG value leads to. The trace state is process-wide, so the fixture and
 * the loops clear it through settings_reset_for_test, which also closes the trace file. Within a
 * case the order is reset, set the variable, call trace_setup, then inspect; the file name and
 * stream have to be checked before the next reset, and the file's contents after it.
 */
#include "client/settings/trace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "client/settings/settings.h"
#include "platform/alloc.h"
#include "platform/platform.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

namespace {

// Runs each case in a fresh temporary current directory.
class Trace : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_cwd_ = fs::current_path();
    dir_ = fs::temp_directory_path() / ("vexa-trace-" + std::to_string(plat_process_id()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
    settings_reset_for_test();
  }
  void TearDown() override {
    // Closes the trace file before its directory is removed.
    settings_reset_for_test();
    plat_fail_allocation_for_test(0, false);
    // The environment may still point into text_, which is destroyed with the fixture, so the
    // variable has to go first.
    plat_unsetenv("SQLIDEBUG");
    fs::current_path(saved_cwd_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  void set_sqlidebug(const std::string& value) {
    text_ = "SQLIDEBUG=" + value;
    ASSERT_EQ(plat_putenv(text_.data()), 0);
  }
  // Names of the files in the directory, joined.
  std::string files() {
    std::string all;
    // Directory order is unspecified, which does not matter as the tests using this expect one
    // file at most.
    for (const auto& e : fs::directory_iterator(dir_)) all += e.path().filename().string() + ";";
    return all;
  }
  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  fs::path saved_cwd_, dir_;
  std::string text_;
  // Only its address is used: the trace table stores the pointer and does not read through it.
  int dummy_context_ = 0;
};

// After '1' the colon is optional and the prefix may be empty, giving "_" and the process id;
// after '2' both are required. When the file can't be opened, plain mode stays on silently, while
// binary mode is switched off with a message. The "%s%n" row shows that the prefix is kept as
// plain text.
TEST_F(Trace, SqlidebugValues) {
  const std::string pid = std::to_string(plat_process_id());
  // The length is given because the constructor would otherwise stop at the first zero byte, after
  // "SQLI".
  const std::string header("SQLI\0\0\0\1", 8);
  // Sixty characters exceed TRACE_NAME_MAX, 51, whatever the length of the process id.
  const std::string long_prefix(60, 'p');
  struct Case {
    std::string value;
    TraceMode mode;
    std::string file;      // created file, "" for none
    std::string contents;  // of that file
    std::string message;   // on the standard error stream
  } cases[] = {
      // clang-format off
      {"1:tr", TRACE_PLAIN, "tr_" + pid, "", ""},
      {"1", TRACE_PLAIN, "_" + pid, "", ""},
      {"1:", TRACE_PLAIN, "_" + pid, "", ""},
      {"1tr", TRACE_PLAIN, "tr_" + pid, "", ""},
      {"2:tr", TRACE_BINARY, "tr_" + pid, header, ""},
      {"2:%s%n", TRACE_BINARY, "%s%n_" + pid, header, ""},
      {"2", TRACE_NONE, "", "", "Invalid syntax for SQLIDEBUG environment variable.\n"},
      {"2:", TRACE_NONE, "", "", "Invalid syntax for SQLIDEBUG environment variable.\n"},
      {"2tr", TRACE_NONE, "", "", "Invalid syntax for SQLIDEBUG environment variable.\n"},
      {"2:no/such/dir/tr", TRACE_NONE, "", "", "SQLIDEBUG: Can't open file no/such/dir/tr_" + pid + ".\n"},
      {"1:no/such/dir/tr", TRACE_PLAIN, "", "", ""},
      {"2:" + long_prefix, TRACE_NONE, "", "", "SQLIDEBUG: Can't open file " + long_prefix + "_" + pid + ".\n"},
      {"1:" + long_prefix, TRACE_PLAIN, "", "", ""},
      {"3:tr", TRACE_NONE, "", "", ""},
      {"", TRACE_NONE, "", "", ""},
      // clang-format on
  };
  for (const Case& c : cases) {
    // trace_setup does not clear earlier state when it ignores a value: without the reset, "3:tr"
    // would still show the plain mode left by the row before it.
    settings_reset_for_test();
    set_sqlidebug(c.value);
    ::testing::internal::CaptureStderr();
    trace_setup(&dummy_context_);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, c.message) << c.value;
    EXPECT_EQ(trace_mode(), c.mode) << c.value;
    EXPECT_EQ(files(), c.file.empty() ? "" : c.file + ";") << c.value;
    if (!c.file.empty()) {
      // Checked before the reset below, which empties the name.
      EXPECT_STREQ(trace_file_name(), c.file.c_str()) << c.value;
      EXPECT_NE(trace_stream(), stderr) << c.value;
      settings_reset_for_test();  // closes the file so its contents are final
      EXPECT_EQ(read(dir_ / c.file), c.contents) << c.value;
      // files() lists the whole directory, so a file left here would fail the next row.
      fs::remove(dir_ / c.file);
    } else if (c.mode != TRACE_NONE || !c.message.empty()) {
      // The name is kept only once the file is open, so a failed open leaves it empty.
      EXPECT_STREQ(trace_file_name(), "") << c.value;
    }
  }
}

TEST_F(Trace, UnopenableFileFallsBackToStandardError) {
  for (const char* value : {"1:no/such/dir/tr", "2:no/such/dir/tr"}) {
    settings_reset_for_test();
    set_sqlidebug(value);
    ::testing::internal::CaptureStderr();
    trace_setup(&dummy_context_);
    ::testing::internal::GetCapturedStderr();
    // Holds for binary mode too, although its mode is then TRACE_NONE; a stream that is set does
    // not by itself mean tracing is on.
    EXPECT_EQ(trace_stream(), stderr) << value;
  }
}

TEST_F(Trace, UnsetDoesNothing) {
  plat_unsetenv("SQLIDEBUG");
  trace_setup(&dummy_context_);
  EXPECT_EQ(trace_mode(), TRACE_NONE);
  // Null, not the standard error stream, tells "no trace asked for" from a failed open.
  EXPECT_EQ(trace_stream(), nullptr);
  EXPECT_EQ(files(), "");
}

TEST_F(Trace, TableAllocationFailure) {
  set_sqlidebug("1:tr");
  // The table is the first allocation counted here and is reached with the file already open;
  // register_trace closes that file and falls back to standard error.
  plat_fail_allocation_for_test(1, false);
  ::testing::internal::CaptureStdout();
  trace_setup(&dummy_context_);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Out of memory.\n");
  EXPECT_EQ(trace_stream(), stderr);
}

#ifndef _WIN32
// In a shared directory anyone may plant a link or a FIFO at the trace name;
// the open must refuse it rather than truncate the file a link points to or
// wait for a reader of the FIFO.
TEST_F(Trace, PlantedLinkOrFifoIsNeverOpened) {
  const std::string pid = std::to_string(plat_process_id());
  const fs::path at = dir_ / ("tr_" + pid);
  // Opening the link for writing with truncation would empty this file, so its text shows whether
  // the link was followed.
  std::ofstream(dir_ / "precious") << "keep me";
  const struct {
    const char* name;
    // The void return is required by ASSERT_EQ, which returns from the lambda on failure.
    void (*plant)(const fs::path& name, const fs::path& target);
  } plants[] = {
      {"link", [](const fs::path& name, const fs::path& target) { fs::create_symlink(target, name); }},
      {"fifo", [](const fs::path& name, const fs::path&) { ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0); }},
  };
  for (const auto& plant : plants) {
    // Removes the link itself, not the file it points to.
    fs::remove(at);
    plant.plant(at, dir_ / "precious");
    for (const char* value : {"1:tr", "2:tr"}) {
      settings_reset_for_test();
      set_sqlidebug(value);
      ::testing::internal::CaptureStderr();
      trace_setup(&dummy_context_);
      std::string err = ::testing::internal::GetCapturedStderr();
      EXPECT_EQ(trace_stream(), stderr) << plant.name << " " << value;
      // Both modes refuse the planted name, but only binary mode reports it.
      EXPECT_EQ(err, value[0] == '2' ? "SQLIDEBUG: Can't open file tr_" + pid + ".\n" : "")
          << plant.name << " " << value;
    }
    EXPECT_EQ(read(dir_ / "precious"), "keep me") << plant.name;
    // symlink_status looks at the link itself; following it would find the regular file behind it
    // and fail the check.
    EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(at))) << plant.name;
  }
}

// The trace file is the user's alone and is not handed to started tools.
TEST_F(Trace, FileIsOwnerOnlyAndCloseOnExec) {
  set_sqlidebug("1:tr");
  // With no mask, the mode seen below is the one the file was created with. A strict mask such as
  // 077 would turn 0666 into 0600 and hide a mode that is too open.
  const mode_t old_mask = ::umask(0);
  trace_setup(&dummy_context_);
  ::umask(old_mask);
  // Stops here on a fallback, since the checks below would then examine standard error and an
  // empty name.
  ASSERT_NE(trace_stream(), stderr);
  struct stat st;
  ASSERT_EQ(::stat(trace_file_name(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_NE(::fcntl(fileno(trace_stream()), F_GETFD) & FD_CLOEXEC, 0);
}
#endif

}  // namespace
