#pragma once
// The engine's host for the whole program: the worksheet windows' answers
// plus the message box, the beeps, the busy cursor and the system facts.
#include "sheetview/sheet_host.h"

namespace krv {

class TMainHost : public TSheetHost {
public:
    void ErrorBox(const std::string& text) override;
    void NoticeBox(const std::string& text) override;
    void Beep(int kind) override;
    // Plays the tone for duration milliseconds; the macro waits for it.
    void Tone(int frequency, int duration) override;
    void SetBusy(bool busy) override;
    void OsVersion(int& major, int& minor) override;
    // Ctrl+Break during a long evaluation does what it does anywhere: a
    // running macro stops too.
    bool BreakPressed() override;
    void BreakWatchEnded() override;
    // The printer every print command uses: the settings file keeps its orientation.
    int PrinterOrientation() override;
    void SetPrinterOrientation(int orientation) override;
};

// The host installed by InitUnits.
TMainHost& MainHost();

} // namespace krv
