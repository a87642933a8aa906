/*
 * Tests a sorted table of named cell ranges: searching, inserting, name length, and refusal when
 * the table or the pool is full. The table is the global array RangeNames, whose entries are pool
 * references counted from 1 up to RangeNameCount. Each test starts with a pool and a current
 * document set up by the fixture. Most insertions first search for the place and then insert
 * there, since InsertRangeName takes its position from the caller.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/values/addresses.h"
#include "engine/store/cell_store.h"
#include "engine/files/doc_globals.h"
#include "engine/store/range_names.h"

namespace krv {
namespace {

class RangeNamesTest : public ::testing::Test {
protected:
    void SetUp() override { OpenDoc(); }
    void TearDown() override {
        // CalcError is global, and a test ending on a failed parse leaves it at 1.
        ReleaseSheetDoc(SheetDocs[doc].poolKey);
        CalcError = 0;
    }
    void OpenDoc(uint64_t memory = 0) {
        InitPool(memory);
        OpenSheetDoc("T", doc);
        MakeDocCurrent(doc);
        InitWorksheetDefaults();
    }
    // Inserts at the place the search gives, as the callers do.
    static void AddName(const std::string& name, const TRangeRec& r) {
        // A missing name gives its insertion place negated, so an empty table gives -1 and 0 is no
        // valid place.
        const int at = SearchRangeName(name, 1, RangeNameCount);
        ASSERT_LT(at, 0) << name << " is already there";
        InsertRangeName(name, r, -at, RangeNameCount);
    }
    static std::string NameAt(int i) { return PoolAs<TRangeName>(RangeNames[i])->name.str(); }
    static std::vector<std::string> AllNames() {
        std::vector<std::string> names;
        for (int i = 1; i <= RangeNameCount; ++i) names.push_back(NameAt(i));
        return names;
    }
    int doc = 0;
};

TEST_F(RangeNamesTest, NamesStaySortedInByteOrder) {
    // "\xC9" (an accented capital) must sort after the ASCII letters.
    const std::vector<std::string> inserted = {"TOTAL", "A", "\xC9T\xC9", "AB", "A1", "_X", "ABC", "B", "Z"};
    // The first field, col1, carries the insertion number, so the loop below can tell that each
    // name kept its own range while later insertions shifted it.
    for (size_t i = 0; i < inserted.size(); ++i) AddName(inserted[i], TRangeRec{int16_t(i), 0, int16_t(i), 0});
    EXPECT_EQ(AllNames(), (std::vector<std::string>{"A", "A1", "AB", "ABC", "B", "TOTAL", "Z", "_X", "\xC9T\xC9"}));
    for (size_t i = 0; i < inserted.size(); ++i) {
        const int at = FindRangeName(inserted[i]);
        ASSERT_GT(at, 0) << inserted[i];
        EXPECT_EQ(int(PoolAs<TRangeName>(RangeNames[at])->range.col1), int(i));
    }
    EXPECT_EQ(FindRangeName("AA"), 0);
    // "AA" belongs after "A1", the second entry, hence place 3; "\xFF" goes past all nine names,
    // hence 10.
    EXPECT_EQ(SearchRangeName("AA", 1, RangeNameCount), -3);
    EXPECT_EQ(SearchRangeName("\xFF", 1, RangeNameCount), -10);
    EXPECT_EQ(FindRangeName(""), 0); // the scratch entry 0 is not part of the table
}

TEST_F(RangeNamesTest, TwelveCharacterNamesWithAndWithoutDollar) {
    AddName("QUARTERLYSUM", TRangeRec{1, 2, 3, 4});
    EXPECT_EQ(FindRangeName("QUARTERLYSUM"), 1);
    // The dollar goes before the cut to 12 characters; counted as one of them, it would push out
    // the final M.
    EXPECT_EQ(FindRangeName("$QUARTERLYSUM"), 1);
    EXPECT_EQ(FindRangeName("QUARTERLYSUMS"), 1); // only 12 characters count
    EXPECT_EQ(FindRangeName("$$QUARTERLYSUM"), 0);
    EXPECT_EQ(FindRangeName("QUARTERLYSU"), 0);
}

TEST_F(RangeNamesTest, LongNamesAreStoredCut) {
    InsertRangeName("ABCDEFGHIJKLMNOP", TRangeRec{0, 0, 0, 0}, 1, RangeNameCount);
    ASSERT_EQ(RangeNameCount, 1);
    EXPECT_EQ(NameAt(1), "ABCDEFGHIJKL");
    EXPECT_EQ(FindRangeName("ABCDEFGHIJKL"), 1);
}

TEST_F(RangeNamesTest, ParseRangeUsesNames) {
    AddName("SALES", TRangeRec{1, 1, 3, 9});
    TRangeRec r;
    CalcError = 0;
    ParseRange("sales", r);
    EXPECT_EQ(CalcError, 0);
    EXPECT_EQ(r, (TRangeRec{1, 1, 3, 9}));
    EXPECT_EQ(ParsedRefAbs[0] + ParsedRefAbs[1] + ParsedRefAbs[2] + ParsedRefAbs[3], 0);
    ParseRange("$SALES", r);
    EXPECT_EQ(CalcError, 0);
    EXPECT_EQ(r, (TRangeRec{1, 1, 3, 9}));
    for (uint8_t flag : ParsedRefAbs) EXPECT_EQ(flag, 1);
    ParseRange("SALE", r);
    EXPECT_EQ(CalcError, 1);
}

TEST_F(RangeNamesTest, FullTableAndBadPositionsInsertNothing) {
    // Four-digit numbers sort alike as bytes and as values, so appending at the end keeps the
    // table in order.
    for (int i = 0; i < MaxRangeNames; ++i) {
        std::string name = "N" + std::to_string(1000 + i);
        InsertRangeName(name, TRangeRec{0, int16_t(i), 0, int16_t(i)}, RangeNameCount + 1, RangeNameCount);
    }
    ASSERT_EQ(RangeNameCount, MaxRangeNames);
    const PoolRef last = RangeNames[MaxRangeNames];
    // A refused insertion must not leave a record allocated under the document's key.
    const uint32_t used = PoolKeyBytes(SheetDocs[doc].poolKey);
    InsertRangeName("A", TRangeRec{0, 0, 0, 0}, 1, RangeNameCount);
    EXPECT_EQ(RangeNameCount, MaxRangeNames);
    EXPECT_EQ(RangeNames[MaxRangeNames], last);
    EXPECT_EQ(NameAt(1), "N1000");
    EXPECT_EQ(PoolKeyBytes(SheetDocs[doc].poolKey), used);
    EXPECT_EQ(FindRangeName("N1254"), MaxRangeNames);

    // With a count of 2 the valid places are 1 to 3, so 0 and 4 lie just outside, and a full table
    // cannot be the reason for refusal.
    uint16_t count = 2;
    InsertRangeName("X", TRangeRec{}, 0, count);
    InsertRangeName("X", TRangeRec{}, 4, count);
    EXPECT_EQ(count, 2);
}

TEST_F(RangeNamesTest, PoolRefusalInsertsNothing) {
    ReleaseSheetDoc(SheetDocs[doc].poolKey);
    OpenDoc(4 * PoolBlockSize);
    AddName("B", TRangeRec{0, 0, 0, 0});
    for (int i = 0; i < 100000; ++i) {
        PoolRef p = 0;
        PoolGetMem(p, 200);
        if (!p) break;
    }
    const PoolRef first = RangeNames[1];
    // "A" sorts before "B", so an insertion that shifted entries before finding the pool exhausted
    // would show in entries 1 and 2.
    AddName("A", TRangeRec{0, 0, 0, 0});
    EXPECT_EQ(RangeNameCount, 1);
    EXPECT_EQ(RangeNames[1], first);
    EXPECT_EQ(RangeNames[2], 0u);
}

} // namespace
} // namespace krv
