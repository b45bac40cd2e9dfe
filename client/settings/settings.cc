// Settings lookup and the once-per-process client start-up.
#include "client/settings/settings.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "client/locale/locale.h"
#include "client/settings/known_settings.h"
#include "client/settings/regenv.h"
#include "client/settings/strings.h"
#include "client/settings/trace.h"
#include "platform/alloc.h"
#include "platform/platform.h"

namespace {

// The client context: on the driver's path it only marks that the start-up
// has run, and is what the trace table records.
struct ClientContext {
  long owner_pid;
};

struct SettingsState {
  bool started = false;  // the stored settings have been loaded (or found absent)
  ClientContext* context = nullptr;
  char* record = nullptr;  // stored-settings record; null when absent
} state;

// Converted values and the texts handed to the environment live until the
// process ends; kept here so they stay owned even once replaced or removed.
// The lists themselves are never destroyed, so they outlast static clean-up.
std::vector<char*>& converted_values = *new std::vector<char*>;
std::vector<char*>& environment_texts = *new std::vector<char*>;

void client_startup() {
  if (!state.context) {
    state.context = static_cast<ClientContext*>(plat_calloc(1, sizeof(ClientContext)));
    if (!state.context) return;  // retried by the next lookup
    state.context->owner_pid = plat_process_id();
    trace_setup(state.context);
  }
  state.record = static_cast<char*>(plat_calloc(1, SET_RECORD_SIZE));
  if (state.record) {
    OrvnRegEnv(REGENV_CURRENT_USER, REGENV_READ_USER, &state.record, plat_realloc);
    // Whatever the service wrote, every text field ends inside its field.
    for (const KnownSetting& s : known_settings)
      if (s.kind == SET_TEXT || s.kind == SET_PROCESS) state.record[s.offset + s.width - 1] = '\0';
  }
  state.started = true;
  if (!locale_done() && !locale_in_progress()) init_locale();
}

}  // namespace

namespace {
// Test seam: a stand-in source of settings and exports.
const char* (*source_lookup)(const char*) = nullptr;
int (*source_put)(const char*, const char*) = nullptr;
}  // namespace

void settings_seam_for_test(const char* (*lookup)(const char*), int (*put)(const char*, const char*)) {
  source_lookup = lookup;
  source_put = put;
}

const char* lookup_setting(const char* name) {
  if (source_lookup) return source_lookup(name);
  if (!state.started) client_startup();
  if (!name || !*name) return nullptr;
  const KnownSetting* known = find_known_setting(name);
  const char* value = known ? regenv_field_value(state.record, *known) : plat_getenv(name);
  if (value && *value && has_high_byte(value)) {
    if (char* converted = locale_convert_setting(value)) {
      converted_values.push_back(converted);
      return converted;
    }
  }
  return value;
}

int put_process_setting(const char* name, const char* value) {
  if (source_put) return source_put(name, value);
  std::size_t size = safe_length(name) + safe_length(value) + 3;
  char* text = static_cast<char*>(plat_malloc(size));
  if (!text) return -2;
  std::snprintf(text, size, "%s=%s", name ? name : "", value ? value : "");
  if (plat_putenv(text) != 0) {
    plat_free(text);
    return -2;
  }
  environment_texts.push_back(text);
  return 0;
}

int dbnls_mode() {
  const char* v = lookup_setting("DBNLS");
  if (safe_compare(v, "1") == 0) return 1;
  if (safe_compare(v, "2") == 0) return 2;
  return 0;
}

const char* default_orvant_dir() {
#ifdef _WIN32
  return "c:\\orvant";
#else
  static std::string dir;
  if (dir.empty()) {
    std::string path = plat_program_path();
    for (int up = 0; up < 2; ++up) {
      std::size_t cut = path.find_last_of('/');
      path.erase(cut == std::string::npos ? 0 : cut);
    }
    dir = path.empty() ? "/" : path;
  }
  return dir.c_str();
#endif
}

void settings_reset_for_test() {
  plat_free(state.record);
  plat_free(state.context);
  state = SettingsState{};
  trace_reset_for_test();
}

SettingsProbe settings_probe_for_test() {
  return {state.started, state.context != nullptr, state.record != nullptr};
}
