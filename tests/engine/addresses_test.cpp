/*
 * Checks the conversion between zero-based row and column numbers and the address texts a user
 * reads, in both directions, plus the small range helpers. The tests share a fixture that opens
 * one document, makes it current and installs a host whose selection and cursor can be set. Page
 * prefixes depend on ActiveSettings.rowsPerPage, so a test that needs pages sets it first. Parsing
 * reports failure through the global CalcError, which Parse clears before the call and turns into
 * a bool.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/values/addresses.h"
#include "engine/store/cell_store.h"
#include "engine/files/doc_globals.h"
#include "engine/host/engine_host.h"

namespace krv {
namespace {

// Supplies the answers behind the words "range" and "cursor": a test sets these fields, and
// ParseRange gets them through the installed host.
class CursorHost : public EngineHost {
public:
    TRangeRec GetSelection() override { return selection; }
    void GetCursor(int& row, int& col) override {
        row = cursorRow;
        col = cursorCol;
    }
    TRangeRec selection{};
    int cursorRow = 0, cursorCol = 0;
};

class AddressesTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitPool();
        OpenSheetDoc("T", doc);
        MakeDocCurrent(doc);
        InitWorksheetDefaults();
        SetEngineHost(&host);
        CalcError = 0;
    }
    void TearDown() override {
        // The host is detached first, because the engine was given a pointer to a member that dies
        // with the fixture.
        SetEngineHost(nullptr);
        ReleaseSheetDoc(SheetDocs[doc].poolKey);
        CalcError = 0;
    }
    // Parses and reports whether CalcError was raised.
    static bool Parse(const std::string& text, TRangeRec& r) {
        CalcError = 0;
        ParseRange(text, r);
        return CalcError == 0;
    }
    int doc = 0;
    CursorHost host;
};

TEST_F(AddressesTest, ColumnLettersNameColumnsAndPages) {
    const std::vector<std::pair<int, std::string>> cases = {
        {0, "A"}, {25, "Z"}, {26, "AA"}, {51, "AZ"}, {52, "BA"}, {63, "BL"}, {255, "IV"}, {701, "ZZ"}, {-1, ""}};
    for (const auto& [col, text] : cases) {
        std::string s = "junk";
        ColumnLetters(col, s);
        EXPECT_EQ(s, text) << col;
    }
}

TEST_F(AddressesTest, AddressTextsWithAndWithoutPages) {
    struct Case {
        int rowsPerPage, row, col;
        bool rowAbs, colAbs;
        const char* text;
        const char* shortText;
    };
    const Case cases[] = {
        {0, 0, 0, false, false, "A1", "A1"},
        {8192, 6, 1, true, true, "$B$7", "B7"},
        {0, 8191, 255, false, false, "IV8192", "IV8192"},
        {0, 8192 + 4, 2, false, false, "C5", "C5"}, // the row is taken modulo 8192
        {2048, 2048, 0, false, false, "B:A1", "A1"},
        {2048, 2 * 2048 + 11, 0, true, true, "C:$A$12", "A12"},
        {2048, 2047, 3, true, false, "A:D$2048", "D2048"},
        {128, 8191, 255, false, true, "BL:$IV128", "IV128"},
    };
    // The page is row / rowsPerPage and the printed row is the remainder plus one: row 4107 with
    // 2048 rows per page is page 2, letter C, and row 12. With 128 rows per page the last row 8191
    // falls on page 63, BL. Both 0 and 8192 print no page letter.
    for (const Case& c : cases) {
        ActiveSettings.rowsPerPage = int16_t(c.rowsPerPage);
        std::string s;
        CellAddrText(c.row, c.col, c.rowAbs, s, c.colAbs);
        EXPECT_EQ(s, c.text);
        CellAddrShort(c.row, c.col, s);
        EXPECT_EQ(s, c.shortText);
    }
}

TEST_F(AddressesTest, PrintedAddressesParseBackForEveryPaging) {
    const int pagings[] = {0, 8192, 4096, 2048, 1024, 128};
    const int rows[] = {0, 1, 127, 128, 2047, 2048, 4095, 4096, 8191};
    const int cols[] = {0, 25, 26, 255};
    for (int perPage : pagings) {
        ActiveSettings.rowsPerPage = int16_t(perPage);
        for (int row : rows)
            for (int col : cols)
                for (int flags = 0; flags < 16; ++flags) {
                    // 255 - col cannot equal col because 255 is odd, so the two corners differ and
                    // the text has two addresses, with a place for all four marks.
                    TRangeRec r;
                    MakeRange(r, col, row, 255 - col, 8191 - row);
                    std::string s;
                    RangeTextAbs(r, flags, s);
                    TRangeRec back;
                    ASSERT_TRUE(Parse(s, back)) << s << " rows per page " << perPage;
                    EXPECT_EQ(back, r) << s;
                    // The flag bits put row before column (1 and 2 for the first corner, 4 and 8
                    // for the second), while ParsedRefAbs holds column before row, hence the
                    // crossed indexes.
                    EXPECT_EQ(ParsedRefAbs[0], (flags & 2) ? 1 : 0) << s;
                    EXPECT_EQ(ParsedRefAbs[1], (flags & 1) ? 1 : 0) << s;
                    EXPECT_EQ(ParsedRefAbs[2], (flags & 8) ? 1 : 0) << s;
                    EXPECT_EQ(ParsedRefAbs[3], (flags & 4) ? 1 : 0) << s;
                }
    }
}

TEST_F(AddressesTest, AbsoluteRangeTextIsNotCutShort) {
    // With pages the marked form can pass 20 characters; cutting it would
    // leave a reference that no longer parses.
    ActiveSettings.rowsPerPage = 4096;
    TRangeRec r;
    MakeRange(r, 255, 8191, 255, 8190);
    std::string s;
    RangeTextAbs(r, 15, s);
    EXPECT_EQ(s, "B:$IV$4096..B:$IV$4095");
    TRangeRec back;
    ASSERT_TRUE(Parse(s, back));
    EXPECT_EQ(back, r);
}

TEST_F(AddressesTest, RangeTextForms) {
    ActiveSettings.rowsPerPage = 2048;
    TRangeRec r;
    std::string s = "junk";
    RangeText(r, s);
    EXPECT_EQ(s, "");
    MakeRange(r, 0, 0, 0, 0);
    RangeText(r, s);
    EXPECT_EQ(s, "A:A1");
    ActiveSettings.rowsPerPage = 0;
    RangeText(r, s);
    EXPECT_EQ(s, "A1");
    MakeRange(r, 1, 1, 0, 0); // corners stay in the order they were set
    RangeTextPlain(r, s);
    EXPECT_EQ(s, "B2..A1");
    MakeRange(r, 0, 0, 1, 1);
    const std::pair<int, const char*> marks[] = {
        {1, "A$1..B2"}, {2, "$A1..B2"}, {4, "A1..B$2"}, {8, "A1..$B2"}, {15, "$A$1..$B$2"}};
    for (const auto& [flags, text] : marks) {
        RangeTextAbs(r, flags, s);
        EXPECT_EQ(s, text);
    }
    // One negative row makes the range invalid, and then even the marked form is empty.
    MakeRange(r, 0, -1, 0, 0);
    RangeTextAbs(r, 15, s);
    EXPECT_EQ(s, "");
}

TEST_F(AddressesTest, CellRefPagesAndAbsoluteMarks) {
    ActiveSettings.rowsPerPage = 2048;
    struct Case {
        const char* text;
        int row, col;
        bool rowAbs, colAbs;
    };
    // ParseCellRef reads these without holding them to the sheet or page: A0 gives row -1, IW1
    // column 256 and A3000 row 2999 with 2048 rows per page, none of them an error. ParseRange is
    // what refuses A0 and IW1. A $ before the page letter counts as the column mark.
    const Case cases[] = {
        {"A1", 0, 0, false, false},      {"B:A1", 2048, 0, false, false}, {"D:IV2048", 8191, 255, false, false},
        {"C:$A$12", 4107, 0, true, true}, {"$B:A1", 2048, 0, false, true}, {"A3000", 2999, 0, false, false},
        {"$AA$10", 9, 26, true, true},   {"A0", -1, 0, false, false},     {"IW1", 0, 256, false, false},
    };
    for (const Case& c : cases) {
        // Wrong starting values, so that an output left unset would show, for instance in A1,
        // where both marks must turn false.
        int row = 99, col = 99;
        bool rowAbs = true, colAbs = true;
        CalcError = 0;
        ParseCellRef(c.text, row, col, rowAbs, colAbs);
        EXPECT_EQ(CalcError, 0) << c.text;
        EXPECT_EQ(row, c.row) << c.text;
        EXPECT_EQ(col, c.col) << c.text;
        EXPECT_EQ(rowAbs, c.rowAbs) << c.text;
        EXPECT_EQ(colAbs, c.colAbs) << c.text;
    }
}

TEST_F(AddressesTest, UnreadableRowsSetCalcError) {
    for (const char* text : {"A", "A1X", "A1234567", "$", "A$", "A 1", "A-1", "A123456789012345678901234567890"}) {
        int row = 0, col = 0;
        bool rowAbs = false, colAbs = false;
        CalcError = 0;
        ParseCellRef(text, row, col, rowAbs, colAbs);
        EXPECT_EQ(CalcError, 1) << text;
        EXPECT_EQ(row, -1) << text;
    }
}

TEST_F(AddressesTest, ColumnOfAnAddressWithoutRowIsStillReported) {
    // The column-letter fill reads the first column of a lone letter.
    TRangeRec r;
    EXPECT_FALSE(Parse("C", r));
    EXPECT_EQ(+r.col1, 2);
}

TEST_F(AddressesTest, RowsPastTheSheetOrPageAreRejectedNotWrapped) {
    TRangeRec r;
    EXPECT_TRUE(Parse("A8192", r));
    EXPECT_EQ(+r.row1, 8191);
    EXPECT_FALSE(Parse("A8193", r));
    EXPECT_FALSE(Parse("A9000", r));
    EXPECT_FALSE(Parse("A10000", r)); // not row 1000 read from four digits
    EXPECT_FALSE(Parse("A81920", r));
    EXPECT_FALSE(Parse("A999999", r));
    EXPECT_FALSE(Parse("B:A1", r)); // no page B on a sheet without pages
    EXPECT_TRUE(Parse("A:A1", r));
    ActiveSettings.rowsPerPage = 2048;
    // With a page letter the row is held to its page even where the sum would still fit the sheet:
    // B:A2049 would be row 4096. E is page 4, whose first row 8192 is past the end.
    EXPECT_TRUE(Parse("B:A2048", r));
    EXPECT_EQ(+r.row1, 4095);
    EXPECT_FALSE(Parse("B:A2049", r));
    EXPECT_FALSE(Parse("E:A1", r));
}

TEST_F(AddressesTest, ParseRangeCornersAndErrors) {
    TRangeRec r;
    ASSERT_TRUE(Parse("a1..b2", r));
    EXPECT_EQ(r, (TRangeRec{0, 0, 1, 1}));
    ASSERT_TRUE(Parse("B2..A1", r));
    EXPECT_EQ(r, (TRangeRec{1, 1, 0, 0}));
    ASSERT_TRUE(Parse("C7", r));
    EXPECT_EQ(r, (TRangeRec{2, 6, 2, 6}));
    for (const char* bad : {"A1.B2", "A1..", "..A1", "A0", "IW1", "A1..IW1", "A1...B2", "A1..B2..C3", " A1", "1"})
        EXPECT_FALSE(Parse(bad, r)) << bad;
    // Begins as a valid range, so the checks show that empty text resets it without raising an
    // error.
    r = TRangeRec{3, 3, 3, 3};
    ASSERT_TRUE(Parse("", r));
    EXPECT_FALSE(IsValidRange(r));
    EXPECT_EQ(r, TRangeRec{});
}

TEST_F(AddressesTest, ParseRangeKeepsEarlierErrors) {
    TRangeRec r;
    // Calls ParseRange directly, since Parse would clear the flag. A good address leaves an
    // earlier error in place, so a caller can check once after several parses.
    CalcError = 1;
    ParseRange("A1", r);
    EXPECT_EQ(CalcError, 1);
}

TEST_F(AddressesTest, SelectionAndCursorWords) {
    host.selection = TRangeRec{2, 3, 4, 5};
    host.cursorRow = 4000;
    host.cursorCol = 7;
    TRangeRec r;
    ASSERT_TRUE(Parse("range", r));
    EXPECT_EQ(r, host.selection);
    ASSERT_TRUE(Parse("Cursor", r));
    EXPECT_EQ(r, (TRangeRec{7, 4000, 7, 4000}));
    // The cursor word also leaves the position in these two globals.
    EXPECT_EQ(CursorRow, 4000);
    EXPECT_EQ(CursorCol, 7);
}

TEST_F(AddressesTest, RangeHelpers) {
    TRangeRec r;
    EXPECT_FALSE(IsValidRange(r));
    MakeRange(r, 1, 2, 3, 4);
    EXPECT_TRUE(IsValidRange(r));
    EXPECT_TRUE(IsMultiCell(r));
    TRangeRec other{5, 6, 5, 6};
    EXPECT_FALSE(IsMultiCell(other));
    RangeToFirstCell(r);
    EXPECT_EQ(r, (TRangeRec{1, 2, 1, 2}));
    EXPECT_FALSE(IsValidRange(TRangeRec{0, -1, 0, 0}));

    // Only a stored corner empties the range; a cell inside it does not.
    MakeRange(r, 1, 1, 3, 3);
    // The arguments here are row before column, whereas MakeRange takes column before row.
    ClearRangeIfCorner(r, 2, 2);
    EXPECT_TRUE(IsValidRange(r));
    ClearRangeIfCorner(r, 1, 3); // row 1, column 3: not a corner
    EXPECT_TRUE(IsValidRange(r));
    ClearRangeIfCorner(r, 3, 3);
    EXPECT_EQ(r, TRangeRec{});
    MakeRange(r, 1, 1, 3, 3);
    ClearRangeIfCorner(r, 1, 1);
    EXPECT_EQ(r, TRangeRec{});
    ClearRange(other);
    EXPECT_EQ(other, (TRangeRec{-1, 0, 0, 0}));
}

} // namespace
} // namespace krv
