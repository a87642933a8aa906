// The graph window reached from the keyboard in the real program on a
// virtual X display: Shift+F10 (Graph > View) and F12 in a worksheet show it
// with its caption and give it the keyboard; Escape closes it and gives the
// keyboard back.
#include "tests/app/x_session.h"

namespace {

using namespace krv::test;

class GraphKeysE2E : public XSession {};

constexpr unsigned long XK_F10 = 0xffc7, XK_F12 = 0xffc9;

TEST_F(GraphKeysE2E, ShiftF10AndF12ShowTheGraphWindowWithItsCaption) {
    StartProgram(QStringLiteral("krvgraphkeys"));
    if (HasFatalFailure() || IsSkipped()) return;
    ASSERT_TRUE(WaitForFocus("KORVEL")) << FocusedWindowName();
    for (const bool shifted : {true, false}) {
        if (shifted)
            PressWith(XK_Shift_L, XK_F10);
        else
            Press(XK_F12);
        EXPECT_TRUE(WaitUntil([&] { return FocusedWindowName() == "Graph"; }))
            << (shifted ? "Shift+F10" : "F12") << " gave the keyboard to: " << FocusedWindowName();
        Press(XK_Escape);
        EXPECT_TRUE(WaitForFocus("KORVEL")) << FocusedWindowName();
    }
}

} // namespace
