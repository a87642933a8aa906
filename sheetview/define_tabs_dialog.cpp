/*
 * Builds the dialog around one memo, which is the only store of the lines: SetLines fills it and
 * Lines reads it back. Each change of the text runs MemoChanged, which shows the line count in the
 * label. Cancelling does not restore the old text, so the caller must check the result of exec()
 * before using Lines.
 */
#include "sheetview/define_tabs_dialog.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "controls/dialog_buttons.h"
#include "controls/memo_field.h"
#include "platform/text.h"

namespace krv {

TTabdlg::TTabdlg(QWidget* owner) : QDialog(owner) {
    setWindowTitle(QStringLiteral("Define Tabs"));
    setFixedSize(163, 216);

    auto* bevel = new QFrame(this);
    bevel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    bevel->setGeometry(8, 8, 147, 22);
    Tabs = new QLabel(QStringLiteral("Tabs"), bevel);
    Tabs->setGeometry(6, 3, 135, 16);

    Memo1 = new TMemo(this);
    Memo1->setGeometry(8, 36, 147, 140);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setTabChangesFocus(true);
    Memo1->installEventFilter(this);

    OkButton = DialogButton(this, "&Ok", [this] { done(ResultOk); });
    OkButton->setGeometry(8, 184, 45, 24);
    ResetButton = DialogButton(this, "&Reset", [this] {
        Memo1->clear();
        // Called directly so that the label shows "Tabs:0" whether or not clearing raised
        // textChanged.
        MemoChanged();
    });
    ResetButton->setGeometry(59, 184, 45, 24);
    CancelButton = DialogButton(this, "&Cancel", [this] { done(ResultCancel); });
    CancelButton->setGeometry(110, 184, 45, 24);

    connect(Memo1, &QPlainTextEdit::textChanged, this, [this] { MemoChanged(); });
    Memo1->setFocus();
}

std::vector<std::string> TTabdlg::Lines() const {
    QStringList parts = Memo1->toPlainText().split(u'\n');
    // Drops one empty part at the end: "a\n" is one line, "a\n\n" is two, and an empty memo, which
    // splits into one empty part, is none.
    if (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    std::vector<std::string> lines;
    lines.reserve(size_t(parts.size()));
    for (const QString& p : parts)
        lines.push_back(FromQString(p));
    return lines;
}

void TTabdlg::SetLines(const std::vector<std::string>& lines) {
    QStringList parts;
    for (const std::string& l : lines)
        parts.append(ToQString(l));
    Memo1->setPlainText(parts.join(u'\n'));
}

void TTabdlg::MemoChanged() {
    Tabs->setText(QStringLiteral("Tabs:") + QString::number(Lines().size()));
}

bool TTabdlg::eventFilter(QObject* watched, QEvent* e) {
    // Escape in the memo must end with ResultCancel (2); QDialog's own handling would reject the
    // dialog with 0.
    if (watched == Memo1 && e->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
        done(ResultCancel);
        return true;
    }
    return QDialog::eventFilter(watched, e);
}

} // namespace krv
