// The run-time library through its C interface, as generated code calls it.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <new>
#include <string>

#include "vexrt.h"

// Allocations can be made to fail, to see the library answer instead of
// letting the exception unwind into its (C) caller.
namespace {
// While this is true, both operator new forms below fail for the whole test process, gtest
// included. Code between setting and clearing it must therefore be nothing but the library call
// under test. SQLite allocates with malloc by default, so its own memory is not affected.
bool g_fail_new = false;
}

// The replacements pair malloc with free on purpose.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

// malloc(0) may return null, which would look like exhausted memory here, so a request for zero
// bytes asks for one.
void* operator new(std::size_t n) {
  void* p = g_fail_new ? nullptr : std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  return p;
}
// The nothrow form must report failure by returning null, since an exception leaving a noexcept
// function would terminate the program.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  return g_fail_new ? nullptr : std::malloc(n ? n : 1);
}
// Memory from the replaced operator new comes from malloc, so each form of delete must hand it to
// free. The standard array forms forward to these.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// Sites live as long as the program, like the static ones of generated code.
std::map<std::string, vexrt_site> g_sites;

// Equal SQL text yields the same site, so repeated calls exercise the library's cached statement.
// The map owns the text and its nodes never move, so both the returned pointer and sql stay valid
// after the caller's string is gone.
vexrt_site* site(const char* sql) {
  auto it = g_sites.try_emplace(sql).first;
  it->second.sql = it->first.c_str();
  return &it->second;
}

// The type tag is chosen at compile time. Anything not listed falls through to VEXRT_DOUBLE, so a
// further host type needs its own line before the last return.
template <typename T>
constexpr int type_of() {
  if constexpr (std::is_same_v<T, short>) return VEXRT_SHORT;
  if constexpr (std::is_same_v<T, int>) return VEXRT_INT;
  if constexpr (std::is_same_v<T, long>) return VEXRT_LONG;
  if constexpr (std::is_same_v<T, long long>) return VEXRT_LONGLONG;
  if constexpr (std::is_same_v<T, float>) return VEXRT_FLOAT;
  return VEXRT_DOUBLE;
}

// The descriptor holds the addresses of x and ind, not their values, so both must outlive every
// call that uses it. Without an indicator the kind is VEXRT_IND_NONE and the pointer is null.
template <typename T>
vexrt_var var(T& x, short* ind = nullptr) {
  return {type_of<T>(), &x, static_cast<long>(sizeof x), ind ? VEXRT_IND_SHORT : VEXRT_IND_NONE, ind};
}
// For a char array this overload is the more specialized and wins over the one above. The size
// passed is the whole array, so char[8] leaves room for seven characters and the terminator.
template <std::size_t N>
vexrt_var var(char (&x)[N], short* ind = nullptr) {
  return {VEXRT_CHARS, x, static_cast<long>(N), ind ? VEXRT_IND_SHORT : VEXRT_IND_NONE, ind};
}

using Vars = std::initializer_list<vexrt_var>;

// The arrays behind in and out are temporaries of the caller's full expression. They live until
// this call returns, which is long enough because the library gets them only for the duration of
// vexrt_exec.
long exec(const char* sql, Vars in = {}, Vars out = {}, int flags = 0) {
  return vexrt_exec(site(sql), static_cast<int>(in.size()), in.begin(), static_cast<int>(out.size()),
                    out.begin(), flags);
}
// The site comes from the SQL text, so opening a cursor again with the same query passes the same
// site.
long open_cursor(const char* cursor, const char* sql, Vars in = {}) {
  return vexrt_open(cursor, site(sql), static_cast<int>(in.size()), in.begin(), 0);
}
long fetch(const char* cursor, Vars out, int flags = 0) {
  return vexrt_fetch(cursor, static_cast<int>(out.size()), out.begin(), flags);
}
// Returns -1 for any failure, so a missing table cannot be mistaken for an empty one. The table
// name is pasted in because SQL parameters stand for values, not identifiers. The query runs on
// the current connection and overwrites sqlca, so check sqlca before calling this.
long count_rows(const char* table) {
  long n = -1;
  std::string sql = std::string("SELECT count(*) FROM ") + table;
  return exec(sql.c_str(), {}, {var(n)}) == 0 ? n : -1;
}

// A scratch directory removed after the test.
struct TempDir {
  std::filesystem::path path;
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vexrt-XXXXXX").string();
    // mkdtemp replaces the X characters in place and creates the directory, which is why it needs
    // the writable buffer of pattern.
    path = mkdtemp(pattern.data());
  }
  // A TempDir local to a test body is destroyed before TearDown closes the connections. POSIX lets
  // files that are still open be removed, so this order works.
  ~TempDir() { std::filesystem::remove_all(path); }
  std::string file(const char* name) const { return (path / name).string(); }
};

// Each test starts with a fresh in-memory database on the current connection "main", holding an
// empty table t. The sites in g_sites outlive the fixture, so SQL text repeated in a later test
// meets a new connection under the same name.
class Runtime : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(vexrt_connect(":memory:", "main"), 0);
    ASSERT_EQ(exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, n INTEGER, x REAL)"), 0);
  }
  // Closing every connection frees the names, so the next SetUp can connect as "main" again.
  void TearDown() override { vexrt_disconnect(VEXRT_DISCONNECT_ALL, nullptr); }
  // Writes rows 1 to rows, where row 2 is (2, "row2", 2) and x stays NULL. The ids are explicit
  // primary keys, so t must not already hold them. A failed ASSERT leaves only this function; the
  // calling test goes on.
  void fill(int rows) {
    for (int i = 1; i <= rows; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "row%d", i);
      ASSERT_EQ(exec("INSERT INTO t (id, name, n) VALUES (?, ?, ?)", {var(i), var(name), var(i)}), 0);
    }
  }
};

TEST_F(Runtime, ConnectionsFollowTheCurrentConnectionRules) {
  ASSERT_EQ(vexrt_connect(":memory:", "second"), 0);
  // The new connection is current: t lives only on the first.
  EXPECT_EQ(exec("SELECT count(*) FROM t"), VEXRT_E_DATABASE);
  // A name already in use is refused, even though "main" is not the current connection at this
  // point.
  EXPECT_EQ(vexrt_connect(":memory:", "main"), VEXRT_E_CONNECTION_NAME);
  EXPECT_EQ(vexrt_set_connection("nope"), VEXRT_E_NO_CONNECTION);
  EXPECT_EQ(vexrt_set_connection("main"), 0);
  EXPECT_EQ(count_rows("t"), 0);
  // Disconnecting another connection leaves the current one current.
  ASSERT_EQ(vexrt_connect(":memory:", "third"), 0);
  // Connecting "third" made it current, so "main" has to be selected again before another
  // connection is closed.
  ASSERT_EQ(vexrt_set_connection("main"), 0);
  EXPECT_EQ(vexrt_disconnect(VEXRT_DISCONNECT_NAMED, "second"), 0);
  EXPECT_EQ(count_rows("t"), 0);
  EXPECT_EQ(vexrt_disconnect(VEXRT_DISCONNECT_NAMED, "second"), VEXRT_E_NO_CONNECTION);
  // After DISCONNECT CURRENT the most recently opened remaining one is current.
  EXPECT_EQ(vexrt_disconnect(VEXRT_DISCONNECT_CURRENT, nullptr), 0);
  EXPECT_EQ(exec("CREATE TABLE only_third (a)"), 0);
  // This closes the last connection, "third". From here on there is no current one, so statements
  // and DISCONNECT CURRENT fail, while DISCONNECT ALL with nothing to close still returns 0.
  EXPECT_EQ(vexrt_disconnect(VEXRT_DISCONNECT_CURRENT, nullptr), 0);
  EXPECT_EQ(exec("SELECT 1"), VEXRT_E_NO_CONNECTION);
  EXPECT_STREQ(sqlca.sqlerrm, "no current connection");
  EXPECT_EQ(vexrt_disconnect(VEXRT_DISCONNECT_CURRENT, nullptr), VEXRT_E_NO_CONNECTION);
  EXPECT_EQ(vexrt_disconnect(VEXRT_DISCONNECT_ALL, nullptr), 0);
}

TEST_F(Runtime, OneSiteRunsOnEachConnectionItIsUsedOn) {
  // The site's statement is cached per connection: switching connections,
  // or reconnecting under the same name, must not reuse the other's.
  ASSERT_EQ(vexrt_connect(":memory:", "other"), 0);
  ASSERT_EQ(exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, n INTEGER, x REAL)"), 0);
  for (int i = 0; i < 6; ++i) {
    // Even i go to "other" and odd i to "main", so each gets three rows. The last pass is i = 5,
    // which leaves "main" current for the count below.
    ASSERT_EQ(vexrt_set_connection(i % 2 ? "main" : "other"), 0);
    ASSERT_EQ(exec("INSERT INTO t (n) VALUES (?)", {var(i)}), 0);
  }
  EXPECT_EQ(count_rows("t"), 3);
  ASSERT_EQ(vexrt_disconnect(VEXRT_DISCONNECT_NAMED, "other"), 0);
  ASSERT_EQ(vexrt_connect(":memory:", "other"), 0);
  // The reconnected "other" is a new, empty in-memory database, so this INSERT has to be prepared
  // afresh and fails on the missing table. SQLCODE is only a convenient variable to bind; its
  // value plays no part.
  EXPECT_EQ(exec("INSERT INTO t (n) VALUES (?)", {var(SQLCODE)}), VEXRT_E_DATABASE);
  EXPECT_STREQ(sqlca.sqlerrm, "no such table: t");
}

TEST_F(Runtime, EveryHostTypeRoundTrips) {
  // The float and double values, 1.5 and -2.25, are exact in binary, so plain equality holds after
  // the round trip.
  short s = -12345, s2 = 0;
  int i = 2000000000, i2 = 0;
  long l = -7, l2 = 0;
  long long ll = 9000000000000000000LL, ll2 = 0;
  float f = 1.5f, f2 = 0;
  double d = -2.25, d2 = 0;
  char text[32] = "O'Brien; DROP TABLE t; --", text2[32] = "";
  // Columns declared without a type make SQLite keep each value in the kind it was bound with, so
  // no column affinity hides a wrong binding.
  ASSERT_EQ(exec("CREATE TABLE all_types (s, i, l, ll, f, d, c)"), 0);
  ASSERT_EQ(exec("INSERT INTO all_types VALUES (?, ?, ?, ?, ?, ?, ?)",
                 {var(s), var(i), var(l), var(ll), var(f), var(d), var(text)}),
            0);
  EXPECT_EQ(sqlca.sqlerrd[2], 1);
  ASSERT_EQ(exec("SELECT s, i, l, ll, f, d, c FROM all_types", {},
                 {var(s2), var(i2), var(l2), var(ll2), var(f2), var(d2), var(text2)}),
            0);
  EXPECT_EQ(s2, s);
  EXPECT_EQ(i2, i);
  EXPECT_EQ(l2, l);
  EXPECT_EQ(ll2, ll);
  EXPECT_EQ(f2, f);
  EXPECT_EQ(d2, d);
  EXPECT_STREQ(text2, text);  // bound as a value, never pasted into the SQL
  // A result of 0 rather than -1 shows that t still exists, so the DROP TABLE inside the text was
  // never run.
  EXPECT_EQ(count_rows("t"), 0);
}

TEST_F(Runtime, NegativeIndicatorBindsNull) {
  int n = 5;
  // A negative indicator overrides the variable, so the 5 in n is ignored and NULL is stored.
  short ind = -1;
  ASSERT_EQ(exec("INSERT INTO t (n) VALUES (?)", {var(n, &ind)}), 0);
  long nulls = 0;
  ASSERT_EQ(exec("SELECT count(*) FROM t WHERE n IS NULL", {}, {var(nulls)}), 0);
  EXPECT_EQ(nulls, 1);
}

TEST_F(Runtime, SingletonSelectCountsItsRows) {
  fill(2);
  char name[16] = "unchanged";
  int id = 1;
  EXPECT_EQ(exec("SELECT name FROM t WHERE id = ?", {var(id)}, {var(name)}), 0);
  EXPECT_STREQ(name, "row1");
  EXPECT_EQ(sqlca.sqlerrd[2], 1);
  // The first SELECT stored "row1", so the marker is put back to show that a SELECT finding
  // nothing leaves the variable alone.
  std::strcpy(name, "unchanged");
  id = 9;
  EXPECT_EQ(exec("SELECT name FROM t WHERE id = ?", {var(id)}, {var(name)}), VEXRT_NOT_FOUND);
  EXPECT_STREQ(name, "unchanged");
  EXPECT_EQ(sqlca.sqlerrd[2], 0);
  // Several rows: an error, with the first row stored.
  EXPECT_EQ(exec("SELECT name FROM t ORDER BY id", {}, {var(name)}), VEXRT_E_MANY_ROWS);
  EXPECT_STREQ(name, "row1");
}

// One value read into one variable.
struct ConversionCase {
  const char* what;
  // Placed after SELECT as it stands, so text needs its own SQL quotes.
  const char* value;  // an SQL expression
  int type;
  // Whether the indicator is handed to the library. When it is not, ind_after has to be 5, the
  // starting value.
  bool indicator;
  int flags;
  // The code that vexrt_exec is expected to return.
  long code;
  const char* stored;  // the variable afterwards, printed; "" for chars means empty
  short ind_after;
  // True when both sqlwarn[0] and sqlwarn[1] are expected to be 'W', which in these cases goes
  // with text that was cut.
  bool warned;
};

// Turns the variable into text so that one table column can hold the expected result for every
// type. Types without a case are read as a terminated char buffer, so a numeric type new to the
// table needs a case here. With %g, 77.0 prints as "77" and 2.5 as "2.5".
std::string printed(int type, const void* v) {
  char buf[64];
  switch (type) {
    case VEXRT_SHORT:
      std::snprintf(buf, sizeof buf, "%d", *static_cast<const short*>(v));
      break;
    case VEXRT_INT:
      std::snprintf(buf, sizeof buf, "%d", *static_cast<const int*>(v));
      break;
    case VEXRT_DOUBLE:
      std::snprintf(buf, sizeof buf, "%g", *static_cast<const double*>(v));
      break;
    default:
      return static_cast<const char*>(v);
  }
  return buf;
}

// Conversions to int drop the fraction towards zero: 2.5 gives 2 and -3.7 gives -3. An
// unconvertible value, such as 70000 for a short that ends at 32767, leaves both variable and
// indicator as they were.
TEST_F(Runtime, ValuesConvertIntoHostVariables) {
  // The variable starts as 77 (or the text "seven"), the indicator as 5.
  const ConversionCase cases[] = {
      // clang-format off
      {"NULL with indicator", "NULL", VEXRT_INT, true, 0, 0, "77", -1, false},
      {"NULL without indicator zeroes", "NULL", VEXRT_INT, false, 0, 0, "0", 5, false},
      {"NULL into text empties", "NULL", VEXRT_CHARS, false, 0, 0, "", 5, false},
      // clang-format on
      {"NULL without indicator, icheck", "NULL", VEXRT_INT, false, VEXRT_ICHECK, VEXRT_E_NULL_NO_IND, "77", 5,
       false},
      // clang-format off
      {"NULL with indicator, icheck", "NULL", VEXRT_DOUBLE, true, VEXRT_ICHECK, 0, "77", -1, false},
      {"value sets indicator 0", "3", VEXRT_SHORT, true, 0, 0, "3", 0, false},
      {"text cut, full length", "'abcdefghij'", VEXRT_CHARS, true, 0, 0, "abcdefg", 10, true},
      {"text that fits exactly", "'abcdefg'", VEXRT_CHARS, true, 0, 0, "abcdefg", 0, false},
      {"number into text", "42", VEXRT_CHARS, false, 0, 0, "42", 5, false},
      {"text integer into int", "' 42 '", VEXRT_INT, false, 0, 0, "42", 5, false},
      {"text decimal into double", "'2.5'", VEXRT_DOUBLE, false, 0, 0, "2.5", 5, false},
      {"text decimal into int", "'2.5'", VEXRT_INT, false, 0, 0, "2", 5, false},
      {"real into int", "-3.7", VEXRT_INT, false, 0, 0, "-3", 5, false},
      {"text not a number", "'abc'", VEXRT_INT, true, 0, VEXRT_E_CONVERSION, "77", 5, false},
      {"text inf is not a number", "'inf'", VEXRT_DOUBLE, false, 0, VEXRT_E_CONVERSION, "77", 5, false},
      {"too big for short", "70000", VEXRT_SHORT, false, 0, VEXRT_E_CONVERSION, "77", 5, false},
      {"blob into int", "x'01'", VEXRT_INT, false, 0, VEXRT_E_CONVERSION, "77", 5, false},
      // clang-format on
  };
  for (const ConversionCase& c : cases) {
    SCOPED_TRACE(c.what);
    short s = 77;
    int i = 77;
    double d = 77;
    // Eight bytes hold seven characters and the terminator. 'abcdefghij' is therefore cut to
    // "abcdefg", with its full length 10 in the indicator, while 'abcdefg' just fits and gives 0.
    char text[8] = "seven";
    short ind = 5;
    // The address and size are picked by the same tests on the type, with text as the last choice
    // in both. A new type must be added to the two chains together.
    void* addr = c.type == VEXRT_SHORT    ? static_cast<void*>(&s)
                 : c.type == VEXRT_INT    ? static_cast<void*>(&i)
                 : c.type == VEXRT_DOUBLE ? static_cast<void*>(&d)
                                          : static_cast<void*>(text);
    long size = c.type == VEXRT_SHORT    ? sizeof s
                : c.type == VEXRT_INT    ? sizeof i
                : c.type == VEXRT_DOUBLE ? sizeof d
                                         : sizeof text;
    // Built by hand because the type is only known at run time here, while var() picks it from the
    // C++ type.
    vexrt_var v = {c.type, addr, size, c.indicator ? VEXRT_IND_SHORT : VEXRT_IND_NONE,
                   c.indicator ? &ind : nullptr};
    std::string sql = std::string("SELECT ") + c.value;
    EXPECT_EQ(vexrt_exec(site(sql.c_str()), 0, nullptr, 1, &v, c.flags), c.code) << sqlca.sqlerrm;
    EXPECT_EQ(printed(c.type, addr), c.stored);
    EXPECT_EQ(ind, c.ind_after);
    EXPECT_EQ(sqlca.sqlwarn[0] == 'W' && sqlca.sqlwarn[1] == 'W', c.warned);
  }
}

TEST_F(Runtime, RowThatFailsToConvertChangesNoVariable) {
  int a = 1, b = 2;
  // The 10 would fit into a, but 'x' cannot become an int. Since a keeps its 1, the whole row has
  // to convert before anything is stored.
  EXPECT_EQ(exec("SELECT 10, 'x'", {}, {var(a), var(b)}), VEXRT_E_CONVERSION);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(exec("SELECT 10", {}, {var(a), var(b)}), VEXRT_E_CONVERSION);  // more variables than columns
  EXPECT_EQ(a, 1);
}

TEST_F(Runtime, WideRowsReadEveryColumn) {
  // More INTO variables than are staged on the stack.
  constexpr int kWide = 20;
  int v[kWide];
  vexrt_var out[kWide];
  std::string select = "SELECT 1";
  for (int i = 0; i < kWide; ++i) {
    v[i] = -1;
    out[i] = var(v[i]);
    // The text already starts with column 1, so only later passes append, giving "SELECT 1, 2,
    // ..., 20" with i + 1 in column i.
    if (i) select += ", " + std::to_string(i + 1);
  }
  ASSERT_EQ(vexrt_exec(site(select.c_str()), 0, nullptr, kWide, out, 0), 0) << sqlca.sqlerrm;
  for (int i = 0; i < kWide; ++i) EXPECT_EQ(v[i], i + 1);
  select += ", 'x'";
  // The descriptors in out point into v, and copying them copies those addresses. Resetting v thus
  // prepares the targets of more as well.
  std::fill(v, v + kWide, -1);
  vexrt_var more[kWide + 1];
  std::copy(out, out + kWide, more);
  int last = -1;
  more[kWide] = var(last);
  // The first 20 columns convert and only the 21st, 'x', fails. v[0] staying at -1 shows that
  // staging a wide row also stores nothing on failure.
  EXPECT_EQ(vexrt_exec(site(select.c_str()), 0, nullptr, kWide + 1, more, 0), VEXRT_E_CONVERSION);
  EXPECT_EQ(v[0], -1);
}

TEST_F(Runtime, CursorReadsRowsAndStaysAtTheEnd) {
  fill(3);
  int id = 0;
  char name[16];
  int from = 2;
  const char* query = "SELECT id, name FROM t WHERE id >= ? ORDER BY id";
  ASSERT_EQ(open_cursor("c", query, {var(from)}), 0);
  from = 1;  // the parameter was read at OPEN
  // Had the query used the changed value of from, this would be row 1; the 2 read at OPEN gives
  // row 2.
  EXPECT_EQ(fetch("c", {var(id), var(name)}), 0);
  EXPECT_EQ(id, 2);
  EXPECT_STREQ(name, "row2");
  EXPECT_EQ(sqlca.sqlerrd[2], 1);
  EXPECT_EQ(fetch("c", {var(id), var(name)}), 0);
  EXPECT_EQ(id, 3);
  // Two passes, because the end must hold: a further FETCH neither restarts the query nor touches
  // the variables.
  for (int again = 0; again < 2; ++again) {
    EXPECT_EQ(fetch("c", {var(id), var(name)}), VEXRT_NOT_FOUND);
    EXPECT_EQ(id, 3);
    EXPECT_EQ(sqlca.sqlerrd[2], 0);
  }
  // Reopened after CLOSE, it starts from its first row.
  EXPECT_EQ(vexrt_close("c"), 0);
  EXPECT_EQ(fetch("c", {var(id), var(name)}), VEXRT_E_UNKNOWN_NAME);
  EXPECT_EQ(vexrt_close("c"), VEXRT_E_UNKNOWN_NAME);
  // OPEN reads from again, which is now 1, so the first row is id 1 this time.
  ASSERT_EQ(open_cursor("c", query, {var(from)}), 0);
  EXPECT_EQ(fetch("c", {var(id), var(name)}), 0);
  EXPECT_EQ(id, 1);
  EXPECT_EQ(fetch("nope", {var(id)}), VEXRT_E_UNKNOWN_NAME);
  EXPECT_STREQ(sqlca.sqlerrm, "cursor 'nope' is not open");
}

TEST_F(Runtime, EachFetchedRowIsTakenAsItComes) {
  // Columns change kinds from row to row: a row whose values go in as they
  // are, one that needs converting, one that fails after values that could go
  // in as they are (nothing may change), and NULLs.
  ASSERT_EQ(exec("CREATE TABLE mixed (a, b, c)"), 0);
  ASSERT_EQ(
      exec("INSERT INTO mixed VALUES (1, 'one', 1.5), ('2', 2, 2), (3, 'three', 'x'), (NULL, NULL, NULL)"),
      0);
  long long a = 0;
  char b[8] = "";
  double c = 0;
  short ind = 5;
  // The columns have no declared type, so '2' is still text and the 2 in column b still an integer
  // when they are fetched.
  ASSERT_EQ(open_cursor("c", "SELECT a, b, c FROM mixed ORDER BY rowid"), 0);
  EXPECT_EQ(fetch("c", {var(a), var(b), var(c)}), 0);
  EXPECT_EQ(a, 1);
  EXPECT_STREQ(b, "one");
  EXPECT_EQ(c, 1.5);
  EXPECT_EQ(fetch("c", {var(a), var(b), var(c)}), 0);
  EXPECT_EQ(a, 2);
  EXPECT_STREQ(b, "2");
  EXPECT_EQ(c, 2);
  // In this row 3 and 'three' fit their variables but 'x' does not fit the double, so all three
  // keep the values of the row before.
  EXPECT_EQ(fetch("c", {var(a), var(b), var(c)}), VEXRT_E_CONVERSION);
  EXPECT_EQ(a, 2);
  EXPECT_STREQ(b, "2");
  EXPECT_EQ(c, 2);
  // Only b has an indicator: it receives -1 and b keeps "2". The variables a and c have none, so
  // NULL sets them to 0.
  EXPECT_EQ(fetch("c", {var(a), var(b, &ind), var(c)}), 0);
  EXPECT_EQ(a, 0);
  EXPECT_STREQ(b, "2");
  EXPECT_EQ(ind, -1);
  EXPECT_EQ(c, 0);
}

TEST_F(Runtime, CursorWithNoRowsGivesNotFound) {
  int id = 0;
  ASSERT_EQ(open_cursor("c", "SELECT id FROM t"), 0);
  EXPECT_EQ(fetch("c", {var(id)}), VEXRT_NOT_FOUND);
  EXPECT_EQ(fetch("c", {var(id)}), VEXRT_NOT_FOUND);
}

TEST_F(Runtime, FailingFetchStillMovesPastItsRow) {
  ASSERT_EQ(exec("INSERT INTO t (name) VALUES ('x'), ('7')"), 0);
  int n = 0;
  ASSERT_EQ(open_cursor("c", "SELECT name FROM t ORDER BY id"), 0);
  EXPECT_EQ(fetch("c", {var(n)}), VEXRT_E_CONVERSION);
  // The failed FETCH has used up the row with 'x'. This one reads the row with '7' and converts
  // the text to 7.
  EXPECT_EQ(fetch("c", {var(n)}), 0);
  EXPECT_EQ(n, 7);
}

TEST_F(Runtime, CursorBelongsToTheConnectionItWasOpenedOn) {
  fill(2);
  ASSERT_EQ(open_cursor("c", "SELECT id FROM t ORDER BY id"), 0);
  ASSERT_EQ(vexrt_connect(":memory:", "other"), 0);
  int id = 0;
  // "other" is current now and has no table t, yet the cursor goes on reading from "main".
  EXPECT_EQ(fetch("c", {var(id)}), 0);
  EXPECT_EQ(id, 1);
  // Closing its connection closes the cursor.
  ASSERT_EQ(vexrt_disconnect(VEXRT_DISCONNECT_NAMED, "main"), 0);
  EXPECT_EQ(fetch("c", {var(id)}), VEXRT_E_UNKNOWN_NAME);
}

TEST_F(Runtime, DynamicStatements) {
  char text[64] = "INSERT INTO t (id, name) VALUES (?, ?)";
  int id = 1;
  char name[8] = "dyn";
  ASSERT_EQ(vexrt_prepare("s", text), 0);
  text[0] = '\0';  // the text was read at PREPARE
  vexrt_var in[] = {var(id), var(name)};
  EXPECT_EQ(vexrt_execute("s", 2, in, 0), 0);
  EXPECT_EQ(count_rows("t"), 1);
  // A second PREPARE replaces the statement.
  ASSERT_EQ(vexrt_prepare("s", "DELETE FROM t WHERE id = ?"), 0);
  // The count of 1 makes the DELETE use only in[0], the id; the name in in[1] belongs to the
  // earlier INSERT.
  EXPECT_EQ(vexrt_execute("s", 1, in, 0), 0);
  EXPECT_EQ(sqlca.sqlerrd[2], 1);
  // The row is already gone, so running the same prepared DELETE again touches nothing.
  EXPECT_EQ(vexrt_execute("s", 1, in, 0), VEXRT_NOT_FOUND);
  EXPECT_EQ(vexrt_free("s"), 0);
  EXPECT_EQ(vexrt_execute("s", 1, in, 0), VEXRT_E_UNKNOWN_NAME);
  EXPECT_EQ(vexrt_free("s"), VEXRT_E_UNKNOWN_NAME);
  // A PREPARE the database refuses leaves no statement behind.
  ASSERT_EQ(vexrt_prepare("s", "SELECT 1"), 0);
  EXPECT_EQ(vexrt_prepare("s", "SELEC 1"), VEXRT_E_DATABASE);
  // The valid "SELECT 1" prepared under this name is gone too: the refused PREPARE did not leave
  // the older statement in place.
  EXPECT_EQ(vexrt_execute("s", 0, nullptr, 0), VEXRT_E_UNKNOWN_NAME);

  // Both statements in the text are run. The DELETE above left t empty, so the count afterwards is
  // 2.
  EXPECT_EQ(vexrt_execute_immediate("INSERT INTO t (id) VALUES (5); INSERT INTO t (id) VALUES (6);"), 0);
  EXPECT_EQ(count_rows("t"), 2);
  EXPECT_EQ(vexrt_execute_immediate("UPDATE t SET n = 1 WHERE id = 99"), VEXRT_NOT_FOUND);
  EXPECT_EQ(vexrt_execute_immediate("DROP TABLE nope"), VEXRT_E_DATABASE);
  // Text holding no statement at all is an error, not a success that did nothing.
  EXPECT_EQ(vexrt_execute_immediate("  "), VEXRT_E_DATABASE);
}

TEST_F(Runtime, CursorOnPreparedStatement) {
  fill(3);
  // The declaration only ties the cursor to the name "q", which need not exist yet. It is looked
  // up at OPEN, which is why the first OPEN fails and the one after PREPARE works.
  ASSERT_EQ(vexrt_declare_prepared("c", "q"), 0);
  EXPECT_EQ(vexrt_open("c", nullptr, 0, nullptr, 0), VEXRT_E_UNKNOWN_NAME);
  ASSERT_EQ(vexrt_prepare("q", "SELECT name FROM t WHERE id > ? ORDER BY id"), 0);
  int after = 1;
  vexrt_var in[] = {var(after)};
  ASSERT_EQ(vexrt_open("c", nullptr, 1, in, 0), 0);
  // Freeing the statement does not pull it from under the open cursor.
  ASSERT_EQ(vexrt_free("q"), 0);
  char name[8];
  EXPECT_EQ(fetch("c", {var(name)}), 0);
  EXPECT_STREQ(name, "row2");
  EXPECT_EQ(vexrt_close("c"), 0);
  // CLOSE ended the use that kept the freed statement's rows readable. A new OPEN looks up "q"
  // again and no longer finds it.
  EXPECT_EQ(vexrt_open("c", nullptr, 1, in, 0), VEXRT_E_UNKNOWN_NAME);
}

// The calls are interleaved on purpose. c1 starts at 1 and must read 1, 2, 3 and then the end,
// while c2 starts at 2 and reads 2, 3. A position shared between them, or with EXECUTE, would
// break one of these sequences.
TEST_F(Runtime, CursorsAndExecuteOnOnePreparedStatementKeepTheirOwnPlace) {
  fill(3);
  ASSERT_EQ(vexrt_prepare("q", "SELECT id FROM t WHERE id >= ? ORDER BY id"), 0);
  ASSERT_EQ(vexrt_declare_prepared("c1", "q"), 0);
  ASSERT_EQ(vexrt_declare_prepared("c2", "q"), 0);
  int from1 = 1, from2 = 2, id = 0;
  vexrt_var in1[] = {var(from1)}, in2[] = {var(from2)};
  ASSERT_EQ(vexrt_open("c1", nullptr, 1, in1, 0), 0);
  EXPECT_EQ(fetch("c1", {var(id)}), 0);
  EXPECT_EQ(id, 1);
  ASSERT_EQ(vexrt_open("c2", nullptr, 1, in2, 0), 0);
  EXPECT_EQ(vexrt_execute("q", 1, in1, 0), 0);  // reads and drops its rows
  EXPECT_EQ(fetch("c2", {var(id)}), 0);
  EXPECT_EQ(id, 2);
  EXPECT_EQ(fetch("c1", {var(id)}), 0);
  EXPECT_EQ(id, 2);
  EXPECT_EQ(fetch("c1", {var(id)}), 0);
  EXPECT_EQ(id, 3);
  EXPECT_EQ(fetch("c1", {var(id)}), VEXRT_NOT_FOUND);
  EXPECT_EQ(fetch("c2", {var(id)}), 0);
  EXPECT_EQ(id, 3);
}

TEST_F(Runtime, TransactionsCommitRollBackAndCloseCursors) {
  // SQLite itself reports an error for COMMIT or ROLLBACK outside a transaction, and its grammar
  // has no WORK, so these results come from the library's own handling.
  EXPECT_EQ(exec("COMMIT WORK"), 0);  // none open: nothing happens
  EXPECT_EQ(exec("ROLLBACK"), 0);
  ASSERT_EQ(exec("BEGIN WORK"), 0);
  fill(2);
  ASSERT_EQ(exec("ROLLBACK WORK"), 0);
  EXPECT_EQ(count_rows("t"), 0);
  ASSERT_EQ(exec("begin work"), 0);
  // The rollback removed ids 1 and 2, so fill can insert the same keys again.
  fill(2);
  ASSERT_EQ(open_cursor("c", "SELECT id FROM t"), 0);
  ASSERT_EQ(exec("COMMIT"), 0);
  int id;
  // COMMIT closed the cursor, so its name is unknown, just as after CLOSE.
  EXPECT_EQ(fetch("c", {var(id)}), VEXRT_E_UNKNOWN_NAME);
  EXPECT_EQ(count_rows("t"), 2);
  // Through dynamic SQL too.
  ASSERT_EQ(vexrt_prepare("b", "BEGIN WORK"), 0);
  ASSERT_EQ(vexrt_execute("b", 0, nullptr, 0), 0);
  EXPECT_EQ(vexrt_execute_immediate("DELETE FROM t"), 0);
  EXPECT_EQ(vexrt_execute_immediate("ROLLBACK WORK"), 0);
  EXPECT_EQ(count_rows("t"), 2);
}

TEST_F(Runtime, StatementsOutsideATransactionCommitByThemselves) {
  // A file is needed because each ":memory:" connection has a database of its own, so a second
  // connection could not see the first one's rows.
  TempDir dir;
  std::string db = dir.file("auto.db");
  ASSERT_EQ(vexrt_connect(db.c_str(), "writer"), 0);
  ASSERT_EQ(exec("CREATE TABLE a (n)"), 0);
  ASSERT_EQ(exec("INSERT INTO a VALUES (1)"), 0);
  ASSERT_EQ(vexrt_connect(db.c_str(), "reader"), 0);
  // The reader sees the row only if the INSERT was committed without a COMMIT from the caller.
  EXPECT_EQ(count_rows("a"), 1);
}

TEST_F(Runtime, NoRowTouchedGivesNotFound) {
  fill(2);
  struct Case {
    const char* sql;
    long code;
    long rows;
  };
  const Case cases[] = {
      // clang-format off
      {"UPDATE t SET n = 0 WHERE id > 5", VEXRT_NOT_FOUND, 0},
      {"UPDATE t SET n = 0", 0, 2},
      {"DELETE FROM t WHERE id = 7", VEXRT_NOT_FOUND, 0},
      {"INSERT INTO t (n) SELECT n FROM t WHERE id > 5", VEXRT_NOT_FOUND, 0},
      {"INSERT INTO t (n) SELECT n FROM t", 0, 2},
      {"WITH w(x) AS (SELECT 5 UNION SELECT 7) UPDATE t SET n = 0 WHERE id IN w", VEXRT_NOT_FOUND, 0},
      {"WITH w(x) AS (SELECT 1) UPDATE t SET n = 1 WHERE id IN w", 0, 1},
      // clang-format on
      {"WITH RECURSIVE w(x) AS (SELECT 9 UNION ALL SELECT x + 1 FROM w WHERE x < 10) DELETE FROM t "
       "WHERE id IN w",
       VEXRT_NOT_FOUND, 0},
      // clang-format off
      {"WITH w(x) AS (SELECT 1 WHERE 0) INSERT INTO t (n) SELECT x FROM w", VEXRT_NOT_FOUND, 0},
      {"CREATE TABLE u (a)", 0, 0},  // no row count of its own
      {"DELETE FROM t", 0, 4},
      // clang-format on
  };
  // The cases share one table and depend on their order. It starts with ids 1 and 2, the INSERT
  // that copies t adds two more, and so the final DELETE counts 4. The WITH cases check that the
  // row count follows the statement behind the WITH clause.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(exec(c.sql), c.code);
    EXPECT_EQ(sqlca.sqlerrd[2], c.rows);
  }
}

TEST_F(Runtime, DatabaseErrorsCarryTheDatabasesCodeAndMessage) {
  EXPECT_EQ(exec("SELECT * FROM nope"), VEXRT_E_DATABASE);
  EXPECT_EQ(sqlca.sqlerrd[1], SQLITE_ERROR);
  EXPECT_STREQ(sqlca.sqlerrm, "no such table: nope");
  int id = 1;
  ASSERT_EQ(exec("INSERT INTO t (id) VALUES (?)", {var(id)}), 0);
  EXPECT_EQ(exec("INSERT INTO t (id) VALUES (?)", {var(id)}), VEXRT_E_DATABASE);
  // This is SQLite's extended result code, which tells a duplicate primary key from other
  // constraint failures.
  EXPECT_EQ(sqlca.sqlerrd[1], SQLITE_CONSTRAINT_PRIMARYKEY);
  // A message longer than sqlerrm is cut, still terminated.
  std::string sql = "SELECT * FROM " + std::string(400, 'x');
  // The full message would be 415 characters: 15 for "no such table: " and 400 for the name.
  EXPECT_EQ(exec(sql.c_str()), VEXRT_E_DATABASE);
  EXPECT_EQ(std::strlen(sqlca.sqlerrm), VEXRT_ERRM_LEN - 1u);
  // Each statement starts from a clean communication area.
  EXPECT_EQ(exec("SELECT 1"), 0);
  EXPECT_EQ(sqlca.sqlerrd[1], 0);
  EXPECT_STREQ(sqlca.sqlerrm, "");
}

TEST_F(Runtime, UnopenableLockedAndFullDatabasesFail) {
  TempDir dir;
  // SQLite can create a missing database file but not missing directories, so this open fails.
  std::string missing = dir.file("no/such/dir.db");
  EXPECT_EQ(vexrt_connect(missing.c_str(), "x"), VEXRT_E_DATABASE);
  EXPECT_EQ(sqlca.sqlerrd[1], SQLITE_CANTOPEN);
  EXPECT_STRNE(sqlca.sqlerrm, "");
  // A directory, and a FIFO only readable (opening that for reading would
  // wait for a writer), are no databases: refused at once.
  std::string fifo = dir.file("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0444), 0);
  for (const std::string& special : {dir.path.string(), fifo}) {
    SCOPED_TRACE(special);
    // The name "x" is used for each refused connection. Getting VEXRT_E_DATABASE instead of
    // VEXRT_E_CONNECTION_NAME shows that a failed connect does not keep its name.
    EXPECT_EQ(vexrt_connect(special.c_str(), "x"), VEXRT_E_DATABASE);
    EXPECT_EQ(sqlca.sqlerrd[1], SQLITE_CANTOPEN);
    EXPECT_NE(std::strstr(sqlca.sqlerrm, "not a regular file"), nullptr) << sqlca.sqlerrm;
  }

  std::string db = dir.file("locked.db");
  ASSERT_EQ(vexrt_connect(db.c_str(), "a"), 0);
  ASSERT_EQ(exec("CREATE TABLE a (n)"), 0);
  ASSERT_EQ(exec("BEGIN WORK"), 0);
  // Writing inside the open transaction makes "a" hold the write lock, so the INSERT on "b" finds
  // the database busy.
  ASSERT_EQ(exec("INSERT INTO a VALUES (1)"), 0);
  ASSERT_EQ(vexrt_connect(db.c_str(), "b"), 0);
  EXPECT_EQ(exec("INSERT INTO a VALUES (2)"), VEXRT_E_DATABASE);
  EXPECT_EQ(sqlca.sqlerrd[1], SQLITE_BUSY);
  EXPECT_STREQ(sqlca.sqlerrm, "database is locked");

  std::string small = dir.file("full.db");
  ASSERT_EQ(vexrt_connect(small.c_str(), "full"), 0);
  ASSERT_EQ(exec("CREATE TABLE f (a)"), 0);
  // Page 1 holds the schema and page 2 the table, so the table cannot grow beyond its one page.
  // With 4096-byte pages two rows of 1999 characters fit and the third fails.
  ASSERT_EQ(exec("PRAGMA max_page_count = 2"), 0);
  char big[2000];
  std::memset(big, 'z', sizeof big - 1);
  big[sizeof big - 1] = '\0';
  long code = 0;
  // The loop stops at the first failure, and the limit of 10 ends the test with a failed check if
  // the database never fills up.
  for (int i = 0; i < 10 && code == 0; ++i) code = exec("INSERT INTO f VALUES (?)", {var(big)});
  EXPECT_EQ(code, VEXRT_E_DATABASE);
  EXPECT_EQ(sqlca.sqlerrd[1], SQLITE_FULL);
}

TEST_F(Runtime, FailedAllocationGivesItsCode) {
  // Built before allocations start to fail. A short name could be copied into a string's inline
  // buffer without calling operator new, and the failure would not occur.
  const std::string long_name(64, 'n');  // longer than fits inside a string
  struct Case {
    const char* what;
    long (*call)(const std::string& name);
  };
  const Case cases[] = {
      // clang-format off
      {"connect", [](const std::string& n) { return vexrt_connect(":memory:", n.c_str()); }},
      {"prepare", [](const std::string& n) { return vexrt_prepare(n.c_str(), "SELECT 1"); }},
      {"declare", [](const std::string& n) { return vexrt_declare_prepared(n.c_str(), "s"); }},
      // clang-format on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_fail_new = true;
    long code = c.call(long_name);
    // Cleared before the checks, because gtest may allocate while it evaluates and reports them.
    g_fail_new = false;
    EXPECT_EQ(code, VEXRT_E_NO_MEMORY);
    EXPECT_STREQ(sqlca.sqlerrm, "out of memory");
  }
  // The failed connect must also have left "main" current, since t exists only there.
  EXPECT_EQ(count_rows("t"), 0);  // the library goes on working
}

// Uses no fixture, as the statement opens its own connection. EXPECT_EXIT runs it in a child
// process, so ending the program does not end the test run, and matches the pattern against what
// the child wrote to stderr.
TEST(RuntimeStop, StopPrintsTheCodeAndEndsWithStatusOne) {
  EXPECT_EXIT(
      {
        vexrt_connect(":memory:", nullptr);
        exec("SELECT * FROM nope");
        vexrt_stop();
      },
      ::testing::ExitedWithCode(1), "SQLCODE -1: no such table: nope");
}

}  // namespace
