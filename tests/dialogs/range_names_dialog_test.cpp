// The range name dialog in the running program: the list, Create with its
// refusals, Delete, Reset, Build and Table.
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include "controls/labelled_entry.h"
#include "tests/app/shown_sheet_fixture.h"
#include "dialogs/range_names_dialog.h"
#include "engine/formula/formula_printer.h"
#include "engine/store/range_names.h"
#include "platform/beep.h"
#include "text_fits.h"

namespace krv {
namespace {

// Fills the range name dialog's entry fields, calls its button handlers and checks the list, the
// labels, the beeps and the stored count of names. The names live outside the dialog, so
// RangeNameCount shows whether a refusal or a cancelled reset really left them alone. Open reloads
// the dialog, and a test that relies on the range field selects its range first. The last test
// goes through the sheet both ways, making names from cells and writing the names back to cells.
class RangeNamesDialog_ : public ShownSheetFixture {
protected:
    TRangeDlg* Open() {
        TRangeDlg* d = RangeNamesDialog();
        d->ShowRangeNames();
        QCoreApplication::processEvents();
        return d;
    }
    static std::vector<std::string> Rows(TRangeDlg* d) {
        std::vector<std::string> v;
        for (int i = 0; i < d->ListBox1->topLevelItemCount(); ++i) {
            QTreeWidgetItem* it = d->ListBox1->topLevelItem(i);
            // The bar only parts the two columns; the blank before each name and range in the
            // expected rows belongs to the item text.
            v.push_back((it->text(0) + "|" + it->text(1)).toStdString());
        }
        return v;
    }
    static std::string Contents(const std::string& a) {
        std::string s;
        const TRangeRec r = R(a);
        CellContentsText(FindCell(r.row1, r.col1), s);
        return s;
    }
};

TEST_F(RangeNamesDialog_, CreateListsTheNamesSortedWithTheirRanges) {
    Select("B2..B5");
    TRangeDlg* d = Open();
    EXPECT_EQ(d->PEdit2->Text(), "B2..B5"); // the selection
    d->PEdit1->SetText("price");
    d->Button1Click();
    d->PEdit1->SetText("cost");
    d->PEdit2->SetText("C1");
    d->Button1Click();
    EXPECT_EQ(Rows(d), (std::vector<std::string>{" COST| C1", " PRICE| B2..B5"}));
    EXPECT_EQ(d->Label3->text(), QStringLiteral("Total: 2"));
    // Row 1 is PRICE, as COST sorts first though it was made second. The fields get the texts
    // without the list's leading blank.
    d->ListBox1Click(1);
    EXPECT_EQ(d->PEdit1->Text(), "PRICE");
    EXPECT_EQ(d->PEdit2->Text(), "B2..B5");
    EXPECT_TRUE(d->Button2->isEnabled());
    d->hide();
}

TEST_F(RangeNamesDialog_, RefusedNamesSayWhyInTheDialog) {
    TRangeDlg* d = Open();
    d->PEdit2->SetText("A1");
    struct Case {
        const char* name;
        const char* message;
    } cases[] = {{"2024", " All Digits in Name!"}, {"", " All Digits in Name!"}, {"two words", " Blanks in Name!"},
                 {"B7", " Name Looks Like an Address!"}};
    for (const Case& c : cases) {
        // Counting afresh for each case makes the 1 below mean exactly one beep per refusal.
        ResetBeeps();
        d->PEdit1->SetText(c.name);
        d->Button1Click();
        EXPECT_EQ(d->Label1->text().toStdString(), c.message) << c.name;
        EXPECT_TRUE(test::TextFits(*d->Label1)) << c.name;
        EXPECT_EQ(BeepCount(), 1) << c.name;
    }
    EXPECT_EQ(RangeNameCount, 0);
    // An empty range only beeps.
    ResetBeeps();
    // The name is acceptable here, so the beep can only come from the empty range.
    d->PEdit1->SetText("fine");
    d->PEdit2->SetText("");
    d->Button1Click();
    EXPECT_EQ(BeepCount(), 1);
    EXPECT_EQ(RangeNameCount, 0);
    d->hide();
}

TEST_F(RangeNamesDialog_, DeleteAndResetEmptyTheList) {
    TRangeDlg* d = Open();
    for (const char* n : {"one", "two"}) {
        d->PEdit1->SetText(n);
        d->PEdit2->SetText("A1");
        d->Button1Click();
    }
    // Making the two names comes before this, so the count covers only the attempt to delete a
    // name that is not there.
    ResetBeeps();
    d->PEdit1->SetText("absent");
    d->Button2Click();
    EXPECT_EQ(BeepCount(), 1);
    d->PEdit1->SetText("one");
    d->Button2Click();
    EXPECT_EQ(Rows(d), (std::vector<std::string>{" TWO| A1"}));
    EXPECT_EQ(d->PEdit1->Text(), "");
    QString asked;
    // The hook answers in place of the user. It writes to a local variable, so it must not stay on
    // the dialog after this test.
    d->ConfirmHook = [&](const QString& q) {
        asked = q;
        return false;
    };
    d->Button6Click();
    EXPECT_EQ(RangeNameCount, 1); // cancelled
    d->ConfirmHook = [](const QString&) { return true; };
    d->Button6Click();
    // The second hook records nothing, so this is still the question from the refused first try.
    EXPECT_EQ(asked, QStringLiteral("Reset All Names: Are You Sure?"));
    EXPECT_EQ(RangeNameCount, 0);
    EXPECT_EQ(d->Label3->text(), QStringLiteral("Total: 0"));
    // The test does not own the dialog, so the automatic yes is taken off before leaving it.
    d->ConfirmHook = nullptr;
    d->hide();
}

TEST_F(RangeNamesDialog_, BuildAndTableGoThroughTheSheet) {
    Put("A1", "a");
    Put("B1", "'B2");
    Put("A2", "b");
    Put("B2", "'C3..D4");
    TRangeDlg* d = Open();
    // Each row of the block gives a name on the left and its range as text on the right: a beside
    // B2 makes A stand for B2.
    d->PEdit3->SetText("A1..B2");
    d->Button5Click();
    EXPECT_EQ(Rows(d), (std::vector<std::string>{" A| B2", " B| C3..D4"}));
    // The table is written from D1 down, one row per name, with names in D and ranges in E, both
    // as labels.
    d->PEdit4->SetText("D1");
    d->Button7Click();
    EXPECT_EQ(Contents("D1"), "'A");
    EXPECT_EQ(Contents("E1"), "'B2");
    EXPECT_EQ(Contents("D2"), "'B");
    EXPECT_EQ(Contents("E2"), "'C3..D4");
    Shot(d, "range_names");
    d->hide();
}

} // namespace
} // namespace krv
