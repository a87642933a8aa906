// The Sheet menu's prompts, the View menu, the graph and macro commands.
#include <QAction>
#include <functional>
#include <utility>

#include "app/message_boxes.h"
#include "engine/values/addresses.h"
#include "engine/files/graph_record.h"
#include "engine/store/range_names.h"
#include "graphs/graph_window.h"
#include "macros/macro_interpreter.h"
#include "platform/beep.h"
#include "sheetview/sheet_buttons.h"
#include "tests/app/command_fixture.h"

namespace krv {
namespace {

using SheetCommands = CommandFixture;

// Run only opens the prompt; the rows change once Answer gives the range. A3..A5 is rows 2 to 4
// counted from zero, so the label goes from row 2 to row 5, and the delete brings it back to row
// 2.
TEST_F(SheetCommands, InsertRowOverA3ToA5InsertsThreeRowsAndSelectsThemAgain) {
    PutCellText("'moved", 2, 0);
    Select(0, 2, 0, 4);
    Run("InsRow");
    EXPECT_EQ(Prompt(form), " INSERT Row : Specify Range");
    Answer("A3..A5");
    EXPECT_EQ(Text(5, 0), "'moved");
    EXPECT_EQ(GetGridSelection(), (TRangeRec{0, 2, 0, 4}));
    Run("DelRow");
    EXPECT_EQ(Prompt(form), " DELETE Row : Specify Range");
    Answer("A3..A5");
    EXPECT_EQ(Text(2, 0), "'moved");
}

TEST_F(SheetCommands, ColumnsAndPageBreaksAndACancelledPrompt) {
    PutCellText("'b", 0, 1);
    Run("InsCol");
    EXPECT_EQ(Prompt(form), " INSERT Col : Specify Range");
    // One column goes in at B, which moves the label from column 1 to column 2. The cancelled
    // delete after it has to leave the label there.
    Answer("B1");
    EXPECT_EQ(Text(0, 2), "'b");
    Run("DelCol");
    EXPECT_EQ(Prompt(form), " Delete Col : Specify Range");
    Cancel();
    EXPECT_EQ(Text(0, 2), "'b");
    Run("InsPage");
    EXPECT_EQ(Prompt(form), " INSERT PageBreak : Specify Row");
    Answer("C10");
    // The page break is itself a cell, with the text |:: in the row and column answered: C10 is
    // row 9, column 2.
    EXPECT_EQ(Text(9, 2), "|::");
    EXPECT_EQ(Text(10, 2), "-"); // nothing inserted
}

TEST_F(SheetCommands, UndoOfAnInsertedColumnPutsTheRangeNameBackWithTheCells) {
    for (int row = 1; row <= 3; ++row) PutCellText(std::to_string(row), row, 1);
    InsertRangeName("TOTAL", TRangeRec{1, 1, 1, 3}, 1, RangeNameCount);
    Run("InsCol");
    Answer("B1");
    // Makes sure the insert did move the cells to column C; without that, the checks after the
    // undo would pass with nothing undone.
    ASSERT_EQ(Text(1, 2), "1");
    Run("UndoRedo1");
    EXPECT_EQ(Text(1, 1), "1");
    std::string range;
    // The name is looked up again after the undo, and its range has to be back on B2..B4 along
    // with the numbers.
    RangeText(PoolAs<TRangeName>(RangeNames[FindRangeName("TOTAL")])->range, range);
    EXPECT_EQ(range, "B2..B4");
}

TEST_F(SheetCommands, AcrossRowActsOnEveryPageAndAPlainDeleteAfterItOnOne) {
    Run("Across1");
    EXPECT_FALSE(RangePromptActive); // one page: the item is off
    ASSERT_TRUE(ActiveSheet()->SetPageCount(2));
    // The pages lie one below the other in the row numbers, 4096 rows to a page. The labels go
    // into A2 of each page: row 1 on the first, row 4097 on the second.
    for (int page = 0; page < 2; ++page)
        PutCellText("'p" + std::to_string(page), page * 4096 + 1, 0);
    Run("Across1");
    Answer("A1");
    EXPECT_EQ(Text(2, 0), "'p0");
    EXPECT_EQ(Text(4096 + 2, 0), "'p1");
    // The delete must not inherit the reach of the command before it: the first page's label
    // returns to row 1, while the second page's stays in row 4098.
    Run("DelRow");
    Answer("A1");
    EXPECT_EQ(Text(1, 0), "'p0");
    EXPECT_EQ(Text(4096 + 2, 0), "'p1");
}

TEST_F(SheetCommands, ZoomItemsSetTheirPercentTheThirtyOneGivingOneTwentyFive) {
    struct Case {
        const char* item;
        // The item names do not give the percent reliably: N1301 sets 125. The last case leaves
        // the zoom at 100.
        int percent;
    } cases[] = {{"N2001", 200}, {"N1301", 125}, {"N502", 50}, {"N1001", 100}};
    for (const Case& c : cases) {
        Run(c.item);
        EXPECT_EQ(GridZoom, c.percent) << c.item;
        EXPECT_EQ(SheetZoom, c.percent) << c.item;
        EXPECT_TRUE(form->Item(c.item)->isChecked());
    }
}

TEST_F(SheetCommands, ViewItemsShowBarsSplitAndFreezeBorders) {
    Run("Statusbar1");
    // isVisibleTo asks whether the panel would show if the form did, so the check holds even when
    // the form itself is not on screen.
    EXPECT_FALSE(form->Panel1->isVisibleTo(form));
    Run("Statusbar1");
    EXPECT_TRUE(form->Panel1->isVisibleTo(form));
    GotoCell(4, 2);
    Run("Horizontal1");
    EXPECT_TRUE(ActiveSheet()->IsSplit());
    Run("Clear3");
    EXPECT_FALSE(ActiveSheet()->IsSplit());
    GotoCell(3, 2);
    Run("Both2");
    EXPECT_TRUE(ActiveGrid()->HasTitles());
    Run("Clear4");
    EXPECT_FALSE(ActiveGrid()->HasTitles());
}

TEST_F(SheetCommands, QuickGraphNamesANewGraphOverTheSelectionsColumns) {
    // Of A1..C10 the first column becomes the X range and each further column a series: B1..B10
    // and C1..C10. The third series therefore has to stay without a valid range.
    Select(0, 0, 2, 9);
    Press("SpQgr");
    EXPECT_EQ(QuickGraphName, "GRAPH1");
    EXPECT_EQ(GraphCount, 1);
    EXPECT_EQ(CurGraph.XRange, (TRangeRec{0, 0, 0, 9}));
    EXPECT_EQ(CurGraph.SeriesRange[0], (TRangeRec{1, 0, 1, 9}));
    EXPECT_EQ(CurGraph.SeriesRange[1], (TRangeRec{2, 0, 2, 9}));
    EXPECT_FALSE(IsValidRange(CurGraph.SeriesRange[2]));
    ASSERT_NE(GraphView, nullptr);
    // Graph numbers count from 1, so the first graph made has index 1.
    EXPECT_EQ(GraphView->GraphIndex, 1);
    EXPECT_TRUE(GraphView->isVisible());
    GraphView->hide();
    // One column refuses with a beep.
    ResetBeeps();
    // With a single column, taken for X, nothing is left for a series.
    Select(0, 0, 0, 9);
    Press("SpQgr");
    EXPECT_EQ(BeepCount(), 1);
    EXPECT_EQ(GraphCount, 1);
}

TEST_F(SheetCommands, QuickGraphWithFiftyGraphsChangesNothing) {
    // The ASSERT also ends the loop: if no graph could be made, GraphCount would never reach the
    // limit.
    while (GraphCount < MaxNamedGraphs)
        ASSERT_GT(NewNamedGraph(), 0);
    CurGraph.GraphType = 3;
    // F6..F7 differs from the A1..A10 that a quick graph over the selection would set, so a partly
    // applied command would show.
    CurGraph.XRange = TRangeRec{5, 5, 5, 6};
    const TGraphRec before = CurGraph;
    std::vector<std::string> errors;
    ErrorBoxHook = [&](const std::string& t) { errors.push_back(t); };
    Select(0, 0, 2, 9);
    Press("SpQgr");
    // The hook refers to the local errors, so it must be cleared before the test ends.
    ErrorBoxHook = nullptr;
    EXPECT_EQ(errors, std::vector<std::string>{"Error:Max Graphs Exceeded"});
    EXPECT_EQ(CurGraph.GraphType, before.GraphType);
    EXPECT_EQ(CurGraph.XRange, before.XRange);
}

TEST_F(SheetCommands, GraphClearAsksFirst) {
    CurGraph.GraphType = 4;
    // Only this exact wording is answered with Cancel. Any other question gets Yes, so a changed
    // text would let the clear go ahead and fail the next check.
    ConfirmHook = [](const std::string& t) { return t == "Clear All Graph Settings" ? TSaveAnswer::Cancel : TSaveAnswer::Yes; };
    Run("Clear1");
    EXPECT_EQ(CurGraph.GraphType, 4);
    ConfirmHook = [](const std::string&) { return TSaveAnswer::Yes; };
    Run("Clear1");
    ConfirmHook = nullptr;
    EXPECT_NE(CurGraph.GraphType, 4);
}

TEST_F(SheetCommands, LinksListsTheReferringFormulasWithTheirPage) {
    ASSERT_TRUE(ActiveSheet()->SetPageCount(2));
    PutCellText("1", 0, 0);
    // Row 4096 is the first row of page B, so this formula is in B:B1; the next is in A:C4. Both
    // refer to A:A1, hence the 2 in the prompt.
    PutCellText("+A:A1*2", 4096, 1);
    PutCellText("+A:A1+1", 3, 2);
    GotoCell(0, 0);
    form->LinksPrompt();
    EXPECT_EQ(Prompt(form), " 2 LINKS: Specify Cell");
    std::vector<std::string> items = form->prompt1->Items();
    // Sorted, so that the test does not depend on the order in which the formulas are found.
    std::sort(items.begin(), items.end());
    EXPECT_EQ(items, (std::vector<std::string>{"A:C4", "B:B1"}));
    Answer("B:B1");
    int row = 0, col = 0;
    GetGridCursor(row, col);
    EXPECT_EQ(row, 4096);
    EXPECT_EQ(col, 1);
}

TEST_F(SheetCommands, GotoListsTheRangeNamesAndMovesToTheAnswer) {
    // Column 3, row 7 is D8, the cell where the cursor has to end up.
    InsertRangeName("TOTAL", TRangeRec{3, 7, 3, 7}, 1, RangeNameCount);
    ASSERT_EQ(FindRangeName("TOTAL"), 1);
    form->RangeNamePrompt(true);
    EXPECT_EQ(Prompt(form), " GOTO: Specify Cell");
    EXPECT_EQ(form->prompt1->Items(), std::vector<std::string>{"TOTAL"});
    Answer("TOTAL");
    int row = 0, col = 0;
    GetGridCursor(row, col);
    EXPECT_EQ(row, 7);
    EXPECT_EQ(col, 3);
    // The next command's prompt is typed again.
    Run("Erase1");
    EXPECT_TRUE(form->prompt1->Mode());
    Cancel();
}

TEST_F(SheetCommands, MacroStepOpensTheMacroPromptForAMacroRunStepByStep) {
    const std::pair<const char*, std::function<void()>> entries[] = {
        {"Sheet > Macro Step", [this] { Run("Macro1"); }},
        {"Macro Single Step button", [this] { Press("sPsTEP"); }},
    };
    for (const auto& [name, open] : entries) {
        // Cleared for each way in, so that the mode left on by the menu item cannot pass for the
        // button's work.
        MacroStepMode = false;
        open();
        ASSERT_TRUE(RangePromptActive) << name;
        EXPECT_EQ(Prompt(form), " MACRO: Specify Cell") << name;
        EXPECT_TRUE(MacroStepMode) << name;
        Cancel();
    }
    // While a macro runs the menu item leaves it alone.
    MacroStepMode = false;
    // Set by hand to stand for a running macro, and put back before the checks, which would
    // otherwise leave it on.
    MacroRunning = true;
    Run("Macro1");
    MacroRunning = false;
    EXPECT_FALSE(RangePromptActive);
    EXPECT_FALSE(MacroStepMode);
}

} // namespace
} // namespace krv
