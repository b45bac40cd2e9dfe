#include "toolchain/vexac/tool.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vexac {
namespace {

namespace fs = std::filesystem;

TEST(VexacCommand, TheDriversOptions) {
  Command c =
      parse_command({"-edA=1", "-EUB", "-Iinc", "-I", "more", "-icheck", "-LOCAL", "-nowarn", "-mserr",
                     "-ansi", "-log", "err.txt", "-lw:80", "-ts:4", "-xopen", "-thread", "-P", "a.vq"});
  EXPECT_EQ(c.error, "");
  EXPECT_EQ(c.source, "a.vq");
  EXPECT_EQ(c.log, "err.txt");
  EXPECT_TRUE(c.mserr);
  EXPECT_TRUE(c.options.icheck && c.options.local && c.options.nowarn && c.options.ansi);
  EXPECT_EQ(c.options.names, (std::vector<std::pair<std::string, bool>>{{"A", true}, {"B", false}}));
  EXPECT_EQ(c.options.include_dirs, (std::vector<std::string>{"inc", "more"}));

  const struct {
    std::vector<std::string> args;
    LineDirectives lines;
  } line_cases[] = {{{"a.vq"}, LineDirectives::PerStatement},
                    {{"-g", "a.vq"}, LineDirectives::PerLine},
                    {{"-G", "a.vq"}, LineDirectives::None},
                    {{"-nln", "a.vq"}, LineDirectives::None}};
  for (const auto& lc : line_cases) EXPECT_EQ(parse_command(lc.args).options.lines, lc.lines) << lc.args[0];

  EXPECT_TRUE(parse_command({"-V"}).version);
  EXPECT_EQ(parse_command({"/nowarn", "a.vq"}).error, "");
  const struct {
    std::vector<std::string> args;
    const char* error;
  } bad[] = {{{}, "no source file given"},
             {{"-x", "a.vq"}, "unknown option '-x'"},
             {{"a.vq", "b.vq"}, "more than one source file: 'a.vq' and 'b.vq'"},
             {{"a.vq", "-log"}, "-log needs a file name"}};
  for (const auto& b : bad) EXPECT_EQ(parse_command(b.args).error, b.error);
}

TEST(VexacCommand, OutputName) {
  EXPECT_EQ(output_name("src/demo.vq"), "demo.c");
  EXPECT_EQ(output_name("src\\Demo.VQ"), "Demo.c");
  EXPECT_EQ(output_name("a.b.vq"), "a.b.c");
  EXPECT_EQ(output_name("noext"), "noext.c");
}

// Runs in a scratch directory, as the driver runs the tool in its own.
class VexacRun : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vexac-run-" + std::to_string(getpid()));
    fs::create_directories(dir_ / "inc");
    old_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  static void write(const std::string& name, const std::string& text) {
    std::ofstream(name, std::ios::binary) << text;
  }
  static std::string read(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path dir_, old_;
};

TEST_F(VexacRun, WritesTheCFileOrNothing) {
  write("a.vq", "EXEC SQL COMMIT;\n");
  EXPECT_EQ(run({"a.vq"}), 0);
  EXPECT_NE(read("a.c").find("vexrt_exec"), std::string::npos);

  // A failing run removes what an earlier run left, and appends its
  // messages to the log.
  write("a.vq", "\nEXEC SQL INSERT INTO t VALUES (:x);\nEXEC SQL OPEN c;\n");
  write("err.txt", "earlier\n");
  EXPECT_EQ(run({"-log", "err.txt", "a.vq"}), 1);
  EXPECT_FALSE(fs::exists("a.c"));
  EXPECT_EQ(read("err.txt"),
            "earlier\na.vq:2: error: unknown host variable 'x'\na.vq:3: error: unknown cursor 'c'\n");
  EXPECT_EQ(run({"-mserr", "-log", "err.txt", "a.vq"}), 1);
  EXPECT_NE(read("err.txt").find("a.vq(2) : error: unknown host variable 'x'\n"), std::string::npos);

  EXPECT_EQ(run({"-log", "err.txt", "missing.vq"}), 1);
  EXPECT_NE(read("err.txt").find("missing.vq: error: cannot read the source file\n"), std::string::npos);
  EXPECT_EQ(run({"-x", "a.vq"}), 1);

  // A source named like its output is not overwritten.
  write("b.c", "EXEC SQL COMMIT;\n");
  EXPECT_EQ(run({"-log", "err.txt", "b.c"}), 1);
  EXPECT_EQ(read("b.c"), "EXEC SQL COMMIT;\n");
  EXPECT_NE(read("err.txt").find("b.c: error: the generated file b.c would replace it\n"), std::string::npos);
}

TEST_F(VexacRun, IncludesSearchTheCurrentDirectoryThenEachDirectory) {
  write("inc/a.h", "int from_inc;\n");
  write("inc/b.h", "int b_in_inc;\n");
  write("b.h", "int b_here;\n");
  write("p.vq", "EXEC SQL INCLUDE a;\nEXEC SQL INCLUDE 'b.h';\n");
  EXPECT_EQ(run({"-G", "-Inothing", "-Iinc", "p.vq"}), 0);
  std::string c = read("p.c");
  EXPECT_NE(c.find("int from_inc;"), std::string::npos) << c;
  EXPECT_NE(c.find("int b_here;"), std::string::npos) << c;
  EXPECT_EQ(c.find("b_in_inc"), std::string::npos) << c;
  EXPECT_EQ(run({"p.vq"}), 1) << "without -I, a is not found";
}

}  // namespace
}  // namespace vexac
