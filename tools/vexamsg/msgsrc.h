// Reading and writing of message files (.vxm) and of their text sources,
// shared by the vexamsg tool, its tests and its fuzzer.
//
// Source format, one entry per line:
//   NUMBER "TEXT"
// NUMBER is a signed decimal 32-bit number. TEXT takes the escapes \n \t \r
// \\ \" \ooo (one to three octal digits) and \xHH (one or two hex digits).
// Blank lines and lines starting with '#' are ignored.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "client/messages/vxm.h"

/// One message: its number, its raw text bytes and the source line it came
/// from (0 when it came from a message file).
struct MsgEntry {
  int32_t number = 0;
  std::string text;
  int line = 0;
};

/// Where and why reading failed; line is 0 when no line applies.
struct MsgError {
  int line = 0;
  std::string what;
};

/// Parses a text source into entries (in source order). Yields false with
/// the first error.
bool parse_msg_source(std::string_view source, std::vector<MsgEntry>* entries, MsgError* error);

/// Builds the bytes of a message file: sorts by number, rejects duplicates
/// and texts or counts that do not fit the format, and picks the short
/// format when every number fits 16 bits. Yields false with the error.
bool build_vxm(std::vector<MsgEntry> entries, std::string* bytes, MsgError* error);

/// Reads and checks a message file: magic, count, index inside the file,
/// numbers strictly ascending, texts inside the file. Yields false with the
/// first fault found.
bool read_vxm(std::string_view bytes, std::vector<MsgEntry>* entries, MsgError* error);

/// Writes entries as a text source that parse_msg_source reads back to the
/// same numbers and bytes.
std::string format_msg_source(const std::vector<MsgEntry>& entries);
