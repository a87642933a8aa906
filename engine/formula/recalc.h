#pragma once
// Recalculation along the dependents lists and free-standing formula text.
// The engine's start-up (InitEngine) is engine/functions/engine_start.h.
#include <initializer_list>
#include <string>

#include "engine/store/memory_pool.h"
#include "engine/store/records.h"

namespace krv {

constexpr int RecalcListSize = 16384; // first size of the list
constexpr int WalkStackSize = 16384;
constexpr uint8_t MarkEntered = 0x20;
constexpr uint8_t MarkFinished = 0x40;

// Set when the last walk went deeper than the walk stack (a walk after one
// change), or could not finish for want of memory (a whole recalculation).
extern bool RecalcOverflow;
// Set by callers that pass compiled code to EvaluateText instead of text.
extern bool TextIsCode;
void EvaluateRecalcList();
void ResetRecalcList();
int RecalcListCount();
void RecalcFromCell(PoolRef cell);
// Recalculates what lies in the areas and every formula whose ranges meet
// them, in one walk. RecalcAll does so for CurRange.
void RecalcRanges(std::initializer_list<TRangeRec> areas);
void RecalcAll();
// The whole sheet in one pass, every formula after what it reads however
// deep the chains go, also where the lists miss formulas.
void RecalcWorksheet();
double EvaluateText(const std::string& text, std::string& s);

} // namespace krv
