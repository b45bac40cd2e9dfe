// Arbitrary command lines through the whole build flow: the input is split
// at line feeds into words (the first byte picks the tools' exit status); the
// last word, when present, also serves as the content of files "c1" and "n1".
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/driver/harness.h"
#include "vexaexe/vexa/main_flow.h"

namespace {

struct args_input {
  std::vector<const char*> argv;
};

void run_build(void* context) {
  auto* in = static_cast<args_input*>(context);
  build_run(static_cast<int>(in->argv.size()) - 1, in->argv.data());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const int statuses[] = {0, 0, 0, 1, 2, -1};
  int status = statuses[data[0] % 6];
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<std::string> words = {"vexa"};
  for (std::size_t start = 0;;) {
    std::size_t end = text.find('\n', start);
    words.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  args_input in;
  for (const auto& w : words) in.argv.push_back(w.c_str());
  in.argv.push_back(nullptr);
  const std::string& file = words.back();
  fuzz_run(reinterpret_cast<const uint8_t*>(file.data()), file.size(), status, run_build, &in);
  return 0;
}
