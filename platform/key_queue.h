#pragma once
// Keystroke playback: a queue of key events, delivered one per event-loop
// turn to whichever widget has the keyboard at that moment (an open menu,
// the focus widget of the active window or of a modal dialog), so that
// played keys go the same way as typed ones. Each delivery arms the next
// before it sends its event, so keys keep flowing into a modal dialog that
// an earlier key opened.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace krv {

constexpr uint32_t WM_KEYDOWN = 0x100;
constexpr uint32_t WM_KEYUP = 0x101;
constexpr uint32_t WM_CHAR = 0x102; // a character no key of the layout types
constexpr uint32_t WM_SYSKEYDOWN = 0x104;
constexpr uint32_t WM_SYSKEYUP = 0x105;

// One played event (20 bytes): paramL holds the virtual key in its low byte
// and the scan code in the next (WM_CHAR: the character).
struct TEventMsg {
    uint32_t message = 0;
    uint32_t paramL = 0;
    uint32_t paramH = 1;
    uint32_t time = 0;
    uint32_t window = 0;
};
static_assert(sizeof(TEventMsg) == 20);

// The key that types ch on the US layout: virtual key in the low byte, shift
// state in the high byte (bit 0 Shift); -1 when no key types it.
int VkKeyScan(uint8_t ch);
// The set-1 scan code of a virtual key; 0 when it has none.
int MapVirtualKey(int vk);

// Appends to the queue; delivery starts at the next event-loop turn.
void QueueKeyEvents(const std::vector<TEventMsg>& events);
// Drops every event not yet delivered (Ctrl+Break).
void ClearKeyQueue();
bool KeyQueueBusy();
// True while a played event is being handled: a macro's own key.
bool PlayingKeyEvent();

} // namespace krv
