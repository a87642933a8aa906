// The worksheet window's keys and mouse with a recording main window: the
// function keys, F4's "$" cycle, F6, F8, Enter and Esc of the range prompt,
// Ctrl+letter macros, the Ctrl shortcuts, typing, a macro waiting for a key,
// and the right button.
#include <QApplication>
#include <QMdiArea>
#include <QTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/functions/engine_start.h"
#include "engine/files/settings_file.h"
#include "engine/store/cell_store.h"
#include "engine/store/range_names.h"
#include "engine/sheet/cell_entry.h"
#include "platform/beep.h"
#include "sheetview/range_prompt.h"
#include "sheetview/sheet_host.h"
#include "sheetview/worksheet_window.h"
#include "sheetview/worksheet_window_input.h"

namespace krv {
namespace {

// Every request as a word, in order.
struct RecordingFrame : TSheetEntryPort, TSheetCommandPort {
    // Both ports write into this one log, so it also shows the order of requests across the two
    // interfaces.
    std::vector<std::string> log;
    // These are answers the window asks for before it acts. Tests set them to put it into POINT
    // mode or to switch the edit line off.
    bool pointing = false, endMode = false, editLine = true;
    void Note(const std::string& s) { log.push_back(s); }

    bool IsPointing() override { return pointing; }
    void CancelPoint() override { Note("cancel-point"); }
    void AcceptPrompt() override { Note("accept"); }
    void CancelPrompt() override { Note("cancel-prompt"); }
    void FocusPromptAnswer() override { Note("answer"); }
    bool EditLineEnabled() override { return editLine; }
    void SetPend() override { Note("pend"); }
    void EditEnter(bool f2) override { Note(f2 ? "edit-f2" : "edit"); }
    void FocusEditLine(bool caretAtEnd) override { Note(caretAtEnd ? "focus-end" : "focus"); }

    void MacroBreak() override { Note("break"); }
    void SetMacroStepMode() override { Note("step"); }
    void UpdateLockPanels(int vk) override { Note("lock " + std::to_string(vk)); }
    bool InEndMode() override { return endMode; }
    // Kept as state and not logged, so the End key tests read the flag and their logs stay free of
    // it.
    void SetEndMode(bool on) override { endMode = on; }
    void RangeNamePrompt(bool gotoCell) override { Note(gotoCell ? "goto-prompt" : "macro-prompt"); }
    void LinksPrompt() override { Note("links"); }
    void ShowHelp() override { Note("help"); }
    void RecalcAllWindows() override { Note("recalc"); }
    void ShowGraphWindow(int flags, int interval) override {
        Note("graph " + std::to_string(flags) + " " + std::to_string(interval));
    }
    void NextWindow() override { Note("next"); }
    void SetStyleAtCursor(int bit) override { Note("style " + std::to_string(bit)); }
    void ClipCutCopy(bool cut) override { Note(cut ? "cut" : "copy"); }
    void ClipPaste() override { Note("paste"); }
    void EraseSelection() override { Note("erase"); }
    void Undo() override { Note("undo"); }
    void SlashMenu() override { Note("slash"); }
    void PopupAtCursor() override { Note("popup"); }
    void ShowProperties() override { Note("properties"); }
    void StartMacroTimer(int row, int col) override {
        Note("macro " + std::to_string(row) + "," + std::to_string(col));
    }
};

std::string Joined(const std::vector<std::string>& v) {
    // An empty log gives an empty string, so an expected "" in the tables below means that no
    // request was made.
    std::string s;
    for (const std::string& w : v) s += (s.empty() ? "" : "|") + w;
    return s;
}

// Creates a real worksheet window in an MDI area, with the recorder in place of the main window.
// Much of the state involved is global, so SetUp puts it into a known condition and TearDown
// undoes it for the next test.
class WorksheetKeys : public ::testing::Test {
protected:
    void SetUp() override {
        // The defaults, the pool and the engine are set up before the host is installed and the
        // window created, since a new worksheet needs them in place.
        InitDefaults();
        InitPool();
        InitEngine();
        SetEngineHost(&host);
        SetSheetEntry(&frame);
        SetSheetCommands(&frame);
        MdiMax = 0;
        CloseAllMode = 2;
        WinCtrl = 1;
        PointAbsFlags = 0;
        StepPause = false;
        WaitKeyChar = 0;
        BeepOnMove = false;
        area.resize(800, 600);
        area.show();
        form = TForm2::CreateNamed(&area, "KEYS.WKS");
        ASSERT_NE(form, nullptr);
        // Lets the events from showing the area and creating the window run now. The beep count is
        // cleared after that, so it holds just what a test causes.
        QApplication::processEvents();
        ResetBeeps();
    }
    void TearDown() override {
        area.closeAllSubWindows();
        // Qt carries out deleteLater through DeferredDelete events. Sending them here destroys the
        // closed windows while the ports, the documents and the pool still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CloseAllMode = 0;
        RangePromptActive = false;
        StepPause = false;
        BeepOnMove = false;
        PendingCtrlMacro.clear();
        // The globals point at members of this fixture, which are about to be destroyed, so they
        // are cleared first.
        SetSheetEntry(nullptr);
        SetSheetCommands(nullptr);
        SetEngineHost(nullptr);
        FreeAllSheetDocs();
        ClosePool();
    }
    // The key as the window's preview sees it: true when it was taken.
    bool Down(int vk, TShiftState shift = 0) {
        // The handler takes the key by reference and sets it to 0 when it has used it. A nonzero
        // key afterwards means it passes on to whatever would handle it next.
        int key = vk;
        form->FormKeyDown(key, shift);
        return key == 0;
    }
    bool Up(int vk) {
        int key = vk;
        form->FormKeyUp(key, 0);
        return key == 0;
    }
    char Press(char ch) {
        // The character is also passed by reference; 0 on return means the pane has nothing left
        // to handle.
        form->Grid1keypress(form->Grid1, ch);
        return ch;
    }
    bool PaneKey(int vk, TShiftState shift = 0) {
        // Calls the pane's own handler directly and so skips the window's preview that Down goes
        // through. Ctrl shortcuts and Delete are tested at this level.
        int key = vk;
        form->Grid1keydown(form->Grid1, key, shift);
        return key == 0;
    }
    static void Select(int col1, int row1, int col2, int row2) {
        // Ranges are given column first, while GotoCell and MoveTo take the row first. The cell of
        // GotoCell(5, 3) is therefore the range {3, 5, 3, 5}.
        SetGridSelection(TRangeRec{int16_t(col1), int16_t(row1), int16_t(col2), int16_t(row2)});
    }

    TSheetHost host;
    RecordingFrame frame;
    QMdiArea area;
    TForm2* form = nullptr;
};

TEST_F(WorksheetKeys, FunctionKeysReachTheirCommands) {
    // Function key codes are consecutive, so VK_F1 + n is F(n + 1). The field taken tells whether
    // the window used the key up: the lock keys are reported to the main window and still passed
    // on.
    struct Case {
        int vk;
        TShiftState shift;
        const char* log;
        bool taken;
        int beeps;
    } cases[] = {
        {VK_F1, 0, "help", true, 1},
        {VK_F1 + 2, 0, "macro-prompt", true, 0},           // F3
        {VK_F1 + 2, ssShift, "step|macro-prompt", true, 0}, // Shift+F3 single-steps the macro
        {VK_F1 + 2, ssCtrl, "macro-prompt", true, 0},
        {VK_F1 + 4, 0, "goto-prompt", true, 0},             // F5
        {VK_F1 + 4, ssShift, "", false, 0},                  // only F3 and F6 take shifts
        {VK_F1 + 6, 0, "next", true, 0},                     // F7
        {VK_F1 + 8, 0, "recalc", true, 0},                   // F9
        {VK_F1 + 8, ssCtrl, "", false, 0},
        {VK_F1 + 10, 0, "links", true, 0},                   // F11
        {VK_F1 + 11, 0, "graph 0 0", true, 0},               // F12
        {VK_F1 + 9, 0, "", false, 0},                        // F10 is the platform's
        {VK_CANCEL, 0, "break", true, 0},
        {VK_CAPITAL, 0, "lock 20", false, 0},
        {VK_SCROLL, 0, "lock 145", false, 0},
    };
    for (const Case& c : cases) {
        frame.log.clear();
        ResetBeeps();
        EXPECT_EQ(Down(c.vk, c.shift), c.taken) << c.vk << " " << c.shift;
        EXPECT_EQ(Joined(frame.log), c.log) << c.vk << " " << c.shift;
        EXPECT_EQ(BeepCount(BeepRefused), c.beeps) << c.vk << " " << c.shift;
    }
}

TEST_F(WorksheetKeys, KeysTypedOnAPaneReachTheWindowFirst) {
    // Sends real Qt key events to the pane where the other tests call the handlers, which shows
    // that the window's preview is wired in ahead of the pane.
    QTest::keyClick(form->Grid1, Qt::Key_F9);
    QTest::keyClick(form->Grid1, Qt::Key_F12);
    EXPECT_EQ(Joined(frame.log), "recalc|graph 0 0");
}

TEST_F(WorksheetKeys, F4StepsTheDollarFlagsOfTheReferenceOrOfTheSecondCorner) {
    // Each corner has two bits, the first corner the low pair. F4 counts a pair down and wraps
    // from 0 to 3. For a range, 9 is 8 + 1: the upper pair goes from 2 to 1 and the lower stays 1,
    // which gives 4 + 1 = 5. From 1 the upper pair wraps to 3, giving 12 + 1 = 13.
    struct Case {
        int before;
        bool range;
        int after;
    } cases[] = {
        {0, false, 3}, {3, false, 2}, {2, false, 1}, {1, false, 0},
        // With a range only the second corner's bits move; the first's stay.
        {0, true, 12}, {12, true, 8}, {9, true, 5}, {5, true, 1}, {1, true, 13},
    };
    for (const Case& c : cases) {
        GotoCell(2, 2);
        // Two things make a range for F4: the pane is extending, and the selection spans more than
        // one cell.
        if (c.range) {
            form->Grid1->SetExtending(true);
            form->Grid1->SetSelection(TRangeRec{1, 1, 2, 2});
        }
        PointAbsFlags = c.before;
        ResetBeeps();
        EXPECT_TRUE(Down(VK_F1 + 3));
        EXPECT_EQ(PointAbsFlags, c.after) << c.before << (c.range ? " range" : "");
        EXPECT_EQ(BeepCount(BeepRefused), 1);
    }
    // A single cell while extending is still one reference.
    GotoCell(2, 2);
    form->Grid1->SetExtending(true);
    PointAbsFlags = 0;
    Down(VK_F1 + 3);
    // A range would have given 12 here; 3 shows that the low pair was stepped, as for a plain
    // reference.
    EXPECT_EQ(PointAbsFlags, 3);
}

TEST_F(WorksheetKeys, F6OnAnUnsplitWindowFlipsBetweenTwoViews) {
    // A view consists of the cursor, the top row and the selection. The second one starts at the
    // top left cell, and each F6 stores the view it leaves, so the move to row 7, column 8 is
    // found again at the third press.
    TGrid* g = form->Grid1;
    g->SetToprow(100);
    g->MoveTo(105, 3);
    Select(2, 104, 3, 105);
    // Read back from the grid, so the later comparison is with what the grid really held and not
    // with the arguments passed in.
    const TRangeRec first = g->GetSelection();
    EXPECT_TRUE(Down(VK_F1 + 5));
    EXPECT_EQ(BeepCount(BeepRefused), 1);
    EXPECT_EQ(g->CursorRow(), 0);
    EXPECT_EQ(g->CursorCol(), 0);
    EXPECT_EQ(g->Toprow(), 0);
    g->MoveTo(7, 8);
    Down(VK_F1 + 5);
    EXPECT_EQ(g->CursorRow(), 105);
    EXPECT_EQ(g->CursorCol(), 3);
    EXPECT_EQ(g->Toprow(), 100);
    EXPECT_EQ(g->GetSelection(), first);
    Down(VK_F1 + 5);
    EXPECT_EQ(g->CursorRow(), 7);
    EXPECT_EQ(g->CursorCol(), 8);
    EXPECT_EQ(form->ActivePaneNumber(), 1);
}

TEST_F(WorksheetKeys, F6OnASplitWindowSwitchesPanesAndShiftF6TogglesTheMoveBeep) {
    form->SplitAtColumn(3);
    ASSERT_TRUE(form->IsSplit());
    ASSERT_EQ(form->ActivePaneNumber(), 2); // the split gave the second pane the cursor
    Down(VK_F1 + 5);
    EXPECT_EQ(form->ActivePaneNumber(), 1);
    // Plain F6 changes panes without a sound. Shift+F6 changes panes too, and in addition flips
    // BeepOnMove and beeps once.
    EXPECT_EQ(BeepCount(BeepRefused), 0);
    Down(VK_F1 + 5, ssShift);
    EXPECT_EQ(form->ActivePaneNumber(), 2);
    EXPECT_TRUE(BeepOnMove);
    EXPECT_EQ(BeepCount(BeepRefused), 1);
    Down(VK_F1 + 5, ssShift);
    EXPECT_FALSE(BeepOnMove);
}

TEST_F(WorksheetKeys, F8FreezesTitlesAtTheCursorAndClearsThem) {
    // Row 4 and column 2 become the first ones that scroll, so the rows above and the columns to
    // the left are the titles. The second F8 sets the first row back to 0.
    GotoCell(4, 2);
    EXPECT_TRUE(Down(VK_F1 + 7));
    EXPECT_TRUE(form->Grid1->HasTitles());
    EXPECT_EQ(form->Grid1->FirstRow(), 4);
    EXPECT_EQ(form->Grid1->FirstCol(), 2);
    Down(VK_F1 + 7);
    EXPECT_FALSE(form->Grid1->HasTitles());
    EXPECT_EQ(form->Grid1->FirstRow(), 0);
}

TEST_F(WorksheetKeys, EnterAndEscOfTheRangePrompt) {
    RangePromptActive = true;
    // Any nonzero value will do: Enter has to clear the dollar flags so that they do not carry
    // over to the next reference.
    PointAbsFlags = 7;
    EXPECT_TRUE(Down(VK_RETURN));
    EXPECT_EQ(PointAbsFlags, 0);
    // The block extended from its top-left corner first collapses to the cursor.
    GotoCell(1, 1);
    form->Grid1->SetExtending(true);
    form->Grid1->MoveTo(3, 2);
    // The cursor is at row 3, column 2, the corner opposite the block's start. The first Esc
    // shrinks the block to {2, 3, 2, 3} and keeps the prompt open, and the second one cancels the
    // prompt. Both also ask for a macro break, hence the two "break" entries.
    form->Grid1->SetSelection(TRangeRec{1, 1, 2, 3});
    frame.log.clear();
    EXPECT_TRUE(Down(VK_ESCAPE));
    EXPECT_EQ(form->Grid1->GetSelection(), (TRangeRec{2, 3, 2, 3}));
    EXPECT_TRUE(Down(VK_ESCAPE));
    EXPECT_EQ(Joined(frame.log), "break|break|cancel-prompt");
    // Without a prompt, Enter passes on; Esc in POINT mode ends pointing.
    RangePromptActive = false;
    EXPECT_FALSE(Down(VK_RETURN));
    frame.pointing = true;
    frame.log.clear();
    Down(VK_ESCAPE);
    EXPECT_EQ(Joined(frame.log), "break|cancel-point");
}

TEST_F(WorksheetKeys, CtrlLetterRunsTheBackslashMacroWhenCtrlComesUp) {
    PutCellText("'{BEEP}", 9, 4);
    // The name does not exist yet, and the negated search result is handed on as the place to
    // insert it. The range is column 4, row 9, the cell filled just above.
    InsertRangeName("\\B", TRangeRec{4, 9, 4, 9}, -SearchRangeName("\\B", 1, RangeNameCount), RangeNameCount);
    Down(VK_CONTROL);
    EXPECT_TRUE(form->CtrlHeld());
    // Releasing the letter while Ctrl is held just notes the macro's name. It starts when Ctrl
    // comes up, so the log has to be empty in between. The macro's cell is then reported row
    // first, "9,4".
    EXPECT_TRUE(Up('B'));
    EXPECT_FALSE(form->CtrlHeld());
    EXPECT_EQ(PendingCtrlMacro, "\\B");
    EXPECT_TRUE(frame.log.empty());
    EXPECT_TRUE(Up(VK_CONTROL));
    EXPECT_EQ(Joined(frame.log), "macro 9,4");
    EXPECT_TRUE(PendingCtrlMacro.empty());
    // No range of that name: nothing starts, and a plain release passes on.
    frame.log.clear();
    Down(VK_CONTROL);
    Up('7');
    // This release is taken although no macro started, because a key was released while Ctrl was
    // down. The one at the end, with nothing in between, passes on.
    EXPECT_TRUE(Up(VK_CONTROL));
    EXPECT_TRUE(frame.log.empty());
    EXPECT_FALSE(Up('B'));
    EXPECT_FALSE(Up(VK_CONTROL));
}

TEST_F(WorksheetKeys, ArrowReleasesAreRemembered) {
    LastArrowKey = 0;
    // The release is noted but not used up, so it still reaches other handlers. Other keys leave
    // the remembered arrow alone.
    EXPECT_FALSE(Up(VK_UP));
    EXPECT_EQ(LastArrowKey, VK_UP);
    Up('A');
    EXPECT_EQ(LastArrowKey, VK_UP);
}

TEST_F(WorksheetKeys, CtrlShortcutsFollowWinCtrlAndDeleteErases) {
    // Q stands for a key without a shortcut: it must log nothing and pass on even when the
    // shortcuts are enabled.
    struct Case {
        int vk;
        const char* log;
    } cases[] = {{'B', "style 1"}, {'I', "style 2"}, {'U', "style 4"}, {'C', "copy"},  {'X', "cut"},
                 {'V', "paste"},   {'D', "erase"},   {'Z', "undo"},    {'Q', ""}};
    for (int winCtrl = 1; winCtrl >= 0; --winCtrl) {
        WinCtrl = uint8_t(winCtrl);
        for (const Case& c : cases) {
            frame.log.clear();
            Down(VK_CONTROL);
            const bool taken = PaneKey(c.vk, ssCtrl);
            // Ends the held state so that it does not carry over into the next case.
            Up(VK_CONTROL);
            const std::string want = winCtrl ? c.log : "";
            EXPECT_EQ(Joined(frame.log), want) << char(c.vk) << winCtrl;
            EXPECT_EQ(taken, !want.empty()) << char(c.vk) << winCtrl;
        }
    }
    frame.log.clear();
    // The loop has left WinCtrl at 0, so Delete is seen to erase without the setting. The beep
    // count was not reset in this test, so a total of 1 also shows that the shortcuts made no
    // sound.
    EXPECT_TRUE(PaneKey(VK_DELETE));
    EXPECT_EQ(Joined(frame.log), "erase");
    EXPECT_EQ(BeepCount(BeepRefused), 1);
    EXPECT_FALSE(PaneKey('B'));
    // While pointing the cells belong to the entry: none of them acts.
    WinCtrl = 1;
    frame.pointing = true;
    frame.log.clear();
    for (const Case& c : cases) {
        Down(VK_CONTROL);
        PaneKey(c.vk, ssCtrl);
        Up(VK_CONTROL);
    }
    PaneKey(VK_DELETE);
    EXPECT_EQ(Joined(frame.log), "");
}

TEST_F(WorksheetKeys, TypedCharacters) {
    struct Case {
        char ch;
        bool pointing, prompt, editLine;
        const char* log;
    } cases[] = {
        {'=', false, false, true, "pend|edit|focus"}, // any character starts an entry
        {'.', false, false, true, "pend|edit|focus"}, // "." is typing outside POINT mode
        {'/', false, false, true, "slash"},
        {'/', true, false, true, "pend|edit|focus"},  // while pointing "/" is an operator
        {'\t', false, false, true, ""},
        {27, true, false, true, ""},
        {'\r', false, false, true, ""},                // control characters outside POINT mode
        {'\r', true, false, true, "pend|edit|focus"},
        {'a', false, true, true, "answer"},            // the range prompt takes typing
        {'a', false, false, false, ""},                // edit line off: nothing
    };
    for (const Case& c : cases) {
        frame.log.clear();
        frame.pointing = c.pointing;
        frame.editLine = c.editLine;
        RangePromptActive = c.prompt;
        // The character is used up in each case, also where nothing is logged, so the pane does
        // not go on to handle it by itself.
        EXPECT_EQ(Press(c.ch), 0) << int(c.ch);
        EXPECT_EQ(Joined(frame.log), c.log) << int(c.ch) << c.pointing << c.prompt;
    }
}

TEST_F(WorksheetKeys, DotWhilePointingPinsTheAnchorAtTheCursor) {
    frame.pointing = true;
    GotoCell(5, 3);
    // While pointing, "." fixes the anchor of a range and is not typed into the entry, so nothing
    // is logged. The range begins as the single cell at row 5, column 3.
    Press('.');
    TGrid* g = form->Grid1;
    EXPECT_TRUE(g->Extending());
    EXPECT_TRUE(g->Anchored());
    EXPECT_EQ(g->AnchorRow(), 5);
    EXPECT_EQ(g->AnchorCol(), 3);
    EXPECT_EQ(g->GetSelection(), (TRangeRec{3, 5, 3, 5}));
    EXPECT_TRUE(frame.log.empty());
    // Typing releases the pin.
    Press('+');
    EXPECT_FALSE(g->Anchored());
}

TEST_F(WorksheetKeys, AMacroWaitingForAKeyTakesTheNextCharacter) {
    // Stands for a macro that has stopped to read one key. The next character goes to WaitKeyChar
    // and clears the flag; the one after it is typing again.
    StepPause = true;
    EXPECT_EQ(Press('y'), 0);
    EXPECT_FALSE(StepPause);
    EXPECT_EQ(WaitKeyChar, 'y');
    EXPECT_TRUE(frame.log.empty()); // no entry started
    Press('y');
    EXPECT_EQ(Joined(frame.log), "pend|edit|focus");
}

TEST_F(WorksheetKeys, F2EditsTheCellWithTheCaretAtTheEnd) {
    EXPECT_TRUE(Down(VK_F1 + 1));
    // Unlike typing, F2 sends no "pend", and it asks for the caret at the end.
    EXPECT_EQ(Joined(frame.log), "edit-f2|focus-end");
}

// A cell the edit line may not show (protected) opens no entry on F2, as
// typing on it opens none: no EDIT with greyed menus that Esc cannot leave.
TEST_F(WorksheetKeys, F2OnACellTheEditLineMayNotShowOpensNoEntry) {
    frame.editLine = false;
    // The key is still taken, so F2 does nothing here and does not pass on either.
    EXPECT_TRUE(Down(VK_F1 + 1));
    EXPECT_EQ(Joined(frame.log), "");
}

// End with an arrow moves the cursor, also after a click left the pane
// extending from the clicked cell; with Shift it extends the selection.
TEST_F(WorksheetKeys, EndWithAnArrowMovesTheCursorUnlessShiftIsHeld) {
    TGrid* g = form->Grid1;
    // Row 8191 is where End with Down arrives in the empty column. Without Shift the selection
    // moves along as a single cell; with Shift it runs from row 1 to the cursor.
    struct Case {
        bool click;
        TShiftState shift;
        TRangeRec want;
    } cases[] = {
        {true, 0, {1, 8191, 1, 8191}},
        {false, 0, {1, 8191, 1, 8191}},
        {true, ssShift, {1, 1, 1, 8191}},
        {false, ssShift, {1, 1, 1, 8191}},
    };
    for (const Case& c : cases) {
        GotoCell(1, 1);
        // Uses a real mouse click on the cell panel, since the extending state it leaves behind is
        // what the plain End move has to overcome.
        if (c.click) {
            const TRect r = g->CellRect(1, 1);
            QTest::mouseClick(g->GetCellPanel(), Qt::LeftButton, Qt::NoModifier,
                              QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
        }
        // End just switches end mode on, and the arrow then makes the jump and switches it off
        // again, which the last check of the loop confirms.
        EXPECT_TRUE(Down(VK_END));
        EXPECT_TRUE(Down(VK_DOWN, c.shift));
        EXPECT_EQ(g->CursorRow(), 8191) << c.click << c.shift;
        EXPECT_EQ(g->GetSelection(), c.want) << c.click << c.shift;
        EXPECT_FALSE(frame.endMode);
    }
}

TEST_F(WorksheetKeys, TheRightButton) {
    // Covers columns 1 to 2 and rows 1 to 3, so the first rectangle below lies in the block and
    // the second well away from it.
    Select(1, 1, 2, 3);
    TGrid* g = form->Grid1;
    const TRect inside = g->CellRect(2, 1), outside = g->CellRect(6, 6);
    // Presses and releases at the centre of the cell, through the cell panel, so the event takes
    // the way of a real click.
    const auto press = [&](const TRect& r, Qt::KeyboardModifiers mods) {
        const QPoint at((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        QTest::mousePress(g->GetCellPanel(), Qt::RightButton, mods, at);
        QTest::mouseRelease(g->GetCellPanel(), Qt::RightButton, mods, at);
    };
    // Shift asks for the properties of the selection, so it acts just inside the block, while the
    // plain popup opens in both places. A range prompt or pointing keeps the button from doing
    // anything.
    struct Case {
        TRect at;
        Qt::KeyboardModifiers mods;
        bool pointing, prompt;
        const char* log;
    } cases[] = {
        {inside, Qt::NoModifier, false, false, "popup"},
        {outside, Qt::NoModifier, false, false, "popup"},
        {inside, Qt::ShiftModifier, false, false, "properties"},
        {outside, Qt::ShiftModifier, false, false, ""},
        {inside, Qt::ShiftModifier, false, true, ""}, // not while a range prompt is open
        {inside, Qt::NoModifier, true, false, ""},    // nothing while pointing
    };
    for (const Case& c : cases) {
        frame.log.clear();
        frame.pointing = c.pointing;
        RangePromptActive = c.prompt;
        press(c.at, c.mods);
        EXPECT_EQ(Joined(frame.log), c.log) << c.mods << c.pointing << c.prompt;
    }
    // The right button never moves the cursor.
    EXPECT_EQ(g->GetSelection(), (TRangeRec{1, 1, 2, 3}));
}

} // namespace
} // namespace krv
