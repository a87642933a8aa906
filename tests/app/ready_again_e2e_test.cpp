// The real program on a virtual X display with no window manager, back in
// READY: typing over a block starts a new entry in the cursor cell, also
// once the graph window and its dialogs have closed; an entry ends with the
// last sheet; and Esc brings every state back to READY, with the mode panel
// and the menus as READY has them.
#include "tests/app/sheet_session.h"

namespace {

using namespace krv::test;

constexpr unsigned long XK_F2 = 0xffbf, XK_F12 = 0xffc9;
// The mode panel's face in READY (white on navy).
constexpr unsigned long ReadyNavy = 0x000080;

class ReadyAgainE2E : public SheetSession {
protected:
    // The graph window shown over the sheet (F12), a page of its popup
    // opened by the letter and closed by the key, and the graph window
    // closed by Esc.
    void ThroughGraphPage(char letter, const char* title, unsigned long modifier, unsigned long key) {
        Press(XK_F12);
        ASSERT_TRUE(WaitForGraphWindow()) << FocusedWindowName();
        const QString graph = QString::number(FocusedWindow());
        const auto [w, h] = WindowSize(graph);
        ASSERT_GT(w, 0);
        ClickInWindow(graph, w / 2, h / 2, "3");
        if (HasFatalFailure())
            return;
        Press(static_cast<unsigned char>(letter));
        ASSERT_TRUE(WaitForFocus(title)) << FocusedWindowName();
        if (modifier)
            PressWith(modifier, key);
        else
            Press(key);
        ASSERT_TRUE(WaitForGraphWindow()) << FocusedWindowName();
        Press(XK_Escape);
        ASSERT_TRUE(WaitForMainWindow()) << FocusedWindowName();
    }
    // Whether the mode panel, at the right end of the edit-line bar, shows
    // READY's colours.
    bool ModePanelShowsReady() {
        const int w = WindowSize(QString::number(frame)).first;
        const QImage panel = GrabWindow(QString::number(frame), w - 52, 54, 40, 12);
        // The rest is the caption's white.
        return !panel.isNull() && CountColour(panel, ReadyNavy) > panel.width() * panel.height() / 3;
    }
};

// ---------------------------------------------------------------- typing over a block

struct BlockCase {
    const char* name;
    int cursorCol; // the block E1..F3 is selected with the cursor at row 3 of this column
    // Between selecting and typing, the page of the graph window's popup
    // opened by this letter (none: 0), with that title, closed by the key.
    char page;
    const char* title;
    unsigned long modifier, key;
    const char* typed;
    const char* stored; // the cursor cell's label once Enter took the entry
};

void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.name; }

class TypingOverABlockE2E : public ReadyAgainE2E, public ::testing::WithParamInterface<BlockCase> {
protected:
    // E1..F3 hold a,1 / b,3 / c,2.
    void PrepareHome() override {
        const char* labels[] = {"'a", "'b", "'c"};
        const int numbers[] = {1, 3, 2};
        for (int row = 0; row < 3; ++row) {
            Label(4, row, labels[row]);
            Integer(5, row, numbers[row]);
        }
        SheetSession::PrepareHome();
    }
};

// The entry typed over E1..F3 is a new one in the cursor cell: the cell's
// old contents are not taken into it, as in READY on a single cell.
TEST_P(TypingOverABlockE2E, TheEntryTypedIsANewOneInTheCursorCell) {
    StartProgram(QStringLiteral("krvtypeblock"));
    if (IsSkipped() || HasFatalFailure())
        return;
    const BlockCase& c = GetParam();
    // From A1 to the corner of the block across from the cursor, then Shift
    // with the arrows over the block.
    const bool fromRight = c.cursorCol == 4;
    for (int i = 0; i < (fromRight ? 5 : 4); ++i)
        Press(XK_Right);
    PressWith(XK_Shift_L, fromRight ? XK_Left : XK_Right);
    PressWith(XK_Shift_L, XK_Down);
    PressWith(XK_Shift_L, XK_Down);
    ASSERT_TRUE(Settle());
    if (c.page)
        ThroughGraphPage(c.page, c.title, c.modifier, c.key);
    if (HasFatalFailure())
        return;
    Type(c.typed);
    Press(XK_Return);
    SavedSheet saved;
    Menu("fa");
    SaveUnder("typedover", saved);
    EXPECT_EQ(saved.Label(c.cursorCol, 2), c.stored);
    // The rest of the block is as it was.
    EXPECT_EQ(saved.Label(4, 0), "'a");
    EXPECT_EQ(saved.Number(5, 1), 3);
    if (c.cursorCol == 4)
        EXPECT_EQ(saved.Number(5, 2), 2);
    else
        EXPECT_EQ(saved.Label(4, 2), "'c");
}

INSTANTIATE_TEST_SUITE_P(
    Ways, TypingOverABlockE2E,
    ::testing::Values(
        BlockCase{"OverANumberAtOnce", 5, 0, "", 0, 0, "zz", "'zz"},
        BlockCase{"OverANumberAfterTheGraphTypePageAndEsc", 5, 'g', "Select Type", 0, XK_Escape, "zz", "'zz"},
        BlockCase{"OverALabelAfterTheHeadingsPageAndOk", 4, 'h', "Headings", XK_Alt_L, 'o', "total", "'total"}),
    [](const ::testing::TestParamInfo<BlockCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- the last sheet closed

// Window > Close All while the entry points: the entry goes with the last
// sheet, the program is READY, and a new sheet takes the next entry.
TEST_F(ReadyAgainE2E, AnEntryEndsWithTheLastSheet) {
    StartProgram(QStringLiteral("krvlastsheet"));
    if (IsSkipped() || HasFatalFailure())
        return;
    Type("1+");
    Press(XK_Right); // POINT
    Menu("wl");
    EXPECT_TRUE(WaitUntil([&] { return ModePanelShowsReady(); }, 5000)) << "the mode panel shows no READY";
    Menu("fn");
    Type("7");
    Press(XK_Return);
    SavedSheet saved;
    Menu("fa");
    SaveUnder("lastsheet", saved);
    EXPECT_EQ(saved.Number(0, 0), 7);
}

// ---------------------------------------------------------------- Esc back to READY

struct StateCase {
    const char* name;
    // From READY at A1 into the state: with the sheet protected by the lock
    // button and the cursor on B1 (no cell, so protected), the text typed,
    // then the key.
    bool protectedCell;
    const char* typed;
    unsigned long key;
    int depth; // the Escs that take it back to READY
};

void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }

class EscToReadyE2E : public ReadyAgainE2E, public ::testing::WithParamInterface<StateCase> {
protected:
    void PrepareHome() override {
        Integer(0, 0, 5);
        SheetSession::PrepareHome();
    }
};

// The state's Escs give READY back: its colours in the mode panel, the
// menus on (File > Save As opens), and the cell as it was.
TEST_P(EscToReadyE2E, EscBringsTheStateBackToReady) {
    StartProgram(QStringLiteral("krvesctoready"));
    if (IsSkipped() || HasFatalFailure())
        return;
    ASSERT_TRUE(ModePanelShowsReady()) << "no READY at start";
    const StateCase& c = GetParam();
    if (c.protectedCell) {
        ASSERT_TRUE(ClickQuickButton("Protect/Unprotect Sheet")) << "no lock button";
        Press(XK_Right);
    }
    Type(c.typed);
    if (c.key)
        Press(c.key);
    // Each Esc once the program has done what the key before asked.
    for (int i = 0; i < c.depth; ++i) {
        ASSERT_TRUE(Settle());
        Press(XK_Escape);
    }
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(WaitUntil([&] { return ModePanelShowsReady(); }, 5000)) << "the mode panel shows no READY";
    SavedSheet saved;
    Menu("fa");
    SaveUnder("backtoready", saved);
    EXPECT_EQ(saved.Number(0, 0), 5);
}

INSTANTIATE_TEST_SUITE_P(
    States, EscToReadyE2E,
    ::testing::Values(StateCase{"ATypedEntry", false, "abc", 0, 2}, StateCase{"F2OnANumber", false, "", XK_F2, 2},
                      StateCase{"Pointing", false, "+", XK_Right, 3}, StateCase{"TheGotoPrompt", false, "", XK_F5, 2},
                      StateCase{"F2OnAProtectedCell", true, "", XK_F2, 1}),
    [](const ::testing::TestParamInfo<StateCase>& info) { return std::string(info.param.name); });

} // namespace
