// The data form: its fields from the header row, browsing, editing,
// updating and appending records.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "controls/labelled_entry.h"
#include "data/range_commands.h"
#include "dialog_host_fixture.h"
#include "dialogs/data_form.h"
#include "engine/values/value_format.h"
#include "text_fits.h"

namespace krv::test {

namespace {

// Drives the data form's handlers directly against cells in the store and checks the fields,
// counters and cells they leave. Table lays out a header and two records and locks the headers,
// since only locked headers become fields; SetupFields must run after that and before any handler.
// Record n lies in sheet row n + 1. Shown reads the fields as displayed, while Num and Contents
// read what is stored.
class DataFormTest : public DialogHostFixture {
protected:
    // NAME, PRICE (fixed 2), QTY; two records.
    void Table() {
        Block("A1", {{"'NAME", "'PRICE", "'QTY"}, {"'pen", "1.23456", "4"}, {"'ink", "", "7"}});
        // The format goes over the whole column before the lock bit is added below, so B1 ends as
        // 0x02 plus the bit, the 0x82 a new record's price must take.
        RangeSetFormat(R("B1..B3"), 0x02);
        for (const PoolRef p : {CellAt("A1"), CellAt("B1"), CellAt("C1")}) Cell(p)->format |= FmtProtectedBit;
    }
    // The cell must exist, so a test asserts Exists first for a cell the form was to create.
    static TFormatCode Format(const std::string& addr) { return Cell(CellAt(addr))->format; }
    static std::vector<std::string> Shown(const TFdlg& f) {
        std::vector<std::string> v;
        for (const TFdlg::FormField& x : f.Fields) v.push_back(x.edit ? x.edit->Text() : "<hidden>");
        return v;
    }
};

TEST_F(DataFormTest, FieldsComeFromTheLockedVisibleHeaderCells) {
    Block("A1", {{"'NAME", "'SECRET", "^AGE", "", "'FREE"}, {"'x", "1", "2", "3", "4"}});
    for (const char* a : {"A1", "B1", "C1"}) Cell(CellAt(a))->format |= FmtProtectedBit;
    Cell(CellAt("B1"))->format = FmtHidden | FmtProtectedBit;
    // FREE has a name but no lock; the bit is cleared outright so the result does not hang on a
    // new cell's default format.
    Cell(CellAt("E1"))->format &= uint8_t(~FmtProtectedBit);
    RangeColWidths(R("C1"), 0); // a field without an entry field
    TFdlg f;
    f.SetupFields(R("A1..E2"));
    ASSERT_EQ(f.Fields.size(), 2u);
    EXPECT_EQ(f.Fields[0].name, "NAME");
    EXPECT_EQ(f.Fields[1].name, "AGE");
    EXPECT_EQ(f.Fields[1].edit, nullptr);
    EXPECT_EQ(f.Fields[0].edit->Caption(), "NAME: ");
    // Nine characters, the default column width, at 8 pixels each, plus 72: 144 pixels.
    EXPECT_EQ(f.Fields[0].edit->width(), 9 * 8 + 72);

    // Sixty named columns give the first 51.
    FreeAllCells();
    for (int c = 0; c < 60; ++c) {
        Put("'F" + std::to_string(c), 0, c);
        Cell(FindCell(0, c))->format |= FmtProtectedBit;
    }
    TFdlg many;
    many.SetupFields(TRangeRec{0, 0, 59, 5});
    ASSERT_EQ(many.Fields.size(), 51u);
    // Counting from F0, the 51st field is F50, so the columns cut off are the last nine, not the
    // first.
    EXPECT_EQ(many.Fields.back().name, "F50");
}

TEST_F(DataFormTest, TheButtonColumnShowsItsTextsWhole) {
    Table();
    TFdlg f;
    f.SetupFields(R("A1..C3"));
    const QWidget* parts[] = {f.Next, f.Prev, f.Top, f.Bot, f.Clone, f.Cancel, f.Add, f.Update};
    for (const QWidget* w : parts) {
        EXPECT_TRUE(TextFits(*w)) << w->metaObject()->className() << " is " << w->width() << " pixels wide";
        EXPECT_LE(w->geometry().right(), f.width()) << w->metaObject()->className();
    }
}

TEST_F(DataFormTest, BrowsingShowsEachRecordAndCountsUpToTheFirstEmptyRow) {
    Table();
    Put("'stray", 3, 5); // a row with cells only outside the field columns ends the count
    // This row lies past the break in row 4, so Count must stay 2 although the range runs to row
    // 10.
    Put("'after", 4, 0);
    TFdlg f;
    f.SetupFields(R("A1..C10"));
    EXPECT_EQ(f.Count, 2);
    EXPECT_EQ(f.RecordLabel->text(), "Record:1 of 2");
    EXPECT_EQ(Shown(f), (std::vector<std::string>{"pen", "1.23", "4"}));
    f.Button2Click();
    EXPECT_EQ(Shown(f), (std::vector<std::string>{"ink", "", "7"}));
    f.Button4Click();
    EXPECT_EQ(f.Current, 1);
    f.Button5Click();
    EXPECT_EQ(f.Current, 2);
    f.Button3Click();
    // From record 2 the first call reaches 1 and the second stays there, so Current stops at 1.
    f.Button3Click();
    EXPECT_EQ(f.Current, 1);
}

TEST_F(DataFormTest, OnlyTheChangedFieldsAreWrittenBack) {
    Table();
    TFdlg f;
    f.SetupFields(R("A1..C10"));
    EXPECT_FALSE(f.Update->isEnabled());
    int enter = 13;
    f.Fields[2].edit->OnKeyDown(*f.Fields[2].edit, enter, TShiftState{});
    EXPECT_EQ(host.beeps, 1);
    f.Fields[2].edit->SetText("5");
    f.Fields[2].edit->OnMod(*f.Fields[2].edit);
    EXPECT_TRUE(f.Update->isEnabled());
    f.btupClick();
    EXPECT_FALSE(f.Update->isEnabled());
    EXPECT_DOUBLE_EQ(Num("C2"), 5);
    EXPECT_DOUBLE_EQ(Num("B2"), 1.23456); // shown as 1.23, never rounded
    EXPECT_EQ(Contents("A2"), "'pen");
    // Moving on saves a modified record first.
    f.Fields[0].edit->SetText("quill");
    f.Fields[0].edit->OnMod(*f.Fields[0].edit);
    f.Button2Click();
    EXPECT_EQ(Contents("A2"), "'quill");
    EXPECT_DOUBLE_EQ(Num("B2"), 1.23456);
}

TEST_F(DataFormTest, NextPastTheLastRecordAppendsACloneOrAnEmptyRecord) {
    Table();
    TFdlg f;
    f.SetupFields(R("A1..C10"));
    f.Button5Click();
    f.Clone->setChecked(true);
    f.Button2Click();
    EXPECT_EQ(f.Count, 3);
    EXPECT_EQ(f.Current, 3);
    EXPECT_EQ(Contents("A4"), "'ink");
    EXPECT_DOUBLE_EQ(Num("C4"), 7);
    f.Clone->setChecked(false);
    f.Button2Click();
    EXPECT_EQ(f.Count, 4);
    EXPECT_EQ(Shown(f), (std::vector<std::string>{"", "", ""}));
    // B5 lies below the formatted B1..B3, so its format has to come from the form.
    ASSERT_TRUE(Exists("B5"));
    EXPECT_EQ(Format("B5"), 0x82); // the header's format
    // With every field empty Next goes no further and beeps.
    const int beeps = host.beeps;
    f.Button2Click();
    EXPECT_EQ(f.Current, 4);
    EXPECT_EQ(host.beeps, beeps + 1);
    // Add appends the fields as they stand.
    f.Fields[0].edit->SetText("nib");
    // No change handler runs here: Add takes the text without it and writes record 5 to row 6.
    f.BtAddClick();
    EXPECT_EQ(f.Count, 5);
    EXPECT_EQ(Contents("A6"), "'nib");
}

TEST_F(DataFormTest, UnderProtectionTheNewRecordIsRefused) {
    Table();
    ActiveSettings.protection = 1;
    TFdlg f;
    f.SetupFields(R("A1..C10"));
    f.Button5Click();
    f.Clone->setChecked(true);
    f.Button2Click();
    // Record 3 would have gone to row 4; the empty text shows the clone of ink was not written.
    EXPECT_EQ(Contents("A4"), "");
    ASSERT_FALSE(Boxes().empty());
    EXPECT_NE(Boxes()[0].find("Protected Cell"), std::string::npos);
}

} // namespace
} // namespace krv::test
