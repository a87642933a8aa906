/*
 * Keeps a list of the document's range names in step with three tabs of operations on them.
 * Showing the dialog with Reload set takes the grid selection, rebuilds the list and resets the
 * fields. A click on a row copies its name and range into the first tab's fields, and create and
 * delete work from those fields, not from the list. The handlers that change names rebuild the
 * list from the RangeNames table afterwards.
 */
#include "dialogs/range_names_dialog.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>

#include "controls/labelled_entry.h"
#include "data/range_names_ops.h"
#include "data/tool_host.h"
#include "dialogs/dialog_host.h"
#include "dialogkit/dialog_kit.h"
#include "engine/values/addresses.h"
#include "engine/store/cell_store.h"
#include "engine/store/range_names.h"
#include "platform/beep.h"
#include "platform/text.h"
#include "platform/typed_keys.h"
#include "sheetview/grid.h"
#include "sheetview/range_prompt.h"
#include "sheetview/tab_bar.h"

namespace krv {

namespace {

// The controls sit at fixed pixel positions chosen for this size, so a change here means moving
// them in the constructor too.
constexpr int DialogWidth = 360, DialogHeight = 300;

TPEdit* RangeField(QWidget* page, const char* caption, int y) {
    auto* e = new TPEdit(page);
    e->SetMargin(56);
    e->SetCaption(caption);
    e->SetButton(true);
    e->SetMaxlength(40);
    e->SetBounds(4, y, 168, 22);
    return e;
}

QPushButton* Button(QWidget* page, const char* caption, int x, int y, std::function<void()> click) {
    QPushButton* b = DialogButton(page, caption, std::move(click));
    b->setGeometry(x, y, 76, 26);
    return b;
}

const char* Prompt(int field) {
    switch (field) {
    case 3: return "BUILD: Specify Source";
    case 4: return "TABLE: Specify Target";
    default: return "NAME: Specify Range";
    }
}

} // namespace

TRangeDlg::TRangeDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Range Name"));
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(DialogWidth, DialogHeight);
    ListBox1 = new QTreeWidget(this);
    ListBox1->setColumnCount(2);
    ListBox1->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Range")});
    ListBox1->setRootIsDecorated(false);
    ListBox1->setGeometry(4, 4, 170, 262);
    ListBox1->header()->resizeSection(0, 85);
    ListBox1->installEventFilter(this);
    connect(ListBox1, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { ListBox1Click(ListBox1->indexOfTopLevelItem(item)); });
    Label3 = new QLabel(this);
    Label3->setGeometry(4, 270, 170, 22);

    tabbar1 = new tabbar(this);
    tabbar1->SetItems({"Names", "Build", "Table"});
    tabbar1->SetMax(3);
    tabbar1->SetItemIndex(0);
    tabbar1->setGeometry(180, 4, 176, 24);
    Notebook1 = new QStackedWidget(this);
    Notebook1->setGeometry(180, 30, 176, 230);
    // The tab index serves directly as the page index, so the pages must be added in the order of
    // the captions. A negative index shows page 0.
    tabbar1->OnChange = [this](tabbar& t) { Notebook1->setCurrentIndex(std::max(t.ItemIndex(), 0)); };

    auto* names = new QWidget;
    PEdit1 = new TPEdit(names);
    PEdit1->SetMargin(56);
    PEdit1->SetCaption("&Name: ");
    PEdit1->SetMaxlength(int(RangeNameMax));
    PEdit1->SetBounds(4, 8, 168, 22);
    PEdit1->OnMod = [this](TPEdit&) { PEdit1Mod(); };
    PEdit2 = RangeField(names, "&Range: ", 36);
    Button1 = Button(names, "&Create", 4, 70, [this] { Button1Click(); });
    Button2 = Button(names, "&Delete", 90, 70, [this] { Button2Click(); });
    Button6 = Button(names, "&Reset...", 4, 102, [this] { Button6Click(); });
    Label1 = new QLabel(names);
    // Refusals such as " Name Looks Like an Address!" take two lines.
    Label1->setGeometry(4, 136, 168, 36);
    Label1->setWordWrap(true);
    Label1->setStyleSheet(QStringLiteral("color: red;"));
    Notebook1->addWidget(names);
    auto* build = new QWidget;
    PEdit3 = RangeField(build, "&Source: ", 8);
    Button5 = Button(build, "&Build", 4, 42, [this] { Button5Click(); });
    Notebook1->addWidget(build);
    auto* table = new QWidget;
    PEdit4 = RangeField(table, "&Target: ", 8);
    Button7 = Button(table, "&Table", 4, 42, [this] { Button7Click(); });
    Notebook1->addWidget(table);
    // One handler serves the three range fields and tells them apart by address.
    for (TPEdit* e : {PEdit2, PEdit3, PEdit4}) e->OnDblClick = [this](TPEdit& f) { PEdit2DblClick(f); };

    Button4 = Button(this, "&Ok", 280, 268, [this] { hide(); });
}

void TRangeDlg::ShowRangeNames() {
    Reload = true;
    // A dialog already on screen gets no show event from show, so it reloads here; a hidden one
    // reloads in showEvent.
    if (isVisible()) FormActivate();
    show();
    raise();
    GiveKeysTo(this);
}

void TRangeDlg::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    FormActivate();
}

void TRangeDlg::FormActivate() {
    // A show without Reload leaves the list and the fields as the user had them.
    if (!Reload) return;
    Reload = false;
    // Kept as the starting range for pointing while a field is empty.
    saved_ = GetGridSelection();
    FillList();
    Label1->clear();
    for (TPEdit* e : {PEdit1, PEdit2, PEdit3, PEdit4}) e->SetText("");
    std::string text;
    RangeText(saved_, text);
    PEdit2->SetText(text);
    // The name field is empty at this point, so this leaves Delete disabled.
    PEdit1Mod();
    // The keys start in the page's first field, not in the list: a name
    // typed at once goes into the name field.
    const int page = Notebook1->currentIndex();
    (page == 1 ? PEdit3 : page == 2 ? PEdit4 : PEdit1)->Edit()->setFocus();
}

void TRangeDlg::FillList() {
    ListBox1->clear();
    // The table counts from 1 and the list from 0: entry i stands in row i - 1.
    for (int i = 1; i <= RangeNameCount; ++i) {
        const TRangeName* n = PoolAs<TRangeName>(RangeNames[i]);
        std::string range;
        RangeText(n->range, range);
        ListBox1->addTopLevelItem(new QTreeWidgetItem({ToQString(" " + n->name.str()), ToQString(" " + range)}));
    }
    Label3->setText(QStringLiteral("Total: %1").arg(RangeNameCount));
}

void TRangeDlg::ListBox1Click(int row) {
    // Turns away rows outside the table, such as the -1 that indexOfTopLevelItem gives for an item
    // it does not find.
    if (row < 0 || row >= RangeNameCount) return;
    const TRangeName* n = PoolAs<TRangeName>(RangeNames[row + 1]);
    PEdit1->SetText(n->name.str());
    std::string range;
    RangeText(n->range, range);
    PEdit2->SetText(range);
    PEdit1Mod();
}

void TRangeDlg::PEdit1Mod() {
    const std::string text = PEdit1->Text();
    // Delete is enabled only while the text names an existing entry. The text goes through
    // RangeNameKey first, and FindRangeName answers above 0 for a hit.
    Button2->setEnabled(!text.empty() && FindRangeName(RangeNameKey(text)) > 0);
}

// Checks the name first, then the range, and last the result of SetRangeName, where 0 means
// refused. Only a refused name is explained in Label1; the other two refusals just beep.
void TRangeDlg::Button1Click() {
    const TRangeRec range = FieldRangeOrEmpty(*PEdit2);
    const std::string name = PEdit1->Text();
    const std::string problem = RangeNameProblem(name);
    if (!problem.empty()) {
        MessageBeep(BeepDefault);
        Label1->setText(ToQString(problem));
        return;
    }
    if (!IsValidRange(range)) {
        MessageBeep(BeepDefault);
        return;
    }
    if (SetRangeName(name, range) == 0) {
        MessageBeep(BeepDefault);
        return;
    }
    // The list is rebuilt from the table, and as the name in the field now exists, PEdit1Mod
    // enables Delete for it.
    FillList();
    Label1->clear();
    PEdit1Mod();
}

void TRangeDlg::Button2Click() {
    // The Delete key in the list also comes here, without asking whether the button is enabled, so
    // the result has to be checked: 0 or less means nothing was deleted.
    if (DeleteRangeName(PEdit1->Text()) <= 0) {
        MessageBeep(BeepDefault);
        return;
    }
    PEdit1->SetText("");
    PEdit2->SetText("");
    FillList();
    PEdit1Mod();
}

void TRangeDlg::Button6Click() {
    const QString question = QStringLiteral("Reset All Names: Are You Sure?");
    // A set hook answers in place of the message box, so no modal question opens.
    const bool ok = ConfirmHook ? ConfirmHook(question)
                                : QMessageBox::question(this, windowTitle(), question, QMessageBox::Ok | QMessageBox::Cancel) ==
                                      QMessageBox::Ok;
    if (!ok) return;
    ResetRangeNames();
    FillList();
    // The name field keeps its text through the reset, so Delete's state is looked up again.
    PEdit1Mod();
}

void TRangeDlg::Button5Click() {
    BuildRangeNames(FieldRangeOrEmpty(*PEdit3));
    FillList();
}

void TRangeDlg::Button7Click() {
    WriteRangeNameTable(FieldRangeOrEmpty(*PEdit4));
    // Cleared before the view is refreshed, so that an error code set while the table was written
    // does not stay behind.
    CalcError = 0;
    ToolHost().RefreshActiveView();
}

void TRangeDlg::PEdit2DblClick(TPEdit& field) {
    // An empty field starts from the selection saved at the last reload, a filled one from its own
    // range.
    const TRangeRec start = field.Text().empty() ? saved_ : FieldRangeOrEmpty(field);
    const int which = &field == PEdit3 ? 3 : &field == PEdit4 ? 4 : 2;
    PointField(*this, field, Prompt(which), start);
}

void TRangeDlg::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TRangeDlg::eventFilter(QObject* watched, QEvent* e) {
    if (watched == ListBox1 && e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Delete) {
        // Button2Click deletes the name standing in PEdit1, so the current row is first copied
        // there as if it had been clicked. The key is then consumed and does not reach the list.
        if (QTreeWidgetItem* item = ListBox1->currentItem()) ListBox1Click(ListBox1->indexOfTopLevelItem(item));
        Button2Click();
        return true;
    }
    return QDialog::eventFilter(watched, e);
}

TRangeDlg* RangeNamesDialog() {
    // The QPointer turns null when the dialog is deleted, so no dangling pointer is kept between
    // calls.
    static QPointer<TRangeDlg> dialog;
    return &KeptDialog(dialog, DialogHost().Owner());
}

} // namespace krv
