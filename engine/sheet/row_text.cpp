/*
 * Turns the stored cells of one row into a line of characters, changes cell attributes from a
 * compact text, and keeps loaded bitmaps for reuse. For the row, a first pass fixes each column's
 * width and offset and fills the line with blanks; a second pass makes each cell's text and lays
 * it over the blanks at its column's offset. The bitmap cache is the state kept between calls: it
 * fills as names are asked for and starts again only once it is freed.
 */
#include "engine/sheet/row_text.h"

#include <algorithm>
#include <array>

#include "engine/store/cell_store.h"
#include "engine/store/cell_walk.h"
#include "engine/formula/formula_code.h"
#include "engine/formula/formula_printer.h"
#include "engine/values/text_routines.h"
#include "engine/values/value_format.h"

namespace krv {

namespace {

struct CachedBitmap {
    std::string name; // upper case
    TBitmapHandle bitmap = 0;
};

std::array<CachedBitmap, MaxCachedBitmaps> BitmapCache;
// Entries 0 to BitmapCacheCount - 1 are in use, including those whose load failed and whose handle
// is 0.
int BitmapCacheCount = 0;

// A label's text and where it starts in its column of w characters.
void LabelText(PoolRef cell, int w, std::string& t, int& shift) {
    // The first character of the display text chooses the alignment; an empty text counts as
    // left-aligned. With w = 11 and a text of 5 characters, '^' gives shift 3 and '"' gives 5,
    // which leaves one blank at the right. A text longer than w can make shift negative, so the
    // caller raises it to 0.
    std::string d;
    CellDisplayText(cell, d);
    const uint8_t prefix = d.empty() ? uint8_t('\'') : uint8_t(d[0]);
    StripPrefix(d, t);
    const int len = int(t.size());
    switch (prefix) {
    case '^': shift = (w - len) / 2; break;
    case '"': shift = w - 1 - len; break;
    case '\\':
        if (!t.empty()) RepeatChar(t[0], w, t);
        break;
    case 174:
        if (len < w) t.insert(0, size_t(w - len), '.');
        break;
    case 175:
        if (len < w) t.append(size_t(w - len), '.');
        break;
    default: break;
    }
}

// The integer of an attribute item from pos on: decimal with an optional
// sign, or hexadecimal after "$"; it ends at the first character that is not
// part of it. Wraps to 32 bits as the colour word does.
uint32_t AttrNumber(const std::string& item, size_t pos) {
    // Without any digit the result is 0. "$1F" gives 31 and "-1" gives 0xFFFFFFFF; a sign after
    // "$" ends the number at once.
    uint32_t v = 0;
    if (pos < item.size() && item[pos] == '$') {
        for (++pos; pos < item.size(); ++pos) {
            const char c = item[pos];
            uint32_t d;
            if (c >= '0' && c <= '9')
                d = uint32_t(c - '0');
            else if (c >= 'A' && c <= 'F')
                d = uint32_t(c - 'A' + 10);
            else if (c >= 'a' && c <= 'f')
                d = uint32_t(c - 'a' + 10);
            else
                break;
            v = v * 16u + d;
        }
        return v;
    }
    bool negative = false;
    if (pos < item.size() && (item[pos] == '-' || item[pos] == '+')) negative = item[pos++] == '-';
    for (; pos < item.size() && item[pos] >= '0' && item[pos] <= '9'; ++pos) v = v * 10u + uint32_t(item[pos] - '0');
    return negative ? 0u - v : v;
}

} // namespace

void RowAsText(std::string& s, int row, int col1, int col2) {
    s.clear();
    const int first = std::max(col1, 0);
    const int last = std::min(col2, MaxCols - 1);
    if (first > last) return;

    std::array<int, MaxCols> width{}, offset{};
    int total = 0;
    for (int c = first; c <= last; ++c) {
        // The gap of 2 belongs to the column, so a stored width of 9 makes w = 11 and the next
        // column starts 11 characters later.
        width[c] = std::clamp(ColumnWidthChars(c), 0, MaxTextLen) + 2;
        offset[c] = total;
        total += width[c];
    }
    s.assign(size_t(std::min(total, MaxTextLen)), ' ');

    // The formula printer reports an overlong text; here it only shows.
    const uint8_t savedError = CalcError;
    for (const TWalkCell cell : CellsOfRow(row, first, last)) {
        const PoolRef p = cell.cell;
        const TCellRec* c = Cell(p);
        const int w = width[c->column];
        if (w <= 0) continue;
        // The protection bit shares the format code, so it is masked off here and in the default
        // format; otherwise a protected cell would match none of the format comparisons below.
        TFormatCode f = c->format & TFormatCode(~FmtProtectedBit);
        if (f == FmtDefault) f = ActiveSettings.defaultFormat & TFormatCode(~FmtProtectedBit);
        const uint8_t kind = CellKind(c->kind);
        std::string t;
        int shift = 0;
        if (f == FmtHidden) {
            // nothing shows
        } else if (KindHasError(c->kind) || kind > KindBlank) {
            t = "ERR";
        } else if (kind == KindLabel || (kind == KindFormulaText && f != FmtText)) {
            // Labels are not cut to w, so a long one runs on past its own column. A text formula
            // comes here for its result, unless the text format asks for the formula itself.
            LabelText(p, w, t, shift);
        } else if (kind == KindFormulaText || (kind == KindFormulaNumber && f == FmtText)) {
            if (const uint8_t* code = FormulaCodeBytes(p)) FormulaText(code, t);
        } else if (kind >= KindFormulaNumber && kind <= KindInteger) {
            const double x = CellNumber(p);
            if (f == FmtText)
                GeneralNumberText(t, x);
            else
                FormatValue(w, f, t, x);
            // The blank that ends a number falls in the gap before the next
            // column: only the text before it must fit, as on the screen.
            const int len = int(t.size()) - (!t.empty() && t.back() == ' ');
            // With w = 6, "123.45 " has 7 characters but len 6, so it is kept; its shift of -1
            // becomes 0 below. One more digit would turn the field into six asterisks.
            if (len > w)
                t.assign(size_t(w), '*');
            else if (f != FmtBar)
                shift = w - int(t.size());
        }
        OverlayText(t, s, offset[c->column] - offset[first] + 1 + std::max(shift, 0));
    }
    CalcError = savedError;
}

void ApplyAttrString(int row, int col, const std::string& text) {
    // This creates the cell even when the text holds no usable item; a position outside the sheet
    // ends the call with nothing changed.
    const PoolRef p = GetCell(row, col);
    if (!p) return;
    TCellRec* c = Cell(p);
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        const std::string item = text.substr(start, end - start);
        if (!item.empty()) {
            // The number starts right after the letter, so a bare "C" sets the colour to 0. Items
            // apply from left to right and a later one for the same attribute wins; unknown
            // letters are skipped.
            const uint32_t v = AttrNumber(item, 1);
            switch (item[0]) {
            case 'C':
            case 'c': c->colour = v; break;
            case 'F':
            // Replaces the whole format code, so the cell's earlier protection bit does not
            // survive unless the number carries it. Values keep their low byte only: 300 becomes
            // 44.
            case 'f': c->format = TFormatCode(v & 0xFFu); break;
            case 'H':
            case 'h': c->fontSize = uint8_t(v & 0xFFu); break;
            case 'S':
            case 's': c->style = uint8_t(v & 0xFFu); break;
            case 'T':
            case 't': c->typeface = uint8_t(v & 0xFFu); break;
            default: break;
            }
        }
        start = end + 1;
    }
}

TBitmapHandle GetCachedBitmap(const std::string& name) {
    std::string key = name;
    UpperStr(key);
    for (int i = 0; i < BitmapCacheCount; ++i)
        if (BitmapCache[size_t(i)].name == key) return BitmapCache[size_t(i)].bitmap;
    if (BitmapCacheCount >= MaxCachedBitmaps) return 0;
    // The entry is taken before loading, so a file that fails is remembered as 0 and not tried
    // again until the cache is freed.
    CachedBitmap& entry = BitmapCache[size_t(BitmapCacheCount++)];
    entry.name = key;
    entry.bitmap = Host().LoadBitmapFile(name);
    return entry.bitmap;
}

void FreeBitmapCache() {
    for (int i = 0; i < BitmapCacheCount; ++i) {
        CachedBitmap& entry = BitmapCache[size_t(i)];
        // Handles given out earlier are invalid from here on, so callers must not keep using them.
        if (entry.bitmap) Host().FreeBitmap(entry.bitmap);
        entry = CachedBitmap{};
    }
    BitmapCacheCount = 0;
}

} // namespace krv
