// Macro buttons on a sheet: drawing one, moving and resizing it in edit
// mode, clicking it, the "User Button" dialog, deleting, and the round trip
// through the worksheet file at the same anchor, size and caption.
#include <QLineEdit>
#include <QPlainTextEdit>

#include "app/file_commands.h"
#include "controls/macro_toolbar.h"
#include "graphs/graph_window.h"
#include "sheetview/sheet_buttons.h"
#include "sheetview/sheet_operations.h"
#include "tests/macros/macro_fixture.h"
#include "tests/app/run_row.h"

namespace krv {
namespace {

class SheetButtonsTest : public MacroFixture {
protected:
    void SetUp() override {
        MacroFixture::SetUp();
        tbarmenu::ExplodeDelay = 0;
    }
    void TearDown() override {
        TMbtn::RunDialog = nullptr;
        ButtonDrawMode = 0;
        MacroFixture::TearDown();
    }
    TForm2& Sheet() { return *ActiveSheet(); }
    QWidget* Panel() { return Sheet().Grid1->GetCellPanel(); }
    std::vector<TMbtn*> Visible() {
        std::vector<TMbtn*> out;
        for (TMbtn* b : Sheet().SheetButtonList())
            if (!b->isHidden()) out.push_back(b);
        return out;
    }
    void Drag(QWidget* w, QPoint from, QPoint to) {
        QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(w, to);
        QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, to);
        QCoreApplication::processEvents();
    }
};

TEST_F(SheetButtonsTest, DrawingModeMakesAButtonFromTheBand) {
    QuickGraphName = "GRAPH1";
    form->spbtok->SetDown(true);
    RunRow(*form, "spbtok");
    ASSERT_EQ(ButtonDrawMode, 1);
    EXPECT_FALSE(Sheet().Grid1->Select);
    // A click without a drag: the smallest button.
    Drag(Panel(), {50, 30}, {50, 30});
    ASSERT_EQ(Visible().size(), 1u);
    TMbtn* b = Visible()[0];
    EXPECT_EQ(b->geometry(), QRect(50, 30, 40, 20));
    EXPECT_EQ(b->Caption(), "GRAPH1");
    EXPECT_EQ(b->Macro, "{Beep}");
    EXPECT_TRUE(b->EditMode);
    EXPECT_EQ(ButtonDrawMode, 0);
    EXPECT_TRUE(Sheet().Grid1->Select);
    EXPECT_FALSE(form->spbtok->Down());
    // A band drawn up and to the left is normalised.
    form->spbtok->SetDown(true);
    RunRow(*form, "spbtok");
    Drag(Panel(), {210, 90}, {110, 50});
    ASSERT_EQ(Visible().size(), 2u);
    EXPECT_EQ(Visible()[1]->geometry(), QRect(110, 50, 100, 40));
    // Outside drawing mode a press only moves the cursor.
    Drag(Panel(), {300, 100}, {300, 100});
    EXPECT_EQ(Visible().size(), 2u);
}

// The button drawn after a quick graph is captioned with that graph's name.
TEST_F(SheetButtonsTest, AButtonDrawnAfterAQuickGraphCarriesTheGraphsName) {
    QuickGraphName = "OLD";
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            PutCellText(std::to_string(r + c + 1), r, c);
    SetGridSelection(TRangeRec{0, 0, 1, 2});
    form->SpQgr->Click();
    ASSERT_NE(GraphView, nullptr);
    GraphView->hide();
    form->spbtok->Click();
    ASSERT_EQ(ButtonDrawMode, 1);
    Drag(Panel(), {60, 40}, {60, 40});
    ASSERT_EQ(Visible().size(), 1u);
    EXPECT_EQ(Visible()[0]->Caption(), "GRAPH1");
}

TEST_F(SheetButtonsTest, HitCodesFollowTheInsetRectangle) {
    TMbtn* b = Sheet().AddButton("B", "", 20, 20, 40, 20);
    const std::pair<QPoint, int> cases[] = {
        {{20, 10}, 15}, {{0, 10}, 0}, {{20, 0}, 0}, {{1, 10}, 1}, {{39, 10}, 2}, {{20, 1}, 4},
        {{20, 19}, 8},  {{1, 1}, 5},  {{39, 19}, 10}, {{39, 1}, 6}, {{1, 19}, 9},
    };
    for (const auto& [p, code] : cases) EXPECT_EQ(b->HitTest(p), code) << p.x() << "," << p.y();
}

TEST_F(SheetButtonsTest, EditModeMovesAndResizesTheButton) {
    TMbtn* b = Sheet().AddButton("B", "{LET C1,1}", 100, 60, 40, 20);
    // Inside: the whole button moves, and takes the cell under its corner.
    Drag(b, {20, 10}, {20 + 80, 10 + 45});
    EXPECT_EQ(b->geometry(), QRect(180, 105, 40, 20));
    int col, row;
    Sheet().Grid1->CellAtPoint(180, 105, col, row);
    EXPECT_EQ(b->AnchorRow, row);
    EXPECT_EQ(b->AnchorCol, col);
    EXPECT_EQ(b->Dx, 180 - Sheet().Grid1->CellRect(row, col).left);
    // The right edge: wider.
    Drag(b, {38, 10}, {38 + 30, 10});
    EXPECT_EQ(b->geometry(), QRect(180, 105, 70, 20));
    // The top edge dragged below the bottom edge: a button between the two.
    Drag(b, {35, 2}, {35, 2 + 40});
    EXPECT_EQ(b->geometry(), QRect(180, 105 + 16, 70, 28));
    // A click that does not move changes nothing and runs nothing.
    const QRect before = b->geometry();
    Drag(b, {20, 10}, {20, 10});
    EXPECT_EQ(b->geometry(), before);
    EXPECT_TRUE(Empty("C1"));
    // Dragged past the panel's left edge: a beep and no move.
    ResetBeeps();
    Drag(b, {20, 10}, {20 - 400, 10});
    EXPECT_EQ(b->geometry(), before);
    EXPECT_EQ(BeepCount(BeepDefault), 1);
}

TEST_F(SheetButtonsTest, APressOnTheOuterEdgeEndsEditModeAndClicksThenRunTheMacro) {
    TMbtn* b = Sheet().AddButton("Go", "{LET C1,C1+1}", 100, 60, 40, 20);
    Drag(b, {0, 10}, {0, 10});
    EXPECT_FALSE(b->EditMode);
    EXPECT_TRUE(Empty("C1"));
    QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, {20, 10});
    Settle();
    EXPECT_EQ(Num("C1"), 1);
    // The pane has the focus again.
    EXPECT_EQ(FocusPane(), Sheet().ActivePane());
}

TEST_F(SheetButtonsTest, TheUserButtonDialogEditsOrDeletesTheButton) {
    TMbtn* b = Sheet().AddButton("Old", "{BEEP}", 100, 60, 40, 20);
    int shown = 0;
    TMbtn::RunDialog = [&](TBtndlg& d) {
        ++shown;
        EXPECT_EQ(d.windowTitle(), "User Button");
        EXPECT_EQ(d.Edit1->text(), "Old");
        EXPECT_EQ(d.Memo1->toPlainText(), "{BEEP}");
        d.Edit1->setText("Cancelled");
        return int(TBtndlg::ResultCancel);
    };
    QTest::mouseClick(b, Qt::RightButton, Qt::NoModifier, {20, 10});
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(b->Caption(), "Old");
    TMbtn::RunDialog = [&](TBtndlg& d) {
        d.Edit1->setText("New");
        d.Memo1->setPlainText("{LET C1,\n5}");
        return int(TBtndlg::ResultOk);
    };
    b->EditButton();
    EXPECT_EQ(b->Caption(), "New");
    EXPECT_EQ(b->Macro, "{LET C1,5}");
    TMbtn::RunDialog = [&](TBtndlg&) { return int(TBtndlg::ResultDelete); };
    b->EditButton();
    EXPECT_TRUE(b->isHidden());
    EXPECT_TRUE(Sheet().WriteSheetButtons().empty());
}

TEST_F(SheetButtonsTest, TheDeleteKeyDeletesAButton) {
    TMbtn* b = Sheet().AddButton("B", "", 100, 60, 40, 20);
    b->setFocus();
    QTest::keyClick(b, Qt::Key_Delete);
    EXPECT_TRUE(b->isHidden());
    EXPECT_EQ(FocusPane(), Sheet().ActivePane());
}

TEST_F(SheetButtonsTest, ButtonsComeBackFromTheFileAtTheirAnchorsWithTheirCaptions) {
    Sheet().AddButton("First", "{LET C1,1}", 120, 45, 60, 24);
    Sheet().AddButton("A caption longer than twenty", "{BEEP}", 300, 200, 90, 30);
    TMbtn* gone = Sheet().AddButton("Gone", "", 10, 10, 40, 20);
    gone->hide();
    const std::string file = dir + "BUTTONS.WKS";
    ASSERT_TRUE(SaveActiveSheet(*form, file, false));
    RunRow(*form, "Close1");
    QCoreApplication::processEvents();
    ASSERT_TRUE(OpenWorksheet(*form, file));
    QCoreApplication::processEvents();
    const std::vector<TMbtn*> back = Visible();
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0]->Caption(), "First");
    EXPECT_EQ(back[0]->Macro, "{LET C1,1}");
    EXPECT_EQ(back[0]->geometry(), QRect(120, 45, 60, 24));
    EXPECT_EQ(back[1]->Caption(), "A caption longer tha");
    EXPECT_EQ(back[1]->geometry(), QRect(300, 200, 90, 30));
    EXPECT_TRUE(back[0]->EditMode);
}

// The button is placed once the file's column widths apply: over its own
// cell, however wide the columns left of it were saved.
TEST_F(SheetButtonsTest, AButtonComesBackOverItsCellBesideWidenedColumns) {
    TGrid* g = Sheet().Grid1;
    g->StoreColWidth(1, 14);
    const TRect e14 = g->CellRect(13, 4);
    Sheet().AddButton("E14", "{BEEP}", e14.left + 5, e14.top + 3, 50, 20);
    const std::string file = dir + "WIDE.WKS";
    ASSERT_TRUE(SaveActiveSheet(*form, file, false));
    RunRow(*form, "Close1");
    QCoreApplication::processEvents();
    ASSERT_TRUE(OpenWorksheet(*form, file));
    QCoreApplication::processEvents();
    ASSERT_EQ(Visible().size(), 1u);
    TMbtn* b = Visible()[0];
    ASSERT_EQ(Sheet().Grid1->ColWidth(1), 14 * 8);
    const TRect back = Sheet().Grid1->CellRect(13, 4);
    EXPECT_EQ(b->geometry().topLeft(), QPoint(back.left + 5, back.top + 3));
    EXPECT_EQ(b->AnchorCol, 4);
    EXPECT_EQ(b->AnchorRow, 13);
}

// Where a button was before it moved or went, the cells are painted again:
// the panel's backing under it, left out while the button stood there,
// holds no stale patch.
TEST_F(SheetButtonsTest, MovingOrDeletingAButtonPaintsTheCellsItLeft) {
    enum How { Drag, Delete, DialogDelete };
    for (How how : {Drag, Delete, DialogDelete}) {
        TMbtn* b = Sheet().AddButton("B", "", 100, 60, 40, 20);
        QCoreApplication::processEvents();
        tgpanel* panel = Sheet().Grid1->GetCellPanel();
        TCustomControl::UpdateAll(panel);
        // A point under the button and one two rows lower in the same column.
        const QPoint spot(120, 67);
        const QRgb cells = panel->Backing().pixel(120, 97);
        panel->GetCanvas()->FillRect(TRect::FromQRect(b->geometry()), clFuchsia);
        switch (how) {
        case Drag: this->Drag(b, {20, 10}, {20 + 200, 10 + 100}); break;
        case Delete:
            b->setFocus();
            QTest::keyClick(b, Qt::Key_Delete);
            break;
        case DialogDelete:
            TMbtn::RunDialog = [](TBtndlg&) { return int(TBtndlg::ResultDelete); };
            b->EditButton();
            break;
        }
        QCoreApplication::processEvents();
        TCustomControl::UpdateAll(panel);
        EXPECT_NE(FromQRgb(panel->Backing().pixel(spot)), clFuchsia) << how;
        EXPECT_EQ(panel->Backing().pixel(spot), cells) << how;
        b->hide();
    }
}

} // namespace
} // namespace krv
