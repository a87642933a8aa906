// Ctrl with any letter in a worksheet runs the macro named "\" and that
// letter, in the real program on a virtual X display: no Ctrl+letter is
// taken by the window around the sheet (Ctrl+W does not close it).
#include "tests/app/sheet_session.h"

namespace {

using namespace krv::test;

class CtrlLetterE2E : public SheetSession {
protected:
    // The macro of the n-th letter (0 for A), in column H with an empty cell
    // below it so that it ends there, sets B(n+1) to n+1 and saves, so the test
    // sees it has run before the next key.
    void PrepareHome() override {
        for (int n = 0; n < 26; ++n) {
            Label(7, 2 * n, "'{LET B" + std::to_string(n + 1) + "," + std::to_string(n + 1) + "}{FILESAVE}");
            Name(std::string("\\") + char('A' + n), 7, 2 * n, 7, 2 * n);
        }
        SheetSession::PrepareHome();
    }
};

TEST_F(CtrlLetterE2E, EveryCtrlLetterRunsItsMacroAndTheWindowStays) {
    StartProgram(QStringLiteral("krvctrlkeys"));
    if (HasFatalFailure() || IsSkipped()) return;
    // Z first: with nothing done yet its undo has nothing to take back.
    const std::string letters = "zwqabcdefghijklmnoprstuvxy";
    std::map<std::pair<int, int>, double> cells;
    for (size_t i = 0; i < letters.size(); ++i) {
        PressWithCtrl(static_cast<unsigned char>(letters[i]));
        cells = SavedNumbers(i + 1);
        Settle();
    }
    ASSERT_TRUE(WaitForFocus("KORVEL")) << "the keys went to: " << FocusedWindowName();
    for (char c : letters) {
        const int n = c - 'a';
        EXPECT_EQ(cells.count({1, n}) ? cells.at({1, n}) : -1, n + 1) << "Ctrl+" << char(c - 'a' + 'A');
    }
}

} // namespace
