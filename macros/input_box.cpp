/*
 * Runs a one-line question box for macros: AskMacroInput makes the dialog on its stack, sets the
 * question, and reads Edit1 once exec has returned.
 */
#include "macros/input_box.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/dialog_buttons.h"
#include "engine/values/text_routines.h"
#include "platform/text.h"

namespace krv {

TLbinput::TLbinput(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setWindowTitle(QStringLiteral("Input?"));
    Prompt = new QLabel(this);
    // Otherwise Qt could take a question that looks like HTML for rich text.
    Prompt->setTextFormat(Qt::PlainText);
    Prompt->setWordWrap(true);
    Prompt->hide();
    Edit1 = new QLineEdit(this);
    Edit1->setMaxLength(MaxStrLen);
    Button1 = DialogButton(this, "&Ok", [this] { Button1Click(); });
    Button1->setDefault(true);
    Button1->setAutoDefault(true);
    auto* column = new QVBoxLayout(this);
    column->addWidget(Prompt);
    column->addWidget(Edit1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(Button1);
    column->addLayout(row);
    setMinimumWidth(260);
    Edit1->setFocus();
}

void TLbinput::SetPrompt(const std::string& prompt) {
    setWindowTitle(ToQString(prompt));
    Prompt->setText(ToQString(prompt));
    Prompt->setVisible(!prompt.empty());
}

std::string AskMacroInput(const std::string& prompt) {
    TLbinput box;
    box.SetPrompt(prompt);
    // The result is ignored: Button1Click closes without accepting, so it cannot tell Ok from Esc.
    box.exec();
    // setMaxLength counts UTF-16 units and this cut counts bytes, so an answer that grows in
    // conversion still fits.
    return FromQString(box.Edit1->text()).substr(0, size_t(MaxStrLen));
}

} // namespace krv
