// The sort: key order, relinked cells, formulas that refer into the sorted rows.
#include <algorithm>
#include <random>

#include "data/sort.h"
#include "data_tools_fixture.h"

namespace krv::test {
namespace {

class SortTest : public DataToolFixture {
protected:
    void SetKeys(const std::string& range, std::vector<std::string> keys) {
        ActiveSettings.ranges[RngSort] = R(range);
        for (int k = 0; k < 4; ++k) ActiveSettings.ranges[RngSortKey1 + k] = k < int(keys.size()) ? R(keys[size_t(k)]) : TRangeRec{};
    }
    // The contents of a column in rows 1..n.
    std::vector<std::string> Column(const std::string& col, int n) {
        std::vector<std::string> out;
        for (int r = 1; r <= n; ++r) out.push_back(Contents(col + std::to_string(r)));
        return out;
    }
};

TEST_F(SortTest, NumbersThenBlanksAndTextsInByteOrder) {
    struct Case {
        bool ascending;
        std::vector<std::string> keys, tags;
    };
    const std::vector<Case> cases = {
        {true, {"1", "3", "", "'a", "'b"}, {"'r3", "'r1", "'r4", "'r5", "'r2"}},
        {false, {"'b", "'a", "", "3", "1"}, {"'r2", "'r5", "'r4", "'r1", "'r3"}},
    };
    for (const Case& c : cases) {
        FreeAllCells();
        // Keys 3, b, 1, blank, a with a tag per row.
        Block("A1", {{"3", "'r1"}, {"'b", "'r2"}, {"1", "'r3"}, {"", "'r4"}, {"'a", "'r5"}});
        SetKeys("A1..B5", {"A1"});
        SortAscending[1] = c.ascending;
        DataSort();
        EXPECT_EQ(Column("A", 5), c.keys) << c.ascending;
        EXPECT_EQ(Column("B", 5), c.tags) << c.ascending;
    }
}

TEST_F(SortTest, EqualKeysComeOutInTheQuicksortsOrder) {
    // Not stable: with the last slot as pivot three equal keys end in slots
    // 2, 3, 1; labels took their slots from the back.
    struct Case {
        const char* key;
        std::vector<std::string> tags;
    };
    for (const Case& c : std::vector<Case>{{"5", {"'r2", "'r3", "'r1"}}, {"'k", {"'r2", "'r1", "'r3"}}}) {
        FreeAllCells();
        Block("A1", {{c.key, "'r1"}, {c.key, "'r2"}, {c.key, "'r3"}});
        SetKeys("A1..B3", {"A1"});
        DataSort();
        EXPECT_EQ(Column("B", 3), c.tags) << c.key;
    }
}

TEST_F(SortTest, UpperCaseAndPrefixDecideFirst) {
    Block("A1", {{"'b"}, {"\"a"}, {"'B"}, {"'a"}});
    SetKeys("A1..A4", {"A1"});
    DataSort();
    EXPECT_EQ(Column("A", 4), (std::vector<std::string>{"\"a", "'B", "'a", "'b"}));
}

TEST_F(SortTest, FormulaKeysByTheirResults) {
    // A text result has no prefix, so it sorts after labels that begin with "'".
    Block("A1", {{"+\"b\""}, {"'c"}, {"+1+1"}, {"1.5"}});
    SetKeys("A1..A4", {"A1"});
    DataSort();
    EXPECT_EQ(Column("A", 4), (std::vector<std::string>{"1.5", "+1+1", "'c", "+\"b\""}));
}

TEST_F(SortTest, CellsMoveWithTheirRecordsOthersStay) {
    Block("A1", {{"'x", "2", "'keep1"}, {"'y", "1", "'keep2"}});
    SetKeys("A1..B2", {"B1"});
    const PoolRef moved = CellAt("A2");
    DataSort();
    EXPECT_EQ(CellAt("A1"), moved); // the record itself, not a copy
    EXPECT_EQ(Contents("A1"), "'y");
    EXPECT_EQ(Contents("C1"), "'keep1");
    EXPECT_EQ(Contents("C2"), "'keep2");
    EXPECT_EQ(Cell(moved)->row, 0);
}

TEST_F(SortTest, KeyOutsideTheRangeIsReadNotMoved) {
    Block("A1", {{"'p", "", "3"}, {"'q", "", "1"}, {"'r", "", "2"}});
    SetKeys("A1..A3", {"C1"});
    DataSort();
    EXPECT_EQ(Column("A", 3), (std::vector<std::string>{"'q", "'r", "'p"}));
    EXPECT_EQ(Column("C", 3), (std::vector<std::string>{"3", "1", "2"}));
}

TEST_F(SortTest, FormulasOutsideKeepTheirAddressesInsideKeepTheirCells) {
    Block("A1", {{"30"}, {"10"}, {"20"}});
    Set("B1", "+A1*2");    // in a sorted row: refers to its own row's key
    Set("D2", "+A2");      // outside: keeps pointing at A2
    Set("D4", "@SUM(A1..A2)");
    SetKeys("A1..B3", {"A1"});
    DataSort();
    EXPECT_EQ(Column("A", 3), (std::vector<std::string>{"10", "20", "30"}));
    EXPECT_EQ(Contents("D2"), "+A2");
    EXPECT_EQ(Num("D2"), 20);
    EXPECT_EQ(Contents("D4"), "@SUM(A1..A2)");
    EXPECT_EQ(Num("D4"), 30);
    EXPECT_EQ(Contents("B3"), "+A3*2");
    EXPECT_EQ(Num("B3"), 60);
    // D2 now depends on the cell at A2, and no longer on the cell that left it.
    PutCellNumber(1, 0, 25);
    EXPECT_EQ(Num("D2"), 25);
    EXPECT_EQ(Num("D4"), 35);
    PutCellNumber(2, 0, 99);
    EXPECT_EQ(Num("D2"), 25);
}

TEST_F(SortTest, RangeInsideTheBlockDependsOnTheCellsItNowCovers) {
    Block("A1", {{"3"}, {"1"}, {"2", "@SUM(A1..A2)"}});
    SetKeys("A1..B3", {"A1"});
    DataSort();
    // The corners moved to A3 and A1: the range now covers A1..A3.
    EXPECT_EQ(Contents("B2"), "@SUM(A3..A1)");
    EXPECT_EQ(Num("B2"), 6);
    PutCellNumber(1, 0, 10);
    EXPECT_EQ(Num("B2"), 14);
}

TEST_F(SortTest, LaterKeysSortRunsOfEqualEarlierKeys) {
    Block("A1", {{"2", "'b", "1"}, {"1", "'z", "1"}, {"2", "'a", "2"}, {"1", "'y", "2"}, {"2", "'a", "1"}});
    SetKeys("A1..C5", {"A1", "B1", "C1"});
    SortAscending[3] = false;
    DataSort();
    EXPECT_EQ(Column("A", 5), (std::vector<std::string>{"1", "1", "2", "2", "2"}));
    EXPECT_EQ(Column("B", 5), (std::vector<std::string>{"'y", "'z", "'a", "'a", "'b"}));
    EXPECT_EQ(Column("C", 5), (std::vector<std::string>{"2", "1", "2", "1", "1"}));
    EXPECT_EQ(tools.beeps, 4); // one per key pass and one at the end
}

TEST_F(SortTest, OneKeyBeepsTwiceEmptyRangeNothing) {
    Block("A1", {{"2"}, {"1"}});
    SetKeys("A1..A2", {"A1"});
    DataSort();
    EXPECT_EQ(tools.beeps, 2);
    EXPECT_EQ(tools.refreshes, 1);
    tools.beeps = 0;
    SetKeys("A1..A2", {});
    DataSort();
    ActiveSettings.ranges[RngSortKey1] = R("A1");
    ActiveSettings.ranges[RngSort] = TRangeRec{};
    DataSort();
    EXPECT_EQ(tools.beeps, 0);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(SortTest, LargeInputsInEveryOrderComeOutSortedAndWhole) {
    std::mt19937 gen(7);
    for (int shape = 0; shape < 4; ++shape) {
        FreeAllCells();
        const int n = 700;
        std::vector<int> keys(n);
        for (int i = 0; i < n; ++i)
            keys[size_t(i)] = shape == 0 ? i : shape == 1 ? n - i : shape == 2 ? int(gen() % 20) : int(gen() % 100000);
        for (int i = 0; i < n; ++i) {
            PutCellNumber(i, 0, keys[size_t(i)]);
            PutCellNumber(i, 1, i); // tag: the row it came from
        }
        SetKeys("A1..B700", {"A1"});
        DataSort();
        std::vector<int> tags;
        for (int i = 0; i < n; ++i) {
            if (i) {
                EXPECT_LE(Number(i - 1, 0), Number(i, 0)) << shape << " " << i;
            }
            const int tag = int(Number(i, 1));
            EXPECT_EQ(Number(i, 0), keys[size_t(tag)]) << shape;
            tags.push_back(tag);
        }
        std::sort(tags.begin(), tags.end());
        for (int i = 0; i < n; ++i) ASSERT_EQ(tags[size_t(i)], i) << shape;
    }
}

TEST_F(SortTest, UndoPutsTheRowsBack) {
    Block("A1", {{"3"}, {"1"}, {"2"}});
    SetKeys("A1..A3", {"A1"});
    DataSort();
    RestoreUndo(true);
    EXPECT_EQ(Column("A", 3), (std::vector<std::string>{"3", "1", "2"}));
}

} // namespace
} // namespace krv::test
