// Pane geometry: cell rectangles, hit tests, sizes, and the worksheet-level
// width and height wrappers.
#include <algorithm>

#include "engine/store/little_endian.h"
#include "engine/store/cell_store.h"
#include "sheetview/grid.h"

namespace krv {

// Distance from the left edge of the scrolling part, negative for columns scrolled off. Unlike
// CellRect it leaves out the titles' width.
int TGrid::ColX(int col) const { return colHeader_->SizePos(col) - colHeader_->SizePos(Leftcol()); }

int TGrid::RowY(int row) const { return rowHeader_->SizePos(row) - rowHeader_->SizePos(Toprow()); }

// Indexes of 0 and up are placed in the scrolling part. A frozen title cell is passed as the
// complement of its index, so ~3 (-4) is entry 3 measured from Fixpos. Row and column choose
// independently. With titles 128 wide, Leftcol 10 and columns of 64, column 12 starts at 128 + 128
// = 256.
TRect TGrid::CellRect(int row, int col) const {
    TRect r;
    int w, h;
    if (col >= 0) {
        r.left = colHeader_->FixAmt() + colHeader_->SizePos(col) - colHeader_->SizePos(Leftcol());
        w = colHeader_->GetSize(col);
    } else {
        r.left = colHeader_->SizePos(~col) - colHeader_->SizePos(colHeader_->Fixpos());
        w = colHeader_->GetSize(~col);
    }
    if (row >= 0) {
        r.top = rowHeader_->FixAmt() + rowHeader_->SizePos(row) - rowHeader_->SizePos(Toprow());
        h = rowHeader_->GetSize(row);
    } else {
        r.top = rowHeader_->SizePos(~row) - rowHeader_->SizePos(rowHeader_->Fixpos());
        h = rowHeader_->GetSize(~row);
    }
    r.right = r.left + w;
    r.bottom = r.top + h;
    return r;
}

// Takes the top left of the first cell and the bottom right of the last, so the range must have
// ordered corners.
TRect TGrid::RangeRect(const TRangeRec& rg) const {
    TRect a = CellRect(rg.row1, rg.col1), b = CellRect(rg.row2, rg.col2);
    return {a.left, a.top, b.right, b.bottom};
}

// Maps a panel point to a cell, and a point outside to a cell beyond the edge so that a drag
// scrolls. Note the output order: col comes before row.
void TGrid::CellAtPoint(int x, int y, int& col, int& row) const {
    const int cfa = colHeader_->FixAmt(), rfa = rowHeader_->FixAmt();
    const int left = Leftcol(), top = Toprow();
    if (x < cfa) {
        // One column plus one more for every 8 pixels of overshoot: 20 pixels out gives 28 / 8 = 3
        // columns, so pulling farther scrolls faster.
        col = left - (cfa - x + 8) / 8;
    } else if (x > panel_->width()) {
        col = curCol_ + (x - panel_->width() + 8) / 8;
    } else {
        col = left - 1;
        // Ncols past left reaches the column cut by the panel's edge as well. The loop passes over
        // columns of zero width, since the next one starts at the same place.
        const int limit = std::min(left + Ncols(), GridMaxCol);
        const int off = x + colHeader_->SizePos(left) - cfa;
        while (off >= colHeader_->SizePos(col + 1) && col < limit)
            ++col;
    }
    if (y < rfa) {
        row = curRow_ - (rfa - y + 8) / 8;
    } else if (y > panel_->height()) {
        row = curRow_ + (y - panel_->height() + 8) / 8;
    } else {
        row = top - 1;
        const int limit = std::min(top + Nrows(), GridMaxRow);
        const int off = y + rowHeader_->SizePos(top) - rfa;
        while (rowHeader_->SizePos(row + 1) < off && row < limit)
            ++row;
    }
    // Points over the titles become the first scrolling cell, so callers are not given a frozen
    // one.
    col = std::clamp(col, firstCol_, GridMaxCol);
    row = std::clamp(row, firstRow_, GridMaxRow);
}

// Indexes outside the sheet are ignored. The value is in stored units, and nothing is repainted
// until the caller asks for it.
void TGrid::StoreColWidth(int col, int value) {
    if (col >= 0 && col <= GridMaxCol)
        colHeader_->StoreSize(col, value);
}

void TGrid::StoreRowHeight(int row, int value) {
    if (row >= 0 && row <= GridMaxRow)
        rowHeader_->StoreSize(row, value);
}

void TGrid::SetDefWidth(int w) {
    colHeader_->SetDefwidth(w);
    Refresh();
}

void TGrid::SetDefHeight(int h) {
    rowHeader_->SetDefwidth(h);
    Refresh();
}

void TGrid::SetFHeight(int h) {
    colHeader_->resize(colHeader_->width(), h);
    fheight_ = h;
    DoLayout();
}

// Both panes then use one size array, so a width set in either holds for both. The pixel positions
// live in that array too, so the panes must agree on scale and default size. The source is marked
// shared so that it does not release the array either.
void TGrid::ShareSizes(TGrid* source) {
    source->colHeader_->SetShared(true);
    source->rowHeader_->SetShared(true);
    colHeader_->UseSizes(source->colHeader_->Sizes());
    rowHeader_->UseSizes(source->rowHeader_->Sizes());
    Refresh();
}

int TGrid::ScrollHeight() const { return panel_->height() - rowHeader_->FixAmt(); }

int TGrid::ScrollWidth() const { return panel_->width() - colHeader_->FixAmt(); }

// The smallest top at which row is still wholly visible as the last one. With a room of 100 and
// rows of 20, row 30 gives top 26. A row taller than the room returns itself, and the result does
// not pass firstRow_ unless row already does.
int TGrid::TopForLastRow(int row) const {
    int t = row, h = RowHeight(row);
    const int room = ScrollHeight();
    while (t - 1 >= firstRow_ && h + RowHeight(t - 1) <= room) {
        --t;
        h += RowHeight(t);
    }
    return t;
}

int TGrid::LeftForLastCol(int col) const {
    int l = col, w = ColWidth(col);
    const int room = ScrollWidth();
    while (l - 1 >= firstCol_ && w + ColWidth(l - 1) <= room) {
        --l;
        w += ColWidth(l);
    }
    return l;
}

bool TGrid::RowsFillFrom(int top) const {
    return rowHeader_->SizePos(GridMaxRow + 1) - rowHeader_->SizePos(top) >= ScrollHeight();
}

bool TGrid::ColsFillFrom(int left) const {
    return colHeader_->SizePos(GridMaxCol + 1) - colHeader_->SizePos(left) >= ScrollWidth();
}

// ---- wrappers

namespace {

// A function rather than a pointer, so each wrapper call asks anew which grid is active. An unset
// source counts as no grid.
std::function<TGrid*()> ActiveSource;

} // namespace

TGrid* ActiveGrid() { return ActiveSource ? ActiveSource() : nullptr; }

void SetActiveGridSource(std::function<TGrid*()> source) { ActiveSource = std::move(source); }

// A column or row of default size is as wide or high as the pane shows it.
int ColWidthChars(int col) {
    TGrid* g = ActiveGrid();
    if (!g)
        return GetLE16(LayoutDefaults[0].body + 6);
    // A default column stores only a marker, not a width, so the pane's default in pixels is
    // turned into units of 8.
    if (g->IsDefaultColWidth(col))
        return g->DefWidth() / 8;
    return g->ColHeader()->StoredSize(col);
}

int GetRowHeight(int row) {
    TGrid* g = ActiveGrid();
    // With no grid the built-in layout's height is the answer, so callers always get a usable
    // number.
    if (!g)
        return LayoutDefaults[0].rowHeight;
    if (g->RowHeader()->IsDefaultSize(row))
        return g->DefHeight();
    return g->RowHeader()->StoredSize(row);
}

void SetColWidthRaw(int col, int value) {
    if (TGrid* g = ActiveGrid())
        g->StoreColWidth(col, value);
}

void SetRowHeightRaw(int row, int value) {
    if (TGrid* g = ActiveGrid())
        g->StoreRowHeight(row, value);
}

void SetRowHeightMin(int row, int h) {
    TGrid* g = ActiveGrid();
    // Only raises a row: at height 17 a request for 20 takes effect and one for 15 does nothing.
    if (!g || row < 0 || row > GridMaxRow || GetRowHeight(row) >= h)
        return;
    // h is a height at 100 %, so it is stored as it is, whatever the zoom.
    g->StoreRowHeight(row, h);
    g->Refresh();
}

} // namespace krv
