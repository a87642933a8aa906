/*
 * Collects what to find and where, and hands it to the search functions as a TFindRequest built
 * afresh from the fields for each press. The search position lives outside the dialog in
 * SearchRange, SearchRow, SearchCol and NewSearch; the handlers here set NewSearch when the user
 * changes what is asked for, so that the next press does not continue the old search. The search
 * moves the cursor and redraws through two hooks that exist as long as the dialog does. Pointing
 * at a range hides the dialog and shows it again with the answer.
 */
#include "dialogs/find_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

#include "controls/labelled_entry.h"
#include "data/tool_host.h"
#include "dialogs/dialog_host.h"
#include "dialogkit/dialog_kit.h"
#include "engine/values/addresses.h"
#include "engine/store/cell_store.h"
#include "platform/text.h"
#include "sheetview/grid.h"
#include "sheetview/range_prompt.h"

namespace krv {

namespace {

// Turns null by itself when the dialog is destroyed with its parent, so FindDialogIfMade cannot
// hand out a dead pointer.
QPointer<TFind> Dialog;

QPushButton* Button(QWidget* parent, const char* caption, int y, std::function<void()> click) {
    QPushButton* b = DialogButton(parent, caption, std::move(click));
    b->setGeometry(258, y, 90, 26);
    return b;
}

} // namespace

TFind::TFind(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Find & Replace"));
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(356, 176);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setEditable(true);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->lineEdit()->setMaxLength(int(FindTextMax));
    ComboBox1->setGeometry(80, 8, 170, 22);
    auto* findLabel = new QLabel(QStringLiteral("&Find :"), this);
    findLabel->setGeometry(8, 10, 70, 18);
    findLabel->setBuddy(ComboBox1);
    Edit2 = new QLineEdit(this);
    Edit2->setMaxLength(int(FindTextMax));
    Edit2->setGeometry(80, 36, 170, 22);
    auto* replaceLabel = new QLabel(QStringLiteral("R&eplace :"), this);
    replaceLabel->setGeometry(8, 38, 70, 18);
    replaceLabel->setBuddy(Edit2);

    auto* scope = new QGroupBox(QStringLiteral("Scope:"), this);
    scope->setGeometry(8, 64, 242, 66);
    RbAll = new QRadioButton(QStringLiteral("&Global"), scope);
    RbAll->setGeometry(8, 18, 80, 18);
    RbAll->setChecked(true);
    RbSel = new QRadioButton(QStringLiteral("Ran&ge:"), scope);
    RbSel->setGeometry(8, 40, 70, 18);
    PEdit1 = new TPEdit(scope);
    PEdit1->SetMargin(0);
    PEdit1->SetButton(true);
    PEdit1->SetMaxlength(40);
    PEdit1->SetBounds(80, 38, 156, 22);
    PEdit1->OnDblClick = [this](TPEdit&) { PEdit1DblClick(); };
    auto* option = new QGroupBox(QStringLiteral("Option:"), this);
    option->setGeometry(8, 132, 242, 40);
    ChUp = new QCheckBox(QStringLiteral("Case &Insensitive"), option);
    ChUp->setGeometry(8, 16, 150, 18);

    Bt1 = Button(this, "Find &Next", 8, [this] { Bt1Click(); });
    Bt3 = Button(this, "&Replace", 40, [this] { Bt3Click(); });
    Bt4 = Button(this, "Replace &All", 72, [this] { Bt4Click(); });
    Bt2 = Button(this, "&Cancel", 140, [this] { hide(); });
    // Nothing can be searched for until there is a find text; ComboBox1Change turns these on and
    // off.
    for (QPushButton* b : {Bt1, Bt3, Bt4}) b->setEnabled(false);
    Bt1->setDefault(true);

    connect(ComboBox1, &QComboBox::editTextChanged, this, [this] { ComboBox1Change(); });
    // The box has the focus for its edit and hands it the keys itself, past
    // any filter on the edit.
    ComboBox1->installEventFilter(this);
    // textEdited and clicked report the user's own actions only, so filling the fields from code
    // does not restart the search.
    connect(Edit2, &QLineEdit::textEdited, this, [] { NewSearch = true; });
    connect(RbAll, &QRadioButton::clicked, this, [] { NewSearch = true; });
    connect(RbSel, &QRadioButton::clicked, this, [this] { RbSelClick(); });
    connect(ChUp, &QCheckBox::clicked, this, [] { NewSearch = true; });

    // The hooks capture nothing of the dialog, and the destructor clears them.
    FindGotoHook = [](int row, int col) { GotoCell(row, col); };
    FindRefreshHook = [] {
        ToolHost().RefreshActiveView();
    };
}

TFind::~TFind() {
    FindGotoHook = nullptr;
    FindRefreshHook = nullptr;
}

// CalcError is shared by the whole program, so it is cleared before the parse to see this result
// alone, and again afterwards so that a mistyped range leaves no error behind. A range that does
// not parse is cleared, not left half filled.
TFindRequest TFind::Request() const {
    TFindRequest q;
    q.find = FromQString(ComboBox1->currentText());
    q.replacement = FromQString(Edit2->text());
    q.caseInsensitive = ChUp->isChecked();
    q.rangeScope = RbSel->isChecked();
    if (q.rangeScope) {
        CalcError = 0;
        ParseRange(PEdit1->Text(), q.range);
        if (CalcError) ClearRange(q.range);
        CalcError = 0;
    }
    return q;
}

void TFind::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    FormActivate();
}

// Runs at every showing. While Reload is set, the selection becomes the search range and its top
// left cell the starting point; otherwise range and position stay, which is what lets a pointed
// range survive the hide and show in PEdit1DblClick. A single selected cell leaves the scope
// buttons as they are.
void TFind::FormActivate() {
    if (Reload) {
        const TRangeRec sel = GetGridSelection();
        SearchRange = sel;
        std::string text;
        RangeText(sel, text);
        PEdit1->SetText(text);
        if (IsMultiCell(sel)) RbSel->setChecked(true);
        // A selection can run upwards or to the left, so its first corner need not be the smaller
        // one.
        SearchRow = std::min(sel.row1, sel.row2);
        SearchCol = std::min(sel.col1, sel.col2);
        Reload = false;
    }
    UpdateReplace();
    ResetSearchOnMove(GetGridSelection());
    ComboBox1->setFocus();
}

// Replace needs a find text and either a search that is still to start or a current cell that
// matches; otherwise it would act on a cell that was not found.
void TFind::UpdateReplace() {
    const TFindRequest q = Request();
    Bt3->setEnabled(!q.find.empty() && (NewSearch || CurrentCellMatches(q.find, q.caseInsensitive)));
}

void TFind::Bt1Click() {
    FindNextHit(Request());
    UpdateReplace();
}

void TFind::Bt3Click() {
    ReplaceAndFindNext(Request());
    UpdateReplace();
}

void TFind::Bt4Click() {
    ReplaceAll(Request());
    // Stays off until ComboBox1Change sees another find text.
    Bt4->setEnabled(false);
    ToolHost().RefreshActiveView();
}

void TFind::ComboBox1Change() {
    NewSearch = true;
    const bool any = !ComboBox1->currentText().isEmpty();
    for (QPushButton* b : {Bt1, Bt3, Bt4}) b->setEnabled(any);
}

// Keeps the history with the latest text first and without duplicates. A text already in the list
// is taken out and put on top; a new one in a full list of 10 pushes out the entry at index 9
// before it goes in at 0. The comparison is case-sensitive, so "Tax" and "tax" are two entries.
void TFind::ComboBox1Exit() {
    const QString text = ComboBox1->currentText();
    if (text.isEmpty()) return;
    const int old = ComboBox1->findText(text);
    if (old == 0) return;
    if (old > 0) ComboBox1->removeItem(old);
    if (ComboBox1->count() >= HistoryMax) ComboBox1->removeItem(HistoryMax - 1);
    ComboBox1->insertItem(0, text);
    ComboBox1->setCurrentIndex(0);
}

void TFind::RbSelClick() {
    NewSearch = true;
    PEdit1->setFocus();
    SearchRange = Request().range;
}

// The dialog is application modal, so it has to be hidden before the user can point at cells. A
// range already typed is offered as the start, otherwise the selection.
void TFind::PEdit1DblClick() {
    TRangeRec start = GetGridSelection();
    if (!PEdit1->Text().empty()) {
        CalcError = 0;
        ParseRange(PEdit1->Text(), start);
        CalcError = 0;
    }
    RbSel->setChecked(true);
    NewSearch = true;
    hide();
    // Lets the hiding take effect on screen before the prompt starts.
    QCoreApplication::processEvents();
    PromptHost().EnableMainForm();
    PointPrompt("Specify Search Range", [this](const std::string& answer) {
        PEdit1->SetText(answer);
        // The range is read back through Request, so an answer that does not parse ends as a
        // cleared range.
        SearchRange = Request().range;
        show();
    }, start);
}

// Leaving the box files its text in the history. Enter moves on to the replacement and is
// swallowed here, as it would otherwise press the default button, Find Next.
bool TFind::eventFilter(QObject* watched, QEvent* e) {
    if (watched == ComboBox1) {
        if (e->type() == QEvent::FocusOut) ComboBox1Exit();
        if (e->type() == QEvent::KeyPress) {
            NewSearch = true;
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                Edit2->setFocus();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, e);
}

void TFind::closeEvent(QCloseEvent* e) {
    QDialog::closeEvent(e);
    PromptHost().EnableMainForm();
}

TFind* FindDialogIfMade() { return Dialog; }

void ShowFindDialog() {
    // Comes before the showing, because FormActivate already reads the search state.
    FindPrepare();
    ShowKeptDialog(Dialog, DialogHost().Owner());
}

} // namespace krv
