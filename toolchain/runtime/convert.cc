#include "convert.h"

#include <cctype>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <iterator>
#include <new>
#include <vector>

#include "sqlca_set.h"

namespace vexrt {
namespace {

// Rows with up to this many INTO variables are staged on the stack; wider
// ones in one buffer kept for the program's life, so no row allocates.
constexpr int kStagedOnStack = 16;
std::vector<Cell> g_wide_row;
constexpr long kNullIndicator = -1;

bool is_integer_type(int type) {
  return type == VEXRT_SHORT || type == VEXRT_INT || type == VEXRT_LONG || type == VEXRT_LONGLONG;
}

// A variable the library can use: a known type, an address, room for text.
bool usable(const vexrt_var& v) {
  if (!v.addr) return false;
  if (v.type == VEXRT_CHARS) return v.size > 0;
  return is_integer_type(v.type) || v.type == VEXRT_FLOAT || v.type == VEXRT_DOUBLE;
}

long read_indicator(const vexrt_var& v) {
  if (!v.ind) return 0;
  if (v.ind_type == VEXRT_IND_SHORT) return *static_cast<const short*>(v.ind);
  if (v.ind_type == VEXRT_IND_INT) return *static_cast<const int*>(v.ind);
  return 0;
}

void write_indicator(const vexrt_var& v, long value) {
  if (!v.ind) return;
  if (v.ind_type == VEXRT_IND_SHORT) {
    *static_cast<short*>(v.ind) = static_cast<short>(value > SHRT_MAX ? SHRT_MAX : value);
  } else if (v.ind_type == VEXRT_IND_INT) {
    *static_cast<int*>(v.ind) = static_cast<int>(value > INT_MAX ? INT_MAX : value);
  }
}

bool has_indicator(const vexrt_var& v) {
  return v.ind && (v.ind_type == VEXRT_IND_SHORT || v.ind_type == VEXRT_IND_INT);
}

std::int64_t read_integer(const vexrt_var& v) {
  switch (v.type) {
    case VEXRT_SHORT:
      return *static_cast<const short*>(v.addr);
    case VEXRT_INT:
      return *static_cast<const int*>(v.addr);
    case VEXRT_LONG:
      return *static_cast<const long*>(v.addr);
    default:
      return *static_cast<const long long*>(v.addr);
  }
}

// Text that is a number: blanks around it allowed, digits with an optional
// sign, fraction and exponent; nothing else (no hex, no inf or nan).
bool parse_number(const char* text, std::size_t len, bool* integral, std::int64_t* i, double* d) {
  const char* p = text;
  const char* end = text + len;
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  while (end > p && (end[-1] == ' ' || end[-1] == '\t')) --end;
  if (p < end && *p == '+') {
    ++p;
    if (p < end && *p == '-') return false;
  }
  if (p == end) return false;
  auto r = std::from_chars(p, end, *i);
  if (r.ec == std::errc() && r.ptr == end) {
    *integral = true;
    return true;
  }
  // Only plain decimal forms: from_chars would accept "inf" and "nan".
  for (const char* q = p; q < end; ++q)
    if (!(std::isdigit(static_cast<unsigned char>(*q)) || *q == '.' || *q == 'e' || *q == 'E' || *q == '-' ||
          *q == '+'))
      return false;
  auto rd = std::from_chars(p, end, *d);
  if (rd.ec != std::errc() || rd.ptr != end) return false;
  *integral = false;
  return true;
}

bool fits(const vexrt_var& v, std::int64_t x) {
  switch (v.type) {
    case VEXRT_SHORT:
      return x >= SHRT_MIN && x <= SHRT_MAX;
    case VEXRT_INT:
      return x >= INT_MIN && x <= INT_MAX;
    case VEXRT_LONG:
      return x >= LONG_MIN && x <= LONG_MAX;
    default:
      return true;
  }
}

// A floating-point value into an integer variable: the whole part, when it fits.
bool real_to_integer(const vexrt_var& v, double d, std::int64_t* x) {
  constexpr double kTwoTo63 = 9223372036854775808.0;
  if (!std::isfinite(d) || d >= kTwoTo63 || d < -kTwoTo63) return false;
  *x = static_cast<std::int64_t>(d);
  return fits(v, *x);
}

bool real_fits(const vexrt_var& v, double d) {
  return v.type != VEXRT_FLOAT || !std::isfinite(d) || std::fabs(d) <= FLT_MAX;
}

// For each variable type, the kinds of value it takes as they are: nothing to
// convert and nothing that can fail (a long takes a 64-bit integer only where
// it is that wide).
constexpr unsigned kind_bit(ValueKind k) { return 1u << static_cast<unsigned>(k); }
constexpr unsigned kTakenAsIs[] = {
    0,                                                                        // not a type
    0,                                                                        // VEXRT_SHORT
    0,                                                                        // VEXRT_INT
    sizeof(long) == sizeof(std::int64_t) ? kind_bit(ValueKind::integer) : 0,  // VEXRT_LONG
    kind_bit(ValueKind::integer),                                             // VEXRT_LONGLONG
    0,                                                                        // VEXRT_FLOAT
    kind_bit(ValueKind::real),                                                // VEXRT_DOUBLE
    kind_bit(ValueKind::text) | kind_bit(ValueKind::blob),                    // VEXRT_CHARS
};

// Whether every variable takes its column's value as it is (see kTakenAsIs).
bool row_taken_as_is(int n, const vexrt_var* out, const Cell* cells) {
  for (int i = 0; i < n; ++i) {
    const vexrt_var& v = out[i];
    auto type = static_cast<unsigned>(v.type);
    unsigned taken = type < std::size(kTakenAsIs) ? kTakenAsIs[type] : 0;
    if (!(taken & kind_bit(cells[i].kind)) || !v.addr || v.size <= 0) return false;
  }
  return true;
}

bool unusable(int col) {
  failf(VEXRT_E_CONVERSION, "host variable %d has no usable type or address", col + 1);
  return false;
}

bool too_big(int col) {
  failf(VEXRT_E_CONVERSION, "the value in column %d does not fit its host variable", col + 1);
  return false;
}

// A number (integral in c->i, else in c->d) into a number variable: leaves in
// c->i what an integer variable receives, in c->d what a floating-point one does.
bool stage_number(const vexrt_var& v, int col, bool integral, Cell* c) {
  switch (v.type) {
    case VEXRT_LONGLONG:
    case VEXRT_LONG:
    case VEXRT_INT:
    case VEXRT_SHORT:
      return (integral ? fits(v, c->i) : real_to_integer(v, c->d, &c->i)) || too_big(col);
    case VEXRT_FLOAT:
    case VEXRT_DOUBLE:
      if (integral) c->d = static_cast<double>(c->i);
      return real_fits(v, c->d) || too_big(col);
    default:
      return unusable(col);
  }
}

// Checks that column col's value can go into v and puts it in the form v
// receives (see stage_number; text and blobs stay bytes for a char[N]). Only
// what can fail is done here, before any variable is touched; false (sqlca
// set) when the value cannot be stored.
bool stage(Statement& stmt, int col, const vexrt_var& v, int flags, Cell* c) {
  if (!v.addr) return unusable(col);
  if (v.type == VEXRT_CHARS) {
    if (v.size <= 0) return unusable(col);
    // Numbers are read as the database writes them; text and blobs as they are.
    if (c->kind == ValueKind::integer || c->kind == ValueKind::real) c->text = stmt.column_text(col, &c->len);
  }
  switch (c->kind) {
    case ValueKind::integer:
      // The common pairs first: nothing to convert, nothing that can fail.
      if (v.type == VEXRT_LONGLONG || (v.type == VEXRT_LONG && sizeof(long) == sizeof(std::int64_t)) ||
          v.type == VEXRT_CHARS)
        return true;
      return stage_number(v, col, true, c);
    case ValueKind::real:
      if (v.type == VEXRT_DOUBLE || v.type == VEXRT_CHARS) return true;
      return stage_number(v, col, false, c);
    case ValueKind::text: {
      if (v.type == VEXRT_CHARS) return true;
      bool integral = false;
      if (usable(v) && !parse_number(c->text, c->len, &integral, &c->i, &c->d)) {
        failf(VEXRT_E_CONVERSION, "the text in column %d is not a number", col + 1);
        return false;
      }
      return stage_number(v, col, integral, c);
    }
    case ValueKind::blob:
      if (v.type == VEXRT_CHARS) return true;
      if (!usable(v)) return unusable(col);
      failf(VEXRT_E_CONVERSION, "the value in column %d is not a number", col + 1);
      return false;
    case ValueKind::null:
      if (!usable(v)) return unusable(col);
      if (!has_indicator(v) && (flags & VEXRT_ICHECK)) {
        failf(VEXRT_E_NULL_NO_IND, "NULL in column %d read into a host variable without an indicator",
              col + 1);
        return false;
      }
      return true;
  }
  return unusable(col);
}

void store_integer(const vexrt_var& v, std::int64_t x) {
  switch (v.type) {
    case VEXRT_SHORT:
      *static_cast<short*>(v.addr) = static_cast<short>(x);
      break;
    case VEXRT_INT:
      *static_cast<int*>(v.addr) = static_cast<int>(x);
      break;
    case VEXRT_LONG:
      *static_cast<long*>(v.addr) = static_cast<long>(x);
      break;
    default:
      *static_cast<long long*>(v.addr) = static_cast<long long>(x);
  }
}

// A NULL without an indicator: the variable becomes zero or empty text.
void store_zero(const vexrt_var& v) {
  if (v.type == VEXRT_CHARS) {
    static_cast<char*>(v.addr)[0] = '\0';
  } else if (v.type == VEXRT_FLOAT) {
    *static_cast<float*>(v.addr) = 0;
  } else if (v.type == VEXRT_DOUBLE) {
    *static_cast<double*>(v.addr) = 0;
  } else {
    store_integer(v, 0);
  }
}

// Copies text into a char[N] variable, cut to N-1 bytes; the full length when cut, else 0.
long store_text(const vexrt_var& v, const Cell& s) {
  std::size_t room = static_cast<std::size_t>(v.size) - 1;
  std::size_t n = s.len;
  long indicator = 0;
  if (n > room) {
    n = room;
    indicator = s.len > static_cast<std::size_t>(LONG_MAX) ? LONG_MAX : static_cast<long>(s.len);
    warn_truncated();
  }
  char* dest = static_cast<char*>(v.addr);
  if (n) std::memcpy(dest, s.text, n);
  dest[n] = '\0';
  return indicator;
}

// Stores a staged value (see stage) into v.
void store(const vexrt_var& v, const Cell& s) {
  if (s.kind == ValueKind::null) {
    if (has_indicator(v)) {
      write_indicator(v, kNullIndicator);  // the variable keeps its value
    } else {
      store_zero(v);
    }
    return;
  }
  long indicator = 0;
  switch (v.type) {
    case VEXRT_CHARS:
      indicator = store_text(v, s);
      break;
    case VEXRT_FLOAT:
      *static_cast<float*>(v.addr) = static_cast<float>(s.d);
      break;
    case VEXRT_DOUBLE:
      *static_cast<double*>(v.addr) = s.d;
      break;
    default:
      store_integer(v, s.i);
  }
  if (v.ind) write_indicator(v, indicator);
}

// Stores a value v takes as it is (see kTakenAsIs): a 64-bit integer, a double or bytes.
inline void store_as_is(const vexrt_var& v, const Cell& c) {
  long indicator = 0;
  if (c.kind == ValueKind::integer) {
    std::memcpy(v.addr, &c.i, sizeof c.i);
  } else if (c.kind == ValueKind::real) {
    std::memcpy(v.addr, &c.d, sizeof c.d);
  } else {
    indicator = store_text(v, c);
  }
  if (v.ind) write_indicator(v, indicator);
}

}  // namespace

long bind_inputs(Connection& conn, Statement& stmt, int nin, const vexrt_var* in, bool copy) {
  int count = stmt.parameter_count();
  for (int i = 0; i < nin; ++i) {
    const vexrt_var& v = in[i];
    int at = i + 1;
    if (!usable(v)) return failf(VEXRT_E_CONVERSION, "host variable %d has no usable type or address", at);
    bool ok;
    if (read_indicator(v) < 0) {
      ok = stmt.bind_null(at);
    } else if (is_integer_type(v.type)) {
      ok = stmt.bind_int(at, read_integer(v));
    } else if (v.type == VEXRT_FLOAT) {
      ok = stmt.bind_real(at, *static_cast<const float*>(v.addr));
    } else if (v.type == VEXRT_DOUBLE) {
      ok = stmt.bind_real(at, *static_cast<const double*>(v.addr));
    } else {
      const char* text = static_cast<const char*>(v.addr);
      const void* nul = std::memchr(text, '\0', static_cast<std::size_t>(v.size));
      std::size_t len = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - text)
                            : static_cast<std::size_t>(v.size);
      ok = stmt.bind_text(at, text, len, copy);
    }
    if (!ok) return fail(VEXRT_E_DATABASE, conn.last_error_message(), conn.last_error_code());
  }
  // A cached statement keeps its bindings between runs: parameters left
  // without a variable read NULL, not the previous run's value.
  for (int at = nin + 1; at <= count; ++at) stmt.bind_null(at);
  return 0;
}

namespace {

// Room for staging a row of n values: on the stack (local) up to kStagedOnStack, else the
// buffer kept for the program; null (sqlca set) when that cannot grow.
Cell* row_cells(int n, Cell* local) {
  if (n <= kStagedOnStack) return local;
  try {
    if (g_wide_row.size() < static_cast<std::size_t>(n)) g_wide_row.resize(static_cast<std::size_t>(n));
  } catch (const std::bad_alloc&) {
    fail(VEXRT_E_NO_MEMORY, "out of memory");
    return nullptr;
  }
  return g_wide_row.data();
}

// Stores a row read into cells; as_is: every value is one its variable takes as it is, so
// nothing needs staging.
long store_cells(Statement& stmt, Cell* cells, int nout, const vexrt_var* out, int flags, bool as_is) {
  if (as_is) {
    for (int i = 0; i < nout; ++i) store_as_is(out[i], cells[i]);
    return 0;
  }
  for (int i = 0; i < nout; ++i)
    if (!stage(stmt, i, out[i], flags, &cells[i])) return sqlca.sqlcode;
  for (int i = 0; i < nout; ++i) store(out[i], cells[i]);
  return 0;
}

}  // namespace

long store_row(Statement& stmt, int columns, int nout, const vexrt_var* out, int flags) {
  if (nout > columns) return failf(VEXRT_E_CONVERSION, "%d host variables for %d columns", nout, columns);
  Cell local[kStagedOnStack];
  Cell* cells = row_cells(nout, local);
  if (!cells) return sqlca.sqlcode;
  stmt.read_row(nout, cells);
  // A row whose every value the variable takes as it is needs no staging.
  return store_cells(stmt, cells, nout, out, flags, row_taken_as_is(nout, out, cells));
}

}  // namespace vexrt
