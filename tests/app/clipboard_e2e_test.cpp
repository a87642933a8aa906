// The clipboard between korvel and another program on a virtual X display:
// a range copied in korvel reads as tab-separated text (and its private
// format is there beside it); text put on the clipboard by xclip pastes
// into korvel as cells. The clipboard also reads back what File > Import
// made of a file too long for the sheet.
#include <QElapsedTimer>
#include <QStandardPaths>

#include "tests/app/x_session.h"

namespace {

using namespace krv::test;

class ClipboardE2E : public XSession {
protected:
    // xclip on our display; stdin is written and closed when given.
    QByteArray Xclip(const QStringList& args, const QByteArray& input = {}) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), disp);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("xclip"), args);
        if (!p.waitForStarted(5000)) return "no xclip";
        if (!input.isNull()) {
            p.write(input);
            p.closeWriteChannel();
        }
        p.waitForFinished(5000);
        return p.readAllStandardOutput();
    }
    QByteArray ClipboardAs(const char* target) {
        return Xclip({QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                      QString::fromLatin1(target)});
    }
    // The clipboard's text once it is want, or what it holds at the deadline.
    QByteArray ClipboardTextBecomes(const QByteArray& want) {
        QElapsedTimer t;
        t.start();
        QByteArray got;
        while ((got = ClipboardAs("text/plain")) != want && t.elapsed() < 5000)
            QThread::msleep(100);
        return got;
    }
    // The title of the window with the keyboard focus once it is want.
    std::string FocusBecomes(const std::string& want) {
        QElapsedTimer t;
        t.start();
        std::string got;
        while ((got = FocusedWindowName()) != want && t.elapsed() < 10000)
            QThread::msleep(100);
        return got;
    }
    // What a shell command with xdotool prints on our display.
    QByteArray Xdotool(const QString& command) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), disp);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("sh"), {QStringLiteral("-c"), command});
        p.waitForFinished(5000);
        return p.readAllStandardOutput();
    }
    // Whether a message box (a shown window named KORVEL, lower than the main
    // window) appears before the deadline.
    bool MessageBoxAppears() {
        QElapsedTimer t;
        t.start();
        do {
            const QByteArray out = Xdotool(QStringLiteral(
                "for w in $(xdotool search --onlyvisible --name '^KORVEL$'); do xdotool getwindowgeometry $w; done"));
            for (const QByteArray& line : out.split('\n'))
                if (line.contains("Geometry:") && line.split('x').last().trimmed().toInt() < 200)
                    return true;
            QThread::msleep(100);
        } while (t.elapsed() < 10000);
        return false;
    }
    // With no window manager nobody gives the main window the focus back
    // once a message box has closed: the test does.
    std::string FocusMainWindow() {
        Xdotool(QStringLiteral("xdotool search --onlyvisible --name '^KORVEL$' windowfocus"));
        return FocusBecomes("KORVEL");
    }
    void ShiftPress(unsigned long sym) {
        const unsigned char shift = x.KeysymToKeycode(display, XK_Shift_L);
        x.FakeKeyEvent(display, shift, 1, 0);
        x.Sync(display, 0);
        Press(sym);
        x.FakeKeyEvent(display, shift, 0, 0);
        x.Sync(display, 0);
        QThread::msleep(60);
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
    ShiftPress(XK_Left);
    PressWithCtrl('c');
    QThread::msleep(300);
    EXPECT_EQ(ClipboardAs("text/plain"), QByteArray("hello\t42\r\n"));
    EXPECT_TRUE(ClipboardAs("TARGETS").contains("KRV32D"));
    EXPECT_TRUE(ClipboardAs("KRV32D").startsWith("'hello;F"));

    // Two rows of tab-separated text from another program, pasted at A3.
    Xclip({QStringLiteral("-i"), QStringLiteral("-selection"), QStringLiteral("clipboard")}, "x\ty\n7\t8\n");
    QThread::msleep(300);
    Press(XK_Down);
    Press(XK_Down);
    PressWithCtrl('v');
    QThread::msleep(300);

    // Copy A3..B4 back out: the cells hold what was pasted.
    ShiftPress(XK_Right);
    ShiftPress(XK_Down);
    PressWithCtrl('c');
    QThread::msleep(300);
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
    Xclip({QStringLiteral("-i"), QStringLiteral("-selection"), QStringLiteral("clipboard")}, "top\n\nbottom\t1,234\tx\n");
    ASSERT_EQ(ClipboardTextBecomes("top\n\nbottom\t1,234\tx\n"), QByteArray("top\n\nbottom\t1,234\tx\n"));
    PressWithCtrl('v');
    // Copy A1..C3 back out.
    ShiftPress(XK_Right);
    ShiftPress(XK_Right);
    ShiftPress(XK_Down);
    ShiftPress(XK_Down);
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
    ASSERT_EQ(FocusBecomes("KORVEL IMPORT..."), "KORVEL IMPORT...");
    // The second file type is "ASCII (Import as Values)".
    Press(XK_Tab);
    Press(XK_Down);
    PressWith(XK_Alt_L, 'n');
    Type(file.toStdString());
    Press(XK_Return);
    ASSERT_EQ(FocusBecomes("Import Values"), "Import Values");
    PressWith(XK_Alt_L, 'o'); // "&Ok": the target is the selection, A1
    ASSERT_TRUE(MessageBoxAppears()) << "no message";
    Press(XK_Return);
    ASSERT_EQ(FocusMainWindow(), "KORVEL");
    // Row 1 keeps the first line's five fields; column F stays empty.
    ShiftPress(XK_Right);
    ShiftPress(XK_Right);
    ShiftPress(XK_Right);
    ShiftPress(XK_Right);
    ShiftPress(XK_Right);
    PressWithCtrl('c');
    EXPECT_EQ(ClipboardTextBecomes("10\t11\t12\t13\t14\t\r\n"), QByteArray("10\t11\t12\t13\t14\t\r\n"));
    // The last row holds line 8192.
    Press(XK_Home);
    Press(XK_End);
    Press(XK_Down);
    for (int i = 0; i < 5; ++i)
        ShiftPress(XK_Right);
    PressWithCtrl('c');
    EXPECT_EQ(ClipboardTextBecomes("81920\t81921\t81922\t81923\t81924\t\r\n"),
              QByteArray("81920\t81921\t81922\t81923\t81924\t\r\n"));
}

} // namespace
