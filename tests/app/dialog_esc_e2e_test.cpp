// The real program on a virtual X display: Esc typed while an entry field of
// a dialog has the focus closes the dialog and the keys go back to the sheet.
#include "tests/app/x_session.h"

namespace {

using namespace krv::test;

constexpr unsigned long XK_Escape = 0xff1b;

class DialogEscE2E : public XSession {
protected:
    // Alt with a menu's letter, then the item's letter.
    void Menu(char menu, char item) {
        const unsigned char alt = x.KeysymToKeycode(display, XK_Alt_L);
        x.FakeKeyEvent(display, alt, 1, 0);
        x.Sync(display, 0);
        QThread::msleep(60);
        Press(static_cast<unsigned char>(menu));
        x.FakeKeyEvent(display, alt, 0, 0);
        x.Sync(display, 0);
        QThread::msleep(300);
        Press(static_cast<unsigned char>(item));
    }
    // The focused window's title once it contains part, or what it was at the end.
    std::string WaitForFocus(const std::string& part) {
        QElapsedTimer t;
        t.start();
        std::string name = FocusedWindowName();
        while (name.find(part) == std::string::npos && t.elapsed() < 5000) {
            QThread::msleep(100);
            name = FocusedWindowName();
        }
        return name;
    }
};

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
        Menu(c.menu, c.item);
        EXPECT_EQ(WaitForFocus(c.title), c.title);
        Type("a1");
        Press(XK_Escape);
        EXPECT_NE(WaitForFocus("KORVEL").find("KORVEL"), std::string::npos) << c.title;
    }
}

} // namespace
