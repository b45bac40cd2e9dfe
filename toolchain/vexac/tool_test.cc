/*
 * Checks the preprocessor from its command line down to the files it leaves. Argument lists are
 * parsed and compared field by field without touching a file; whole runs then work on real files
 * in a scratch directory, which the fixture makes the current one so that relative names resolve
 * there. Runs are judged by their exit status, the generated file and the text of the log. Within
 * a test, later steps reuse what earlier runs left on disk, so their order matters.
 */
#include "toolchain/vexac/tool.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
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
  // -LOCAL and -EUB show that upper case is accepted, -I takes its value attached or as the next
  // argument, and -edA=1 yields the bare name A. Options such as -lw:80 and -xopen are checked
  // only by the absence of an error.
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

  // Case counts for this letter, unlike for -LOCAL: -g asks for a directive on every line, -G for
  // none.
  const struct {
    std::vector<std::string> args;
    LineDirectives lines;
  } line_cases[] = {{{"a.vq"}, LineDirectives::PerStatement},
                    {{"-g", "a.vq"}, LineDirectives::PerLine},
                    {{"-G", "a.vq"}, LineDirectives::None},
                    {{"-nln", "a.vq"}, LineDirectives::None}};
  for (const auto& lc : line_cases) EXPECT_EQ(parse_command(lc.args).options.lines, lc.lines) << lc.args[0];

  EXPECT_TRUE(parse_command({"-V"}).version);
  // A slash starts an option too; taken as a file name, /nowarn would make a.vq a second source
  // and so an error.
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
  // A backslash separates directories as well, the extension is replaced whatever its case, and
  // the base name keeps its capitals.
  EXPECT_EQ(output_name("src\\Demo.VQ"), "Demo.c");
  EXPECT_EQ(output_name("a.b.vq"), "a.b.c");
  EXPECT_EQ(output_name("noext"), "noext.c");
}

// Runs in a scratch directory, as the driver runs the tool in its own.
class VexacRun : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time apart.
    dir_ = fs::temp_directory_path() / ("vexac-run-" + std::to_string(getpid()));
    fs::create_directories(dir_ / "inc");
    old_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    // Leave the directory before deleting it, or the process would stand in one that no longer
    // exists.
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  // Replaces an existing file. The temporary stream closes at the end of the statement, so a
  // following run() sees the whole text.
  static void write(const std::string& name, const std::string& text) {
    std::ofstream(name, std::ios::binary) << text;
  }
  // A file that cannot be opened reads as empty text, so an expected fragment is then simply not
  // found.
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
  // The log still holds the messages of the run before, so this looks for a fragment instead of
  // comparing the whole.
  EXPECT_EQ(run({"-mserr", "-log", "err.txt", "a.vq"}), 1);
  EXPECT_NE(read("err.txt").find("a.vq(2) : error: unknown host variable 'x'\n"), std::string::npos);

  EXPECT_EQ(run({"-log", "err.txt", "missing.vq"}), 1);
  EXPECT_NE(read("err.txt").find("missing.vq: error: cannot read the source file\n"), std::string::npos);
  EXPECT_EQ(run({"-x", "a.vq"}), 1);

  // A source named like its output is not overwritten.
  write("b.c", "EXEC SQL COMMIT;\n");
  // output_name() maps b.c to itself, and a failing run removes its output, so both the writing
  // and the cleanup must spare the source here.
  EXPECT_EQ(run({"-log", "err.txt", "b.c"}), 1);
  EXPECT_EQ(read("b.c"), "EXEC SQL COMMIT;\n");
  EXPECT_NE(read("err.txt").find("b.c: error: the generated file b.c would replace it\n"), std::string::npos);
}

TEST_F(VexacRun, WritesTheOutputOfASourceWithTheLongestName) {
  constexpr std::size_t kNameMax = 255;  // the longest file name of the usual file systems
  // 252 letters plus ".vq" fill the limit of 255 and the ".c" name takes 254, so a working name
  // made by adding two or more characters to the output's would not fit.
  const std::string base(kNameMax - std::string(".vq").size(), 'n');
  write(base + ".vq", "EXEC SQL COMMIT;\n");
  if (!fs::exists(base + ".vq")) GTEST_SKIP() << "the file system takes no such name";
  EXPECT_EQ(run({base + ".vq"}), 0);
  EXPECT_TRUE(fs::exists(base + ".c"));
}

TEST_F(VexacRun, NeverWritesThroughALinkNorReadsASpecialFile) {
  // The generated file replaces a link in its place instead of writing
  // into the file the link names.
  write("a.vq", "EXEC SQL COMMIT;\n");
  write("target.txt", "precious\n");
  fs::create_symlink("target.txt", "a.c");
  EXPECT_EQ(run({"a.vq"}), 0);
  EXPECT_EQ(read("target.txt"), "precious\n");
  // symlink_status() looks at the entry itself; status() would follow a surviving link to
  // target.txt and report a regular file.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("a.c")));
  EXPECT_NE(read("a.c").find("vexrt_exec"), std::string::npos);

  // A directory named like the output is reported and left alone, also by a failing run.
  fs::create_directory("b.c");
  write("b.vq", "EXEC SQL COMMIT;\n");
  EXPECT_EQ(run({"-log", "err.txt", "b.vq"}), 1);
  // Now the translation itself fails, and its cleanup meets an empty directory, which a plain
  // remove would delete.
  write("b.vq", "EXEC SQL OPEN nosuch;\n");
  EXPECT_EQ(run({"-log", "err.txt", "b.vq"}), 1);
  EXPECT_TRUE(fs::is_directory("b.c"));
  EXPECT_NE(read("err.txt").find("b.c: error: cannot write the generated file\n"), std::string::npos);

  // A FIFO would block the run, a directory is no text: neither is a source or an include.
  ASSERT_EQ(mkfifo("fifo.h", 0600), 0);
  fs::create_directory("dir.h");
  write("c.vq", "EXEC SQL INCLUDE fifo;\nEXEC SQL INCLUDE 'dir.h';\n");
  // Emptied so that the whole log can be compared below.
  write("err.txt", "");
  EXPECT_EQ(run({"-log", "err.txt", "c.vq"}), 1);
  EXPECT_EQ(run({"-log", "err.txt", "fifo.h"}), 1);
  EXPECT_EQ(read("err.txt"),
            "c.vq:1: error: include file 'fifo' not found\nc.vq:2: error: include file 'dir.h' not found\n"
            "fifo.h: error: cannot read the source file\n");
}

TEST_F(VexacRun, IncludesSearchTheCurrentDirectoryThenEachDirectory) {
  write("inc/a.h", "int from_inc;\n");
  write("inc/b.h", "int b_in_inc;\n");
  write("b.h", "int b_here;\n");
  write("p.vq", "EXEC SQL INCLUDE a;\nEXEC SQL INCLUDE 'b.h';\n");
  // A -I directory that does not exist is passed over without an error. b.h stands in both places,
  // and the copy in the current directory wins.
  EXPECT_EQ(run({"-G", "-Inothing", "-Iinc", "p.vq"}), 0);
  std::string c = read("p.c");
  EXPECT_NE(c.find("int from_inc;"), std::string::npos) << c;
  EXPECT_NE(c.find("int b_here;"), std::string::npos) << c;
  EXPECT_EQ(c.find("b_in_inc"), std::string::npos) << c;
  EXPECT_EQ(run({"p.vq"}), 1) << "without -I, a is not found";
}

}  // namespace
}  // namespace vexac
