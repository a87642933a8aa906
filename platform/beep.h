#pragma once
// Beeps. Every beep is counted by kind, so tests can check the cues that the
// program gives instead of listening for them.

namespace krv {

// The kinds in use: move cues and the engine's refusals, clamped moves of
// the grid, refused keys.
constexpr int BeepDefault = 0;
constexpr int BeepClamp = 0xFFFF;
constexpr int BeepRefused = -1;

void MessageBeep(int kind);

int BeepCount();         // all kinds since the last reset
int BeepCount(int kind); // one kind
int LastBeepKind();      // BeepDefault when none yet
void ResetBeeps();

} // namespace krv
