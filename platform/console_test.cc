// The console operations, driven through a pseudo-terminal that stands in
// for the user's terminal as standard input and output.
#include "platform/platform.h"

#include <gtest/gtest.h>

#ifndef _WIN32

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

class Terminal : public ::testing::Test {
 protected:
  void SetUp() override {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(::grantpt(master_), 0);
    ASSERT_EQ(::unlockpt(master_), 0);
    slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave_, 0);
    struct winsize ws = {};
    ws.ws_row = 25;
    ws.ws_col = 80;
    ASSERT_EQ(::ioctl(master_, TIOCSWINSZ, &ws), 0);
  }
  void TearDown() override {
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
  }

  // Runs `body` with the terminal as standard input and output. Test
  // failures are checked afterwards: they would be written to the terminal.
  void on_terminal(const std::function<void()>& body) {
    std::fflush(stdout);
    int saved_in = ::dup(STDIN_FILENO), saved_out = ::dup(STDOUT_FILENO);
    ::dup2(slave_, STDIN_FILENO);
    ::dup2(slave_, STDOUT_FILENO);
    body();
    std::fflush(stdout);
    ::dup2(saved_in, STDIN_FILENO);
    ::dup2(saved_out, STDOUT_FILENO);
    ::close(saved_in);
    ::close(saved_out);
  }

  // Starts typing `keys` as soon as the terminal has stopped echoing, that
  // is once a keystroke read is waiting. If that read has not returned two
  // seconds later, "?" and a line end are typed so a fault fails the test
  // instead of hanging it.
  std::thread type_when_reading(const std::string& keys) {
    returned_ = false;
    return std::thread([this, keys] {
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      struct termios t;
      while (std::chrono::steady_clock::now() < deadline && ::tcgetattr(slave_, &t) == 0 &&
             (t.c_lflag & ECHO))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ssize_t n = ::write(master_, keys.data(), keys.size());
      (void)n;
      deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
      while (!returned_ && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (!returned_) n = ::write(master_, "?\n", 2);
    });
  }

  // What the terminal has written back to the typist so far.
  std::string echoed() {
    std::string out;
    char buf[256];
    struct pollfd p = {master_, POLLIN, 0};
    while (::poll(&p, 1, 0) == 1 && (p.revents & POLLIN)) {
      ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
  }

  int master_ = -1, slave_ = -1;
  std::atomic<bool> returned_{false};
};

TEST_F(Terminal, StandardOutputIsATerminalWithItsRows) {
  bool terminal = false;
  int rows = 0;
  on_terminal([&] {
    terminal = plat_stdout_is_terminal();
    rows = plat_console_rows();
  });
  EXPECT_TRUE(terminal);
  EXPECT_EQ(rows, 25);
}

TEST_F(Terminal, KeystrokeIsReadAloneWithoutEchoOrSignal) {
  struct Case {
    const char* what;
    char key;
  } cases[] = {
      // clang-format off
      {"letter, no line end needed", 'k'},
      {"Ctrl-C arrives as the character 3", '\x03'},
      {"Ctrl-Z arrives as a character", '\x1A'},
      // clang-format on
  };
  for (const Case& c : cases) {
    int key = 0;
    on_terminal([&] {
      std::thread typist = type_when_reading(std::string(1, c.key));
      key = plat_read_key();
      returned_ = true;
      typist.join();
    });
    EXPECT_EQ(key, static_cast<unsigned char>(c.key)) << c.what;
    EXPECT_EQ(echoed(), "") << c.what;
    struct termios t;
    ASSERT_EQ(::tcgetattr(slave_, &t), 0);
    EXPECT_TRUE((t.c_lflag & ECHO) && (t.c_lflag & ICANON) && (t.c_lflag & ISIG))
        << c.what << ": terminal modes not restored";
  }
}

TEST_F(Terminal, DiscardDropsKeysTypedEarlier) {
  ASSERT_EQ(::write(master_, "abc\n", 4), 4);
  struct pollfd p = {slave_, POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 2000), 1);  // the line has reached the terminal
  int key = 0;
  on_terminal([&] {
    plat_discard_keys();
    std::thread typist = type_when_reading("x");
    key = plat_read_key();
    returned_ = true;
    typist.join();
  });
  EXPECT_EQ(key, 'x');
}

}  // namespace

#endif
