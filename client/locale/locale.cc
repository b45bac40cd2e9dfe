// Client locale set-up: settles the client locale once per process, exports
// it for child processes, opens the code-set converters and checks DBDATE.
#include "client/locale/locale.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "client/locale/dbdate.h"
#include "client/locale/gls.h"
#include "client/locale/locale_internal.h"
#include "client/locale/locale_request.h"
#include "client/settings/settings.h"
#include "platform/alloc.h"
#include "platform/platform.h"

namespace {

// Longest name kept for a category, without the terminator. It equals LOCALE_WORD_MAX, the length
// at which word_after cuts names, so raising only this one would not let longer names through.
constexpr size_t SLOT_MAX = 36;
constexpr size_t NAME_LIMIT = 285;
constexpr int CTYPE = 0, MESSAGES = 5;
constexpr const char* DEFAULT_LOCALE = "en_US.1252";
// Another spelling of DEFAULT_LOCALE: its canonical form is "en_US.1252", so a child process that
// reads the export loads the same locale.
constexpr const char* DEFAULT_EXPORT = "en_US.CP1252";
// Settings that fill the category slots when DBNLS is on (MESSAGES follows CTYPE).
constexpr const char* CATEGORY_SETTINGS[] = {"LC_CTYPE", "LC_COLLATE", "LC_NUMERIC", "LC_MONETARY",
                                             "LC_TIME"};

// CONVERTERS comes last and gives the number of slots, so new kinds belong before it.
enum Converter { DB_TO_CLIENT, CLIENT_TO_DB, FILE_NAMES, SETTING_VALUES, CONVERTERS };

/// The per-process locale state.
struct LocaleState {
  // Set only by a successful init_locale, and not cleared when a later run fails.
  bool done;
  bool in_progress;
  GlsObject* client;
  char slots[GLS_CATEGORIES][SLOT_MAX + 1];
  // Null means that no conversion is in force for that use.
  GlsConverter* converters[CONVERTERS];
  // Holds the code as the library or host gave it; result_of maps it only when it is handed out.
  int last_error;
};

LocaleState state;

/// Records a failure code and yields -1, so failing steps read `return fail(code)`.
int fail(int code) {
  state.last_error = code;
  return -1;
}

// `slot` must have SLOT_MAX + 1 bytes. A null value gives an empty slot and a longer one is cut,
// so a name of 40 characters keeps its first 36.
void copy_slot(char* slot, const char* value) {
  size_t n = value ? std::strlen(value) : 0;
  if (n > SLOT_MAX) n = SLOT_MAX;
  if (n) std::memcpy(slot, value, n);
  slot[n] = '\0';
}

// Host operations handed to the locale support library, one small wrapper
// each so that every entry is a function of ours.
int* host_errno() { return &errno; }
int host_fclose(std::FILE* f) { return std::fclose(f); }
int host_feof(std::FILE* f) { return std::feof(f); }
int host_ferror(std::FILE* f) { return std::ferror(f); }
int host_fgetc(std::FILE* f) { return std::fgetc(f); }
char* host_fgets(char* s, int n, std::FILE* f) { return std::fgets(s, n, f); }
std::FILE* host_fopen(const char* name, const char* mode) { return plat_fopen(name, mode); }
void host_free(void* p) { plat_free(p); }
int host_fseek(std::FILE* f, long at, int whence) { return std::fseek(f, at, whence); }
long host_ftell(std::FILE* f) { return std::ftell(f); }
size_t host_fwrite(const void* p, size_t size, size_t n, std::FILE* f) { return std::fwrite(p, size, n, f); }
int host_getc(std::FILE* f) { return getc(f); }
void* host_malloc(size_t n) { return plat_malloc(n); }
int host_ungetc(int c, std::FILE* f) { return std::ungetc(c, f); }
int host_putenv(char* text) { return plat_putenv(text); }

// The cast drops the function's type, so the library has to call each entry with the signature
// that belongs to its slot. Moving an entry in the table below would therefore call it with the
// wrong arguments.
template <typename F>
GlsHostOp op(F* f) {
  return reinterpret_cast<GlsHostOp>(f);
}

/// Registers the host operations in the order 0, 2, 3, ..., 15, then 1.
bool register_host_ops(GlsRequest* work) {
  const GlsHostOp ops[GLS_HOST_OPS] = {
      op(&lookup_setting), op(&host_errno),  op(&host_fclose), op(&host_feof),
      op(&host_ferror),    op(&host_fgetc),  op(&host_fgets),  op(&host_fopen),
      op(&host_free),      op(&host_fseek),  op(&host_ftell),  op(&host_fwrite),
      op(&host_getc),      op(&host_malloc), op(&host_ungetc), op(&host_putenv),
  };
  for (int i = 0; i < GLS_HOST_OPS; ++i) {
    // `i` counts the calls and `index` names the slot: 0 gives 0, 1 gives 2, 14 gives 15 and the
    // last call, 15, gives 1.
    int index = i == GLS_HOST_OPS - 1 ? 1 : (i == 0 ? 0 : i + 1);
    if (gls_register_host_op(work, index, ops[index]) == -1) return false;
  }
  return true;
}

/// Loads a locale by name, with a second attempt through operating-system
/// locales when the library lacks the locale's files. Null on failure (the
/// code is recorded).
GlsObject* load_locale(GlsRequest* request, const char* name) {
  if (!name || std::strlen(name) > NAME_LIMIT) {
    fail(LOCALE_CANNOT_LOAD);
    return nullptr;
  }
  // Turned on either at the end of this loop or by build_locale_spec when it picks an
  // operating-system name. A failure with it on is final, so there are at most two attempts.
  bool fallback = false;
  for (;;) {
    GlsObject* object = nullptr;
    if (int r = gls_create_object(&object)) {
      int32_t code = gls_error_code(object);
      // The object's own code is preferred; `r` is used when there is none, so that a failed
      // creation does not record 0.
      fail(code ? code : r);
      return nullptr;
    }
    char spec[LOCALE_SPEC_SIZE];
    if (!build_locale_spec(request, name, &fallback, spec)) {
      gls_destroy_object(object);
      fail(LOCALE_CANNOT_LOAD);
      return nullptr;
    }
    // The returned text is not needed. It is released at once, and the outcome is read from the
    // object.
    gls_release_text(gls_load_categories(object, 1, spec));
    int32_t code = gls_error_code(object);
    // After a successful second attempt the first one's code is still in last_error; init_locale
    // clears it at its end and locale_check_name puts the earlier value back.
    if (code == 0) return object;
    fail(code);
    gls_destroy_object(object);
    // Only these codes earn a second attempt. "ru_RU.sjis", for example, is then tried as
    // "os/ru_RU.sjis", while mixed code sets (12) fail at once.
    if (fallback || (code != 8 && code != 9 && code != 11)) return nullptr;
    fallback = true;
  }
}

/// Puts each library category's slot into its canonical form.
void canonicalise_slots(GlsRequest* request) {
  for (int i = 0; i < GLS_CATEGORIES; ++i) {
    // An operating-system name stays as it was given, since the canonical spelling need not be one
    // that the system knows.
    if (state.client->categories[i].os) continue;
    char canonical[128];
    if (gls_canonicalise(request, state.slots[i], canonical, sizeof canonical) != 0) continue;
    char language[GLS_PART_SIZE], territory[GLS_PART_SIZE], codeset[GLS_PART_SIZE];
    if (gls_split_name(request, canonical, language, territory, codeset) == 0) {
      gls_compose_name(request, language, territory, codeset, state.slots[i], sizeof state.slots[i]);
    } else {
      // Reached by canonical names without three parts, such as "C"; text up to a slash, if there
      // is one, is dropped.
      const char* slash = std::strchr(canonical, '/');
      copy_slot(state.slots[i], slash ? slash + 1 : canonical);
    }
  }
}

void close_converters() {
  for (GlsConverter*& c : state.converters) {
    gls_close_converter(c);
    // Clearing the slot keeps a later call from closing the same converter twice.
    c = nullptr;
  }
}

int open_one(int slot, const char* from, const char* to) {
  GlsConverter* c = nullptr;
  int r = gls_open_converter(&c, from, to);
  if (r < 0) return fail(gls_error_code(c) == GLS_NO_MEMORY ? LOCALE_NO_MEMORY : LOCALE_NO_CONVERTER);
  // A result of 0 means the same code set on both sides, and the slot stays null.
  if (r > 0) state.converters[slot] = c;
  return 0;
}

int open_converters(const char* db, const char* client) {
  // The old converters go first, so a failure below cannot leave one from the previous locale in
  // force.
  close_converters();
  const bool db_known = gls_codeset_of(state.client, db) != GLS_CODESET_UNKNOWN;
  const bool client_known = gls_codeset_of(state.client, client) != GLS_CODESET_UNKNOWN;
  // An unknown code set is not an error: with DB_LOCALE "xx_YY.bogus" this pair is skipped and
  // set-up still succeeds.
  if (db_known && client_known) {
    if (open_one(DB_TO_CLIENT, db, client) || open_one(CLIENT_TO_DB, client, db)) return -1;
  }
  if (client_known) {
    // Both sides name the same code set, so these calls leave the slots null. File names and
    // setting values are then used unconverted.
    if (open_one(FILE_NAMES, client, client) || open_one(SETTING_VALUES, client, client)) return -1;
  }
  return 0;
}

// The state owns `object` from here on. It must not be the current object, which is destroyed
// first; null only releases.
void replace_client(GlsObject* object) {
  if (state.client) gls_destroy_object(state.client);
  state.client = object;
}

/// Chooses, loads and exports the client locale; opens the converters and
/// checks DBDATE. Yields 0, or -1 with the code recorded.
int resolve_client_locale() {
  GlsRequest request;
  gls_prepare_request(&request, 0);
  const int nls = dbnls_mode();
  const char* client = lookup_setting("CLIENT_LOCALE");
  GlsObject* object = nullptr;
  // CLIENT_LOCALE wins, then the LC_* settings when DBNLS is on, then the default. The new object
  // stays local until its branch has succeeded, so a failed load keeps the earlier client object.
  if (client) {
    object = load_locale(&request, client);
    if (!object) return -1;
    for (auto& slot : state.slots) copy_slot(slot, client);
  } else if (nls != 0) {
    // An unset LC_* setting gives an empty slot, which build_locale_spec later turns into an
    // operating-system category.
    for (int i = 0; i < GLS_CATEGORIES - 1; ++i)
      copy_slot(state.slots[i], lookup_setting(CATEGORY_SETTINGS[i]));
    if (state.slots[CTYPE][0] == '0') return fail(LOCALE_ZERO_CTYPE);
    std::memcpy(state.slots[MESSAGES], state.slots[CTYPE], sizeof state.slots[CTYPE]);
    const char* names[GLS_CATEGORIES];
    for (int i = 0; i < GLS_CATEGORIES; ++i) names[i] = state.slots[i];
    char spec[LOCALE_SPEC_SIZE];
    // Keywords and separators take 93 characters, so the limit of 285 in load_locale leaves 192
    // for the six names together.
    if (!compose_locale_spec(names, spec, sizeof spec)) return fail(LOCALE_CANNOT_LOAD);
    object = load_locale(&request, spec);
    if (!object) return -1;
  } else {
    object = load_locale(&request, DEFAULT_LOCALE);
    if (!object) return -1;
    for (auto& slot : state.slots) copy_slot(slot, DEFAULT_LOCALE);
    if (put_process_setting("CLIENT_LOCALE", DEFAULT_EXPORT) != 0) {
      // The state does not own the object yet, so it has to be released here.
      gls_destroy_object(object);
      return fail(LOCALE_HOST_FAILED);
    }
  }
  // This order is needed: canonicalise_slots reads the `os` flags of state.client, and the exports
  // below must carry the canonical names.
  replace_client(object);
  canonicalise_slots(&request);

  if (client && nls != 0) {
    for (int i = 0; i < GLS_CATEGORIES - 1; ++i)
      if (put_process_setting(CATEGORY_SETTINGS[i], state.slots[i]) != 0) return fail(LOCALE_HOST_FAILED);
  }
  const char* db = lookup_setting("DB_LOCALE");
  if (!db) {
    // Without DB_LOCALE the database is taken to use the client's locale. That choice is exported
    // only if CLIENT_LOCALE was set and DBNLS is off.
    db = state.slots[CTYPE];
    if (client && nls == 0 && put_process_setting("DB_LOCALE", db) != 0) return fail(LOCALE_HOST_FAILED);
  }
  if (open_converters(db, state.slots[CTYPE])) return -1;
  // Checked last, so a bad DBDATE fails the call after the locale has been loaded and exported.
  if (int r = check_dbdate(lookup_setting("DBDATE"))) return fail(r);
  return 0;
}

// Library codes -1 and -3 to -8 (around the host's own -2) report a locale
// environment the library could not read.
constexpr int kEnvironmentErrorHigh = -1;
constexpr int kEnvironmentErrorLow = -8;

// Codes that match no group pass through unchanged, among them the LOCALE_ codes and those of
// check_dbdate, such as -1212.
int result_of(int e) {
  if (e == GLS_NO_MEMORY || e == LOCALE_HOST_FAILED) return LOCALE_NO_MEMORY;
  if (e == GLS_NO_LOCALE || e == GLS_NO_CODESET || e == GLS_NO_OS_LOCALE) return LOCALE_CANNOT_LOAD;
  if (e == GLS_MIXED_CODESETS) return LOCALE_MIXED_CODESETS;
  if (e == kEnvironmentErrorHigh || (e <= GLS_BAD_SPEC && e >= kEnvironmentErrorLow))
    return LOCALE_ENVIRONMENT;
  return e;
}

/// Converts `value` with converter `c` into `out` of `size` bytes.
bool convert(GlsConverter* c, const char* value, char* out, size_t size) {
  GlsRequest work;
  gls_prepare_request(&work, 0);
  const char* src = value;
  char* dst = out;
  size_t room = size;
  return gls_convert(c, &src, nullptr, &dst, &room, &work) == 0;
}

}  // namespace

int init_locale() {
  // Set before any setting is read, so that lookups can tell they come from inside set-up. `done`
  // is not consulted here: a call after a failure, or even after a success, runs everything again.
  state.in_progress = true;
  GlsRequest work;
  gls_prepare_request(&work, 0);
  int failed = 0;
  if (!register_host_ops(&work))
    failed = fail(LOCALE_CANNOT_LOAD);
  else
    failed = resolve_client_locale();
  state.in_progress = false;
  if (failed) return result_of(state.last_error);
  state.done = true;
  state.last_error = 0;
  return 0;
}

bool locale_done() { return state.done; }

bool locale_in_progress() { return state.in_progress; }

char* locale_convert_setting(const char* value) {
  GlsConverter* c = state.converters[SETTING_VALUES];
  if (!c || !value) return nullptr;
  // The worst-case growth is rounded up and 3 bytes are added, which covers the terminator: 4
  // bytes at a factor of 4.0 give 19.
  const size_t size =
      static_cast<size_t>(std::ceil(static_cast<double>(std::strlen(value)) * gls_expansion_factor(c))) + 3;
  auto* out = static_cast<char*>(plat_malloc(size));
  if (!out) return nullptr;
  if (!convert(c, value, out, size)) {
    plat_free(out);
    return nullptr;
  }
  return out;
}

int locale_convert_file_name(const char* name, char* out, size_t size) {
  GlsConverter* c = state.converters[FILE_NAMES];
  // This test comes first, so even a null name yields 0 when no converter is in force.
  if (!c) return 0;
  return name && convert(c, name, out, size) ? 1 : -1;
}

int locale_last_error() { return state.last_error; }

int locale_check_name(const char* name) {
  GlsRequest request;
  gls_prepare_request(&request, 0);
  // load_locale records its failures in the shared state, so the earlier code is kept and put back
  // once the new one has been mapped.
  const int kept = state.last_error;
  GlsObject* object = load_locale(&request, name);
  const int code = object ? 0 : result_of(state.last_error);
  state.last_error = kept;
  gls_destroy_object(object);
  return code;
}

void locale_reset_for_test() {
  // Converters and object must be released before the state is overwritten, or their pointers
  // would be lost.
  close_converters();
  replace_client(nullptr);
  state = LocaleState{};
}

bool locale_use_converters_for_test(const char* from, const char* to) {
  close_converters();
  GlsConverter* forward = nullptr;
  GlsConverter* back = nullptr;
  // A result of 0, the same code set, counts as failure too, because both slots need a real
  // converter. They are filled only after both have been opened.
  if (gls_open_converter(&forward, from, to) <= 0) return false;
  if (gls_open_converter(&back, to, from) <= 0) {
    gls_close_converter(forward);
    return false;
  }
  state.converters[FILE_NAMES] = forward;
  state.converters[SETTING_VALUES] = back;
  return true;
}
