// Message file sources and the .vxm binary format.
#include "tools/vexamsg/msgsrc.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr long MAX_COUNT = 32767;
constexpr long MAX_TEXT = 32767;

bool fail(MsgError* error, int line, std::string what) {
  if (error) {
    error->line = line;
    error->what = std::move(what);
  }
  return false;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Parses one non-blank, non-comment line.
bool parse_line(std::string_view s, int line, MsgEntry* entry, MsgError* error) {
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  if (i >= s.size() || s[i] < '0' || s[i] > '9') return fail(error, line, "expected a message number");
  int64_t value = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    value = value * 10 + (s[i++] - '0');
    if (value > 2147483648LL) return fail(error, line, "message number out of range");
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return fail(error, line, "message number out of range");
  if (i >= s.size() || !is_blank(s[i])) return fail(error, line, "expected a blank after the number");
  while (i < s.size() && is_blank(s[i])) ++i;
  if (i >= s.size() || s[i] != '"') return fail(error, line, "expected a quoted text");
  ++i;
  std::string text;
  bool closed = false;
  while (i < s.size()) {
    char c = s[i++];
    if (c == '"') {
      closed = true;
      break;
    }
    if (c != '\\') {
      text += c;
      continue;
    }
    if (i >= s.size()) return fail(error, line, "escape at end of line");
    char e = s[i++];
    switch (e) {
      case 'n': text += '\n'; break;
      case 't': text += '\t'; break;
      case 'r': text += '\r'; break;
      case '\\': text += '\\'; break;
      case '"': text += '"'; break;
      case 'x': {
        int digits = 0, byte = 0;
        while (digits < 2 && i < s.size() && hex_value(s[i]) >= 0) byte = byte * 16 + hex_value(s[i++]), ++digits;
        if (digits == 0) return fail(error, line, "\\x needs a hex digit");
        text += static_cast<char>(byte);
        break;
      }
      default:
        if (e >= '0' && e <= '7') {
          int byte = e - '0', digits = 1;
          while (digits < 3 && i < s.size() && s[i] >= '0' && s[i] <= '7') byte = byte * 8 + (s[i++] - '0'), ++digits;
          if (byte > 255) return fail(error, line, "octal escape above \\377");
          text += static_cast<char>(byte);
          break;
        }
        return fail(error, line, std::string("unknown escape \\") + e);
    }
  }
  if (!closed) return fail(error, line, "unterminated text");
  while (i < s.size() && is_blank(s[i])) ++i;
  if (i < s.size()) return fail(error, line, "unexpected characters after the text");
  if (static_cast<long>(text.size()) > MAX_TEXT) return fail(error, line, "text longer than 32767 bytes");
  entry->number = static_cast<int32_t>(value);
  entry->text = std::move(text);
  entry->line = line;
  return true;
}

void put16(std::string* b, uint32_t v) {
  b->push_back(static_cast<char>((v >> 8) & 0xFF));
  b->push_back(static_cast<char>(v & 0xFF));
}

void put32(std::string* b, uint32_t v) {
  put16(b, v >> 16);
  put16(b, v & 0xFFFF);
}

uint32_t get16(std::string_view b, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) << 8 | static_cast<unsigned char>(b[at + 1]);
}

uint32_t get32(std::string_view b, size_t at) { return get16(b, at) << 16 | get16(b, at + 2); }

}  // namespace

bool parse_msg_source(std::string_view source, std::vector<MsgEntry>* entries, MsgError* error) {
  entries->clear();
  int line = 0;
  size_t pos = 0;
  while (pos < source.size()) {
    size_t end = source.find('\n', pos);
    if (end == std::string_view::npos) end = source.size();
    std::string_view s = source.substr(pos, end - pos);
    pos = end + 1;
    ++line;
    size_t first = 0;
    while (first < s.size() && is_blank(s[first])) ++first;
    s.remove_prefix(first);
    if (s.empty() || s[0] == '#') continue;
    MsgEntry entry;
    if (!parse_line(s, line, &entry, error)) return false;
    entries->push_back(std::move(entry));
  }
  return true;
}

bool build_vxm(std::vector<MsgEntry> entries, std::string* bytes, MsgError* error) {
  if (static_cast<long>(entries.size()) > MAX_COUNT) return fail(error, 0, "more than 32767 messages");
  std::stable_sort(entries.begin(), entries.end(),
                   [](const MsgEntry& a, const MsgEntry& b) { return a.number < b.number; });
  bool is_long = false;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i > 0 && entries[i].number == entries[i - 1].number)
      return fail(error, entries[i].line,
                  "duplicate message number " + std::to_string(entries[i].number) + " (first on line " +
                      std::to_string(entries[i - 1].line) + ")");
    if (static_cast<long>(entries[i].text.size()) > MAX_TEXT)
      return fail(error, entries[i].line, "text longer than 32767 bytes");
    if (entries[i].number < INT16_MIN || entries[i].number > INT16_MAX) is_long = true;
  }
  const size_t record = is_long ? 10 : 8;
  uint64_t offset = 4 + record * entries.size();
  bytes->clear();
  put16(bytes, is_long ? VXM_MAGIC_LONG : VXM_MAGIC_SHORT);
  put16(bytes, static_cast<uint32_t>(entries.size()));
  for (const MsgEntry& e : entries) {
    if (offset + e.text.size() > UINT32_MAX) return fail(error, e.line, "message file larger than 4 GB");
    if (is_long)
      put32(bytes, static_cast<uint32_t>(e.number));
    else
      put16(bytes, static_cast<uint32_t>(e.number) & 0xFFFF);
    put16(bytes, static_cast<uint32_t>(e.text.size()));
    put32(bytes, static_cast<uint32_t>(offset));
    offset += e.text.size();
  }
  for (const MsgEntry& e : entries) bytes->append(e.text);
  return true;
}

bool read_vxm(std::string_view bytes, std::vector<MsgEntry>* entries, MsgError* error) {
  entries->clear();
  if (bytes.size() < 4) return fail(error, 0, "file shorter than its 4-byte header");
  uint32_t magic = get16(bytes, 0);
  if (magic != VXM_MAGIC_SHORT && magic != VXM_MAGIC_LONG) return fail(error, 0, "bad magic number");
  const size_t record = magic == VXM_MAGIC_LONG ? 10 : 8;
  int32_t count = static_cast<int16_t>(get16(bytes, 2));
  if (count < 0) return fail(error, 0, "negative record count");
  if (4 + record * static_cast<size_t>(count) > bytes.size())
    return fail(error, 0, "record count " + std::to_string(count) + " runs past the end of the file");
  for (int32_t i = 0; i < count; ++i) {
    size_t at = 4 + record * static_cast<size_t>(i);
    MsgEntry e;
    e.number = record == 10 ? static_cast<int32_t>(get32(bytes, at)) : static_cast<int16_t>(get16(bytes, at));
    at += record - 6;
    int32_t length = static_cast<int16_t>(get16(bytes, at));
    uint32_t offset = get32(bytes, at + 2);
    std::string where = "record " + std::to_string(i) + " (message " + std::to_string(e.number) + ")";
    if (!entries->empty() && e.number <= entries->back().number)
      return fail(error, 0, where + ": numbers not strictly ascending");
    if (length < 0) return fail(error, 0, where + ": negative text length");
    if (static_cast<uint64_t>(offset) + static_cast<uint64_t>(length) > bytes.size())
      return fail(error, 0, where + ": text lies outside the file");
    e.text.assign(bytes.substr(offset, static_cast<size_t>(length)));
    entries->push_back(std::move(e));
  }
  return true;
}

std::string format_msg_source(const std::vector<MsgEntry>& entries) {
  std::string out;
  for (const MsgEntry& e : entries) {
    out += std::to_string(e.number);
    out += " \"";
    for (char c : e.text) {
      unsigned char u = static_cast<unsigned char>(c);
      switch (c) {
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        default:
          if (u < 0x20 || u >= 0x7F) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\%03o", u);
            out += esc;
          } else {
            out += c;
          }
      }
    }
    out += "\"\n";
  }
  return out;
}
