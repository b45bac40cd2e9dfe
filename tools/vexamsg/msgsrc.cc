// Message file sources and the .vxm binary format.
#include "tools/vexamsg/msgsrc.h"

#include <algorithm>
#include <cstdio>

namespace {

bool fail(MsgError* error, int line, std::string what) {
  if (error) {
    error->line = line;
    error->what = std::move(what);
  }
  return false;
}

// Carriage return counts as a blank because lines are split at '\n' alone, so a CRLF source leaves
// a '\r' at the end of each line.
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
    // Checking after each digit keeps value small enough that the next multiplication cannot
    // overflow 64 bits, however many digits follow. 2147483648 itself must pass here because it is
    // the magnitude of INT32_MIN; without a minus sign it is refused once the sign has been
    // applied.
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
      case 'n':
        text += '\n';
        break;
      case 't':
        text += '\t';
        break;
      case 'r':
        text += '\r';
        break;
      case '\\':
        text += '\\';
        break;
      case '"':
        text += '"';
        break;
      // Takes at most two hex digits, so \x41 gives 4 * 16 + 1 = 65 ('A'), while \x7G gives byte 7
      // and leaves the G as ordinary text.
      case 'x': {
        int digits = 0, byte = 0;
        while (digits < 2 && i < s.size() && hex_value(s[i]) >= 0)
          byte = byte * 16 + hex_value(s[i++]), ++digits;
        if (digits == 0) return fail(error, line, "\\x needs a hex digit");
        text += static_cast<char>(byte);
        break;
      }
      default:
        // The first octal digit is already in e, so up to two more follow: \101 becomes 1, 8, then
        // 65 ('A'). Three digits can reach 511, hence the check against 255.
        if (e >= '0' && e <= '7') {
          int byte = e - '0', digits = 1;
          while (digits < 3 && i < s.size() && s[i] >= '0' && s[i] <= '7')
            byte = byte * 8 + (s[i++] - '0'), ++digits;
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
  // The limit applies to the decoded bytes, so an escape such as \x41 counts as one byte and not
  // four.
  if (text.size() > static_cast<size_t>(VXM_MAX_TEXT))
    return fail(error, line, "text longer than 32767 bytes");
  // The entry is filled in only after the whole line has passed, and the range checks above make
  // the narrowing to 32 bits lossless.
  entry->number = static_cast<int32_t>(value);
  entry->text = std::move(text);
  entry->line = line;
  return true;
}

void append16(std::string* b, uint32_t v) {
  unsigned char bytes[2];
  vxm_put16(bytes, v);
  b->append(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// Does no bounds check: callers must compare the size of b with the bytes they are about to decode
// first.
const unsigned char* at_byte(std::string_view b, size_t at) {
  return reinterpret_cast<const unsigned char*>(b.data()) + at;
}

}  // namespace

bool parse_msg_source(std::string_view source, std::vector<MsgEntry>* entries, MsgError* error) {
  entries->clear();
  int line = 0;
  size_t pos = 0;
  while (pos < source.size()) {
    size_t end = source.find('\n', pos);
    if (end == std::string_view::npos) end = source.size();
    std::string_view s = source.substr(pos, end - pos);
    // Steps over the newline. For a last line without one, pos ends up beyond the source size,
    // which ends the loop.
    pos = end + 1;
    ++line;
    size_t first = 0;
    while (first < s.size() && is_blank(s[first])) ++first;
    // Blanks go before the test for '#', so an indented comment is skipped too, and a line holding
    // just "\r" counts as blank.
    s.remove_prefix(first);
    if (s.empty() || s[0] == '#') continue;
    MsgEntry entry;
    // Entries parsed before the faulty line stay in the vector when this fails.
    if (!parse_line(s, line, &entry, error)) return false;
    entries->push_back(std::move(entry));
  }
  return true;
}

bool build_vxm(std::vector<MsgEntry> entries, std::string* bytes, MsgError* error) {
  // The count goes into a 16-bit field that read_vxm takes as signed, so a larger one would read
  // back as negative.
  if (entries.size() > static_cast<size_t>(VXM_MAX_COUNT)) return fail(error, 0, "more than 32767 messages");
  std::stable_sort(entries.begin(), entries.end(),
                   [](const MsgEntry& a, const MsgEntry& b) { return a.number < b.number; });
  bool is_long = false;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i > 0 && entries[i].number == entries[i - 1].number)
      return fail(error, entries[i].line,
                  "duplicate message number " + std::to_string(entries[i].number) + " (first on line " +
                      std::to_string(entries[i - 1].line) + ")");
    if (entries[i].text.size() > static_cast<size_t>(VXM_MAX_TEXT))
      return fail(error, entries[i].line, "text longer than 32767 bytes");
    // A single number outside 16 bits switches the whole file to long records, since one record
    // size serves the entire index.
    if (entries[i].number < INT16_MIN || entries[i].number > INT16_MAX) is_long = true;
  }
  const int record = is_long ? VXM_LONG_RECORD : VXM_SHORT_RECORD;
  // Texts start right after the index: three short records of 8 bytes put the first one at 4 + 3 *
  // 8 = 28.
  uint64_t offset = VXM_HEADER_SIZE + static_cast<uint64_t>(record) * entries.size();
  bytes->clear();
  append16(bytes, is_long ? VXM_MAGIC_LONG : VXM_MAGIC_SHORT);
  append16(bytes, static_cast<uint32_t>(entries.size()));
  for (const MsgEntry& e : entries) {
    // Offsets are stored in 32 bits; summing in 64 bits lets this check see the overflow before
    // the cast below would cut it off.
    if (offset + e.text.size() > UINT32_MAX) return fail(error, e.line, "message file larger than 4 GB");
    unsigned char r[VXM_LONG_RECORD];
    vxm_encode_record(r, record,
                      {e.number, static_cast<int32_t>(e.text.size()), static_cast<uint32_t>(offset)});
    bytes->append(reinterpret_cast<const char*>(r), static_cast<size_t>(record));
    offset += e.text.size();
  }
  // Must run in the same order as the loop above, because each stored offset assumes that the
  // texts of all earlier records come before it.
  for (const MsgEntry& e : entries) bytes->append(e.text);
  return true;
}

bool read_vxm(std::string_view bytes, std::vector<MsgEntry>* entries, MsgError* error) {
  entries->clear();
  if (bytes.size() < VXM_HEADER_SIZE) return fail(error, 0, "file shorter than its 4-byte header");
  const int record = vxm_record_size(vxm_get16(at_byte(bytes, 0)));
  if (record == 0) return fail(error, 0, "bad magic number");
  // The cast to int16_t brings out the sign: stored bytes 80 00 become -32768 and are refused, not
  // taken as 32768.
  int32_t count = static_cast<int16_t>(vxm_get16(at_byte(bytes, 2)));
  if (count < 0) return fail(error, 0, "negative record count");
  // Has to come before the loop, which decodes records without further bounds checks. A count of 4
  // in a 24-byte short file needs 4 + 4 * 8 = 36 bytes and fails.
  if (VXM_HEADER_SIZE + static_cast<size_t>(record) * static_cast<size_t>(count) > bytes.size())
    return fail(error, 0, "record count " + std::to_string(count) + " runs past the end of the file");
  for (int32_t i = 0; i < count; ++i) {
    const VxmRecord r = vxm_decode_record(
        at_byte(bytes, VXM_HEADER_SIZE + static_cast<size_t>(record) * static_cast<size_t>(i)), record);
    MsgEntry e;
    e.number = r.number;
    const int32_t length = r.length;
    const uint32_t offset = r.offset;
    std::string where = "record " + std::to_string(i) + " (message " + std::to_string(e.number) + ")";
    // Strict order also rules out duplicates. The first record has no predecessor to compare with.
    if (!entries->empty() && e.number <= entries->back().number)
      return fail(error, 0, where + ": numbers not strictly ascending");
    if (length < 0) return fail(error, 0, where + ": negative text length");
    // Added in 64 bits so that an offset near 4 GB plus a length cannot wrap round to a small,
    // seemingly valid end.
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
        case '\n':
          out += "\\n";
          break;
        case '\t':
          out += "\\t";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\\':
          out += "\\\\";
          break;
        case '"':
          out += "\\\"";
          break;
        default:
          // The unsigned copy matters where char is signed: byte 0xFF would otherwise compare as
          // -1 and print as a long octal number. Three digits are written even for small values,
          // so byte 1 followed by the character '1' becomes \0011 and is not read back as \11.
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
