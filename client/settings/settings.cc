// Placeholder until the settings layer lands.
#include "client/settings/settings.h"

#include "platform/platform.h"

const char* lookup_setting(const char* name) { return name && *name ? plat_getenv(name) : nullptr; }
int put_process_setting(const char*, const char*) { return -2; }
int dbnls_mode() { return 0; }
const char* default_orvant_dir() { return "c:\\orvant"; }
