// Keys of a worksheet pane as typed: End mode with its panel, End+arrow and
// End+Home, and "/" putting the menu bar in wait for a menu's letter.
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "engine/values/cell_entry.h"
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

} // namespace
} // namespace krv
