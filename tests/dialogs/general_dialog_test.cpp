// The general settings dialog in the running program: its fields against the
// settings, Ok, Cancel, Apply Globally and the settings file at exit.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <array>
#include <vector>

#include "controls/format_picker.h"
#include "controls/labelled_entry.h"
#include "controls/option_buttons.h"
#include "controls/palette_box.h"
#include "dialogkit/file_dialog.h"
#include "dialogs/general_dialog.h"
#include "engine/files/settings_file.h"
#include "engine/values/char_sets.h"
#include "engine/values/value_format.h"
#include "platform/beep.h"
#include "sheetview/tab_bar.h"
#include "tests/app/run_row.h"
#include "tests/app/shown_sheet_fixture.h"

namespace krv {
namespace {

// Drives the general settings dialog through its pages and checks what reaches the settings, the
// document and the settings file. Open shows a page, filling its fields from the current settings,
// so a test sets those first. Live fields change ActiveSettings and the program's globals at once;
// BitBtn1Click accepts, Button2Click takes the live changes back, and Button5Click copies settings
// into the defaults for new sheets. Close ends the program and writes KRV.INI, so the file is read
// only after it. Refusals are collected in errors.
class GeneralDialog_ : public ShownSheetFixture {
protected:
    TGendlg* Open(int page) {
        TGendlg* d = GeneralDialog();
        d->ShowGeneralPage(page, false);
        QCoreApplication::processEvents();
        return d;
    }
    // ActiveSettings is the working copy the dialog edits and this is the document's own; looking
    // at both tells a live change from a stored one.
    static TSheetSettings& DocSettings() { return ActiveSheet()->Document()->settings; }
};

TEST_F(GeneralDialog_, FieldsShowTheSettingsWhenOpened) {
    ActiveSettings.hideZeros = 1;
    ActiveSettings.colourNegative = 1;
    ActiveSettings.banding = 0;
    ActiveSettings.protection = 1;
    ActiveSettings.manualRecalc = 1;
    ActiveSettings.labelPrefix = '^';
    ActiveSettings.defaultFormat = 0x22;
    WinCtrl = 0;
    USDates = 1;
    MakeBackups = 0;
    HistSize = 7;
    AutoexecFile = "START.WKS";
    TGendlg* d = Open(GenOption);
    // cb1 is the inverse of its setting: with hideZeros at 1 the box is clear, and a click that
    // clears it hides zeros.
    EXPECT_FALSE(d->cb1->isChecked());
    EXPECT_TRUE(d->cb2->isChecked());
    EXPECT_FALSE(d->cb3->isChecked());
    EXPECT_TRUE(d->cb6->isChecked());
    EXPECT_FALSE(d->cb7->isChecked());
    EXPECT_TRUE(d->RadioButton2->isChecked());
    EXPECT_EQ(d->Wformat1->Format(), 0x22);
    EXPECT_FALSE(d->CheckBox1->isChecked());
    EXPECT_TRUE(d->CheckBox2->isChecked());
    EXPECT_FALSE(d->CheckBox4->isChecked());
    EXPECT_EQ(d->PEdit4->Vali(), 7);
    EXPECT_EQ(d->Edit3->text(), QStringLiteral("START.WKS"));
    EXPECT_EQ(d->ComboBox1->currentText(), QStringLiteral("1"));
    EXPECT_EQ(d->Ped2->Vali(), GetDefRowHeight(*ActiveSheet()));
    d->Button2Click();
}

TEST_F(GeneralDialog_, LiveFieldsActAtOnceAndCancelTakesEverythingBack) {
    const TSheetSettings before = ActiveSettings;
    const std::string prefix = CurrencyPrefix;
    TGendlg* d = Open(GenOption);
    d->cb1->click(); // hide zeros
    d->cb6->click(); // protection
    d->RadioButton3->click();
    EXPECT_EQ(ActiveSettings.hideZeros, 1);
    EXPECT_EQ(ActiveSettings.protection, 1);
    EXPECT_EQ(ActiveSettings.labelPrefix, '"');
    // The list runs in powers of two: index 2 is 4 pages and index 4 is 16. Setting the index from
    // code is followed by the handler, called by hand.
    d->ComboBox1->setCurrentIndex(2);
    d->ComboBox1Change(); // 4 pages
    EXPECT_EQ(ActiveSheet()->PageCount(), 4);
    d->ComboBox3->setEditText(QStringLiteral(";"));
    EXPECT_EQ(ArgSeparator, ';');
    d->ComboBox2->setEditText(QStringLiteral("Dm"));
    d->RbS->click();
    EXPECT_EQ(CurrencySuffix, "Dm");
    d->Button2Click();
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(ActiveSettings.hideZeros, before.hideZeros);
    EXPECT_EQ(ActiveSettings.protection, before.protection);
    EXPECT_EQ(ActiveSettings.labelPrefix, before.labelPrefix);
    EXPECT_EQ(ActiveSheet()->PageCount(), 1);
    // Back to one page of 8192 rows. The unary plus passes EXPECT_EQ a value instead of a
    // reference to the member.
    EXPECT_EQ(+DocSettings().rowsPerPage, 8192);
    EXPECT_EQ(ArgSeparator, ',');
    EXPECT_EQ(CurrencyPrefix, prefix);
}

// The argument, thousands and decimal boxes take a character by the rule the
// settings file reads them by: a refused one is named with the setting it
// clashes with, and the settings and the box keep what they had.
TEST_F(GeneralDialog_, SeparatorBoxesRefuseWhatTheSettingsFileWouldRefuse) {
    // Each case gives three characters in the order argument, thousands, decimal. With ;,. a
    // decimal comma clashes with thousands alone; with ,,. it clashes with both others, so the
    // message names all three. The argument and thousands characters may be equal, as in ;;. and
    // ,,. where the decimal differs.
    struct Case {
        const char* start; // argument, thousands, decimal
        TSeparatorSetting box;
        const char* typed;
        const char* after;   // the three characters then
        const char* refusal; // the message, none when taken
    } cases[] = {
        {",,.", SepDecimal, ",", ",,.", "Decimal, Argument and Thousands cannot all be \",\""},
        {";,.", SepDecimal, ",", ";,.", "Decimal and Thousands cannot both be \",\""},
        {",,.", SepThousands, ".", ",,.", "Thousands and Decimal cannot both be \".\""},
        {";,.", SepDecimal, ";", ";,.", "Decimal and Argument cannot both be \";\""},
        {",.;", SepArgument, ";", ",.;", "Argument and Decimal cannot both be \";\""},
        {";,.", SepArgument, ".", ";,.", "Argument cannot be \".\""},
        {",,.", SepDecimal, "1", ",,.", "Decimal cannot be \"1\""},
        {",,.", SepThousands, "x", ",,.", "Thousands cannot be \"x\""},
        {",,.", SepArgument, "(", ",,.", "Argument cannot be \"(\""},
        {",,.", SepDecimal, "\"", ",,.", "Decimal cannot be \"\"\""},
        // Taken: the first character counts, and only the argument separator
        // may be the thousands character.
        {",,.", SepArgument, ";", ";,.", nullptr},
        {";,.", SepThousands, ";", ";;.", nullptr},
        {";;.", SepArgument, ",", ",;.", nullptr},
        {";..", SepDecimal, ",", ";.,", nullptr}, // a thousands "." set beforehand
        {";,.", SepThousands, " ", "; .", nullptr},
        {";.,", SepDecimal, "'x", ";.'", nullptr},
    };
    for (const Case& c : cases) {
        ArgSeparator = c.start[0];
        ThousandsChar = c.start[1];
        DecimalChar = c.start[2];
        // The characters were assigned directly, so the sets built from them have to be rebuilt
        // before the dialog opens and checks typed text.
        BuildCharSets();
        errors.clear();
        TGendlg* d = Open(GenAdvanced);
        // box serves as an index here and into the strings above, so the enumerators must run
        // argument, thousands, decimal from 0.
        QComboBox* box = std::array{d->ComboBox3, d->ComboBox4, d->ComboBox5}[size_t(c.box)];
        box->setFocus();
        // With the old text selected, the first key replaces it; otherwise the old character would
        // stay first and be the one that counts.
        box->lineEdit()->selectAll();
        QTest::keyClicks(box->lineEdit(), QString::fromLatin1(c.typed));
        // The string in front makes this a joining of characters; without it the three chars would
        // be added as integers.
        EXPECT_EQ(std::string() + ArgSeparator + ThousandsChar + DecimalChar, c.after) << c.typed;
        EXPECT_EQ(errors, c.refusal ? std::vector<std::string>{std::string("Error:") + c.refusal}
                                    : std::vector<std::string>{})
            << c.start << " " << c.typed;
        if (c.refusal) {
            EXPECT_EQ(box->currentText(), QString(QLatin1Char(c.start[size_t(c.box)]))) << c.typed;
        }
        d->Button2Click();
    }
}

// A decimal comma refused beside the thousands comma leaves arguments and
// numbers as they were read.
TEST_F(GeneralDialog_, ARefusedDecimalCommaLeavesFormulasAsTheyWere) {
    TGendlg* d = Open(GenAdvanced);
    d->ComboBox5->setEditText(QStringLiteral(","));
    d->BitBtn1Click();
    EXPECT_EQ(errors, (std::vector<std::string>{"Error:Decimal, Argument and Thousands cannot all be \",\""}));
    // 3 shows the comma still parts two arguments; as a decimal comma it would make the single
    // number 1.2.
    Put("A1", "@SUM(1,2)");
    EXPECT_EQ(CellNumber(FindCell(0, 0)), 3);
    Put("A2", "1.5+1");
    EXPECT_EQ(CellNumber(FindCell(1, 0)), 2.5);
    Close();
    const std::string ini = ReadFile("KRV.INI");
    EXPECT_NE(ini.find("\nSEP=,\nCOMMA=,\nPERIOD=.\n"), std::string::npos) << ini;
}

TEST_F(GeneralDialog_, OkStoresTheSheetSettingsIntoTheDocument) {
    TGendlg* d = Open(GenFormat);
    d->Wformat1->SetFormat(0x02);
    d->cb4->setChecked(true);
    d->BitBtn1Click();
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(DocSettings().defaultFormat, 0x02);
    EXPECT_EQ(DocSettings().look3D, 1);
    EXPECT_TRUE(ActiveSheet()->Modified());
}

TEST_F(GeneralDialog_, DimensionFieldsTakeFormulasAndRefuseWhatDoesNotFit) {
    TGendlg* d = Open(GenOption);
    d->PEd3->SetText("2*8");
    // The handler takes the field being left as its argument. It works the formula out and puts
    // the result back: 2*8 becomes 16.
    d->Ped2Exit(*d->PEd3);
    EXPECT_EQ(d->PEd3->Text(), "16");
    const int height = GetDefRowHeight(*ActiveSheet());
    d->Ped2->SetText("300");
    // A valid format goes in beside the bad height, to show that a refused size keeps everything
    // else from being stored too.
    d->Wformat1->SetFormat(0x03);
    d->BitBtn1Click();
    EXPECT_EQ(errors, (std::vector<std::string>{"Error:Row Height and Column Width: 1 to 254"}));
    EXPECT_TRUE(d->isVisible()); // nothing applied, the dialog stays
    EXPECT_NE(DocSettings().defaultFormat, 0x03);
    EXPECT_EQ(GetDefRowHeight(*ActiveSheet()), height);
    d->Ped2->SetText("-5"); // negative: left alone
    d->BitBtn1Click();
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(GetDefRowHeight(*ActiveSheet()), height);
    // 16 characters at 8 pixels each: the width typed before the refusal is applied by the second
    // Ok.
    EXPECT_EQ(ActiveSheet()->Grid1->DefWidth(), 128);
}

TEST_F(GeneralDialog_, SixteenPagesGiveFiveHundredTwelveRowsAndTheCursorsTab) {
    // Row index 999 with 512 rows a page (8192 / 16) is on page 999 / 512 = 1, counted from 0, so
    // the second tab must be current.
    ActiveGrid()->MoveTo(999, 0);
    TGendlg* d = Open(GenOption);
    d->ComboBox1->setCurrentIndex(4);
    d->ComboBox1Change();
    EXPECT_EQ(+ActiveSettings.rowsPerPage, 512);
    // The page size is in the document already, before Ok; this is why Cancel has to put it back
    // there as well.
    EXPECT_EQ(+DocSettings().rowsPerPage, 512);
    EXPECT_EQ(ActiveSheet()->tabbar1->Max(), 16);
    EXPECT_EQ(ActiveSheet()->tabbar1->ItemIndex(), 1);
    d->BitBtn1Click();
    // A macro's page count outside 1..64 changes nothing.
    SetSheetPages(7);
    SetSheetPages(-1);
    EXPECT_EQ(ActiveSheet()->PageCount(), 16);
}

TEST_F(GeneralDialog_, ColourPageEditsTheChosenSheetColour) {
    TGendlg* d = Open(GenColor);
    d->BmpBut2->SetItemindex(2); // Negative
    // Choosing the item loads its colour into the boxes; the edits below have to come after, as
    // they go to the item chosen.
    d->BmpBut2change();
    d->Chb2->setChecked(false);
    d->clrbox2->Setvalue(RGBColor(255, 0, 0));
    d->clrbox1change(*d->clrbox2);
    // The mask drops the top byte, which holds flags beside the colour; Chb1 sets bit 31 there.
    EXPECT_EQ(ActiveSettings.colours[ClrNegative] & 0xFFFFFF, RGBColor(255, 0, 0));
    EXPECT_EQ(d->PEdit1->Vali(), 255);
    d->Chb1->setChecked(true);
    d->Chb2Click(d->Chb1);
    EXPECT_TRUE(ActiveSettings.colours[ClrNegative] & 0x80000000u);
    // Out-of-range components only clamp the sample's fields.
    d->PEdit2->SetText("999");
    d->PEdit1Click();
    EXPECT_EQ(d->PEdit2->Vali(), 255);
    d->Button3Click();
    EXPECT_EQ(+ActiveSettings.colours[ClrValues], 0x41FFFFFFu);
    EXPECT_EQ(+ActiveSettings.colours[ClrNegative], 0x4CFFFFFFu);
    d->BmpBut2->SetItemindex(1); // Values: no background, navy text
    d->BmpBut2change();
    EXPECT_TRUE(d->Chb2->isChecked());
    EXPECT_FALSE(d->Chb1->isChecked());
    EXPECT_EQ(d->clrbox1->Cindex(), 2);
    d->BitBtn1Click();
}

TEST_F(GeneralDialog_, ApplyGloballyReachesTheSettingsFileAtExit) {
    TGendlg* d = Open(GenColor);
    d->BmpBut2->SetItemindex(2);
    d->BmpBut2change();
    d->Chb2->setChecked(false);
    d->clrbox2->Setvalue(RGBColor(0, 0, 255));
    d->clrbox1change(*d->clrbox2);
    d->Button5Click();
    EXPECT_EQ(+DefaultSettings.colours[ClrNegative], +ActiveSettings.colours[ClrNegative]);
    d->BitBtn1Click();
    // The result is not needed: the program keeps one general dialog, so d now shows the files
    // page.
    Open(GenFiles);
    d->PEdit4->SetVali(3);
    d->BitBtn1Click();
    EXPECT_EQ(HistSize, 3);
    Close();
    const std::string ini = ReadFile("KRV.INI");
    // Negative starts as 0x4CFFFFFF. Unticking Chb2 clears bit 0x40 in the top byte, giving 0x0C,
    // and blue is the highest colour byte, FF0000, so the file holds $0CFF0000.
    EXPECT_NE(ini.find("NEGCLR=$0CFF0000"), std::string::npos) << ini;
    EXPECT_NE(ini.find("HSIZE=3"), std::string::npos) << ini;
}

TEST_F(GeneralDialog_, EscInAnEntryFieldBeepsAndClosesTakingBackTheLiveChanges) {
    TGendlg* d = Open(GenOption);
    d->activateWindow();
    // The key and the focus need an active window, so a window system that refuses activation
    // fails here and not further down.
    ASSERT_TRUE(QTest::qWaitForWindowActive(d));
    d->cb1->click();
    d->Ped2->Edit()->setFocus();
    ResetBeeps();
    QTest::keyClick(d->Ped2->Edit(), Qt::Key_Escape);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(BeepCount(BeepDefault), 1);
    EXPECT_EQ(ActiveSettings.hideZeros, 0);
}

// Esc in the open page list closes the list alone; the next Esc closes the
// dialog as Cancel does. The caption beside the box leaves its clicks to it.
TEST_F(GeneralDialog_, EscInThePageListClosesTheListThenTheDialog) {
    TGendlg* d = Open(GenOption);
    d->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(d));
    QWidget* page = d->Notebook1->currentWidget();
    // childAt gives the topmost child at a point. The check is made at the centre and 4 pixels in
    // from the left edge, where an overlapping caption would take the click.
    EXPECT_EQ(page->childAt(d->ComboBox1->geometry().center()), d->ComboBox1);
    EXPECT_EQ(page->childAt(d->ComboBox1->geometry().left() + 4, d->ComboBox1->geometry().center().y()),
              d->ComboBox1);
    d->cb1->click(); // a live change
    d->ComboBox1->setFocus();
    d->ComboBox1->showPopup();
    QCoreApplication::processEvents();
    ASSERT_NE(QApplication::activePopupWidget(), nullptr);
    // Sent to nobody in particular, the key goes where Qt sends typed keys:
    // to the open list, else to the focus.
    QWidget* typed = nullptr;
    QTest::keyClick(typed, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    // The first Esc must stop at the list: if it got through to the dialog, the dialog would be
    // closed and the hidden zeros taken back.
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(ActiveSettings.hideZeros, 1);
    QTest::keyClick(typed, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(ActiveSettings.hideZeros, 0);
}

// The lock button shows the protection flag live, and as it stands after
// the dialog closes, whichever way it closes.
TEST_F(GeneralDialog_, TheLockButtonFollowsProtectionHoweverTheDialogCloses) {
    // Inside this test the enum's name hides the fixture's Close function, which the test does not
    // call.
    enum Close { Ok, Cancel, Esc, CloseBox };
    for (Close how : {Ok, Cancel, Esc, CloseBox}) {
        ActiveSettings.protection = 0;
        // The button is reset along with the flag, so that a pressed state left by the pass before
        // cannot satisfy the check.
        form->ShowProtection(false);
        TGendlg* d = Open(GenOption);
        d->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(d));
        d->cb6->click();
        EXPECT_TRUE(form->SpLock->Down()) << how;
        switch (how) {
        case Ok: d->BitBtn1Click(); break;
        case Cancel: d->Button2Click(); break;
        case Esc: QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); break;
        case CloseBox: d->close(); break;
        }
        QCoreApplication::processEvents();
        EXPECT_FALSE(d->isVisible()) << how;
        // Ok alone keeps the flag; the close box counts as Cancel, like Esc.
        EXPECT_EQ(ActiveSettings.protection, how == Ok ? 1 : 0) << how;
        EXPECT_EQ(form->SpLock->Down(), ActiveSettings.protection != 0) << how;
    }
}

// Ok on a page the user changed nothing on changes nothing: the Rows field
// shows the row height, which must not become the font size.
TEST_F(GeneralDialog_, OkWithoutAChangeChangesNothing) {
    TForm2* sheet = ActiveSheet();
    for (int page : {GenFormat, GenOption, GenTypeface, GenColor}) {
        // Read anew for each page before it opens, so a change made by one page is caught on that
        // page and named by the number printed.
        const int fontHeight = sheet->DefaultFont.height, painterSize = sheet->Painter.DefaultFontSize;
        const int rows = GetDefRowHeight(*sheet), cols = GetDefColWidth(*sheet);
        const TFormatCode format = ActiveSettings.defaultFormat;
        TGendlg* d = Open(page);
        d->BitBtn1Click();
        EXPECT_EQ(sheet->DefaultFont.height, fontHeight) << page;
        EXPECT_EQ(sheet->Painter.DefaultFontSize, painterSize) << page;
        EXPECT_EQ(GetDefRowHeight(*sheet), rows) << page;
        EXPECT_EQ(GetDefColWidth(*sheet), cols) << page;
        EXPECT_EQ(ActiveSettings.defaultFormat, format) << page;
    }
}

// A format applied globally is every new sheet's default format, in this
// run and, through the settings file, in the next.
TEST_F(GeneralDialog_, AFormatAppliedGloballyReachesNewSheetsNowAndAfterARestart) {
    // 0x31 is 49 in decimal, the form in which the settings file holds it as GFORM.
    constexpr TFormatCode percent1 = 0x31;
    TGendlg* d = Open(GenFormat);
    d->Wformat1->SetFormat(percent1);
    d->Button5Click();
    // Closing with Cancel must not undo what was applied globally: the new sheet below still has
    // to start with the format.
    d->Button2Click();
    RunRow(*form, "New");
    QCoreApplication::processEvents();
    EXPECT_EQ(ActiveSettings.defaultFormat, percent1);
    Close();
    EXPECT_NE(ReadFile("KRV.INI").find("GFORM=49"), std::string::npos);
    // The program is started a second time in the same process; the file Close wrote is what has
    // to carry the format across.
    InitUnits();
    Start();
    ASSERT_NE(ActiveSheet(), nullptr);
    EXPECT_EQ(ActiveSettings.defaultFormat, percent1);
}

TEST_F(GeneralDialog_, HistoryOutsideItsRangeIsRefused) {
    TGendlg* d = Open(GenFiles);
    d->PEdit4->SetVali(11);
    d->BitBtn1Click();
    EXPECT_EQ(errors, (std::vector<std::string>{"Error:History List: 0 to 10"}));
    EXPECT_NE(HistSize, 11);
    d->Button2Click();
}

TEST_F(GeneralDialog_, EachPageHasItsSizeCaptionAndButtons) {
    struct Case {
        int page;
        int w, h;
        const char* caption;
        bool global;
    } cases[] = {{GenFormat, 224, 275, "General Format", true},   {GenOption, 316, 306, "General Option", true},
                 {GenTypeface, 238, 262, "General Typeface", true}, {GenColor, 336, 262, "General Color", true},
                 {GenFiles, 278, 200, "General Files", false},     {GenAdvanced, 248, 278, "General Advanced", false}};
    for (const Case& c : cases) {
        TGendlg* d = Open(c.page);
        EXPECT_EQ(d->size(), QSize(c.w, c.h)) << c.caption;
        EXPECT_EQ(d->windowTitle().toStdString(), c.caption);
        // Files and Advanced have no Apply Globally button; for them Button5 must be hidden, and
        // the loop below skips it.
        EXPECT_EQ(d->Button5->isVisible(), c.global) << c.caption;
        // Every button shows its whole caption, inside the dialog, on no other.
        std::vector<QRect> taken;
        for (QPushButton* b : {d->Button1, d->Button2, d->Button5}) {
            if (!b->isVisible())
                continue;
            // The ampersand marks the shortcut letter and is not drawn, so it is left out of the
            // measured text. text() returns a copy, so the button keeps its caption.
            const QString shown = b->text().remove(QLatin1Char('&'));
            EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(shown) + 8) << c.caption << " " << shown.toStdString();
            EXPECT_TRUE(d->rect().contains(b->geometry())) << c.caption << " " << shown.toStdString();
            // Comparing with the buttons already placed covers each pair once.
            for (const QRect& r : taken)
                EXPECT_FALSE(r.intersects(b->geometry())) << c.caption << " " << shown.toStdString();
            taken.push_back(b->geometry());
        }
        Shot(d, std::string("general_") + std::to_string(c.page));
        d->Button2Click();
    }
}

// Browse asks the program's own file dialog; the name answered is found on
// disk as every name is, and the one found is stored at once.
TEST_F(GeneralDialog_, BrowseStoresTheFileFoundForTheNameAtOnce) {
    WriteFile("TOUR.WKS", "x");
    WriteFile("TOOLS.MAC", "x");
    WriteFile("Twin.mac", "x");
    // Two files whose names differ only in case, which needs a file system that keeps them apart.
    // Asked for twin.mac, neither is an exact match and both fit, so the choice is refused.
    WriteFile("TWIN.MAC", "x");
    const std::string autoexec = AutoexecFile, toolbar = ToolbarMacroFile;
    std::vector<TFileDialogSpec> asked;
    std::string answer;
    // Takes the place of the dialog: it records each request and answers with the current case's
    // name in the test folder. It refers to locals of this test, so it is removed before they go.
    FileDialogHook = [&](const TFileDialogSpec& spec) {
        asked.push_back(spec);
        return TFileDialogResult{true, QString::fromStdString(dir + answer), 1};
    };
    struct Case {
        int tag;
        std::string typed, stored; // stored empty: refused, nothing changes
    };
    const Case cases[] = {
        {1, "tour.wks", dir + "TOUR.WKS"},
        {1, "Tour", dir + "TOUR.WKS"},
        {2, "tools.mac", dir + "TOOLS.MAC"},
        {2, "twin.mac", ""},
    };
    TGendlg* d = Open(GenFiles);
    for (const Case& c : cases) {
        AutoexecFile = autoexec;
        ToolbarMacroFile = toolbar;
        d->Edit3->setText(QString());
        d->Edit4->setText(QString());
        errors.clear();
        answer = c.typed;
        d->SpeedButton1Click(c.tag);
        const std::string& field = c.tag == 1 ? AutoexecFile : ToolbarMacroFile;
        const QLineEdit* edit = c.tag == 1 ? d->Edit3 : d->Edit4;
        if (c.stored.empty()) {
            EXPECT_EQ(field, c.tag == 1 ? autoexec : toolbar) << c.typed;
            EXPECT_TRUE(edit->text().isEmpty()) << c.typed;
            EXPECT_EQ(errors.size(), 1u) << c.typed;
        } else {
            // No Ok has been pressed yet, and the stored name carries the spelling on disk: Tour
            // without an extension gives TOUR.WKS.
            EXPECT_EQ(field, c.stored) << c.typed;
            EXPECT_EQ(edit->text().toStdString(), c.stored) << c.typed;
            EXPECT_TRUE(errors.empty()) << c.typed;
        }
    }
    // One request per case, refused ones included; this also guards the indexing below, where
    // entry 2 is the first toolbar case.
    ASSERT_EQ(asked.size(), std::size(cases));
    EXPECT_EQ(asked[0].filter, QStringLiteral("Autoexec (*.wks)|*.wks"));
    EXPECT_EQ(asked[2].filter, QStringLiteral("Toolbar (*.mac)|*.mac"));
    EXPECT_EQ(asked[2].fileName, QStringLiteral("*.mac"));
    FileDialogHook = nullptr;
    // The files of the program stay in its own folder.
    AutoexecFile = autoexec;
    ToolbarMacroFile = toolbar;
    d->Button2Click();
}

} // namespace
} // namespace krv
