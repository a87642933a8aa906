// Creating, deleting, resetting, building and tabulating range names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/range_names_ops.h"
#include "data/sheet_state_fixture.h"

namespace krv {
namespace {

// Runs the range name table through its whole life: names are set, looked up, deleted, reset,
// built from label cells and written back out to cells. The table is shared global state, indexed
// from 1 to RangeNameCount, and Names reads its pooled records in that order, so comparing its
// result checks both content and sorting. SetRangeName answers with a negative number for a new
// name, a positive index for a replaced one and 0 for a refusal. Messages are checked through the
// host's recorded boxes.
class RangeNameOps : public test::SheetStateFixture {
protected:
    static std::vector<std::string> Names() {
        std::vector<std::string> v;
        for (int i = 1; i <= RangeNameCount; ++i) v.push_back(PoolAs<TRangeName>(RangeNames[i])->name.str());
        return v;
    }
};

TEST_F(RangeNameOps, CreateStoresUpperCaseSortedAndReplacesAnExistingRange) {
    EXPECT_LT(SetRangeName("price", R("B2..B5")), 0);
    EXPECT_LT(SetRangeName("cost", R("A1")), 0);
    EXPECT_EQ(NameRange("PRICE"), "B2..B5");
    // Case is folded before the lookup, so this matches PRICE, which sorts behind COST and
    // therefore has index 2.
    EXPECT_EQ(SetRangeName("Price", R("C1")), 2); // the index of the existing name
    EXPECT_EQ(NameRange("PRICE"), "C1");
    EXPECT_EQ(Names(), (std::vector<std::string>{"COST", "PRICE"}));
}

TEST_F(RangeNameOps, LongNamesAreCutBeforeTheyAreLookedUp) {
    SetRangeName("quarterlytotals", R("A1"));
    SetRangeName("QUARTERLYTOTALSX", R("B2")); // the same first 12 characters
    EXPECT_EQ(Names(), (std::vector<std::string>{"QUARTERLYTOT"}));
    EXPECT_EQ(NameRange("QUARTERLYTOT"), "B2");
    // Deleting cuts the name to 12 characters too, so this different tail still hits QUARTERLYTOT
    // at index 1.
    EXPECT_EQ(DeleteRangeName("quarterlytotalsYZ"), 1);
    EXPECT_EQ(RangeNameCount, 0);
}

TEST_F(RangeNameOps, UnsoundNamesAreRefusedWithTheirReason) {
    struct Case {
        const char* name;
        const char* problem;
    } cases[] = {
        {"", " All Digits in Name!"},
        {"2024", " All Digits in Name!"},
        {"my name", " Blanks in Name!"},
        {"A1", " Name Looks Like an Address!"},
        {"q1", " Name Looks Like an Address!"},
        {"IV8192", " Name Looks Like an Address!"},
        {"$B$2", " Name Looks Like an Address!"},
        {"IW1", ""},   // no such column
        {"A8193", ""}, // no such row
        {"Q1TOTAL", ""},
        {"2024Q", ""},
    };
    // Accepted names stay in the table from case to case, so the count is compared with its value
    // just before the call. IV8192 is the last cell of the grid; one column or one row further no
    // longer reads as an address and becomes a legal name.
    for (const Case& c : cases) {
        EXPECT_EQ(RangeNameProblem(c.name), c.problem) << c.name;
        const int before = RangeNameCount;
        const int result = SetRangeName(c.name, R("C3"));
        EXPECT_EQ(result != 0, std::string(c.problem).empty()) << c.name;
        EXPECT_EQ(RangeNameCount, before + (result < 0 ? 1 : 0)) << c.name;
    }
}

TEST_F(RangeNameOps, DeleteAndReset) {
    for (const char* n : {"A", "B", "C"}) SetRangeName(std::string(n) + "X", R("A1"));
    EXPECT_EQ(DeleteRangeName("missing"), 0);
    // The result is the index the name had before removal: BX was second of AX, BX, CX. A name
    // that isn't found gives 0.
    EXPECT_EQ(DeleteRangeName("bx"), 2);
    EXPECT_EQ(Names(), (std::vector<std::string>{"AX", "CX"}));
    ResetRangeNames();
    EXPECT_EQ(RangeNameCount, 0);
    EXPECT_EQ(FindRangeName("AX"), 0);
    SetRangeName("new", R("D4")); // the table works on after a reset
    EXPECT_EQ(Names(), (std::vector<std::string>{"NEW"}));
}

TEST_F(RangeNameOps, BuildSkipsEmptyDigitAndAddressNamesAndRemovesBlanks) {
    Put("A1", "a");
    Put("B1", "'B2");
    Put("A2", "12");
    Put("B2", "'C3");
    Put("B3", "'D4"); // no name beside it
    Put("A4", "b total");
    Put("B4", "'C3..D4");
    Put("A5", "'e5");
    Put("B5", "'E6");
    // Column A supplies names and column B their addresses. Rows 2, 3 and 5 drop out without a
    // message, for digits, a missing name and an address-like name. SetRangeName would refuse a
    // blank inside a name, but here "b total" becomes BTOTAL.
    BuildRangeNames(R("A1..B5"));
    EXPECT_TRUE(host.boxes.empty());
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "BTOTAL"}));
    EXPECT_EQ(NameRange("BTOTAL"), "C3..D4");
}

TEST_F(RangeNameOps, BuildStopsAtAnUnparsableAddress) {
    Put("A1", "first");
    Put("B1", "'B2");
    Put("A2", "second");
    Put("B2", "'nonsense!");
    Put("A3", "third");
    Put("B3", "'B4");
    BuildRangeNames(R("A1..B3"));
    // The name made before the bad row stays, while row 3 is never reached although its address is
    // good.
    EXPECT_EQ(Names(), (std::vector<std::string>{"FIRST"}));
    EXPECT_EQ(host.boxes, (std::vector<std::string>{"Error:Error Creating Names"}));
}

TEST_F(RangeNameOps, BuildStopsAtTheLimitOfTwoHundredForty) {
    // The trailing X is needed: N1000 alone would look like an address and be refused. After 239
    // names, row 1 below takes the last place and row 2 goes over the limit.
    for (int i = 0; i < 239; ++i) SetRangeName("N" + std::to_string(1000 + i) + "X", R("A1"));
    Put("A1", "one");
    Put("B1", "'B2");
    Put("A2", "two");
    Put("B2", "'B3");
    BuildRangeNames(R("A1..B2"));
    EXPECT_EQ(RangeNameCount, 240);
    EXPECT_EQ(FindRangeName("TWO"), 0);
    EXPECT_EQ(host.boxes, (std::vector<std::string>{"Error:Max names (240) Exceeded"}));
}

TEST_F(RangeNameOps, TableWritesNamesAndAddressesWithTheirPage) {
    SetRangeName("a", R("B2"));
    SetRangeName("b", R("C3..D4"));
    WriteRangeNameTable(R("D1"));
    EXPECT_EQ(Text("D1"), "'A");
    EXPECT_EQ(Text("E1"), "'B2");
    EXPECT_EQ(Text("D2"), "'B");
    EXPECT_EQ(Text("E2"), "'C3..D4");

    // With pages every address carries its page, and reads back as the same range.
    ActiveSettings.rowsPerPage = 512;
    ResetRangeNames();
    TRangeRec onB;
    // Columns and rows count from 0 here, so column 2, row 521 is C10 on the second page: 521 -
    // 512 = 9, the tenth row.
    MakeRange(onB, 2, 512 + 9, 3, 512 + 10);
    SetRangeName("second", onB);
    WriteRangeNameTable(R("A:G1"));
    EXPECT_EQ(Text("A:H1"), "'B:C10..B:D11");
    TRangeRec back;
    CalcError = 0;
    ParseRange("B:C10..B:D11", back);
    EXPECT_EQ(back, onB);
}

TEST_F(RangeNameOps, TableStopsAtARefusedEntry) {
    SetRangeName("one", R("A1"));
    SetRangeName("two", R("A2"));
    // This cell must be filled before protection is switched on, since new cells are refused
    // afterwards.
    Put("G2", "'locked");
    ActiveSettings.protection = 1; // G1 does not exist: a new cell is refused
    WriteRangeNameTable(R("G1"));
    // One box for two names shows that writing ends at the first refusal instead of going on to
    // G2.
    EXPECT_EQ(host.boxes, (std::vector<std::string>{"Error:Protected Cell"}));
    EXPECT_EQ(Text("G2"), "'locked");
    EXPECT_EQ(Text("H1"), "-");
}

} // namespace
} // namespace krv
