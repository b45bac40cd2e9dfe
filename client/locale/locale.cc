// Placeholder until the locale layer lands: the locale always settles.
#include "client/locale/locale.h"

namespace {
bool done = false;
}

int init_locale() {
  done = true;
  return 0;
}
bool locale_done() { return done; }
bool locale_in_progress() { return false; }
char* locale_convert_setting(const char*) { return nullptr; }
