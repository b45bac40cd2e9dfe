// The usage pager on a real pseudo-terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

#include "tests/driver/e2e_support.h"

#ifndef _WIN32
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

// The closing blank counts: the tests work out positions from the length of this text.
const char kPrompt[] = "Press any key to continue ... ";
// Blanks out the prompt with 79 characters, one less than the 80 columns set in start(), so the
// cursor does not wrap to the next row.
const std::string kErase = "\r" + std::string(79, ' ') + "\r";

#ifndef _WIN32

// Drives vexa through a pseudo-terminal instead of run(). The output collects in out_ and is never
// cut, so positions found in it stay valid through a test.
class PagerTest : public DriverTest {
 protected:
  // Starts vexa with no arguments on a terminal of `rows` rows.
  void start(int rows) {
    prepare_run();
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = 80;
    // The strings are made before the fork, leaving the child little to do but change directory
    // and start vexa.
    std::string exe = built_path(VEXA_EXE);
    std::string dir = work_.string();
    pid_ = forkpty(&fd_, nullptr, nullptr, &size);
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      // _exit() keeps a failed child from running the test program's own exit handlers and
      // flushing its buffers a second time.
      if (chdir(dir.c_str()) != 0) _exit(126);
      execl(exe.c_str(), "vexa", static_cast<char*>(nullptr));
      _exit(127);
    }
  }

  void TearDown() override {
    // wait_exit() sets pid_ to -1, so a child that was already waited for gets no signal here. One
    // still running is ended before its directory is deleted.
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) close(fd_);
    DriverTest::TearDown();
  }

  // Reads until the output from `from` on holds `text`; false on timeout or end.
  bool read_until(const std::string& text, std::size_t from, int timeout_ms = 5000) {
    // One deadline covers the whole wait, so output that trickles in does not extend it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (out_.find(text, from) == std::string::npos) {
      int left = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
              .count());
      if (left <= 0 || !read_some(left)) return false;
    }
    return true;
  }

  bool read_some(int timeout_ms) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return false;
    char buf[4096];
    ssize_t n = ::read(fd_, buf, sizeof buf);
    // On Linux, reading fails with an error once the terminal's other side is closed; this counts
    // as the end of output.
    if (n <= 0) return false;
    out_.append(buf, static_cast<std::size_t>(n));
    return true;
  }

  void type(const char* keys) {
    ASSERT_EQ(::write(fd_, keys, std::strlen(keys)), static_cast<ssize_t>(std::strlen(keys)));
  }

  int wait_exit() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    // A signal gives a value below -1000, for example -1009 for SIGKILL, which no exit status can
    // equal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1000 - WTERMSIG(status);
  }

  static long count_lines(const std::string& s, std::size_t from, std::size_t to) {
    return std::count(s.begin() + static_cast<long>(from), s.begin() + static_cast<long>(to), '\n');
  }

  // Lets the pager reach its keystroke read after the prompt shows.
  static void settle() { usleep(300 * 1000); }

  int fd_ = -1;
  pid_t pid_ = -1;
  std::string out_;
};

TEST_F(PagerTest, PagesFollowTheTerminalRows) {
  start(25);
  ASSERT_TRUE(read_until(kPrompt, 0)) << out_;
  std::size_t first = out_.find(kPrompt);
  EXPECT_EQ(count_lines(out_, 0, first), 23);  // the version line and 22 usage lines
  settle();
  type("x");
  ASSERT_TRUE(read_until(kPrompt, first + 1)) << out_;
  std::size_t second = out_.find(kPrompt, first + 1);
  std::size_t erase = out_.find(kErase, first);
  ASSERT_NE(erase, std::string::npos);
  // The erase text must follow the prompt directly; an echoed "x" would shift it by one.
  EXPECT_EQ(erase, first + std::strlen(kPrompt));
  // 22 + 24 = 46 usage lines are out by now. A third page of 24 makes 70, and the last 19 fit
  // without a prompt, so two more keys finish the listing.
  EXPECT_EQ(count_lines(out_, erase, second), 24);
  // Finish the listing: 89 usage lines in all, then exit status 0.
  for (int page = 0; page < 2; ++page) {
    settle();
    type("x");
  }
  // Empties the terminal before waiting for the exit, since vexa could block on output nobody
  // reads.
  while (read_some(2000)) {
  }
  EXPECT_EQ(wait_exit(), 0);
  EXPECT_NE(out_.find("@<cmdfile>      Specifies a text file containing additional VEXA commands."),
            std::string::npos);
}

TEST_F(PagerTest, CtrlCStopsTheListing) {
  start(25);
  ASSERT_TRUE(read_until(kPrompt, 0)) << out_;
  settle();
  type("\x03");
  while (read_some(2000)) {
  }
  // Ctrl-C has to end in a normal exit: death by SIGINT would give -1002.
  EXPECT_EQ(wait_exit(), 0);
  std::size_t prompt = out_.find(kPrompt);
  // The output must end with the prompt itself, so neither the erase text nor an echoed key may
  // follow.
  EXPECT_EQ(out_.size(), prompt + std::strlen(kPrompt)) << "written after Ctrl-C: " << out_.substr(prompt);
}

TEST_F(PagerTest, KeysTypedBeforeThePromptDoNotAnswerIt) {
  start(25);
  type("k");  // typed while the first page is still being written
  ASSERT_TRUE(read_until(kPrompt, 0)) << out_;
  std::size_t first = out_.find(kPrompt);
  // Waits the full 800 ms for an erase that must not come. The key typed next shows that the pager
  // was still waiting.
  EXPECT_FALSE(read_until(kErase, first, 800)) << "the early key answered the prompt";
  type("y");
  EXPECT_TRUE(read_until(kErase, first)) << out_;
}

#else

// Keeps the suite visible on Windows as skipped instead of leaving it out.
TEST(PagerTest, NeedsAPseudoTerminal) {
  GTEST_SKIP()
      << "the pager tests need a POSIX pseudo-terminal (openpty); Windows consoles are not emulated here";
}

#endif

}  // namespace
