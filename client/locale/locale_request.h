// The locale specification handed to the locale support library: for each
// category, keyword " = " name " ; ".
#pragma once

#include <cstddef>

#include "client/locale/gls.h"

/// Longest category name taken from a per-category locale specification.
constexpr size_t LOCALE_WORD_MAX = 36;
/// Room for any locale specification built by build_locale_spec from a name of at
/// most 285 characters.
constexpr size_t LOCALE_SPEC_SIZE = 400;

/// The category keywords in category order ("GL_CTYPE" ... "GL_MESSAGES").
extern const char* const LOCALE_KEYWORDS[GLS_CATEGORIES];

/// Builds the locale specification for `name` into `spec` (LOCALE_SPEC_SIZE
/// bytes). `*fallback` says whether operating-system locales are in force
/// and is turned on when any category becomes one. Yields false when the
/// locale specification does not fit.
bool build_locale_spec(GlsRequest* request, const char* name, bool* fallback, char* spec);

/// Builds "KEYWORD = name ; " for the six names in category order.
bool compose_locale_spec(const char* const names[GLS_CATEGORIES], char* spec, size_t size);
