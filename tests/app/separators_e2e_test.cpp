// The real program on a virtual X display: Sheet > General > Advanced
// refuses a decimal character that is the thousands character with a
// message (its text is checked offscreen, in the dialog's own tests), and
// keeps the characters it had, in the sheet and in the settings file written
// at exit.
#include <QFile>

#include "tests/app/sheet_session.h"

namespace {

using namespace krv::test;

class SeparatorsE2E : public SheetSession {};

TEST_F(SeparatorsE2E, ADecimalCommaBesideTheThousandsCommaIsRefusedAndNotWritten) {
    StartProgram(QStringLiteral("krvseps"));
    if (IsSkipped() || HasFatalFailure())
        return;
    Menu("sga");
    ASSERT_TRUE(WaitForFocus("General Advanced")) << FocusedWindowName();
    const XApi::Window dialog = FocusedWindow();
    PressWith(XK_Alt_L, 'd'); // the Decimal box, emptied and given a comma
    Press(XK_End);
    Press(XK_BackSpace);
    Type(",");
    ASSERT_TRUE(WaitUntil([&] {
        const XApi::Window w = FocusedWindow();
        return w != 0 && w != dialog && w != frame && WindowName(w) == "KORVEL";
    })) << "no message; the keys went to " << FocusedWindowName();
    ASSERT_TRUE(Settle());
    Press(XK_Return);
    ASSERT_TRUE(WaitForFocus("General Advanced")) << FocusedWindowName();
    // Ok by a click: on this page "Pre&Open Sheet" shares the Ok's letter.
    const QString id = WindowId(QStringLiteral("^General Advanced$"));
    ASSERT_FALSE(id.isEmpty());
    const auto [w, h] = WindowSize(id);
    ASSERT_GT(w, 0);
    ClickInWindow(id, w - 2 * (64 + 4) + 32, h - 32 + 13); // Ok, left of Cancel at the bottom right
    ASSERT_TRUE(WaitForMainWindow()) << FocusedWindowName();

    // The comma still parts arguments: 1 and 2, not 1.2.
    Type("@sum(1,2)");
    Press(XK_Return);
    const auto cells = Numbers(SaveAs("seps"));
    EXPECT_EQ(cells.count({0, 0}) ? cells.at({0, 0}) : -1, 3);
    ASSERT_TRUE(WaitForMainWindow()) << FocusedWindowName();

    // Saved, the sheet asks nothing at exit; the settings file keeps the old characters.
    Type("/fx");
    ASSERT_TRUE(korvel.waitForFinished(15000)) << "the program still runs, showing " << FocusedWindowName();
    QFile ini(home + QStringLiteral("/KRV.INI"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray written = ini.readAll();
    EXPECT_TRUE(written.contains("\nSEP=,\nCOMMA=,\nPERIOD=.\n")) << written.toStdString();
}

} // namespace
