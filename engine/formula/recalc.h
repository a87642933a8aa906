#pragma once
// Recalculation along the dependents lists, free-standing formula text, and
// the engine's start-up.
#include <string>

#include "engine/store/memory_pool.h"

namespace krv {

constexpr int RecalcListSize = 16384; // first size of the list
constexpr int WalkStackSize = 16384;
constexpr uint8_t MarkEntered = 0x20;
constexpr uint8_t MarkFinished = 0x40;

// Set when the walk went deeper than the walk stack during the last walk.
extern bool RecalcOverflow;
// Set by callers that pass compiled code to EvaluateText instead of text.
extern bool TextIsCode;
// A number of its own for each evaluation of a recalculation list, 0 while
// none runs: meanwhile only formula cells change (and the cells a
// range-defined function fills, which says so).
extern uint32_t RecalcListEpoch;

void CollectDependents(PoolRef start);
void EvaluateRecalcList();
void ResetRecalcList();
int RecalcListCount();
void RecalcFromCell(PoolRef cell);
void RecalcAll();
void RecalcWorksheet();
double EvaluateText(const std::string& text, std::string& s);

// Fills the dispatch table, builds the character sets, seeds the random
// generator and wires the engine's internal hooks. Idempotent.
void InitEngine();

} // namespace krv
