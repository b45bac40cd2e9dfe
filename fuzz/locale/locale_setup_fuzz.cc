// The locale set-up and the message file search with any settings values,
// of any length: lines of the input are CLIENT_LOCALE, DBNLS, LC_CTYPE,
// LC_COLLATE, LC_TIME, DB_LOCALE, DBDATE, DBLANG, LANG and ORVANTDIR.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "client/locale/gls.h"
#include "client/locale/locale.h"
#include "client/locale/locale_internal.h"
#include "client/messages/catalog.h"
#include "client/messages/messages.h"
#include "client/settings/settings.h"

namespace {

// The order matters: line i of the input sets NAMES[i], and values and present share that index.
constexpr const char* NAMES[] = {"CLIENT_LOCALE", "DBNLS",  "LC_CTYPE", "LC_COLLATE", "LC_TIME",
                                 "DB_LOCALE",     "DBDATE", "DBLANG",   "LANG",       "ORVANTDIR"};
constexpr int COUNT = sizeof NAMES / sizeof NAMES[0];
// Static storage keeps the pointers that setting hands out valid until the next input overwrites
// them.
std::string values[COUNT];
bool present[COUNT];

const char* setting(const char* name) {
  // An absent line reads as unset (null), an empty one as set to "".
  for (int i = 0; i < COUNT; ++i)
    if (std::strcmp(NAMES[i], name) == 0) return present[i] ? values[i].c_str() : nullptr;
  return nullptr;
}
int no_export(const char*, const char*) { return 0; }
bool nothing_present(const char*) { return false; }
bool no_os_locales(const char*) { return false; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  settings_seam_for_test(setting, no_export);
  catalog_seam_for_test(nothing_present);
  gls_seam_for_test({no_os_locales});
  std::string input(reinterpret_cast<const char*>(data), size);
  size_t pos = 0;
  for (int i = 0; i < COUNT; ++i) {
    size_t end = input.find('\n', pos);
    // Once the lines run out, pos is one past the size and the remaining settings are unset. For
    // "a\n", the first is "a", the second is empty but present, and the third is absent.
    present[i] = pos <= input.size();
    values[i] = present[i] ? input.substr(pos, end == std::string::npos ? std::string::npos : end - pos) : "";
    // Cuts the value at its first zero byte, as a C string would end there.
    values[i] = values[i].c_str();
    pos = end == std::string::npos ? input.size() + 1 : end + 1;
  }
  // State left by the previous input must go before the new values are read.
  locale_reset_for_test();
  catalog_reset_for_test();
  int r = init_locale();
  // Zero and negative results are both accepted, since arbitrary settings may be refused.
  if (r > 0) std::abort();
  const char* path = locate_message_file("vexaexe.vxm");
  if (path && std::strlen(path) > 127) std::abort();
  char buffer[200];
  int16_t length;
  message_lookup(-55900, buffer, sizeof buffer, &length);
  // The lookup's result is ignored, but the buffer must hold a terminator either way.
  if (!std::memchr(buffer, 0, sizeof buffer)) std::abort();
  return 0;
}
