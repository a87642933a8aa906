// End+arrow movement over the cells of the current document.
#include <gtest/gtest.h>

#include "engine/sheet/cell_entry.h"
#include "engine/store/cell_store.h"
#include "engine/files/doc_globals.h"
#include "engine/formula/formula_code.h"
#include "platform/beep.h"
#include "platform/vkeys.h"
#include "sheetview/end_navigation.h"
#include "sheetview/grid.h"

namespace krv {
namespace {

// Rows and columns from 0 (A1 = row 0, column 0). The sheet:
//   row 1:  A..E filled, K filled
//   column A: rows 1..4 filled
//   column G: rows 3..6 and 10 filled
//   column H: rows 2..5 filled, row 1 empty
//   row 13: A and B hold only a colour, D holds a label
//   AE21 filled, so the used area ends at row 21, column AE
class EndNavigation : public ::testing::Test {
protected:
    void SetUp() override {
        // The pool comes first, as the document and its cells are made after it; TearDown goes the
        // other way round.
        InitPool();
        int doc = 0;
        ASSERT_TRUE(OpenSheetDoc("END.WKS", doc));
        MakeDocCurrent(doc);
        InitWorksheetDefaults();
        for (int c : {0, 1, 2, 3, 4, 10})
            Put(0, c);
        for (int r : {1, 2, 3})
            Put(r, 0);
        for (int r : {2, 3, 4, 5, 9})
            Put(r, 6);
        for (int r : {1, 2, 3, 4})
            Put(r, 7);
        // GetCell makes the cell where there is none, and only its colour is set. These are the
        // cells that exist but must not count as filled.
        for (int c : {0, 1})
            Cell(GetCell(12, c))->colour = 0x00FF00;
        Put(12, 3);
        Put(20, 30);
        // The cases that start beyond the used area depend on these limits. If the sheet above is
        // changed, this fails before they give misleading results.
        ASSERT_EQ(LastRow, 20);
        ASSERT_EQ(LastCol, 30);
    }
    void TearDown() override {
        FreeAllSheetDocs();
        ClosePool();
    }
    static void Put(int row, int col) {
        PutCellText("x", row, col);
        ASSERT_EQ(CalcError, 0);
    }
};

TEST_F(EndNavigation, OccupiedMeansMoreThanAttributes) {
    // Row 30 is below the cells of SetUp, so a number is tested beside the labels without touching
    // a run.
    PutCellText("12", 30, 5);
    EXPECT_TRUE(EndMoveStep(0, 0));  // label
    EXPECT_TRUE(EndMoveStep(30, 5)); // number
    EXPECT_FALSE(EndMoveStep(12, 0)); // colour only
    EXPECT_FALSE(EndMoveStep(0, 5));  // no cell
    // K1 was filled by SetUp, so the answer has to change from filled to empty although the cell
    // is still there.
    EmptyCell(FindCell(0, 10));
    EXPECT_FALSE(EndMoveStep(0, 10)); // emptied, attributes kept
    // One step past each edge: rows go from 0 to 8191 and columns from 0 to 255.
    for (auto [r, c] : {std::pair{-1, 0}, {0, -1}, {8192, 0}, {0, 256}})
        EXPECT_FALSE(EndMoveStep(r, c)) << r << "," << c;
}

TEST_F(EndNavigation, EveryDirectionFromEveryKindOfStart) {
    // The rule behind the table: if the next cell is filled the move ends at the last cell of that
    // run, otherwise at the next filled cell. From E1 the neighbour F1 is empty, so the move goes
    // on to K1. With nothing ahead it ends at the limit, and going left at one before it.
    struct Case {
        int key, row, col, toRow, toCol;
        const char* why;
    } cases[] = {
        {VK_RIGHT, 0, 0, 0, 4, "A1 to the end of its run E1"},
        {VK_RIGHT, 0, 2, 0, 4, "from inside a run"},
        {VK_RIGHT, 0, 4, 0, 10, "E1 across the gap to K1"},
        {VK_RIGHT, 0, 10, 0, 255, "nothing to the right: IV1"},
        {VK_RIGHT, 0, 255, 0, 255, "already at IV"},
        {VK_RIGHT, 7, 0, 7, 255, "empty row"},
        {VK_RIGHT, 12, 0, 12, 3, "colour-only cells are passed over"},
        {VK_LEFT, 0, 10, 0, 4, "K1 across the gap to E1"},
        {VK_LEFT, 0, 6, 0, 4, "from an empty cell"},
        {VK_LEFT, 0, 4, 0, 0, "E1 to the start of its run"},
        {VK_LEFT, 0, 2, 0, 0, "from inside a run"},
        {VK_LEFT, 0, 0, 0, 0, "filled A1 stays"},
        {VK_LEFT, 0, 255, 0, 10, "from past the used area"},
        {VK_LEFT, 7, 9, 7, -1, "nothing to the left: one before column A"},
        {VK_LEFT, 12, 3, 12, -1, "colour-only cells count as empty"},
        {VK_DOWN, 0, 6, 2, 6, "G1 down to the first filled G3"},
        {VK_DOWN, 2, 6, 5, 6, "to the end of the run"},
        {VK_DOWN, 3, 6, 5, 6, "from inside a run"},
        {VK_DOWN, 5, 6, 9, 6, "across the gap"},
        {VK_DOWN, 9, 6, 8191, 6, "below the used area: the last row"},
        {VK_DOWN, 8191, 6, 8191, 6, "already on the last row"},
        {VK_DOWN, 3, 0, 8191, 0, "a colour-only cell does not stop it"},
        {VK_UP, 8191, 6, 9, 6, "from the last row to the lowest filled cell"},
        {VK_UP, 9, 6, 5, 6, "across the gap"},
        {VK_UP, 5, 6, 2, 6, "to the top of the run"},
        {VK_UP, 2, 6, 0, 6, "nothing above: row 1"},
        {VK_UP, 0, 6, 0, 6, "already on row 1"},
        {VK_UP, 12, 0, 3, 0, "from a colour-only cell"},
        {VK_UP, 3, 0, 0, 0, "a run that reaches row 1"},
        {VK_UP, 4, 7, 1, 7, "a run that stops just below an empty row 1"},
        {VK_UP, 8191, 7, 4, 7, "to the lowest filled cell"},
        {VK_UP, 8191, 20, 0, 20, "empty column"},
        {VK_HOME, 5, 5, 5, 5, "other keys do not move"},
        {VK_NEXT, 5, 5, 5, 5, "other keys do not move"},
    };
    for (const Case& c : cases) {
        int row = c.row, col = c.col;
        // The position goes in and comes out through the same two variables, the column before the
        // row. The last two arguments are the highest column and row.
        EndMove(c.key, 0, 0, col, row, 255, 8191);
        EXPECT_EQ(row, c.toRow) << c.why;
        EXPECT_EQ(col, c.toCol) << c.why;
    }
}

TEST_F(EndNavigation, BoundsLimitTheWalk) {
    // A run that reaches the minimum ends there; an empty one ends before it
    // going left and on it going up.
    struct Case {
        // The run A1 to E1 is cut at column 2 and the run in G at row 3. In the empty row 7 a
        // minimum column of 5 gives 4, one before it, while going up from G3 with a minimum of 1
        // gives row 1 itself.
        int key, row, col, minRow, minCol, toRow, toCol;
    } cases[] = {
        {VK_LEFT, 0, 4, 0, 2, 0, 2},
        {VK_LEFT, 7, 9, 0, 5, 7, 4},
        {VK_UP, 5, 6, 3, 0, 3, 6},
        {VK_UP, 2, 6, 1, 0, 1, 6},
    };
    for (const Case& c : cases) {
        int row = c.row, col = c.col;
        EndMove(c.key, c.minRow, c.minCol, col, row, 255, 8191);
        EXPECT_EQ(row, c.toRow) << c.key << " " << c.row << "," << c.col;
        EXPECT_EQ(col, c.toCol) << c.key << " " << c.row << "," << c.col;
    }
}

TEST_F(EndNavigation, LeftWithNothingThereIsClampedByTheGridWithItsBeep) {
    TGrid g;
    g.resize(600, 300);
    g.show();
    g.MoveTo(7, 9);
    // Reset after the grid is in place, so the count below holds only what the last move sounds.
    ResetBeeps();
    int row = g.CursorRow(), col = g.CursorCol();
    // Row 7 is empty, so the column comes back as -1. That is no cell; MoveTo turns it into column
    // 0 and sounds the clamp beep, once.
    EndMove(VK_LEFT, 0, 0, col, row, 255, 8191);
    g.MoveTo(row, col);
    EXPECT_EQ(g.CursorCol(), 0);
    EXPECT_EQ(g.CursorRow(), 7);
    EXPECT_EQ(BeepCount(BeepClamp), 1);
}

} // namespace
} // namespace krv
