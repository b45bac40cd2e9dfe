// Arbitrary bytes as a command file, read and parsed; "@c1" inside it names
// the same bytes again.
#include <cstdint>

#include "fuzz/driver/harness.h"
#include "vexaexe/cmdfiles.h"
#include "vexaexe/parse.h"
#include "vexaexe/state.h"

namespace {

void read_and_parse(void*) {
  std::FILE* file = driver_open("c1", "rb");
  if (!file) return;
  command_words cmd = read_command_stream(file, "c1");
  parse_arguments(cmd.count, cmd.words);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz_run(data, size, 0, read_and_parse, nullptr);
  return 0;
}
