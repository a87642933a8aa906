// Macros that wait for keys, ask in an input box, offer menus built from
// cells and make sound; the answers come as played keys and as clicks.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QMediaPlayer>
#include <QTimer>

#include <functional>
#include <sys/stat.h>

#include "app/main_window.h"
#include "controls/list_menu.h"
#include "macros/file_commands.h"
#include "macros/input_box.h"
#include "macros/key_playback.h"
#include "macros/macro_menu.h"
#include "macros/media_player_window.h"
#include "platform/media_player.h"
#include "platform/text.h"
#include "sheetview/worksheet_window_input.h"
#include "tests/macros/macro_fixture.h"
#include "tests/fifo_watchdog.h"
#include "tests/platform/wave_file_sink.h"

namespace krv {
namespace {

// Run does not return until the macro ends, so a test has to arrange the user's part beforehand:
// When() sets a timer that fires inside the event loop the macro waits in. Sound goes to a file
// sink instead of a device, so tests can read back what was played.
class InputCommandsTest : public MacroFixture {
protected:
    void SetUp() override {
        MacroFixture::SetUp();
        // The base SetUp has to come first, because the sink's file lies in the directory it
        // provides.
        sink = std::make_unique<TWaveFileSink>(dir + "played.wav");
        SetSoundSink(sink.get());
    }
    void TearDown() override {
        // A looping sound can outlast its test, so it is stopped while the sink is still attached.
        // The global sink pointer is cleared next, before the fixture destroys the sink it points
        // to. The two settings are global as well and would otherwise leak into the next test.
        StopSound();
        SetSoundSink(nullptr);
        ActiveSettings.labelPrefix = '\'';
        ActiveSettings.protection = 0;
        MacroFixture::TearDown();
    }

    // Once ready() holds, looking at every turn of the event loop while the
    // macro runs, act() is done once. A macro still waiting long after is
    // broken off, so a fault fails the test instead of hanging it.
    void When(std::function<bool()> ready, std::function<void()> act) {
        // The timer has no parent and outlives this call, so it deletes itself on whichever branch
        // ends it. The lambda's own copies are const, which is why the turn counter sits behind a
        // shared pointer.
        auto* timer = new QTimer;
        auto turns = std::make_shared<int>(0);
        QObject::connect(timer, &QTimer::timeout, [=] {
            if (ready()) {
                // Stopping comes before act(), because act() may call When again or let events
                // run, and another tick would then do it twice.
                timer->stop();
                timer->deleteLater();
                act();
            } else if (++*turns > 20000) {
                timer->stop();
                timer->deleteLater();
                // ADD_FAILURE only records the fault and goes on, so the break after it still gets
                // Run to return.
                ADD_FAILURE() << "the macro never got there";
                MacroBreak();
            }
        });
        // An interval of 0 fires at each turn of the loop, so the limit counts turns and not
        // milliseconds.
        timer->start(0);
    }
    // Gives null both when no modal window is up and when the one on top is of another type, so it
    // serves as a ready() condition too.
    template <class T> static T* Modal() { return dynamic_cast<T*>(QApplication::activeModalWidget()); }
    // Keys played once the macro waits for a key.
    void KeysWhenWaiting(const std::string& keys) {
        When([] { return StepPause; }, [keys] { SendKeys(keys); });
    }

    std::unique_ptr<TWaveFileSink> sink;
};

// The key is stored as a label even when it is a digit: 7 with the prefix ^ becomes ^7. Given a
// range such as B1..B4, the key lands in its first cell.
TEST_F(InputCommandsTest, GetPutsThePlayedKeyWithTheDefaultPrefix) {
    const struct {
        const char* macro;
        char prefix;
        const char* key;
        const char* expect;
    } cases[] = {
        {"{GET B1}{LET C1,1}", '\'', "x", "'x"},
        {"{INKEY B1}{LET C1,1}", '^', "7", "^7"},
        {"{GET B1..B4}{LET C1,1}", '"', "Q", "\"Q"},
    };
    for (const auto& c : cases) {
        ActiveSettings.labelPrefix = c.prefix;
        Put("A1", c.macro);
        KeysWhenWaiting(c.key);
        Run("A1");
        EXPECT_EQ(Contents("B1"), c.expect) << c.macro;
        EXPECT_EQ(Num("C1"), 1) << c.macro;
        // The key went nowhere else.
        EXPECT_EQ(Mode(), "READY") << c.macro;
        // A flag left set would make the next KeysWhenWaiting send its key at the first turn,
        // before the macro has asked for it.
        EXPECT_FALSE(StepPause);
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(InputCommandsTest, QuestionMarkWaitsForAKeyAndThrowsItAway) {
    Put("A1", "{?}{LET C1,1}");
    bool waited = false;
    When([] { return StepPause; }, [&] {
        // Read while the macro is held: C1 still at 0 shows that the LET after {?} has not run
        // yet.
        waited = Num("C1") == 0;
        SendKeys("q");
    });
    Run("A1");
    EXPECT_TRUE(waited);
    EXPECT_EQ(Num("C1"), 1);
    EXPECT_EQ(Mode(), "READY");
}

TEST_F(InputCommandsTest, BreakDuringAKeyWaitStopsTheMacroAndFreesTheKeys) {
    Put("A1", "{GET B1}{LET C1,1}");
    // The break comes from inside the wait itself. Run must still return, with the key's cell and
    // the rest of the macro left undone.
    When([] { return StepPause; }, [] { MacroBreak(); });
    Run("A1");
    EXPECT_EQ(MacroRunning, 0);
    EXPECT_FALSE(StepPause);
    EXPECT_TRUE(Empty("B1"));
    EXPECT_TRUE(Empty("C1"));
    // The next key is the sheet's again.
    Type("5");
    EXPECT_EQ(EditLine(), "5");
}

TEST_F(InputCommandsTest, InputBoxAnswersGoIntoTheTargetCell) {
    Put("A9", "'Your name?");
    enum Close { Enter, Click, Esc };
    // The value commands keep what reads as a number or formula and fall back to a label, so "x y"
    // becomes 'x y, while the label commands turn even 123 into '123. Esc closes the box but still
    // hands over the typed text, as Bob shows. A prompt that is a number, 1+1, leaves the caption
    // empty.
    const struct {
        const char* macro;
        const char* answer;
        Close close;
        const char* caption;
        const char* cell;
        const char* contents;
    } cases[] = {
        {"{INVALUE \"Price\",B2}", "12.5", Enter, "Price", "B2", "12.5"},
        {"{GETNUMBER Ask,B3}", "+1+2", Click, "Ask", "B3", "+1+2"},
        {"{INLABEL \"Name\",B4}", "123", Enter, "Name", "B4", "'123"},
        {"{GETLABEL +A9,B5}", "Bob", Esc, "Your name?", "B5", "'Bob"},
        {"{INVALUE 1+1,B6}", "x y", Click, "", "B6", "'x y"},
        // An empty answer is an empty text.
        {"{INVALUE \"Empty\",B7}", "", Enter, "Empty", "B7", "'"},
    };
    // B7 is filled first, so that an empty answer is seen to replace the old contents and not
    // merely to leave the cell alone.
    Put("B7", "5");
    for (const auto& c : cases) {
        Put("A1", std::string(c.macro) + "{LET C1,C1+1}");
        std::string caption, inside;
        When([] { return Modal<TLbinput>() != nullptr; }, [&] {
            TLbinput* box = Modal<TLbinput>();
            caption = FromQString(box->windowTitle());
            // The question stands in the box too: no title bar is needed to read it.
            inside = box->Prompt->isVisibleTo(box) ? FromQString(box->Prompt->text()) : "";
            const std::string answer = c.answer;
            SendKeys(answer + (c.close == Enter ? "~" : c.close == Esc ? "\x1b" : ""));
            // Played keys are worked off by the event loop after SendKeys returns. The click
            // therefore waits until the queue is empty and the edit line holds the whole answer;
            // an earlier click would close the box on part of it.
            if (c.close == Click)
                When([box, answer] { return !KeyQueueBusy() && box->Edit1->text() == ToQString(answer); },
                     [box] { QTest::mouseClick(box->Button1, Qt::LeftButton); });
        });
        Run("A1");
        EXPECT_EQ(caption, c.caption) << c.macro;
        EXPECT_EQ(inside, c.caption) << c.macro;
        EXPECT_EQ(Contents(c.cell), c.contents) << c.macro;
    }
    EXPECT_EQ(Num("B2"), 12.5);
    EXPECT_EQ(Num("B3"), 3);
    // One for each of the six cases: the macro went on after every box.
    EXPECT_EQ(Num("C1"), 6);
    EXPECT_TRUE(errors.empty());
}

TEST_F(InputCommandsTest, BadTargetsStopTheMacroBeforeAnythingIsAsked) {
    for (const char* macro :
         {"{GET NOSUCH}", "{INKEY 12}", "{INVALUE \"p\",NOSUCH}", "{INLABEL \"p\",A0}", "{MENUJUMP NOSUCH}"}) {
        errors.clear();
        Put("A1", std::string(macro) + "{LET C1,1}");
        bool asked = false;
        // When() would report a wait that never comes as a failure, yet here that is the wanted
        // result. This timer only notes a wait or a box and breaks the macro so the test cannot
        // hang; being local, it ends with its case.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!StepPause && !QApplication::activeModalWidget()) return;
            asked = true;
            MacroBreak();
        });
        watch.start(0);
        Run("A1");
        EXPECT_FALSE(asked) << macro;
        ASSERT_EQ(errors.size(), 1u) << macro;
        // The cell named is A1, where the macro stands, and not the bad target.
        EXPECT_EQ(errors[0], "Error:\rSyntax Error:A1") << macro;
        EXPECT_TRUE(Empty("C1")) << macro;
    }
}

TEST_F(InputCommandsTest, AnAnswerForAProtectedCellStopsTheMacro) {
    Put("A1", "{INVALUE \"Price\",B2}{LET C1,1}");
    // Protection goes on only after the macro has been put into its cell; TearDown takes it off
    // again.
    ActiveSettings.protection = 1;
    When([] { return Modal<TLbinput>() != nullptr; }, [] { SendKeys("4~"); });
    Run("A1");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Error:Protected Cell");
    EXPECT_TRUE(Empty("B2"));
    EXPECT_TRUE(Empty("C1"));
}

// Lays out a menu at A10: choices in row 10, hints in row 11, macros in row 12. C11 stays empty to
// give a choice without a hint, and D11, right of the last hint, holds the title.
class MacroMenuTest : public InputCommandsTest {
protected:
    void SetUp() override {
        InputCommandsTest::SetUp();
        Put("A10", "Open");
        Put("B10", "Save");
        Put("C10", "&Quit");
        Put("A11", "'Open a file");
        Put("B11", "'Save it");
        Put("D11", "'Main");
        // Each macro writes its column's number to Z1, so A12 gives 1 and D12 gives 4. D12 lies
        // one column past the last choice and is the one Esc runs.
        for (const char* cell : {"A12", "B12", "C12", "D12"})
            Put(cell, std::string("{LET Z1,") + char('1' + (cell[0] - 'A')) + "}");
        // Z2 would be set only if the rest of this cell ran after the menu.
        Put("A1", "{MENUJUMP A10}{LET Z2,1}");
    }
};

TEST_F(MacroMenuTest, EachChoiceRunsTheMacroTwoRowsBelowIt) {
    const struct {
        const char* how;
        std::string keys; // empty: a click on the row
        int clickRow;
        int expect;
    } cases[] = {
        {"Enter on the first row", "~", 0, 1},
        {"Down, Enter", "\x10~", 0, 2},
        {"Up wraps to the last row", "\x19~", 0, 3},
        {"accelerator letter", "q", 0, 3},
        {"Esc", "\x1b", 0, 4},
        {"click", "", 1, 2},
    };
    for (const auto& c : cases) {
        bool mainDisabled = false;
        std::vector<std::string> items, hints;
        std::string title;
        When([] { return Modal<TMmenu>() != nullptr; }, [&] {
            TMmenu* menu = Modal<TMmenu>();
            // The state is copied while the menu is up, since the menu is gone and the main window
            // enabled again once Run returns.
            mainDisabled = !form->isEnabled();
            items = menu->ttabmenu1->Items();
            hints = menu->ttabmenu1->Hints;
            title = FromQString(qobject_cast<QLabel*>(menu->Title)->text());
            if (!c.keys.empty()) {
                SendKeys(c.keys);
                return;
            }
            // Rows count from 0, so row 1 is Save. The click goes to the middle of its box, in the
            // list's own coordinates.
            const TRect r = menu->ttabmenu1->RowBox(c.clickRow);
            QTest::mouseClick(menu->ttabmenu1, Qt::LeftButton, Qt::NoModifier,
                              QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
        });
        Run("A1");
        EXPECT_EQ(Num("Z1"), c.expect) << c.how;
        EXPECT_TRUE(mainDisabled) << c.how;
        EXPECT_EQ(items, (std::vector<std::string>{"Open", "Save", "&Quit"})) << c.how;
        // A hint gets a star and two spaces in front, but an empty one stays empty. The & of Quit
        // is kept in the items, where it marks the accelerator letter.
        EXPECT_EQ(hints, (std::vector<std::string>{"*  Open a file", "*  Save it", ""})) << c.how;
        EXPECT_EQ(title, "*  Main") << c.how;
        // The rest of the menu's cell is not run; the main window and its pane are back.
        EXPECT_TRUE(Empty("Z2")) << c.how;
        EXPECT_TRUE(form->isEnabled()) << c.how;
        EXPECT_NE(FocusPane(), nullptr) << c.how;
    }
    EXPECT_TRUE(errors.empty());
}

// A valid address with nothing in it is no error and the macro carries on in its own cell, unlike
// an unknown name such as NOSUCH, which stops it.
TEST_F(MacroMenuTest, AMenuCellThatIsNotThereIsPassedOver) {
    Put("A1", "{MENUJUMP A30}{LET Z2,1}");
    Run("A1");
    EXPECT_EQ(Num("Z2"), 1);
    EXPECT_TRUE(Empty("Z1"));
    EXPECT_TRUE(errors.empty());
}

TEST_F(MacroMenuTest, RowsComeFromTheFilledCellsOfTheMenuRow) {
    // Twenty cells are filled but columns 0 to 14 are used, so the title is taken from column 15
    // of the next row. In row 50 the gap at column 3 ends the menu before column 4 is reached, and
    // the title cell at column 3 of row 51 is empty.
    for (int k = 0; k < 20; ++k) PutCellText("'R" + std::to_string(k + 1), 40, k);
    PutCellText("'Fifteen", 41, 15);
    PutCellText("^Centred", 50, 0);
    PutCellText("12", 50, 1);
    PutCellText("+@UPPER(\"ab\")", 50, 2);
    PutCellText("'after a gap", 50, 4);
    PutCellText("14", 51, 1);
    const struct {
        int row;
        std::vector<std::string> items;
        std::vector<std::string> hints;
        std::string title;
    } cases[] = {
        // At most 15 rows; the title is the cell right of the last hint.
        {40, {"R1", "R2", "R3", "R4", "R5", "R6", "R7", "R8", "R9", "R10", "R11", "R12", "R13", "R14", "R15"},
         std::vector<std::string>(15), "*  Fifteen"},
        // A label loses its prefix, a text formula its first character; a missing cell ends the row.
        {50, {"Centred", "12", "UPPER(\"ab\")"}, {"", "*  4", ""}, ""},
    };
    for (const auto& c : cases) {
        // Called directly, without a macro or a window, so only the reading of the cells is
        // tested.
        const TMacroMenuRows m = MacroMenuFromCells(c.row, 0);
        EXPECT_EQ(m.items, c.items) << c.row;
        EXPECT_EQ(m.hints, c.hints) << c.row;
        EXPECT_EQ(m.title, c.title) << c.row;
    }
}

TEST_F(InputCommandsTest, ToneSoundsForItsTimeAtItsFrequency) {
    Put("Y1", "1000");
    Put("Y2", "50");
    const struct {
        const char* macro;
        int frequency, ms;
    } cases[] = {{"{TONE 440,200}", 440, 200}, {"{TONE Y1,Y2}", 1000, 50}, {"{TONE 2*Y1,Y2*2}", 2000, 100}};
    for (const auto& c : cases) {
        Put("A1", std::string(c.macro) + "{LET C1,C1+1}");
        Run("A1");
        const TPcmSound played = sink->Played();
        EXPECT_EQ(played.samples.size(), size_t(c.ms) * ToneRate / 1000) << c.macro;
        // The tolerance is one cycle over the length of the tone: 5 Hz for 200 ms, 20 Hz for 50
        // ms.
        EXPECT_NEAR(Frequency(played), c.frequency, 1000.0 / c.ms) << c.macro;
    }
    EXPECT_EQ(sink->plays, 3);
    // Nothing to hear: nothing played, and the macro goes on.
    Put("A1", "{TONE 0,100}{TONE 440,0}{LET C1,C1+1}");
    Run("A1");
    EXPECT_EQ(sink->plays, 3);
    // Three from the cases above and one from this macro, whose two silent tones did not stop it.
    EXPECT_EQ(Num("C1"), 4);
    EXPECT_TRUE(errors.empty());
}

TEST_F(InputCommandsTest, PlayWavePlaysWaitsLoopsAndStops) {
    // Five samples, all different, so that a lost, swapped or repeated one shows up in the
    // comparison.
    const TPcmSound ding{22050, 1, {100, -100, 200, -200, 300}};
    WriteBytes(dir + "ding.wav", Wave16(ding));
    Put("Y1", "'" + dir + "ding.wav");
    const std::string quoted = "\"" + dir + "ding.wav\"";
    // Mode 3 has to be the last case, because its loop is still sounding when the checks below the
    // table look at it.
    const struct {
        std::string macro;
        bool playingAfter;
    } cases[] = {
        {"{PLAYWAVE " + quoted + ",1}", false},
        {"{PLAYWAVE " + quoted + ",2}", false},
        {"{PLAYWAVE Y1,1+1}", false},
        // A relative name starts at the macro's directory.
        {"{CHDIR \"" + dir + "\"}{PLAYWAVE \"ding.wav\",2}", false},
        {"{PLAYWAVE +Y1,3}", true},
    };
    int plays = 0;
    for (const auto& c : cases) {
        Put("A1", c.macro + "{LET C1,C1+1}");
        Run("A1");
        // A loop counts as a single play, however often it goes round.
        EXPECT_EQ(sink->plays, ++plays) << c.macro;
        EXPECT_EQ(SoundPlaying(), c.playingAfter) << c.macro;
        const TPcmSound played = sink->Played();
        EXPECT_EQ(played.rate, 22050) << c.macro;
        if (!c.playingAfter) {
            EXPECT_EQ(played.samples, ding.samples) << c.macro;
        }
    }
    // The loop goes on until a mode outside 1..4 stops it.
    MacroDirectory.clear();
    // More than ten samples means the loop has begun a third round. Sample 5 is the first of the
    // second round and must equal the first of the sound, 100.
    ASSERT_GT(sink->Played().samples.size(), 2 * ding.samples.size());
    EXPECT_EQ(sink->Played().samples[5], ding.samples[0]);
    Put("A1", "{PLAYWAVE \"\",0}{LET C1,C1+1}");
    Run("A1");
    EXPECT_FALSE(SoundPlaying());
    EXPECT_EQ(sink->stops, 1);
    EXPECT_EQ(Num("C1"), 6);
    EXPECT_TRUE(errors.empty());
}

TEST_F(InputCommandsTest, AWaveFileThatCannotBePlayedNeverHoldsUpTheMacro) {
    ASSERT_EQ(::mkdir((dir + "folder.wav").c_str(), 0700), 0);
    // Opening a FIFO for reading normally blocks until somebody writes, so a player that simply
    // opened the file would hang here.
    ASSERT_EQ(::mkfifo((dir + "fifo.wav").c_str(), 0600), 0);
    WriteFile("text.wav", "no sound here");
    int n = 0;
    for (const char* name : {"missing.wav", "folder.wav", "fifo.wav", "text.wav"}) {
        for (int mode : {1, 2, 3}) {
            Put("A1", "{PLAYWAVE \"" + dir + name + "\"," + std::to_string(mode) + "}{LET C1,C1+1}");
            Run("A1");
            // The count goes up for each of the twelve pairs of file and mode, which shows that
            // every macro ran on past its PLAYWAVE.
            EXPECT_EQ(Num("C1"), ++n) << name << " " << mode;
        }
    }
    EXPECT_EQ(sink->plays, 0);
    EXPECT_EQ(BeepCount(), 0);
    EXPECT_TRUE(errors.empty());
}

TEST_F(InputCommandsTest, MediaModeNeverWaitsOnAFileThatIsNoRegularFile) {
    test::TFifoWatchdog fifo(dir + "film.fifo");
    ASSERT_EQ(::mkdir((dir + "folder.mp4").c_str(), 0700), 0);
    int n = 0;
    // Each would trap a careless reader in its own way: the FIFO has no data to give, the folder
    // is not a file, and /dev/zero has no end.
    for (const std::string& name : {fifo.Path(), dir + "folder.mp4", std::string("/dev/zero")}) {
        Put("A1", "{PLAYWAVE \"" + name + "\",4}{LET C1,C1+1}");
        Run("A1");
        EXPECT_EQ(Num("C1"), ++n) << name;
        ASSERT_NE(MediaPlayerWindow(), nullptr);
        EXPECT_EQ(MediaPlayerWindow()->Label2->text(), ToQString(name));
        // The window still comes up and shows the name, but the player is given no source to open.
        EXPECT_TRUE(MediaPlayerWindow()->MediaPlayer1->Player()->source().isEmpty()) << name;
    }
    EXPECT_FALSE(fifo.Fired()) << "the media player waited on the FIFO";
    EXPECT_TRUE(errors.empty());
}

TEST_F(InputCommandsTest, MediaModeShowsThePlayerWindowAndGoesOn) {
    Put("Y1", "'" + dir + "film.mp4");
    Put("A1", "{PLAYWAVE Y1,4}{LET C1,C1+1}");
    Run("A1");
    TForm3* player = MediaPlayerWindow();
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(player->isVisible());
    // A modal window would keep the user from the sheet; this one stays open beside it while the
    // macro goes on.
    EXPECT_FALSE(player->isModal());
    EXPECT_EQ(player->windowTitle(), "MEDIA PLAYER");
    EXPECT_EQ(player->Label1->text(), "Current File:");
    EXPECT_EQ(player->Label2->text(), ToQString(dir + "film.mp4"));
    // No film.mp4 is ever created, so this checks what the window is told and not any playback.
    EXPECT_EQ(player->MediaPlayer1->FileName, dir + "film.mp4");
    EXPECT_EQ(Num("C1"), 1);
    // The window is kept and used again.
    Put("A1", "{PLAYWAVE \"" + dir + "song.ogg\",4}{LET C1,C1+1}");
    Run("A1");
    // The same pointer means the second call changed the file in the existing window instead of
    // building another.
    EXPECT_EQ(MediaPlayerWindow(), player);
    EXPECT_EQ(player->Label2->text(), ToQString(dir + "song.ogg"));
    EXPECT_EQ(Num("C1"), 2);
    // Mode 4 goes through the media player and leaves the wave sink untouched.
    EXPECT_EQ(sink->plays, 0);
    EXPECT_TRUE(errors.empty());
}

} // namespace
} // namespace krv
