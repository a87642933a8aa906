#pragma once
// Ctrl+Break while a long computation holds the interface thread. A look
// handles the messages that came meanwhile (the windows repaint) but holds
// back the user's input and the timers, so that nothing starts inside the
// computation; they go on, in the order they came, once it is over.
#include <cstdint>

namespace krv {

// Looks closer together than this (by the tick count) look at nothing.
constexpr uint32_t BreakLookInterval = 20;

// Whether Ctrl+Break came since the last look; it goes no further.
bool LookForBreak();
// The computation is over: what the looks held back is posted again.
void ReleaseHeldInput();
// True while a look handles the messages (not those of a modal loop opened
// meanwhile): the keystroke playback waits too.
bool LookingForBreak();

} // namespace krv
