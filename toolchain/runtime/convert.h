// Moving values between host variables and a statement: parameters bound by
// address and type, and a row's columns stored into the INTO variables.
#pragma once

#include "backend.h"
#include "vexrt.h"

namespace vexrt {

/// Binds the nin variables as the statement's parameters (an indicator below 0 binds NULL;
/// parameters without a variable get NULL). copy: the statement keeps its own copy of text.
/// On failure sets sqlca and returns its code; else 0.
long bind_inputs(Connection& conn, Statement& stmt, int nin, const vexrt_var* in, bool copy);

/// Stores the current row, of columns columns, into the nout variables. A value that does not convert, or a
/// NULL without an indicator under VEXRT_ICHECK, fails the whole row and changes no variable. Cut text sets
/// sqlwarn. On failure sets sqlca and returns its code; else 0.
long store_row(Statement& stmt, int columns, int nout, const vexrt_var* out, int flags);

}  // namespace vexrt
