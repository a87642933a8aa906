// Reflowing a range's texts into lines of a width, with one pixel a character
// so that widths are lengths.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data/justify.h"
#include "data/sheet_state_fixture.h"

namespace krv {
namespace {

const TTextWidth Chars = [](std::string_view s) { return int(s.size()); };

class Justify : public test::SheetStateFixture {
protected:
    // Enters texts down the range's first column (empty: no cell).
    void Fill(const std::vector<std::string>& texts, int col = 0) {
        for (size_t i = 0; i < texts.size(); ++i)
            if (!texts[i].empty()) PutCellText(texts[i], int(i), col);
    }
    std::vector<std::string> Column(int rows, int col = 0) {
        std::vector<std::string> out;
        for (int r = 0; r < rows; ++r) {
            const PoolRef p = FindCell(r, col);
            std::string s = "-";
            if (p && CellKindOf(p) != KindBlank) CellContentsText(p, s);
            out.push_back(s);
        }
        return out;
    }
    static std::string WithoutBlanks(std::string s) {
        std::erase(s, ' ');
        return s;
    }
};

struct Case {
    const char* what;
    std::vector<std::string> cells;
    int rows;  // the range is A1..A<rows>
    int width; // pixels; the limit is 4 less
    bool pad;
    std::vector<std::string> expect; // the column afterwards, "-" for empty
};

TEST_F(Justify, ReflowsTheColumnIntoLinesOfTheWidth) {
    const Case cases[] = {
        {"break at the last blank that fits", {"'one two", "'three", "'four five"}, 4, 14, false,
         {"'one two", "'three", "'four five", "-"}},
        {"texts joined by one blank", {"'ab ", "'cd", "' ef", "'gh"}, 4, 104, false, {"'ab cd ef gh", "-", "-", "-"}},
        {"a word longer than the width breaks inside", {"'abcdefghijklmno"}, 3, 14, false,
         {"'abcdefghij", "'klmno", "-"}},
        {"numbers and formulas read as their text", {"12", "+1+2"}, 2, 104, false, {"'12 +1+2", "-"}},
        {"pad widens gaps from the left, not the last line", {"'aa bb cc dd"}, 2, 14, true, {"'aa  bb cc", "'dd"}},
        {"pad gives a one-word line blanks at its end", {"'abcdef ghijkl"}, 2, 14, true, {"'abcdef   ", "'ghijkl"}},
        {"pad leaves a line ending in a full stop", {"'ab. cdefghi"}, 2, 14, true, {"'ab.", "'cdefghi"}},
        {"empty cells give no text", {"", "'x", ""}, 3, 14, false, {"'x", "-", "-"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreeAllCells();
        Fill(c.cells);
        EXPECT_TRUE(JustifyCells(TRangeRec{0, 0, 0, int16_t(c.rows - 1)}, c.width, c.pad, Chars));
        EXPECT_EQ(Column(c.rows), c.expect);
        EXPECT_TRUE(host.boxes.empty());
    }
}

TEST_F(Justify, ReadsAndWritesInColumnOrderWhateverTheCornersOrder) {
    Fill({"'one two", "'three"}, 0);
    Fill({"'four five"}, 1);
    // B2..A1: the corners the other way round, a one-row range too.
    EXPECT_TRUE(JustifyCells(TRangeRec{1, 1, 0, 0}, 14, false, Chars));
    EXPECT_EQ(Column(2, 0), (std::vector<std::string>{"'one two", "'three"}));
    EXPECT_EQ(Column(2, 1), (std::vector<std::string>{"'four five", "-"}));

    FreeAllCells();
    Fill({"'alpha beta gamma"});
    EXPECT_TRUE(JustifyCells(TRangeRec{2, 0, 0, 0}, 14, false, Chars)); // C1..A1
    EXPECT_EQ(Text("A1"), "'alpha"); // "alpha beta" fits, but its blank does not
    EXPECT_EQ(Text("B1"), "'beta gamma");
    EXPECT_EQ(Text("C1"), "-");
}

TEST_F(Justify, ARangeTooSmallChangesNothingAndSaysSo) {
    for (int width : {14, 4, 0}) { // too few cells; nothing fits at all
        SCOPED_TRACE(width);
        FreeAllCells();
        host.boxes.clear();
        Fill({"'one two three four five six", "'x"});
        EXPECT_FALSE(JustifyCells(TRangeRec{0, 0, 0, 1}, width, false, Chars));
        EXPECT_EQ(host.boxes, std::vector<std::string>{"Error: RANGE to Small. Expand it!"});
        EXPECT_EQ(Column(2), (std::vector<std::string>{"'one two three four five six", "'x"}));
    }
}

TEST_F(Justify, LongTextIsKeptWholeInLinesBelowTheCellLimit) {
    const std::string word239(239, 'x');
    std::string words;
    while (words.size() < 230) words += "word" + std::to_string(words.size()) + " ";
    const std::vector<std::vector<std::string>> inputs = {
        {"'" + word239.substr(1), "'" + std::string(239, 'y')},  // labels at the 240 limit, no blanks
        {"'" + words, "'" + words, "'" + words},                // long runs of words
    };
    for (const auto& in : inputs) {
        FreeAllCells();
        Fill(in);
        std::string before;
        for (int r = 0; r < int(in.size()); ++r) before += Text("A" + std::to_string(r + 1)).substr(1);
        ASSERT_TRUE(JustifyCells(TRangeRec{0, 0, 0, 9}, 100000, false, Chars));
        std::string after;
        for (const std::string& line : Column(10)) {
            if (line == "-") continue;
            EXPECT_LT(line.size(), 240u);
            after += line.substr(1);
        }
        EXPECT_EQ(WithoutBlanks(after), WithoutBlanks(before));
    }
}

TEST_F(Justify, OnlyTheFirst500CellsAreReadAndEmptied) {
    // A1..B300 has 600 cells: A1..A300 and B1..B200 are used.
    Fill({"'a b"});
    PutCellText("'kept", 250, 1);
    PutCellText("'used", 100, 1);
    EXPECT_TRUE(JustifyCells(TRangeRec{0, 0, 1, 299}, 14, false, Chars));
    EXPECT_EQ(Text("A1"), "'a b used");
    EXPECT_EQ(Text("B101"), ""); // emptied, its attributes kept
    EXPECT_EQ(Text("B251"), "'kept");
}

TEST_F(Justify, PadLineEnds) {
    // A limit wider than the character cap, and blanks without width.
    const TTextWidth noBlanks = [](std::string_view s) {
        return int(std::count_if(s.begin(), s.end(), [](char c) { return c != ' '; }));
    };
    for (const TTextWidth* w : {&Chars, &noBlanks}) {
        std::string line = "'a b";
        PadLine(line, 100000, *w);
        EXPECT_LE(line.size(), size_t(JustifyMaxText));
    }
}

} // namespace
} // namespace krv
