/*
 * Runs whole command lines through the parser and compares the exit status, the messages, the
 * queued arguments and the tools started. Most cases are rows of one table, run by a single test;
 * the other tests cover settings, capacities, nesting, the log file and the filter. The fixture's
 * run() writes the files a case needs, resets the driver's state and parses, after which the test
 * reads the results from the globals `build_settings`, `messages` and `started_tools`. The next
 * run() replaces those results, so they must be checked before it.
 */
#include "vexaexe/parse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform/platform.h"
#include "vexaexe/driver_test_support.h"
#include "vexaexe/state.h"

namespace fs = std::filesystem;

namespace {

// Differs from the exit statuses the tests expect, which are 0, 1 and 2.
constexpr int kParsed = -1000;  // the parse ended without a fatal message

// Starts at `leading` to skip the slots that are filled in by other code, such as words 0 and 1 of
// compiler_args, which compile_sources sets. What remains is what the parse queued.
std::string joined(const arg_vector& v) {
  std::string out;
  for (int i = v.leading; i < v.count; ++i) out += std::string(i > v.leading ? " " : "") + v.words[i];
  return out;
}

// Builds the label shown when a row fails. The bar keeps a word with a blank in it, such as `my
// file.c`, recognizable as one word.
std::string joined(const std::vector<std::string>& v) {
  std::string out;
  for (const auto& s : v) out += (out.empty() ? "" : " | ") + s;
  return out;
}

// A scratch directory, the current one during a case, holds its command and
// name files. "$D" in a word stands for a path into it: relative, since a
// word starting with "/" is an option.
class ParseTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's directory.
    dir_ = fs::temp_directory_path() / ("vexaexe-parse-" + std::to_string(plat_process_id()));
    fs::create_directories(dir_);
    previous_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    // The directory must be left before it is removed: some platforms refuse to delete the current
    // directory, and restoring it also gives the next test a valid place to start.
    fs::current_path(previous_);
    fs::remove_all(dir_);
  }

  // Takes `words` by value because the `$D` marks are cut out of them, so `@$Dcmd` is parsed as
  // `@cmd`. Files written by earlier calls stay until TearDown, so a name that a row expects to be
  // missing, such as `none`, must not be created by another row of the same test.
  int run(std::vector<std::string> words, const std::map<std::string, std::string>& files) {
    // Binary mode keeps `\r\n` and zero bytes exactly as the row gives them.
    for (const auto& [name, text] : files) std::ofstream(dir_ / name, std::ios::binary) << text;
    for (auto& w : words)
      for (std::size_t p; (p = w.find("$D")) != std::string::npos;) w.replace(p, 2, "");
    // The reset comes first, so that the path and the tool status below belong to the new state.
    fresh_run();
    set_tool_status(build_settings.preprocessor_path, pre_status_);
    // Keeps the driver's output out of the test log. The text is dropped, since the checks read
    // `messages` instead.
    testing::internal::CaptureStdout();
    int status = parse_words(words);
    testing::internal::GetCapturedStdout();
    return status;
  }

  fs::path dir_, previous_;
  // The exit status that the preprocessor is made to return. A test that wants it to fail sets
  // this before calling run().
  int pre_status_ = 0;
};

// One command line and its expected results. `status` is kParsed or the exit status of a run that
// ended early. A message is written as its number, followed by a colon and its argument if it has
// one. In the last four fields null skips the check, while an empty string demands that nothing
// was queued or started.
struct parse_case {
  std::vector<std::string> words;
  std::map<std::string, std::string> files;
  int status;
  std::vector<std::string> messages;
  const char* compiler;  // null: not checked
  const char* linker;
  const char* libraries;
  const char* tools;
};

// In `-cc -O2 -Zi prog.c` the two options are queued for the compiler, and prog.c closes the list
// and is queued for both compiler and linker. The linker list has sources without their directory:
// `src\a.c` appears there as `a.c`. Rows that end the run mostly leave the lists unchecked; those
// that do not show how far the parse came, such as `a.obj` queued before -55900. Texts with a zero
// byte need an explicit length, 13 and 17 here. A command file of 65534 bytes is accepted and one
// of 65535 is refused.
const parse_case parse_cases[] = {
    // Option lists.
    // clang-format off
    {{"-cc", "-O2", "-Zi", "prog.c"}, {}, kParsed, {}, "-O2 -Zi prog.c", "prog.c", "", nullptr},
    {{"-cc", "-O2", "prog.obj"}, {}, 1, {"-55902:prog.obj"}, nullptr, nullptr, nullptr, nullptr},
    {{"-l", "-MAP", "-c", "x.obj"}, {}, kParsed, {}, "", "-MAP -c x.obj", "", nullptr},
    {{"-cc", "-c", "x.c"}, {}, kParsed, {}, "x.c", "x.c", "", nullptr},
    {{"-cc", "foo.c"}, {}, kParsed, {}, "foo.c", "foo.c", "", nullptr},
    {{"-cc", "-l", "x.obj"}, {}, 1, {"-55900"}, nullptr, nullptr, nullptr, nullptr},
    {{"x.c", "-cc"}, {}, 1, {"-55900"}, nullptr, nullptr, nullptr, nullptr},
    {{"-cc", "-f", "$Dnames"}, {{"names", "a.obj\n"}}, 1, {"-55900"}, nullptr, "a.obj", nullptr, nullptr},
    {{"-cc", "-f", "$Dnames", "-O2"}, {{"names", "a.obj\n"}}, kParsed, {}, "-O2", "a.obj", "", nullptr},
    {{"-l", "-f", "$Dnames"}, {{"names", "a.obj"}}, 1, {"-55902:-f"}, nullptr, nullptr, nullptr, nullptr},
    {{"-l", "-o", "x.exe", "y.obj"}, {}, kParsed, {}, "", "-o y.obj", "", nullptr},
    {{"-r", "-dSTYLE", "app.rc"}, {}, kParsed, {}, "", "", "", nullptr},
    {{"-r", "-x", "a.c"}, {}, 1, {"-55902:a.c"}, nullptr, nullptr, nullptr, nullptr},
    // clang-format on
    // Choices given once.
    // clang-format off
    {{"-rt:t"}, {}, 1, {"-55906"}, nullptr, nullptr, nullptr, nullptr},
    {{"-rt:cw32", "-bc"}, {}, 1, {"-55906"}, nullptr, nullptr, nullptr, nullptr},
    {{"-rt:s", "-rt:m"}, {}, 1, {"-55906"}, nullptr, nullptr, nullptr, nullptr},
    {{"-ss:c", "-we"}, {}, 1, {"-55907"}, nullptr, nullptr, nullptr, nullptr},
    {{"-wd", "-we"}, {}, 1, {"-55919"}, nullptr, nullptr, nullptr, nullptr},
    {{"-bc", "-mc"}, {}, 1, {"-55917"}, nullptr, nullptr, nullptr, nullptr},
    {{"-pi", "-pm"}, {}, 1, {"-55903"}, nullptr, nullptr, nullptr, nullptr},
    {{"-pi", "-cpu:i386", "-ss:w", "-Sw", "-bc", "-BC"}, {}, kParsed, {}, "", "", "", nullptr},
    {{"-cpu:sparc"}, {}, 1, {"-55901:-cpu:sparc"}, nullptr, nullptr, nullptr, nullptr},
    {{"-target:lib"}, {}, 1, {"-55901:-target:lib"}, nullptr, nullptr, nullptr, nullptr},
    // clang-format on
    // File options and bad words.
    // clang-format off
    {{"-f"}, {}, 1, {"-55918"}, nullptr, nullptr, nullptr, nullptr},
    {{"-log"}, {}, 1, {"-55915"}, nullptr, nullptr, nullptr, nullptr},
    {{"-o", "-x"}, {}, 1, {"-55913"}, nullptr, nullptr, nullptr, nullptr},
    {{"@"}, {}, 1, {"-55929"}, nullptr, nullptr, nullptr, nullptr},
    {{"my file.c"}, {}, 1, {"-55905:my file.c"}, nullptr, nullptr, nullptr, nullptr},
    {{"a\x80.c"}, {}, 1, {"-55905:a\x80.c"}, nullptr, nullptr, nullptr, nullptr},
    {{"a|b.c"}, {}, 1, {"-55905:a|b.c"}, nullptr, nullptr, nullptr, nullptr},
    {{"a\x7f.obj"}, {}, kParsed, {}, "", "a\x7f.obj", "", nullptr},
    {{"-lm", "-MM", "x.obj"}, {}, kParsed, {"-55910:-lm", "-55910:-MM"}, "", "x.obj", "", nullptr},
    {{"-I", "-ifoo", "-LW:80", "-sc", "-cpu:", "-rt:", "-ed", "-", "/", "/l"}, {}, kParsed, {},
     // clang-format on
     "-I -ifoo -LW:80 -sc -cpu: -rt: -ed - / /l",
     "",
     "",
     nullptr},
    // File classes.
    {{"src\\a.c", "lib\\b.obj", "c.lib", "dir.x\\name", "m.def", "r.rc", "a.VQ"},
     {},
     kParsed,
     {},
     "src\\a.c a.c",
     "a.c lib\\b.obj a.c",
     "c.lib dir.x\\name",
     nullptr},
    // Preprocessor options reach only the files after them.
    {{"a.vq", "-nowarn", "-Iinc", "b.vq"},
     {},
     kParsed,
     {},
     "a.c -Iinc b.c",
     "a.c b.c",
     "",
     "vexac a.vq | vexamf a.c | vexac -nowarn -Iinc b.vq | vexamf b.c"},
    // clang-format off
    {{"-G", "-g", "-P", "x.vq"}, {}, kParsed, {}, "x.c", "x.c", "", "vexac -G -g -P x.vq | vexamf x.c"},
    {{"-ansi", "-v"}, {}, 0, {}, nullptr, nullptr, nullptr, "vexac -V"},
    {{"-p", "x.vq"}, {}, kParsed, {}, "x.c", "x.c", "", "vexac x.vq | vexamf x.c"},  // unlike -P, not passed
    // clang-format on
    // Name files: words are files, whatever they look like.
    {{"-f", "$Dnames"},
     {{"names", "  -x\ta.obj\r\nb.c\v\fc.obj\n"}},
     kParsed,
     {},
     "b.c",
     "a.obj b.c c.obj",
     "-x",
     nullptr},
    // clang-format off
    {{"-f", "$Dnames"}, {{"names", "a.obj b.c,c.obj"}}, 1, {"-55905:b.c,c.obj"}, nullptr, nullptr, nullptr, nullptr},
    {{"-f", "$Dmissing"}, {}, 1, {"-55925:$Dmissing"}, nullptr, nullptr, nullptr, nullptr},
    {{"-f", "."}, {}, 1, {"-55925:."}, nullptr, nullptr, nullptr, nullptr},  // a directory names no files
    // clang-format on
    // A zero byte ends the read at once, before any name is handled.
    {{"-f", "$Dnames"},
     {{"names", std::string("a.obj b\0c.obj", 13)}},
     1,
     {"-55905:b"},
     nullptr,
     "",
     nullptr,
     nullptr},
    // Command files.
    {{"@$Dcmd"},
     {{"cmd", "prog.vq\r\n"}},
     kParsed,
     {},
     "prog.c",
     "prog.c",
     "",
     "vexac prog.vq | vexamf prog.c"},
    // A zero byte stays in its command-file word, which is refused when met.
    {{"@$Dcmd"},
     {{"cmd", std::string("a.obj b\0c.obj -cc", 17)}},
     1,
     {"-55905:b"},
     nullptr,
     "a.obj",
     nullptr,
     nullptr},
    {{"@$Dcmd"}, {{"cmd", " ,\t\n\n, "}}, kParsed, {}, "", "", "", ""},
    {{"@$Dcmd", "x.obj"}, {{"cmd", "-cc"}}, 1, {"-55900"}, nullptr, nullptr, nullptr, nullptr},
    // The @ word closes the list, but the list still waits for a word.
    // clang-format off
    {{"-cc", "@$Dcmd"}, {{"cmd", "-O2,x.obj"}}, 1, {"-55900"}, "-O2", "x.obj", "", nullptr},
    {{"@$Dcmd"}, {{"cmd", "@cmd"}}, 1, {"-55909:cmd"}, nullptr, nullptr, nullptr, nullptr},
    {{"@$Da"}, {{"a", "x.obj @b"}, {"b", "@a"}}, 1, {"-55909:a"}, nullptr, "x.obj", nullptr, nullptr},
    {{"@$Dnone"}, {}, 1, {"-55920:$Dnone"}, nullptr, nullptr, nullptr, nullptr},
    {{"@$Dbig"}, {{"big", std::string(65535, ' ')}}, 1, {"-55932:$Dbig"}, nullptr, nullptr, nullptr, nullptr},
    {{"@$Dfull"}, {{"full", std::string(65534, ',')}}, kParsed, {}, "", "", "", ""},
    // clang-format on
};

// The started command lines with the installation path of the preprocessor
// and filter cut off ("vexac a.vq").
std::string short_tools() {
  std::string out;
  for (const auto& t : started_tools) {
    std::string line = t;
    // Lines without this prefix are kept whole, so another tool would show up with its full name.
    if (line.rfind("c:\\orvant", 0) == 0) {
      std::size_t end = line.find(' ');
      // The search runs backwards from the first blank, so a separator in an argument is not taken
      // for the end of the path. `c:\orvant\lib\vexac a.vq` becomes `vexac a.vq`.
      std::size_t sep = line.find_last_of("/\\", end);
      line = line.substr(sep + 1);
    }
    out += (out.empty() ? "" : " | ") + line;
  }
  return out;
}

TEST_F(ParseTest, TableOfCommandLines) {
  // The checks are EXPECT, not ASSERT, so one failing row does not hide those after it. The label
  // tells which row it was.
  for (const auto& c : parse_cases) {
    int status = run(c.words, c.files);
    std::string label = joined(c.words);
    // Works on a copy, because the rows are const and their messages may hold `$D` too:
    // `-55925:$Dmissing` must become `-55925:missing`, the name the parser saw.
    std::vector<std::string> expected = c.messages;
    for (auto& m : expected)
      for (std::size_t p; (p = m.find("$D")) != std::string::npos;) m.replace(p, 2, "");
    EXPECT_EQ(status, c.status) << label;
    EXPECT_EQ(messages, expected) << label;
    if (c.compiler) {
      EXPECT_EQ(joined(build_settings.compiler_args), c.compiler) << label;
    }
    if (c.linker) {
      EXPECT_EQ(joined(build_settings.linker_inputs), c.linker) << label;
    }
    if (c.libraries) {
      EXPECT_EQ(joined(build_settings.library_inputs), c.libraries) << label;
    }
    if (c.tools) {
      EXPECT_EQ(short_tools(), c.tools) << label;
    }
  }
}

TEST_F(ParseTest, SettingsChangedByOptions) {
  // `-rt:t` is accepted because `-bc` comes before it; alone it ends the run, as a table row
  // shows. `-we` sets both the target type and the subsystem.
  ASSERT_EQ(run({"-bc", "-rt:t", "-O", "x", "-dcmdl", "-n", "-libs", "-we", "m.def"}, {}), kParsed);
  const build_state& s = build_settings;
  EXPECT_STREQ(s.runtime, "cw32");
  EXPECT_EQ(s.target_name, "x");
  EXPECT_EQ(s.target_type, TARGET_EXE);
  EXPECT_STREQ(s.subsystem, "windows");
  EXPECT_TRUE(s.show_commands && s.logo_shown && s.list_libraries);
  EXPECT_STREQ(s.def_file, "m.def");
  // None of these options may leak through to the compiler.
  EXPECT_EQ(joined(s.compiler_args), "");

  // The same `-rt:d` in both orders: choose_runtime looks at the family known so far, so the later
  // `-bc` leaves msvcrt in place.
  ASSERT_EQ(run({"-bc", "-rt:d"}, {}), kParsed);
  EXPECT_STREQ(build_settings.runtime, "cw32mti");
  ASSERT_EQ(run({"-rt:d", "-bc"}, {}), kParsed);
  EXPECT_STREQ(build_settings.runtime, "msvcrt");
  // The keywords are matched without regard to case, and a single letter is enough to pick mips.
  ASSERT_EQ(run({"-Target:DLL", "-cpu:M"}, {}), kParsed);
  EXPECT_EQ(build_settings.target_type, TARGET_DLL);
  EXPECT_STREQ(build_settings.cpu, "mips");

  // The first source names the target; a later -o replaces it, .def does not.
  ASSERT_EQ(run({"m.def", "lib\\first.obj", "second.c"}, {}), kParsed);
  EXPECT_EQ(build_settings.target_name, "first");
  ASSERT_EQ(run({"a.c", "-o", "out.exe"}, {}), kParsed);
  EXPECT_EQ(build_settings.target_name, "out.exe");
}

// The vector has one leading word, so 128 options bring its count to 129. The input file needs one
// slot more while the tool runs, and this must be available even when the options have used up
// their share.
TEST_F(ParseTest, PreprocessorOptionsFillTheirCapacityAndTheFileStillFits) {
  std::string options;
  for (int i = 0; i < 128; ++i) options += "-g ";
  EXPECT_EQ(run({"@$Dopts"}, {{"opts", options + "a.vq"}}), kParsed);
  // The preprocessor and the filter, one start each for the single file.
  ASSERT_EQ(started_tools.size(), 2u);
  EXPECT_EQ(std::count(started_tools[0].begin(), started_tools[0].end(), ' '),
            129);  // path, 128 options, file
  // The file must come last, after all the options.
  EXPECT_EQ(started_tools[0].substr(started_tools[0].size() - 8), " -g a.vq");
  EXPECT_EQ(build_settings.preprocessor_args.count, 129);  // the file's slot is free again
  // A 129th option is one too many, before or after a file.
  EXPECT_EQ(run({"@$Dopts"}, {{"opts", options + "a.vq -g"}}), 1);
  // The refusal comes from the `-g` after the file, so a.vq has been handled by then.
  EXPECT_EQ(messages, std::vector<std::string>{"-55930"});
}

// The files form a chain of 61, with c60 read while 60 names are on the stack, so kMaxCommandDepth
// must be at least 61 for this to pass. All the names differ, which keeps the check for repeated
// files out of play.
TEST_F(ParseTest, CommandFilesNestDeeply) {
  // c0 names c1, ..., c59 names c60, which holds the one input.
  std::map<std::string, std::string> files;
  for (int i = 0; i < 60; ++i) files["c" + std::to_string(i)] = "@c" + std::to_string(i + 1) + "\n";
  files["c60"] = "x.obj";
  EXPECT_EQ(run({"@$Dc0"}, files), kParsed);
  EXPECT_EQ(messages, std::vector<std::string>{});
  EXPECT_EQ(joined(build_settings.linker_inputs), "x.obj");
  // Each level must take its own name off the stack when it returns. A leftover would make a later
  // use of the same file look like a loop.
  EXPECT_EQ(build_settings.command_depth, 0);
}

// The inner vector ends first and reports, then the outer one reports again, because the flag
// stays set. The failure stops neither the parse nor the filter, which still runs for both files.
TEST_F(ParseTest, FailingPreprocessorIsReportedAtTheEndOfEachVector) {
  pre_status_ = 1;
  EXPECT_EQ(run({"a.vq", "@$Dmore"}, {{"more", "b.vq"}}), kParsed);
  EXPECT_EQ(messages, (std::vector<std::string>{"-55922", "-55922"}));
  EXPECT_EQ(short_tools(), "vexac a.vq | vexamf a.c | vexac b.vq | vexamf b.c");
  EXPECT_TRUE(build_settings.preprocess_failed);
}

TEST_F(ParseTest, LogFileIsCreatedEmptyAndPassedOn) {
  // The three bytes written here must be gone afterwards, which shows that an existing log is
  // emptied. The stream is a temporary, so the file is closed before the parse opens it.
  std::ofstream(dir_ / "err.txt") << "old";
  EXPECT_EQ(run({"-log", "$Derr.txt", "a.vq"}, {}), kParsed);
  EXPECT_EQ(fs::file_size(dir_ / "err.txt"), 0u);
  EXPECT_EQ(short_tools(), "vexac -log err.txt a.vq | vexamf a.c");
  // The directories do not exist, so the open fails. This ends the run with status 2, where the
  // other fatal messages tested here give 1.
  EXPECT_EQ(run({"-log", "$Dno/such/dir/err.txt"}, {}), 2);
  EXPECT_EQ(messages, std::vector<std::string>{"-55911"});
}

// A filter setting of "0" drops the filter even at level "1". With no filter setting, level "1"
// adds `-all` and level "3" drops the filter.
TEST_F(ParseTest, FilterLevelsFromSettings) {
  struct {
    const char* filter_setting;
    const char* level;
    const char* tools;
  } cases[] = {
      // clang-format off
      {nullptr, nullptr, "vexac a.vq | vexamf a.c"},
      {"0", "1", "vexac a.vq"},
      {"1", "0", "vexac a.vq | vexamf -comm -all a.c"},
      {nullptr, "1", "vexac a.vq | vexamf -all a.c"},
      {nullptr, "3", "vexac a.vq"},
      // clang-format on
  };
  for (const auto& c : cases) {
    // run() is not used here because it would reset the state after the two settings were made.
    // They have to be set between the reset and the parse.
    fresh_run();
    build_settings.filter_setting = c.filter_setting;
    build_settings.eight_bit_level = c.level;
    testing::internal::CaptureStdout();
    EXPECT_EQ(parse_words({"a.vq"}), kParsed);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(short_tools(), c.tools)
        << (c.filter_setting ? c.filter_setting : "-") << (c.level ? c.level : "-");
  }
}

// The 120 files stay below the 127 words that fit the compiler's vector, so the limit does not
// interfere with the first half of the test.
TEST_F(ParseTest, ManyFilesFilterEachOnItsOwn) {
  std::string many;
  for (int i = 0; i < 120; ++i) many += "f" + std::to_string(i) + ".vq\n";
  EXPECT_EQ(run({"@$Dmany"}, {{"many", many}}), kParsed);
  // The last 29 characters are exactly the final pair of commands: 13 for each tool and 3 for the
  // bar with its blanks.
  EXPECT_EQ(short_tools().substr(short_tools().size() - 29), "vexac f119.vq | vexamf f119.c");
  // 127 pushed words fit the compiler's vector; one more is refused.
  many.clear();
  // Plain .c files are queued without starting a tool, so this part tests the capacity alone. f0.c
  // to f126.c fit, and f127.c is refused.
  for (int i = 0; i < 128; ++i) many += "f" + std::to_string(i) + ".c ";
  EXPECT_EQ(run({"@$Dmany"}, {{"many", many}}), 1);
  EXPECT_EQ(messages, std::vector<std::string>{"-55930"});
}

}  // namespace
