// Clicks on the panes while an entry is typed and with the window split:
// a formula that ends in an operator points at the clicked cell, a finished
// entry goes in first, one that cannot go in keeps its text and its cell,
// and the pane pressed or focused becomes the one the status line and the
// next entry follow.
#include <QTest>

#include "engine/values/addresses.h"
#include "engine/sheet/cell_entry.h"
#include "platform/beep.h"
#include "tests/app/entry_fixture.h"

namespace krv {
namespace {

using PaneMouse = EntryFixture;

TEST_F(PaneMouse, ClickWhileAFormulaEndsInAnOperatorPointsAtTheCell) {
    PutCellText("4", 2, 1);
    Type("+5*");
    Click(ActiveGrid(), 2, 1);
    EXPECT_EQ(EditLine(), "+5*B3");
    EXPECT_EQ(Mode(), "POINT");
    EXPECT_TRUE(form->Pointing);
    // Typing goes on after the reference, back on the entry's own cell.
    Type("+1");
    EXPECT_EQ(EditLine(), "+5*B3+1");
    Key(Qt::Key_Return);
    EXPECT_EQ(Value(0, 0), 21);
    EXPECT_EQ(Mode(), "READY");
    EXPECT_EQ(EditTextColor(), clBlack);
    int row = -1, col = -1;
    Cursor(row, col);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(col, 0);
}

TEST_F(PaneMouse, ClickedReferenceGoesInWithEnterAndEscTakesItBack) {
    PutCellText("6", 3, 2);
    Type("@SUM(");
    Click(ActiveGrid(), 3, 2);
    EXPECT_EQ(EditLine(), "@SUM(C4");
    Key(Qt::Key_Escape);
    EXPECT_FALSE(form->Pointing);
    EXPECT_EQ(EditLine(), "@SUM(");
    Click(ActiveGrid(), 3, 2);
    Type(")");
    Key(Qt::Key_Return);
    EXPECT_EQ(Value(0, 0), 6);
}

// What the entry switched off stays off while it points: the menus, the
// quick buttons, and the keys that would change the pointed cells.
TEST_F(PaneMouse, PointingKeepsTheMenusButtonsAndCellCommandsOff) {
    PutCellText("9", 4, 0);
    Type("7+");
    Click(ActiveGrid(), 4, 0);
    ASSERT_TRUE(form->Pointing);
    ASSERT_EQ(EditLine(), "7+A5");
    EXPECT_FALSE(form->Item("Edit2")->isEnabled());
    EXPECT_FALSE(form->Item("Sheet1")->isEnabled());
    EXPECT_FALSE(form->SpERASE->isEnabled());
    EXPECT_FALSE(form->SpLock->isEnabled());
    QTest::mouseClick(form->SpERASE, Qt::LeftButton);
    QCoreApplication::processEvents();
    Key(Qt::Key_Delete);
    EXPECT_EQ(Value(4, 0), 9);
    EXPECT_TRUE(form->Pointing);
    // Ctrl+D types its control character, which takes the reference in.
    QTest::keyPress(QApplication::focusWidget(), Qt::Key_Control, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::ControlModifier);
    QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Control);
    QCoreApplication::processEvents();
    EXPECT_EQ(Value(4, 0), 9);
    EXPECT_FALSE(form->Item("Edit2")->isEnabled());
    // The entry goes on and in; then everything is back.
    Type("*2");
    Key(Qt::Key_Return);
    EXPECT_EQ(Value(0, 0), 25);
    EXPECT_TRUE(form->Item("Edit2")->isEnabled());
    EXPECT_TRUE(form->SpERASE->isEnabled());
}

TEST_F(PaneMouse, DraggingWhilePointingPointsAtARange) {
    for (int r = 1; r <= 3; ++r)
        PutCellText("2", r, 1);
    GotoCell(5, 0);
    Type("@SUM(");
    TGrid* g = ActiveGrid();
    auto centre = [g](int row, int col) {
        const TRect r = g->CellRect(row, col);
        return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    };
    QTest::mousePress(g->GetCellPanel(), Qt::LeftButton, Qt::NoModifier, centre(1, 1));
    QTest::mouseMove(g->GetCellPanel(), centre(3, 2));
    QTest::mouseRelease(g->GetCellPanel(), Qt::LeftButton, Qt::NoModifier, centre(3, 2));
    QCoreApplication::processEvents();
    EXPECT_EQ(EditLine(), "@SUM(B2..C4");
    Type(")");
    Key(Qt::Key_Return);
    EXPECT_EQ(Value(5, 0), 6);
}

TEST_F(PaneMouse, ClickOnAFinishedEntryStoresItAndMoves) {
    struct Case {
        const char* typed;
        bool label;
    } cases[] = {{"17", false}, {"ABC", true}, {"(2+3)", false}, {"\\-", true}, {"TOTAL+", true}};
    int target = 1;
    for (const Case& c : cases) {
        GotoCell(0, 0);
        Type(c.typed);
        Click(ActiveGrid(), target, 3);
        int row = -1, col = -1;
        Cursor(row, col);
        EXPECT_EQ(row, target) << c.typed;
        EXPECT_EQ(col, 3) << c.typed;
        EXPECT_FALSE(form->Pointing) << c.typed;
        EXPECT_FALSE(form->Editing) << c.typed;
        EXPECT_EQ(Mode(), "READY") << c.typed;
        EXPECT_EQ(IsLabelCell(FindCell(0, 0)), c.label) << c.typed;
        ++target;
    }
    EXPECT_EQ(Value(0, 0), 0); // the last label
}

TEST_F(PaneMouse, AnEntryThatCannotGoInKeepsItsTextAndCellAndStillCancels) {
    PutCellText("8", 4, 4);
    Type("+1)");
    ResetBeeps();
    Click(ActiveGrid(), 4, 4);
    EXPECT_EQ(EditLine(), "+1)");
    EXPECT_EQ(EditTextColor(), clRed);
    EXPECT_EQ(BeepCount(BeepRefused), 1);
    int row = -1, col = -1;
    Cursor(row, col);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(col, 0);
    EXPECT_TRUE(form->Editing);
    // A second click changes nothing either, and the text is still there to correct.
    Click(ActiveGrid(), 4, 4);
    EXPECT_EQ(EditLine(), "+1)");
    Cursor(row, col);
    EXPECT_EQ(col, 0);
    // Esc empties the line, the cancel button ends the entry.
    Key(Qt::Key_Escape);
    EXPECT_EQ(EditLine(), "");
    form->EscKeyClick();
    QCoreApplication::processEvents();
    EXPECT_FALSE(form->Editing);
    EXPECT_EQ(Mode(), "READY");
    EXPECT_EQ(Value(4, 4), 8);
    const PoolRef a1 = FindCell(0, 0);
    EXPECT_TRUE(a1 == 0 || CellKindOf(a1) == KindBlank);
}

TEST_F(PaneMouse, APressOnAHeaderStoresTheEntryAndNeverPoints) {
    struct Case {
        const char* typed;
        bool stored, open;
    } cases[] = {{"17", true, false}, {"+5*", false, true}};
    for (const Case& c : cases) {
        GotoCell(0, 0);
        Type(c.typed);
        TCheader* h = ActiveGrid()->ColHeader();
        QTest::mouseClick(h, Qt::LeftButton, Qt::NoModifier, QPoint(h->Fixsize() + 64 * 2 + 30, 8));
        QCoreApplication::processEvents();
        EXPECT_FALSE(form->Pointing) << c.typed;
        EXPECT_EQ(form->Editing != 0, c.open) << c.typed;
        EXPECT_EQ(Value(0, 0) == 17, c.stored) << c.typed;
        if (c.open) {
            EXPECT_EQ(EditLine(), c.typed);
            int row = -1, col = -1;
            Cursor(row, col);
            EXPECT_EQ(col, 0) << c.typed;
            Key(Qt::Key_Escape);
            Key(Qt::Key_Escape);
        } else {
            // The press went on to select the column.
            EXPECT_EQ(ActiveGrid()->GetSelection(), (TRangeRec{2, 0, 2, 8191})) << c.typed;
        }
    }
}

TEST_F(PaneMouse, TheCancelButtonEmptiesAnEntryWhereverTheFocusIs) {
    Type("+1)");
    Key(Qt::Key_Return); // refused: red, still open
    ActiveGrid()->FocusGrid();
    QCoreApplication::processEvents();
    form->EscKeyClick();
    QCoreApplication::processEvents();
    EXPECT_EQ(EditLine(), "");
    form->EscKeyClick();
    QCoreApplication::processEvents();
    EXPECT_FALSE(form->Editing);
    EXPECT_EQ(Mode(), "READY");
}

TEST_F(PaneMouse, LabelsThatEndInAnOperatorAreStoredByTheArrowKeys) {
    struct Case {
        const char* typed;
        Qt::Key key;
        const char* stored;
        int row, col;
    } cases[] = {{"\\-", Qt::Key_Down, "-", 1, 0}, {"TOTAL+", Qt::Key_Right, "TOTAL+", 0, 1},
                 {"'(", Qt::Key_Down, "(", 1, 0}};
    for (const Case& c : cases) {
        GotoCell(0, 0);
        Type(c.typed);
        Key(c.key);
        EXPECT_FALSE(form->Pointing) << c.typed;
        std::string s;
        CellStringValue(FindCell(0, 0), s);
        EXPECT_EQ(s.substr(0, std::string(c.stored).size()), c.stored) << c.typed;
        int row = -1, col = -1;
        Cursor(row, col);
        EXPECT_EQ(row, c.row) << c.typed;
        EXPECT_EQ(col, c.col) << c.typed;
    }
}

class SplitPanes : public EntryFixture {
protected:
    void SetUp() override {
        EntryFixture::SetUp();
        sheet = ActiveSheet();
        sheet->Grid1->MoveTo(1, 1);
        sheet->SplitAtColumn(4);
        QCoreApplication::processEvents();
        ASSERT_TRUE(sheet->IsSplit());
    }
    TForm2* sheet = nullptr;
};

TEST_F(SplitPanes, ClickingAPaneMakesItTheOneEntriesGoTo) {
    PutCellText("99", 1, 1);
    Click(sheet->Grid2, 5, sheet->Grid2->Leftcol() + 1);
    const int col = sheet->Grid2->Leftcol() + 1;
    EXPECT_EQ(ActiveGrid(), sheet->Grid2);
    std::string want;
    RangeText(TRangeRec{int16_t(col), 5, int16_t(col), 5}, want);
    EXPECT_EQ(Address().substr(0, want.size()), want);
    Type("7");
    Key(Qt::Key_Return);
    EXPECT_EQ(Value(5, col), 7);
    EXPECT_EQ(Value(1, 1), 99);
    // And back: a click in the first pane.
    Click(sheet->Grid1, 2, 0);
    EXPECT_EQ(ActiveGrid(), sheet->Grid1);
    EXPECT_EQ(Address().substr(0, 2), "A3");
}

TEST_F(SplitPanes, FocusMovedToAPaneMakesItActive) {
    sheet->Grid2->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    EXPECT_EQ(ActiveGrid(), sheet->Grid2);
    int row = -1, col = -1;
    sheet->Grid2->GetCursor(row, col);
    std::string want;
    RangeText(TRangeRec{int16_t(col), int16_t(row), int16_t(col), int16_t(row)}, want);
    EXPECT_EQ(Address().substr(0, want.size()), want);
}

TEST_F(SplitPanes, ClickInTheOtherPaneWhileTypingPointsThereAndStoresInTheEntrysCell) {
    PutCellText("3", 6, 5);
    Type("+2*");
    Click(sheet->Grid2, 6, 5);
    EXPECT_EQ(EditLine(), "+2*F7");
    Key(Qt::Key_Return);
    EXPECT_EQ(Value(1, 1), 6);
    EXPECT_EQ(Value(6, 5), 3);
}

TEST_F(SplitPanes, TheStatusLineFollowsTheSplitBox) {
    // Unsplit with the box: the first pane is active and shown.
    sheet->Grid2->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    sheet->SplitBoxDown(3, 3);
    sheet->SplitBoxUp(3, 3);
    EXPECT_FALSE(sheet->IsSplit());
    EXPECT_EQ(ActiveGrid(), sheet->Grid1);
    EXPECT_EQ(Address().substr(0, 2), "B2");
    // Split again: the second pane, one row below, is active and shown.
    sheet->SplitBoxDown(3, 3);
    sheet->SplitBoxUp(3, -200);
    ASSERT_TRUE(sheet->IsSplit());
    EXPECT_EQ(ActiveGrid(), sheet->Grid2);
    EXPECT_EQ(Address().substr(0, 2), "B3");
}

} // namespace
} // namespace krv
