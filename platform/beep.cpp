/*
 * Counts each beep by kind before sounding it, so the counters also move where no application
 * object exists; ResetBeeps puts all of them back to their starting values.
 */
#include "platform/beep.h"

#include <QApplication>
#include <map>

namespace krv {

namespace {
std::map<int, int> Counts;
int Total = 0;
int Last = BeepDefault;
} // namespace

void MessageBeep(int kind) {
    ++Total;
    ++Counts[kind];
    Last = kind;
    if (qApp)
        QApplication::beep();
}

int BeepCount() { return Total; }

int BeepCount(int kind) {
    auto it = Counts.find(kind);
    return it == Counts.end() ? 0 : it->second;
}

int LastBeepKind() { return Last; }

void ResetBeeps() {
    Counts.clear();
    Total = 0;
    Last = BeepDefault;
}

} // namespace krv
