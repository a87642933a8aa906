/*
 * Runs recalculations and evaluates free-standing formula text. The entry points differ only in
 * where the walk starts and how deep it goes; all pass through Recalculate, which empties the
 * list, lets the dependents walk fill it, then evaluates it in that order. EvaluateText stays
 * outside this path and works on its own copy of the text.
 */
#include "engine/formula/recalc.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/store/cell_store.h"
#include "engine/store/cell_walk.h"
#include "engine/host/error_box.h"
#include "engine/formula/dependents.h"
#include "engine/formula/evaluator.h"
#include "engine/formula/formula_code.h"
#include "engine/formula/formula_compiler.h"

namespace krv {

bool RecalcOverflow = false;
bool TextIsCode = false;

namespace {

bool RecalcRunning = false;

void ReportOverflow() {
    if (!RecalcOverflow) return;
    ShowError("Calc Stack Exceeded");
}

// The one entry of a recalculation: walk, then evaluate; a recalculation
// asked for while one runs does nothing. A document whose lists miss
// formulas goes whole, and the user learns once why every change takes so
// long.
void Recalculate(const TWalkStarts& starts, TWalkDepth depth) {
    if (RecalcRunning) return;
    const TEvalRun run;
    RecalcRunning = true;
    RecalcOverflow = false;
    ResetRecalcList();
    TSheetDoc* doc = CurSheetDoc();
    // Read before the walk and the evaluation, so the message below tells of the state this run
    // began with.
    const bool incomplete = doc && doc->recalcWhole;
    Dependencies().Walk(starts, depth);
    EvaluateRecalcList();
    ReportOverflow();
    // The exchange runs only for an incomplete document, so a complete one does not use up its
    // single message.
    if (incomplete && !std::exchange(doc->recalcWholeTold, true))
        ShowError("Out of Memory/Every change recalculates the whole sheet");
    // Cleared after the messages, so a recalculation asked for while one is showing is still
    // ignored.
    RecalcRunning = false;
}

} // namespace

void ResetRecalcList() { Dependencies().ResetList(); }
int RecalcListCount() { return Dependencies().ListCount(); }

void EvaluateRecalcList() {
    const TOutsideFaults outside;
    Dependencies().EvaluateList([&outside](PoolRef cell) { EvaluateCell(cell, outside); });
    // Keeps an error left by one of the cells from reaching the caller as its own.
    CalcError = 0;
}

void RecalcFromCell(PoolRef cell) {
    if (cell) Recalculate(TWalkStarts::OneCell(cell), TWalkDepth::Bounded);
}

void RecalcRanges(std::initializer_list<TRangeRec> areas) {
    Recalculate(TWalkStarts::Areas(areas), TWalkDepth::Bounded);
}

void RecalcAll() { RecalcRanges({CurRange}); }

void RecalcWorksheet() {
    // CurRange is not restored: a later RecalcAll covers this area until something else sets it.
    CurRange = TRangeRec{0, 0, LastCol, LastRow};
    Recalculate(TWalkStarts::WholeSheet(), TWalkDepth::Deep);
}

// A text result comes back in s with 0 as the return value, a number with s empty. On failure s is
// empty, the result 0 and CalcError set.
double EvaluateText(const std::string& text, std::string& s) {
    s.clear();
    std::string code = text.substr(0, MaxTextLen);
    if (!TextIsCode) {
        CompileFormula(code);
        if (CalcError) return 0;
    }
    // Checked for compiled text and for code handed in by the caller alike, before the evaluator
    // steps through it.
    if (code.empty() || !IsCompleteCode(reinterpret_cast<const uint8_t*>(code.data()))) {
        CalcError = 1;
        return 0;
    }
    bool isError = false;
    const double x = EvaluateCode(reinterpret_cast<const uint8_t*>(code.data()), s, &isError);
    if (isError) {
        CalcError = 1;
        s.clear();
    }
    return s.empty() ? x : 0;
}

} // namespace krv
