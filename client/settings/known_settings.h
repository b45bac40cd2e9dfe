// The known settings: the names answered from the stored-settings record,
// with each one's kind and place in that record.
#pragma once

#include <cstddef>

/// How a known setting's field in the stored-settings record is read.
enum SettingKind {
  SET_TEXT,     ///< zero-terminated text; an empty field is not set
  SET_FLAG,     ///< one character: 'Y' or 'y' reads as "y", anything else not set
  SET_POINTER,  ///< 4-byte reference to a string after the fixed part; 0 is not set
  SET_PROCESS,  ///< never read: always not set
};

struct KnownSetting {
  const char* name;
  SettingKind kind;
  unsigned short width;   ///< bytes in the record
  unsigned short offset;  ///< from the start of the record
};

/// Size in bytes of the fixed part of the stored-settings record.
constexpr std::size_t SET_RECORD_SIZE = 1868;

/// Number of entries of the known settings table.
constexpr std::size_t SET_KNOWN_COUNT = 50;

/// The table, in record offset order.
extern const KnownSetting known_settings[SET_KNOWN_COUNT];

/// The entry for `name` (ASCII case ignored), or null for any other name.
const KnownSetting* find_known_setting(const char* name);
