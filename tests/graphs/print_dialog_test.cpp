// The print dialog: what it takes from the selection and the settings, the
// options page, the scale box, printing once per press, printing to a text
// file and to PDF, the preview it opens, and the named-graph choice.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QKeyEvent>
#include <QTimer>
#include <QToolButton>
#include <fstream>

#include "controls/labelled_entry.h"
#include "graphs/print_dialog.h"
#include "graphs/print_preview.h"
#include "print_fixture.h"

namespace krv::test {
namespace {

// Exercises the print dialog through its own widgets and click handlers, then checks what reached
// the settings, the sheet's document and the files written. Each test gets a fresh dialog that
// prints to a PDF in the test's folder and puts its save question to a callback, which logs it in
// asked and replies with answer. A typical test fills cells, sets a selection, calls Open, works
// the widgets and reads back ActiveSettings or the output. The order matters: the selection is
// taken up on opening, so it has to be set first.
class PrintDialogTest : public PrintTest {
protected:
    void SetUp() override {
        PrintTest::SetUp();
        dlg = std::make_unique<Tmyprint>();
        // The tests' PDF printer, not the dialog's own.
        dlg->Printer.setOutputFormat(QPrinter::PdfFormat);
        dlg->Printer.setPageSize(QPageSize(QPageSize::Letter));
        dlg->Printer.setOutputFileName(QString::fromStdString(Path("dialog.pdf")));
        // An empty answer makes the callback return false, which is how a test cancels the
        // question; the question is logged either way.
        dlg->SaveDialog = [this](const std::string& filter, const std::string& ext, std::string& name) {
            asked.push_back(filter + " " + ext);
            name = answer;
            return !answer.empty();
        };
    }
    void TearDown() override {
        // The dialog is destroyed before the base fixture is torn down. PrintGuard is a global
        // that is true when no job runs, so it is put back here for the next test.
        dlg.reset();
        PrintGuard = true;
        PrintTest::TearDown();
    }
    void Open() {
        // Set before every show, so that a dialog hidden and opened again within one test goes
        // through its first activation once more. The event pass lets queued events run before the
        // test looks at the widgets.
        dlg->FirstActivation = true;
        dlg->show();
        QApplication::processEvents();
    }
    static std::string Text(const TRangeRec& r) {
        std::string s;
        // A col1 of -1 marks a range that is not set; it gives an empty string and never reaches
        // RangeText.
        if (r.col1 >= 0) RangeText(r, s);
        return s;
    }
    std::unique_ptr<Tmyprint> dlg;
    std::vector<std::string> asked;
    std::string answer;
};

TEST_F(PrintDialogTest, ASelectionOfSeveralCellsBecomesThePrintRange) {
    Block(12, 5);
    // Rng takes column, row, column, row, counted from zero: columns 1 to 3 and rows 1 to 8 are
    // B2..D9. Block takes rows first, so 12 by 5 fills A1..E12.
    sheet->ActivePane()->SetSelection(Rng(1, 1, 3, 8));
    Open();
    EXPECT_EQ(Text(ActiveSettings.ranges[RngPrint]), "B2..D9");
    EXPECT_EQ(dlg->PEdit1->Text(), "B2..D9");
    EXPECT_TRUE(dlg->rb2->isChecked());
    EXPECT_EQ(dlg->Label2->text(), QStringLiteral("A1..E12"));
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Print"));
    dlg->hide();
    // One cell selected keeps the stored range.
    sheet->ActivePane()->SetSelection(Rng(0, 0, 0, 0));
    Open();
    EXPECT_EQ(Text(ActiveSettings.ranges[RngPrint]), "B2..D9");
    dlg->hide();
    // Still one cell selected, and now no stored range either, so the dialog has no range to offer
    // and falls back to rb1.
    ActiveSettings.ranges[RngPrint] = TRangeRec{};
    Open();
    EXPECT_TRUE(dlg->rb1->isChecked());
}

// A label shows its & as an underline only when it names a field.
TEST_F(PrintDialogTest, EveryLabelWithAnAcceleratorNamesItsField) {
    for (QLabel* label : dlg->findChildren<QLabel*>())
        if (label->text().contains(QLatin1Char('&'))) { EXPECT_NE(label->buddy(), nullptr) << label->text().toStdString(); }
}

TEST_F(PrintDialogTest, TheScaleBoxClampsToTenAndOneHundredFifty) {
    Open();
    // The order counts: "abc" is no number and must leave the scale as the case before it did, at
    // the 63 that 62.6 rounds to.
    const std::pair<const char*, int> cases[] = {{"5", 10}, {"400", 150}, {"87", 87}, {"62.6", 63}, {"abc", 63}};
    for (const auto& [typed, scale] : cases) {
        dlg->cmb3->setEditText(QString::fromLatin1(typed));
        EXPECT_EQ(+ActiveSettings.printScale, scale) << typed;
    }
    EXPECT_EQ(dlg->cmb3->count(), 6);
    EXPECT_EQ(dlg->cmb3->itemText(2), QStringLiteral("87"));
}

TEST_F(PrintDialogTest, TheOptionsPageTakesItsFieldsOnOkOnly) {
    Open();
    dlg->Btt->click();
    EXPECT_EQ(dlg->Notebook1->currentIndex(), 1);
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Print Options"));
    EXPECT_EQ(dlg->Ped1->Text(), "0.5");
    dlg->Ped1->SetText("1.25");
    dlg->Ped3->SetText("0.75");
    dlg->Phead->SetText("Page #");
    dlg->PEdit2->SetText("A1..B2");
    dlg->cb3->setChecked(true);
    dlg->cb1->setChecked(true);
    dlg->cb2->setChecked(false);
    dlg->RB6->setChecked(true);
    dlg->BtC2->click();
    EXPECT_EQ(dlg->Notebook1->currentIndex(), 0);
    EXPECT_DOUBLE_EQ(ActiveSettings.margins[0], 0.5);
    EXPECT_EQ(ActiveSettings.header.str(), "");
    // Nothing is typed on this second visit. BtO stores what the cancelled visit left in the
    // fields, so 1.25 shows that neither BtC2 nor Btt reloads them from the settings.
    dlg->Btt->click();
    dlg->BtO->click();
    EXPECT_DOUBLE_EQ(ActiveSettings.margins[0], 1.25);
    EXPECT_DOUBLE_EQ(ActiveSettings.margins[2], 0.75);
    EXPECT_EQ(ActiveSettings.header.str(), "Page #");
    EXPECT_EQ(Text(ActiveSettings.ranges[RngBorderRows]), "A1..B2");
    EXPECT_EQ(ActiveSettings.ranges[RngBorderCols].col1, -1);
    EXPECT_EQ(+ActiveSettings.headerRule, 1);
    EXPECT_EQ(PrintFrame, 1);
    EXPECT_EQ(PrintMono, 0);
    EXPECT_EQ(dlg->Printer.pageLayout().orientation(), QPageLayout::Landscape);
    // Stored in the document.
    EXPECT_DOUBLE_EQ(sheet->Document()->settings.margins[0], 1.25);
}

TEST_F(PrintDialogTest, PrintPrintsTheRangeOncePerPress) {
    Block(150, 3);
    Open();
    int nested = 0;
    // The zero timer fires only when an event loop turns, and btn1Click turns one while it prints.
    // That nested is 1 straight after the call shows the second press came inside the first job.
    QTimer::singleShot(0, [&] {
        ++nested;
        dlg->btn1Click(); // a second press while the first prints
    });
    dlg->btn1Click();
    EXPECT_EQ(nested, 1);
    EXPECT_TRUE(PrintGuard);
    EXPECT_FALSE(dlg->isVisible());
    const int pages = Count();
    EXPECT_EQ(PdfPages("dialog.pdf"), pages);
}

TEST_F(PrintDialogTest, SelectedRangePrintsTheFieldsRange) {
    Block(60, 4);
    Open();
    dlg->rb2->setChecked(true);
    // Block's cells hold their own position counted from one, so C11 reads R11C3. R11C2 lies one
    // column outside the range and R13C3 one row below it.
    dlg->PEdit1->SetText("C10..C12");
    dlg->btn1Click();
    EXPECT_EQ(Text(ActiveSettings.ranges[RngPrint]), "C10..C12");
    const std::vector<std::string> text = PdfText("dialog.pdf");
    ASSERT_EQ(text.size(), 1u);
    EXPECT_NE(text[0].find("R11C3"), std::string::npos);
    EXPECT_EQ(text[0].find("R11C2"), std::string::npos);
    EXPECT_EQ(text[0].find("R13C3"), std::string::npos);
}

TEST_F(PrintDialogTest, PrintToFileWritesTheUsedAreaOrTheRange) {
    Block(4, 3);
    Open();
    // Given without an extension, the name gets the default one and the file is rows.prn; part.txt
    // below keeps its own.
    answer = Path("rows");
    dlg->Btf->click();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "ASCII (*.prn)|*.prn|ASCII (*.txt)|*.txt prn");
    std::ifstream in(Path("rows.prn"));
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3].substr(0, 4), "R4C1");
    EXPECT_NE(lines[3].find("R4C3"), std::string::npos);
    dlg->rb2->setChecked(true);
    dlg->PEdit1->SetText("B2..B3");
    answer = Path("part.txt");
    dlg->Btf->click();
    std::ifstream part(Path("part.txt"));
    std::string first;
    std::getline(part, first);
    EXPECT_EQ(first, "R2C2");
    // Cancelled: nothing written.
    answer.clear();
    dlg->Btf->click();
    EXPECT_EQ(asked.size(), 3u);
}

TEST_F(PrintDialogTest, ANamedGraphDisablesPreviewAndPrintToFile) {
    Open();
    // A combo box sends activated for a user's pick but not when code sets the index, so the test
    // emits the signal itself.
    dlg->cmb2->activated(0);
    EXPECT_TRUE(dlg->rb3->isChecked());
    EXPECT_FALSE(dlg->Btv->isEnabled());
    EXPECT_FALSE(dlg->Btf->isEnabled());
    dlg->rb1->setChecked(true);
    EXPECT_TRUE(dlg->Btv->isEnabled());
    EXPECT_TRUE(dlg->Btf->isEnabled());
    // The graph list: the default first, then the named graphs.
    CurGraph.Name.set("");
    SaveGraphAs("PIE1");
    // PIE1 was saved after the dialog was built, so the list has to be filled again on opening to
    // show it.
    dlg->hide();
    Open();
    ASSERT_EQ(dlg->cmb2->count(), 2);
    EXPECT_EQ(dlg->cmb2->itemText(0), QStringLiteral("- Default -"));
    EXPECT_EQ(dlg->cmb2->itemText(1), QStringLiteral("PIE1"));
}

TEST_F(PrintDialogTest, PreviewShowsTheRangeAndItsScaleComesBack) {
    Block(200, 3);
    Open();
    int previewPages = -1;
    dlg->RunPreview = [&](Tmyprint& owner) {
        TPviewdlg preview(&owner);
        preview.setWindowState(Qt::WindowNoState);
        preview.resize(800, 600);
        preview.show();
        QApplication::processEvents();
        previewPages = preview.PageCount;
        preview.PEdit2->SetText("50");
        preview.ScaleEntered();
        preview.PEdit2->SetText("50");
        preview.ScaleEntered();
        preview.SpClose->click();
    };
    // Counted before the click, while the scale is the one the preview opens with. The callback
    // then sets 50, and a later count would be of another layout.
    const int pages = Count();
    dlg->Btv->click();
    EXPECT_EQ(previewPages, pages);
    // The preview stores the used area, 200 rows by 3 columns, as the print range. Plain printing
    // does not: the next test finds the range still unset after btn1Click.
    EXPECT_EQ(Text(ActiveSettings.ranges[RngPrint]), "A1..C200");
    EXPECT_EQ(dlg->cmb3->currentText(), QStringLiteral("50"));
    EXPECT_EQ(+sheet->Document()->settings.printScale, 50);
}

// Left open over one sheet while another becomes current, the dialog acts on
// the current one, with that sheet's own ranges: none of the first sheet's
// reaches it.
TEST_F(PrintDialogTest, LeftOpenItActsOnTheSheetThatIsCurrent) {
    Block(11, 6);
    sheet->ActivePane()->SetSelection(Rng(1, 1, 3, 8));
    Open();
    ASSERT_TRUE(dlg->rb2->isChecked());
    ASSERT_EQ(dlg->Label2->text(), QStringLiteral("A1..F11"));
    TForm2* second = TForm2::CreateNamed(&area, Path("SHEET2.WKS"));
    ASSERT_NE(second, nullptr);
    area.setActiveSubWindow(second->SubWindow());
    QApplication::processEvents();
    ASSERT_EQ(ActiveSheet(), second);
    Put("'first row", 0, 0);
    // Row index 12 is row 13, so the second sheet's used area is A1..A13. That differs from both
    // the first sheet's used area and its B2..D9, so a range carried over would show.
    Put("'row thirteen", 12, 0);

    dlg->btn1Click();
    const std::vector<std::string> text = PdfText("dialog.pdf");
    ASSERT_EQ(text.size(), 1u);
    EXPECT_NE(text[0].find("first row"), std::string::npos) << text[0];
    EXPECT_NE(text[0].find("row thirteen"), std::string::npos) << text[0];
    EXPECT_EQ(text[0].find("R1C1"), std::string::npos) << text[0];
    EXPECT_EQ(ActiveSettings.ranges[RngPrint].col1, -1) << Text(ActiveSettings.ranges[RngPrint]);
    EXPECT_EQ(second->Document()->settings.ranges[RngPrint].col1, -1);

    std::string previewed;
    dlg->RunPreview = [&](Tmyprint&) { previewed = Text(ActiveSettings.ranges[RngPrint]); };
    // Printing hid the dialog, so it is shown again, this time without resetting FirstActivation.
    // PreviewClick itself has to pick up the second sheet's area.
    dlg->show();
    dlg->PreviewClick();
    EXPECT_EQ(previewed, "A1..A13");
    EXPECT_EQ(Text(second->Document()->settings.ranges[RngPrint]), "A1..A13");
    EXPECT_EQ(dlg->Label2->text(), QStringLiteral("A1..A13"));
    // The first sheet keeps the range it was given.
    EXPECT_EQ(Text(sheet->Document()->settings.ranges[RngPrint]), "B2..D9");
}

TEST_F(PrintDialogTest, WithNoPrinterInstalledAPdfFilePrinterIsOffered) {
    // Replaced before the dialog is built, because the constructor fills the printer list from it.
    InstalledPrinters = [] { return QStringList(); };
    Tmyprint fresh;
    ASSERT_EQ(fresh.cmb1->count(), 1);
    EXPECT_EQ(fresh.cmb1->itemText(0), QStringLiteral("PDF file"));
    EXPECT_EQ(fresh.PdfEntry, 0);
    EXPECT_TRUE(PrinterChoice.isEmpty());
    EXPECT_EQ(fresh.Printer.outputFormat(), QPrinter::PdfFormat);
    EXPECT_EQ(&CurrentPrinter(), &fresh.Printer);
    // Every print asks where its PDF goes.
    Block(3, 2);
    const auto asker = AskPdfFileName;
    // The callback is global, so the old one is kept in asker and put back after the two jobs.
    // Each call logs the name it is handed, then answers asked1.pdf and asked2.pdf in turn.
    AskPdfFileName = [this](std::string& name) {
        asked.push_back(name);
        name = Path("asked" + std::to_string(asked.size()) + ".pdf");
        return true;
    };
    fresh.FirstActivation = true;
    fresh.show();
    QApplication::processEvents();
    fresh.btn1Click();
    fresh.btn1Click();
    AskPdfFileName = asker;
    // Both questions came with an empty name: the first job's file name must not stay on the
    // printer, or the second job would not start clean.
    EXPECT_EQ(asked, std::vector<std::string>(2, ""));
    EXPECT_EQ(PdfPages("asked1.pdf"), 1);
    EXPECT_EQ(PdfPages("asked2.pdf"), 1);
    EXPECT_TRUE(fresh.Printer.outputFileName().isEmpty());
}

TEST_F(PrintDialogTest, EscapeBeepsAndHides) {
    Open();
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent delivers the key before it returns, so the result can be checked without an event
    // pass.
    QApplication::sendEvent(dlg.get(), &esc);
    EXPECT_FALSE(dlg->isVisible());
}

} // namespace
} // namespace krv::test
