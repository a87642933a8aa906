#pragma once
// The @functions that evaluate formulas of their own while a formula is
// evaluated: functions defined in the worksheet by a named range (opcode
// 255), the variable @X, the integral @INTG and the fixed-point iteration
// @RECUR. (Calls of the user-function file's functions and @A are the
// user-function module's.)

namespace krv {

// The value @X gives outside a query's criteria: set by @INTG and @RECUR for
// each inner evaluation, and by the data tools.
extern double XValue;

// Puts the handlers of opcode 255 and of this family into OpHandlers.
void InstallEvaluatingFunctions();

} // namespace krv
