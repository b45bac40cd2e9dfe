// Client locale set-up and the locale support library behind it.
#pragma once

/// Result codes of init_locale (besides 0, the DBDATE codes and library
/// codes passed on unchanged), and of the locale failures the message
/// catalog has texts for.
enum LocaleResult : int {
  LOCALE_CANNOT_LOAD = -23101,     ///< categories not loaded, registration refused, name too long
  LOCALE_NO_MEMORY = -23102,       ///< no memory, or the environment refused a setting
  LOCALE_NO_CONVERTER = -23104,    ///< a code-set converter could not be opened
  LOCALE_STRUCTURE = -23108,       ///< the locale structure could not be made
  LOCALE_ZERO_CTYPE = -23109,      ///< with DBNLS, LC_CTYPE begins with '0'
  LOCALE_ENVIRONMENT = -23110,     ///< library codes -1 and -3 to -8
  LOCALE_BAD_ARGUMENT = -23111,    ///< an internal argument error
  LOCALE_MIXED_CODESETS = -23115,  ///< library code 12
};

/// The host's own failure code recorded as the last locale error: no
/// memory, or a setting the environment refused.
constexpr int LOCALE_HOST_FAILED = -2;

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

/// Loads the locale `name` the way init_locale loads CLIENT_LOCALE, without
/// touching the locale state, and releases it. Yields 0 when it loads, or
/// the negative result code init_locale would yield.
int locale_check_name(const char* name);
