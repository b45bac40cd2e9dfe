// Arbitrary bytes as a name file: every word becomes a file argument.
#include <cstdint>

#include "fuzz/driver/harness.h"
#include "vexaexe/cmdfiles.h"

namespace {

void read_names(void*) { read_name_file("n1"); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz_run(data, size, data && size ? data[0] % 3 : 0, read_names, nullptr);
  return 0;
}
