#pragma once
// The engine's start-up, on the floor that knows every @function family.

namespace krv {

// Fills the whole dispatch table (OpHandlers): the evaluator's own steps,
// then every family's handlers (ERR for the opcodes without a function).
// Filling again restores it.
void FillOpHandlers();

// Fills the dispatch table, builds the character sets and wires the
// engine's internal hooks. Idempotent.
void InitEngine();

} // namespace krv
