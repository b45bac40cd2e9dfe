// The vexamsg program's modes and exit statuses, run as a real process.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace {

namespace fs = std::filesystem;

std::string tool_path() {
  std::string p = VEXAMSG_EXE;
#ifdef _WIN32
  if (p[0] == '/') p = "Z:" + p;
#endif
  return p;
}

class VexamsgCli : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vexamsg-cli-" + std::to_string(plat_process_id()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  std::string file(const std::string& name) { return (dir_ / name).string(); }
  void write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  std::string read(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  int run(std::vector<std::string> args) {
    std::string exe = tool_path();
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
  EXPECT_EQ(read("m.vxm").substr(0, 4), std::string("\xFE\x69\x00\x02", 4)) << "default output name";
  EXPECT_EQ(run({"-o", file("out.vxm"), file("m.msg")}), 0);
  EXPECT_EQ(read("out.vxm"), read("m.vxm"));
  EXPECT_EQ(run({"--check", file("out.vxm")}), 0);
  EXPECT_EQ(run({"--list", file("out.vxm"), "-o", file("back.msg")}), 0);
  EXPECT_EQ(read("back.msg"), "-55900 \"%d: a\\n\"\n1 \"b\"\n");
}

TEST_F(VexamsgCli, ExitStatuses) {
  write("dup.msg", "1 \"a\"\n1 \"b\"\n");
  write("syntax.msg", "1 a\n");
  write("bad.vxm", std::string("\xFE\x68\x00\x05", 4));
  write("good.msg", "1 \"a\"\n");
  struct Case {
    std::vector<std::string> args;
    int status;
  } cases[] = {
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
      {{"-o", file("no/such/dir/x.vxm"), file("good.msg")}, 3},
      {{"--help"}, 0},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    EXPECT_EQ(run(c.args), c.status) << shown;
  }
}

}  // namespace
