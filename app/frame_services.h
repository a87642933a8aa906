#pragma once
// Services of the frame that commands and windows call without the main
// window's class (no effect while there is no main window).
#include <cstdint>
#include <string>

namespace krv {

void SetMode(const std::string& text, int attr);
void SetModeReady();
void SetModeWait();
// Nothing for total 0; done 0 hides the gauge.
void ShowProgress(int32_t done, int32_t total);
void PumpMessages();
void ShowBar(int kind, bool visible);

// While set, committing the edit line does nothing (the GOTO and MACRO
// prompts open while an entry may be typed).
extern bool SuppressEditExit;

} // namespace krv
