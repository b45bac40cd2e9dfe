// The filter as a program: vexamf [-comm] [-all] file.c ... rewrites each file in place.
#pragma once

#include <string>
#include <vector>

namespace vexamf {

/// Runs the filter over its arguments (without the program name); yields its exit status.
int run(const std::vector<std::string>& args);

}  // namespace vexamf
