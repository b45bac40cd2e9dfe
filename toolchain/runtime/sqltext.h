// What kind of statement a text is, as far as the run-time library treats
// kinds differently: transaction control it runs itself, and the statements
// whose row count decides between 0 and 100.
#pragma once

#include <string_view>

namespace vexrt {

enum class StatementKind {
  other,
  begin,          // BEGIN [WORK | TRANSACTION]
  commit,         // COMMIT [WORK | TRANSACTION]
  rollback,       // ROLLBACK [WORK | TRANSACTION]
  insert,         // INSERT or REPLACE with VALUES
  insert_select,  // INSERT or REPLACE ... SELECT
  update_delete,  // UPDATE or DELETE
};

/// The kind of the statement text (keywords in any case; comments and quoted text skipped).
StatementKind classify(std::string_view sql);

/// Whether the kind is transaction control, which the library runs itself.
inline bool is_transaction(StatementKind k) {
  return k == StatementKind::begin || k == StatementKind::commit || k == StatementKind::rollback;
}

/// Whether the kind changes rows, so its row count is meaningful.
inline bool changes_rows(StatementKind k) {
  return k == StatementKind::insert || k == StatementKind::insert_select || k == StatementKind::update_delete;
}

/// Whether a statement of this kind that touches no row gives 100.
inline bool no_row_is_not_found(StatementKind k) {
  return k == StatementKind::insert_select || k == StatementKind::update_delete;
}

}  // namespace vexrt
