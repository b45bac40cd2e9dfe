// Null-safe string helpers used by the settings, message and locale code.
#pragma once

#include <cstddef>

/// Copies `src` (with its zero byte) to `dst`; writes "" when `src` is null.
/// Does nothing when `dst` is null. `dst` must have room.
void safe_copy(char* dst, const char* src);

/// Appends `src` to `dst`; does nothing when either is null.
void safe_append(char* dst, const char* src);

/// Length of `s`; 0 for null.
std::size_t safe_length(const char* s);

/// Compares by the first differing byte taken as unsigned: 1 when the left
/// byte is the greater, -1 when it is the smaller, 0 when equal. Two nulls
/// compare equal (0); one null side yields -1.
int safe_compare(const char* a, const char* b);

/// Moves `count` bytes from `src` to `dst`; the areas may overlap. Does
/// nothing when either is null.
void safe_move(void* dst, const void* src, std::size_t count);

/// True when `s` holds a byte of value 0x80 or above; false for null.
bool has_high_byte(const char* s);
