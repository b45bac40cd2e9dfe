// What the locale set-up shares with the message catalog, and its test seams.
#pragma once

#include <cstddef>

/// Reads a setting for the locale set-up and the message catalog
/// (lookup_setting unless a test reader is in force).
const char* client_setting(const char* name);

/// DBNLS as a mode, read through client_setting's source.
int client_dbnls_mode();

/// The last locale error code recorded by init_locale (0 after success).
int locale_last_error();

/// Converts a file name with the file-name converter into `out` (`size`
/// bytes). Yields 1 when converted, 0 when no converter is in force, -1
/// when the conversion fails or does not fit.
int locale_convert_file_name(const char* name, char* out, std::size_t size);

/// Test seam: settings come from `reader` and exports go to `writer`
/// instead of lookup_setting and put_process_setting (null restores them).
void client_settings_for_test(const char* (*reader)(const char*), int (*writer)(const char*, const char*));

/// Test seam: forgets the locale state (done, object, converters, errors).
void locale_reset_for_test();

/// Test seam: puts real converters between the code sets of locales `from`
/// and `to` into the file-name slot (from -> to) and the settings-value slot
/// (to -> from). Yields false when they cannot be opened.
bool locale_use_converters_for_test(const char* from, const char* to);
