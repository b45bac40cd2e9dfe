// Runs the trace set-up with any SQLIDEBUG value. Directory separators are
// replaced, and the run happens in a private temporary directory, so the
// trace file it may create stays there and is removed after each input.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "client/settings/settings.h"
#include "client/settings/trace.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("vexa-trace-fuzz-" + std::to_string(plat_process_id()));
    fs::create_directories(d);
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(fs::temp_directory_path() / ("vexa-trace-fuzz-" + std::to_string(plat_process_id())),
                     ec);
    });
    return d;
  }();
  static std::string text;
  text = "SQLIDEBUG=";
  for (std::size_t i = 0; i < size && data[i]; ++i) {
    char c = static_cast<char>(data[i]);
    text += (c == '/' || c == '\\') ? '_' : c;
  }
  if (plat_putenv(text.data()) != 0) return 0;

  // Back to the starting directory afterwards: the fuzzer names its corpus
  // by relative paths.
  const fs::path start = fs::current_path();
  fs::current_path(dir);
  int context = 0;
  trace_setup(&context);
  std::string name = trace_file_name();
  settings_reset_for_test();
  if (!name.empty()) {
    std::error_code ec;
    fs::remove(dir / name, ec);
  }
  fs::current_path(start);
  return 0;
}
