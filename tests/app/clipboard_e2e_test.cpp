// The clipboard between korvel and another program on a virtual X display:
// a range copied in korvel reads as tab-separated text (and its private
// format is there beside it); text put on the clipboard by xclip pastes
// into korvel as cells. The clipboard also reads back what File > Import
// made of a file too long for the sheet.
#include <QStandardPaths>

#include "tests/app/x_session.h"

namespace {

using namespace krv::test;

class ClipboardE2E : public XSession {
protected:
    void PutOnClipboard(const QByteArray& text) {
        Run(QStringLiteral("xclip"), {QStringLiteral("-i"), QStringLiteral("-selection"), QStringLiteral("clipboard")}, text);
    }
    // The clipboard's text once it is want, or what it holds at the deadline.
    QByteArray ClipboardTextBecomes(const QByteArray& want) {
        QByteArray got;
        WaitUntil([&] { return (got = ClipboardAs("text/plain")) == want; });
        return got;
    }
    // Whether the program offers its own format on the clipboard before the
    // deadline: its copy has reached the clipboard.
    bool OffersItsCopy() { return WaitUntil([&] { return ClipboardAs("TARGETS").contains("KRV32D"); }); }
    // Whether a message box (a shown window named KORVEL, lower than the main
    // window) appears before the deadline.
    bool MessageBoxAppears() {
        return WaitUntil([&] {
            for (const QString& id : ShownWindows(QStringLiteral("^KORVEL$"))) {
                const QString geometry = QString::fromLatin1(
                    Xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id}));
                for (const QString& line : geometry.split(QLatin1Char('\n')))
                    if (line.startsWith(QStringLiteral("HEIGHT=")) && line.mid(7).toInt() < 200)
                        return true;
            }
            return false;
        });
    }
    // With no window manager nobody gives the main window the focus back
    // once a message box has closed: the test does.
    bool FocusMainWindow() {
        Xdotool({QStringLiteral("windowfocus"), QString::number(frame)});
        return WaitForMainWindow();
    }
};

TEST_F(ClipboardE2E, CopyReadsAsTextElsewhereAndTextFromElsewherePastesAsCells) {
    if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
        GTEST_SKIP() << "no xclip (scripts/setup installs it)";
    StartProgram(QStringLiteral("krvclip"));
    if (HasFatalFailure() || IsSkipped())
        return;

    // hello in A1, 42 in B1; select both and copy.
    Type("hello");
    Press(XK_Return);
    Press(XK_Right);
    Type("42");
    Press(XK_Return);
    PressWith(XK_Shift_L, XK_Left);
    PressWithCtrl('c');
    ASSERT_TRUE(OffersItsCopy()) << ClipboardAs("TARGETS").toStdString();
    EXPECT_EQ(ClipboardAs("text/plain"), QByteArray("hello\t42\r\n"));
    EXPECT_TRUE(ClipboardAs("KRV32D").startsWith("'hello;F"));

    // Two rows of tab-separated text from another program, pasted at A3.
    PutOnClipboard("x\ty\n7\t8\n");
    ASSERT_EQ(ClipboardTextBecomes("x\ty\n7\t8\n"), QByteArray("x\ty\n7\t8\n"));
    Press(XK_Down);
    Press(XK_Down);
    PressWithCtrl('v');

    // Copy A3..B4 back out: the cells hold what was pasted.
    PressWith(XK_Shift_L, XK_Right);
    PressWith(XK_Shift_L, XK_Down);
    PressWithCtrl('c');
    ASSERT_TRUE(OffersItsCopy()) << ClipboardAs("TARGETS").toStdString();
    EXPECT_EQ(ClipboardAs("text/plain"), QByteArray("x\ty\r\n7\t8\r\n"));
}

// Text from another program: an empty line keeps its row, and a field
// that is no number or formula (1,234) goes in as a label while the paste
// goes on.
TEST_F(ClipboardE2E, OutsideTextPastesWholeWithItsEmptyRows) {
    if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
        GTEST_SKIP() << "no xclip (scripts/setup installs it)";
    StartProgram(QStringLiteral("krvpaste"));
    if (HasFatalFailure() || IsSkipped())
        return;
    PutOnClipboard("top\n\nbottom\t1,234\tx\n");
    ASSERT_EQ(ClipboardTextBecomes("top\n\nbottom\t1,234\tx\n"), QByteArray("top\n\nbottom\t1,234\tx\n"));
    PressWithCtrl('v');
    // Copy A1..C3 back out.
    PressWith(XK_Shift_L, XK_Right);
    PressWith(XK_Shift_L, XK_Right);
    PressWith(XK_Shift_L, XK_Down);
    PressWith(XK_Shift_L, XK_Down);
    PressWithCtrl('c');
    EXPECT_EQ(ClipboardTextBecomes("top\t\t\r\n\t\t\r\nbottom\t1,234\tx\r\n"),
              QByteArray("top\t\t\r\n\t\t\r\nbottom\t1,234\tx\r\n"));
}

// File > Import as values of 10,000 lines of five fields: the lines past the
// sheet's last row would go on in column B over the first lines' fields;
// the import stops at row 8192 with a message instead.
TEST_F(ClipboardE2E, ImportOfTooManyLinesStopsAtTheLastRowWithAMessage) {
    if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "no xclip or xdotool (scripts/setup installs them)";
    StartProgram(QStringLiteral("krvimport"));
    if (HasFatalFailure() || IsSkipped())
        return;
    const QString file = home + QStringLiteral("/big.prn");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (int i = 1; i <= 10000; ++i)
            f.write(QStringLiteral("%1 %2 %3 %4 %5\n").arg(i * 10).arg(i * 10 + 1).arg(i * 10 + 2).arg(i * 10 + 3).arg(i * 10 + 4).toLatin1());
    }
    PressWith(XK_Alt_L, 'f');
    Press('i');
    ASSERT_TRUE(WaitForFocus("KORVEL IMPORT...")) << FocusedWindowName();
    // The second file type is "ASCII (Import as Values)".
    Press(XK_Tab);
    Press(XK_Down);
    PressWith(XK_Alt_L, 'n');
    Type(file.toStdString());
    Press(XK_Return);
    ASSERT_TRUE(WaitForFocus("Import Values")) << FocusedWindowName();
    PressWith(XK_Alt_L, 'o'); // "&Ok": the target is the selection, A1
    ASSERT_TRUE(MessageBoxAppears()) << "no message";
    Press(XK_Return);
    ASSERT_TRUE(FocusMainWindow()) << FocusedWindowName();
    // Row 1 keeps the first line's five fields; column F stays empty.
    PressWith(XK_Shift_L, XK_Right);
    PressWith(XK_Shift_L, XK_Right);
    PressWith(XK_Shift_L, XK_Right);
    PressWith(XK_Shift_L, XK_Right);
    PressWith(XK_Shift_L, XK_Right);
    PressWithCtrl('c');
    EXPECT_EQ(ClipboardTextBecomes("10\t11\t12\t13\t14\t\r\n"), QByteArray("10\t11\t12\t13\t14\t\r\n"));
    // The last row holds line 8192.
    Press(XK_Home);
    Press(XK_End);
    Press(XK_Down);
    for (int i = 0; i < 5; ++i)
        PressWith(XK_Shift_L, XK_Right);
    PressWithCtrl('c');
    EXPECT_EQ(ClipboardTextBecomes("81920\t81921\t81922\t81923\t81924\t\r\n"),
              QByteArray("81920\t81921\t81922\t81923\t81924\t\r\n"));
}

} // namespace
