// The per-user settings store behind the stored-settings service: on POSIX
// the text file $XDG_CONFIG_HOME/orvant/environment (or
// $HOME/.config/orvant/environment), on Windows the string values under
// HKEY_CURRENT_USER\Software\Orvant\Environment.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

/// One stored NAME=value pair, in the store's own order.
struct PlatStoreEntry {
  std::string name;
  std::string value;
};

/// Parses settings-file text: lines NAME=value; blank lines, lines whose
/// first non-blank character is '#', and lines without '=', without a name
/// or with a zero byte in the name are skipped. The name is trimmed of
/// blanks; the value is everything after the first '=' with a trailing CR
/// dropped. Entries are appended in order.
void plat_store_parse(const char* text, std::size_t length, std::vector<PlatStoreEntry>* out);

/// Rewrites settings-file text so that it names `name` (ASCII case ignored)
/// only in one line NAME=value, or not at all when `value` is null. The
/// first line naming it is replaced where it stands (so a comment above it
/// stays with it), later ones are dropped, and without one the line is
/// appended. Every other line is kept as it stands.
std::string plat_store_edit(const std::string& text, const char* name, const char* value);

/// Where the store lives, for messages: the file path or the registry key;
/// "" when it cannot be told (no home directory).
std::string plat_store_location();

/// Largest settings file read, in bytes; a larger one counts as unreadable
/// (a valid store is a few kilobytes).
constexpr std::size_t PLAT_STORE_MAX_SIZE = 1024 * 1024;

/// What a read of the store found.
enum PlatStoreState {
  PLAT_STORE_READ = 0,    ///< read whole
  PLAT_STORE_MISSING,     ///< no store yet: nothing is stored
  PLAT_STORE_UNREADABLE,  ///< there, but not a readable regular file
  PLAT_STORE_TOO_LARGE,   ///< larger than PLAT_STORE_MAX_SIZE
};

/// Reads every entry of the store. Yields false when the store is missing or
/// unreadable (then *out is left empty); *state, when given, tells which.
bool plat_store_read(std::vector<PlatStoreEntry>* out, PlatStoreState* state = nullptr);

/// Sets `name` to `value`, or removes it when `value` is null. On POSIX the
/// file is written owner-only (0600 in a 0700 directory) through a temporary
/// file and a rename, so readers always see a whole file; concurrent writers
/// take turns on a lock file beside it, so no update is lost; a store that is
/// a symbolic link is updated at the file it points to and stays a link.
/// Yields 0, or -1 when the store cannot be read or written, or the result
/// would be over PLAT_STORE_MAX_SIZE.
int plat_store_write(const char* name, const char* value);

/// Test seam: points the store at `location` instead of the user's own: a
/// file path on POSIX, a key under HKEY_CURRENT_USER on Windows. Null points
/// it back (on Windows deleting the test key with its values).
void plat_store_redirect_for_test(const char* location);
