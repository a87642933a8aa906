// Range > Erase, the menu bar's Copy and Move, and the popup menu's items:
// prompts answered and cancelled.
#include <QClipboard>
#include <QGuiApplication>

#include "tests/app/command_fixture.h"

namespace krv {
namespace {

using EditCommands = CommandFixture;

TEST_F(EditCommands, EraseErasesTheAnsweredRangeAndACancelErasesNothing) {
    for (int r = 0; r < 4; ++r)
        PutCellText(std::to_string(r + 1), r, 0);
    // The selection stays on A1 while A2..A3 is answered, so A1 surviving shows that the answer
    // decides what is erased, not the selection.
    Select(0, 0, 0, 0);
    Run("Erase1");
    EXPECT_EQ(Prompt(form), " ERASE: Specify Range");
    Cancel();
    EXPECT_EQ(Text(0, 0), "1");
    Run("Erase1");
    Answer("A2..A3");
    EXPECT_EQ(Text(0, 0), "1");
    EXPECT_EQ(Text(1, 0), "");
    EXPECT_EQ(Text(2, 0), "");
    EXPECT_EQ(Text(3, 0), "4");
    EXPECT_TRUE(ActiveSheet()->Modified());
}

TEST_F(EditCommands, CopyAndMoveAskFromThenToAndSelectTheStartAgain) {
    struct Case {
        const char* item;
        const char* from;
        const char* to;
        bool sourceKept;
    } cases[] = {{"Copy2", " COPY: From Range", " COPY: TO Range", true},
                 {"Move2", " MOVE: From Range", " MOVE: TO Range", false}};
    for (const Case& c : cases) {
        // Filled anew for each case, because Move empties A1 and A2. The "-" in E1 and E2
        // overwrites what the Copy case left there, which could otherwise pass for the result of
        // the Move.
        PutCellText("'x", 0, 0);
        PutCellText("7", 1, 0);
        PutCellText("-", 0, 4);
        PutCellText("-", 1, 4);
        // C3 is neither source nor target, so finding it selected at the end means the command
        // restored it.
        Select(2, 2, 2, 2);
        Run(c.item);
        EXPECT_EQ(Prompt(form), c.from);
        Answer("A1..A2");
        EXPECT_EQ(Prompt(form), c.to) << c.item;
        Answer("E1");
        EXPECT_EQ(Text(0, 4), "'x") << c.item;
        EXPECT_EQ(Text(1, 4), "7") << c.item;
        // A cell without content reads "-" or "", and either counts as moved away.
        EXPECT_EQ(Text(0, 0) != "-" && Text(0, 0) != "", c.sourceKept) << c.item;
        EXPECT_EQ(GetGridSelection(), (TRangeRec{2, 2, 2, 2})) << c.item;
    }
}

TEST_F(EditCommands, CancellingTheToPromptCopiesNothing) {
    PutCellText("5", 0, 0);
    Run("Copy2");
    Answer("A1");
    Cancel();
    // B1 was never filled and so reads "-"; an erased cell reads "".
    EXPECT_EQ(Text(0, 1), "-");
    EXPECT_FALSE(RangePromptActive);
    // An empty From answer ends the command at once.
    Run("Copy2");
    Answer("");
    EXPECT_FALSE(RangePromptActive);
}

TEST_F(EditCommands, PopupItemsCutCopyPasteAndDelete) {
    PutCellText("3", 0, 0);
    Select(0, 0, 0, 0);
    Run("PopCopy1");
    // The copied row ends with a carriage return and line feed, even for a single cell.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("3\r\n"));
    // Called by hand as the menu is not really opened; Paste must be enabled now that the
    // clipboard holds text.
    form->PopupMenu1Popup();
    EXPECT_TRUE(form->Item("PopPaste1")->isEnabled());
    Select(1, 0, 1, 0);
    form->Item("PopPaste1")->trigger();
    EXPECT_EQ(Text(0, 1), "3");
    form->Item("PopDelete1")->trigger();
    EXPECT_EQ(Text(0, 1), "");
    Select(0, 0, 0, 0);
    form->Item("PopCut1")->trigger();
    EXPECT_EQ(Text(0, 0), "");
}

} // namespace
} // namespace krv
