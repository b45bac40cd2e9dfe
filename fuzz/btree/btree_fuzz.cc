// Differential fuzzer of Btree and IdentityBtree through the model driver
// that the model test runs too: each input byte pair is one operation and
// its operand, and after every step both trees are checked against their
// std::set models, the AVL invariants and the reference counts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "btree_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string failure = btreemodel::run(data, size);
  if (!failure.empty()) {
    std::fprintf(stderr, "btree fuzz: %s\n", failure.c_str());
    std::abort();
  }
  return 0;
}
