/*
 * Fills a small dialog with function or macro names and puts the chosen one into an edit line.
 * PickIntoLine sets Mode and runs the shared window; showing it calls FormActivate, which rebuilds
 * the list for that mode and empties Pick. Typing moves the selection, and a click, double click
 * or Enter copies the selected entry to Pick through TakePick. Pick is the one result handed back,
 * and PickIntoLine reads it after exec returns.
 */
#include "app/function_list_window.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>

#include "app/main_window.h"
#include "dialogkit/dialog_kit.h"
#include "engine/functions/user_functions.h"
#include "engine/formula/function_catalogue.h"
#include "engine/values/text_routines.h"
#include "macros/macro_keywords.h"
#include "platform/beep.h"
#include "platform/text.h"

namespace krv {

namespace {

constexpr int SearchMax = 40;
constexpr size_t PickMax = 255;

void Cut(std::string& s) {
    if (s.size() > size_t(FuncEntryMax)) s.resize(size_t(FuncEntryMax));
}

} // namespace

// The length limit applies after each addition, so long names lose the end of their suffix. With 5
// arguments "SUM" becomes "SUM( var )(5)", 13 characters, while "AVERAGE" would need 17 and ends
// as "AVERAGE( var )(". An argNumber of 0 or less gives the bare name.
std::string FuncEntryText(std::string_view name, int argNumber) {
    std::string s(name.substr(0, size_t(FuncEntryMax)));
    if (argNumber == 5) {
        s += "( var )";
        Cut(s);
    }
    if (argNumber > 0) {
        std::string n;
        IntText(argNumber, n);
        s += "(" + n + ")";
        Cut(s);
    }
    return s;
}

void SortEntries(std::vector<std::string>& entries) {
    // std::string compares as unsigned bytes, a prefix first.
    std::sort(entries.begin(), entries.end());
}

std::vector<std::string> BuiltInEntries() {
    std::vector<std::string> entries = {"NOT(1)"};
    // OpClass less 10 is the argument number: class 11 gives "(1)" and class 15 the "( var )"
    // form. Unnamed slots are skipped. The size limit counts the NOT entry and acts before
    // sorting, so table order decides what a full list holds.
    for (int op = 31; op <= FuncNameCount && int(entries.size()) < FuncEntryListMax; ++op)
        if (FuncNames[size_t(op)].len > 0) entries.push_back(FuncEntryText(FuncNames[size_t(op)].str(), OpClass[size_t(op)] - 10));
    SortEntries(entries);
    return entries;
}

std::vector<std::string> UserFunctionEntries() {
    std::vector<std::string> entries;
    // UserFuncs is read from index 1 up to and including UserFuncCount.
    for (int i = 1; i <= int(UserFuncCount) && int(entries.size()) < FuncEntryListMax; ++i)
        entries.push_back(FuncEntryText(UserFuncs[size_t(i)].name.str(), UserFuncs[size_t(i)].argCount));
    SortEntries(entries);
    return entries;
}

TGetFun::TGetFun(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setWindowTitle(QStringLiteral("Function List"));
    resize(160, 240);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(2);
    Edit1 = new QLineEdit(this);
    Edit1->setMaxLength(SearchMax);
    column->addWidget(Edit1);
    ListBox1 = new QListWidget(this);
    ListBox1->setUniformItemSizes(true);
    ListBox1->setStyleSheet(QStringLiteral("QListWidget::item { height: 13px; }"));
    column->addWidget(ListBox1);
    // textChanged also fires for setText, so a click on an entry, which writes Pick into Edit1,
    // runs the search again.
    connect(Edit1, &QLineEdit::textChanged, this, [this] { Edit1Change(); });
    connect(ListBox1, &QListWidget::itemClicked, this, [this] { ListBox1Click(); });
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { ListBox1DblClick(); });
    Edit1->installEventFilter(this);
}

void TGetFun::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    FormActivate();
}

void TGetFun::FormActivate() {
    // Updates are held back while the list is refilled, to avoid repainting during the many
    // insertions.
    ListBox1->setUpdatesEnabled(false);
    ListBox1->clear();
    auto add = [this](const std::string& s) { ListBox1->addItem(ToQString(s)); };
    if (Mode == ModeFunctions) {
        setWindowTitle(QStringLiteral("Functions"));
        for (const std::string& s : BuiltInEntries()) add(s);
        add("--External--");
        for (const std::string& s : UserFunctionEntries()) add(s);
    } else if (Mode == ModeMacros) {
        setWindowTitle(QStringLiteral("Macros"));
        // The main words and the first alternative word.
        for (int i = 1; i <= MainKeywordCount + 1; ++i) add(std::string(MacroKeywords[size_t(i)].name));
    }
    // The window is reused, so without this the choice of the previous run would still be in Pick
    // if nothing is taken this time.
    Pick.clear();
    ListBox1->setUpdatesEnabled(true);
    Edit1->setFocus();
    Edit1->selectAll();
    // Called directly because the text kept from last time raises no textChanged, yet the refilled
    // list needs its selection set again. An empty text matches the first row.
    Edit1Change();
}

void TGetFun::Edit1Change() {
    // The typed text is put in upper case before the comparison, so "ab" finds "ABS(1)". If
    // nothing matches, the current row stays where it was.
    std::string typed = FromQString(Edit1->text()).substr(0, size_t(SearchMax));
    UpperStr(typed);
    for (int i = 0; i < ListBox1->count(); ++i) {
        if (FromQString(ListBox1->item(i)->text()).starts_with(typed)) {
            ListBox1->setCurrentRow(i);
            ListBox1->scrollToItem(ListBox1->item(i));
            return;
        }
    }
}

void TGetFun::TakePick() {
    const QListWidgetItem* item = ListBox1->currentItem();
    if (!item || !item->isSelected()) return;
    Pick = FromQString(item->text()).substr(0, PickMax);
    // The argument count is cut off but the parenthesis stays, so "ABS(1)" yields "ABS(" and the
    // user can go on with the argument. Entries without a parenthesis are taken whole.
    if (const size_t paren = Pick.find('('); paren != std::string::npos) Pick.resize(paren + 1);
}

void TGetFun::ListBox1Click() {
    TakePick();
    Edit1->setText(ToQString(Pick));
}

void TGetFun::ListBox1DblClick() { Accept(); }

void TGetFun::Accept() {
    TakePick();
    done(ResultOk);
}

void TGetFun::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        done(ResultCancel);
        return;
    }
    QDialog::keyPressEvent(e);
}

// Enter in the search field accepts the selected entry, and returning true stops the key from
// reaching the field or the dialog.
bool TGetFun::eventFilter(QObject* watched, QEvent* e) {
    if (watched == Edit1 && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

TGetFun& GetFun() {
    // A QPointer turns null when Qt deletes the window, so no dangling pointer is kept between
    // calls.
    static QPointer<TGetFun> window;
    return KeptDialog(window, Form1);
}

void PickIntoLine(QLineEdit* line, int mode, char lead) {
    if (!line || !line->hasFocus()) {
        MessageBeep(0);
        return;
    }
    const int caret = line->cursorPosition();
    TGetFun& list = GetFun();
    list.Mode = mode;
    list.exec();
    std::string text = FromQString(line->text());
    const size_t at = std::min(size_t(caret), text.size());
    std::string insert;
    // With lead '@', a line "5+" and the caret at its end becomes "5+@ABS("; a line "5+@" gives
    // the same text, as the lead is already there.
    if (at == 0 || text[at - 1] != lead) insert += lead;
    insert += list.Pick;
    text.insert(at, insert);
    line->setText(ToQString(text));
    line->setCursorPosition(int(at + insert.size()));
    line->setFocus();
}

} // namespace krv
