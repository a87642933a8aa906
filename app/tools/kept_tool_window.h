#pragma once
// A tool window made on first use and kept for the run: each call reloads it
// from the sheet and brings it to the front.
#include <QPointer>
#include <QWidget>

namespace krv {

template <class Dlg>
void ShowKeptToolWindow(QPointer<Dlg>& dialog, QWidget* owner) {
    if (!dialog) dialog = new Dlg(owner);
    dialog->Reload = true;
    if (dialog->isVisible()) dialog->FormActivate();
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

} // namespace krv
