/*
 * Each function looks at its hook first. When one is set, the hook gets the text as it came and no
 * Qt window opens; otherwise a modal box opens over Form1 and the call returns once it is
 * answered. The error and notice boxes share one hook, the two questions share the other.
 */
#include "app/message_boxes.h"

#include <QMessageBox>

#include "app/main_window.h"
#include "platform/text.h"

namespace krv {

std::function<void(const std::string& text)> ErrorBoxHook;
std::function<TSaveAnswer(const std::string& text)> ConfirmHook;

void ErrorMessageBox(const std::string& text) {
    if (ErrorBoxHook) {
        ErrorBoxHook(text);
        return;
    }
    QMessageBox::critical(Form1, QStringLiteral("KORVEL"), ToQString(text));
}

void NoticeMessageBox(const std::string& text) {
    if (ErrorBoxHook) {
        ErrorBoxHook(text);
        return;
    }
    QMessageBox::information(Form1, QStringLiteral("KORVEL"), ToQString(text));
}

TSaveAnswer ConfirmYesNoCancel(const std::string& text) {
    if (ConfirmHook)
        return ConfirmHook(text);
    const auto b = QMessageBox::question(Form1, QStringLiteral("Confirm"), ToQString(text),
                                         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    // Anything but Yes or No counts as Cancel. Esc ends here too, since Qt takes the Cancel button
    // for it.
    return b == QMessageBox::Yes ? TSaveAnswer::Yes : b == QMessageBox::No ? TSaveAnswer::No : TSaveAnswer::Cancel;
}

bool ConfirmOkCancel(const std::string& text) {
    // A hook that answers No gives false, just as Cancel does.
    if (ConfirmHook)
        return ConfirmHook(text) == TSaveAnswer::Yes;
    return QMessageBox::question(Form1, QStringLiteral("Confirm"), ToQString(text),
                                 QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok) == QMessageBox::Ok;
}

} // namespace krv
