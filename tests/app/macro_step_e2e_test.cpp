// Sheet > Macro Step in the real program on a virtual X display: the MACRO
// prompt opens, and the macro it names waits before each of its cells with
// the cell shown in the caption, until a key lets it go on; once it has
// ended the caption is the program's again.
#include "tests/app/sheet_session.h"

namespace {

using namespace krv::test;

using MacroStepE2E = SheetSession;

TEST_F(MacroStepE2E, MacroStepRunsTheAnsweredMacroOneCellAKey) {
    StartProgram(QStringLiteral("krvstep"));
    if (IsSkipped() || HasFatalFailure())
        return;
    const XApi::Window main = FocusedWindow();
    // A1: a macro that types into the cursor cell, then opens Save As, so
    // that its keys are all played once the dialog has the keyboard.
    Type("two~/fa");
    Press(XK_Return);
    Press(XK_Down);
    Press(XK_Right); // B2
    Menu("sm");
    Answer("a1");
    ASSERT_TRUE(WaitUntil([&] { return WindowName(main) == "A1 : 'two~/fa"; })) << WindowName(main);
    Press(' ');
    SavedSheet saved;
    SaveUnder("stepped", saved);
    EXPECT_EQ(saved.Label(1, 1), "'two");
    // The macro has ended: the title bar is the program's again.
    EXPECT_TRUE(WaitUntil([&] { return WindowName(main) == "KORVEL"; })) << WindowName(main);
}

} // namespace
