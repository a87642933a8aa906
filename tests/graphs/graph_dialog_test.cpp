// The graph settings dialog: its pages by code, what its controls store at
// once and on OK, Cancel putting the record back, pointing at ranges, the
// named graphs, and records with codes no list has.
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <functional>

#include "controls/bitmap_combo.h"
#include "controls/font_picker.h"
#include "controls/labelled_entry.h"
#include "controls/list_menu.h"
#include "controls/option_buttons.h"
#include "controls/palette_box.h"
#include "graphs/graph_dialog.h"
#include "graphs/graph_draw.h"
#include "sheetview/range_prompt.h"
#include "sheetview/tab_bar.h"
#include "platform/beep.h"
#include "print_fixture.h"

namespace krv::test {
namespace {

// Drives a real TGrange dialog against the global record CurGraph and looks at both sides: what
// the controls show and what the record holds. SetUp resets the record before it builds the
// dialog; a test then puts its own values into CurGraph and calls Open, which fills the page from
// them. Edits reach the record as a control changes, when a field is left, or with OK (Button1).
// Cancel (Button2) and Esc bring back the bytes held at opening. Handlers such as OnEnter, OnExit
// and OnDblClick are often called directly, in place of real focus changes and clicks.
class GraphDialogTest : public PrintTest {
protected:
    void SetUp() override {
        PrintTest::SetUp();
        ResetGraphSettings();
        dlg = std::make_unique<TGrange>();
    }
    // The dialog goes before the base fixture's TearDown, because a field that loses the focus
    // while it is destroyed may still store into the record. The prompt flag is cleared so that a
    // test that ended while pointing does not leave the next one in that state.
    void TearDown() override {
        dlg.reset();
        RangePromptActive = false;
        PrintTest::TearDown();
    }
    // Takes codes from 0 up. A negative code would make ShowPage wait until the dialog closes, so
    // callers pass its complement: ~(-19) is 18. The events are processed so that showing and
    // focus changes are done before the checks.
    void Open(int code) {
        dlg->ShowPage(code);
        QApplication::processEvents();
    }
    static std::string Text(const TRangeRec& r) {
        std::string s;
        RangeText(r, s);
        return s;
    }
    std::unique_ptr<TGrange> dlg;
};

TEST_F(GraphDialogTest, PageCodesChooseThePageTheTabAndTheCaption) {
    // A tab of -1 stands for a page without a tab check. Negative codes are listed as the graph
    // window gives them: -20 is opened as 19 and shows page 3 with tab 1, and -4 becomes 3, the
    // same as the row with code 3.
    const struct {
        int code, page, tab;
        const char* caption;
    } cases[] = {
        {0, 0, -1, "Select Type"},   {1, 1, -1, "Specify Ranges"}, {2, 2, 0, "Options"},
        {3, 3, 0, "Scale: Set X-Axis"}, {4, 4, -1, "Names"},       {5, 5, -1, "Headings"},
        {7, 7, -1, "Fonts"},         {8, 8, -1, "Legends"},        {-4, 3, 0, "Scale: Set X-Axis"},
        {-20, 3, 1, "Scale: Set Y-Axis"}, {-35, 2, 2, "Options"}, {-99, 2, 6, "Options"},
        {-1, 0, -1, "Select Type"},  {15, 8, -1, "Legends"},
    };
    for (const auto& c : cases) {
        // The graph window's negative codes wait for the dialog; their complement shows the same page at once.
        Open(c.code < 0 ? ~c.code : c.code);
        EXPECT_EQ(dlg->Notebook1->currentIndex(), c.page) << c.code;
        EXPECT_EQ(dlg->windowTitle().toStdString(), c.caption) << c.code;
        if (c.page == 2) { EXPECT_EQ(dlg->tabbar2->ItemIndex(), c.tab) << c.code; }
        if (c.page == 3) { EXPECT_EQ(dlg->tabbar1->ItemIndex(), c.tab) << c.code; }
        // Closing here makes the next code open a hidden dialog instead of turning the page of a
        // visible one.
        dlg->close();
    }
    // The Other tab shows the grid page; a series tab the format page of that series.
    Open(~(-99));
    // Both codes land on page 2 of Notebook1; Notebook4 inside it holds the grid page at 1 and the
    // format page at 0.
    EXPECT_EQ(dlg->Notebook4->currentIndex(), 1);
    Open(~(-35));
    EXPECT_EQ(dlg->Notebook4->currentIndex(), 0);
    // Tabs count from 0 and series from 1, so code 34, which chose tab 2 in the table above, means
    // series 3.
    EXPECT_EQ(dlg->CurrentSeries, 3);
}

TEST_F(GraphDialogTest, ANegativeCodeReturnsOnlyWhenTheDialogHasClosed) {
    bool openWhileWaiting = false;
    // Queued before ShowPage, since that call does not return while the dialog is open. The timer
    // fires in the event loop inside the call, and its click on Cancel is what lets the call
    // return; without it the test would hang.
    QTimer::singleShot(0, [&] {
        openWhileWaiting = dlg->isVisible() && !dlg->Closed;
        dlg->Button2->click();
    });
    dlg->ShowPage(-20);
    EXPECT_TRUE(openWhileWaiting);
    EXPECT_TRUE(dlg->Closed);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->Notebook1->currentIndex(), 3);
    EXPECT_EQ(dlg->tabbar1->ItemIndex(), 1);
}

TEST_F(GraphDialogTest, ControlsStoreAtOnceAndCancelPutsTheRecordBack) {
    // Set before the copy is taken, so that Cancel has to bring back this value and not the
    // default. The record counts colours from 0 and the colour boxes from 1: 4 is shown as 5, and
    // choosing 10 stores 9.
    CurGraph.ColourIndex[1] = 4;
    const TGraphRec before = CurGraph;
    Open(~(-19)); // Options, series 2
    ASSERT_EQ(dlg->CurrentSeries, 2);
    EXPECT_EQ(dlg->clrbox1->Cindex(), 5);
    dlg->clrbox1->SetCindex(10);
    EXPECT_EQ(CurGraph.ColourIndex[1], 9);
    dlg->clrbox2->SetCindex(3);
    EXPECT_EQ(CurGraph.BackColour[1], 2);
    // These three lists count from 0 and the record from 1, so entries 6, 3 and 2 are stored as 7,
    // 4 and 3. Series 2 has index 1 in the arrays.
    dlg->BmpCombo1->setCurrentIndex(6);
    dlg->BmpCombo2->setCurrentIndex(3);
    dlg->BmpCombo3->setCurrentIndex(2);
    EXPECT_EQ(CurGraph.Marker[1], 7);
    EXPECT_EQ(CurGraph.Hatch[1], 4);
    EXPECT_EQ(CurGraph.Thickness[1], 3);
    EXPECT_EQ(dlg->BmpCombo4->currentIndex(), 0); // shown at its first entry, not stored
    EXPECT_EQ(CurGraph.LineStyle[1], before.LineStyle[1]);
    // The button's id is the stored code itself, with no shift by one.
    dlg->RadioGroup1->button(2)->click();
    EXPECT_EQ(CurGraph.Show[1], 2);
    // The two boxes fill their slots in crossed order: clrbox3 writes slot 7 and clrbox4 slot 6,
    // again one below the number chosen.
    dlg->clrbox3->SetCindex(2);
    dlg->clrbox4->SetCindex(16);
    EXPECT_EQ(CurGraph.ColourIndex[7], 1);
    EXPECT_EQ(CurGraph.ColourIndex[6], 15);
    // Three fields share the low bits of Options: item 3 of BmpBut12 leaves 3 in the lower two
    // bits, and BmpBut10 owns the bit worth 4. Its item 0 sets that bit and item 1 clears it, so 3
    // + 4 gives 7 first.
    dlg->BmpBut12->SetItemindex(3);
    dlg->BmpBut10->SetItemindex(0);
    EXPECT_EQ(CurGraph.Options & 7, 7);
    dlg->BmpBut10->SetItemindex(1);
    EXPECT_EQ(CurGraph.Options & 4, 0);
    // Types: the 2-D list with Contour as 13, the 3-D list by its own codes.
    dlg->bmpBut1->SetItemindex(11);
    EXPECT_EQ(CurGraph.GraphType, 13);
    dlg->BmpBut2->SetItemindex(2);
    EXPECT_EQ(CurGraph.GraphType, 15);
    // The type now belongs to the 3-D list, so the 2-D list must show no choice; otherwise two
    // types would appear chosen at once.
    EXPECT_EQ(dlg->bmpBut1->Itemindex(), -1);
    dlg->Button2->click();
    // The whole record is compared byte by byte, which also catches a change in a field this test
    // does not name.
    EXPECT_EQ(std::memcmp(&CurGraph, &before, sizeof before), 0);
    EXPECT_FALSE(dlg->isVisible());
}

TEST_F(GraphDialogTest, OkStoresRangesAndScalesFromTheFields) {
    Open(1);
    // S[0] is the X range and S[n] belongs to SeriesRange[n - 1]; likewise R[3] belongs to
    // LabelRange[2].
    dlg->S[0]->SetText("A1..A5");
    dlg->S[1]->SetText("B1..B5");
    dlg->S[2]->SetText("not a range!");
    dlg->R[3]->SetText("C2..C4");
    dlg->PEdit22->SetText("2*50");
    // Leaving the field replaces the expression by its value, 2*50 by 100, and OK later stores
    // that as YHigh.
    dlg->PEdit22->OnExit(*dlg->PEdit22);
    EXPECT_EQ(dlg->PEdit22->Text(), "100");
    dlg->PEdit21->SetText("-5");
    dlg->PEdit8->SetVali(4);
    dlg->PEdit20->SetVali(3);
    dlg->BmpBut6->SetItemindex(0);
    dlg->BmpBut8->SetItemindex(1);
    // Cleared just before OK, so that a nonzero value afterwards comes from storing the text that
    // is no range.
    CalcError = 0;
    dlg->Button1->click();
    EXPECT_EQ(Text(CurGraph.XRange), "A1..A5");
    EXPECT_EQ(Text(CurGraph.SeriesRange[0]), "B1..B5");
    // Text that is no range leaves column -1, the mark of an empty range. The plus makes an int
    // copy, so the macro binds to that and not to the record's member.
    EXPECT_EQ(+CurGraph.SeriesRange[1].col1, -1);
    EXPECT_NE(CalcError, 0);
    EXPECT_EQ(Text(CurGraph.LabelRange[2]), "C2..C4");
    EXPECT_DOUBLE_EQ(CurGraph.YHigh, 100);
    EXPECT_DOUBLE_EQ(CurGraph.YLow, -5);
    // Two counts share one number: 4 from PEdit8 in the high byte and 3 from PEdit20 in the low
    // one, 4 * 256 + 3 = 1027.
    EXPECT_EQ(CurGraph.Divisions, (4 << 8) | 3);
    EXPECT_EQ(CurGraph.YManual, 1);
    // The mask keeps the two bits for logarithmic axes, 0x80 for X and 0x40 for Y. Here X is
    // logarithmic and Y is not.
    EXPECT_EQ(CurGraph.AxisFlags & 0xC0, 0x80);
    EXPECT_TRUE(sheet->Modified());
    // Reset Ranges then OK leaves every range empty.
    Open(1);
    // The page is filled from the record again, so the series range stored by the first OK comes
    // back as text.
    EXPECT_EQ(dlg->S[1]->Text(), "B1..B5");
    dlg->ClearR->click();
    dlg->Button1->click();
    EXPECT_EQ(+CurGraph.XRange.col1, -1);
    for (const TRangeRec& r : CurGraph.SeriesRange) EXPECT_EQ(+r.col1, -1);
    // The label range stored earlier survives: Reset Ranges empties the X and series ranges.
    EXPECT_EQ(Text(CurGraph.LabelRange[2]), "C2..C4");
}

TEST_F(GraphDialogTest, HeadingsAndLegendsKeepTheirFieldLengths) {
    Open(5);
    dlg->Pedt[1]->SetText(std::string(45, 'M'));
    dlg->Pedt[1]->OnExit(*dlg->Pedt[1]);
    // The text is cut from 45 letters to the field's 40. It is read by count because a text that
    // fills the field need not end in a zero. The entry Pedt[1] belongs to Titles[0].
    EXPECT_EQ(std::string(CurGraph.Titles[0], 40), std::string(40, 'M'));
    dlg->Pedt[2]->SetText("Sub");
    dlg->Pedt[2]->OnExit(*dlg->Pedt[2]);
    // A text shorter than the field does end in a zero, so here it can be read as a plain C
    // string.
    EXPECT_EQ(std::string(CurGraph.Titles[1]), "Sub");
    Open(8);
    dlg->PedL[6]->SetText(std::string(30, 'L'));
    dlg->PedL[6]->OnExit(*dlg->PedL[6]);
    // PedL[6] is the legend of series 6, index 5, and its field holds 20 characters.
    EXPECT_EQ(std::string(CurGraph.Legends[5], 20), std::string(20, 'L'));
    dlg->BmpBut5->SetItemindex(1);
    EXPECT_EQ(CurGraph.Options & 8, 8);
    // Button4 has to clear both sides, the stored legend and the text in its entry.
    dlg->Button4->click();
    EXPECT_EQ(CurGraph.Legends[5][0], '\0');
    EXPECT_EQ(dlg->PedL[6]->Text(), "");
}

TEST_F(GraphDialogTest, LabelLocationFollowsTheLabelFieldsSeries) {
    CurGraph.LabelPlace[3] = 3; // Left
    Open(1);
    // Entering a label field is what ties the location list to a series: R[4] means LabelPlace[3].
    // The list counts from 0 and the record from 1, so the stored 3 shows as item 2 and item 4 is
    // stored as 5.
    dlg->R[4]->OnEnter(*dlg->R[4]);
    EXPECT_EQ(dlg->BmpBut14->Itemindex(), 2);
    dlg->BmpBut14->SetItemindex(4);
    EXPECT_EQ(CurGraph.LabelPlace[3], 5);
    // Leaving the field must not write the place it had on entry over the one just chosen.
    dlg->R[4]->OnExit(*dlg->R[4]);
    EXPECT_EQ(CurGraph.LabelPlace[3], 5);
    // Entering and leaving again changes nothing.
    dlg->R[4]->OnEnter(*dlg->R[4]);
    dlg->R[4]->OnExit(*dlg->R[4]);
    EXPECT_EQ(CurGraph.LabelPlace[3], 5);
}

TEST_F(GraphDialogTest, PointingHidesTheDialogAndTheAnswerFillsTheField) {
    Put("1", 0, 1);
    // Column 1, rows 0 to 4, is B1..B5. S[2] is empty when it is double-clicked, so the prompt
    // starts from this selection.
    sheet->ActivePane()->SetSelection(Rng(1, 0, 1, 4));
    Open(1);
    dlg->S[2]->OnDblClick(*dlg->S[2]);
    // The dialog gives way so that cells can be pointed at, and comes back when the prompt ends.
    EXPECT_FALSE(dlg->isVisible());
    ASSERT_TRUE(RangePromptActive);
    EXPECT_EQ(PromptRange, Rng(1, 0, 1, 4));
    // The prompt hands back its range when no other is typed.
    EndPointPrompt(false);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->S[2]->Text(), "B1..B5");
    // A field that already holds a range offers its own instead of the selection: C3 is column 2,
    // row 2. A single cell is written back as C3, not as C3..C3.
    dlg->R[1]->SetText("C3");
    dlg->R[1]->OnDblClick(*dlg->R[1]);
    ASSERT_TRUE(RangePromptActive);
    EXPECT_EQ(PromptRange, Rng(2, 2, 2, 2));
    EndPointPrompt(false);
    EXPECT_EQ(dlg->R[1]->Text(), "C3");
}

TEST_F(GraphDialogTest, NamedGraphsAreCreatedUsedMergedAndDeleted) {
    int shown = 0;
    // A counter takes the place of the modal graph window, which would otherwise hold up the test.
    // It also tells how often a button asked to show the graph.
    dlg->ShowGraphModal = [&] { ++shown; };
    // The type serves as a mark for each named graph: 4 is saved with the first name and 1 with
    // the second, so a later load can be told by its type.
    CurGraph.GraphType = 4;
    Open(4);
    EXPECT_EQ(dlg->Edit9->Text(), "* Default *");
    dlg->Edit9->SetText("Sales Plan (draft)");
    dlg->Bcreate->click();
    ASSERT_EQ(GraphCount, 1);
    // The name is cut at the parenthesis and loses its space, so it is found as SALESPLAN, while
    // the list shows it as Salesplan. FindGraph counts from 1.
    EXPECT_EQ(FindGraph("SALESPLAN"), 1);
    ASSERT_EQ(dlg->ListBox1->count(), 1);
    EXPECT_EQ(dlg->ListBox1->item(0)->text(), QStringLiteral("Salesplan"));
    // A second name, and nothing for a name starting with "*" or an empty one.
    CurGraph.GraphType = 1;
    dlg->Edit9->SetText("other");
    dlg->Bcreate->click();
    dlg->Edit9->SetText("* Default *");
    dlg->Bcreate->click();
    // Reset after the name with the star, so that the one beep counted belongs to the blank name
    // alone.
    ResetBeeps();
    dlg->Edit9->SetText("   ");
    dlg->Bcreate->click();
    EXPECT_EQ(BeepCount(), 1);
    EXPECT_EQ(GraphCount, 2);
    // A click in the list copies the name; Use loads it and shows the graph.
    dlg->ListBox1->setCurrentRow(0);
    EXPECT_EQ(dlg->Edit9->Text(), "Salesplan");
    dlg->Button3->click();
    // The record still had type 1 from creating the second graph, so 4 shows that the first one
    // was really loaded.
    EXPECT_EQ(CurGraph.GraphType, 4);
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(dlg->isVisible());
    // Merge names the overlay and enables Reset; Reset clears it.
    Open(4);
    dlg->Edit9->SetText("other");
    dlg->Button5->click();
    EXPECT_EQ(CurGraph.OverlayName.str(), "OTHER");
    // The index counts from 1 like FindGraph's, and the second graph created is number 2.
    EXPECT_EQ(MergeGraphIndex, 2);
    EXPECT_TRUE(dlg->Button6->isEnabled());
    EXPECT_EQ(shown, 2);
    Open(4);
    // The entry shows the current graph with its overlay in parentheses.
    EXPECT_EQ(dlg->Edit9->Text(), "Salesplan(other)");
    dlg->Button6->click();
    EXPECT_EQ(CurGraph.OverlayName.len, 0);
    EXPECT_FALSE(dlg->Button6->isEnabled());
    // Delete removes the graph and its line.
    dlg->Edit9->SetText("Salesplan");
    dlg->Bdelete->click();
    EXPECT_EQ(GraphCount, 1);
    ASSERT_EQ(dlg->ListBox1->count(), 1);
    EXPECT_EQ(dlg->ListBox1->item(0)->text(), QStringLiteral("Other"));
    // A double click works as Use does: the record changes from type 4 to the type 1 saved with
    // the remaining graph, and the graph is shown once more.
    dlg->ListDoubleClick(0);
    EXPECT_EQ(CurGraph.GraphType, 1);
    EXPECT_EQ(shown, 3);
}

TEST_F(GraphDialogTest, FontsLoadTheElementAndStoreChanges) {
    // The face is taken from the picker's own list, so the test does not depend on which fonts are
    // installed.
    const std::string face = dlg->fontmenu2->EntryName(0).toStdString();
    ASSERT_FALSE(face.empty());
    CurGraph.FontName[2].set(face);
    CurGraph.TextSize[2] = 14;
    CurGraph.TextStyle[2] = 1;
    CurGraph.ColourIndex[10] = 4;
    Open(7);
    // Choosing the element loads its face, size, style and colour into the picker. Element 2 has
    // its colour in ColourIndex[10], and the picker shows that number unshifted, unlike the colour
    // boxes.
    dlg->ttabmenu2->SetItemIndex(2);
    EXPECT_EQ(dlg->fontmenu2->NameField->text().toStdString(), face);
    EXPECT_EQ(dlg->fontmenu2->SizeField->text(), QStringLiteral("14"));
    EXPECT_EQ(dlg->fontmenu2->Styles->Mask() & 1, 1);
    EXPECT_EQ(dlg->fontmenu2->Forecolor(), 4);
    EXPECT_EQ(CurGraph.TextSize[2], 14); // loading stores nothing
    dlg->fontmenu2->SizeField->setText(QStringLiteral("20"));
    // Called by hand after the text was set from code. It stores what the whole picker holds, so
    // colour and face must come out as they went in.
    dlg->FontChanged();
    EXPECT_EQ(CurGraph.TextSize[2], 20);
    EXPECT_EQ(CurGraph.ColourIndex[10], 4);
    EXPECT_EQ(CurGraph.FontName[2].str(), face);
}

// Esc leaves as Cancel does, at once on every page.
TEST_F(GraphDialogTest, EscPutsTheRecordBackAsCancelDoes) {
    for (int code : {0, 1, 2, 3, 5, 7, 8}) {
        const TGraphRec before = CurGraph;
        Open(~(-19)); // Options, series 2: a marker and a colour changed
        dlg->BmpCombo1->setCurrentIndex(6);
        dlg->clrbox1->SetCindex(10);
        // Guards the last check: had nothing changed, the record would match the copy even if Esc
        // restored nothing.
        ASSERT_NE(std::memcmp(&CurGraph, &before, sizeof before), 0);
        // Turns the page of the open dialog, so Esc has to undo changes made on a page that is no
        // longer in view.
        dlg->ShowPage(code);
        dlg->activateWindow();
        QApplication::processEvents();
        // If the window did not become active, no widget has the focus, and the key then goes to
        // the dialog itself.
        QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : dlg.get();
        QTest::keyClick(to, Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_FALSE(dlg->isVisible()) << code;
        EXPECT_EQ(std::memcmp(&CurGraph, &before, sizeof before), 0) << code;
    }
}

// On the Fonts page an Esc from inside the font picker goes to the element
// list; the next one closes the dialog.
TEST_F(GraphDialogTest, EscFromTheFontPickerGoesToTheElementListFirst) {
    Open(7);
    dlg->fontmenu2->NameField->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QApplication::processEvents();
    // The second Esc needs an open dialog, so the test stops here if the first one closed it.
    ASSERT_TRUE(dlg->isVisible());
    EXPECT_TRUE(dlg->ttabmenu2->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(dlg->isVisible());
}

// The dialog destroyed while it shows, the focus in a field of its font
// picker: the field's last word (the picker applies what it holds when it
// loses the focus) still reaches a whole dialog.
TEST_F(GraphDialogTest, DestroyedWhileAFontFieldHasTheFocus) {
    Open(7);
    dlg->fontmenu2->NameField->setFocus();
    // Leaves a typed face that has not been confirmed, so the picker has something to apply when
    // the focus goes.
    QTest::keyClicks(dlg->fontmenu2->NameField, "Courier");
    // Without the focus, destroying the dialog would set off no focus loss and the test would show
    // nothing.
    ASSERT_TRUE(dlg->fontmenu2->NameField->hasFocus());
    dlg.reset();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), nullptr);
}

// Cancel and Esc put the graph back as it was whatever page was changed and
// wherever the focus is when the dialog closes (a field stores what it holds
// when it loses the focus), the graph draws as before, and the page shows the
// record again when it opens next.
TEST_F(GraphDialogTest, CancelAndEscUndoEveryPagesChangesWhereverTheFocusIs) {
    // Gives the graph something to draw, labels Q1 to Q3 in column A and 10, 20 and 30 in column
    // B, so that a change left behind can show in the picture.
    for (int row = 0; row < 3; ++row) {
        Put("'Q" + std::to_string(row + 1), row, 0);
        PutCellNumber(row, 1, 10 * (row + 1));
    }
    CurGraph.XRange = Rng(0, 0, 0, 2);
    CurGraph.SeriesRange[0] = Rng(1, 0, 1, 2);
    CurGraph.GraphType = 4; // Line
    StoreFixed(CurGraph.Titles[0], 40, "Sales");
    StoreFixed(CurGraph.Legends[0], 20, "North");
    // Draws the record as it stands on a fresh white bitmap of fixed size, so two pictures taken
    // from the same state can be compared pixel by pixel.
    auto draw = [] {
        QImage img(400, 300, QImage::Format_RGB32);
        img.fill(Qt::white);
        TCanvas c(&img);
        DrawGraph(c, img.width(), img.height(), -1);
        return img;
    };
    // The window is activated first, because a widget in an inactive window does not report the
    // focus. Returning the widget lets a case focus it and hand it back in one step.
    auto focus = [this](QWidget* w) {
        dlg->activateWindow();
        w->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        return w;
    };
    using Change = std::function<QWidget*(TGrange&)>;
    using Shown = std::function<bool(TGrange&)>;
    // A case makes its change without leaving the control, so any storing on loss of focus happens
    // while the dialog closes. The second function is asked after the page has been opened again.
    const struct {
        const char* what;
        int page;
        Change change; // the control left with the focus
        Shown shownAsBefore;
    } cases[] = {
        {"a type button", 0,
         [&](TGrange& d) {
             focus(d.bmpBut1);
             d.bmpBut1->SetItemindex(1);
             return d.bmpBut1;
         },
         [](TGrange& d) { return d.bmpBut1->Itemindex() == 4; }},
        {"a label field and its location", 1,
         [&](TGrange& d) {
             d.tabbar3->SetItemIndex(1);
             focus(d.R[2]);
             // R[2] must have the focus first, since the location list works on the series of the
             // label field that was entered.
             d.BmpBut14->SetItemindex(4);
             return d.R[2];
         },
         [](TGrange&) { return true; }},
        {"a series colour", 2,
         [&](TGrange& d) {
             d.clrbox1->SetCindex(10);
             return focus(d.clrbox1);
         },
         [](TGrange& d) { return d.clrbox1->Cindex() == (CurGraph.ColourIndex[0] & 15) + 1; }},
        {"a scale typed", 3,
         [&](TGrange& d) {
             focus(d.PEdit23);
             // Set without OnExit, so 50 waits in the field and is still there when Cancel or Esc
             // comes.
             d.PEdit23->SetText("50");
             return d.PEdit23;
         },
         [](TGrange& d) { return d.PEdit23->Text() == "0"; }},
        {"a heading typed", 5,
         [&](TGrange& d) {
             focus(d.Pedt[1]);
             d.Pedt[1]->SetText("Costs");
             return d.Pedt[1];
         },
         [](TGrange& d) { return d.Pedt[1]->Text() == "Sales"; }},
        {"48 clicked in the size list", 7,
         [&](TGrange& d) {
             QListWidget* sizes = d.fontmenu2->SizeList;
             const auto hit = sizes->findItems(QStringLiteral("48"), Qt::MatchExactly);
             // A missing size gives null, which the caller reports under the case's name. The cast
             // keeps both returns of the lambda at one type.
             if (hit.isEmpty()) return static_cast<QWidget*>(nullptr);
             sizes->scrollToItem(hit.front());
             focus(sizes);
             // List views take mouse input through their viewport, so the click goes there, at the
             // middle of the item once it has been scrolled into view.
             QTest::mouseClick(sizes->viewport(), Qt::LeftButton, {}, sizes->visualItemRect(hit.front()).center());
             return QApplication::focusWidget();
         },
         [](TGrange& d) { return d.fontmenu2->SizeField->text() != QStringLiteral("48"); }},
        {"a face typed", 7,
         [&](TGrange& d) {
             QLineEdit* name = d.fontmenu2->NameField;
             focus(name);
             name->selectAll();
             // Typed but not confirmed with Return, so the face is still pending when the dialog
             // closes.
             QTest::keyClicks(name, "dejavu serif");
             return name;
         },
         [](TGrange& d) { return d.fontmenu2->NameField->text() == QStringLiteral("ARIAL"); }},
        {"a legend typed", 8,
         [&](TGrange& d) {
             focus(d.PedL[1]);
             d.PedL[1]->SetText("South");
             return d.PedL[1];
         },
         [](TGrange& d) { return d.PedL[1]->Text() == "North"; }},
    };
    for (const auto& k : cases)
        for (const bool esc : {false, true}) {
            const std::string what = std::string(k.what) + (esc ? ", Esc" : ", Cancel");
            Open(k.page);
            // Copy and picture are taken with the page already open, so they are compared with
            // what closing it leaves behind.
            const TGraphRec before = CurGraph;
            const QImage drawn = draw();
            QWidget* focused = k.change(*dlg);
            ASSERT_NE(focused, nullptr) << what;
            ASSERT_TRUE(focused->hasFocus()) << what << ": the change leaves no focus to lose";
            if (esc) {
                // On the Fonts page the first Esc goes to the element list.
                for (int i = 0; i < 2 && dlg->isVisible(); ++i) {
                    // The loop stops once the dialog is hidden, because a further key could find
                    // no widget with the focus.
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                    QApplication::processEvents();
                }
            } else {
                dlg->Button2->click();
            }
            QApplication::processEvents();
            EXPECT_FALSE(dlg->isVisible()) << what;
            EXPECT_EQ(std::memcmp(&CurGraph, &before, sizeof before), 0) << what;
            // The picture is compared as well as the record, which catches a change kept outside
            // CurGraph that drawing would use.
            EXPECT_TRUE(draw() == drawn) << what << ": the graph draws otherwise";
            Open(k.page);
            EXPECT_TRUE(k.shownAsBefore(*dlg)) << what << ": the page shows the change again";
            dlg->Button2->click();
            QApplication::processEvents();
        }
}

// The Fonts page names the element's font, and a face typed in any case is
// stored as the list spells it.
TEST_F(GraphDialogTest, TheFontsPageShowsAndStoresTheElementsFace) {
    // Element 1 gets a face and element 0 has none. Going to 1 and then to 0 shows that the first
    // face does not stay in the name field.
    CurGraph.FontName[1].set("Liberation Serif");
    Open(7);
    dlg->ttabmenu2->SetItemIndex(1);
    dlg->ttabmenu2->SetItemIndex(0); // the main title has no face of its own
    EXPECT_EQ(dlg->fontmenu2->NameField->text(), QStringLiteral("ARIAL"));
    QLineEdit* name = dlg->fontmenu2->NameField;
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, "dejavu serif");
    // Return applies the typed face; it is matched without regard to case, and the list's spelling
    // is what goes into the record.
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(CurGraph.FontName[0].str(), "DejaVu Serif");
    dlg->Button2->click();
}

TEST_F(GraphDialogTest, CodesOutOfRangeInADamagedRecordAreClampedToTheLists) {
    CurGraph.GraphType = 200;
    CurGraph.Marker[0] = 99;
    CurGraph.Hatch[0] = 0;
    CurGraph.Thickness[0] = 50;
    CurGraph.LineStyle[0] = 77;
    CurGraph.Show[0] = 9;
    CurGraph.ColourIndex[0] = 200;
    CurGraph.BackColour[0] = 255;
    CurGraph.ColourIndex[7] = 99;
    CurGraph.LabelPlace[0] = 0;
    CurGraph.Options = 0xFF;
    CurGraph.TextSize[0] = 255;
    Open(~(-3));
    EXPECT_EQ(dlg->bmpBut1->Itemindex(), 0);
    EXPECT_EQ(dlg->tabbar4->ItemIndex(), 0);
    // Stored codes are lowered by one and then held within the list: marker 99 ends on the last
    // entry, 15, and hatch 0 would give -1 and becomes 0.
    EXPECT_EQ(dlg->BmpCombo1->currentIndex(), 15);
    EXPECT_EQ(dlg->BmpCombo2->currentIndex(), 0);
    EXPECT_EQ(dlg->BmpCombo3->currentIndex(), 4);
    EXPECT_EQ(dlg->BmpCombo4->currentIndex(), 5);
    EXPECT_TRUE(dlg->RadioGroup1->button(3)->isChecked());
    EXPECT_GE(dlg->clrbox1->Cindex(), 1);
    EXPECT_LE(dlg->clrbox1->Cindex(), 16);
    EXPECT_LE(dlg->clrbox3->Cindex(), 16);
    // Paints at once with the damaged values still in the record; drawing has to cope with them
    // too.
    dlg->pbox1->Repaint();
    dlg->ShowPage(7);
    dlg->ttabmenu2->SetItemIndex(0);
    dlg->R[1]->OnEnter(*dlg->R[1]);
    // Place 0 lies below the first code, 1, so the list falls back to its first item.
    EXPECT_EQ(dlg->BmpBut14->Itemindex(), 0);
    // Filling the controls stored nothing.
    EXPECT_EQ(CurGraph.GraphType, 200);
    EXPECT_EQ(CurGraph.Marker[0], 99);
}

} // namespace
} // namespace krv::test
