// The find and replace dialog in the running program: the cursor follows the
// hits, the buttons follow the find text, history, scope from the selection.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "controls/labelled_entry.h"
#include "tests/app/shown_sheet_fixture.h"
#include "dialogs/find_dialog.h"
#include "engine/formula/formula_printer.h"
#include "platform/beep.h"

namespace krv {
namespace {

// Runs the find dialog over a shown sheet: a test fills cells, sets the selection, opens the
// dialog and calls its button handlers, then reads the cursor address or the cell text. The
// selection has to be set before Open, because the dialog takes its scope from it. The dialog
// stays up between searches, so one test can search several times, and is hidden, not destroyed,
// at the end.
class FindDialog_ : public ShownSheetFixture {
protected:
    TFind* Open() {
        ShowFindDialog();
        QCoreApplication::processEvents();
        return FindDialogIfMade();
    }
    static std::string Cursor() {
        std::string s;
        CellAddrText(ActiveGrid()->CursorRow(), ActiveGrid()->CursorCol(), false, s, false);
        return s;
    }
    // The text keeps its label prefix, so a label compares with its leading apostrophe.
    static std::string Contents(const std::string& a) {
        std::string s;
        const TRangeRec r = R(a);
        CellContentsText(FindCell(r.row1, r.col1), s);
        return s;
    }
};

TEST_F(FindDialog_, FindNextMovesTheCursorToEachHitThenSaysNotFound) {
    // The hits come row by row: C1 in row 1 before B4 in row 4, though by columns B4 would come
    // first.
    Put("C1", "'total");
    Put("A3", "'Total");
    Put("B4", "'subtotal");
    Select("A1");
    TFind* d = Open();
    EXPECT_TRUE(d->RbAll->isChecked());
    EXPECT_FALSE(d->Bt1->isEnabled());
    d->ComboBox1->setEditText(QStringLiteral("total"));
    EXPECT_TRUE(d->Bt1->isEnabled());
    d->Bt1Click();
    EXPECT_EQ(Cursor(), "C1");
    d->Bt1Click();
    EXPECT_EQ(Cursor(), "B4"); // A3 differs in case
    ResetBeeps();
    d->Bt1Click();
    EXPECT_EQ(BeepCount(), 1);
    EXPECT_EQ(Cursor(), "B4");
    d->ChUp->setChecked(true);
    // Starting over, the first call finds C1 again and the second A3, which matches now that ChUp
    // is ticked.
    NewSearch = true;
    d->Bt1Click();
    d->Bt1Click();
    EXPECT_EQ(Cursor(), "A3");
    d->hide();
}

TEST_F(FindDialog_, AMultiCellSelectionBecomesTheRangeScope) {
    Put("A1", "'x");
    Put("B2", "'x");
    Select("B1..C3");
    TFind* d = Open();
    EXPECT_TRUE(d->RbSel->isChecked());
    EXPECT_EQ(d->PEdit1->Text(), "B1..C3");
    d->ComboBox1->setEditText(QStringLiteral("x"));
    d->Bt1Click();
    EXPECT_EQ(Cursor(), "B2");
    ResetBeeps();
    d->Bt1Click();
    EXPECT_EQ(BeepCount(), 1); // A1 lies outside
    d->hide();
}

TEST_F(FindDialog_, ReplaceAndReplaceAll) {
    Put("A1", "+B1*2");
    Put("A2", "'B1 and B1");
    Select("A1");
    TFind* d = Open();
    d->ComboBox1->setEditText(QStringLiteral("B1"));
    d->Edit2->setText(QStringLiteral("C1"));
    d->Bt3Click(); // finds
    EXPECT_EQ(Contents("A1"), "+B1*2");
    d->Bt3Click(); // replaces, goes on
    EXPECT_EQ(Contents("A1"), "+C1*2");
    EXPECT_EQ(Cursor(), "A2");
    // One call replaces both occurrences in A2 and leaves nothing to find, after which the button
    // is disabled.
    d->Bt4Click();
    EXPECT_EQ(Contents("A2"), "'C1 and C1");
    EXPECT_FALSE(d->Bt4->isEnabled());
    Shot(d, "find");
    d->hide();
}

// Enter typed in the find field moves on to the replacement, finding
// nothing yet; the text left behind goes to the front of the history.
TEST_F(FindDialog_, EnterInTheFindFieldMovesToTheReplacement) {
    // A hit that would move the cursor to C5 if Enter searched; the cursor must still be on A1
    // afterwards.
    Put("C5", "'x");
    Select("A1");
    TFind* d = Open();
    d->ComboBox1->setFocus();
    QCoreApplication::processEvents();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), d->Edit2);
    EXPECT_EQ(Cursor(), "A1");
    EXPECT_TRUE(d->isVisible());
    ASSERT_GE(d->ComboBox1->count(), 1);
    EXPECT_EQ(d->ComboBox1->itemText(0), QStringLiteral("x"));
    d->hide();
}

TEST_F(FindDialog_, TheHistoryKeepsTenTextsNewestFirst) {
    TFind* d = Open();
    // Twelve texts, 0 to 11, go into a list of ten, so 0 and 1 drop out. Entering 5 again puts it
    // at the front, ahead of 11, and the count stays ten.
    for (int i = 0; i < 12; ++i) {
        d->ComboBox1->setEditText(QString::number(i));
        d->ComboBox1Exit();
    }
    d->ComboBox1->setEditText(QStringLiteral("5"));
    d->ComboBox1Exit();
    ASSERT_EQ(d->ComboBox1->count(), 10);
    EXPECT_EQ(d->ComboBox1->itemText(0), QStringLiteral("5"));
    EXPECT_EQ(d->ComboBox1->itemText(1), QStringLiteral("11"));
    // findText matches whole texts by default, so 10 and 11 do not count as 1.
    EXPECT_EQ(d->ComboBox1->findText(QStringLiteral("1")), -1);
    EXPECT_EQ(d->ComboBox1->lineEdit()->maxLength(), 240);
    d->hide();
}

} // namespace
} // namespace krv
