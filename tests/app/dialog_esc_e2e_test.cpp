// The real program on a virtual X display: Esc typed while an entry field of
// a dialog has the focus closes the dialog and the keys go back to the sheet.
#include "tests/app/x_session.h"

namespace {

using namespace krv::test;

constexpr unsigned long XK_Escape = 0xff1b;

using DialogEscE2E = XSession;

TEST_F(DialogEscE2E, EscInARangeFieldClosesTheDialog) {
    StartProgram(QStringLiteral("krvesc"));
    if (IsSkipped() || HasFatalFailure())
        return;
    struct Case {
        char menu, item;
        const char* title;
    } cases[] = {
        {'r', 'c', "Copy"},                 // the From field has the focus
        {'s', 'c', "Set  Width or Height"}, // the Width field has the focus
    };
    for (const Case& c : cases) {
        Menu(std::string{c.menu, c.item});
        EXPECT_TRUE(WaitForFocus(c.title)) << FocusedWindowName();
        Type("a1");
        Press(XK_Escape);
        EXPECT_TRUE(WaitForFrame()) << c.title << ": " << FocusedWindowName();
    }
}

} // namespace
