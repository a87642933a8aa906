/*
 * Converts between a range of cells and a block of lines with TAB-separated fields.
 * BuildClipboardBlock walks the existing cells row by row and fills the gaps with tabs, taking
 * each field from PrivateField or TextField. PasteClipboardBlock goes the other way: NextLine cuts
 * the lines, and each field goes through cell entry before its attribute group is applied.
 * BlockLines uses the same NextLine and the same stop at the first NUL, so it counts lines as a
 * paste does.
 */
#include "data/clipboard_block.h"

#include <algorithm>

#include "data/range_commands.h"
#include "data/tool_state.h"
#include "engine/store/cell_walk.h"
#include "engine/values/addresses.h"
#include "engine/sheet/cell_entry.h"
#include "engine/store/cell_store.h"
#include "engine/formula/formula_printer.h"
#include "engine/sheet/row_text.h"
#include "engine/values/text_routines.h"

namespace krv {

namespace {

constexpr size_t MaxFieldLen = 255;

void AppendNumber(std::string& s, char letter, int64_t v) {
    std::string digits;
    IntText(v, digits);
    s += letter;
    s += digits;
}

void PrivateField(PoolRef cell, std::string& s) {
    CellContentsText(cell, s);
    const TCellRec* c = Cell(cell);
    s += ';';
    AppendNumber(s, 'F', c->format);
    s += ',';
    // Cast to signed, so a colour with bit 31 set is written as a negative number: 0x80000000
    // becomes -2147483648.
    AppendNumber(s, 'C', int32_t(c->colour));
    s += ',';
    AppendNumber(s, 'T', c->typeface);
    s += ',';
    AppendNumber(s, 'H', c->fontSize);
    s += ',';
    AppendNumber(s, 'S', c->style);
    if (s.size() > MaxFieldLen) s.resize(MaxFieldLen);
}

void TextField(int row, int col, std::string& s) {
    RowAsText(s, row, col, col);
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) {
        s.clear();
        return;
    }
    s = s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// The line of the block that starts at pos; pos moves past its end. A line
// ends at CR LF, LF or a lone CR.
std::string_view NextLine(std::string_view block, size_t& pos) {
    const size_t end = std::min(block.find_first_of("\r\n", pos), block.size());
    const std::string_view line = block.substr(pos, end - pos);
    // For a last line without an ending this is one past the block's size, so callers test pos <
    // block.size() before the next call.
    pos = end + 1;
    if (end < block.size() && block[end] == '\r' && pos < block.size() && block[pos] == '\n') ++pos;
    return line;
}

} // namespace

int BlockLines(std::string_view block) {
    block = block.substr(0, block.find('\0'));
    int lines = 0;
    // A final line ending opens no further line: "a" CR LF counts 1, and "a" CR LF "b" counts 2.
    for (size_t pos = 0; pos < block.size(); NextLine(block, pos)) ++lines;
    return lines;
}

bool BuildClipboardBlock(const TRangeRec& range, bool text, std::string& out) {
    out.clear();
    if (!IsValidRange(range)) return false;
    const TRangeRec box = Normalised(range);
    const int col1 = box.col1, col2 = box.col2, row1 = box.row1, row2 = box.row2;
    std::string field;
    for (int r = row1; r <= row2; ++r) {
        // A tab before every field but the first, a cell's text or none.
        int tabs = 0;
        for (const TWalkCell cell : CellsOfRow(r, col1, col2)) {
            // tabs counts those already written in this row. With cells in the second and fourth
            // of four columns, the first gets 1 tab, the next 2, and none follow.
            out.append(size_t(cell.col - col1 - tabs), '\t');
            tabs = cell.col - col1;
            if (text)
                TextField(r, cell.col, field);
            else
                PrivateField(cell.cell, field);
            out += field;
            // The NUL still has to fit.
            if (out.size() >= ClipboardBlockMax) break;
        }
        if (out.size() < ClipboardBlockMax) out.append(size_t(col2 - col1 - tabs), '\t');
        out += "\r\n";
        // A size of 63,999 still passes, and the NUL makes it exactly ClipboardBlockMax.
        if (out.size() >= ClipboardBlockMax) {
            out.clear();
            return false;
        }
    }
    out += '\0';
    return true;
}

TPasteLeftOut PasteClipboardBlock(std::string_view block, int row, int col, bool attributes) {
    block = block.substr(0, block.find('\0'));
    TPasteLeftOut left;
    size_t pos = 0;
    CalcError = 0;
    while (pos < block.size()) {
        // An empty line keeps its row.
        const std::string_view line = NextLine(block, pos);
        if (row > MaxRows - 1) {
            ++left.linesPastLastRow;
            continue;
        }
        int c = col;
        size_t start = 0;
        // A trailing TAB adds no field: for "a" TAB, start reaches the line's end after the first.
        while (start < line.size()) {
            if (c > MaxCols - 1) {
                ++left.linesCut;
                break;
            }
            size_t tab = line.find('\t', start);
            if (tab == std::string_view::npos) tab = line.size();
            std::string_view field = line.substr(start, tab - start);
            std::string_view group;
            if (attributes) {
                // The last semicolon is taken because the cell's own text may contain others.
                if (const size_t semi = field.rfind(';'); semi != std::string_view::npos) {
                    group = field.substr(semi + 1);
                    field = field.substr(0, semi);
                }
            }
            PutCellText(std::string(field.substr(0, MaxFieldLen)), row, c, EntryRule::LabelWhenNoFormula);
            if (!CalcError && !group.empty() && (!ActiveSettings.protection || CellUnlocked(FindCell(row, c))))
                ApplyAttrString(row, c, std::string(group));
            // Entries made so far stay; left counts only the lines met up to here.
            if (CalcError) return left;
            ++c;
            start = tab + 1;
        }
        ++row;
    }
    return left;
}

} // namespace krv
