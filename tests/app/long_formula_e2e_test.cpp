// A formula whose work has no end, typed into the real program on a virtual
// X display: five integrals deep it would take days. It stops on its budget
// with ERR and one message, or at once on Ctrl+Break, and the keys typed
// while it ran go on to the sheet afterwards. The saved worksheet tells.
#include "tests/app/sheet_session.h"

namespace {

using namespace krv::test;

class LongFormulaE2E : public SheetSession {
protected:
    void PrepareHome() override {
        // B1..B4 integrate the next cell down over @X; B5 is @X.
        for (int row = 0; row < 4; ++row)
            Label(1, row, "'@INTG(B" + std::to_string(row + 2) + ",0,1)");
        Label(1, 4, "'@X");
        SheetSession::PrepareHome();
    }
    // A message box (a window named KORVEL apart from the main window) has the keyboard.
    bool MessageBoxHasTheKeys() { return FocusedWindow() != frame && FocusedWindowName() == "KORVEL"; }
    // The budget is seconds of work on a busy machine.
    static constexpr int BudgetMs = 180000;
};

TEST_F(LongFormulaE2E, StopsOnItsBudgetWithERRAndOneMessage) {
    StartProgram(QStringLiteral("krvsteps"));
    if (HasFatalFailure() || IsSkipped())
        return;
    Type("@intg(b1,0,1)");
    Press(XK_Return);
    ASSERT_TRUE(WaitUntil([&] { return MessageBoxHasTheKeys(); }, BudgetMs)) << "no message";
    const XApi::Window box = FocusedWindow();
    Press(XK_Return);
    ASSERT_TRUE(WaitUntil([&] { return FocusedWindow() != box; }));
    // With no window manager the test gives the main window the keys back.
    Xdotool({QStringLiteral("windowfocus"), QString::number(frame)});
    ASSERT_TRUE(WaitForMainWindow()) << "a second message: " << FocusedWindowName();
    Press(XK_Down);
    Type("@iserr(a1)");
    Press(XK_Return);
    const auto cells = Numbers(SaveAs("steps"));
    ASSERT_EQ(cells.count({0, 1}), 1u) << "A2 holds no number";
    EXPECT_EQ(cells.at({0, 1}), 1) << "A1 is no ERR";
}

TEST_F(LongFormulaE2E, CtrlBreakStopsItAndTheKeysTypedMeanwhileGoOn) {
    StartProgram(QStringLiteral("krvbreakformula"));
    if (HasFatalFailure() || IsSkipped())
        return;
    Type("@intg(b1,0,1)");
    Press(XK_Return);
    PressWithCtrl(XK_Pause);
    // Typed while the formula runs.
    Press(XK_Down);
    Type("7");
    Press(XK_Down);
    Type("@iserr(a1)");
    Press(XK_Return);
    const auto cells = Numbers(SaveAs("broken"));
    ASSERT_EQ(cells.count({0, 1}), 1u) << "A2 holds no number";
    EXPECT_EQ(cells.at({0, 1}), 7);
    ASSERT_EQ(cells.count({0, 2}), 1u) << "A3 holds no number";
    EXPECT_EQ(cells.at({0, 2}), 1) << "A1 is no ERR";
    EXPECT_FALSE(MessageBoxHasTheKeys()) << "a message after the break";
}

} // namespace
