/*
 * Makes dialog buttons in three layers: DialogButton creates one and wires its press,
 * OkCancelButtons makes a pair with it, and AddOkCancelRow places such a pair in a layout. The
 * dialog is the parent of the pair and so deletes it.
 */
#include "controls/dialog_buttons.h"

#include <QBoxLayout>
#include <QDialog>
#include <QPushButton>

namespace krv {

QPushButton* DialogButton(QWidget* parent, const char* caption, std::function<void()> click) {
    auto* b = new QPushButton(QString::fromLatin1(caption), parent);
    // The button owns the moved-in click and calls it unchecked, so it must not be empty, and
    // whatever it refers to must live as long as the button.
    QObject::connect(b, &QPushButton::clicked, b, [click = std::move(click)] { click(); });
    return b;
}

std::pair<QPushButton*, QPushButton*> OkCancelButtons(QWidget& dialog, std::function<void()> ok,
                                                      std::function<void()> cancel) {
    QPushButton* okButton = DialogButton(&dialog, "&Ok", std::move(ok));
    okButton->setDefault(true);
    return {okButton, DialogButton(&dialog, "&Cancel", std::move(cancel))};
}

std::pair<QPushButton*, QPushButton*> AddOkCancelRow(QDialog& dialog, QBoxLayout& column, std::function<void()> ok) {
    const auto buttons = OkCancelButtons(dialog, std::move(ok), [&dialog] { dialog.reject(); });
    buttons.first->setObjectName(QStringLiteral("Button1"));
    buttons.second->setObjectName(QStringLiteral("Button2"));
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(buttons.first);
    row->addWidget(buttons.second);
    column.addLayout(row);
    return buttons;
}

} // namespace krv
