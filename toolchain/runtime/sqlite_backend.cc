// The SQLite backend: a thin layer over the SQLite C API.
#include <sqlite3.h>
#include <sys/stat.h>

#include <climits>
#include <cstring>
#include <new>

#include "backend.h"

namespace vexrt {
namespace {

class SqliteStatement final : public Statement {
 public:
  explicit SqliteStatement(sqlite3_stmt* stmt) : stmt_(stmt) {}
  ~SqliteStatement() override { sqlite3_finalize(stmt_); }
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  bool bind_null(int i) override { return sqlite3_bind_null(stmt_, i) == SQLITE_OK; }
  bool bind_int(int i, std::int64_t v) override { return sqlite3_bind_int64(stmt_, i, v) == SQLITE_OK; }
  bool bind_real(int i, double v) override { return sqlite3_bind_double(stmt_, i, v) == SQLITE_OK; }
  bool bind_text(int i, const char* text, std::size_t len, bool copy) override {
    return sqlite3_bind_text64(stmt_, i, text, len, copy ? SQLITE_TRANSIENT : SQLITE_STATIC, SQLITE_UTF8) ==
           SQLITE_OK;
  }
  int parameter_count() override { return sqlite3_bind_parameter_count(stmt_); }
  Step step() override {
    switch (sqlite3_step(stmt_)) {
      case SQLITE_ROW:
        return Step::row;
      case SQLITE_DONE:
        return Step::done;
      default:
        return Step::error;
    }
  }
  void reset() override { sqlite3_reset(stmt_); }
  int column_count() override { return sqlite3_column_count(stmt_); }
  // Connections are opened without a mutex (the library runs on one thread),
  // so a column's value is read once and then directly.
  void read_row(int n, Cell* cells) override {
    for (int i = 0; i < n; ++i) {
      sqlite3_value* v = sqlite3_column_value(stmt_, i);
      Cell& c = cells[i];
      switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER:
          c.kind = ValueKind::integer;
          c.i = sqlite3_value_int64(v);
          break;
        case SQLITE_FLOAT:
          c.kind = ValueKind::real;
          c.d = sqlite3_value_double(v);
          break;
        case SQLITE_TEXT:
          c.kind = ValueKind::text;
          c.text = reinterpret_cast<const char*>(sqlite3_value_text(v));
          c.len = static_cast<std::size_t>(sqlite3_value_bytes(v));
          if (!c.text) c.text = "";  // out of memory converting it
          break;
        case SQLITE_BLOB:
          c.kind = ValueKind::blob;
          c.text = static_cast<const char*>(sqlite3_value_blob(v));
          c.len = static_cast<std::size_t>(sqlite3_value_bytes(v));
          if (!c.text) c.text = "";  // an empty blob
          break;
        default:
          c.kind = ValueKind::null;
      }
    }
  }
  const char* column_text(int i, std::size_t* len) override {
    const unsigned char* text = sqlite3_column_text(stmt_, i);
    *len = static_cast<std::size_t>(sqlite3_column_bytes(stmt_, i));
    return text ? reinterpret_cast<const char*>(text) : "";
  }

 private:
  sqlite3_stmt* stmt_;
};

class SqliteConnection final : public Connection {
 public:
  explicit SqliteConnection(sqlite3* db) : db_(db) {}
  // Statements are finalised by their owners first; close_v2 copes with any left.
  ~SqliteConnection() override { sqlite3_close_v2(db_); }
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  std::unique_ptr<Statement> prepare(std::string_view sql, DbError* error, std::string_view* tail) override {
    sqlite3_stmt* stmt = nullptr;
    const char* rest = nullptr;
    if (sql.size() > static_cast<std::size_t>(INT_MAX)) {
      *error = {SQLITE_TOOBIG, "statement too long"};
      return nullptr;
    }
    int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, &rest);
    if (rc != SQLITE_OK) {
      *error = last_error();
      sqlite3_finalize(stmt);
      return nullptr;
    }
    if (tail) *tail = sql.substr(static_cast<std::size_t>(rest - sql.data()));
    if (!stmt) {  // only blanks or comments: no database error, so code 0
      *error = {0, "empty statement"};
      return nullptr;
    }
    // The statement is finalised if its holder cannot be made.
    std::unique_ptr<Statement> holder(new (std::nothrow) SqliteStatement(stmt));
    if (!holder) {
      sqlite3_finalize(stmt);
      throw std::bad_alloc();
    }
    return holder;
  }
  DbError last_error() override { return {last_error_code(), last_error_message()}; }
  long last_error_code() override { return sqlite3_extended_errcode(db_); }
  const char* last_error_message() override { return sqlite3_errmsg(db_); }
  long changes() override { return static_cast<long>(sqlite3_changes64(db_)); }
  bool in_transaction() override { return sqlite3_get_autocommit(db_) == 0; }

 private:
  sqlite3* db_;
};

}  // namespace

namespace {

// A database that names something other than a file (a directory, a FIFO, a
// device) is refused before SQLite opens it: opening a FIFO it may only read
// would wait for a writer for ever. In-memory databases and URIs name no file.
bool names_special_file(const char* database) {
  if (std::strcmp(database, ":memory:") == 0 || std::strncmp(database, "file:", 5) == 0) return false;
  struct stat st;
  return stat(database, &st) == 0 && !S_ISREG(st.st_mode);
}

}  // namespace

std::unique_ptr<Connection> open_sqlite(const char* database, DbError* error) {
  if (names_special_file(database)) {
    *error = {SQLITE_CANTOPEN, std::string("unable to open database file: not a regular file: ") + database};
    return nullptr;
  }
  sqlite3* db = nullptr;
  // No mutex per connection: the library and its connections live on one thread.
  int rc = sqlite3_open_v2(database, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                           nullptr);
  if (rc != SQLITE_OK) {
    if (db) {
      *error = {sqlite3_extended_errcode(db), sqlite3_errmsg(db)};
      sqlite3_close_v2(db);
    } else {
      *error = {rc, sqlite3_errstr(rc)};
    }
    return nullptr;
  }
  sqlite3_extended_result_codes(db, 1);
  std::unique_ptr<Connection> holder(new (std::nothrow) SqliteConnection(db));
  if (!holder) {
    sqlite3_close_v2(db);
    throw std::bad_alloc();
  }
  return holder;
}

}  // namespace vexrt
