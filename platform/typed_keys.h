#pragma once
// Keys typed ahead of the screen. The X server sends a key to the window that
// had its focus when the key was typed, and the toolkit drops keys that reach
// a window a dialog blocks; a user typing "/fa", a name and Enter blind
// expects each key to go where the keys before it have led, as on the
// platform the program was written for. So every key the window system
// reports waits in one queue and is handed on only once what the keys before
// it posted has run, to what holds the keyboard then: the open menu, the
// modal dialog, else the window that last asked for the keys.
class QWidget;

namespace krv {

// Installs the routing on the running application.
void RouteTypedKeys();

// The top-level widget that holds the keyboard now (an open popup menu, the
// modal dialog, the active window); null when the program has no window up.
QWidget* KeyboardWindow();

// The window takes the keyboard at once: keys typed after the one that
// showed it go to it, even before the window system gives it the focus.
void GiveKeysTo(QWidget* window);

} // namespace krv
