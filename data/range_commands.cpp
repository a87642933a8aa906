/*
 * Changes the cells of a range in place, copies blocks with a transformation, passes blocks
 * through an installed clipboard port, and lists or dissolves user functions. A range is put
 * through CheckedBox, which yields an ordered box or ends the command. The box is then walked in
 * one of two ways: with cells created for blank positions, where a look must be stored, or over
 * the existing cells. CellUnlocked decides whether a cell may change on a protected sheet.
 * CalcError is shared with the cell entry routines, so code that writes text clears it, or one
 * refused cell would count against later work.
 */
#include "data/range_commands.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "data/clipboard_block.h"
#include "data/exchange_file.h"
#include "engine/values/addresses.h"
#include "engine/sheet/cell_entry.h"
#include "engine/store/cell_store.h"
#include "engine/store/cell_walk.h"
#include "engine/host/engine_host.h"
#include "engine/host/error_box.h"
#include "engine/formula/formula_code.h"
#include "engine/formula/formula_printer.h"
#include "engine/formula/recalc.h"
#include "engine/values/text_routines.h"
#include "engine/sheet/undo.h"
#include "engine/functions/user_functions.h"
#include "engine/values/value_format.h"

namespace krv {

uint16_t SheetClipboardFormat = 0;

namespace {

TClipboardPort EmptyClipboard;
// Not owned: whoever installs a port keeps it alive until another one or nullptr replaces it.
// While this is null, ClipboardPort hands out EmptyClipboard, so callers need no null test.
TClipboardPort* Port = nullptr;

// The lock shares the cell's format code with the number format, so setting a format has to mask
// this bit out and carry it over.
constexpr uint8_t LockBit = 0x80;
// Counts the prefix character too: a text of 300 characters is kept as its prefix and its first
// 240 characters.
constexpr int MaxLabelCopy = 241;

struct Box {
    // Both corners are inclusive, so a single cell has col1 == col2 and row1 == row2.
    int col1, row1, col2, row2;
};

// The range with its corners in order; false for the empty range, and with
// "Out of Range" for one that leaves the sheet.
bool CheckedBox(const TRangeRec& r, Box& b) {
    if (!IsValidRange(r)) return false;
    // The corners may come in either order: column 4, row 9 to column 1, row 3 becomes columns 1
    // to 4 and rows 3 to 9. The loops over a box rely on this order.
    b = {std::min<int>(r.col1, r.col2), std::min<int>(r.row1, r.row2), std::max<int>(r.col1, r.col2),
         std::max<int>(r.row1, r.row2)};
    if (!IsCellAddrValid(b.row1, b.col1) || !IsCellAddrValid(b.row2, b.col2)) {
        ShowError("Out of Range");
        return false;
    }
    return true;
}

// The narrowing casts rely on CheckedBox having kept the corners on the sheet.
TRangeRec RangeOf(const Box& b) { return TRangeRec{int16_t(b.col1), int16_t(b.row1), int16_t(b.col2), int16_t(b.row2)}; }

// Every position of the box, row by row, with its cell created.
void ForEachCreatedCell(const Box& b, const std::function<void(PoolRef)>& visit) {
    for (int r = b.row1; r <= b.row2; ++r)
        for (int c = b.col1; c <= b.col2; ++c)
            if (PoolRef p = GetCell(r, c)) visit(p);
    // A position for which GetCell gives no cell is skipped, and an error flag left by that does
    // not outlive the walk.
    CalcError = 0;
}

// Creates nothing, so commands that walk this way leave blank positions blank.
void ForEachExisting(const Box& b, const std::function<void(PoolRef)>& visit) {
    for (const TWalkCell c : CellsIn(RangeOf(b))) visit(c.cell);
}

// A formula with a text result has another kind and does not count, so prefix and case changes
// leave formulas alone.
bool IsExactLabel(PoolRef cell) { return cell && Cell(cell)->kind == KindLabel; }

// Works on the text without its label prefix; an unknown mode leaves it as it is.
void ApplyCase(std::string& s, int mode) {
    switch (mode) {
    case CaseLower: LowerStr(s); break;
    case CaseUpper: UpperStr(s); break;
    case CaseProper: ProperStr(s); break;
    case CaseTidySpaces: TrimSpaces(s); break;
    case CaseNoSpaces: RemoveSpaces(s); break;
    case CaseNoControls: StripControlChars(s); break;
    default: break;
    }
}

// A source cell of the special copy, read before anything is written.
struct SourceCell {
    int row, col;
    uint8_t kind;
    double number;
    std::string text; // contents text (mode 0), label text or string result
    // False for a label or text formula without text; WriteSpecial then leaves the destination
    // cell as it was.
    bool hasText;
    TFormatCode format;
    uint8_t typeface, fontSize, style, border;
    TCellColor colour;
};

// Takes copies of the values and looks instead of keeping the cell reference, so that later writes
// cannot change what is still to be copied.
SourceCell ReadSource(PoolRef p, int row, int col, int mode) {
    const TCellRec* c = Cell(p);
    SourceCell s{row, col, c->kind, CellNumber(p), {}, false, c->format, c->typeface, c->fontSize, c->style,
                 c->border, c->colour};
    // In this mode the contents text stands for a cell of whatever kind, numbers included; the
    // other modes carry a text only for labels and text results.
    if (mode == CopyFormula) {
        CellContentsText(p, s.text);
        s.hasText = true;
    } else if (s.kind == KindFormulaText) {
        CellStringValue(p, s.text);
        s.hasText = !s.text.empty();
    } else if (s.kind == KindLabel) {
        s.hasText = Cell(p)->text != 0;
        if (s.hasText) s.text = HeapString(Cell(p)->text);
    }
    CalcError = 0;
    return s;
}

// Writes one source cell at one position. CopyFormula enters the contents text again and then
// copies the looks; the other modes write the value alone, so the destination keeps its own looks.
// CopyValue and CopyTranspose write the number unchanged, since transposing only affects the
// position, which the caller works out.
void WriteSpecial(const SourceCell& s, int mode, int row, int col, double factor) {
    CalcError = 0;
    if (mode == CopyFormula) {
        PutCellText(s.text, row, col);
        // The cell is looked up after the entry, because the entry may have created it. The lock
        // test keeps the looks of a protected cell along with its contents.
        const PoolRef t = FindCell(row, col);
        if (t && CellUnlocked(t)) {
            TCellRec* c = Cell(t);
            c->format = s.format;
            c->typeface = s.typeface;
            c->fontSize = s.fontSize;
            c->colour = s.colour;
            c->border = s.border;
            c->style = s.style;
        }
        CalcError = 0;
        return;
    }
    double x = s.number;
    if (mode == CopyScale) x *= factor;
    if (mode == CopyInvert) {
        // Zero has no inverse, so the flag sends it to the @ERR branch below; 4 becomes 0.25.
        if (x == 0)
            CalcError = 1;
        else
            x = 1 / x;
    }
    if (s.kind == KindFormulaText) {
        if (s.hasText) {
            PutCellText(s.text, row, col);
            // A text result is first entered as it stands. When the entry refuses it, it is
            // entered again as a label with the default prefix, cut to MaxLabelCopy.
            if (CalcError) {
                CalcError = 0;
                PutCellText((std::string(1, ActiveSettings.labelPrefix) + s.text).substr(0, MaxLabelCopy), row, col);
            }
        }
    } else if (s.kind == KindLabel) {
        // The stored label text begins with its prefix character, so the copy keeps the alignment
        // without adding one.
        if (s.hasText) PutCellText(s.text, row, col);
    } else if (CalcError) {
        // Cleared first, so that the flag raised for the inverse of zero is not taken for an error
        // of this entry.
        CalcError = 0;
        PutCellText("@ERR", row, col);
    } else {
        PutCellNumber(row, col, x);
    }
    CalcError = 0;
}

} // namespace

TClipboardPort& ClipboardPort() { return Port ? *Port : EmptyClipboard; }
void SetClipboardPort(TClipboardPort* port) { Port = port; }

// Call this after SetClipboardPort: the empty port answers 0, and with 0 ClipboardPaste passes
// over the private format and asks for plain text.
void RegisterSheetClipboardFormat() { SheetClipboardFormat = ClipboardPort().RegisterFormat("KRV32D"); }

bool CellUnlocked(PoolRef cell) {
    if (!cell) return false;
    if (!ActiveSettings.protection) return true;
    return (Cell(cell)->format & LockBit) == 0;
}

void RangeErase(const TRangeRec& range) {
    Box b;
    if (!CheckedBox(range, b)) return;
    SaveUndo();
    CurRange = RangeOf(b);
    ForEachExisting(b, [](PoolRef p) {
        if (CellUnlocked(p)) EmptyCell(p);
    });
    // Runs after the whole box is emptied, so formulas that refer to erased cells are worked out
    // once, from the final state.
    RecalcAll();
}

void RangeSetFormat(const TRangeRec& range, TFormatCode format) {
    Box b;
    if (!CheckedBox(range, b)) return;
    SaveUndo();
    // The caller's format cannot lock or unlock a cell. A request of 0x85 is cut to 0x05; a locked
    // cell then stores 0x85 and an unlocked one 0x05.
    format &= TFormatCode(~LockBit);
    // Blank positions get a cell here, since a format needs one to be stored in.
    ForEachCreatedCell(b, [format](PoolRef p) {
        if (CellUnlocked(p)) Cell(p)->format = TFormatCode(format | (Cell(p)->format & LockBit));
    });
}

void RangeSetColors(const TRangeRec& range, TCellColor colour) {
    Box b;
    if (!CheckedBox(range, b)) return;
    SaveUndo();
    ForEachCreatedCell(b, [colour](PoolRef p) {
        if (CellUnlocked(p)) Cell(p)->colour = colour;
    });
}

void RangeProtect(const TRangeRec& range) {
    Box b;
    // Only existing cells receive the lock, and no undo snapshot is taken.
    if (CheckedBox(range, b)) ForEachExisting(b, [](PoolRef p) { Cell(p)->format |= LockBit; });
}

void RangeUnprotect(const TRangeRec& range) {
    Box b;
    // There is no CellUnlocked test here: on a protected sheet it would turn away just the cells
    // whose lock is to be cleared.
    if (CheckedBox(range, b)) ForEachExisting(b, [](PoolRef p) { Cell(p)->format &= TFormatCode(~LockBit); });
}

void RangeLabelPrefix(const TRangeRec& range, char prefix) {
    Box b;
    if (!CheckedBox(range, b)) return;
    CurRange = RangeOf(b);
    ForEachExisting(b, [prefix](PoolRef p) {
        if (!IsExactLabel(p)) return;
        std::string s = HeapString(Cell(p)->text);
        if (s.empty()) return;
        // The first character of a stored label is its prefix, so this changes the alignment and
        // leaves the visible text alone.
        s[0] = prefix;
        PoolRef text = Cell(p)->text;
        AssignHeapString(text, s);
        // The text reference goes through a local and is stored back, so the cell follows its text
        // if the assignment gives it a new reference.
        Cell(p)->text = text;
    });
    RecalcAll();
}

void RangeChangeCase(const TRangeRec& range, int mode) {
    Box b;
    if (!CheckedBox(range, b)) return;
    SaveUndo();
    ForEachExisting(b, [mode](PoolRef p) {
        if (!CellUnlocked(p) || !IsExactLabel(p)) return;
        const std::string s = HeapString(Cell(p)->text);
        // A label of one character is a prefix without text, so there is nothing to change.
        if (s.size() <= 1) return;
        // The prefix is set aside while the body changes and put back in front, so the space and
        // control character modes cannot remove it.
        std::string body = s.substr(1);
        ApplyCase(body, mode);
        PoolRef text = Cell(p)->text;
        AssignHeapString(text, s.substr(0, 1) + body);
        Cell(p)->text = text;
    });
}

void RangeJustify(const TRangeRec& range, int code) {
    // Masking to two bits keeps the code inside the four entries of AlignPrefixChars: 6 acts as 2,
    // while 0 and 4 give 0 and are refused.
    const int a = code & 3;
    Box b;
    if (a == 0) {
        ShowError("Out of Range");
        return;
    }
    if (!CheckedBox(range, b)) return;
    SaveUndo();
    const char prefix = AlignPrefixChars[a];
    for (int r = b.row1; r <= b.row2; ++r) {
        for (int c = b.col1; c <= b.col2; ++c) {
            PoolRef p = FindCell(r, c);
            if (!p) {
                // A blank position on a protected sheet is treated like a locked cell, in line
                // with CellUnlocked, which is false for an absent cell.
                if (ActiveSettings.protection) continue;
                // A label that holds only the prefix brings the cell into being, so that the style
                // below has a place to be stored.
                PutCellText(std::string(1, prefix), r, c);
                CalcError = 0;
                p = FindCell(r, c);
                if (!p) continue;
            } else if (!CellUnlocked(p)) {
                continue;
            } else if (IsExactLabel(p)) {
                std::string s = HeapString(Cell(p)->text);
                // A label that starts with '/' keeps that character; only its style is changed.
                if (!s.empty() && s[0] != '/') {
                    s[0] = prefix;
                    PoolRef text = Cell(p)->text;
                    AssignHeapString(text, s);
                    Cell(p)->text = text;
                }
            }
            // Numbers and formulas are aligned through the style alone. The mask clears bits 3 to
            // 6 and keeps the rest; the code goes into bits 4 and 5, so style 0x17 with code 3
            // becomes 0x37.
            Cell(p)->style = uint8_t((Cell(p)->style & 0x87) | (a << 4));
        }
    }
}

void RangeRowHeights(const TRangeRec& range, int height) {
    Box b;
    TRowSizes* sizes = CurRowSizes();
    if (!CheckedBox(range, b) || !sizes) return;
    // The row serves as index into the size table, which is why CheckedBox has to pass first.
    for (int r = b.row1; r <= b.row2; ++r) (*sizes)[size_t(r)] = uint16_t(height);
    Host().SheetSizesChanged();
}

void RangeColWidths(const TRangeRec& range, int width) {
    Box b;
    TColSizes* sizes = CurColSizes();
    if (!CheckedBox(range, b) || !sizes) return;
    for (int c = b.col1; c <= b.col2; ++c) (*sizes)[size_t(c)] = uint16_t(width);
    Host().SheetSizesChanged();
}

void RangeCopySpecial(int mode, const TRangeRec& source, const TRangeRec& destination, double factor) {
    SaveUndo();
    CalcError = 0;
    Box s, d;
    if (!CheckedBox(source, s) || !CheckedBox(destination, d)) return;
    // The whole source is read before anything is written, so a destination
    // that overlaps it copies what was there.
    std::vector<SourceCell> cells;
    if (!IsMultiCell(source)) {
        CurRange.col1 = int16_t(s.col1);
        CurRange.row1 = int16_t(s.row1);
        const PoolRef p = FindCell(s.row1, s.col1);
        // An absent or locked source cell ends the copy with the destination untouched.
        if (!p || !CellUnlocked(p)) return;
        const SourceCell one = ReadSource(p, s.row1, s.col1, mode);
        for (int r = d.row1; r <= d.row2; ++r)
            for (int c = d.col1; c <= d.col2; ++c) WriteSpecial(one, mode, r, c, factor);
        return;
    }
    const bool across = mode == CopyTranspose;
    // These are distances from the first to the last cell, swapped for a transposed copy. A source
    // of 3 rows and 2 columns gives height 1 and width 2, so a copy to row 10, column 5 ends at
    // row 11, column 7.
    const int height = (across ? s.col2 - s.col1 : s.row2 - s.row1), width = (across ? s.row2 - s.row1 : s.col2 - s.col1);
    // Tested for the whole block before the first write, so a copy that does not fit leaves no
    // part behind. Only the destination's first corner matters here, not its size.
    if (!IsCellAddrValid(d.row1 + height, d.col1 + width)) {
        ShowError("Out of Range");
        return;
    }
    for (const TWalkCell c : CellsIn(RangeOf(s)))
        if (CellUnlocked(c.cell)) cells.push_back(ReadSource(c.cell, c.row, c.col, mode));
    for (const SourceCell& one : cells) {
        int dr = one.row - s.row1, dc = one.col - s.col1;
        // In the example above, the source's last cell at offset (2, 1) goes to offset (1, 2).
        if (across) std::swap(dr, dc);
        WriteSpecial(one, mode, d.row1 + dr, d.col1 + dc, factor);
    }
}

void ClipboardCopy(const TRangeRec& range, bool cut) {
    Box b;
    if (!CheckedBox(range, b)) return;
    SaveUndo();
    std::string privateBlock, textBlock;
    // Both blocks are built before the port is called, so a range that is too large leaves the
    // clipboard as it was.
    if (!BuildClipboardBlock(range, false, privateBlock) || !BuildClipboardBlock(range, true, textBlock)) {
        ShowError("Range too large for the Clipboard");
        return;
    }
    ClipboardPort().Put(SheetClipboardFormat, privateBlock, textBlock);
    // The cells are erased only after their blocks were handed to the port, as the blocks are
    // built from them.
    if (cut) {
        RangeErase(range);
        ClipboardPort().RefreshView();
    }
}

void ClipboardPaste(const TRangeRec& range) {
    Box b;
    if (!CheckedBox(range, b)) return;
    SaveUndo();
    std::string block;
    int replaced = 0;
    // The private format is preferred because it carries attributes; plain text is asked for only
    // when it is not there.
    bool attributes = SheetClipboardFormat != 0 && ClipboardPort().Get(SheetClipboardFormat, block);
    if (!attributes && !ClipboardPort().GetText(block, replaced)) block.clear();
    // The block ends at its first NUL. Without one, find gives npos and the minimum is the full
    // size.
    block.resize(std::min(block.find('\0'), block.size()));
    // Only the whole lines of the first 64,000 bytes are pasted; the message
    // counts every line of the text that does not arrive.
    int linesPastLimit = 0;
    if (block.size() > ClipboardBlockMax) {
        // Counted before the cut, so that the difference afterwards gives the lines lost.
        const int all = BlockLines(block);
        block.resize(ClipboardBlockMax);
        const size_t lineEnd = block.find_last_of("\r\n");
        // Drops the partial line at the end of the cut block. If no line break is left in it,
        // nothing is pasted.
        block.resize(lineEnd == std::string::npos ? 0 : lineEnd + 1);
        linesPastLimit = all - BlockLines(block);
    }
    const TPasteLeftOut left = PasteClipboardBlock(block, b.row1, b.col1, attributes);
    CalcError = 0;
    ClipboardPort().RefreshView();
    // Lines past the limit follow those past the last row, so would land
    // past it too: one reason for all of them.
    const int leftOut = left.linesPastLastRow + linesPastLimit;
    std::string stop;
    if (left.linesPastLastRow)
        stop = "Paste stopped at the last row: " + CountOf(leftOut, "line") + " left out";
    else if (linesPastLimit)
        stop = "Clipboard over 64,000 bytes: " + CountOf(leftOut, "line") + " left out";
    // One message for all that did not arrive as it was.
    std::string text = LeftOutText(stop, left.linesCut);
    if (replaced) text += (text.empty() ? "" : "; ") + ReplacedCharsText(replaced);
    if (!text.empty()) ShowError(text);
}

std::string ReplacedCharsText(int n) {
    return CountOf(n, "character") + " the sheet cannot hold " + (n == 1 ? "was" : "were") + " replaced by ?";
}

void ExternalFunctionTable(const TRangeRec& range) {
    Box b;
    if (!CheckedBox(range, b)) return;
    SaveUndo();
    // Function i goes to row i of the table even when an earlier entry is empty, which leaves a
    // blank row.
    for (int i = 1; i <= int(SheetFuncCount) && i <= MaxSheetFuncs; ++i) {
        const TUserFunc* f = PoolAs<TUserFunc>(SheetFuncs[i - 1]);
        if (!f) continue;
        const std::string name = f->name.str(), formula = f->formula.str();
        PutCellText("'" + name, b.row1 + i - 1, b.col1);
        // The apostrophe makes the formula a label, so it is shown and not calculated.
        PutCellText("'" + formula, b.row1 + i - 1, b.col1 + 1);
    }
    CalcError = 0;
}

void ExternalFunctionReset() {
    SaveUndo();
    CurRange = TRangeRec{0, 0, MaxCols - 1, MaxRows - 1};
    std::vector<std::pair<int, int>> calls;
    // The calls are collected first and rewritten afterwards, so that no cell is entered while the
    // walk over the store is running.
    for (const TWalkCell c : CellsIn(CurRange))
        if (IsFormulaCell(c.cell) && FormulaHasUserFunc(FormulaCodeBytes(c.cell))) calls.emplace_back(c.row, c.col);
    for (const auto& [row, col] : calls) {
        std::string s;
        CellContentsText(FindCell(row, col), s);
        PutCellText("'" + s, row, col);
    }
    CalcError = 0;
    // The count drops last, so the functions are still in place while the formulas that call them
    // are turned into text.
    SheetFuncCount = 0;
}

} // namespace krv
