// The database behind the run-time library. Everything the library asks of a
// database goes through these two classes, so a client/server database can be
// added beside SQLite without touching generated code or the C interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vexrt {

/// What a failed database call left behind: the database's own result code and its message.
struct DbError {
  long code = 0;
  std::string message;
};

enum class Step { row, done, error };
enum class ValueKind { null, integer, real, text, blob };

/// One column's value of a row.
struct Cell {
  ValueKind kind;
  std::int64_t i;
  double d;
  const char* text;
  std::size_t len;
};

/// One prepared statement. Parameters count from 1, columns from 0.
class Statement {
 public:
  virtual ~Statement() = default;
  /// Binds NULL to parameter i.
  virtual bool bind_null(int i) = 0;
  /// Binds an integer to parameter i.
  virtual bool bind_int(int i, std::int64_t v) = 0;
  /// Binds a floating-point value to parameter i.
  virtual bool bind_real(int i, double v) = 0;
  /// Binds text to parameter i; copy when the text may change before the statement is done.
  virtual bool bind_text(int i, const char* text, std::size_t len, bool copy) = 0;
  /// Number of ? parameters.
  virtual int parameter_count() = 0;
  /// Runs the statement up to its next row.
  virtual Step step() = 0;
  /// Ends a run; the statement can run again from the start, bindings kept.
  virtual void reset() = 0;
  /// Number of columns of a row.
  virtual int column_count() = 0;
  /// Reads the first n columns of the current row in their own kinds: integers into i, reals
  /// into d, text and blobs as bytes into text/len (valid until the next step or reset).
  virtual void read_row(int n, Cell* cells) = 0;
  /// Column i as text, numbers converted (valid until the next step or reset); its length in *len.
  virtual const char* column_text(int i, std::size_t* len) = 0;
};

/// One open database connection.
class Connection {
 public:
  virtual ~Connection() = default;
  /// Prepares the first statement of sql; null with *error set when the database refuses it.
  /// *tail (when given) receives the text after that statement.
  virtual std::unique_ptr<Statement> prepare(std::string_view sql, DbError* error,
                                             std::string_view* tail = nullptr) = 0;
  /// The error of the last failed call on this connection or its statements.
  virtual DbError last_error() = 0;
  /// The database's result code of the last failed call, without its message.
  virtual long last_error_code() = 0;
  /// The message of the last failed call (valid until the next call).
  virtual const char* last_error_message() = 0;
  /// Rows changed by the last INSERT, UPDATE or DELETE.
  virtual long changes() = 0;
  /// Whether a transaction is open.
  virtual bool in_transaction() = 0;
};

/// Opens (creating when missing) the SQLite database file; null with *error set on failure.
/// Like prepare(), throws std::bad_alloc (leaving nothing open) when memory runs out.
std::unique_ptr<Connection> open_sqlite(const char* database, DbError* error);

}  // namespace vexrt
