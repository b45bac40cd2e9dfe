/*
 * Carries out the vexa-settings commands on the per-user store. settings_tool_main calls run,
 * which picks the command by its name and exact operand count, and then flushes the output so that
 * a failed write overrides the status. Reading commands fill a StoredRecord and print values from
 * it, so they show what vexa would see rather than the raw store text. Changing commands look the
 * name up with storable and end in write_setting, with do_set checking the value in between.
 * Results go to out and messages to err.
 */
#include "tools/vexa-settings/settings_tool.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "client/locale/dbdate.h"
#include "client/locale/locale.h"
#include "client/messages/messages.h"
#include "client/settings/known_settings.h"
#include "client/settings/regenv.h"
#include "platform/alloc.h"
#include "platform/userstore.h"

namespace {

// Kept apart from kStatuses because the help text prints the location of the store between the
// two; a usage error prints this part alone.
const char kUsage[] =
    "usage: vexa-settings list\n"
    "       vexa-settings get NAME\n"
    "       vexa-settings set NAME VALUE\n"
    "       vexa-settings unset NAME\n"
    "       vexa-settings --help | --version\n"
    "\n"
    "Lists, reads and changes the per-user settings vexa reads at start-up.\n"
    "NAME is a known setting, in any letter case; an empty VALUE unsets it.\n"
    "set refuses a value vexa would refuse at start-up.\n";

// These numbers repeat the values of ToolStatus and must change together with them.
const char kStatuses[] =
    "\n"
    "Exit status: 0 success; 1 get: the setting is not set; 2 usage error,\n"
    "unknown or process-only name, or a value vexa refuses; 3 the store cannot\n"
    "be read or written; 4 the output cannot be written.\n";

// Width of the list of known names in a message.
constexpr std::size_t NAMES_LINE_WIDTH = 72;

// The stored settings as vexa reads them: the store filled into a record.
struct StoredRecord {
  // Starts zeroed and is passed by address to regenv_fill along with plat_realloc, so take the
  // pointer from the record after construction and do not keep an earlier copy.
  char* block = static_cast<char*>(plat_calloc(1, SET_RECORD_SIZE));
  PlatStoreState state = PLAT_STORE_MISSING;
  StoredRecord() {
    std::vector<PlatStoreEntry> entries;
    // When the read does not succeed the block stays zeroed and state tells why; callers check
    // state through store_readable before they trust an absent value.
    if (block && plat_store_read(&entries, &state)) regenv_fill(entries, &block, plat_realloc);
  }
  ~StoredRecord() { plat_free(block); }
  // The destructor frees block, so a copied record would free it twice.
  StoredRecord(const StoredRecord&) = delete;
  StoredRecord& operator=(const StoredRecord&) = delete;
};

std::string store_where() {
  std::string where = plat_store_location();
  return where.empty() ? "(none: set HOME or XDG_CONFIG_HOME)" : where;
}

// False after a message when the store is there but vexa cannot read it.
bool store_readable(PlatStoreState state, std::FILE* err) {
  if (state == PLAT_STORE_TOO_LARGE) {
    std::fprintf(err,
                 "vexa-settings: the settings store %s is larger than %zu bytes; vexa reads it as holding "
                 "nothing\n",
                 store_where().c_str(), PLAT_STORE_MAX_SIZE);
    return false;
  }
  if (state == PLAT_STORE_UNREADABLE) {
    std::fprintf(err, "vexa-settings: cannot read the settings store %s\n", store_where().c_str());
    return false;
  }
  // A missing store passes: it reads as one with nothing set, and the first set has to be able to
  // create it.
  return true;
}

void list_storable_names(std::FILE* err) {
  std::string line = " ";
  for (const KnownSetting& s : known_settings) {
    if (s.kind == SET_PROCESS) continue;
    // The count includes the blank before the name. A line of 66 characters takes a name of 5 (66
    // + 1 + 5 = 72), while a name of 6 starts a new line. Each line begins with one blank, so
    // names are indented by two.
    if (line.size() + 1 + std::strlen(s.name) > NAMES_LINE_WIDTH) {
      std::fprintf(err, "%s\n", line.c_str());
      line = " ";
    }
    line += ' ';
    line += s.name;
  }
  std::fprintf(err, "%s\n", line.c_str());
}

// The table entry for a name the store may hold, or null after a message.
const KnownSetting* storable(const char* name, std::FILE* err) {
  // The lookup ignores letter case. Code after it uses s->name, the table's spelling, so "dblang"
  // and "DBLANG" reach the same stored line.
  const KnownSetting* s = find_known_setting(name);
  if (!s) {
    std::fprintf(err, "vexa-settings: '%s' is not a known setting; the known settings are:\n", name);
    list_storable_names(err);
    return nullptr;
  }
  if (s->kind == SET_PROCESS) {
    std::fprintf(err, "vexa-settings: '%s' is a process-only setting and is never stored\n", s->name);
    return nullptr;
  }
  return s;
}

// A null value removes the setting. The store is read first although its entries are not used: the
// state decides whether it may be changed at all, so a store that is too large or unreadable is
// left as it is.
int write_setting(const KnownSetting& s, const char* value, std::FILE* err) {
  std::vector<PlatStoreEntry> entries;
  PlatStoreState state = PLAT_STORE_MISSING;
  plat_store_read(&entries, &state);
  if (!store_readable(state, err)) return TOOL_STORE_FAIL;
  if (plat_store_write(s.name, value) != 0) {
    // With no location there is no path to name, so the message tells which variables would supply
    // one.
    if (plat_store_location().empty())
      std::fprintf(err, "vexa-settings: no place for the settings store: set HOME or XDG_CONFIG_HOME\n");
    else
      std::fprintf(err, "vexa-settings: cannot write the settings store %s\n", store_where().c_str());
    return TOOL_STORE_FAIL;
  }
  return TOOL_OK;
}

// The reason vexa would refuse `value` (as it reads it) for `s` at start-up,
// or null when it takes it.
const char* refusal(const KnownSetting& s, const std::string& value) {
  int code = 0;
  if (std::strcmp(s.name, "DBDATE") == 0) {
    // Other results of check_dbdate do not block the value; DBDATE_REJECTED alone does.
    if (check_dbdate(value.c_str()) == DBDATE_REJECTED) code = DBDATE_REJECTED;
  } else if (std::strcmp(s.name, "CLIENT_LOCALE") == 0 || std::strcmp(s.name, "DB_LOCALE") == 0) {
    code = locale_check_name(value.c_str());
  }
  if (code == 0) return nullptr;
  const char* text = locale_failure_text(code);
  // Not every failure code need have a text, and a null return here would mean the value is
  // accepted.
  return text ? text : "the locale library cannot load it.";
}

// Checks run in a fixed order: line break, empty value, length, flag, refusal, blank in ORVANTDIR.
// Errors return before write_setting, so the store keeps its old value; warnings let the value
// through.
int do_set(const KnownSetting& s, const char* value, std::FILE* err) {
  // The store holds one setting a line, so "a\nDBPATH=b" would add a second setting.
  if (std::strpbrk(value, "\r\n")) {
    std::fprintf(err, "vexa-settings: a value cannot hold a line break\n");
    return TOOL_USAGE;
  }
  std::size_t len = std::strlen(value);
  // An empty value would read as not set: store nothing rather than a blank line.
  if (len == 0) return write_setting(s, nullptr, err);
  std::string read_as = value;
  // The width counts the terminating null. A width of 6 leaves 5 characters, so "MDY4/XYZ" is read
  // as "MDY4/". The checks below judge this shortened text, since it is what vexa will act on.
  if (s.kind == SET_TEXT && len > s.width - 1u) {
    read_as.resize(s.width - 1u);
    std::fprintf(err, "vexa-settings: warning: %s holds at most %u characters; vexa reads '%s'\n", s.name,
                 s.width - 1u, read_as.c_str());
  }
  if (s.kind == SET_FLAG && value[0] != 'Y' && value[0] != 'y')
    std::fprintf(err, "vexa-settings: warning: %s is a flag; only a value starting with Y or y sets it\n",
                 s.name);
  if (const char* why = refusal(s, read_as)) {
    std::fprintf(err, "vexa-settings: vexa refuses %s '%s': %s\n", s.name, read_as.c_str(), why);
    return TOOL_USAGE;
  }
  if (std::strcmp(s.name, "ORVANTDIR") == 0 && read_as.find(' ') != std::string::npos)
    std::fprintf(err, "vexa-settings: warning: vexa cuts ORVANTDIR at its first blank and uses '%s'\n",
                 read_as.substr(0, read_as.find(' ')).c_str());
  // Stores the value as typed, not the shortened read_as; the cut happens again whenever the store
  // is read into a record.
  return write_setting(s, value, err);
}

int run(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
  std::string cmd = argc > 1 ? argv[1] : "";
  // Without a command this is -1, which matches no branch, so the call ends at the usage text.
  const int operands = argc - 2;
  if (cmd == "list" && operands == 0) {
    StoredRecord record;
    if (!store_readable(record.state, err)) return TOOL_STORE_FAIL;
    // Lines come out in the order of the known settings table, whatever the order in the store.
    for (const KnownSetting& s : known_settings)
      if (const char* v = regenv_field_value(record.block, s)) std::fprintf(out, "%s=%s\n", s.name, v);
    return TOOL_OK;
  }
  if (cmd == "get" && operands == 1) {
    const KnownSetting* s = storable(argv[2], err);
    if (!s) return TOOL_USAGE;
    StoredRecord record;
    if (!store_readable(record.state, err)) return TOOL_STORE_FAIL;
    const char* v = regenv_field_value(record.block, *s);
    // An unset value gives no message; scripts tell it from an empty answer by the status.
    if (!v) return TOOL_NOT_SET;
    std::fprintf(out, "%s\n", v);
    return TOOL_OK;
  }
  if (cmd == "set" && operands == 2) {
    const KnownSetting* s = storable(argv[2], err);
    return s ? do_set(*s, argv[3], err) : TOOL_USAGE;
  }
  if (cmd == "unset" && operands == 1) {
    const KnownSetting* s = storable(argv[2], err);
    return s ? write_setting(*s, nullptr, err) : TOOL_USAGE;
  }
  if ((cmd == "help" || cmd == "-h" || cmd == "--help") && operands == 0) {
    std::fputs(kUsage, out);
    std::fprintf(out, "The store: %s\n", store_where().c_str());
    std::fputs(kStatuses, out);
    return TOOL_OK;
  }
  if (cmd == "--version" && operands == 0) {
    std::fputs("vexa-settings " VEXA_VERSION "\n", out);
    return TOOL_OK;
  }
  std::fputs(kUsage, err);
  return TOOL_USAGE;
}

}  // namespace

int settings_tool_main(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
  int status = run(argc, argv, out, err);
  // Output is buffered, so a full disk may not show until this flush. The failure replaces even a
  // successful status.
  if (std::fflush(out) != 0 || std::ferror(out)) {
    std::fprintf(err, "vexa-settings: cannot write the output: %s\n", std::strerror(errno));
    return TOOL_OUTPUT_FAIL;
  }
  return status;
}
