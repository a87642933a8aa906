/*
 * Checks how a row of cells becomes one fixed-width line of text, how attribute strings change a
 * cell, and how pictures are cached by name. The fixture opens a sheet document, makes it current
 * and installs a host double that supplies column widths and bitmap handles and records loads and
 * frees. Its helpers write cell records directly, so a test sets kind, format and stored value
 * itself, and then compares the string that RowAsText builds. The sheet, the host pointer and
 * CalcError are state shared with the engine, which is why they are set up and torn down around
 * the tests.
 */
#include "engine/files/doc_globals.h"
#include "engine/sheet/row_text.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/store/cell_store.h"
#include "engine/formula/formula_code.h"
#include "engine/formula/formula_compiler.h"
#include "engine/values/value_format.h"

namespace krv {
namespace {

class RowTextHost : public EngineHost {
public:
    // A column without an entry is 9 wide, which gives the 11 characters that many expected
    // strings below count on.
    int ColumnWidthChars(int col) override {
        const auto it = widths.find(col);
        return it == widths.end() ? 9 : it->second;
    }
    // The match on BAD is case-sensitive: "bad.bmp" would load here, so a 0 for that name can come
    // only from the cache. Successful handles count up from 101.
    TBitmapHandle LoadBitmapFile(const std::string& fileName) override {
        loads.push_back(fileName);
        return fileName.find("BAD") != std::string::npos ? 0 : ++lastHandle;
    }
    void FreeBitmap(TBitmapHandle bitmap) override { freed.push_back(bitmap); }

    std::map<int, int> widths;
    std::vector<std::string> loads;
    std::vector<TBitmapHandle> freed;
    TBitmapHandle lastHandle = 100;
};

class RowTextTest : public ::testing::Test {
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
        // Must run while the host is still installed, because the cached handles are released
        // through its FreeBitmap.
        FreeBitmapCache();
        SetEngineHost(nullptr);
        FreeAllSheetDocs();
        ClosePool();
        CalcError = 0;
    }

    static TCellRec* Label(int row, int col, const std::string& text) {
        TCellRec* c = Cell(GetCell(row, col));
        c->text = NewHeapString(text);
        c->kind = KindLabel;
        return c;
    }
    // The default format 0xFF is the protection bit 0x80 plus 0x7F, the code that stands for the
    // sheet's default format.
    static TCellRec* Number(int row, int col, double x, TFormatCode format = 0xFF) {
        TCellRec* c = Cell(GetCell(row, col));
        c->kind = KindReal;
        c->value.number = x;
        c->format = format;
        return c;
    }
    // Stores the compiled formula but calculates nothing; callers put the result they want shown
    // into value themselves.
    static TCellRec* Formula(int row, int col, const std::string& formula, uint8_t kind, TFormatCode format) {
        std::string code = formula;
        CompileFormula(code);
        EXPECT_EQ(CalcError, 0) << formula;
        const PoolRef p = GetCell(row, col);
        Cell(p)->text = NewFormulaCode(code);
        TCellRec* c = Cell(p);
        c->kind = kind;
        c->format = format;
        return c;
    }
    static std::string Row(int row, int col1, int col2) {
        std::string s;
        RowAsText(s, row, col1, col2);
        return s;
    }

    RowTextHost host;
    int doc = 0;
};

TEST_F(RowTextTest, ColumnsAreTheirStoredWidthPlusTwo) {
    EXPECT_EQ(Row(0, 0, 2), std::string(33, ' ')); // 9-character columns give 11 each
    host.widths[1] = 4;
    host.widths[2] = 0;
    Label(0, 2, "'c");
    const std::string s = Row(0, 0, 2);
    // Column 2 has width 0 and still gets two characters, at positions 17 and 18.
    EXPECT_EQ(s.size(), 11u + 6u + 2u);
    EXPECT_EQ(s.substr(17), "c ");
    // The 41 columns would need 11 + 6 + 2 + 38 * 11 = 437 characters.
    EXPECT_EQ(Row(0, 0, 40).size(), 240u); // capped
    EXPECT_EQ(Row(0, 3, 2), "");
}

TEST_F(RowTextTest, NumbersAreRightAlignedOneShortOfTheEdge) {
    Number(0, 0, 1234.5);
    Number(0, 1, 123456789012.0, 0x02); // F2: too wide for 11 characters
    Number(0, 2, -3, 0x82);             // the protection bit does not change the format
    TCellRec* i = Cell(GetCell(0, 3));
    i->kind = KindInteger;
    i->value.integer = 42;
    i->format = 0x00;
    // 1234.5 takes six places, so four blanks go before it and one after. The F2 text
    // 123456789012.00 has 15 characters, and asterisks fill the whole column, closing place
    // included.
    EXPECT_EQ(Row(0, 0, 3), "    1234.5 " + std::string(11, '*') + "     -3.00 " + "        42 ");
}

// A column shows two characters more than its width: a date of ten in a
// column of eight shows whole (its closing blank falls on the next column's
// first place, which the next text covers); one character more is too wide.
TEST_F(RowTextTest, ANumberFitsWhenItsTextBeforeTheClosingBlankFits) {
    host.widths[0] = 8;
    host.widths[1] = 8;
    Number(0, 0, 40889, 0x79); // 12/12/2011 in D4
    Label(0, 1, "'next");
    EXPECT_EQ(Row(0, 0, 1), "12/12/2011next      ");
    Number(0, 0, 1234567.5, 0x02); // ten characters in F2
    Number(0, 1, 12345678.5, 0x02); // eleven
    EXPECT_EQ(Row(0, 0, 1), "1234567.50" + std::string(10, '*'));
}

TEST_F(RowTextTest, TheSheetDefaultFormatStandsForFormat7F) {
    ActiveSettings.defaultFormat = 0x02;
    Number(0, 0, 1.5, 0x7F);
    EXPECT_EQ(Row(0, 0, 0), "      1.50 ");
}

TEST_F(RowTextTest, LabelPrefixesPlaceTheText) {
    // With 11 places, centring starts at (11 - 2) / 2 = 4 for "ab" and also at 4 for "abc", so an
    // odd blank goes to the right. Right-aligned text leaves the last place free, whereas text
    // after character 174 reaches the edge behind its dots. A backslash repeats just the first
    // character after it.
    const struct {
        std::string label;
        std::string shown;
    } cases[] = {
        {"'ab", "ab         "},
        {"|ab", "ab         "},
        {"^ab", "    ab     "},
        {"^abc", "    abc    "},
        {"\"ab", "        ab "},
        {"\\-=", "-----------"},
        {std::string(1, char(174)) + "ab", ".........ab"},
        {std::string(1, char(175)) + "ab", "ab........."},
        {"^" + std::string(13, 'w'), std::string(11, 'w')},  // no negative shift
        {"\"" + std::string(12, 'v'), std::string(11, 'v')},
        {"'", std::string(11, ' ')},
        {"\\", std::string(11, ' ')},
    };
    for (const auto& c : cases) {
        Label(0, 0, c.label);
        EXPECT_EQ(Row(0, 0, 0), c.shown) << c.label;
    }
}

TEST_F(RowTextTest, LongTextRunsOnUntilALaterCellOverwritesIt) {
    Label(0, 0, "'" + std::string(15, 'a'));
    Label(0, 1, "'X");
    Label(0, 3, "'" + std::string(30, 'z')); // runs past the end and is cut
    const std::string s = Row(0, 0, 3);
    ASSERT_EQ(s.size(), 44u);
    EXPECT_EQ(s.substr(0, 11), std::string(11, 'a'));
    // A label writes its own characters and does not blank the rest of its column: X covers one of
    // the four spilled letters and three stay visible.
    EXPECT_EQ(s.substr(11, 4), "Xaaa");
    EXPECT_EQ(s.substr(15, 18), std::string(18, ' '));
    EXPECT_EQ(s.substr(33), std::string(11, 'z'));
}

TEST_F(RowTextTest, ARangeNotStartingAtColumnAStartsAtItsFirstColumn) {
    Label(0, 0, "'left out");
    Label(0, 1, "'b");
    EXPECT_EQ(Row(0, 1, 1), "b          ");
}

TEST_F(RowTextTest, FormulasErrorsHiddenAndBlankCells) {
    Number(0, 0, 7);
    Formula(0, 1, "A1+1", KindFormulaNumber, 0x75)->value.number = 8;
    Formula(0, 2, "A1+1", KindFormulaNumber, 0xFF)->value.number = 8;
    // The error bit decides what is shown; the stored -1 must not appear.
    Formula(0, 3, "A1/0", KindFormulaNumber | KindErrorBit, 0xFF)->value.number = -1;
    Number(0, 4, 99, 0x76); // hidden
    Cell(GetCell(0, 5))->kind = KindBlank;
    Number(0, 6, 3, 0x70);  // +/- bar stays left
    Number(0, 7, 0.5, 0x75); // a number in text format: general form
    const std::string s = Row(0, 0, 7);
    EXPECT_EQ(s.substr(0, 11), "         7 ");
    // Format 0x75 shows the formula itself, rebuilt from the compiled code, hence the leading plus
    // that was not in the source.
    EXPECT_EQ(s.substr(11, 11), "+A1+1      ");
    EXPECT_EQ(s.substr(22, 11), "         8 ");
    EXPECT_EQ(s.substr(33, 11), "ERR        ");
    EXPECT_EQ(s.substr(44, 22), std::string(22, ' '));
    EXPECT_EQ(s.substr(66, 11), "+++        ");
    // Here the number reaches the column's edge, with no closing blank.
    EXPECT_EQ(s.substr(77, 11), "        0.5");
}

TEST_F(RowTextTest, StringFormulasShowTheirResultOrTheirText) {
    TCellRec* c = Formula(0, 0, "@UPPER(\"ab\")", KindFormulaText, 0xFF);
    c->value.strResult = NewHeapString("^AB");
    c = Formula(0, 1, "@UPPER(\"ab\")", KindFormulaText, 0x75);
    c->value.strResult = NewHeapString("AB");
    const std::string s = Row(0, 0, 1);
    EXPECT_EQ(s.substr(0, 11), "^AB        "); // a result is never read as a prefix
    // The formula text has 12 characters, so its closing bracket falls past the end of the row.
    EXPECT_EQ(s.substr(11, 11), "@UPPER(\"ab\"");
}

TEST_F(RowTextTest, AttributeTextSetsTheCellsAttributes) {
    ApplyAttrString(3, 4, "C$42FFFFFF,F113,H10,S2,T255");
    const TCellRec* c = Cell(FindCell(3, 4));
    ASSERT_NE(c, nullptr);
    // The unary plus passes a copy of the value, as EXPECT_EQ takes its arguments by reference.
    EXPECT_EQ(+c->colour, 0x42FFFFFFu);
    EXPECT_EQ(c->format, 113);
    EXPECT_EQ(c->fontSize, 10);
    EXPECT_EQ(c->style, 2);
    EXPECT_EQ(c->typeface, 255);
    EXPECT_EQ(c->kind, KindBlank);

    // The clipboard's own form: lower-case letters, decimal, the colour signed.
    Label(5, 0, "'kept");
    // -1073741824 has the 32-bit pattern C0000000, and -1 stored in the style byte reads back as
    // 255. Kind and text must survive.
    ApplyAttrString(5, 0, "f2,c-1073741824,t3,h$0C,s-1");
    c = Cell(FindCell(5, 0));
    EXPECT_EQ(c->format, 2);
    EXPECT_EQ(+c->colour, 0xC0000000u);
    EXPECT_EQ(c->typeface, 3);
    EXPECT_EQ(c->fontSize, 12);
    EXPECT_EQ(c->style, 255);
    EXPECT_EQ(c->kind, KindLabel);
    EXPECT_EQ(HeapString(c->text), "'kept");
}

TEST_F(RowTextTest, AttributeItemsEndAtTheirFirstForeignCharacter) {
    // Unknown letters and empty items are skipped. Digits are read up to the first character that
    // does not fit, so F12x gives 12, while H and "T 7" have no digits directly after the letter
    // and leave 0.
    ApplyAttrString(0, 0, "X5,F12x,,H,S$1g,T 7,C$FFFFFFFFF");
    const TCellRec* c = Cell(FindCell(0, 0));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->format, 12);
    EXPECT_EQ(c->fontSize, 0);
    EXPECT_EQ(c->style, 1);
    EXPECT_EQ(c->typeface, 0);
    EXPECT_EQ(+c->colour, 0xFFFFFFFFu); // wraps to the 32-bit word

    ApplyAttrString(MaxRows, 0, "F2"); // no cell there: nothing happens
    EXPECT_EQ(FindCell(MaxRows, 0), 0u);
}

TEST_F(RowTextTest, PicturesAreLoadedOncePerNameWhateverTheCase) {
    const TBitmapHandle a = GetCachedBitmap("pics/Logo.bmp");
    ASSERT_NE(a, 0u);
    EXPECT_EQ(GetCachedBitmap("PICS/LOGO.BMP"), a);
    EXPECT_EQ(GetCachedBitmap("BAD.BMP"), 0u);
    EXPECT_EQ(GetCachedBitmap("bad.bmp"), 0u); // a failure is remembered too
    EXPECT_EQ(host.loads, (std::vector<std::string>{"pics/Logo.bmp", "BAD.BMP"}));
}

TEST_F(RowTextTest, TheCacheHoldsTenPicturesAndFreesThemAtTheEnd) {
    std::vector<TBitmapHandle> handles;
    for (int i = 0; i < 10; ++i) handles.push_back(GetCachedBitmap("P" + std::to_string(i) + ".BMP"));
    // A full cache refuses a new name without calling the loader and evicts nothing, so the load
    // count stays at 10 and p3.bmp is still found.
    EXPECT_EQ(GetCachedBitmap("ELEVENTH.BMP"), 0u);
    EXPECT_EQ(host.loads.size(), 10u);
    EXPECT_EQ(GetCachedBitmap("p3.bmp"), handles[3]);

    FreeBitmapCache();
    // Handles are released in the order they were loaded.
    EXPECT_EQ(host.freed, handles);
    EXPECT_NE(GetCachedBitmap("ELEVENTH.BMP"), 0u); // room again
}

} // namespace
} // namespace krv
