#pragma once
// What the frame's dialogs ask of the main window: its window, its recent
// files and its keys.
#include "dialogs/dialog_host.h"

namespace krv {

// The host installed by InitUnits.
TDialogHost& MainDialogHost();

} // namespace krv
