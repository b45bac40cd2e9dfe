// Runs the vexa-settings command with arbitrary arguments (the input split
// at zero bytes) against a private settings file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/userstore.h"
#include "tools/vexa-settings/settings_tool.h"

namespace fs = std::filesystem;

// Each run gives the tool a fresh argument list and aborts when its status falls outside TOOL_OK
// to TOOL_OUTPUT_FAIL.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Built on the first run only; being static, the path stays valid for every later redirect.
  static const std::string store = [] {
    fs::path d = fs::temp_directory_path() / ("vexa-tool-fuzz-" + std::to_string(plat_process_id()));
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(fs::temp_directory_path() / ("vexa-tool-fuzz-" + std::to_string(plat_process_id())), ec);
    });
    return (d / "environment").string();
  }();
  static std::FILE* sink = std::fopen("/dev/null", "w");
  plat_store_redirect_for_test(store.c_str());

  std::vector<std::string> words(1, "vexa-settings");
  words.emplace_back();
  // The bytes of "a\0b" become the arguments "a" and "b", and empty input still gives one empty
  // argument. Starting the eighth word ends the loop, so that word stays empty.
  for (std::size_t i = 0; i < size && words.size() < 8; ++i) {
    if (data[i] == 0)
      words.emplace_back();
    else
      words.back() += static_cast<char>(data[i]);
  }
  std::vector<const char*> argv;
  // These pointers borrow from words, which must not change until the tool returns.
  for (const std::string& w : words) argv.push_back(w.c_str());
  int status = settings_tool_main(static_cast<int>(argv.size()), argv.data(), sink, sink);
  if (status < TOOL_OK || status > TOOL_OUTPUT_FAIL) std::abort();
  return 0;
}
