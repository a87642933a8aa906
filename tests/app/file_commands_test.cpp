// File, window and help commands: New, Open, Save, Save As, Close, Close
// All, New View, the recent files, the start file and the help viewer, with
// the dialogs and message boxes answered by the test.
#include <QMdiArea>
#include <QMenu>
#include <QMdiSubWindow>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "app/file_commands.h"
#include "dialogkit/file_dialog.h"
#include "app/help_viewer.h"
#include "app/message_boxes.h"
#include "dialogs/doc_info_dialog.h"
#include "engine/store/cell_store.h"
#include "engine/sheet/cell_entry.h"
#include "platform/beep.h"
#include "platform/text.h"
#include "sheetview/worksheet_window.h"
#include "tests/app/app_fixture.h"
#include "tests/fifo_watchdog.h"
#include "tests/app/run_row.h"

namespace krv {
namespace {

// Runs the file, window and help commands against files in the fixture's directory, with hooks in
// place of the message boxes and the file dialog. A test starts the program with StartWith, sets
// chosen and answer, runs a menu row, then checks the windows, the files and what the hooks
// recorded. An empty chosen plays a cancelled dialog, whose spec is recorded all the same.
class Files : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        ErrorBoxHook = [this](const std::string& text) { errors.push_back(text); };
        ConfirmHook = [this](const std::string& text) {
            questions.push_back(text);
            return answer;
        };
        FileDialogHook = [this](const TFileDialogSpec& spec) {
            specs.push_back(spec);
            TFileDialogResult r;
            r.ok = !chosen.empty();
            r.fileName = QString::fromStdString(chosen);
            return r;
        };
    }
    // The hooks capture this fixture and are cleared before it is destroyed. They stay in place
    // through the base tear-down, so a question or error raised there would still reach them and
    // not a real box.
    void TearDown() override {
        AppFixture::TearDown();
        ErrorBoxHook = nullptr;
        ConfirmHook = nullptr;
        FileDialogHook = nullptr;
    }

    // The settings file has to be there before Start, since PREOPEN decides whether a first sheet
    // opens. An empty param starts the program without a file name.
    void StartWith(const std::string& ini, const std::string& param = std::string()) {
        WriteFile("KRV.INI", ini);
        Start(param);
    }

    // Tests compare the whole list, so order matters: a new window comes last, and activating one
    // does not move it in the list.
    std::vector<std::string> Captions() {
        std::vector<std::string> out;
        for (TForm2* f : SheetWindows())
            out.push_back(f->Caption());
        return out;
    }

    // The menu rows act on the active sheet, so the events are processed here to let the
    // activation take effect before the next command runs.
    void Activate(TForm2* f) {
        form->MdiArea->setActiveSubWindow(f->SubWindow());
        QCoreApplication::processEvents();
    }

    // A worksheet file with A1 = value, written through the program.
    std::string MakeWorksheet(const std::string& name, double value) {
        RunRow(*form, "New");
        // std::to_string writes six decimals, so 6.5 is entered as "6.500000" and still reads back
        // as 6.5.
        PutCellText(std::to_string(value), 0, 0);
        ActiveSheet()->SetModified();
        chosen = dir + name;
        RunRow(*form, "SaveAs1");
        // Emptied so that a dialog the test did not prepare for is cancelled and does not reuse
        // this name.
        chosen.clear();
        // Taken before the window closes. The caption is the full name as written on disk:
        // "data.wks" comes back as the directory followed by "DATA.WKS".
        std::string saved = ActiveSheet()->Caption();
        RunRow(*form, "Close1");
        QCoreApplication::processEvents();
        return saved;
    }

    std::vector<std::string> errors, questions;
    std::vector<TFileDialogSpec> specs;
    std::string chosen;
    // No lets a modified sheet close without saving. Tests that need the window to survive set
    // Cancel.
    TSaveAnswer answer = TSaveAnswer::No;
};

const std::string NoSheet = "[Flags]\nPREOPEN=FALSE\n";
const std::string OneSheet = "[Flags]\nPREOPEN=TRUE\n";

TEST_F(Files, NewTakesTheLowestNumberNoOpenDocumentUses) {
    StartWith(OneSheet);
    RunRow(*form, "New");
    RunRow(*form, "New");
    EXPECT_EQ(Captions(), (std::vector<std::string>{"SHEET1.WKS", "SHEET2.WKS", "SHEET3.WKS"}));
    // With SHEET1 closed there are two windows; New must not show SHEET3 again.
    Activate(SheetWindows()[0]);
    RunRow(*form, "Close1");
    QCoreApplication::processEvents();
    RunRow(*form, "New");
    EXPECT_EQ(Captions(), (std::vector<std::string>{"SHEET2.WKS", "SHEET3.WKS", "SHEET1.WKS"}));
    // Each document here has a single window, and its count is then 0, so the count does not
    // include that first window.
    for (TForm2* f : SheetWindows())
        EXPECT_EQ(f->Document()->windows, 0) << f->Caption();
    EXPECT_TRUE(ActiveSheet()->Untitled);
    EXPECT_TRUE(ActiveSheet()->IsNew);
}

TEST_F(Files, SaveOfANewSheetAsksForANameAndWritesTheFile) {
    StartWith(OneSheet);
    PutCellText("42", 0, 0);
    ActiveSheet()->SetModified();
    // Given in lower case without an extension, to show that both the capitals and ".WKS" in the
    // final name are added by the save.
    chosen = dir + "book";
    RunRow(*form, "Save2");
    ASSERT_EQ(specs.size(), 1u);
    EXPECT_TRUE(specs[0].save);
    EXPECT_EQ(specs[0].title, QStringLiteral("KORVEL SAVE AS..."));
    EXPECT_EQ(specs[0].filter, QStringLiteral("Worksheets(*.WKS)|*.Wk?"));
    EXPECT_EQ(specs[0].defaultExt, QStringLiteral("WKS"));
    EXPECT_EQ(specs[0].fileName, QStringLiteral("SHEET1.WKS"));
    EXPECT_TRUE(specs[0].overwritePrompt);
    EXPECT_TRUE(errors.empty());

    // The folders keep their case; the new file's own name is upper case.
    const std::string upper = dir + "BOOK.WKS";
    EXPECT_EQ(ActiveSheet()->Caption(), upper);
    EXPECT_FALSE(ActiveSheet()->IsNew);
    EXPECT_FALSE(ActiveSheet()->Untitled);
    EXPECT_FALSE(ActiveSheet()->Modified());
    EXPECT_EQ(RecentFiles.back(), upper);
    EXPECT_EQ(SaveDir, dir);
    // The file keeps the directory's case and starts with the BOF record.
    const std::string bytes = ReadFile("BOOK.WKS");
    // The size is asserted first so that a shorter file stops the test here. The expected string
    // below needs its explicit length of 6, because it starts with zero bytes and would otherwise
    // end up empty.
    ASSERT_GE(bytes.size(), 6u);
    EXPECT_EQ(bytes.substr(0, 6), std::string("\x00\x00\x02\x00\x04\x04", 6));

    // Save again: no dialog, same file.
    PutCellText("43", 0, 0);
    ActiveSheet()->SetModified();
    RunRow(*form, "Save2");
    // Still the one dialog from the first save: the sheet has a name now, so Save writes without
    // asking.
    EXPECT_EQ(specs.size(), 1u);
    EXPECT_FALSE(ActiveSheet()->Modified());
}

// The program started in a folder of its own, away from its program folder.
TEST_F(Files, SaveAsOpensWhereTheDocumentIsAndANewOneInTheWorkingFolder) {
    // The current folder belongs to the whole process, so it is put back at the end for the tests
    // that follow. It is changed before StartWith so that the program starts in the temporary
    // folder.
    const QString startedIn = QDir::currentPath();
    QTemporaryDir work;
    ASSERT_TRUE(QDir::setCurrent(work.path()));
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(dir + "Books")));
    StartWith(OneSheet);
    const struct {
        const char* row;
        bool saveDialog;
    } dialogs[] = {{"SaveAs1", true}, {"Retr1", false}};
    for (const auto& d : dialogs) {
        // Nothing is chosen yet, so both dialogs are cancelled and only the folder they were
        // offered counts.
        RunRow(*form, d.row);
        ASSERT_FALSE(specs.empty());
        EXPECT_EQ(specs.back().save, d.saveDialog);
        EXPECT_EQ(specs.back().initialDir, work.path()) << d.row;
    }
    // Saved into a folder typed in another case: the folder found on disk.
    chosen = dir + "books/a.wks";
    RunRow(*form, "SaveAs1");
    ASSERT_EQ(ActiveSheet()->Caption(), dir + "Books/A.WKS");
    chosen.clear();
    // The working folder is set to the temporary one again, so that Books, offered next, can only
    // come from the document's own path.
    ASSERT_TRUE(QDir::setCurrent(work.path()));
    RunRow(*form, "SaveAs1");
    // cleanPath drops a trailing slash, so the comparison holds whether or not the dialog was
    // given one.
    EXPECT_EQ(QDir::cleanPath(specs.back().initialDir), QString::fromStdString(dir + "Books"));
    // A new sheet: the folder a Save As chose last.
    RunRow(*form, "New");
    RunRow(*form, "SaveAs1");
    EXPECT_EQ(QDir::cleanPath(specs.back().initialDir), QString::fromStdString(dir + "Books"));
    // A folder gone: the working folder.
    Activate(SheetWindows()[0]);
    // rmdir removes only an empty folder, so the worksheet has to go first. The window that shows
    // it stays open, and its name now points into a folder that no longer exists.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(dir + "Books/A.WKS")));
    ASSERT_TRUE(QDir().rmdir(QString::fromStdString(dir + "Books")));
    RunRow(*form, "SaveAs1");
    EXPECT_EQ(specs.back().initialDir, work.path());
    QDir::setCurrent(startedIn);
}

TEST_F(Files, FailedSaveAsKeepsNameAndModifiedSoClosingStillAsks) {
    StartWith(OneSheet);
    PutCellText("1", 0, 0);
    ActiveSheet()->SetModified();
    // The folders in this path do not exist, so the write fails after a name was chosen. The sheet
    // must then look as if Save As had never run: old caption, still new, still modified.
    chosen = dir + "no/such/dir/book.wks";
    RunRow(*form, "SaveAs1");
    EXPECT_FALSE(errors.empty());
    EXPECT_EQ(ActiveSheet()->Caption(), "SHEET1.WKS");
    EXPECT_TRUE(ActiveSheet()->Modified());
    EXPECT_TRUE(ActiveSheet()->IsNew);
    chosen.clear();
    answer = TSaveAnswer::Cancel;
    RunRow(*form, "Close1");
    QCoreApplication::processEvents();
    // One question shows that the failed save did not clear the modified mark, and Cancel keeps
    // the window open.
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_EQ(SheetWindows().size(), 1u);
}

TEST_F(Files, SaveAsOntoAnotherOpenDocumentIsRefused) {
    StartWith(OneSheet);
    RunRow(*form, "New");
    chosen = dir + "taken.wks";
    RunRow(*form, "SaveAs1");
    const std::string taken = ActiveSheet()->Caption();
    // The bytes are kept to prove at the end that the refused Save As wrote nothing into the other
    // document's file.
    const std::string before = ReadFile("TAKEN.WKS");
    Activate(SheetWindows()[0]);
    PutCellText("5", 0, 0);
    ActiveSheet()->SetModified();
    // Spelled differently from the TAKEN.WKS on disk, so the refusal has to compare names without
    // regard to case.
    chosen = dir + "TAKEN.wks";
    RunRow(*form, "SaveAs1");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Error:File in use by another window!");
    EXPECT_EQ(ActiveSheet()->Caption(), "SHEET1.WKS");
    EXPECT_TRUE(ActiveSheet()->Modified());
    EXPECT_EQ(ReadFile("TAKEN.WKS"), before);
    EXPECT_EQ(Captions()[1], taken);
}

TEST_F(Files, OpenReadsTheWorksheetIntoANewWindow) {
    StartWith(NoSheet);
    const std::string name = MakeWorksheet("data.wks", 6.5);
    ASSERT_TRUE(SheetWindows().empty());
    // Saving in MakeWorksheet can already have put the name in the list. Emptying it makes the
    // later check prove that Open itself adds the file.
    RecentFiles.clear();
    chosen = dir + "data.wks";
    RunRow(*form, "Retr1");
    ASSERT_EQ(specs.back().title, QStringLiteral("KORVEL OPEN"));
    EXPECT_EQ(specs.back().filter,
              QStringLiteral("Worksheets (*.wks,*.wk1)|*.wks;*.wk1|Backups (*.wkb)|*.wkb|All Files|*.*"));
    EXPECT_EQ(specs.back().defaultExt, QStringLiteral("wks"));
    ASSERT_EQ(SheetWindows().size(), 1u);
    EXPECT_EQ(ActiveSheet()->Caption(), name);
    EXPECT_EQ(CellNumber(FindCell(0, 0)), 6.5);
    EXPECT_FALSE(ActiveSheet()->Modified());
    EXPECT_FALSE(ActiveSheet()->Untitled);
    EXPECT_EQ(RecentFiles.back(), name);
    EXPECT_EQ(LoadDir, dir);
    EXPECT_TRUE(form->Item("Save2")->isEnabled());

    // The same file in other letters only brings its window to the front.
    ResetBeeps();
    chosen = dir + "DATA.WKS";
    RunRow(*form, "Retr1");
    EXPECT_EQ(SheetWindows().size(), 1u);
    EXPECT_EQ(BeepCount(BeepDefault), 1);
}

TEST_F(Files, ANameThatSeveralFilesMatchInCaseOpensNone) {
    StartWith(NoSheet);
    const std::string upper = MakeWorksheet("twin.wks", 1);
    // Copied behind the program's back, so the name keeps its mixed case. The folder then holds
    // TWIN.WKS and Twin.wks, and "twin.wks" equals neither exactly but matches both when case is
    // ignored, so the program cannot choose.
    std::filesystem::copy_file(upper, dir + "Twin.wks");
    chosen = dir + "twin.wks";
    RunRow(*form, "Retr1");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("several files"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("(TWIN.WKS, Twin.wks)"), std::string::npos) << errors[0];
    EXPECT_TRUE(SheetWindows().empty());
    // A name on disk exactly as given is that file.
    errors.clear();
    chosen = dir + "Twin.wks";
    RunRow(*form, "Retr1");
    EXPECT_TRUE(errors.empty());
    ASSERT_EQ(SheetWindows().size(), 1u);
    EXPECT_EQ(ActiveSheet()->Caption(), dir + "Twin.wks");
}

TEST_F(Files, OpenRefusesWhatIsNoWorksheetWhicheverWayItComes) {
    StartWith(NoSheet);
    WriteFile("notes.txt", "hello, world\n");
    chosen = dir + "notes.txt";
    RunRow(*form, "Retr1");
    EXPECT_EQ(errors, (std::vector<std::string>{"Error:Invalid WKS File!"}));
    EXPECT_TRUE(SheetWindows().empty());
    EXPECT_TRUE(RecentFiles.empty());

    // A worksheet named without an extension: the name opened would be
    // BOOK.WKS, which is not there.
    MakeWorksheet("real.wks", 1);
    // The contents stay a valid worksheet and only the name changes, so the error below comes from
    // the name and not from what the file holds.
    std::rename((dir + "REAL.WKS").c_str(), (dir + "book").c_str());
    errors.clear();
    chosen = dir + "book";
    RunRow(*form, "Retr1");
    EXPECT_EQ(errors, (std::vector<std::string>{"Error:Invalid WKS File!"}));
    EXPECT_TRUE(SheetWindows().empty());

    // A recent-file entry that became something else.
    errors.clear();
    RecentFiles = {dir + "NOTES.TXT"};
    // The menu items are filled from RecentFiles by this call, so the list must be set before it
    // and the item triggered after it.
    form->UpdateRecentMenu();
    form->RecentItems[0]->trigger();
    EXPECT_EQ(errors, (std::vector<std::string>{"Error:Invalid WKS File!"}));
    EXPECT_TRUE(SheetWindows().empty());
}

TEST_F(Files, RecentItemOpensOrBringsToFront) {
    StartWith(NoSheet);
    const std::string a = MakeWorksheet("a.wks", 1);
    const std::string b = MakeWorksheet("b.wks", 2);
    form->UpdateRecentMenu();
    // RecentFiles keeps the newest name at the back, while the menu shows it first. After saving a
    // and then b, item 0 is b and item 1 is a; opening a moves it to the back, so after the next
    // update it is item 0.
    EXPECT_EQ(form->RecentItems[0]->statusTip().toStdString(), b);
    form->RecentItems[1]->trigger();
    ASSERT_EQ(SheetWindows().size(), 1u);
    EXPECT_EQ(ActiveSheet()->Caption(), a);
    EXPECT_EQ(CellNumber(FindCell(0, 0)), 1);
    EXPECT_EQ(RecentFiles.back(), a);
    RunRow(*form, "New");
    form->UpdateRecentMenu();
    form->RecentItems[0]->trigger(); // a: open already
    EXPECT_EQ(SheetWindows().size(), 2u);
    EXPECT_EQ(ActiveSheet()->Caption(), a);
}

TEST_F(Files, StartFileAndFirstParameter) {
    WriteFile("KRV.INI", NoSheet);
    Start();
    // Saved under the start file's name during a run that began without one. It stays in the
    // directory after Close, and the next Start finds it.
    const std::string start = MakeWorksheet("AUTOEXEC.WKS", 9);
    const std::string other = MakeWorksheet("other.wks", 8);
    Close();
    // The start file next to the program opens.
    Start();
    ASSERT_EQ(SheetWindows().size(), 1u);
    EXPECT_EQ(CellNumber(FindCell(0, 0)), 9);
    Close();
    // The first parameter wins over the start file.
    Start(dir + "other.wks");
    ASSERT_EQ(SheetWindows().size(), 1u);
    EXPECT_EQ(ActiveSheet()->Caption(), other);
    EXPECT_EQ(CellNumber(FindCell(0, 0)), 8);
}

// A bad start file costs one error message and no more: PREOPEN=TRUE still gives the usual empty
// SHEET1, as if there had been no start file.
TEST_F(Files, StartFileThatIsNoWorksheetFallsBackToPreopen) {
    WriteFile("AUTOEXEC.WKS", "not a worksheet");
    StartWith(OneSheet);
    EXPECT_EQ(errors, (std::vector<std::string>{"Error:Invalid WKS File!"}));
    EXPECT_EQ(Captions(), (std::vector<std::string>{"SHEET1.WKS"}));
}

TEST_F(Files, CloseAllKeepsTheWindowWhoseQuestionWasCancelled) {
    StartWith(OneSheet);
    RunRow(*form, "New");
    PutCellText("1", 0, 0);
    ActiveSheet()->SetModified();
    RunRow(*form, "New");
    // Of the three sheets only SHEET2 is modified. The other two close without a question, so one
    // question is asked, and its Cancel keeps SHEET2 alone while the commands stay enabled for it.
    answer = TSaveAnswer::Cancel;
    RunRow(*form, "CloseAll1");
    EXPECT_EQ(Captions(), (std::vector<std::string>{"SHEET2.WKS"}));
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_TRUE(form->Panel2->isEnabled());
    EXPECT_TRUE(form->Item("Close1")->isEnabled());
    answer = TSaveAnswer::No;
    RunRow(*form, "CloseAll1");
    EXPECT_TRUE(SheetWindows().empty());
    EXPECT_FALSE(form->Item("Close1")->isEnabled());
    EXPECT_EQ(form->Panel3->Caption(), QStringLiteral("Empty"));
}

TEST_F(Files, ExitAsksOnceForADocumentInTwoWindows) {
    StartWith(OneSheet);
    PutCellText("1", 0, 0);
    ActiveSheet()->SetModified();
    RunRow(*form, "NewView1");
    ASSERT_EQ(Captions(), (std::vector<std::string>{"SHEET1.WKS", "SHEET1.WKS"}));
    answer = TSaveAnswer::Cancel;
    // close returns false when the main window refuses to close. The question belongs to the
    // document and not to the window, so two views give one question, both here and when the
    // answer is No.
    EXPECT_FALSE(form->close());
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_EQ(SheetWindows().size(), 2u);
    questions.clear();
    answer = TSaveAnswer::No;
    EXPECT_TRUE(form->close());
    EXPECT_EQ(questions.size(), 1u);
}

TEST_F(Files, NewViewSharesTheDocumentAndStillAsksForAName) {
    StartWith(OneSheet);
    PutCellText("11", 0, 0);
    RunRow(*form, "NewView1");
    ASSERT_EQ(SheetWindows().size(), 2u);
    EXPECT_EQ(SheetWindows()[0]->DocIndex(), SheetWindows()[1]->DocIndex());
    EXPECT_EQ(CellNumber(FindCell(0, 0)), 11);
    chosen.clear();
    // The view of a sheet that was never saved counts as unsaved too, so Save has to open the
    // dialog. With chosen empty the dialog is cancelled, and its recorded spec is the proof.
    RunRow(*form, "Save2");
    EXPECT_EQ(specs.size(), 1u);
}

// Saved under a name from the second of two windows: both show it, and a
// new sheet then takes a name that no open window shows.
TEST_F(Files, SaveAsFromOneViewNamesEveryViewAndNewTakesAFreeName) {
    StartWith(OneSheet);
    RunRow(*form, "NewView1");
    chosen = dir + "book";
    RunRow(*form, "SaveAs1");
    chosen.clear();
    const std::string book = dir + "BOOK.WKS";
    EXPECT_EQ(Captions(), (std::vector<std::string>{book, book}));
    for (TForm2* f : SheetWindows())
        EXPECT_EQ(f->FileName(), book);
    RunRow(*form, "New");
    EXPECT_EQ(Captions(), (std::vector<std::string>{book, book, "SHEET1.WKS"}));
    // One caption, one document.
    for (TForm2* f : SheetWindows())
        for (TForm2* g : SheetWindows())
            EXPECT_EQ(f->Caption() == g->Caption(), f->DocIndex() == g->DocIndex()) << f->Caption() << " " << g->Caption();
}

TEST_F(Files, UplinkRecalculatesEveryWindow) {
    StartWith(OneSheet);
    ActiveSettings.manualRecalc = 1;
    PutCellText("2", 0, 0);
    PutCellText("+A1*10", 0, 1);
    PutCellText("3", 0, 0);
    // With manual recalculation a formula is worked out when it is entered, 2*10 = 20, and keeps
    // that value when A1 becomes 3. Only the refresh below brings it to 30.
    EXPECT_EQ(CellNumber(FindCell(0, 1)), 20);
    TForm2* first = ActiveSheet();
    RunRow(*form, "New");
    // Set again because the new sheet has settings of its own. Here A2 is 4+1 = 5 at entry and 5+1
    // = 6 after the refresh.
    ActiveSettings.manualRecalc = 1;
    PutCellText("4", 0, 0);
    PutCellText("+A1+1", 1, 0);
    PutCellText("5", 0, 0);
    RunRow(*form, "Uplink1");
    EXPECT_EQ(CellNumber(FindCell(1, 0)), 6);
    // The first sheet was not active during the refresh, so finding 30 in it shows that the
    // command reached beyond the active window.
    Activate(first);
    EXPECT_EQ(CellNumber(FindCell(0, 1)), 30);
    EXPECT_EQ(form->PnMode->Caption(), QStringLiteral("READY"));
}

// The refresh reads BUDGET.WKS for the reference into a document of its
// own; that copy is not the user's: Open, the recent item and Save As treat
// the file as not open.
TEST_F(Files, AFileReadForAReferenceStillOpensInAWindow) {
    StartWith(NoSheet);
    const std::string budget = MakeWorksheet("budget.wks", 21);
    RunRow(*form, "New");
    PutCellText("+[budget.wks]A1*2", 0, 0);
    chosen = dir + "links.wks";
    RunRow(*form, "SaveAs1");
    RunRow(*form, "Close1");
    chosen = dir + "links.wks";
    RunRow(*form, "Retr1");
    // The reopened sheet refreshes its reference here: 21*2 = 42. From now on the program holds a
    // copy of BUDGET.WKS that no window shows, which is the state each way of opening below starts
    // from.
    RunRow(*form, "Uplink1");
    ASSERT_EQ(CellNumber(FindCell(0, 0)), 42);
    const struct {
        const char* how;
        std::function<void()> open;
    } ways[] = {
        {"File > Open in other letters", [&] {
             chosen = dir + "BUDGET.wks";
             RunRow(*form, "Retr1");
         }},
        {"File > Open by its full name", [&] {
             chosen = budget;
             RunRow(*form, "Retr1");
         }},
        {"the recent item", [&] {
             RecentFiles = {budget};
             form->UpdateRecentMenu();
             form->RecentItems[0]->trigger();
         }},
    };
    for (const auto& w : ways) {
        ResetBeeps();
        w.open();
        // Two windows, LINKS and now BUDGET. Had the hidden copy counted as open, there would be
        // no new window, and a beep as for a file opened twice.
        ASSERT_EQ(SheetWindows().size(), 2u) << w.how;
        EXPECT_EQ(ActiveSheet()->Caption(), budget) << w.how;
        EXPECT_EQ(CellNumber(FindCell(0, 0)), 21) << w.how;
        EXPECT_EQ(BeepCount(BeepDefault), 0) << w.how;
        EXPECT_TRUE(errors.empty()) << w.how;
        // What the window shows is what the reference reads.
        PutCellText("50", 0, 0);
        Activate(SheetWindows()[0]);
        RunRow(*form, "Uplink1");
        EXPECT_EQ(CellNumber(FindCell(0, 0)), 100) << w.how;
        Activate(SheetWindows()[1]);
        // The mark is cleared in the document's settings and in the active ones, so the close asks
        // nothing and the 50 is never saved. The file keeps 21 for the next round, and the refresh
        // after the close reads it again for the reference.
        ActiveSheet()->Document()->settings.modified = ActiveSettings.modified = 0;
        RunRow(*form, "Close1");
        RunRow(*form, "Uplink1");
    }
    // The copy is no other window: Save As onto its name is no refusal.
    RunRow(*form, "New");
    chosen = budget;
    RunRow(*form, "SaveAs1");
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(ActiveSheet()->Caption(), budget);
}

// A file name is shown as the file system spells it, wherever it is shown.
TEST_F(Files, AFileNameIsShownAsItIsSpelledOnDisk) {
    StartWith(OneSheet);
    // The bytes C3 A9 are the letter é in UTF-8. The save raises the plain letters to capitals and
    // leaves é as it is, so the expected name mixes both.
    chosen = dir + "r\xC3\xA9sum\xC3\xA9";
    RunRow(*form, "SaveAs1");
    const QString shown = QString::fromStdString(dir) + QStringLiteral("R\u00E9SUM\u00E9.WKS");
    ASSERT_TRUE(QFile::exists(shown));
    EXPECT_EQ(ActiveSheet()->Caption(), dir + "R\xC3\xA9SUM\xC3\xA9.WKS");
    EXPECT_EQ(ActiveSheet()->windowTitle(), shown);
    EXPECT_EQ(ActiveSheet()->SubWindow()->windowTitle(), shown);
    // The test does not open the menu with the mouse, so it sends the signal that comes before
    // showing it, to bring the window list up to date before the entries are read.
    emit form->Window1->aboutToShow();
    QStringList windows;
    for (QAction* a : form->Window1->actions())
        windows << a->text();
    EXPECT_TRUE(windows.contains(QStringLiteral("&1 ") + shown)) << windows.join(QLatin1Char('|')).toStdString();
    form->UpdateRecentMenu();
    EXPECT_EQ(form->RecentItems[0]->statusTip(), shown);
    // The question before a close and the new view's caption.
    RunRow(*form, "NewView1");
    EXPECT_EQ(ActiveSheet()->windowTitle(), shown);
    // This closes the second view while the sheet is unmodified, so no question is recorded. The
    // next close then hits the last window of a modified sheet and asks exactly once.
    RunRow(*form, "Close1");
    PutCellText("1", 0, 0);
    ActiveSheet()->SetModified();
    answer = TSaveAnswer::Cancel;
    RunRow(*form, "Close1");
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(ToQString(questions[0]), QStringLiteral("Save Worksheet \n") + shown + QStringLiteral("?"));
}

TEST_F(Files, HelpIsFoundWhereverTheSettingsDirectoryIs) {
    // KRV_HOME names a directory without any help file: F1 still finds the program's own.
    StartWith(OneSheet);
    // Makes sure the settings directory has no help file of its own, otherwise finding one would
    // prove nothing.
    ASSERT_FALSE(Exists("KRV.HLP"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    QCoreApplication::processEvents();
    ASSERT_NE(HelpViewer(), nullptr);
    EXPECT_TRUE(HelpViewer()->isVisible());
    const QString text = HelpViewer()->Browser()->toPlainText();
    EXPECT_FALSE(text.contains(QStringLiteral("cannot be found")));
    // The help file explains keys, menus and files.
    for (const char* topic : {"POINT", "F2", "Save As", "KRV.INI", "Edit line"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(topic))) << topic;
    HelpViewer()->close();
    RunRow(*form, "Contents1");
    EXPECT_TRUE(HelpViewer()->isVisible());
    EXPECT_EQ(HelpViewer()->Browser()->toPlainText(), text);
}

TEST_F(Files, TheHelpViewerLoadsOnlyRegularFiles) {
    // A help page whose pictures and links name a device, a FIFO and a folder.
    test::TFifoWatchdog fifo(dir + "pic.fifo");
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(dir + "folder.png")));
    // Each picture would trap a loader that simply opens and reads: /dev/zero never ends, a FIFO
    // without a writer blocks the open, and a folder has no contents to read. The FIFO is named
    // both relative to the page and by its full path, as the two are resolved differently.
    WriteFile("HELP.HTM", "<html><body><p>Keys and menus</p><img src=\"/dev/zero\"><img src=\"pic.fifo\">"
                          "<img src=\"" + fifo.Path() + "\"><img src=\"folder.png\">"
                          "<a href=\"/dev/zero\">more</a></body></html>");
    StartWith(OneSheet);
    THelpViewer viewer(form);
    viewer.ShowIndex(dir + "HELP.HTM");
    viewer.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(viewer.Browser()->toPlainText().contains(QStringLiteral("Keys and menus")));
    // Following the link to the device loads nothing.
    viewer.Browser()->setSource(QUrl(QStringLiteral("/dev/zero")));
    QCoreApplication::processEvents();
    EXPECT_FALSE(fifo.Fired()) << "the viewer waited on the FIFO";
    // The file itself as a FIFO or a device shows no page at all.
    viewer.ShowIndex(fifo.Path());
    // Reading this device to its end would never return, so reaching the next line is itself part
    // of the check.
    viewer.ShowIndex("/dev/zero");
    EXPECT_FALSE(fifo.Fired());
}

TEST_F(Files, CascadedWindowsStepDownAndKeepAUsableSize) {
    StartWith(OneSheet);
    RunRow(*form, "New");
    RunRow(*form, "New");
    RunRow(*form, "NewView1");
    RunRow(*form, "Cascade1");
    QCoreApplication::processEvents();
    const QSize area = form->MdiArea->viewport()->size();
    // StackingOrder lists the windows from the bottom one to the top one, so walking the list
    // follows the cascade and the last entry must be the active window. There are four: three
    // sheets and one extra view.
    const QList<QMdiSubWindow*> windows = form->MdiArea->subWindowList(QMdiArea::StackingOrder);
    ASSERT_EQ(windows.size(), 4);
    int lastY = -1;
    for (QMdiSubWindow* w : windows) {
        EXPECT_GE(w->height(), area.height() * 2 / 3) << w->windowTitle().toStdString();
        EXPECT_GE(w->width(), area.width() * 2 / 3) << w->windowTitle().toStdString();
        EXPECT_LE(w->geometry().bottom(), area.height());
        // Each title bar stays visible below the one before.
        EXPECT_GT(w->y(), lastY);
        // The next window must start more than 10 pixels below this one. The first is compared
        // with -1, so it may sit at the very top.
        lastY = w->y() + 10;
    }
    // The active window stays the one on top.
    EXPECT_EQ(form->MdiArea->activeSubWindow(), windows.last());
}

TEST_F(Files, AWorksheetReopensWithTheRowHeightsItWasSavedWith) {
    StartWith(OneSheet);
    ASSERT_EQ(GetDefRowHeight(*ActiveSheet()), 15);
    PutCellText("1", 0, 0);
    ActiveSheet()->Grid1->StoreRowHeight(3, 30);
    chosen = dir + "rows";
    RunRow(*form, "SaveAs1");
    const std::string name = ActiveSheet()->Caption();
    RunRow(*form, "Close1");
    QCoreApplication::processEvents();
    // The window has to be gone before the file is opened again, so that the heights checked below
    // come from the file and not from a sheet still in memory.
    ASSERT_TRUE(SheetWindows().empty());
    ASSERT_TRUE(OpenWorksheet(*form, name));
    TForm2* f = ActiveSheet();
    EXPECT_EQ(GetDefRowHeight(*f), 15);
    EXPECT_EQ(f->Grid1->RowHeight(0), 15);
    EXPECT_EQ(f->Grid1->RowHeight(3), 30);
    EXPECT_EQ(f->Painter.DefaultFontSize, 12);
}

// The file holds who saved it; Doc Info shows that name when the file is
// open again, as it did right after the save.
TEST_F(Files, DocInfoShowsWhoRevisedTheSheetAfterItIsReopened) {
    const char* user = std::getenv("USER");
    // Copied into a string because setenv below may change or free the text that getenv pointed
    // to. A USER that was not set is removed again at the end, not set to an empty string.
    const std::string saved = user ? user : "";
    setenv("USER", "tester", 1);
    StartWith(OneSheet);
    PutCellText("1", 0, 0);
    chosen = dir + "revised";
    RunRow(*form, "SaveAs1");
    const std::string name = ActiveSheet()->Caption();
    // The row opens a modal dialog and does not return until it closes. The zero timer therefore
    // fires inside the dialog's own event loop, where it reads the name and closes the dialog with
    // done. If no Doc Info dialog is active at that moment, the result stays empty.
    auto shown = [this] {
        QString text;
        QTimer::singleShot(0, [&text] {
            if (auto* d = dynamic_cast<TDocinfo*>(QApplication::activeModalWidget())) {
                text = d->RevisedBy->text();
                d->done(0);
            }
        });
        RunRow(*form, "Comments1");
        return text.toStdString();
    };
    EXPECT_EQ(shown(), "tester");
    // The file is still open here, so this checks that opening it once more leaves the name alone.
    // The later calls read it back after a real close.
    ASSERT_TRUE(OpenWorksheet(*form, name));
    EXPECT_EQ(shown(), "tester");
    RunRow(*form, "Close1");
    QCoreApplication::processEvents();
    ASSERT_TRUE(OpenWorksheet(*form, name));
    EXPECT_EQ(ActiveSettings.revisedBy.str(), "tester");
    EXPECT_EQ(shown(), "tester");
    // And at the next start, opened from the command line.
    Close();
    InitUnits();
    StartWith(OneSheet, name);
    ASSERT_NE(ActiveSheet(), nullptr);
    EXPECT_EQ(ActiveSheet()->Caption(), name);
    EXPECT_EQ(ActiveSettings.revisedBy.str(), "tester");
    EXPECT_EQ(shown(), "tester");
    if (user)
        setenv("USER", saved.c_str(), 1);
    else
        unsetenv("USER");
}

TEST_F(Files, ClosingOneOfTwoViewsLeavesTheOtherActive) {
    StartWith(OneSheet);
    RunRow(*form, "NewView1");
    TForm2* second = ActiveSheet();
    ASSERT_EQ(SheetWindows().size(), 2u);
    // Picks whichever window is not the new view, so the test does not depend on the order of the
    // list.
    TForm2* first = SheetWindows()[0] == second ? SheetWindows()[1] : SheetWindows()[0];
    RunRow(*form, "Close1");
    // Closing a subwindow and activating another go through the event queue. The second pass
    // handles events that the first one posted.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ASSERT_EQ(SheetWindows().size(), 1u);
    EXPECT_EQ(form->MdiArea->activeSubWindow(), first->SubWindow());
    EXPECT_EQ(ActiveSheet(), first);
    EXPECT_NE(ActiveGrid(), nullptr);
}

} // namespace
} // namespace krv
