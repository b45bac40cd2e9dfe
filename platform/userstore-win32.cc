// Windows settings store: string values under
// HKEY_CURRENT_USER\Software\Orvant\Environment.
#include "platform/userstore.h"

#include <cstring>
#include <windows.h>

namespace {
// Compile-time default that key_name is compared with and reset to, so the two decide together
// whether the store is redirected.
const char kKey[] = "Software\\Orvant\\Environment";
std::string key_name = kKey;  // a test may point the store elsewhere
}  // namespace

std::string plat_store_location() { return "HKEY_CURRENT_USER\\" + key_name; }

void plat_store_redirect_for_test(const char* location) {
  if (location) {
    key_name = location;
    return;
  }
  // Only a redirected key is deleted: a null call without an earlier redirect finds key_name equal
  // to kKey and leaves the user's settings alone. The delete has to come before the reset, which
  // forgets the test key's name.
  if (key_name != kKey) RegDeleteKeyA(HKEY_CURRENT_USER, key_name.c_str());
  key_name = kKey;
}

bool plat_store_read(std::vector<PlatStoreEntry>* out, PlatStoreState* state) {
  // Starts from the worst answer, so an early return needs to change it only for a missing key.
  if (state) *state = PLAT_STORE_UNREADABLE;
  HKEY key;
  LONG opened = RegOpenKeyExA(HKEY_CURRENT_USER, key_name.c_str(), 0, KEY_READ, &key);
  if (opened != ERROR_SUCCESS) {
    if (state && opened == ERROR_FILE_NOT_FOUND) *state = PLAT_STORE_MISSING;
    return false;
  }
  DWORD max_name = 0, max_data = 0;
  if (RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &max_name,
                       &max_data, nullptr, nullptr) != ERROR_SUCCESS) {
    RegCloseKey(key);
    return false;
  }
  // RegQueryInfoKeyA gives the longest name without its terminator, so one more byte is needed for
  // it.
  std::string name(max_name + 1, '\0'), data(max_data + 1, '\0');
  for (DWORD i = 0;; ++i) {
    // RegEnumValueA overwrites both lengths with what it stored, so they are set again on each
    // pass; otherwise a short value would shrink the room for the next.
    DWORD name_len = static_cast<DWORD>(name.size()), data_len = static_cast<DWORD>(data.size() - 1);
    DWORD type = 0;
    LONG rc = RegEnumValueA(key, i, name.data(), &name_len, nullptr, &type,
                            reinterpret_cast<BYTE*>(data.data()), &data_len);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    // A REG_EXPAND_SZ value is taken as stored, with its %NAME% parts not expanded.
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) continue;
    // The stored data need not end in a zero byte; its text ends at the first one.
    std::size_t len = strnlen(data.data(), data_len);
    out->push_back({std::string(name.data(), name_len), std::string(data.data(), len)});
  }
  RegCloseKey(key);
  if (state) *state = PLAT_STORE_READ;
  return true;
}

int plat_store_write(const char* name, const char* value) {
  if (!name || !*name || std::strpbrk(name, "=\r\n# \t")) return -1;
  if (value && std::strpbrk(value, "\r\n")) return -1;
  HKEY key;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, key_name.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return -1;
  LONG rc;
  if (value) {
    rc = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                        static_cast<DWORD>(std::strlen(value) + 1));
  } else {
    rc = RegDeleteValueA(key, name);
    // Removing a value that is not there counts as success, so a repeated removal also yields 0.
    if (rc == ERROR_FILE_NOT_FOUND) rc = ERROR_SUCCESS;
  }
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? 0 : -1;
}
