// Insert and delete of rows and columns, the shift of stored ranges, copy
// and move, on the current document.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "data/sheet_state_fixture.h"
#include "engine/files/doc_globals.h"
#include "engine/formula/formula_code.h"
#include "engine/formula/dependents.h"
#include "engine/host/error_box.h"
#include "sheetview/sheet_operations.h"

namespace krv {
namespace {

class SheetOps : public test::SheetStateFixture {
public:
    void InsertCols(const std::string& range, bool insert = true) {
        InsertDelete(0, R(range), InsDelKindColumns, insert);
    }
    void InsertRows(const std::string& range, bool insert = true, int kind = InsDelKindRows) {
        InsertDelete(0, R(range), kind, insert);
    }
    void Copy(const std::string& from, const std::string& to) { CopyMove(false, R(from), R(to)); }
    void Move(const std::string& from, const std::string& to) { CopyMove(true, R(from), R(to)); }
    static void SetPages(int pages) { ActiveSettings.rowsPerPage = int16_t(MaxRows / pages); }
};

TEST_F(SheetOps, InsertedColumnsMoveCellsWidthsAndFormulasFollow) {
    Put("B1", "1");
    Put("C1", "2");
    Put("E1", "4");
    Put("A5", "@SUM(B1..E1)");
    Put("A6", "+E1*10");
    (*CurColSizes())[2] = 20;
    (*CurColSizes())[3] = 12;
    InsertCols("C1..D1");
    // Blank now, made by the sum's range taking them in.
    EXPECT_EQ(Text("C1"), "");
    EXPECT_EQ(Text("E1"), "2");
    EXPECT_EQ(Text("G1"), "4");
    EXPECT_EQ(Text("A5"), "@SUM(B1..G1)");
    EXPECT_EQ(Text("A6"), "+G1*10");
    // C and D keep the widths they had; the old C and D moved on.
    EXPECT_EQ((*CurColSizes())[2], 20);
    EXPECT_EQ((*CurColSizes())[3], 12);
    EXPECT_EQ((*CurColSizes())[4], 20);
    EXPECT_EQ((*CurColSizes())[5], 12);
    EXPECT_EQ(Number("A5"), 7);
    // The new cells inside the sum's range are its dependents.
    Put("D1", "5");
    EXPECT_EQ(Number("A5"), 12);
    EXPECT_EQ(LastCol, 6);
}

TEST_F(SheetOps, DeletedRowTurnsReferencesToErrAndMovesRowsUp) {
    Put("B5", "3");
    Put("B6", "6");
    Put("B9", "9");
    Put("D1", "+B5*2");
    Put("D2", "+B6");
    AddName("KEEP", "B6..B9");
    InsertRows("A5", false);
    EXPECT_EQ(Text("D1"), "+ERR*2");
    EXPECT_TRUE(KindHasError(Cell(At("D1"))->kind));
    EXPECT_EQ(Text("B5"), "6");
    EXPECT_EQ(Text("D2"), "+B5");
    EXPECT_EQ(NameRange("KEEP"), "B5..B8");
    EXPECT_EQ(Text("B8"), "9");
    EXPECT_EQ(Text("B9"), "-");
}

// Cutting one range of a formula leaves it a dependent of the cells it
// still reads through its other references, so that deleting one of those
// cuts that reference too.
TEST_F(SheetOps, DeletingCellsOfTwoRangesOfOneFormulaCutsBoth) {
    struct Case {
        const char* formula;
        const char* afterBoth;
    };
    for (const Case c : {Case{"@SUM(A2..A3)+@SUM(A3..A4)", "@SUM(ERR..ERR)+@SUM(ERR..A2)"},
                         Case{"@SUM(A2..A3)+A3", "@SUM(ERR..ERR)+ERR"}}) {
        for (int r = 1; r <= 4; ++r) Put("A" + std::to_string(r), std::to_string(r));
        Put("F1", c.formula);
        InsertRows("A2", false);
        InsertRows("A2", false);
        EXPECT_EQ(Text("F1"), c.afterBoth) << c.formula;
        EXPECT_TRUE(KindHasError(Cell(At("F1"))->kind)) << c.formula;
        InsertRows("A1..A9", false);
    }
}

// Inserting registers the formulas that read the moved cells again: each
// stands once in a cell's dependents afterwards.
TEST_F(SheetOps, InsertedRowsLeaveEachFormulaOnceAmongTheDependents) {
    Put("A5", "1");
    Put("B1", "+A5");
    Put("C1", "+A5*2");
    InsertRows("A5");
    std::vector<std::string> deps;
    Dependencies().ReadersOf(At("A6"), [&](PoolRef f) { deps.push_back(f == At("B1") ? "B1" : f == At("C1") ? "C1" : "other"); });
    std::sort(deps.begin(), deps.end());
    EXPECT_EQ(deps, (std::vector<std::string>{"B1", "C1"}));
    Put("B1", "");
    deps.clear();
    Dependencies().ReadersOf(At("A6"), [&](PoolRef f) { deps.push_back(f == At("C1") ? "C1" : "other"); });
    EXPECT_EQ(deps, std::vector<std::string>{"C1"});
}

TEST_F(SheetOps, RowsMoveOnlyInsideTheirPageBandAndSoDoTheirRanges) {
    SetPages(4); // 2048 rows a page
    Put("A:A1", "1");
    Put("A:A2", "2");
    Put("B:A1", "page b");
    Put("B:A3", "+A:A2");
    AddName("BELOW", "B:A1..B:A2");
    AddName("ABOVE", "A:A1..A:A2");
    AddName("SPANS", "A:A1..A:A9");
    (*CurRowSizes())[1] = 30;    // A:A2
    (*CurRowSizes())[2045] = 40; // two rows before the band's end
    (*CurRowSizes())[2048] = 50; // B:A1
    InsertRows("A:A2..A:A3");
    EXPECT_EQ(Text("A:A4"), "2");
    EXPECT_EQ(Text("A:A2"), "-");
    EXPECT_EQ(Text("B:A1"), "'page b");
    EXPECT_EQ(Text("B:A3"), "+A:A4");
    EXPECT_EQ(NameRange("ABOVE"), "A:A1..A:A4");
    EXPECT_EQ(NameRange("SPANS"), "A:A1..A:A11");
    EXPECT_EQ(NameRange("BELOW"), "B:A1..B:A2");
    // Heights move by the count inside the band and stop at its end.
    EXPECT_EQ((*CurRowSizes())[3], 30);
    EXPECT_EQ((*CurRowSizes())[2047], 40);
    EXPECT_EQ((*CurRowSizes())[2048], 50);
    InsertRows("A:A1", false);
    EXPECT_EQ((*CurRowSizes())[2], 30);
    EXPECT_EQ((*CurRowSizes())[2046], 40);
    EXPECT_EQ((*CurRowSizes())[2048], 50);
    EXPECT_EQ(Text("A:A3"), "2");
    EXPECT_EQ(Text("B:A1"), "'page b");
}

// Deleting a row of page A under a range that reaches into page B leaves
// the page's last row inside the range: a number entered there counts.
TEST_F(SheetOps, RowsFreedAtAPageEndStayInsideTheRangesAcrossIt) {
    SetPages(4);
    Put("A:A2047", "1");
    Put("A:A2048", "2");
    Put("B:A1", "3");
    Put("C1", "@SUM(A:A2047..B:A1)");
    InsertRows("A:A5", false);
    EXPECT_EQ(Text("C1"), "@SUM(A:A2046..B:A1)");
    Put("A:A2048", "10");
    EXPECT_EQ(Number("C1"), 16);
}

TEST_F(SheetOps, InsertAtTheEndOfAFullInnerBandIsRefused) {
    SetPages(2);
    Put("A:A4096", "last of a");
    Put("B:A1", "first of b");
    const std::string before = State();
    InsertRows("A:A10");
    EXPECT_EQ(host.boxes, std::vector<std::string>{"Error:CELLS in bottom row"});
    EXPECT_EQ(State(), before);
}

TEST_F(SheetOps, StoredRangesShiftClampAndCollapseIntoDeletedBlocks) {
    struct Case {
        const char* range;
        const char* op;     // the columns or rows inserted (+) or deleted (-)
        const char* expect; // the name's range afterwards
    };
    const Case cases[] = {
        {"A1..B2", "+C1..D1", "A1..B2"},      // wholly before: stays
        {"B1..E1", "+C1..D1", "B1..G1"},      // spans: grows
        {"C1..E1", "+C1..D1", "E1..G1"},      // from the first inserted column on: moves
        {"IT1..IV1", "+C1..F1", "IV1"},  // pushed past IV: stops at the edge
        {"D1..H1", "-C1..E1", "C1..E1"},      // corners inside the deleted block fall on its start
        {"A1..D1", "-C1..E1", "A1..C1"},
        {"A3..A9", "+A5..A6", "A3..A11"},
        {"A5..A9", "-A4..A6", "A4..A6"},
        {"A8190..A8192", "+A2..A4", "A8192"},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        Put("A1", "x"); // something to move is not needed for ranges to shift
        AddName("N", c.range);
        ActiveSettings.ranges[RngPrint] = R(c.range);
        CurGraph.SeriesRange[2] = R(c.range);
        const std::string op = c.op + 1;
        const bool insert = c.op[0] == '+';
        const TRangeRec r = R(op);
        InsertDelete(0, r, r.row1 == r.row2 && r.col1 != r.col2 ? InsDelKindColumns : InsDelKindRows, insert);
        EXPECT_EQ(NameRange("N"), c.expect) << c.range << " " << c.op;
        EXPECT_EQ(RangeStr(ActiveSettings.ranges[RngPrint]), c.expect) << c.range << " " << c.op;
        EXPECT_EQ(RangeStr(CurGraph.SeriesRange[2]), c.expect) << c.range << " " << c.op;
    }
}

TEST_F(SheetOps, NamedGraphsAndTheRunningMacroMoveWithTheirCells) {
    CurGraph.XRange = R("C3..C5");
    ASSERT_EQ(SaveGraphAs("SALES"), 1);
    CurGraph.XRange = R("A1..A2");
    MacroRunning = 1;
    MacroRow = 6;
    MacroCol = 0;
    InsertRows("A2..A3");
    MacroRunning = 0;
    EXPECT_EQ(RangeStr(CurGraph.XRange), "A1..A4");
    EXPECT_EQ(MacroRow, 8);
    TGraphRec g;
    LoadGraphRec(GraphTable[1], g);
    EXPECT_EQ(RangeStr(g.XRange), "C5..C7");
}

TEST_F(SheetOps, RefusedInsertsChangeNothing) {
    struct Case {
        const char* cell; // what blocks the insert
        const char* range;
        int kind;
        const char* message;
    };
    const Case cases[] = {
        {"IV3", "C1..G1", InsDelKindColumns, "Error:Cells in last Column"},
        {"B8192", "A5", InsDelKindRows, "Error:CELLS in bottom row"},
        {"B8192", "A5", InsDelKindPageBreak, "Error:CELLS in bottom row"},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        Put(c.cell, "1");
        Put("A6", "keep");
        AddName("N", "B2..F9");
        host.cursorRow = 5;
        const std::string before = State() + Ranges();
        InsertDelete(0, R(c.range), c.kind, true);
        EXPECT_EQ(host.boxes, std::vector<std::string>{c.message}) << c.cell;
        EXPECT_EQ(State() + Ranges(), before) << c.cell;
    }
}

TEST_F(SheetOps, PageBreakRowGetsItsLabelAtTheCursor) {
    Put("A3", "3");
    host.cursorRow = 2;
    InsertRows("A3", true, InsDelKindPageBreak);
    EXPECT_EQ(Text("A3"), "|::");
    EXPECT_EQ(Text("A4"), "3");
}

TEST_F(SheetOps, DeletingColumnsPastTheUsedAreaKeepsItCoveringTheCells) {
    Put("A1", "1");
    Put("B2", "2");
    Put("D1", "4");
    InsertCols("C1..H1", false);
    EXPECT_GE(LastCol, 1);
    EXPECT_EQ(Text("B2"), "2");
    Put("C1", "+B2");
    EXPECT_EQ(Number("C1"), 2);
}

TEST_F(SheetOps, DeletedColumnsTakeTheWidthsAfterThemAndTheLastKeepTheirs) {
    TColSizes& w = *CurColSizes();
    for (int c = 0; c < 8; ++c) w[size_t(c)] = uint16_t(10 + c);
    w[253] = 39;
    w[254] = 40;
    w[255] = 41;
    InsertCols("C1..E1", false);
    const int after[] = {10, 11, 15, 16, 17};
    for (int c = 0; c < 5; ++c) EXPECT_EQ(w[size_t(c)], after[c]) << c;
    EXPECT_EQ(w[250], 39);
    EXPECT_EQ(w[252], 41);
    EXPECT_EQ(w[253], 39); // the last three keep what they held
    EXPECT_EQ(w[255], 41);
}

// The cells, the sizes and the ranges the operations shift (the settings',
// the range names', the current and a named graph's) come back together.
TEST_F(SheetOps, UndoRestoresEveryCellSizeAndStoredRangeAfterEachOperation) {
    struct Case {
        const char* name;
        void (*run)(SheetOps&);
        bool movesRanges;
    };
    const Case cases[] = {
        {"insert cols", [](SheetOps& t) { t.InsertCols("B1..C1"); }, true},
        {"delete cols", [](SheetOps& t) { t.InsertCols("B1", false); }, true},
        {"insert rows", [](SheetOps& t) { t.InsertRows("A2..A4"); }, true},
        {"delete rows", [](SheetOps& t) { t.InsertRows("A1..A2", false); }, true},
        {"copy", [](SheetOps& t) { t.Copy("A1..C3", "B2"); }, false},
        {"move", [](SheetOps& t) { t.Move("A1..C3", "B2"); }, true},
    };
    // The X, series and data-label ranges, copied out of the packed record.
    auto graphRanges = [](const TGraphRec& g) {
        TRangeRec r[13];
        std::memcpy(r, reinterpret_cast<const uint8_t*>(&g) + offsetof(TGraphRec, XRange), sizeof r);
        std::string s;
        for (const TRangeRec& one : r) s += RangeStr(one) + " ";
        return s + "\n";
    };
    auto storedRanges = [&] {
        TGraphRec named;
        LoadGraphRec(GraphTable[1], named);
        return Ranges() + graphRanges(CurGraph) + graphRanges(named);
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        Put("A1", "1");
        Put("B1", "'label");
        Put("C1", "@SUM(A1..A3)");
        Put("A2", "+A1*2");
        Put("B3", "+$A$1+C1");
        Put("E5", "5");
        Cell(At("B1"))->colour = 0x123456;
        (*CurColSizes())[1] = 17;
        (*CurRowSizes())[2] = 33;
        AddName("TOTAL", "B2..B4");
        AddName("CORNER", "B1..C1"); // a delete of column B or row 1 clears it
        ActiveSettings.ranges[RngSort] = R("A2..C4");
        ActiveSettings.ranges[RngPrint] = R("B1..C9");
        CurGraph.XRange = R("B2..B4");
        ASSERT_EQ(SaveGraphAs("SALES"), 1);
        CurGraph.XRange = R("B3..B9");
        RecalcWorksheet();
        const std::string cells = State(), ranges = storedRanges();
        c.run(*this);
        EXPECT_NE(State(), cells) << c.name;
        EXPECT_EQ(storedRanges() != ranges, c.movesRanges) << c.name;
        RestoreUndo(true);
        EXPECT_EQ(State(), cells) << c.name;
        EXPECT_EQ(storedRanges(), ranges) << c.name;
    }
}

TEST_F(SheetOps, CopyRelocatesRelativeReferencesAndKeepsAbsoluteOnes) {
    Put("A1", "+B1");
    Put("A2", "+$B$1");
    Put("A3", "+$B1+B$1");
    Copy("A1", "C3..C5");
    EXPECT_EQ(Text("C3"), "+D3");
    EXPECT_EQ(Text("C4"), "+D4");
    EXPECT_EQ(Text("C5"), "+D5");
    Copy("A2", "C3..C5");
    EXPECT_EQ(Text("C5"), "+$B$1");
    Copy("A3", "D7");
    EXPECT_EQ(Text("D7"), "+$B5+E$1");
    // The copies are registered: a change reaches them.
    Put("B1", "4");
    EXPECT_EQ(Number("C5"), 4);
}

TEST_F(SheetOps, CopyRepeatsASingleRowOrColumnOverTheTarget) {
    Put("A1", "1");
    Put("A2", "2");
    Put("A3", "3");
    Put("B1", "b");
    Copy("A1..A3", "C1..E1");
    for (const char* col : {"C", "D", "E"})
        for (int row = 1; row <= 3; ++row)
            EXPECT_EQ(Text(std::string(col) + std::to_string(row)), std::to_string(row)) << col << row;
    Copy("A1..B2", "D5..F9");
    EXPECT_EQ(Text("D5"), "1");
    EXPECT_EQ(Text("E5"), "'b");
    EXPECT_EQ(Text("F5"), "-");
    EXPECT_EQ(Text("D7"), "-");
}

TEST_F(SheetOps, CopyOntoAnOverlappingTargetReadsEachCellBeforeItIsWritten) {
    Put("A1", "1");
    Put("A2", "2");
    Put("A3", "3");
    Copy("A1..A3", "A2");
    EXPECT_EQ(Text("A2"), "1");
    EXPECT_EQ(Text("A3"), "2");
    EXPECT_EQ(Text("A4"), "3");
    Copy("A2..A4", "A1");
    EXPECT_EQ(Text("A1"), "1");
    EXPECT_EQ(Text("A3"), "3");
}

TEST_F(SheetOps, CopyEmptiesTargetsWhereTheSourceHasNoCellAndKeepsAttributes) {
    Put("C1", "9");
    Cell(At("C1"))->colour = 0x00FF00;
    Put("A2", "'x");
    Copy("A1..A2", "C1");
    EXPECT_EQ(Text("C1"), "");
    EXPECT_EQ(Cell(At("C1"))->colour, 0x00FF00u);
    EXPECT_EQ(Text("C2"), "'x");
}

TEST_F(SheetOps, MoveRelinksCellsSoReferencesFollowAndShiftsRangesInside) {
    Put("A1", "1");
    Put("A2", "2");
    Put("A3", "+A1+A2");
    Put("C1", "+A1*10");
    Put("C2", "@SUM(A1..A2)");
    AddName("INSIDE", "A1..A2");
    AddName("ACROSS", "A2..B9");
    Move("A1..A3", "A2");
    EXPECT_EQ(Text("A1"), "-");
    EXPECT_EQ(Text("A2"), "1");
    EXPECT_EQ(Text("A4"), "+A2+A3");
    EXPECT_EQ(Text("C1"), "+A2*10");
    // The range and the name stay together, so it prints as the name.
    EXPECT_EQ(Text("C2"), "@SUM(INSIDE)");
    EXPECT_EQ(NameRange("INSIDE"), "A2..A3");
    EXPECT_EQ(NameRange("ACROSS"), "A3..B9");
    Put("A2", "5");
    EXPECT_EQ(Number("C1"), 50);
    EXPECT_EQ(Number("A4"), 7);
}

// A range reads the cells that stand inside it: a cell moved out of it no
// longer counts, one entered where the moved cell stood does.
TEST_F(SheetOps, RangesReadTheCellsWhereTheyStandAfterAMove) {
    Put("A1", "1");
    Put("A2", "2");
    Put("A3", "3");
    Put("C1", "@SUM(A1..A3)");
    Move("A2", "E5");
    EXPECT_EQ(Number("C1"), 4);
    Put("A2", "10");
    EXPECT_EQ(Number("C1"), 14);
    Put("E5", "100");
    Put("A3", "4");
    EXPECT_EQ(Number("C1"), 15);
}

// A move recalculates what it moved and every formula that reads the block
// where it stood or where it went, each value what a whole recalculation
// gives.
TEST_F(SheetOps, MoveRecalculatesWhatReadsTheBlockOnEitherSide) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> cells;
        const char *from, *to, *formula, *text;
        double value;
    };
    const Case cases[] = {
        {"a corner moves inside the range",
         {{"A1", "1"}, {"A2", "1"}, {"A3", "1"}, {"A4", "1"}, {"A5", "1"}, {"A6", "1"}, {"A7", "1"}, {"A8", "1"},
          {"C6", "@SUM(A1..A8)"}},
         "A8", "A3", "C6", "@SUM(A1..A3)", 3},
        {"the inside of a range moves out",
         {{"B1", "1"}, {"B2", "2"}, {"B5", "4"}, {"B9", "8"}, {"B10", "16"}, {"D1", "@SUM(B1..B10)"}},
         "B2..B9", "F2", "D1", "@SUM(B1..B10)", 17},
        {"cells move into a range", {{"A1", "1"}, {"A2", "2"}, {"A3", "3"}, {"E1", "@COUNT(C1..C9)+@SUM(C1..C9)"}},
         "A1..A3", "C4", "E1", "@COUNT(C1..C9)+@SUM(C1..C9)", 9},
        {"a formula reading a moved cell", {{"A1", "4"}, {"A2", "+A1*2"}, {"B1", "+A2+1"}}, "A2", "D7", "B1", "+D7+1", 9},
    };
    for (const Case& c : cases) {
        for (const auto& [addr, text] : c.cells) Put(addr, text);
        // Stale values: what the move must replace.
        for (int r = 0; r <= LastRow; ++r)
            for (PoolRef p = RowHead(r); p; p = Cell(p)->next)
                if (CellKind(Cell(p)->kind) <= KindFormulaNumber) Cell(p)->value.number = -99;
        Move(c.from, c.to);
        EXPECT_EQ(Text(c.formula), c.text) << c.what;
        EXPECT_EQ(Number(c.formula), c.value) << c.what;
        RecalcWorksheet();
        EXPECT_EQ(Number(c.formula), c.value) << c.what << ", recalculated whole";
        FreeAllCells();
    }
}

// Rows deleted at the end of a page band leave no cell there, and none moves
// up into them: the formulas whose ranges held them are recalculated all
// the same.
TEST_F(SheetOps, DeletedRowsAtAPageEndRecalculateTheRangesOverThem) {
    struct Case {
        const char* formula;
        double before, after;
    };
    for (const Case& c : {Case{"@SUM($A$1..$A$200)", 6, 1}, Case{"@COUNT($A$1..$A$200)", 2, 1}}) {
        SetPages(64); // 128 rows a page
        PutCellText("1", 99, 0);
        PutCellText("5", 127, 0);
        PutCellText(c.formula, 0, 2);
        ASSERT_EQ(CellNumber(FindCell(0, 2)), c.before) << c.formula;
        InsertDelete(0, TRangeRec{0, 127, 0, 127}, InsDelKindRows, false);
        EXPECT_EQ(CellNumber(FindCell(0, 2)), c.after) << c.formula;
        RecalcWorksheet();
        EXPECT_EQ(CellNumber(FindCell(0, 2)), c.after) << c.formula << ", recalculated whole";
        FreeAllCells();
    }
}

TEST_F(SheetOps, MoveOverACellCutsTheReferencesToIt) {
    Put("A1", "1");
    Put("B1", "2");
    Put("D1", "+B1");
    Move("A1", "B1");
    EXPECT_EQ(Text("B1"), "1");
    EXPECT_EQ(Text("D1"), "+ERR");
}

TEST_F(SheetOps, RefusedCopyChangesNothingAndLeavesTheSheetUnmodified) {
    struct Case {
        bool move;
        const char* from;
        const char* to;
    };
    const Case cases[] = {
        {false, "A1..B2", "IV1"},
        {false, "A1..A3", "A8191"},
        {false, "A1", "IU1..IV2"}, // fits: no refusal
        {true, "A1..C1", "IU5"},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        Put("A1", "1");
        AddName("N", "A1..B2");
        ActiveSettings.modified = 0;
        const std::string before = State() + Ranges();
        CopyMove(c.move, R(c.from), R(c.to));
        if (std::string(c.to) == "IU1..IV2") {
            EXPECT_TRUE(host.boxes.empty());
            EXPECT_EQ(Text("IV2"), "1");
            continue;
        }
        EXPECT_EQ(host.boxes, std::vector<std::string>{"Error:Copy Error"}) << c.to;
        EXPECT_EQ(State() + Ranges(), before) << c.to;
        EXPECT_EQ(ActiveSettings.modified, 0) << c.to;
    }
}

TEST_F(SheetOps, ACopyThatRunsOutOfMemorySaysSoAndTheUsedAreaEndsAtItsCells) {
    // The sheet in a pool of a few hundred kilobytes.
    TearDown();
    InitPool(uint64_t(48) * PoolBlockSize);
    SetEngineHost(&host);
    ASSERT_TRUE(OpenSheetDoc("OPS.WKS", doc));
    MakeDocCurrent(doc);
    InitWorksheetDefaults();
    Put("A1", "1");
    Put("A2", "+A1+1");
    Copy("A2", "A2..IV8192");
    EXPECT_EQ(host.boxes, std::vector<std::string>{"Error:Out of Memory"});
    // What was copied before the pool ran out stays copied.
    EXPECT_EQ(Text("A3"), "+A2+1");
    EXPECT_EQ(Number("A3"), 3);
    int lastRow = 0, lastCol = 0;
    for (int r = 0; r < MaxRows; ++r)
        for (PoolRef p = RowHead(r); p; p = Cell(p)->next) {
            lastRow = r;
            lastCol = std::max<int>(lastCol, Cell(p)->column);
        }
    EXPECT_LT(lastRow, MaxRows - 1);
    EXPECT_EQ(LastRow, lastRow);
    EXPECT_EQ(LastCol, lastCol);
}

TEST_F(SheetOps, ProtectionGuardsEveryCellWritten) {
    Put("A1", "1");
    Put("A2", "2");
    Put("C1", "old");
    Put("D1", "free");
    Cell(At("A1"))->format &= 0x7F; // unlocked source
    Cell(At("D1"))->format &= 0x7F; // unlocked target
    ActiveSettings.protection = 1;
    Copy("A1", "C1..D1");
    EXPECT_EQ(Text("C1"), "'old");
    EXPECT_EQ(Text("D1"), "1");
    // Move: only unlocked sources into unlocked targets.
    Move("A1..A2", "D1");
    EXPECT_EQ(Text("D1"), "1");
    EXPECT_EQ(Text("A1"), "-");
    EXPECT_EQ(Text("A2"), "2");
    EXPECT_EQ(Text("D2"), "-");
}

TEST_F(SheetOps, RangesOutsideTheSheetAreRefused) {
    Put("A1", "1");
    const std::string before = State();
    InsertDelete(0, TRangeRec{0, 0, 300, 0}, InsDelKindColumns, true);
    InsertDelete(0, TRangeRec{0, -5, 0, 2}, InsDelKindRows, false);
    CopyMove(false, TRangeRec{0, 0, 0, 9000}, R("B1"));
    CopyMove(true, R("A1"), TRangeRec{-3, 0, 0, 0});
    EXPECT_EQ(host.boxes.size(), 4u);
    EXPECT_EQ(State(), before);
}

} // namespace
} // namespace krv
