// The justify dialog in the running program: its fields from the selection,
// Ok reflowing the range in the pane's font, Cancel, and pointing the range.
#include <QCheckBox>
#include <QPushButton>

#include "dialogs/justify_tool.h"
#include "controls/labelled_entry.h"
#include "tests/app/shown_sheet_fixture.h"
#include "tests/app/run_row.h"
#include "engine/formula/formula_printer.h"

namespace krv {
namespace {

// Drives the justify dialog in a shown main window: a test fills cells, selects a range, opens the
// dialog and calls its button handlers directly. The outcome is read back from the cells, the
// dialog's fields and the inherited errors list. Open has to come after Select, because the fields
// are filled from the selection.
class JustifyTool_ : public ShownSheetFixture {
protected:
    TJustifyDlg* Open() {
        RunRow(*form, "Justify2");
        QCoreApplication::processEvents();
        return JustifyDialogIfMade();
    }
    static std::string Contents(const std::string& a) {
        std::string s = "-";
        // The dash stays for a cell that is absent or blank, so the tests can tell an empty cell
        // from one with text.
        if (TCellRec* c = At(a); c && CellKind(c->kind) != KindBlank) CellContentsText(FindCell(c->row, c->column), s);
        return s;
    }
};

TEST_F(JustifyTool_, OkReflowsTheRangeAtTheWidthOfItsColumns) {
    Put("A1", "'The quick brown fox");
    Put("A2", "'jumps over");
    Put("A3", "'the lazy dog");
    Select("A1..B6");
    TJustifyDlg* d = Open();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Justify"));
    EXPECT_EQ(d->PEdit1->Text(), "A1..B6");
    const int pixels = ActiveGrid()->ColWidth(0) + ActiveGrid()->ColWidth(1);
    // The width field holds a quarter of the summed pixel width, rounded down: two columns of 65
    // pixels make 130 / 4 = 32.
    EXPECT_EQ(d->PEdit2->Vali(), pixels / 4);
    Shot(d, "justify");

    // Two columns' width: every line fits in it, and every word is kept.
    d->BitBtn1Click();
    EXPECT_FALSE(d->isVisible());
    std::string words;
    // Rows left blank are skipped and the label prefix is cut off, so the sentence compares equal
    // wherever the lines break.
    for (int r = 1; r <= 6; ++r) {
        const std::string c = Contents("A" + std::to_string(r));
        if (c == "-") continue;
        ASSERT_EQ(c[0], '\'');
        words += c.substr(1) + " ";
    }
    EXPECT_EQ(words, "The quick brown fox jumps over the lazy dog ");
    EXPECT_NE(Contents("A2"), "'jumps over"); // the lines moved up
    EXPECT_EQ(Contents("B1"), "-");
    EXPECT_TRUE(errors.empty());
}

TEST_F(JustifyTool_, TooNarrowOrUnreadableRangesChangeNothing) {
    Put("A1", "'one two three four five six seven");
    Select("A1");
    TJustifyDlg* d = Open();
    d->BitBtn1Click();
    EXPECT_EQ(errors, std::vector<std::string>{"Error: RANGE to Small. Expand it!"});
    EXPECT_EQ(Contents("A1"), "'one two three four five six seven");

    // The list keeps earlier messages, so it is emptied before the second exact comparison.
    errors.clear();
    d = Open();
    d->PEdit1->SetText("no range");
    d->BitBtn1Click();
    EXPECT_EQ(errors, std::vector<std::string>{"Error:Out of Range"});
    EXPECT_EQ(Contents("A1"), "'one two three four five six seven");
}

TEST_F(JustifyTool_, CancelAndPointingKeepTheCells) {
    Put("A1", "'a b");
    Put("A2", "'c");
    Select("A1..A2");
    TJustifyDlg* d = Open();
    d->PEdit1DblClick();
    EXPECT_FALSE(d->isVisible());
    // The pointed range is handed straight to the handler, which brings the dialog back and works
    // out the width again.
    d->JustifyPointDone("A1..C2");
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->PEdit1->Text(), "A1..C2");
    // Column A times three stands for A to C, so this holds only while the three columns are
    // equally wide.
    EXPECT_EQ(d->PEdit2->Vali(), (ActiveGrid()->ColWidth(0) * 3) / 4);
    // The double click began a prompt that the direct call did not answer, so it is ended before
    // Cancel.
    EndPointPrompt(false);
    d->Button2Click();
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(Contents("A1"), "'a b");
    EXPECT_EQ(Contents("A2"), "'c");
    EXPECT_EQ(GetGridSelection(), R("A1..A2"));
}

} // namespace
} // namespace krv
