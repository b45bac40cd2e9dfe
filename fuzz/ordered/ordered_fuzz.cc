// Fuzz target: byte strings as operation sequences on an OrderedCollection,
// run side by side with a std::deque through the model driver that the model
// test runs too. Any difference in contents, returned elements, cursor
// position, reference counts or block structure aborts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ordered_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string failure = orderedmodel::run(data, size);
  if (!failure.empty()) {
    std::fprintf(stderr, "ordered collection differs from the model: %s\n", failure.c_str());
    std::abort();
  }
  return 0;
}
