#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <numeric>
#include <random>
#include <tuple>
#include <utility>

#include "data/tool_state.h"
#include "data/worksheet/record_stream.h"
#include "data/worksheet/worksheet_reader.h"
#include "engine/values/addresses.h"
#include "engine/formula/formula_code.h"
#include "engine/formula/formula_printer.h"
#include "engine/store/range_names.h"
#include "engine/values/value_format.h"
#include "tests/data/sheet_fixture.h"

namespace krv::test {
namespace {

Bytes Double(double x) {
    const uint64_t bits = std::bit_cast<uint64_t>(x);
    Bytes b;
    for (int i = 0; i < 8; ++i) b.push_back(uint8_t(bits >> (8 * i)));
    return b;
}
Bytes Range(int c1, int r1, int c2, int r2) {
    return Cat({U16(uint16_t(c1)), U16(uint16_t(r1)), U16(uint16_t(c2)), U16(uint16_t(r2))});
}
Bytes NameRec(const std::string& name, const Bytes& range) {
    Bytes field(16, 0);
    std::memcpy(field.data(), name.data(), std::min<size_t>(name.size(), 16));
    return Cat({field, range});
}
Bytes IntegerCell(int col, int row, int16_t v) { return Cat({CellHead(0xFF, col, row), U16(uint16_t(v))}); }
// A FORMULA record's data: value, size word, code bytes from byte 2 on.
Bytes FormulaCell(int col, int row, double value, const Bytes& code) {
    return Cat({CellHead(0xFF, col, row), Double(value), U16(uint16_t(code.size())), code});
}

// The first @function with an argument list.
uint8_t ListOpcode() {
    for (int op = 0; op < 256; ++op)
        if (OpClass[size_t(op)] == ClassFuncList) return uint8_t(op);
    return 0;
}

class ReaderTest : public SheetFixture {
protected:
    // Opens the stream and returns the error boxes it produced.
    std::vector<std::string> Load(const Bytes& b) {
        host.boxes.clear();
        OpenBytes(b);
        return host.boxes;
    }
    // The file read into a new document as File > Open (flags 0) or File >
    // Merge at A1 (ReadMerge) reads it; the boxes it produced.
    std::vector<std::string> ReadInto(const std::string& file, int32_t flags) {
        NewDoc("DOC" + std::to_string(++memoryDocs) + ".WKS");
        host.boxes.clear();
        ReadWorksheetFile(file, flags, TRangeRec{0, 0, 0, 0}, "");
        return host.boxes;
    }
};

TEST_F(ReaderTest, OpcodeHighByteColoursTheCell) {
    StreamBuilder s;
    s.Bof().Record(0x4C0F, Cat({CellHead(0x02, 1, 1), Text0("'red")})).Record(0x000F, Cat({CellHead(0x02, 2, 1), Text0("'x")})).Eof();
    Load(s.bytes);
    const TCellRec* c = Cell(FindCell(1, 1));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(CellColorBackground(c->colour), Palette16[4]);
    EXPECT_EQ(CellColorTextIndex(c->colour), 12);
    EXPECT_FALSE(CellColorDefaultBackground(c->colour));
    EXPECT_EQ(Cell(FindCell(1, 2))->colour, 0xC0000000u);
    EXPECT_EQ(c->format, 0x02);
    EXPECT_EQ(Label(1, 1), "'red");
}

TEST_F(ReaderTest, FixDoubleZeroesOnlyWhatIsNoFiniteNumber) {
    auto withExponent = [](uint64_t e) { return std::bit_cast<double>((e << 52) | 0x12345); };
    const struct {
        double in;
        double out;
    } cases[] = {
        {0.0, 0.0},
        {1.5, 1.5},
        {-2e300, -2e300},
        {withExponent(1), withExponent(1)},
        {withExponent(2), withExponent(2)},
        {withExponent(0x37E), withExponent(0x37E)},
        {withExponent(0x37F), withExponent(0x37F)},
        {withExponent(0x7F6), withExponent(0x7F6)},
        {withExponent(0x7F7), withExponent(0x7F7)},
        {withExponent(0x7FE), withExponent(0x7FE)},
        {-std::numeric_limits<double>::max(), -std::numeric_limits<double>::max()},
        {std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::denorm_min()},
        {std::numeric_limits<double>::infinity(), 0},
        {-std::numeric_limits<double>::infinity(), 0},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {withExponent(0x7FF), 0}, // a signalling NaN
    };
    for (const auto& c : cases) EXPECT_EQ(std::bit_cast<uint64_t>(FixDouble(c.in)), std::bit_cast<uint64_t>(c.out)) << c.in;
}

// The numbers a file holds come into the cells bit for bit, opened or
// merged as values: the sign of a zero, subnormals and the largest doubles,
// in NUMBER records and as formula values.
TEST_F(ReaderTest, StoredNumbersKeepTheirBits) {
    using L = std::numeric_limits<double>;
    const double values[] = {-0.0, 0.0, L::denorm_min(), -L::denorm_min(), L::min() / 3, L::max(), -L::max(), -L::min()};
    StreamBuilder s;
    s.Bof();
    for (int row = 0; row < int(std::size(values)); ++row)
        s.Record(0x0E, Cat({CellHead(0x02, 0, row), Double(values[row])}))
            .Record(0x10, FormulaCell(1, row, values[row], {OpInteger, 0, 0, OpEnd}));
    s.Eof();
    for (const int32_t flags : {0, ReadMerge | ReadValuesOnly}) {
        NewDoc("BITS" + std::to_string(flags) + ".WKS");
        ReadWorksheetBytes(s.bytes.data(), s.bytes.size(), flags, TRangeRec{0, 0, 0, 0}, "");
        ASSERT_TRUE(host.boxes.empty()) << host.boxes.front();
        for (int row = 0; row < int(std::size(values)); ++row) {
            const uint64_t bits = std::bit_cast<uint64_t>(values[row]);
            EXPECT_EQ(std::bit_cast<uint64_t>(Number(row, 0)), bits) << flags << " " << values[row];
            EXPECT_EQ(std::bit_cast<uint64_t>(Number(row, 1)), bits) << flags << " " << values[row];
        }
    }
}

TEST_F(ReaderTest, CellKindsAsLoaded) {
    StreamBuilder s;
    s.Bof()
        .Record(0x0C, CellHead(0x81, 0, 0))
        .Record(0x0D, IntegerCell(1, 0, -7))
        .Record(0x0E, Cat({CellHead(0x02, 2, 0), Double(2.25)}))
        .Record(0x10, FormulaCell(3, 0, 4, {OpInteger, 4, 0, OpEnd}))
        .Record(0x10, FormulaCell(4, 0, 0, {OpString, 'a', 0, OpEnd}))
        .Record(0x33, Cat({CellHead(0xFF, 4, 0), Text0("text")}))
        .Record(0x10, Cat({CellHead(0xFF, 5, 0), Bytes{0, 0, 0, 0, 0, 0, 0xF0, 0x7F}, U16(4), {OpInteger, 1, 0, OpEnd}}))
        // Another writer's NUL after END is dropped.
        .Record(0x10, FormulaCell(6, 0, 9, {OpInteger, 9, 0, OpEnd, 0}))
        .Record(0x33, Cat({CellHead(0xFF, 7, 0), Text0("orphan")}))
        .Eof();
    ASSERT_TRUE(Load(s.bytes).empty());
    EXPECT_EQ(Kind(0, 0), KindBlank);
    EXPECT_EQ(Cell(FindCell(0, 0))->format, 0x81);
    EXPECT_EQ(Kind(0, 1), KindInteger);
    EXPECT_EQ(Number(0, 1), -7);
    EXPECT_EQ(Kind(0, 2), KindReal);
    EXPECT_EQ(Number(0, 2), 2.25);
    // Resolved after loading: the file-form bit is gone.
    EXPECT_EQ(Kind(0, 3), KindFormulaNumber);
    EXPECT_EQ(Number(0, 3), 4);
    EXPECT_EQ(Kind(0, 4), KindFormulaText);
    std::string s4;
    CellStringValue(FindCell(0, 4), s4);
    EXPECT_EQ(s4, "text");
    // An error result: file bits F0 7F.
    EXPECT_EQ(Kind(0, 5), KindFormulaNumber | KindErrorBit);
    const uint8_t* code = FormulaCodeBytes(FindCell(0, 6));
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code[0], 5);
    EXPECT_EQ(code[5], OpEnd);
    EXPECT_EQ(Label(0, 7), "^<ERROR>");
}

TEST_F(ReaderTest, ReplacedCellsGiveBackWhatTheyHeld) {
    // A text formula, its result twice, then a label over it: only the label stays.
    StreamBuilder s;
    s.Bof()
        .Record(0x10, FormulaCell(0, 0, 0, {OpString, 'a', 0, OpEnd}))
        .Record(0x33, Cat({CellHead(0xFF, 0, 0), Text0("first")}))
        .Record(0x33, Cat({CellHead(0xFF, 0, 0), Text0("second")}))
        .Record(0x0F, Cat({CellHead(0xFF, 0, 0), Text0("'label")}))
        .Eof();
    StreamBuilder plain;
    plain.Bof().Record(0x0F, Cat({CellHead(0xFF, 0, 0), Text0("'label")})).Eof();
    const int d1 = OpenBytes(s.bytes);
    const int d2 = OpenBytes(plain.bytes);
    EXPECT_EQ(Label(0, 0), "'label");
    EXPECT_EQ(PoolKeyBytes(SheetDocs[size_t(d1)].poolKey), PoolKeyBytes(SheetDocs[size_t(d2)].poolKey));
}

TEST_F(ReaderTest, FormulaReferencesComeBackAsRegisteredCells) {
    // D1: +A1*2 in file form (A1 three columns left).
    StreamBuilder s;
    s.Bof()
        .Record(0x0D, IntegerCell(0, 0, 5))
        .Record(0x10, FormulaCell(3, 0, 10, {OpCellRef, 0xFD, 0xBF, 0x00, 0x80, OpInteger, 2, 0, OpMultiply, OpEnd}))
        .Eof();
    Load(s.bytes);
    const PoolRef a1 = FindCell(0, 0), d1 = FindCell(0, 3);
    ASSERT_NE(Cell(a1)->dependents, 0u);
    EXPECT_EQ(PoolAs<TDependent>(Cell(a1)->dependents)->formula, d1);
    EXPECT_EQ(RefPointer(CodeRef(FormulaCodeBytes(d1), 3)), a1);
    PutCellText("6", 0, 0);
    EXPECT_EQ(Number(0, 3), 12);
}

TEST_F(ReaderTest, BadFormulasAreDroppedWithOneMessage) {
    const Bytes bad[] = {
        {OpEnd},                                  // first token END
        {OpString, 'a', 'b', OpEnd},              // string without its 0 byte
        {OpAdd, OpEnd},                           // operator without operands
        {OpInteger, 1, 0, OpInteger, 2, 0, OpEnd}, // two values left
        {OpInteger, 1, 0, OpEnd, OpInteger, 1, 0, OpEnd}, // END inside
        {OpNumber, 1, 2, 3, OpEnd},               // operand cut short
        {OpExternal, 0, 0, 0, 0, 0, 0, 0, 0, 'F', OpEnd}, // name without its 0 byte
        {ListOpcode(), 200, OpEnd},               // list count beyond the stack
    };
    StreamBuilder s;
    s.Bof();
    int col = 0;
    for (const Bytes& code : bad) s.Record(0x10, FormulaCell(col++, 0, 1, code));
    // The size word claims more code than the record holds.
    s.Record(0x10, Cat({CellHead(0xFF, col++, 0), Double(1), U16(20), {OpInteger, 1, 0, OpEnd}}));
    s.Record(0x0D, IntegerCell(0, 1, 3)).Eof();
    const auto boxes = Load(s.bytes);
    EXPECT_EQ(boxes, std::vector<std::string>{"Error:Invalid Formula was deleted!"});
    for (int c = 0; c < col; ++c) EXPECT_EQ(FindCell(0, c), 0u) << c;
    EXPECT_EQ(Number(1, 0), 3); // reading went on
}

// A user function's call takes the arguments of the file's function its
// index names, none when the file names none: such a call loads as @NOFUN.
// File > Open and File > Merge at A1 keep or refuse each formula alike.
TEST_F(ReaderTest, OpenAndMergeTakeOrRefuseACallAlike) {
    Bytes tax(UserFuncRecSize, 0);
    tax[0] = 3;
    std::memcpy(tax.data() + 1, "TAX", 3);
    tax[offsetof(TUserFunc, formula)] = 9;
    std::memcpy(tax.data() + offsetof(TUserFunc, formula) + 1, "@A(1)*0.2", 9);
    tax[offsetof(TUserFunc, argCount)] = 1;
    const Bytes number0 = Cat({{OpNumber}, Double(0)});
    const struct Case {
        const char* what;
        Bytes code;
        bool withTax;    // the file's function 1 is TAX of one argument
        const char* text; // nullptr: refused
    } cases[] = {
        {"a call of no function", {OpUserFunc, 0, OpEnd}, false, "@NOFUN"},
        {"a call of no function, then a number: two values", Cat({{OpUserFunc, 0}, number0, {OpEnd}}), false, nullptr},
        {"a call of a function the file lacks", {OpUserFunc, 7, OpEnd}, true, "@NOFUN"},
        {"an argument to a call of no function", {OpInteger, 1, 0, OpUserFunc, 3, OpEnd}, false, nullptr},
        {"a call with its argument", {OpInteger, 5, 0, OpUserFunc, 1, OpEnd}, true, "@TAX(5)"},
        {"a call without its argument", {OpUserFunc, 1, OpEnd}, true, nullptr},
        {"a call and a value more", {OpInteger, 1, 0, OpInteger, 2, 0, OpUserFunc, 1, OpEnd}, true, nullptr},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        StreamBuilder s;
        s.Bof().Record(0x10, FormulaCell(1, 0, 0, c.code)).Record(0x0D, IntegerCell(0, 1, 4));
        if (c.withTax)
            s.TailStart().Record(105, tax).End();
        else
            s.Eof();
        const std::string file = Path("CALL" + std::to_string(i) + ".WKS");
        WriteBytes(file, s.bytes);
        for (const int32_t flags : {0, ReadMerge}) {
            SCOPED_TRACE(std::string(c.what) + (flags ? ", merged" : ", opened"));
            const std::vector<std::string> boxes = ReadInto(file, flags);
            EXPECT_EQ(Number(1, 0), 4); // reading went on
            const uint8_t* code = FormulaCodeBytes(FindCell(0, 1));
            if (!c.text) {
                EXPECT_EQ(code, nullptr);
                EXPECT_EQ(boxes, std::vector<std::string>{"Error:Invalid Formula was deleted!"});
                continue;
            }
            EXPECT_NE(code, nullptr);
            if (!code) continue;
            std::string text;
            FormulaText(code, text);
            EXPECT_EQ(text, c.text);
            EXPECT_TRUE(boxes.empty());
            // A call of no function is ERR; TAX gives a fifth.
            RecalcWorksheet();
            if (text == "@NOFUN")
                EXPECT_TRUE(KindHasError(Kind(0, 1)));
            else
                EXPECT_EQ(Number(0, 1), 1);
        }
    }
}

TEST_F(ReaderTest, RecordsOfTheWrongLengthAreSkippedOrCut) {
    StreamBuilder s;
    s.Bof()
        .Record(0x02, {})                                   // CALCMODE without its byte: skipped
        .Record(0x24, {0xFF, 1, 2, 3})                      // PROTEC, extra bytes skipped
        .Record(0x0D, CellHead(0xFF, 0, 0))                 // INTEGER without its value
        .Record(0x0E, Cat({CellHead(0xFF, 1, 0), Double(2), {9, 9}})) // NUMBER with two extra bytes
        .Record(0x0F, Cat({CellHead(0xFF, 2, 0), Text0("'" + std::string(241, 'x'))})) // LABEL of 248: skipped
        .Record(0x0B, {'S', 'H', 'O', 'R', 'T', 0, 0})        // NAME shorter than its range
        .Record(0x0B, Cat({Bytes(40, 'N')}))                // NAME of 40 bytes
        .Record(0x07, Cat({Bytes(31, 0), Bytes(20, 7)}))    // WINDOW1 of 51 bytes
        .Record(0x2D, Bytes(100, 0))                        // GRAPH too short
        .Record(0x99, Bytes(3000, 0xEE))                    // unknown
        .Record(0x0D, IntegerCell(3, 0, 4))
        .Eof();
    ASSERT_TRUE(Load(s.bytes).empty());
    EXPECT_EQ(ActiveSettings.manualRecalc, 0);
    EXPECT_EQ(ActiveSettings.protection, 1);
    EXPECT_EQ(FindCell(0, 0), 0u);
    EXPECT_EQ(Number(0, 1), 2);
    EXPECT_EQ(FindCell(0, 2), 0u);
    EXPECT_EQ(RangeNameCount, 0);
    EXPECT_EQ(Number(0, 3), 4);
}

TEST_F(ReaderTest, TruncatedFileOpensWhatItHoldsAndSaysSo) {
    StreamBuilder s;
    s.Bof().Record(0x0D, IntegerCell(0, 0, 1)).Record(0x0D, IntegerCell(0, 1, 2)).Record(0x0D, IntegerCell(0, 2, 3)).Eof();
    const Bytes whole = s.bytes;
    // Cut inside the third cell, and cut right after it (no EOF).
    for (size_t keep : {whole.size() - 7, whole.size() - 4}) {
        const Bytes cut(whole.begin(), whole.begin() + long(keep));
        const int d = NewDoc(Path("CUT" + std::to_string(keep) + ".WKS"));
        host.boxes.clear();
        ReadWorksheetBytes(cut.data(), cut.size(), 0, TRangeRec{0, 0, 0, 0}, "");
        EXPECT_EQ(host.boxes, std::vector<std::string>{"Error:File may be truncated"}) << keep;
        EXPECT_EQ(Number(0, 0), 1);
        EXPECT_EQ(Number(1, 0), 2);
        // The window must not pass for the file: a plain Save would overwrite it.
        EXPECT_TRUE(SheetDocs[size_t(d)].fileName.empty());
    }
}

// A file that ends inside a record says so, opened or merged, wherever the
// cut falls: in the cells or in the tail after them. What was read stays.
TEST_F(ReaderTest, FileCutInARecordSaysSoOpenedOrMerged) {
    StreamBuilder inCells;
    inCells.Bof().Record(0x0D, IntegerCell(0, 0, 1)).Record(0x0D, IntegerCell(0, 1, 2)).Raw({0x0D, 0, 7, 0, 0xFF, 0});
    // Another writer's FORMULA of ten bytes (skipped), the EOF, and a tail
    // record that runs past the end: 38 bytes.
    StreamBuilder inTail;
    inTail.Bof().Record(0x10, Bytes(10, 0)).TailStart().Raw({0x73, 0, 40, 0}).Raw(Bytes(8, 0));
    ASSERT_EQ(inTail.bytes.size(), 38u);
    // +A1 in B1: its reference is resolved all the same.
    StreamBuilder tailWithCells;
    tailWithCells.Bof()
        .Record(0x0D, IntegerCell(0, 0, 1))
        .Record(0x10, FormulaCell(1, 0, 1, {OpCellRef, 0xFF, 0xBF, 0x00, 0x80, OpEnd}))
        .Record(0x0D, IntegerCell(0, 1, 2))
        .TailStart()
        .Raw({0x73, 0, 40, 0});
    const struct {
        const char* what;
        const Bytes& bytes;
    } cuts[] = {{"in the cells", inCells.bytes}, {"in the tail", inTail.bytes}, {"in the tail after cells", tailWithCells.bytes}};
    int files = 0;
    for (const auto& [what, bytes] : cuts) {
        const std::string file = Path("CUT" + std::to_string(files++) + ".WKS");
        WriteBytes(file, bytes);
        for (const int32_t flags : {0, ReadMerge}) {
            SCOPED_TRACE(std::string(what) + (flags ? ", merged" : ", opened"));
            EXPECT_EQ(ReadInto(file, flags), std::vector<std::string>{"Error:File may be truncated"});
            if (bytes == inTail.bytes) continue;
            EXPECT_EQ(Number(0, 0), 1);
            EXPECT_EQ(Number(1, 0), 2);
            if (bytes == tailWithCells.bytes) {
                PutCellText("5", 0, 0);
                EXPECT_EQ(Number(0, 1), 5);
            }
        }
    }
}

TEST_F(ReaderTest, FullPoolEndsTheReadAndSaysTheFileMayBeTruncated) {
    StreamBuilder s;
    s.Bof();
    for (int r = 0; r < 8000; ++r) s.Record(0x0F, Cat({CellHead(0xFF, 0, r), Text0("'" + std::string(30, 'p'))}));
    s.Eof();
    FreeAllSheetDocs();
    InitPool(40 * PoolBlockSize);
    const int d = OpenBytes(s.bytes);
    EXPECT_EQ(host.boxes, std::vector<std::string>{"Error:Out of Memory/File may be truncated"});
    EXPECT_TRUE(SheetDocs[size_t(d)].fileName.empty());
    EXPECT_EQ(Label(0, 0), "'" + std::string(30, 'p'));
    EXPECT_EQ(FindCell(7999, 0), 0u);
}

// An open reads the cells that follow one another along a row together; a
// merge reads each record alone. In the same pool both give the same cells
// in the same chunks, with the same figures and messages: over the whole
// sheet, and in pools that run out anywhere in it (inside a run, at a
// label's text or a formula's code, across the file's read blocks). The
// file holds labels of every length, formulas (one the check refuses), a
// row whose cells come out of column order and a cell read twice.
TEST_F(ReaderTest, CellsReadTogetherTakeTheChunksOfCellsReadAlone) {
    StreamBuilder s;
    s.Bof();
    std::mt19937 rng(7);
    const uint8_t times2[] = {OpCellRef, 0xFF, 0xBF, 0x00, 0x80, OpInteger, 2, 0, OpMultiply, OpEnd};
    for (int row = 0; row < 700; ++row) {
        std::vector<int> cols(12);
        std::iota(cols.begin(), cols.end(), 0);
        if (row % 50 == 7) std::shuffle(cols.begin(), cols.end(), rng);
        if (row % 50 == 8) cols.push_back(3);
        for (const int col : cols) {
            switch ((row + col) % 6) {
            case 0: s.Record(0x0D, IntegerCell(col, row, int16_t(row - col))); break;
            case 1: s.Record(0x0E, Cat({CellHead(0x02, col, row), Double(row + col / 8.0)})); break;
            case 2: s.Record(0x0F, Cat({CellHead(0xFF, col, row), Text0("'" + std::string(size_t(rng() % 240), 'x'))})); break;
            case 3: s.Record(0x0F, Cat({CellHead(0xFF, col, row), Text0(rng() % 4 ? "\"" : "")})); break;
            case 4: s.Record(0x10, FormulaCell(col, row, row, Bytes(std::begin(times2), std::end(times2)))); break;
            default:
                if (row % 100 == 11)
                    s.Record(0x10, FormulaCell(col, row, 0, {OpAdd, OpEnd})); // refused by the check
                else
                    s.Record(0x10, FormulaCell(col, row, row, {OpInteger, uint8_t(col), 0, OpEnd}));
            }
        }
    }
    s.Eof();
    WriteBytes(Path("RUNS.WKS"), s.bytes);

    struct TRead {
        std::vector<std::tuple<int, int, PoolRef, double, std::string>> cells;
        uint32_t used = 0, freeCounter = 0, refusals = 0;
        int lastRow = 0, lastCol = 0;
        std::vector<std::string> boxes;
    };
    auto read = [&](int32_t flags, uint64_t poolBytes) {
        FreeAllSheetDocs();
        InitPool(poolBytes);
        NewDoc("RUNS" + std::to_string(flags) + ".WKS");
        host.boxes.clear();
        const uint32_t refusals = PoolRefusalCount();
        ReadWorksheetFile(Path("RUNS.WKS"), flags, TRangeRec{0, 0, 0, 0}, "");
        TRead r;
        for (int row = 0; row < MaxRows; ++row)
            for (PoolRef p = RowHead(row); p; p = Cell(p)->next)
                r.cells.emplace_back(row, Cell(p)->column, p, CellNumber(p), HeapString(Cell(p)->text));
        r.used = PoolUsedBytes();
        r.freeCounter = PoolFreeCounter();
        r.refusals = PoolRefusalCount() - refusals;
        r.lastRow = LastRow;
        r.lastCol = LastCol;
        r.boxes = host.boxes;
        return r;
    };
    const uint64_t whole = uint64_t(PoolMaxCapacity) * PoolBlockSize;
    const TRead all = read(0, whole);
    ASSERT_EQ(all.refusals, 0u);
    const int blocks = int(all.used / PoolBlockSize) + 1;
    // refused: the pool refused a request; cut: some cell of the file is missing.
    const struct Case { uint64_t poolBytes; bool refused, cut; } cases[] = {
        {whole, false, false},
        {uint64_t(blocks + 2) * PoolBlockSize, false, false},
        {uint64_t(blocks - 1) * PoolBlockSize, true, false}, // the formulas' registration
        {uint64_t(blocks * 2 / 3) * PoolBlockSize, true, true},
        {uint64_t(blocks / 3) * PoolBlockSize + 5000, true, true},
        {uint64_t(7) * PoolBlockSize, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("pool of " + std::to_string(c.poolBytes) + " bytes");
        const TRead open = read(0, c.poolBytes);
        const TRead merge = read(ReadMerge | ReadUnresolved, c.poolBytes);
        EXPECT_EQ(open.cells, merge.cells);
        EXPECT_EQ(open.used, merge.used);
        EXPECT_EQ(open.freeCounter, merge.freeCounter);
        EXPECT_EQ(open.refusals, merge.refusals);
        EXPECT_EQ(open.lastRow, merge.lastRow);
        EXPECT_EQ(open.lastCol, merge.lastCol);
        EXPECT_EQ(open.boxes, merge.boxes);
        EXPECT_EQ(open.refusals > 0, c.refused);
        EXPECT_EQ(open.cells.size() < all.cells.size(), c.cut);
        const std::vector<std::string> refusedBoxes{"Error:Invalid Formula was deleted!",
                                                    "Error:Out of Memory/File may be truncated"};
        if (c.refused)
            EXPECT_EQ(open.boxes, refusedBoxes);
        else
            EXPECT_EQ(open.cells, all.cells);
    }
}

TEST_F(ReaderTest, RangeThatWouldFillThePoolStaysUnregisteredAndSaysSo) {
    // @SUM(A1..IV8192): two million cells, more than the pool holds.
    const uint8_t sum = uint8_t(LookupFunction("SUM"));
    StreamBuilder s;
    s.Bof()
        .Record(0x10, FormulaCell(0, 100, 0, Cat({{OpRange}, U16(255), U16(8191), U16(0), U16(0), {sum, 1, OpEnd}})))
        .Record(0x0D, IntegerCell(1, 100, 2))
        .Eof();
    EXPECT_EQ(Load(s.bytes), std::vector<std::string>{"Error:Out of Memory/File may be truncated"});
    const uint8_t* code = FormulaCodeBytes(FindCell(100, 0));
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(RefPointer(CodeRef(code, 3)), FindCell(8191, 255)); // the corners are cells
    EXPECT_EQ(FindCell(4000, 7), 0u);                              // the rest is not
    EXPECT_EQ(Number(100, 1), 2);
}

// A file of $A$1 and many formulas that read it; each formula cell takes 48
// bytes while reading and a dependents node of 12 when it is registered.
Bytes FormulasOnA1(int formulas) {
    StreamBuilder s;
    s.Bof().Record(0x0D, IntegerCell(0, 0, 4));
    const Bytes code = Cat({{OpCellRef}, U16(0), U16(0), {OpEnd}});
    for (int i = 0; i < formulas; ++i) s.Record(0x10, FormulaCell(1 + i / 8000, i % 8000, 4, code));
    s.Eof();
    return s.bytes;
}

// Loaded formulas join a list as entered ones do, at its head, in the order
// the reader meets them: row by row, columns ascending.
TEST_F(ReaderTest, LoadedFormulasStandInTheListsInReadingOrder) {
    const Bytes code = Cat({{OpCellRef}, U16(0), U16(0), {OpEnd}});
    StreamBuilder s;
    s.Bof().Record(0x0D, IntegerCell(0, 0, 4));
    for (auto [col, row] : {std::pair{1, 0}, {2, 1}, {0, 1}, {1, 2}}) s.Record(0x10, FormulaCell(col, row, 4, code));
    s.Eof();
    ASSERT_TRUE(Load(s.bytes).empty());
    std::vector<PoolRef> list;
    for (PoolRef d = Cell(FindCell(0, 0))->dependents; d; d = PoolAs<TDependent>(d)->next)
        list.push_back(PoolAs<TDependent>(d)->formula);
    EXPECT_EQ(list, (std::vector<PoolRef>{FindCell(2, 1), FindCell(1, 2), FindCell(1, 0), FindCell(0, 1)}));
}

TEST_F(ReaderTest, FormulasThePoolCannotRegisterSayTheFileMayBeTruncated) {
    const Bytes fits = FormulasOnA1(12000), tooMany = FormulasOnA1(15000);
    FreeAllSheetDocs();
    InitPool(100 * PoolBlockSize);
    int d = OpenBytes(fits);
    EXPECT_TRUE(host.boxes.empty());
    EXPECT_FALSE(SheetDocs[size_t(d)].fileName.empty());
    SheetDocs[size_t(d)].windows = 0;
    ReleaseSheetDoc(SheetDocs[size_t(d)].poolKey);

    // Every cell is read, but not every formula finds room for its node.
    d = OpenBytes(tooMany);
    EXPECT_EQ(host.boxes, std::vector<std::string>{"Error:Out of Memory/File may be truncated"});
    EXPECT_TRUE(SheetDocs[size_t(d)].fileName.empty()); // Save cannot overwrite the file
    EXPECT_NE(FindCell(6999, 2), 0u);
}

// The formulas left unregistered still follow A1: after the open, every
// change recalculates the whole sheet, and says so once.
TEST_F(ReaderTest, EditAfterAnOpenThePoolCouldNotRegisterReachesEveryFormula) {
    const Bytes tooMany = FormulasOnA1(15000);
    FreeAllSheetDocs();
    InitPool(100 * PoolBlockSize);
    OpenBytes(tooMany);
    ASSERT_EQ(host.boxes, std::vector<std::string>{"Error:Out of Memory/File may be truncated"});
    for (const char* x : {"9", "12"}) {
        PutCellText(x, 0, 0);
        int stale = 0;
        for (int i = 0; i < 15000; ++i) stale += Number(i % 8000, 1 + i / 8000) != std::stod(x);
        EXPECT_EQ(stale, 0) << x;
    }
    EXPECT_EQ(host.boxes, (std::vector<std::string>{"Error:Out of Memory/File may be truncated",
                                                    "Error:Out of Memory/Every change recalculates the whole sheet"}));
}

// Chains down columns: row 1 holds the heads (1), each cell below reads the
// one above and adds 1.
Bytes Chains(int columns, int rows) {
    const Bytes code = Cat({{OpCellRef}, U16(0x8000), U16(0xBFFF), {OpInteger}, U16(1), {OpAdd, OpEnd}});
    StreamBuilder s;
    s.Bof();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            s.Record(r ? 0x10 : 0x0D, r ? FormulaCell(c, r, r + 1, code) : IntegerCell(c, 0, 1));
    s.Eof();
    return s.bytes;
}

// Chains opened with a pool too small to register them all: from the first
// formula the pool refused on, each must still come after the one it reads
// when the heads change, in one whole recalculation.
TEST_F(ReaderTest, ChainsThePoolCouldNotRegisterAreRightAfterTheHeadsChange) {
    struct Case {
        int columns, rows, blocks;
    };
    for (const Case c : {Case{1, 3000, 22}, Case{256, 30, 55}}) {
        const Bytes file = Chains(c.columns, c.rows);
        FreeAllSheetDocs();
        ClosePool();
        InitPool(c.blocks * PoolBlockSize);
        host.boxes.clear();
        OpenBytes(file);
        ASSERT_EQ(host.boxes, std::vector<std::string>{"Error:Out of Memory/File may be truncated"}) << c.columns;
        ASSERT_TRUE(DependentsIncomplete()) << c.columns;
        ASSERT_NE(FindCell(c.rows - 1, c.columns - 1), 0u) << c.columns;
        for (int col = 0; col < c.columns; ++col) PutCellText("5", 0, col);
        int wrong = 0;
        for (int r = 1; r < c.rows; ++r)
            for (int col = 0; col < c.columns; ++col) wrong += Number(r, col) != 5 + r;
        EXPECT_EQ(wrong, 0) << c.columns;
    }
}

// A range over cells the file holds already costs no new cell: registering
// it fits where a new cell for each would not.
TEST_F(ReaderTest, RangeOverLoadedCellsIsRegisteredWhenItsNodesFit) {
    const uint8_t sum = uint8_t(LookupFunction("SUM"));
    StreamBuilder s;
    s.Bof();
    for (int r = 0; r < 6000; ++r)
        for (int c = 0; c < 4; ++c) s.Record(0x0D, IntegerCell(c, r, 1));
    // @SUM($A$1..$D$6000) in F1.
    s.Record(0x10, FormulaCell(5, 0, 24000, Cat({{OpRange}, U16(3), U16(5999), U16(0), U16(0), {sum, 1, OpEnd}})));
    s.Eof();
    FreeAllSheetDocs();
    InitPool(200 * PoolBlockSize);
    EXPECT_TRUE(Load(s.bytes).empty());
    PutCellText("10", 5999, 3);
    EXPECT_EQ(Number(0, 5), 24009);
}

// Every cell a loaded formula's range holds exists afterwards, blank where
// the file has none, and changes there reach the formula.
TEST_F(ReaderTest, LoadedRangesMakeTheCellsTheFileLacks) {
    const uint8_t sum = uint8_t(LookupFunction("SUM"));
    auto sumCode = [&](int rows) { return Cat({{OpRange}, U16(0), U16(uint16_t(rows - 1)), U16(0), U16(0), {sum, 1, OpEnd}}); };
    StreamBuilder s;
    // A1 and A5 only; @SUM($A$1..$A$5) in B1, @SUM($A$1..$A$3) in B2, @SUM($A$1..$A$7) in B3.
    s.Bof()
        .Record(0x0D, IntegerCell(0, 0, 1))
        .Record(0x0D, IntegerCell(0, 4, 5))
        .Record(0x10, FormulaCell(1, 0, 6, sumCode(5)))
        .Record(0x10, FormulaCell(1, 1, 1, sumCode(3)))
        .Record(0x10, FormulaCell(1, 2, 6, sumCode(7)))
        .Eof();
    ASSERT_TRUE(Load(s.bytes).empty());
    for (int r = 1; r <= 6; ++r) {
        ASSERT_NE(FindCell(r, 0), 0u) << r;
        EXPECT_EQ(CellKindOf(FindCell(r, 0)), r == 4 ? KindInteger : KindBlank) << r;
    }
    PutCellText("10", 2, 0);
    PutCellText("100", 5, 0);
    EXPECT_EQ(Number(0, 1), 16);
    EXPECT_EQ(Number(1, 1), 11);
    EXPECT_EQ(Number(2, 1), 116);
}

// Enough short ranges that loading goes over to its map of the cells
// part-way: the ranges read after that still make the cells the file lacks,
// and edits there reach their formulas.
TEST_F(ReaderTest, ManyShortRangesMakeTheCellsTheFileLacks) {
    const uint8_t sum = uint8_t(LookupFunction("SUM"));
    // @SUM over columns D..K of the formula's own row, relative.
    auto sumCode = [&](int fromCol) {
        const auto rel = [](int offset) { return U16(uint16_t(0x8000 | (offset & 0x3FFF))); };
        return Cat({{OpRange}, rel(10 - fromCol), rel(0), rel(3 - fromCol), rel(0), {sum, 1, OpEnd}});
    };
    StreamBuilder s;
    s.Bof();
    // D and K only in each row; the sums in B and C (16 cells a row walked).
    for (int r = 0; r < MaxRows; ++r)
        s.Record(0x0D, IntegerCell(3, r, 1))
            .Record(0x0D, IntegerCell(10, r, 2))
            .Record(0x10, FormulaCell(1, r, 3, sumCode(1)))
            .Record(0x10, FormulaCell(2, r, 3, sumCode(2)));
    s.Eof();
    ASSERT_TRUE(Load(s.bytes).empty());
    int cells = 0;
    for (int r = 0; r < MaxRows; ++r) {
        for (int c = 4; c <= 9; ++c) ASSERT_EQ(CellKindOf(FindCell(r, c)), KindBlank) << r << " " << c;
        for (PoolRef p = RowHead(r); p; p = Cell(p)->next) ++cells;
    }
    EXPECT_EQ(cells, MaxRows * 10);
    for (const int r : {0, 100, 5000, MaxRows - 1}) {
        PutCellText("5", r, 6);
        EXPECT_EQ(Number(r, 1), 8) << r;
        EXPECT_EQ(Number(r, 2), 8) << r;
    }
}

TEST_F(ReaderTest, CellOutsideTheSheetStopsReading) {
    StreamBuilder s;
    s.Bof().Record(0x0D, IntegerCell(0, 0, 1)).Record(0x0D, IntegerCell(0, 9000, 2)).Record(0x0D, IntegerCell(0, 2, 3)).Eof();
    EXPECT_EQ(Load(s.bytes), std::vector<std::string>{"Error:Out of Range"});
    EXPECT_EQ(Number(0, 0), 1);
    EXPECT_EQ(FindCell(2, 0), 0u);
}

TEST_F(ReaderTest, NamesAndTheHiddenDefaultsEntry) {
    StreamBuilder s;
    s.Bof()
        .Record(0x0B, NameRec(std::string("G!") + char(14) + char(5) + "P" + char(1), Range(0, 0, 0, 0)))
        .Record(0x0B, NameRec("ZETA", Range(1, 1, 2, 2)))
        .Record(0x0B, NameRec("alpha", Range(0, 0, 0, 4)))
        .Record(0x0B, NameRec("ZETA", Range(7, 7, 7, 7)))       // already there: keeps its range
        .Record(0x0B, NameRec("OFFSHEET", Range(300, 0, 2, 2)))  // a corner off the sheet
        .Record(0x47, Cat({NameRec("THIRTEENCHARS", Range(3, 3, 3, 3)), {0}}))
        .Eof();
    Load(s.bytes);
    EXPECT_EQ(WksDefaultWidth, 14);
    EXPECT_EQ(ActiveSettings.hideZeros, 1);
    EXPECT_EQ(ActiveSettings.colourNegative, 1);
    ASSERT_EQ(RangeNameCount, 4);
    std::vector<std::string> names;
    for (int i = 1; i <= RangeNameCount; ++i) names.push_back(PoolAs<TRangeName>(RangeNames[i])->name.str());
    EXPECT_EQ(names, (std::vector<std::string>{"ALPHA", "OFFSHEET", "THIRTEENCHAR", "ZETA"}));
    EXPECT_EQ(PoolAs<TRangeName>(RangeNames[4])->range, (TRangeRec{1, 1, 2, 2}));
    EXPECT_EQ(PoolAs<TRangeName>(RangeNames[2])->range, TRangeRec{});
}

TEST_F(ReaderTest, SettingsRecordsReachTheSheet) {
    StreamBuilder s;
    s.Bof()
        .Record(0x02, {0})
        .Record(0x04, {7})
        .Record(0x05, {0xFF})
        .Record(0x07, Cat({U16(3), U16(40), {0x02, 0}, U16(12), U16(7), U16(20), U16(1), U16(30), Bytes(8, 0), U16(4),
                           U16(4), U16(72), {0}}))
        .Record(0x18, Cat({{2}, Range(0, 0, 3, 3), Range(4, 4, 4, 4), Range(0xFFFF, 0, 0, 0)}))
        .Record(0x1A, Range(0, 0, 5, 50))
        .Record(0x25, Text0("foot"))
        .Record(0x28, Cat({U16(8), U16(72), U16(66), U16(6), U16(3)}))
        .Record(0x29, {'^'})
        .Record(0x29, {'A'}) // not a prefix: ignored
        .Record(0x31, {2})
        .Eof();
    Load(s.bytes);
    EXPECT_EQ(ActiveSettings.manualRecalc, 1);
    EXPECT_EQ(WksSplitMode, 0xFF);
    EXPECT_TRUE(WksSyncFlag);
    EXPECT_EQ(CursorCol, 3);
    EXPECT_EQ(CursorRow, 40);
    EXPECT_EQ(ActiveSettings.defaultFormat, 0x02);
    EXPECT_EQ(LayoutDefaults[0].body[6], 12);
    EXPECT_EQ(LayoutDefaults[1].body[6], 9); // the second pane's copy is reset
    EXPECT_EQ(WksTableType, 2);
    EXPECT_EQ(ActiveSettings.ranges[RngTableOutput], (TRangeRec{0, 0, 3, 3}));
    EXPECT_EQ(ActiveSettings.ranges[RngTableInput2], TRangeRec{});
    EXPECT_EQ(ActiveSettings.ranges[RngPrint], (TRangeRec{0, 0, 5, 50}));
    EXPECT_EQ(ActiveSettings.footer.str(), "foot");
    EXPECT_EQ(PrintState.WksMargins[1], 72);
    EXPECT_DOUBLE_EQ(double(ActiveSettings.margins[1]), 0.85); // 8 x 0.0125 x 8.5
    EXPECT_DOUBLE_EQ(double(ActiveSettings.margins[2]), 0.85); // 8.5 - 72 x 0.10625
    EXPECT_DOUBLE_EQ(double(ActiveSettings.margins[0]), 1.1);
    EXPECT_DOUBLE_EQ(double(ActiveSettings.margins[3]), 0.55);
    EXPECT_EQ(ActiveSettings.labelPrefix, '^');
}

TEST_F(ReaderTest, CalcOrderLengthWrittenHighByteFirst) {
    StreamBuilder s;
    s.Bof().Raw({0x03, 0, 0x00, 0x01, 0xFF}).Record(0x0D, IntegerCell(0, 0, 8)).Eof();
    ASSERT_TRUE(Load(s.bytes).empty());
    EXPECT_EQ(Number(0, 0), 8);
}

TEST_F(ReaderTest, FiftyFirstNamedGraphIsSkipped) {
    StreamBuilder s;
    s.Bof();
    for (int i = 0; i < 51; ++i) {
        Bytes body(437, 0);
        body[117 - 13] = uint8_t(i); // graph type
        s.Record(0x2E, Cat({NameRec("G" + std::to_string(i), {}), body}));
    }
    s.Record(0x0D, IntegerCell(0, 0, 6)).Eof();
    Load(s.bytes);
    EXPECT_EQ(GraphCount, 50);
    TGraphRec g;
    LoadGraphRec(GraphTable[50], g);
    EXPECT_EQ(g.Name.str(), "G49");
    EXPECT_EQ(g.GraphType, 49);
    EXPECT_EQ(g.XStep, 5); // 0 becomes 5
    EXPECT_EQ(Number(0, 0), 6);
}

TEST_F(ReaderTest, ColumnWidthsOfTheWksStreamApplyOnlyWithoutTailWidths) {
    StreamBuilder plain;
    plain.Bof().Record(0x08, Cat({U16(2), {14}})).Eof();
    Load(plain.bytes);
    EXPECT_EQ(CurColSizes()->at(2), 14);

    // 1A 1A after the EOF: no tail, whatever follows.
    StreamBuilder noTail;
    noTail.Bof().Record(0x08, Cat({U16(2), {14}})).Eof().Raw({0x1A, 0x1A}).Record(11, Cat({U16(5), {3}})).End();
    Load(noTail.bytes);
    EXPECT_EQ(CurColSizes()->at(2), 14);
    EXPECT_EQ(CurColSizes()->at(5), DefaultSizeMark);

    StreamBuilder both;
    both.Bof().Record(0x08, Cat({U16(2), {14}})).TailStart().Record(11, Cat({U16(5), {3}})).End();
    Load(both.bytes);
    EXPECT_EQ(CurColSizes()->at(2), DefaultSizeMark);
    EXPECT_EQ(CurColSizes()->at(5), 3);
}

TEST_F(ReaderTest, TailValuesAreCheckedBeforeTheWindowSeesThem) {
    auto winstate = [](uint16_t pages, uint16_t cursorRow, uint16_t fixLast) {
        return Cat({U16(pages), {1, 0, 1, 7}, U16(300), U16(9000), U16(2), U16(cursorRow), U16(100), U16(200), U16(0), U16(0),
                    U16(1), U16(2), U16(0), U16(fixLast), U16(0), U16(0)});
    };
    TSheetButtonRec button{};
    button.caption.len = 200;
    button.macro.set("{Beep}");
    uint8_t buttonBytes[SheetButtonRecSize];
    SheetButtonToBytes(button, buttonBytes);
    Bytes func(UserFuncRecSize, 0);
    func[0] = 200; // name length past its field
    func[270] = 99;
    StreamBuilder s;
    s.Bof().TailStart()
        .Record(120, winstate(3, 60000, 300))
        .Record(80, Bytes(buttonBytes, buttonBytes + SheetButtonRecSize))
        .Record(105, func)
        .Record(118, Cat({U16(0), U16(0), Text0("Zero")})) // height 0: ignored
        .Record(114, Text0(std::string(81, 't')))
        .End();
    Load(s.bytes);
    TWorksheetWindowRecords& w = WindowRecords();
    const TWindowStateRec st = w.WindowState();
    EXPECT_EQ(st.pageCount, 1);
    EXPECT_EQ(int(ActiveSettings.rowsPerPage), 8192);
    EXPECT_EQ(st.activePane, 0);
    EXPECT_EQ(st.synced, 1);
    EXPECT_EQ(st.pane1.leftCol, 255);
    EXPECT_EQ(st.pane1.topRow, 8191);
    EXPECT_EQ(CursorRow, 8191);
    EXPECT_EQ(st.fixColLast, 0); // 300 is past the sheet: no frozen columns
    EXPECT_EQ(w.SheetButtons().at(0).caption.len, 20);
    EXPECT_EQ(w.SheetFont().height, 12);
    EXPECT_EQ(w.TabNames(), std::vector<std::string>{std::string(80, 't')});
    ASSERT_EQ(SheetFuncCount, 1);
    const TUserFunc* f = PoolAs<TUserFunc>(SheetFuncs[0]);
    EXPECT_EQ(f->name.len, 12);
    int32_t args;
    std::memcpy(&args, reinterpret_cast<const uint8_t*>(f) + offsetof(TUserFunc, argCount), 4);
    EXPECT_EQ(args, 10);

    StreamBuilder pages;
    pages.Bof().TailStart().Record(120, winstate(64, 5, 3)).End();
    Load(pages.bytes);
    EXPECT_EQ(WindowRecords().WindowState().pageCount, 64);
    EXPECT_EQ(int(ActiveSettings.rowsPerPage), 128);
    EXPECT_EQ(WindowRecords().WindowState().fixColLast, 3);
}

TEST_F(ReaderTest, TypefacesMapByNameAndAttributesFollowThem) {
    records->SetTypefaces({"Arial", "Courier New", "Times New Roman", "Courier New"});
    StreamBuilder s;
    s.Bof()
        .Record(0x0C, CellHead(0xFF, 0, 0))
        .Record(0x0C, CellHead(0xFF, 1, 0))
        .Record(0x0C, CellHead(0xFF, 2, 0))
        .TailStart()
        .Record(116, Cat({U16(5), Text0("Courier New")}))
        .Record(116, Cat({U16(6), Text0("courier new")})) // case counts
        .Record(8, Cat({U16(0), U16(0), {5, 14, 1, 2}, {1, 2, 3, 4}}))
        .Record(8, Cat({U16(0), U16(1), {6, 0, 0, 0}, {0, 0, 0, 0}}))
        .Record(8, Cat({U16(0), U16(2), {7, 0, 0, 0}, {0, 0, 0, 0}}))  // no TYPEFACE: itself
        .Record(8, Cat({U16(4), U16(4), {5, 0, 0, 0}, {0, 0, 0, 0}}))  // no cell there
        .End();
    Load(s.bytes);
    const TCellRec* c = Cell(FindCell(0, 0));
    EXPECT_EQ(c->typeface, 3); // the last equal entry
    EXPECT_EQ(c->fontSize, 14);
    EXPECT_EQ(c->style, 1);
    EXPECT_EQ(c->border, 2);
    EXPECT_EQ(c->colour, 0x04030201u);
    EXPECT_EQ(Cell(FindCell(0, 1))->typeface, 255);
    EXPECT_EQ(Cell(FindCell(0, 2))->typeface, 7);
    EXPECT_EQ(FindCell(4, 4), 0u);
    }

TEST_F(ReaderTest, TenthRegressionByteIsNotATerm) {
    StreamBuilder s;
    s.Bof().TailStart().Record(103, Cat({Range(0, 0, 0, 0), Range(1, 1, 1, 1), {9, 10, 11, 12, 13, 14, 15, 16, 17, 0xFF}})).End();
    Load(s.bytes);
    EXPECT_EQ(RegressionTerms, (std::array<uint8_t, 9>{1, 2, 3, 4, 5, 6, 7, 0, 1}));
    EXPECT_EQ(ActiveSettings.ranges[RngRegression1], (TRangeRec{1, 1, 1, 1}));
}

// A file is read in blocks: records that cross a block's end, and records
// longer than what is taken of them, read as the same bytes from memory do.
TEST_F(ReaderTest, RecordsAcrossTheFileBlocksReadAsFromMemory) {
    StreamBuilder s;
    s.Bof();
    for (int r = 0; r < 700; ++r) {
        s.Record(0x0F, Cat({CellHead(0xFF, 0, r), Text0("'" + std::string(size_t(r * 37 % 239), char('a' + r % 26)))}));
        // An integer with trailing bytes the reader passes over.
        s.Record(0x0D, Cat({IntegerCell(1, r, int16_t(r)), Bytes(size_t(r % 61), 0xAB)}));
        if (r % 50 == 0) s.Record(0x0B, NameRec("N" + std::to_string(r), Range(0, r, 1, r)));
        if (r % 7 == 0) s.Record(0x10, FormulaCell(2, r, 1.5, {OpCellRef, 0xFF, 0xBF, 0x00, 0x80, OpEnd}));
    }
    s.Eof();
    ASSERT_GT(s.bytes.size(), size_t(1) << 16); // more than a block
    WriteBytes(Path("BLOCKS.WKS"), s.bytes);
    auto contents = [] {
        std::vector<std::string> cells;
        for (int r = 0; r <= LastRow; ++r)
            for (int c = 0; c <= LastCol; ++c) {
                std::string t;
                CellDisplayText(FindCell(r, c), t);
                cells.push_back(std::to_string(CellKindOf(FindCell(r, c))) + ":" + t);
            }
        for (int i = 1; i <= RangeNameCount; ++i) cells.push_back(PoolAs<TRangeName>(RangeNames[i])->name.str());
        return cells;
    };
    host.boxes.clear();
    Open("BLOCKS.WKS");
    EXPECT_TRUE(host.boxes.empty());
    const std::vector<std::string> fromFile = contents();
    OpenBytes(s.bytes);
    EXPECT_EQ(contents(), fromFile);
    EXPECT_EQ(Label(699, 0), "'" + std::string(699 * 37 % 239, char('a' + 699 % 26)));
    EXPECT_EQ(Number(699, 1), 699);
    EXPECT_EQ(RangeNameCount, 14);
}

// The input hands out the bytes of a file as a cursor over them would, for
// takes, reads and skips across the ends of its blocks and past the end of
// the input, from the file as from memory.
TEST_F(ReaderTest, InputAgreesWithACursorOverTheBytes) {
    std::mt19937 rng(11);
    for (const size_t size : {size_t(0), size_t(3), size_t(65535), size_t(65536), size_t(65537), size_t(200001)}) {
        Bytes bytes(size);
        for (uint8_t& b : bytes) b = uint8_t(rng());
        WriteBytes(Path("INPUT.BIN"), bytes);
        for (bool file : {false, true}) {
            SCOPED_TRACE(std::to_string(size) + (file ? " file" : " memory"));
            std::FILE* f = file ? std::fopen(Path("INPUT.BIN").c_str(), "rb") : nullptr;
            ASSERT_TRUE(!file || f);
            TRecordInput in = file ? TRecordInput(f) : TRecordInput(bytes.data(), bytes.size());
            size_t at = 0; // the model's cursor
            for (int step = 0; step < 4000 && !(at == size && step % 100 == 99); ++step) {
                const int what = int(rng() % 4);
                const size_t n = what == 0 ? rng() % 600 : what == 1 ? rng() % 70000 : rng() % 3000;
                const bool fits = size - at >= n;
                if (what == 0) {
                    const uint8_t* p = in.Take(n);
                    if (n > TRecordInput::TakeMax) {
                        ASSERT_EQ(p, nullptr);
                        continue; // nothing consumed
                    }
                    ASSERT_EQ(p != nullptr, fits) << step;
                    if (p) {
                        ASSERT_EQ(Bytes(p, p + n), Bytes(bytes.begin() + ptrdiff_t(at), bytes.begin() + ptrdiff_t(at + n)));
                    }
                } else if (what == 1) {
                    Bytes got(n);
                    ASSERT_EQ(in.Read(got.data(), n), fits) << step;
                    if (fits) {
                        ASSERT_EQ(got, Bytes(bytes.begin() + ptrdiff_t(at), bytes.begin() + ptrdiff_t(at + n)));
                    }
                } else if (what == 2) {
                    ASSERT_EQ(in.Skip(n), fits) << step;
                } else {
                    ASSERT_EQ(in.AtEnd(), at == size) << step;
                    continue;
                }
                at = fits ? at + n : size;
            }
            if (f) std::fclose(f);
        }
    }
}

// A record whose data the file cuts short is not taken, also when only the
// part the reader passes over is missing.
TEST_F(ReaderTest, RecordCutInItsIgnoredTailIsNotTaken) {
    StreamBuilder s;
    s.Bof().Record(0x0D, IntegerCell(0, 0, 1)).Record(0x0D, Cat({IntegerCell(0, 1, 2), Bytes(100, 0)}));
    const Bytes cut(s.bytes.begin(), s.bytes.end() - 50);
    for (bool file : {false, true}) {
        host.boxes.clear();
        if (file) {
            WriteBytes(Path("CUTTAIL.WKS"), cut);
            Open("CUTTAIL.WKS");
        } else {
            OpenBytes(cut);
        }
        EXPECT_EQ(host.boxes, std::vector<std::string>{"Error:File may be truncated"}) << file;
        EXPECT_EQ(Number(0, 0), 1) << file;
        EXPECT_EQ(FindCell(1, 0), 0u) << file;
    }
}

TEST_F(ReaderTest, HugeAndEmptyRecordsNeverDerailTheStream) {
    StreamBuilder s;
    s.Bof();
    // (Cell positions of FFFF would stop the reading: they are off the sheet.)
    for (uint16_t op : {0x0B, 0x47, 0x0F, 0x10, 0x33, 0x0C, 0x2E, 0x07, 0x25}) s.Record(op, Bytes(65535, 0));
    for (uint16_t op : {0x0B, 0x47, 0x0F, 0x10, 0x33, 0x0D, 0x2E, 0x07, 0x25, 0x28}) s.Record(op, {});
    s.Record(0x0D, IntegerCell(4, 4, 44)).TailStart();
    for (uint16_t id : {8, 10, 11, 29, 45, 46, 80, 103, 105, 110, 112, 114, 116, 118, 120, 122, 128}) {
        s.Record(id, {});
        s.Record(id, Bytes(65535, 0xFF));
    }
    s.End();
    EXPECT_TRUE(Load(s.bytes).empty());
    EXPECT_EQ(Number(4, 4), 44);
}


// The bytes after the opcode of a fixed-length operand, by its class.
int OperandBytes(int cls) {
    switch (cls) {
    case ClassNumber:
    case ClassRange: return 8;
    case ClassCellRef: return 4;
    case ClassInteger: return 2;
    default: return 0;
    }
}

// The formula check as it was before its per-opcode table, kept as the
// model; a call of a user function takes callArgs[its index] values, or
// without callArgs ends the count.
TCodeCheck LoadableByClasses(const uint8_t* code, int size, const uint8_t* callArgs) {
    if (!code || size < 3) return CodeRefused;
    const int end = code[0];
    if (end + 1 != size || end < FormulaCodeStart + 1 || end >= FormulaCodeMax || code[1] != 0) return CodeRefused;
    if (code[end] != OpEnd || code[FormulaCodeStart] == OpEnd) return CodeRefused;
    int depth = 0;
    bool counted = true, calls = false;
    int pos = FormulaCodeStart;
    while (pos < end) {
        const uint8_t op = code[pos];
        const int cls = OpClass[op];
        int next = pos + 1;
        int pops = 0, pushes = 0;
        switch (cls) {
        case ClassEnd: return CodeRefused;
        case ClassNumber:
        case ClassCellRef:
        case ClassRange:
        case ClassInteger:
            next += OperandBytes(cls);
            pushes = 1;
            break;
        case ClassString:
        case ClassExternal: {
            const int text = cls == ClassExternal ? pos + 9 : pos + 1;
            const void* nul = text < end ? std::memchr(code + text, 0, size_t(end - text)) : nullptr;
            if (!nul) return CodeRefused;
            next = int(static_cast<const uint8_t*>(nul) - code) + 1;
            pushes = 1;
            break;
        }
        case ClassParen: break;
        case ClassPrefix:
        case ClassPostfix: pops = pushes = 1; break;
        case ClassInfix:
            pops = 2;
            pushes = 1;
            break;
        case ClassFuncList:
            if (pos + 1 >= end) return CodeRefused;
            pops = code[pos + 1];
            pushes = 1;
            next += 1;
            break;
        case ClassUserFunc:
            next += 1;
            if (callArgs) {
                pops = callArgs[code[pos + 1]];
                pushes = 1;
            } else {
                calls = true;
                counted = false;
            }
            break;
        default:
            if (cls >= ClassFunc0 && cls <= ClassFunc4) {
                pops = cls - ClassFunc0;
                pushes = 1;
            }
            if (op == OpRangeFunc) {
                const int ref = pos + 1;
                if (ref >= end || (code[ref] != OpCellRef && code[ref] != OpRange)) return CodeRefused;
                next = ref + (code[ref] == OpCellRef ? 5 : 9);
                counted = false;
            }
            break;
        }
        if (next > end) return CodeRefused;
        if (counted) {
            if (depth < pops) return CodeRefused;
            depth += pushes - pops;
        }
        pos = next;
    }
    if (calls) return CodeAwaitsFunctions;
    return !counted || depth == 1 ? CodeSound : CodeRefused;
}

// Random codes over every opcode, mostly well formed token by token so that
// the stack counts and the operand bounds are what decides, with bytes
// changed, cut or added at random: the check agrees with the model on each.
TEST(FormulaCheck, AgreesWithTheCheckByClassesOnRandomCodes) {
    std::mt19937 rng(20261216);
    auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
    int accepted = 0;
    for (int round = 0; round < 200000; ++round) {
        std::vector<uint8_t> code(2, 0);
        const int tokens = 1 + pick(8);
        for (int t = 0; t < tokens; ++t) {
            // Operands and the commonest opcodes more often than the rest.
            const int op = pick(3) == 0 ? pick(256) : pick(2) ? pick(8) : 8 + pick(24);
            code.push_back(uint8_t(op));
            const int cls = OpClass[size_t(op)];
            if (cls == ClassString || cls == ClassExternal) {
                for (int i = pick(cls == ClassExternal ? 14 : 5); i > 0; --i) code.push_back(uint8_t(1 + pick(255)));
                if (pick(8)) code.push_back(0);
            } else if (cls == ClassFuncList || cls == ClassUserFunc) {
                code.push_back(uint8_t(pick(4)));
            } else if (op == OpRangeFunc) {
                code.push_back(pick(2) ? uint8_t(OpCellRef) : uint8_t(OpRange));
            } else {
                for (int i = OperandBytes(cls); i > 0; --i) code.push_back(uint8_t(pick(256)));
            }
        }
        code.push_back(OpEnd);
        switch (pick(6)) {
        case 0: code[size_t(2 + pick(int(code.size()) - 2))] = uint8_t(pick(256)); break;
        case 1: code.resize(size_t(3 + pick(int(code.size()) - 2))); break;
        case 2: code.push_back(uint8_t(pick(256))); break;
        default: break;
        }
        code.resize(std::min<size_t>(code.size(), 300));
        const int size = int(code.size());
        code[0] = uint8_t(pick(50) ? size - 1 : pick(256));
        if (!pick(50)) code[1] = 1;
        const TCodeCheck want = LoadableByClasses(code.data(), size, nullptr);
        ASSERT_EQ(CheckFormulaCode(code.data(), size, nullptr), want) << "round " << round;
        accepted += want != CodeRefused;
        // Once the file's functions are known: calls of 0..3 arguments.
        std::array<uint8_t, 256> callArgs{};
        for (uint8_t& n : callArgs) n = uint8_t(pick(4));
        ASSERT_EQ(CheckFormulaCode(code.data(), size, callArgs.data()), LoadableByClasses(code.data(), size, callArgs.data()))
            << "round " << round;
    }
    // Both answers are well represented.
    EXPECT_GT(accepted, 5000);
    EXPECT_LT(accepted, 180000);
}

} // namespace
} // namespace krv::test
