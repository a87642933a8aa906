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
uint32_t RecalcListEpoch = 0;

namespace {

// Filled from 1. It grows past its first size, so a large sheet never leaves
// formulas unlisted (and stale); only the walk depth is bounded.
std::vector<PoolRef> RecalcList(RecalcListSize + 1);
int RecalcCount = 0;
// The walk: the cell whose dependents are being gone through and, below it,
// the cells it was reached from. The ranges each cursor met lie in
// WalkFound one after the other, a cell's where the one's below it end.
struct WalkFrame {
    PoolRef cell;
    TDependentsCursor deps;
};
std::vector<WalkFrame> WalkStack(WalkStackSize + 1);
std::vector<TFoundDependent> WalkFound;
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

// While a recalculation collects its list, the ranges of the formulas it has
// finished stay out of the searches; they come back when it is done.
int Collecting = 0;
struct TCollecting {
    TCollecting() { ++Collecting; }
    ~TCollecting() {
        if (--Collecting == 0) RestoreRetiredRanges();
    }
    TCollecting(const TCollecting&) = delete;
    TCollecting& operator=(const TCollecting&) = delete;
};

inline void Finish(PoolRef cell) {
    TCellRec* c = C(cell);
    if (c->kind & MarkFinished) return;
    c->kind |= MarkFinished;
    if (CellKind(c->kind) > KindFormulaNumber) {
        c->kind = CellKind(c->kind);
        return;
    }
    if (size_t(RecalcCount) + 1 >= RecalcList.size()) RecalcList.resize(RecalcList.size() * 2);
    RecalcList[++RecalcCount] = cell;
}

// Enters the cell as the walk's frame at depth.
inline void Enter(TRangeIndex* index, PoolRef cell, int depth) {
    C(cell)->kind |= MarkEntered;
    WalkFrame& f = WalkStack[size_t(depth)];
    f.cell = cell;
    // At the deepest level any dependent, a finished one too, overflows.
    OpenDependents(index, cell, f.deps, WalkFound, depth < WalkStackSize);
}

// The walk from one start; index is the current document's.
void Collect(TRangeIndex* index, PoolRef start) {
    if (C(start)->kind & MarkEntered) return;
    LinkUsed = 0;
    WalkFound.clear();
    // depth: the frames below the current one, the cells it was reached from.
    int depth = 0;
    Enter(index, start, depth);
    for (;;) {
        WalkFrame& top = WalkStack[size_t(depth)];
        const PoolRef next = NextDependent(index, top.deps, WalkFound);
        if (next) {
            if (depth >= WalkStackSize) {
                LinkUsed = 1;
                RecalcOverflow = true;
                return;
            }
            if (!(C(next)->kind & MarkEntered))
                Enter(index, next, ++depth);
            else
                Finish(next); // met again (a cycle or a shared dependent): finished here
            continue;
        }
        // The cell's own ranges go with it.
        const uint32_t begin = depth ? WalkStack[size_t(depth - 1)].deps.end : 0;
        if (WalkFound.size() != begin) WalkFound.resize(begin);
        Finish(top.cell);
        if (depth-- == 0) return;
    }
}

} // namespace

void ResetRecalcList() { RecalcCount = 0; }
int RecalcListCount() { return RecalcCount; }

void CollectDependents(PoolRef start) {
    if (!start) return;
    const TCollecting collecting;
    Collect(CurRangeIndex(), start);
}

void EvaluateRecalcList() {
    static uint32_t lists = 0;
    const uint32_t outer = RecalcListEpoch;
    RecalcListEpoch = ++lists ? lists : ++lists;
    const TOutsideFaults outside;
    for (int i = RecalcCount; i >= 1; --i) EvaluateCell(RecalcList[i]);
    CalcError = 0;
    RecalcListEpoch = outer;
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
    {
        const TCollecting collecting;
        TRangeIndex* index = CurRangeIndex();
        WalkCellsInRange(CurRange, [index](int, PoolRef cell) {
            Collect(index, cell);
            return true;
        });
    }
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
