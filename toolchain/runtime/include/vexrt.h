/* Run-time library of the embedded-SQL toolchain: the calls generated code
 * makes. Every call resets sqlca first and returns sqlca.sqlcode. */
#ifndef VEXA_VEXRT_H
#define VEXA_VEXRT_H

#include "sqlca.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Host variable types. */
enum vexrt_type {
  VEXRT_SHORT = 1,
  VEXRT_INT = 2,
  VEXRT_LONG = 3,
  VEXRT_LONGLONG = 4,
  VEXRT_FLOAT = 5,
  VEXRT_DOUBLE = 6,
  VEXRT_CHARS = 7 /* char[N]: NUL-terminated text, size N */
};

/* Indicator types. */
enum vexrt_ind_type { VEXRT_IND_NONE = 0, VEXRT_IND_SHORT = 1, VEXRT_IND_INT = 2 };

/* One host variable bound by address: input (parameter) or output (INTO). */
typedef struct vexrt_var {
  int type;     /* enum vexrt_type */
  void* addr;   /* the variable */
  long size;    /* sizeof the variable (N for char[N]) */
  int ind_type; /* enum vexrt_ind_type */
  void* ind;    /* the indicator, or NULL */
} vexrt_var;

/* One embedded statement of the source: a static object per statement, so
 * the library can keep it prepared per connection and reuse it. */
typedef struct vexrt_site {
  const char* sql; /* the statement text, host variables written as ? */
  void* cache;     /* owned by the library; zero-initialised */
} vexrt_site;

/* Flags of a statement. */
#define VEXRT_ICHECK 1 /* a NULL read without an indicator is an error */

/* Which connections DISCONNECT closes. */
enum vexrt_disconnect { VEXRT_DISCONNECT_CURRENT = 0, VEXRT_DISCONNECT_ALL = 1, VEXRT_DISCONNECT_NAMED = 2 };

/// Opens database (a SQLite file name, created when missing) as the current connection; name may be NULL.
long vexrt_connect(const char* database, const char* name);
/// Closes the current, all, or the named connection.
long vexrt_disconnect(int which, const char* name);
/// Makes the named open connection current.
long vexrt_set_connection(const char* name);

/// Runs one statement (any but the cursor and dynamic ones) with nin parameters; a singleton
/// SELECT stores its row into the nout variables. BEGIN WORK, COMMIT [WORK] and ROLLBACK [WORK]
/// are recognised here and drive the connection's transaction.
long vexrt_exec(vexrt_site* site, int nin, const vexrt_var* in, int nout, const vexrt_var* out, int flags);

/// Opens a cursor: site is its SELECT, or NULL for a cursor declared on a prepared statement.
long vexrt_open(const char* cursor, vexrt_site* site, int nin, const vexrt_var* in, int flags);
/// Declares a cursor on the prepared statement named statement.
long vexrt_declare_prepared(const char* cursor, const char* statement);
/// Reads the next row of an open cursor into the nout variables (100 after the last row).
long vexrt_fetch(const char* cursor, int nout, const vexrt_var* out, int flags);
/// Closes an open cursor.
long vexrt_close(const char* cursor);

/// Prepares text (parameters written ?) under name, replacing a statement of that name.
long vexrt_prepare(const char* name, const char* text);
/// Runs a prepared statement with its parameters.
long vexrt_execute(const char* name, int nin, const vexrt_var* in, int flags);
/// Prepares and runs text once.
long vexrt_execute_immediate(const char* text);
/// Drops a prepared statement.
long vexrt_free(const char* name);

/// Prints SQLCODE and the message on standard error and ends the program with status 1.
void vexrt_stop(void);

#ifdef __cplusplus
}
#endif

#endif
