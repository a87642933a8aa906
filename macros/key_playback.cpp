/*
 * Turns the macro's pending characters into key events for the platform's queue. FlushMacroKeys
 * passes PendingKeys to SendKeys, which waits briefly for earlier keys, has KeysToEvents build a
 * list and queues it through StartPlayback. That wait runs the event loop, so other program code
 * can run in the middle of SendKeys.
 */
#include "macros/key_playback.h"

#include <QCoreApplication>

#include "macros/macro_interpreter.h"
#include "macros/macro_keywords.h"
#include "platform/clock.h"
#include "platform/vkeys.h"

namespace krv {

bool SendKeysReady = true;

namespace {

// Both fit in the low byte, so PressKey reads them as keys without Shift.
constexpr int KeyScreenRight = 146;
constexpr int KeyScreenLeft = 147;
constexpr uint32_t PreviousPlaybackWait = 100;

// The key of a control character of the coded line; 0 none.
int ControlKey(uint8_t c) {
    switch (c) {
    case 2: return KeyScreenLeft;
    case 3: return VK_F1 + 8; // F9
    case 4: return VK_RIGHT;
    case 5: return VK_F1 + 1; // F2
    case 6: return VK_F1 + 4; // F5
    case 7: return VK_HOME;
    case 8: return VK_BACK;
    case 9: return KeyScreenRight;
    case 10: return VK_MENU;
    case 11: return VK_LEFT;
    case 13: return VK_RETURN;
    case 14: return VK_PRIOR;
    case 15: return VK_END;
    case 16: return VK_DOWN;
    case 17: return VK_NEXT;
    case 18: return VK_INSERT;
    case 19: return VK_DELETE;
    case 24: return VK_F1 + 3; // F4
    case 25: return VK_UP;
    case 26: return VK_F1 + 5; // F6
    case 27: return VK_ESCAPE;
    case 28: return VK_F1;
    case 29: return VK_F1 + 9; // F10
    default: return 0;
    }
}

void AddEvent(std::vector<TEventMsg>& list, int vk, bool down) {
    TEventMsg m;
    m.message = down ? (vk == VK_MENU ? WM_SYSKEYDOWN : WM_KEYDOWN) : WM_SYSKEYUP;
    // The key is the low byte with MapVirtualKey's result above it: key 13 and result 28 give 13 +
    // 256 * 28 = 7181.
    m.paramL = uint32_t(vk + 256 * MapVirtualKey(vk));
    m.paramH = 1;
    m.time = GetTickCount();
    list.push_back(m);
}

// keyValue: the virtual key in the low byte, bit 0 of the high byte Shift.
void PressKey(std::vector<TEventMsg>& list, int keyValue) {
    // 0x141 is key 0x41 with Shift: Shift down, key down, key up, Shift up. The other high bits
    // are dropped.
    const int vk = keyValue & 0xFF;
    const bool shift = (keyValue >> 8) & 1;
    if (shift) AddEvent(list, VK_SHIFT, true);
    AddEvent(list, vk, true);
    AddEvent(list, vk, false);
    if (shift) AddEvent(list, VK_SHIFT, false);
}

} // namespace

void KeysToEvents(const std::string& text, std::vector<TEventMsg>& list) {
    for (const char ch : text) {
        // Unsigned, because a character above 127 can be negative as char and would land in the
        // control branch below.
        const uint8_t c = uint8_t(ch);
        if (c == 0 || c == MacroCommandChar || c == 255) continue;
        if (c == '~') {
            PressKey(list, VK_RETURN);
        } else if (c < 32) {
            if (const int vk = ControlKey(c)) PressKey(list, vk);
        } else if (const int k = VkKeyScan(c); k >= 0) {
            PressKey(list, k);
        } else {
            // No key types it (a letter of another language): the character itself.
            TEventMsg m;
            m.message = WM_CHAR;
            m.paramL = c;
            m.time = GetTickCount();
            list.push_back(m);
        }
    }
}

bool SendKeys(const std::string& text) {
    if (text.empty() || !SendKeysReady) return false;
    // A call made from within processEvents below returns at once instead of queuing its keys
    // ahead of these.
    SendKeysReady = false;
    const uint32_t start = GetTickCount();
    while (KeyQueueBusy() && GetTickCount() - start < PreviousPlaybackWait) QCoreApplication::processEvents();
    std::vector<TEventMsg> list;
    // text may be PendingKeys itself: a MacroBreak during the wait empties it, and then nothing is
    // queued.
    KeysToEvents(text, list);
    if (!list.empty()) StartPlayback(list);
    SendKeysReady = true;
    return false;
}

void FlushMacroKeys() {
    SendKeys(PendingKeys);
    PendingKeys.clear();
}

// Keys still playing keep their place: the new ones follow them.
void StartPlayback(const std::vector<TEventMsg>& list) { QueueKeyEvents(list); }

// Reaches only events already queued; MacroBreak clears PendingKeys separately.
void StopPlayback() { ClearKeyQueue(); }

} // namespace krv
