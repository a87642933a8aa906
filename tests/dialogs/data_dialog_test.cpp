// The Data and Array dialogs: what they take from the selection, how they
// point at ranges, and the tool each page runs.
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>

#include "controls/labelled_entry.h"
#include "dialog_host_fixture.h"
#include "dialogs/data_dialog.h"
#include "dialogs/matrix_dialog.h"

namespace krv::test {

namespace {

using DataDialogTest = DialogHostFixture;

// Each page is activated twice, first over a block and then over the single cell D4, so both the
// filling and the keeping of a field's text are checked on the same dialog.
TEST_F(DataDialogTest, ActivationPutsAMultiCellSelectionIntoThePagesFirstField) {
    TSortDlg d(&mainForm);
    // Indexed by page, the number of the field in P that activation fills: page 0 fills P[4], page
    // 1 fills P[1]. The order is not ascending, and the loop needs one entry for each of the
    // DataPageCount pages.
    const int first[] = {4, 1, 7, 10, 12, 13, 17, 23, 19, 28};
    for (int page = 0; page < DataPageCount; ++page) {
        Select("A1..C10");
        d.ShowPage(page);
        d.FormActivate();
        EXPECT_EQ(d.windowTitle().toStdString(), std::string("Data: ") + TSortDlg::Pages[size_t(page)].name);
        EXPECT_EQ(d.P[size_t(first[page])]->Text(), "A1..C10") << page;
        EXPECT_EQ(d.width(), TSortDlg::Pages[size_t(page)].width);
        EXPECT_EQ(d.height(), TSortDlg::Pages[size_t(page)].height);
        // A single cell leaves the field as it was.
        d.P[size_t(first[page])]->SetText("B2..B3");
        Select("D4");
        d.ShowPage(page);
        d.FormActivate();
        EXPECT_EQ(d.P[size_t(first[page])]->Text(), "B2..B3") << page;
    }
    // These three fields are in no page's entry of first, so the loop never wrote to them and they
    // still hold the dialog's own starting values.
    EXPECT_EQ(d.P[5]->Text(), "0");
    EXPECT_EQ(d.P[6]->Text(), "1");
    EXPECT_EQ(d.P[16]->Text(), "0.000001");
}

TEST_F(DataDialogTest, PointingPromptsWithThePageAndRoleAndCancelGivesTheStartBack) {
    TSortDlg d(&mainForm);
    Select("A1..C10");
    d.ShowPage(PageSort);
    d.FormActivate();
    d.P[2]->SetText("B1..B10");
    // The handler is called directly, so no mouse event or focus is needed. The prompt starts from
    // the range already in the field, B1..B10, not from the selection A1..C10.
    d.P[2]->OnDblClick(*d.P[2]);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(host.beeps, 1);
    EXPECT_EQ(PromptCaption(), "  SORT:Prime Range");
    EXPECT_EQ(PromptRange, R("B1..B10"));
    // Passing false ends the prompt as a cancel, which must bring the hidden dialog back with the
    // field unchanged.
    EndPointPrompt(false);
    EXPECT_EQ(d.P[2]->Text(), "B1..B10");
    EXPECT_TRUE(d.isVisible());
    // An empty field starts from the saved selection.
    d.P[3]->SetText("");
    d.P[3]->OnDblClick(*d.P[3]);
    EXPECT_EQ(PromptCaption(), "  SORT:Second Range");
    EXPECT_EQ(PromptRange, R("A1..C10"));
    Answer("C1..C10");
    EXPECT_EQ(d.P[3]->Text(), "C1..C10");
}

// Leaving a field replaces an expression by its value, as @SQRT(16)+0.5 becomes 4.5. Text that
// does not evaluate, such as a lone bracket, stays as typed.
TEST_F(DataDialogTest, NumberFieldsAreEvaluatedWhenLeft) {
    TSortDlg d(&mainForm);
    struct Case {
        int field;
        const char* typed;
        const char* shown;
    } cases[] = {{6, "2*3", "6"}, {5, "1/4", "0.25"}, {15, "@SQRT(16)+0.5", "4.5"}, {16, "(", "("}};
    for (const Case& c : cases) {
        d.P[size_t(c.field)]->SetText(c.typed);
        d.P[size_t(c.field)]->OnExit(*d.P[size_t(c.field)]);
        EXPECT_EQ(d.P[size_t(c.field)]->Text(), c.shown) << c.typed;
    }
}

TEST_F(DataDialogTest, OkRunsThePagesTool) {
    TSortDlg d(&mainForm);
    // Fill by rows from 2 in steps of 3.
    Select("A1..B2");
    d.ShowPage(PageFill);
    d.FormActivate();
    d.P[5]->SetText("2");
    d.P[6]->SetText("3");
    d.Bt8Click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(mainForm.isEnabled());
    EXPECT_DOUBLE_EQ(Num("A1"), 2);
    EXPECT_DOUBLE_EQ(Num("B1"), 5);
    // A2 tells the direction: filling by rows gives 2, 5 in row 1 and 8 here, while filling by
    // columns would put 5 here.
    EXPECT_DOUBLE_EQ(Num("A2"), 8);
    // Sort descending on the first column.
    Block("D1", {{"3", "'c"}, {"1", "'a"}, {"2", "'b"}});
    Select("D1..E3");
    d.ShowPage(PageSort);
    d.FormActivate();
    // Activation has put D1..E3 into P[1], the data field; the key is set afterwards and may be
    // one cell of the key column.
    d.P[2]->SetText("D1");
    d.cn[0]->setChecked(false);
    d.Bt8Click();
    EXPECT_DOUBLE_EQ(Num("D1"), 3);
    // D1 held 3 before the sort as well, so this is the check that shows the rows moved. The label
    // 'a must travel with its 1 to row 3.
    EXPECT_DOUBLE_EQ(Num("D3"), 1);
    EXPECT_EQ(Contents("E3"), "'a");
    // The check box cn[0] is stored in element 1 of SortAscending, one index higher.
    EXPECT_FALSE(SortAscending[1]);
    EXPECT_EQ(ActiveSettings.ranges[RngSort], R("D1..E3"));
    // An empty data field sorts nothing and the fields stay.
    d.ShowPage(PageSort);
    d.FormActivate();
    d.P[1]->SetText("");
    // Ascending order would bring 1 to D1 if the sort ran, so the 3 still found there proves that
    // it did not.
    d.cn[0]->setChecked(true);
    d.Bt8Click();
    EXPECT_DOUBLE_EQ(Num("D1"), 3);
    EXPECT_EQ(d.P[2]->Text(), "D1");
}

// Enter in a field takes the focus away and runs nothing, also pressed again
// with no field focused; only Ok runs the tool, on Enter once it has the focus.
TEST_F(DataDialogTest, EnterInAFieldRunsNothingAndOkRunsWithTheFocus) {
    // The criteria in D1..D2 ask for the city Rome, and the heading 'NAME in E1 picks the column
    // to write, so the query should put 'Bob into E2.
    Block("A1", {{"'NAME", "'CITY"}, {"'Ann", "'Paris"}, {"'Bob", "'Rome"}});
    Block("D1", {{"'CITY", "'NAME"}, {"'Rome", ""}});
    TSortDlg d(&mainForm);
    d.ShowPage(PageQuestion);
    d.FormActivate();
    d.P[7]->SetText("A1..B3");
    d.P[8]->SetText("D1..D2");
    d.P[9]->SetText("E1");
    d.activateWindow();
    // Keyboard focus exists only in an active window; without this wait the focus checks below
    // would depend on timing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    d.P[9]->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), d.P[9]->Edit());
    QTest::keyClick(d.P[9]->Edit(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), nullptr);
    // With no field focused the key goes to the dialog itself, which must not pass it on to Ok.
    QTest::keyClick(&d, Qt::Key_Return);
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(Exists("E2")) << "Enter ran the query";
    d.Bt8->setFocus();
    QTest::keyClick(d.Bt8, Qt::Key_Return);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(Contents("E2"), "'Bob");
}

TEST_F(DataDialogTest, CancelRestoresTheSelectionAndTheTermGridFollowsTheMasks) {
    TSortDlg d(&mainForm);
    // Each byte is one row of the grid and each bit one column: Marked(column, row) looks at bit
    // column - 1 of byte row - 1. The 4 in the eighth byte is therefore the mark at (3, 8).
    RegressionTerms = {1, 2, 0, 0, 0, 0, 0, 4, 0};
    d.ShowPage(PageMultiRegress);
    d.FormActivate();
    EXPECT_TRUE(d.DrawGrid1->Marked(1, 1));
    EXPECT_TRUE(d.DrawGrid1->Marked(2, 2));
    EXPECT_TRUE(d.DrawGrid1->Marked(3, 8));
    EXPECT_FALSE(d.DrawGrid1->Marked(1, 2));
    // Selecting a cell flips its bit: (1, 1) was set, so byte 0 goes from 1 to 0, and (3, 9) was
    // clear, so byte 8 goes from 0 to 4.
    d.DrawGrid1->DrawGrid1SelectCell(1, 1);
    d.DrawGrid1->DrawGrid1SelectCell(3, 9);
    d.DrawGrid1->DrawGrid1SelectCell(0, 4); // the names do not toggle
    EXPECT_EQ(d.DrawGrid1->Terms, (std::array<uint8_t, 9>{0, 2, 0, 0, 0, 0, 0, 4, 4}));
    d.Bt2Click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(mainForm.isEnabled());
    EXPECT_EQ(RegressionTerms, (std::array<uint8_t, 9>{1, 2, 0, 0, 0, 0, 0, 4, 0})); // only Ok stores them
}

// Adds to the host fixture a Transpose page ready to run. The selection must be made before
// FormActivate, which takes the input range from it, and the output is typed afterwards.
class MatrixDialogTest : public DialogHostFixture {
protected:
    // The Transpose page opened over A1..B2 (1 2 / 3 4), its output D1.
    void OpenTranspose(TMatrixDlg& d) {
        Block("A1", {{"1", "2"}, {"3", "4"}});
        Select("A1..B2");
        d.ShowPage(3);
        d.FormActivate();
        d.p[11]->SetText("D1");
    }
};

TEST_F(MatrixDialogTest, PagesCaptionsAndTheFirstField) {
    TMatrixDlg d(&mainForm);
    Select("A1..C3");
    d.ShowPage(4);
    d.FormActivate();
    EXPECT_EQ(d.windowTitle(), "ARRAY: Invert");
    EXPECT_EQ(d.p[12]->Text(), "A1..C3");
    // Kept from page 4 to show that ShowPage resizes the dialog: page 0 must come out taller.
    const int shortHeight = d.height();
    d.p[12]->SetText("B1..B2");
    Select("D4");
    d.ShowPage(4);
    d.FormActivate();
    EXPECT_EQ(d.p[12]->Text(), "B1..B2");
    d.ShowPage(0);
    EXPECT_GT(d.height(), shortHeight);
    for (int page = 0; page < MatrixPageCount; ++page) {
        d.ShowPage(page);
        EXPECT_EQ(d.windowTitle().toStdString(), std::string("ARRAY: ") + TMatrixDlg::PageNames[size_t(page)]);
    }
}

TEST_F(MatrixDialogTest, PointingAnEmptyFieldStartsAtTheStoredSelection) {
    TMatrixDlg d(&mainForm);
    Select("B2..C3");
    d.ShowPage(0);
    d.FormActivate();
    // Activation leaves this output field empty, so the prompt falls back on the selection B2..C3
    // that the dialog stored when it was activated.
    d.p[3]->OnDblClick(*d.p[3]);
    EXPECT_EQ(PromptCaption(), "  Add: Output Range");
    EXPECT_EQ(PromptRange, R("B2..C3"));
    Answer("E1");
    EXPECT_EQ(d.p[3]->Text(), "E1");
    EXPECT_TRUE(d.isVisible());
}

TEST_F(MatrixDialogTest, OkRunsTheOperationAndEscRunsNothing) {
    TMatrixDlg d(&mainForm);
    OpenTranspose(d);
    d.OKBtnClick();
    EXPECT_FALSE(d.isVisible());
    EXPECT_DOUBLE_EQ(Num("D1"), 1);
    // E1 and D2 tell a transpose from a plain copy, which would leave 2 in E1 and 3 in D2.
    EXPECT_DOUBLE_EQ(Num("E1"), 3);
    EXPECT_DOUBLE_EQ(Num("D2"), 2);
    d.ShowPage(0);
    d.FormActivate();
    d.p[2]->SetText("A1..B2");
    d.p[3]->SetText("G1");
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent delivers the key before it returns, so the event can live on the stack and the
    // result can be checked at once.
    QApplication::sendEvent(&d, &esc);
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(mainForm.isEnabled());
    EXPECT_FALSE(Exists("G1"));
}

// The dialog opens with the focus on Ok, so Enter runs the operation at
// once; Enter in a field only leaves the field.
TEST_F(MatrixDialogTest, EnterRunsOnlyWhileOkHasTheFocus) {
    TMatrixDlg d(&mainForm);
    OpenTranspose(d);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    d.p[11]->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), d.p[11]->Edit());
    QTest::keyClick(d.p[11]->Edit(), Qt::Key_Return);
    // The first Enter has only left the field; this second one reaches the dialog with no field
    // focused and must still run nothing.
    QTest::keyClick(&d, Qt::Key_Return);
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(Exists("D1")) << "Enter in a field ran the operation";
    // Showing and activating the page again puts the focus back on Ok, while the output field
    // keeps D1 from before.
    d.ShowPage(3);
    d.FormActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    ASSERT_EQ(QApplication::focusWidget(), d.Button1);
    QTest::keyClick(d.Button1, Qt::Key_Return);
    EXPECT_FALSE(d.isVisible());
    EXPECT_DOUBLE_EQ(Num("E1"), 3);
}

TEST_F(MatrixDialogTest, LinearPageWritesAPointThatMeetsTheConstraints) {
    // X1 - X2 <= -2 is not met at zero; the best point is (0, 2).
    Block("A1", {{"1", "-1", "'LE", "-2"}, {"-1", "-1", "'OBJ", "'MAX"}});
    // The second row of the block is the objective, to maximise -X1 - X2. The constraint needs X2
    // to be at least X1 + 2, so the smallest allowed sum is at (0, 2), where the objective is -2.
    TMatrixDlg d(&mainForm);
    Select("A1..D2");
    d.ShowPage(7);
    d.FormActivate();
    EXPECT_EQ(d.p[18]->Text(), "A1..D2");
    d.p[19]->SetText("F1");
    d.OKBtnClick();
    // The result is a table of two columns from F1: the goal with its value in the first row, then
    // one row for each variable, X1 in row 2 and X2 in row 3.
    EXPECT_EQ(Contents("F1"), "'MAX");
    EXPECT_DOUBLE_EQ(Num("G1"), -2);
    EXPECT_EQ(Contents("F2"), "'X1");
    EXPECT_DOUBLE_EQ(Num("G2"), 0);
    EXPECT_DOUBLE_EQ(Num("G3"), 2);
}

} // namespace
} // namespace krv::test
