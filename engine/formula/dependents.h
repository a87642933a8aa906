#pragma once
// Which formulas read a cell: the dependency service of the current
// document. It answers from the cells' dependents lists and the document's
// range index, and, for one walk, from a table of the short ranges listed
// per cell and from the readers by reference of a document whose lists miss
// formulas (the pool refused them). The walk that orders a recalculation is
// its own, and it tells those who keep totals while a list is evaluated
// when the list starts and when it ends.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "engine/formula/formula_code.h"
#include "engine/store/cell_store.h"
#include "engine/store/memory_pool.h"
#include "engine/store/range_index.h"
#include "engine/store/records.h"

namespace krv {

// The same one formula at a time, for the dependents walk: found holds the
// ranges the cursors of a walk met, latest registered first, as a stack;
// index is the current document's, taken once for the walk.
struct TFoundDependent {
    uint32_t order;
    PoolRef formula;
};
// A cell's ranges in the table of short ranges (TShortRangeReaders): each
// names the next of the cell's, latest registered first; NoRun ends them.
struct TRunLink {
    uint32_t order;
    PoolRef formula;
    uint32_t next;
};
constexpr uint32_t NoRun = 0xFFFFFFFFu;
// A cursor goes through the ranges of found one after the other, and through
// those of a table of short ranges by their links.
inline TFoundDependent RunAt(const std::vector<TFoundDependent>& found, uint32_t i) { return found[i]; }
inline uint32_t RunAfter(const std::vector<TFoundDependent>&, uint32_t i) { return i + 1; }
inline TFoundDependent RunAt(const std::vector<TRunLink>& links, uint32_t i) { return {links[i].order, links[i].formula}; }
inline uint32_t RunAfter(const std::vector<TRunLink>& links, uint32_t i) { return links[i].next; }
struct TDependentsCursor {
    PoolRef node = 0;            // the next node of the cell's list
    uint32_t next = 0, end = 0;  // the cell's ranges: from next, until end
    PoolRef orderOf = 0;         // the node whose formula's order is order
    uint32_t order = 0;
    // At the head of the cell's list, with no ranges yet, found's from at.
    void Begin(const TCellRec* c, uint32_t at) {
        node = c->dependents;
        orderOf = 0;
        next = end = at;
    }
};
void OpenRangeDependents(TRangeIndex& index, const TCellRec* c, TDependentsCursor& cursor,
                         std::vector<TFoundDependent>& found, bool skipFinished, bool readsOnly);
// For found and for the links of a table of short ranges.
template <class Runs>
PoolRef NextMergedDependent(const TRangeIndex& index, TDependentsCursor& cursor, const Runs& runs);
// skipFinished leaves out (and keeps out of later searches of the walk) the
// ranges of formulas the walk has finished. readsOnly leaves out the ranges
// that lost a corner: they name the corner left, but read nothing (they are
// ERR whatever it holds), so the order of a recalculation does not follow
// them; followed, they would close circles that are none.
inline void OpenDependents(TRangeIndex* index, PoolRef cell, TDependentsCursor& cursor,
                           std::vector<TFoundDependent>& found, bool skipFinished, bool readsOnly) {
    const TCellRec* c = reinterpret_cast<const TCellRec*>(PoolPtrFast(cell));
    cursor.Begin(c, uint32_t(found.size()));
    if (index && index->HasRanges()) OpenRangeDependents(*index, c, cursor, found, skipFinished, readsOnly);
}
// The next formula; 0 at the end.
template <class Runs>
inline PoolRef NextDependent(const TRangeIndex* index, TDependentsCursor& cursor, const Runs& runs) {
    if (cursor.next == cursor.end) {
        if (!cursor.node) return 0;
        const TDependent* d = reinterpret_cast<const TDependent*>(PoolPtrFast(cursor.node));
        cursor.node = d->next;
        return d->formula;
    }
    if (!cursor.node) {
        // Ranges alone: a formula holding the cell in several stands once.
        const TFoundDependent f = RunAt(runs, cursor.next);
        cursor.next = RunAfter(runs, cursor.next);
        while (cursor.next != cursor.end && RunAt(runs, cursor.next).order == f.order)
            cursor.next = RunAfter(runs, cursor.next);
        return f.formula;
    }
    return NextMergedDependent(*index, cursor, runs);
}
// The short ranges (a few cells each, as most are) of the current document,
// listed under each cell they hold for the walk of one whole recalculation:
// a cell's are read off its links instead of searched in the index, whose
// long ranges alone stay to be searched (the short ones retired from it
// until RestoreRetiredRanges). Ranges that lost a corner are left out, as
// OpenDependents' readsOnly leaves them.
class TShortRangeReaders {
public:
    // Lists the index's short ranges; false when they are fewer than its
    // long ones (the index serves alone).
    bool Build(TRangeIndex& index);
    // OpenDependents for the walk of a whole recalculation.
    void Open(TRangeIndex& index, PoolRef cell, TDependentsCursor& cursor, std::vector<TFoundDependent>& found,
              bool skipFinished) const;
    // Whether the index holds long ranges, to be searched as Open does.
    bool SearchesIndex() const { return searchIndex_; }
    // Where it does not, the cursor can follow the cell's links where they
    // lie: NextDependent with Runs() for the runs.
    void OpenRun(PoolRef cell, TDependentsCursor& cursor) const {
        const TCellRec* c = reinterpret_cast<const TCellRec*>(PoolPtrFast(cell));
        cursor.Begin(c, NoRun);
        cursor.next = FirstLink(c);
    }
    const std::vector<TRunLink>& Runs() const { return links_; }

private:
    uint32_t FirstLink(const TCellRec* c) const {
        const TColumn& col = columns_[c->column];
        const int k = c->row - col.firstRow;
        return k >= 0 && k < col.rows ? head_[size_t(col.base) + size_t(k)] : NoRun;
    }
    struct TColumn {
        int firstRow = 0, rows = 0; // rows from firstRow that short ranges hold
        uint32_t base = 0;          // in head_
    };
    TColumn columns_[MaxCols] = {};
    struct TShort {
        TRangeBox box;
        uint32_t order;
        PoolRef formula;
    };
    std::vector<TShort> shorts_;
    // Per row of a column, its first link, latest registered first.
    std::vector<uint32_t> head_;
    std::vector<TRunLink> links_;
    bool searchIndex_ = false; // long ranges are left in the index
};

// Ends what skipFinished left out.
void RestoreRetiredRanges();

// Told when a recalculation list starts to be evaluated and when it ends:
// meanwhile only formula cells change (and the cells a range-defined
// function fills, which says so). Lists do not nest: a recalculation asked
// for while one runs does nothing.
class TListListener {
public:
    virtual void ListStarts() = 0;
    virtual void ListEnds() = 0;

protected:
    ~TListListener() = default;
};

// The cells a walk starts from: one cell; or every cell of some areas and
// every formula whose ranges meet them (a block deleted or moved away leaves
// no cell there to start from, yet what those formulas add up has changed);
// or every cell of the sheet.
class TWalkStarts {
public:
    static TWalkStarts OneCell(PoolRef cell) { return TWalkStarts(cell, {}, false); }
    static TWalkStarts Areas(std::initializer_list<TRangeRec> areas) { return TWalkStarts(0, areas, false); }
    static TWalkStarts WholeSheet() { return TWalkStarts(0, {}, true); }

private:
    friend class TDependencyService;
    TWalkStarts(PoolRef cell, std::initializer_list<TRangeRec> areas, bool whole)
        : cell_(cell), areas_(areas), whole_(whole) {}
    PoolRef cell_;
    std::initializer_list<TRangeRec> areas_;
    bool whole_;
};

// A walk after one change stops at the walk stack's depth (Bounded) and
// finishes the cells on the stack as they stand; a whole recalculation
// grows its stack as deep as the chains go (Deep).
enum class TWalkDepth { Bounded, Deep };

class TDependencyService {
public:
    // The formulas that read the cell: its dependents list and the ranges
    // that hold it, interleaved by registration order, the formula
    // registered last first; each formula once. A template: callers ask it
    // for every cell of large blocks (a sort), and a list of nodes alone
    // costs no allocation.
    template <class Visit> void ReadersOf(PoolRef cell, Visit visit) const;
    // Every formula that names the cell, those registered nowhere too
    // (DependentsIncomplete): each of those is asked in turn.
    void FormulasNaming(PoolRef cell, std::vector<PoolRef>& formulas) const;
    // Whether any formula reads the cell; in a document whose lists are
    // incomplete any formula may.
    bool HasReaders(PoolRef cell) const;

    // Walks depth-first from the starts along the readers of each cell and
    // lists every formula after all that read it (post-order). A document
    // whose lists miss formulas is walked whole and deep whatever the
    // starts, also along what each formula's own references read, so that
    // every formula still comes after what it reads. Sets RecalcOverflow
    // when the walk was cut short.
    void Walk(const TWalkStarts& starts, TWalkDepth depth);
    // The list the walks made, filled from 1.
    void ResetList() { count_ = 0; }
    int ListCount() const { return count_; }
    // Calls evaluate(formula) for the listed formulas from the last to the
    // first, each after what it reads; the listeners are told first and last.
    template <class Evaluate> void EvaluateList(Evaluate evaluate);
    // A listener is told once however often it is added.
    void AddListListener(TListListener& listener);
    void RemoveListListener(TListListener& listener);

    // For tests: how a whole walk would find the readers now ("list",
    // "ranges", "ranges beside short ones", "short runs" or "references"),
    // then a line for every cell of the used area that formulas read: its
    // address, ":" and the readers' addresses in ReadersOf's order.
    std::string Dump();

private:
    // What a walk takes for the formulas that read a cell: its list alone (a
    // document with no ranges), its list and the ranges that hold it (in a
    // whole walk of a document whose ranges are all short, read off the
    // cell's links in the short-range table), or these and what every
    // formula's own references read (a document whose lists miss formulas).
    enum class TReaders { List, Ranges, ShortRuns, References };
    // The walk: the cell whose readers are being gone through and, below it,
    // the cells it was reached from. The ranges each cursor met lie in
    // found_ one after the other, a cell's where the one's below it end;
    // likewise the readers by reference in referenceFound_.
    struct TListFrame {
        PoolRef cell;
        PoolRef node;
    };
    struct TWalkFrame {
        PoolRef cell;
        TDependentsCursor deps;
    };
    struct TReferencesFrame {
        PoolRef cell;
        TDependentsCursor deps;
        uint32_t extra, extraEnd;
    };
    template <TReaders R> struct TFrameOf;
    template <TReaders R> using FrameOf = typename TFrameOf<R>::type;
    template <TReaders R> std::vector<FrameOf<R>>& StackOf();
    // The formulas that read each cell by their own references, made for one
    // whole walk of a document whose lists miss formulas: scratch outside
    // the pool, which is full then.
    struct TReadersByReference {
        std::vector<std::pair<PoolRef, PoolRef>> cells; // (cell read, formula), by cell
        TRangeIndex ranges;
    };
    void BuildReadersByReference();
    void WalkWhole(TWalkDepth depth);
    void WalkAreas(std::initializer_list<TRangeRec> areas);
    template <class Run> void WithReaders(const TRangeIndex* index, Run run) const;
    template <bool Deep> void Collect(TRangeIndex* index, PoolRef start);
    template <TReaders R, bool Deep> void Collect(TRangeIndex* index, PoolRef start);
    template <TReaders R> void Enter(TRangeIndex* index, PoolRef cell, int depth, bool skipFinished);
    template <TReaders R> PoolRef Next(const TRangeIndex* index, FrameOf<R>& f);
    void Finish(PoolRef cell);
    void List(PoolRef formula);

    // Filled from 1. It grows past its first size, so a large sheet never
    // leaves formulas unlisted (and stale); only the walk depth is bounded.
    // The list, the stacks and the tables keep their storage from one walk
    // to the next; a start touches none of them.
    std::vector<PoolRef> list_;
    int count_ = 0;
    // The walk of a document with no ranges goes in frames half the size (a
    // deep chain walks through all of them).
    std::vector<TListFrame> listStack_;
    std::vector<TWalkFrame> walkStack_;
    std::vector<TReferencesFrame> referencesStack_;
    std::vector<TFoundDependent> found_;
    std::vector<PoolRef> referenceFound_;
    // The short ranges of the whole walk running, listed per cell.
    TShortRangeReaders shortRanges_;
    bool shortRangesOn_ = false;
    TReadersByReference byReference_;
    bool byReferenceOn_ = false;
    std::vector<TListListener*> listeners_;
};

// The service of the engine: it answers for the current document.
TDependencyService& Dependencies();

template <class Visit> void TDependencyService::ReadersOf(PoolRef cell, Visit visit) const {
    if (!cell) return;
    TRangeIndex* index = CurRangeIndex();
    std::vector<TFoundDependent> found;
    TDependentsCursor cursor;
    OpenDependents(index, cell, cursor, found, false, false);
    for (PoolRef f; (f = NextDependent(index, cursor, found));) visit(f);
}

template <class Evaluate> void TDependencyService::EvaluateList(Evaluate evaluate) {
    for (TListListener* l : listeners_) l->ListStarts();
    for (int i = count_; i >= 1; --i) evaluate(list_[size_t(i)]);
    for (TListListener* l : listeners_) l->ListEnds();
}

} // namespace krv
