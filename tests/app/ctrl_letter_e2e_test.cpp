// Ctrl with any letter in a worksheet runs the macro named "\" and that
// letter, in the real program on a virtual X display: no Ctrl+letter is
// taken by the window around the sheet (Ctrl+W does not close it).
#include "tests/app/sheet_session.h"

namespace {

using namespace krv::test;

class CtrlLetterE2E : public SheetSession {
protected:
    // The macro of the letter at column H, row n (0 for A), sets B(n+1) to n+1.
    void PrepareHome() override {
        for (int n = 0; n < 26; ++n) {
            Label(7, n, "'{LET B" + std::to_string(n + 1) + "," + std::to_string(n + 1) + "}");
            Name(std::string("\\") + char('A' + n), 7, n, 7, n);
        }
        SheetSession::PrepareHome();
    }
};

TEST_F(CtrlLetterE2E, EveryCtrlLetterRunsItsMacroAndTheWindowStays) {
    StartProgram(QStringLiteral("krvctrlkeys"));
    if (HasFatalFailure() || IsSkipped()) return;
    // Z first: with nothing done yet its undo has nothing to take back.
    const std::string letters = "zwqabcdefghijklmnoprstuvxy";
    for (char c : letters) PressWithCtrl(static_cast<unsigned char>(c));
    ASSERT_TRUE(WaitForFocus("KORVEL")) << "the keys went to: " << FocusedWindowName();
    Type("/fs");
    const auto cells = SavedNumbers(26);
    for (char c : letters) {
        const int n = c - 'a';
        EXPECT_EQ(cells.count({1, n}) ? cells.at({1, n}) : -1, n + 1) << "Ctrl+" << char(c - 'a' + 'A');
    }
}

} // namespace
