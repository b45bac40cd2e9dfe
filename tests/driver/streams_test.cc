// End-to-end checks of what vexa does with its standard streams and its
// descriptors: a full standard output fails the run, closed standard
// streams are filled before anything is opened, and no tool inherits a file
// the driver opened.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/driver/e2e_support.h"

namespace {

#ifndef _WIN32

// Every listing and message vexa prints into a full device ends the run with
// a failure, though the same run into a file succeeds.
TEST_F(DriverTest, AFullStandardOutputFailsTheRun) {
  const lines runs[] = {
      // clang-format off
      {},                         // the usage text
      {"-libs", "x.obj"},         // the library listing
      {"-e", "a.vq"},             // the version line
      {"-dcmdl", "-n", "x.obj"},  // the command lines shown
      {"-n", "-lm", "x.obj"},     // a message that does not end the run
      {"-dcmdl", "-v"},           // the version run, which exits with the tool's status
      // clang-format on
  };
  for (const auto& args : runs) {
    stdout_to = "";
    EXPECT_EQ(run(args).status, 0) << joined(args);
    stdout_to = "/dev/full";
    vexa_run r = run(args);
    EXPECT_EQ(r.status, 1) << joined(args) << r.out;
  }
  // A failing run keeps its own status.
  EXPECT_EQ(run({"-log", "no/such/dir/err.txt", "a.vq"}).status, 2);
}

// The open descriptors the preprocessor sees: the three standard ones only,
// with a closed one filled by the null device.
TEST_F(DriverTest, ClosedStandardStreamsAreFilledBeforeAnyOpen) {
  struct {
    const char* name;
    std::vector<int> closed;
    const char* fds;
  } cases[] = {
      // clang-format off
      {"all open", {}, "0,1,2"},
      {"no standard input", {0}, "0(null),1,2"},
      {"no standard output", {1}, "0,1(null),2"},
      {"no standard error", {2}, "0,1,2(null)"},
      // clang-format on
  };
  for (const auto& c : cases) {
    closed_streams = c.closed;
    env = {{"VEXA_FAKE_FDS", "1"}};
    vexa_run r = run({"-n", "-e", "a.vq"});
    EXPECT_EQ(r.status, 0) << c.name << "\n" << r.out;
    ASSERT_FALSE(r.log.empty()) << c.name;
    EXPECT_EQ(r.log[0], std::string("vexac <a.vq> fds=") + c.fds) << c.name;
  }
}

// A protocol trace and a message printed before the tools run keep files
// open in the driver; none of them reaches a tool.
TEST_F(DriverTest, ToolsInheritNoFileTheDriverOpened) {
  env = {{"VEXA_FAKE_FDS", "1"}, {"SQLIDEBUG", "2:../trace"}};  // the work directory is below root_
  vexa_run r = run({"-n", "-lm", "-e", "a.vq"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("-55910:"), std::string::npos) << r.out;
  EXPECT_EQ(joined(r.log), "vexac <a.vq> fds=0,1,2\nvexamf <a.c> fds=0,1,2\n");
}

// Without standard output the protocol trace file must not take its place:
// the driver's messages then go nowhere, never into the trace.
TEST_F(DriverTest, MessagesNeverLandInTheTraceFile) {
  closed_streams = {1};
  env = {{"SQLIDEBUG", "2:../trace"}};  // the work directory is below root_
  vexa_run r = run({"-n", "-lm", "x.obj"});
  EXPECT_EQ(r.status, 0) << r.out;
  int traces = 0;
  for (const auto& entry : std::filesystem::directory_iterator(root_)) {
    if (entry.path().filename().string().rfind("trace_", 0) != 0) continue;
    ++traces;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str().find("-55910"), std::string::npos) << text.str();
  }
  EXPECT_EQ(traces, 1);
}

#endif

}  // namespace
