#pragma once
// Keys typed ahead of the screen. The X server sends a key to the window that
// had its focus when the key was typed, and the toolkit drops keys that reach
// a window a dialog blocks; a user typing "/fa", a name and Enter blind
// expects each key to go where the keys before it have led, as on the
// platform the program was written for. So the keys the window system
// reports are taken one at a time, each once what the keys before it set
// going has run, and go to what holds the keyboard then: the open menu, the
// modal dialog, or the window the program last gave the keys to, once that
// window has them.
class QWidget;

namespace krv {

// Installs the routing on the running application.
void RouteTypedKeys();

// Asks the window system to give the window the keys: keys typed after the
// one that showed it go to it, even those the window system sent elsewhere
// before it moved the focus.
void GiveKeysTo(QWidget* window);

} // namespace krv
