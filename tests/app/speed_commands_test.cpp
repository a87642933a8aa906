// The quick-button bar's speed tools: @SUM, Fill, the row, column and sort
// buttons.
#include "app/speed_commands.h"
#include "data/range_commands.h"
#include "data/tool_state.h"
#include "platform/beep.h"
#include "tests/app/command_fixture.h"

namespace krv {
namespace {

using SpeedCommands = CommandFixture;

// The block holds 1 to 5 down each of columns A to C. The formula's own cell is cut out of the
// selection, so A1..A5 with the cursor on A5 becomes A1..A4.
TEST_F(SpeedCommands, SpeedSumAddsTheBlockBesideTheCursorNeverTheCellItself) {
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 3; ++c)
            PutCellText(std::to_string(r + 1), r, c);
    struct Case {
        // The range is given as column, row, column, row, but the cursor as row, column: {3, 2, 3,
        // 2} with row 2, column 3 is the single cell D3.
        TRangeRec sel;
        int row, col;
        const char* sum; // nullptr: nothing entered
    } cases[] = {
        {{0, 0, 0, 4}, 4, 0, "@SUM(A1..A4)"},
        {{0, 0, 0, 4}, 0, 0, "@SUM(A2..A5)"},
        {{0, 0, 2, 2}, 2, 2, "@SUM(A1..B2)"},
        {{0, 5, 0, 5}, 5, 0, "@SUM(A1..A5)"},   // one cell: the run above it
        {{3, 2, 3, 2}, 2, 3, "@SUM(A3..C3)"},   // nothing above: the run left of it
        {{0, 0, 0, 0}, 0, 0, nullptr},           // the top edge
        {{0, 0, 0, 4}, 2, 0, nullptr},           // the cursor inside the block
    };
    for (const Case& c : cases) {
        const std::string before = Text(c.row, c.col);
        // The count runs on from case to case unless reset, and a refused sum must beep exactly
        // once.
        ResetBeeps();
        SpeedSum(c.sel, c.row, c.col);
        if (c.sum)
            EXPECT_EQ(Text(c.row, c.col), c.sum) << c.row << "," << c.col;
        else {
            EXPECT_EQ(Text(c.row, c.col), before);
            EXPECT_EQ(BeepCount(), 1);
        }
        // A5 gets its 5 back, while A6 and D3, outside the block, get the empty text. Later cases
        // then start from the same numbers.
        if (c.sum) // back to the number for the next case
            PutCellText(c.col <= 2 && c.row <= 4 ? std::to_string(c.row + 1) : "", c.row, c.col);
    }
}

TEST_F(SpeedCommands, SpeedSumOnAPagedSheetWritesThePagePrefix) {
    ASSERT_TRUE(ActiveSheet()->SetPageCount(4));
    PutCellText("2", 2048, 0);
    PutCellText("3", 2049, 0);
    // Row 2048 is the first row of page B. The cursor's row 2050 is dropped from the selection,
    // which leaves 2 + 3 = 5.
    SpeedSum(TRangeRec{0, 2048, 0, 2050}, 2050, 0);
    EXPECT_EQ(Text(2050, 0), "@SUM(B:A1..B:A2)");
    EXPECT_EQ(Number(2050, 0), 5);
}

TEST_F(SpeedCommands, SpeedFillByTheTopLeftCell) {
    struct Case {
        const char* top;
        TRangeRec sel;
        std::vector<std::string> want; // row by row
    } cases[] = {
        {"'C", {0, 0, 2, 1}, {"'C", "'D", "'E", "'F", "'G", "'H"}},
        {"5", {0, 0, 3, 0}, {"5", "6", "7", "8"}},
        {"5", {0, 0, 0, 2}, {"5", "6", "7"}},
        {"'-", {0, 0, 2, 0}, {"'-", "'-", "'-"}},      // a sign, not a letter: repeated
        {"'ab", {0, 0, 1, 0}, {"'ab", "'ab"}},
    };
    for (const Case& c : cases) {
        // A1..F6 covers every selection in the table, so nothing of a larger fill is left for a
        // smaller one.
        RangeErase(TRangeRec{0, 0, 5, 5});
        PutCellText(c.top, 0, 0);
        SetGridSelection(c.sel);
        Press("SpFill");
        size_t i = 0;
        for (int r = c.sel.row1; r <= c.sel.row2; ++r)
            for (int col = c.sel.col1; col <= c.sel.col2; ++col)
                EXPECT_EQ(Text(r, col), c.want[i++]) << c.top << " at " << r << "," << col;
        EXPECT_EQ(form->PnMode->Caption(), QStringLiteral("READY"));
    }
}

TEST_F(SpeedCommands, RowAndColumnButtonsInsertWithTheLowerHalfDeleteWithTheUpper) {
    PutCellText("1", 0, 0);
    PutCellText("2", 1, 0);
    // Two rows are selected, so the insert moves the 2 from row 1 to row 3, and the delete on the
    // same rows brings it back.
    Select(0, 1, 0, 2);
    form->spdbtn2->OnDnclick(*form->spdbtn2);
    EXPECT_EQ(Text(3, 0), "2");
    form->spdbtn2->OnUpclick(*form->spdbtn2);
    EXPECT_EQ(Text(1, 0), "2");
    int row = -1, col = -1;
    GetGridCursor(row, col);
    EXPECT_EQ(row, 1);
    Select(0, 0, 0, 0);
    form->spdbtn3->OnDnclick(*form->spdbtn3);
    EXPECT_EQ(Text(0, 1), "1");
    form->spdbtn3->OnUpclick(*form->spdbtn3);
    EXPECT_EQ(Text(0, 0), "1");
}

// The checks read column B, which shows that whole rows moved and not just the keys.
TEST_F(SpeedCommands, SortButtonsOrderTheRowsByTheFirstColumn) {
    const int keys[] = {3, 1, 2};
    for (int r = 0; r < 3; ++r) {
        PutCellText(std::to_string(keys[r]), r, 0);
        PutCellText("'r" + std::to_string(keys[r]), r, 1);
    }
    Select(0, 0, 1, 2);
    form->spdbtn4->OnUpclick(*form->spdbtn4);
    EXPECT_EQ(Text(0, 1), "'r1");
    EXPECT_EQ(Text(2, 1), "'r3");
    form->spdbtn4->OnDnclick(*form->spdbtn4);
    EXPECT_EQ(Text(0, 1), "'r3");
    // The flag must read true even after the descending sort.
    EXPECT_TRUE(SortAscending[1]);
}

} // namespace
} // namespace krv
