// Building locale specifications.
#include "client/locale/locale_request.h"

#include <cstdio>
#include <cstring>

// word_after looks these up by plain substring search, so no keyword may be contained in another.
const char* const LOCALE_KEYWORDS[GLS_CATEGORIES] = {"GL_CTYPE",    "GL_COLLATE", "GL_NUMERIC",
                                                     "GL_MONETARY", "GL_TIME",    "GL_MESSAGES"};

namespace {

bool append(char* spec, size_t size, size_t* used, const char* text) {
  size_t n = std::strlen(text);
  // `>=` keeps a byte for the terminator. A text that does not fit leaves `spec` as it was.
  if (*used + n >= size) return false;
  std::memcpy(spec + *used, text, n + 1);
  *used += n;
  return true;
}

/// The word after `keyword`: optional blanks, '=', optional blanks, then at
/// most LOCALE_WORD_MAX characters up to the next blank or the end. An
/// absent keyword or another shape gives the empty word.
void word_after(const char* name, const char* keyword, char* word) {
  word[0] = '\0';
  const char* k = std::strstr(name, keyword);
  if (!k) return;
  const char* p = k + std::strlen(keyword);
  while (*p == ' ') ++p;
  if (*p != '=') return;
  ++p;
  while (*p == ' ') ++p;
  // A longer word is cut, so `word` needs LOCALE_WORD_MAX + 1 bytes.
  size_t n = 0;
  while (p[n] && p[n] != ' ' && n < LOCALE_WORD_MAX) ++n;
  std::memcpy(word, p, n);
  word[n] = '\0';
}

}  // namespace

bool compose_locale_spec(const char* const names[GLS_CATEGORIES], char* spec, size_t size) {
  size_t used = 0;
  spec[0] = '\0';
  for (int i = 0; i < GLS_CATEGORIES; ++i) {
    if (!append(spec, size, &used, LOCALE_KEYWORDS[i]) || !append(spec, size, &used, " = ") ||
        !append(spec, size, &used, names[i]) || !append(spec, size, &used, " ; "))
      return false;
  }
  return true;
}

bool build_locale_spec(GlsRequest* request, const char* name, bool* fallback, char* spec) {
  // Skipped once the fallback is on, because the canonical name would lead back to the library's
  // own files.
  if (!*fallback && gls_canonicalise(request, name, spec, LOCALE_SPEC_SIZE) == 0) return true;
  if (!std::strstr(name, "GL_CTYPE")) {
    *fallback = true;
    int n = std::snprintf(spec, LOCALE_SPEC_SIZE, "os/%s", name);
    return n >= 0 && static_cast<size_t>(n) < LOCALE_SPEC_SIZE;
  }
  // The largest entry is "os/", 36 characters and the terminator: 40 bytes of the 44.
  char names[GLS_CATEGORIES][LOCALE_WORD_MAX + 8];
  const char* parts[GLS_CATEGORIES];
  bool any_os = false;
  for (int i = 0; i < GLS_CATEGORIES; ++i) {
    char word[LOCALE_WORD_MAX + 1];
    word_after(name, LOCALE_KEYWORDS[i], word);
    if (*fallback || gls_canonicalise(request, word, names[i], sizeof names[i]) != 0) {
      std::snprintf(names[i], sizeof names[i], "os/%s", word);
      any_os = true;
    }
    parts[i] = names[i];
  }
  // Set only after the loop, so that one operating-system category does not turn the ones after it
  // into such names as well.
  if (any_os) *fallback = true;
  // At worst this takes 93 characters of keywords and separators plus six names of 39, or 327 in
  // all.
  return compose_locale_spec(parts, spec, LOCALE_SPEC_SIZE);
}
