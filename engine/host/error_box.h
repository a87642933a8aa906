#pragma once
// The engine's error box: every refusal the user must read goes through it.
#include <cstdint>
#include <string>

namespace krv {

// Non-zero while a macro runs; clearing it stops the macro.
extern uint8_t MacroRunning;

// Beeps, stops a running macro and shows "Error:" and the message (cut to 240).
void ShowError(const std::string& msg);
// Shows the message as a notice: no beep, and a running macro goes on.
void ShowNotice(const std::string& msg);

} // namespace krv
