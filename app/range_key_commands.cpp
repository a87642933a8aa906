// The timer that starts a Ctrl+letter macro once the key is up.
#include "app/main_window.h"
#include "platform/clock.h"

namespace krv {

void TForm1::StartMacroTimer(int row, int col) {
    PendingMacroRow = row;
    PendingMacroCol = col;
    PendingMacroTick = GetTickCount();
    MacroTimer.Start(25);
}

void TForm1::MacroTimerTick() {
    // Ctrl is up already (the macro is pending from its release); the key has its time.
    if (GetTickCount() - PendingMacroTick < 26) return;
    MacroTimer.Stop();
    RunMacroFrom(PendingMacroRow, PendingMacroCol);
}

} // namespace krv
