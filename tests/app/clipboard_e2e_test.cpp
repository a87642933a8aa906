// The clipboard between korvel and another program on a virtual X display:
// a range copied in korvel reads as tab-separated text (and its private
// format is there beside it); text put on the clipboard by xclip pastes
// into korvel as cells. The clipboard also reads back what File > Import
// made of a file too long for the sheet, and what became of characters the
// sheet cannot hold, typed or pasted.
#include <QRect>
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
    // Where a message box (a shown window named KORVEL, lower than the main
    // window) shows on the screen; an empty rectangle when none does.
    QRect MessageBoxRect() {
        for (const QString& id : ShownWindows(QStringLiteral("^KORVEL$"))) {
            const QString geometry =
                QString::fromLatin1(Xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id}));
            QRect r;
            for (const QString& line : geometry.split(QLatin1Char('\n'))) {
                const QString value = line.section(QLatin1Char('='), 1);
                if (line.startsWith(QStringLiteral("X="))) r.moveLeft(value.toInt());
                if (line.startsWith(QStringLiteral("Y="))) r.moveTop(value.toInt());
                if (line.startsWith(QStringLiteral("WIDTH="))) r.setWidth(value.toInt());
                if (line.startsWith(QStringLiteral("HEIGHT="))) r.setHeight(value.toInt());
            }
            if (r.height() > 0 && r.height() < 200)
                return r;
        }
        return {};
    }
    bool MessageBoxShown() { return !MessageBoxRect().isEmpty(); }
    // Whether one appears before the deadline.
    bool MessageBoxAppears() { return WaitUntil([&] { return MessageBoxShown(); }); }
    // File > Import of the file as values at the cell typed into the target field.
    void ImportValues(const QString& file, const std::string& target) {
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
        if (!target.empty()) {
            for (int i = 0; i < 4; ++i)
                Press(XK_BackSpace);
            Type(target);
        }
        PressWith(XK_Alt_L, 'o');
    }
    // wide.prn in the program directory, after the start given: lines 1 to n
    // of the ten numbers n0 to n9.
    QString WideLines(int n, const QByteArray& start = {}) {
        const QString file = home + QStringLiteral("/wide.prn");
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(start);
        for (int i = 1; i <= n; ++i) {
            QStringList fields;
            for (int k = 0; k < 10; ++k)
                fields << QString::number(i * 10 + k);
            f.write((fields.join(QLatin1Char(' ')) + QLatin1Char('\n')).toLatin1());
        }
        return file;
    }
    // One message box, closed with Enter, and no other after it: the main
    // window has the keyboard again.
    void OneMessageThenTheSheet() {
        ASSERT_TRUE(MessageBoxAppears()) << "no message";
        Press(XK_Return);
        ASSERT_TRUE(FocusMainWindow()) << FocusedWindowName();
        EXPECT_FALSE(MessageBoxShown()) << "a second message";
    }
    // The cursor to the cell, the row's cells from it selected (more cells to
    // its right), copied; what the clipboard then reads once it is want.
    QByteArray CopyFrom(const std::string& cell, int more, const QByteArray& want) {
        Press(XK_F5);
        Answer(cell);
        for (int i = 0; i < more; ++i)
            PressWith(XK_Shift_L, XK_Right);
        PressWithCtrl('c');
        return ClipboardTextBecomes(want);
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
    ImportValues(file, ""); // the target is the selection, A1
    if (HasFatalFailure())
        return;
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

// File > Import as values at IQ1 of 1,000 lines of ten numbers, after a
// byte-order mark: the fields past column IV are left out with one message
// for all the lines, and the first field is the number 10.
TEST_F(ClipboardE2E, ImportOfWideLinesCutsThemAtIVWithOneMessage) {
    if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "no xclip or xdotool (scripts/setup installs them)";
    StartProgram(QStringLiteral("krvwide"));
    if (HasFatalFailure() || IsSkipped())
        return;
    const QString file = WideLines(1000, "\xEF\xBB\xBF");
    ImportValues(file, "iq1");
    if (HasFatalFailure())
        return;
    OneMessageThenTheSheet();
    if (HasFatalFailure())
        return;
    EXPECT_EQ(CopyFrom("iq1", 5, "10\t11\t12\t13\t14\t15\r\n"), QByteArray("10\t11\t12\t13\t14\t15\r\n"));
    EXPECT_EQ(CopyFrom("iq1000", 5, "10000\t10001\t10002\t10003\t10004\t10005\r\n"),
              QByteArray("10000\t10001\t10002\t10003\t10004\t10005\r\n"));
}

// The same import at IQ1 with the pane showing IQ..IV: its cells are on the
// screen while the message box over them is, not only once it closes.
TEST_F(ClipboardE2E, ImportCutAtIVShowsItsCellsBeforeItsMessage) {
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "no xdotool (scripts/setup installs it)";
    StartProgram(QStringLiteral("krvshown"));
    if (HasFatalFailure() || IsSkipped())
        return;
    const QString file = WideLines(200);
    // The cursor to IV1 scrolls the pane to the sheet's last columns.
    Press(XK_F5);
    Answer("iv1");
    ASSERT_TRUE(Settle());
    const QImage before = Grab(0, 0, ScreenWidth, ScreenHeight);
    // IQ..IV: the six columns left of the cursor's right edge, in the rows
    // below it. The cursor is the cell filled with its colour: long runs of
    // it, which no icon has.
    QRect cursor;
    for (int y = 0; y < before.height(); ++y)
        for (int xx = 0, run = 0; xx < before.width(); ++xx) {
            run = (before.pixel(xx, y) & 0xFFFFFFu) == CellCursorColour ? run + 1 : 0;
            if (run >= 30)
                cursor |= QRect(xx - run + 1, y, run, 1);
        }
    ASSERT_FALSE(cursor.isEmpty()) << "no cell cursor";
    const QRect cells = QRect(cursor.right() + 1 - 6 * cursor.width(), cursor.bottom() + 1, 6 * cursor.width(),
                              20 * cursor.height()) & before.rect();
    ImportValues(file, "iq1");
    if (HasFatalFailure())
        return;
    QRect box;
    ASSERT_TRUE(WaitUntil([&] { return !(box = MessageBoxRect()).isEmpty(); })) << "no message";
    ASSERT_TRUE(Settle());
    // Numbers in IQ..IV down the pane: hundreds of pixels of text beside the box.
    const QImage during = Grab(0, 0, ScreenWidth, ScreenHeight);
    int painted = 0;
    for (int y = cells.top(); y <= cells.bottom(); ++y)
        for (int xx = cells.left(); xx <= cells.right(); ++xx)
            painted += !box.contains(xx, y) && during.pixel(xx, y) != before.pixel(xx, y);
    EXPECT_GT(painted, 500) << painted << " pixels of the imported cells show beside the message";
    Press(XK_Return);
    ASSERT_TRUE(FocusMainWindow()) << FocusedWindowName();
}

// A paste of 10,000 one-number lines (after a byte-order mark) at A1: rows
// 1 to 8192 take the first lines, and one message says the rest was left out.
TEST_F(ClipboardE2E, PasteOfTooManyLinesFillsTheSheetAndSaysSo) {
    if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "no xclip or xdotool (scripts/setup installs them)";
    StartProgram(QStringLiteral("krvlong"));
    if (HasFatalFailure() || IsSkipped())
        return;
    QByteArray text("\xEF\xBB\xBF");
    for (int i = 1; i <= 10000; ++i)
        text += QByteArray::number(i) + '\n';
    PutOnClipboard(text);
    ASSERT_TRUE(WaitUntil([&] { return ClipboardAs("text/plain").size() == text.size(); }));
    PressWithCtrl('v');
    OneMessageThenTheSheet();
    if (HasFatalFailure())
        return;
    EXPECT_EQ(CopyFrom("a1", 0, "1\r\n"), QByteArray("1\r\n"));
    EXPECT_EQ(CopyFrom("a8192", 0, "8192\r\n"), QByteArray("8192\r\n"));
}

// Omega, typed on the sheet and into the edit line as another keyboard
// types it (xdotool sends its keysym): the program does not take it, so the
// cell holds only what was typed around it, and nothing is said.
TEST_F(ClipboardE2E, ACharacterTheSheetCannotHoldIsNotTakenWhenTyped) {
    if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "no xclip or xdotool (scripts/setup installs them)";
    StartProgram(QStringLiteral("krvomega"));
    if (HasFatalFailure() || IsSkipped())
        return;
    const auto typeOmega = [this] {
        Xdotool({QStringLiteral("type"), QStringLiteral(u"\u03a9")});
        ASSERT_TRUE(Settle());
    };
    typeOmega();
    // Nothing started an entry: Enter leaves A1 empty.
    Press(XK_Return);
    EXPECT_EQ(CopyFrom("a1", 0, "\r\n"), QByteArray("\r\n"));
    Type("ab");
    typeOmega();
    Type("c");
    Press(XK_Return);
    EXPECT_EQ(CopyFrom("a1", 0, "abc\r\n"), QByteArray("abc\r\n"));
    EXPECT_FALSE(MessageBoxShown());
}

// Text from another program with characters the sheet cannot hold, pasted
// on the sheet and into the edit line: "?" in their place, and a message
// that counts them.
TEST_F(ClipboardE2E, APasteOfCharactersTheSheetCannotHoldSaysHowMany) {
    if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "no xclip or xdotool (scripts/setup installs them)";
    StartProgram(QStringLiteral("krvpi"));
    if (HasFatalFailure() || IsSkipped())
        return;
    const QByteArray cells = QStringLiteral(u"\u03a9\t1\n\u03c0r\u00b2\n").toUtf8();
    PutOnClipboard(cells);
    ASSERT_EQ(ClipboardTextBecomes(cells), cells);
    PressWithCtrl('v');
    OneMessageThenTheSheet();
    if (HasFatalFailure())
        return;
    EXPECT_EQ(CopyFrom("a1", 1, "?\t1\r\n"), QByteArray("?\t1\r\n"));
    EXPECT_EQ(CopyFrom("a2", 0, "?r\xC2\xB2\r\n"), QByteArray("?r\xC2\xB2\r\n"));

    const QByteArray formula = QStringLiteral(u"2\u03c0r \u2248 6").toUtf8();
    PutOnClipboard(formula);
    ASSERT_EQ(ClipboardTextBecomes(formula), formula);
    Press(XK_F5);
    Answer("a3");
    Type("'");
    PressWithCtrl('v');
    OneMessageThenTheSheet();
    if (HasFatalFailure())
        return;
    Press(XK_Return);
    EXPECT_EQ(CopyFrom("a3", 0, "2?r ? 6\r\n"), QByteArray("2?r ? 6\r\n"));
}

} // namespace
