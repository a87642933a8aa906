#include "pool_test_support.h"
#include "engine/files/doc_globals.h"
#include "engine/formula/formula_code.h"
#include "engine/formula/dependents.h"
#include "engine/formula/formula_printer.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/store/cell_store.h"
#include "engine/store/cell_walk.h"
#include "engine/host/engine_host.h"
#include "engine/files/graph_record.h"

namespace krv {
namespace {

// Builds code bytes by hand, little-endian, without the accessors under test.
class CodeBuilder {
public:
    CodeBuilder& Op(uint8_t op) {
        code_.push_back(char(op));
        return *this;
    }
    CodeBuilder& Bytes(uint64_t v, int n) {
        for (int i = 0; i < n; ++i) code_.push_back(char(uint8_t(v >> (8 * i))));
        return *this;
    }
    CodeBuilder& Int(int16_t v) { return Op(OpInteger).Bytes(uint16_t(v), 2); }
    CodeBuilder& Num(double v) { return Op(OpNumber).Bytes(std::bit_cast<uint64_t>(v), 8); }
    CodeBuilder& Ref(TCellRef r) { return Op(OpCellRef).Bytes(r, 4); }
    // The second corner is stored first.
    CodeBuilder& Range(TCellRef first, TCellRef second) { return Op(OpRange).Bytes(second, 4).Bytes(first, 4); }
    CodeBuilder& Str(const std::string& s) {
        Op(OpString);
        code_ += s;
        code_.push_back('\0');
        return *this;
    }
    CodeBuilder& External(int col1, int row1, int col2, int row2, const std::string& file) {
        Op(OpExternal).Bytes(uint16_t(col1), 2).Bytes(uint16_t(row1), 2).Bytes(uint16_t(col2), 2).Bytes(uint16_t(row2), 2);
        code_ += file;
        code_.push_back('\0');
        return *this;
    }
    CodeBuilder& List(uint8_t op, uint8_t count) { return Op(op).Bytes(count, 1); }
    TFormulaCode End() {
        Op(OpEnd);
        code_[0] = char(code_.size() - 1);
        return code_;
    }

private:
    TFormulaCode code_ = TFormulaCode(2, '\0');
};

uint16_t WordAt(const TFormulaCode& code, int pos) {
    return uint16_t(uint8_t(code[size_t(pos)]) | (uint8_t(code[size_t(pos) + 1]) << 8));
}

std::vector<PoolRef> Recalced;
void RecordRecalc(PoolRef cell) { Recalced.push_back(cell); }

class BeepHost : public EngineHost {
public:
    int beeps = 0;
    void Beep(int) override { ++beeps; }
};

class FormulaCodeTest : public ::testing::Test {
protected:
    int doc = 0;

    // The machine's memory for the pool; a test that fills it takes less.
    virtual uint64_t PoolMemory() const { return 0; }

    void SetUp() override {
        InitPool(PoolMemory());
        OpenSheetDoc("T", doc);
        MakeDocCurrent(doc);
        InitWorksheetDefaults();
        CalcError = 0;
        LinkUsed = 0;
        Recalced.clear();
        RecalcAfterRefCut = &RecordRecalc;
    }
    void TearDown() override {
        RecalcAfterRefCut = nullptr;
        SetEngineHost(nullptr);
        ReleaseSheetDoc(SheetDocs[doc].poolKey);
    }

    // A formula cell holding the code, registered as the cell entry does.
    PoolRef PutFormula(int row, int col, const TFormulaCode& code) {
        const PoolRef c = GetCell(row, col);
        Cell(c)->text = NewFormulaCode(code);
        Cell(c)->kind = KindFormulaNumber;
        RegisterFormulaRefs(c, true);
        return c;
    }
    PoolRef Number(int row, int col, double v) {
        const PoolRef c = GetCell(row, col);
        Cell(c)->kind = KindReal;
        Cell(c)->value.number = v;
        return c;
    }
    std::vector<PoolRef> Dependents(int row, int col) {
        std::vector<PoolRef> out;
        Dependencies().ReadersOf(FindCell(row, col), [&](PoolRef f) { out.push_back(f); });
        return out;
    }
    TFormulaCode CodeOf(PoolRef cell) { return FormulaCodeOf(Cell(cell)->text); }
};

using Cells = std::vector<PoolRef>;

// --- Code bytes -------------------------------------------------------------

TEST_F(FormulaCodeTest, OperandsAreLittleEndianAtAnyOffset) {
    std::vector<uint8_t> buf(16, 0);
    PutCodeDouble(buf.data(), 3, 1.5);
    EXPECT_EQ(std::vector<uint8_t>(buf.begin() + 3, buf.begin() + 11),
              (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0xF8, 0x3F}));
    EXPECT_EQ(CodeDouble(buf.data(), 3), 1.5);
    PutCodeInt16(buf.data(), 11, -2);
    EXPECT_EQ(buf[11], 0xFE);
    EXPECT_EQ(buf[12], 0xFF);
    EXPECT_EQ(CodeInt16(buf.data(), 11), -2);
    PutCodeRef(buf.data(), 1, 0xC0012345u);
    EXPECT_EQ(buf[1], 0x45);
    EXPECT_EQ(buf[4], 0xC0);
    EXPECT_EQ(CodeRef(buf.data(), 1), 0xC0012345u);
}

TEST_F(FormulaCodeTest, CodeTravelsThroughAPoolStringUnchanged) {
    const TFormulaCode code = CodeBuilder().Int(2).Num(0.1).Op(OpAdd).End();
    const PoolRef text = NewFormulaCode(code);
    ASSERT_NE(text, 0u);
    EXPECT_EQ(PoolPtr(text)[0], uint8_t(code[0])); // the length byte is the END index
    EXPECT_EQ(FormulaCodeOf(text), code);
    EXPECT_TRUE(IsCompleteCode(PoolPtr(text)));

    // A size that disagrees with byte 0 is refused.
    TFormulaCode bad = code;
    bad.push_back('\0');
    EXPECT_EQ(NewFormulaCode(bad), 0u);
    EXPECT_EQ(NewFormulaCode(TFormulaCode()), 0u);
}

TEST_F(FormulaCodeTest, CompleteCodeNeedsEndAtByteZeroWithinTheLimit) {
    TFormulaCode code = CodeBuilder().Int(1).End();
    EXPECT_TRUE(IsCompleteCode(CodeBytes(code)));
    code[code.size() - 1] = char(OpAdd);
    EXPECT_FALSE(IsCompleteCode(CodeBytes(code)));
    EXPECT_FALSE(IsCompleteCode(nullptr));

    TFormulaCode longest(FormulaCodeMax, '\0');
    longest[0] = char(FormulaCodeMax - 1);
    longest.back() = char(OpEnd);
    EXPECT_TRUE(IsCompleteCode(CodeBytes(longest)));
    longest.push_back(char(OpEnd));
    longest[0] = char(FormulaCodeMax);
    EXPECT_FALSE(IsCompleteCode(CodeBytes(longest)));
}

TEST_F(FormulaCodeTest, TokenStepsFollowTheOperandClass) {
    const TFormulaCode code = CodeBuilder()
                                  .Num(2)                        // 2: 9 bytes
                                  .Ref(0)                        // 11: 5
                                  .Range(0, 0)                   // 16: 9
                                  .Str("ab")                     // 25: 4
                                  .External(0, 0, 1, 1, "F.WKS") // 29: 15
                                  .Int(3)                        // 44: 3
                                  .Op(OpUserFunc)
                                  .Bytes(0, 1)                   // 47: 2
                                  .List(80, 2)                   // 49: 2
                                  .Op(OpParen)                   // 51: 1
                                  .End();                        // 52
    const uint8_t* c = CodeBytes(code);
    std::vector<int> starts;
    for (int p = FormulaCodeStart; p < c[0]; p = NextTokenPos(c, p)) starts.push_back(p);
    EXPECT_EQ(starts, (std::vector<int>{2, 11, 16, 25, 29, 44, 47, 49, 51}));
    EXPECT_EQ(NextTokenPos(c, 52), 53);
}

TEST_F(FormulaCodeTest, SkipToZeroStopsAtTheLength) {
    const std::vector<uint8_t> code{5, 0, OpString, 'a', 0, 'b', 'c'};
    EXPECT_EQ(SkipToZero(code.data(), 3, 5), 5);
    EXPECT_EQ(SkipToZero(code.data(), 5, 5), 6); // no 0 byte up to the length
}

// --- Dependents -------------------------------------------------------------

TEST_F(FormulaCodeTest, SumRangeMakesEveryCellOfTheRangeADependentOnce) {
    // @SUM(A1..A3) in A5: the compiler creates the two corners.
    const PoolRef a1 = GetCell(0, 0), a3 = GetCell(2, 0);
    ASSERT_EQ(FindCell(1, 0), 0u);
    const PoolRef a5 = PutFormula(4, 0, CodeBuilder().Range(a1, a3).List(80, 1).End());

    const PoolRef a2 = FindCell(1, 0);
    ASSERT_NE(a2, 0u);
    EXPECT_EQ(CellKindOf(a2), KindBlank);
    for (int r = 0; r < 3; ++r) EXPECT_EQ(Dependents(r, 0), Cells{a5}) << "row " << r;

    const uint32_t registered = PoolUsedBytes();
    RegisterFormulaRefs(a5, true);
    for (int r = 0; r < 3; ++r) EXPECT_EQ(Dependents(r, 0), Cells{a5}) << "row " << r;
    EXPECT_EQ(PoolUsedBytes(), registered);

    // The range is one entry of the index: no node in any of its cells.
    RegisterFormulaRefs(a5, false);
    for (int r = 0; r < 3; ++r) EXPECT_TRUE(Dependents(r, 0).empty()) << "row " << r;
    EXPECT_EQ(PoolUsedBytes(), registered);
    RegisterFormulaRefs(a5, true);
    EXPECT_EQ(PoolUsedBytes(), registered);
    for (int r = 0; r < 3; ++r) EXPECT_EQ(Dependents(r, 0), Cells{a5}) << "row " << r;

    // Emptying the formula takes it off the lists; the range cells stay.
    EmptyCell(a5);
    for (int r = 0; r < 3; ++r) {
        EXPECT_TRUE(Dependents(r, 0).empty()) << "row " << r;
        EXPECT_NE(FindCell(r, 0), 0u) << "row " << r;
    }
}

TEST_F(FormulaCodeTest, NewDependentsGoToTheHeadAndStandOncePerFormula) {
    const PoolRef a1 = Number(0, 0, 1);
    const PoolRef b1 = PutFormula(0, 1, CodeBuilder().Ref(a1).End());
    const PoolRef c1 = PutFormula(0, 2, CodeBuilder().Ref(a1).Int(2).Op(OpMultiply).End());
    const PoolRef d1 = PutFormula(0, 3, CodeBuilder().Ref(a1).Ref(SetRefFlags(a1, true, true)).Op(OpAdd).End());
    EXPECT_EQ(Dependents(0, 0), (Cells{d1, c1, b1}));

    RegisterFormulaRefs(c1, false);
    EXPECT_EQ(Dependents(0, 0), (Cells{d1, b1}));
    LinkDependent(c1, 0, 0, false); // no node: nothing happens
    LinkDependent(c1, 7, 7, false); // no cell: none is created
    EXPECT_EQ(FindCell(7, 7), 0u);
    EXPECT_EQ(Dependents(0, 0), (Cells{d1, b1}));
}

// Registration looks only at a list's head for the formula's own node: a
// formula naming a cell through several ranges and references, with other
// formulas registered in between, still stands once in every list.
TEST_F(FormulaCodeTest, OverlappingReferencesOfOneFormulaGiveOneNodePerCell) {
    for (int r = 0; r < 6; ++r) Number(r, 0, r);
    const PoolRef before = PutFormula(0, 3, CodeBuilder().Range(GetCell(1, 0), GetCell(4, 0)).List(80, 1).End());
    const TCellRef a2 = GetCell(1, 0), a3 = GetCell(2, 0), a4 = GetCell(3, 0), a5 = GetCell(4, 0);
    // @SUM(A2..A4,A3..A5)+A3+A4..A2 in D2.
    const PoolRef f = PutFormula(1, 3, CodeBuilder()
                                           .Range(a2, a4)
                                           .Range(a3, a5)
                                           .List(80, 2)
                                           .Ref(a3)
                                           .Op(OpAdd)
                                           .Range(a4, a2)
                                           .List(80, 1)
                                           .Op(OpAdd)
                                           .End());
    const PoolRef after = PutFormula(2, 3, CodeBuilder().Ref(a3).End());
    EXPECT_TRUE(Dependents(0, 0).empty());
    for (int r = 1; r <= 4; ++r) EXPECT_EQ(Dependents(r, 0), r == 2 ? (Cells{after, f, before}) : (Cells{f, before})) << r;
    RegisterFormulaRefs(f, false);
    for (int r = 1; r <= 4; ++r) EXPECT_EQ(Dependents(r, 0), r == 2 ? (Cells{after, before}) : (Cells{before})) << r;
}

TEST_F(FormulaCodeTest, RegistrationSkipsDeletedReferencesAndNotesLinks) {
    const PoolRef a2 = Number(1, 0, 3);
    const PoolRef f = PutFormula(0, 5, CodeBuilder().Ref(0).Ref(a2).Op(OpAdd).End());
    EXPECT_EQ(Dependents(1, 0), Cells{f});
    EXPECT_EQ(LinkUsed, 0);

    // A lone deleted reference leaves CalcError set after registering.
    const PoolRef g = GetCell(0, 6);
    Cell(g)->text = NewFormulaCode(CodeBuilder().Ref(0).End());
    Cell(g)->kind = KindFormulaNumber;
    RegisterFormulaRefs(g, true);
    EXPECT_EQ(CalcError, 1);

    // A range with a deleted corner is registered with the other corner's
    // cell alone, whose deletion must reach it too.
    CalcError = 0;
    const PoolRef half = PutFormula(0, 7, CodeBuilder().Range(0, a2).List(80, 1).End());
    EXPECT_EQ(Dependents(1, 0), (Cells{half, f}));

    // "{" is byte 123, the @LINK opcode, but inside a string it is no call.
    PutFormula(0, 8, CodeBuilder().Str("{x").End());
    EXPECT_EQ(LinkUsed, 0);
    PutFormula(0, 9, CodeBuilder().Str("B.WKS").Op(OpLink).End());
    EXPECT_EQ(LinkUsed, 1);
}

TEST_F(FormulaCodeTest, RegistrationLeavesCalcErrorAsTheLastTokenSaysOrAlone) {
    const PoolRef a2 = Number(1, 0, 3), b2 = Number(1, 1, 4);
    struct Case {
        TFormulaCode code;
        int before, after;
    };
    const Case cases[] = {
        {CodeBuilder().Ref(0).End(), 0, 1},
        {CodeBuilder().Ref(a2).Ref(0).Op(OpAdd).End(), 0, 0}, // the sum comes last
        {CodeBuilder().Ref(a2).Ref(0).End(), 0, 1},
        {CodeBuilder().Ref(0).Ref(a2).End(), 1, 0},
        {CodeBuilder().Range(0, a2).End(), 0, 1},
        {CodeBuilder().Range(a2, 0).End(), 0, 1},
        {CodeBuilder().Range(0, 0).End(), 0, 1},
        {CodeBuilder().Range(a2, b2).End(), 1, 0},
        {CodeBuilder().End(), 1, 1}, // no token: untouched
        {CodeBuilder().End(), 0, 0},
    };
    int col = 5;
    for (const Case& k : cases) {
        const PoolRef f = GetCell(0, col++);
        Cell(f)->text = NewFormulaCode(k.code);
        Cell(f)->kind = KindFormulaNumber;
        CalcError = uint8_t(k.before);
        EXPECT_TRUE(RegisterFormulaRefs(f, true));
        EXPECT_EQ(CalcError, k.after) << col;
    }
}

// The pool gives out in the formula's second range, after its reference's
// node and the first range's cells were made: all of them go again.
class FormulaCodeSmallPoolTest : public FormulaCodeTest {
protected:
    uint64_t PoolMemory() const override { return uint64_t(256) * PoolBlockSize; }
};

TEST_F(FormulaCodeSmallPoolTest, PoolGivingOutInALaterRangeUndoesTheWholeRegistration) {
    const PoolRef c1 = Number(0, 2, 1), a1 = Number(0, 0, 1), a50 = Number(49, 0, 1);
    const PoolRef b1 = Number(0, 1, 1), b2000 = Number(1999, 1, 1);
    const TFormulaCode code =
        CodeBuilder().Ref(c1).Range(a1, a50).List(80, 1).Op(OpAdd).Range(b1, b2000).List(80, 1).Op(OpAdd).End();
    const PoolRef f = GetCell(0, 5);
    Cell(f)->text = NewFormulaCode(code);
    Cell(f)->kind = KindFormulaNumber;
    const std::vector<PoolRef> crumbs = TakeEveryChunk();
    // Holes of four bytes everywhere, and runs for the first range's cells
    // and a few of the second's.
    for (size_t i = 0; i < crumbs.size(); i += 2) PoolFreeMem(crumbs[i], 1);
    for (size_t i = 1; i < 4000; i += 2) PoolFreeMem(crumbs[i], 1);
    const uint32_t counter = PoolFreeCounter();
    const int16_t lastRow = LastRow, lastCol = LastCol;
    EXPECT_FALSE(TryRegisterFormulaRefs(f, true));
    for (int r = 1; r < 49; ++r) ASSERT_EQ(FindCell(r, 0), 0u) << r;
    for (int r = 1; r < 1999; ++r) ASSERT_EQ(FindCell(r, 1), 0u) << r;
    EXPECT_TRUE(Dependents(0, 2).empty());
    EXPECT_TRUE(Dependents(20, 0).empty());
    EXPECT_EQ(CurRangeIndex()->OrderOf(f), 0u);
    EXPECT_EQ(PoolFreeCounter(), counter);
    EXPECT_EQ(LastRow, lastRow);
    EXPECT_EQ(LastCol, lastCol);


    // The runs held the first range's cells: it was the second that failed.
    const PoolRef g = GetCell(1, 5);
    Cell(g)->text = NewFormulaCode(CodeBuilder().Ref(c1).Range(a1, a50).List(80, 1).Op(OpAdd).End());
    Cell(g)->kind = KindFormulaNumber;
    EXPECT_TRUE(TryRegisterFormulaRefs(g, true));
    EXPECT_NE(FindCell(20, 0), 0u);
    EXPECT_EQ(Dependents(0, 2), Cells{g});
}

// Near the pool's limit a formula is taken while the cells its ranges lack
// fit, and refused for one cell more: its two ranges overlap (a cell they
// share counts once) and hold cells and gaps at every offset of a word of
// the cells' map. Registered alone and with a whole sheet, where a first
// range of 76,800 cells has the map made, the answers are the same.
class FormulaCodeLimitTest : public FormulaCodeTest {
protected:
    uint64_t PoolMemory() const override { return uint64_t(1024) * PoolBlockSize; }
};

TEST_F(FormulaCodeLimitTest, ARangeTakesThePoolToItsLastCell) {
    for (const bool whole : {false, true}) {
        std::optional<TRegisteringAll> all;
        if (whole) all.emplace();
        for (int r = 0; r < 300; ++r) GetCellRun(r, 0, MaxCols - 1, [](PoolRef, bool) { return true; });
        PutFormula(300, 10, CodeBuilder().Range(GetCell(0, 0), GetCell(299, MaxCols - 1)).List(80, 1).End());
        auto made = [](int r, int c) { return (r * 7 + c * 3) % 5 == 0; };
        for (int r = 300; r < 430; ++r)
            for (int c = 0; c < 4; ++c)
                if (made(r, c)) GetCell(r, c);
        const PoolRef f = GetCell(301, 10);
        Cell(f)->text = NewFormulaCode(CodeBuilder()
                                           .Range(GetCell(300, 0), GetCell(419, 2))
                                           .Range(GetCell(349, 1), GetCell(427, 3))
                                           .List(80, 2)
                                           .End());
        Cell(f)->kind = KindFormulaNumber;
        uint64_t missing = 0;
        for (int r = 300; r < 430; ++r)
            for (int c = 0; c < 4; ++c) {
                const bool inFirst = r <= 419 && c <= 2, inSecond = r >= 349 && r <= 427 && c >= 1;
                missing += (inFirst || inSecond) && !FindCell(r, c);
            }
        const uint32_t need = uint32_t(missing) * ChunkBytes(sizeof(TCellRec));
        std::vector<PoolRef> crumbs;
        while (PoolRoomBytes() >= need) {
            crumbs.push_back(0);
            PoolGetMem(crumbs.back(), sizeof(TCellRec));
            ASSERT_NE(crumbs.back(), 0u);
        }
        // One cell short: refused before the pool is asked for anything.
        uint32_t refusals = PoolRefusalCount();
        EXPECT_FALSE(TryRegisterFormulaRefs(f, true)) << whole;
        EXPECT_EQ(PoolRefusalCount(), refusals) << whole;
        EXPECT_EQ(FindCell(301, 0), 0u) << whole;
        // Room for them all: the cells are asked for (the pool's room is its
        // best, and the few bytes left at the ends of its blocks may still
        // refuse one), and what was made goes again when one is refused.
        PoolFreeMem(crumbs.back(), sizeof(TCellRec));
        crumbs.pop_back();
        ASSERT_GE(PoolRoomBytes(), need);
        refusals = PoolRefusalCount();
        const bool taken = TryRegisterFormulaRefs(f, true);
        EXPECT_TRUE(taken || PoolRefusalCount() > refusals) << whole;
        EXPECT_EQ(FindCell(301, 0) != 0, taken) << whole;
        EXPECT_EQ(Dependents(427, 3), taken ? Cells{f} : Cells{}) << whole;
        // With a thousand cells more, every one of them is made.
        for (int k = 0; k < 1000 && !taken; ++k, crumbs.pop_back()) PoolFreeMem(crumbs.back(), sizeof(TCellRec));
        EXPECT_TRUE(taken || TryRegisterFormulaRefs(f, true)) << whole;
        EXPECT_EQ(Dependents(427, 3), Cells{f}) << whole;
        all.reset();
        ReleaseSheetDoc(SheetDocs[doc].poolKey);
        OpenSheetDoc("T", doc);
        MakeDocCurrent(doc);
        InitWorksheetDefaults();
    }
}

TEST_F(FormulaCodeTest, RegistrationLeavesOtherCellsAndUnterminatedCodeAlone) {
    const PoolRef a1 = GetCell(0, 0);
    TFormulaCode cut = CodeBuilder().Ref(a1).Op(OpNegate).End();
    cut.pop_back();
    cut[0] = char(cut.size() - 1); // last byte is the negation, not END
    const PoolRef f = PutFormula(0, 1, cut);
    EXPECT_TRUE(Dependents(0, 0).empty());

    // The same bytes in a label are not code.
    const PoolRef label = GetCell(0, 2);
    Cell(label)->text = NewFormulaCode(CodeBuilder().Ref(a1).End());
    Cell(label)->kind = KindLabel;
    RegisterFormulaRefs(label, true);
    EXPECT_TRUE(Dependents(0, 0).empty());
    RegisterFormulaRefs(f, false);
    RegisterFormulaRefs(0, true);
}

TEST_F(FormulaCodeTest, UnregisterRangeRefsTouchesOnlyFormulasInTheRange) {
    const PoolRef a1 = Number(0, 0, 1);
    PutFormula(0, 1, CodeBuilder().Ref(a1).End());
    PutFormula(3, 1, CodeBuilder().Ref(a1).End());
    const PoolRef d1 = PutFormula(0, 3, CodeBuilder().Ref(a1).End());
    TRangeRec b;
    b.col1 = 1, b.row1 = 4, b.col2 = 1, b.row2 = 0; // corners in either order
    UnregisterRangeRefs(b);
    EXPECT_EQ(Dependents(0, 0), Cells{d1});
}

// --- Deleting a referenced cell ---------------------------------------------

TEST_F(FormulaCodeTest, RemovingACellCutsItsReferencesAndFreesEachNodeOnce) {
    const PoolRef a1 = Number(0, 0, 5);
    const PoolRef b1 = PutFormula(0, 1, CodeBuilder().Ref(a1).Int(2).Op(OpMultiply).End());
    const PoolRef c1 = PutFormula(0, 2, CodeBuilder().Ref(SetRefFlags(a1, true, false)).End());

    const uint32_t before = PoolUsedBytes();
    RemoveCellRefs(a1);
    // Two nodes come back, each once (a second free would count twice).
    EXPECT_EQ(before - PoolUsedBytes(), 2 * ChunkBytes(sizeof(TDependent)));
    const PoolRef head = Cell(a1)->dependents;
    EXPECT_EQ(head, 0u);

    EXPECT_EQ(CodeRef(CodeBytes(CodeOf(b1)), 3), 0u);
    EXPECT_EQ(CodeRef(CodeBytes(CodeOf(c1)), 3), 0u);
    EXPECT_TRUE(KindHasError(Cell(b1)->kind));
    EXPECT_TRUE(KindHasError(Cell(c1)->kind));
    EXPECT_EQ(Recalced, (Cells{c1, b1}));

    // The pool's free list is intact: the freed bytes are handed out again.
    PoolRef p = 0, q = 0;
    PoolGetMem(p, sizeof(TDependent));
    PoolGetMem(q, sizeof(TDependent));
    EXPECT_NE(p, q);
    EXPECT_EQ(PoolUsedBytes(), before);
}

TEST_F(FormulaCodeTest, DeletingARangeCornerCutsTheRangeByWhichCornerItIs) {
    // The cell to delete: B2. Ranges are written first corner .. second corner.
    const PoolRef b2 = Number(1, 1, 1);
    const PoolRef b4 = GetCell(3, 1), a1 = GetCell(0, 0), c3 = GetCell(2, 2);
    const PoolRef onFirst = PutFormula(0, 5, CodeBuilder().Range(b2, b4).List(80, 1).End());  // B2..B4
    const PoolRef onSecond = PutFormula(0, 6, CodeBuilder().Range(a1, b2).List(80, 1).End()); // A1..B2
    const TFormulaCode insideCode = CodeBuilder().Range(a1, c3).List(80, 1).End();          // A1..C3
    const PoolRef inside = PutFormula(0, 7, insideCode);

    RemoveCellRefs(b2);

    const TFormulaCode first = CodeOf(onFirst);
    EXPECT_EQ(CodeRef(CodeBytes(first), 3), b4); // second corner kept
    EXPECT_EQ(CodeRef(CodeBytes(first), 7), 0u);
    const TFormulaCode second = CodeOf(onSecond);
    EXPECT_EQ(CodeRef(CodeBytes(second), 3), 0u);
    EXPECT_EQ(CodeRef(CodeBytes(second), 7), 0u);
    EXPECT_EQ(CodeOf(inside), insideCode);

    // Cut ranges leave every list of their cells but that of a corner left;
    // the untouched one stays.
    EXPECT_EQ(Dependents(3, 1), Cells{onFirst}); // B4: the corner B2..B4 keeps
    EXPECT_EQ(Dependents(2, 1), Cells{inside}); // B3: also in A1..C3
    EXPECT_EQ(Dependents(1, 0), Cells{inside}); // A2: in A1..B2 and A1..C3
    EXPECT_EQ(Dependents(0, 0), Cells{inside}); // A1
    EXPECT_EQ(Dependents(2, 2), Cells{inside}); // C3
    EXPECT_TRUE(KindHasError(Cell(onFirst)->kind));
    EXPECT_TRUE(KindHasError(Cell(onSecond)->kind));
}

TEST_F(FormulaCodeTest, DeletingACellEmptiesStoredRangesWithACornerOnIt) {
    const PoolRef b2 = GetCell(1, 1); // column 1, row 1
    auto make = [](int col1, int row1, int col2, int row2) {
        TRangeRec r;
        r.col1 = int16_t(col1), r.row1 = int16_t(row1), r.col2 = int16_t(col2), r.row2 = int16_t(row2);
        return r;
    };
    struct Case {
        TRangeRec range;
        bool emptied;
    };
    const Case cases[] = {
        {make(1, 1, 3, 5), true},  // first corner
        {make(0, 0, 1, 1), true},  // second corner
        {make(0, 0, 3, 3), false}, // contains B2
        {make(1, 2, 0, 1), false}, // B3..A2: column of one corner, row of the other
        {make(2, 1, 0, 2), false}, // C2..A3 contains B2
    };
    for (int i = 0; i < 5; ++i) ActiveSettings.ranges[i] = cases[i].range;
    ActiveSettings.ranges[RngPrint] = make(1, 1, 1, 1);
    ActiveSettings.ranges[RngBorderRows] = make(1, 1, 4, 4); // not one of the checked ranges
    CurGraph.XRange = make(0, 0, 1, 1);
    CurGraph.SeriesRange[0] = make(0, 0, 3, 3);
    CurGraph.SeriesRange[5] = make(1, 1, 1, 9);
    CurGraph.LabelRange[0] = make(1, 1, 2, 2);
    CurGraph.LabelRange[5] = make(1, 2, 0, 1);
    auto name = [](const char* text, const TRangeRec& r) {
        PoolRef p = 0;
        PoolGetMem(p, sizeof(TRangeName));
        TRangeName* n = PoolAs<TRangeName>(p);
        n->name.set(text);
        n->range = r;
        return p;
    };
    RangeNames[1] = name("CORNER", make(1, 1, 5, 5));
    RangeNames[2] = name("OUTER", make(0, 0, 5, 5));
    RangeNameCount = 2;

    RemoveCellRefs(b2);

    const TRangeRec empty{};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ActiveSettings.ranges[i] == empty, cases[i].emptied) << "case " << i;
    EXPECT_EQ(ActiveSettings.ranges[RngPrint], empty);
    EXPECT_EQ(ActiveSettings.ranges[RngBorderRows], make(1, 1, 4, 4));
    EXPECT_EQ(CurGraph.XRange, empty);
    EXPECT_EQ(CurGraph.SeriesRange[0], make(0, 0, 3, 3));
    EXPECT_EQ(CurGraph.SeriesRange[5], empty);
    EXPECT_EQ(CurGraph.LabelRange[0], empty);
    EXPECT_EQ(CurGraph.LabelRange[5], make(1, 2, 0, 1));
    EXPECT_EQ(PoolAs<TRangeName>(RangeNames[1])->range, empty);
    EXPECT_EQ(PoolAs<TRangeName>(RangeNames[1])->name.str(), "CORNER");
    EXPECT_EQ(PoolAs<TRangeName>(RangeNames[2])->range, make(0, 0, 5, 5));
}

TEST_F(FormulaCodeTest, RemovingAFormulaCellFreesItsCodeAndStringResult) {
    const PoolRef f = GetCell(2, 2);
    const TFormulaCode code = CodeBuilder().Str("abc").End();
    Cell(f)->text = NewFormulaCode(code);
    Cell(f)->kind = KindFormulaText;
    Cell(f)->value.strResult = NewHeapString("abc");

    const uint32_t before = PoolUsedBytes();
    RemoveCellRefs(f);
    EXPECT_EQ(before - PoolUsedBytes(), ChunkBytes(uint32_t(code.size())) + ChunkBytes(4));
    const PoolRef text = Cell(f)->text, result = Cell(f)->value.strResult; // copies of packed fields
    EXPECT_EQ(text, 0u);
    EXPECT_EQ(result, 0u);
    EXPECT_TRUE(Recalced.empty());
}

// --- File form --------------------------------------------------------------

TEST_F(FormulaCodeTest, ReferencesTakeTheirFileFormWords) {
    constexpr int Row = 10, Col = 3; // the formula cell, D11
    struct Case {
        int row, col;
        bool rowAbs, colAbs;
        uint16_t colWord, rowWord;
    };
    const Case cases[] = {
        {9, 3, false, false, 0x8000, 0xBFFF},    // one row up
        {0, 0, true, true, 0x0000, 0x0000},      // $A$1
        {4, 3, false, true, 0x0003, 0xBFFA},     // $D5
        {11, 4, true, false, 0x8001, 0x000B},    // E$12
        {8191, 255, false, false, 0x80FC, 0x9FF5}, // IV8192
        {10, 0, false, false, 0xBFFD, 0x8000},   // A11: three columns left
    };
    for (const Case& k : cases) {
        const PoolRef target = GetCell(k.row, k.col);
        const TCellRef ref = SetRefFlags(target, k.rowAbs, k.colAbs);
        TFormulaCode code = CodeBuilder().Ref(ref).End();
        RelocateFormula(CodeBytes(code), Row, Col, false);
        EXPECT_EQ(WordAt(code, 3), k.colWord) << k.row << "," << k.col;
        EXPECT_EQ(WordAt(code, 5), k.rowWord) << k.row << "," << k.col;
        RelocateFormula(CodeBytes(code), Row, Col, true);
        EXPECT_EQ(CodeRef(CodeBytes(code), 3), ref) << k.row << "," << k.col;
    }
}

TEST_F(FormulaCodeTest, DeletedReferenceSurvivesTheFileForm) {
    TFormulaCode code = CodeBuilder().Ref(0).Range(0, 0).List(80, 1).Op(OpAdd).End();
    RelocateFormula(CodeBytes(code), 5, 5, false);
    for (int pos : {3, 5, 8, 10, 12, 14}) EXPECT_EQ(WordAt(code, pos), DeletedRefWord) << pos;

    RelocateFormula(CodeBytes(code), 5, 5, true);
    EXPECT_EQ(CodeRef(CodeBytes(code), 3), 0u);
    EXPECT_EQ(CodeRef(CodeBytes(code), 8), 0u);
    EXPECT_EQ(CodeRef(CodeBytes(code), 12), 0u);
    EXPECT_EQ(FindCell(4, 4), 0u); // the cell up-left was not taken for it

    // A live reference one up and one left still reads back as that cell.
    TFormulaCode live = CodeBuilder().Ref(GetCell(4, 4)).End();
    RelocateFormula(CodeBytes(live), 5, 5, false);
    EXPECT_EQ(WordAt(live, 3), 0xBFFF);
    EXPECT_EQ(WordAt(live, 5), 0xBFFF);
    RelocateFormula(CodeBytes(live), 5, 5, true);
    EXPECT_EQ(CodeRef(CodeBytes(live), 3), FindCell(4, 4));
}

TEST_F(FormulaCodeTest, RelativeRowsWrapAndColumnsOffTheSheetAreDeleted) {
    // A formula in row 2 refers to row 1; copied to row 0 it refers to row 8192.
    TFormulaCode code = CodeBuilder().Ref(GetCell(1, 0)).End();
    RelocateFormula(CodeBytes(code), 2, 0, false);
    RelocateFormula(CodeBytes(code), 0, 0, true);
    int row, col;
    bool rowAbs, colAbs;
    ASSERT_NE(DecodeCellRef(CodeRef(CodeBytes(code), 3), row, col, rowAbs, colAbs), 0u);
    EXPECT_EQ(row, 8191);
    EXPECT_EQ(col, 0);

    // ... and one row down from the last row is row 0.
    RelocateFormula(CodeBytes(code), 8191, 0, false);
    RelocateFormula(CodeBytes(code), 8190, 0, true);
    DecodeCellRef(CodeRef(CodeBytes(code), 3), row, col, rowAbs, colAbs);
    EXPECT_EQ(row, 8190);
    PutRefWords(CodeBytes(code), 3, 0x8001, 0x8000);
    RelocateFormula(CodeBytes(code), 8191, 0, true);
    DecodeCellRef(CodeRef(CodeBytes(code), 3), row, col, rowAbs, colAbs);
    EXPECT_EQ(row, 0);

    // One column left of column A lies outside the sheet.
    PutRefWords(CodeBytes(code), 3, 0x8000, 0xBFFF);
    CalcError = 0;
    RelocateFormula(CodeBytes(code), 4, 0, true);
    EXPECT_EQ(CodeRef(CodeBytes(code), 3), 0u);
    EXPECT_EQ(CalcError, 1);
    EXPECT_EQ(ErrorText, "Out of Range");
}

TEST_F(FormulaCodeTest, CopyMovesRelativeReferencesAndKeepsAbsoluteOnes) {
    const PoolRef a1 = GetCell(0, 0), b2 = GetCell(1, 1), b3 = GetCell(2, 1);
    // Operands holding bytes that look like reference opcodes stay untouched.
    const double tricky = std::bit_cast<double>(0x0101010101010101ull);
    const TFormulaCode source = CodeBuilder()
                                    .Num(tricky)
                                    .Ref(a1)
                                    .Ref(SetRefFlags(b2, true, true))
                                    .Range(a1, SetRefFlags(b3, true, false))
                                    .Str("\x01\x02\x01\x01\x01")
                                    .External(1, 2, 3, 4, "F.WKS")
                                    .Int(0x0101)
                                    .Op(OpUserFunc)
                                    .Bytes(1, 1)
                                    .List(80, 7)
                                    .End();

    TFormulaCode same = source;
    RelocateFormula(CodeBytes(same), 0, 2, false);
    TFormulaCode fileForm = same;
    RelocateFormula(CodeBytes(same), 0, 2, true);
    EXPECT_EQ(same, source);

    // The copy two rows down and two columns right.
    TFormulaCode copy = fileForm;
    RelocateFormula(CodeBytes(copy), 2, 4, true);
    ASSERT_EQ(copy.size(), source.size());
    const uint8_t* c = CodeBytes(copy);
    EXPECT_EQ(CodeRef(c, 12), FindCell(2, 2));                        // A1 -> C3
    EXPECT_EQ(CodeRef(c, 17), SetRefFlags(b2, true, true));           // $B$2 stays
    EXPECT_EQ(CodeRef(c, 22), SetRefFlags(FindCell(2, 3), true, false)); // B$3 -> D$3
    EXPECT_EQ(CodeRef(c, 26), FindCell(2, 2));                        // A1 -> C3
    // Every byte that is not a cell reference is as it was.
    TFormulaCode masked = copy, original = source;
    for (int pos : {12, 17, 22, 26}) {
        masked.replace(size_t(pos), 4, 4, '\0');
        original.replace(size_t(pos), 4, 4, '\0');
    }
    EXPECT_EQ(masked, original);
}

// The conversion of a whole formula, token by token as NextTokenPos steps,
// each reference worked out from its cell or its words.
void ModelRelocate(uint8_t* code, int row, int col, bool toPointers) {
    auto convert = [&](int at) {
        if (toPointers) {
            const uint16_t cw = uint16_t(code[at] | code[at + 1] << 8), rw = uint16_t(code[at + 2] | code[at + 3] << 8);
            TCellRef ref = 0;
            if (cw != 0xFFFF || rw != 0xFFFF) {
                const bool rowAbs = !(rw & 0x8000), colAbs = !(cw & 0x8000);
                const int r = rowAbs ? rw & 0x1FFF : (row + (rw & 0x3FFF)) % 8192;
                const int c = colAbs ? cw & 0x1FFF : (col + (cw & 0x3FFF)) % 8192;
                if (const PoolRef p = GetCell(r, c))
                    ref = p | (rowAbs ? RefRowAbsBit : 0u) | (colAbs ? RefColAbsBit : 0u);
            }
            std::memcpy(code + at, &ref, 4); // a little-endian machine, as the file's
            return;
        }
        TCellRef ref;
        std::memcpy(&ref, code + at, 4);
        uint16_t cw = 0xFFFF, rw = 0xFFFF;
        if (const TCellRec* c = Cell(ref & RefPointerMask)) {
            const bool rowAbs = ref & RefRowAbsBit, colAbs = ref & RefColAbsBit;
            rw = uint16_t(((rowAbs ? c->row : c->row - row) & 0x3FFF) | (rowAbs ? 0 : 0x8000));
            cw = uint16_t(((colAbs ? c->column : c->column - col) & 0x3FFF) | (colAbs ? 0 : 0x8000));
        }
        code[at] = uint8_t(cw), code[at + 1] = uint8_t(cw >> 8);
        code[at + 2] = uint8_t(rw), code[at + 3] = uint8_t(rw >> 8);
    };
    const int end = code[0];
    for (int pos = FormulaCodeStart; pos < end;) {
        const int cls = OpClass[code[pos]];
        const int next = NextTokenPos(code, pos);
        if (cls == ClassEnd || next > end + 1) return;
        if (cls == ClassCellRef || cls == ClassRange) convert(pos + 1);
        if (cls == ClassRange) convert(pos + 5);
        pos = next;
    }
}

TEST_F(FormulaCodeTest, RandomFormulasConvertAsTheTokenByTokenModel) {
    std::mt19937 rng(20261216);
    auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
    std::vector<PoolRef> cells{0};
    for (int i = 0; i < 12; ++i) cells.push_back(GetCell(pick(8192), pick(256)));
    auto ref = [&] { return SetRefFlags(cells[size_t(pick(int(cells.size())))], pick(2), pick(2)); };
    for (int round = 0; round < 3000; ++round) {
        CodeBuilder b;
        for (int t = pick(12); t-- > 0;) {
            switch (pick(9)) {
            case 0: b.Num(std::bit_cast<double>(uint64_t(rng()) << 32 | rng())); break;
            case 1: b.Ref(ref()); break;
            case 2: b.Range(ref(), ref()); break;
            case 3: b.Str(std::string(size_t(pick(4)), char(1 + pick(255)))); break;
            case 4: b.External(pick(9), pick(9), pick(9), pick(9), "F"); break;
            case 5: b.Int(int16_t(rng())); break;
            case 6: b.Op(OpUserFunc).Bytes(uint64_t(pick(256)), 1); break;
            case 7: b.List(80, uint8_t(pick(256))); break;
            default: b.Op(uint8_t(pick(256))); break; // any opcode, END among them
            }
        }
        TFormulaCode code = b.End();
        // Cut short now and then: byte 0 before the last token's end.
        if (code.size() > 3 && pick(3) == 0) code[0] = char(2 + pick(int(code.size()) - 2));
        // A buffer of the size the writer copies into, for the steps past byte 0.
        std::vector<uint8_t> real(FormulaCodeMax + 1, 0), model;
        std::memcpy(real.data(), code.data(), std::min(code.size(), real.size()));
        model = real;
        const int row = pick(8192), col = pick(256);
        RelocateFormula(real.data(), row, col, false);
        ModelRelocate(model.data(), row, col, false);
        ASSERT_EQ(real, model) << round;
        // Words of any value read back, off the sheet or deleted ones too.
        for (int i = 2; i + 1 < int(real.size()); ++i)
            if (pick(40) == 0) real[size_t(i)] = uint8_t(pick(3) ? rng() : 0xFF);
        model = real;
        const int at = pick(8192), atCol = pick(256);
        RelocateFormula(real.data(), at, atCol, true);
        ModelRelocate(model.data(), at, atCol, true);
        ASSERT_EQ(real, model) << round;
    }
}

TEST_F(FormulaCodeTest, TokensCutShortByByteZeroAreLeftAlone) {
    // Exactly sized buffers, so a write past byte 0 would be caught.
    std::vector<uint8_t> range{6, 0, OpRange, 1, 2, 3, 4};
    RelocateFormula(range.data(), 0, 0, false);
    EXPECT_EQ(range, (std::vector<uint8_t>{6, 0, OpRange, 1, 2, 3, 4}));
    std::vector<uint8_t> ext{8, 0, OpExternal, 1, 0, 2, 0, 3, 0};
    EXPECT_FALSE(FormulaHasUserFunc(ext.data()));
    std::vector<uint8_t> str{4, 0, OpString, 'a', 'b'};
    EXPECT_FALSE(FormulaHasUserFunc(str.data()));
}

TEST_F(FormulaCodeTest, RelocatingNoCodeOnlyBeeps) {
    BeepHost host;
    SetEngineHost(&host);
    RelocateFormula(nullptr, 0, 0, true);
    EXPECT_EQ(host.beeps, 1);
}

TEST_F(FormulaCodeTest, UserFunctionCallsAreFoundByOpcodeNotByByte) {
    EXPECT_TRUE(FormulaHasUserFunc(CodeBytes(CodeBuilder().Int(2).Op(OpUserFunc).Bytes(0, 1).End())));
    EXPECT_FALSE(FormulaHasUserFunc(CodeBytes(CodeBuilder().Int(254).Str("\xFE").Op(OpConcat).End())));
    EXPECT_FALSE(FormulaHasUserFunc(nullptr));
}

TEST_F(FormulaCodeTest, ReferenceHelpers) {
    const PoolRef c = GetCell(7, 9);
    int row, col;
    bool rowAbs, colAbs;
    EXPECT_EQ(DecodeCellRef(SetRefFlags(c, true, false), row, col, rowAbs, colAbs), c);
    EXPECT_EQ(row, 7);
    EXPECT_EQ(col, 9);
    EXPECT_TRUE(rowAbs);
    EXPECT_FALSE(colAbs);
    EXPECT_EQ(RefPointer(SetRefFlags(c, true, true)), c);
    EXPECT_EQ(SetRefFlags(SetRefFlags(c, true, true), false, false), c);

    EXPECT_EQ(DecodeCellRef(0, row, col, rowAbs, colAbs), 0u);
    EXPECT_EQ(row, -1);
    EXPECT_EQ(col, -1);
    CalcError = 0;
    RefRowCol(0, row, col);
    EXPECT_EQ(CalcError, 1);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(col, 0);

    EXPECT_EQ(SetCoordAbs(-1, false), 0xBFFF);
    EXPECT_EQ(SetCoordAbs(255, true), 0x00FF);
    EXPECT_TRUE(IsCoordAbsolute(0x1FFF));
    EXPECT_FALSE(IsCoordAbsolute(0x8000));
    int coord;
    WrapRefCoord(0xBFFF, 0, coord);
    EXPECT_EQ(coord, 8191);
    WrapRefCoord(0x3FFF, 0, coord); // absolute: low 13 bits
    EXPECT_EQ(coord, 0x1FFF);
}

// --- Cell walk --------------------------------------------------------------

TEST_F(FormulaCodeTest, CellWalkVisitsExistingCellsRowByRow) {
    for (auto [r, c] : {std::pair{0, 0}, {0, 5}, {0, 1}, {2, 3}, {1, 9}, {3, 2}, {2, 1}, {2, 4}}) GetCell(r, c);
    // A long row: a start past the first cells is searched for.
    for (int c = 0; c < 20; ++c) GetCell(5, c);
    using Cells = std::vector<std::pair<int, int>>;
    auto walk = [](const CellsIn& cells) {
        Cells seen;
        for (const TWalkCell c : cells) {
            EXPECT_EQ(c.cell, FindCell(c.row, c.col));
            seen.push_back({c.row, c.col});
        }
        return seen;
    };
    const struct {
        const char* what;
        CellsIn cells;
        Cells want;
    } cases[] = {
        {"corners reversed", CellsIn(TRangeRec{4, 2, 1, 0}), {{0, 1}, {2, 1}, {2, 3}, {2, 4}}},
        {"the empty range, though A1 exists", CellsIn(TRangeRec{}), {}},
        {"rows past the sheet", CellsIn(TRangeRec{2, 3, 2, 20000}), {{3, 2}, {5, 2}}},
        {"far along a long row", CellsIn(TRangeRec{15, 5, 17, 5}), {{5, 15}, {5, 16}, {5, 17}}},
        {"a row", CellsOfRow(2, 1, 3), {{2, 1}, {2, 3}}},
        {"a row from before its first column", CellsOfRow(0, -5, 255), {{0, 0}, {0, 1}, {0, 5}}},
        {"a row whose columns are reversed", CellsOfRow(2, 3, 1), {}},
        {"a row outside the sheet", CellsOfRow(-1, 0, 255), {}},
    };
    for (const auto& c : cases) EXPECT_EQ(walk(c.cells), c.want) << c.what;
}

TEST_F(FormulaCodeTest, CellWalksNestStopAndMeetCellsMadeAhead) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) GetCell(r, c);
    int outer = 0;
    for (const TWalkCell c : CellsIn(TRangeRec{0, 0, 2, 2})) {
        ++outer;
        int inner = 0;
        for ([[maybe_unused]] const TWalkCell d : CellsIn(TRangeRec{2, 2, 2, 2})) ++inner;
        EXPECT_EQ(inner, 1);
        if (c.row == 1 && c.col == 1) break;
    }
    EXPECT_EQ(outer, 5); // stopped at B2
    // The successor is read after the body: a cell it makes next is met.
    GetCell(4, 9);
    std::vector<int> cols;
    for (const TWalkCell c : CellsOfRow(4, 0, 255)) {
        cols.push_back(c.col);
        if (c.col == 9) GetCell(4, 12);
    }
    EXPECT_EQ(cols, (std::vector<int>{9, 12}));
}

// The table of short ranges a whole recalculation reads gives every cell the
// formulas the index search gives it, in the same order: on random sheets of
// references and short ranges (some ranges overlapping within one formula),
// with long ranges on every other sheet (the table then serves beside the
// index), after formulas registered again come out of order in the index.
TEST_F(FormulaCodeTest, ShortRangeTableGivesTheReadersTheIndexGives) {
    constexpr int Rows = 24, Cols = 5;
    for (unsigned seed = 1; seed <= 30; ++seed) {
        std::mt19937 rng(seed);
        auto pick = [&](int n) { return int(rng() % unsigned(n)); };
        auto ref = [](int r, int c) { return TCellRef(GetCell(r, c)); };
        std::vector<PoolRef> formulas;
        auto enter = [&](int r, int c) {
            CodeBuilder code;
            for (int k = pick(3); k-- > 0;) code.Ref(ref(pick(Rows), pick(Cols)));
            const int r1 = pick(Rows - 3), c1 = pick(Cols - 1);
            for (int k = 1 + pick(3); k-- > 0;) {
                const bool big = seed % 2 && pick(4) == 0;
                const int h = 1 + pick(big ? Rows - r1 : 3), w = 1 + pick(big ? Cols - c1 : 2);
                // Near the first one, so that a formula's ranges often overlap.
                const int rr = std::min(r1 + pick(2), Rows - h), cc = std::min(c1 + pick(2), Cols - w);
                code.Range(ref(rr, cc), ref(rr + h - 1, cc + w - 1));
            }
            return PutFormula(r, c, code.End());
        };
        for (int r = 0; r < Rows; ++r)
            for (int c = 0; c < Cols; ++c)
                if (pick(3)) formulas.push_back(enter(r, c));
        for (int k = 0; k < 20; ++k) {
            const PoolRef f = formulas[size_t(pick(int(formulas.size())))];
            RegisterFormulaRefs(f, false);
            RegisterFormulaRefs(f, true);
        }
        TRangeIndex& index = *CurRangeIndex();
        auto readers = [&](auto open, const auto& runs) {
            std::vector<PoolRef> out;
            TDependentsCursor cursor;
            open(cursor);
            for (PoolRef f; (f = NextDependent(&index, cursor, runs));) out.push_back(f);
            return out;
        };
        std::vector<std::vector<PoolRef>> model;
        std::vector<TFoundDependent> found;
        WalkCellsInRange(TRangeRec{0, 0, Cols - 1, Rows - 1}, [&](int, PoolRef cell) {
            found.clear();
            model.push_back(readers([&](TDependentsCursor& k) { OpenDependents(&index, cell, k, found, false, true); }, found));
            return true;
        });
        TShortRangeReaders table;
        ASSERT_TRUE(table.Build(index)) << "seed " << seed;
        EXPECT_EQ(table.SearchesIndex(), seed % 2 == 1) << "seed " << seed;
        size_t i = 0;
        WalkCellsInRange(TRangeRec{0, 0, Cols - 1, Rows - 1}, [&](int row, PoolRef cell) {
            found.clear();
            const std::vector<PoolRef> got =
                table.SearchesIndex()
                    ? readers([&](TDependentsCursor& k) { table.Open(index, cell, k, found, false); }, found)
                    : readers([&](TDependentsCursor& k) { table.OpenRun(cell, k); }, table.Runs());
            EXPECT_EQ(got, model[i++]) << "seed " << seed << " row " << row << " column " << int(Cell(cell)->column);
            return true;
        });
        RestoreRetiredRanges();
        for (int r = 0; r < Rows; ++r)
            for (int c = 0; c < Cols; ++c)
                if (const PoolRef f = FindCell(r, c); f && Cell(f)->kind == KindFormulaNumber) RegisterFormulaRefs(f, false);
        FreeAllCells();
    }
}

// A reference in file form: the column word, then the row word.
TCellRef FileRef(uint16_t rowWord, uint16_t colWord) { return TCellRef(colWord) | TCellRef(rowWord) << 16; }
uint16_t Abs(int v) { return SetCoordAbs(v, true); }
uint16_t Rel(int offset) { return SetCoordAbs(offset, false); }

// What a document's registration shows: each cell with its readers in their
// order, the used area, and whether it recalculates whole.
std::string RegistrationState() {
    std::string out = Dependencies().Dump();
    for (int r = 0; r <= LastRow; ++r)
        for (PoolRef p = RowHead(r); p; p = Cell(p)->next) {
            out += std::to_string(r) + "," + std::to_string(Cell(p)->column) + ":";
            for (PoolRef d = Cell(p)->dependents; d; d = PoolAs<TDependent>(d)->next)
                out += " " + std::to_string(Cell(PoolAs<TDependent>(d)->formula)->row) + "," +
                       std::to_string(Cell(PoolAs<TDependent>(d)->formula)->column);
            out += "\n";
        }
    out += "used " + std::to_string(LastRow) + "," + std::to_string(LastCol);
    out += DependentsIncomplete() ? " whole\n" : "\n";
    return out;
}

// The open's one walk against the conversion and the registration one after
// the other, in two documents holding the same cells: references to cells
// there and not there, deleted ones, columns off the sheet, ranges whole,
// missing cells and with one or both corners deleted, a cell named twice, a
// @LINK; with a formula registered before, so that orders interleave.
TEST_F(FormulaCodeTest, OneWalkRegistersAsTheConversionThenTheRegistration) {
    constexpr int Row = 5, Col = 3; // the formula cell, D6
    const TCellRef a1 = FileRef(Abs(0), Abs(0)), a3 = FileRef(Abs(2), Abs(0)), up = FileRef(Rel(-1), Rel(-1));
    const TCellRef missing = FileRef(Rel(3), Rel(1)), deleted = FileRef(DeletedRefWord, DeletedRefWord);
    const TCellRef offSheet = FileRef(Abs(0), Abs(300));
    struct Case {
        const char* what;
        TFormulaCode code;
    };
    const Case cases[] = {
        {"absolute", CodeBuilder().Ref(a1).Int(2).Op(OpAdd).End()},
        {"relative", CodeBuilder().Ref(up).End()},
        {"a cell not there", CodeBuilder().Ref(missing).Ref(a1).Op(OpAdd).End()},
        {"deleted last", CodeBuilder().Ref(a1).Ref(deleted).End()},
        {"deleted, then a sum", CodeBuilder().Ref(deleted).Ref(a1).Op(OpAdd).End()},
        {"off the sheet", CodeBuilder().Ref(offSheet).End()},
        {"a range", CodeBuilder().Range(a1, a3).List(80, 1).End()},
        {"a range of cells not there", CodeBuilder().Range(up, missing).List(80, 1).End()},
        {"first corner deleted", CodeBuilder().Range(deleted, a3).List(80, 1).End()},
        {"second corner deleted", CodeBuilder().Range(up, deleted).List(80, 1).End()},
        {"both corners deleted", CodeBuilder().Range(deleted, deleted).List(80, 1).End()},
        {"a cell twice and in a range", CodeBuilder().Ref(a1).Ref(a1).Op(OpAdd).Range(a1, a3).List(80, 1).Op(OpAdd).End()},
        {"a link", CodeBuilder().Str("B.WKS").Op(OpLink).Ref(a1).Op(OpAdd).End()},
    };
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::string state[2], text[2];
        int error[2], link[2];
        bool taken[2];
        for (const bool oneWalk : {false, true}) {
            int d = 0;
            OpenSheetDoc("CASE" + std::to_string(n++), d);
            MakeDocCurrent(d);
            InitWorksheetDefaults();
            Number(0, 0, 1);
            Number(1, 0, 2);
            Number(4, 2, 3);
            PutFormula(3, 1, CodeBuilder().Range(GetCell(0, 0), GetCell(1, 0)).List(80, 1).End());
            const PoolRef f = GetCell(Row, Col);
            Cell(f)->text = NewFormulaCode(k.code);
            Cell(f)->kind = KindFormulaNumber;
            CalcError = 0;
            LinkUsed = 0;
            if (oneWalk) {
                taken[1] = RelocateAndRegister(f, CurSheetDoc());
            } else {
                RelocateFormula(FormulaCodeBytes(f), Row, Col, true);
                taken[0] = RegisterFormulaRefs(f, true);
            }
            error[oneWalk] = CalcError;
            link[oneWalk] = LinkUsed;
            FormulaText(FormulaCodeBytes(f), text[oneWalk]);
            state[oneWalk] = RegistrationState();
            MakeDocCurrent(doc);
            ReleaseSheetDoc(SheetDocs[d].poolKey);
        }
        EXPECT_TRUE(taken[0]);
        EXPECT_EQ(taken[1], taken[0]);
        EXPECT_EQ(error[1], error[0]);
        EXPECT_EQ(link[1], link[0]);
        EXPECT_EQ(text[1], text[0]);
        EXPECT_EQ(state[1], state[0]);
    }
}

// The pool gives out in the second range of a formula read: its references
// are cells from then on (the cells their conversion made stay), and nothing
// else of it does: no node, no index entry, no cell made for its ranges.
TEST_F(FormulaCodeSmallPoolTest, OneWalkGivingOutInALaterRangeLeavesTheFormulaUnregistered) {
    Number(0, 0, 1);
    Number(49, 0, 1);
    Number(0, 1, 1);
    Number(1999, 1, 1);
    // From F1: C1 (not there yet), A1..A50, B1..B2000.
    const TFormulaCode code = CodeBuilder()
                                  .Ref(FileRef(Rel(0), Rel(-3)))
                                  .Range(FileRef(Abs(0), Abs(0)), FileRef(Abs(49), Abs(0)))
                                  .List(80, 1)
                                  .Op(OpAdd)
                                  .Range(FileRef(Abs(0), Abs(1)), FileRef(Abs(1999), Abs(1)))
                                  .List(80, 1)
                                  .Op(OpAdd)
                                  .End();
    const PoolRef f = GetCell(0, 5);
    Cell(f)->text = NewFormulaCode(code);
    Cell(f)->kind = KindFormulaNumber;
    const std::vector<PoolRef> crumbs = TakeEveryChunk();
    // Room for C1 and the first range's cells, holes of four bytes for the rest.
    for (size_t i = 0; i < crumbs.size(); i += 2) PoolFreeMem(crumbs[i], 1);
    for (size_t i = 1; i < 4000; i += 2) PoolFreeMem(crumbs[i], 1);
    EXPECT_FALSE(RelocateAndRegister(f, CurSheetDoc()));
    const PoolRef c1 = FindCell(0, 2);
    ASSERT_NE(c1, 0u);
    EXPECT_TRUE(FormulaNamesCell(FormulaCodeBytes(f), c1));
    for (int r = 1; r < 49; ++r) ASSERT_EQ(FindCell(r, 0), 0u) << r;
    for (int r = 1; r < 1999; ++r) ASSERT_EQ(FindCell(r, 1), 0u) << r;
    EXPECT_EQ(Cell(c1)->dependents, 0u);
    EXPECT_FALSE(CurRangeIndex()->HasRanges());
    EXPECT_TRUE(DependentsIncomplete());
    EXPECT_EQ(CurSheetDoc()->unregistered.count(f), 1u);
    // What it names still finds it.
    std::vector<PoolRef> naming;
    Dependencies().FormulasNaming(c1, naming);
    EXPECT_EQ(naming, Cells{f});
}

// References alone, with room for their nodes by the pool's count but none
// where it can give it (holes of four bytes, and one of twelve): the node
// made goes again, with its bytes, whether the formula was entered or read.
TEST_F(FormulaCodeSmallPoolTest, ReferencesAloneGivingOutHalfwayKeepNoNode) {
    const PoolRef c1 = Number(0, 2, 1), d1 = Number(0, 3, 1), e1 = Number(0, 4, 1);
    const PoolRef entered = GetCell(1, 5), read = GetCell(2, 5);
    const auto rowAbs = [](PoolRef target) { return SetRefFlags(target, true, false); };
    Cell(entered)->text =
        NewFormulaCode(CodeBuilder().Ref(rowAbs(c1)).Ref(rowAbs(d1)).Op(OpAdd).Ref(rowAbs(e1)).Op(OpAdd).End());
    Cell(entered)->kind = KindFormulaNumber;
    // From F3: C1, D1, E1.
    Cell(read)->text = NewFormulaCode(CodeBuilder()
                                          .Ref(FileRef(Abs(0), Rel(-3)))
                                          .Ref(FileRef(Abs(0), Rel(-2)))
                                          .Op(OpAdd)
                                          .Ref(FileRef(Abs(0), Rel(-1)))
                                          .Op(OpAdd)
                                          .End());
    Cell(read)->kind = KindFormulaNumber;
    const std::vector<PoolRef> crumbs = TakeEveryChunk();
    for (size_t i = 0; i < 3; ++i) PoolFreeMem(crumbs[i], 1);
    for (size_t i = 4; i < crumbs.size(); i += 2) PoolFreeMem(crumbs[i], 1);
    const uint32_t counter = PoolFreeCounter();
    for (const PoolRef f : {entered, read}) {
        SCOPED_TRACE(f == read ? "read" : "entered");
        const uint32_t refusals = PoolRefusalCount();
        EXPECT_FALSE(f == read ? RelocateAndRegister(f, CurSheetDoc()) : RegisterFormulaRefs(f, true));
        EXPECT_GT(PoolRefusalCount(), refusals);
        for (const PoolRef target : {c1, d1, e1}) EXPECT_EQ(Cell(target)->dependents, 0u);
        EXPECT_EQ(PoolFreeCounter(), counter);
        EXPECT_EQ(CurSheetDoc()->unregistered.count(f), 1u);
    }
    EXPECT_EQ(FormulaCodeOf(Cell(read)->text), FormulaCodeOf(Cell(entered)->text));
    // With room, each reference gets its node.
    for (size_t i = 3; i < 40; i += 2) PoolFreeMem(crumbs[i], 1);
    EXPECT_TRUE(RegisterFormulaRefs(read, true));
    for (const PoolRef target : {c1, d1, e1}) EXPECT_EQ(Dependents(Cell(target)->row, Cell(target)->column), Cells{read});
}

} // namespace
} // namespace krv
