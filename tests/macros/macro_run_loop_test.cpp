// The run loop: macros down a column of cells, subroutines, branches, loops,
// conditions, LET, the interpreter's errors, and the mends of the stacks.
#include <QImage>
#include <QTimer>

#include "macros/macro_keywords.h"
#include "tests/macros/macro_fixture.h"
#include "tests/app/run_row.h"

namespace krv {
namespace {

// Each test writes macro text into cells, starts it with Run or RunMacroString, and reads the
// outcome from cells, the beep count, the mode and the collected error texts. Whether a piece of
// macro was reached is mostly shown by a marker, a LET into a cell that must end up filled or stay
// empty. CALL and FOR both leave return points on one stack, which RET, NEXT, EXIT and RESTART use
// or shorten. Errors and beeps add up within a test, so they are cleared wherever a later run is
// judged by itself.
class RunLoopTest : public MacroFixture {};

TEST_F(RunLoopTest, AMacroRunsDownItsColumnUntilABlankCell) {
    Put("A1", "{BEEP}");
    Put("A2", "{BEEP}");
    Put("A3", "{BEEP}");
    // A4 is blank and ends the macro, so this fourth beep must not be heard in the first run.
    Put("A5", "{BEEP}");
    Run("A1");
    EXPECT_EQ(BeepCount(BeepRefused), 3);
    EXPECT_EQ(MacroRunning, 0);
    EXPECT_EQ(Mode(), "READY");
    // A label below the last line runs as one more line.
    Put("A4", "{BEEP}");
    ResetBeeps();
    Run("A1");
    EXPECT_EQ(BeepCount(BeepRefused), 5);
    EXPECT_TRUE(errors.empty());
}

TEST_F(RunLoopTest, CallReturnsAfterTheCallInTheCallingCell) {
    // Each round stores another number in C2 (2, 3, then 4), so a value left by the round before
    // cannot pass for a return.
    Put("A1", "{CALL SUB}{LET C2,2}");
    Put("B10", "{LET C1,1}{RET}");
    Name("SUB", "B10");
    Run("A1");
    EXPECT_EQ(Num("C1"), 1);
    EXPECT_EQ(Num("C2"), 2);
    // The name alone in braces calls it too; so does MENUCALL.
    Put("A1", "{SUB}{LET C2,3}");
    Run("A1");
    EXPECT_EQ(Num("C2"), 3);
    Put("A1", "{MENUCALL SUB}{LET C2,4}");
    Run("A1");
    EXPECT_EQ(Num("C2"), 4);
    EXPECT_TRUE(errors.empty());
}

TEST_F(RunLoopTest, AMacroGivenAsTextContinuesAfterASubroutine) {
    Put("B10", "{LET C1,1}{RET}");
    // This text is in no cell, so the RET in B10 has to lead back into the rest of the text.
    RunMacroString("{CALL B10}{LET C2,2}");
    Settle();
    EXPECT_EQ(Num("C1"), 1);
    EXPECT_EQ(Num("C2"), 2);
    EXPECT_EQ(MacroRunning, 0);
}

TEST_F(RunLoopTest, BranchContinuesAtTheRangeAndDownwards) {
    // BRANCH leaves no return point, so the LET behind it is never reached. From B10 the macro
    // runs down to B11, whose JUMP works as another BRANCH.
    Put("A1", "{BRANCH B10}{LET C1,1}");
    Put("B10", "{LET C2,1}");
    Put("B11", "{JUMP B20}");
    Put("B20", "{LET C3,1}");
    Run("A1");
    EXPECT_TRUE(Empty("C1"));
    EXPECT_EQ(Num("C2"), 1);
    EXPECT_EQ(Num("C3"), 1);
}

TEST_F(RunLoopTest, QuitEndsTheMacro) {
    Put("A1", "{QUIT}{LET C1,1}");
    // QUIT ends the whole macro, not just its cell, so this line below must not run either.
    Put("A2", "{LET C2,1}");
    Run("A1");
    EXPECT_TRUE(Empty("C1"));
    EXPECT_TRUE(Empty("C2"));
    EXPECT_EQ(MacroRunning, 0);
    EXPECT_EQ(Mode(), "READY");
}

TEST_F(RunLoopTest, ForRunsItsBodyFromStartToEnd) {
    // NEXT compares the counter with the end before it steps. For 1,10,4 the body runs at 1, 5 and
    // 9; 9 is still short of 10, so it runs once more at 13 and the counter stays there. For 5,1,1
    // the counter is past the end at the first NEXT, which gives one beep.
    struct {
        const char* loop;
        int beeps;
        double last;
    } cases[] = {
        {"{FOR I1,1,3,1}", 3, 3},
        {"{FOR I1,3,1,-1}", 3, 1},
        {"{FOR I1,1,10,4}", 4, 13}, // done once the counter reaches the end
        {"{FOR I1,5,1,1}", 1, 5}, // the body runs at least once
    };
    for (const auto& c : cases) {
        ResetBeeps();
        Put("A1", std::string(c.loop) + "{BEEP}{NEXT}");
        Run("A1");
        EXPECT_EQ(BeepCount(BeepRefused), c.beeps) << c.loop;
        EXPECT_EQ(Num("I1"), c.last) << c.loop;
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(RunLoopTest, NestedLoopsAndABodyOverSeveralCells) {
    // A NEXT belongs to the loop opened last. The one in A2 closes I2 and the one in A3 goes back
    // to A1, so C1 is raised 2*3 = 6 times.
    Put("A1", "{FOR I1,1,2,1}");
    Put("A2", "{FOR I2,1,3,1}{LET C1,C1+1}{NEXT}");
    Put("A3", "{NEXT}");
    Run("A1");
    EXPECT_EQ(Num("C1"), 6);
    EXPECT_TRUE(errors.empty());
}

TEST_F(RunLoopTest, IfSkipsTheRestOfItsCellUnlessTheValueIsPositive) {
    // A comparison yields 1 or 0, so 1=1 passes, while C9>0 with a blank C9 does not.
    struct {
        const char* cond;
        bool runsRest;
    } cases[] = {{"0", false}, {"-1", false}, {"2", true}, {"1=1", true}, {"C9>0", false}};
    for (const auto& c : cases) {
        Put("A1", std::string("{IF ") + c.cond + "}{LET C1,C1+1}");
        Put("A2", "{LET C2,C2+1}");
        // C1 and C2 keep their values from case to case, so each run is judged by how much it
        // adds. C2 must grow in all cases: a failed IF skips the rest of A1 but not A2.
        const double before = Num("C1"), next = Num("C2");
        Run("A1");
        EXPECT_EQ(Num("C1"), before + (c.runsRest ? 1 : 0)) << c.cond;
        EXPECT_EQ(Num("C2"), next + 1) << c.cond;
    }
}

TEST_F(RunLoopTest, WhileCallsItsRangeWhileTheValueIsExactlyOne) {
    // The RET in B10 comes back to the WHILE, which reads its condition again. C1 goes from blank
    // to 1, 2 and 3; at 3 the condition is 0 and the macro continues with C2.
    Put("A1", "{WHILE C1<3,B10}{LET C2,1}");
    Put("B10", "{LET C1,C1+1}{RET}");
    Run("A1");
    EXPECT_EQ(Num("C1"), 3);
    EXPECT_EQ(Num("C2"), 1);
    // A value of 2 would satisfy IF but not WHILE, so B10 is not called and C1 stays at 3.
    Put("A1", "{WHILE 2,B10}{LET C3,1}");
    Run("A1");
    EXPECT_EQ(Num("C1"), 3);
    EXPECT_EQ(Num("C3"), 1);
}

TEST_F(RunLoopTest, RestartAndExitShortenTheCallStack) {
    // After RESTART only the oldest return point is left.
    Put("A1", "{CALL B10}{LET C1,1}");
    Put("B10", "{CALL B20}{LET C2,1}");
    // Two return points are open here, one into A1 and one into B10. RESTART keeps the one into
    // A1, so the RET skips the rest of B10 and C2 stays empty.
    Put("B20", "{RESTART}{RET}");
    Run("A1");
    EXPECT_EQ(Num("C1"), 1);
    EXPECT_TRUE(Empty("C2"));
    // EXIT drops the return point without a jump: the RET then has none.
    Put("A1", "{CALL B10}{LET C3,1}");
    // EXIT removes the return point into A1 but the macro runs on here, so C4 is filled before the
    // RET fails and C3 is never reached.
    Put("B10", "{EXIT}{LET C4,1}{RET}");
    Run("A1");
    EXPECT_EQ(Num("C4"), 1);
    EXPECT_TRUE(Empty("C3"));
    EXPECT_EQ(errors, std::vector<std::string>{"Error:Stack Underflow, Level<1"});
}

TEST_F(RunLoopTest, LetStoresANumberOrEntersTheTextAsTyped) {
    Put("D1", "1");
    Put("D2", "2");
    // The contents show what was stored: a formula leaves its result (2+3 becomes 5, D1 its value
    // 1), and text becomes a label with a leading apostrophe, without its quotes.
    struct {
        const char* value;
        const char* contents;
    } cases[] = {
        {"5", "5"},          {"2+3", "5"},        {"@SUM(D1,D2)", "3"},
        {"\"a b\"", "'a b"}, {"TRUE", "'TRUE"},  {"abc", "'abc"},     {"D1", "1"},
    };
    for (const auto& c : cases) {
        Put("A1", std::string("{LET C1,") + c.value + "}");
        Run("A1");
        EXPECT_EQ(Contents("C1"), c.contents) << c.value;
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(RunLoopTest, TheInterpretersErrorsStopTheMacro) {
    // B10 calls itself and never returns, so each call leaves one more return point until the
    // nesting limit is passed.
    Put("B10", "{CALL B10}");
    struct {
        const char* macro;
        const char* error;
    } cases[] = {
        {"{CALL B10}", "Error:Stack Overflow, Nesting>20 "},
        {"{RET}", "Error:Stack Underflow, Level<1"},
        {"{NEXT}", "Error:NEXT without FOR"},
        {"{FOR I1,1,1,1}{FOR I2,1,1,1}{FOR I3,1,1,1}{FOR I4,1,1,1}{FOR I5,1,1,1}{FOR I6,1,1,1}", "Error:FOR LOOPS>5"},
        {"{NOSUCH}", "Error:\rSyntax Error:A1"},
        {"{GOTOXY 1,1}", "Error:\rSyntax Error:A1"},
        {"{CLRSCR}", "Error:\rSyntax Error:A1"},
        {"{BREAKOFF}", "Error:\rSyntax Error:A1"},
        {"{BRANCH 3+}", "Error:\rSyntax Error:A1"},
        {"{RECALC QQQ}", "Error:\rSyntax Error:A1"},
    };
    for (const auto& c : cases) {
        errors.clear();
        Put("A1", c.macro);
        // This marker is in the next cell, so it shows that an error ends the whole macro and not
        // only the line it occurs in.
        Put("A2", "{LET C1,1}");
        Run("A1");
        // The whole list is compared, so a second message for the same error would fail too.
        EXPECT_EQ(errors, std::vector<std::string>{c.error}) << c.macro;
        EXPECT_TRUE(Empty("C1")) << c.macro;
        EXPECT_EQ(MacroRunning, 0);
        EXPECT_FALSE(ActiveSheet()->Grid1->IgCtrl) << c.macro;
    }
}

TEST_F(RunLoopTest, AnUnknownWordIsTypedBeforeTheSyntaxError) {
    Put("A3", "{NOSUCH}");
    // The pointer goes to the empty A5, so the typed word does not land on the macro. The error
    // still names A3, the cell being run.
    GotoCell(4, 0);
    Run("A3");
    EXPECT_EQ(errors, std::vector<std::string>{"Error:\rSyntax Error:A3"});
    EXPECT_EQ(EditLine(), "NOSUCH");
}

// Every command word of the table reaches a handler; a code no word has is
// refused as a syntax error at its cell.
TEST_F(RunLoopTest, EveryCommandKeywordHasACommandAndOtherCodesAreRefused) {
    // The table counts from 1, and its last row is MacroKeywordCount itself.
    for (int i = 1; i <= MacroKeywordCount; ++i) {
        const TMacroKeyword& k = MacroKeywords[size_t(i)];
        if (k.code[0] == MacroCommandChar) {
            EXPECT_EQ(MacroCommandHandler(k.code[1]), MacroRunHandler(k.run)) << k.name;
            // Needed besides the comparison above, because two missing handlers would also be
            // equal.
            EXPECT_NE(MacroRunHandler(k.run), nullptr) << k.name;
        }
    }
    EXPECT_EQ(MacroCommandHandler('y'), nullptr);
    // The braces make a string of the two characters; parentheses would read the first as a
    // length.
    RunMacroString(std::string{MacroCommandChar, 'y'});
    Settle();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Syntax Error:"), std::string::npos) << errors[0];
}

TEST_F(RunLoopTest, WordsWithNothingToDoTypeTheirArguments) {
    Put("A1", "{INRANGE 12}{BREAKON}{LET C1,1}");
    // Rows and columns count from 0, so this is F6. The argument 12 is typed there, and the return
    // that ends an argument enters it.
    GotoCell(5, 5);
    Run("A1");
    EXPECT_EQ(Num("C1"), 1);
    EXPECT_EQ(Num("F6"), 12);
    EXPECT_TRUE(errors.empty());
}

TEST_F(RunLoopTest, RecalcAndOnErrorReadTheirRanges) {
    Put("A1", "{ONERROR B7}{RECALC C1..C2}");
    Run("A1");
    // B7 is held as row 6, column 1, both counted from 0; NUL below sets the column to -1.
    EXPECT_EQ(MacroErrorRow, 6);
    EXPECT_EQ(MacroErrorCol, 1);
    Put("A1", "{ONERROR NUL}");
    Run("A1");
    EXPECT_EQ(MacroErrorCol, -1);
    EXPECT_TRUE(errors.empty());
}

// Loops abandoned by five macros leave nothing behind for the sixth.
TEST_F(RunLoopTest, AbandonedLoopsDoNotCountAgainstLaterMacros) {
    Put("A1", "{FOR I1,1,3,1}{QUIT}");
    // Each run quits with one loop open. Five of them would use up the limit of five if a new
    // macro did not start with none.
    for (int i = 0; i < 5; ++i) Run("A1");
    Put("A1", "{FOR I1,1,3,1}{FOR I2,1,2,1}{BEEP}{NEXT}");
    Put("A2", "{NEXT}");
    for (int i = 0; i < 5; ++i) Run("A1"); // ends with a NEXT open: abandoned too
    ResetBeeps();
    Put("A1", "{FOR I1,1,3,1}{BEEP}{NEXT}");
    // A2 still holds a NEXT from the runs before, which would find no open loop and report an
    // error.
    Put("A2", "");
    Run("A1");
    EXPECT_EQ(BeepCount(BeepRefused), 3);
    EXPECT_TRUE(errors.empty());
    // A NEXT in a new macro finds no stale loop.
    Put("A1", "{NEXT}");
    Run("A1");
    EXPECT_EQ(errors, std::vector<std::string>{"Error:NEXT without FOR"});
}

// A NEXT whose return point is gone (EXIT dropped it) pops nothing.
TEST_F(RunLoopTest, NextWithoutItsReturnPointStopsInsteadOfPopping) {
    // The loop itself is still open after the EXIT, so the error is the stack's and not "NEXT
    // without FOR".
    Put("A1", "{FOR I1,1,3,1}{EXIT}{NEXT}{LET C1,1}");
    Run("A1");
    EXPECT_EQ(errors, std::vector<std::string>{"Error:Stack Underflow, Level<1"});
    EXPECT_TRUE(Empty("C1"));
}

// The character 255 is read once, not for ever.
TEST_F(RunLoopTest, Code255IsConsumed) {
    // A character read again and again would keep Run from returning. A1 has it between two
    // commands, A2 inside an argument.
    Put("A1", "{LET C1,1}\xFF{LET C2,2}");
    Put("A2", "{LET C3,\xFF}");
    Run("A1");
    EXPECT_EQ(Num("C1"), 1);
    EXPECT_EQ(Num("C2"), 2);
    EXPECT_EQ(MacroRunning, 0);
}

TEST_F(RunLoopTest, ControlBreakStopsAnEndlessLoopWhileTheProgramAnswers) {
    Put("A1", "{BRANCH A1}");
    TGrid* pane = FocusPane();
    ASSERT_NE(pane, nullptr);
    int ticks = 0;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        // The timer fires only when events are processed, so reaching 20 also shows that the
        // interpreter lets the program answer between its steps.
        if (++ticks == 20) QTest::keyClick(pane, Qt::Key_Pause, Qt::ControlModifier);
    });
    ticker.start();
    Run("A1");
    ticker.stop();
    EXPECT_GE(ticks, 20);
    EXPECT_EQ(MacroRunning, 0);
    // A break gives one default beep and no error text.
    EXPECT_EQ(BeepCount(BeepDefault), 1);
    EXPECT_TRUE(errors.empty());
    EXPECT_FALSE(pane->IgCtrl);
    // The next macro runs normally.
    Put("A1", "{LET C1,1}");
    Run("A1");
    EXPECT_EQ(Num("C1"), 1);
}

TEST_F(RunLoopTest, TheGridIgnoresCtrlWhileAMacroRuns) {
    bool ignoredDuring = false;
    QTimer::singleShot(0, [&] { ignoredDuring = FocusPane() && FocusPane()->IgCtrl; });
    // Fifty rounds keep the macro running long enough for the single shot to look at the pane in
    // the middle of it.
    Put("A1", "{FOR I1,1,50,1}{UPDATE}{NEXT}");
    Run("A1");
    EXPECT_TRUE(ignoredDuring);
    EXPECT_FALSE(FocusPane()->IgCtrl);
}

TEST_F(RunLoopTest, DelayWaitsOnTheProgramsClock) {
    TFakeClock clock(1000);
    Put("A1", "{DELAY 500}{LET C1,1}");
    int turns = 0;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        ++turns;
        // Nothing else moves the clock, so a delay of 500 takes at least five turns of 100. A wait
        // that did not process events would never end.
        clock.Advance(100);
    });
    ticker.start();
    Run("A1");
    ticker.stop();
    EXPECT_EQ(Num("C1"), 1);
    EXPECT_GE(turns, 5);
}

TEST_F(RunLoopTest, StepModeWaitsBeforeEveryCellAndShowsIt) {
    Put("A1", "{LET C1,1}");
    Put("A2", "{LET C2,2}");
    MacroStepMode = true;
    std::vector<std::string> captions, modes;
    QTimer stepper;
    stepper.setInterval(0);
    QObject::connect(&stepper, &QTimer::timeout, [&] {
        // Ticks between pauses are ignored, so exactly one caption and one mode are noted for each
        // step let through.
        if (!StepPause) return;
        captions.push_back(form->windowTitle().toStdString());
        modes.push_back(Mode());
        RunRow(*form, "sPsTEP");
    });
    stepper.start();
    Run("A1");
    stepper.stop();
    EXPECT_EQ(captions, (std::vector<std::string>{"A1 : '{LET C1,1}", "A2 : '{LET C2,2}"}));
    EXPECT_EQ(modes, (std::vector<std::string>{"Step", "Step"}));
    EXPECT_EQ(BeepCount(BeepRefused), 2);
    EXPECT_EQ(Num("C2"), 2);
    // Step mode ends with the macro and has to be switched on again for the next one.
    EXPECT_FALSE(MacroStepMode);
    EXPECT_EQ(Mode(), "READY");
    // With no macro running the button opens the MACRO prompt in step mode.
    RunRow(*form, "sPsTEP");
    EXPECT_TRUE(MacroStepMode);
    EXPECT_TRUE(RangePromptActive);
    // Closes the prompt so that it is not still open when the fixture is taken down.
    EndPointPrompt(false);
}

// Each step is painted before the interpreter waits for the next: the cell
// a step wrote shows ink in the pane at the following pause.
TEST_F(RunLoopTest, StepModeShowsWhatEachStepDidBeforeTheNext) {
    Put("A1", "{LET C1,888888}");
    Put("A2", "{LET C2,777777}");
    // The pause comes before a cell runs, so a third line is needed to look at what A2 wrote.
    Put("A3", "{BEEP}");
    TGrid* pane = FocusPane();
    ASSERT_NE(pane, nullptr);
    // Counts the pixels darker than mid grey in the cell's part of the pane's backing image. More
    // than ten count as ink, so a few stray dark ones are not taken for a number.
    auto inked = [pane](int row, int col) {
        const QImage& img = pane->GetCellPanel()->Backing();
        const TRect r = pane->CellRect(row, col);
        int dark = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) dark += qGray(img.pixel(x, y)) < 128;
        return dark > 10;
    };
    MacroStepMode = true;
    std::vector<std::pair<bool, bool>> shown; // C1, C2 at each pause
    QTimer stepper;
    stepper.setInterval(0);
    QObject::connect(&stepper, &QTimer::timeout, [&] {
        if (!StepPause) return;
        shown.emplace_back(inked(0, 2), inked(1, 2));
        RunRow(*form, "sPsTEP");
    });
    stepper.start();
    Run("A1");
    stepper.stop();
    // Nothing is written at the first pause, C1 is painted at the second, and both cells at the
    // third.
    EXPECT_EQ(shown, (std::vector<std::pair<bool, bool>>{{false, false}, {true, false}, {true, true}}));
}

} // namespace
} // namespace krv
