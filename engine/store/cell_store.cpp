#include "engine/store/cell_store.h"

#include <algorithm>
#include <bit>
#include <new>

namespace krv {

uint8_t CalcError = 0;
std::string ErrorText;

TCellTable* CellTable = nullptr;
int16_t LastRow = 0, LastCol = 0;
const int16_t FirstRow = 0, FirstCol = 0;
PoolRef CellPrev = 0;
TCellRec CellTemplate{};
TSheetSettings ActiveSettings{};
TSheetSettings DefaultSettings{};
TLayoutDefaults LayoutDefaults[2]{};
PoolRef RangeNames[256]{};
uint16_t RangeNameCount = 0;
PoolRef SheetFuncs[MaxSheetFuncs]{};
uint16_t SheetFuncCount = 0;
TPrintState PrintState;
TRangeRec CurRange, WorkRange, TargetRange;

constinit TSheetDocTable SheetDocs;
int SheetDocCount = 0;

TSheetDoc& TSheetDocTable::Make(std::unique_ptr<TSheetDoc>& slot) {
    slot = std::make_unique<TSheetDoc>();
    return *slot;
}

namespace {

// The document whose table is current, 0 when none.
int OwnerOfCellTable() {
    if (!CellTable) return 0;
    // Painting and width queries ask this per cell: check the last answer first.
    static int last = 0;
    if (last >= 1 && last <= SheetDocCount && SheetDocs[last].cellTable.get() == CellTable) return last;
    for (int i = 1; i <= SheetDocCount; ++i)
        if (SheetDocs[i].cellTable.get() == CellTable) return last = i;
    return 0;
}

void FreeCellRecord(PoolRef p) {
    TCellRec* c = Cell(p);
    if (CellPresence) CellPresence->Note(c->row, c->column, false);
    PoolRef d = c->dependents;
    while (d) {
        PoolRef next = PoolAs<TDependent>(d)->next;
        PoolFreeMem(d, sizeof(TDependent));
        d = next;
    }
    if (CellKind(c->kind) == KindFormulaText) FreeCellStrResult(c);
    FreeHeapString(c->text);
    PoolFreeMem(p, sizeof(TCellRec));
}

// Per row, the cell the last walk of that row stopped after, so that walks
// along a row (as copying a block does) go on from there instead of from the
// row's head. A change of a row list forgets that row's hint; a change of
// the current table or a release of cells forgets them all (a new generation).
struct RowWalkHint {
    uint32_t generation = 0;
    PoolRef cell = 0;
};
std::array<RowWalkHint, MaxRows> Hints;
const TCellTable* HintTable = nullptr;
uint32_t HintGeneration = 1;

void ForgetHints() { ++HintGeneration; }
void ForgetRowHint(int row) {
    if (row >= 0 && row < MaxRows) Hints[size_t(row)].cell = 0;
}

} // namespace

void SetRowHead(int i, PoolRef p) {
    ++RowListEdits;
    ForgetRowHint(i);
    if (CellTable && i >= 0 && i < CellTableSize) (*CellTable)[i] = p;
}

TCellPresence* CellPresence = nullptr;
uint32_t RowListEdits = 0;

TCellPresence::TCellPresence() : table_(CellTable) {
    Widen(std::clamp<int>(LastCol, 0, MaxCols - 1) + 1);
    // The row lists link live cells only: no check per link.
    for (int r = 0; r <= LastRow && r < MaxRows; ++r) {
        const uint64_t bit = uint64_t(1) << (r % 64);
        for (PoolRef p = RowHead(r); p;) {
            const TCellRec* c = reinterpret_cast<const TCellRec*>(PoolPtrFast(p));
            if (c->column >= columns_) [[unlikely]]
                Widen(c->column + 1);
            bits_[size_t(c->column) * WordsPerColumn + size_t(r / 64)] |= bit;
            p = c->next;
        }
    }
    for (size_t w = 0; w < bits_.size(); ++w)
        if (bits_[w] == ~uint64_t(0)) full_[w / 64] |= uint64_t(1) << (w % 64);
}

void TCellPresence::Widen(int columns) {
    columns_ = columns;
    bits_.resize(size_t(columns) * WordsPerColumn, 0);
    full_.resize(size_t(columns) * FullWordsPerColumn, 0);
}

// Out of line: making and freeing cells, mostly done without a map, keeps
// this off its path.
[[gnu::noinline]] void TCellPresence::Note(int row, int col, bool present) {
    if (CellTable != table_) return;
    if (col >= columns_) {
        if (!present) return;
        Widen(col + 1);
    }
    const size_t at = size_t(col) * WordsPerColumn + size_t(row / 64);
    uint64_t& w = bits_[at];
    const uint64_t bit = uint64_t(1) << (row % 64);
    w = present ? w | bit : w & ~bit;
    uint64_t& full = full_[at / 64];
    const uint64_t fullBit = uint64_t(1) << (at % 64);
    full = w == ~uint64_t(0) ? full | fullBit : full & ~fullBit;
}

namespace {

// Calls each(word, mask, rows) for the words of a column that rows
// row1..row2 lie in, with the bits of those rows and their number, until
// each gives false.
template <class Each> void ForEachRowWord(const uint64_t* column, int row1, int row2, Each each) {
    const int first = row1 / 64, last = row2 / 64;
    for (int w = first; w <= last; ++w) {
        // Words between the first and the last are whole.
        uint64_t want = ~uint64_t(0);
        int rows = 64;
        if (w == first || w == last) [[unlikely]] {
            const int lo = w == first ? row1 % 64 : 0, hi = w == last ? row2 % 64 : 63;
            want = (hi == 63 ? ~uint64_t(0) : (uint64_t(1) << (hi + 1)) - 1) & ~((uint64_t(1) << lo) - 1);
            rows = hi - lo + 1;
        }
        if (!each(column[w], want, rows)) return;
    }
}

} // namespace

bool TCellPresence::AllPresent(int row1, int row2, int col1, int col2) const {
    if (col2 >= columns_) return false;
    const int first = row1 / 64, last = row2 / 64;
    const uint64_t fromFirst = ~uint64_t(0) << (row1 % 64), toLast = ~uint64_t(0) >> (63 - row2 % 64);
    if (first == last) {
        const uint64_t want = fromFirst & toLast;
        for (int c = col1; c <= col2; ++c)
            if ((bits_[size_t(c) * WordsPerColumn + size_t(first)] & want) != want) return false;
        return true;
    }
    // The whole words between the first and the last, as bits of the full
    // words' map (none when they are neighbours).
    uint64_t between[FullWordsPerColumn] = {};
    for (int k = 0; k < FullWordsPerColumn && last - first > 1; ++k) {
        const int lo = std::max(first + 1, 64 * k), hi = std::min(last - 1, 64 * k + 63);
        if (lo <= hi) between[k] = (~uint64_t(0) >> (63 - (hi - 64 * k))) & (~uint64_t(0) << (lo - 64 * k));
    }
    for (int c = col1; c <= col2; ++c) {
        const uint64_t* column = bits_.data() + size_t(c) * WordsPerColumn;
        if (~((column[first] | ~fromFirst) & (column[last] | ~toLast))) return false;
        const uint64_t* full = full_.data() + size_t(c) * FullWordsPerColumn;
        for (int k = 0; k < FullWordsPerColumn; ++k)
            if ((full[k] & between[k]) != between[k]) return false;
    }
    return true;
}

int TCellPresence::CountPresent(int row1, int row2, int col) const {
    if (col >= columns_) return 0;
    int n = 0;
    ForEachRowWord(bits_.data() + size_t(col) * WordsPerColumn, row1, row2, [&n](uint64_t word, uint64_t want, int rows) {
        // Most words of a range's rows are full: counted without a popcount.
        n += (word & want) == want ? rows : std::popcount(word & want);
        return true;
    });
    return n;
}

TCellTablePtr NewCellTable() {
    ++RowListEdits; // it may take the place of one freed
    return TCellTablePtr(static_cast<TCellTable*>(std::calloc(1, sizeof(TCellTable))));
}

namespace {

// FindCellPos itself, taken into GetCell too: most of the cells an open
// asks for exist already.
[[gnu::always_inline]] inline PoolRef FindPos(int row, int col) {
    if (row < 0 || row >= MaxRows || !CellTable) {
        CellPrev = 0;
        return 0;
    }
    PoolRef p = (*CellTable)[size_t(row)];
    auto at = [](PoolRef q) { return reinterpret_cast<const TCellRec*>(PoolPtrFast(q)); };
    // Most searches end at the row's head: no hint is read or set for them.
    if (!p || at(p)->column >= col) {
        CellPrev = 0;
        return p;
    }
    if (HintTable != CellTable) {
        HintTable = CellTable;
        ForgetHints();
    }
    RowWalkHint& hint = Hints[size_t(row)];
    PoolRef prev = p;
    // A hint names a linked cell of this row: a change of the row forgets it.
    if (hint.generation == HintGeneration && hint.cell && at(hint.cell)->column < col) prev = hint.cell;
    p = at(prev)->next;
    // Cells of a row mostly share a block: keep its base off the load chain.
    uint32_t slot = ~0u;
    const uint8_t* base = nullptr;
    while (p) {
        if (p / PoolBlockSize != slot) {
            slot = p / PoolBlockSize;
            base = pool_detail::BlockStart[slot];
        }
        const TCellRec* c = reinterpret_cast<const TCellRec*>(base + p % PoolBlockSize);
        if (c->column >= col) break;
        prev = p;
        p = c->next;
    }
    CellPrev = prev;
    hint = {HintGeneration, prev};
    return p;
}

} // namespace

PoolRef FindCellPos(int row, int col) { return FindPos(row, col); }

PoolRef FindCell(int row, int col) {
    PoolRef p = FindCellPos(row, col);
    return (p && Cell(p)->column == col) ? p : 0;
}

void LinkCell(PoolRef cell, int row, int col) {
    ++RowListEdits;
    PoolRef at = FindCellPos(row, col);
    Cell(cell)->next = at;
    if (CellPrev)
        Cell(CellPrev)->next = cell;
    else
        SetRowHead(row, cell);
}

void UnlinkCell(PoolRef prev, PoolRef cell, int row) {
    if (!cell) return;
    ++RowListEdits;
    ForgetRowHint(row);
    if (prev)
        Cell(prev)->next = Cell(cell)->next;
    else
        SetRowHead(row, Cell(cell)->next);
}

PoolRef NewCellBetween(PoolRef prev, PoolRef next, int row, int col) {
    ExtendUsedArea(row, col);
    PoolRef p;
    PoolGetMem(p, sizeof(TCellRec));
    if (p) MakeCellIn(p, prev, next, row, col);
    return p;
}

PoolRef GetCell(int row, int col) {
    if (!IsCellAddrValid(row, col)) {
        CalcError = 1;
        ErrorText = "Out of Range";
        return 0;
    }
    MarkModified();
    const PoolRef at = FindPos(row, col);
    if (at && reinterpret_cast<const TCellRec*>(PoolPtrFast(at))->column == col) return at;
    return NewCellBetween(CellPrev, at, row, col);
}

void UnlinkAndFreeCell(PoolRef cell) {
    const TCellRec* c = Cell(cell);
    if (!c) return;
    const int row = c->row;
    PoolRef at = FindCellPos(row, c->column);
    if (at != cell) return; // not linked where its position says
    UnlinkCell(CellPrev, cell, row);
    FreeCellRecord(cell);
}

void FreeAllCells() {
    ForgetHints();
    if (TSheetDoc* d = CurSheetDoc()) {
        d->rangeIndex.Clear();
        d->recalcWhole = d->recalcWholeTold = false;
        d->unregistered.clear();
    }
    for (int r = 0; r <= LastRow && r < MaxRows; ++r) {
        PoolRef p = RowHead(r);
        while (p) {
            PoolRef next = Cell(p)->next;
            FreeCellRecord(p);
            p = next;
        }
        SetRowHead(r, 0);
    }
    LastRow = 0;
    LastCol = 0;
}

uint8_t CellKindOf(PoolRef cell) { return cell ? CellKind(Cell(cell)->kind) : 255; }
bool IsFormulaCell(PoolRef cell) { return CellKindOf(cell) <= KindFormulaNumber; }
bool IsValueCell(PoolRef cell) { return IsValueKind(CellKindOf(cell)); }
bool IsTextCell(PoolRef cell) { return IsTextKind(CellKindOf(cell)); }
bool IsLabelCell(PoolRef cell) { return CellKindOf(cell) == KindLabel; }

double CellNumber(PoolRef cell) { return cell ? RecordNumber(Cell(cell)) : 0; }


void CellRawText(PoolRef cell, std::string& s) {
    s = cell ? HeapString(Cell(cell)->text) : std::string();
    if (s.size() > size_t(MaxTextLen)) s.resize(MaxTextLen);
}

void CellStringValue(PoolRef cell, std::string& s) {
    s.clear();
    if (!cell) return;
    const TCellRec* c = Cell(cell);
    if (CellKind(c->kind) == KindFormulaText)
        s = HeapString(c->value.strResult);
    else if (CellKind(c->kind) == KindLabel) {
        s = HeapString(c->text);
        if (!s.empty()) s.erase(0, 1);
    }
}

namespace {
bool FindDoc(const std::string& name, bool external, int& doc) {
    for (int i = 1; i <= SheetDocCount; ++i) {
        const TSheetDoc& d = SheetDocs[i];
        if (d.cellTable && d.external == external && d.fileName == name) {
            doc = i;
            return true;
        }
    }
    return false;
}
} // namespace

bool FindSheetDoc(const std::string& name, int& doc) { return FindDoc(name, false, doc); }

bool FindExternalDoc(const std::string& name, int& doc) { return FindDoc(name, true, doc); }

bool OpenSheetDoc(const std::string& name, int& doc) {
    if (FindSheetDoc(name, doc)) {
        SheetDocs[doc].windows += 1;
        return false;
    }
    if (int copy = 0; FindExternalDoc(name, copy)) ReleaseSheetDoc(SheetDocs[copy].poolKey);
    int slot = 0;
    for (int i = 1; i <= SheetDocCount; ++i) {
        if (!SheetDocs[i].cellTable) {
            slot = i;
            break;
        }
    }
    if (!slot) {
        if (SheetDocCount >= MaxSheetDocs) {
            doc = 0;
            ErrorText = "Too many open worksheets";
            return false;
        }
        slot = ++SheetDocCount;
    }
    TSheetDoc& d = SheetDocs[slot];
    // A slot keeps its row heights once taken: a window still closing may read them.
    std::unique_ptr<TRowSizes> rows = std::move(d.rowSizes);
    d = TSheetDoc{};
    d.rowSizes = rows ? std::move(rows) : std::make_unique<TRowSizes>();
    NewPoolKey(d.poolKey);
    d.fileName = name;
    d.cellTable = NewCellTable();
    if (!d.cellTable) throw std::bad_alloc();
    d.rowSizes->fill(DefaultSizeMark);
    doc = slot;
    return true;
}

void ReleaseSheetDoc(uint16_t key) {
    for (int i = 1; i <= SheetDocCount; ++i) {
        TSheetDoc& d = SheetDocs[i];
        if (!d.cellTable || d.poolKey != key) continue;
        if (d.windows > 0) {
            d.windows -= 1;
            return;
        }
        if (CellTable == d.cellTable.get()) CellTable = nullptr;
        ForgetHints();
        d.fileName.clear();
        d.cellTable.reset();
        d.rangeIndex.Clear();
        d.unregistered.clear();
        ReleasePoolKey(key);
        return;
    }
}

void FreeAllSheetDocs() {
    for (int i = 1; i <= SheetDocCount; ++i) {
        TSheetDoc& d = SheetDocs[i];
        if (!d.cellTable) continue;
        d.windows = 0;
        ReleaseSheetDoc(d.poolKey);
    }
}

namespace {
// Slot 0 of the document table saves a context; its cell table is borrowed.
TCellTable* SavedTable = nullptr;
} // namespace

void StoreSheetContext() {
    TSheetDoc& s = SheetDocs[0];
    s.lastRow = LastRow;
    s.lastCol = LastCol;
    GetPoolKey(s.poolKey);
    SavedTable = CellTable;
}

void LoadSheetContext() {
    const TSheetDoc& s = SheetDocs[0];
    CellTable = SavedTable;
    LastRow = s.lastRow;
    LastCol = s.lastCol;
    SetPoolKey(s.poolKey);
}

int CurrentDoc() { return OwnerOfCellTable(); }

TColSizes* CurColSizes() {
    const int d = OwnerOfCellTable();
    return d ? &SheetDocs[d].colSizes : nullptr;
}

TRowSizes* CurRowSizes() {
    const int d = OwnerOfCellTable();
    return d ? SheetDocs[d].rowSizes.get() : nullptr;
}

TSheetDoc* CurSheetDoc() {
    const int d = OwnerOfCellTable();
    return d ? &SheetDocs[d] : nullptr;
}

TRangeIndex* CurRangeIndex() {
    TSheetDoc* d = CurSheetDoc();
    return d ? &d->rangeIndex : nullptr;
}

} // namespace krv
