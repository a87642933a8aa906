#pragma once
// The worksheet model: per-row cell lists in a document's cell table, and the
// table of open documents whose per-document state is swapped in and out.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/store/memory_pool.h"
#include "engine/store/range_index.h"
#include "engine/store/records.h"

namespace krv {

constexpr int CellTableSize = 8199; // 8192 row heads + 7 undo slots
constexpr int UndoSlotBase = 8192;
constexpr int MaxSheetDocs = 256;
constexpr int MaxRangeNames = 255;
constexpr int MaxSheetFuncs = 255;
constexpr uint16_t DefaultSizeMark = 255;
constexpr int ColSizeEntries = MaxCols + 2; // A..IV, the column past IV, a spare
constexpr int RowSizeEntries = MaxRows + 2;

// A document's column widths (8-pixel units) and row heights (pixels) in
// stored units, 255 = default. Both panes of every window on the document
// share them; files and the undo snapshot copy them.
using TColSizes = std::array<uint16_t, ColSizeEntries>;
using TRowSizes = std::array<uint16_t, RowSizeEntries>;

using TCellTable = std::array<PoolRef, CellTableSize>;
// A cell table comes zeroed from calloc: fresh pages are zero already, so a
// new document touches only the rows it fills.
struct TCellTableFree {
    void operator()(TCellTable* t) const { std::free(t); }
};
using TCellTablePtr = std::unique_ptr<TCellTable, TCellTableFree>;
TCellTablePtr NewCellTable();

// Cell kinds (bits 0-2 of the kind byte) and flag bits.
enum CellKindCode : uint8_t {
    KindFormulaText = 0,
    KindFormulaNumber = 1,
    KindReal = 2,
    KindInteger = 3,
    KindLabel = 4,
    KindBlank = 5,
};
constexpr uint8_t KindErrorBit = 0x08;
constexpr uint8_t KindFileRefsBit = 0x10;
constexpr uint8_t KindWalkMarks = 0x60;

// The document's print state, which travels with the named-graph table.
struct TPrintState {
    std::string PrintSetup;
    int16_t WksMargins[5] = {0, 80, 66, 2, 2};
    int16_t PrintLine = 0;
    int16_t PrintPage = 1;
};

struct TSheetDoc {
    int16_t windows = 0; // further windows showing the document
    TSheetSettings settings{};
    uint16_t poolKey = 0;
    int16_t lastRow = 0;
    int16_t lastCol = 0;
    TCellTablePtr cellTable; // null: slot free
    uint8_t graphCount = 0;
    uint8_t rangeNameCount = 0;
    uint8_t sheetFuncCount = 0;
    std::array<PoolRef, 51> graphTable{};
    TPrintState print;
    std::array<PoolRef, 256> rangeNames{};
    std::array<PoolRef, MaxSheetFuncs> sheetFuncs{};
    std::string fileName; // upper case
    TColSizes colSizes;
    // Taken when the document opens: 256 slots need not each hold 8,194 heights.
    std::unique_ptr<TRowSizes> rowSizes;
    // The range references of its formulas and the formulas' registration order.
    TRangeIndex rangeIndex;
    // Set when a formula stays in its cell unregistered (the pool refused):
    // recalculations then go over the whole document, and the user is told once.
    bool recalcWhole = false;
    bool recalcWholeTold = false;
    // Read for an external reference: no window shows it, and the user has
    // not opened it.
    bool external = false;
    // Those formulas: a cell that goes is looked for in each of them, as the
    // lists cannot tell whether they name it.
    std::unordered_set<PoolRef> unregistered;
    TSheetDoc() { colSizes.fill(DefaultSizeMark); }
};

// Engine-wide failure flag and the text of the last refusal.
extern uint8_t CalcError;
extern std::string ErrorText;

// Current document.
extern TCellTable* CellTable;
extern int16_t LastRow, LastCol;
extern const int16_t FirstRow, FirstCol;
extern PoolRef CellPrev;
extern TCellRec CellTemplate;
extern TSheetSettings ActiveSettings;
extern TSheetSettings DefaultSettings;
extern TLayoutDefaults LayoutDefaults[2];
extern PoolRef RangeNames[256];
extern uint16_t RangeNameCount;
extern PoolRef SheetFuncs[MaxSheetFuncs];
extern uint16_t SheetFuncCount;
extern TPrintState PrintState; // PrintSetup, WksMargins, PrintLine, PrintPage

// Shared working ranges that callers set before the routines that read them.
extern TRangeRec CurRange, WorkRange, TargetRange;

// Document table: slot 0 is the context save slot, documents use
// 1..SheetDocCount. Each slot comes into being when it is first used, so
// that starting the program touches the memory of none of them.
class TSheetDocTable {
public:
    constexpr TSheetDocTable() = default;
    TSheetDoc& operator[](size_t i) {
        std::unique_ptr<TSheetDoc>& slot = slots_[i];
        if (!slot) [[unlikely]]
            return Make(slot);
        return *slot;
    }

private:
    // Out of line, so that the look-up itself is inlined where documents
    // are asked for per cell.
    static TSheetDoc& Make(std::unique_ptr<TSheetDoc>& slot);
    std::array<std::unique_ptr<TSheetDoc>, MaxSheetDocs + 1> slots_{};
};
extern TSheetDocTable SheetDocs;
extern int SheetDocCount;

inline TCellRec* Cell(PoolRef p) { return PoolAs<TCellRec>(p); }

// The string result sits unaligned in the packed record: never bind a
// reference to it; free it through here.
inline void FreeCellStrResult(TCellRec* c) {
    PoolRef s = c->value.strResult;
    FreeHeapString(s);
    c->value.strResult = 0;
}

// Which cells of the current document exist, a bit for each, for while
// many formulas register at once: a range whose cells are all there then
// costs no walk over them. Cells made and freed meanwhile keep it right;
// nothing may move cells while it is installed.
class TCellPresence {
public:
    TCellPresence(); // from the cells of the current document
    bool AllPresent(int row1, int row2, int col1, int col2) const;
    // The cells that exist in rows row1..row2 of a column.
    int CountPresent(int row1, int row2, int col) const;
    // A cell of another document (an external sheet read meanwhile) is not noted.
    void Note(int row, int col, bool present);

private:
    static constexpr int WordsPerColumn = MaxRows / 64;
    // Per column, a bit per word of its bits: set while the word is full,
    // so that a long run of rows is checked a few words at a time.
    static constexpr int FullWordsPerColumn = WordsPerColumn / 64;
    void Widen(int columns);
    const TCellTable* table_;
    // Column by column, for the columns up to the highest that held a cell:
    // those past it hold none.
    std::vector<uint64_t> bits_, full_;
    int columns_ = 0;
};
extern TCellPresence* CellPresence;

// Counts the changes to any table's row lists (a cell linked or unlinked,
// a row's head set, a table made), so that what was found in them can tell
// whether it still holds. Cells that change their column or row in place
// are not counted.
extern uint32_t RowListEdits;

// Cells of the current document.
inline bool IsCellAddrValid(int row, int col) { return row >= 0 && row < MaxRows && col >= 0 && col < MaxCols; }
inline void MarkModified() { ActiveSettings.modified = 1; }
PoolRef FindCellPos(int row, int col);
PoolRef FindCell(int row, int col);
PoolRef GetCell(int row, int col);
// A new cell from the template, linked in after prev (nil: at the head)
// before next, which must be its row's neighbours; nil when the pool refuses.
PoolRef NewCellBetween(PoolRef prev, PoolRef next, int row, int col);
// Finds or makes, as GetCell does, each cell of columns col1..col2 of a row
// in column order and hands it to visit(cell, made now); a visit that
// returns false ends the run. False when the run did not reach col2 (the
// pool refused a cell, or a visit said stop). A template: the registration
// of every formula's ranges runs through it.
template <class Visit> bool GetCellRun(int row, int col1, int col2, Visit&& visit) {
    if (!IsCellAddrValid(row, col1) || !IsCellAddrValid(row, col2)) {
        CalcError = 1;
        ErrorText = "Out of Range";
        return false;
    }
    MarkModified();
    // One walk along the row: each cell is found or made beside the last.
    PoolRef next = FindCellPos(row, col1);
    PoolRef prev = CellPrev;
    auto at = [](PoolRef p) { return reinterpret_cast<const TCellRec*>(PoolPtrFast(p)); };
    for (int col = col1; col <= col2; ++col) {
        PoolRef cell = next;
        const bool made = !next || at(next)->column != col;
        if (made) {
            cell = NewCellBetween(prev, next, row, col);
            if (!cell) return false;
        } else {
            next = at(next)->next;
        }
        prev = cell;
        if (!visit(cell, made)) return false;
    }
    return true;
}
// Unlinks a cell from its row and frees it with its dependents nodes, text
// and string result; references to it are the caller's concern.
void UnlinkAndFreeCell(PoolRef cell);
void LinkCell(PoolRef cell, int row, int col);
void UnlinkCell(PoolRef prev, PoolRef cell, int row);
inline PoolRef RowHead(int i) { return CellTable && i >= 0 && i < CellTableSize ? (*CellTable)[size_t(i)] : 0; }
void SetRowHead(int i, PoolRef p);
// The cell NewCellBetween makes, in the chunk p the caller took from the
// pool for it; the used area is the caller's to extend.
inline TCellRec* MakeCellIn(PoolRef p, PoolRef prev, PoolRef next, int row, int col) {
    TCellRec* c = reinterpret_cast<TCellRec*>(PoolPtrFast(p));
    *c = CellTemplate;
    c->column = uint8_t(col);
    c->row = int16_t(row);
    if (CellPresence) CellPresence->Note(row, col, true);
    ++RowListEdits;
    c->next = next;
    if (prev)
        reinterpret_cast<TCellRec*>(PoolPtrFast(prev))->next = p;
    else
        SetRowHead(row, p);
    return c;
}
void FreeAllCells();
inline void ExtendUsedArea(int row, int col) {
    if (row > LastRow) LastRow = int16_t(row);
    if (col > LastCol) LastCol = int16_t(col);
}

// Cell values.
inline uint8_t CellKind(uint8_t kind) { return kind & 7; }
inline bool KindHasError(uint8_t kind) { return (kind & KindErrorBit) != 0; }
// The one set of kind tests, on a cell's kind (CellKind) byte.
inline bool IsValueKind(uint8_t k) { return k >= KindFormulaNumber && k <= KindInteger; }
inline bool IsTextKind(uint8_t k) { return k == KindFormulaText || k == KindLabel; }
// A cell's number: 0 for text, blanks and errors.
inline double RecordNumber(const TCellRec* c) {
    if (KindHasError(c->kind)) return 0;
    switch (CellKind(c->kind)) {
    case KindFormulaNumber:
    case KindReal: return c->value.number;
    case KindInteger: return c->value.integer;
    default: return 0;
    }
}
uint8_t CellKindOf(PoolRef cell);
bool IsFormulaCell(PoolRef cell);
bool IsValueCell(PoolRef cell);
bool IsTextCell(PoolRef cell);
bool IsLabelCell(PoolRef cell);
double CellNumber(PoolRef cell);
void CellRawText(PoolRef cell, std::string& s);
void CellStringValue(PoolRef cell, std::string& s);
// What a cell shows (CellDisplayText) is value display's
// (engine/values/value_format.h); emptying a cell (EmptyCell), which takes its
// formula out of the dependents lists, the formula code's
// (engine/formula/formula_code.h).

// Documents, by their names as found on disk (a name that differs in case
// is another file). FindSheetDoc finds a document the user has open, never
// one read for an external reference, which FindExternalDoc finds.
bool FindSheetDoc(const std::string& name, int& doc);
bool FindExternalDoc(const std::string& name, int& doc);
// A document for a window: true for a new one; false when it was open (one
// more window) or the table is full (doc is then 0 and ErrorText says why).
// The copy read for external references goes: the window reads the file.
bool OpenSheetDoc(const std::string& name, int& doc);
void ReleaseSheetDoc(uint16_t key);
void FreeAllSheetDocs();
void StoreSheetContext();
void LoadSheetContext();
// The document switch (MakeDocCurrent, SaveDocGlobals, LoadDocGlobals) and a
// new document's globals also keep the graph globals: engine/files/doc_globals.h.
int CurrentDoc();
// The current document's stored sizes; nullptr when no document is current.
TColSizes* CurColSizes();
TRowSizes* CurRowSizes();
// The current document itself, and its range index; nullptr when none is current.
TSheetDoc* CurSheetDoc();
TRangeIndex* CurRangeIndex();

} // namespace krv
