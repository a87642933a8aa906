#pragma once
// Keystroke playback: the keys of a macro become key-down and key-up events
// that the platform's key queue plays into the program, so that menus,
// dialogs, the edit line and the grid take them as typed keys.
#include <string>
#include <vector>

#include "platform/key_queue.h"

namespace krv {

// Guards SendKeys against re-entry.
extern bool SendKeysReady;

// Appends the events of every character of text to list.
void KeysToEvents(const std::string& text, std::vector<TEventMsg>& list);
// Plays text after whatever is still playing (given up to 100 ms to finish
// first); returns false.
bool SendKeys(const std::string& text);
// Plays the interpreter's pending keys and empties them.
void FlushMacroKeys();
void StartPlayback(const std::vector<TEventMsg>& list);
void StopPlayback();

} // namespace krv
