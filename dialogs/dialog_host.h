#pragma once
// What the frame's dialogs ask of the main window beyond the prompt, tool
// and sheet services: the window they belong to, the recent-file menu and
// the keys back once they close. The program installs its host with
// SetDialogHost; without one a silent host answers.
class QWidget;

namespace krv {

class TDialogHost {
public:
    virtual ~TDialogHost() = default;
    // The window the kept dialogs belong to; nullptr when there is none.
    virtual QWidget* Owner() { return nullptr; }
    // The File menu lists the recent files as the settings now say.
    virtual void UpdateRecentMenu() {}
    // The entry being typed takes the keys, or else the active pane.
    virtual void ReturnKeys() {}
};

TDialogHost& DialogHost();
// nullptr puts the silent host back.
void SetDialogHost(TDialogHost* host);

// From now on, whenever a window other than the main window closes and no
// other window takes the keys, they go back to the window that had them
// when it opened, or else to the main window (through the dialog host).
void ReturnFocusWhenDialogsClose(QWidget& mainWindow);

} // namespace krv
