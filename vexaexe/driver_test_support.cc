#include "vexaexe/driver_test_support.h"

#include <cstdio>
#include <map>

#include "vexaexe/emit.h"
#include "vexaexe/parse.h"
#include "vexaexe/run_tool.h"
#include "vexaexe/state.h"

std::vector<std::string> started_tools;
std::vector<std::string> messages;

namespace {

std::map<std::string, int> tool_status;
int every_tool_status = 0;
std::map<std::string, std::string> served_files;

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
  auto it = tool_status.find(argv[0]);
  int status = it == tool_status.end() ? every_tool_status : it->second;
  *error = it == tool_status.end() && status == -1 ? PLAT_START_NOENT : PLAT_START_NONE;
  return status;
}

// A stream holding `bytes`, read from the start. POSIX reads the bytes in
// place (fuzz targets open thousands of files a second); elsewhere a
// scratch file holds them. Writes go to a stream that is dropped.
std::FILE* memory_stream(const std::string& bytes) {
#ifndef _WIN32
  if (bytes.empty()) return std::fopen("/dev/null", "r+");
  return fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "r");
#else
  std::FILE* f = std::tmpfile();
  if (!f) return nullptr;
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
    std::fclose(f);
    return nullptr;
  }
  std::rewind(f);
  return f;
#endif
}

std::FILE* open_served(const char* path, const char* mode) {
  if (mode[0] == 'w') return memory_stream("");
  auto it = served_files.find(path);
  return it == served_files.end() ? nullptr : memory_stream(it->second);
}

void record_message(int32_t number, const char* argument) {
  messages.push_back(std::to_string(number) + (argument ? std::string(":") + argument : ""));
}

}  // namespace

void fresh_run() {
  driver_reset_for_test();
  set_install_dir("c:\\orvant");
  emit_seam_for_test(throw_exit, record_message);
  plat_seam_for_test({find_any, record_start, nullptr});
  started_tools.clear();
  messages.clear();
  tool_status.clear();
  every_tool_status = 0;
  served_files.clear();
}

void set_every_tool_status(int status) { every_tool_status = status; }

void serve_files_from_memory(const std::map<std::string, std::string>& files) {
  served_files = files;
  plat_seam_for_test({find_any, record_start, open_served});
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
