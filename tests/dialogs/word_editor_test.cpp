// The word editor: the selection's first column as lines, and Ok entering
// back only the lines that changed.
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>

#include "dialogs/word_editor.h"
#include "tests/app/shown_sheet_fixture.h"
#include "tests/app/run_row.h"
#include "engine/formula/formula_printer.h"
#include "platform/beep.h"

namespace krv {
namespace {

// Opens the word editor on a selection, replaces the memo's text and checks which cells the Ok
// handler, SpeedButton1Click, has changed. Lines go back to rows by position from the top of the
// selection, so removing a line moves the later ones up a row. An untouched paragraph counts as
// one line even when the memo wraps it, while a typed one is entered as it was wrapped. The
// window's size therefore affects the result.
class WordEditor_ : public ShownSheetFixture {
protected:
    std::unique_ptr<TWordDlg> Open(const std::string& selection) {
        Select(selection);
        auto d = std::make_unique<TWordDlg>(form);
        d->resize(300, 240);
        d->show();
        // The memo has to be shown and laid out before its wrapping can be relied on.
        QCoreApplication::processEvents();
        return d;
    }
    static std::string Contents(const std::string& a) {
        std::string s = "-";
        if (TCellRec* c = At(a); c && CellKind(c->kind) != KindBlank) CellContentsText(FindCell(c->row, c->column), s);
        return s;
    }
    static void Type(TWordDlg& d, const QString& text) {
        d.Memo1->setPlainText(text);
        QCoreApplication::processEvents();
    }
};

TEST_F(WordEditor_, LoadsTheFirstColumnOfTheSelection) {
    Put("B3", "'first");
    Put("B4", "+A1*2");
    Put("C3", "'other column");
    auto d = Open("B3..D5");
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Word"));
    // B5 has no cell, so the text ends in an empty third line; column C is left out.
    EXPECT_EQ(d->Memo1->toPlainText(), QStringLiteral("'first\n+A1*2\n"));
    EXPECT_EQ(d->Memo1->textCursor().position(), 0);
    Shot(d.get(), "word-editor");
}

TEST_F(WordEditor_, OkEntersOnlyTheRowsThatChanged) {
    const std::string longLabel = "'" + std::string(60, 'w') + " " + std::string(60, 'v');
    Put("A1", longLabel); // wider than the memo: shown over two lines
    Put("A2", "+B9*2");
    Put("A3", "'old");
    Put("A4", "'below");
    Put("A20", "'untouched");
    auto d = Open("A1..A4");
    // The record's address is kept to show later that the formula cell was not replaced, which
    // equal text alone would not prove.
    TCellRec* formula = At("A2");
    // If the label fitted on one line, the test would not show that a wrapped but unchanged label
    // stays in one cell.
    ASSERT_GT(d->Memo1->document()->firstBlock().layout()->lineCount(), 1);

    // A1 and A2 as they were; A3 edited; A4 deleted; a typed paragraph added.
    QString memo = d->Memo1->toPlainText();
    // The split gives one entry per row, so index 2 is A3 and index 3 is A4. The paragraph added
    // last takes the fourth place and is entered from A4 down, over the old label.
    QStringList lines = memo.split(QChar('\n'));
    lines[2] = QStringLiteral("'new");
    lines.removeAt(3);
    lines.push_back(QStringLiteral("one two three four five six seven eight nine ten eleven twelve thirteen fourteen"));
    Type(*d, lines.join(QChar('\n')));
    const std::vector<QString> entered = d->EnteredLines();
    // A1, A2 and A3 count one each, and the paragraph adds at least two.
    ASSERT_GE(entered.size(), 5u); // the typed paragraph wraps
    d->SpeedButton1Click();
    EXPECT_EQ(Contents("A1"), longLabel);
    EXPECT_EQ(At("A2"), formula);
    EXPECT_EQ(Contents("A2"), "+B9*2");
    EXPECT_EQ(Contents("A3"), "'new");
    // The paragraph as the memo wrapped it, one label a line.
    std::string typed;
    // Rows count from 1, so the paragraph, which begins at entered[3], starts in row 4. With five
    // entries the loop reads rows 4 and 5 and leaves row at 6, the one that must be blank.
    size_t row = 4;
    for (; row <= entered.size(); ++row) typed += Contents("A" + std::to_string(row)).substr(1) + " ";
    EXPECT_EQ(typed, "one two three four five six seven eight nine ten eleven twelve thirteen fourteen ");
    EXPECT_EQ(Contents("A" + std::to_string(row)), "-"); // the row below the last line
    EXPECT_EQ(Contents("A20"), "'untouched");
    EXPECT_TRUE(errors.empty());
}

TEST_F(WordEditor_, DeletedLinesLeaveTheirRowsAndCancelChangesNothing) {
    Put("A1", "'one");
    Put("A2", "'two");
    Put("A3", "'three");
    auto d = Open("A1..A3");
    // One line is left for three rows: a change of letter case is enough to enter it, and the rows
    // without a line are not blanked.
    Type(*d, QStringLiteral("'ONE"));
    d->SpeedButton1Click();
    EXPECT_EQ(Contents("A1"), "'ONE");
    EXPECT_EQ(Contents("A2"), "'two");
    EXPECT_EQ(Contents("A3"), "'three");

    d = Open("A1..A3");
    Type(*d, QStringLiteral("x\ny\nz"));
    d->SpeedButton2Click();
    EXPECT_EQ(Contents("A1"), "'ONE");
    EXPECT_EQ(Contents("A2"), "'two");
}

TEST_F(WordEditor_, TextACellCannotHoldIsRefusedWithAMessage) {
    Put("A1", "'plain");
    auto d = Open("A1");
    // One character the cell cannot hold refuses the whole line, so no part of it reaches A1.
    Type(*d, QStringLiteral("'caf\u00e9 \u4e2d\u6587"));
    d->SpeedButton1Click();
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_TRUE(d->isVisible()); // the text stays to be mended
    EXPECT_EQ(Contents("A1"), "'plain");
    Type(*d, QStringLiteral("'caf\u00e9"));
    d->SpeedButton1Click();
    // The accented letter is kept in the cell as the single byte E9, not as UTF-8.
    EXPECT_EQ(Contents("A1"), "'caf\xe9");
}

TEST_F(WordEditor_, ProtectionKeepsTheEditorClosed) {
    ActiveSettings.protection = 1;
    ResetBeeps();
    RunRow(*form, "Word1");
    EXPECT_EQ(BeepCount(), 1);
    // The setting is global, so it is put back for the tests that follow; the check above does not
    // stop the test when it fails, so this line is still reached.
    ActiveSettings.protection = 0;
}

} // namespace
} // namespace krv
