// The six small windows: width and height, special copy, tips, document
// information, the About panel and the system information.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <sys/stat.h>

#include "app/message_boxes.h"
#include "app/startup_panel.h"
#include "controls/labelled_entry.h"
#include "dialogs/doc_info_dialog.h"
#include "dialogs/justify_tool.h"
#include "dialogs/special_copy_dialog.h"
#include "dialogs/system_info_dialog.h"
#include "dialogs/tips_window.h"
#include "dialogs/width_dialog.h"
#include "engine/files/settings_file.h"
#include "tests/app/command_fixture.h"
#include "tests/app/run_row.h"

namespace krv {
namespace {

// Tests drive a dialog in one of two ways. One that leaves RunRow free to return is found
// afterwards as a child of form and worked by hand; a modal one holds RunRow until it closes, so
// its checks are queued with WhenShown first. Mind the order of the coordinates, which count from
// 0: Select takes column before row, while PutCellText, Text and Number take row before column.
// Select(0, 0, 0, 1) is A1..A2, and PutCellText("4", 1, 0) fills A2.
class DialogCommands : public CommandFixture {
protected:
    // Closes the next modal window once it shows, after look has seen it.
    void WhenShown(std::function<void(QWidget*)> look) {
        // Call this before the command that opens the window: the timer fires in the modal
        // window's own event loop, and a call placed after the command would not be reached until
        // the window had closed. The lambda holds its own copy of look, because WhenShown has
        // returned by then.
        QTimer::singleShot(0, [look] {
            QWidget* w = QApplication::activeModalWidget();
            ASSERT_NE(w, nullptr);
            look(w);
            // Ends the dialog as a rejection, so whatever look has not confirmed itself is
            // dropped. A window that is not a QDialog has to be closed by look.
            if (auto* d = dynamic_cast<QDialog*>(w))
                d->done(0);
        });
    }
};

TEST_F(DialogCommands, WidthDialogSetsEveryOtherColumnFromA) {
    Select(1, 0, 5, 0);
    RunRow(*form, "Colwidth1");
    TWideform* d = form->findChild<TWideform*>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Set  Width or Height"));
    EXPECT_EQ(d->PEdit1->Text(), "B1..F1");
    EXPECT_EQ(d->PEdit4->Text(), "8");
    d->PEdit4->SetText("6*2");
    d->PEdit4->OnExit(*d->PEdit4); // leaving the field evaluates it
    EXPECT_EQ(d->PEdit4->Text(), "12");
    // No OnExit this time, so Button1Click itself has to evaluate the text: 3 + 9 = 12, with the
    // product taken first.
    d->PEdit4->SetText("3+3*3"); // and Ok takes the value of what stands there
    d->PEdit5->SetText("1");
    d->Button1Click();
    EXPECT_FALSE(d->isVisible());
    // Columns A to F. The range starts at B, yet C and E are the ones widened: with 1 in PEdit5
    // the columns are counted from A, which picks the even indexes 2 and 4 out of 1..5. A has an
    // even index too but lies outside the range and keeps 8.
    const int want[] = {8, 8, 12, 8, 12, 8};
    ASSERT_EQ(d->PEdit4->Text(), "12");
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(ColWidthChars(c), want[c]) << c;
}

// A column or row of default size shows the size the pane gives it, and Ok
// on its page leaves it that size.
TEST_F(DialogCommands, WidthDialogShowsAndKeepsTheDefaultSizes) {
    TGrid* pane = ActiveGrid();
    // Read once before the loop, so both cases are held to the sizes the pane had before any
    // dialog opened.
    const int width = pane->ColWidth(2), height = pane->RowHeight(3);
    struct Case {
        int tab;
        const char* item;
        TPEdit* TWideform::*field;
        // The column page shows characters of 8 pixels, so a pane width of 64 reads as 8; the row
        // page shows the height as the pane gives it.
        int shown;
    } cases[] = {{1, "Colwidth1", &TWideform::PEdit4, width / 8}, {2, "Rowheight1", &TWideform::PEdit2, height}};
    for (const Case& c : cases) {
        Select(2, 3, 2, 3);
        RunRow(*form, c.item);
        TWideform* d = form->findChild<TWideform*>();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ((d->*c.field)->Text(), std::to_string(c.shown)) << c.tab;
        // Marks the page as changed without typing, so Ok has the shown size to apply. Both sizes
        // are checked afterwards, since neither page may disturb the other's.
        d->MarkChanged(c.tab);
        d->Button1Click();
        EXPECT_EQ(pane->ColWidth(2), width) << c.tab;
        EXPECT_EQ(pane->RowHeight(3), height) << c.tab;
    }
}

TEST_F(DialogCommands, WidthDialogResetGlobalAndOutOfRangeValues) {
    TSizeChoice none;
    // A to C become 20 wide, then the next call, with the last flag set, puts A and B back to the
    // default despite its 20. C is outside that second range and keeps its width.
    ASSERT_TRUE(ApplyWidthHeight(TRangeRec{0, 0, 2, 0}, 1, {20, 0, false, false}, none));
    ASSERT_TRUE(ApplyWidthHeight(TRangeRec{0, 0, 1, 0}, 1, {20, 0, false, true}, none));
    EXPECT_TRUE(ActiveGrid()->IsDefaultColWidth(0));
    EXPECT_EQ(ColWidthChars(2), 20);
    // With the third flag set the height becomes the default of the grid, not just that of row 1.
    ASSERT_TRUE(ApplyWidthHeight(TRangeRec{0, 0, 0, 0}, 2, none, {20, 0, true, false}));
    EXPECT_EQ(ActiveGrid()->DefHeight(), 20);
    std::vector<std::string> errors;
    ErrorBoxHook = [&](const std::string& t) { errors.push_back(t); };
    // Each value is tried as a width and as a height, so four values give the eight messages
    // counted below. 255 is already too large.
    for (int bad : {0, -3, 255, 1000}) {
        EXPECT_FALSE(ApplyWidthHeight(TRangeRec{3, 0, 3, 0}, 1, {bad, 0, false, false}, none)) << bad;
        EXPECT_FALSE(ApplyWidthHeight(TRangeRec{0, 3, 0, 3}, 2, none, {bad, 0, false, false})) << bad;
    }
    // The hook refers to the local errors, so it must be cleared before the test ends.
    ErrorBoxHook = nullptr;
    EXPECT_EQ(errors.size(), 8u);
    EXPECT_EQ(errors[0], "Error:Out of Range");
    EXPECT_TRUE(ActiveGrid()->IsDefaultColWidth(3));
    // No call names row 5 (index 4), so equal heights show that the refused values left row 4
    // alone.
    EXPECT_EQ(GetRowHeight(3), GetRowHeight(4));
}

// A kept dialog chosen again while it is open reads the selection again.
TEST_F(DialogCommands, AKeptDialogChosenAgainWhileOpenTakesTheNewSelection) {
    struct Case {
        const char* item;
        // A function rather than a pointer, because the dialog is looked up at each call and may
        // not exist while the table is being built.
        std::function<TPEdit*()> field;
    } cases[] = {
        {"Copy1", [this] { auto* d = form->findChild<Tcopydlg*>(); return d ? d->PEdit1 : nullptr; }},
        {"Justify2", [this] { auto* d = form->findChild<TJustifyDlg*>(); return d ? d->PEdit1 : nullptr; }},
    };
    for (const Case& c : cases) {
        Select(0, 0, 0, 1);
        RunRow(*form, c.item);
        ASSERT_NE(c.field(), nullptr) << c.item;
        EXPECT_EQ(c.field()->Text(), "A1..A2") << c.item;
        Select(2, 3, 3, 4);
        RunRow(*form, c.item);
        EXPECT_EQ(c.field()->Text(), "C4..D5") << c.item;
        c.field()->window()->hide();
    }
}

TEST_F(DialogCommands, SpecialCopyTypesOverlapAndAZeroScale) {
    PutCellText("2", 0, 0);
    PutCellText("4", 1, 0);
    Select(0, 0, 0, 1);
    RunRow(*form, "Copy1");
    Tcopydlg* d = form->findChild<Tcopydlg*>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->PEdit1->Text(), "A1..A2");
    // The source is A1 = 2 and A2 = 4. rb1 copies it as it stands, rb2 lays it across a row, rb3
    // writes the reciprocals 1/2 and 1/4, and rb5 multiplies by the factor: 3 gives 6 and 12, 0
    // gives zeros. The overlapping copy must stay last, because it changes A2. There A3 has to
    // receive the old 4; a copy that wrote A2 before reading it would put 2 in both cells.
    struct Case {
        QRadioButton* type;
        const char* to;
        const char* factor;
        int row, col;
        double first, second; // the two cells written, down or across
        bool across;
    } cases[] = {
        {d->rb1, "C1", "", 0, 2, 2, 4, false},
        {d->rb2, "C5", "", 4, 2, 2, 4, true},
        {d->rb3, "D1", "", 0, 3, 0.5, 0.25, false},
        {d->rb5, "E1", "3", 0, 4, 6, 12, false},
        {d->rb5, "F1", "0", 0, 5, 0, 0, false},
        {d->rb1, "A2", "", 1, 0, 2, 4, false}, // onto itself, one row down
    };
    for (const Case& c : cases) {
        d->show();
        d->PEdit1->SetText("A1..A2");
        d->PEdit2->SetText(c.to);
        d->Edit1->setText(QString::fromLatin1(c.factor));
        c.type->setChecked(true);
        d->Button1Click();
        EXPECT_DOUBLE_EQ(Number(c.row, c.col), c.first) << c.to;
        EXPECT_DOUBLE_EQ(c.across ? Number(c.row, c.col + 1) : Number(c.row + 1, c.col), c.second) << c.to;
    }
    // An empty target copies nothing.
    d->PEdit2->SetText("");
    d->Button1Click();
    EXPECT_EQ(Text(0, 7), "-");
}

TEST_F(DialogCommands, TipsFileTipsWrapAndBadFilesNeverBlock) {
    // The first line is the count, a line starting with "!" opens a tip with its title, and the
    // lines up to the next title are its body. Tip 2 is therefore "Second" with the one line "c".
    WriteFile("KRV.TPS", "3\n!First\na b\n\n!Second\nc\n!Third\nd\n");
    TTip tip;
    ASSERT_TRUE(ReadTip(TipsFileName(), 2, tip));
    EXPECT_EQ(tip.count, 3);
    EXPECT_EQ(tip.title, "Second");
    EXPECT_EQ(tip.body, std::vector<std::string>{"c"});
    TTipform w(form);
    w.TipShow(2);
    ASSERT_EQ(w.ListBox1->count(), 1);
    EXPECT_EQ(w.ListBox1->item(0)->text(), QStringLiteral(" c"));
    EXPECT_EQ(w.Label1->text(), QStringLiteral("Second"));
    w.TipShow(3);
    // The next tip after 3 of 3 is tip 1 again.
    w.Button2Click();
    EXPECT_EQ(w.CurrentTip, 1);
    EXPECT_EQ(w.Label1->text(), QStringLiteral("First"));
    // A long line wraps at blanks, each list line starting with a blank.
    w.ListBox1->clear();
    w.TipAddWrapped(std::string(60, 'x') + " " + std::string(60, 'y') + " z");
    ASSERT_GE(w.ListBox1->count(), 2);
    for (int i = 0; i < w.ListBox1->count(); ++i)
        EXPECT_TRUE(w.ListBox1->item(i)->text().startsWith(QLatin1Char(' ')));
    // Not a number first: a count of 0 and tip 1.
    WriteFile("KRV.TPS", "many\n!Only\nx\n");
    w.TipShow(-1);
    EXPECT_EQ(w.CurrentTip, 1);
    EXPECT_EQ(w.TipCount, 0);
    // Missing, and a FIFO in its place: never opened, no window.
    std::remove((dir + "KRV.TPS").c_str());
    EXPECT_FALSE(ReadTip(TipsFileName(), 1, tip));
    // A new window, so that its count cannot be one left by the files read above.
    TTipform fresh(form);
    fresh.TipShow(1);
    EXPECT_EQ(fresh.TipCount, 100);
    EXPECT_EQ(fresh.ListBox1->count(), 0);
    // Opening a FIFO for reading normally waits for a writer, and there is none here, so code that
    // opened it would hang.
    ASSERT_EQ(mkfifo((dir + "KRV.TPS").c_str(), 0600), 0);
    EXPECT_FALSE(ReadTip(TipsFileName(), 1, tip));
    bool shown = false;
    std::vector<std::string> said;
    ErrorBoxHook = [&](const std::string& text) { said.push_back(text); };
    // Queued before the command, so a modal window would be seen from inside its own loop. If none
    // opens, processEvents runs the timer while shown still exists.
    QTimer::singleShot(0, [&] { shown = QApplication::activeModalWidget() != nullptr; });
    RunRow(*form, "Tips1");
    QCoreApplication::processEvents();
    ErrorBoxHook = nullptr;
    EXPECT_FALSE(shown);
    EXPECT_EQ(said.size(), 1u) << "Help > Tips says there are none";
}

TEST_F(DialogCommands, DocumentInfoKeepsCommentsLastLineFirstWithinLimits) {
    // Every line ends with a carriage return, the last one stored included, and reading reverses
    // the order again.
    EXPECT_EQ(CommentsFromLines({"A", "B", "C"}), "C\rB\rA\r");
    EXPECT_EQ(LinesFromComments("C\rB\rA\r"), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(CommentsFromLines({std::string(300, 'q')}).size(), DocCommentsMax);
    WhenShown([](QWidget* w) {
        auto* d = static_cast<TDocinfo*>(w);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Document Info"));
        EXPECT_EQ(d->RevisedBy->text(), QStringLiteral("N/A"));
        // Longer than the title may be, so Ok has to cut it to DocTitleMax.
        d->Edit1->setText(QString(100, QLatin1Char('t')));
        d->Memo1->setPlainText(QStringLiteral("one\ntwo"));
        d->Button1Click();
    });
    RunRow(*form, "Comments1");
    EXPECT_EQ(ActiveSettings.title.str(), std::string(DocTitleMax, 't'));
    EXPECT_EQ(ActiveSettings.comments.str(), "two\rone\r");
    EXPECT_TRUE(ActiveSheet()->Modified());
    WhenShown([](QWidget* w) {
        auto* d = static_cast<TDocinfo*>(w);
        EXPECT_EQ(d->Memo1->toPlainText(), QStringLiteral("one\ntwo"));
        // Typed but never confirmed: WhenShown then rejects the dialog, and the stored comments
        // must stay as they were.
        d->Memo1->setPlainText(QStringLiteral("lost"));
    });
    RunRow(*form, "Comments1"); // closed without Ok
    EXPECT_EQ(ActiveSettings.comments.str(), "two\rone\r");
}

TEST_F(DialogCommands, SystemMetricsOfAnEmptySheetAndOfNone) {
    auto facts = SystemFacts();
    EXPECT_EQ(facts["Range:"], "A1..A1");
    EXPECT_EQ(facts["Name:"], "SHEET1.WKS");
    // The amounts vary from run to run, so only the unit is checked here and for the free share.
    EXPECT_NE(facts["Sheet Used:"].find(" bytes"), std::string::npos);
    EXPECT_EQ(facts["Total:"], std::to_string(PoolTotal() / 1024) + " kb");
    EXPECT_NE(facts["Free:"].find('%'), std::string::npos);
    WhenShown([](QWidget* w) {
        auto* d = static_cast<TStatusDlg*>(w);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("System Metrics"));
        EXPECT_EQ(d->Value("Range:")->text(), QStringLiteral("A1..A1"));
    });
    RunRow(*form, "Status1");
    RunRow(*form, "CloseAll1");
    // The facts are a snapshot and have to be taken again once the sheets are closed.
    facts = SystemFacts();
    EXPECT_EQ(facts["Range:"], "N/A");
    EXPECT_EQ(facts["Name:"], "N/A");
}

TEST_F(DialogCommands, AboutPanelContinues) {
    WhenShown([](QWidget* w) {
        auto* p = static_cast<Topenup*>(w);
        EXPECT_EQ(p->Button1->text(), QStringLiteral("&Continue"));
        // The button has to close the panel by itself, which is checked before WhenShown gets its
        // turn.
        p->Button1Click();
        EXPECT_FALSE(p->isVisible());
    });
    RunRow(*form, "About1");
}

} // namespace
} // namespace krv
