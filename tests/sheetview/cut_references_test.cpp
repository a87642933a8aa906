// A cell that goes takes every reference to it along: after each path that
// gives cells back, every reference of every formula names a cell of the
// sheet or is deleted (ERR), the saved file says the same, and cells made
// afterwards in the memory given back change nothing.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "data/file_ops.h"
#include "data/range_commands.h"
#include "data/sheet_state_fixture.h"
#include "data/sort.h"
#include "data/text_exchange/text_import.h"
#include "data/tool_state.h"
#include "data/worksheet/record_stream.h"
#include "data/worksheet/worksheet_writer.h"
#include "engine/files/doc_globals.h"
#include "engine/formula/formula_code.h"
#include "engine/formula/dependents.h"
#include "engine/formula/formula_printer.h"
#include "engine/formula/function_catalogue.h"
#include "sheetview/sheet_operations.h"

namespace krv {
namespace {

using Texts = std::map<std::string, std::string>;
using Bytes = std::vector<uint8_t>;

std::string Addr(int row, int col) {
    std::string s;
    CellAddrText(row, col, false, s, false);
    return s;
}

// Calls visit(reference) for every reference of the code, both corners of ranges.
void ForEachReference(const uint8_t* code, const std::function<void(TCellRef)>& visit) {
    for (int pos = FormulaCodeStart; pos < code[0] && OpClass[code[pos]] != ClassEnd; pos = NextTokenPos(code, pos)) {
        const int refs = OpClass[code[pos]] == ClassCellRef ? 1 : OpClass[code[pos]] == ClassRange ? 2 : 0;
        for (int i = 0; i < refs; ++i) visit(CodeRef(code, pos + 1 + 4 * i));
    }
}

class CutReferences : public test::SheetStateFixture {
public:
    static void DeleteRows(const std::string& range) { InsertDelete(0, R(range), InsDelKindRows, false); }
    static void DeleteCols(const std::string& range) { InsertDelete(0, R(range), InsDelKindColumns, false); }

    template <class Visit> static void ForEachCell(Visit visit) {
        for (int r = 0; r <= LastRow; ++r)
            for (PoolRef p = RowHead(r); p; p = Cell(p)->next) visit(p);
    }
    // Every formula's text as the printer gives it, by address.
    static Texts Formulas() {
        Texts t;
        ForEachCell([&](PoolRef p) {
            if (!IsFormulaCell(p)) return;
            std::string text;
            FormulaText(FormulaCodeBytes(p), text);
            t[Addr(Cell(p)->row, Cell(p)->column)] = text;
        });
        return t;
    }
    // References whose cell is not one of the sheet's (nor deleted), by the
    // formula's address. Only the references are compared: nothing is read
    // through them.
    static std::vector<std::string> LooseReferences() {
        std::set<PoolRef> cells;
        ForEachCell([&](PoolRef p) { cells.insert(p); });
        std::vector<std::string> loose;
        ForEachCell([&](PoolRef p) {
            if (!IsFormulaCell(p)) return;
            ForEachReference(FormulaCodeBytes(p), [&](TCellRef ref) {
                if (RefPointer(ref) && !cells.count(RefPointer(ref))) loose.push_back(Addr(Cell(p)->row, Cell(p)->column));
            });
        });
        return loose;
    }
    static int LiveReferences() {
        int n = 0;
        ForEachCell([&](PoolRef p) {
            if (IsFormulaCell(p)) ForEachReference(FormulaCodeBytes(p), [&](TCellRef ref) { n += RefPointer(ref) != 0; });
        });
        return n;
    }
    static Bytes Saved() {
        Bytes out;
        TRecordOutput o(out);
        WriteWorksheetStream(o, false, TRangeRec{});
        return out;
    }
    // The formulas the worksheet reader finds in bytes, read into a document of their own.
    Texts ReadBack(const Bytes& bytes) {
        const int saved = doc;
        int other = 0;
        EXPECT_TRUE(OpenSheetDoc("READBACK.WKS", other));
        MakeDocCurrent(other);
        InitWorksheetDefaults();
        ReadWorksheetBytes(bytes.data(), bytes.size(), 0, TRangeRec{0, 0, 0, 0}, "");
        const Texts t = Formulas();
        ReleaseSheetDoc(SheetDocs[other].poolKey);
        MakeDocCurrent(saved);
        return t;
    }
    // New cells, which take the memory the last operation gave back.
    static void Churn() {
        for (int r = 1; r <= 300; ++r) Put("Z" + std::to_string(r), std::to_string(r));
    }
};

// Both corners of the range go, one after the other: the second one must
// find the formula although the first one's cut took its range entry.
TEST_F(CutReferences, ARangeWhoseCellsAreDeletedStaysErrInTheTextAndTheSavedFile) {
    Put("A1", "1");
    Put("A2", "2");
    Put("C5", "@SUM(A1..A2)");
    DeleteRows("A1..A2");
    Put("Z1", "1");
    Put("Z2", "2");
    Put("Z3", "3");
    const Texts expected{{"C3", "@SUM(ERR..ERR)"}};
    EXPECT_EQ(Formulas(), expected);
    EXPECT_TRUE(KindHasError(Cell(At("C3"))->kind));
    EXPECT_EQ(ReadBack(Saved()), expected);
}

// A document read into a pool that holds its cells but not all their
// dependents nodes keeps formulas that no list names: a deleted cell must
// reach them all the same.
TEST_F(CutReferences, AFormulaThePoolCouldNotRegisterLosesItsReferenceToADeletedCell) {
    constexpr int Rows = 3000;
    Put("A1", "1");
    for (int r = 2; r <= Rows; ++r) Put("A" + std::to_string(r), "+A" + std::to_string(r - 1) + "+1");
    const Bytes chain = Saved();
    // The nodes are made after the cells: the smallest pool that takes every
    // cell cannot give all of them.
    bool read = false;
    for (int blocks = 16; blocks < 64 && !read; ++blocks) {
        TearDown();
        InitPool(uint64_t(blocks) * PoolBlockSize);
        SetEngineHost(&host);
        ASSERT_TRUE(OpenSheetDoc("CHAIN.WKS", doc));
        MakeDocCurrent(doc);
        InitWorksheetDefaults();
        ReadWorksheetBytes(chain.data(), chain.size(), 0, TRangeRec{0, 0, 0, 0}, "");
        read = Text("A" + std::to_string(Rows)) == "+A" + std::to_string(Rows - 1) + "+1";
    }
    ASSERT_TRUE(read);
    ASSERT_TRUE(DependentsIncomplete());
    bool listed = false;
    Dependencies().ReadersOf(At("A700"), [&](PoolRef f) { listed = listed || f == At("A701"); });
    ASSERT_FALSE(listed) << "A701 is registered: the pool was not full enough";

    DeleteRows("A700");
    EXPECT_EQ(Text("A700"), "+ERR+1");
    EXPECT_TRUE(KindHasError(Cell(At("A700"))->kind));
    EXPECT_EQ(Text("A701"), "+A700+1");
    EXPECT_TRUE(LooseReferences().empty());
    // The memory given back is taken again (as far as the pool lets it).
    for (int r = 1; r <= 50; ++r) PutCellText(std::to_string(r), r - 1, 25);
    CalcError = 0;
    EXPECT_EQ(Text("A700"), "+ERR+1");
    const Bytes saved = Saved();
    // Read back where there is room.
    TearDown();
    InitPool();
    SetEngineHost(&host);
    ASSERT_TRUE(OpenSheetDoc("CHAIN.WKS", doc));
    MakeDocCurrent(doc);
    InitWorksheetDefaults();
    const Texts back = ReadBack(saved);
    EXPECT_EQ(back.at("A700"), "+ERR+1");
    EXPECT_EQ(back.at("A701"), "+A700+1");
}

// Every path that gives cells back, or writes over cells formulas name.
// The sheet: numbers in A1..B4, D1 and D2, formulas in H10..H15 naming them
// by references and by both corners and the inside of ranges.
TEST_F(CutReferences, EveryPathThatGivesCellsBackCutsTheReferencesToThem) {
    const Texts untouched{{"H10", "@SUM(A1..A2)"},    {"H11", "+A1+B2"}, {"H12", "@SUM(A2..B3)"},
                          {"H13", "@SUM(B1..B4)*2"}, {"H14", "+A4"},    {"H15", "+D1"}};
    struct Case {
        const char* path;
        std::function<void()> run;
        Texts after;
    };
    const std::vector<Case> cases = {
        {"delete rows", [] { DeleteRows("A1..A2"); },
         {{"H8", "@SUM(ERR..ERR)"}, {"H9", "+ERR+ERR"}, {"H10", "@SUM(ERR..B1)"},
          {"H11", "@SUM(ERR..B2)*2"}, {"H12", "+A2"}, {"H13", "+ERR"}}},
        {"delete a column", [] { DeleteCols("A1"); },
         {{"G10", "@SUM(ERR..ERR)"}, {"G11", "+ERR+A2"}, {"G12", "@SUM(ERR..A3)"},
          {"G13", "@SUM(A1..A4)*2"}, {"G14", "+ERR"}, {"G15", "+C1"}}},
        {"delete rows on every page",
         [] {
             // Two pages; a formula on the second one reads the first.
             ActiveSettings.rowsPerPage = MaxRows / 2;
             Put("H4100", "+A3");
             DeleteRows("A1..A2");
             DeleteRows("A4097..A4098");
             ActiveSettings.rowsPerPage = MaxRows;
         },
         {{"H8", "@SUM(ERR..ERR)"}, {"H9", "+ERR+ERR"}, {"H10", "@SUM(ERR..B1)"},
          {"H11", "@SUM(ERR..B2)*2"}, {"H12", "+A2"}, {"H13", "+ERR"}, {"H4098", "+A1"}}},
        {"erase", [] { RangeErase(R("A1..B2")); }, untouched},
        {"move onto the cells", [] { CopyMove(true, R("D1..D2"), R("A1")); },
         {{"H10", "@SUM(ERR..ERR)"}, {"H11", "+ERR+B2"}, {"H12", "@SUM(ERR..B3)"},
          {"H13", "@SUM(B1..B4)*2"}, {"H14", "+A4"}, {"H15", "+A1"}}},
        {"undo of a delete",
         [] {
             DeleteRows("A1..A2");
             RestoreUndo(true);
         },
         untouched},
        {"undo of a move",
         [] {
             CopyMove(true, R("D1..D2"), R("A1"));
             RestoreUndo(true);
         },
         untouched},
        {"sort",
         [] {
             ActiveSettings.ranges[RngSort] = R("A1..B4");
             ActiveSettings.ranges[RngSortKey1] = R("A1");
             SortAscending[1] = false;
             DataSort();
         },
         untouched},
        {"import",
         [] {
             const std::string text = "7 70\n8 80\n";
             TRecordInput in(reinterpret_cast<const uint8_t*>(text.data()), text.size());
             ImportTextStream(in, ImportValues, 0, 0);
         },
         untouched},
    };
    for (const Case& c : cases) {
        FreeAllCells();
        RestoreUndo(false);
        for (int r = 1; r <= 4; ++r) {
            Put("A" + std::to_string(r), std::to_string(r));
            Put("B" + std::to_string(r), std::to_string(10 * r));
        }
        Put("D1", "100");
        Put("D2", "200");
        for (const auto& [at, formula] : untouched) Put(at, formula);
        c.run();
        EXPECT_EQ(Formulas(), c.after) << c.path;
        EXPECT_EQ(LooseReferences(), std::vector<std::string>{}) << c.path;
        EXPECT_EQ(ReadBack(Saved()), c.after) << c.path;
        Churn();
        EXPECT_EQ(Formulas(), c.after) << c.path;
        // The references left must each still find their formula when their cell goes.
        DeleteCols("A1..F1");
        EXPECT_EQ(LiveReferences(), 0) << c.path;
        EXPECT_EQ(LooseReferences(), std::vector<std::string>{}) << c.path;
    }
}

// A range with one deleted corner, read from a file, is registered with the
// cell of the other corner: deleting that one too makes both ERR.
TEST_F(CutReferences, AHalfDeletedRangeReadFromAFileLearnsOfItsOtherCorner) {
    Put("A2", "5");
    Put("C5", "@SUM(A1..A2)");
    DeleteRows("A1");
    ASSERT_EQ(Text("C4"), "@SUM(ERR..A1)");
    const Bytes file = Saved();
    FreeAllCells();
    ReadWorksheetBytes(file.data(), file.size(), 0, TRangeRec{0, 0, 0, 0}, "");
    ASSERT_EQ(Text("C4"), "@SUM(ERR..A1)");
    DeleteRows("A1");
    EXPECT_EQ(Text("C3"), "@SUM(ERR..ERR)");
    EXPECT_EQ(LooseReferences(), std::vector<std::string>{});
}

} // namespace
} // namespace krv
