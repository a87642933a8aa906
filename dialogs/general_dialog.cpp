/*
 * Edits the settings of the active sheet and of the program on six pages of one kept dialog. Many
 * controls write their setting at once, so the sheet behind shows the effect, while typed row and
 * column sizes, the format, the typeface and typed file names wait for Ok. To make Cancel
 * possible, FormActivate takes copies of ActiveSettings and of the program-wide variables at each
 * showing, and reject puts them back. The flag updating_ is up while code fills the controls, so
 * that their change handlers do not write the values back as if the user had chosen them.
 */
#include "dialogs/general_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <algorithm>
#include <vector>

#include "controls/font_picker.h"
#include "controls/format_picker.h"
#include "controls/labelled_entry.h"
#include "controls/option_buttons.h"
#include "controls/palette_box.h"
#include "data/tool_host.h"
#include "dialogs/dialog_host.h"
#include "dialogkit/dialog_kit.h"
#include "dialogkit/file_dialog.h"
#include "engine/files/settings_file.h"
#include "engine/values/char_sets.h"
#include "engine/formula/recalc.h"
#include "engine/host/error_box.h"
#include "engine/store/cell_store.h"
#include "engine/values/text_routines.h"
#include "engine/values/value_format.h"
#include "platform/beep.h"
#include "platform/text.h"
#include "sheetview/sheet_services.h"
#include "sheetview/worksheet_window.h"

namespace krv {

namespace {

// Both tables are indexed by page number, which is also the page's position in Notebook1. The
// sizes are pixels at 96 dpi; ShowGeneralPage scales them.
constexpr const char* PageNames[6] = {"Format", "Option", "Typeface", "Color", "Files", "Advanced"};
constexpr int PageSizes[6][2] = {{224, 275}, {316, 306}, {238, 262}, {336, 262}, {278, 200}, {248, 278}};
// The Color page's types, in the order of its buttons, as settings colours.
constexpr int TypeColours[7] = {ClrLabels, ClrValues, ClrNegative, ClrUnlocked, ClrCursor, ClrBand, ClrBackground};
// A cell colour is packed into 32 bits: the background in bits 0 to 23, the number of the text
// colour in bits 24 to 27, and these two flags. Text colour 2 on background 0x0000FF is
// 0x020000FF, and with the black text flag it is 0x820000FF.
constexpr uint32_t NoBackgroundBit = 0x40000000u; // bit 30
constexpr uint32_t BlackTextBit = 0x80000000u;    // bit 31
// The stored default row height and column width are bytes with 255 for "default".
constexpr int MaxDimension = 254;

// The Advanced page's captions of the separator settings, in their order.
constexpr const char* SeparatorNames[3] = {"Argument", "Thousands", "Decimal"};

// The active pane's grid-line style: 1 horizontal, 2 vertical, 4 hatched.
constexpr int LineHorizontal = 1, LineVertical = 2, LineHatched = 4;

// The program-wide settings the dialog changes, for Cancel.
struct TProgramSettings {
    std::string currencyPrefix, currencySuffix;
    char argSeparator, thousands, decimal;
    uint8_t winCtrl, usDates, preOpen, oldFileDialogs, makeBackups, printGridBlack;
    std::string autoexec, toolbarMacros;
    std::vector<std::string> recent;
    // Belongs to the active pane, not to the program, but has to be undone with the rest.
    int gridLines;
};
// Filled by FormActivate and put back by reject.
TProgramSettings SavedProgram;

// The values are matched to the fields of TProgramSettings by position, so a new field must go in
// at the same place in both. Without an active grid the style counts as horizontal and vertical
// lines, 3.
TProgramSettings TakeProgram() {
    const TGrid* g = ActiveGrid();
    return {CurrencyPrefix, CurrencySuffix, ArgSeparator, ThousandsChar, DecimalChar, WinCtrl, USDates, PreOpen,
            OldFileDialogs, MakeBackups, PrintGridBlack, AutoexecFile, ToolbarMacroFile, RecentFiles,
            g ? g->Grid : LineHorizontal | LineVertical};
}

void PutProgram(const TProgramSettings& p) {
    CurrencyPrefix = p.currencyPrefix;
    CurrencySuffix = p.currencySuffix;
    ArgSeparator = p.argSeparator;
    ThousandsChar = p.thousands;
    DecimalChar = p.decimal;
    // Has to follow the three separators, since the character sets are built from them.
    BuildCharSets();
    WinCtrl = p.winCtrl;
    USDates = p.usDates;
    PreOpen = p.preOpen;
    OldFileDialogs = p.oldFileDialogs;
    MakeBackups = p.makeBackups;
    PrintGridBlack = p.printGridBlack;
    AutoexecFile = p.autoexec;
    ToolbarMacroFile = p.toolbarMacros;
    RecentFiles = p.recent;
    // The menu shows the list just put back, so it is updated after it.
    DialogHost().UpdateRecentMenu();
    if (TGrid* g = ActiveGrid()) g->Grid = p.gridLines;
}

void RefreshView() {
    ToolHost().RefreshActiveView();
}

// Uses clicked, which a setChecked from code does not raise; filling the page therefore does not
// call onClick.
QCheckBox* Check(QWidget* page, const char* caption, int x, int y, std::function<void(bool)> onClick) {
    auto* b = new QCheckBox(QString::fromLatin1(caption), page);
    b->setGeometry(x, y, 158, 18);
    QObject::connect(b, &QCheckBox::clicked, page, [onClick](bool on) { onClick(on); });
    return b;
}

QComboBox* Combo(QWidget* page, std::initializer_list<const char*> items, int x, int y, int w) {
    auto* c = new QComboBox(page);
    c->setEditable(true);
    for (const char* i : items) c->addItem(ToQString(i));
    c->setGeometry(x, y, w, 22);
    return c;
}

// A caption as wide as its text, so that it never lies over the box beside it.
QLabel* Caption(QWidget* page, const char* text, int x, int y, QWidget* buddy = nullptr) {
    auto* l = new QLabel(QString::fromLatin1(text), page);
    l->setGeometry(x, y, l->sizeHint().width(), 18);
    if (buddy) l->setBuddy(buddy);
    return l;
}

TPEdit* Field(QWidget* page, const char* caption, int x, int y, int w, int labelWidth) {
    auto* e = new TPEdit(page);
    e->SetMargin(labelWidth);
    e->SetCaption(caption);
    e->SetBounds(x, y, w, 22);
    return e;
}

} // namespace

// Takes the exponent, not the count: n of 3 asks for 8 pages of MaxRows / 8 rows each, and n runs
// from 0 to 6 for 1 to 64 pages. Without a sheet, or when the sheet refuses the count, nothing
// else changes.
void SetSheetPages(int n) {
    if (n < 0 || n > 6) return;
    TForm2* sheet = ActiveSheet();
    if (!sheet || !sheet->SetPageCount(1 << n)) return;
    const int rows = MaxRows >> n;
    // The pages have new bounds, so the tab is set again to the page that holds the cursor.
    sheet->tabbar1->SetItemIndex(sheet->ActivePane()->CursorRow() / rows);
    RefreshView();
}

TGendlg::TGendlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("General: Set Parameters"));
    Notebook1 = new QStackedWidget(this);
    // The pages add themselves to Notebook1 as they are built, so these calls must keep the order
    // of PageNames and PageSizes.
    BuildFormatPage();
    BuildOptionPage();
    BuildTypefacePage();
    BuildColorPage();
    BuildFilesPage();
    BuildAdvancedPage();
    Button1 = DialogButton(this, "&Ok", [this] { BitBtn1Click(); });
    Button2 = DialogButton(this, "Canc&el", [this] { Button2Click(); });
    Button5 = DialogButton(this, "A&pply Globally", [this] { Button5Click(); });
    Button1->setDefault(true);
    // Esc closes from any field, also from the format picker, which keeps the key itself.
    OnEscInDialog(*this, [this] { EscKey(); });
}

void TGendlg::BuildFormatPage() {
    auto* page = new QWidget;
    Wformat1 = new TWformat(page);
    Wformat1->setGeometry(4, 4, 212, 228);
    Wformat1->OnEnterKey = [this](TWformat&) { BitBtn1Click(); };
    Notebook1->addWidget(page);
}

void TGendlg::BuildOptionPage() {
    auto* page = new QWidget;
    Ped2 = Field(page, "Ro&ws: ", 8, 8, 140, 64);
    PEd3 = Field(page, "Col&umns: ", 8, 34, 140, 64);
    for (TPEdit* e : {Ped2, PEd3}) e->OnExit = [this](TPEdit& f) { Ped2Exit(f); };
    ComboBox1 = Combo(page, {"1", "2", "4", "8", "16", "32", "64"}, 220, 8, 80);
    // Combo makes boxes that can be typed into; here only the listed powers of two will do, as
    // ComboBox1Change uses the index as the exponent.
    ComboBox1->setEditable(false);
    Caption(page, "Size:", 170, 10, ComboBox1);
    connect(ComboBox1, &QComboBox::activated, this, [this] { ComboBox1Change(); });

    auto* align = new QGroupBox(QStringLiteral("Label Alignment:"), page);
    align->setGeometry(170, 36, 130, 82);
    RadioButton1 = new QRadioButton(QStringLiteral("&Left"), align);
    RadioButton2 = new QRadioButton(QStringLiteral("&Center"), align);
    RadioButton3 = new QRadioButton(QStringLiteral("&Right"), align);
    // In the order of the radio buttons below; each button stores its prefix character as the
    // label alignment.
    const char prefixes[3] = {'\'', '^', '"'};
    QRadioButton* radios[3] = {RadioButton1, RadioButton2, RadioButton3};
    for (int i = 0; i < 3; ++i) {
        radios[i]->setGeometry(10, 18 + 20 * i, 100, 18);
        connect(radios[i], &QRadioButton::clicked, this, [this, p = prefixes[i]] {
            if (updating_) return;
            ActiveSettings.labelPrefix = p;
        });
    }

    // Wraps a setter so that it does nothing while the controls are being filled. The wrapper
    // viewed does the same and then redraws the sheet, for settings that change how cells look.
    auto live = [this](auto set) {
        return [this, set](bool on) {
            if (updating_) return;
            set(on);
        };
    };
    auto viewed = [this](auto set) {
        return [this, set](bool on) {
            if (updating_) return;
            set(on);
            RefreshView();
        };
    };
    // The setting says the opposite of the caption, so the value is turned round here and again in
    // FormActivate. Auto Recalc and Display Solid work the same way.
    cb1 = Check(page, "Show &Zero Values", 8, 64, viewed([](bool on) { ActiveSettings.hideZeros = !on; }));
    cb2 = Check(page, "Color &Negative Values", 8, 84, viewed([](bool on) { ActiveSettings.colourNegative = on; }));
    cb3 = Check(page, "Apply &Banding Color ", 8, 104, viewed([](bool on) { ActiveSettings.banding = on; }));
    // Has no effect at the click; BitBtn1Click reads the box.
    cb4 = Check(page, "&3D Raise Borders", 8, 124, [](bool) {});
    cb6 = Check(page, "&Protect Locked Cells", 8, 144, viewed([](bool on) {
                    ActiveSettings.protection = on;
                    SheetServices().ShowProtection(on);
                }));
    cb7 = Check(page, "&Auto Recalc Cells", 8, 164, live([](bool on) {
                    ActiveSettings.manualRecalc = !on;
                    SheetServices().ShowRecalcMode();
                }));
    auto* lines = new QGroupBox(QStringLiteral("Grid Lines:"), page);
    lines->setGeometry(170, 124, 138, 104);
    // Sets or clears one bit of the active pane's style and leaves the others. From 3, both
    // directions, clearing vertical gives 1 and adding hatched gives 7.
    auto gridBit = [this](int bit, bool set) {
        if (updating_) return;
        if (TGrid* g = ActiveGrid()) {
            g->Grid = set ? (g->Grid | bit) : (g->Grid & ~bit);
            g->Refresh();
        }
    };
    cb5 = Check(lines, "Display &Solid", 8, 18, [gridBit](bool on) { gridBit(LineHatched, !on); });
    cb8 = Check(lines, "Show &Horizontal", 8, 38, [gridBit](bool on) { gridBit(LineHorizontal, on); });
    cb9 = Check(lines, "Show &Vertical", 8, 58, [gridBit](bool on) { gridBit(LineVertical, on); });
    CheckBox5 = Check(lines, "Print as Blac&k", 8, 78, live([](bool on) { PrintGridBlack = on; }));
    Notebook1->addWidget(page);
}

void TGendlg::BuildTypefacePage() {
    auto* page = new QWidget;
    fontmenu1 = new Tfontmenu(page);
    fontmenu1->setGeometry(4, 4, 226, 214);
    // Only notes that the user touched the font. Without this mark, Ok would reset row height and
    // font of the sheet each time.
    fontmenu1->onchange = [this](Tfontmenu&) { typefaceChanged_ = true; };
    Notebook1->addWidget(page);
}

void TGendlg::BuildColorPage() {
    auto* page = new QWidget;
    BmpBut2 = new TBmpBut(page);
    BmpBut2->SetGroupon(true);
    BmpBut2->SetCaption(" &Type ");
    // Must stay in the order of TypeColours, since ChosenColour uses the item index to look up the
    // setting.
    BmpBut2->SetItems({"&Label", "&Value", "&Negative", "&Unlocked", "&Cursor", "O&dd", "B&ackgnd"});
    BmpBut2->SetRows(7);
    BmpBut2->SetCols(1);
    BmpBut2->SetBw(64);
    BmpBut2->SetBh(12);
    BmpBut2->SetAlignment(talign::ta_left);
    BmpBut2->SetItemindex(0);
    BmpBut2->SetBounds(4, 4, 100, 130);
    BmpBut2->Onchange = [this](TBmpBut&) { BmpBut2change(); };

    auto* fore = new QGroupBox(QStringLiteral(" &Foreground "), page);
    fore->setGeometry(110, 4, 220, 74);
    clrbox1 = new Tclrbox(fore);
    clrbox1->SetBig(false);
    clrbox1->SetBounds(8, 18, 136, 34);
    Chb1 = new QCheckBox(QStringLiteral("Ignor&e Foreground"), fore);
    Chb1->setGeometry(8, 54, 150, 18);

    auto* back = new QGroupBox(QStringLiteral("Bac&kground"), page);
    back->setGeometry(110, 80, 220, 104);
    clrbox2 = new Tclrbox(back);
    clrbox2->SetBig(true);
    clrbox2->SetBounds(8, 18, 204, 62);
    Chb2 = new QCheckBox(QStringLiteral("&Ignore Background"), back);
    Chb2->setGeometry(8, 82, 150, 18);
    // Both boxes share one handler, which rebuilds the whole packed colour from the two of them.
    for (Tclrbox* b : {clrbox1, clrbox2}) b->Onchange = [this](Tclrbox& s) { clrbox1change(s); };
    connect(Chb1, &QCheckBox::clicked, this, [this] { Chb2Click(Chb1); });
    connect(Chb2, &QCheckBox::clicked, this, [this] { Chb2Click(Chb2); });

    PEdit1 = Field(page, "&R: ", 4, 140, 80, 24);
    PEdit2 = Field(page, "&G: ", 4, 166, 80, 24);
    PEdit3 = Field(page, "&B: ", 4, 192, 80, 24);
    for (TPEdit* e : {PEdit1, PEdit2, PEdit3}) {
        e->Int = true;
        e->SetMaxlength(3);
        // Click, double click and leaving the field all do the same: bring the numbers into range
        // and repaint the sample.
        e->OnClick = [this](TPEdit&) { PEdit1Click(); };
        e->OnDblClick = [this](TPEdit&) { PEdit1Click(); };
        e->OnExit = [this](TPEdit&) { PEdit1Click(); };
    }
    Panel2 = new QLabel(QStringLiteral("Sample 123"), page);
    Panel2->setAlignment(Qt::AlignCenter);
    Panel2->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel2->setGeometry(110, 190, 120, 34);
    Button3 = DialogButton(page, "Re&set", [this] { Button3Click(); });
    Button3->setGeometry(240, 194, 80, 26);
    Notebook1->addWidget(page);
}

void TGendlg::BuildFilesPage() {
    auto* page = new QWidget;
    Edit3 = new QLineEdit(page);
    Edit3->setGeometry(8, 26, 180, 22);
    Caption(page, "&Autoexec", 8, 6, Edit3);
    SpeedButton1 = DialogButton(page, "&Browse...", [this] { SpeedButton1Click(1); });
    SpeedButton1->setGeometry(194, 24, 76, 26);
    Edit4 = new QLineEdit(page);
    Edit4->setGeometry(8, 76, 180, 22);
    Caption(page, "Toolbar (&Macros)", 8, 56, Edit4);
    SpeedButton2 = DialogButton(page, "B&rowse...", [this] { SpeedButton1Click(2); });
    SpeedButton2->setGeometry(194, 74, 76, 26);
    PEdit4 = Field(page, "&History List: ", 8, 110, 150, 86);
    PEdit4->Int = true;
    PEdit4->SetUpdn(true);
    PEdit4->Inc = 1;
    Button4 = DialogButton(page, "&Clear", [this] { Button4Click(); });
    Button4->setGeometry(194, 108, 76, 26);
    Notebook1->addWidget(page);
}

void TGendlg::BuildAdvancedPage() {
    auto* page = new QWidget;
    auto* cur = new QGroupBox(QStringLiteral("&Currency:"), page);
    cur->setGeometry(4, 4, 240, 52);
    ComboBox2 = Combo(cur, {"$", "\xA3", "\xA5", "Dm"}, 8, 20, 60);
    ComboBox2->lineEdit()->setMaxLength(2);
    rbP = new QRadioButton(QStringLiteral("&Prefix"), cur);
    rbP->setGeometry(80, 22, 70, 18);
    rbP->setChecked(true);
    RbS = new QRadioButton(QStringLiteral("&Suffix"), cur);
    RbS->setGeometry(156, 22, 70, 18);
    // currentTextChanged is raised by setEditText too, unlike clicked. The handlers of these four
    // boxes therefore depend on updating_ to tell filling from typing.
    connect(ComboBox2, &QComboBox::currentTextChanged, this, [this] { rbPClick(); });
    connect(rbP, &QRadioButton::clicked, this, [this] { rbPClick(); });
    connect(RbS, &QRadioButton::clicked, this, [this] { rbPClick(); });

    ComboBox3 = Combo(page, {",", ";"}, 110, 62, 50);
    Caption(page, "&Argument:", 8, 64, ComboBox3);
    ComboBox4 = Combo(page, {",", "."}, 110, 88, 50);
    Caption(page, "&Thousands:", 8, 90, ComboBox4);
    ComboBox5 = Combo(page, {".", ","}, 110, 114, 50);
    Caption(page, "&Decimal:", 8, 116, ComboBox5);
    connect(ComboBox3, &QComboBox::currentTextChanged, this, [this] { CharBoxChange(SepArgument); });
    connect(ComboBox4, &QComboBox::currentTextChanged, this, [this] { CharBoxChange(SepThousands); });
    connect(ComboBox5, &QComboBox::currentTextChanged, this, [this] { CharBoxChange(SepDecimal); });

    // The handler keeps a reference to the variable passed in and writes to it on later clicks, so
    // only variables that outlive the dialog may be given here.
    auto flag = [this](uint8_t& target) {
        return [this, &target](bool on) {
            if (!updating_) target = on;
        };
    };
    CheckBox1 = Check(page, "W&in Control Keys", 8, 144, flag(WinCtrl));
    CheckBox2 = Check(page, "&US Date", 8, 164, flag(USDates));
    Cbo9 = Check(page, "Pre&Open Sheet", 8, 184, flag(PreOpen));
    CheckBox3 = Check(page, "Win3 FileDlg", 8, 204, flag(OldFileDialogs));
    CheckBox4 = Check(page, "&Backups (*.wkb)", 8, 224, flag(MakeBackups));
    Notebook1->addWidget(page);
}

int TGendlg::Page() const { return Notebook1->currentIndex(); }

// The clamp keeps the lookup inside the table when no item is chosen: an index of -1 gives the
// first type.
int TGendlg::ChosenColour() const { return TypeColours[std::clamp(BmpBut2->Itemindex(), 0, 6)]; }

// Lays the window out for one page, then shows it. A page number outside 0 to 5 is ignored. At 120
// dpi the scale is 1.25, so the Format page of 224 by 275 becomes 280 by 343, the fraction being
// dropped.
void TGendlg::ShowGeneralPage(int page, bool modal) {
    if (page < 0 || page > 5) return;
    Notebook1->setCurrentIndex(page);
    const double scale = logicalDpiX() == 96 ? 1.0 : logicalDpiX() / 96.0;
    const int w = int(PageSizes[page][0] * scale), h = int(PageSizes[page][1] * scale);
    setFixedSize(w, h);
    Notebook1->setGeometry(0, 0, w, h - 34);
    // A narrow page gives Ok and Cancel what "A&pply Globally" does not need.
    const int applyWidth = Button5->fontMetrics().horizontalAdvance(QStringLiteral("Apply Globally")) + 16;
    // The three buttons share the width w: Ok and Cancel take bw + 4 each and Apply Globally gets
    // the rest less 8. With w at 224 and applyWidth at 100, bw is (224 - 16 - 100) / 2 = 54, which
    // leaves 224 - 116 - 8 = 100, just what was asked for. Pages after GenColor hide Apply
    // Globally, so there bw is a plain 64.
    const int bw = page <= GenColor ? std::min(64, (w - 16 - applyWidth) / 2) : 64, y = h - 32;
    Button1->setGeometry(w - 2 * (bw + 4), y, bw, 26);
    Button2->setGeometry(w - (bw + 4), y, bw, 26);
    Button5->setGeometry(4, y, w - 2 * (bw + 4) - 8, 26);
    Button5->setVisible(page <= GenColor);
    setWindowTitle(QStringLiteral("General ") + QString::fromLatin1(PageNames[page]));
    if (modal)
        exec();
    else
        show();
}

void TGendlg::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    FormActivate();
}

// Starts each showing anew. The copies for Cancel must be taken first, while the settings are
// still untouched, and updating_ must be up before the first control is filled.
void TGendlg::FormActivate() {
    saved_ = ActiveSettings;
    SavedProgram = TakeProgram();
    TForm2* sheet = ActiveSheet();
    updating_ = true;
    // A suffix of spaces alone counts as none, and the prefix is shown then. rbPClick keeps one of
    // the two empty.
    const bool hasSuffix = CurrencySuffix.find_first_not_of(' ') != std::string::npos;
    rbP->setChecked(!hasSuffix);
    RbS->setChecked(hasSuffix);
    ComboBox2->setEditText(ToQString(hasSuffix ? CurrencySuffix : CurrencyPrefix));
    ComboBox3->setEditText(ToQString(std::string(1, ArgSeparator)));
    ComboBox4->setEditText(ToQString(std::string(1, ThousandsChar)));
    ComboBox5->setEditText(ToQString(std::string(1, DecimalChar)));
    // Remembered so that Ok can tell whether the user changed the sizes. Without a sheet both are
    // 0.
    shownRows_ = sheet ? GetDefRowHeight(*sheet) : 0;
    shownCols_ = sheet ? GetDefColWidth(*sheet) : 0;
    Ped2->SetVali(shownRows_);
    PEd3->SetVali(shownCols_);
    Wformat1->SetFormat(ActiveSettings.defaultFormat);
    CheckBox1->setChecked(WinCtrl);
    CheckBox2->setChecked(USDates);
    Cbo9->setChecked(PreOpen);
    RadioButton1->setChecked(ActiveSettings.labelPrefix == '\'');
    RadioButton2->setChecked(ActiveSettings.labelPrefix == '^');
    RadioButton3->setChecked(ActiveSettings.labelPrefix == '"');
    cb1->setChecked(!ActiveSettings.hideZeros);
    cb2->setChecked(ActiveSettings.colourNegative);
    cb3->setChecked(ActiveSettings.banding);
    cb4->setChecked(ActiveSettings.look3D);
    CheckBox5->setChecked(PrintGridBlack);
    cb6->setChecked(ActiveSettings.protection);
    cb7->setChecked(!ActiveSettings.manualRecalc);
    const int lines = SavedProgram.gridLines;
    cb5->setChecked(!(lines & LineHatched));
    cb8->setChecked(lines & LineHorizontal);
    cb9->setChecked(lines & LineVertical);
    const int pages = sheet ? sheet->PageCount() : 1;
    // A page count that is not in the list gives -1 and leaves the box without a choice.
    ComboBox1->setCurrentIndex(ComboBox1->findText(QString::number(pages)));
    BmpBut2change();
    Edit3->setText(ShownFileName(AutoexecFile));
    Edit4->setText(ShownFileName(ToolbarMacroFile));
    PEdit4->SetVali(HistSize);
    CheckBox3->setChecked(OldFileDialogs);
    TFont f;
    f.name = ToQString(sheet ? sheet->DefaultFont.face : DefaultFontName);
    f.height = -(sheet ? int(sheet->DefaultFont.height) : DefaultFontSize);
    fontmenu1->SetIgnore(true);
    fontmenu1->Setnewfont(f);
    fontmenu1->SetIgnore(false);
    // Cleared after the picker is filled, so that loading the current font does not count as a
    // change.
    typefaceChanged_ = false;
    CheckBox4->setChecked(MakeBackups);
    updating_ = false;
}

// Applies what has waited for Ok; the live settings are already in place. The limits for sizes and
// history length are checked only on the page that shows them, and a refusal leaves the dialog
// open with nothing applied.
void TGendlg::BitBtn1Click() {
    TForm2* sheet = ActiveSheet();
    // Refusals come before anything is applied.
    const bool option = Page() == GenOption, files = Page() == GenFiles;
    const int rows = Ped2->Vali(), cols = PEd3->Vali(), hist = PEdit4->Vali();
    if (option && (rows == 0 || rows > MaxDimension || cols == 0 || cols > MaxDimension)) {
        ShowError("Row Height and Column Width: 1 to 254");
        return;
    }
    if (files && (hist < 0 || hist > MaxRecentFiles)) {
        ShowError("History List: 0 to 10");
        return;
    }
    accept();
    // Lets the closed dialog leave the screen before the work on the sheet begins.
    QCoreApplication::processEvents();
    ActiveSettings.defaultFormat = Wformat1->Format();
    ActiveSettings.look3D = cb4->isChecked();
    if (sheet) {
        sheet->SetModified();
        sheet->StoreSettings();
    }
    SheetServices().ShowProtection(ActiveSettings.protection != 0);
    if (files) {
        HistSize = hist;
        AutoexecFile = ModelFileName(Edit3->text());
        ToolbarMacroFile = ModelFileName(Edit4->text());
    }
    if (sheet && typefaceChanged_) {
        const TFont& f = fontmenu1->newfont();
        // The chosen size goes in by way of the row height, which sets the font size too; face and
        // style are then set separately.
        SetDefRowHeight(*sheet, fontmenu1->fontsize());
        sheet->DefaultFont.face = FromQString(f.name);
        // Bold is 1, italic 2 and underline 4, and a weight of 700 or more counts as bold. Bold
        // italic is stored as 3.
        sheet->DefaultFont.style = uint16_t((f.weight >= 700 ? 1 : 0) | (f.italic ? 2 : 0) | (f.underline ? 4 : 0));
        sheet->Painter.DefaultFontName = sheet->DefaultFont.face;
    }
    if (sheet && option) {
        // Only what the user changed: the row height also sets the font size.
        if (rows > 0 && rows != shownRows_) SetDefRowHeight(*sheet, rows);
        // The width is passed on in eighths of what the field shows: 10 becomes 80.
        if (cols > 0 && cols != shownCols_) SetDefColWidth(*sheet, cols * 8);
    }
    RefreshView();
}

void TGendlg::Button2Click() { reject(); }

// The one way out without Ok: the Cancel button, Esc and closing the window all end here. It puts
// back both copies from FormActivate, then brings the sheet, the indicators and the view into line
// with them.
void TGendlg::reject() {
    QDialog::reject();
    const int16_t rows = saved_.rowsPerPage;
    ActiveSettings = saved_;
    PutProgram(SavedProgram);
    // The page count lives in the panes and the document too.
    if (TForm2* sheet = ActiveSheet(); sheet && sheet->RowsPerPage() != rows && rows > 0)
        sheet->SetPageCount(MaxRows / rows);
    SheetServices().ShowRecalcMode();
    SheetServices().ShowProtection(ActiveSettings.protection != 0);
    RefreshView();
}

void TGendlg::EscKey() {
    MessageBeep(BeepDefault);
    reject();
}

// Makes the current settings the defaults and leaves the dialog open. The copies taken for Cancel
// do not include these defaults, so they stay as set here even if the dialog is then cancelled.
void TGendlg::Button5Click() {
    DefaultSettings = ActiveSettings;
    GlobalFormat = Wformat1->Format();
    // The format is read from the picker, because ActiveSettings receives it only at Ok and the
    // copy above still has the former one.
    DefaultSettings.defaultFormat = Wformat1->Format();
    // The default font changes only when the Typeface page is the one in view.
    if (Page() == GenTypeface) {
        DefaultFontSize = fontmenu1->fontsize();
        DefaultFontName = FromQString(fontmenu1->newfont().name).substr(0, Tfontmenu::MaxName);
    }
}

// Paints the sample from a packed colour: white stands in for an ignored background, black for an
// ignored text colour. Otherwise the text colour comes from clrbox1, not from w, so that box must
// be set before the call. Its index starts at 1 and the colour table at 0, hence the subtraction.
void TGendlg::ShowSample(TCellColor w) {
    const TColor back = (w & NoBackgroundBit) ? clWhite : (w & 0xFFFFFF);
    const TColor text = (w & BlackTextBit) ? clBlack : StandardColors[size_t(std::clamp(clrbox1->Cindex() - 1, 0, 15))];
    Panel2->setStyleSheet(QStringLiteral("background-color: %1; color: %2;")
                              .arg(ToQColor(back).name(), ToQColor(text).name()));
}

// Loads the controls from the setting of the chosen type. It runs on a user's choice as well as
// inside FormActivate, where updating_ is already up; restoring the earlier value instead of
// clearing the flag keeps FormActivate guarded to its end.
void TGendlg::BmpBut2change() {
    const bool was = updating_;
    updating_ = true;
    const TCellColor w = ActiveSettings.colours[ChosenColour()];
    Chb2->setChecked(w & NoBackgroundBit);
    // An ignored colour leaves its box as it was, and the number fields below then show what the
    // box holds.
    if (!(w & NoBackgroundBit)) clrbox2->Setvalue(w & 0xFFFFFF);
    Chb1->setChecked(w & BlackTextBit);
    // A text colour number of 5 in the setting is item 6 of the box.
    if (!(w & BlackTextBit)) clrbox1->SetCindex(int((w >> 24) & 15) + 1);
    const TColor c = clrbox2->value();
    PEdit1->SetVali(ColorRed(c));
    PEdit2->SetVali(ColorGreen(c));
    PEdit3->SetVali(ColorBlue(c));
    ShowSample(w);
    updating_ = was;
}

// Builds the packed colour from both boxes and both check marks. Background 0x0000FF with text
// item 3 gives 2 << 24 | 0x0000FF = 0x020000FF. An ignored part is stored as its flag alone,
// without the colour in the box.
void TGendlg::clrbox1change(Tclrbox& sender) {
    if (&sender == clrbox2) {
        const TColor c = clrbox2->value();
        PEdit1->SetVali(ColorRed(c));
        PEdit2->SetVali(ColorGreen(c));
        PEdit3->SetVali(ColorBlue(c));
    }
    TCellColor w = Chb2->isChecked() ? NoBackgroundBit : (clrbox2->value() & 0xFFFFFF);
    w |= Chb1->isChecked() ? BlackTextBit : TCellColor(std::clamp(clrbox1->Cindex() - 1, 0, 15)) << 24;
    // While the controls are being filled, only the sample follows; the setting is left alone.
    if (!updating_) {
        ActiveSettings.colours[ChosenColour()] = w;
        RefreshView();
    }
    ShowSample(w);
    MessageBeep(BeepRefused);
}

// Serves both check boxes and changes just the flag. The colour bits stay beneath it, so removing
// the mark brings the former colour back: 0x020000FF becomes 0x820000FF and then 0x020000FF again.
void TGendlg::Chb2Click(QCheckBox* box) {
    if (updating_) return;
    const uint32_t bit = box == Chb1 ? BlackTextBit : NoBackgroundBit;
    // The settings are packed: the colour is changed as a value, never through a reference.
    const TCellColor old = ActiveSettings.colours[ChosenColour()];
    const TCellColor w = box->isChecked() ? (old | bit) : (old & ~bit);
    ActiveSettings.colours[ChosenColour()] = w;
    ShowSample(w);
    RefreshView();
}

// Brings each number into 0 to 255, so 300 becomes 255, and rewrites a field only when its value
// was out of range. The result goes to the sample; the setting is not touched here.
void TGendlg::PEdit1Click() {
    int v[3] = {PEdit1->Vali(), PEdit2->Vali(), PEdit3->Vali()};
    TPEdit* fields[3] = {PEdit1, PEdit2, PEdit3};
    for (int i = 0; i < 3; ++i) {
        const int clamped = std::clamp(v[i], 0, 255);
        if (clamped != v[i]) fields[i]->SetVali(clamped);
        v[i] = clamped;
    }
    Panel2->setStyleSheet(
        QStringLiteral("background-color: %1;").arg(ToQColor(RGBColor(v[0], v[1], v[2])).name()));
}

// Resets all seven types, not just the chosen one, then reloads the controls, which would
// otherwise still show the old colour.
void TGendlg::Button3Click() {
    for (int i = 0; i < 7; ++i) ActiveSettings.colours[i] = SheetColourDefaults[i];
    BmpBut2change();
    RefreshView();
}

// Evaluates what was typed and leaves the rounded result in the field, so a value of 12.6 turns
// into 13. CalcError is cleared because a bad entry here must not show up as an error in later
// calculations. The limits are checked at Ok.
void TGendlg::Ped2Exit(TPEdit& field) {
    std::string text;
    const double x = EvaluateText(field.Text(), text);
    CalcError = 0;
    field.SetVali(RoundToInt(x));
}

void TGendlg::ComboBox1Change() {
    // The index is the exponent SetSheetPages expects: "8" is entry 3.
    if (!updating_) SetSheetPages(ComboBox1->currentIndex());
}

// The symbol goes to one side and the other side is emptied, so an amount never carries both.
// Changing the symbol or the side comes through here alike.
void TGendlg::rbPClick() {
    if (updating_) return;
    const std::string text = FromQString(ComboBox2->currentText()).substr(0, 2);
    if (rbP->isChecked()) {
        CurrencyPrefix = text;
        CurrencySuffix.clear();
    } else {
        CurrencySuffix = text;
        CurrencyPrefix.clear();
    }
    RefreshView();
}

// The first character typed, unless the settings file would refuse it: a
// refused one leaves the setting and its box as they were.
void TGendlg::CharBoxChange(TSeparatorSetting which) {
    if (updating_) return;
    QComboBox* const boxes[3] = {ComboBox3, ComboBox4, ComboBox5};
    char* const targets[3] = {&ArgSeparator, &ThousandsChar, &DecimalChar};
    QComboBox* box = boxes[which];
    const std::string text = FromQString(box->currentText());
    // The box is empty for a moment while the user replaces its character, so this is no error and
    // the setting stays.
    if (text.empty()) return;
    // The new character is tried in a copy of the three, so nothing has to be undone when it is
    // refused.
    TSeparatorChars chars = {ArgSeparator, ThousandsChar, DecimalChar};
    chars[size_t(which)] = text[0];
    const int conflict = SeparatorConflict(chars, which);
    if (conflict != 0) {
        // Putting the old character back raises currentTextChanged again; the flag stops that
        // second call.
        updating_ = true;
        box->setEditText(ToQString(std::string(1, *targets[which])));
        updating_ = false;
        // The setting and those it clashes with, or the setting alone when
        // the character cannot mark it at all.
        std::vector<std::string> names = {SeparatorNames[which]};
        const int others = conflict == SepUnusable ? 0 : conflict;
        // Bit n of the mask stands for separator n. A thousands character that clashes with the
        // argument separator gives 1, and names becomes Thousands, Argument.
        for (int other = SepArgument; other <= SepDecimal; ++other)
            if (others & (1 << other)) names.push_back(SeparatorNames[other]);
        std::string msg = names[0];
        // Puts " and " before the last name and commas before the others, as in "Decimal, Argument
        // and Thousands". The number of names also picks the verb, so one name gives "cannot be"
        // and two give "cannot both be".
        for (size_t i = 1; i < names.size(); ++i) msg += (i + 1 < names.size() ? ", " : " and ") + names[i];
        static const char* const Verbs[3] = {" cannot be ", " cannot both be ", " cannot all be "};
        ShowError(msg + Verbs[names.size() - 1] + "\"" + text.substr(0, 1) + "\"");
        return;
    }
    *targets[which] = text[0];
    // The character sets depend on the separators, so they are rebuilt before the sheet is drawn
    // again.
    BuildCharSets();
    RefreshView();
}

// Tag 1 picks the autoexec sheet and any other tag the toolbar macros. The chosen name goes into
// the field and the setting at once; reject undoes the setting from SavedProgram. Leaving the file
// dialog without a name changes nothing.
void TGendlg::SpeedButton1Click(int tag) {
    const bool autoexec = tag == 1;
    TFileDialogSpec spec;
    spec.owner = this;
    spec.rule = autoexec ? TFileNameRule::Worksheet : TFileNameRule::File;
    spec.fileName = autoexec ? QStringLiteral("*.wks") : QStringLiteral("*.mac");
    spec.filter = autoexec ? QStringLiteral("Autoexec (*.wks)|*.wks") : QStringLiteral("Toolbar (*.mac)|*.mac");
    spec.initialDir = ShownFileName(ExeDir);
    const TFileDialogResult r = ExecuteFileDialog(spec);
    if (!r.ok || r.fileName.isEmpty()) return;
    // The name found on disk, not the one typed.
    (autoexec ? Edit3 : Edit4)->setText(r.fileName);
    (autoexec ? AutoexecFile : ToolbarMacroFile) = ModelFileName(r.fileName);
}

// Empties the list at once, but Cancel brings it back from the copy in SavedProgram.
void TGendlg::Button4Click() {
    RecentFiles.clear();
    DialogHost().UpdateRecentMenu();
}

TGendlg* GeneralDialog() {
    // One dialog is kept between calls. The pointer turns null if the owner destroys it, so a dead
    // dialog is not used again.
    static QPointer<TGendlg> dialog;
    return &KeptDialog(dialog, DialogHost().Owner());
}

} // namespace krv
