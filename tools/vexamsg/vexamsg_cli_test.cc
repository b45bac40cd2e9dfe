// The vexamsg program's modes and exit statuses, run as a real process.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "client/messages/vxm.h"
#include "platform/platform.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#endif

namespace {

namespace fs = std::filesystem;

std::string tool_path() {
  std::string p = VEXAMSG_EXE;
#ifdef _WIN32
  // A path that starts with a slash carries no drive letter, so the Z: drive is put in front of
  // it.
  if (p[0] == '/') p = "Z:" + p;
#endif
  return p;
}

// Gives each test a scratch directory that is removed afterwards. The process id in its name keeps
// test processes running at the same time apart; tests within one process reuse the name one after
// another.
class VexamsgCli : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vexamsg-cli-" + std::to_string(plat_process_id()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // Selects the overload that reports through an error code, so a failed cleanup does not throw.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  std::string file(const std::string& name) { return (dir_ / name).string(); }
  void write(const std::string& name, const std::string& bytes) {
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the tool is started. Binary mode keeps '\n' as a single byte on Windows.
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  // A file that cannot be opened reads as an empty string, so a missing output shows up as a
  // failed comparison.
  std::string read(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  int run(std::vector<std::string> args) {
    std::string exe = tool_path();
    // The program path goes in first as argv[0]. This must come before the pointers are collected,
    // because inserting moves the strings and could leave earlier c_str() pointers dangling.
    args.insert(args.begin(), exe);
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    PlatStartError error = PLAT_START_NONE;
    return plat_spawn_wait(exe.c_str(), argv.data(), &error);
  }
  fs::path dir_;
};

TEST_F(VexamsgCli, CompileListAndCheck) {
  write("m.msg", "-55900 \"%d: a\\n\"\n1 \"b\"\n");
  ASSERT_EQ(run({file("m.msg")}), 0);
  // No -o was given, so the .msg extension is replaced. The second header byte, 0x69, marks the
  // long format, needed because -55900 does not fit 16 bits.
  EXPECT_EQ(read("m.vxm").substr(0, 4), std::string("\xFE\x69\x00\x02", 4)) << "default output name";
  EXPECT_EQ(run({"-o", file("out.vxm"), file("m.msg")}), 0);
  EXPECT_EQ(read("out.vxm"), read("m.vxm"));
  EXPECT_EQ(run({"--check", file("out.vxm")}), 0);
  EXPECT_EQ(run({"--list", file("out.vxm"), "-o", file("back.msg")}), 0);
  // Matches the source byte for byte only because that was already in ascending order and in the
  // exact form the listing uses, with one space and no comments.
  EXPECT_EQ(read("back.msg"), "-55900 \"%d: a\\n\"\n1 \"b\"\n");
}

TEST_F(VexamsgCli, ExitStatuses) {
  write("dup.msg", "1 \"a\"\n1 \"b\"\n");
  write("syntax.msg", "1 a\n");
  // The header announces 5 short records, which would need 4 + 5 * 8 = 44 bytes, but the file ends
  // after the header.
  write("bad.vxm", std::string("\xFE\x68\x00\x05", 4));
  write("good.msg", "1 \"a\"\n");
#ifndef _WIN32
  // Nothing ever opens this FIFO for writing, so a plain blocking open for reading would hang the
  // test.
  ASSERT_EQ(::mkfifo(file("fifo").c_str(), 0600), 0);
#endif
  // Status 1 stands for bad content, 2 for bad usage and 3 for files that cannot be read or
  // written. The --check case with -o expects 2 even though bad.vxm is corrupt, because the
  // options are checked before the input is read.
  struct Case {
    std::vector<std::string> args;
    int status;
  } cases[] = {
      // clang-format off
      {{file("dup.msg")}, 1},
      {{file("syntax.msg")}, 1},
      {{"--check", file("bad.vxm")}, 1},
      {{"--list", file("bad.vxm")}, 1},
      {{}, 2},
      {{"--bogus", file("good.msg")}, 2},
      {{file("good.msg"), file("dup.msg")}, 2},
      {{"-o"}, 2},
      {{"--check", file("bad.vxm"), "-o", file("x")}, 2},
      {{file("missing.msg")}, 3},
      {{"--check", dir_.string()}, 3},
      {{"--list", dir_.string()}, 3},
      {{dir_.string()}, 3},
  // clang-format on
#ifndef _WIN32
      // Neither waited on nor read for ever.
      // clang-format off
      {{"--check", file("fifo")}, 3},
      {{"--list", file("fifo")}, 3},
      {{"--check", "/dev/zero"}, 3},
      {{"--list", "/dev/zero"}, 3},
  // clang-format on
#endif
      {{"-o", file("no/such/dir/x.vxm"), file("good.msg")}, 3},
      {{"--help"}, 0},
  };
  for (const Case& c : cases) {
    std::string shown;
    // Names the failing command line in the output, as the loop alone would not tell the cases
    // apart.
    for (const std::string& a : c.args) shown += a + " ";
    EXPECT_EQ(run(c.args), c.status) << shown;
  }
}

#ifndef _WIN32
// Standard input and output through "-", the messages that name a refused
// input, and a full output device, run through the shell for redirection.
TEST_F(VexamsgCli, StandardStreamsAndFailedWrites) {
  // The one entry is already in the listing's own form, so m.msg can serve as the expected output
  // of --list.
  write("m.msg", "-55900 \"a\"\n");
  ASSERT_EQ(run({file("m.msg")}), 0);
  auto shell = [&](const std::string& command) {
    // The cd affects just the shell started for this command, so cases can use bare file names.
    // Standard error goes to a file that is truncated on each run and so holds the messages of the
    // latest command alone.
    int status = std::system(("cd '" + dir_.string() + "' && " + command + " 2>err").c_str());
    // A shell ended by a signal gives -1, which matches no expected status.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  const std::string exe = "'" + tool_path() + "'";
  ASSERT_EQ(::mkfifo(file("fifo").c_str(), 0600), 0);
  std::ofstream(dir_ / "huge.vxm", std::ios::binary) << std::string("\xFE\x68\x00\x00", 4);
  // The header alone would be a valid file with no messages. Growing it to one byte above the
  // limit makes size the reason for refusal.
  fs::resize_file(dir_ / "huge.vxm", VXM_MAX_FILE_SIZE + 1);
  const std::string largest = std::to_string(VXM_MAX_FILE_SIZE);
  struct Case {
    std::string command;
    int status;
    const char* out_file;  // compared with `out`, when given
    std::string err_part;
  } cases[] = {
      // clang-format off
      {exe + " - <m.msg >out", 0, "m.vxm", ""},
      {exe + " -o - m.msg >out", 0, "m.vxm", ""},
      {exe + " --list - <m.vxm >out", 0, "m.msg", ""},
      {exe + " --list m.vxm -o - >out", 0, "m.msg", ""},
      {exe + " --check - <m.vxm >out", 0, nullptr, ""},
      {exe + " --version >out", 0, nullptr, ""},
      {exe + " --list m.vxm >/dev/full", 3, nullptr, "cannot write the standard output"},
      {exe + " --check m.vxm >/dev/full", 3, nullptr, "cannot write the standard output"},
      {exe + " --help >/dev/full", 3, nullptr, "cannot write the standard output"},
      {exe + " -o - m.msg >/dev/full", 3, nullptr, "cannot write the standard output"},
      // clang-format on
      // Nothing is lost when nothing was to be written.
      // clang-format off
      {exe + " -o closed.vxm m.msg >&-", 0, nullptr, ""},
      {exe + " --check m.vxm >&-", 3, nullptr, "cannot write the standard output"},
      {exe + " --check fifo", 3, nullptr, "cannot read fifo: not a regular file"},
      {exe + " --list .", 3, nullptr, "cannot read .: not a regular file"},
      {exe + " --check /dev/zero", 3, nullptr, "cannot read /dev/zero: not a regular file"},
      // clang-format on
      // Sparse, so it costs no disk: refused by its size before any is read.
      {exe + " --check huge.vxm", 3, nullptr, "cannot read huge.vxm: larger than " + largest + " bytes"},
      {exe + " --list - <huge.vxm", 3, nullptr,
       "cannot read the standard input: larger than " + largest + " bytes"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shell(c.command), c.status) << c.command;
    // Cases without an expected file check just the status and the error text.
    if (c.out_file) {
      EXPECT_EQ(read("out"), read(c.out_file)) << c.command;
    }
    EXPECT_NE(read("err").find(c.err_part), std::string::npos) << c.command << ": " << read("err");
  }
  shell(exe + " --version >out");
  EXPECT_EQ(read("out"), "vexamsg " VEXA_VERSION "\n");
  shell(exe + " --check - <m.vxm >out");
  // The input was "-", so the report shows a descriptive name in its place. The word "messages"
  // stays plural even for a count of 1.
  EXPECT_EQ(read("out"), "(standard input): 1 messages, long format, no faults\n");
}
#endif

}  // namespace
