// Entries, moves and prompts in the real program on a virtual X display:
// the GOTO and MACRO prompts take the cell typed in place of the one they
// offer, the cursor's row comes into view whole after a page or a step down,
// and End with an arrow after a click moves the cursor rather than
// extending the selection. The saved worksheet tells what happened.
#include "tests/app/sheet_session.h"

namespace {

using namespace krv::test;

using EntryE2E = SheetSession;

// F5 (GOTO), F11 (the cells that use the cursor cell) and F3 (MACRO) offer
// the cursor cell; what is typed replaces it.
TEST_F(EntryE2E, GotoLinksAndMacroPromptsTakeTheCellTypedInPlaceOfTheOneOffered) {
    // H1 holds a macro: 7 into C3, then the sheet saved.
    Label(7, 0, "'{LET C3,7}/fs");
    StartProgram(QStringLiteral("krvprompts"));
    if (HasFatalFailure() || IsSkipped()) return;
    Press(XK_F5);
    Type("b1");
    Press(XK_Return);
    Type("5");
    Press(XK_Return);
    Press(XK_F11);
    Type("d4");
    Press(XK_Return);
    Type("6");
    Press(XK_Return);
    Press(XK_F3);
    Type("h1");
    Press(XK_Return);
    const auto cells = SavedNumbers(3);
    EXPECT_EQ(cells.count({1, 0}) ? cells.at({1, 0}) : -1, 5) << "GOTO did not go to B1";
    EXPECT_EQ(cells.count({3, 3}) ? cells.at({3, 3}) : -1, 6) << "LINKS did not go to D4";
    EXPECT_EQ(cells.count({2, 2}) ? cells.at({2, 2}) : -1, 7) << "the macro in H1 did not run";
    EXPECT_EQ(cells.count({0, 0}), 0u);
}

TEST_F(EntryE2E, TheCursorRowComesIntoViewWhole) {
    StartProgram(QStringLiteral("krvwhole"));
    if (HasFatalFailure() || IsSkipped()) return;
    // A page down goes as many rows as the pane shows whole, onto the row its
    // edge cuts: the view follows, with the cursor on its top row.
    Press(XK_Next);
    const auto [pageRow, pageTop] = CursorRowAndTopRow(SaveAs("page"));
    ASSERT_GT(pageRow, 0);
    EXPECT_EQ(pageTop, pageRow);
    // Stepping down onto that row scrolls by one.
    Press(XK_Home);
    for (int i = 0; i < pageRow; ++i) Press(0xff54);
    const auto [stepRow, stepTop] = CursorRowAndTopRow(SaveAs("step"));
    EXPECT_EQ(stepRow, pageRow);
    EXPECT_EQ(stepTop, 1);
}

// A click leaves the pane extending from the clicked cell; End, Down must
// still just move, so that Delete erases one cell, not the run down to it.
TEST_F(EntryE2E, EndAndAnArrowAfterAClickMoveTheCursor) {
    // A block of numbers over everything the window shows, 60 rows deep.
    constexpr int cols = 26, rows = 60;
    for (int c = 0; c < cols; ++c)
        for (int r = 0; r < rows; ++r) Integer(c, r, 1);
    StartProgram(QStringLiteral("krvendclick"));
    if (HasFatalFailure() || IsSkipped()) return;
    ClickMainWindowMiddle();
    if (HasFatalFailure()) return;
    Press(XK_End);
    Press(0xff54);
    Press(XK_Delete);
    const auto cells = Numbers(SaveAs("endclick"));
    EXPECT_EQ(cells.size(), size_t(cols * rows - 1));
    int column = -1;
    for (int c = 0; c < cols; ++c)
        if (!cells.count({c, rows - 1})) column = c;
    EXPECT_GE(column, 0) << "the run's last cell is still there";
}

// While pointing, Ctrl+D (no typing) is refused and the pointing goes on:
// the next arrow points on from D19, and the entry stays in D21.
TEST_F(EntryE2E, ACtrlKeyWhilePointingLeavesThePointingAsItWas) {
    Integer(2, 18, 10);  // C19
    Integer(3, 18, 100); // D19
    StartProgram(QStringLiteral("krvpointctrl"));
    if (HasFatalFailure() || IsSkipped()) return;
    Press(XK_F5);
    Type("d21");
    Press(XK_Return);
    Type("7+");
    Press(XK_Up);
    Press(XK_Up);
    // Keys sent at once after an arrow that points are taken before the
    // pointer has settled (with or without the Ctrl key); the pauses a
    // person makes let it settle first.
    ASSERT_TRUE(Settle());
    PressWithCtrl('d');
    ASSERT_TRUE(Settle());
    Press(XK_Left);
    ASSERT_TRUE(Settle());
    Type("+1");
    Press(XK_Return);
    const auto cells = Numbers(SaveAs("pointctrl"));
    EXPECT_EQ(cells.count({3, 20}) ? cells.at({3, 20}) : -1, 18) << "D21 is not 7+C19+1";
    EXPECT_EQ(cells.count({2, 20}), 0u) << "something went into C21";
    EXPECT_EQ(cells.count({3, 18}) ? cells.at({3, 18}) : -1, 100) << "D19 was erased";
}

} // namespace
