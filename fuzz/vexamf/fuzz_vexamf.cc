// Filters the input as a C file, the first byte choosing -comm. What the
// filter writes has nothing left to replace, so a second pass must leave
// it as it is.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "toolchain/vexamf/filter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool comments = (data[0] & 1) != 0;
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string once = vexamf::filter(text, comments);
  if (vexamf::filter(once, comments) != once) std::abort();
  return 0;
}
