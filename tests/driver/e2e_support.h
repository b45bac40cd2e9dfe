// A scratch installation for end-to-end runs of the built vexa: fake tools
// under the names the driver runs, a settings store pointing ORVANTDIR at the
// scratch installation, and a work directory as the current directory.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

using lines = std::vector<std::string>;

/// The lines of `v`, each followed by a line feed.
std::string joined(const lines& v);

struct vexa_run {
  int status;
  std::string out;               ///< standard output and error of vexa
  std::vector<std::string> log;  ///< one line per tool run, in order
};

/// A run that fails, or ends early, with a tool made to fail or left out.
struct failure_case {
  const char* name;
  lines args;
  std::string fail;     ///< VEXA_FAKE_FAIL
  const char* missing;  ///< fake tool removed for the run
  int status;
  lines log;
  lines output;       ///< texts the output must hold, in this order
  lines absent = {};  ///< texts it must not hold
};

class DriverTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  /// Stored settings, written before each run; ORVANTDIR defaults to the
  /// scratch installation, "../orvant" from the work directory (an empty
  /// ORVANTDIR leaves it out).
  std::map<std::string, std::string> settings;
  /// Extra environment for the run (VEXA_FAKE_FAIL and the like).
  std::map<std::string, std::string> env;
  /// POSIX: a file the run's standard output goes to instead of `out`
  /// ("" keeps it captured), and the standard descriptors (0, 1, 2) the run
  /// starts without.
  std::string stdout_to;
  std::vector<int> closed_streams;

  /// Writes the settings and sets the environment for a run.
  void prepare_run();

  /// Runs vexa with `args` in the work directory.
  vexa_run run(const std::vector<std::string>& args);

  /// Writes `text` to `name` in the work directory.
  void write(const std::string& name, const std::string& text);
  /// Reads `name` from the work directory in text mode ("" when missing).
  std::string read(const std::string& name);
  /// Removes the fake tool `name` from the PATH directory or installation.
  void remove_tool(const std::string& name);

  /// `text` with "$I" replaced by "../orvant" and "$S" by
  /// the separator the driver uses for its own paths.
  std::string expand(std::string text) const;

  /// Expects the tools of `r` to have run as `log` says (each line expanded).
  void expect_log(const vexa_run& r, const lines& log, const std::string& what) const;
  /// Expects the output of `r` to hold each of `texts` (expanded), in order.
  void expect_output_in_order(const vexa_run& r, const lines& texts, const std::string& what) const;
  /// Runs the case, with its tool failing or removed, and expects its status, tool runs and output.
  void expect_failure(const failure_case& c);

  std::filesystem::path root_, install_, bin_, work_, config_;

 private:
  std::vector<std::string> env_set_;  // variables `env` set for the last run
};

/// Sets (or with null removes) a variable of this process's environment.
void set_env(const std::string& name, const char* value);

/// Path of a file built by CMake, as this process can open it.
std::string built_path(const char* path);
