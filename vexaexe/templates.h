// Per-family tool names and per-target command templates, and their
// placeholder expansion from the run's settings.
#pragma once

#include <cstdint>

struct family_tool_row {
  int32_t family;
  const char* compiler;
  const char* linker;
  const char* resource_compiler;
};

struct tool_template_row {
  int32_t key;  ///< target_type * 256 + compiler_family
  const char* compile_options;
  const char* link_options;
  const char* startup_object;
  const char* libraries;
  const char* resource_options;
};

extern const family_tool_row family_tools[];
extern const tool_template_row tool_templates[];

/// The row of the current compiler family (defaults must be filled in).
const family_tool_row& current_tools();
/// The row of the current target type and family.
const tool_template_row& current_templates();

/// Expands the placeholders of `text` (null gives ""). The result lives in
/// one driver-owned buffer that the next call replaces.
const char* expand_template(const char* text);
