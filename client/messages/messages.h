// Numbered message texts from the product's message files (.vxm).
#pragma once

#include <cstdint>

/// Looks up the text of message `number` into `buffer` (of `size` bytes,
/// 1..32767, always terminated). `length` receives the stored length when the
/// number was found. Yields 0, or a negative result code.
int32_t message_lookup(int32_t number, char* buffer, int16_t size, int16_t* length);

/// Path of the first readable candidate for message file `name`, "" when no
/// candidate exists, or null when no path can be built.
const char* locate_message_file(const char* name);

/// The built-in English text for a locale set-up failure code (the DBDATE
/// refusal among them), or null for a code without one.
const char* locale_failure_text(int code);
