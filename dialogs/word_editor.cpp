/*
 * Edits a column of cells as plain text, one line a cell. FormActivate loads the selected rows on
 * each showing and keeps a copy in loaded_; EnteredLines later compares the memo with it to tell
 * untouched cells from new text. Ok first checks that every line can be stored, then writes the
 * lines downwards from the selection's first row, skipping cells that would not change.
 * RunWordEditor refuses to open the dialog on a protected sheet.
 */
#include "dialogs/word_editor.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextLayout>
#include <QVBoxLayout>
#include <algorithm>

#include "controls/dialog_buttons.h"
#include "controls/memo_field.h"
#include "data/tool_host.h"
#include "engine/formula/formula_printer.h"
#include "engine/host/error_box.h"
#include "engine/store/cell_store.h"
#include "engine/sheet/cell_entry.h"
#include "platform/beep.h"
#include "platform/text.h"
#include "sheetview/grid.h"

namespace krv {

namespace {

// A cell that does not exist reads as an empty string, the same as an empty line in the memo.
std::string ContentsAt(int row, int col) {
    std::string s;
    if (const PoolRef p = FindCell(row, col)) CellContentsText(p, s);
    return s;
}

// Checked by whole code points, so a character made of two UTF-16 units is tested once and not as
// two halves. Empty text passes.
bool StorableText(const QString& s) {
    for (char32_t c : s.toUcs4())
        if (CharToCp1252(c) < 0) return false;
    return true;
}

} // namespace

TWordDlg::TWordDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Word"));
    setSizeGripEnabled(true);
    resize(420, 280);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    Panel1 = new QWidget(this);
    Panel1->setAutoFillBackground(true);
    QPalette shadow = Panel1->palette();
    shadow.setColor(QPalette::Window, QColor(128, 128, 128));
    Panel1->setPalette(shadow);
    auto* bar = new QHBoxLayout(Panel1);
    bar->setContentsMargins(4, 3, 4, 3);
    SpeedButton1 = DialogButton(Panel1, "&Ok", [this] { SpeedButton1Click(); });
    SpeedButton2 = DialogButton(Panel1, "&Cancel", [this] { SpeedButton2Click(); });
    for (QPushButton* b : {SpeedButton1, SpeedButton2}) {
        b->setAutoDefault(false);
        // Without focus on the buttons, a click on them leaves the caret in the memo.
        b->setFocusPolicy(Qt::NoFocus);
        b->setFixedSize(72, 24);
        bar->addWidget(b);
    }
    bar->addStretch(1);
    column->addWidget(Panel1);
    Memo1 = new TMemo(this);
    Memo1->setFrameShape(QFrame::Box);
    Memo1->setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setPlainText(QStringLiteral("''"));
    column->addWidget(Memo1, 1);
}

void TWordDlg::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    FormActivate();
}

// Only the selection's first column is read, and its rows may come in either order. Each row gives
// one line, an empty one for an empty cell, so line i belongs to row first + i. A negative column
// loads nothing.
void TWordDlg::FormActivate() {
    SavedSelection = GetGridSelection();
    loaded_.clear();
    const int first = std::min(SavedSelection.row1, SavedSelection.row2);
    const int last = std::max(SavedSelection.row1, SavedSelection.row2);
    if (SavedSelection.col1 >= 0)
        for (int r = first; r <= last; ++r) loaded_.push_back(ContentsAt(r, SavedSelection.col1));
    QStringList lines;
    for (const std::string& s : loaded_) lines.push_back(ToQString(s));
    Memo1->setPlainText(lines.join(QChar('\n')));
    QTextCursor start = Memo1->textCursor();
    start.movePosition(QTextCursor::Start);
    Memo1->setTextCursor(start);
    Memo1->setFocus();
}

std::vector<QString> TWordDlg::EnteredLines() const {
    std::vector<QString> lines;
    for (QTextBlock b = Memo1->document()->begin(); b.isValid(); b = b.next()) {
        const QString text = b.text();
        const QTextLayout* layout = b.layout();
        // FromQString turns a character outside the code page into "?", so new text could look
        // equal to a loaded cell holding a real "?". The second test rules that out. The match is
        // against any loaded cell, so a line moved to another row still counts as loaded.
        const bool asLoaded = std::find(loaded_.begin(), loaded_.end(), FromQString(text)) != loaded_.end() &&
                              StorableText(text);
        if (asLoaded || !layout || layout->lineCount() <= 1) {
            lines.push_back(text);
            continue;
        }
        // A new paragraph the memo shows on three lines becomes three cells, so the result depends
        // on the window's width.
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            QString piece = text.mid(line.textStart(), line.textLength());
            // The blank the memo wrapped at ends no cell.
            if (i + 1 < layout->lineCount())
                while (piece.endsWith(QChar(' '))) piece.chop(1);
            lines.push_back(piece);
        }
    }
    return lines;
}

// All lines are checked before the first is entered, so a refusal changes no cell and leaves the
// dialog open for correction.
void TWordDlg::SpeedButton1Click() {
    const std::vector<QString> lines = EnteredLines();
    for (const QString& line : lines) {
        if (!StorableText(line)) {
            // Entering it would turn those characters into "?".
            ShowError("The text holds characters a cell cannot store");
            return;
        }
    }
    const int first = std::min(SavedSelection.row1, SavedSelection.row2);
    const int col = SavedSelection.col1;
    if (col >= 0) {
        // The lines set the count, not the selection: three lines for a selection of two rows also
        // fill the row below it, while rows left without a line keep their contents.
        for (size_t i = 0; i < lines.size(); ++i) {
            const int row = first + int(i);
            std::string text = FromQString(lines[i]).substr(0, WordLineMax);
            // A row the editor did not change keeps its cell as it is.
            if (IsCellAddrValid(row, col) && text == ContentsAt(row, col)) continue;
            // Cleared before each entry, so an error from one line does not carry over to the
            // next.
            CalcError = 0;
            PutCellText(text, row, col);
        }
        CalcError = 0;
    }
    accept();
    ToolHost().RefreshActiveView();
}

void TWordDlg::SpeedButton2Click() { reject(); }

// exec blocks until Ok or Cancel, so the dialog can live on the stack.
void RunWordEditor(QWidget* owner) {
    if (ActiveSettings.protection) {
        MessageBeep(0);
        return;
    }
    TWordDlg dialog(owner);
    dialog.exec();
}

} // namespace krv
