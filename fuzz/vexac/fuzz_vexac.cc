// Translates the input as a .vq source. The first byte picks the options;
// an INCLUDE of "self" includes the input again, so include nesting is
// exercised too. Any input must end in a result, never a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <string>

#include "toolchain/vexac/translate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t choice = data[0];
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  vexac::Options options;
  options.lines = choice % 3 == 0   ? vexac::LineDirectives::PerStatement
                  : choice % 3 == 1 ? vexac::LineDirectives::PerLine
                                    : vexac::LineDirectives::None;
  options.icheck = (choice & 0x04) != 0;
  options.local = (choice & 0x08) != 0;
  options.ansi = (choice & 0x10) != 0;
  if (choice & 0x20) options.names.emplace_back("A", true);
  vexac::IncludeFinder finder = [&text](const std::string& name, vexac::IncludeFile* found) {
    if (name != "self") return false;
    *found = vexac::IncludeFile{"self", text};
    return true;
  };
  vexac::Result result = vexac::translate("f.vq", text, options, finder);
  for (const auto& m : result.messages) (void)vexac::format_message(m, (choice & 0x40) != 0);
  return 0;
}
