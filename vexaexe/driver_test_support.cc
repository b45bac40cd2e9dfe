#include "vexaexe/driver_test_support.h"

#include <map>

#include "vexaexe/emit.h"
#include "vexaexe/parse.h"
#include "vexaexe/run_tool.h"
#include "vexaexe/state.h"

std::vector<std::string> started_tools;
std::vector<std::string> messages;

namespace {

std::map<std::string, int> tool_status;

[[noreturn]] void throw_exit(int status) { throw driver_exited{status}; }

bool find_any(const char* name, std::string* path) {
  *path = std::string("found/") + name;
  return true;
}

// Records the arguments the child gets, the same on every platform.
int record_start(const char*, const char* const* argv, PlatStartError* error) {
  std::string line;
  for (const std::string& a : split_tool_words(argv)) line += (line.empty() ? "" : " ") + a;
  started_tools.push_back(line);
  *error = PLAT_START_NONE;
  auto it = tool_status.find(argv[0]);
  return it == tool_status.end() ? 0 : it->second;
}

void record_message(int32_t number, const char* argument) {
  messages.push_back(std::to_string(number) + (argument ? std::string(":") + argument : ""));
}

}  // namespace

void fresh_run() {
  reset_build_settings_for_test();
  set_install_dir("c:\\orvant");
  set_exit_hook_for_test(throw_exit);
  set_tool_seam_for_test(find_any, record_start);
  set_message_observer_for_test(record_message);
  started_tools.clear();
  messages.clear();
  tool_status.clear();
}

void set_tool_status(const std::string& name, int status) { tool_status[name] = status; }

int parse_words(const std::vector<std::string>& words) {
  // The parsed words must outlive the parse: the vectors keep pointers.
  static std::vector<std::string> held;
  held = words;
  held.insert(held.begin(), "vexa");
  std::vector<const char*> argv;
  for (const auto& w : held) argv.push_back(w.c_str());
  argv.push_back(nullptr);
  try {
    parse_arguments(static_cast<int>(held.size()), argv.data());
  } catch (const driver_exited& e) {
    return e.status;
  }
  return -1000;
}
