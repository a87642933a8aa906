// Keystroke playback: the events a text becomes, keys typed into the edit
// line and the grid as a person types them, keys into a modal dialog opened
// by an earlier key, and keys appended to a playback still running.
#include <QDialog>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "app/file_commands.h"
#include "macros/key_playback.h"
#include "platform/vkeys.h"
#include "tests/macros/macro_fixture.h"
#include "tests/app/run_row.h"

namespace krv {
namespace {

// These tests follow a text from its key events to its effect on the program. The first ones look
// only at the event list that KeysToEvents builds; the others send text through SendKeys, a macro,
// the toolbar or a Ctrl letter and read the edit line, cells, menus or a dialog afterwards. Keys
// are played while the event loop turns, so a test calls Settle before it looks at the result. An
// entry without a closing "~" stays open in the edit line, and the next text continues it.
class PlaybackTest : public MacroFixture {};

// message and virtual key of each event.
std::vector<std::pair<uint32_t, int>> Events(const std::string& text) {
    std::vector<TEventMsg> list;
    KeysToEvents(text, list);
    std::vector<std::pair<uint32_t, int>> out;
    for (const TEventMsg& m : list) out.emplace_back(m.message, int(m.paramL & 0xFF));
    // The low byte is the virtual key. The scan code above it is dropped, so 0x1E41 for the key A
    // compares as 0x41.
    return out;
}

TEST_F(PlaybackTest, TextsBecomeKeyDownsAndUps) {
    using E = std::vector<std::pair<uint32_t, int>>;
    EXPECT_EQ(Events("A~"), (E{{WM_KEYDOWN, VK_SHIFT},
                               {WM_KEYDOWN, 'A'},
                               {WM_SYSKEYUP, 'A'},
                               {WM_SYSKEYUP, VK_SHIFT},
                               {WM_KEYDOWN, VK_RETURN},
                               {WM_SYSKEYUP, VK_RETURN}}));
    EXPECT_EQ(Events("\t\002"), (E{{WM_KEYDOWN, 146}, {WM_SYSKEYUP, 146}, {WM_KEYDOWN, 147}, {WM_SYSKEYUP, 147}}));
    EXPECT_EQ(Events("\012"), (E{{WM_SYSKEYDOWN, VK_MENU}, {WM_SYSKEYUP, VK_MENU}}));
    // The length is given because the text starts with a zero character, which would otherwise end
    // it at once and leave the other two codes untested.
    EXPECT_EQ(Events(std::string("\0\024\377", 3)), E{});
    EXPECT_EQ(Events("\xE9"), (E{{WM_CHAR, 0xE9}}));
    // Scan codes ride in the second byte.
    std::vector<TEventMsg> list;
    KeysToEvents("a", list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].paramL, 'A' + 256u * 0x1E);
}

TEST_F(PlaybackTest, EveryControlCodeOfTheLanguagePlaysItsKey) {
    const std::pair<char, int> keys[] = {
        {2, 147},        {3, VK_F1 + 8}, {4, VK_RIGHT},   {5, VK_F1 + 1}, {6, VK_F1 + 4}, {7, VK_HOME},
        {8, VK_BACK},    {9, 146},       {10, VK_MENU},   {11, VK_LEFT},  {13, VK_RETURN}, {14, VK_PRIOR},
        {15, VK_END},    {16, VK_DOWN},  {17, VK_NEXT},   {18, VK_INSERT}, {19, VK_DELETE}, {24, VK_F1 + 3},
        {25, VK_UP},     {26, VK_F1 + 5}, {27, VK_ESCAPE}, {28, VK_F1},   {29, VK_F1 + 9}, {'~', VK_RETURN},
    };
    for (const auto& [c, vk] : keys) {
        // The size is asserted before e[0] is read, since a code without a key gives an empty
        // list.
        const auto e = Events(std::string(1, c));
        ASSERT_EQ(e.size(), 2u) << int(c);
        EXPECT_EQ(e[0].second, vk) << int(c);
    }
}

TEST_F(PlaybackTest, AnEmptyTextPlaysNothing) {
    EXPECT_FALSE(SendKeys(""));
    EXPECT_FALSE(KeyQueueBusy());
}

TEST_F(PlaybackTest, PlayedKeysEnterLabelsNumbersAndFormulas) {
    // Enter leaves the cell pointer where it is, so each {DOWN} is needed to reach the next cell.
    // {EDIT} reopens +A2*2, {BS} takes off the last 2 and the 3 replaces it: 12.5*3 is 37.5.
    RunMacroString("Hello World~{DOWN}12.5~{DOWN}+A2*2~{EDIT}{BS}3~");
    Settle();
    EXPECT_EQ(Contents("A1"), "'Hello World");
    EXPECT_EQ(Num("A2"), 12.5);
    EXPECT_EQ(Contents("A3"), "+A2*3");
    EXPECT_EQ(Num("A3"), 37.5);
    EXPECT_TRUE(Empty("A4"));
    EXPECT_TRUE(errors.empty());
}

TEST_F(PlaybackTest, KeysGoToTheEditLineWhileAnEntryIsOpen) {
    // No Enter follows, so the entry is still open for the next text to continue.
    RunMacroString("ab");
    Settle();
    EXPECT_EQ(EditLine(), "ab");
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(form->Edit1));
    // The c completes abc and "~" enters it. {EDIT} then starts at the end, {LT} steps before the
    // c, {BS} removes the b and X takes its place: aXc.
    RunMacroString("c~{EDIT}{LT}{BS}X~");
    Settle();
    EXPECT_EQ(Contents("A1"), "'aXc");
    // An arrow ends a new entry and moves on.
    RunMacroString("{HOME}new{RIGHT}");
    Settle();
    EXPECT_EQ(Contents("A1"), "'new");
    EXPECT_EQ(form->Panel3->Caption().toStdString().substr(0, 2), "B1");
}

TEST_F(PlaybackTest, PointingKeysBuildAReference) {
    Put("B1", "4");
    GotoCell(0, 0);
    // After "+" the formula still needs an operand, so {RIGHT} points at B1 instead of ending the
    // entry as it does after a plain label.
    RunMacroString("+{RIGHT}*3~");
    Settle();
    EXPECT_EQ(Contents("A1"), "+B1*3");
    EXPECT_EQ(Num("A1"), 12);
}

// A key that opens a modal dialog: the keys after it are typed into the dialog.
TEST_F(PlaybackTest, KeysAfterAModalDialogOpensTypeIntoTheDialog) {
    std::string typed;
    class Opener : public QObject {
    public:
        std::string* out = nullptr;
        bool eventFilter(QObject*, QEvent* e) override {
            // The filter sits on the whole application and keeps seeing events while the dialog's
            // own loop runs; the flag stops a further F6 from opening a second dialog inside the
            // first.
            if (e->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(e)->key() != Qt::Key_F6 || open) return false;
            open = true;
            QDialog dlg(Form1);
            auto* edit = new QLineEdit(&dlg);
            (new QVBoxLayout(&dlg))->addWidget(edit);
            QObject::connect(edit, &QLineEdit::returnPressed, &dlg, &QDialog::accept);
            dlg.setModal(true);
            // exec() runs a nested event loop, so this filter call does not return until the
            // dialog closes. The remaining keys must therefore be played from inside that loop.
            // The text is read while dlg, which owns the edit, still exists.
            if (dlg.exec() == QDialog::Accepted) *out = edit->text().toStdString();
            open = false;
            return true;
        }
        bool open = false;
    } opener;
    opener.out = &typed;
    qApp->installEventFilter(&opener);
    // {WINDOW} becomes code 26, which plays F6. The "~" presses Enter in the line edit and so
    // accepts the dialog.
    RunMacroString("{WINDOW}dialog text~{LET C1,1}");
    Settle();
    qApp->removeEventFilter(&opener);
    EXPECT_EQ(typed, "dialog text");
    // The macro went on once the dialog had closed.
    EXPECT_EQ(Num("C1"), 1);
}

// Keys sent while an earlier playback still runs follow it; none are lost.
TEST_F(PlaybackTest, ANewPlaybackAppendsToOneStillRunning) {
    TFakeClock clock;
    // False does not mean the keys were refused: abc is in the edit line at the end.
    ASSERT_TRUE(SendKeys("abc") == false);
    // The wait for the first playback runs out after one event.
    QTimer::singleShot(0, [&] { clock.Advance(200); });
    SendKeys("def");
    EXPECT_TRUE(KeyQueueBusy());
    Settle();
    EXPECT_EQ(EditLine(), "abcdef");
}

TEST_F(PlaybackTest, ControlBreakDropsTheKeysNotYetPlayed) {
    // The cell types the alphabet and branches to itself, so only the break can end the run.
    Put("A1", "abcdefghijklmnopqrstuvwxyz{BRANCH A1}");
    int ticks = 0;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        // Comparing with == sends the break once, at the thirtieth tick, to the widget that is
        // then receiving the typed letters.
        if (++ticks == 30) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Pause, Qt::ControlModifier);
    });
    ticker.start();
    Run("A1");
    ticker.stop();
    EXPECT_EQ(MacroRunning, 0);
    EXPECT_FALSE(KeyQueueBusy());
    // Keys that had survived the break would be played by the next Settle and make the text longer
    // than this.
    const size_t shown = EditLine().size();
    Settle();
    EXPECT_EQ(EditLine().size(), shown);
}

// "/" opens the menu bar, a letter a menu, the next letter its item: Save.
TEST_F(PlaybackTest, PlayedKeysDriveTheMenus) {
    const std::string file = dir + "MENUS.WKS";
    // Saving and reopening ties the sheet to a file, so the Save played later writes there and the
    // result can be read back from disk.
    ASSERT_TRUE(SaveActiveSheet(*form, file, false));
    RunRow(*form, "Close1");
    QCoreApplication::processEvents();
    ASSERT_TRUE(OpenWorksheet(*form, file));
    QCoreApplication::processEvents();
    // The "~" closes the entry first; within an open entry the "/" would be typed as text.
    RunMacroString("42~/fs");
    Settle();
    RunRow(*form, "Close1");
    QCoreApplication::processEvents();
    ASSERT_TRUE(OpenWorksheet(*form, file));
    EXPECT_EQ(Num("A1"), 42);
    EXPECT_TRUE(errors.empty());
}

TEST_F(PlaybackTest, TheToolbarRunsItsButtonsMacro) {
    form->tbarmenu1pick("{LET C1,4}");
    Settle();
    EXPECT_EQ(Num("C1"), 4);
    form->tbarmenu1pick(" ");
    form->tbarmenu1->SetItems({"Go|Enter 9|{LET C2,9}"});
    ASSERT_TRUE(form->tbarmenu1->Onpick);
    // The item has three parts divided by "|"; the handler is given the last one, the macro text.
    form->tbarmenu1->Onpick(*form->tbarmenu1, "{LET C2,9}");
    Settle();
    EXPECT_EQ(Num("C2"), 9);
}

TEST_F(PlaybackTest, ControlLetterRunsTheMacroNamedAfterIt) {
    TFakeClock clock;
    Put("B1", "{LET C1,7}");
    // The name is two characters, a backslash and the letter.
    Name("\\A", "B1");
    TGrid* pane = FocusPane();
    QTest::keyPress(pane, Qt::Key_Control, Qt::ControlModifier);
    QTest::keyClick(pane, Qt::Key_A, Qt::ControlModifier);
    QTest::keyRelease(pane, Qt::Key_Control, Qt::NoModifier);
    // The key press alone does not run the macro. It starts after the clock has moved on, and with
    // the fake clock that happens only at the Advance below.
    EXPECT_TRUE(Empty("C1"));
    clock.Advance(60);
    Settle();
    EXPECT_EQ(Num("C1"), 7);
}

} // namespace
} // namespace krv
