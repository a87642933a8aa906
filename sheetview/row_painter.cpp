/*
 * Paints one worksheet row, on screen or for print. DrawRowCells collects the row's cells in
 * cells_, picks the row background and then goes through the columns: PrepareCell turns a record
 * into a CellLook, the colour methods choose fill and ink, and long text is carried over free
 * neighbours before lines and borders are added. printing_, rowBack_, cells_ and fontKey_ describe
 * the row in hand, so the helpers that read them depend on DrawRowCells having set them first.
 */
#include "sheetview/row_painter.h"

#include <algorithm>

#include "engine/store/cell_walk.h"
#include "engine/store/cell_store.h"
#include "engine/formula/formula_code.h"
#include "engine/formula/formula_printer.h"
#include "engine/sheet/row_text.h"
#include "engine/files/settings_file.h"
#include "engine/values/text_routines.h"
#include "engine/values/value_format.h"
#include "sheetview/grid.h"
#include "sheetview/sheet_host.h"

namespace krv {

bool MonoOutput = false;
std::vector<std::string> CellFontNames;
const std::array<uint8_t, 16> HatchPattern = {0xAA, 0xAA, 0x55, 0x55, 0xAA, 0xAA, 0x55, 0x55,
                                              0xAA, 0xAA, 0x55, 0x55, 0xAA, 0xAA, 0x55, 0x55};

namespace {

// Masks off whatever a stored colour word carries above its 24 colour bits.
constexpr TColor ColorBits = 0x00FFFFFF;
constexpr int TextInset = 4;
constexpr int MaxRepeat = 240;

enum Align { AlignLeft, AlignRight, AlignCentre };

// A record with an error is neither text nor number, so the colour methods treat it as a third
// case.
bool IsTextRecord(const TCellRec* c) { return !KindHasError(c->kind) && IsTextKind(CellKind(c->kind)); }
bool IsNumberRecord(const TCellRec* c) { return !KindHasError(c->kind) && IsValueKind(CellKind(c->kind)); }

// The value or the negative colour of a numeric cell.
TCellColor NumberColour(const TCellRec* c) {
    const TSheetSettings& s = ActiveSettings;
    return s.colourNegative && RecordNumber(c) < 0 ? s.colours[ClrNegative] : s.colours[ClrValues];
}

// Cells count as unlocked only while sheet protection is on; otherwise the protected bit has no
// effect on colours.
bool Unlocked(const TCellRec* c) { return ActiveSettings.protection && !(c->format & FmtProtectedBit); }

} // namespace

// What PrepareCell finds out about one cell. runOn lets the text spill over free cells to the
// right, number makes a value that is too wide turn into a row of x, and hidden also suppresses
// the cell's borders.
struct TRowPainter::CellLook {
    std::string text;
    Align align = AlignLeft;
    bool number = false;
    bool runOn = false;
    bool hidden = false;
    char picture = 0; // '<' stretched, '>' at its own size
    std::string pictureName;
};

// Style bits: 1 bold, 2 italic, 4 underlined, so 5 is bold and underlined.
TFont MakeCellFont(const std::string& name, int height, int style) {
    TFont f;
    f.name = QString::fromStdString(name);
    f.height = -height;
    f.weight = (style & 1) ? 700 : 400;
    f.italic = (style & 2) != 0;
    f.underline = (style & 4) != 0;
    return f;
}

// Two bits per edge, the lower for a thin line and the higher for a thick one: left 1 and 2,
// bottom 4 and 8, right 16 and 32, top 64 and 128. For bits 9 and a rect with left 100, top 20,
// bottom 40, the thin left line is column 99 and the thick bottom line is rows 37 and 38.
void DrawCellBorders(TCanvas& canvas, const TRect& rect, int bits) {
    if (!(bits & 0xFF)) return;
    // Left and top lie one pixel outside the rect. The left line thus falls on the column where
    // the cell before it has its vertical grid line.
    const int L = rect.left - 1, T = rect.top - 1, R = rect.right - 1, B = rect.bottom - 2;
    auto fill = [&](int l, int t, int r, int b) { canvas.FillRect({l, t, r, b}, clBlack); };
    if (bits & 3) fill((bits & 2) ? L - 1 : L, T, L + 1, B + 1);
    if (bits & 12) fill(L, (bits & 8) ? B - 1 : B, R + 1, B + 1);
    if (bits & 48) {
        if (bits & 32)
            fill(R - 1, T, R + 1, B);
        else
            fill(R, T, R + 1, B + 1);
    }
    if (bits & 192) fill(L, (bits & 128) ? T - 1 : T, R + 1, T + 1);
}

void DrawPrintFrame(TCanvas& canvas, const TRect& rect) { canvas.FrameRect(rect, PrintGridBlack ? clBlack : clGray); }

// Measures a long string and divides, which gives an average character width. The 8 pixels are a
// TextInset on both sides: at 7 pixels a character, a width of 64 holds 56 / 7 = 8. A width below
// 8 gives an empty string, and a character that measures zero is returned once.
std::string RepeatFill(TCanvas& dc, char ch, int width) {
    const int one = dc.TextWidth(std::string(MaxRepeat, ch)) / MaxRepeat;
    const int n = one == 0 ? 1 : std::clamp((width - 8) / one, 0, MaxRepeat);
    return std::string(size_t(n), ch);
}

// The corners of the range may come in any order.
bool InRangeRC(int row, int col, const TRangeRec& range) {
    return col >= std::min(range.col1, range.col2) && col <= std::max(range.col1, range.col2) &&
           row >= std::min(range.row1, range.row2) && row <= std::max(range.row1, range.row2);
}

TRowPainter::TRowPainter() : hatch_(TBrush::Bits(16, 8, HatchPattern.data(), clGray, clWhite)) {}

// Index 255 and indexes beyond the list give the default font.
std::string TRowPainter::CellFontName(int index) const {
    return index >= 0 && index < 255 && size_t(index) < CellFontNames.size() ? CellFontNames[size_t(index)]
                                                                              : DefaultFontName;
}

int TRowPainter::CellFontSize(int size) const { return size == 0 ? DefaultFontSize : size; }

// The first rule that applies wins: mono print, no cell, unlocked cell, the cell's own colour,
// then the sheet's colour for labels or values. Cells of other kinds show the row background.
TColor TRowPainter::CellBackColor(const TCellRec* cell) const {
    if (printing_ && MonoOutput) return clWhite;
    if (!cell) return rowBack_;
    if (Unlocked(cell)) return ActiveSettings.colours[ClrUnlocked] & ColorBits;
    const TCellColor w = cell->colour;
    if (!CellColorDefaultBackground(w)) return w & ColorBits;
    TCellColor sheet;
    if (IsTextRecord(cell))
        sheet = ActiveSettings.colours[ClrLabels];
    else if (IsNumberRecord(cell))
        sheet = NumberColour(cell);
    else
        return rowBack_;
    return (sheet & CellColorDefaultTextBit) ? rowBack_ : (sheet & ColorBits);
}

TColor TRowPainter::CellTextColor(const TCellRec* cell) const {
    if (MonoOutput || !cell) return clBlack;
    TCellColor w = cell->colour;
    if (Unlocked(cell)) {
        w = ActiveSettings.colours[ClrUnlocked];
    } else if (CellColorDefaultText(w)) {
        w = IsTextRecord(cell) ? TCellColor(ActiveSettings.colours[ClrLabels])
            : IsNumberRecord(cell) ? NumberColour(cell)
                                 : TCellColor(ActiveSettings.colours[ClrValues]);
        if (w & CellColorDefaultBackgroundBit) return clBlack;
    }
    return Palette16[size_t(CellColorTextIndex(w))];
}

// Blank records count as free, since they have a format but no text. The answer holds only for
// columns of the span being drawn, because cells_ is not filled much beyond it.
bool TRowPainter::CellIsFree(int col) const {
    if (col < 0 || col > MaxCols - 1) return true;
    const PoolRef p = cells_[size_t(col)];
    return !p || CellKind(Cell(p)->kind) == KindBlank;
}

// Height comes before width in the parameters.
void TRowPainter::HatchRect(TCanvas& dc, int x, int y, int h, int w) {
    dc.SetBrush(hatch_);
    dc.FillRect({x, y, x + w, y + h});
}

void TRowPainter::CellText(TCanvas& canvas, int x, int y, const TRect& clip, const std::string& text) {
    canvas.ExtTextOut(x, y, ETO_CLIPPED, clip, text);
}

// The key packs typeface, size and style, so neighbours with the same look share one SetFont:
// typeface 2, size 12, bold gives 2 + 12 * 256 + 65536 = 68610. Zoom is not in the key, which
// works because it is fixed for a row and DrawRowCells clears the key at each start. Style bit
// 0x80 switches bold, italic and underline off.
void TRowPainter::ChooseFont(TCanvas& dc, const TCellRec* c, int zoom) {
    const int style = (c->style & 0x80) ? 0 : (c->style & 7);
    const int key = c->typeface | (c->fontSize << 8) | (style << 16);
    if (key == fontKey_) return;
    fontKey_ = key;
    const int height = CellFontSize(c->fontSize) * zoom / 100;
    dc.SetFont(MakeCellFont(CellFontName(c->typeface), height, style));
}

void TRowPainter::PrepareCell(TCanvas& dc, const TCellRec* c, PoolRef p, int width, int zoom, CellLook& look) {
    // The font has to be set first, as the text widths measured below depend on it.
    ChooseFont(dc, c, zoom);
    TFormatCode f = c->format & TFormatCode(~FmtProtectedBit);
    if (f == FmtDefault) f = ActiveSettings.defaultFormat & TFormatCode(~FmtProtectedBit);
    const uint8_t kind = CellKind(c->kind);
    auto formulaText = [&] {
        // An overlong printed formula only shows; it is no failure here.
        const uint8_t saved = CalcError;
        if (const uint8_t* code = FormulaCodeBytes(p)) FormulaText(code, look.text);
        CalcError = saved;
    };
    // A hidden cell keeps an empty text but is still filled with its colour.
    if (f == FmtHidden) {
        look.hidden = true;
        return;
    }
    if (KindHasError(c->kind) || kind > KindBlank) {
        look.text = "ERR";
    } else if (kind == KindFormulaText) {
        if (f == FmtText)
            formulaText();
        else
            CellStringValue(p, look.text);
        look.runOn = true;
    } else if (kind == KindFormulaNumber && f == FmtText) {
        formulaText();
        look.runOn = true;
    } else if (kind >= KindFormulaNumber && kind <= KindInteger) {
        const int zero = dc.TextWidth(std::string_view("0"));
        // The column width is passed in digits: 64 pixels with a zero 8 pixels wide make 8.
        FormatValue(zero > 0 ? width / zero : 0, f, look.text, RecordNumber(c));
        look.align = AlignRight;
        look.number = true;
    } else if (kind == KindLabel) {
        std::string raw;
        CellRawText(p, raw);
        // The first character of a label is its prefix: a double quote aligns right, a caret
        // centres, a backslash repeats the next character across the cell, and a bar followed by <
        // or > names a picture. With other prefixes the text stays on the left.
        const char prefix = raw.empty() ? '\'' : raw[0];
        StripPrefix(raw, look.text);
        look.runOn = true;
        switch (prefix) {
        case '"': look.align = AlignRight; break;
        case '^': look.align = AlignCentre; break;
        case '\\':
            look.text = look.text.empty() ? std::string() : RepeatFill(dc, look.text[0], width);
            look.runOn = false;
            break;
        case '|':
            if (!look.text.empty() && (look.text[0] == '<' || look.text[0] == '>')) {
                look.picture = look.text[0];
                look.pictureName = look.text.substr(1);
                look.text.clear();
                look.runOn = false;
            }
            break;
        default: break;
        }
    }
    // Bits 4 to 6 of the style override the alignment chosen above. Style 0x21 is bold (low bits
    // 1) and right-aligned (0x21 >> 4 = 2).
    switch ((c->style >> 4) & 7) {
    case 1: look.align = AlignLeft; break;
    case 2: look.align = AlignRight; break;
    case 3: look.align = AlignCentre; break;
    default: break;
    }
    if (look.text.empty()) look.runOn = false;
}

// False when no picture could be had: the cell is then filled as any other.
bool TRowPainter::DrawPicture(TCanvas& dc, PoolRef p, char mode, const std::string& name, const TRect& r,
                              TColor fill) {
    TCellRec* c = Cell(p);
    // The handle is kept in the cell record, so painting writes to the cell and later paints skip
    // the lookup by name. A lookup that gave no handle is tried again at the next paint.
    TBitmapHandle h = c->value.picture;
    if (!h) {
        h = GetCachedBitmap(name);
        c->value.picture = h;
    }
    const QImage* img = BitmapImage(h);
    if (!img || img->isNull()) return false;
    if (mode == '<') {
        dc.StretchBlt(r, *img, {0, 0, img->width(), img->height()});
    } else {
        // The picture may be smaller than the cell, so the fill goes down first; a larger one is
        // cropped on the right and at the bottom.
        dc.FillRect(r, fill);
        const TRect at = TRect{r.left, r.top, r.left + img->width(), r.top + img->height()}.Intersected(r);
        if (!at.IsEmpty()) dc.BitBlt(at, *img, 0, 0);
    }
    return true;
}

// Style bit 4 asks for a hatched line. A line has no extent in one direction, so its thickness is
// raised to 1 for the fill.
void TRowPainter::GridLine(TCanvas& dc, int x1, int y1, int x2, int y2, int style) {
    if (style & 4)
        HatchRect(dc, x1, y1, std::max(y2 - y1, 1), std::max(x2 - x1, 1));
    else
        dc.Line(x1, y1, x2, y2);
}

// Draws columns cols to cole inclusive. A row outside the sheet or an empty span draws nothing.
void TRowPainter::DrawRowCells(TGrid& grid, TCanvas& canvas, int row, int cols, int cole, const TRect& rect,
                               bool printing, int zoom) {
    printing_ = printing;
    fontKey_ = -1;
    cols = std::max(cols, 0);
    // cole may equal MaxCols, one past the last column; that position is drawn as an empty cell,
    // hence the check before cells_ is indexed below.
    cole = std::min(cole, MaxCols);
    if (row < 0 || row >= MaxRows || cols > cole) return;

    // The row's cells by column, up to the first one beyond the span.
    cells_.fill(0);
    for (const TWalkCell c : CellsOfRow(row, cols, MaxCols - 1)) {
        cells_[size_t(c.col)] = c.cell;
        if (c.col > cole) break;
    }
    // The row's background.
    const TSheetSettings& s = ActiveSettings;
    if (printing)
        rowBack_ = clWhite;
    else if (TitleRow)
        rowBack_ = TitleRowColor;
    else if (s.banding && row % 2 == 0)
        rowBack_ = s.colours[ClrBand] & ColorBits;
    else
        rowBack_ = s.colours[ClrBackground] & ColorBits;
    // Drawing state, all put back at the end.
    canvas.SaveDC();
    canvas.SetTextAlign(TA_BOTTOM | TA_LEFT);
    canvas.SetBkMode(TBkMode::Transparent);
    canvas.SetTextColor(clBlack);
    canvas.SetBrush(TBrush::Solid(clWhite));
    canvas.SetPen({GridLineColor, 1, TPenStyle::Solid, TPenMode::Copy});

    // Bit 1 draws horizontal lines, bit 2 vertical ones, bit 4 hatches them. Print has none of
    // these and uses DrawPrintFrame instead.
    const int lines = printing ? 0 : grid.Grid;
    const TRangeRec sel = grid.GetSelection();
    const int curRow = grid.CursorRow(), curCol = grid.CursorCol();
    const TColor cursorFill = s.colours[ClrCursor] & ColorBits;
    // Only printed widths are scaled here, so 64 at zoom 150 becomes 96; on screen the grid's
    // width is taken as it is.
    auto widthOf = [&](int col) { return printing ? grid.ColWidth(col) * zoom / 100 : grid.ColWidth(col); };

    try {
        int left = rect.left;
        int e = cols;
        while (e <= cole) {
            TRect cell{left, rect.top, left + widthOf(e), rect.bottom};
            const PoolRef p = e < MaxCols ? cells_[size_t(e)] : 0;
            const TCellRec* c = p ? Cell(p) : nullptr;
            CellLook look;
            if (c) PrepareCell(canvas, c, p, cell.Width(), zoom, look);
            // Where the text goes.
            int tw = look.text.empty() ? 0 : canvas.TextWidth(look.text);
            int x = look.align == AlignLeft    ? cell.left + TextInset
                    : look.align == AlignRight ? cell.right - tw - TextInset
                                               : (cell.left + cell.right - tw) / 2;
            // Text wider than its cell starts at the cell's left edge whatever its alignment, so
            // it can only spill to the right.
            x = std::max(x, cell.left);
            // Digits cut off would read as another value, so a number that does not fit becomes x
            // characters. In a cell from 0 to 64 a number 62 wide still fits, and one 70 wide is
            // replaced.
            if (look.number && x + tw > cell.right) {
                look.text = RepeatFill(canvas, 'x', cell.Width());
                tw = canvas.TextWidth(look.text);
                x += TextInset;
            }
            const TColor ownerFill = CellBackColor(c);
            const TColor ownerText = CellTextColor(c);
            // The cell and the neighbours its text runs over.
            const int runLeft = cell.left;
            bool first = true;
            // Each pass fills one cell and, on screen, draws the whole text again at the same x,
            // clipped to that cell, so selection and cursor colours can change in the middle of a
            // text. Text from 4 to 154 over free cells 64 wide takes three passes, as it passes
            // the edges at 64 and 128 but not 192.
            do {
                TColor fill = ownerFill, text = ownerText;
                const bool selected = !printing && InRangeRC(row, e, sel);
                if (selected) {
                    fill = SelectionColor;
                    text = clWhite;
                }
                if (!printing && row == curRow && e == curCol) fill = cursorFill;
                const bool picture =
                    first && look.picture && DrawPicture(canvas, p, look.picture, look.pictureName, cell, fill);
                if (picture) {
                    // The picture covers the selection fill, so inverting it shows the selection
                    // instead.
                    if (selected) canvas.InvertRect(cell.Inflated(-1, -1));
                } else {
                    // With horizontal lines on, the top pixel row is left for the line drawn after
                    // the last cell.
                    canvas.FillRect({cell.left, (lines & 1) ? cell.top + 1 : cell.top, cell.right, cell.bottom}, fill);
                }
                if (!printing && !look.text.empty()) {
                    canvas.SetTextColor(text);
                    CellText(canvas, x, rect.bottom, cell, look.text);
                }
                first = false;
                ++e;
                left = cell.right;
                cell = TRect{left, rect.top, left + (e <= cole ? widthOf(e) : 0), rect.bottom};
            } while (x + tw >= left && e <= cole && look.runOn && CellIsFree(e));
            // After the run.
            const TRect run{runLeft, rect.top, left, rect.bottom};
            if (printing && !look.text.empty()) {
                // In print the text is drawn once, after all fills of the run, and clipped to the
                // whole run.
                canvas.SetTextColor(ownerText);
                CellText(canvas, x, rect.bottom, run, look.text);
            }
            if (printing && PrintFrame) DrawPrintFrame(canvas, run);
            // One line at the end of the run, so none cuts through text that spills over its
            // neighbours. The borders below likewise enclose the whole run.
            if (lines & 2) GridLine(canvas, run.right - 1, run.top, run.right - 1, run.bottom, lines);
            if (c && !look.hidden) DrawCellBorders(canvas, run, c->border);
        }
        if (lines & 1) GridLine(canvas, rect.left, rect.top, rect.right, rect.top, lines);
    } catch (...) {
        // A cell that cannot be drawn ends the row, silently.
    }
    // Reached after an exception as well, so the canvas gets its font, pen and colours back.
    canvas.RestoreDC();
}

} // namespace krv
