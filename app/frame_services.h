#pragma once
// What commands and windows use of the frame beside TCommandContext, none of
// it through the main window.

namespace krv {

void PumpMessages();

// While set, committing the edit line does nothing (the GOTO and MACRO
// prompts open while an entry may be typed).
extern bool SuppressEditExit;

} // namespace krv
