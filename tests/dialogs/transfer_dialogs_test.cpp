// The merge and transfer dialogs: captions, the ranges they take and point
// at, and the file operation each page runs.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStackedWidget>

#include "controls/labelled_entry.h"
#include "data/dbase/dbf_writer.h"
#include "data/file_ops.h"
#include "data/range_commands.h"
#include "dialog_host_fixture.h"
#include "dialogs/transfer_dialogs.h"

namespace krv::test {

namespace {

// Runs the import, export, dBase and merge operations through their dialogs and checks captions,
// fields, cells and written files. ShowPage or ShowFile sets the file and the kind of operation,
// FormActivate then fills the range field from the selection, and the OK handler does the work and
// hides the dialog. Pointing breaks into that path: the dialog hides, the main form is enabled for
// the prompt, and the answer goes into the field before the dialog returns. Tests therefore select
// a range before activating and read the cells only after OK.
class TransferDialogTest : public DialogHostFixture {
protected:
    std::string Read(const std::string& file) {
        // The bytes are taken as they are, so line ends must match the expected text too.
        const Bytes b = FileBytes(Path(file));
        return std::string(b.begin(), b.end());
    }
};

TEST_F(TransferDialogTest, ShortFileNames) {
    // The folders give way to three dots between the root and the file name. A drive without a
    // folder still gets a backslash, and a bare name gets one with no drive before it.
    struct Case {
        const char* name;
        const char* shown;
    } cases[] = {
        {"C:\\DATA\\REPORT.PRN", "C:\\...REPORT.PRN"},
        {"/home/ann/data/report.prn", "/...report.prn"},
        {"D:TABLE.DBF", "D:\\...TABLE.DBF"},
        {"plain.prn", "\\...plain.prn"},
    };
    for (const Case& c : cases) EXPECT_EQ(ShortFileName(c.name), c.shown) << c.name;
}

TEST_F(TransferDialogTest, CaptionsByPageAndType) {
    TTransdlg d(&mainForm);
    // The cases share one dialog and run in order, so export type 3 is expected to show the
    // caption that type 2 left just before it.
    struct Case {
        int page, type;
        const char* caption;
    } cases[] = {
        {0, 0, "Import Text"}, {0, 1, "Import Values"}, {1, 0, "Export WKS"}, {1, 1, "Export Quoted Text"},
        {1, 2, "Export Comma Delimited Text"}, {1, 3, "Export Comma Delimited Text"}, // dBase keeps the caption
        {2, 2, "Import Dbase"},
    };
    for (const Case& c : cases) {
        d.ShowPage(c.page, "C:\\DATA\\REPORT.PRN", c.type);
        EXPECT_EQ(d.windowTitle().toStdString(), c.caption) << c.page << "/" << c.type;
        EXPECT_EQ(d.N1->currentIndex(), c.page);
    }
    EXPECT_EQ(d.L2->text().toStdString(), "C:\\...REPORT.PRN");
}

TEST_F(TransferDialogTest, ImportTakesTheSelectionOnceAndKeepsWhatTheUserPointed) {
    // Two lines, the first with two numbers: imported as values at D4 they give 1 in D4, 2 in E4
    // and the label x in D5.
    WriteBytes(Path("in.prn"), Bytes{'1', ' ', '2', '\n', 'x', '\n'});
    TTransdlg d(&mainForm);
    Select("B2..C3");
    d.ShowPage(TransferImport, Path("in.prn"), 1);
    d.FormActivate();
    EXPECT_EQ(d.PE1->Text(), "B2..C3");
    EXPECT_FALSE(mainForm.isEnabled());
    // Pointing: the dialog hides, the prompt asks, the answer lands in the field.
    d.PE1->OnDblClick(*d.PE1);
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(mainForm.isEnabled());
    EXPECT_EQ(PromptCaption(), " IMPORT: Specify Target");
    Answer("D4");
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.PE1->Text(), "D4");
    // The selection now differs from the field, so a second activation that took it again would
    // show as A1.
    Select("A1");
    d.FormActivate(); // a later activation keeps the field
    EXPECT_EQ(d.PE1->Text(), "D4");
    d.BOKClick();
    EXPECT_FALSE(d.isVisible());
    EXPECT_DOUBLE_EQ(Num("D4"), 1);
    EXPECT_DOUBLE_EQ(Num("E4"), 2);
    EXPECT_EQ(Contents("D5"), "'x");
    EXPECT_TRUE(mainForm.isEnabled());
}

TEST_F(TransferDialogTest, ExportPagesWriteTheirFormats) {
    Block("A1", {{"'N", "'V"}, {"'a", "1.5"}});
    // Type 1 puts quotes round numbers as well as text, while type 2 writes both bare; each ends
    // its lines with a carriage return and a line feed.
    struct Case {
        int type;
        const char* file;
        const char* text; // nullptr: check the table instead
    } cases[] = {{1, "q.prn", "\"N\",\"V\"\r\n\"a\",\"1.5\"\r\n"}, {2, "c.prn", "N,V\r\na,1.5\r\n"}, {3, "t.dbf", nullptr}};
    TTransdlg d(&mainForm);
    for (const Case& c : cases) {
        Select("A1..B2");
        d.ShowPage(TransferExport, Path(c.file), c.type);
        d.FormActivate();
        EXPECT_EQ(d.PE2->Text(), "A1..B2");
        d.BOKClick();
        if (c.text) {
            EXPECT_EQ(Read(c.file), c.text);
        } else {
            const Bytes b = FileBytes(Path(c.file));
            // A dBase file starts with a 32-byte header and 32 bytes for each field, so two fields
            // take 96 bytes before any record. The sheet's first row gives the field names, which
            // leaves one record of the two rows.
            ASSERT_GT(b.size(), 32u * 3);
            EXPECT_EQ(b[0], 3);
            EXPECT_EQ(b[4], 1); // one record
        }
    }
    d.ShowPage(TransferExport, Path("w.wks"), 0);
    d.FormActivate();
    d.BOKClick();
    EXPECT_TRUE(IsWorksheetFile(Path("w.wks")));
}

TEST_F(TransferDialogTest, DbasePageShowsTheCountsAndImportsAllOrAStretch) {
    Block("A1", {{"'N"}, {"1"}, {"2"}, {"3"}, {"4"}, {"5"}});
    RangeSetFormat(R("A1"), 0x00); // a numeric field
    // The first of the six rows is the field name, so the table holds five records.
    ASSERT_TRUE(DbfExport(R("A1..A6"), Path("n.dbf")));
    FreeAllCells();
    TTransdlg d(&mainForm);
    Select("C1");
    d.ShowPage(TransferDbaseImport, Path("n.dbf"), 2);
    d.FormActivate();
    EXPECT_EQ(d.Label4->text(), "1");
    EXPECT_EQ(d.Label5->text(), "5");
    EXPECT_EQ(d.pe3->Text(), "C1");
    d.BOKClick();
    // Columns count from 0 and rows from 1 here, so this reads C1 to C5: the records start at the
    // selected cell with no row for the field name.
    for (int r = 1; r <= 5; ++r) EXPECT_DOUBLE_EQ(Number(r, 2), r);
    // Without this the values of the full import would still be in the cells and could hide a
    // failure of the partial one.
    FreeAllCells();
    d.ShowPage(TransferDbaseImport, Path("n.dbf"), 2);
    d.FormActivate();
    // With 1 and 2 in the fields the first record is passed over and two are read, so C1 gets 2,
    // C2 gets 3 and C3 stays empty.
    d.Edit1->setText("1");
    d.Edit2->setText("2");
    d.rb2->setChecked(true);
    d.BOKClick();
    EXPECT_DOUBLE_EQ(Number(1, 2), 2);
    EXPECT_DOUBLE_EQ(Number(2, 2), 3);
    EXPECT_FALSE(FindCell(3, 2));
}

TEST_F(TransferDialogTest, MergeOffersTheFileNamesAndPassesTheChosenSource) {
    Block("A1", {{"1", "2"}, {"3", "4"}});
    // The name is saved with the file, and the dialog later offers it from there. The new document
    // below gives the merge an empty target.
    InsertRangeName("TOTALS", R("A2..B2"), 1, RangeNameCount);
    ASSERT_TRUE(Save("src.wks"));
    Save("plain.wks");
    NewDoc("TARGET.WKS");
    TMergeDlg d(&mainForm);
    Select("D1");
    d.ShowFile(Path("src.wks"), 1);
    EXPECT_EQ(d.windowTitle(), "Merge Value");
    EXPECT_TRUE(d.ra2->isEnabled());
    d.FormActivate();
    ASSERT_EQ(d.cmb1->count(), 1);
    EXPECT_EQ(d.cmb1->itemText(0).toStdString().substr(0, 8), "TOTALS: ");
    EXPECT_EQ(d.Pe1->Text(), "D1");
    // This button picks the named range as the source. TOTALS is the second row, 3 and 4, so those
    // land in D1 and E1, and an empty D2 shows that the file's two rows were not both merged.
    d.rb2->setChecked(true);
    d.BtOKClick();
    EXPECT_FALSE(d.isVisible());
    EXPECT_DOUBLE_EQ(Num("D1"), 3);
    EXPECT_DOUBLE_EQ(Num("E1"), 4);
    EXPECT_FALSE(Exists("D2"));
    // A typed range as the source; the Sum action adds.
    d.ShowFile(Path("src.wks"), 1);
    d.FormActivate();
    d.cmb1->setEditText("A1..B1");
    EXPECT_TRUE(d.rb2->isChecked());
    // Sum adds to what the first merge left: 3 + 1 = 4 in D1 and 4 + 2 = 6 in E1.
    d.ra2->click();
    d.BtOKClick();
    EXPECT_DOUBLE_EQ(Num("D1"), 4);
    EXPECT_DOUBLE_EQ(Num("E1"), 6);
    // No message so far, which makes the single box at the end belong to the missing name.
    EXPECT_TRUE(Boxes().empty());
    // A name the file does not hold merges nothing and says so, as the macro command does.
    d.ShowFile(Path("src.wks"), 1);
    d.FormActivate();
    d.cmb1->setEditText("NOSUCH");
    d.BtOKClick();
    EXPECT_DOUBLE_EQ(Num("D1"), 4);
    EXPECT_FALSE(Exists("D2"));
    // The file named as it is on disk.
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Error:Range name NOSUCH not found in src.wks"});
}

TEST_F(TransferDialogTest, MergeByFormulaDisablesTheActionsAndPointsTheInsertCell) {
    TMergeDlg d(&mainForm);
    Select("B2..C3");
    // This file is not created here, so there are no names to offer and the list stays empty.
    d.ShowFile(Path("none.wks"), 2);
    EXPECT_EQ(d.windowTitle(), "Merge by Formula");
    for (QRadioButton* b : {d.ra1, d.ra2, d.ra3}) EXPECT_FALSE(b->isEnabled());
    d.FormActivate();
    EXPECT_EQ(d.cmb1->count(), 0);
    // With the field empty, the prompt starts from the sheet's selection.
    d.Pe1->SetText("");
    d.Pe1->OnDblClick(*d.Pe1);
    EXPECT_EQ(PromptCaption(), " Specify Insert Cell");
    EXPECT_EQ(PromptRange, R("B2..C3"));
    Answer("F6");
    EXPECT_EQ(d.Pe1->Text(), "F6");
    EXPECT_TRUE(d.isVisible());
    // The dialog is back after the answer, so the main form is disabled again.
    EXPECT_FALSE(mainForm.isEnabled());
}

} // namespace
} // namespace krv::test
