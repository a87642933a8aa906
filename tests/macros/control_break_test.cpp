// Ctrl+Break stops a running macro whichever of our controls has the
// keyboard: the key arrives as X sends it, the keysym Break.
#include <QKeyEvent>
#include <QTimer>

#include "sheetview/sheet_buttons.h"
#include "sheetview/tab_bar.h"
#include "tests/macros/macro_fixture.h"

namespace krv {
namespace {

class ControlBreak : public MacroFixture {
protected:
    // Ctrl held and Pause pressed: X gives the keysym Break, which Qt
    // knows no key for.
    static void PressXBreak(QWidget* target) {
        constexpr quint32 xkBreak = 0xff6b, xkPauseScanCode = 127, controlMask = 4;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::ControlModifier, xkPauseScanCode, xkBreak, controlMask);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::ControlModifier, xkPauseScanCode, xkBreak,
                          controlMask);
        QCoreApplication::sendEvent(target, &press);
        QCoreApplication::sendEvent(target, &release);
    }
};

TEST_F(ControlBreak, StopsAMacroFromEveryControlThatHasTheKeyboard) {
    TForm2& sheet = *ActiveSheet();
    TMbtn* button = sheet.AddButton("Go", "{BEEP}", 100, 60, 40, 20);
    struct Case {
        const char* control;
        QWidget* widget;
    } cases[] = {
        {"pane", sheet.ActivePane()},
        {"sheet button", button},
        {"page tab bar", sheet.tabbar1},
        {"edit line", form->Edit1},
    };
    Put("A1", "{DELAY 4000}{LET C1,1}");
    for (const Case& c : cases) {
        Put("C1", "0");
        c.widget->setFocus();
        QCoreApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), c.widget) << c.control;
        // Pressed while the macro waits in its DELAY.
        QTimer::singleShot(50, c.widget, [&c] { PressXBreak(QApplication::focusWidget()); });
        Run("A1");
        EXPECT_EQ(Num("C1"), 0) << c.control << ": the macro went on";
        EXPECT_EQ(MacroRunning, 0) << c.control;
    }
}

} // namespace
} // namespace krv
