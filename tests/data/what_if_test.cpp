// What-if tables and goal seek.
#include <cmath>
#include <cstring>

#include "data/what_if.h"
#include "data_tools_fixture.h"

namespace krv::test {
namespace {

// Fills what-if tables by putting trial values into input cells and keeping what the formulas then
// give, and seeks the input that brings a formula to a goal. Tables take their ranges from the
// shared settings, which must be set before each run, while goal seek takes its ranges as
// arguments and leaves them in the settings. The tests check results, the state of the input cell
// afterwards, and undo.
class WhatIfTest : public DataToolFixture {
protected:
    void Table(const std::string& in1, const std::string& in2, const std::string& table) {
        // An empty address stores a default range, which the tools treat as an input not given.
        ActiveSettings.ranges[RngTableInput1] = in1.empty() ? TRangeRec{} : R(in1);
        ActiveSettings.ranges[RngTableInput2] = in2.empty() ? TRangeRec{} : R(in2);
        ActiveSettings.ranges[RngTableOutput] = R(table);
    }
};

TEST_F(WhatIfTest, OneInputTableSkipsLabelRows) {
    Set("A1", "7");
    // Column B holds the trial inputs and row 1 the formulas. Input 3 gives C5 = 3*2 = 6 and D5 =
    // 3+1 = 4, while the label 'x is no input, so 'old stays in its row.
    Block("B1", {{"", "+A1*2", "+A1+1"}, {"1"}, {"2"}, {"'x", "'old"}, {"3"}});
    Table("A1", "", "B1..D5");
    WhatIfTable(1);
    EXPECT_EQ(Num("C2"), 2);
    EXPECT_EQ(Num("C3"), 4);
    EXPECT_EQ(Contents("C4"), "'old");
    EXPECT_EQ(Num("C5"), 6);
    EXPECT_EQ(Num("D5"), 4);
    EXPECT_EQ(Num("A1"), 7);
    EXPECT_EQ(Num("C1"), 14); // the model sees its own input again
}

TEST_F(WhatIfTest, TwoInputTable) {
    Block("A1", {{"3"}, {"4"}});
    // The formula sits in the corner, with one input's values down column C and the other's along
    // row 1: E3 = 2*20 = 40. Afterwards C1 is 3*4 = 12 again.
    Block("C1", {{"+A1*A2", "10", "20"}, {"1"}, {"2"}});
    Table("A1..A1", "A2", "C1..E3");
    WhatIfTable(2);
    EXPECT_EQ(Num("D2"), 10);
    EXPECT_EQ(Num("E2"), 20);
    EXPECT_EQ(Num("D3"), 20);
    EXPECT_EQ(Num("E3"), 40);
    EXPECT_EQ(Num("C1"), 12);
}

TEST_F(WhatIfTest, ResultsByTheFormulasKind) {
    Set("A1", "1");
    // Input 2 makes 1/(2-2) an error and input 1 gives 1/(1-2) = -1. E1 is a label and not a
    // formula, so nothing is written below it.
    Block("B1", {{"", "+1/(A1-2)", "@IF(A1=1,\"one\",\"many\")", "'label"}, {"2"}, {"1"}});
    Table("A1", "", "B1..E3");
    WhatIfTable(1);
    EXPECT_EQ(Contents("C2"), "@ERR");
    EXPECT_TRUE(KindHasError(Cell(CellAt("C2"))->kind));
    EXPECT_EQ(Num("C3"), -1);
    EXPECT_EQ(Contents("D2"), "'many");
    EXPECT_EQ(Contents("D3"), "'one");
    EXPECT_FALSE(Exists("E2"));
}

TEST_F(WhatIfTest, InputCellsComeBackExactly) {
    // "" puts the real 0.1 + 0.2, which its 15-digit text would not give back.
    for (const char* contents : {"", "123", "40000.5", "+Z1*3", "'text"}) {
        FreeAllCells();
        Set("Z1", "0.1");
        if (*contents)
            Set("A1", contents);
        else
            PutCellNumber(0, 0, 0.1 + 0.2);
        // A copy of the record, because the table run overwrites the cell it is compared with.
        const TCellRec before = *Cell(CellAt("A1"));
        const std::string text = Contents("A1");
        Block("B1", {{"", "+A1*2"}, {"5"}});
        Table("A1", "", "B1..C2");
        WhatIfTable(1);
        EXPECT_EQ(Num("C2"), 10) << contents;
        const TCellRec after = *Cell(CellAt("A1"));
        EXPECT_EQ(CellKind(after.kind), CellKind(before.kind)) << contents;
        // Compares the eight bytes of the value, so that a change in the last bit of 0.1 + 0.2
        // shows.
        EXPECT_EQ(std::memcmp(&after.value, &before.value, 8), 0) << contents;
        EXPECT_EQ(Contents("A1"), text) << contents;
    }
}

TEST_F(WhatIfTest, FormulaInputIsRegisteredAgain) {
    Set("Z1", "2");
    Set("A1", "+Z1*3");
    Block("B1", {{"", "+A1*2"}, {"5"}});
    Table("A1", "", "B1..C2");
    WhatIfTable(1);
    // A1 held the trial value 5 during the run. Only if its formula is again tied to Z1 does this
    // change carry through to A1 = 12 and C1 = 24.
    Set("Z1", "4");
    EXPECT_EQ(Num("A1"), 12);
    EXPECT_EQ(Num("C1"), 24);
}

TEST_F(WhatIfTest, MissingRangesDoNothingAndUndoRestoresTheTable) {
    Block("B1", {{"", "+A1*2"}, {"5"}});
    // The first run lacks its only input and the second lacks input 2, so neither may write C2.
    Table("", "", "B1..C2");
    WhatIfTable(1);
    Table("A1", "", "B1..C2");
    WhatIfTable(2);
    EXPECT_FALSE(Exists("C2"));
    WhatIfTable(1);
    EXPECT_EQ(Num("C2"), 10);
    RestoreUndo(true);
    EXPECT_FALSE(Exists("C2"));
}

class GoalSeekTest : public DataToolFixture {};

TEST_F(GoalSeekTest, FindsTheRoot) {
    Set("A1", "1");
    Set("B1", "+A1^2");
    GoalSeek(R("A1"), R("B1"), 4, 0.001);
    EXPECT_NEAR(Num("A1"), 2, 0.001);
    // The tolerance bounds the formula's distance from the goal, not the variable's. Near 2 the
    // slope of x^2 is about 4, so A1 is closer still.
    EXPECT_LT(std::fabs(Num("B1") - 4), 0.001);
    EXPECT_EQ(ActiveSettings.toolRanges[0], R("A1"));
    EXPECT_EQ(ActiveSettings.toolRanges[1], R("B1"));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(GoalSeekTest, StartingFromZeroStepsWithSlopeOne) {
    // A1 is empty and counts as 0, where a step in proportion to x would have no length. With
    // slope 1 the miss of 3-5 = -2 moves x straight to 2.
    Set("B1", "+A1+3");
    GoalSeek(R("A1"), R("B1"), 5, 1e-9);
    EXPECT_EQ(Num("A1"), 2);
}

TEST_F(GoalSeekTest, FlatFormulaWritesTheEstimateWithErr) {
    Set("A1", "1.5");
    // B1 does not depend on A1, so the slope is zero and no next estimate exists.
    Set("B1", "+C1+1");
    GoalSeek(R("A1"), R("B1"), 5, 0.001);
    EXPECT_EQ(Contents("A1"), "+1.5+@ERR");
    EXPECT_TRUE(KindHasError(Cell(CellAt("A1"))->kind));
}

TEST_F(GoalSeekTest, MeetingTheToleranceOnTheLastPassIsSuccess) {
    // x^2 toward 0 shrinks x by about half a pass: pick the tolerance that the
    // 26th pass meets and the 25th does not.
    std::vector<double> fs;
    // Repeats the seek's arithmetic from A1 = 1: the slope is taken between x and 0.99x, and fs
    // keeps the miss found at the start of each pass. The first pass gives x = 1 - 1/1.99, about
    // 0.497.
    double x = 1;
    for (int pass = 0; pass < 26; ++pass) {
        const double x1 = 0.99 * x;
        const double f1 = x1 * x1, f = x * x;
        fs.push_back(f);
        x -= f / ((f - f1) / (x - x1));
    }
    const double tolerance = (fs[24] + fs[25]) / 2;
    ASSERT_GE(fs[24], tolerance);
    ASSERT_LT(fs[25], tolerance);
    Set("A1", "1");
    Set("B1", "+A1*A1");
    GoalSeek(R("A1"), R("B1"), 0, tolerance);
    // A plain number marks success; a failed seek would leave a formula ending in @ERR.
    EXPECT_TRUE(IsValueCell(CellAt("A1")));
    EXPECT_FALSE(IsFormulaCell(CellAt("A1")));
    EXPECT_LT(Num("B1"), tolerance);
}

TEST_F(GoalSeekTest, EmptyRangeBeepsUndoRestoresTheVariable) {
    GoalSeek(TRangeRec{}, R("B1"), 1, 0.1);
    EXPECT_EQ(tools.beeps, 1);
    EXPECT_FALSE(Exists("A1"));
    Set("A1", "1");
    Set("B1", "+A1^2");
    GoalSeek(R("A1"), R("B1"), 9, 1e-6);
    EXPECT_NEAR(Num("A1"), 3, 1e-6);
    RestoreUndo(true);
    EXPECT_EQ(Num("A1"), 1);
}

} // namespace
} // namespace krv::test
