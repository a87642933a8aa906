/*
 * Answers the engine's requests with Qt, the platform layer and the macro interpreter. Messages
 * and beeps are passed straight on, while a tone, a break and the busy cursor also depend on what
 * is running or already set. MainHost hands out the single instance.
 */
#include "app/main_host.h"

#include <QApplication>
#include <QPrinter>
#include <sys/utsname.h>

#include "app/message_boxes.h"
#include "engine/host/error_box.h"
#include "graphs/print_engine.h"
#include "macros/macro_interpreter.h"
#include "platform/beep.h"
#include "platform/break_watch.h"
#include "platform/sound.h"

namespace krv {

void TMainHost::ErrorBox(const std::string& text) { ErrorMessageBox(text); }

void TMainHost::NoticeBox(const std::string& text) { NoticeMessageBox(text); }

void TMainHost::Beep(int kind) { MessageBeep(kind); }

void TMainHost::Tone(int frequency, int duration) {
    auto tone = ToneSource(frequency, duration);
    // Without a tone there is nothing to play or wait for.
    if (!tone) return;
    PlaySound(std::move(tone));
    WaitForSound([] { return MacroRunning != 0; });
}

void TMainHost::SetBusy(bool busy) {
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

bool TMainHost::BreakPressed() {
    if (!LookForBreak())
        return false;
    if (MacroRunning)
        MacroBreak();
    else
        MessageBeep(BeepDefault);
    return true;
}

void TMainHost::BreakWatchEnded() { ReleaseHeldInput(); }

void TMainHost::OsVersion(int& major, int& minor) {
    major = minor = 0;
    utsname u{};
    if (uname(&u) != 0)
        return;
    // The kernel's release, "6.1.0-13-amd64": its first two numbers.
    const char* p = u.release;
    auto number = [&p] {
        int n = 0;
        // The bound on n keeps a long run of digits from overflowing int.
        while (*p >= '0' && *p <= '9' && n < 100000)
            n = n * 10 + (*p++ - '0');
        return n;
    };
    major = number();
    if (*p == '.') {
        ++p;
        minor = number();
    }
}

int TMainHost::PrinterOrientation() {
    return CurrentPrinter().pageLayout().orientation() == QPageLayout::Landscape ? 1 : 0;
}

void TMainHost::SetPrinterOrientation(int orientation) {
    CurrentPrinter().setPageOrientation(orientation == 1 ? QPageLayout::Landscape : QPageLayout::Portrait);
}

TMainHost& MainHost() {
    // Built at the first call, then shared.
    static TMainHost host;
    return host;
}

} // namespace krv
