// The host variables declared by the C text of a declare section.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vexac {

enum class HostType { None, Short, Int, Long, LongLong, Float, Double, Chars };

struct HostVar {
  std::string name;
  HostType type = HostType::None;  // None: declared, but of a type the library cannot bind
};

/// Every declarator of the declarations in `text`, in order; preprocessor lines and typedefs are skipped.
std::vector<HostVar> parse_declarations(std::string_view text);

}  // namespace vexac
