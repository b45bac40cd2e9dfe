// The stored-settings service: fills the stored-settings record from the
// per-user settings store.
//
// Record encoding: text and flag fields hold their characters in place. Each
// 4-byte pointer field holds a 32-bit little-endian offset, from the start
// of the block, of a zero-terminated string appended after the fixed part;
// 0 means not set. Offsets stay valid when the block is moved by a
// reallocation, and the fields keep their 4-byte width on 64-bit hosts.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/userstore.h"

/// Reallocation function handed to the service (realloc-like).
using RegEnvRealloc = void* (*)(void*, std::size_t);

/// The root value that names the current user's settings (HKEY_CURRENT_USER).
constexpr unsigned long REGENV_CURRENT_USER = 0x80000001UL;

/// Mode 1: read the current user's store.
constexpr int REGENV_READ_USER = 1;

/// Fills the zero-filled record *record (SET_RECORD_SIZE bytes) from the
/// store named by `root` and `mode`. May replace the block by a larger one
/// made with `reallocate`, storing its address in *record. Yields 0, or -1
/// when the root or mode is unknown or the store cannot be read (the record
/// is then left as it was).
int OrvnRegEnv(unsigned long root, int mode, char** record, RegEnvRealloc reallocate);

/// Fills the record from store entries: known names only (ASCII case
/// ignored), the last entry for a name winning, process-only names skipped,
/// text cut to its field's capacity. When growing the block fails, the
/// pointer settings stay unset.
void regenv_fill(const std::vector<PlatStoreEntry>& entries, char** record, RegEnvRealloc reallocate);

/// The string a pointer field at `offset` refers to, or null when not set.
const char* regenv_pointer_value(const char* record, std::size_t offset);

struct KnownSetting;

/// The value a filled record yields for a known setting, by its kind: the
/// field's text, "y" for a set flag, the pointed-to string, or null when not
/// set (always for process-only settings and a null record).
const char* regenv_field_value(const char* record, const KnownSetting& setting);
