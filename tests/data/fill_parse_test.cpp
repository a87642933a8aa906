// Fill, parse and frequency bins.
#include <cmath>

#include "data/fill_parse.h"
#include "data_tools_fixture.h"

namespace krv::test {
namespace {

class FillTest : public DataToolFixture {};

// One fill and the values it must leave. byRows true runs along a row before going down to the
// next; false runs down a column first.
struct FillCase {
    const char* range;
    int type;
    bool byRows;
    double start, step;
    std::vector<std::pair<const char*, double>> cells;
};

TEST_F(FillTest, SeriesInFillOrder) {
    // FillPower raises the previous value to the step, so 2 with step 2 gives 2, 4, 16, while
    // FillMultiply from 1 gives 1, 2, 4. The reversed range B2..A1 still starts at A1. The last
    // case passes the 32-bit integer range at its second cell, and the sums must stay exact.
    const std::vector<FillCase> cases = {
        {"A1..A5", FillLinear, false, 1, 2, {{"A1", 1}, {"A2", 3}, {"A3", 5}, {"A4", 7}, {"A5", 9}}},
        {"A1..C1", FillMultiply, true, 1, 2, {{"A1", 1}, {"B1", 2}, {"C1", 4}}},
        {"A1..C1", FillPower, true, 2, 2, {{"A1", 2}, {"B1", 4}, {"C1", 16}}},
        {"A1..B2", FillLinear, true, 1, 1, {{"A1", 1}, {"B1", 2}, {"A2", 3}, {"B2", 4}}},
        {"A1..B2", FillLinear, false, 1, 1, {{"A1", 1}, {"A2", 2}, {"B1", 3}, {"B2", 4}}},
        {"B2..A1", FillLinear, true, 10, -5, {{"A1", 10}, {"B1", 5}, {"A2", 0}, {"B2", -5}}},
        {"A1..A3", FillLinear, false, 2147483647, 2147483647, {{"A1", 2147483647.0}, {"A2", 4294967294.0}, {"A3", 6442450941.0}}},
    };
    for (const FillCase& c : cases) {
        FreeAllCells();
        DataFill(R(c.range), c.type, c.byRows, c.start, c.step);
        for (const auto& [addr, value] : c.cells) EXPECT_EQ(Num(addr), value) << c.range << " " << addr;
        // A fill has to leave this at zero when it returns; the early stop past the sheet's end is
        // held to the same rule.
        EXPECT_EQ(NoEntryRecalc, 0);
    }
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(FillTest, WholeNumbersAreIntegerCellsAndFractionsAddInFloatingPoint) {
    DataFill(R("A1..A5"), FillLinear, false, 1, 2);
    EXPECT_EQ(CellKind(Cell(CellAt("A5"))->kind), KindInteger);
    DataFill(R("B1..B10"), FillLinear, false, 0.1, 0.1);
    // The expected value is built by repeated addition because ten tenths added one by one give
    // 0.9999999999999999, not 1.0. A fill that computed start + i * step would round differently.
    double v = 0.1;
    for (int i = 1; i < 10; ++i) v += 0.1;
    EXPECT_EQ(Num("B10"), v);
    EXPECT_NE(Num("B10"), 1.0);
}

TEST_F(FillTest, DependentsRecalculatedOnceAtTheEnd) {
    Set("C1", "+A1+A3");
    DataFill(R("A1..A3"), FillLinear, false, 5, 5);
    // 5 + 15 = 20 comes out only if C1 is recalculated after A3 has been written.
    EXPECT_EQ(Num("C1"), 20);
}

TEST_F(FillTest, ProgressShownEvery2048CellsAndHidden) {
    DataFill(R("A1..A4100"), FillLinear, false, 1, 1);
    // Each pair is the running cell number and the total: 1, then 1 + 2048 and 1 + 4096. The
    // closing {0, 1} is the call that hides the display.
    const std::vector<std::pair<int, int>> want = {{1, 4100}, {2049, 4100}, {4097, 4100}, {0, 1}};
    EXPECT_EQ(tools.progress, want);
}

TEST_F(FillTest, FillPastTheSheetStopsWithMessageAndUndoRestores) {
    Set("A8190", "77");
    TRangeRec r;
    // Rows are zero-based here, so this is A8190..A8196. The sheet ends at row 8192, which leaves
    // room for 1, 2 and 3; those stay in place when the fill stops.
    MakeRange(r, 0, 8189, 0, 8195);
    DataFill(r, FillLinear, false, 1, 1);
    EXPECT_EQ(Num("A8190"), 1);
    EXPECT_EQ(Num("A8192"), 3);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Error:Out of Range"});
    EXPECT_EQ(NoEntryRecalc, 0);
    RestoreUndo(true);
    EXPECT_EQ(Num("A8190"), 77);
    EXPECT_FALSE(Exists("A8191"));
}

TEST_F(FillTest, FailingPowerSeriesStops) {
    // The start value is written as it is, but -2 to the power 0.5 has no real result, so the
    // series ends before A2.
    DataFill(R("A1..A4"), FillPower, false, -2, 0.5);
    EXPECT_EQ(Num("A1"), -2);
    EXPECT_FALSE(Exists("A2"));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Error:Calc Error"});
}

TEST_F(FillTest, ProtectionLeavesLockedCellsAndEmptyRangeDoesNothing) {
    Set("A2", "9");
    ActiveSettings.protection = 1;
    DataFill(R("A1..A3"), FillLinear, false, 1, 1);
    EXPECT_FALSE(Exists("A1"));
    EXPECT_EQ(Num("A2"), 9);
    ActiveSettings.protection = 0;
    // A default-constructed range counts as empty. The check below covers the protected fill too:
    // both pass without a message.
    DataFill(TRangeRec{}, FillLinear, false, 1, 1);
    EXPECT_TRUE(Boxes().empty());
}

class ParseTest : public DataToolFixture {};

TEST_F(ParseTest, LabelsSplitIntoTheirRowOthersLeftAlone) {
    // Semicolons and blanks both separate fields, and quotes keep "b c" together. Fields that read
    // as numbers become number cells, including 1E-5, whose minus sign must not split it.
    Set("A1", "'a;\"b c\";-5");
    Set("A2", "12");
    Set("A3", "'x 1E-5 y");
    DataParse(R("A1..A3"));
    EXPECT_EQ(Contents("A1"), "'a");
    EXPECT_EQ(Contents("B1"), "'b c");
    EXPECT_EQ(Num("C1"), -5);
    EXPECT_EQ(Num("A2"), 12);
    EXPECT_FALSE(Exists("B2"));
    EXPECT_EQ(Contents("A3"), "'x");
    EXPECT_EQ(Num("B3"), 1e-5);
    EXPECT_EQ(Contents("C3"), "'y");
    RestoreUndo(true);
    EXPECT_EQ(Contents("A1"), "'a;\"b c\";-5");
    EXPECT_FALSE(Exists("B1"));
}

// Labels near the last column: the fields past IV are left out, with one
// message for the whole parse rather than one for each field.
TEST_F(ParseTest, ParseLeavesOutFieldsPastIVWithOneMessage) {
    // The label sits in the last column but one, so of its five fields only 1 and 2 fit, the first
    // replacing the label itself.
    for (int r = 0; r < 3; ++r) Put("'1 2 3 4 5", r, MaxCols - 2);
    DataParse(TRangeRec{MaxCols - 2, 0, MaxCols - 2, 2});
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(Number(r, MaxCols - 2), 1) << r;
        EXPECT_EQ(Number(r, MaxCols - 1), 2) << r;
    }
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Error:Out of Range"});
}

class BinTest : public DataToolFixture {
protected:
    // Values 5, 10, 15, 25 and an empty row in A1..A5; bins 10, 20 in C1..C2.
    void Layout() {
        Block("A1", {{"5"}, {"10"}, {"15"}, {"25"}});
        Block("C1", {{"10"}, {"20"}});
    }
};

TEST_F(BinTest, CountsAndFractionsByBinOption) {
    struct Case {
        uint8_t option;
        std::vector<double> counts; // bin 1, bin 2, below the last bin
    };
    // Option 0 puts a value equal to a bin into that bin, so 5 and 10 give 2; option 1 moves 10 up
    // to the next bin. The third count takes 25 and the empty cell.
    for (const Case& c : std::vector<Case>{{0, {2, 1, 2}}, {1, {1, 2, 2}}}) {
        FreeAllCells();
        Layout();
        ActiveSettings.binOption = c.option;
        DataBin(R("A1..A5"), R("C1..C2"));
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(Number(i, 3), c.counts[size_t(i)]) << int(c.option) << " row " << i;
            // The divisor is all five rows of the range, the empty one included.
            EXPECT_DOUBLE_EQ(Number(i, 4), c.counts[size_t(i)] / 5) << int(c.option) << " row " << i;
        }
    }
    EXPECT_EQ(ActiveSettings.ranges[RngTableOutput], R("A1..A5"));
    EXPECT_EQ(ActiveSettings.ranges[RngTableInput1], R("C1..C2"));
}

// A value counts for a bin only if it also lies above the previous bin. Nothing is both above 20
// and at most 10, so D2 is 0, and 25 is left for the last row.
TEST_F(BinTest, DescendingBinsCountNothingAboveTheirPredecessor) {
    Block("A1", {{"5"}, {"10"}, {"15"}, {"25"}});
    Block("C1", {{"20"}, {"10"}});
    ActiveSettings.binOption = 0;
    DataBin(R("A1..A4"), R("C1..C2"));
    EXPECT_EQ(Num("D1"), 3);
    EXPECT_EQ(Num("D2"), 0);
    EXPECT_EQ(Num("D3"), 1);
}

TEST_F(BinTest, CountsDoNotCountThemselvesWhenTheyOverlapTheValues) {
    // The counts go to column B, which is also the analysis column.
    Block("A1", {{"1", "1"}, {"2", "1"}, {"3", "1"}});
    ActiveSettings.binOption = 0;
    // All counts must be taken before the first is written. Otherwise the 3 stored in B1 would be
    // read back as a value and counted in bin 3, making B3 1.
    DataBin(R("B1..B3"), R("A1..A3"));
    EXPECT_EQ(Num("B1"), 3);
    EXPECT_EQ(Num("B2"), 0);
    EXPECT_EQ(Num("B3"), 0);
    EXPECT_EQ(Num("B4"), 0);
}

TEST_F(BinTest, EmptyRangeWritesNothingAndUndoRestores) {
    Layout();
    DataBin(TRangeRec{}, R("C1..C2"));
    EXPECT_FALSE(Exists("D1"));
    DataBin(R("A1..A5"), R("C1..C2"));
    EXPECT_TRUE(Exists("D1"));
    RestoreUndo(true);
    EXPECT_FALSE(Exists("D1"));
    // Undo removes the results but must leave the bins alone.
    EXPECT_EQ(Num("C2"), 20);
}

} // namespace
} // namespace krv::test
