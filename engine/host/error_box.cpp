/*
 * Cuts messages to MaxTextLen and passes them to the current host's boxes.
 */
#include "engine/host/error_box.h"

#include "engine/host/engine_host.h"
#include "engine/store/records.h"

namespace krv {

uint8_t MacroRunning = 0;

void ShowError(const std::string& msg) {
    const std::string text = "Error:" + msg.substr(0, MaxTextLen);
    Host().Beep(0);
    // Cleared before the modal box, which holds up this call.
    MacroRunning = 0;
    Host().ErrorBox(text);
}

void ShowNotice(const std::string& msg) { Host().NoticeBox(msg.substr(0, MaxTextLen)); }

} // namespace krv
