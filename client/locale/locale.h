// Client locale set-up and the locale support library behind it.
#pragma once

/// Settles the client locale, exports it for child processes and checks
/// DBDATE. Yields 0 or a negative result code.
int init_locale();

/// True once init_locale has succeeded.
bool locale_done();

/// True while init_locale is running (lookups made from inside it).
bool locale_in_progress();

/// Converts a setting value with the settings-value converter when one is in
/// force; yields a fresh allocation (never freed by callers), or null when no
/// converter is in force or the conversion fails.
char* locale_convert_setting(const char* value);
