/*
 * Reflows the texts of a block of cells into lines of limited width and writes them back as
 * labels. Cell texts are joined in column order into one working string, read just far enough to
 * overfill a line, and lines are cut from its front, at blanks where possible. The lines are
 * complete before the first cell is erased, so a block that proves too small keeps its contents.
 * Erasing, recalculating and writing follow in that order.
 */
#include "data/justify.h"

#include <algorithm>

#include "data/range_commands.h"
#include "engine/formula/formula_printer.h"
#include "engine/formula/recalc.h"
#include "engine/host/error_box.h"
#include "engine/values/addresses.h"
#include "engine/store/cell_store.h"
#include "engine/sheet/cell_entry.h"
#include "engine/values/text_routines.h"

namespace krv {

// A binary search over the leading parts; the result is 0 when not even one character fits.
int FitLength(std::string_view text, int limit, const TTextWidth& width) {
    if (text.empty()) return 1;
    if (width(text) <= limit) return int(text.size());
    // Widths grow with the length: the longest leading part that fits.
    int lo = 0, hi = int(text.size()) - 1;
    while (lo < hi) {
        // Rounding up keeps the search moving: with lo 3 and hi 4, mid is 4, while rounding down
        // would try 3 for ever.
        const int mid = (lo + hi + 1) / 2;
        if (width(text.substr(0, size_t(mid))) <= limit)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

int LastSpaceBefore(std::string_view text, int k) {
    // The index of the blank is also the length before it: "one two three" with k 9 finds the
    // blank at position 8 and gives 7, the length of "one two".
    for (int p = std::min<int>(k, int(text.size())); p >= 1; --p)
        if (text[size_t(p - 1)] == ' ') return p - 1;
    return -1;
}

void SkipSpaces(std::string& text) {
    size_t n = 0;
    while (n + 1 < text.size() && text[n] == ' ') ++n;
    text.erase(0, n);
}

void PadLine(std::string& line, int limit, const TTextWidth& width) {
    if (line.empty() || line.back() == '.') return;
    const size_t cap = JustifyMaxText;
    while (line.size() < cap && width(line) < limit) {
        bool found = false;
        // Starting at 1 keeps the first character, the label prefix when there is one, from being
        // taken for a gap.
        for (size_t p = 1; p < line.size() && width(line) < limit; ++p) {
            if (line[p] != ' ') continue;
            found = true;
            line.insert(p, 1, ' ');
            if (line.size() > cap || width(line) > limit) {
                line.erase(p, 1);
                return;
            }
            // With the loop's own step this passes the new blank and the one it pushed right, so a
            // single blank gains one per pass and the widening spreads over the line.
            ++p;
        }
        // Without a gap to widen, the line is filled with blanks at its end.
        if (!found) {
            line += ' ';
            if (width(line) > limit) {
                line.pop_back();
                return;
            }
        }
    }
}

namespace {

struct Block {
    int row1, col1, rows, cols, cells;
};

Block OrderedBlock(const TRangeRec& r) {
    Block b;
    b.row1 = std::min(r.row1, r.row2);
    b.col1 = std::min(r.col1, r.col2);
    b.rows = std::max(r.row1, r.row2) - b.row1 + 1;
    b.cols = std::max(r.col1, r.col2) - b.col1 + 1;
    // Multiplied in 64 bits, then capped, so a huge range cannot overflow the count.
    b.cells = int(std::min<int64_t>(int64_t(b.rows) * b.cols, JustifyMaxCells));
    return b;
}

std::string CellTextForJustify(int row, int col, bool pad) {
    std::string t;
    const PoolRef cell = FindCell(row, col);
    if (!cell) return t;
    CellContentsText(cell, t);
    if (IsTextCell(cell)) {
        std::string s;
        StripPrefix(t, s);
        t = s;
    }
    if (pad) TrimSpaces(t);
    return t;
}

} // namespace

TJustifyLines JustifyLines(const TRangeRec& range, int limit, bool pad, const TTextWidth& width) {
    TJustifyLines out;
    const Block b = OrderedBlock(range);
    out.cells = b.cells;
    const std::string prefix = ActiveSettings.labelPrefix ? std::string(1, ActiveSettings.labelPrefix) : "";
    const size_t cap = JustifyMaxText - prefix.size();
    auto tooWide = [&](const std::string& t) { return !t.empty() && (t.size() > cap || width(t) > limit); };
    // One line more than there are cells means full; exactly as many lines still fit.
    auto full = [&] { return int(out.lines.size()) > b.cells; };

    std::string work;
    int next = 0;
    auto read = [&] {
        while (next < b.cells && !tooWide(work)) {
            // Runs down the columns: with 3 rows, next 4 is the block's second row in its second
            // column.
            std::string t = CellTextForJustify(b.row1 + next % b.rows, b.col1 + next / b.rows, pad);
            ++next;
            if (!t.empty() && t.front() != ' ' && !work.empty() && work.back() != ' ') work += ' ';
            work += t;
        }
    };
    auto cut = [&] {
        SkipSpaces(work);
        if (work == " ") work.clear(); // only a blank was left: no text to keep
        int k = std::min<int>(FitLength(work, limit, width), int(cap));
        if (tooWide(work)) {
            k = LastSpaceBefore(work, k);
            if (k <= 1) {
                // No usable blank: break inside the word.
                k = std::min<int>(FitLength(work, limit, width), int(cap));
                while (k < int(work.size()) && k < int(cap) && work[size_t(k)] == ' ') ++k;
            }
        }
        // FitLength gives 1 for an empty text, so without this return an empty line would be
        // added.
        if (work.empty()) return;
        out.lines.push_back(work.substr(0, size_t(k)));
        // A blank at the cut stays at the front of the rest, where the next cut skips it.
        work.erase(0, size_t(k));
    };

    do {
        read();
        do cut();
        while (tooWide(work) && !full());
    } while (next < b.cells && !full());
    // The rest, which now fits, is the last line; a limit too narrow for
    // one character makes lines without progress until the count runs out.
    while (!work.empty() && !full()) cut();

    if (full()) {
        out.lines.clear();
        out.tooSmall = true;
        return out;
    }
    for (size_t i = 0; i < out.lines.size(); ++i) {
        std::string text = prefix + out.lines[i];
        // The last line stays ragged, as at the end of a paragraph.
        if (pad && i + 1 < out.lines.size()) PadLine(text, limit, width);
        out.lines[i] = std::move(text);
    }
    return out;
}

bool JustifyCells(const TRangeRec& range, int width, bool pad, const TTextWidth& measure) {
    if (!IsValidRange(range) || !IsCellAddrValid(range.row1, range.col1) ||
        !IsCellAddrValid(range.row2, range.col2)) {
        ShowError("Out of Range");
        return false;
    }
    const Block b = OrderedBlock(range);
    const TJustifyLines j = JustifyLines(range, width - 4, pad, measure);
    if (j.tooSmall) {
        ShowError(" RANGE to Small. Expand it!");
        return false;
    }
    // Only the cells that were read are emptied: the whole columns through
    // the range commands (which keep the undo snapshot), then the rest of a
    // column the cell count cut short.
    const int fullCols = b.cells / b.rows;
    // A block of 200 rows and 3 columns is capped at 500 cells: 2 full columns and a rest of 100.
    const int rest = b.cells % b.rows;
    TRangeRec erase;
    if (fullCols > 0)
        MakeRange(erase, b.col1, b.row1, b.col1 + fullCols - 1, b.row1 + b.rows - 1);
    else
        MakeRange(erase, b.col1, b.row1, b.col1, b.row1 + rest - 1);
    RangeErase(erase);
    // Without a full column, the erase above has already covered the rest.
    if (fullCols > 0 && rest > 0) {
        for (int r = b.row1; r < b.row1 + rest; ++r)
            if (const PoolRef p = FindCell(r, b.col1 + fullCols); p && CellUnlocked(p)) EmptyCell(p);
    }
    TRangeRec ordered;
    MakeRange(ordered, b.col1, b.row1, b.col1 + b.cols - 1, b.row1 + b.rows - 1);
    CurRange = ordered;
    RecalcAll();
    // Uses the same column order as the reading; there are at most as many lines as cells, so the
    // writing stays inside the block.
    for (size_t i = 0; i < j.lines.size(); ++i)
        PutCellText(j.lines[i], b.row1 + int(i) % b.rows, b.col1 + int(i) / b.rows);
    return true;
}

} // namespace krv
