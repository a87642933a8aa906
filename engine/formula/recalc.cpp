#include "engine/formula/recalc.h"

#include <cstring>
#include <type_traits>
#include <utility>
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
// The walk of a document with no ranges: its cells' lists alone, in frames
// half the size (a deep chain walks through all of them).
struct ListFrame {
    PoolRef cell;
    PoolRef node;
};
std::vector<ListFrame> ListStack(WalkStackSize + 1);
template <bool Ranges> using FrameOf = std::conditional_t<Ranges, WalkFrame, ListFrame>;
template <bool Ranges> std::vector<FrameOf<Ranges>>& StackOf() {
    if constexpr (Ranges)
        return WalkStack;
    else
        return ListStack;
}
bool RecalcRunning = false;

inline TCellRec* C(PoolRef p) { return reinterpret_cast<TCellRec*>(PoolPtrFast(p)); }

void ReportOverflow() {
    if (!RecalcOverflow) return;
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
template <bool Ranges> inline void Enter(TRangeIndex* index, PoolRef cell, int depth) {
    TCellRec* c = C(cell);
    c->kind |= MarkEntered;
    FrameOf<Ranges>& f = StackOf<Ranges>()[size_t(depth)];
    f.cell = cell;
    if constexpr (Ranges) {
        // At the deepest level any dependent, a finished one too, overflows.
        OpenDependents(index, cell, f.deps, WalkFound, depth < WalkStackSize);
    } else {
        f.node = c->dependents;
    }
}

template <bool Ranges> inline PoolRef Next(const TRangeIndex* index, FrameOf<Ranges>& f) {
    if constexpr (Ranges) {
        return NextDependent(index, f.deps, WalkFound);
    } else {
        if (!f.node) return 0;
        const TDependent* d = reinterpret_cast<const TDependent*>(PoolPtrFast(f.node));
        f.node = d->next;
        return d->formula;
    }
}

// The walk from one start; index is the current document's. A walk deeper
// than the stack stops there, and the cells on the stack are finished as
// they stand: what the walk reached is recalculated, in order.
template <bool Ranges> void Collect(TRangeIndex* index, PoolRef start) {
    if (C(start)->kind & MarkEntered) return;
    LinkUsed = 0;
    if constexpr (Ranges) WalkFound.clear();
    // depth: the frames below the current one, the cells it was reached from.
    int depth = 0;
    std::vector<FrameOf<Ranges>>& stack = StackOf<Ranges>();
    Enter<Ranges>(index, start, depth);
    for (;;) {
        FrameOf<Ranges>& top = stack[size_t(depth)];
        const PoolRef next = Next<Ranges>(index, top);
        if (next) {
            if (depth >= WalkStackSize) {
                LinkUsed = 1;
                RecalcOverflow = true;
                for (; depth >= 0; --depth) Finish(stack[size_t(depth)].cell);
                return;
            }
            if (!(C(next)->kind & MarkEntered))
                Enter<Ranges>(index, next, ++depth);
            else
                Finish(next); // met again (a cycle or a shared dependent): finished here
            continue;
        }
        if constexpr (Ranges) {
            // The cell's own ranges go with it.
            const uint32_t begin = depth ? WalkStack[size_t(depth - 1)].deps.end : 0;
            if (WalkFound.size() != begin) WalkFound.resize(begin);
        }
        Finish(top.cell);
        if (depth-- == 0) return;
    }
}

void Collect(TRangeIndex* index, PoolRef start) {
    if (index && index->HasRanges())
        Collect<true>(index, start);
    else
        Collect<false>(index, start);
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
    if (DependentsIncomplete()) {
        RecalcAll();
        return;
    }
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
    // Lists that miss formulas cannot tell what a range reaches: the whole
    // sheet goes, and the user learns once why every change takes so long.
    TSheetDoc* doc = CurSheetDoc();
    const bool whole = doc && doc->recalcWhole;
    {
        const TCollecting collecting;
        TRangeIndex* index = CurRangeIndex();
        WalkCellsInRange(whole ? TRangeRec{0, 0, LastCol, LastRow} : CurRange, [index](int, PoolRef cell) {
            Collect(index, cell);
            return true;
        });
    }
    EvaluateRecalcList();
    ReportOverflow();
    if (whole && !std::exchange(doc->recalcWholeTold, true))
        ShowError("Out of Memory/Every change recalculates the whole sheet");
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
