#include "fuzz/driver/harness.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "vexaexe/emit.h"
#include "vexaexe/run_tool.h"
#include "vexaexe/state.h"

namespace {

struct fuzz_exit {
  int status;
};

const uint8_t* file_data = nullptr;
std::size_t file_length = 0;
int status_of_tools = 0;

[[noreturn]] void throw_exit(int status) { throw fuzz_exit{status}; }

bool find_tool(const char* name, std::string* path) {
  *path = name;
  return name[0] != 'x';  // some names are "not found"
}

int start_tool(const char*, const char* const*, PlatStartError* error) {
  *error = status_of_tools == -1 ? PLAT_START_NOENT : PLAT_START_NONE;
  return status_of_tools;
}

std::FILE* open_file(const char* path, const char* mode) {
  if (mode[0] == 'w') return std::fopen("/dev/null", mode);
  if (std::strcmp(path, "c1") != 0 && std::strcmp(path, "n1") != 0) return nullptr;
  if (file_length == 0) return std::fopen("/dev/null", mode);
  return fmemopen(const_cast<uint8_t*>(file_data), file_length, mode);
}

}  // namespace

void fuzz_setup() {
  static bool done = false;
  if (done) return;
  done = true;
  if (!std::freopen("/dev/null", "w", stdout)) std::abort();
  set_exit_hook_for_test(throw_exit);
  set_tool_seam_for_test(find_tool, start_tool);
  set_open_hook_for_test(open_file);
}

void fuzz_run(const uint8_t* file, std::size_t file_size, int tool_status, void (*body)(void*), void* context) {
  fuzz_setup();
  reset_build_settings_for_test();
  set_install_dir("c:\\orvant");
  file_data = file;
  file_length = file_size;
  status_of_tools = tool_status;
  try {
    body(context);
  } catch (const fuzz_exit&) {
  }
}
