#pragma once
// Keyboard: the program works in Windows virtual-key codes and shift states.
// A Qt key press becomes a KeyDown (code, shift) followed, for keys that type
// a character, by a KeyPress (the Windows-1252 character); a release becomes a
// KeyUp. TCustomControl (platform/control.h) delivers them in that order.
#include <Qt>

class QKeyEvent;

namespace krv {

constexpr int VK_CANCEL = 3; // Ctrl+Break
constexpr int VK_BACK = 8;
constexpr int VK_TAB = 9;
constexpr int VK_CLEAR = 12;
constexpr int VK_RETURN = 13;
constexpr int VK_SHIFT = 16;
constexpr int VK_CONTROL = 17;
constexpr int VK_MENU = 18; // Alt
constexpr int VK_PAUSE = 19;
constexpr int VK_CAPITAL = 20;
constexpr int VK_ESCAPE = 27;
constexpr int VK_SPACE = 32;
constexpr int VK_PRIOR = 33; // PgUp
constexpr int VK_NEXT = 34;  // PgDn
constexpr int VK_END = 35;
constexpr int VK_HOME = 36;
constexpr int VK_LEFT = 37;
constexpr int VK_UP = 38;
constexpr int VK_RIGHT = 39;
constexpr int VK_DOWN = 40;
constexpr int VK_SNAPSHOT = 44;
constexpr int VK_INSERT = 45;
constexpr int VK_DELETE = 46;
// '0'..'9' and 'A'..'Z' are their own codes.
constexpr int VK_NUMPAD0 = 0x60; // .. VK_NUMPAD0 + 9
constexpr int VK_MULTIPLY = 0x6A;
constexpr int VK_ADD = 0x6B;
constexpr int VK_SUBTRACT = 0x6D;
constexpr int VK_DECIMAL = 0x6E;
constexpr int VK_DIVIDE = 0x6F;
constexpr int VK_F1 = 0x70; // .. VK_F1 + 23
constexpr int VK_NUMLOCK = 0x90;
constexpr int VK_SCROLL = 0x91;
constexpr int VK_OEM_1 = 0xBA;      // ; :
constexpr int VK_OEM_PLUS = 0xBB;   // = +
constexpr int VK_OEM_COMMA = 0xBC;  // , <
constexpr int VK_OEM_MINUS = 0xBD;  // - _
constexpr int VK_OEM_PERIOD = 0xBE; // . >
constexpr int VK_OEM_2 = 0xBF;      // / ?
constexpr int VK_OEM_3 = 0xC0;      // ` ~
constexpr int VK_OEM_4 = 0xDB;      // [ {
constexpr int VK_OEM_5 = 0xDC;      // \ |
constexpr int VK_OEM_6 = 0xDD;      // ] }
constexpr int VK_OEM_7 = 0xDE;      // ' "
// Qt key codes 0x80..0x9F (no keyboard sends them) pass through as the same
// virtual-key codes: keystroke playback uses them for its private keys.
constexpr int VK_PRIVATE_FIRST = 0x80;
constexpr int VK_PRIVATE_LAST = 0x9F;

// Shift state of keys and mouse events.
using TShiftState = unsigned;
constexpr TShiftState ssShift = 1;
constexpr TShiftState ssAlt = 2;
constexpr TShiftState ssCtrl = 4;
constexpr TShiftState ssLeft = 8;
constexpr TShiftState ssRight = 16;
constexpr TShiftState ssMiddle = 32;
constexpr TShiftState ssDouble = 64;
constexpr TShiftState ssKeys = ssShift | ssAlt | ssCtrl;

TShiftState ShiftFromQt(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons = Qt::NoButton);

struct TKeyStroke {
    int vk = 0;           // 0: no virtual key (a character only)
    TShiftState shift = 0;
    int ch = -1;          // the typed character 0..255, -1 none
};

// A press: the modifier key itself counts as held, as on Windows.
TKeyStroke TranslateKeyPress(const QKeyEvent& e);
// A release: no character; the released modifier no longer counts.
TKeyStroke TranslateKeyRelease(const QKeyEvent& e);
int VirtualKeyFromQt(int qtKey, Qt::KeyboardModifiers mods);
// The Qt key that gives a virtual key (for synthesised key events); 0 none.
int QtKeyFromVirtualKey(int vk);

// Lock keys are kept by the program: a KeyDown of Insert, Caps Lock, Num
// Lock or Scroll Lock toggles its state. Insert starts on.
bool KeyToggled(int vk);
void SetKeyToggled(int vk, bool on);
void NoteKeyDown(int vk);

} // namespace krv
