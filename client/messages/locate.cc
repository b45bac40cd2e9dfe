// Finding a message file below the installation directory: the user's
// language first, then the client locale, then fixed English fallbacks.
#include <cstdio>
#include <cstring>

#include "client/locale/gls.h"
#include "client/locale/locale_internal.h"
#include "client/messages/catalog.h"
#include "client/messages/messages.h"
#include "client/settings/settings.h"
#include "platform/files.h"
#include "platform/platform.h"

namespace {

enum Source { LANGUAGE, CLIENT_LOCALE, FIXED };

/// One candidate directory: D "/" prefix value "/" name.
struct Candidate {
  Source source;
  const char* prefix;
  const char* value;  ///< the fixed value V
  int fixed;          ///< fixed characters counted by the room check
  bool locale_dir;    ///< the value is the locale's message directory
};

constexpr Candidate CANDIDATES[] = {
    // clang-format off
    {LANGUAGE, "msg/", nullptr, 6, false},
    {LANGUAGE, "", nullptr, 2, false},
    {LANGUAGE, "msg/", nullptr, 6, true},
    {CLIENT_LOCALE, "msg/", nullptr, 6, true},
    {CLIENT_LOCALE, "msg/", nullptr, 6, false},
    {FIXED, "msg/en_us/", "04E4", 11, false},
    {FIXED, "msg/", "en_US.1252", 6, false},
    {FIXED, "", "msg", 2, false},
    {FIXED, "msg/", "english", 5, false},
    // clang-format on
};

bool (*file_test)(const char*) = nullptr;

int length_of(const char* s) { return s ? static_cast<int>(std::strlen(s)) : 0; }

/// The installation directory: ORVANTDIR once found. Without it, POSIX
/// builds use the directory above the running program; Windows builds the
/// empty directory.
const char* installation_dir(CatalogState* s) {
  if (s->have_orvantdir) return s->orvantdir;
  const char* d = lookup_setting("ORVANTDIR");
  if (d && std::strlen(d) < sizeof s->orvantdir) {
    std::memcpy(s->orvantdir, d, std::strlen(d) + 1);
    s->have_orvantdir = true;
    return s->orvantdir;
  }
  if (d) return d;  // too long to keep; the room check refuses it anyway
#ifdef _WIN32
  return "";
#else
  d = default_orvant_dir();
  return d ? d : "";
#endif
}

/// The language value: DBLANG, or LANG when DBNLS is on; kept once found.
const char* language(CatalogState* s) {
  if (s->have_language) return s->language;
  const char* l = lookup_setting("DBLANG");
  if (!l && dbnls_mode() != 0) l = lookup_setting("LANG");
  if (!l || length_of(l) >= CATALOG_PATH_SIZE) return nullptr;
  std::memcpy(s->language, l, std::strlen(l) + 1);
  s->have_language = true;
  return s->language;
}

bool present(const char* path) {
  char converted[CATALOG_PATH_SIZE + 1];
  int r = locale_convert_file_name(path, converted, sizeof converted);
  if (r < 0) return false;
  const char* tested = r > 0 ? converted : path;
  return file_test ? file_test(tested) : plat_is_readable_file(tested);
}

/// Builds D [/] middle name into the path buffer and tests it.
bool try_path(CatalogState* s, const char* dir, const char* prefix, const char* value, const char* name) {
  const int dlen = length_of(dir);
  const char* sep = dlen > 0 && dir[dlen - 1] != '/' ? "/" : "";
  int n = value ? std::snprintf(s->path, sizeof s->path, "%s%s%s%s/%s", dir, sep, prefix, value, name)
                : std::snprintf(s->path, sizeof s->path, "%s%s%s", dir, sep, name);
  if (n < 0 || n >= static_cast<int>(sizeof s->path)) {
    s->path[0] = '\0';
    return false;
  }
  return present(s->path);
}

}  // namespace

const char* locate_message_file(const char* name) {
  CatalogState* s = catalog_state();
  if (!s) return nullptr;
  s->path[0] = '\0';
  if (!name) return nullptr;
  const char* dir = installation_dir(s);
  const int dlen = length_of(dir), nlen = length_of(name);
  if (CATALOG_PATH_SIZE - dlen - 6 - nlen < 21) return nullptr;
  const char* lang = language(s);
  const char* client = lookup_setting("CLIENT_LOCALE");
  if (length_of(client) >= CATALOG_PATH_SIZE) client = nullptr;

  GlsRequest request;
  gls_prepare_request(&request, 0);
  for (const Candidate& c : CANDIDATES) {
    const char* value = c.source == FIXED ? c.value : c.source == LANGUAGE ? lang : client;
    if (!value) {
      if (try_path(s, dir, "", nullptr, name)) return s->path;
      continue;
    }
    char directory[CATALOG_PATH_SIZE];
    if (c.locale_dir) {
      if (gls_message_dir(&request, value, directory, sizeof directory) != 0) continue;
      value = directory;
    }
    if (CATALOG_PATH_SIZE - dlen - nlen - length_of(value) - c.fixed < 1) continue;
    if (try_path(s, dir, c.prefix, value, name)) return s->path;
  }
  s->path[0] = '\0';
  return s->path;
}

void catalog_seam_for_test(bool (*test)(const char*)) { file_test = test; }
