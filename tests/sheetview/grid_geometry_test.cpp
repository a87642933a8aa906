// Header sizes and labels, cell rectangles, hit tests and the width wrappers.
#include <QTest>
#include <gtest/gtest.h>

#include <vector>

#include "engine/store/cell_store.h"
#include "engine/files/doc_globals.h"
#include "platform/beep.h"
#include "sheetview/grid.h"

namespace krv {
namespace {

// A pane of known size at 100 %: panel 40..W-16 wide, 18.. high.
class GridGeometry : public ::testing::Test {
protected:
    // The zoom is global, so it is set before the pane is shown. UpdateAll then carries out the
    // pending paint, which gives a panel of 700 - 40 - 16 = 644 by 400 - 18 = 382 pixels. The
    // source lets free functions such as ColWidthChars find this pane.
    GridGeometry() {
        GridZoom = 100;
        g.resize(700, 400);
        g.show();
        TCustomControl::UpdateAll(&g);
        SetActiveGridSource([this] { return &g; });
    }
    // The source lambda holds this fixture's address and the zoom outlives the pane, so both are
    // put back before the next test.
    ~GridGeometry() override {
        SetActiveGridSource(nullptr);
        GridZoom = 100;
    }
    // Changing the global alone does not rescale the pane: the headers take the new scale during a
    // paint, so the refresh has to be carried out before sizes are read.
    void Zoom(int z) {
        GridZoom = z;
        g.Refresh(); // as the zoom commands refresh the view
        TCustomControl::UpdateAll(&g);
    }
    TGrid g;
};

// Column sizes are stored in units of 8 pixels and row sizes in pixels; both are scaled when read.
// Column 1 at 75 % is 9 x 8 = 72, then (72 x 75 + 50) div 100 = 54.
TEST(HeaderSizes, FollowTheZoomRule) {
    TCheader cols, rows;
    cols.SetMaxCols(256);
    rows.SetDir(1);
    rows.SetMaxCols(8192);
    rows.SetDefwidth(16);
    cols.StoreSize(1, 9);
    rows.StoreSize(1, 20);
    rows.StoreSize(2, 18);
    rows.StoreSize(3, 14);
    struct Case {
        int zoom, defCol, col9, defRow, row20, row18, row14;
    } cases[] = {
        {100, 64, 72, 16, 20, 18, 14},
        {75, 48, 54, 12, 15, 14, 11}, // exact halves round up: 13.5 and 10.5
        {50, 32, 36, 8, 10, 9, 7},
        {200, 128, 144, 32, 40, 36, 28},
        {33, 21, 24, 5, 7, 6, 5}, // (p x 33 + 50) div 100
    };
    for (const auto& c : cases) {
        cols.SetScale(c.zoom);
        rows.SetScale(c.zoom);
        EXPECT_EQ(cols.GetSize(0), c.defCol) << c.zoom;
        // An index below zero has no entry of its own and gets the default size, as an unset
        // column does.
        EXPECT_EQ(cols.GetSize(-3), c.defCol) << c.zoom;
        EXPECT_EQ(cols.GetSize(1), c.col9) << c.zoom;
        EXPECT_EQ(rows.GetSize(0), c.defRow) << c.zoom;
        EXPECT_EQ(rows.GetSize(1), c.row20) << c.zoom;
        EXPECT_EQ(rows.GetSize(2), c.row18) << c.zoom;
        EXPECT_EQ(rows.GetSize(3), c.row14) << c.zoom;
        // Past the last entry the size is fixed at any zoom.
        EXPECT_EQ(cols.GetSize(257), 2032);
        // 254 is the largest size that can be stored: 254 pixels for a row, 254 x 8 = 2032 for a
        // column.
        EXPECT_EQ(rows.GetSize(8193), 254);
        // A position is the sum of the sizes before it, so position 2 covers columns 0 and 1.
        // Indexes past the end share the position of the end.
        EXPECT_EQ(cols.SizePos(2), c.defCol + c.col9);
        EXPECT_EQ(cols.SizePos(10000), cols.SizePos(257));
    }
}

// NCols counts whole rows, while RightCol is the index of the last row with at least one pixel
// showing. They disagree by one depending on whether the pane cuts a row.
TEST(HeaderSizes, TheLastRowCountsWhenThePaneFitsItExactly) {
    TCheader rows;
    rows.SetDir(1);
    rows.SetMaxCols(8192);
    rows.SetDefwidth(16);
    // With no fixed strip in front, the full height belongs to the rows and 160 div 16 gives 10.
    rows.SetFixsize(0);
    struct Case {
        int height, nrows, rightRow;
    } cases[] = {
        {160, 10, 9},  // exactly ten rows: the tenth is whole and shown
        {161, 10, 10}, // one pixel more: an eleventh begins
        {159, 9, 9},   // one pixel less: the tenth is cut
        {16, 1, 0},
    };
    for (const Case& c : cases) {
        rows.resize(40, c.height);
        EXPECT_EQ(rows.NCols(), c.nrows) << c.height;
        EXPECT_EQ(rows.RightCol(), c.rightRow) << c.height;
    }
}

// SetSize takes screen pixels, undoes the zoom and converts to stored units. The result is held to
// 0..254, because 255 marks an entry of default size.
TEST(HeaderSizes, DraggedSizesStopAtTheLargestStoredValue) {
    TCheader cols, rows;
    cols.SetMaxCols(256);
    rows.SetDir(1);
    rows.SetMaxCols(8192);
    cols.SetSize(3, 5); // 5 div 8: the column vanishes
    EXPECT_EQ(cols.StoredSize(3), 0);
    EXPECT_EQ(cols.GetSize(3), 0);
    cols.SetSize(4, 5000); // 625 units would wrap in a file byte
    EXPECT_EQ(cols.StoredSize(4), 254);
    cols.SetSize(5, 8 * 255); // exactly the default marker's value
    EXPECT_EQ(cols.StoredSize(5), 254);
    EXPECT_FALSE(cols.IsDefaultSize(5));
    // At 50 % a pixel on screen stands for two stored ones, so even a modest drag can pass the
    // limit.
    rows.SetScale(50);
    rows.SetSize(2, 200); // 400 units at 50 %
    EXPECT_EQ(rows.StoredSize(2), 254);
    rows.SetSize(3, -7);
    EXPECT_EQ(rows.StoredSize(3), 0);
    rows.SetSize(8193, 30); // outside: ignored
    EXPECT_EQ(rows.StoredSize(8193), 255);

    // StoreSize takes units and limits them in the same way, except that exactly 255 is accepted
    // and returns the entry to the default size.
    rows.StoreSize(4, 300);
    rows.StoreSize(5, -1);
    rows.StoreSize(6, 255);
    EXPECT_EQ(rows.StoredSize(4), 254);
    EXPECT_EQ(rows.StoredSize(5), 0);
    EXPECT_TRUE(rows.IsDefaultSize(6));
    // Raw stores leave the positions for the next use to recompute.
    rows.SetScale(100);
    // The sum runs over rows 0 to 4: two of the initial default of 64, then 254, 0 and 254, which
    // is 636. A position cached before the raw stores would give another total.
    EXPECT_EQ(rows.SizePos(5), 64 * 2 + 254 + 0 + 254);
}

// Labels count from 1, unlike the column indexes of the pane, and have no zero digit: 26 is Z and
// 27 is AA. For IV, 9 x 26 + 22 = 256. Zero gives an empty label.
TEST(HeaderLabels, ColumnLetters) {
    struct Case {
        int n;
        const char* label;
    } cases[] = {{1, "A"}, {2, "B"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {53, "BA"}, {256, "IV"}, {0, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(TCheader::ColumnLabel(c.n), c.label) << c.n;
}

// Rectangles are relative to the panel, with the view's first cell at 0,0. CellRect takes row then
// column, but the rectangle is left, top, right, bottom.
TEST_F(GridGeometry, CellRectanglesWithAndWithoutTitles) {
    EXPECT_EQ(g.CellRect(0, 0), (TRect{0, 0, 64, 16}));
    g.StoreColWidth(1, 10);
    g.SetLeftcol(1);
    g.SetToprow(5);
    EXPECT_EQ(g.CellRect(5, 1), (TRect{0, 0, 80, 16}));
    EXPECT_EQ(g.CellRect(7, 2), (TRect{80, 32, 144, 48}));
    // The range is given as column, row, column, row: columns 1 and 2 are 80 + 64 wide and rows 5
    // and 6 are 2 x 16 high.
    EXPECT_EQ(g.RangeRect({1, 5, 2, 6}), (TRect{0, 0, 144, 32}));
    EXPECT_EQ(g.ColX(3), 80 + 64);
    // A row above the view gets a negative position and is not clamped to the edge.
    EXPECT_EQ(g.RowY(4), -16);

    // Freeze rows 5..6 and column B (the view's first row and column).
    g.SetTitles(3, 7, 2);
    EXPECT_EQ(g.FirstRow(), 7);
    EXPECT_EQ(g.FirstCol(), 2);
    EXPECT_EQ(g.Toprow(), 7);
    EXPECT_EQ(g.Leftcol(), 2);
    EXPECT_TRUE(g.HasTitles());
    // Title cells are addressed by the bitwise not of their index. A minus sign could not mark row
    // or column 0, whereas ~0 is -1.
    EXPECT_EQ(g.CellRect(~5, ~1), (TRect{0, 0, 80, 16}));
    EXPECT_EQ(g.CellRect(~6, 2), (TRect{80, 16, 144, 32}));
    EXPECT_EQ(g.CellRect(7, 2), (TRect{80, 32, 144, 48}));
    g.ClearTitles();
    EXPECT_FALSE(g.HasTitles());
    // Clearing the titles does not scroll back: the view still starts at row 7 and column 2, which
    // now lie at the corner.
    EXPECT_EQ(g.CellRect(7, 2), (TRect{0, 0, 64, 16}));
}

// A pixel on a column edge belongs to the column on its right, so x = 64 is column 1. A pixel on a
// row edge belongs to the row above, so y = 16 is still row 0 and y = 17 is row 1.
TEST_F(GridGeometry, HitTestBoundariesBelongRightAndUp) {
    const int w = g.GetCellPanel()->width(), h = g.GetCellPanel()->height();
    ASSERT_EQ(w, 700 - 40 - 16);
    ASSERT_EQ(h, 400 - 18);
    struct Case {
        int x, y, col, row;
    } cases[] = {
        {0, 1, 0, 0},      {63, 1, 0, 0},  {64, 1, 1, 0},  {65, 17, 1, 1},
        {10, 16, 0, 0},    {10, 17, 0, 1}, {10, 32, 0, 1}, {10, 33, 0, 2},
        {w, 1, 10, 0}, // the last column counted (partly shown)
    };
    for (const auto& c : cases) {
        int col, row;
        g.CellAtPoint(c.x, c.y, col, row);
        EXPECT_EQ(col, c.col) << c.x << "," << c.y;
        EXPECT_EQ(row, c.row) << c.x << "," << c.y;
    }
}

// The distance outside the panel sets how many cells to step, which makes a drag go faster the
// further out it is. Right, down and up count from the cursor, left counts from Leftcol.
TEST_F(GridGeometry, HitTestOutsideThePanelStepsOneCellPerEightPixels) {
    g.SetLeftcol(20);
    g.SetToprow(100);
    g.MoveTo(110, 25);
    const int w = g.GetCellPanel()->width(), h = g.GetCellPanel()->height();
    int col, row;
    // One pixel to the right gives 9 div 8 = 1 column, and 23 below give 31 div 8 = 3 rows, so the
    // hit is column 26 and row 113.
    g.CellAtPoint(w + 1, h + 23, col, row);
    EXPECT_EQ(col, 25 + (1 + 8) / 8);
    EXPECT_EQ(row, 110 + (23 + 8) / 8);
    g.CellAtPoint(-17, -1, col, row);
    EXPECT_EQ(col, 20 - (17 + 8) / 8); // from Leftcol
    EXPECT_EQ(row, 110 - (1 + 8) / 8); // from the cursor row
    // However far out the point is, the result is held to the sheet's first column and last row.
    g.CellAtPoint(-5000, 9000 * 8, col, row);
    EXPECT_EQ(col, 0);
    EXPECT_EQ(row, 8191);
}

// A point over the frozen area is moved to the first scrolling cell. The second point, 129,49,
// lies just inside that cell and must give the same answer.
TEST_F(GridGeometry, HitTestNeverLandsInTheTitles) {
    g.SetTitles(3, 3, 2); // rows 0..2 and columns A..B frozen
    int col, row;
    g.CellAtPoint(5, 5, col, row); // over frozen cells
    EXPECT_EQ(col, 2);
    EXPECT_EQ(row, 3);
    g.CellAtPoint(2 * 64 + 1, 3 * 16 + 1, col, row);
    EXPECT_EQ(col, 2);
    EXPECT_EQ(row, 3);
}

// The free functions work on the active pane and return stored units, so the answers must not
// change with the zoom although the pixel sizes do.
TEST_F(GridGeometry, WrappersReportStoredUnitsAtEveryZoom) {
    ResetLayoutDefaults();
    g.StoreColWidth(2, 12);
    g.StoreRowHeight(5, 20);
    for (int zoom : {100, 50, 75, 200}) {
        Zoom(zoom);
        // If the scale had not reached the header, the loop would test 100 % four times.
        ASSERT_EQ(g.ColHeader()->Scale(), zoom);
        EXPECT_EQ(ColWidthChars(2), 12) << zoom;
        EXPECT_EQ(ColWidthChars(3), 8) << zoom; // the pane's default, 64 pixels
        EXPECT_EQ(GetRowHeight(5), 20) << zoom;
        EXPECT_EQ(GetRowHeight(6), 16) << zoom;
    }
    // Columns and rows of default size follow the pane, not the file's layout.
    Zoom(100);
    g.SetDefWidth(80);
    g.SetDefHeight(15);
    EXPECT_EQ(ColWidthChars(3), 10);
    EXPECT_EQ(GetRowHeight(6), 15);
    // SetRowHeightMin raises a row to the given height and leaves a taller one alone: 15 becomes
    // 16 here, and below 18 is not lowered to 12.
    SetRowHeightMin(6, 16);
    EXPECT_EQ(GetRowHeight(6), 16);
    g.SetDefWidth(64);
    g.SetDefHeight(16);
    Zoom(50);
    SetRowHeightMin(7, 18);
    EXPECT_EQ(GetRowHeight(7), 18);
    // The stored 18 is drawn as 9 pixels at 50 %, so the minimum is taken in stored units and not
    // in pixels on screen.
    EXPECT_EQ(g.RowHeight(7), 9);
    SetRowHeightMin(7, 12); // already taller
    EXPECT_EQ(GetRowHeight(7), 18);
    SetColWidthRaw(4, 1000);
    EXPECT_EQ(ColWidthChars(4), 254);
}

// The last case returns to 100 %, which shows that sizes are scaled from the stored values and not
// from the previous zoom.
TEST_F(GridGeometry, ZoomRescalesTheHeadersAtTheNextPaint) {
    struct Case {
        int zoom, colHeader, rowHeader, col, row;
    } cases[] = {{50, 9, 20, 32, 8}, {200, 36, 80, 128, 32}, {100, 18, 40, 64, 16}};
    for (const auto& c : cases) {
        Zoom(c.zoom);
        EXPECT_EQ(g.ColHeader()->height(), c.colHeader) << c.zoom;
        EXPECT_EQ(g.RowHeader()->width(), c.rowHeader) << c.zoom;
        EXPECT_EQ(g.Fwidth(), c.rowHeader) << c.zoom;
        // Both headers scale but the scroller keeps its 16 pixels, so the panel gets wider as the
        // row header shrinks.
        EXPECT_EQ(g.GetCellPanel()->geometry(), QRect(c.rowHeader, c.colHeader, 700 - 16 - c.rowHeader, 400 - c.colHeader));
        EXPECT_EQ(g.CellRect(1, 1), (TRect{c.col, c.row, 2 * c.col, 2 * c.row})) << c.zoom;
    }
}

// The extra 7 pixels show part of another row, which must not count as whole. An Nrows one too
// high would leave row 8191 cut at the bottom, since the view ends at 8192 - Nrows.
TEST_F(GridGeometry, APaneThatFitsItsRowsExactlyShowsTheLastOneWhole) {
    struct Case {
        int rows, extra, nrows;
    } cases[] = {{20, 0, 20}, {20, 7, 20}, {1, 0, 1}};
    for (const Case& c : cases) {
        g.resize(700, 18 + c.rows * 16 + c.extra);
        TCustomControl::UpdateAll(&g);
        EXPECT_EQ(g.Nrows(), c.nrows) << c.rows << "+" << c.extra;
        // The sheet's last row ends the view, whole.
        GotoCell(8191, 0);
        EXPECT_EQ(g.Toprow(), 8192 - c.nrows) << c.rows << "+" << c.extra;
        EXPECT_LE(g.CellRect(8191, 0).bottom, g.GetCellPanel()->height()) << c.rows << "+" << c.extra;
        GotoCell(0, 0);
    }
}

// With all 256 columns at zero width, no starting column can fill the panel and the view stays at
// column 0. The cursor can still move to a column that has no width.
TEST_F(GridGeometry, ColumnsNarrowerThanThePanelKeepAValidLeftColumn) {
    for (int c = 0; c <= 255; ++c)
        g.StoreColWidth(c, 0);
    g.SetLeftcol(100);
    EXPECT_EQ(g.Leftcol(), 0);
    g.MoveTo(0, 200);
    EXPECT_EQ(g.CursorCol(), 200);
    EXPECT_EQ(g.Leftcol(), 0);
    TCustomControl::UpdateAll(&g);
}

// The view backs up until the columns through IV just fit. Ten of them take 640 of the 644 pixels
// and eleven would need 704, so it starts at column 246.
TEST_F(GridGeometry, NearTheEndTheViewKeepsIVAtTheRight) {
    g.SetLeftcol(250);
    // 6 columns of 64 do not fill 644 pixels: start where they would.
    const int room = g.GetCellPanel()->width();
    EXPECT_LT(g.ColHeader()->SizePos(256) - g.ColHeader()->SizePos(g.Leftcol()), room);
    EXPECT_GE(g.ColHeader()->SizePos(256) - g.ColHeader()->SizePos(g.Leftcol() - 1), room);
}

// After ShareSizes both panes use one set of arrays, so a store through either is seen by the
// other. The inner scope destroys the pane that supplied them first.
TEST_F(GridGeometry, PanesSharingSizesSeeEachOthersChanges) {
    auto g2 = std::make_unique<TGrid>();
    {
        auto g1 = std::make_unique<TGrid>();
        g2->ShareSizes(g1.get());
        g1->StoreColWidth(3, 12);
        EXPECT_EQ(g2->ColWidth(3), 96);
        g2->StoreRowHeight(2, 30);
        EXPECT_EQ(g1->RowHeight(2), 30);
    }
    // The first pane is gone; the arrays live on with the second.
    EXPECT_EQ(g2->ColWidth(3), 96);
    EXPECT_EQ(g2->CellRect(2, 0).top, 32);
}

// ---- the header as a control

class HeaderMouse : public GridGeometry {
protected:
    // The callback set here records the click and passes it on to ColHeaderClick, so that the
    // selection is still made and can be tested.
    HeaderMouse() {
        g.ColHeader()->Onclick = [this](int cf, int ct) {
            clicks.push_back({cf, ct});
            g.ColHeaderClick(cf, ct);
        };
        g.ColHeader()->OnSizing = [this](int x) { sizing.push_back(x); };
        g.ColHeader()->OnSized = [this] { ++sized; };
    }
    QWidget* ch() { return g.ColHeader(); }
    std::vector<std::pair<int, int>> clicks;
    std::vector<int> sizing;
    int sized = 0;
};

// The point lies in the 40 pixels before column A. The click is reported with -1 for both ends
// instead of a column.
TEST_F(HeaderMouse, ClickingTheCornerStartsNoSpan) {
    QTest::mouseClick(ch(), Qt::LeftButton, {}, QPoint(20, 9));
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0], std::make_pair(-1, -1));
}

// The press fixes one end of the span and moves change the other. Column 4 lies between the ends
// and is drawn pressed, column 6 is outside and keeps the normal face. The release reports the
// span and then clears it.
TEST_F(HeaderMouse, DraggingOverLabelsSelectsASpanDrawnSunken) {
    g.ColHeader()->SetD3on(true);
    const int d = 40 + 3 * 64 + 20, f = 40 + 5 * 64 + 20;
    QTest::mousePress(ch(), Qt::LeftButton, {}, QPoint(d, 9));
    QTest::mouseMove(ch(), QPoint(f, 9));
    EXPECT_EQ(g.ColHeader()->SpanFirst(), 3);
    EXPECT_EQ(g.ColHeader()->SpanCurrent(), 5);
    g.ColHeader()->Update();
    EXPECT_EQ(FromQRgb(g.ColHeader()->Backing().pixel(40 + 4 * 64 + 10, 12)), clGray);
    EXPECT_EQ(FromQRgb(g.ColHeader()->Backing().pixel(40 + 6 * 64 + 10, 12)), clSilver);
    QTest::mouseRelease(ch(), Qt::LeftButton, {}, QPoint(f, 9));
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0], std::make_pair(3, 5));
    EXPECT_EQ(g.ColHeader()->SpanCurrent(), -1);
}

// A press within a few pixels of an edge starts a resize, and the offset of 2 from the edge is
// kept during the drag. Moving by 20 makes 64 + 20 = 84 pixels, which is stored as 10 units and
// shown as 80.
TEST_F(HeaderMouse, DraggingABoundaryResizesTheColumnToTheLeft) {
    const int edge = 40 + 2 * 64; // between B and C
    QTest::mousePress(ch(), Qt::LeftButton, {}, QPoint(edge + 2, 9));
    // OnSized fires at the press as well as at the release, while OnSizing reports the position of
    // the edge and not of the pointer.
    EXPECT_EQ(sized, 1);
    ASSERT_EQ(sizing.size(), 1u);
    EXPECT_EQ(sizing[0], edge);
    QTest::mouseMove(ch(), QPoint(edge + 2 + 20, 9));
    EXPECT_EQ(g.ColHeader()->StoredSize(1), 84 / 8);
    EXPECT_EQ(g.ColWidth(1), 80);
    EXPECT_EQ(sizing.back(), 40 + 64 + 80);
    QTest::mouseMove(ch(), QPoint(edge + 2 + 5000, 9));
    QTest::mouseRelease(ch(), Qt::LeftButton, {}, QPoint(edge + 2 + 5000, 9));
    EXPECT_EQ(g.ColHeader()->StoredSize(1), 254); // no wrap past a file byte
    EXPECT_EQ(sized, 2);
    EXPECT_TRUE(clicks.empty());
}

// Moving over the corner scrolls one column back with a beep, and the span takes the new first
// column instead of the -1 a plain click there gives.
TEST_F(HeaderMouse, ASpanDraggedOverTheCornerScrollsBackAndEndsOnAColumn) {
    g.SetLeftcol(5);
    ResetBeeps();
    QTest::mousePress(ch(), Qt::LeftButton, {}, QPoint(40 + 2 * 64 + 10, 9)); // H
    QTest::mouseMove(ch(), QPoint(10, 9));
    EXPECT_EQ(g.Leftcol(), 4);
    EXPECT_EQ(BeepCount(BeepDefault), 1);
    EXPECT_TRUE(g.GetCellPanel()->HasInvalid()); // the cells follow the header
    QTest::mouseRelease(ch(), Qt::LeftButton, {}, QPoint(10, 9));
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0], std::make_pair(7, 4));
    // The click keeps the order of the drag, 7 to 4, but the selection is sorted and covers the
    // full height of the columns.
    EXPECT_EQ(g.GetSelection(), (TRangeRec{4, 0, 7, 8191}));
}

// There are more moves than columns, so scrolling has to stop by itself. The x position alternates
// so that each move differs from the one before.
TEST_F(HeaderMouse, ASpanDraggedPastTheEndStopsAtTheLastColumns) {
    QTest::mousePress(ch(), Qt::LeftButton, {}, QPoint(40 + 10, 9));
    for (int i = 0; i < 400; ++i)
        QTest::mouseMove(ch(), QPoint(700 + 1 + i % 2, 9));
    EXPECT_LE(g.ColHeader()->RightCol(), 256);
    EXPECT_GT(g.Leftcol(), 240);
    QTest::mouseRelease(ch(), Qt::LeftButton, {}, QPoint(701, 9));
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].first, 0);
    EXPECT_LE(clicks[0].second, 256);
}

// Eight pages over 8192 rows make 1024 rows each. Every row is brought to the top in turn, so its
// label is drawn in the same place and the images can be compared.
TEST_F(HeaderMouse, RowLabelsRestartOnEveryPage) {
    g.SetPages(8); // 1024 rows per page
    EXPECT_EQ(g.RowHeader()->Pagesize(), 1024);
    auto label = [&](int row) {
        g.SetToprow(row);
        TCustomControl::UpdateAll(&g);
        return g.RowHeader()->Backing().copy(0, 0, 40, 16);
    };
    const QImage first = label(0), second = label(1);
    EXPECT_NE(first, second);
    EXPECT_EQ(label(1024), first);
    EXPECT_EQ(label(1025), second);
    EXPECT_NE(label(1023), first);
}

} // namespace
} // namespace krv
