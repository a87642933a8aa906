// A range whose two corners name the same cell with different $ marks, as
// the first cell of a column of running totals is written: both corners
// are kept, so copying it down widens the range row by row.
#include <gtest/gtest.h>

#include <string>

#include "data/file_ops.h"
#include "data/sheet_state_fixture.h"
#include "data/worksheet/record_stream.h"
#include "data/worksheet/worksheet_writer.h"
#include "sheetview/sheet_operations.h"
#include "engine/files/doc_globals.h"

namespace krv {
namespace {

class MixedCornerRange : public test::SheetStateFixture {};

TEST_F(MixedCornerRange, BothCornersAreKeptWhateverTheirMarks) {
    struct Case {
        const char* typed;
        const char* copiedToB3; // the formula of B1 copied to B3
    };
    const Case cases[] = {
        {"@SUM($A$1..A1)", "@SUM($A$1..A3)"},   {"@SUM(A1..$A$1)", "@SUM(A3..$A$1)"},
        {"@SUM($A1..A$1)", "@SUM($A3..A$1)"},   {"@SUM(A$1..$A1)", "@SUM(A$1..$A3)"},
        {"@SUM($A$1..$A1)", "@SUM($A$1..$A3)"}, {"@SUM(A1..A$1)", "@SUM(A3..A$1)"},
    };
    for (const Case& c : cases) {
        Put("B1", c.typed);
        EXPECT_EQ(Text("B1"), c.typed);
        CopyMove(false, R("B1"), R("B3"));
        EXPECT_EQ(Text("B3"), c.copiedToB3) << c.typed;
    }
    // Equal marks on both corners still make one cell.
    Put("B1", "@SUM($A$1..$A$1)");
    EXPECT_EQ(Text("B1"), "@SUM($A$1)");
    Put("B1", "@SUM(A1..A1)");
    EXPECT_EQ(Text("B1"), "@SUM(A1)");
}

TEST_F(MixedCornerRange, CopiedDownItGivesRunningTotalsThatSurviveSaveAndOpen) {
    for (int row = 1; row <= 5; ++row) Put("A" + std::to_string(row), std::to_string(row));
    Put("B1", "@SUM($A$1..A1)");
    CopyMove(false, R("B1"), R("B2..B5"));
    const double totals[] = {1, 3, 6, 10, 15};
    auto expectRunningTotals = [&](const char* when) {
        for (int row = 1; row <= 5; ++row) {
            const std::string b = "B" + std::to_string(row);
            EXPECT_EQ(Text(b), "@SUM($A$1..A" + std::to_string(row) + ")") << when;
            EXPECT_EQ(Number(b), totals[row - 1]) << when << " " << b;
        }
    };
    expectRunningTotals("after the copy");

    std::vector<uint8_t> file;
    {
        TRecordOutput out(file);
        WriteWorksheetStream(out, false, TRangeRec{});
    }
    int reopened = 0;
    ASSERT_TRUE(OpenSheetDoc("BACK.WKS", reopened));
    MakeDocCurrent(reopened);
    InitWorksheetDefaults();
    ReadWorksheetBytes(file.data(), file.size(), 0, TRangeRec{0, 0, 0, 0}, "");
    expectRunningTotals("after save and open");
    // Still one range per total: a change at the top reaches every one.
    Put("A1", "11");
    EXPECT_EQ(Number("B5"), 25);
}

} // namespace
} // namespace krv
