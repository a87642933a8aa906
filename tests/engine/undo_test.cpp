/*
 * Tests the one-step undo of a worksheet: SaveUndo copies the current sheet into pool memory, a
 * test then changes the sheet as a command would, and RestoreUndo(true) puts the copy back and
 * uses it up, while RestoreUndo(false) just drops it. The fixture opens one document in a fresh
 * pool, and its helpers write cells directly through the cell store. Sheets are compared as text
 * made by Dump, and leaks by the bytes the pool counts under the document's key. The sheet, the
 * names, the graphs and the undo state are globals, so a test works on whichever document is
 * current.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "engine/store/cell_store.h"
#include "engine/files/doc_globals.h"
#include "engine/host/engine_host.h"
#include "engine/functions/engine_start.h"
#include "engine/formula/formula_code.h"
#include "engine/formula/formula_compiler.h"
#include "engine/formula/recalc.h"
#include "engine/files/settings_file.h"
#include "engine/store/range_names.h"
#include "engine/sheet/undo.h"
#include "engine/files/graph_record.h"
#include "engine/values/value_format.h"

namespace krv {
namespace {

// Keeps the engine's messages and counts its size notices, so that a test can check what the user
// would have been told.
struct UndoHost : EngineHost {
    std::vector<std::string> boxes;
    int sizeNotes = 0;
    void ErrorBox(const std::string& text) override { boxes.push_back(text); }
    void SheetSizesChanged() override { ++sizeNotes; }
};

class UndoTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitPool();
        InitEngine();
        OpenSheetDoc("T", doc);
        MakeDocCurrent(doc);
        InitWorksheetDefaults();
        // Installed after the sheet has its defaults, so sizeNotes and boxes start from zero and
        // hold what the test itself causes.
        SetEngineHost(&host);
        UndoEnabled = true;
    }
    void TearDown() override {
        SetEngineHost(nullptr);
        // A global that DisabledUndoKeepsNoSnapshot turns off; it is set back for whatever runs
        // next.
        UndoEnabled = true;
        FreeAllSheetDocs();
        ClosePool();
    }
    // Enters a formula without the cell entry code. CompileFormula replaces the text with its
    // compiled code in place, and RegisterFormulaRefs is what makes later recalculations reach
    // this cell when a cell it refers to changes.
    PoolRef Formula(int row, int col, const std::string& text) {
        std::string code = text;
        CompileFormula(code);
        PoolRef p = GetCell(row, col);
        EmptyCell(p);
        Cell(p)->text = NewFormulaCode(code);
        Cell(p)->kind = KindFormulaNumber;
        RegisterFormulaRefs(p, true);
        RecalcFromCell(p);
        return p;
    }
    // Gives 0 when the pool has no room for the cell; the out-of-memory test relies on this to
    // know that its labels all fit.
    PoolRef Label(int row, int col, const std::string& text) {
        PoolRef p = GetCell(row, col);
        if (!p) return 0;
        EmptyCell(p);
        Cell(p)->kind = KindLabel;
        Cell(p)->text = NewHeapString(text);
        return p;
    }
    // Stores the value without recalculating, so formulas that use the cell keep their old results
    // until the test calls RecalcFromCell or RecalcWorksheet.
    PoolRef Number(int row, int col, double x, uint8_t format = 0x71) {
        PoolRef p = GetCell(row, col);
        EmptyCell(p);
        Cell(p)->kind = KindReal;
        Cell(p)->value.number = x;
        Cell(p)->format = format;
        return p;
    }
    // Everything a user could see of the sheet, as text.
    static std::string Dump() {
        std::ostringstream o;
        for (int r = 0; r <= LastRow; ++r)
            for (PoolRef p = RowHead(r); p; p = Cell(p)->next) {
                const TCellRec* c = Cell(p);
                // A blank cell with format 0xFF and no dependents counts as absent, so two sheets
                // that differ in such a cell alone give the same text. One that a formula refers
                // to is listed.
                if (CellKind(c->kind) == KindBlank && c->format == 0xFF && c->dependents == 0) continue;
                std::string raw, shown;
                CellRawText(p, raw);
                CellDisplayText(p, shown);
                // For a formula the brackets hold the length of its raw text instead of the text;
                // the result it displays follows.
                o << r << ',' << int(c->column) << " k" << int(c->kind) << " f" << int(c->format) << " s"
                  << int(c->style) << " b" << int(c->border) << " c" << c->colour << " t" << int(c->typeface) << " ["
                  << (IsFormulaCell(p) ? std::to_string(raw.size()) : raw) << "] =" << shown << '\n';
            }
        for (int i = 0; i < ColSizeEntries - 2; ++i)
            if ((*CurColSizes())[i] != DefaultSizeMark) o << "w" << i << '=' << (*CurColSizes())[i] << '\n';
        for (int i = 0; i < MaxRows; ++i)
            if ((*CurRowSizes())[i] != DefaultSizeMark) o << "h" << i << '=' << (*CurRowSizes())[i] << '\n';
        return o.str();
    }
    int doc = 0;
    UndoHost host;
};

TEST_F(UndoTest, RoundTripRestoresTheWholeSheet) {
    Number(0, 0, 2);
    Number(1, 0, 3.25, 0x02);
    Label(2, 0, "'total");
    Formula(3, 0, "+A1*A2");
    Formula(3, 1, "+$A$1+A4");
    Cell(GetCell(5, 5))->border = 0x55; // a blank cell with attributes
    (*CurColSizes())[2] = 14;
    (*CurRowSizes())[7] = 30;
    const std::string before = Dump();

    SaveUndo();
    ASSERT_TRUE(UndoAvailable());
    // The command: overwrite, delete contents, add cells, resize.
    Number(0, 0, 10);
    EmptyCell(FindCell(2, 0));
    Label(9, 9, "'new");
    (*CurColSizes())[2] = 3;
    (*CurRowSizes())[7] = 255;
    // Number left the formulas stale; this carries the new A1 into them, so A4 becomes 10*3.25 =
    // 32.5.
    RecalcWorksheet();
    ASSERT_NE(Dump(), before);

    RestoreUndo(true);
    EXPECT_EQ(Dump(), before);
    EXPECT_FALSE(UndoAvailable());
    EXPECT_EQ(host.sizeNotes, 1);
    // Restored formulas are live again: they follow a change of A1.
    Number(0, 0, 4);
    // With A1 = 4 and A2 = 3.25, A4 gives 13 and B4, which adds A1 to A4, gives 17. Both change
    // only if the restore registered their references again.
    RecalcFromCell(FindCell(0, 0));
    EXPECT_EQ(CellNumber(FindCell(3, 0)), 13);
    EXPECT_EQ(CellNumber(FindCell(3, 1)), 17);
}

// Many cells of every size, so the snapshot spans many of its pages and
// records of every length meet a page's end.
TEST_F(UndoTest, ALargeSheetComesBackWholeAndLeavesNoMemoryBehind) {
    const uint16_t key = SheetDocs[doc].poolKey;
    for (int r = 0; r < 600; ++r) {
        Label(r, 0, "'" + std::string(size_t(r % 240), char('a' + r % 26)));
        Number(r, 1, r * 1.5, uint8_t(r % 200));
        // Row numbers in formula text count from 1, so the formula at index r adds columns B and C
        // of the row above. Column C is thus a running sum through all the rows, and one wrongly
        // restored cell shows in the rows below it.
        if (r > 0) Formula(r, 2, "+B" + std::to_string(r) + "+C" + std::to_string(r));
        Cell(GetCell(r, 3 + r % 5))->colour = uint16_t(r);
    }
    const std::string before = Dump();
    const uint32_t cellsOnly = PoolKeyBytes(key);
    SaveUndo();
    for (int r = 0; r < 600; r += 3) EmptyCell(FindCell(r, 0));
    // B1 was 0, so the recalculation lowers every sum in column C by 7.
    Number(0, 1, -7);
    RecalcWorksheet();
    ASSERT_NE(Dump(), before);
    RestoreUndo(true);
    EXPECT_EQ(Dump(), before);
    EXPECT_FALSE(UndoAvailable());
    EXPECT_EQ(CellNumber(FindCell(599, 2)), CellNumber(FindCell(598, 2)) + 598 * 1.5);
    // A snapshot taken and discarded gives back every byte it took.
    SaveUndo();
    RestoreUndo(false);
    // The count dates from before the first snapshot, so it also shows that the full restore left
    // nothing extra behind.
    EXPECT_EQ(PoolKeyBytes(key), cellsOnly);
}

// Enough names and graphs for the ranges to span pages of the snapshot;
// what the user added after it stays.
TEST_F(UndoTest, StoredRangesComeBackAndLaterNamesStay) {
    const uint16_t key = SheetDocs[doc].poolKey;
    // The first row equals i, which lets a check tell from row1 alone which range came back;
    // range(9) is columns 2 to 3, rows 9 to 12.
    auto range = [](int i) { return TRangeRec{int16_t(i % 7), int16_t(i), int16_t(i % 7 + 1), int16_t(i + 3)}; };
    // Four digits throughout keep the alphabetical order the same as the numeric one, matching the
    // position i + 1 given to InsertRangeName.
    auto name = [](int i) { return "N" + std::to_string(1000 + i); };
    auto row1 = [](const TRangeRec& r) { return int(r.row1); };
    for (int i = 0; i < 200; ++i) InsertRangeName(name(i), range(i), i + 1, RangeNameCount);
    for (int i = 0; i < MaxNamedGraphs; ++i) {
        CurGraph.XRange = range(i);
        ASSERT_EQ(SaveGraphAs("G" + std::to_string(100 + i)), i + 1);
    }
    // The loop left the last graph's range here; a different one shows that the current graph is
    // saved apart from the named ones.
    CurGraph.XRange = range(1);
    ActiveSettings.ranges[RngQueryCriteria] = range(3);
    ActiveSettings.ranges[RngRegression1] = range(4);
    SaveUndo();
    // Row 500 lies outside the rows given to names and graphs above, so a range that was not
    // restored cannot pass for a restored one.
    for (int i = 1; i <= RangeNameCount; ++i) PoolAs<TRangeName>(RangeNames[i])->range = range(500);
    for (int i = 1; i <= GraphCount; ++i) {
        TGraphRec g;
        LoadGraphRec(GraphTable[i], g);
        g.XRange = range(500);
        StoreGraphRec(GraphTable[i], g);
    }
    CurGraph.XRange = range(500);
    ActiveSettings.ranges[RngQueryCriteria] = range(500);
    ActiveSettings.ranges[RngRegression1] = range(500); // not a range that moves with cells
    InsertRangeName("ZLATER", range(9), RangeNameCount + 1, RangeNameCount);
    RestoreUndo(true);
    for (int i = 0; i < 200; ++i) {
        const TRangeRec r = PoolAs<TRangeName>(RangeNames[FindRangeName(name(i))])->range;
        EXPECT_EQ(std::make_tuple(r.col1, r.row1, r.col2, r.row2),
                  std::make_tuple(range(i).col1, range(i).row1, range(i).col2, range(i).row2))
            << name(i);
    }
    for (int i = 0; i < MaxNamedGraphs; ++i) {
        TGraphRec g;
        LoadGraphRec(GraphTable[i + 1], g);
        EXPECT_EQ(row1(g.XRange), i) << g.Name.str();
    }
    EXPECT_EQ(row1(CurGraph.XRange), 1);
    EXPECT_EQ(row1(ActiveSettings.ranges[RngQueryCriteria]), 3);
    // Keeps the command's value: this range is not part of what a restore puts back.
    EXPECT_EQ(row1(ActiveSettings.ranges[RngRegression1]), 500);
    ASSERT_GT(FindRangeName("ZLATER"), 0);
    EXPECT_EQ(row1(PoolAs<TRangeName>(RangeNames[FindRangeName("ZLATER")])->range), 9);
    // A snapshot taken and discarded gives back every byte it took.
    const uint32_t without = PoolKeyBytes(key);
    SaveUndo();
    RestoreUndo(false);
    EXPECT_EQ(PoolKeyBytes(key), without);
}

// With no cells to save, the restore leaves the cells alone: the label made afterwards survives,
// while the column width returns to its default.
TEST_F(UndoTest, EmptySheetRestoresOnlyTheSizes) {
    SaveUndo();
    Label(0, 0, "'made by the command");
    (*CurColSizes())[0] = 20;
    RestoreUndo(true);
    EXPECT_NE(FindCell(0, 0), 0u);
    EXPECT_EQ((*CurColSizes())[0], DefaultSizeMark);
}

TEST_F(UndoTest, SecondSnapshotFreesTheFirst) {
    for (int r = 0; r < 200; ++r) Number(r, 0, r);
    const uint16_t key = SheetDocs[doc].poolKey;
    SaveUndo();
    const uint32_t once = PoolKeyBytes(key);
    for (int i = 0; i < 5; ++i) SaveUndo();
    // Six snapshots in a row take the space of one, as each SaveUndo releases the one before it.
    EXPECT_EQ(PoolKeyBytes(key), once);
    RestoreUndo(false);
    EXPECT_FALSE(UndoAvailable());
}

TEST_F(UndoTest, DisabledUndoKeepsNoSnapshot) {
    Number(0, 0, 1);
    SaveUndo();
    UndoEnabled = false;
    // Saving while undo is off must also drop the older snapshot, or a later undo would go back
    // past this command.
    SaveUndo();
    EXPECT_FALSE(UndoAvailable());
}

// Running out of pool memory half way must not leave half a sheet to restore.
TEST_F(UndoTest, OutOfMemoryDiscardsThePartialSnapshot) {
    FreeAllSheetDocs();
    // A pool of 16 blocks holds the 1500 labels but not a second copy of them, so SaveUndo fails
    // after the sheet itself was built without trouble.
    InitPool(16 * PoolBlockSize);
    OpenSheetDoc("SMALL", doc);
    MakeDocCurrent(doc);
    InitWorksheetDefaults();
    for (int r = 0; r < 1500; ++r) ASSERT_NE(Label(r, 0, "'" + std::string(20, 'x')), 0u);
    SaveUndo();
    EXPECT_FALSE(UndoAvailable());
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0], "Error:Out of UNDO memory!");
}

TEST_F(UndoTest, ClearUndoKeepsOnlyFreshSizeCopies) {
    Number(0, 0, 1);
    SaveUndo();
    (*CurColSizes())[1] = 12;
    // Drops the saved cells and copies the sizes as they are now. The restore therefore gives
    // width 12, the value at this call, and not the default that SaveUndo had seen.
    ClearUndo();
    EXPECT_TRUE(UndoAvailable());
    (*CurColSizes())[1] = 30;
    RestoreUndo(true);
    EXPECT_EQ((*CurColSizes())[1], 12);
    EXPECT_NE(FindCell(0, 0), 0u);
}

} // namespace
} // namespace krv
