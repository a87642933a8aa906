// Typing into cells through the edit line, driven by keys as a person types
// them into the running program: entries, POINT mode with the cursor keys,
// F2, Esc, F9, the red text of an entry that does not compile, the mode
// panel's colours while typing, and the status line's format bar.
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "app/edit_line.h"
#include "app/message_boxes.h"
#include "engine/sheet/cell_entry.h"
#include "engine/store/cell_store.h"
#include "engine/values/value_format.h"
#include "platform/vkeys.h"
#include "sheetview/grid.h"
#include "controls/prompt_line.h"
#include "sheetview/range_prompt.h"
#include "sheetview/worksheet_window.h"
#include "tests/app/entry_fixture.h"

namespace krv {
namespace {

using Entry = EntryFixture;

TEST_F(Entry, CursorKeysPointAtCellsWhileAFormulaEndsInAnOperator) {
    Type("+A1*");
    EXPECT_EQ(EditLine(), "+A1*");
    EXPECT_EQ(Mode(), "VALUE");
    EXPECT_TRUE(form->Editing);
    Key(Qt::Key_Right);
    EXPECT_EQ(EditLine(), "+A1*B1");
    EXPECT_EQ(Mode(), "POINT");
    EXPECT_EQ(form->PnMode->Color(), clSilver);
    EXPECT_EQ(form->PnMode->FontColor(), clBlack);
    int row = -1, col = -1;
    Cursor(row, col);
    EXPECT_EQ(col, 1);
    // Typing goes on after the pointed reference, the cursor back where it began.
    Type("+");
    EXPECT_EQ(EditLine(), "+A1*B1+");
    Cursor(row, col);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(col, 0);
    EXPECT_FALSE(form->Pointing);
    EXPECT_EQ(Mode(), "VALUE");
}

TEST_F(Entry, EnterWhilePointingCommitsTheFormulaWithTheReference) {
    PutCellText("3", 0, 0);
    PutCellText("4", 0, 1);
    GotoCell(0, 2);
    Type("+A1*");
    Key(Qt::Key_Left);
    EXPECT_EQ(EditLine(), "+A1*B1");
    Key(Qt::Key_Return);
    EXPECT_EQ(Value(0, 2), 12);
    EXPECT_EQ(EditLine(), "+A1*B1");
    EXPECT_EQ(Mode(), "READY");
    EXPECT_EQ(form->PnMode->Color(), clNavy);
    EXPECT_EQ(form->PnMode->FontColor(), clWhite);
    EXPECT_FALSE(form->Editing);
    EXPECT_TRUE(ActiveSheet()->Modified());
    EXPECT_EQ(FromQColor(form->Edit1->palette().color(QPalette::Base)), EditIdleColor);
    // The pane has the focus again and the menus are back.
    EXPECT_NE(FocusPane(), nullptr);
    EXPECT_TRUE(form->File1->isEnabled());
}

TEST_F(Entry, AnArrowCommitsAnEntryThatEndsOtherwiseAndMoves) {
    struct Case {
        const char* typed;
        Qt::Key key;
        int row, col;
    } cases[] = {{"ABC", Qt::Key_Down, 1, 0}, {"(2+3)", Qt::Key_Right, 0, 1}, {"17", Qt::Key_Home, 0, 0}};
    for (const Case& c : cases) {
        GotoCell(0, 0);
        Type(c.typed);
        Key(c.key);
        int row = -1, col = -1;
        Cursor(row, col);
        EXPECT_EQ(row, c.row) << c.typed;
        EXPECT_EQ(col, c.col) << c.typed;
        EXPECT_FALSE(form->Pointing) << c.typed;
    }
    EXPECT_EQ(Value(0, 0), 17);
}

TEST_F(Entry, LabelGoesInWithItsPrefix) {
    Type("ABC");
    EXPECT_EQ(Mode(), "LABEL");
    Key(Qt::Key_Down);
    EXPECT_TRUE(IsLabelCell(FindCell(0, 0)));
    std::string s;
    CellStringValue(FindCell(0, 0), s);
    EXPECT_EQ(s, "ABC");
}

TEST_F(Entry, ModePanelFollowsTheFirstCharacter) {
    struct Case {
        const char* typed;
        const char* mode;
        TColor panel, text;
    } cases[] = {{"-5", "VALUE", clAqua, clMaroon}, {".5", "LABEL", clAqua, clNavy}, {"x", "LABEL", clAqua, clNavy},
                 {"@", "VALUE", clAqua, clMaroon},  {"(", "VALUE", clAqua, clMaroon}, {"7", "VALUE", clAqua, clMaroon}};
    for (const Case& c : cases) {
        Type(c.typed);
        EXPECT_EQ(Mode(), c.mode) << c.typed;
        EXPECT_EQ(form->PnMode->Color(), c.panel) << c.typed;
        EXPECT_EQ(form->PnMode->FontColor(), c.text) << c.typed;
        // Esc empties the line ("?"), a second Esc leaves the entry.
        Key(Qt::Key_Escape);
        EXPECT_EQ(Mode(), "?");
        EXPECT_EQ(EditLine(), "");
        Key(Qt::Key_Escape);
        EXPECT_EQ(Mode(), "READY");
        EXPECT_FALSE(form->Editing);
    }
    EXPECT_EQ(FindCell(0, 0), 0u);
}

TEST_F(Entry, F2EditsTheCellWithTheCaretKeys) {
    PutCellText("12", 0, 0);
    form->UpdateStatusAtCursor();
    Key(Qt::Key_F2);
    EXPECT_TRUE(form->EditMode);
    EXPECT_EQ(EditLine(), "12");
    EXPECT_EQ(form->Edit1->cursorPosition(), 2);
    Key(Qt::Key_Left);
    Type("9");
    EXPECT_EQ(EditLine(), "192");
    EXPECT_EQ(Mode(), "EDIT");
    EXPECT_EQ(form->PnMode->Color(), clTeal);
    // Up and Down still commit in F2 mode.
    Key(Qt::Key_Down);
    EXPECT_EQ(Value(0, 0), 192);
    int row = -1, col = -1;
    Cursor(row, col);
    EXPECT_EQ(row, 1);
}

// Typing over the block E1..F3 starts a new entry in the cursor cell (row 3,
// either column); F2 there edits the cursor cell's contents. The block
// collapses to the cursor cell.
TEST_F(Entry, TypingOverABlockStartsANewEntryInTheCursorCell) {
    struct Case {
        int16_t col;  // the cursor's column
        bool f2;      // F2 before typing
        const char* typed;
        const char* shown;
    } cases[] = {{5, false, "zz", "zz"}, {4, false, "total", "total"}, {5, true, "9", "29"}};
    PutCellText("'c", 2, 4);
    PutCellText("2", 2, 5);
    for (const Case& c : cases) {
        SetGridSelection(TRangeRec{int16_t(c.col == 4 ? 5 : 4), 0, c.col, 2});
        form->UpdateStatusAtCursor();
        if (c.f2)
            Key(Qt::Key_F2);
        Type(c.typed);
        EXPECT_EQ(EditLine(), c.shown) << c.col << " " << c.typed;
        EXPECT_EQ(GetGridSelection(), (TRangeRec{c.col, 2, c.col, 2})) << c.col;
        for (int i = 0; i < 3; ++i)
            Key(Qt::Key_Escape);
        EXPECT_FALSE(form->Editing);
    }
}

// Under protection F2 on a cell the edit line may not show opens no entry:
// READY stays, with its menus.
TEST_F(Entry, F2OnAProtectedCellLeavesReady) {
    ActiveSettings.protection = 1;
    form->UpdateStatusAtCursor();
    ASSERT_FALSE(form->Edit1->isEnabled());
    Key(Qt::Key_F2);
    EXPECT_FALSE(form->Editing);
    EXPECT_EQ(Mode(), "READY");
    EXPECT_TRUE(form->Item("Save2")->isEnabled());
    ActiveSettings.protection = 0;
}

// The last sheet closed by the keys of Window > Close All while an entry is
// open, or while it points: the entry goes with it and the program is READY,
// its menus on.
TEST_F(Entry, AnEntryEndsWithTheLastSheet) {
    struct Case {
        const char* typed;
        Qt::Key key;
    } cases[] = {{"", Qt::Key_F2}, {"abc", Qt::Key_unknown}, {"1+", Qt::Key_Right}};
    ConfirmHook = [](const std::string&) { return TSaveAnswer::No; };
    for (const Case& c : cases) {
        PutCellText("5", 0, 0);
        form->UpdateStatusAtCursor();
        Type(c.typed);
        if (c.key != Qt::Key_unknown)
            Key(c.key);
        ASSERT_TRUE(form->Editing || form->Pointing) << c.typed;
        Key(Qt::Key_W, Qt::AltModifier);
        ASSERT_NE(QApplication::activePopupWidget(), nullptr) << c.typed << ": no Window menu";
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_L);
        QCoreApplication::processEvents();
        ASSERT_TRUE(SheetWindows().empty()) << c.typed;
        EXPECT_FALSE(form->Editing) << c.typed;
        EXPECT_FALSE(form->Pointing) << c.typed;
        EXPECT_EQ(Mode(), "READY") << c.typed;
        EXPECT_EQ(EditLine(), "") << c.typed;
        EXPECT_TRUE(form->Item("New")->isEnabled()) << c.typed;
        form->Item("New")->trigger();
        QCoreApplication::processEvents();
        ASSERT_NE(ActiveSheet(), nullptr);
        ActiveSheet()->ActivePane()->FocusGrid();
    }
    ConfirmHook = nullptr;
}

TEST_F(Entry, WithInsertOffTypingOverwrites) {
    PutCellText("1234", 0, 0);
    form->UpdateStatusAtCursor();
    SetKeyToggled(VK_INSERT, false);
    Key(Qt::Key_F2);
    Key(Qt::Key_Home);
    Type("98");
    EXPECT_EQ(EditLine(), "9834");
    Key(Qt::Key_Return);
    EXPECT_EQ(Value(0, 0), 9834);
    SetKeyToggled(VK_INSERT, true);
}

TEST_F(Entry, EntryThatDoesNotCompileTurnsRedBeepsAndStaysOpen) {
    Type("+1+*2");
    ResetBeeps();
    Key(Qt::Key_Return);
    EXPECT_EQ(EditLine(), "+1+*2");
    EXPECT_EQ(EditTextColor(), clRed);
    EXPECT_EQ(BeepCount(BeepRefused), 1);
    EXPECT_TRUE(form->Editing);
    EXPECT_TRUE(form->EditMode);
    const PoolRef cell = FindCell(0, 0);
    EXPECT_TRUE(cell == 0 || CellKindOf(cell) == KindBlank);
    // Corrected, it goes in: black text, READY.
    Key(Qt::Key_Home);
    Key(Qt::Key_Right);
    Key(Qt::Key_Right);
    Key(Qt::Key_Right);
    Key(Qt::Key_Delete);
    EXPECT_EQ(EditLine(), "+1+2");
    Key(Qt::Key_Return);
    EXPECT_EQ(Value(0, 0), 3);
    EXPECT_EQ(EditTextColor(), clBlack);
    EXPECT_EQ(Mode(), "READY");
}

// A character the sheet cannot hold, typed into the edit line or the pane,
// is refused with a beep, as other refused keys are: nothing of it is stored.
TEST_F(Entry, ACharacterTheSheetCannotHoldIsRefusedWithABeep) {
    const auto typeOmega = [] {
        QKeyEvent press(QEvent::KeyPress, 0x3A9, Qt::ShiftModifier, QStringLiteral(u"\u03a9"));
        QKeyEvent release(QEvent::KeyRelease, 0x3A9, Qt::ShiftModifier, QStringLiteral(u"\u03a9"));
        QApplication::sendEvent(QApplication::focusWidget(), &press);
        QApplication::sendEvent(QApplication::focusWidget(), &release);
        QCoreApplication::processEvents();
    };
    ResetBeeps();
    typeOmega();
    EXPECT_EQ(BeepCount(BeepRefused), 1);
    EXPECT_FALSE(form->Editing);
    EXPECT_EQ(EditLine(), "");
    EXPECT_NE(FocusPane(), nullptr);

    Type("ab");
    ASSERT_TRUE(form->Edit1->hasFocus());
    typeOmega();
    EXPECT_EQ(BeepCount(BeepRefused), 2);
    EXPECT_EQ(EditLine(), "ab");
    // What the sheet holds still goes in, the euro sign among it.
    QKeyEvent euro(QEvent::KeyPress, 0x20AC, Qt::NoModifier, QStringLiteral(u"\u20ac"));
    QApplication::sendEvent(QApplication::focusWidget(), &euro);
    Key(Qt::Key_Return);
    std::string s;
    CellStringValue(FindCell(0, 0), s);
    EXPECT_EQ(s, "ab\x80");
    EXPECT_EQ(BeepCount(BeepRefused), 2);
}

// A paste into the edit line from another program's text puts "?" for each
// character the sheet cannot hold and says how many; a text the sheet can
// hold whole pastes without a word.
TEST_F(Entry, APasteIntoTheEditLineSaysHowManyCharactersItReplaced) {
    std::vector<std::string> errors;
    ErrorBoxHook = [&](const std::string& text) { errors.push_back(text); };
    Type("'");
    QGuiApplication::clipboard()->setText(QStringLiteral(u"\u03a9 = 2\u03c0r \u20ac"));
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(EditLine(), "'? = 2?r \u20ac");
    EXPECT_EQ(errors, std::vector<std::string>{"Error:2 characters the sheet cannot hold were replaced by ?"});
    EXPECT_TRUE(form->Editing);

    // The line's own menu pastes the same way.
    QGuiApplication::clipboard()->setText(QStringLiteral(u"\u2080!"));
    errors.clear();
    QContextMenuEvent menuAsked(QContextMenuEvent::Mouse, QPoint(5, 5), form->Edit1->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(form->Edit1, &menuAsked);
    QMenu* menu = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible()) menu = m;
    ASSERT_NE(menu, nullptr);
    QAction* paste = nullptr;
    for (QAction* a : menu->actions())
        if (a->text().startsWith(QStringLiteral("&Paste"))) paste = a;
    ASSERT_NE(paste, nullptr);
    paste->trigger();
    menu->close();
    // Offscreen, no window manager gives the frame the keyboard back.
    form->activateWindow();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), form->Edit1);
    EXPECT_EQ(EditLine(), "'? = 2?r \u20ac?!");
    EXPECT_EQ(errors, std::vector<std::string>{"Error:1 character the sheet cannot hold was replaced by ?"});

    QGuiApplication::clipboard()->setText(QStringLiteral(u"caf\u00e9"));
    errors.clear();
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(errors.empty());
    Key(Qt::Key_Return);
    std::string s;
    CellStringValue(FindCell(0, 0), s);
    EXPECT_EQ(s, "? = 2?r \x80?!caf\xE9");
    ErrorBoxHook = nullptr;
}

TEST_F(Entry, AnArrowAfterAFailedEntryKeepsTheCursorOnItsCell) {
    Type("+1)");
    Key(Qt::Key_Right);
    int row = -1, col = -1;
    Cursor(row, col);
    EXPECT_EQ(col, 0);
    EXPECT_TRUE(form->Editing);
    EXPECT_EQ(EditTextColor(), clRed);
}

TEST_F(Entry, F9ShowsTheValueAndKeepsEditing) {
    Type("2+3");
    Key(Qt::Key_F9);
    EXPECT_EQ(EditLine(), "5");
    EXPECT_TRUE(form->Editing);
    EXPECT_EQ(FindCell(0, 0), 0u);
    // A text that does not evaluate stays as it is.
    Type("+");
    Key(Qt::Key_F9);
    EXPECT_EQ(EditLine(), "5+");
    Key(Qt::Key_Escape);
    Key(Qt::Key_Escape);
}

TEST_F(Entry, EmptyEntryChangesNothing) {
    PutCellText("7", 0, 0);
    Type("1");
    Key(Qt::Key_Backspace);
    EXPECT_EQ(EditLine(), "");
    Key(Qt::Key_Return);
    EXPECT_EQ(Value(0, 0), 7);
    EXPECT_FALSE(form->Editing);
}

TEST_F(Entry, EnterWithScrollLockMovesTheLastWay) {
    SetKeyToggled(VK_SCROLL, true);
    Key(Qt::Key_Right);
    Type("5");
    Key(Qt::Key_Return);
    int row = -1, col = -1;
    Cursor(row, col);
    EXPECT_EQ(Value(0, 1), 5);
    EXPECT_EQ(col, 2);
    SetKeyToggled(VK_SCROLL, false);
}

TEST_F(Entry, EscWhilePointingGoesBackToTheTypedText) {
    Type("+A1*");
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    EXPECT_EQ(EditLine(), "+A1*A3");
    Key(Qt::Key_Escape);
    EXPECT_FALSE(form->Pointing);
    EXPECT_EQ(EditLine(), "+A1*");
    int row = -1, col = -1;
    Cursor(row, col);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(Mode(), "VALUE");
}

TEST_F(Entry, DotPinsTheRangeBeingPointed) {
    GotoCell(4, 0);
    Type("@SUM(");
    Key(Qt::Key_Up);
    Type(".");
    Key(Qt::Key_Up);
    Key(Qt::Key_Up);
    EXPECT_EQ(EditLine(), "@SUM(A2..A4");
    Type(")");
    EXPECT_EQ(EditLine(), "@SUM(A2..A4)");
}

TEST_F(Entry, SlashIsTextInTheEditLineAndTheMenuKeyInAPane) {
    Type("A/B");
    EXPECT_EQ(EditLine(), "A/B");
    Key(Qt::Key_Escape);
    Key(Qt::Key_Escape);
    Type("/");
    EXPECT_EQ(QApplication::focusWidget(), form->menuBar());
    EXPECT_EQ(EditLine(), "");
    Key(Qt::Key_Escape);
}

// The address panel names the cell being pointed at, not the one the prompt started on.
TEST_F(Entry, TheAddressPanelFollowsTheRangePromptsPointer) {
    GotoCell(3, 2); // C4
    form->Item("Copy2")->trigger(); // Copy on the menu bar: "COPY: From Range"
    ASSERT_TRUE(RangePromptActive);
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    EXPECT_EQ(Address().substr(0, 2), "C6");
    EXPECT_EQ(form->prompt1->Text(), "C6");
    Key(Qt::Key_Escape);
}

TEST_F(Entry, StatusLineShowsTheCellsLookOnTheFormatBar) {
    PutCellText("1", 2, 2);
    TCellRec* c = Cell(FindCell(2, 2));
    ASSERT_NE(c, nullptr);
    c->style = 0x03; // bold italic
    c->colour = CellColorDefaultBackgroundBit | (12u << 24) | 0x00123456;
    c->typeface = 255;
    c->fontSize = 0;
    GotoCell(2, 2);
    EXPECT_TRUE(form->Bold->Down());
    EXPECT_TRUE(form->Italic->Down());
    EXPECT_FALSE(form->Under->Down());
    EXPECT_EQ(form->clrcombo1->Clr(), clWhite);
    EXPECT_EQ(form->clrcombo2->Clr(), clRed);
    EXPECT_EQ(form->fontbox->Caption().toStdString(), ActiveSheet()->DefaultFont.face + " *");
    EXPECT_EQ(form->Sizebox->Caption().toStdString(), std::to_string(ActiveSheet()->DefaultFont.height) + " *");
    EXPECT_EQ(form->Panel3->Caption().left(2), QStringLiteral("C3"));
    c->colour = 0x00123456;
    c->fontSize = 18;
    form->UpdateStatusAtCursor();
    EXPECT_EQ(form->clrcombo1->Clr(), 0x00123456u);
    EXPECT_EQ(form->Sizebox->Caption(), QStringLiteral("18"));
}

} // namespace
} // namespace krv
