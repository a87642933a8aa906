/*
 * Turns cell addresses and ranges into text and back. Printing builds up from ColumnLetters and
 * IntText through CellAddrText to RangeTextAbs; parsing starts in ParseRange, which tries keywords
 * and range names before handing each side of ".." to ParseCellRef. Rows count from 0 in the code
 * and from 1 in text, and both directions split them by the page size in ActiveSettings, so a
 * paged address reads back as the same row only under the same setting. Failed parses raise
 * CalcError, which is not cleared here.
 */
#include "engine/values/addresses.h"

#include <algorithm>

#include "engine/store/cell_store.h"
#include "engine/host/engine_host.h"
#include "engine/store/range_names.h"
#include "engine/values/text_routines.h"

namespace krv {

uint8_t ParsedRefAbs[4] = {0, 0, 0, 0};
int16_t CursorRow = 0, CursorCol = 0;

namespace {

// 0 and 8192 both mean one page; anything else outside 1..8191 is treated so too.
int RowsPerPage() {
    const int r = ActiveSettings.rowsPerPage;
    return (r <= 0 || r >= MaxRows) ? MaxRows : r;
}

bool HasPages() { return RowsPerPage() < MaxRows; }

// Saturates instead of wrapping: a plain cast would turn column 1048576, which a long run of
// letters yields, into 0, the valid column A.
int16_t ClampShort(int64_t v) { return int16_t(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); }

} // namespace

// ---------------------------------------------------------------- text forms

void ColumnLetters(int col, std::string& s) {
    // Letters in bijective base 26: A..Z, AA..IV (and on, should a caller go past IV).
    s.clear();
    if (col < 0) return;
    // Column 255 gives n = 256: 255 % 26 = 21 puts down 'V', then n = 255 / 26 = 9 puts 'I' in
    // front, making "IV". The 64-bit n keeps col + 1 from overflowing.
    for (int64_t n = int64_t(col) + 1; n > 0; n = (n - 1) / 26) s.insert(s.begin(), char('A' + (n - 1) % 26));
}

void CellAddrText(int row, int col, bool rowAbs, std::string& s, bool colAbs) {
    int r = row & (MaxRows - 1); // modulo 8192, never negative
    s.clear();
    if (HasPages()) {
        // With 100 rows a page, row 250 of column 2 is page 2, row 50, and prints as "C:C51".
        ColumnLetters(r / RowsPerPage(), s);
        s += ':';
        r %= RowsPerPage();
    }
    if (colAbs) s += '$';
    std::string part;
    // ColumnLetters clears its target, so the letters go through part to keep a page prefix or '$'
    // already in s.
    ColumnLetters(col, part);
    s += part;
    if (rowAbs) s += '$';
    IntText(r + 1, part);
    s += part;
}

void CellAddrShort(int row, int col, std::string& s) {
    ColumnLetters(col, s);
    std::string number;
    IntText((row & (MaxRows - 1)) % RowsPerPage() + 1, number);
    s += number;
}

// An invalid range gives an empty text and a single cell one address, whose marks come from bits 0
// and 1 alone. The bits put row before column, the reverse of ParsedRefAbs.
void RangeTextAbs(const TRangeRec& range, int flags, std::string& s) {
    s.clear();
    if (!IsValidRange(range)) return;
    CellAddrText(range.row1, range.col1, flags & 1, s, flags & 2);
    if (!IsMultiCell(range)) return;
    std::string second;
    CellAddrText(range.row2, range.col2, flags & 4, second, flags & 8);
    s += "..";
    s += second;
}

void RangeText(const TRangeRec& range, std::string& s) { RangeTextAbs(range, 0, s); }

void RangeTextPlain(const TRangeRec& range, std::string& s) { RangeTextAbs(range, 0, s); }

// ---------------------------------------------------------------- parsing

void ParseCellRef(const std::string& text, int& row, int& col, bool& rowAbs, bool& colAbs) {
    // Letters saturate once they are far past IV, so a long run cannot overflow.
    constexpr int64_t LetterLimit = 1 << 20;
    size_t i = 0;
    const size_t n = text.size();
    rowAbs = false;
    colAbs = false;
    // Without a letter this returns -1, which then stands as an invalid column or page.
    auto readLetters = [&]() {
        int64_t c = -1;
        for (; i < n && text[i] >= 'A' && text[i] <= 'Z'; ++i)
            c = std::min<int64_t>((c + 1) * 26 + (text[i] - 'A'), LetterLimit);
        return c;
    };
    if (i < n && text[i] == '$') {
        colAbs = true;
        ++i;
    }
    int64_t letters = readLetters();
    bool paged = false;
    int64_t page = 0;
    if (i < n && text[i] == ':') {
        paged = true;
        page = letters;
        ++i;
        if (i < n && text[i] == '$') {
            colAbs = true;
            ++i;
        }
        letters = readLetters();
    }
    col = int(letters);
    if (i < n && text[i] == '$') {
        rowAbs = true;
        ++i;
    }
    // The row: 1 to 6 decimal digits and nothing after them.
    const size_t digitsStart = i;
    int64_t number = 0;
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i)
        if (i - digitsStart < 7) number = number * 10 + (text[i] - '0');
    const size_t digitCount = i - digitsStart;
    if (digitCount == 0 || digitCount > 6 || i != n) {
        // The column is already set here, so a text such as "C" still delivers column 2 along with
        // the error.
        CalcError = 1;
        row = -1;
        return;
    }
    // Rows do not wrap: a number past the sheet, or past its page when a page
    // is named, stays outside 0..8191 for the caller to reject.
    const int perPage = RowsPerPage();
    // "C:C51" with 100 rows a page gives 51 + 2 * 100 - 1 = 250.
    int64_t r = number + page * perPage - 1;
    if (paged && (page < 0 || number > perPage)) r = MaxRows;
    row = int(std::clamp<int64_t>(r, -1, MaxRows));
}

void GetCursorCell() {
    int row = 0, col = 0;
    Host().GetCursor(row, col);
    CursorRow = ClampShort(row);
    CursorCol = ClampShort(col);
}

void ParseRange(const std::string& source, TRangeRec& range) {
    std::string text = source;
    UpperStr(text);
    // Cleared before the early returns, so a keyword or an empty text does not keep the marks of
    // an earlier parse.
    std::fill(std::begin(ParsedRefAbs), std::end(ParsedRefAbs), uint8_t(0));
    if (text.empty()) {
        ClearRange(range);
        return;
    }
    if (text == "RANGE") {
        range = Host().GetSelection();
        return;
    }
    if (text == "CURSOR") {
        GetCursorCell();
        MakeRange(range, CursorCol, CursorRow, CursorCol, CursorRow);
        return;
    }
    if (int i = FindRangeName(text); i > 0) {
        if (const TRangeName* entry = PoolAs<TRangeName>(RangeNames[i])) range = entry->range;
        if (text[0] == '$') std::fill(std::begin(ParsedRefAbs), std::end(ParsedRefAbs), uint8_t(1));
        return;
    }
    // Without ".." the same text is parsed as both corners, so a single cell gets equal corners
    // and equal marks. The first ".." splits: "A1..B2..C3" leaves "B2..C3" as the second part,
    // which ParseCellRef rejects.
    const size_t dots = text.find("..");
    const std::string first = dots == std::string::npos ? text : text.substr(0, dots);
    const std::string second = dots == std::string::npos ? text : text.substr(dots + 2);
    int row1 = 0, col1 = 0, row2 = 0, col2 = 0;
    bool rowAbs1 = false, colAbs1 = false, rowAbs2 = false, colAbs2 = false;
    ParseCellRef(first, row1, col1, rowAbs1, colAbs1);
    ParseCellRef(second, row2, col2, rowAbs2, colAbs2);
    ParsedRefAbs[0] = colAbs1;
    ParsedRefAbs[1] = rowAbs1;
    ParsedRefAbs[2] = colAbs2;
    ParsedRefAbs[3] = rowAbs2;
    // The corners are kept even when invalid: some callers read a column alone.
    MakeRange(range, ClampShort(col1), ClampShort(row1), ClampShort(col2), ClampShort(row2));
    // The unclamped values are tested, so a well-formed address outside the sheet is an error too.
    if (!IsCellAddrValid(row1, col1) || !IsCellAddrValid(row2, col2)) CalcError = 1;
}

// ---------------------------------------------------------------- ranges

void MakeRange(TRangeRec& range, int col1, int row1, int col2, int row2) {
    range.col1 = int16_t(col1);
    range.row1 = int16_t(row1);
    range.col2 = int16_t(col2);
    range.row2 = int16_t(row2);
}

void ClearRange(TRangeRec& range) { range = TRangeRec{}; }

bool IsValidRange(const TRangeRec& range) { return range.col1 != -1 && range.row1 != -1; }

bool IsMultiCell(const TRangeRec& range) { return range.col1 != range.col2 || range.row1 != range.row2; }

void RangeToFirstCell(TRangeRec& range) {
    range.col2 = range.col1;
    range.row2 = range.row1;
}

// Compares with the two stored corners alone, not with the other cells of the block.
void ClearRangeIfCorner(TRangeRec& range, int row, int col) {
    if ((range.row1 == row && range.col1 == col) || (range.row2 == row && range.col2 == col)) ClearRange(range);
}

} // namespace krv
