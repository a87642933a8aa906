// The macro toolbar: lines, hints, picks, scrolling, the glyph strip and
// the Define Button dialog.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include "control_fixture.h"
#include "controls/edges.h"
#include "controls/macro_button_dialog.h"
#include "controls/macro_toolbar.h"
#include "controls/safe_file.h"
#include "tests/fifo_watchdog.h"
#include "tests/file_size_limit.h"
#include "tests/unprivileged.h"

namespace krv {
namespace {

using test::FileSizeLimit;

// Exercises the macro toolbar from the text of its lines up to the files it leaves on disk. The
// fixture builds a bar whose glyph strip lives in a temporary folder and collects picked macros in
// picks; calling Make again builds a new bar that reads the strip file as it then stands. Tests
// call UpdateAll before aiming at buttons, since painting fills in the lines of the shown buttons.
// The define dialog runs through the RunDefineDialog callback, which edits the fields and returns
// the result in place of a user. The later tests turn to saving: failures must keep the old file,
// and successes must leave no temporary file behind.
class MacroToolbar : public ControlTest {
protected:
    MacroToolbar() {
        // A static member, so the value outlives this bar and holds for those built later.
        tbarmenu::ExplodeDelay = 0;
        // Nothing exists at this path yet, so the first bar starts with plain button faces.
        strip = dir.filePath("MACROS.BTN").toStdString();
        Make();
    }
    // The bar goes while picks, which its callback fills, is still alive.
    ~MacroToolbar() override { delete bar; }
    void Make() {
        // Null on the first call thanks to the member's initializer. A rebuilt bar starts without
        // the old one's items, so tests must set them again.
        delete bar;
        bar = new tbarmenu(&window, strip);
        bar->SetBarheight(24);
        // 324 pixels high: twelve buttons of 24 take 288, and the rest goes to the arrow zones
        // above and below.
        bar->resize(24, 13 * 24 + 12);
        bar->Onpick = [this](tbarmenu&, const std::string& m) { picks.push_back(m); };
    }
    // An empty result can also mean that the file could not be opened.
    QByteArray ReadStrip() const {
        QFile f(QString::fromStdString(strip));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Allows for scrolling and aims 10 pixels below the button's top. With a margin of 18 and
    // nothing scrolled, button 1 gives 18 + 24 + 10 = 52.
    int ButtonY(int i) { return bar->Margin() + (i - bar->FirstVisible()) * 24 + 10; }
    void Click(int y, Qt::MouseButton b = Qt::LeftButton) {
        QTest::mousePress(bar, b, {}, QPoint(10, y));
        QTest::mouseRelease(bar, b, {}, QPoint(10, y));
    }
    QTemporaryDir dir;
    std::string strip;
    tbarmenu* bar = nullptr;
    std::vector<std::string> picks;
};

TEST(ToolbarLines, FieldsSplitAtTheBars) {
    // The two splitters differ when fields are missing. With one bar the toolbar uses the second
    // part as both hint and macro, while the dialog leaves the hint empty; with none the toolbar
    // runs the whole line, while the dialog shows it as the name only. Bars after the second
    // belong to the macro. A lone blank is an undefined button, but a leading blank in a longer
    // line is kept.
    struct Case {
        const char* line;
        const char* name;
        const char* hint;
        const char* macro;
        const char* dialogName;
        const char* dialogHint;
        const char* dialogMacro;
    } cases[] = {
        {"Su|Sum of column|{CALC}", "Su", "Sum of column", "{CALC}", "Su", "Sum of column", "{CALC}"},
        {"Go|{GOTO}A1~", "Go", "{GOTO}A1~", "{GOTO}A1~", "Go", "", "{GOTO}A1~"},
        {"{BEEP}", "{BEEP}", "", "{BEEP}", "{BEEP}", "", ""},
        {"A|B|C|D", "A", "B", "C|D", "A", "B", "C|D"},
        {" ", " ", "", " ", "", "", ""}, // no definition: nothing to edit
        {" x|Hint|{BEEP}", " x", "Hint", "{BEEP}", " x", "Hint", "{BEEP}"},
    };
    for (const Case& c : cases) {
        const TToolbarItem t = SplitToolbarItem(c.line), d = SplitForDialog(c.line);
        EXPECT_EQ(t.Name, c.name) << c.line;
        EXPECT_EQ(t.Hint, c.hint) << c.line;
        EXPECT_EQ(t.Macro, c.macro) << c.line;
        EXPECT_EQ(d.Name, c.dialogName) << c.line;
        EXPECT_EQ(d.Hint, c.dialogHint) << c.line;
        EXPECT_EQ(d.Macro, c.dialogMacro) << c.line;
    }
}

TEST(ToolbarLines, DefinitionsThatWouldShiftOrLoseFieldsAreRefused) {
    // The joined line may hold 255 characters including its two bars: 2 + 1 + 3 + 1 + 248 = 255
    // passes, and one more is refused. A bar is allowed in the macro because it is the last field,
    // so it cannot shift the others.
    struct Case {
        TToolbarItem item;
        bool ok;
    } cases[] = {
        {{"Su", "Sum", "{CALC}"}, true},
        {{"S|u", "Sum", "{CALC}"}, false},
        {{"Su", "Sum|of", "{CALC}"}, false},
        {{"Su", "Sum", "{A}|{B}"}, true},
        {{"Su", "Sum", std::string(248, 'x')}, true},
        {{"Su", "Sum", std::string(249, 'x')}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckToolbarDefinition(c.item).empty(), c.ok) << c.item.Name << "|" << c.item.Hint;
    EXPECT_NE(CheckToolbarDefinition({"A|", "", ""}).find("\"|\""), std::string::npos);
}

TEST_F(MacroToolbar, PicksTheMacroAndShowsHints) {
    Show();
    bar->SetItems({"Su|Sum of column|{CALC}", "Go|{GOTO}A1~", "{BEEP}"});
    TCustomControl::UpdateAll(bar);
    Click(ButtonY(0));
    Click(ButtonY(1));
    Click(ButtonY(2));
    EXPECT_EQ(picks, (std::vector<std::string>{"{CALC}", "{GOTO}A1~", "{BEEP}"}));
    EXPECT_EQ(bar->HintAt(ButtonY(0)), QStringLiteral("Sum of column"));
    EXPECT_EQ(bar->HintAt(ButtonY(1)), QStringLiteral("{GOTO}A1~"));
    // A line without bars still picks its macro, but its hint field is empty, so the default text
    // appears.
    EXPECT_EQ(bar->HintAt(ButtonY(2)), QStringLiteral("Unassigned Macro"));
    EXPECT_EQ(bar->HintAt(ButtonY(9)), QStringLiteral("Unassigned Macro"));
    // y = 2 lies in the top arrow zone, where there is no button.
    EXPECT_EQ(bar->HintAt(2), QStringLiteral("Unassigned Macro"));
    // Released off the pressed button: nothing.
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(10, ButtonY(0)));
    QTest::mouseMove(bar, QPoint(10, ButtonY(3)));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(10, ButtonY(3)));
    EXPECT_EQ(picks.size(), 3u);
    // The mouse must be let go even when the release picks nothing.
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

TEST_F(MacroToolbar, PaintingGivesEveryShownButtonALine) {
    bar->SetItems({"Su|Sum|{CALC}"});
    TCustomControl::UpdateAll(bar);
    EXPECT_EQ(bar->VisibleCount(), 12);
    ASSERT_EQ(bar->Items().size(), 12u);
    // Painting pads the list with " ", the undefined line, up to the last shown button.
    EXPECT_EQ(bar->Items()[11], " ");
}

TEST_F(MacroToolbar, GeometryOfZonesAndButtons) {
    Show();
    // Height 324: H = 325, V = 12, spare 37, top zone 18.
    bar->resize(24, 324);
    TCustomControl::UpdateAll(bar);
    EXPECT_EQ(bar->VisibleCount(), 12);
    // 325 - 12 * 24 = 37, and half of that rounded down is 18.
    EXPECT_EQ(bar->Margin(), 18);
    EXPECT_EQ(bar->HitTest(17), -1);
    EXPECT_EQ(bar->HitTest(18), 0);
    // The buttons cover y = 18 to 305. -1 stands for the zone above them and -2 for the one below.
    EXPECT_EQ(bar->HitTest(18 + 12 * 24), -2);
    // Raised button frame, glyph face inside, arrows in the zones.
    const TRect b = bar->ButtonBox(0);
    EXPECT_EQ(Pixel(bar, b.left, b.top + 5), clWhite);
    EXPECT_EQ(Pixel(bar, b.right - 1, b.top + 5), clBlack);
    EXPECT_EQ(Pixel(bar, 0, 100), clBlack);
    EXPECT_EQ(Pixel(bar, 11, 9), clBlack); // the up arrow's body
}

TEST_F(MacroToolbar, ArrowZonesScrollWithRepeatAndStopAtTheEnds) {
    Show();
    TCustomControl::UpdateAll(bar);
    // 321 here, well inside the bottom zone, which starts at 306.
    const int bottom = bar->height() - 3;
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(10, bottom));
    EXPECT_EQ(bar->FirstVisible(), 1);
    // The press scrolls once immediately, the first repeat comes after 400 ms and the following
    // ones every 100 ms.
    clock.Advance(400);
    EXPECT_EQ(bar->FirstVisible(), 2);
    clock.Advance(100 * 100);
    // Integer division by 22, not by the button height of 24: 324 / 22 = 14, so the limit is 38.
    // The 10 seconds above allow about 100 steps, more than enough to reach it.
    const int limit = 52 - bar->height() / 22;
    EXPECT_EQ(bar->FirstVisible(), limit);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(10, bottom));
    clock.Advance(1000);
    EXPECT_EQ(bar->FirstVisible(), limit);
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(10, 2));
    clock.Advance(400 + 100 * 100);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(10, 2));
    EXPECT_EQ(bar->FirstVisible(), 0);
    // Presses in the arrow zones only scroll; they must not run a macro.
    EXPECT_TRUE(picks.empty());
}

TEST_F(MacroToolbar, DefineButtonWritesTheLineAndTheGlyph) {
    bar->SetItems({"Su|Sum|{CALC}"});
    TCustomControl::UpdateAll(bar);
    QImage red(10, 6, QImage::Format_RGB32);
    red.fill(Qt::red);
    bar->RunDefineDialog = [&](TBardlg& d) {
        EXPECT_EQ(d.Edit1->text(), QStringLiteral("Su"));
        EXPECT_EQ(d.Edit2->text(), QStringLiteral("Sum"));
        EXPECT_EQ(d.Memo1->toPlainText(), QStringLiteral("{CALC}"));
        d.Edit1->setText(QStringLiteral("Go"));
        d.Edit2->setText(QStringLiteral("Goto A1"));
        // The line break is dropped when the fields are joined, so a macro may be wrapped in the
        // dialog yet stays on one toolbar line.
        d.Memo1->setPlainText(QStringLiteral("{GOTO}\nA1~"));
        d.SetGlyph(red);
        d.OkClick();
        return d.result();
    };
    Click(ButtonY(0), Qt::RightButton);
    EXPECT_EQ(bar->Items()[0], "Go|Goto A1|{GOTO}A1~");
    // The 10 x 6 picture is centred in cell 0: offsets 5 and 7.
    const QImage& s = bar->Strip();
    EXPECT_EQ(FromQRgb(s.pixel(5, 7)), clRed);
    // The picture covers x = 5 to 14 and y = 7 to 12. This is its last pixel, and the two points
    // below lie just outside it.
    EXPECT_EQ(FromQRgb(s.pixel(14, 12)), clRed);
    EXPECT_EQ(FromQRgb(s.pixel(4, 7)), clBtnFace);
    EXPECT_EQ(FromQRgb(s.pixel(15, 13)), clBtnFace);
    EXPECT_TRUE(picks.empty());
}

TEST_F(MacroToolbar, DialogRefusesBarsAndOverlongMacrosWithAMessage) {
    bar->SetItems({"Su|Sum|{CALC}"});
    TCustomControl::UpdateAll(bar);
    std::vector<QString> messages;
    bar->RunDefineDialog = [&](TBardlg& d) {
        d.Edit1->setText(QStringLiteral("A|B"));
        d.OkClick();
        messages.push_back(d.Message->text());
        d.Edit1->setText(QStringLiteral("AB"));
        d.Memo1->setPlainText(QString(300, QLatin1Char('x')));
        d.OkClick();
        messages.push_back(d.Message->text());
        // Still 0, because a refused OK leaves the dialog open with its message.
        EXPECT_EQ(d.result(), 0);
        // Ends the dialog without accepting it, so the bar must keep the old line.
        return 2;
    };
    Click(ButtonY(0), Qt::RightButton);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("\"|\"")));
    EXPECT_TRUE(messages[1].contains(QStringLiteral("255")));
    EXPECT_EQ(bar->Items()[0], "Su|Sum|{CALC}");
}

TEST_F(MacroToolbar, ButtonsPastTheStripShowTheirCaptionAndKeepTheStrip) {
    // The strip is 1000 pixels high with 20 to a cell, so only buttons 0 to 49 have a glyph there.
    std::vector<std::string> items(60, " ");
    items[50] = "Zz|Fiftieth|{BEEP}";
    bar->SetItems(items);
    // A QImage copy keeps its pixels when the bar later draws on its own, so the comparison below
    // can notice a change.
    const QImage before = bar->Strip();
    bar->RunDefineDialog = [&](TBardlg& d) {
        EXPECT_EQ(d.Edit1->text(), QString());
        d.SetGlyph(QImage(20, 20, QImage::Format_RGB32));
        d.OkClick();
        return d.result();
    };
    bar->DefineButton(55);
    // Three empty fields joined by their two bars; the line is stored even though the glyph has no
    // cell to go to.
    EXPECT_EQ(bar->Items()[55], "||");
    EXPECT_EQ(bar->Strip(), before);
    EXPECT_EQ(bar->Strip().size(), QSize(20, 1000));
}

TEST_F(MacroToolbar, StripIsSavedWholeAndReadBackStretched) {
    // No file: plain faces.
    EXPECT_EQ(FromQRgb(bar->Strip().pixel(10, 500)), clBtnFace);
    EXPECT_TRUE(bar->StripLoadError().empty());
    // A strip of the wrong size is stretched onto the whole strip.
    QImage half(10, 500, QImage::Format_RGB32);
    half.fill(Qt::blue);
    ASSERT_TRUE(half.save(QString::fromStdString(strip), "BMP"));
    Make();
    // The last pixel of the strip turns blue only if the picture was stretched both ways.
    EXPECT_EQ(FromQRgb(bar->Strip().pixel(19, 999)), clBlue);
    std::string error;
    ASSERT_TRUE(bar->SaveGlyphStrip(error)) << error;
    QImage back(QString::fromStdString(strip));
    EXPECT_EQ(back.size(), QSize(20, 1000));
    // A damaged file reads as plain faces, with the reason kept.
    {
        // The inner block closes the file, so its bytes are on disk before Make reads it.
        QFile f(QString::fromStdString(strip));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The length is given because the data holds a zero byte, at which a plain string write
        // would stop.
        f.write("BM\x10\x00garbage", 11);
    }
    Make();
    EXPECT_EQ(FromQRgb(bar->Strip().pixel(10, 10)), clBtnFace);
    EXPECT_FALSE(bar->StripLoadError().empty());
}

TEST_F(MacroToolbar, GlyphsNamingAFifoOrADeviceAreRefusedAtOnce) {
    // The strip next to the program and a glyph the user picks in the dialog.
    test::TFifoWatchdog fifo(strip);
    Make();
    EXPECT_EQ(FromQRgb(bar->Strip().pixel(10, 10)), clBtnFace);
    EXPECT_EQ(bar->StripLoadError(), "Cannot read the button glyphs in " + strip + ": it is not a readable regular file");
    TBardlg d(&window);
    const QImage before = d.Glyph();
    // /dev/zero can be opened but never ends, and a folder is no file at all; both get the same
    // refusal as the FIFO, and the dialog's glyph stays as it was.
    for (const QString& path : {QString::fromStdString(fifo.Path()), QStringLiteral("/dev/zero"), dir.path()}) {
        EXPECT_FALSE(d.LoadGlyphFile(path)) << path.toStdString();
        EXPECT_EQ(d.Message->text(), QStringLiteral("Cannot read %1: it is not a readable regular file").arg(path));
        EXPECT_EQ(d.Glyph(), before);
    }
    EXPECT_FALSE(fifo.Fired()) << "the toolbar waited on the FIFO";
}

TEST_F(MacroToolbar, SavingIntoAnUnwritableFolderFailsWithAMessageAndKeepsTheOldFile) {
    std::string error;
    // A folder that does not exist, or a file where the folder should be.
    tbarmenu lost(nullptr, dir.filePath("missing/MACROS.BTN").toStdString());
    EXPECT_FALSE(lost.SaveGlyphStrip(error));
    EXPECT_NE(error.find("missing/MACROS.BTN"), std::string::npos);
    // Creates the file that the next case uses as if it were a folder, and that the later failures
    // must preserve.
    ASSERT_TRUE(bar->SaveGlyphStrip(error));
    tbarmenu underFile(nullptr, strip + "/MACROS.BTN");
    EXPECT_FALSE(underFile.SaveGlyphStrip(error));
    // A read-only file in a folder without write permission, and a disk that
    // fills up on the way, keep the old file whole.
    const QByteArray before = ReadStrip();
    // Both ways of writing have to be closed: the locked folder stops a new file beside the
    // target, and this mode stops writing into the old one.
    ASSERT_EQ(::chmod(strip.c_str(), 0444), 0);
    {
        test::NoNewFilesIn locked(dir.path().toStdString());
        EXPECT_FALSE(bar->SaveGlyphStrip(error));
    }
    // Writable again, so that the next failure comes from the size limit alone.
    ASSERT_EQ(::chmod(strip.c_str(), 0644), 0);
    EXPECT_EQ(error, "Cannot write " + strip + ": Permission denied; the old file was kept");
    // Comparing inside EXPECT_TRUE keeps the strip's bytes out of the failure text.
    EXPECT_TRUE(ReadStrip() == before) << "the old file was changed";
    {
        // The strip has 20 * 1000 pixels and needs far more than 1000 bytes, so the write fails
        // part way.
        FileSizeLimit full(1000);
        EXPECT_FALSE(bar->SaveGlyphStrip(error));
    }
    EXPECT_NE(error.find("MACROS.BTN"), std::string::npos) << error;
    EXPECT_TRUE(ReadStrip() == before) << "the old file was changed";
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("MACROS.BTN")}) << "a temporary file was left";
}

// Both files of the toolbar are written beside their targets by the one
// writer of such files: what a write killed at its close or rename left is
// removed by the next write, and a write leaves no file of another name.
TEST_F(MacroToolbar, SavesRemoveWhatAKilledSaveLeftAndLeaveOnlyTheirFiles) {
    const std::string mac = dir.filePath("KRV.MAC").toStdString();
    const QByteArray lines = "Su|Sum of column|{CALC}\r\n";
    // Pairs a target path with the call that saves it, so both writers pass through the same
    // checks.
    struct Writer {
        std::string path;
        std::function<bool(std::string&)> save;
    };
    const Writer writers[] = {
        {mac, [&](std::string& error) { return WriteFileWhole(mac, lines, error); }},
        {strip, [&](std::string& error) { return bar->SaveGlyphStrip(error); }},
    };
    for (const Writer& w : writers) {
        // Leftovers carry the target's name plus ".~" and a number; the number may have more than
        // one digit.
        for (const char* left : {".~0", ".~1", ".~12"}) {
            QFile f(QString::fromStdString(w.path + left));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("a whole file no one holds");
        }
        std::string error;
        EXPECT_TRUE(w.save(error)) << error;
        EXPECT_TRUE(error.empty()) << error;
    }
    // Hidden and system entries are listed too, so a leftover cannot escape the check. QDir sorts
    // by name, which fixes the expected order.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              (QStringList{QStringLiteral("KRV.MAC"), QStringLiteral("MACROS.BTN")}));
    QFile f(QString::fromStdString(mac));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Read without text mode, so the CR LF ending must have been kept byte for byte.
    EXPECT_EQ(f.readAll(), lines);
}

// Where the program's folder takes no new file but the files are writable,
// both are written in place, at exit, without a word.
TEST_F(MacroToolbar, InAFolderThatTakesNoNewFileTheFilesAreWrittenInPlace) {
    const std::string mac = dir.filePath("KRV.MAC").toStdString();
    std::string error;
    ASSERT_TRUE(bar->SaveGlyphStrip(error)) << error;
    // The bytes a good save gives, kept to compare with the in-place write later.
    const QByteArray glyphs = ReadStrip();
    for (const std::string& path : {mac, strip}) {
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 41 bytes against 7 for the new macro line, so writing in place must also cut off the old
        // tail.
        f.write("an old version, longer than the new lines");
        f.close();
        // The files are open to writing by everyone, so only the folder stands in the way of a
        // save.
        ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    }
    {
        test::NoNewFilesIn locked(dir.path().toStdString());
        EXPECT_TRUE(WriteFileWhole(mac, "A|B|C\r\n", error)) << error;
        EXPECT_TRUE(bar->SaveGlyphStrip(error)) << error;
        // Falling back to writing in place counts as plain success and leaves no message.
        EXPECT_TRUE(error.empty()) << error;
    }
    QFile f(QString::fromStdString(mac));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "A|B|C\r\n");
    EXPECT_TRUE(ReadStrip() == glyphs) << "the strip was not written";
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              (QStringList{QStringLiteral("KRV.MAC"), QStringLiteral("MACROS.BTN")}));
}

} // namespace
} // namespace krv
