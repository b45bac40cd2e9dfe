// The settings-file text format, shared by every platform's store.
#include "platform/userstore.h"
#include "platform/ascii.h"

#include <cstring>

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Splits one line (without its LF) into name and value; false for a line
// that holds no setting.
bool split_line(const char* line, std::size_t len, std::size_t* name_at, std::size_t* name_len,
                std::size_t* value_at, std::size_t* value_len) {
  std::size_t i = 0;
  while (i < len && is_blank(line[i])) ++i;
  // A line starting with CR after its blanks counts as blank, which covers empty lines of a CRLF
  // file.
  if (i == len || line[i] == '#' || line[i] == '\r') return false;
  const void* eq = std::memchr(line + i, '=', len - i);
  if (!eq) return false;
  std::size_t e = static_cast<std::size_t>(static_cast<const char*>(eq) - line);
  // Trims blanks before the '=' from the end: in "  DBLANG \t=en" i is 2 and '=' is at 10, so n
  // goes from 10 to 8 and the name has 6 characters.
  std::size_t n = e;
  while (n > i && is_blank(line[n - 1])) --n;
  // A name holding a zero byte would read as a shorter, possibly known, name.
  if (n == i || std::memchr(line + i, '\0', n - i)) return false;
  std::size_t v = e + 1, vl = len - v;
  // Drops one CR at most; for "B=2\r" the value length goes from 2 to 1.
  if (vl > 0 && line[v + vl - 1] == '\r') --vl;
  *name_at = i;
  *name_len = n - i;
  *value_at = v;
  *value_len = vl;
  return true;
}

}  // namespace

void plat_store_parse(const char* text, std::size_t length, std::vector<PlatStoreEntry>* out) {
  if (!text || !out) return;
  std::size_t pos = 0;
  while (pos < length) {
    const void* nl = std::memchr(text + pos, '\n', length - pos);
    std::size_t end = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - text) : length;
    std::size_t na, nl_, va, vl;
    if (split_line(text + pos, end - pos, &na, &nl_, &va, &vl))
      out->push_back({std::string(text + pos + na, nl_), std::string(text + pos + va, vl)});
    // Steps over the line feed. Without one, end equals length and the loop stops; a final line
    // feed makes no extra empty line.
    pos = end + 1;
  }
}

std::string plat_store_edit(const std::string& text, const char* name, const char* value) {
  std::string result;
  bool placed = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::size_t na, nl, va, vl;
    // split_line decides here as in plat_store_parse, so a commented-out setting never matches and
    // is copied unchanged.
    bool names_it = split_line(text.data() + pos, end - pos, &na, &nl, &va, &vl) &&
                    ascii_equal_nocase(text.data() + pos + na, nl, name, std::strlen(name));
    // A naming line that fails both branches is dropped: every one when value is null, else those
    // after the first.
    if (!names_it) {
      result.append(text, pos, end - pos);
      result += '\n';
    } else if (value && !placed) {
      result.append(name).append("=").append(value).append("\n");
      placed = true;
    }
    pos = end + 1;
  }
  if (value && !placed) result.append(name).append("=").append(value).append("\n");
  return result;
}
