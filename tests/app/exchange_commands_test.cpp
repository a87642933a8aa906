// File > Merge, Import and Export and the Data and Array items: the file
// dialog each asks, and the dialog and page each opens.
#include <QApplication>
#include <QStackedWidget>
#include <QTest>

#include "dialogkit/file_dialog.h"
#include "app/message_boxes.h"
#include "controls/labelled_entry.h"
#include "dialogs/data_dialog.h"
#include "dialogs/matrix_dialog.h"
#include "dialogs/transfer_dialogs.h"
#include "engine/sheet/cell_entry.h"
#include "sheetview/worksheet_window.h"
#include "tests/app/app_fixture.h"
#include "tests/app/run_row.h"

namespace krv {
namespace {

// Stands in for the error box and the file dialog with hooks, so no test waits on a box a person
// must answer. A test sets chosen and filter, triggers a menu item, then reads the recorded specs
// and errors and looks for the opened dialog with Shown. An empty chosen plays a cancelled dialog.
class ExchangeCommands : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        ErrorBoxHook = [this](const std::string& text) { errors.push_back(text); };
        FileDialogHook = [this](const TFileDialogSpec& spec) {
            specs.push_back(spec);
            TFileDialogResult r;
            r.ok = !chosen.empty();
            r.fileName = QString::fromStdString(chosen);
            r.filterIndex = filter;
            return r;
        };
        Start();
        RunRow(*form, "New");
    }
    // The hooks capture this fixture, so they must be cleared before it goes. The base tear-down
    // runs first, with them still in place.
    void TearDown() override {
        AppFixture::TearDown();
        ErrorBoxHook = nullptr;
        FileDialogHook = nullptr;
    }
    // Finds the first visible top-level widget of the given class, or null when none is showing,
    // so callers assert the result before using it.
    template <class Dialog>
    static Dialog* Shown() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = dynamic_cast<Dialog*>(w); d && d->isVisible()) return d;
        return nullptr;
    }

    std::vector<std::string> errors;
    std::vector<TFileDialogSpec> specs;
    std::string chosen;
    int filter = 1;
};

TEST_F(ExchangeCommands, DataAndArrayItemsOpenTheirPage) {
    struct Case {
        const char* item;
        int page;
    } data[] = {{"Fill1", 0}, {"Sort1", 1}, {"Table1", 8}, {"Firm1", 9}};
    for (const Case& c : data) {
        form->Item(c.item)->trigger();
        TSortDlg* d = Shown<TSortDlg>();
        ASSERT_NE(d, nullptr) << c.item;
        EXPECT_EQ(d->Notebook1->currentIndex(), c.page) << c.item;
        d->Bt2Click();
    }
    form->Item("Invert1")->trigger();
    TMatrixDlg* m = Shown<TMatrixDlg>();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Nb1->currentIndex(), 4);
    m->CancelClick();
}

TEST_F(ExchangeCommands, ImportRemembersTheFilterAndOpensTheTransferPage) {
    WriteFile("t.dbf", "");
    chosen = dir + "t.dbf";
    filter = 3;
    form->Item("Import1")->trigger();
    ASSERT_EQ(specs.size(), 1u);
    EXPECT_EQ(specs[0].title.toStdString(), "KORVEL IMPORT...");
    EXPECT_EQ(specs[0].fileName.toStdString(), "*.prn");
    TTransdlg* t = Shown<TTransdlg>();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->N1->currentIndex(), TransferDbaseImport);
    EXPECT_EQ(t->windowTitle().toStdString(), "Import Dbase");
    t->hide();
    // With chosen empty the second dialog counts as cancelled, but the hook has stored its spec by
    // then. It was offered filter 3 and "*.dbf", where the first was offered "*.prn".
    chosen.clear();
    form->Item("Import1")->trigger();
    ASSERT_EQ(specs.size(), 2u);
    EXPECT_EQ(specs[1].filterIndex, 3);
    EXPECT_EQ(specs[1].fileName.toStdString(), "*.dbf");
}

TEST_F(ExchangeCommands, ExportAddsTheFiltersExtensionAndWritesTheRange) {
    PutCellText("1.5", 0, 0);
    PutCellText("'x", 0, 1);
    // The name has no extension, so the one in t->FileName, ".prn", must come from filter 3.
    chosen = dir + "DATA";
    filter = 3;
    form->Item("Transfer1")->trigger();
    ASSERT_EQ(specs.size(), 1u);
    EXPECT_TRUE(specs[0].save);
    TTransdlg* t = Shown<TTransdlg>();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->FileName, dir + "DATA.prn");
    EXPECT_EQ(t->windowTitle().toStdString(), "Export Comma Delimited Text");
    t->PE2->SetText("A1..B1");
    t->BOKClick();
    // The label goes out without its ' prefix, and the row ends in CR LF.
    EXPECT_EQ(ReadFile("DATA.prn"), "1.5,x\r\n");
    EXPECT_TRUE(errors.empty());
}

} // namespace
} // namespace krv
