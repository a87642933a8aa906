// Cursor moves by key, mouse and program; selection, titles and pages.
#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <gtest/gtest.h>

#include <vector>

#include "platform/beep.h"
#include "platform/clock.h"
#include "sheetview/grid.h"

namespace krv {
namespace {

// The colour tells which cell was painted, so a pixel left behind by a wrong scroll shows up. The
// remainder keeps each part within a byte: row 2110 gives 110, the same as row 110, which is never
// shown near it.
TColor CellColour(int row, int col) { return RGBColor(row % 250, col % 250, 77); }
// Differs from the plain colour only in the last part, so a test can tell a wrong cell from a
// wrong selection state.
TColor SelectedColour(int row, int col) { return RGBColor(row % 250, col % 250, 200); }

// Both corners belong to the range, so a single cell has equal corners.
bool Inside(const TRangeRec& s, int row, int col) {
    return row >= s.row1 && row <= s.row2 && col >= s.col1 && col <= s.col2;
}

// A pane whose painter marks the selected cells; 23 rows and 10 columns shown.
class GridCursor : public ::testing::Test {
protected:
    // GridZoom and BeepOnMove are global, so they are set here for each test and not taken over
    // from an earlier one.
    GridCursor() {
        GridZoom = 100;
        BeepOnMove = false;
        g.OnDrawRow = [this](TGrid* s, TCanvas& c, int row, int cols, int cole, bool) {
            // Counts calls of the painter, not distinct rows. Tests set it to 0 before a move to
            // see how much was painted again.
            ++rowsDrawn;
            // Cells in the frozen titles come with inverted numbers, ~0 for row or column 0. The
            // colour needs the plain number, while CellRect needs the inverted one to find the
            // frozen place.
            const int r = row < 0 ? ~row : row;
            const int from = cols < 0 ? ~cols : cols, to = cole < 0 ? ~cole : cole;
            for (int k = from; k <= to; ++k)
                c.FillRect(s->CellRect(row, cols < 0 ? ~k : k),
                           Inside(s->GetSelection(), r, k) ? SelectedColour(r, k) : CellColour(r, k));
        };
        g.OnChange = [this](TGrid*, int row, int col) { changes.push_back({row, col}); };
        g.resize(700, 400);
        g.show();
        // Paints at once, so the first paint is done before a test counts rows or reads pixels.
        TCustomControl::UpdateAll(&g);
        // The free functions such as GotoCell and SetGridSelection find their grid through this
        // source.
        SetActiveGridSource([this] { return &g; });
        ResetBeeps();
    }
    ~GridCursor() override {
        // The source holds this fixture's address, so it must be gone before the grid is.
        SetActiveGridSource(nullptr);
        BeepOnMove = false;
    }
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        if (key >= 0x80 && key <= 0x9F) {
            // The player's private keys have no character for QTest.
            QKeyEvent down(QEvent::KeyPress, key, mods), up(QEvent::KeyRelease, key, mods);
            // sendEvent delivers at once, so the move is finished when this returns, as with
            // keyClick.
            QApplication::sendEvent(&g, &down);
            QApplication::sendEvent(&g, &up);
            return;
        }
        QTest::keyClick(&g, Qt::Key(key), mods);
    }
    // Reads the pixel in the middle of the cell from the panel's backing image, so the result does
    // not depend on what the screen shows.
    TColor At(int row, int col) const {
        TRect r = g.CellRect(row, col);
        return FromQRgb(g.GetCellPanel()->Backing().pixel((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    }
    QPoint CellPoint(int row, int col) const {
        TRect r = g.CellRect(row, col);
        return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    // The row is shown in full as the last whole row of the panel.
    bool LastShown(int row) const {
        // Two conditions: the row ends within the panel and the next one does not. A row that is
        // merely visible higher up does not pass.
        const int h = g.GetCellPanel()->height();
        return g.CellRect(row, 0).bottom <= h && g.CellRect(row + 1, 0).bottom > h;
    }
    TGrid g;
    int rowsDrawn = 0;
    std::vector<std::pair<int, int>> changes;
};

TEST_F(GridCursor, KeysMoveTheCursorToTheirTargets) {
    // The targets in the table are built on these two numbers: Page Down goes from row 50 to 73,
    // Tab from column 5 to 15.
    ASSERT_EQ(g.Nrows(), 23);
    ASSERT_EQ(g.Ncols(), 10);
    g.SetPages(4); // 2048 rows a page
    struct Case {
        // With Ctrl a page key moves by the 2048 rows of a page, so 10 becomes 2058 and 3000
        // becomes 952. Keys 148 and 149 add both steps: 10 + 23 + 2048. Left at column 0 stays
        // without a beep, while Up at row 0 and moves past the last column give one.
        int row, col;
        int key;
        Qt::KeyboardModifiers mods;
        int wantRow, wantCol, clampBeeps;
    } cases[] = {
        {5, 5, Qt::Key_Down, {}, 6, 5, 0},
        {5, 5, Qt::Key_Up, {}, 4, 5, 0},
        {0, 5, Qt::Key_Up, {}, 0, 5, 1},
        {5, 5, Qt::Key_Right, {}, 5, 6, 0},
        {5, 5, Qt::Key_Left, {}, 5, 4, 0},
        {5, 0, Qt::Key_Left, {}, 5, 0, 0},
        {5, 0, Qt::Key_Left, Qt::ControlModifier, 5, 0, 0},
        {5, 15, Qt::Key_Left, Qt::ControlModifier, 5, 5, 0},
        {5, 7, Qt::Key_Left, Qt::ControlModifier, 5, 0, 0},
        {5, 5, Qt::Key_Right, Qt::ControlModifier, 5, 15, 0},
        {5, 5, Qt::Key_Tab, {}, 5, 15, 0},
        {5, 25, Qt::Key_Backtab, Qt::ShiftModifier, 5, 15, 0},
        {5, 250, Qt::Key_Tab, {}, 5, 255, 1},
        {5, 255, Qt::Key_Right, {}, 5, 255, 1},
        {50, 5, Qt::Key_PageDown, {}, 73, 5, 0},
        {50, 5, Qt::Key_PageUp, {}, 27, 5, 0},
        {10, 2, Qt::Key_PageDown, Qt::ControlModifier, 2058, 2, 0},
        {3000, 2, Qt::Key_PageUp, Qt::ControlModifier, 952, 2, 0},
        {100, 2, Qt::Key_PageUp, Qt::ControlModifier, 0, 2, 1},
        {8000, 200, Qt::Key_Home, {}, 0, 0, 0},
        {10, 20, 146, {}, 10, 30, 0},
        {10, 20, 147, {}, 10, 10, 0},
        {10, 20, 148, {}, 10 + 23 + 2048, 20, 0},
        {3000, 20, 149, {}, 3000 - 23 - 2048, 20, 0},
    };
    for (const auto& c : cases) {
        GotoCell(c.row, c.col);
        // Placing the cursor may beep too, so the count starts after it.
        ResetBeeps();
        Key(c.key, c.mods);
        EXPECT_EQ(g.CursorRow(), c.wantRow) << c.key << " from " << c.row << "," << c.col;
        EXPECT_EQ(g.CursorCol(), c.wantCol) << c.key << " from " << c.row << "," << c.col;
        EXPECT_EQ(BeepCount(BeepClamp), c.clampBeeps) << c.key << " from " << c.row << "," << c.col;
        // The total equals the clamp beeps, so no other cue sounded.
        EXPECT_EQ(BeepCount(), c.clampBeeps);
    }
}

TEST_F(GridCursor, IgnoringCtrlMakesCtrlKeysPlain) {
    g.SetPages(4);
    // Ctrl+Page Down then goes 23 rows on and not the 2048 of a page.
    g.IgCtrl = true;
    GotoCell(10, 2);
    Key(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(g.CursorRow(), 10 + 23);
}

TEST_F(GridCursor, PageDownAtTheEndShowsTheLastRowAsTheLastVisibleOne) {
    // 8190 + 23 is past the end, so the cursor is held at 8191 with one beep, and the view has to
    // stop there too.
    GotoCell(8190, 0);
    ResetBeeps();
    Key(Qt::Key_PageDown);
    EXPECT_EQ(g.CursorRow(), 8191);
    EXPECT_EQ(BeepCount(BeepClamp), 1);
    EXPECT_TRUE(LastShown(8191));
    EXPECT_EQ(At(8191, 0), SelectedColour(8191, 0));
}

TEST_F(GridCursor, RightPastTheLastColumnKeepsIVInView) {
    GotoCell(0, 254);
    // The first step reaches column 255 and the second has nowhere to go. Neither may scroll the
    // column out of the panel.
    Key(Qt::Key_Right);
    Key(Qt::Key_Right);
    EXPECT_EQ(g.CursorCol(), 255);
    const TRect r = g.CellRect(0, 255);
    EXPECT_GE(r.left, 0);
    EXPECT_LE(r.right, g.GetCellPanel()->width());
    // Far targets are clamped, never taken for something else.
    g.MoveTo(3, 0x100 + 4);
    // 0x104 is 260. Cut down to a byte it would be column 4, so 255 shows that the full number was
    // compared with the limit.
    EXPECT_EQ(g.CursorCol(), 255);
}

TEST_F(GridCursor, StepsOffTheBottomScrollByOneRowAndPaintLittle) {
    // With the view at the top this is row 22, so the next step goes to row 23 and moves the top
    // row from 0 to 1.
    GotoCell(g.Toprow() + g.Nrows() - 1, 3); // the last whole row
    rowsDrawn = 0;
    Key(Qt::Key_Down); // onto the row the panel's edge cuts: it comes up whole
    EXPECT_EQ(g.Toprow(), 1);
    EXPECT_EQ(g.CursorRow(), 23);
    EXPECT_TRUE(LastShown(23));
    // A full repaint would be 23 rows or more. The small count shows that the picture was shifted
    // and only the new strip and the changed cursor cells were drawn.
    EXPECT_LE(rowsDrawn, 4);
    // Looks at each row after the shift, as painting little is of use only if the shifted part is
    // right. Column 0 is free of the cursor, which is in column 3.
    for (int r = 1; r < 1 + g.Nrows(); ++r)
        ASSERT_EQ(At(r, 0), CellColour(r, 0)) << r;
    EXPECT_EQ(At(23, 3), SelectedColour(23, 3));
    EXPECT_EQ(At(22, 3), CellColour(22, 3));
    // Row 1 is now the top row, so one step up has to scroll back by one.
    GotoCell(1, 3);
    rowsDrawn = 0;
    Key(Qt::Key_Up);
    EXPECT_EQ(g.Toprow(), 0);
    EXPECT_LE(rowsDrawn, 3);
    for (int r = 1; r < g.Nrows(); ++r)
        ASSERT_EQ(At(r, 0), CellColour(r, 0)) << r;
}

// Wherever the cursor lands, its cell is shown whole: one step or a jump onto
// the row or column the panel's edge cuts, also when that row is taller or
// that column wider than the one that scrolls away.
TEST_F(GridCursor, TheCursorCellIsAlwaysShownWhole) {
    // Rows 22 and columns 9 are the last whole ones, so the targets one further on are those the
    // edge cuts.
    const int lastRow = g.Nrows() - 1, lastCol = g.Ncols() - 1;
    struct Case {
        int key, toRow, toCol;
        int tallRow, wideCol; // -1: default sizes
    } cases[] = {
        {Qt::Key_Down, lastRow + 1, 0, -1, -1},
        {Qt::Key_Right, 0, lastCol + 1, -1, -1},
        {Qt::Key_Down, lastRow + 1, 0, lastRow + 1, -1},
        {Qt::Key_Right, 0, lastCol + 1, -1, lastCol + 1},
        {0, lastRow + 1, 0, -1, -1},
        {0, 0, lastCol + 1, -1, -1},
        {0, lastRow + 1, lastCol + 1, lastRow + 1, lastCol + 1},
    };
    for (const Case& c : cases) {
        g.SetToprow(0);
        g.SetLeftcol(0);
        // 40 against the usual 16: scrolling away one ordinary row does not make enough room, so
        // more than one has to go.
        if (c.tallRow >= 0) g.StoreRowHeight(c.tallRow, 40);
        if (c.wideCol >= 0) g.StoreColWidth(c.wideCol, 20);
        if (c.key) {
            // From the last whole row or column, one step on.
            GotoCell(c.key == Qt::Key_Down ? lastRow : 0, c.key == Qt::Key_Right ? lastCol : 0);
            Key(c.key);
        } else {
            // A key of 0 means a jump: the cursor starts at the top left and goes to the target in
            // one move, without passing the last whole row or column.
            GotoCell(0, 0);
            GotoCell(c.toRow, c.toCol);
        }
        ASSERT_EQ(g.CursorRow(), c.toRow) << c.key;
        ASSERT_EQ(g.CursorCol(), c.toCol) << c.key;
        const TRect r = g.CellRect(c.toRow, c.toCol);
        EXPECT_GE(r.top, 0) << c.key << " " << c.toRow << "," << c.toCol;
        EXPECT_LE(r.bottom, g.GetCellPanel()->height()) << c.key << " " << c.toRow << "," << c.toCol;
        EXPECT_GE(r.left, 0) << c.key << " " << c.toRow << "," << c.toCol;
        EXPECT_LE(r.right, g.GetCellPanel()->width()) << c.key << " " << c.toRow << "," << c.toCol;
        EXPECT_EQ(At(c.toRow, c.toCol), SelectedColour(c.toRow, c.toCol)) << c.key << " " << c.toRow << "," << c.toCol;
        // Sizes stay in the grid, so each case takes back its own; the next ones expect default
        // rows and columns.
        if (c.tallRow >= 0) g.StoreRowHeight(c.tallRow, 255);
        if (c.wideCol >= 0) g.StoreColWidth(c.wideCol, 255);
    }
}

TEST_F(GridCursor, AJumpBelowTheViewKeepsTheCursorsDistanceFromTheTop) {
    GotoCell(5, 0);
    Key(Qt::Key_PageDown);
    Key(Qt::Key_PageDown);
    // The cursor starts five rows below the top. Two pages of 23 take it to 51 and the top to 46,
    // so the distance is still five.
    EXPECT_EQ(g.CursorRow(), 5 + 46);
    EXPECT_EQ(g.Toprow(), 46);
    for (int r = 46; r < 46 + g.Nrows(); ++r)
        ASSERT_EQ(At(r, 1), CellColour(r, 1)) << r;
}

TEST_F(GridCursor, ShiftExtendsAndAPlainKeyEndsTheExtension) {
    GotoCell(1, 1);
    for (int i = 0; i < 3; ++i)
        Key(Qt::Key_Down, Qt::ShiftModifier);
    // The record holds column, row, column, row, so this is column 1 from row 1 to row 4.
    EXPECT_EQ(g.GetSelection(), (TRangeRec{1, 1, 1, 4}));
    for (int r = 1; r <= 4; ++r)
        EXPECT_EQ(At(r, 1), SelectedColour(r, 1)) << r;
    rowsDrawn = 0;
    Key(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(g.GetSelection(), (TRangeRec{1, 1, 1, 3}));
    EXPECT_EQ(rowsDrawn, 2); // only the strip that changed
    EXPECT_EQ(At(4, 1), CellColour(4, 1));
    Key(Qt::Key_Down, Qt::ShiftModifier);
    // The cursor is back on row 4 after the Shift step, so the plain step lands on row 4, column
    // 2, and the selection shrinks to that cell.
    Key(Qt::Key_Right);
    EXPECT_FALSE(g.Extending());
    EXPECT_EQ(g.GetSelection(), (TRangeRec{2, 4, 2, 4}));
    for (int r = 1; r <= 4; ++r)
        EXPECT_EQ(At(r, 1), CellColour(r, 1)) << r;
    EXPECT_EQ(At(4, 2), SelectedColour(4, 2));
}

TEST_F(GridCursor, ExtendingUpwardsNormalisesTheSelection) {
    GotoCell(10, 5);
    Key(Qt::Key_Up, Qt::ShiftModifier);
    Key(Qt::Key_Left, Qt::ShiftModifier);
    // The cursor is at row 9, column 4 and the anchor at row 10, column 5. The selection puts the
    // smaller numbers first, while the anchor keeps its own place.
    EXPECT_EQ(g.GetSelection(), (TRangeRec{4, 9, 5, 10}));
    EXPECT_EQ(g.AnchorRow(), 10);
    EXPECT_EQ(g.AnchorCol(), 5);
}

TEST_F(GridCursor, APinnedAnchorKeepsExtendingWithPlainKeys) {
    GotoCell(2, 2);
    g.SetAnchor(2, 2);
    g.SetExtending(true);
    // This is what keeps plain arrows extending; without it the first plain key would end the
    // extension, as in the test before.
    g.SetAnchored(true);
    Key(Qt::Key_Down);
    Key(Qt::Key_Right);
    EXPECT_EQ(g.GetSelection(), (TRangeRec{2, 2, 3, 3}));
    Key(Qt::Key_Tab); // Tab always ends it
    EXPECT_FALSE(g.Extending());
}

TEST_F(GridCursor, EveryKeyMoveReportsTheNewCursor) {
    GotoCell(3, 3);
    changes.clear();
    Key(Qt::Key_Down);
    ASSERT_FALSE(changes.empty());
    // Only the last report is compared, so a move may report more than once as long as it ends
    // with the new cursor.
    EXPECT_EQ(changes.back(), std::make_pair(4, 3));
    changes.clear();
    Key(Qt::Key_Left, Qt::NoModifier);
    GotoCell(3, 0);
    changes.clear();
    Key(Qt::Key_Left);
    EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{3, 0}})); // no move, one report
    int keys = 0;
    // The handler is called after the grid has dealt with the key, and also for a key it used
    // itself, which then arrives as 0.
    g.Onkeydown = [&](TGrid*, int& key, TShiftState) {
        ++keys;
        EXPECT_EQ(key, 0); // handled keys arrive cleared
    };
    Key(Qt::Key_Down);
    EXPECT_EQ(keys, 1);
}

TEST_F(GridCursor, BeepOnMoveSoundsTheMoveCue) {
    BeepOnMove = true;
    GotoCell(3, 3);
    ResetBeeps();
    Key(Qt::Key_Down);
    // A step within the view sounds the cue twice, a move that scrolls only once. Code that counts
    // beeps has to allow for both.
    EXPECT_EQ(BeepCount(BeepDefault), 2);
    ResetBeeps();
    Key(Qt::Key_PageDown); // a scrolling move
    EXPECT_EQ(BeepCount(BeepDefault), 1);
}

TEST_F(GridCursor, TitlesAtTheTopLeftCellFreezeNothingButFenceTheCursor) {
    // The titles are set at the very cell that stands at the top left, so no shown row or column
    // lies before it that could be frozen.
    g.SetToprow(10);
    g.SetLeftcol(3);
    GotoCell(10, 3);
    g.SetTitlesHere(3);
    EXPECT_FALSE(g.HasTitles());
    ResetBeeps();
    Key(Qt::Key_Up);
    Key(Qt::Key_Left);
    Key(Qt::Key_Home);
    EXPECT_EQ(g.CursorRow(), 10);
    EXPECT_EQ(g.CursorCol(), 3);
    EXPECT_EQ(BeepCount(BeepClamp), 3 + 1); // Home clamps both ways
    // Takes the fence away as well: the same key that only beeped at row 10 now goes to row 9.
    g.ClearTitles();
    Key(Qt::Key_Up);
    EXPECT_EQ(g.CursorRow(), 9);
}

TEST_F(GridCursor, FrozenTitlesCannotBeEntered) {
    GotoCell(3, 2);
    // The titles end before the cursor cell, so rows 0 to 2 and columns 0 and 1 are frozen, and
    // row 3, column 2 is the first cell the cursor can reach.
    g.SetTitlesHere(3);
    EXPECT_TRUE(g.HasTitles());
    GotoCell(50, 20);
    Key(Qt::Key_Home);
    EXPECT_EQ(g.CursorRow(), 3);
    EXPECT_EQ(g.CursorCol(), 2);
    EXPECT_EQ(g.Toprow(), 3);
    EXPECT_EQ(g.Leftcol(), 2);
    // Frozen cells keep their place while the rest scrolls.
    GotoCell(500, 100);
    // Inverted numbers ask for the frozen copy of a cell: ~2 and ~1 are row 2 and column 1 in the
    // titles, which stay while the body shows row 500.
    EXPECT_EQ(At(~0, ~0), CellColour(0, 0));
    EXPECT_EQ(At(~2, ~1), CellColour(2, 1));
    EXPECT_EQ(At(500, 100), SelectedColour(500, 100));
}

TEST_F(GridCursor, TitlesAboveTheViewFreezeNothing) {
    g.SetToprow(50);
    g.SetTitles(1, 20, 0); // a range above the shown rows
    EXPECT_FALSE(g.HasTitles());
    // The first row becomes 20 although nothing is frozen, and the view comes back from 50 to it.
    // The cell at the very top of the panel shows that no strip is kept above.
    EXPECT_EQ(g.FirstRow(), 20);
    EXPECT_EQ(g.Toprow(), 20);
    EXPECT_EQ(g.CellRect(20, 0), (TRect{0, 0, 64, 16}));
}

// ---- mouse

class GridMouse : public GridCursor {
protected:
    QWidget* panel() { return g.GetCellPanel(); }
    // The scroll timer of a drag runs on this clock, so time passes only through Advance and the
    // tests need no real waiting.
    TFakeClock clock;
};

TEST_F(GridMouse, APressMovesTheCursorAndADragSelects) {
    QTest::mousePress(panel(), Qt::LeftButton, {}, CellPoint(1, 1));
    EXPECT_EQ(g.CursorRow(), 1);
    EXPECT_EQ(g.CursorCol(), 1);
    EXPECT_TRUE(g.Dragging());
    QTest::mouseMove(panel(), CellPoint(4, 3));
    EXPECT_EQ(g.GetSelection(), (TRangeRec{1, 1, 3, 4}));
    EXPECT_EQ(At(4, 3), SelectedColour(4, 3));
    QTest::mouseRelease(panel(), Qt::LeftButton, {}, CellPoint(4, 3));
    EXPECT_FALSE(g.Dragging());
    // A Shift press extends from the same anchor.
    QTest::mouseClick(panel(), Qt::LeftButton, Qt::ShiftModifier, CellPoint(6, 2));
    // The anchor is still row 1, column 1 after the release, so the selection now reaches from
    // there to the pressed cell, narrower and longer than before.
    EXPECT_EQ(g.GetSelection(), (TRangeRec{1, 1, 2, 6}));
    // A plain press starts again.
    QTest::mouseClick(panel(), Qt::LeftButton, {}, CellPoint(2, 5));
    EXPECT_EQ(g.GetSelection(), (TRangeRec{5, 2, 5, 2}));
    EXPECT_EQ(At(6, 2), CellColour(6, 2));
}

TEST_F(GridMouse, DraggingBelowThePanelScrollsEveryFiftyMilliseconds) {
    QTest::mousePress(panel(), Qt::LeftButton, {}, CellPoint(1, 1));
    const int d = 20; // (20 + 8) div 8 = 3 rows a tick
    QTest::mouseMove(panel(), QPoint(CellPoint(1, 1).x(), panel()->height() + d));
    EXPECT_EQ(g.CursorRow(), 1); // nothing until the timer runs
    // One millisecond short of the first tick, to show that the scroll does not start early.
    clock.Advance(49);
    EXPECT_EQ(g.CursorRow(), 1);
    clock.Advance(1);
    EXPECT_EQ(g.CursorRow(), 4);
    clock.Advance(50 * 10);
    // Ten more ticks of three rows each, from row 4 to row 34. The anchor stays on row 1, so the
    // selection grows with the cursor.
    EXPECT_EQ(g.CursorRow(), 4 + 30);
    EXPECT_EQ(g.GetSelection(), (TRangeRec{1, 1, 1, 34}));
    EXPECT_TRUE(LastShown(34) || g.CellRect(34, 1).bottom <= panel()->height());
    QTest::mouseRelease(panel(), Qt::LeftButton, {}, QPoint(CellPoint(1, 1).x(), panel()->height() + d));
    // The release has to stop the timer: ten further ticks would have moved the cursor on.
    clock.Advance(500);
    EXPECT_EQ(g.CursorRow(), 34);
}

TEST_F(GridMouse, ComingBackInsideStopsTheAutoScroll) {
    QTest::mousePress(panel(), Qt::LeftButton, {}, CellPoint(5, 1));
    QTest::mouseMove(panel(), QPoint(10, -3)); // above: one row a tick
    // Two ticks, so row 5 becomes row 3.
    clock.Advance(100);
    EXPECT_EQ(g.CursorRow(), 3);
    QTest::mouseMove(panel(), CellPoint(3, 1));
    // The button is still down, so it is the place of the mouse and not a release that ends the
    // scroll.
    clock.Advance(500);
    EXPECT_EQ(g.CursorRow(), 3);
    EXPECT_EQ(g.GetSelection(), (TRangeRec{1, 3, 1, 5}));
}

TEST_F(GridMouse, HeaderClicksSelectWholeColumnsAndRows) {
    g.SetPages(4);
    g.SetToprow(2100);
    QWidget* ch = g.ColHeader();
    // 40 pixels of row header, three columns of 64 and 30 more, which is inside column 3.
    const int d = 40 + 3 * 64 + 30;
    QTest::mouseClick(ch, Qt::LeftButton, {}, QPoint(d, 9));
    EXPECT_EQ(g.GetSelection(), (TRangeRec{3, 0, 3, 8191}));
    // The selection covers all 8192 rows, but the cursor goes to the top row in view, so the view
    // does not jump to row 0.
    EXPECT_EQ(g.CursorRow(), 2100);
    EXPECT_EQ(g.CursorCol(), 3);
    EXPECT_EQ(At(2110, 3), SelectedColour(2110, 3));
    EXPECT_EQ(At(2110, 4), CellColour(2110, 4));

    QWidget* rh = g.RowHeader();
    // Rows are 16 high and the top row is 2100, so 2 * 16 + 5 hits row 2102 and 4 * 16 + 5 row
    // 2104. The cursor stays on the row that was pressed.
    QTest::mousePress(rh, Qt::LeftButton, {}, QPoint(20, 2 * 16 + 5));
    QTest::mouseMove(rh, QPoint(20, 4 * 16 + 5));
    QTest::mouseRelease(rh, Qt::LeftButton, {}, QPoint(20, 4 * 16 + 5));
    EXPECT_EQ(g.GetSelection(), (TRangeRec{0, 2102, 255, 2104}));
    EXPECT_EQ(g.CursorRow(), 2102);
    EXPECT_EQ(At(2103, 5), SelectedColour(2103, 5));
    EXPECT_EQ(At(2110, 3), CellColour(2110, 3));

    QTest::mouseClick(ch, Qt::LeftButton, {}, QPoint(10, 9)); // the corner
    EXPECT_EQ(g.CursorRow(), 0);
    EXPECT_EQ(g.CursorCol(), 0);
    EXPECT_EQ(g.Toprow(), 0);
    EXPECT_EQ(g.GetSelection(), (TRangeRec{0, 0, 0, 0}));
}

// ---- program calls

TEST_F(GridCursor, SetGridSelectionPutsTheCursorAtTheSecondCornerAtTheBottom) {
    // The corner given last becomes the cursor. Row 200 is put at the bottom, so with 23 rows
    // shown the top is 200 - 23 + 1 = 178.
    SetGridSelection({0, 100, 2, 200});
    EXPECT_EQ(g.CursorRow(), 200);
    EXPECT_EQ(g.CursorCol(), 2);
    EXPECT_TRUE(LastShown(200));
    EXPECT_EQ(g.Toprow(), 200 - g.Nrows() + 1);
    EXPECT_EQ(GetGridSelection(), (TRangeRec{0, 100, 2, 200}));
    EXPECT_EQ(At(190, 1), SelectedColour(190, 1));
    int row, col;
    GetGridCursor(row, col);
    EXPECT_EQ(row, 200);
    // A plain jump ends the extension that setting the selection began.
    GotoCell(5, 5);
    EXPECT_FALSE(g.Extending());
    EXPECT_EQ(GetGridSelection(), (TRangeRec{5, 5, 5, 5}));
}

TEST_F(GridCursor, TheTopRowIsReportedOnlyWhenItChanges) {
    std::vector<int> tops;
    g.OnChangeTop = [&](TGrid*, int top, int) { tops.push_back(top); };
    GotoCell(0, 30); // only the left column moves
    EXPECT_TRUE(tops.empty());
    // Exactly one report for one change, and it already carries the new top row; the scroll bar
    // has followed too.
    GotoCell(100, 30);
    ASSERT_EQ(tops.size(), 1u);
    EXPECT_EQ(tops[0], g.Toprow());
    EXPECT_EQ(g.VScroll()->Position(), g.Toprow());
}

TEST_F(GridCursor, TheCornerNamesTheCursorsPage) {
    // 0 means that the sheet has no pages; with pages the count starts at 1.
    EXPECT_EQ(g.ColHeader()->Page(), 0);
    g.SetPages(4);
    EXPECT_EQ(g.ColHeader()->Page(), 1); // A
    // With 2048 rows a page, row 4105 lies in the third page, which starts at row 4096.
    GotoCell(4105, 0);
    EXPECT_EQ(g.ColHeader()->Page(), 3); // C
    EXPECT_EQ(g.PageLength(), 2048);
}

TEST_F(GridCursor, TheCaretFollowsTheCursorAndStaysShown) {
    g.activateWindow();
    // The grid can take the focus only in an active window, and the caret depends on the focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&g));
    g.setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(g.hasFocus());
    auto* p = g.GetCellPanel();
    EXPECT_TRUE(p->CaretVisible());
    // From here on each step moves, scrolls or redraws the panel, and after each of them the caret
    // has to be put back. The check at the end covers the whole chain.
    Key(Qt::Key_Down);
    Key(Qt::Key_PageDown);
    GotoCell(8191, 255);
    GridZoom = 50;
    g.Refresh();
    TCustomControl::UpdateAll(&g);
    GridZoom = 100;
    g.Refresh();
    TCustomControl::UpdateAll(&g);
    g.VScroll()->SetPosition(g.Toprow() - 1);
    EXPECT_TRUE(p->CaretVisible());
    // Taken after the last scroll, since the rectangle moves with the view. For a cell 64 wide and
    // 16 high at the top left the caret would be at 28, 14.
    const TRect r = g.CellRect(g.CursorRow(), g.CursorCol());
    // Centred, in the cell's bottom margin.
    EXPECT_EQ(p->CaretPos(), (TPoint{(r.left + r.right) / 2 - 4, r.bottom - 2}));
    g.clearFocus();
    QApplication::processEvents();
    // Losing the focus takes the caret away altogether; it is not just hidden.
    EXPECT_FALSE(p->HasCaret());
}

} // namespace
} // namespace krv
