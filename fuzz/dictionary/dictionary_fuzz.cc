// Differential fuzzer of Dictionary and IdentityDictionary through the model
// driver that the model test runs too: the input is a sequence of operations,
// each an opcode byte and two operand bytes, and after every step both
// dictionaries are checked against their std::map models, key order and
// reference counts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dictionary_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string failure = dictionarymodel::run(data, size, dictionarymodel::kFuzzSteps);
  if (!failure.empty()) {
    std::fprintf(stderr, "dictionary fuzz: %s\n", failure.c_str());
    std::abort();
  }
  return 0;
}
