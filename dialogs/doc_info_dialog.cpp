/*
 * Lets the user view and edit the title and comments held in ActiveSettings, with the last reviser
 * and the creation moment as plain labels. Each showing refills the fields from the settings, so
 * edits not confirmed with Ok are gone the next time. Ok writes both fields back, marks the
 * settings modified and has the active sheet store them. Two free functions convert between the
 * memo's lines and the stored string, and they must stay mirror images of each other.
 */
#include "dialogs/doc_info_dialog.h"

#include <QDate>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>
#include <tuple>

#include "controls/memo_field.h"
#include "dialogkit/dialog_kit.h"
#include "engine/store/cell_store.h"
#include "engine/values/date_time.h"
#include "platform/text.h"
#include "sheetview/worksheet_window.h"

namespace krv {

// Walks the lines from last to first, so {"a", "b"} becomes "b\ra\r". The cut at DocCommentsMax
// takes text off the end of the string, which means that an overlong comment loses its first typed
// lines, not its last.
std::string CommentsFromLines(const std::vector<std::string>& lines) {
    std::string s;
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
        s += *it + '\r';
    return s.substr(0, DocCommentsMax);
}

// Undoes CommentsFromLines: "b\ra\r" gives {"a", "b"}. A last piece without a carriage return, as
// the length cut can leave, still counts as a line. An empty string gives no lines.
std::vector<std::string> LinesFromComments(const std::string& comments) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < comments.size()) {
        const size_t cr = comments.find('\r', start);
        const size_t end = cr == std::string::npos ? comments.size() : cr;
        // Each piece goes on top, so the first typed line ends up first.
        lines.insert(lines.begin(), comments.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

TDocinfo::TDocinfo(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("Docinfo"));
    setWindowTitle(QStringLiteral("Document Info"));
    setModal(true);
    auto* column = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMaxLength(DocTitleMax);
    Memo1 = new TMemo(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setFixedHeight(90);
    RevisedBy = new QLabel(this);
    RevisedBy->setObjectName(QStringLiteral("RevisedBy"));
    Created = new QLabel(this);
    Created->setObjectName(QStringLiteral("Created"));
    auto* titleLabel = new QLabel(QStringLiteral("&Title:"), this);
    titleLabel->setBuddy(Edit1);
    auto* memoLabel = new QLabel(QStringLiteral("Co&mments:"), this);
    memoLabel->setBuddy(Memo1);
    form->addRow(titleLabel, Edit1);
    form->addRow(memoLabel, Memo1);
    form->addRow(QStringLiteral("Revised By:"), RevisedBy);
    form->addRow(QStringLiteral("Created:"), Created);
    column->addLayout(form);
    std::tie(Button1, Button2) = AddOkCancelRow(*this, *column, [this] { Button1Click(); });
    resize(380, 260);
}

void TDocinfo::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    const std::string revised = ActiveSettings.revisedBy.str();
    RevisedBy->setText(revised.empty() ? QStringLiteral("N/A") : ToQString(revised));
    Edit1->setText(ToQString(ActiveSettings.title.str()));
    QStringList lines;
    for (const std::string& l : LinesFromComments(ActiveSettings.comments.str()))
        lines << ToQString(l);
    Memo1->setPlainText(lines.join(QLatin1Char('\n')));
    Memo1->moveCursor(QTextCursor::Start);
    // A time of -1 marks a document without a creation moment, and the date is then not looked at.
    if (ActiveSettings.createdTime == -1) {
        Created->setText(QStringLiteral("N/A"));
        return;
    }
    int y = 0, m = 0, d = 0, hh = 0, mm = 0, ss = 0;
    SerialToDate(y, m, d, ActiveSettings.createdDate);
    SplitTime(ActiveSettings.createdTime, hh, mm, ss);
    const QLocale locale = QLocale::system();
    Created->setText(locale.toString(QDate(y, m, d), QLocale::ShortFormat) + QStringLiteral(" , ") +
                     locale.toString(QTime(hh, mm, ss), QLocale::ShortFormat));
}

void TDocinfo::Button1Click() {
    accept();
    // The length is limited again after conversion, because the field counts QString units while
    // the setting counts chars.
    ActiveSettings.title.set(FromQString(Edit1->text()).substr(0, DocTitleMax));
    std::vector<std::string> lines;
    // An empty text document still has one block, so without this test an empty memo would be
    // stored as a lone carriage return.
    if (!Memo1->toPlainText().isEmpty())
        for (QTextBlock b = Memo1->document()->begin(); b.isValid(); b = b.next())
            lines.push_back(FromQString(b.text()));
    ActiveSettings.comments.set(CommentsFromLines(lines));
    ActiveSettings.modified = 1;
    if (TForm2* f = ActiveSheet()) {
        f->SetModified();
        f->StoreSettings();
    }
}

} // namespace krv
