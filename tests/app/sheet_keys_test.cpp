// Keys of a worksheet pane as typed: End mode with its panel, End+arrow and
// End+Home, "/" putting the menu bar in wait for a menu's letter, the
// Ctrl+letter macro through the main window's timer, and the popup menu.
#include <QMenu>
#include <QMenuBar>
#include <QKeyEvent>
#include <QTest>

#include "engine/store/range_names.h"
#include "engine/sheet/cell_entry.h"
#include "platform/clock.h"
#include "tests/app/entry_fixture.h"

namespace krv {
namespace {

using SheetKeys = EntryFixture;

TEST_F(SheetKeys, EndLightsItsPanelUntilTheNextEndOrEndMove) {
    EXPECT_EQ(form->PnEnd->Color(), clSilver);
    Key(Qt::Key_End);
    EXPECT_TRUE(form->EndMode);
    EXPECT_EQ(form->PnEnd->Color(), clBlack);
    EXPECT_EQ(form->PnEnd->FontColor(), clSilver);
    Key(Qt::Key_End);
    EXPECT_FALSE(form->EndMode);
    EXPECT_EQ(form->PnEnd->Color(), clSilver);
    EXPECT_EQ(form->PnEnd->FontColor(), clBlack);
    Key(Qt::Key_End);
    Key(Qt::Key_Down);
    EXPECT_FALSE(form->EndMode);
    EXPECT_EQ(form->PnEnd->Color(), clSilver);
}

TEST_F(SheetKeys, EndAndAnArrowJumpToTheEdgeOfTheFilledCells) {
    for (int c = 0; c <= 4; ++c)
        PutCellText("1", 0, c);
    PutCellText("1", 0, 10);
    PutCellText("1", 6, 0);
    struct Case {
        Qt::Key key;
        int row, col;
    } cases[] = {
        {Qt::Key_Right, 0, 4},    // to the end of the filled run
        {Qt::Key_Right, 0, 10},   // over the gap to the next filled cell
        {Qt::Key_Right, 0, 255},  // nothing further: the sheet's edge
        {Qt::Key_Left, 0, 10},    //
        {Qt::Key_Left, 0, 4},     //
        {Qt::Key_Left, 0, 0},     //
        {Qt::Key_Down, 6, 0},     //
        {Qt::Key_Down, 8191, 0},  // below the used area: the last row
        {Qt::Key_Up, 6, 0},       //
    };
    for (const Case& c : cases) {
        Key(Qt::Key_End);
        Key(c.key);
        int row = -1, col = -1;
        Cursor(row, col);
        EXPECT_EQ(row, c.row) << c.key << " to " << c.row << "," << c.col;
        EXPECT_EQ(col, c.col) << c.key << " to " << c.row << "," << c.col;
        EXPECT_FALSE(form->EndMode);
    }
    // Without End the arrows step one cell.
    Key(Qt::Key_Down);
    int row = -1, col = -1;
    Cursor(row, col);
    EXPECT_EQ(row, 7);
}

TEST_F(SheetKeys, EndThenHomeGoesToTheLastUsedRowAndColumn) {
    PutCellText("1", 3, 2);
    PutCellText("1", 9, 1);
    Key(Qt::Key_End);
    Key(Qt::Key_Home);
    int row = -1, col = -1;
    Cursor(row, col);
    EXPECT_EQ(row, 9);
    EXPECT_EQ(col, 2);
    EXPECT_FALSE(form->EndMode);
    // Home alone still goes to A1.
    Key(Qt::Key_Home);
    Cursor(row, col);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(col, 0);
}

TEST_F(SheetKeys, EndMovesThePointerInPointMode) {
    PutCellText("1", 0, 1);
    PutCellText("1", 0, 2);
    GotoCell(3, 1);
    Type("@SUM(");
    Key(Qt::Key_Up);
    ASSERT_TRUE(form->Pointing);
    Key(Qt::Key_End);
    Key(Qt::Key_Up);
    EXPECT_EQ(EditLine(), "@SUM(B1");
}

TEST_F(SheetKeys, SlashWaitsForTheLetterOfAMenu) {
    struct Case {
        char letter;
        QMenu* (*menu)(TForm1*);
    } cases[] = {{'d', [](TForm1* f) { return f->Data1; }},
                 {'e', [](TForm1* f) { return f->Edit2; }},
                 {'f', [](TForm1* f) { return f->File1; }}};
    for (const Case& c : cases) {
        ActiveGrid()->FocusGrid();
        Type("/");
        QCoreApplication::processEvents();
        // The bar is waiting: no menu is open yet.
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << c.letter;
        EXPECT_EQ(QApplication::focusWidget(), form->menuBar()) << c.letter;
        Type(std::string(1, c.letter));
        QMenu* m = c.menu(form);
        EXPECT_TRUE(m->isVisible()) << c.letter;
        // Esc closes the menu, a second Esc leaves the bar.
        Key(Qt::Key_Escape);
        EXPECT_FALSE(m->isVisible()) << c.letter;
        Key(Qt::Key_Escape);
    }
}

TEST_F(SheetKeys, CtrlLetterStartsItsMacroOnceCtrlIsUpAndTheTimerHasWaited) {
    TFakeClock clock(1000);
    InsertRangeName("\\K", TRangeRec{2, 7, 2, 7}, -SearchRangeName("\\K", 1, RangeNameCount), RangeNameCount);
    std::vector<std::pair<int, int>> started;
    form->OnCtrlMacro = [&](int row, int col) { started.emplace_back(row, col); };
    QWidget* pane = QApplication::focusWidget();
    // Each key as the keyboard sends it, Ctrl held over the letter.
    const auto send = [pane](QEvent::Type type, int key, Qt::KeyboardModifiers mods, const QString& text = {}) {
        QKeyEvent e(type, key, mods, text);
        QCoreApplication::sendEvent(pane, &e);
    };
    send(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    send(QEvent::KeyPress, Qt::Key_K, Qt::ControlModifier, QString(QChar(11)));
    send(QEvent::KeyRelease, Qt::Key_K, Qt::ControlModifier);
    clock.Advance(100);
    EXPECT_TRUE(started.empty()); // Ctrl is still down
    send(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    clock.Advance(25);
    EXPECT_TRUE(started.empty()); // not yet 26 ms
    clock.Advance(25);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], std::make_pair(7, 2));
    EXPECT_FALSE(form->MacroTimer.Enabled());
    // A letter without a macro of its name starts nothing.
    send(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    send(QEvent::KeyPress, Qt::Key_J, Qt::ControlModifier, QString(QChar(10)));
    send(QEvent::KeyRelease, Qt::Key_J, Qt::ControlModifier);
    send(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    clock.Advance(100);
    EXPECT_EQ(started.size(), 1u);
}

TEST_F(SheetKeys, ARightClickOnThePaneOpensThePopupMenu) {
    TGrid* pane = FocusPane();
    const TRect r = pane->CellRect(3, 3);
    QTest::mouseClick(pane->GetCellPanel(), Qt::RightButton, Qt::NoModifier,
                      QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->PopupMenu1->isVisible());
    form->PopupMenu1->close();
    int row = -1, col = -1;
    Cursor(row, col);
    EXPECT_EQ(row, 0); // the right button does not move the cursor
}

} // namespace
} // namespace krv
