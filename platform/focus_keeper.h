#pragma once
// A disabled window takes no keys: a press on one (the main window, while a
// dialog that disabled it is up) leaves the keyboard with the window that
// had it. Without a window manager the toolkit gives the X focus to any
// window pressed, and keys sent there would go nowhere.
namespace krv {

// Installs the watch on the running application.
void KeepKeysOffDisabledWindows();

} // namespace krv
