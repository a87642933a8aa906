/*
 * Completes a merge, import or export after a file has been picked. Each dialog takes its file and
 * mode in a Show method, which stores them before calling Open, and FirstActivation then fills the
 * fields from the grid's current selection. The OK handlers turn the fields into arguments for the
 * file readers and writers, run them under an hourglass, then refresh the view unless it was an
 * export. The pages of TTransdlg share one file name, type and stored range, and the page index
 * decides which range field and which operation apply.
 */
#include "dialogs/transfer_dialogs.h"

#include <tuple>

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <vector>

#include "controls/labelled_entry.h"
#include "data/dbase/dbf_reader.h"
#include "data/dbase/dbf_writer.h"
#include "data/file_ops.h"
#include "data/text_exchange/text_export.h"
#include "data/text_exchange/text_import.h"
#include "data/tool_host.h"
#include "dialogkit/dialog_kit.h"
#include "engine/files/disk_path.h"
#include "engine/host/engine_host.h"
#include "engine/values/addresses.h"
#include "platform/text.h"
#include "sheetview/grid.h"

namespace krv {

namespace {

// The margin of 70 is meant for short captions such as "&Target: "; a caller with a longer one
// widens it afterwards, as the merge dialog does with 100.
TPEdit* RangeField(QWidget* parent, const char* caption, int x, int y, int w) {
    auto* e = new TPEdit(parent);
    e->SetCaption(caption);
    e->SetMargin(70);
    e->SetButton(true);
    e->SetMaxlength(40);
    e->setGeometry(x, y, w, 24);
    return e;
}

// The hourglass while a file is read or written.
struct WaitCursor {
    // Qt stacks override cursors, so each set needs exactly one restore. Tying the pair to a scope
    // keeps them balanced even when the work inside leaves early.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// Without a separator the mark is a backslash and the own name starts after the drive:
// C:REPORT.PRN gives C:\...REPORT.PRN. With one, the separator found last is reused, so
// /home/data/a.txt gives /...a.txt.
std::string ShortFileName(const std::string& name) {
    const size_t colon = name.find(':');
    const std::string drive = colon == std::string::npos ? std::string() : name.substr(0, colon + 1);
    const size_t sep = name.find_last_of("\\/");
    const std::string own = sep == std::string::npos ? name.substr(drive.size()) : name.substr(sep + 1);
    const char mark = sep == std::string::npos ? '\\' : name[sep];
    return drive + mark + "..." + own;
}

// ---- Merge

TMergeDlg::TMergeDlg(QWidget* mainForm) : TRangeDialog(mainForm) {
    setWindowTitle(QStringLiteral("Merge"));
    setFixedSize(300, 230);
    Lb1 = new QLabel(this);
    Lb1->setGeometry(8, 8, 284, 18);
    Pe1 = RangeField(this, "&Insert at Cell: ", 8, 32, 284);
    Pe1->SetMargin(100);

    auto* source = new QGroupBox(QStringLiteral("Merge Source:"), this);
    source->setGeometry(8, 64, 160, 120);
    rb1 = new QRadioButton(QStringLiteral("&All"), source);
    rb1->setGeometry(8, 20, 140, 20);
    rb1->setChecked(true);
    rb2 = new QRadioButton(QStringLiteral("Ra&nge:"), source);
    rb2->setGeometry(8, 44, 140, 20);
    cmb1 = new QComboBox(source);
    cmb1->setEditable(true);
    cmb1->setGeometry(8, 70, 144, 24);

    auto* action = new QGroupBox(QStringLiteral("Action:"), this);
    action->setGeometry(176, 64, 116, 120);
    ra1 = new QRadioButton(QStringLiteral("&Replace"), action);
    ra1->setGeometry(8, 20, 100, 20);
    ra1->setChecked(true);
    ra2 = new QRadioButton(QStringLiteral("&Sum"), action);
    ra2->setGeometry(8, 44, 100, 20);
    ra3 = new QRadioButton(QStringLiteral("&Difference"), action);
    ra3->setGeometry(8, 68, 100, 20);

    std::tie(BtOK, BtCan) = OkCancelButtons(*this, [this] { BtOKClick(); }, [this] { hide(); });
    BtOK->setGeometry(132, 196, 76, 26);
    BtCan->setGeometry(216, 196, 76, 26);

    // Picking or typing a source range implies the Range choice. FirstActivation blocks these
    // signals while it fills the list, or filling it would select Range by itself.
    connect(cmb1, &QComboBox::activated, this, [this] { rb2->setChecked(true); });
    connect(cmb1, &QComboBox::editTextChanged, this, [this] { rb2->setChecked(true); });
    // clicked comes from the user and not from setChecked, so the two connections above do not set
    // off this focus change.
    connect(rb2, &QRadioButton::clicked, this, [this] { cmb1->setFocus(); });
    // Each lambda takes its own copy of the tag as it is created, so Replace stores 1, Sum 2 and
    // Difference 3. BtOKClick adds that number to the read flags, so the order of the list
    // matters.
    int tag = 1;
    for (QRadioButton* b : {ra1, ra2, ra3})
        connect(b, &QRadioButton::clicked, this, [this, t = tag++] { Action = t; });
    // Target is both the range pointing starts from and the place its result goes.
    Pe1->OnDblClick = [this](TPEdit& e) {
        PointAt(e, "Specify Insert Cell", Target, &Target);
    };
}

// Lb1 is the only place the file name is kept: FirstActivation and BtOKClick both read it back
// through ModelFileName. It must therefore be set before Open, and nothing else may be written to
// the label.
void TMergeDlg::ShowFile(const std::string& name, int mode) {
    Lb1->setText(ShownFileName(name));
    MergeMode = mode;
    setWindowTitle(mode == 1 ? QStringLiteral("Merge Value") : QStringLiteral("Merge by Formula"));
    // Only a value merge can combine cells, so the action buttons are greyed in the other mode,
    // where BtOKClick uses action 1 whatever Action holds.
    for (QRadioButton* b : {ra1, ra2, ra3}) b->setEnabled(mode == 1);
    Open();
}

// Lists the names found in the file and proposes the first, or an empty text when there are none.
// The insert cell starts as the current selection.
void TMergeDlg::FirstActivation() {
    cmb1->blockSignals(true);
    cmb1->clear();
    std::vector<std::string> names;
    ListFileNames(ModelFileName(Lb1->text()), names);
    for (const std::string& n : names) cmb1->addItem(ToQString(n));
    cmb1->setEditText(names.empty() ? QString() : ToQString(names.front()));
    cmb1->blockSignals(false);
    Target = Host().GetSelection();
    SetFieldRange(*Pe1, Target);
    // setChecked does not emit clicked, so Action has to be put back to 1 by hand to agree with
    // the button.
    Action = 1;
    ra1->setChecked(true);
}

void TMergeDlg::BtOKClick() {
    MarkActiveSheetModified();
    std::string file;
    // This adds .WKS to a name without an extension and takes over the spelling found on disk.
    NormaliseFileName(ModelFileName(Lb1->text()), file);
    const TRangeRec target = FieldRangeOrEmpty(*Pe1);
    std::string source;
    // An empty source stands for the All choice.
    if (rb2->isChecked()) {
        source = FromQString(cmb1->currentText());
        // Only the part before a colon is passed on, so SALES:A1 becomes SALES. Without a colon
        // find returns npos and the whole text stays.
        source = source.substr(0, source.find(':'));
    }
    const int action = MergeMode == 1 ? Action : 1;
    // The mode sits above the action, which needs the two low bits: a value merge with Sum gives 1
    // * 4 + 2 = 6, a formula merge 2 * 4 + 1 = 9, each before ReadMerge is added.
    const int32_t flags = (MergeMode * 4 + action) | ReadMerge;
    {
        WaitCursor wait;
        ReadWorksheetFile(file, flags, target, source);
    }
    HideAndPump();
    ToolHost().RefreshActiveView();
}

// ---- Transfer

TTransdlg::TTransdlg(QWidget* mainForm) : TRangeDialog(mainForm) {
    setWindowTitle(QStringLiteral("Transfer"));
    setFixedSize(280, 190);
    N1 = new QStackedWidget(this);
    N1->setGeometry(0, 0, 280, 150);
    QWidget* pages[3];
    // The pages are added in the order of TTransferPage, since its values serve as page indexes.
    // addWidget makes the stack their parent, so it deletes them.
    for (QWidget*& p : pages) {
        p = new QWidget;
        N1->addWidget(p);
    }
    L2 = new QLabel(pages[0]);
    L2->setGeometry(8, 8, 264, 18);
    PE1 = RangeField(pages[0], "&Target: ", 8, 34, 264);
    L3 = new QLabel(pages[1]);
    L3->setGeometry(8, 8, 264, 18);
    PE2 = RangeField(pages[1], "&Source: ", 8, 34, 264);
    L4 = new QLabel(pages[2]);
    L4->setGeometry(8, 8, 264, 18);
    pe3 = RangeField(pages[2], "&Target: ", 8, 34, 264);
    auto* fields = new QLabel(QStringLiteral("Fields:"), pages[2]);
    fields->setGeometry(8, 66, 50, 18);
    Label4 = new QLabel(pages[2]);
    Label4->setGeometry(60, 66, 60, 18);
    auto* records = new QLabel(QStringLiteral("Records:"), pages[2]);
    records->setGeometry(130, 66, 60, 18);
    Label5 = new QLabel(pages[2]);
    Label5->setGeometry(192, 66, 80, 18);
    rb1 = new QRadioButton(QStringLiteral("&All"), pages[2]);
    rb1->setGeometry(8, 92, 60, 20);
    rb1->setChecked(true);
    rb2 = new QRadioButton(QStringLiteral("&Start:"), pages[2]);
    rb2->setGeometry(8, 118, 64, 20);
    Edit1 = new QLineEdit(pages[2]);
    Edit1->setGeometry(74, 116, 60, 22);
    auto* stop = new QLabel(QStringLiteral("S&top:"), pages[2]);
    stop->setGeometry(146, 118, 40, 18);
    Edit2 = new QLineEdit(pages[2]);
    Edit2->setGeometry(188, 116, 60, 22);
    stop->setBuddy(Edit2);
    std::tie(BOK, BCN) = OkCancelButtons(*this, [this] { BOKClick(); }, [this] { hide(); });
    BOK->setGeometry(112, 156, 76, 26);
    BCN->setGeometry(196, 156, 76, 26);

    // In the order of the fields in the loop below; each handler keeps its own prompt pointer,
    // which stays valid because the strings are static.
    static const char* const prompts[] = {"IMPORT: Specify Target", "EXTRACT: Specify Source",
                                          "IMPORT DBASE: Specify Target"};
    int tag = 0;
    for (TPEdit* e : {PE1, PE2, pe3})
        e->OnDblClick = [this, prompt = prompts[tag++]](TPEdit& f) {
            PointAt(f, prompt, Stored, &Stored);
        };
    connect(rb2, &QRadioButton::clicked, this, [this] { Edit1->setFocus(); });
    // Entering either record field selects the Start choice, which eventFilter does on FocusIn.
    Edit1->installEventFilter(this);
    Edit2->installEventFilter(this);
}

// The event is only observed; it still goes on to the base class, so the field gets its focus as
// usual.
bool TTransdlg::eventFilter(QObject* watched, QEvent* e) {
    if ((watched == Edit1 || watched == Edit2) && e->type() == QEvent::FocusIn) rb2->setChecked(true);
    return TRangeDialog::eventFilter(watched, e);
}

// The range field of the page now shown, so FirstActivation and BOKClick need no case of their own
// for it.
TPEdit* TTransdlg::PageField() const {
    switch (N1->currentIndex()) {
    case TransferImport: return PE1;
    case TransferExport: return PE2;
    default: return pe3;
    }
}

// The page, name and type are stored before Open, because FirstActivation picks its field by the
// page and counts the table's records by FileName.
void TTransdlg::ShowPage(int page, const std::string& name, int type) {
    N1->setCurrentIndex(page);
    FileName = name;
    Type = type;
    const QString shown = ShownFileName(ShortFileName(name));
    for (QLabel* l : {L2, L3, L4}) l->setText(shown);
    static const char* const exportCaptions[] = {"Export WKS", "Export Quoted Text", "Export Comma Delimited Text"};
    // The type check on the export branch keeps the index within the three captions.
    if (page == TransferImport)
        setWindowTitle(type == 0 ? QStringLiteral("Import Text") : QStringLiteral("Import Values"));
    else if (page == TransferExport && type >= 0 && type <= 2)
        setWindowTitle(QString::fromLatin1(exportCaptions[type]));
    else if (page == TransferDbaseImport)
        setWindowTitle(QStringLiteral("Import Dbase"));
    Open();
}

void TTransdlg::FirstActivation() {
    Stored = Host().GetSelection();
    SetFieldRange(*PageField(), Stored);
    if (N1->currentIndex() == TransferDbaseImport) {
        // The counts are shown only for a dBase table, to help in choosing the first and last
        // record.
        int fields = 0, records = 0;
        DbfCounts(FileName, fields, records);
        Label4->setText(QString::number(fields));
        Label5->setText(QString::number(records));
    }
}

// The dialog goes away before the work starts, so it does not cover the sheet during a long read
// or write. The fields are still readable while hidden.
void TTransdlg::BOKClick() {
    HideAndPump();
    {
        WaitCursor wait;
        const TRangeRec range = FieldRangeOrEmpty(*PageField());
        switch (N1->currentIndex()) {
        case TransferImport:
            // An import needs only a starting cell, so just the first row and column of the range
            // are passed. The type is shifted by one: labels 0 becomes 1, values 1 becomes 2.
            ImportText(Type + 1, range.row1, range.col1, FileName);
            MarkActiveSheetModified();
            break;
        case TransferExport:
            // Types 1 and 2 fall through to the delimited writer as 2 and 3.
            if (Type == 3)
                DbfExport(range, FileName);
            else if (Type == 0)
                WriteWorksheetFile(FileName, true, range);
            else
                ExportDelimited(FileName, Type + 1, range);
            break;
        default:
            if (rb1->isChecked())
                DbfImport(range.row1, range.col1, FileName, 0, -1);
            else
                DbfImport(range.row1, range.col1, FileName, Edit2->text().toInt(), Edit1->text().toInt());
            MarkActiveSheetModified();
            break;
        }
        // An export leaves the sheet unmodified, so there is nothing to redraw.
        if (N1->currentIndex() != TransferExport) ToolHost().RefreshActiveView();
    }
    HideAndPump();
}

} // namespace krv
