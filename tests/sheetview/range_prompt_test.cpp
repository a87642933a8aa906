// The range prompt: opening on a starting range, accepting, cancelling, and
// the selection put back afterwards.
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/prompt_line.h"
#include "engine/store/cell_store.h"
#include "platform/beep.h"
#include "sheetview/grid.h"
#include "sheetview/range_prompt.h"

namespace krv {
namespace {

// Columns come first and all four numbers count from zero, so Range(1, 1, 3, 3) is B2..D4 and
// Range(4, 9, 5, 11) is E10..F12.
TRangeRec Range(int col1, int row1, int col2, int row2) {
    return {int16_t(col1), int16_t(row1), int16_t(col2), int16_t(row2)};
}

// The main window as the range prompt sees it: a prompt line whose events
// end the prompt, and a record of the calls.
class StubMainWindow : public QWidget, public TPromptHost {
public:
    // Accept and cancel do no more than call EndPointPrompt. It is that call, not the line's
    // handlers, that hides the prompt, restores the selection and runs the callback, so tests may
    // end a prompt through the line or by calling it directly.
    StubMainWindow() {
        resize(700, 440);
        grid = new TGrid(this);
        grid->setGeometry(0, 30, 700, 400);
        line = new Tprompt(this);
        line->setGeometry(0, 0, 400, 24);
        line->SetMode(true);
        line->hide();
        line->Onaccept = [](Tprompt&) { EndPointPrompt(true); };
        line->Oncancel = [](Tprompt&) { EndPointPrompt(false); };
    }
    Tprompt* PromptLine() override { return line; }
    void EnableMainForm() override { calls.push_back("enable form"); }
    void EnableAllMenus(bool on) override { calls.push_back(on ? "menus on" : "menus off"); }
    void SetMode(const std::string& text, int attr) override {
        calls.push_back("mode " + text + " " + std::to_string(attr));
    }
    void SetModeReady() override { calls.push_back("mode READY"); }
    // Besides being recorded, the call really moves the focus, since Type and Press send their
    // keys to whichever widget has it.
    void FocusGrid() override {
        calls.push_back("focus grid");
        grid->FocusGrid();
    }

    TGrid* grid;
    Tprompt* line;
    // Kept in call order, so a test that compares the whole list checks the sequence as well as
    // the calls.
    std::vector<std::string> calls;
};

class RangePrompt : public ::testing::Test {
protected:
    RangePrompt() {
        GridZoom = 100;
        savedRowsPerPage = ActiveSettings.rowsPerPage;
        ActiveSettings.rowsPerPage = 8192;
        SetPromptHost(&main);
        SetActiveGridSource([this] { return main.grid; });
        main.show();
        main.activateWindow();
        // Without an active window QApplication::focusWidget() is null, and the simulated keys
        // would have no target.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&main));
        TCustomControl::UpdateAll(&main);
        // The user had E10..F12 selected, cursor on F12.
        SetGridSelection(Range(4, 9, 5, 11));
        // The setup itself may reach the host and beep; clearing both here leaves each test with
        // what its own prompt causes.
        main.calls.clear();
        ResetBeeps();
    }
    ~RangePrompt() override {
        // A prompt left open is ended while the host, the grid and the answers its callback writes
        // to still exist; the two pointers are unset after that.
        if (RangePromptActive)
            EndPointPrompt(false);
        SetActiveGridSource(nullptr);
        SetPromptHost(nullptr);
        ActiveSettings.rowsPerPage = savedRowsPerPage;
    }
    TPromptCallback Record() {
        return [this](const std::string& answer) { answers.push_back(answer); };
    }
    void Type(const char* s) { QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(s)); }
    void Press(Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); }
    // Cursor row 11 and column 5 are the second corner of E10..F12, so this checks the cursor's
    // place within the block as well as the block.
    void ExpectSelectionPutBack() {
        EXPECT_EQ(main.grid->GetSelection(), Range(4, 9, 5, 11));
        EXPECT_EQ(main.grid->CursorRow(), 11);
        EXPECT_EQ(main.grid->CursorCol(), 5);
    }

    int16_t savedRowsPerPage;
    StubMainWindow main;
    std::vector<std::string> answers;
};

// The cursor lands on the second corner, D4. The caption is the question with one blank in front,
// and the answer line already holds the range as text, so accepting at once would give B2..D4.
TEST_F(RangePrompt, OpensOnTheStartingRangeWithMenusOffAndModeRange) {
    PointPrompt("COPY: Specify Range", Record(), Range(1, 1, 3, 3));
    EXPECT_TRUE(RangePromptActive);
    EXPECT_TRUE(PromptCallOnCancel);
    EXPECT_EQ(main.grid->GetSelection(), Range(1, 1, 3, 3));
    EXPECT_EQ(main.grid->CursorRow(), 3);
    EXPECT_EQ(main.grid->CursorCol(), 3);
    EXPECT_TRUE(main.line->isVisible());
    EXPECT_EQ(main.line->Caption(), " COPY: Specify Range");
    EXPECT_EQ(main.line->Text(), "B2..D4");
    EXPECT_EQ(main.calls, (std::vector<std::string>{"enable form", "menus off", "mode RANGE 177", "focus grid"}));
    EXPECT_EQ(QApplication::focusWidget(), main.grid);
    EXPECT_TRUE(answers.empty());
}

// The leading blank counts towards the forty characters, which leaves thirty-nine for the
// question. A range of one cell is shown as a single address, A1 rather than A1..A1.
TEST_F(RangePrompt, LongQuestionIsCutToTheLinesForty) {
    PointPrompt("PROPERTY : Specify Range for every selected cell", Record(), Range(0, 0, 0, 0));
    EXPECT_EQ(main.line->Caption(), std::string(" PROPERTY : Specify Range for every selected cell").substr(0, 40));
    EXPECT_EQ(main.line->Text(), "A1");
}

// The answer is handed over as typed text; turning a name such as TOTALS into a range is left to
// the callback. The selection returns to E10..F12, although the prompt had moved it to B2..D4.
TEST_F(RangePrompt, AcceptingATypedNameCallsBackWithTheName) {
    PointPrompt("Specify Search Range", Record(), Range(1, 1, 3, 3));
    main.calls.clear();
    // A character typed in the pane moves to the answer and replaces its text.
    main.line->FocusAnswer();
    Type("TOTALS");
    Press(Qt::Key_Return);
    EXPECT_EQ(answers, std::vector<std::string>{"TOTALS"});
    EXPECT_FALSE(RangePromptActive);
    EXPECT_FALSE(main.line->isVisible());
    EXPECT_EQ(main.calls, (std::vector<std::string>{"mode READY", "menus on"}));
    ExpectSelectionPutBack();
}

// The grid still has B2 selected when the button is pressed, so an answer of C3..C9 shows that
// accepting reads the prompt's text and not the grid.
TEST_F(RangePrompt, AcceptingAfterPointingCallsBackWithThePointedText) {
    PointPrompt("Justify Range", Record(), Range(1, 1, 1, 1));
    // The main window writes the pointed selection into the prompt as the cursor moves.
    main.line->SetText("C3..C9");
    QTest::mouseClick(main.line->AcceptButton(), Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(answers, std::vector<std::string>{"C3..C9"});
    ExpectSelectionPutBack();
}

// A cancel is reported as an answer holding the opening range, so the callback cannot tell it from
// an accept of that range. With PromptCallOnCancel false the callback is not run at all. Escape
// and the button must agree in both cases.
TEST_F(RangePrompt, CancelHandsBackTheStartingRangeUnlessTheCallerClearedIt) {
    struct Case {
        bool keepCancel;
        bool byButton;
        std::vector<std::string> expect;
    } cases[] = {
        {true, false, {"B2..D4"}},
        {true, true, {"B2..D4"}},
        {false, false, {}},
        {false, true, {}},
    };
    for (const Case& c : cases) {
        answers.clear();
        PointPrompt("MERGE: Specify Range", Record(), Range(1, 1, 3, 3));
        // The flag is cleared once the prompt is open, because an open prompt has it set, as the
        // opening test checks.
        if (!c.keepCancel)
            PromptCallOnCancel = false;
        main.line->FocusAnswer();
        Type("Q7"); // typed, then thrown away
        if (c.byButton)
            QTest::mouseClick(main.line->CancelButton(), Qt::LeftButton, {}, QPoint(4, 4));
        else
            Press(Qt::Key_Escape);
        EXPECT_EQ(answers, c.expect) << c.keepCancel << c.byButton;
        EXPECT_FALSE(RangePromptActive);
        EXPECT_FALSE(main.line->isVisible());
        ExpectSelectionPutBack();
    }
}

// With 128 rows to a page, row 8064 is 63 * 128, the first row of page 63 counted from zero, which
// is lettered BL. Row 8191 is the 128th row of that page, and columns 254 and 255 are IU and IV.
TEST_F(RangePrompt, CancelTextNamesThePageOnAPagedSheet) {
    ActiveSettings.rowsPerPage = 128;
    PointPrompt("X", Record(), Range(254, 8064, 255, 8191));
    EndPointPrompt(false);
    EXPECT_EQ(answers, std::vector<std::string>{"BL:IU1..BL:IV128"});
}

// The first end closes the prompt, and the two later ones find nothing open. The accept wins, and
// the cancel after it adds no second answer.
TEST_F(RangePrompt, CallbackRunsOnceHoweverManyTimesTheEndIsAsked) {
    PointPrompt("GOTO: Specify Cell", Record(), Range(2, 2, 2, 2));
    EndPointPrompt(true);
    EndPointPrompt(true);
    EndPointPrompt(false);
    EXPECT_EQ(answers, std::vector<std::string>{"C3"});
}

// The first prompt has to be fully closed before its callback runs. If the closing came
// afterwards, it would hide the second prompt and clear RangePromptActive just after the callback
// had set them up.
TEST_F(RangePrompt, CallbackMayOpenTheNextPrompt) {
    // A dialog that asks for two ranges in a row.
    std::vector<std::string> second;
    PointPrompt("First", [&](const std::string& a) {
        answers.push_back(a);
        PointPrompt("Second", [&](const std::string& b) { second.push_back(b); }, Range(7, 7, 7, 7));
    }, Range(1, 1, 1, 1));
    EndPointPrompt(true);
    EXPECT_EQ(answers, std::vector<std::string>{"B2"});
    EXPECT_TRUE(RangePromptActive);
    EXPECT_TRUE(main.line->isVisible());
    EXPECT_EQ(main.line->Caption(), " Second");
    EXPECT_EQ(main.line->Text(), "H8");
    EndPointPrompt(false);
    EXPECT_EQ(answers.size(), 1u);
    EXPECT_EQ(second, std::vector<std::string>{"H8"});
}

TEST_F(RangePrompt, WithNoSheetNoPromptOpens) {
    // The last window closed: no pane and no document to point in.
    SetActiveGridSource(nullptr);
    TCellTable* const kept = CellTable;
    // The pointer is null just for the one call and is put back before the checks, so the later
    // end and the teardown run with the document in place.
    CellTable = nullptr;
    const bool opened = PointPrompt("PROPERTY : Specify Range", Record(), Range(1, 1, 1, 1));
    CellTable = kept;
    EXPECT_FALSE(opened);
    EXPECT_FALSE(RangePromptActive);
    EXPECT_FALSE(main.line->isVisible());
    EXPECT_TRUE(main.calls.empty());
    EXPECT_EQ(BeepCount(BeepDefault), 1);
    EndPointPrompt(true);
    EXPECT_TRUE(answers.empty());
}

// Row -1 in both corners means there is no block to restore. The prompt has to fall back on the
// cursor, row 40 and column 2, and make that one cell the selection; putting back row -1 as it
// stands would not give a valid cell, and a clamp beep would show it.
TEST_F(RangePrompt, PaneWithoutABlockGetsItsCursorCellBack) {
    // A command cleared the block: the selection has no rows.
    GotoCell(40, 2);
    main.grid->SetSelection(Range(2, -1, 2, -1));
    ResetBeeps();
    PointPrompt("Specify Insert Cell", Record(), Range(0, 0, 0, 0));
    EndPointPrompt(true);
    EXPECT_EQ(main.grid->CursorRow(), 40);
    EXPECT_EQ(main.grid->CursorCol(), 2);
    EXPECT_EQ(main.grid->GetSelection(), Range(2, 40, 2, 40));
    EXPECT_EQ(BeepCount(BeepClamp), 0);
}

TEST_F(RangePrompt, APromptOpenWhenItsHostGoesIsDroppedUnanswered) {
    // The callback speaks of the window that goes; a later end, from the next
    // window, must not reach it.
    PointPrompt("MACRO: Specify Range", Record(), Range(1, 1, 3, 3));
    main.calls.clear();
    SetPromptHost(nullptr);
    EXPECT_FALSE(RangePromptActive);
    EXPECT_EQ(PromptGrid(), nullptr);
    EXPECT_TRUE(main.calls.empty());
    SetPromptHost(&main);
    EndPointPrompt(true);
    EndPointPrompt(false);
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(main.calls.empty());
}

// Setting a host drops the open prompt when the host changes, as the test above shows; naming the
// current one again must leave the pending callback in place.
TEST_F(RangePrompt, SettingTheSameHostAgainKeepsThePromptOpen) {
    PointPrompt("MACRO: Specify Range", Record(), Range(1, 1, 3, 3));
    SetPromptHost(&main);
    EXPECT_TRUE(RangePromptActive);
    EndPointPrompt(true);
    EXPECT_EQ(answers, (std::vector<std::string>{"B2..D4"}));
}

} // namespace
} // namespace krv
