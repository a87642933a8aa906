// What every data tool shares: refusals of ranges off the sheet, the initial
// regression terms, the stored texts the tools compare.
#include <functional>

#include "data/matrix_math.h"
#include "data/query.h"
#include "data/regression.h"
#include "data/sort.h"
#include "data/what_if.h"
#include "data_tools_fixture.h"

namespace krv::test {
namespace {

// Runs every range-taking data tool on a range that leaves the sheet, then checks how cell
// contents are read back as text. The refusal runs share one sheet that is filled once, so a tool
// that wrote before checking its ranges would be caught at its own run by the cells or by the undo
// state. The text checks need no tool and compare two readers cell by cell.
class ToolStateTest : public DataToolFixture {};

TEST_F(ToolStateTest, RangesOffTheSheetAreRefusedBeforeAnythingChanges) {
    TRangeRec off;
    MakeRange(off, 0, 0, 0, 20000);
    const std::vector<std::pair<const char*, std::function<void()>>> runs = {
        {"sort", [&] {
             ActiveSettings.ranges[RngSort] = off;
             ActiveSettings.ranges[RngSortKey1] = R("A1");
             DataSort();
         }},
        {"query", [&] { DataQuery(off, R("E1..E2"), R("H1"), QueryExtract); }},
        {"table", [&] {
             ActiveSettings.ranges[RngTableInput1] = R("A1");
             ActiveSettings.ranges[RngTableOutput] = off;
             WhatIfTable(1);
         }},
        {"regression", [&] { DataRegression(off, R("B1..B3"), R("D1")); }},
        {"fit", [&] {
             ActiveSettings.ranges[RngRegression1] = off;
             ActiveSettings.ranges[RngRegression2] = R("B1..B3");
             CurRange = R("D1");
             DataRegressionFit();
         }},
        {"transpose", [&] { ArrayTranspose(off, R("D1")); }},
        {"multiply", [&] { ArrayMultiply(R("A1"), R("A1"), off); }},
    };
    Block("A1", {{"3", "1"}, {"1", "2"}, {"2", "3"}});
    Block("E1", {{"'Name"}, {"'x"}});
    // The message boxes are emptied before each run, so exactly one refusal must come from each
    // tool. A1 stays 3, D1, where several of the runs would put their output, stays empty, and no
    // undo step may be left behind by a refused run.
    for (const auto& [name, run] : runs) {
        tools.boxes.clear();
        run();
        EXPECT_EQ(Boxes(), std::vector<std::string>{"Error:Out of Range"}) << name;
        EXPECT_EQ(Num("A1"), 3) << name;
        EXPECT_FALSE(Exists("D1")) << name;
        EXPECT_FALSE(UndoAvailable()) << name;
    }
}

TEST_F(ToolStateTest, StoredAndTextValues) {
    Set("A1", "'abc");
    Set("A2", "+\"xyz\"");
    Set("A3", "12");
    Set("A4", "+1/0&\"a\"");
    struct Case {
        const char* addr;
        const char* stored;
        const char* text;
    };
    // A string formula such as A2 has text but no stored text. A4 joins "a" to 1/0, so the error
    // leaves no text at all. Both readers get the same string, so the second must replace "'abc"
    // with "abc" rather than append to it.
    for (const Case& c : std::vector<Case>{{"A1", "'abc", "abc"}, {"A2", "", "xyz"}, {"A3", "", ""}, {"A4", "", ""}, {"A9", "", ""}}) {
        std::string s;
        CellStoredText(CellAt(c.addr), s);
        EXPECT_EQ(s, c.stored) << c.addr;
        CellTextValue(CellAt(c.addr), s);
        EXPECT_EQ(s, c.text) << c.addr;
    }
}

} // namespace
} // namespace krv::test
