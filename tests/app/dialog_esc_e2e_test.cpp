// The real program on a virtual X display: Esc typed while an entry field of
// a dialog has the focus closes the dialog and the keys go back to the sheet,
// whichever dialog it was.
#include "tests/app/sheet_session.h"

namespace {

using namespace krv::test;

class DialogEscE2E : public SheetSession {
protected:
    // The dialog opened from the menu letters takes the keys; the keys
    // typed, then Esc, and the sheet has them back.
    void EscFrom(const char* letters, const char* title, const char* typed = "") {
        Menu(letters);
        EXPECT_TRUE(WaitForFocus(title)) << FocusedWindowName();
        EXPECT_EQ(FocusedWindowName(), title);
        Type(typed);
        Press(XK_Escape);
        EXPECT_TRUE(WaitForMainWindow()) << title << " / " << FocusedWindowName();
    }
};

TEST_F(DialogEscE2E, EscInARangeFieldClosesTheDialog) {
    StartProgram(QStringLiteral("krvesc"));
    if (IsSkipped() || HasFatalFailure())
        return;
    struct Case {
        const char* letters;
        const char* title;
    } cases[] = {
        {"rc", "Copy"},                 // the From field has the focus
        {"sc", "Set  Width or Height"}, // the Width field has the focus
    };
    for (const Case& c : cases)
        EscFrom(c.letters, c.title, "a1");
}

// After each dialog closes by Esc, a number typed goes into the sheet: the
// saved file holds them all, one under the other.
TEST_F(DialogEscE2E, TheSheetTakesTheKeysAfterEscOnAnyDialog) {
    StartProgram(QStringLiteral("krvescall"));
    if (IsSkipped() || HasFatalFailure())
        return;
    struct Case {
        const char* letters;
        const char* title;
    } cases[] = {
        {"df", "Data: FILL"},   {"ds", "Data: SORT"},       {"dq", "Data: QUESTION"},    {"db", "Data: BIN"},
        {"dp", "Data: PARSE"},  {"dg", "Data: GOAL"},       {"dr", "Data: REGRESS"},     {"dm", "Data: MULTIREGRESS"},
        {"dt", "Data: TABLE"},  {"do", "Data: FORM"},       {"aa", "ARRAY: Add"},             {"sgf", "General Format"},
        {"sgo", "General Option"}, {"ef", "Find & Replace"}, {"rf", "Properties"},       {"rn", "Range Name"},
        {"sa", "Audit Cell References"},
    };
    int typed = 0;
    for (const Case& c : cases) {
        EscFrom(c.letters, c.title);
        Type(std::to_string(++typed));
        Press(0xff54); // Down stores the entry
    }
    const auto cells = Numbers(SaveAs("afteresc"));
    for (int i = 1; i <= typed; ++i)
        EXPECT_EQ(cells.count({0, i - 1}) ? cells.at({0, i - 1}) : -1, i) << cases[i - 1].title;
}

// Sheet > General > Option: a click on the Size box opens its list (the
// caption beside it takes no clicks), Esc closes only the list, and the
// dialog goes on: "Show Zero Values" ticked off and on again, then Ok. The
// saved sheet shows its zeros.
TEST_F(DialogEscE2E, EscInTheOpenSizeListClosesOnlyTheList) {
    StartProgram(QStringLiteral("krvsizelist"));
    if (IsSkipped() || HasFatalFailure())
        return;
    Menu("sgo");
    ASSERT_TRUE(WaitForFocus("General Option")) << FocusedWindowName();
    ASSERT_EQ(FocusedWindowName(), "General Option");
    const QString id = WindowId(QStringLiteral("^General Option$"));
    ASSERT_FALSE(id.isEmpty());
    // The tick of "Show Zero Values", dark on the box's white.
    auto zerosTicked = [&] {
        const QImage box = GrabWindow(id, 10, 68, 10, 10);
        for (int y = 0; y < box.height(); ++y)
            for (int px = 0; px < box.width(); ++px)
                if (qGray(box.pixel(px, y)) < 80)
                    return true;
        return false;
    };
    ASSERT_TRUE(WaitUntil(zerosTicked)) << "zeros are not shown to begin with";
    PressWith(XK_Alt_L, 'z'); // zeros hidden, at once
    ASSERT_TRUE(WaitUntil([&] { return !zerosTicked(); })) << "Alt+Z ticked nothing off";
    // The part of the dialog under the list, as it shows with the list closed.
    auto dialog = [&] { return GrabWindow(id, 200, 32, 110, 130); };
    const QImage closed = dialog();
    ClickInWindow(id, 230, 19); // the box's left part, where the caption used to lie over it
    ASSERT_TRUE(WaitUntil([&] { return dialog() != closed; })) << "no list";
    Press(XK_Escape);
    // The program has drawn the dialog again where the list lay.
    ASSERT_TRUE(WaitUntil([&] { return dialog() == closed; })) << "the list stays";
    PressWith(XK_Alt_L, 'z'); // zeros shown again
    ASSERT_TRUE(WaitUntil(zerosTicked)) << "the keys went elsewhere after Esc closed the list";
    PressWith(XK_Alt_L, 'o');
    EXPECT_TRUE(WaitForMainWindow()) << FocusedWindowName();
    // The sheet's defaults travel in the hidden name "G!": its fourth byte
    // is 2 when zeros show, 1 when they are hidden.
    int flags = -1;
    for (const auto& [op, body] : Records(SaveAs("sizelist")))
        if (op == 0x0B && body.startsWith("G!") && body.size() > 3) flags = uint8_t(body[3]) & 3;
    EXPECT_EQ(flags, 2);
}

} // namespace
