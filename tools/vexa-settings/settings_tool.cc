#include "tools/vexa-settings/settings_tool.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "client/settings/known_settings.h"
#include "client/settings/regenv.h"
#include "platform/alloc.h"
#include "platform/userstore.h"

namespace {

const char kUsage[] =
    "usage: vexa-settings list\n"
    "       vexa-settings get NAME\n"
    "       vexa-settings set NAME VALUE\n"
    "       vexa-settings unset NAME\n";

// The stored settings as vexa reads them: the store filled into a record.
struct StoredRecord {
  char* block = static_cast<char*>(plat_calloc(1, SET_RECORD_SIZE));
  StoredRecord() {
    std::vector<PlatStoreEntry> entries;
    if (block && plat_store_read(&entries)) regenv_fill(entries, &block, plat_realloc);
  }
  ~StoredRecord() { plat_free(block); }
  StoredRecord(const StoredRecord&) = delete;
  StoredRecord& operator=(const StoredRecord&) = delete;
};

// The table entry for a name the store may hold, or null after a message.
const KnownSetting* storable(const char* name, std::FILE* err) {
  const KnownSetting* s = find_known_setting(name);
  if (!s) {
    std::fprintf(err, "vexa-settings: '%s' is not a known setting\n", name);
    return nullptr;
  }
  if (s->kind == SET_PROCESS) {
    std::fprintf(err, "vexa-settings: '%s' is a process-only setting and is never stored\n", s->name);
    return nullptr;
  }
  return s;
}

int write_setting(const KnownSetting& s, const char* value, std::FILE* err) {
  if (plat_store_write(s.name, value) != 0) {
    std::string where = plat_store_location();
    if (where.empty())
      std::fprintf(err, "vexa-settings: no place for the settings store: set HOME or XDG_CONFIG_HOME\n");
    else
      std::fprintf(err, "vexa-settings: cannot write the settings store %s\n", where.c_str());
    return TOOL_STORE_FAIL;
  }
  return TOOL_OK;
}

int do_set(const KnownSetting& s, const char* value, std::FILE* err) {
  if (std::strpbrk(value, "\r\n")) {
    std::fprintf(err, "vexa-settings: a value cannot hold a line break\n");
    return TOOL_USAGE;
  }
  std::size_t len = std::strlen(value);
  if (s.kind == SET_TEXT && len > s.width - 1u)
    std::fprintf(err, "vexa-settings: warning: %s holds at most %u characters; vexa reads '%.*s'\n", s.name,
                 s.width - 1u, static_cast<int>(s.width - 1u), value);
  if (s.kind == SET_FLAG && value[0] != 'Y' && value[0] != 'y')
    std::fprintf(err, "vexa-settings: warning: %s is a flag; only a value starting with Y or y sets it\n", s.name);
  // An empty value would read as not set: store nothing rather than a blank line.
  return write_setting(s, len ? value : nullptr, err);
}

}  // namespace

int settings_tool_main(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
  std::string cmd = argc > 1 ? argv[1] : "";
  const int operands = argc - 2;
  if (cmd == "list" && operands == 0) {
    StoredRecord record;
    for (const KnownSetting& s : known_settings)
      if (const char* v = regenv_field_value(record.block, s)) std::fprintf(out, "%s=%s\n", s.name, v);
    return TOOL_OK;
  }
  if (cmd == "get" && operands == 1) {
    const KnownSetting* s = storable(argv[2], err);
    if (!s) return TOOL_USAGE;
    StoredRecord record;
    const char* v = regenv_field_value(record.block, *s);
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
    return TOOL_OK;
  }
  std::fputs(kUsage, err);
  return TOOL_USAGE;
}
