// What the locale set-up shares with the message catalog, and its test seams.
#pragma once

#include <cstddef>

/// The last locale error code recorded by init_locale (0 after success).
int locale_last_error();

/// Converts a file name with the file-name converter into `out` (`size`
/// bytes). Yields 1 when converted, 0 when no converter is in force, -1
/// when the conversion fails or does not fit.
int locale_convert_file_name(const char* name, char* out, std::size_t size);

/// The locale set-up's one reset for tests: forgets its state (done, object,
/// converters, errors). The locale library's seam stays as set.
void locale_reset_for_test();

/// Test seam: puts real converters between the code sets of locales `from`
/// and `to` into the file-name slot (from -> to) and the settings-value slot
/// (to -> from). Yields false when they cannot be opened.
bool locale_use_converters_for_test(const char* from, const char* to);
