// DBDATE check.
#include "client/locale/dbdate.h"

#include "platform/alloc.h"

namespace {

// Owned here; null until a value is accepted, and replaced as a whole by the next accepted one.
DbdateFormat* recorded = nullptr;

bool is_one_of(char c, const char* set) {
  for (; *set; ++set)
    if (c == *set) return true;
  return false;
}

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Expects a zeroed *f: at most three letters are stored, so order stays terminated. "DMY4/C1"
// gives order "DMY", year_digits 4 and separator '/'.
int parse(const char* v, DbdateFormat* f) {
  int components = 0;
  bool era = false;
  size_t i = 0;
  while (components < 3 && v[i]) {
    char c = upper(v[i]);
    if (c == 'D' || c == 'M') {
      f->order[components++] = c;
      ++i;
    } else if (c == 'Y') {
      f->order[components++] = c;
      char next = v[++i];
      if (next == '2' || next == 'Y' || next == 'y' || next == '4') {
        f->year_digits = next == '4' ? 4 : 2;
        ++i;
      } else if (!era) {
        return DBDATE_REJECTED;
      }
    } else if (c == 'E' || c == 'G' || c == 'N') {
      era = true;
      // The era letter is no component, and i now rests on the Y, which the next pass reads. The
      // test skips upper(), so a small y is refused.
      if (v[++i] != 'Y') return DBDATE_REJECTED;
    } else {
      return DBDATE_REJECTED;
    }
  }
  if (is_one_of(v[i], ",-./0")) {
    f->separator = v[i] == '0' ? 0 : v[i];
    const char* after = v + i + 1;
    bool calendar = is_one_of(after[0], "CcJj") && (after[1] == '1' || after[1] == '2');
    if (*after && !calendar) return DBDATE_REJECTED;
  }
  return DBDATE_OK;
}

}  // namespace

int check_dbdate(const char* value) {
  if (!value) return DBDATE_OK;
  auto* f = static_cast<DbdateFormat*>(plat_calloc(1, sizeof(DbdateFormat)));
  if (!f) return DBDATE_NO_MEMORY;
  int r = parse(value, f);
  // Parsing into a fresh record leaves the recorded format untouched when the value is rejected.
  if (r != DBDATE_OK) {
    plat_free(f);
    return r;
  }
  plat_free(recorded);
  recorded = f;
  return DBDATE_OK;
}

const DbdateFormat* dbdate_format() { return recorded; }
