/*
 * Turns Qt key events into Windows virtual-key codes, shift states and characters, and keeps the
 * on/off state of the lock keys. Both translators find the code through VirtualKeyOf and
 * VirtualKeyFromQt, which try the ranges that can be computed before they search kKeys; a press
 * then also gets its character. QtKeyFromVirtualKey searches the same table the other way. The
 * toggle table is shared by all callers and fills itself on first use, so no set-up call is
 * needed.
 */
#include "platform/vkeys.h"

#include <QKeyEvent>

#include "platform/text.h"

namespace krv {

namespace {

// The first match in the table wins in both directions, so order matters where several Qt keys
// share a code: VK_RETURN turns back into Key_Return, not Key_Enter, and VK_OEM_1 into
// Key_Semicolon. Put the unshifted key first.
struct KeyPair {
    int qt;
    int vk;
};

// Keys whose code does not follow from their character.
constexpr KeyPair kKeys[] = {
    {Qt::Key_Backspace, VK_BACK}, {Qt::Key_Tab, VK_TAB},         {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Clear, VK_CLEAR},    {Qt::Key_Return, VK_RETURN},   {Qt::Key_Enter, VK_RETURN},
    {Qt::Key_Shift, VK_SHIFT},    {Qt::Key_Control, VK_CONTROL}, {Qt::Key_Alt, VK_MENU},
    {Qt::Key_Pause, VK_PAUSE},    {Qt::Key_CapsLock, VK_CAPITAL}, {Qt::Key_Escape, VK_ESCAPE},
    {Qt::Key_Space, VK_SPACE},    {Qt::Key_PageUp, VK_PRIOR},    {Qt::Key_PageDown, VK_NEXT},
    {Qt::Key_End, VK_END},        {Qt::Key_Home, VK_HOME},       {Qt::Key_Left, VK_LEFT},
    {Qt::Key_Up, VK_UP},          {Qt::Key_Right, VK_RIGHT},     {Qt::Key_Down, VK_DOWN},
    {Qt::Key_Print, VK_SNAPSHOT}, {Qt::Key_Insert, VK_INSERT},   {Qt::Key_Delete, VK_DELETE},
    {Qt::Key_NumLock, VK_NUMLOCK}, {Qt::Key_ScrollLock, VK_SCROLL}, {Qt::Key_Cancel, VK_CANCEL},
    // US layout: a shifted symbol keeps the code of its key.
    {Qt::Key_Semicolon, VK_OEM_1}, {Qt::Key_Colon, VK_OEM_1},     {Qt::Key_Equal, VK_OEM_PLUS},
    {Qt::Key_Plus, VK_OEM_PLUS},   {Qt::Key_Comma, VK_OEM_COMMA}, {Qt::Key_Less, VK_OEM_COMMA},
    {Qt::Key_Minus, VK_OEM_MINUS}, {Qt::Key_Underscore, VK_OEM_MINUS}, {Qt::Key_Period, VK_OEM_PERIOD},
    {Qt::Key_Greater, VK_OEM_PERIOD}, {Qt::Key_Slash, VK_OEM_2},  {Qt::Key_Question, VK_OEM_2},
    {Qt::Key_QuoteLeft, VK_OEM_3}, {Qt::Key_AsciiTilde, VK_OEM_3}, {Qt::Key_BracketLeft, VK_OEM_4},
    {Qt::Key_BraceLeft, VK_OEM_4}, {Qt::Key_Backslash, VK_OEM_5}, {Qt::Key_Bar, VK_OEM_5},
    {Qt::Key_BracketRight, VK_OEM_6}, {Qt::Key_BraceRight, VK_OEM_6}, {Qt::Key_Apostrophe, VK_OEM_7},
    {Qt::Key_QuoteDbl, VK_OEM_7},  {Qt::Key_Exclam, '1'},         {Qt::Key_At, '2'},
    {Qt::Key_NumberSign, '3'},     {Qt::Key_Dollar, '4'},         {Qt::Key_Percent, '5'},
    {Qt::Key_AsciiCircum, '6'},    {Qt::Key_Ampersand, '7'},      {Qt::Key_Asterisk, '8'},
    {Qt::Key_ParenLeft, '9'},      {Qt::Key_ParenRight, '0'},
};

// X sends Ctrl+Pause as the keysym Break, for which Qt has no key of its own.
constexpr quint32 XkBreak = 0xff6b;

// The native keysym is looked at only when Qt has no key for the event, so a key Qt does know
// keeps its ordinary translation.
int VirtualKeyOf(const QKeyEvent& e) {
    if ((e.key() == 0 || e.key() == Qt::Key_unknown) && e.nativeVirtualKey() == XkBreak)
        return VK_CANCEL;
    return VirtualKeyFromQt(e.key(), e.modifiers());
}

bool Toggles[256] = {};
bool TogglesReady = false;

// Runs before every read and every write. Without it in SetKeyToggled, a first call that turns
// Insert off would be undone by the next read.
void InitToggles() {
    if (!TogglesReady) {
        TogglesReady = true;
        Toggles[VK_INSERT] = true;
    }
}

// The bit a modifier key stands for, 0 for other keys. A press adds it and a release removes it:
// Shift alone gives ssShift going down and 0 coming up, whatever Qt reports for the key itself.
TShiftState ModifierOf(int vk) {
    switch (vk) {
    case VK_SHIFT: return ssShift;
    case VK_CONTROL: return ssCtrl;
    case VK_MENU: return ssAlt;
    default: return 0;
    }
}

} // namespace

TShiftState ShiftFromQt(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons) {
    TShiftState s = 0;
    if (mods & Qt::ShiftModifier) s |= ssShift;
    if (mods & Qt::AltModifier) s |= ssAlt;
    if (mods & Qt::ControlModifier) s |= ssCtrl;
    if (buttons & Qt::LeftButton) s |= ssLeft;
    if (buttons & Qt::RightButton) s |= ssRight;
    if (buttons & Qt::MiddleButton) s |= ssMiddle;
    return s;
}

int VirtualKeyFromQt(int key, Qt::KeyboardModifiers mods) {
    // Must come before the general tests, which would give the main keyboard's codes: Key_5 is
    // VK_NUMPAD0 + 5 with the keypad modifier and '5' without. Keypad Home, Enter and the like
    // fall through to the table.
    if (mods & Qt::KeypadModifier) {
        if (key >= Qt::Key_0 && key <= Qt::Key_9)
            return VK_NUMPAD0 + (key - Qt::Key_0);
        switch (key) {
        case Qt::Key_Asterisk: return VK_MULTIPLY;
        case Qt::Key_Plus: return VK_ADD;
        case Qt::Key_Minus: return VK_SUBTRACT;
        case Qt::Key_Period: case Qt::Key_Comma: return VK_DECIMAL;
        case Qt::Key_Slash: return VK_DIVIDE;
        default: break;
        }
    }
    if (key == Qt::Key_Pause && (mods & Qt::ControlModifier))
        return VK_CANCEL;
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return 'A' + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return '0' + (key - Qt::Key_0);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return VK_F1 + (key - Qt::Key_F1);
    if (key >= VK_PRIVATE_FIRST && key <= VK_PRIVATE_LAST)
        return key;
    for (const auto& p : kKeys)
        if (p.qt == key)
            return p.vk;
    return 0;
}

int QtKeyFromVirtualKey(int vk) {
    if (vk >= 'A' && vk <= 'Z')
        return Qt::Key_A + (vk - 'A');
    if (vk >= '0' && vk <= '9')
        return Qt::Key_0 + (vk - '0');
    if (vk >= VK_F1 && vk < VK_F1 + 24)
        return Qt::Key_F1 + (vk - VK_F1);
    // The keypad modifier is lost here: VK_NUMPAD0 + 5 gives plain Key_5, which translates back to
    // the same code only if the event also carries Qt::KeypadModifier.
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9)
        return Qt::Key_0 + (vk - VK_NUMPAD0);
    if (vk >= VK_PRIVATE_FIRST && vk <= VK_PRIVATE_LAST)
        return vk;
    for (const auto& p : kKeys)
        if (p.vk == vk)
            return p.qt;
    return 0;
}

TKeyStroke TranslateKeyPress(const QKeyEvent& e) {
    TKeyStroke k;
    k.vk = VirtualKeyOf(e);
    k.shift = ShiftFromQt(e.modifiers()) | ModifierOf(k.vk);
    if (k.vk == VK_TAB && e.key() == Qt::Key_Backtab)
        k.shift |= ssShift;
    const bool ctrl = (k.shift & ssCtrl) != 0;
    const bool alt = (k.shift & ssAlt) != 0;
    if (alt && !ctrl)
        return k; // Alt+key types no character (a menu accelerator)
    // These characters are fixed by the key, not by the event's text, and are settled before the
    // Ctrl rule below, which would leave them without one: Ctrl+Enter types 10, Ctrl+Tab nothing.
    switch (k.vk) {
    case VK_BACK: k.ch = 8; return k;
    case VK_TAB: k.ch = ctrl ? -1 : 9; return k;
    case VK_RETURN: k.ch = ctrl ? 10 : 13; return k;
    case VK_ESCAPE: k.ch = 27; return k;
    case VK_CANCEL: k.ch = 3; return k;
    default: break;
    }
    // Ctrl with a letter types a control character, Ctrl+C giving 'C' - 'A' + 1 = 3; with other
    // keys it types nothing. Ctrl and Alt together go on to the text, since AltGr layouts report
    // their symbols that way.
    if (ctrl && !alt) {
        if (k.vk >= 'A' && k.vk <= 'Z')
            k.ch = k.vk - 'A' + 1;
        return k;
    }
    QString t = e.text();
    if (!t.isEmpty() && !(k.vk >= VK_PRIVATE_FIRST && k.vk <= VK_PRIVATE_LAST)) {
        // Only the first code point counts, and UCS-4 keeps a surrogate pair whole. Control
        // characters and 127 (the text of Delete) are dropped, so ch stays -1.
        char32_t c = t.toUcs4().value(0);
        if (c >= 32 && c != 127)
            k.ch = CharToCp1252(c);
    }
    return k;
}

TKeyStroke TranslateKeyRelease(const QKeyEvent& e) {
    TKeyStroke k;
    k.vk = VirtualKeyOf(e);
    k.shift = ShiftFromQt(e.modifiers()) & ~ModifierOf(k.vk);
    return k;
}

bool KeyToggled(int vk) {
    InitToggles();
    return vk >= 0 && vk < 256 && Toggles[vk];
}

void SetKeyToggled(int vk, bool on) {
    InitToggles();
    if (vk >= 0 && vk < 256)
        Toggles[vk] = on;
}

// Flips once per call, so call it once for each KeyDown. The first Insert turns the state from on
// to off.
void NoteKeyDown(int vk) {
    if (vk == VK_INSERT || vk == VK_CAPITAL || vk == VK_NUMLOCK || vk == VK_SCROLL)
        SetKeyToggled(vk, !KeyToggled(vk));
}

} // namespace krv
