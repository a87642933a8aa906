#include "engine/formula/dependents.h"

#include <algorithm>
#include <iterator>
#include <new>
#include <type_traits>
#include <utility>

#include "engine/formula/recalc.h"
#include "engine/values/addresses.h"
#include "engine/store/cell_walk.h"

namespace krv {

namespace {

// Whether the range token at is whole: both its corners are there.
bool RangeReads(const uint8_t* code, int at) {
    return code && RefPointer(CodeRef(code, at)) && RefPointer(CodeRef(code, at + 4));
}

// Only the entry of a range that lost a corner holds one cell alone (a whole
// range of one cell is rare): the code is read for those.
inline bool LostACorner(const TRangeIndex::TEntry& e) {
    return e.box.row1 == e.box.row2 && e.box.col1 == e.box.col2 && !RangeReads(FormulaCodeBytes(e.formula), e.tokenPos);
}

} // namespace

void OpenRangeDependents(TRangeIndex& index, const TCellRec* c, TDependentsCursor& cursor,
                         std::vector<TFoundDependent>& found, bool skipFinished, bool readsOnly) {
    index.ForEachHolding(c->row, c->column, [&](const TRangeIndex::TEntry& e) {
        // A finished formula is met again only as a step that changes nothing.
        if (skipFinished && (Cell(e.formula)->kind & MarkFinished)) return false;
        if (readsOnly && LostACorner(e)) return true;
        found.push_back({e.order, e.formula});
        return true;
    });
    cursor.end = uint32_t(found.size());
    if (cursor.end - cursor.next > 1)
        std::sort(found.begin() + std::ptrdiff_t(cursor.next), found.end(),
                  [](const TFoundDependent& a, const TFoundDependent& b) { return a.order > b.order; });
}

namespace {

// Cells a range may hold to be listed under each of them: more, and it is
// searched for in the index.
constexpr int ShortRangeCells = 16;

bool IsShortRange(const TRangeBox& b) {
    return (b.row2 - b.row1 + 1) * (b.col2 - b.col1 + 1) <= ShortRangeCells;
}

} // namespace

bool TShortRangeReaders::Build(TRangeIndex& index) {
    shorts_.clear();
    // The short ranges that read their cells, and the rows each column's span.
    int firstRow[MaxCols], lastRow[MaxCols];
    std::fill(std::begin(firstRow), std::end(firstRow), MaxRows);
    std::fill(std::begin(lastRow), std::end(lastRow), -1);
    bool inOrder = true; // of registration, as an open makes them
    size_t longRanges = 0, links = 0;
    uint32_t lastOrder = 0;
    index.ForEachEntry([&](const TRangeIndex::TEntry& e) {
        const TRangeBox& b = e.box;
        if (!IsShortRange(b)) {
            ++longRanges;
            return;
        }
        if (LostACorner(e)) return;
        // A formula's ranges share its order: side by side they stay in order.
        inOrder = inOrder && lastOrder <= e.order;
        lastOrder = e.order;
        shorts_.push_back({b, e.order, e.formula});
        links += size_t(b.row2 - b.row1 + 1) * size_t(b.col2 - b.col1 + 1);
        for (int col = b.col1; col <= b.col2; ++col) {
            firstRow[col] = std::min(firstRow[col], int(b.row1));
            lastRow[col] = std::max(lastRow[col], int(b.row2));
        }
    });
    // Among more long ranges, the index serves alone: the short ones would
    // cost a pass over it all to retire, for little.
    if (shorts_.size() < std::max<size_t>(longRanges, 1)) return false;
    searchIndex_ = longRanges != 0;
    uint32_t cells = 0;
    for (int col = 0; col < MaxCols; ++col) {
        columns_[col].rows = std::max(0, lastRow[col] - firstRow[col] + 1);
        columns_[col].firstRow = firstRow[col];
        columns_[col].base = cells;
        cells += uint32_t(columns_[col].rows);
    }
    // Taken in order of registration, each range goes at the head of its
    // cells' links: they come latest first, in one pass.
    if (!inOrder)
        std::sort(shorts_.begin(), shorts_.end(), [](const TShort& x, const TShort& y) { return x.order < y.order; });
    head_.assign(cells, NoRun);
    links_.resize(links);
    TRunLink* link = links_.data();
    uint32_t k = 0;
    for (const TShort& r : shorts_) {
        // Copied: the stores below might otherwise be read as changing it.
        const TShort range = r;
        for (int col = range.box.col1; col <= range.box.col2; ++col) {
            uint32_t* head = head_.data() + columns_[col].base;
            const int first = columns_[col].firstRow;
            for (int row = range.box.row1; row <= range.box.row2; ++row) {
                uint32_t& at = head[row - first];
                link[k] = {range.order, range.formula, at};
                at = k++;
            }
        }
    }
    if (searchIndex_) index.RetireWhere([](const TRangeIndex::TEntry& e) { return IsShortRange(e.box); });
    return true;
}

void TShortRangeReaders::Open(TRangeIndex& index, PoolRef cell, TDependentsCursor& cursor,
                              std::vector<TFoundDependent>& found, bool skipFinished) const {
    const TCellRec* c = reinterpret_cast<const TCellRec*>(PoolPtrFast(cell));
    cursor.Begin(c, uint32_t(found.size()));
    for (uint32_t i = FirstLink(c); i != NoRun; i = links_[i].next)
        if (!skipFinished ||
            !(reinterpret_cast<const TCellRec*>(PoolPtrFast(links_[i].formula))->kind & MarkFinished))
            found.push_back({links_[i].order, links_[i].formula});
    cursor.end = uint32_t(found.size());
    if (searchIndex_) OpenRangeDependents(index, c, cursor, found, skipFinished, true);
}

template <class Runs>
PoolRef NextMergedDependent(const TRangeIndex& index, TDependentsCursor& cursor, const Runs& runs) {
    const TFoundDependent f = RunAt(runs, cursor.next);
    if (cursor.node) {
        // A formula registered while no range was there has no order: every
        // range came after it.
        const TDependent* d = reinterpret_cast<const TDependent*>(PoolPtrFast(cursor.node));
        // The node waits while the ranges registered after it go: its
        // order is looked up once.
        if (cursor.orderOf != cursor.node) {
            cursor.orderOf = cursor.node;
            cursor.order = index.OrderOf(d->formula);
        }
        if (cursor.order > f.order) {
            cursor.node = d->next;
            return d->formula;
        }
        if (d->formula == f.formula) cursor.node = d->next;
    }
    // A formula holding the cell in several ranges, or in a range and a
    // reference, stands once.
    do
        cursor.next = RunAfter(runs, cursor.next);
    while (cursor.next != cursor.end && RunAt(runs, cursor.next).order == f.order);
    return f.formula;
}
template PoolRef NextMergedDependent(const TRangeIndex&, TDependentsCursor&, const std::vector<TFoundDependent>&);
template PoolRef NextMergedDependent(const TRangeIndex&, TDependentsCursor&, const std::vector<TRunLink>&);


TDependencyService& Dependencies() {
    static TDependencyService service;
    return service;
}

void TDependencyService::FormulasNaming(PoolRef cell, std::vector<PoolRef>& formulas) const {
    formulas.clear();
    ReadersOf(cell, [&](PoolRef f) { formulas.push_back(f); });
    if (const TSheetDoc* d = CurSheetDoc())
        for (const PoolRef f : d->unregistered)
            if (FormulaNamesCell(FormulaCodeBytes(f), cell)) formulas.push_back(f);
}

bool TDependencyService::HasReaders(PoolRef cell) const {
    const TCellRec* c = Cell(cell);
    if (!c) return false;
    if (c->dependents) return true;
    TSheetDoc* d = CurSheetDoc();
    return d && (d->recalcWhole || d->rangeIndex.Holds(c->row, c->column));
}

void RestoreRetiredRanges() {
    if (TRangeIndex* index = CurRangeIndex()) index->RestoreRetired();
}

void TDependencyService::AddListListener(TListListener& listener) {
    if (std::find(listeners_.begin(), listeners_.end(), &listener) == listeners_.end()) listeners_.push_back(&listener);
}

void TDependencyService::RemoveListListener(TListListener& listener) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), &listener), listeners_.end());
}

namespace {

inline TCellRec* C(PoolRef p) { return reinterpret_cast<TCellRec*>(PoolPtrFast(p)); }

// While a walk collects its list, the ranges of the formulas it has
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

// Grows the stack to a frame at depth; false when memory for it is refused.
template <class Frame> [[gnu::noinline]] bool GrowStack(std::vector<Frame>& stack, int depth) {
    try {
        stack.resize(std::max(stack.size() * 2, size_t(depth) + 1));
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool Meets(const TRangeBox& box, const TRangeRec& area) {
    return box.row2 >= std::min(area.row1, area.row2) && box.row1 <= std::max(area.row1, area.row2) &&
           box.col2 >= std::min(area.col1, area.col2) && box.col1 <= std::max(area.col1, area.col2);
}

} // namespace

template <> struct TDependencyService::TFrameOf<TDependencyService::TReaders::List> {
    using type = TListFrame;
};
template <> struct TDependencyService::TFrameOf<TDependencyService::TReaders::Ranges> {
    using type = TWalkFrame;
};
template <> struct TDependencyService::TFrameOf<TDependencyService::TReaders::ShortRuns> {
    using type = TWalkFrame;
};
template <> struct TDependencyService::TFrameOf<TDependencyService::TReaders::References> {
    using type = TReferencesFrame;
};

template <TDependencyService::TReaders R>
std::vector<TDependencyService::FrameOf<R>>& TDependencyService::StackOf() {
    if constexpr (R == TReaders::List)
        return listStack_;
    else if constexpr (R != TReaders::References)
        return walkStack_;
    else
        return referencesStack_;
}

void TDependencyService::BuildReadersByReference() {
    std::vector<TFormulaRead> reads;
    WalkCellsInRange(TRangeRec{0, 0, LastCol, LastRow}, [&](int, PoolRef cell) {
        FormulaReads(cell, reads);
        bool indexed = false; // the formula, once for its ranges
        for (const TFormulaRead& r : reads) {
            if (!r.rangeAt) {
                byReference_.cells.push_back({r.target, cell});
                continue;
            }
            if (!std::exchange(indexed, true)) byReference_.ranges.Register(cell);
            byReference_.ranges.AddRange(cell, r.rangeAt, r.box);
        }
        return true;
    });
    std::sort(byReference_.cells.begin(), byReference_.cells.end());
}

inline void TDependencyService::List(PoolRef formula) {
    if (size_t(count_) + 1 >= list_.size()) list_.resize(std::max(list_.size() * 2, size_t(RecalcListSize) + 1));
    list_[size_t(++count_)] = formula;
}

inline void TDependencyService::Finish(PoolRef cell) {
    TCellRec* c = C(cell);
    if (c->kind & MarkFinished) return;
    c->kind |= MarkFinished;
    if (CellKind(c->kind) > KindFormulaNumber) {
        c->kind = CellKind(c->kind);
        return;
    }
    List(cell);
}

// Enters the cell as the walk's frame at depth; skipFinished leaves out the
// finished formulas that ranges hold.
template <TDependencyService::TReaders R>
inline void TDependencyService::Enter(TRangeIndex* index, PoolRef cell, int depth, bool skipFinished) {
    TCellRec* c = C(cell);
    c->kind |= MarkEntered;
    FrameOf<R>& f = StackOf<R>()[size_t(depth)];
    f.cell = cell;
    if constexpr (R == TReaders::List) {
        f.node = c->dependents;
    } else if constexpr (R == TReaders::ShortRuns) {
        shortRanges_.OpenRun(cell, f.deps);
    } else {
        if (shortRangesOn_)
            shortRanges_.Open(*index, cell, f.deps, found_, skipFinished);
        else
            OpenDependents(index, cell, f.deps, found_, skipFinished, true);
    }
    if constexpr (R == TReaders::References) {
        f.extra = uint32_t(referenceFound_.size());
        const auto& cells = byReference_.cells;
        for (auto it = std::lower_bound(cells.begin(), cells.end(), std::pair<PoolRef, PoolRef>{cell, 0});
             it != cells.end() && it->first == cell; ++it)
            referenceFound_.push_back(it->second);
        byReference_.ranges.ForEachHolding(c->row, c->column, [&](const TRangeIndex::TEntry& e) {
            if (skipFinished && (C(e.formula)->kind & MarkFinished)) return false;
            referenceFound_.push_back(e.formula);
            return true;
        });
        f.extraEnd = uint32_t(referenceFound_.size());
    }
}

// The next formula that reads the frame's cell; 0 at the end. A formula may
// come twice (by its list and by its references): met again, it is finished
// already, and nothing happens.
template <TDependencyService::TReaders R>
inline PoolRef TDependencyService::Next(const TRangeIndex* index, FrameOf<R>& f) {
    if constexpr (R == TReaders::List) {
        if (!f.node) return 0;
        const TDependent* d = reinterpret_cast<const TDependent*>(PoolPtrFast(f.node));
        f.node = d->next;
        return d->formula;
    } else if constexpr (R == TReaders::Ranges) {
        return NextDependent(index, f.deps, found_);
    } else if constexpr (R == TReaders::ShortRuns) {
        return NextDependent(index, f.deps, shortRanges_.Runs());
    } else {
        if (const PoolRef next = NextDependent(index, f.deps, found_)) return next;
        return f.extra < f.extraEnd ? referenceFound_[f.extra++] : 0;
    }
}

// The walk from one start; index is the current document's. A bounded walk
// stops at the walk stack's depth, and the cells on the stack are finished
// as they stand: what the walk reached is recalculated, in order. A deep
// walk grows its stack as deep as the chains go.
template <TDependencyService::TReaders R, bool Deep>
void TDependencyService::Collect(TRangeIndex* index, PoolRef start) {
    if (C(start)->kind & MarkEntered) return;
    LinkUsed = 0;
    if constexpr (R == TReaders::Ranges || R == TReaders::References) found_.clear();
    if constexpr (R == TReaders::References) referenceFound_.clear();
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
            if (found_.size() != begin) found_.resize(begin);
        }
        if constexpr (R == TReaders::References)
            referenceFound_.resize(depth ? stack[size_t(depth - 1)].extraEnd : 0);
        Finish(top.cell);
        if (depth-- == 0) return;
    }
}

// Calls run(readers) with the readers the walk takes, as a constant.
template <class Run> void TDependencyService::WithReaders(const TRangeIndex* index, Run run) const {
    if (byReferenceOn_)
        run(std::integral_constant<TReaders, TReaders::References>{});
    else if (shortRangesOn_ && !shortRanges_.SearchesIndex())
        run(std::integral_constant<TReaders, TReaders::ShortRuns>{});
    else if (index && index->HasRanges())
        run(std::integral_constant<TReaders, TReaders::Ranges>{});
    else
        run(std::integral_constant<TReaders, TReaders::List>{});
}

template <bool Deep> void TDependencyService::Collect(TRangeIndex* index, PoolRef start) {
    WithReaders(index, [&](auto readers) { Collect<decltype(readers)::value, Deep>(index, start); });
}

// The whole sheet: the walk from every cell. Where the lists miss formulas,
// the walk also follows what each formula's own references read.
void TDependencyService::WalkWhole(TWalkDepth depth) {
    TRangeIndex* index = CurRangeIndex();
    if (DependentsIncomplete()) {
        try {
            BuildReadersByReference();
            byReferenceOn_ = true;
        } catch (const std::bad_alloc&) {
            RecalcOverflow = true; // the lists alone: said, as a walk cut short is
        }
    }
    try {
        if (index && index->HasRanges() && shortRanges_.Build(*index)) shortRangesOn_ = true;
    } catch (const std::bad_alloc&) {
        RestoreRetiredRanges(); // the index alone
    }
    auto walk = [this, index](auto deep) {
        WithReaders(index, [this, index](auto readers) {
            WalkCellsInRange(TRangeRec{0, 0, LastCol, LastRow}, [this, index](int, PoolRef cell) {
                // Where the lists are all, most cells are done here, without
                // a frame: a cell the walk from a cell before it reached, and
                // one that no formula reads, which the walk from it enters and
                // finishes.
                if constexpr (decltype(readers)::value == TReaders::List) {
                    TCellRec* c = C(cell);
                    const uint8_t kind = c->kind;
                    if (kind & MarkEntered) return true;
                    if (!(kind & MarkFinished) && !c->dependents && !listStack_.empty()) {
                        LinkUsed = 0;
                        if (CellKind(kind) > KindFormulaNumber) {
                            c->kind = CellKind(kind);
                        } else {
                            c->kind = uint8_t(kind | MarkEntered | MarkFinished);
                            List(cell);
                        }
                        return true;
                    }
                }
                Collect<decltype(readers)::value, decltype(deep)::value>(index, cell);
                return true;
            });
        });
    };
    if (depth == TWalkDepth::Deep)
        walk(std::true_type{});
    else
        walk(std::false_type{});
    byReferenceOn_ = shortRangesOn_ = false;
    // Scratch of a full pool: given back at once.
    byReference_ = TReadersByReference{};
}

void TDependencyService::WalkAreas(std::initializer_list<TRangeRec> areas) {
    TRangeIndex* index = CurRangeIndex();
    for (const TRangeRec& area : areas)
        WalkCellsInRange(area, [this, index](int, PoolRef cell) {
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

void TDependencyService::Walk(const TWalkStarts& starts, TWalkDepth depth) {
    const TCollecting collecting;
    if (starts.whole_ || DependentsIncomplete()) {
        WalkWhole(DependentsIncomplete() ? TWalkDepth::Deep : depth);
        return;
    }
    if (!starts.cell_) {
        WalkAreas(starts.areas_);
        return;
    }
    C(starts.cell_)->kind &= uint8_t(~(MarkEntered | MarkFinished));
    TRangeIndex* index = CurRangeIndex();
    if (depth == TWalkDepth::Deep)
        Collect<true>(index, starts.cell_);
    else
        Collect<false>(index, starts.cell_);
}

std::string TDependencyService::Dump() {
    std::string out;
    TRangeIndex* index = CurRangeIndex();
    if (DependentsIncomplete()) {
        out = "references";
    } else if (!index || !index->HasRanges()) {
        out = "list";
    } else {
        const TCollecting collecting;
        out = !shortRanges_.Build(*index) ? "ranges" : shortRanges_.SearchesIndex() ? "ranges beside short ones" : "short runs";
    }
    out += '\n';
    auto address = [](PoolRef p) {
        std::string s;
        CellAddrText(Cell(p)->row, Cell(p)->column, false, s, false);
        return s;
    };
    WalkCellsInRange(TRangeRec{0, 0, LastCol, LastRow}, [&](int, PoolRef cell) {
        std::string line;
        ReadersOf(cell, [&](PoolRef f) { line += ' ' + address(f); });
        if (!line.empty()) out += address(cell) + ':' + line + '\n';
        return true;
    });
    return out;
}

} // namespace krv
