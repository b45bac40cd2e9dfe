// Locale names and per-category specifications: canonicalising, code-set
// numbers, message directories, building and loading specifications.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "client/locale/gls.h"
#include "client/locale/locale_request.h"

namespace {
bool no_os_locales(const char*) { return false; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gls_seam_for_test({no_os_locales});
  std::string name(reinterpret_cast<const char*>(data), size);
  name = name.c_str();  // up to the first zero byte, as the callers see it
  GlsRequest request;
  gls_prepare_request(&request, 0);
  char out[128];
  if (gls_canonicalise(&request, name.c_str(), out, sizeof out) == 0) {
    char again[128];
    // A canonical name is its own canonical form.
    if (gls_canonicalise(&request, out, again, sizeof again) != 0 || std::strcmp(out, again) != 0)
      std::abort();
  }
  gls_codeset_of(nullptr, name.c_str());
  gls_message_dir(&request, name.c_str(), out, sizeof out);
  char language[GLS_PART_SIZE], territory[GLS_PART_SIZE], codeset[GLS_PART_SIZE];
  if (gls_split_name(&request, name.c_str(), language, territory, codeset) == 0)
    gls_compose_name(&request, language, territory, codeset, out, sizeof out);
  if (name.size() <= 285) {
    for (bool fallback : {false, true}) {
      char spec[LOCALE_SPEC_SIZE];
      bool on = fallback;
      if (!build_locale_spec(&request, name.c_str(), &on, spec)) std::abort();
      if (std::strlen(spec) >= LOCALE_SPEC_SIZE) std::abort();
      GlsObject* object = nullptr;
      if (gls_create_object(&object) != 0) return 0;
      gls_release_text(gls_load_categories(object, 1, spec));
      gls_release_text(gls_load_categories(object, 1, name.c_str()));
      gls_destroy_object(object);
    }
  }
  return 0;
}
