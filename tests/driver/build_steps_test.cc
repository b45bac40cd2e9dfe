// End-to-end checks of the compile, resource and link steps as the user sees
// them: the -dcmdl transcript, the response file bytes, and how a failing
// step ends the run.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "tests/driver/e2e_support.h"

namespace {

// What a run prints: -dcmdl shows every tool's words as the driver holds
// them, each followed by a blank (the expanded templates keep their inner
// blanks there); the version line comes once, before the first .vq file.
struct transcript_case {
  const char* name;
  lines args;
  const char* output;
};

const transcript_case transcript_cases[] = {
    {"microsoft with resources",
     {"-dcmdl", "demo.vq", "app.rc", "-r", "-x"},
     "ORVANT-VEXA Version 7.20.TE1  \n"
     "$I$Slib$Svexac demo.vq \n"
     "$I$Slib$Svexamf demo.c \n"
     "cl.exe -c -I$I\\incl\\vexa /D_X86_ /D_CONSOLE /MD /DWIN32 demo.c \n"
     "rc.exe -x app.rc \n"
     "link.exe @demo.lnk \n"},
    {"borland static run-time, resources bound after the link",
     {"-dcmdl", "-n", "-bc", "-rt:s", "a.c", "app.rc", "-r", "-x"},
     "bcc32.exe -c -I$I\\incl\\vexa -ea -WC   a.c \n"
     "tlink32.exe @a.lnk \n"
     "brc32.exe -x app.rc a.exe \n"},
    {"borland windows dll",
     {"-dcmdl", "-n", "-bc", "-wd", "-Sw", "-c", "lib.c"},
     "bcc32.exe -c -I$I\\incl\\vexa -elib -WD -WM -D_RTLDLL lib.c \n"},
    {"microsoft windows subsystem, alpha, libcmt",
     {"-dcmdl", "-n", "-ss:w", "-cpu:alpha", "-rt:m", "-c", "a.c"},
     "cl.exe -c -I$I\\incl\\vexa /D_ALPHA_ /D_WINDOWS /MT /DWIN32 a.c \n"},
    {"borland target named with -o",
     {"-dcmdl", "-n", "-bc", "-o", "out\\prog.exe", "-c", "a.c"},
     "bcc32.exe -c -I$I\\incl\\vexa -eout\\prog.exe -WC -WM -D_RTLDLL a.c \n"},
    {"version run shows its two words and no version line",
     {"-dcmdl", "-nowarn", "-v"},
     "$I$Slib$Svexac -V \n"
     "fake vexac version\n"},
    {"-n after the first source comes too late",
     {"-e", "a.vq", "-n", "b.vq"},
     "ORVANT-VEXA Version 7.20.TE1  \n"},
};

TEST_F(DriverTest, CommandTranscripts) {
  for (const auto& c : transcript_cases) {
    vexa_run r = run(c.args);
    EXPECT_EQ(r.status, 0) << c.name << "\n" << r.out;
    EXPECT_EQ(r.out, expand(c.output)) << c.name;
  }
}

struct response_case {
  const char* name;
  lines args;
  const char* response_name;
  std::string response;
};

const std::string long_object = std::string(75, 'o') + ".obj";  // a word of 79 characters

const response_case response_cases[] = {
    {"borland windows dll with a module definition",
     {"-n", "-bc", "-wd", "-Sw", "LIB.CPP", "my.def"},
     "LIB.lnk",
     "-c -Tpd -DEF:my.def -M -aa LIB.obj c0d32.obj $I\\lib\\vexrunb.lib +\n"
     "cw32mti.lib import32.lib \n"},
    {"borland windows exe start-up object",
     {"-n", "-we", "x.obj", "-bc"},
     "x.lnk",
     "-c -Tpe -M -aa x.obj c0w32.obj $I\\lib\\vexrunb.lib cw32mti.lib +\n"
     "import32.lib \n"},
    {"run-time chosen before the family",
     {"-n", "-rt:s", "-bc", "x.obj"},
     "x.lnk",
     "-c -Tpe -M -ap x.obj c0x32.obj $I\\lib\\vexrunb.lib libc.lib +\n"
     "import32.lib \n"},
    {"upper-case sources and scripts",
     {"-n", "A.CPP", "B.C", "APP.RC"},
     "A.lnk",
     " -OUT:A.exe -MAP -SUBSYSTEM:CONSOLE A.obj B.obj APP.res \n"
     "$I\\lib\\vexrunt.lib netapi32.lib wsock32.lib user32.lib winmm.lib \n"},
    {"a word of 79 characters stands alone",
     {"-n", "-o", "t.exe", long_object},
     "t.lnk",
     " -OUT:t.exe -MAP -SUBSYSTEM:CONSOLE \n" + long_object +
         " \n$I\\lib\\vexrunt.lib netapi32.lib wsock32.lib user32.lib winmm.lib \n"},
};

TEST_F(DriverTest, ResponseFiles) {
  for (const auto& c : response_cases) {
    std::filesystem::remove(work_ / c.response_name);
    vexa_run r = run(c.args);
    EXPECT_EQ(r.status, 0) << c.name << "\n" << r.out;
    EXPECT_EQ(read(c.response_name), expand(c.response)) << c.name;
  }
}

const failure_case step_failure_cases[] = {
    // clang-format off
    {"response file cannot be created", {"-n", "-o", "nodir/x.exe", "a.obj"}, "", nullptr, 1, {},
     {"-55925:", "nodir/x.lnk"}, {}},
    {"linker fails", {"-n", "a.obj"}, "link.exe=2", nullptr, 1, {"link.exe <@a.lnk>"}, {"-55904:"}, {}},
    // clang-format on
    {"borland resource compile fails after the link",
     {"-n", "-bc", "a.obj", "a.rc"},
     "brc32.exe=3",
     nullptr,
     1,
     // clang-format off
     {"tlink32.exe <@a.lnk>", "brc32.exe <a.rc> <a.exe>"}, {"-55904:"}, {}},
    {"borland resource compiler not installed", {"-n", "-bc", "a.obj", "a.rc"}, "", "brc32.exe", 1, {"tlink32.exe <@a.lnk>"},
     {"-55928:"}, {"-55904:"}},
    // clang-format on
};

TEST_F(DriverTest, FailingLinkAndResourceSteps) {
  for (const auto& c : step_failure_cases) expect_failure(c);
}

// A compiler file that is no program: the start error text alone, no
// numbered message, and no link.
TEST_F(DriverTest, StartErrorOfTheCompiler) {
  remove_tool("cl.exe");
  std::filesystem::path fake = bin_ / "cl.exe";
  std::ofstream(fake, std::ios::binary) << "not a program\n";
  std::filesystem::permissions(fake, std::filesystem::perms::owner_all);
  vexa_run r = run({"-n", "a.c"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "'cl.exe' - Invalid file format\n");
  EXPECT_TRUE(r.log.empty());
}

#ifndef _WIN32
// Whatever stands where the response file goes (a symbolic link, a FIFO) is
// replaced by the file, never written through or waited on; what a link
// pointed to is left alone.
TEST_F(DriverTest, ResponseFileReplacesWhatStandsInItsPlace) {
  const struct {
    const char* name;
    void (*plant)(const std::filesystem::path& at);
  } cases[] = {
      {"a symbolic link",
       [](const std::filesystem::path& at) { std::filesystem::create_symlink("victim.txt", at); }},
      {"a FIFO", [](const std::filesystem::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
  };
  for (const auto& c : cases) {
    write("victim.txt", "keep me\n");
    std::filesystem::remove(work_ / "x.lnk");
    c.plant(work_ / "x.lnk");
    vexa_run r = run({"-n", "x.obj"});
    EXPECT_EQ(r.status, 0) << c.name << "\n" << r.out;
    EXPECT_EQ(read("victim.txt"), "keep me\n") << c.name;
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(work_ / "x.lnk"))) << c.name;
    EXPECT_EQ(read("x.lnk").rfind(" -OUT:x.exe", 0), 0u) << c.name << "\n" << read("x.lnk");
  }
}

// In a directory the user may not create files in, an existing response
// file the user may write is emptied and written in place, as before.
TEST_F(DriverTest, ResponseFileInADirectoryClosedToNewFiles) {
  if (::geteuid() == 0) GTEST_SKIP() << "the superuser creates files anywhere";
  write("x.lnk", "old\n");
  std::filesystem::permissions(work_, std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  vexa_run r = run({"-n", "x.obj"});
  std::filesystem::permissions(work_, std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(read("x.lnk").rfind(" -OUT:x.exe", 0), 0u) << read("x.lnk");
}

// Two runs building one target at once: the linker of the first reads the
// response file while the second writes its own. The reader keeps the whole
// file it was given, never an emptied or half-written one.
TEST_F(DriverTest, ResponseFileIsReplacedWhole) {
  ASSERT_EQ(run({"-n", "x.obj"}).status, 0);
  const std::string first = read("x.lnk");
  std::ifstream reading(work_ / "x.lnk");
  ASSERT_EQ(run({"-n", "-o", "x.exe", "x.obj", "y.obj"}).status, 0);
  std::string seen((std::istreambuf_iterator<char>(reading)), std::istreambuf_iterator<char>());
  EXPECT_EQ(seen, first);
  EXPECT_NE(read("x.lnk").find(" y.obj "), std::string::npos) << read("x.lnk");
  // Nothing is left beside it, and a target name as long as a file name may
  // be (with room for ".lnk") still gets its response file.
  const std::string longest(251, 'n');
  EXPECT_EQ(run({"-n", "-o", longest + ".exe", "x.obj"}).status, 0);
  EXPECT_TRUE(std::filesystem::is_regular_file(work_ / (longest + ".lnk")));
  for (const auto& entry : std::filesystem::directory_iterator(work_)) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "x.lnk" || name == longest + ".lnk") << name << " left behind";
  }
}
#endif

}  // namespace
