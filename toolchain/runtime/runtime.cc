// The run-time library's C interface: connections, the statement cache of
// each connection, cursors, dynamic statements and transactions, over the
// backend interface. One thread; all state lives in one record that is torn
// down at program exit, closing open cursors and connections.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "backend.h"
#include "convert.h"
#include "sqlca_set.h"
#include "sqltext.h"
#include "vexrt.h"

namespace vexrt {
namespace {

struct Conn;

// What the library keeps for one vexrt_site (its cache pointer points here):
// the statement's kind, and the statement prepared for the connection it ran
// on last, so a statement in a loop costs one comparison to find.
struct SiteCache {
  StatementKind kind = StatementKind::other;
  std::uint64_t serial = 0;  // of the connection stmt belongs to; 0 for none
  Statement* stmt = nullptr;
};

// A named dynamic statement; it belongs to the connection it was prepared on.
struct Prepared {
  Conn* conn = nullptr;
  std::shared_ptr<Statement> stmt;
  StatementKind kind = StatementKind::other;
  std::string text;  // to prepare a copy of stmt while an open cursor steps it
};

struct Cursor {
  std::string prepared_name;  // declared on a prepared statement; else on a site
  bool open = false;
  bool at_end = false;
  int columns = -1;                    // of its rows, while open
  Conn* conn = nullptr;                // while open
  Statement* stmt = nullptr;           // while open
  std::shared_ptr<Statement> holding;  // a prepared statement kept alive while open
};

struct Conn {
  std::string name;
  std::uint64_t serial = 0;  // never reused, so a stale SiteCache cannot match
  std::unique_ptr<Connection> db;
  std::unordered_map<const vexrt_site*, std::unique_ptr<Statement>> sites;
  std::unique_ptr<Statement> begin, commit, rollback;

  ~Conn() {
    // Statements go before the connection they were prepared on.
    sites.clear();
    begin.reset();
    commit.reset();
    rollback.reset();
  }
};

struct State {
  std::vector<std::unique_ptr<Conn>> conns;  // in the order they were opened
  Conn* current = nullptr;
  std::uint64_t next_serial = 1;
  std::map<std::string, Cursor, std::less<>> cursors;
  std::map<std::string, Prepared, std::less<>> prepared;
  std::unordered_map<vexrt_site*, SiteCache> sites;
  // The cursor fetched last: a fetch loop finds it without a lookup.
  std::pair<const std::string, Cursor>* last_cursor = nullptr;

  State() = default;
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  ~State() {
    cursors.clear();
    prepared.clear();
    conns.clear();
    // Sites are static objects of the program: leave none pointing here.
    for (auto& [site, cache] : sites) site->cache = nullptr;
  }
};

// Made on first use (a static object of the program may run statements
// before main); reached through a plain pointer after that.
State* g_state = nullptr;

State& make_state() {
  static State s;
  g_state = &s;
  return s;
}

inline State& state() { return g_state ? *g_state : make_state(); }

long fail_db(Connection& db) { return fail(VEXRT_E_DATABASE, db.last_error_message(), db.last_error_code()); }

long fail_db(const DbError& e) { return fail(VEXRT_E_DATABASE, e.message.c_str(), e.code); }

// Every call answers a failed allocation with its own code: nothing unwinds into the caller's C code.
long out_of_memory() { return fail(VEXRT_E_NO_MEMORY, "out of memory"); }

long no_current() { return fail(VEXRT_E_NO_CONNECTION, "no current connection"); }

Conn* find_conn(std::string_view name) {
  for (auto& c : state().conns)
    if (c->name == name) return c.get();
  return nullptr;
}

SiteCache& cache_of(vexrt_site* site) {
  if (site->cache) return *static_cast<SiteCache*>(site->cache);
  // A site the library has not seen, though one may have lived at this
  // address before: nothing kept for that one may serve this one.
  State& s = state();
  SiteCache& cache = s.sites[site];
  cache = SiteCache{};
  for (auto& conn : s.conns) conn->sites.erase(site);
  cache.kind = classify(site->sql);
  site->cache = &cache;
  return cache;
}

// The site's statement prepared on conn (once per connection), or null with sqlca set.
Statement* site_statement(Conn& conn, vexrt_site* site, SiteCache& cache) {
  if (cache.serial == conn.serial) return cache.stmt;
  std::unique_ptr<Statement>& slot = conn.sites[site];
  if (!slot) {
    DbError error;
    slot = conn.db->prepare(site->sql, &error);
    if (!slot) {
      conn.sites.erase(site);
      fail_db(error);
      return nullptr;
    }
  }
  cache.serial = conn.serial;
  cache.stmt = slot.get();
  return cache.stmt;
}

void close_cursor(Cursor& c) {
  if (c.open) c.stmt->reset();
  c.open = false;
  c.at_end = false;
  c.columns = -1;
  c.conn = nullptr;
  c.stmt = nullptr;
  c.holding.reset();
}

void close_cursors_of(Conn& conn) {
  for (auto& [name, c] : state().cursors)
    if (c.open && c.conn == &conn) close_cursor(c);
}

// Runs one of the connection's own transaction statements, prepared once.
long run_control(Conn& conn, std::unique_ptr<Statement>& slot, const char* sql) {
  if (!slot) {
    DbError error;
    slot = conn.db->prepare(sql, &error);
    if (!slot) return fail_db(error);
  }
  Step r = slot->step();
  if (r == Step::error) {
    fail_db(*conn.db);
    slot->reset();
    return sqlca.sqlcode;
  }
  slot->reset();
  return 0;
}

// BEGIN WORK, COMMIT and ROLLBACK. COMMIT and ROLLBACK with no transaction
// open do nothing; both close the connection's open cursors.
long run_transaction(Conn& conn, StatementKind kind) {
  if (kind == StatementKind::begin) return run_control(conn, conn.begin, "BEGIN");
  if (!conn.db->in_transaction()) return 0;
  close_cursors_of(conn);
  if (kind == StatementKind::commit) return run_control(conn, conn.commit, "COMMIT");
  return run_control(conn, conn.rollback, "ROLLBACK");
}

long step_failed(Conn& conn, Statement& stmt) {
  fail_db(*conn.db);
  stmt.reset();
  return sqlca.sqlcode;
}

// Runs stmt to its end with the parameters bound; with INTO variables it is a
// singleton select: 100 for no row, an error for several (the first stored).
long run(Conn& conn, Statement& stmt, StatementKind kind, int nin, const vexrt_var* in, int nout,
         const vexrt_var* out, int flags) {
  if (is_transaction(kind)) return run_transaction(conn, kind);
  if (bind_inputs(*conn.db, stmt, nin, in, false) < 0) return sqlca.sqlcode;
  Step r = stmt.step();
  if (r == Step::error) return step_failed(conn, stmt);
  if (nout > 0) {
    if (r == Step::done) {
      stmt.reset();
      return sqlca.sqlcode = VEXRT_NOT_FOUND;
    }
    if (store_row(stmt, stmt.column_count(), nout, out, flags) < 0) {
      stmt.reset();
      return sqlca.sqlcode;
    }
    r = stmt.step();
    if (r == Step::error) return step_failed(conn, stmt);
    stmt.reset();
    if (r == Step::row) return fail(VEXRT_E_MANY_ROWS, "a singleton select found more than one row");
    sqlca.sqlerrd[2] = 1;
    return 0;
  }
  // Rows of a statement without INTO variables are read and dropped.
  while (r == Step::row) r = stmt.step();
  if (r == Step::error) return step_failed(conn, stmt);
  long rows = changes_rows(kind) ? conn.db->changes() : 0;
  stmt.reset();
  sqlca.sqlerrd[2] = rows;
  if (rows == 0 && no_row_is_not_found(kind)) sqlca.sqlcode = VEXRT_NOT_FOUND;
  return sqlca.sqlcode;
}

// Whether name spells known; inline, as a fetch loop asks it for every row.
bool same_name(const std::string& known, const char* name) {
  const char* k = known.c_str();
  for (std::size_t i = 0; i <= known.size(); ++i)  // the terminators compare too
    if (k[i] != name[i]) return false;
  return true;
}

Cursor* find_cursor_by_name(const char* name) {
  State& s = state();
  auto it = s.cursors.find(std::string_view(name));
  if (it == s.cursors.end()) return nullptr;
  s.last_cursor = &*it;
  return &it->second;
}

// The cursor named name, or null; the one fetched last is found without a lookup.
inline Cursor* find_cursor(const char* name) {
  State* s = g_state;
  if (s && s->last_cursor && same_name(s->last_cursor->first, name)) return &s->last_cursor->second;
  return find_cursor_by_name(name);
}

Cursor& cursor_entry(const char* name) {
  State& s = state();
  auto it = s.cursors.find(std::string_view(name));
  if (it == s.cursors.end()) it = s.cursors.emplace(name, Cursor{}).first;
  return it->second;
}

long not_open(const char* cursor) { return failf(VEXRT_E_UNKNOWN_NAME, "cursor '%s' is not open", cursor); }

long not_prepared(const char* statement) {
  return failf(VEXRT_E_UNKNOWN_NAME, "statement '%s' is not prepared", statement);
}

// Forgets the prepared statement name; false when there is none.
bool drop_prepared(const char* name) {
  auto it = state().prepared.find(std::string_view(name));
  if (it == state().prepared.end()) return false;
  state().prepared.erase(it);
  return true;
}

// The prepared statement to run or open now: its own, or, while an open
// cursor steps that one, a new copy, so that neither moves the other's rows.
// Null (sqlca set) when the copy cannot be prepared.
std::shared_ptr<Statement> statement_for_use(const Prepared& p) {
  if (p.stmt.use_count() == 1) return p.stmt;
  DbError error;
  std::shared_ptr<Statement> copy = p.conn->db->prepare(p.text, &error);
  if (!copy) fail_db(error);
  return copy;
}

void close_conn(Conn* conn) {
  State& s = state();
  close_cursors_of(*conn);
  for (auto it = s.prepared.begin(); it != s.prepared.end();)
    it = it->second.conn == conn ? s.prepared.erase(it) : std::next(it);
  for (auto it = s.conns.begin(); it != s.conns.end(); ++it)
    if (it->get() == conn) {
      s.conns.erase(it);
      break;
    }
  if (s.current == conn) s.current = s.conns.empty() ? nullptr : s.conns.back().get();
}

// Runs every statement of text once, in order, on conn.
long run_text(Conn& conn, std::string_view text) {
  bool ran = false;
  while (true) {
    DbError error;
    std::string_view tail;
    std::unique_ptr<Statement> stmt = conn.db->prepare(text, &error, &tail);
    if (!stmt) {
      if (error.code == 0 && ran) return sqlca.sqlcode;  // only blanks were left
      return fail_db(error);
    }
    reset_sqlca();
    std::string_view piece = text.substr(0, text.size() - tail.size());
    if (run(conn, *stmt, classify(piece), 0, nullptr, 0, nullptr, 0) < 0) return sqlca.sqlcode;
    ran = true;
    text = tail;
  }
}

}  // namespace
}  // namespace vexrt

using namespace vexrt;

extern "C" {

long vexrt_connect(const char* database, const char* name) try {
  reset_sqlca();
  if (!database || !*database) return fail(VEXRT_E_NO_CONNECTION, "no database named");
  std::string conn_name = name && *name ? name : database;
  if (find_conn(conn_name))
    return failf(VEXRT_E_CONNECTION_NAME, "a connection named '%s' is already open", conn_name.c_str());
  DbError error;
  std::unique_ptr<Connection> db = open_sqlite(database, &error);
  if (!db) return fail_db(error);
  State& s = state();
  auto conn = std::make_unique<Conn>();
  conn->name = std::move(conn_name);
  conn->serial = s.next_serial++;
  conn->db = std::move(db);
  s.conns.push_back(std::move(conn));
  s.current = s.conns.back().get();
  return 0;
} catch (const std::bad_alloc&) {
  return out_of_memory();
}

long vexrt_disconnect(int which, const char* name) try {
  reset_sqlca();
  State& s = state();
  if (which == VEXRT_DISCONNECT_ALL) {
    while (!s.conns.empty()) close_conn(s.conns.back().get());
    return 0;
  }
  Conn* conn = nullptr;
  if (which == VEXRT_DISCONNECT_NAMED) {
    conn = find_conn(name ? name : "");
    if (!conn) return failf(VEXRT_E_NO_CONNECTION, "no connection named '%s' is open", name ? name : "");
  } else {
    conn = s.current;
    if (!conn) return no_current();
  }
  close_conn(conn);
  return 0;
} catch (const std::bad_alloc&) {
  return out_of_memory();
}

long vexrt_set_connection(const char* name) try {
  reset_sqlca();
  Conn* conn = find_conn(name ? name : "");
  if (!conn) return failf(VEXRT_E_NO_CONNECTION, "no connection named '%s' is open", name ? name : "");
  state().current = conn;
  return 0;
} catch (const std::bad_alloc&) {
  return out_of_memory();
}

long vexrt_exec(vexrt_site* site, int nin, const vexrt_var* in, int nout, const vexrt_var* out,
                int flags) try {
  reset_sqlca();
  Conn* conn = state().current;
  if (!conn) return no_current();
  if (!site || !site->sql) return fail(VEXRT_E_UNKNOWN_NAME, "no statement given");
  SiteCache& cache = cache_of(site);
  if (is_transaction(cache.kind)) return run_transaction(*conn, cache.kind);
  Statement* stmt = site_statement(*conn, site, cache);
  if (!stmt) return sqlca.sqlcode;
  return run(*conn, *stmt, cache.kind, nin, in, nout, out, flags);
} catch (const std::bad_alloc&) {
  return out_of_memory();
}

long vexrt_open(const char* cursor, vexrt_site* site, int nin, const vexrt_var* in, int flags) try {
  reset_sqlca();
  if (!cursor) return fail(VEXRT_E_UNKNOWN_NAME, "no cursor named");
  State& s = state();
  Cursor& c = cursor_entry(cursor);
  Conn* conn = nullptr;
  Statement* stmt = nullptr;
  Prepared* prepared = nullptr;
  std::shared_ptr<Statement> holding;
  if (site && site->sql) {
    conn = s.current;
    if (!conn) return no_current();
    stmt = site_statement(*conn, site, cache_of(site));
    if (!stmt) return sqlca.sqlcode;
  } else {
    auto it = s.prepared.find(std::string_view(c.prepared_name));
    if (c.prepared_name.empty() || it == s.prepared.end())
      return c.prepared_name.empty() ? failf(VEXRT_E_UNKNOWN_NAME, "cursor '%s' is not declared", cursor)
                                     : not_prepared(c.prepared_name.c_str());
    if (!it->second.stmt)
      return failf(VEXRT_E_UNKNOWN_NAME, "statement '%s' is not a query", c.prepared_name.c_str());
    prepared = &it->second;
    conn = prepared->conn;
  }
  // Opening an open cursor starts it again from its first row.
  close_cursor(c);
  if (prepared) {
    holding = statement_for_use(*prepared);
    if (!holding) return sqlca.sqlcode;
    stmt = holding.get();
  }
  stmt->reset();
  // The cursor's variables are read now: the statement keeps copies of text.
  if (bind_inputs(*conn->db, *stmt, nin, in, true) < 0) return sqlca.sqlcode;
  c.open = true;
  c.columns = stmt->column_count();
  c.conn = conn;
  c.stmt = stmt;
  c.holding = std::move(holding);
  return 0;
} catch (const std::bad_alloc&) {
  return out_of_memory();
}

long vexrt_declare_prepared(const char* cursor, const char* statement) try {
  reset_sqlca();
  if (!cursor || !statement) return fail(VEXRT_E_UNKNOWN_NAME, "no cursor or statement named");
  cursor_entry(cursor).prepared_name = statement;
  return 0;
} catch (const std::bad_alloc&) {
  return out_of_memory();
}

long vexrt_fetch(const char* cursor, int nout, const vexrt_var* out, int flags) try {
  reset_sqlca();
  if (!cursor) return fail(VEXRT_E_UNKNOWN_NAME, "no cursor named");
  Cursor* c = find_cursor(cursor);
  if (!c || !c->open) return not_open(cursor);
  if (c->at_end) return sqlca.sqlcode = VEXRT_NOT_FOUND;
  Step r = c->stmt->step();
  if (r == Step::done) {
    // Stay at the end: another step would run the query again.
    c->at_end = true;
    return sqlca.sqlcode = VEXRT_NOT_FOUND;
  }
  if (r == Step::error) {
    c->at_end = true;
    return fail_db(*c->conn->db);
  }
  // A row that fails to convert is still behind the cursor.
  if (store_row(*c->stmt, c->columns, nout, out, flags) < 0) return sqlca.sqlcode;
  sqlca.sqlerrd[2] = 1;
  return 0;
} catch (const std::bad_alloc&) {
  return out_of_memory();
}

long vexrt_close(const char* cursor) try {
  reset_sqlca();
  if (!cursor) return fail(VEXRT_E_UNKNOWN_NAME, "no cursor named");
  Cursor* c = find_cursor(cursor);
  if (!c || !c->open) return not_open(cursor);
  close_cursor(*c);
  return 0;
} catch (const std::bad_alloc&) {
  return out_of_memory();
}

long vexrt_prepare(const char* name, const char* text) try {
  reset_sqlca();
  if (!name || !text) return fail(VEXRT_E_UNKNOWN_NAME, "no statement or text given");
  State& s = state();
  // A failed PREPARE leaves the name without a statement.
  drop_prepared(name);
  Conn* conn = s.current;
  if (!conn) return no_current();
  Prepared p;
  p.conn = conn;
  p.kind = classify(text);
  p.text = text;
  // Transaction control is run by the library, not by the database's parser.
  if (!is_transaction(p.kind)) {
    DbError error;
    p.stmt = conn->db->prepare(text, &error);
    if (!p.stmt) return fail_db(error);
  }
  s.prepared.emplace(name, std::move(p));
  return 0;
} catch (const std::bad_alloc&) {
  return out_of_memory();
}

long vexrt_execute(const char* name, int nin, const vexrt_var* in, int flags) try {
  reset_sqlca();
  if (!name) return fail(VEXRT_E_UNKNOWN_NAME, "no statement named");
  auto it = state().prepared.find(std::string_view(name));
  if (it == state().prepared.end()) return not_prepared(name);
  Prepared& p = it->second;
  if (is_transaction(p.kind)) return run_transaction(*p.conn, p.kind);
  std::shared_ptr<Statement> stmt = statement_for_use(p);
  if (!stmt) return sqlca.sqlcode;
  return run(*p.conn, *stmt, p.kind, nin, in, 0, nullptr, flags);
} catch (const std::bad_alloc&) {
  return out_of_memory();
}

long vexrt_execute_immediate(const char* text) try {
  reset_sqlca();
  Conn* conn = state().current;
  if (!conn) return no_current();
  if (!text) return fail(VEXRT_E_UNKNOWN_NAME, "no statement text given");
  StatementKind kind = classify(text);
  if (is_transaction(kind)) return run_transaction(*conn, kind);
  return run_text(*conn, text);
} catch (const std::bad_alloc&) {
  return out_of_memory();
}

long vexrt_free(const char* name) try {
  reset_sqlca();
  if (!name || !drop_prepared(name)) return not_prepared(name ? name : "");
  return 0;
} catch (const std::bad_alloc&) {
  return out_of_memory();
}

void vexrt_stop(void) {
  if (sqlca.sqlerrm[0])
    std::fprintf(stderr, "SQLCODE %ld: %s\n", sqlca.sqlcode, sqlca.sqlerrm);
  else
    std::fprintf(stderr, "SQLCODE %ld\n", sqlca.sqlcode);
  std::exit(1);
}

}  // extern "C"
