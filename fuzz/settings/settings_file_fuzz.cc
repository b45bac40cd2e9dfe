// Feeds arbitrary bytes to the settings-file reader, fills a stored-settings
// record from them and reads back every known setting.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "client/settings/known_settings.h"
#include "client/settings/regenv.h"
#include "platform/alloc.h"
#include "platform/userstore.h"

namespace {
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

bool same_name(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  std::vector<PlatStoreEntry> entries;
  plat_store_parse(text, size, &entries);

  char* record = static_cast<char*>(plat_calloc(1, SET_RECORD_SIZE));
  if (!record) return 0;
  regenv_fill(entries, &record, plat_realloc);
  std::size_t total = 0;
  for (const KnownSetting& s : known_settings)
    if (const char* v = regenv_field_value(record, s)) total += std::strlen(v);
  plat_free(record);

  // Rewriting the text without one of its names must leave no line for it.
  const std::string& name = entries.empty() ? std::string() : entries[0].name;
  if (!name.empty() && name.find('\0') == std::string::npos) {
    std::string edited = plat_store_edit(std::string(text, size), name.c_str(), nullptr);
    std::vector<PlatStoreEntry> again;
    plat_store_parse(edited.data(), edited.size(), &again);
    for (const PlatStoreEntry& e : again)
      if (same_name(e.name, name)) std::abort();
    // Setting it leaves exactly one line for it, holding the new value.
    edited = plat_store_edit(std::string(text, size), name.c_str(), "v");
    again.clear();
    plat_store_parse(edited.data(), edited.size(), &again);
    int lines = 0;
    for (const PlatStoreEntry& e : again)
      if (same_name(e.name, name)) lines += e.value == "v" ? 1 : 2;
    if (lines != 1) std::abort();
  }
  return total == SIZE_MAX ? 1 : 0;
}
