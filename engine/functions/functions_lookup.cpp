#include "engine/functions/functions_lookup.h"

#include "engine/files/disk_path.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "engine/values/addresses.h"
#include "engine/store/cell_store.h"
#include "engine/host/engine_host.h"
#include "engine/formula/evaluator.h"
#include "engine/formula/formula_code.h"
#include "engine/formula/formula_printer.h"
#include "engine/functions/function_helpers.h"
#include "engine/functions/functions_stats.h"
#include "engine/store/memory_pool.h"
#include "engine/values/text_routines.h"
#include "engine/values/value_format.h"
#include "engine/formula/functions_lookup_list.h"

namespace krv {

KRV_FAMILY_OPCODES(KRV_LOOKUP_FUNCTIONS)

int32_t LastIOResult = 0;

namespace {

namespace fs = std::filesystem;

// Opcodes of the family (fixed by the worksheet-file formula code).

constexpr double ProgramVersion = 1.601;

// --- Arguments and results ---------------------------------------------------

std::string ArgText(int k, int n) {
    std::string s;
    SlotText(EvalArgSlot(k, n), s);
    return s;
}

void TextResult(int n, std::string_view s) {
    DropArgs(n);
    SetSlotText(EvalSP, s);
}

void Fail(int n) {
    CalcError = 1;
    SetResult(n, 1);
}

// The range argument k of n, which must be written as a reference. Its slot
// holds the value of one corner cell, which is no concern of the range, so
// that cell's error does not reach the result.
bool RangeArg(int k, int n, TRangeRec& r) {
    if (!ArgRange(k, n, r)) return false;
    EvalArg(k, n).error = 0;
    return true;
}

// A cell of a table that need not be the current one; 0 outside the sheet.
PoolRef CellIn(TCellTable* table, int row, int col) {
    if (!table || !IsCellAddrValid(row, col)) return 0;
    TRangeTableScope scope(table);
    return FindCell(row, col);
}

std::string_view PoolChars(PoolRef p, size_t skip) {
    const uint8_t* d = PoolPtr(p);
    if (!d || d[0] <= skip) return {};
    return std::string_view(reinterpret_cast<const char*>(d) + 1 + skip, size_t(d[0]) - skip);
}

// The value of an existing cell as a reference pushes it, as the result in
// the first argument's slot; an error result gives ERR.
void CellResult(int n, PoolRef cell) {
    const TCellRec* c = Cell(cell);
    switch (c->kind & 0x0F) {
    case KindFormulaText: TextResult(n, PoolChars(c->value.strResult, 0)); break;
    case KindFormulaNumber:
    case KindReal: SetResult(n, c->value.number); break;
    case KindInteger: SetResult(n, c->value.integer); break;
    case KindLabel: TextResult(n, PoolChars(c->text, 1)); break;
    case KindBlank: TextResult(n, {}); break;
    default: Fail(n); break;
    }
}

// An error result is neither a number nor a text.
bool IsNumberKind(PoolRef cell) { return IsValueCell(cell) && !KindHasError(Cell(cell)->kind); }

bool IsTextKind(PoolRef cell) { return IsTextCell(cell) && !KindHasError(Cell(cell)->kind); }

// Byte order; a prefix is smaller than the longer text.
int CompareBytes(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    if (n) {
        const int c = std::memcmp(a.data(), b.data(), n);
        if (c) return c;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// --- Table lookups ---------------------------------------------------------------

// @VTABLE, @HTABLE, @VTERP, @HTERP (key, range, offset). The scan runs down
// the first column or along the first row; the match is the last candidate
// not greater than the key, and the result is taken from the match's own row
// or column (not from the position before the stop, which with a numeric key
// may be a blank row below the data).
void TableLookup() {
    const bool vertical = EvalOp == OpcodeOf("VTABLE") || EvalOp == OpcodeOf("VTERP");
    const bool interpolate = EvalOp == OpcodeOf("VTERP") || EvalOp == OpcodeOf("HTERP");
    TRangeRec r;
    if (!RangeArg(2, 3, r)) return Fail(3);
    const int k = RoundToInt(ArgNumber(3, 3));
    const TEvalSlot& keySlot = EvalArg(1, 3);
    const bool textKey = SlotIsText(keySlot);
    const double key = keySlot.value;
    std::string keyText;
    if (textKey) keyText = ArgText(1, 3);
    TCellTable* const table = RangeArgTable;

    const int first = vertical ? r.row1 : r.col1;
    const int last = vertical ? r.row2 : r.col2;
    int match = -1, stop = last + 1;
    double x0 = 0, x1 = 0;
    std::string text;
    for (int pos = first; pos <= last; ++pos) {
        const PoolRef cell = vertical ? CellIn(table, pos, r.col1) : CellIn(table, r.row1, pos);
        bool greater;
        double x = 0;
        if (textKey) {
            CellDisplayText(cell, text);
            greater = CompareBytes(std::string_view(text).substr(text.empty() ? 0 : 1), keyText) > 0;
            x = CellNumber(cell);
        } else {
            if (!IsNumberKind(cell)) continue;
            x = CellNumber(cell);
            greater = x > key;
        }
        if (greater) {
            stop = pos;
            x1 = x;
            break;
        }
        match = pos;
        x0 = x;
    }
    const int span = vertical ? r.col2 - r.col1 : r.row2 - r.row1;
    if (match < 0 || k < 0 || k > span) return Fail(3);

    const int row = vertical ? match : r.row1 + k;
    const int col = vertical ? r.col1 + k : match;
    const PoolRef target = CellIn(table, row, col);
    PushTarget = target;
    if (!interpolate) {
        if (target)
            CellResult(3, target);
        else
            SetResult(3, 0);
        return;
    }
    if (textKey) return Fail(3);
    const double y0 = CellNumber(target);
    // The next entry is the stop position, when the scan stopped inside the table.
    const PoolRef next = stop > last ? 0 : (vertical ? CellIn(table, stop, col) : CellIn(table, row, stop));
    if (next) {
        const double y1 = CellNumber(next);
        SetResult(3, y0 + SafeDiv(key - x0, x1 - x0) * (y1 - y0));
    } else if (key == x0) {
        SetResult(3, y0);
    } else {
        Fail(3);
    }
}

// --- Cells by position ----------------------------------------------------------

// @INDEX (range, column, row): no check against the range's size.
void IndexHandler() {
    TRangeRec r;
    if (!RangeArg(1, 3, r)) return Fail(3);
    const int row = r.row1 + RoundToInt(ArgNumber(3, 3)) - 1;
    const int col = r.col1 + RoundToInt(ArgNumber(2, 3)) - 1;
    const PoolRef cell = CellIn(RangeArgTable, row, col);
    const TCellRec* c = cell ? Cell(cell) : nullptr;
    switch (c ? CellKind(c->kind) : int(KindBlank)) {
    case KindFormulaText: TextResult(3, PoolChars(c->value.strResult, 0)); break;
    case KindLabel: TextResult(3, PoolChars(c->text, 1)); break;
    case KindFormulaNumber:
    case KindReal: SetResult(3, c->value.number); break;
    case KindInteger: SetResult(3, c->value.integer); break;
    default: SetResult(3, 0); break;
    }
}

void ColsRowsHandler() {
    TRangeRec r;
    if (!RangeArg(1, 1, r)) return Fail(1);
    SetResult(1, EvalOp == OpcodeOf("COLS") ? r.col2 - r.col1 + 1 : r.row2 - r.row1 + 1);
}

// @S keeps a text and makes a number the empty text; @N keeps a number and
// makes a text 0. The cell is read as a reference pushes it.
void SNHandler() {
    TRangeRec r;
    if (!RangeArg(1, 1, r)) return Fail(1);
    const PoolRef cell = CellIn(RangeArgTable, r.row1, r.col1);
    PushTarget = cell;
    if (!cell) return Fail(1);
    const int kind = Cell(cell)->kind & 0x0F;
    if (kind > KindBlank) return Fail(1);
    const bool number = IsValueKind(uint8_t(kind));
    if (EvalOp == OpcodeOf("S") && number)
        TextResult(1, {});
    else if (EvalOp == OpcodeOf("N") && !number)
        SetResult(1, 0);
    else
        CellResult(1, cell);
}

// @@ (address text): a cell of the current sheet; one that does not exist
// is empty, as a reference to an empty cell is.
void AtHandler() {
    std::string text = ArgText(1, 1);
    UpperStr(text);
    int row = -1, col = -1;
    bool rowAbs, colAbs;
    const uint8_t before = CalcError;
    CalcError = 0;
    ParseCellRef(text, row, col, rowAbs, colAbs);
    const bool ok = !CalcError && IsCellAddrValid(row, col);
    CalcError = before;
    if (!ok) return Fail(1);
    const PoolRef cell = FindCell(row, col);
    PushTarget = cell;
    if (cell)
        CellResult(1, cell);
    else
        TextResult(1, {});
}

// @ISNUM, @ISSTR: a reference argument tests the cell it referenced; any
// other argument its own value, not whatever cell was referenced before it.
void IsNumStrHandler() {
    const bool number = EvalOp == OpcodeOf("ISNUM");
    bool yes;
    TRangeRec r;
    const uint8_t before = CalcError;
    const bool reference = ArgRange(1, 1, r);
    CalcError = before;
    if (reference)
        yes = number ? IsNumberKind(PushTarget) : IsTextKind(PushTarget);
    else
        yes = number ? EvalArg(1, 1).type == EvalNumber : SlotIsText(EvalArg(1, 1));
    SetResult(1, yes ? 1 : 0);
}

// --- Cell attributes --------------------------------------------------------------

// The attribute named by the first argument (its first three letters) of the
// cell at (row, col), which may be missing.
void AttributeResult(int n, int row, int col, PoolRef cell) {
    static constexpr std::string_view Words = "ADDROWCOLCONTYPPREWIDFOR";
    std::string word = ArgText(1, n);
    UpperStr(word);
    int which = -1;
    for (int i = 0; word.size() >= 3 && i < 8; ++i)
        if (Words.substr(size_t(3 * i), 3) == std::string_view(word).substr(0, 3)) which = i;
    std::string s;
    switch (which) {
    case 0:
        CellAddrShort(row, col, s);
        TextResult(n, s);
        break;
    case 1: SetResult(n, row + 1); break;
    case 2: SetResult(n, col + 1); break;
    case 3:
    case 5:
        CellContentsText(cell, s);
        if (which == 5) s = s.substr(0, 1);
        TextResult(n, s);
        break;
    case 4: SetResult(n, cell ? Cell(cell)->kind & 0x0F : 6); break;
    case 6: SetResult(n, ColumnWidthChars(col)); break;
    case 7:
        FormatCodeText(cell ? Cell(cell)->format : TFormatCode(255), s);
        TextResult(n, s);
        break;
    default: Fail(n); break;
    }
}

void CellHandler() {
    TRangeRec r;
    if (!RangeArg(2, 2, r)) return Fail(2);
    AttributeResult(2, r.row1, r.col1, CellIn(RangeArgTable, r.row1, r.col1));
}

void CellPtHandler() {
    GetCursorCell();
    AttributeResult(1, CursorRow, CursorCol, CellIn(CellTable, CursorRow, CursorCol));
}

// --- Program, document and files -----------------------------------------------------

void MemAvailHandler() {
    const double n = ArgNumber(1, 1);
    switch (RoundToInt(n)) {
    case 0: SetResult(1, PoolCapacity()); break;
    case 1: SetResult(1, PoolFreeBytes()); break;
    case 2: SetResult(1, PoolUsedBytes()); break;
    default: SetResult(1, n); break;
    }
}

void QViewHandler() {
    switch (RoundToInt(ArgNumber(1, 1))) {
    case 0: {
        const int doc = CurrentDoc();
        SetResult(1, doc > 0 ? SheetDocs[size_t(doc)].poolKey : 0);
        break;
    }
    case 1: SetResult(1, Host().SheetWindowCount()); break;
    default: Fail(1); break;
    }
}

void NoArgHandler() {
    std::string s;
    switch (EvalOp) {
    case OpcodeOf("DOSVER"): PushText("N/A"); break;
    case OpcodeOf("VERSION"): PushNumber(ProgramVersion); break;
    case OpcodeOf("AUTO"): PushNumber(ActiveSettings.manualRecalc ? 0 : 1); break;
    case OpcodeOf("PROTECT"): PushNumber(ActiveSettings.protection ? 1 : 0); break;
    case OpcodeOf("OSVER"): {
        int major = 0, minor = 0;
        Host().OsVersion(major, minor);
        PushNumber((double(major) * 1000 + minor) * 0.001);
        break;
    }
    case OpcodeOf("PATH"): {
        std::error_code ec;
        s = fs::current_path(ec).string();
        PushText(std::string_view(s).substr(0, MaxTextLen));
        break;
    }
    case OpcodeOf("FILENAME"):
        s = Host().ActiveCaption();
        PushText(std::string_view(s).substr(0, MaxTextLen));
        break;
    default: // @IORESULT
        PushNumber(LastIOResult);
        LastIOResult = 0;
        break;
    }
}

// @FILEINFO (name, kind): 1 size, 2 whether it opens, 3 attributes (1 read
// only, 2 hidden), 4 the empty text. Only regular files are opened, so a
// named pipe or a device never blocks the recalculation.
void FileInfoHandler() {
    const int kind = RoundToInt(ArgNumber(2, 2));
    const std::string name = ArgText(1, 2);
    if (kind < 1 || kind > 4) return Fail(2);
    const fs::path path = DiskPath(name);
    std::error_code ec;
    bool opens = !name.empty() && fs::is_regular_file(path, ec);
    if (opens) {
        std::ifstream file(path, std::ios::binary);
        opens = file.is_open();
    }
    if (kind == 2) return SetResult(2, opens ? 1 : 0);
    if (!opens) return Fail(2);
    switch (kind) {
    case 1: {
        const uintmax_t size = fs::file_size(path, ec);
        if (ec) return Fail(2);
        SetResult(2, double(size));
        break;
    }
    case 3: {
        const fs::perms p = fs::status(path, ec).permissions();
        int attributes = (p & fs::perms::owner_write) == fs::perms::none ? 1 : 0;
        if (path.filename().string().starts_with('.')) attributes |= 2;
        SetResult(2, attributes);
        break;
    }
    default: TextResult(2, {}); break;
    }
}

} // namespace

void InstallLookupFunctions() {
    KRV_LOOKUP_FUNCTIONS(KRV_INSTALL_HANDLER)
}

} // namespace krv
