#include "engine/formula/recalc.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/store/cell_store.h"
#include "engine/store/cell_walk.h"
#include "engine/values/char_sets.h"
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
// formulas unlisted (and stale); only the walk depth is bounded. The list and
// the walk's stacks are taken when first used: a start touches none of them.
std::vector<PoolRef> RecalcList;
int RecalcCount = 0;

// What the walk takes for the formulas that read a cell: its list alone (a
// document with no ranges), its list and the ranges that hold it (in a
// whole recalculation of a document whose ranges are all short, read off
// the cell's links in TShortRangeReaders), or these and what every formula's
// own references read (a document whose lists miss formulas the pool could
// not register).
enum class TReaders { List, Ranges, ShortRuns, References };

// The walk: the cell whose dependents are being gone through and, below it,
// the cells it was reached from. The ranges each cursor met lie in
// WalkFound one after the other, a cell's where the one's below it end;
// likewise the readers by reference in ReferenceFound.
struct ListFrame {
    PoolRef cell;
    PoolRef node;
};
struct WalkFrame {
    PoolRef cell;
    TDependentsCursor deps;
};
struct ReferencesFrame {
    PoolRef cell;
    TDependentsCursor deps;
    uint32_t extra, extraEnd;
};
// The walk of a document with no ranges goes in frames half the size (a
// deep chain walks through all of them).
std::vector<ListFrame> ListStack;
std::vector<WalkFrame> WalkStack;
std::vector<ReferencesFrame> ReferencesStack;
std::vector<TFoundDependent> WalkFound;
std::vector<PoolRef> ReferenceFound;
template <TReaders R>
using FrameOf = std::conditional_t<R == TReaders::List, ListFrame,
                                   std::conditional_t<R == TReaders::References, ReferencesFrame, WalkFrame>>;
template <TReaders R> std::vector<FrameOf<R>>& StackOf() {
    if constexpr (R == TReaders::List)
        return ListStack;
    else if constexpr (R != TReaders::References)
        return WalkStack;
    else
        return ReferencesStack;
}
bool RecalcRunning = false;

// The formulas that read each cell by their own references, made for one
// whole recalculation of a document whose lists miss formulas: scratch
// outside the pool, which is full then.
struct TReadersByReference {
    std::vector<std::pair<PoolRef, PoolRef>> cells; // (cell read, formula), by cell
    TRangeIndex ranges;
};
TReadersByReference* ByReference = nullptr;
// The short ranges of a whole recalculation, listed per cell.
const TShortRangeReaders* ShortRanges = nullptr;

void BuildReadersByReference(TReadersByReference& readers) {
    std::vector<TFormulaRead> reads;
    WalkCellsInRange(TRangeRec{0, 0, LastCol, LastRow}, [&](int, PoolRef cell) {
        FormulaReads(cell, reads);
        bool indexed = false; // the formula, once for its ranges
        for (const TFormulaRead& r : reads) {
            if (!r.rangeAt) {
                readers.cells.push_back({r.target, cell});
                continue;
            }
            if (!std::exchange(indexed, true)) readers.ranges.Register(cell);
            readers.ranges.AddRange(cell, r.rangeAt, r.box);
        }
        return true;
    });
    std::sort(readers.cells.begin(), readers.cells.end());
}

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
    if (size_t(RecalcCount) + 1 >= RecalcList.size())
        RecalcList.resize(std::max(RecalcList.size() * 2, size_t(RecalcListSize) + 1));
    RecalcList[++RecalcCount] = cell;
}

// Grows the stack to a frame at depth; false when memory for it is refused.
template <class Frame> [[gnu::noinline]] bool GrowStack(std::vector<Frame>& stack, int depth) {
    try {
        stack.resize(std::max(stack.size() * 2, size_t(depth) + 1));
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Enters the cell as the walk's frame at depth; skipFinished leaves out the
// finished formulas that ranges hold.
template <TReaders R> inline void Enter(TRangeIndex* index, PoolRef cell, int depth, bool skipFinished) {
    TCellRec* c = C(cell);
    c->kind |= MarkEntered;
    FrameOf<R>& f = StackOf<R>()[size_t(depth)];
    f.cell = cell;
    if constexpr (R == TReaders::List) {
        f.node = c->dependents;
    } else if constexpr (R == TReaders::ShortRuns) {
        ShortRanges->OpenRun(cell, f.deps);
    } else {
        if (ShortRanges)
            ShortRanges->Open(*index, cell, f.deps, WalkFound, skipFinished);
        else
            OpenDependents(index, cell, f.deps, WalkFound, skipFinished, true);
    }
    if constexpr (R == TReaders::References) {
        f.extra = uint32_t(ReferenceFound.size());
        const auto& cells = ByReference->cells;
        for (auto it = std::lower_bound(cells.begin(), cells.end(), std::pair<PoolRef, PoolRef>{cell, 0});
             it != cells.end() && it->first == cell; ++it)
            ReferenceFound.push_back(it->second);
        ByReference->ranges.ForEachHolding(c->row, c->column, [&](const TRangeIndex::TEntry& e) {
            if (skipFinished && (C(e.formula)->kind & MarkFinished)) return false;
            ReferenceFound.push_back(e.formula);
            return true;
        });
        f.extraEnd = uint32_t(ReferenceFound.size());
    }
}

// The next formula that reads the frame's cell; 0 at the end. A formula may
// come twice (by its list and by its references): met again, it is finished
// already, and nothing happens.
template <TReaders R> inline PoolRef Next(const TRangeIndex* index, FrameOf<R>& f) {
    if constexpr (R == TReaders::List) {
        if (!f.node) return 0;
        const TDependent* d = reinterpret_cast<const TDependent*>(PoolPtrFast(f.node));
        f.node = d->next;
        return d->formula;
    } else if constexpr (R == TReaders::Ranges) {
        return NextDependent(index, f.deps, WalkFound);
    } else if constexpr (R == TReaders::ShortRuns) {
        return NextDependent(index, f.deps, ShortRanges->Runs());
    } else {
        if (const PoolRef next = NextDependent(index, f.deps, WalkFound)) return next;
        return f.extra < f.extraEnd ? ReferenceFound[f.extra++] : 0;
    }
}

// The walk from one start; index is the current document's. A walk after
// one change (Deep false) stops at the walk stack's depth, and the cells on
// the stack are finished as they stand: what the walk reached is
// recalculated, in order. A whole recalculation (Deep) grows its stack as
// deep as the chains go.
template <TReaders R, bool Deep> void Collect(TRangeIndex* index, PoolRef start) {
    if (C(start)->kind & MarkEntered) return;
    LinkUsed = 0;
    if constexpr (R == TReaders::Ranges || R == TReaders::References) WalkFound.clear();
    if constexpr (R == TReaders::References) ReferenceFound.clear();
    // depth: the frames below the current one, the cells it was reached from.
    int depth = 0;
    std::vector<FrameOf<R>>& stack = StackOf<R>();
    auto overflow = [&] {
        LinkUsed = 1;
        RecalcOverflow = true;
        for (; depth >= 0; --depth) Finish(stack[size_t(depth)].cell);
    };
    if (stack.empty() && !GrowStack(stack, 0)) {
        RecalcOverflow = true;
        return;
    }
    Enter<R>(index, start, depth, Deep || depth < WalkStackSize);
    for (;;) {
        FrameOf<R>& top = stack[size_t(depth)];
        const PoolRef next = Next<R>(index, top);
        if (next) {
            // At the deepest level any dependent, a finished one too, overflows.
            if (!Deep && depth >= WalkStackSize) return overflow();
            if (C(next)->kind & MarkEntered) {
                Finish(next); // met again (a cycle or a shared dependent): finished here
                continue;
            }
            if (size_t(depth) + 1 >= stack.size() && !GrowStack(stack, depth + 1)) return overflow();
            ++depth;
            Enter<R>(index, next, depth, Deep || depth < WalkStackSize);
            continue;
        }
        if constexpr (R == TReaders::Ranges || R == TReaders::References) {
            // The cell's own ranges go with it.
            const uint32_t begin = depth ? stack[size_t(depth - 1)].deps.end : 0;
            if (WalkFound.size() != begin) WalkFound.resize(begin);
        }
        if constexpr (R == TReaders::References)
            ReferenceFound.resize(depth ? stack[size_t(depth - 1)].extraEnd : 0);
        Finish(top.cell);
        if (depth-- == 0) return;
    }
}

// Calls run(readers) with the readers the walk takes, as a constant.
template <class Run> void WithReaders(const TRangeIndex* index, Run run) {
    if (ByReference)
        run(std::integral_constant<TReaders, TReaders::References>{});
    else if (ShortRanges && !ShortRanges->SearchesIndex())
        run(std::integral_constant<TReaders, TReaders::ShortRuns>{});
    else if (index && index->HasRanges())
        run(std::integral_constant<TReaders, TReaders::Ranges>{});
    else
        run(std::integral_constant<TReaders, TReaders::List>{});
}

template <bool Deep> void Collect(TRangeIndex* index, PoolRef start) {
    WithReaders(index, [&](auto readers) { Collect<decltype(readers)::value, Deep>(index, start); });
}

// The whole sheet: the walk from every cell, as deep as its chains go.
// Where the lists miss formulas, the walk also follows what each formula's
// own references read, so that every formula still comes after what it
// reads.
void CollectWhole() {
    const TCollecting collecting;
    TRangeIndex* index = CurRangeIndex();
    TReadersByReference byReference;
    if (DependentsIncomplete()) {
        try {
            BuildReadersByReference(byReference);
            ByReference = &byReference;
        } catch (const std::bad_alloc&) {
            RecalcOverflow = true; // the lists alone: said, as a walk cut short is
        }
    }
    // Kept from one recalculation to the next, as the walk's stacks are.
    static TShortRangeReaders shortRanges;
    try {
        if (index && index->HasRanges() && shortRanges.Build(*index)) ShortRanges = &shortRanges;
    } catch (const std::bad_alloc&) {
        RestoreRetiredRanges(); // the index alone
    }
    WithReaders(index, [index](auto readers) {
        WalkCellsInRange(TRangeRec{0, 0, LastCol, LastRow}, [index](int, PoolRef cell) {
            Collect<decltype(readers)::value, true>(index, cell);
            return true;
        });
    });
    ByReference = nullptr;
    ShortRanges = nullptr;
}

bool Meets(const TRangeBox& box, const TRangeRec& area) {
    return box.row2 >= std::min(area.row1, area.row2) && box.row1 <= std::max(area.row1, area.row2) &&
           box.col2 >= std::min(area.col1, area.col2) && box.col1 <= std::max(area.col1, area.col2);
}

// The walk from every cell of the areas, and from every formula whose ranges
// meet them: a block deleted or moved away leaves no cell there to start
// from, yet what those formulas add up has changed.
void CollectAreas(std::initializer_list<TRangeRec> areas) {
    const TCollecting collecting;
    TRangeIndex* index = CurRangeIndex();
    for (const TRangeRec& area : areas)
        WalkCellsInRange(area, [index](int, PoolRef cell) {
            Collect<false>(index, cell);
            return true;
        });
    if (!index || !index->HasRanges()) return;
    std::vector<PoolRef> readers;
    index->ForEachEntry([&](const TRangeIndex::TEntry& e) {
        if (std::any_of(areas.begin(), areas.end(), [&](const TRangeRec& a) { return Meets(e.box, a); }))
            readers.push_back(e.formula);
    });
    for (const PoolRef f : readers) Collect<false>(index, f);
}

// One recalculation: collect, then evaluate. A document whose lists miss
// formulas goes whole, and the user learns once why every change takes so
// long.
template <class CollectList> void Recalculate(CollectList collect) {
    if (RecalcRunning) return;
    RecalcRunning = true;
    RecalcOverflow = false;
    ResetRecalcList();
    TSheetDoc* doc = CurSheetDoc();
    const bool incomplete = doc && doc->recalcWhole;
    if (incomplete)
        CollectWhole();
    else
        collect();
    EvaluateRecalcList();
    ReportOverflow();
    if (incomplete && !std::exchange(doc->recalcWholeTold, true))
        ShowError("Out of Memory/Every change recalculates the whole sheet");
    RecalcRunning = false;
}

} // namespace

void ResetRecalcList() { RecalcCount = 0; }
int RecalcListCount() { return RecalcCount; }

void CollectDependents(PoolRef start) {
    if (!start) return;
    const TCollecting collecting;
    Collect<false>(CurRangeIndex(), start);
}

void EvaluateRecalcList() {
    static uint32_t lists = 0;
    const uint32_t outer = RecalcListEpoch;
    RecalcListEpoch = ++lists ? lists : ++lists;
    const TOutsideFaults outside;
    for (int i = RecalcCount; i >= 1; --i) EvaluateCell(RecalcList[i], outside);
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

void RecalcRanges(std::initializer_list<TRangeRec> areas) {
    Recalculate([areas] { CollectAreas(areas); });
}

void RecalcAll() { RecalcRanges({CurRange}); }

void RecalcWorksheet() {
    CurRange = TRangeRec{0, 0, LastCol, LastRow};
    Recalculate(CollectWhole);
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
