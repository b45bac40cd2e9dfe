// Any bytes as a response file: its words, and each word as a path.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "frontend.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const std::string& word : frontend::response_words(text)) {
    std::string path = frontend::posix_path(word);
    frontend::extension(path);
    frontend::stem(path);
  }
  return 0;
}
