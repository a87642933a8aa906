// Keywords with a repeat count do their work that many times, the returns
// of {RET n} too; and the Esc key a macro types is a key, not a break.
#include "platform/beep.h"
#include "tests/macros/macro_fixture.h"

namespace krv {
namespace {

class MacroCountsAndEsc : public MacroFixture {
protected:
    void ClearSheet() {
        RunMacroString("{BLANK A1..Z40}");
        Settle();
        GotoCell(0, 0);
    }
};

TEST_F(MacroCountsAndEsc, EveryKeywordWithACountRepeatsItsWork) {
    struct Case {
        const char* macro;
        const char* cell;
        const char* contents;
    } cases[] = {
        {"{DOWN 2}{RIGHT 2}x~", "C3", "'x"},
        {"{D 2}{R 2}{U}{L}x~", "B2", "'x"},
        {"abcd{BS 2}~", "A1", "'ab"},
        {"abcd~{EDIT}{LT 3}{DEL 2}~", "A1", "'ad"},
        {"abcd{BACKSPACE 3}~", "A1", "'a"},
    };
    for (const Case& c : cases) {
        ClearSheet();
        RunMacroString(c.macro);
        Settle();
        EXPECT_EQ(Contents(c.cell), c.contents) << c.macro;
    }
    EXPECT_TRUE(errors.empty());
    ResetBeeps();
    RunMacroString("{BEEP 3}");
    Settle();
    EXPECT_EQ(BeepCount(BeepRefused), 3);
}

TEST_F(MacroCountsAndEsc, RetWithACountReturnsThatManyLevels) {
    Put("A1", "{CALL B10}{LET C1,1}");
    Put("B10", "{CALL B20}{LET C2,1}");
    Put("B20", "{RET 2}{LET C3,1}");
    Run("A1");
    EXPECT_EQ(Num("C1"), 1);
    EXPECT_TRUE(Empty("C2"));
    EXPECT_TRUE(Empty("C3"));
    EXPECT_TRUE(errors.empty());
    // One level more than there are: the stack underflows.
    Put("B20", "{RET 3}");
    Put("C1", "0");
    Run("A1");
    EXPECT_EQ(Num("C1"), 0);
    EXPECT_EQ(errors, std::vector<std::string>{"Error:Stack Underflow, Level<1"});
    // EXIT with a count drops as many return points.
    errors.clear();
    Put("B20", "{EXIT 2}{LET C3,1}{RET}");
    Run("A1");
    EXPECT_EQ(Num("C3"), 1);
    EXPECT_EQ(errors, std::vector<std::string>{"Error:Stack Underflow, Level<1"});
}

TEST_F(MacroCountsAndEsc, EscTypedByAMacroIsPlayedAndTheMacroGoesOn) {
    struct Case {
        const char* macro;
        const char* emptyCell; // what the Esc took back
    } cases[] = {
        {"{ESC}{LET C1,1}", nullptr},
        {"{ESCAPE}{LET C1,1}", nullptr},
        {"abc{ESC}{LET C1,1}", "A1"},
        {"+{RIGHT}{ESC 2}{LET C1,1}", "A1"},
    };
    for (const Case& c : cases) {
        ClearSheet();
        RunMacroString(c.macro);
        Settle();
        EXPECT_EQ(Num("C1"), 1) << c.macro << ": the macro stopped at its Esc";
        if (c.emptyCell) {
            EXPECT_TRUE(Empty(c.emptyCell)) << c.macro;
        }
        EXPECT_EQ(MacroRunning, 0) << c.macro;
    }
    EXPECT_TRUE(errors.empty());
}

// An Esc the macro types into its entry empties it as the user's Esc does:
// the entry stays open and says so ("?"), it does not pass for READY, and a
// second Esc, the macro's or the user's, leaves it.
TEST_F(MacroCountsAndEsc, AnEntryTheMacroLeavesOpenShowsItsOwnMode) {
    struct Case {
        const char* macro;
        bool open;
        const char* mode;
    } cases[] = {
        {"{GOTO C5}abc{ESC}{LET D5,1}", true, "?"},
        {"{GOTO C5}abc{ESCAPE}{LET D5,1}", true, "?"},
        {"{GOTO C5}abc{ESC 2}{LET D5,1}", false, "READY"},
        {"{GOTO C5}{LET D5,1}", false, "READY"},
    };
    for (const Case& c : cases) {
        ClearSheet();
        RunMacroString(c.macro);
        Settle();
        EXPECT_EQ(Num("D5"), 1) << c.macro;
        EXPECT_TRUE(Empty("C5")) << c.macro;
        EXPECT_EQ(form->Editing != 0, c.open) << c.macro;
        EXPECT_EQ(Mode(), c.mode) << c.macro;
        if (!c.open) continue;
        EXPECT_EQ(EditLine(), "") << c.macro;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_EQ(form->Editing, 0) << c.macro;
        EXPECT_EQ(Mode(), "READY") << c.macro;
    }
    EXPECT_TRUE(errors.empty());
}

} // namespace
} // namespace krv
