/*
 * Runs the two-page print dialog and keeps its widgets, the ActiveSettings of the current sheet
 * and the shared Printer in step. FormActivate moves settings into the fields, and the button
 * handlers move them back and hand them to the sheet through StoreSheetSettings before a print or
 * preview starts. Handlers that act on a sheet call FormActivate first, so a change of sheet
 * reloads the fields before they are read. Graphs print on the same Printer, which is registered
 * through SetGraphPrinter and withdrawn in the destructor. Grid and scale changes skip the Ok
 * button and take effect as they are made.
 */
#include "graphs/print_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <cmath>

#include "controls/labelled_entry.h"
#include "dialogkit/dialog_kit.h"
#include "dialogkit/file_dialog.h"
#include "engine/files/graph_record.h"
#include "engine/files/settings_file.h"
#include "engine/values/addresses.h"
#include "engine/store/cell_store.h"
#include "graphs/graph_dialog.h"
#include "graphs/graph_window.h"
#include "graphs/print_engine.h"
#include "graphs/print_preview.h"
#include "platform/beep.h"
#include "platform/text.h"
#include "sheetview/range_prompt.h"
#include "sheetview/worksheet_window.h"

namespace krv {

bool PrintGuard = true;

namespace {

// Suggestions only: the combo is editable, and ScaleChanged accepts other numbers, limited to 10
// to 150.
constexpr const char* ScaleItems[] = {"125", "100", "87", "75", "50", "25"};

TPEdit* Field(QWidget* parent, const char* caption, int w = 220) { return CaptionedField(parent, caption, w); }

TPEdit* MarginField(QWidget* parent, const char* caption) {
    TPEdit* e = Field(parent, caption, 110);
    e->SetUpdn(true);
    e->Inc = 0.1;
    e->MinVal = 0;
    return e;
}

// A negative col1 marks an unset range and gives an empty string, so the field shows blank. The
// plain flag picks RangeTextPlain, used for the border rows and columns, over RangeText, used for
// the print range and the used area.
std::string TextOf(const TRangeRec& r, bool plain) {
    std::string s;
    if (r.col1 < 0) return s;
    if (plain)
        RangeTextPlain(r, s);
    else
        RangeText(r, s);
    return s;
}

} // namespace

Tmyprint::Tmyprint(QWidget* owner) : QDialog(owner, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("myprint"));
    setWindowTitle(QStringLiteral("Print"));
    auto* outer = new QVBoxLayout(this);
    Notebook1 = new QStackedWidget(this);
    outer->addWidget(Notebook1);

    // Page 0.
    auto* p0 = new QWidget(Notebook1);
    auto* g0 = new QGridLayout(p0);
    g0->addWidget(new QLabel(QStringLiteral("Printer:"), p0), 0, 0);
    cmb1 = new QComboBox(p0);
    cmb1->setMinimumWidth(240);
    g0->addWidget(cmb1, 0, 1, 1, 2);
    Label2 = new QLabel(p0);
    // rb1, rb2 and rb3 exclude one another because they share the parent p0. The orientation pair
    // sits on p1 and so forms a group of its own; moving a button to another parent would change
    // which ones it switches off.
    rb1 = new QRadioButton(QStringLiteral("&All"), p0);
    rb1->setChecked(true);
    g0->addWidget(rb1, 1, 0);
    g0->addWidget(Label2, 1, 1);
    rb2 = new QRadioButton(QStringLiteral("&Selected Range"), p0);
    PEdit1 = Field(p0, "");
    PEdit1->SetButton(true);
    PEdit1->setProperty("Tag", 1);
    g0->addWidget(rb2, 2, 0);
    g0->addWidget(PEdit1, 2, 1, 1, 2);
    rb3 = new QRadioButton(QStringLiteral("&Named Graph"), p0);
    cmb2 = new QComboBox(p0);
    g0->addWidget(rb3, 3, 0);
    g0->addWidget(cmb2, 3, 1, 1, 2);
    CheckBox1 = new QCheckBox(QStringLiteral("Show &Grid"), p0);
    g0->addWidget(CheckBox1, 4, 0);
    auto* buttons0 = new QVBoxLayout;
    BtP = DialogButton(p0, "&Print", [this] { btn1Click(); });
    Btt = DialogButton(p0, "Op&tions...", [this] { ShowPage(1); });
    Bte = DialogButton(p0, "S&etup...", [this] { SetupClick(); });
    Btv = DialogButton(p0, "Pre&view....", [this] { PreviewClick(); });
    Btf = DialogButton(p0, "Print to &File", [this] { PrintToFileClick(); });
    Btc = DialogButton(p0, "&Cancel", [this] { hide(); });
    for (QPushButton* b : {BtP, Btt, Bte, Btv, Btf, Btc}) buttons0->addWidget(b);
    buttons0->addStretch(1);
    g0->addLayout(buttons0, 0, 3, 6, 1);
    Notebook1->addWidget(p0);

    // Page 1.
    auto* p1 = new QWidget(Notebook1);
    auto* g1 = new QGridLayout(p1);
    g1->addWidget(new QLabel(QStringLiteral("Margins:"), p1), 0, 0);
    Ped1 = MarginField(p1, "&Top: ");
    Ped2 = MarginField(p1, "L&eft: ");
    Ped4 = MarginField(p1, "&Bot: ");
    Ped3 = MarginField(p1, "&Rt: ");
    g1->addWidget(Ped1, 1, 0);
    g1->addWidget(Ped2, 1, 1);
    g1->addWidget(Ped4, 2, 0);
    g1->addWidget(Ped3, 2, 1);
    Button5 = DialogButton(p1, "&Defaults", [this] { hide(); });
    g1->addWidget(Button5, 1, 2);
    g1->addWidget(new QLabel(QStringLiteral("Borders:"), p1), 3, 0);
    PEdit2 = Field(p1, "Ro&ws: ");
    PEdit2->SetButton(true);
    PEdit2->setProperty("Tag", 2);
    PEdit3 = Field(p1, "Col&s: ");
    PEdit3->SetButton(true);
    PEdit3->setProperty("Tag", 3);
    g1->addWidget(PEdit2, 4, 0, 1, 2);
    g1->addWidget(PEdit3, 5, 0, 1, 2);
    Phead = Field(p1, "&Header: ", 320);
    Pfoot = Field(p1, "&Footer: ", 320);
    cb3 = new QCheckBox(QStringLiteral("Line"), p1);
    cb4 = new QCheckBox(QStringLiteral("Line"), p1);
    g1->addWidget(Phead, 6, 0, 1, 2);
    g1->addWidget(cb3, 6, 2);
    g1->addWidget(Pfoot, 7, 0, 1, 2);
    g1->addWidget(cb4, 7, 2);
    auto* scaleLabel = new QLabel(QStringLiteral("&Scale (%):"), p1);
    g1->addWidget(scaleLabel, 8, 0);
    cmb3 = new QComboBox(p1);
    cmb3->setEditable(true);
    // Its field makes the & an accelerator instead of a shown character.
    scaleLabel->setBuddy(cmb3);
    for (const char* s : ScaleItems) cmb3->addItem(QString::fromLatin1(s));
    g1->addWidget(cmb3, 8, 1);
    g1->addWidget(new QLabel(QStringLiteral("Options:"), p1), 9, 0);
    cb1 = new QCheckBox(QStringLiteral("Fr&ame ( Show Margin )"), p1);
    cb2 = new QCheckBox(QStringLiteral("&Mono ( Disables Shades )"), p1);
    g1->addWidget(cb1, 10, 0, 1, 2);
    g1->addWidget(cb2, 11, 0, 1, 2);
    g1->addWidget(new QLabel(QStringLiteral("Page Orientation:"), p1), 12, 0);
    rb5 = new QRadioButton(QStringLiteral("&Portrait"), p1);
    RB6 = new QRadioButton(QStringLiteral("&Landscape"), p1);
    g1->addWidget(rb5, 13, 0);
    g1->addWidget(RB6, 13, 1);
    auto* buttons1 = new QVBoxLayout;
    BtO = DialogButton(p1, "&Ok", [this] { BtOClick(); });
    BtC2 = DialogButton(p1, "&Cancel", [this] { ShowPage(0); });
    BtP2 = DialogButton(p1, "Hel&p", [this] {
        if (OnHelp) OnHelp(100);
    });
    for (QPushButton* b : {BtO, BtC2, BtP2}) buttons1->addWidget(b);
    buttons1->addStretch(1);
    g1->addLayout(buttons1, 0, 3, 8, 1);
    Notebook1->addWidget(p1);

    // Returns false and leaves name untouched when the user cancels or no file name comes back. It
    // is a replaceable member, so callers reach the file dialog only through it.
    SaveDialog = [this](const std::string& filter, const std::string& ext, std::string& name) {
        TFileDialogSpec spec;
        spec.save = true;
        spec.overwritePrompt = true;
        spec.owner = this;
        spec.filter = ToQString(filter);
        spec.defaultExt = ToQString(ext);
        const TFileDialogResult r = ExecuteFileDialog(spec);
        if (!r.ok || r.fileName.isEmpty()) return false;
        name = ModelFileName(r.fileName);
        return true;
    };
    // exec() blocks until the preview closes. PreviewClick depends on this, since it compares the
    // scale from before and after the call.
    RunPreview = [](Tmyprint& owner) {
        TPviewdlg preview(&owner);
        preview.exec();
    };

    // The signals are connected only after the widgets have been filled. Adding the first scale
    // item makes "125" the current text, and with ScaleChanged already connected that would
    // overwrite the stored scale.
    FillPrinters();
    connect(cmb1, &QComboBox::activated, this, [this](int i) { PrinterChosen(i); });
    connect(rb1, &QRadioButton::toggled, this, [this] { RadioChanged(); });
    connect(rb2, &QRadioButton::toggled, this, [this] { RadioChanged(); });
    connect(rb3, &QRadioButton::toggled, this, [this] { RadioChanged(); });
    // activated fires only for a choice made by the user, so the setCurrentIndex(0) in
    // FormActivate does not switch the dialog to printing a graph.
    connect(cmb2, &QComboBox::activated, this, [this] { rb3->setChecked(true); });
    // Applied at the moment of the click, without waiting for Print or Ok.
    connect(CheckBox1, &QCheckBox::toggled, this, [](bool on) { PrintGrid = on; });
    PEdit1->OnClick = [this](TPEdit&) { rb2->setChecked(true); };
    for (TPEdit* e : {PEdit1, PEdit2, PEdit3}) e->OnDblClick = [this](TPEdit& f) { PointAt(f); };
    connect(cmb3, &QComboBox::currentTextChanged, this, [this] { ScaleChanged(); });
    ShowPage(0);
}

// GraphPrinter() may still refer to the Printer member, which is destroyed right after this body,
// so the registration is withdrawn here. A printer set by someone else meanwhile is left alone.
Tmyprint::~Tmyprint() {
    if (&GraphPrinter() == &Printer) SetGraphPrinter(nullptr);
}

// With no printer installed the list holds just the PDF entry, at index 0, and PrinterChoice is
// empty. Otherwise PdfEntry is -1 and the system's default printer is taken, or the first in the
// list when there is no default.
void Tmyprint::FillPrinters() {
    cmb1->clear();
    const QStringList names = InstalledPrinters();
    for (const QString& n : names) cmb1->addItem(n);
    if (names.isEmpty()) {
        PdfEntry = cmb1->count();
        cmb1->addItem(QString::fromLatin1(PdfPrinterName));
        Printer.setOutputFormat(QPrinter::PdfFormat);
        PrinterChoice.clear();
        cmb1->setCurrentIndex(PdfEntry);
    } else {
        PdfEntry = -1;
        const QString current = QPrinterInfo::defaultPrinterName();
        Printer.setPrinterName(current.isEmpty() ? names.front() : current);
        PrinterChoice = Printer.printerName();
        // indexOf gives -1 for a name that is not in the list; max turns that into the first
        // entry.
        cmb1->setCurrentIndex(std::max(int(names.indexOf(Printer.printerName())), 0));
    }
    SetGraphPrinter(&Printer);
}

void Tmyprint::PrinterChosen(int index) {
    // This test must come before the next one: PdfEntry is -1 when printers are installed, and an
    // index of -1 would then be taken for the PDF entry.
    if (index < 0) return;
    if (index == PdfEntry) {
        Printer.setOutputFormat(QPrinter::PdfFormat);
        PrinterChoice.clear();
    } else {
        Printer.setOutputFormat(QPrinter::NativeFormat);
        Printer.setPrinterName(cmb1->itemText(index));
        PrinterChoice = cmb1->itemText(index);
    }
    SetGraphPrinter(&Printer);
}

void Tmyprint::ShowPage(int page) {
    Notebook1->setCurrentIndex(page);
    setWindowTitle(page == 0 ? QStringLiteral("Print") : QStringLiteral("Print Options"));
}

// Activation brings the fields up to date before QDialog handles the event. showEvent makes the
// same call, so a window shown without being activated is loaded too.
bool Tmyprint::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) FormActivate();
    return QDialog::event(e);
}

void Tmyprint::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    FormActivate();
}

// Called from events and at the start of most button handlers, so it has to be cheap and harmless
// to repeat. The graph printer and the printer combo are refreshed each time, the rest only on the
// first activation or when the sheet has changed.
void Tmyprint::FormActivate() {
    SetGraphPrinter(&Printer);
    if (PdfEntry < 0) {
        const int i = cmb1->findText(PrinterChoice);
        if (i >= 0) cmb1->setCurrentIndex(i);
    }
    TForm2* sheet = ActiveSheet();
    // Leaving here keeps what the user has typed when the dialog merely regains the focus on the
    // same sheet.
    if (!FirstActivation && sheet == loaded_) return;
    FirstActivation = false;
    loaded_ = sheet;
    TSheetSettings& s = ActiveSettings;
    if (sheet) Selection = sheet->ActivePane()->GetSelection();
    // A selection of several cells replaces the stored print range; a single cell leaves the
    // earlier range in place. A chosen named graph survives either case, as the rb3 tests below
    // show.
    if (IsMultiCell(Selection)) s.ranges[RngPrint] = Selection;
    if (s.ranges[RngPrint].col1 >= 0) {
        PEdit1->SetText(TextOf(s.ranges[RngPrint], false));
        if (!rb3->isChecked()) rb2->setChecked(true);
    } else if (!rb3->isChecked()) {
        rb1->setChecked(true);
    }
    MakeRange(UsedArea, 0, 0, LastCol, LastRow);
    Label2->setText(ToQString(TextOf(UsedArea, false)));
    cmb2->clear();
    // Entry 0 is the default graph, so that the named ones begin at 1 and a combo index equals its
    // GraphTable index. btn1Click passes that index straight to PrintNamedGraph.
    cmb2->addItem(QStringLiteral("- Default -"));
    for (int i = 1; i <= GraphCount; ++i) {
        TGraphRec g;
        LoadGraphRec(GraphTable[i], g);
        cmb2->addItem(ToQString(g.Name.str()));
    }
    cmb2->setCurrentIndex(0);
    PEdit2->SetText(TextOf(s.ranges[RngBorderRows], true));
    PEdit3->SetText(TextOf(s.ranges[RngBorderCols], true));
    // The margins are stored as top, left, right, bottom, while the page lays Ped4 (bottom) out
    // before Ped3 (right). BtOClick must write them back in this same order.
    Ped1->SetValr(s.margins[0]);
    Ped2->SetValr(s.margins[1]);
    Ped3->SetValr(s.margins[2]);
    Ped4->SetValr(s.margins[3]);
    Phead->SetText(s.header.str());
    Pfoot->SetText(s.footer.str());
    const bool landscape = Printer.pageLayout().orientation() == QPageLayout::Landscape;
    // Both calls are needed, because Qt ignores unchecking the checked button of an exclusive
    // group. Going from landscape to portrait, the first call does nothing and checking rb5 is
    // what switches RB6 off.
    RB6->setChecked(landscape);
    rb5->setChecked(!landscape);
    {
        // Without the blocker, setting the text would run ScaleChanged, which would write the
        // value back clamped: a stored 200 would become 150 just by opening the dialog.
        const QSignalBlocker quiet(cmb3);
        cmb3->setEditText(QString::number(s.printScale));
    }
    cb1->setChecked(PrintFrame != 0);
    cb2->setChecked(PrintMono != 0);
    CheckBox1->setChecked(PrintGrid);
    cb3->setChecked(s.headerRule != 0);
    cb4->setChecked(s.footerRule != 0);
}

// Printing to a file and the preview work on cell ranges only, so both buttons are disabled while
// a named graph is chosen. A switch between two radio buttons runs this twice, with the same final
// state.
void Tmyprint::RadioChanged() {
    const bool sheet = !rb3->isChecked();
    Btf->setEnabled(sheet);
    Btv->setEnabled(sheet);
}

void Tmyprint::StoreSheetSettings() {
    if (TForm2* sheet = ActiveSheet()) sheet->StoreSettings();
}

// PrintGuard stays false from here until the print is done, so a second press that arrives
// meanwhile returns at once.
void Tmyprint::btn1Click() {
    if (!PrintGuard) return;
    FormActivate();
    PrintGuard = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (rb1->isChecked() || rb2->isChecked()) {
        // Only a selected range is written to the settings; printing the used area leaves the
        // stored print range as it was.
        if (rb2->isChecked()) ActiveSettings.ranges[RngPrint] = ParseFieldRange(PEdit1->Text());
        StoreSheetSettings();
        // Hiding alone only queues the repaint of what lay beneath. Processing events lets the
        // dialog vanish from the screen before the print keeps the thread busy. The graph branch
        // leaves the dialog open.
        hide();
        QCoreApplication::processEvents();
        PrintSheetRange(rb2->isChecked());
    } else {
        PrintNamedGraph(cmb2->currentIndex());
    }
    QApplication::restoreOverrideCursor();
    PrintGuard = true;
}

void Tmyprint::BtOClick() {
    // If another sheet has become current, this reloads the fields with its settings first. Values
    // typed for the earlier sheet are dropped rather than stored in the wrong one.
    FormActivate();
    ShowPage(0);
    // Orientation goes to the Printer and frame and mono go to globals, so these three are not
    // part of the sheet's settings. The scale is missing here because ScaleChanged has already put
    // it in ActiveSettings.
    Printer.setPageOrientation(RB6->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait);
    PrintFrame = cb1->isChecked() ? 1 : 0;
    PrintMono = cb2->isChecked() ? 1 : 0;
    TSheetSettings& s = ActiveSettings;
    s.header.set(Phead->Text());
    s.footer.set(Pfoot->Text());
    s.margins[0] = Ped1->Valr();
    s.margins[1] = Ped2->Valr();
    s.margins[2] = Ped3->Valr();
    s.margins[3] = Ped4->Valr();
    s.ranges[RngBorderRows] = ParseFieldRange(PEdit2->Text());
    s.ranges[RngBorderCols] = ParseFieldRange(PEdit3->Text());
    s.headerRule = cb3->isChecked() ? 1 : 0;
    s.footerRule = cb4->isChecked() ? 1 : 0;
    StoreSheetSettings();
}

// Runs on each edit of the text, so intermediate values are stored too: typing 75 stores 10 after
// the "7" (raised to the minimum) and 75 after the "5". Fractions are rounded, so 62.5 gives 63.
// Text that does not parse, such as a blank field, keeps the last value.
void Tmyprint::ScaleChanged() {
    bool ok = false;
    const double v = cmb3->currentText().trimmed().toDouble(&ok);
    if (!ok) return;
    ActiveSettings.printScale = int16_t(std::lround(std::clamp(v, 10.0, 150.0)));
}

void Tmyprint::SetupClick() {
    hide();
    {
        QPageSetupDialog setup(&Printer, parentWidget());
        setup.exec();
    }
    show();
    // The setup dialog may have turned the page. The show() above does not refresh these buttons,
    // because FormActivate returns early when the sheet is unchanged.
    const bool landscape = Printer.pageLayout().orientation() == QPageLayout::Landscape;
    RB6->setChecked(landscape);
    rb5->setChecked(!landscape);
}

void Tmyprint::PreviewClick() {
    FormActivate();
    // The used area is taken from the label's text and parsed back, so both choices follow one
    // path. A blank range field ends the command before any setting is touched.
    const std::string text = rb1->isChecked() ? FromQString(Label2->text()) : PEdit1->Text();
    if (text.empty()) return;
    ActiveSettings.ranges[RngPrint] = ParseFieldRange(text);
    StoreSheetSettings();
    const int before = ActiveSettings.printScale;
    if (RunPreview) RunPreview(*this);
    // The preview can change the scale in ActiveSettings, so the settings are stored again after
    // it closes. The combo is then updated with its signals blocked, as in FormActivate.
    StoreSheetSettings();
    if (ActiveSettings.printScale != before) {
        const QSignalBlocker quiet(cmb3);
        cmb3->setEditText(QString::number(ActiveSettings.printScale));
    }
}

void Tmyprint::PrintToFileClick() {
    FormActivate();
    std::string name;
    if (!SaveDialog || !SaveDialog("ASCII (*.prn)|*.prn|ASCII (*.txt)|*.txt", "prn", name)) return;
    // The dot is looked for only after the last slash, so one in a folder name does not count as
    // an extension: "a.b/report" becomes "a.b/report.prn", while "report.txt" stays as it is.
    const size_t slash = name.find_last_of('/');
    if (name.find('.', slash == std::string::npos ? 0 : slash) == std::string::npos) name += ".prn";
    const TRangeRec range = rb1->isChecked() ? UsedArea : ParseFieldRange(PEdit1->Text());
    ActiveSettings.ranges[RngPrint] = range;
    PrintRangeToFile(name, range);
}

// Serves three fields and tells them apart by address. Pointing starts from the range in the
// field, or from the sheet's selection when the field is blank or its text gives no valid range.
void Tmyprint::PointAt(TPEdit& field) {
    if (&field == PEdit1) rb2->setChecked(true);
    TRangeRec r = field.Text().empty() ? Selection : ParseFieldRange(field.Text());
    if (r.col1 < 0) r = Selection;
    MessageBeep(0);
    const std::string prompt = &field == PEdit1   ? "Specify Print Range"
                               : &field == PEdit2 ? "Border Rows : Specify Range"
                                                  : "Border Cols : Specify Range";
    PointField(*this, field, prompt, r);
}

void Tmyprint::keyPressEvent(QKeyEvent* e) {
    // Escape is handled before QDialog sees it, so the dialog is hidden without going through
    // reject(), and the rejected and finished signals are not sent.
    if (e->key() == Qt::Key_Escape) {
        MessageBeep(0);
        hide();
        return;
    }
    QDialog::keyPressEvent(e);
}

} // namespace krv
