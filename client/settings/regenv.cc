/*
 * Turns name and value pairs from the user's store into one movable block and reads values back
 * out of it. Filling takes two passes: the first picks the value for each setting and sizes the
 * appended strings, the second writes the fields once the block has its final address.
 */
#include "client/settings/regenv.h"

#include <cstdint>
#include <cstring>

#include "client/settings/known_settings.h"

namespace {

void put_le32(char* at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Going through unsigned char keeps bytes above 0x7F from being sign-extended into the higher
// bits.
std::uint32_t get_le32(const char* at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(at[i]);
  return v;
}

}  // namespace

void regenv_fill(const std::vector<PlatStoreEntry>& entries, char** record, RegEnvRealloc reallocate) {
  if (!record || !*record) return;
  // Points into `entries`, which must stay unchanged until the fields are written. A later entry
  // for the same name replaces the pointer.
  const std::string* chosen[SET_KNOWN_COUNT] = {};
  for (const PlatStoreEntry& e : entries) {
    const KnownSetting* s = find_known_setting(e.name.c_str());
    if (s && s->kind != SET_PROCESS) chosen[s - known_settings] = &e.value;
  }

  // Room for the appended strings with their terminators: "en_us.8859-1" adds 13.
  std::size_t extra = 0;
  for (std::size_t i = 0; i < SET_KNOWN_COUNT; ++i)
    if (chosen[i] && known_settings[i].kind == SET_POINTER) extra += std::strlen(chosen[i]->c_str()) + 1;
  bool pointers_fit = false;
  // The limit keeps each appended string's offset within 32 bits.
  if (extra > 0 && reallocate && extra < UINT32_MAX - SET_RECORD_SIZE) {
    if (char* grown = static_cast<char*>(reallocate(*record, SET_RECORD_SIZE + extra))) {
      *record = grown;
      pointers_fit = true;
    }
  }

  // Read only after the growth, which may have moved the block.
  char* block = *record;
  std::size_t tail = SET_RECORD_SIZE;
  for (std::size_t i = 0; i < SET_KNOWN_COUNT; ++i) {
    if (!chosen[i]) continue;
    const KnownSetting& s = known_settings[i];
    const char* value = chosen[i]->c_str();
    std::size_t len = std::strlen(value);
    char* field = block + s.offset;
    switch (s.kind) {
      case SET_TEXT:
        // Keeps the last byte of the field zero: DBDATE with width 6 stores "MDY4/extra" as
        // "MDY4/".
        if (len > s.width - 1u) len = s.width - 1u;
        std::memset(field, 0, s.width);
        std::memcpy(field, value, len);
        break;
      case SET_FLAG:
        std::memset(field, 0, s.width);
        field[0] = value[0];
        break;
      case SET_POINTER:
        // The field keeps its 0, which reads as not set.
        if (!pointers_fit || len == 0) break;
        std::memcpy(block + tail, value, len + 1);
        put_le32(field, static_cast<std::uint32_t>(tail));
        tail += len + 1;
        break;
      case SET_PROCESS:
        break;
    }
  }
}

int OrvnRegEnv(unsigned long root, int mode, char** record, RegEnvRealloc reallocate) {
  if (root != REGENV_CURRENT_USER || mode != REGENV_READ_USER || !record || !*record) return -1;
  std::vector<PlatStoreEntry> entries;
  // Reading before filling leaves the record untouched on failure.
  if (!plat_store_read(&entries)) return -1;
  regenv_fill(entries, record, reallocate);
  return 0;
}

const char* regenv_pointer_value(const char* record, std::size_t offset) {
  if (!record) return nullptr;
  std::uint32_t at = get_le32(record + offset);
  // Offsets below 1868, 0 among them, do not refer to an appended string.
  return at >= SET_RECORD_SIZE ? record + at : nullptr;
}

const char* regenv_field_value(const char* record, const KnownSetting& setting) {
  if (!record) return nullptr;
  const char* field = record + setting.offset;
  switch (setting.kind) {
    case SET_TEXT:
      return field[0] ? field : nullptr;
    case SET_FLAG:
      return field[0] == 'Y' || field[0] == 'y' ? "y" : nullptr;
    case SET_POINTER:
      return regenv_pointer_value(record, setting.offset);
    case SET_PROCESS:
      return nullptr;
  }
  return nullptr;
}
