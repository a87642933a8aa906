/*
 * Plays queued key messages into Qt widgets and holds the US layout tables that tie characters to
 * virtual keys and those to scan codes. QueueKeyEvents appends messages and arms a zero-delay
 * one-shot timer; its callback DeliverOne takes one message off the front, and Deliver turns it
 * into a QKeyEvent and sends it synchronously. Held carries modifiers from one message to the
 * next, so a Shift press must be queued before the keys it changes and its release after them. The
 * state is file-wide and has no lock, so calls belong on the GUI thread.
 */
#include "platform/key_queue.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <deque>

#include "platform/break_watch.h"
#include "platform/text.h"
#include "platform/vkeys.h"

namespace krv {

namespace {

// The US layout's punctuation keys: unshifted and shifted character.
struct TSymbolKey {
    char plain;
    char shifted;
    int vk;
};
constexpr TSymbolKey SymbolKeys[] = {
    {';', ':', VK_OEM_1},   {'=', '+', VK_OEM_PLUS},   {',', '<', VK_OEM_COMMA}, {'-', '_', VK_OEM_MINUS},
    {'.', '>', VK_OEM_PERIOD}, {'/', '?', VK_OEM_2},  {'`', '~', VK_OEM_3},     {'[', '{', VK_OEM_4},
    {'\\', '|', VK_OEM_5},  {']', '}', VK_OEM_6},      {'\'', '"', VK_OEM_7},
};
// Indexed by digit, so '!' at index 1 belongs to the key '1' and ')' at index 0 to the key '0'.
constexpr char ShiftedDigits[] = ")!@#$%^&*(";

// Set-1 scan codes by virtual key (0: none).
constexpr uint8_t ScanOf(int vk) {
    constexpr const char* letters = "QWERTYUIOPASDFGHJKLZXCVBNM";
    // Runs parallel to letters: 'S' is at index 11 in both, giving 0x1F. The codes jump between
    // keyboard rows, so both arrays must keep the same order.
    constexpr uint8_t letterScans[] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1E, 0x1F, 0x20,
                                       0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32};
    for (int i = 0; i < 26; ++i)
        if (letters[i] == vk) return letterScans[i];
    // '9' gives 0x0A; '0' follows it on the keyboard, not '1', and so has its own case below.
    if (vk >= '1' && vk <= '9') return uint8_t(0x02 + vk - '1');
    if (vk >= VK_F1 && vk < VK_F1 + 10) return uint8_t(0x3B + vk - VK_F1);
    switch (vk) {
    case '0': return 0x0B;
    case VK_ESCAPE: return 0x01;
    case VK_OEM_MINUS: return 0x0C;
    case VK_OEM_PLUS: return 0x0D;
    case VK_BACK: return 0x0E;
    case VK_TAB: return 0x0F;
    case VK_OEM_4: return 0x1A;
    case VK_OEM_6: return 0x1B;
    case VK_RETURN: return 0x1C;
    case VK_CONTROL: return 0x1D;
    case VK_OEM_1: return 0x27;
    case VK_OEM_7: return 0x28;
    case VK_OEM_3: return 0x29;
    case VK_SHIFT: return 0x2A;
    case VK_OEM_5: return 0x2B;
    case VK_OEM_COMMA: return 0x33;
    case VK_OEM_PERIOD: return 0x34;
    case VK_OEM_2: return 0x35;
    case VK_MENU: return 0x38;
    case VK_SPACE: return 0x39;
    case VK_HOME: return 0x47;
    case VK_UP: return 0x48;
    case VK_PRIOR: return 0x49;
    case VK_LEFT: return 0x4B;
    case VK_RIGHT: return 0x4D;
    case VK_END: return 0x4F;
    case VK_DOWN: return 0x50;
    case VK_NEXT: return 0x51;
    case VK_INSERT: return 0x52;
    case VK_DELETE: return 0x53;
    default: return 0;
    }
}

// The printable character a key types with the shift state; 0 none.
char CharOfKey(int vk, bool shift) {
    // Inverts VkKeyScan by trying each printable character, so the two directions cannot disagree:
    // key '1' with Shift finds '!', without it '1'. Return, Tab and the like lie below 32 and give
    // 0, which leaves their text to ControlText.
    for (int c = 32; c < 127; ++c) {
        const int k = VkKeyScan(uint8_t(c));
        if ((k & 0xFF) == vk && ((k >> 8) & 1) == int(shift)) return char(c);
    }
    return 0;
}

// The text a control key carries in a key press.
QString ControlText(int vk) {
    switch (vk) {
    case VK_RETURN: return QStringLiteral("\r");
    case VK_ESCAPE: return QString(QChar(27));
    case VK_BACK: return QStringLiteral("\b");
    case VK_TAB: return QStringLiteral("\t");
    default: return QString();
    }
}

// Other keys give 0, which leaves Held unchanged both when it is or-ed in and when its complement
// is and-ed.
TShiftState ModifierBit(int vk) {
    switch (vk) {
    case VK_SHIFT: return ssShift;
    case VK_CONTROL: return ssCtrl;
    case VK_MENU: return ssAlt;
    default: return 0;
    }
}

Qt::KeyboardModifiers ToQtModifiers(TShiftState s) {
    Qt::KeyboardModifiers m;
    if (s & ssShift) m |= Qt::ShiftModifier;
    if (s & ssCtrl) m |= Qt::ControlModifier;
    if (s & ssAlt) m |= Qt::AltModifier;
    return m;
}

std::deque<TEventMsg> Queue;
bool Armed = false;
TShiftState Held = 0; // modifiers held down by played events
int Playing = 0;       // played events being handled (nested by modal loops)

// Who takes a key now: an open menu, else the focus widget (of the active
// window, which is the modal dialog while one is open).
QWidget* KeyTarget() {
    if (QWidget* w = QApplication::activePopupWidget()) return w;
    if (QWidget* w = QApplication::focusWidget()) return w;
    if (QWidget* w = QApplication::activeModalWidget()) return w;
    return QApplication::activeWindow();
}

void Deliver(const TEventMsg& m) {
    QWidget* target = KeyTarget();
    if (!target) return;
    // A bare character has no key to hold: it is sent as a press with no release, and Held stays
    // as it was.
    if (m.message == WM_CHAR) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, ToQtModifiers(Held),
                        ToQString(std::string(1, char(m.paramL & 0xFF))));
        QCoreApplication::sendEvent(target, &press);
        return;
    }
    const int vk = int(m.paramL & 0xFF);
    const bool down = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
    // Held changes before the event is built, so a Shift press already reports Shift and its
    // release no longer does.
    if (down)
        Held |= ModifierBit(vk);
    else
        Held &= ~ModifierBit(vk);
    const char ch = CharOfKey(vk, Held & ssShift);
    // Printable keys carry the Qt key of their character, as the keyboard gives them.
    const int qtKey = ch ? ((ch >= 'a' && ch <= 'z') ? ch - 'a' + 'A' : uint8_t(ch)) : QtKeyFromVirtualKey(vk);
    const QString text = !down ? QString() : ch ? QString(QLatin1Char(ch)) : ControlText(vk);
    QKeyEvent e(down ? QEvent::KeyPress : QEvent::KeyRelease, qtKey, ToQtModifiers(Held), text);
    QCoreApplication::sendEvent(target, &e);
}

void Arm();

void DeliverOne() {
    // The one-shot timer has fired, so the flag must drop first; otherwise Arm would return at
    // once and the queue would stall.
    Armed = false;
    // ClearKeyQueue leaves a pending timer running, so a turn can find nothing to do.
    if (Queue.empty()) return;
    // Inside a computation that looks for Ctrl+Break: after it.
    if (LookingForBreak()) {
        Arm();
        return;
    }
    // Copied and removed before delivery, because the handler may run a nested event loop that
    // delivers later messages, or may clear the queue.
    const TEventMsg m = Queue.front();
    Queue.pop_front();
    // The next turn is armed first: this key may open a modal loop.
    Arm();
    ++Playing;
    Deliver(m);
    --Playing;
}

void Arm() {
    // At most one timer is pending; a second would deliver two messages where one is due.
    if (Armed || Queue.empty()) return;
    Armed = true;
    QTimer::singleShot(0, qApp, &DeliverOne);
}

} // namespace

int VkKeyScan(uint8_t ch) {
    if (ch >= 'a' && ch <= 'z') return ch - 'a' + 'A';
    if (ch >= 'A' && ch <= 'Z') return 0x100 | ch;
    if (ch >= '0' && ch <= '9') return ch;
    for (int d = 0; d < 10; ++d)
        if (ShiftedDigits[d] == char(ch)) return 0x100 | ('0' + d);
    for (const TSymbolKey& k : SymbolKeys) {
        // The plain character is tested first and returns no shift bit: ';' gives VK_OEM_1, ':'
        // gives 0x100 | VK_OEM_1.
        if (k.plain == char(ch)) return k.vk;
        if (k.shifted == char(ch)) return 0x100 | k.vk;
    }
    switch (ch) {
    case ' ': return VK_SPACE;
    case '\r': return VK_RETURN;
    case '\t': return VK_TAB;
    case '\b': return VK_BACK;
    case 27: return VK_ESCAPE;
    default: return -1;
    }
}

int MapVirtualKey(int vk) { return ScanOf(vk); }

void QueueKeyEvents(const std::vector<TEventMsg>& events) {
    Queue.insert(Queue.end(), events.begin(), events.end());
    Arm();
}

void ClearKeyQueue() {
    Queue.clear();
    // The releases that would have cleared these modifiers are dropped with the queue. Playing is
    // left alone, since the handlers it counts are still on the stack.
    Held = 0;
}

// False already while the last message is being handled, as that one has left the queue;
// PlayingKeyEvent covers that time.
bool KeyQueueBusy() { return !Queue.empty(); }
bool PlayingKeyEvent() { return Playing > 0; }

} // namespace krv
