#include "engine/formula/recalc.h"

#include <cstring>
#include <vector>

#include "engine/store/cell_store.h"
#include "engine/store/cell_walk.h"
#include "engine/formula/char_sets.h"
#include "engine/host/error_box.h"
#include "engine/formula/evaluator.h"
#include "engine/formula/formula_code.h"
#include "engine/formula/formula_compiler.h"

namespace krv {

bool RecalcOverflow = false;
bool TextIsCode = false;

namespace {

struct WalkEntry {
    PoolRef cell;
    PoolRef node;
};

// Filled from 1. It grows past its first size, so a large sheet never leaves
// formulas unlisted (and stale); only the walk depth is bounded.
std::vector<PoolRef> RecalcList(RecalcListSize + 1);
int RecalcCount = 0;
std::vector<WalkEntry> WalkStack(WalkStackSize);
bool RecalcRunning = false;

inline TCellRec* C(PoolRef p) { return reinterpret_cast<TCellRec*>(PoolPtrFast(p)); }

// A walk that overflowed leaves marks on cells it did not finish; without
// clearing them those cells would be skipped by every later walk.
void ClearAllMarks() {
    for (int r = 0; r <= LastRow && r < MaxRows; ++r)
        for (PoolRef p = RowHead(r); p; p = C(p)->next) C(p)->kind &= uint8_t(~(MarkEntered | MarkFinished));
}

void ReportOverflow() {
    if (!RecalcOverflow) return;
    ClearAllMarks();
    ShowError("Calc Stack Exceeded");
}

} // namespace

void ResetRecalcList() { RecalcCount = 0; }
int RecalcListCount() { return RecalcCount; }

void CollectDependents(PoolRef start) {
    if (!start || (C(start)->kind & MarkEntered)) return;
    LinkUsed = 0;
    int depth = 0;
    PoolRef current = start;
    PoolRef node = C(start)->dependents;
    C(current)->kind |= MarkEntered;
    for (;;) {
        if (node) {
            if (depth >= WalkStackSize) {
                LinkUsed = 1;
                RecalcOverflow = true;
                return;
            }
            WalkStack[depth++] = {current, node};
            current = PoolAs<TDependent>(node)->formula;
            TCellRec* c = C(current);
            if (!(c->kind & MarkEntered)) {
                c->kind |= MarkEntered;
                node = c->dependents;
                continue;
            }
            // Met again (a cycle or a shared dependent): finish it here.
        }
        TCellRec* c = C(current);
        if (!(c->kind & MarkFinished)) {
            c->kind |= MarkFinished;
            if (CellKind(c->kind) > KindFormulaNumber) {
                c->kind = CellKind(c->kind);
            } else {
                if (size_t(RecalcCount) + 1 >= RecalcList.size()) RecalcList.resize(RecalcList.size() * 2);
                RecalcList[++RecalcCount] = current;
            }
        }
        if (depth == 0) return;
        const WalkEntry e = WalkStack[--depth];
        current = e.cell;
        node = PoolAs<TDependent>(e.node)->next;
    }
}

void EvaluateRecalcList() {
    const TOutsideFaults outside;
    for (int i = RecalcCount; i >= 1; --i) EvaluateCell(RecalcList[i]);
    CalcError = 0;
}

void RecalcFromCell(PoolRef cell) {
    if (!cell) return;
    C(cell)->kind &= uint8_t(~(MarkEntered | MarkFinished));
    RecalcOverflow = false;
    ResetRecalcList();
    CollectDependents(cell);
    EvaluateRecalcList();
    ReportOverflow();
}

void RecalcAll() {
    if (RecalcRunning) return;
    RecalcRunning = true;
    RecalcOverflow = false;
    ResetRecalcList();
    ForEachCellInRange([](int) { CollectDependents(VisitCell); }, CurRange);
    EvaluateRecalcList();
    ReportOverflow();
    RecalcRunning = false;
}

void RecalcWorksheet() {
    CurRange = TRangeRec{0, 0, LastCol, LastRow};
    RecalcAll();
}

double EvaluateText(const std::string& text, std::string& s) {
    s.clear();
    std::string code = text.substr(0, MaxTextLen);
    if (!TextIsCode) {
        CompileFormula(code);
        if (CalcError) return 0;
    }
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

void InitEngine() {
    FillOpHandlers();
    BuildCharSets();
    RecalcAfterRefCut = &RecalcFromCell;
}

} // namespace krv
