#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <random>
#include <set>

#include "data/tool_state.h"
#include "engine/values/addresses.h"
#include "engine/formula/formula_code.h"
#include "engine/store/range_names.h"
#include "data/worksheet/wks_records.h"
#include "tests/data/exchange_fixture.h"
#include "tests/data/sheet_fixture.h"

namespace krv::test {
namespace {

class WriterTest : public SheetFixture {
protected:
    void Split() {
        bytes = StreamOf();
        part1.clear();
        tail.clear();
        SplitStream(bytes, part1, tail);
    }
    static std::vector<uint16_t> Ops(const std::vector<Rec>& recs) {
        std::vector<uint16_t> ops;
        for (const Rec& r : recs)
            if (ops.empty() || ops.back() != r.op || (r.op != 114 && r.op != 0x0C)) ops.push_back(r.op);
        return ops;
    }
    static const Rec* Find(const std::vector<Rec>& recs, uint16_t op, size_t nth = 0) {
        for (const Rec& r : recs)
            if (r.op == op && nth-- == 0) return &r;
        return nullptr;
    }
    static Bytes Double(double x) {
        const uint64_t bits = std::bit_cast<uint64_t>(x);
        Bytes b;
        for (int i = 0; i < 8; ++i) b.push_back(uint8_t(bits >> (8 * i)));
        return b;
    }
    Bytes bytes;
    std::vector<Rec> part1, tail;
};

TEST_F(WriterTest, NewSheetWritesEveryRecordInFileOrder) {
    Split();
    // Section 1: a WKS stream that any WKS reader can take up to its EOF.
    EXPECT_EQ(Ops(part1), (std::vector<uint16_t>{0x00, 0x06, 0x02, 0x04, 0x05, 0x07, 0x0B, 0x18, 0x19, 0x1A, 0x1B, 0x1D,
                                                 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2D, 0x01}));
    // Section 2: the records in file order, but for those of what a new sheet
    // has none of.
    const std::set<uint16_t> ofContents = {TailNamedGraphX, TailSheetButton, TailExtFunc, TailTypeface,
                                           TailCellAttr,    TailColWidth,    TailRowHeight};
    std::vector<uint16_t> expected;
    for (const WksTailId id : TailRecordOrder)
        if (!ofContents.count(id)) expected.push_back(id);
    EXPECT_EQ(Ops(tail), expected);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 6), (Bytes{0, 0, 2, 0, 4, 4}));
    EXPECT_EQ(Bytes(bytes.end() - 6, bytes.end()), (Bytes{1, 0, 0, 0, 0x1A, 0x1A}));
    // The section 1 EOF is followed by 1A 00.
    const Bytes mark{1, 0, 0, 0, 0x1A, 0};
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), mark.begin(), mark.end()), bytes.end());

    EXPECT_EQ(Find(part1, 0x06)->data, (Bytes{0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Find(part1, 0x02)->data, Bytes{0xFF});
    EXPECT_EQ(Find(part1, 0x07)->data, (Bytes{0, 0, 0, 0, 0x71, 0, 9, 0, 7, 0, 20, 0, 0, 0, 0, 0,
                                              0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 4, 0, 72, 0, 0}));
    // The hidden entry 0: default width 0 as 255, zeros shown (2).
    EXPECT_EQ(Find(part1, 0x0B)->data,
              (Bytes{'G', '!', 0xFF, 2, 'P', 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Find(part1, 0x18)->data[0], 1); // WksTableType starts as 1
    EXPECT_EQ(Find(part1, 0x19)->data.size(), 25u);
    EXPECT_EQ(Find(part1, 0x1D)->data, (Bytes{0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0xFF}));
    EXPECT_EQ(Find(part1, 0x27)->data, Bytes{0});
    EXPECT_EQ(Find(part1, 0x28)->data, (Bytes{0, 0, 80, 0, 66, 0, 2, 0, 2, 0}));
    EXPECT_EQ(Find(part1, 0x29)->data, Bytes{'\''});
    Bytes graph(GraphRecSize);
    GraphRecToBytes(CurGraph, graph.data());
    EXPECT_EQ(Find(part1, 0x2D)->data, Bytes(graph.begin() + 13, graph.begin() + 450));
    EXPECT_EQ(Find(tail, 45)->data, Bytes(graph.begin() + 454, graph.begin() + 839));
    // A new window's 64 page tabs.
    EXPECT_EQ(std::count_if(tail.begin(), tail.end(), [](const Rec& r) { return r.op == 114; }), 64);
    EXPECT_EQ(Find(tail, 114, 63)->data, (Bytes{'B', 'L', 0}));
    EXPECT_EQ(Find(tail, 118)->data, Cat({U16(12), U16(0), Text0("Arial")}));
    EXPECT_EQ(Find(tail, 120)->data.size(), 34u);
    EXPECT_EQ(Find(tail, 120)->data[0], 1); // one page
}

// The file is plain WKS up to its first EOF: a reader of that format (the
// one of the Debian package libwps-tools) takes the numbers, the labels, the
// formulas with their values and the default column width.
TEST_F(WriterTest, AnOutsideWksReaderReadsTheCellsFormulasAndWidths) {
    Put("5", 0, 0);      // A1 an integer
    Put("-1.25", 0, 1);  // B1 a real
    Put("'left", 0, 2);  // C1..E1 labels of each alignment
    Put("\"right", 0, 3);
    Put("^centre", 0, 4);
    Put("+A1*B1", 1, 0); // A2, B2 formulas
    Put("@SUM(A1..B1)", 1, 1);
    Put("1234.5", 2, 4); // E3
    ASSERT_TRUE(Save("OUT.WKS"));
    EXPECT_EQ(CommandOutput("wks2csv " + Path("OUT.WKS")), "Col1,Col2,Col3,Col4,Col5\n"
                                                           "\"5\",\"-1.25\",\"left\",\"right\",\"centre\"\n"
                                                           "\"-6.25\",\"3.75\",\"\",\"\",\"\"\n"
                                                           "\"\",\"\",\"\",\"\",\"1234.5\"\n\n");
    // The same reader's dump: 9 characters a column, and the formulas' operators
    // and references as written.
    const std::string dump = CommandOutput("wks2raw " + Path("OUT.WKS"));
    EXPECT_NE(dump.find("style:column-width: 72.0000pt, style:use-optimal-column-width: true, "
                        "table:number-columns-repeated: 5"),
              std::string::npos)
        << dump;
    EXPECT_NE(dump.find("librevenge:column: 0, librevenge:column-absolute: false, librevenge:row: 0, "
                        "librevenge:row-absolute: false, librevenge:type: librevenge-cell), (librevenge:operator: *"),
              std::string::npos);
    EXPECT_NE(dump.find("librevenge:function: Sum"), std::string::npos);
}

TEST_F(WriterTest, CellRecordsCarryTheirKindsByteForByte) {
    Put("5", 0, 0);        // A1 integer
    Put("1.5", 0, 1);      // B1 real
    Put("'abc", 0, 2);     // C1 label
    Put("+A1*2", 0, 3);    // D1 formula, number
    Put("+C1", 0, 4);      // E1 formula, text
    Put("+1/0", 0, 5);     // F1 formula, error
    Cell(GetCell(0, 6))->style = 1; // G1 blank with an attribute
    Split();
    std::vector<Rec> cells;
    for (const Rec& r : part1)
        if ((r.op >= 0x0C && r.op <= 0x10) || r.op == 0x33) cells.push_back(r);
    ASSERT_EQ(cells.size(), 8u);
    EXPECT_EQ(cells[0].op, 0x0D);
    EXPECT_EQ(cells[0].data, Cat({CellHead(0xFF, 0, 0), U16(5)}));
    EXPECT_EQ(cells[1].op, 0x0E);
    EXPECT_EQ(cells[1].data, Cat({CellHead(0xFF, 1, 0), Double(1.5)}));
    EXPECT_EQ(cells[2].op, 0x0F);
    EXPECT_EQ(cells[2].data, Cat({CellHead(0xFF, 2, 0), Text0("'abc")}));
    // +A1*2 in D1: A1 three columns left, same row, in file form.
    EXPECT_EQ(cells[3].op, 0x10);
    EXPECT_EQ(cells[3].data, Cat({CellHead(0xFF, 3, 0), Double(10), U16(10),
                                  {OpCellRef, 0xFD, 0xBF, 0x00, 0x80, OpInteger, 2, 0, OpMultiply, OpEnd}}));
    // A text result has no number: 0, never the bits of the result's reference.
    EXPECT_EQ(cells[4].op, 0x10);
    EXPECT_EQ(Bytes(cells[4].data.begin() + 5, cells[4].data.begin() + 13), Double(0));
    EXPECT_EQ(cells[5].op, 0x33);
    EXPECT_EQ(cells[5].data, Cat({CellHead(0xFF, 4, 0), Text0("abc")}));
    // An error result: the WKS error bits, and no STRING record.
    EXPECT_EQ(cells[6].op, 0x10);
    EXPECT_EQ(Bytes(cells[6].data.begin() + 5, cells[6].data.begin() + 13), (Bytes{0, 0, 0, 0, 0, 0, 0xF0, 0x7F}));
    EXPECT_EQ(cells[7].op, 0x0C);
    EXPECT_EQ(cells[7].data, CellHead(0xFF, 6, 0));
    // Only the blank's style differs from the defaults.
    ASSERT_NE(Find(tail, 8), nullptr);
    EXPECT_EQ(Find(tail, 8)->data, Cat({U16(0), U16(6), {255, 0, 1, 0}, {0, 0, 0, 0xC0}}));
    EXPECT_EQ(Find(tail, 8, 1), nullptr);
}

TEST_F(WriterTest, LongestLabelAndFormulaFitTheirRecords) {
    Put("'" + std::string(239, 'x'), 0, 0);
    PutLongestFormula(1, 0);
    Split();
    const Rec* l = Find(part1, 0x0F);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->data.size(), 246u);
    const Rec* f = Find(part1, 0x10);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->data.size(), 253u);
    EXPECT_EQ(f->data[13] | (f->data[14] << 8), 238);
    EXPECT_EQ(f->data.back(), OpEnd);
}

TEST_F(WriterTest, TextRecordsAreCutTo240Characters) {
    ActiveSettings.header.set(std::string(255, 'h'));
    ActiveSettings.comments.set(std::string(250, 'c'));
    Split();
    EXPECT_EQ(Find(part1, 0x26)->data, Text0(std::string(240, 'h')));
    EXPECT_EQ(Find(tail, 124)->data, Text0(std::string(240, 'c')));
}

// An empty text (a view with no characters behind it) is just its NUL.
TEST(RecordBuilder, EmptyTextsAreOneNul) {
    EXPECT_EQ(TRecBuf().Text(std::string_view{}).Size(), 1u);
    EXPECT_EQ(TRecBuf().U8(7).Text("").Text("ab").Size(), 5u);
}

TEST_F(WriterTest, NineRegressionMasksAndAZeroFillTheRecord) {
    for (int i = 0; i < RegressionTermCount; ++i) RegressionTerms[size_t(i)] = uint8_t(i % 7 + 1);
    MakeRange(ActiveSettings.ranges[RngRegression1], 0, 0, 1, 9);
    MakeRange(ActiveSettings.ranges[RngRegression2], 2, 0, 2, 9);
    Split();
    EXPECT_EQ(Find(tail, 103)->data, Cat({U16(2), U16(0), U16(2), U16(9), U16(0), U16(0), U16(1), U16(9),
                                          {1, 2, 3, 4, 5, 6, 7, 1, 2, 0}}));
}

TEST_F(WriterTest, SortKeysThreeAndFourCarryTheirOrders) {
    SortAscending[3] = false;
    SortAscending[4] = true;
    MakeRange(ActiveSettings.ranges[RngSortKey3], 1, 0, 1, 0);
    Split();
    EXPECT_EQ(Find(tail, 29)->data, Cat({U16(1), U16(0), U16(1), U16(0), {0}, U16(0xFFFF), U16(0), U16(0), U16(0), {0xFF}}));
    SortAscending[3] = true;
}

TEST_F(WriterTest, ExtractHoldsOnlyItsCellsRelativeToTheRange) {
    Put("1", 0, 0);
    Put("2", 1, 1);  // B2
    Put("3", 2, 2);  // C3
    Put("4", 3, 3);  // D4
    Cell(FindCell(2, 2))->border = 3;
    ActiveSettings.footer.set("not in an extract");
    bytes = StreamOf(true, TRangeRec{2, 2, 1, 1}); // C3..B2, corners in either order
    SplitStream(bytes, part1, tail);
    EXPECT_EQ(Ops(part1), (std::vector<uint16_t>{0x00, 0x06, 0x0D, 0x0D, 0x01}));
    // RANGE still names the whole used area.
    EXPECT_EQ(part1[1].data, Cat({U16(0), U16(0), U16(3), U16(3)}));
    EXPECT_EQ(part1[2].data, Cat({CellHead(0xFF, 0, 0), U16(2)}));
    EXPECT_EQ(part1[3].data, Cat({CellHead(0xFF, 1, 1), U16(3)}));
    EXPECT_EQ(Find(tail, 8)->data, Cat({U16(1), U16(1), {255, 0, 0, 3}, {0, 0, 0, 0xC0}}));
}

TEST_F(WriterTest, NamesGraphsAndSizesAreWrittenInTableOrder) {
    InsertRangeName("ALPHA", TRangeRec{0, 0, 1, 1}, 1, RangeNameCount);
    InsertRangeName("TWELVECHARSX", TRangeRec{2, 3, 4, 5}, 2, RangeNameCount);
    CurGraph.GraphType = 3;
    ASSERT_EQ(SaveGraphAs("FIRST"), 1);
    ASSERT_EQ(SaveGraphAs("SECOND"), 2);
    CurColSizes()->at(3) = 20;
    CurRowSizes()->at(8191) = 30;
    Put("'d", 0, 3); // the width's column is used
    Split();
    EXPECT_EQ(Find(part1, 0x0B, 1)->data, Cat({Text0("ALPHA"), Bytes(10, 0), U16(0), U16(0), U16(1), U16(1)}));
    EXPECT_EQ(Find(part1, 0x0B, 2)->data, Cat({Bytes{'T', 'W', 'E', 'L', 'V', 'E', 'C', 'H', 'A', 'R', 'S', 'X'},
                                               Bytes(4, 0), U16(2), U16(3), U16(4), U16(5)}));
    EXPECT_EQ(Find(part1, 0x2E, 1)->data.size(), 453u);
    EXPECT_EQ(Bytes(Find(part1, 0x2E, 1)->data.begin(), Find(part1, 0x2E, 1)->data.begin() + 7), Text0("SECOND"));
    EXPECT_EQ(Find(part1, 0x2E, 1)->data[16 + 117 - 13], 3); // the graph type
    EXPECT_EQ(std::count_if(tail.begin(), tail.end(), [](const Rec& r) { return r.op == 46; }), 2);
    EXPECT_EQ(Find(part1, 0x08)->data, (Bytes{3, 0, 20}));
    EXPECT_EQ(Find(tail, 11)->data, (Bytes{3, 0, 20}));
    EXPECT_EQ(Find(tail, 10)->data, (Bytes{0xFF, 0x1F, 30}));
    // Repeated records stay together, in file order.
    std::vector<uint16_t> kinds;
    for (const Rec& r : tail)
        if (kinds.empty() || kinds.back() != r.op) kinds.push_back(r.op);
    std::vector<uint16_t> order(std::begin(TailRecordOrder), std::end(TailRecordOrder));
    std::erase_if(order, [&](uint16_t id) { return std::find(kinds.begin(), kinds.end(), id) == kinds.end(); });
    EXPECT_EQ(kinds, order);
}

// A plain writer of the cell records from their layouts, visiting the sheet
// cell by cell: the cell records (section 1), the TYPEFACE records and the
// CELLATTR records a save of the range must hold, in file order.
struct CellModel {
    std::vector<Rec> cells, faces, attrs;
};

CellModel ModelCells(bool extract, const TRangeRec& range) {
    TRangeRec r = extract ? Normalised(range) : TRangeRec{0, 0, LastCol, LastRow};
    const int row1 = std::max<int>(r.row1, 0), col1 = std::max<int>(r.col1, 0);
    const int row2 = std::min<int>({r.row2, MaxRows - 1, LastRow}), col2 = std::min<int>({r.col2, MaxCols - 1, LastCol});
    const int baseRow = extract ? row1 : 0, baseCol = extract ? col1 : 0;
    auto text = [](PoolRef p) {
        const std::string s = HeapString(p);
        return Text0(s.substr(0, 240));
    };
    CellModel m;
    bool used[255] = {};
    for (int row = row1; row <= row2; ++row) {
        for (int col = col1; col <= col2; ++col) {
            const PoolRef p = FindCell(row, col);
            if (!p) continue;
            const TCellRec& c = *Cell(p);
            const int kind = c.kind & 7;
            if (kind > KindBlank) continue;
            if (c.typeface != 255) used[c.typeface] = true;
            if (c.typeface != 255 || c.fontSize || c.style || c.border || c.colour != 0xC0000000u)
                m.attrs.push_back({8, Cat({U16(uint16_t(row - row1)), U16(uint16_t(col - col1)),
                                           {c.typeface, c.fontSize, c.style, c.border, uint8_t(c.colour),
                                            uint8_t(c.colour >> 8), uint8_t(c.colour >> 16), uint8_t(c.colour >> 24)}})});
            const Bytes head = CellHead(c.format, col - baseCol, row - baseRow);
            const double number = c.value.number; // out of the packed cell first
            uint64_t bits = std::bit_cast<uint64_t>(number);
            switch (kind) {
            case KindBlank: m.cells.push_back({0x0C, head}); continue;
            case KindInteger: m.cells.push_back({0x0D, Cat({head, U16(uint16_t(c.value.integer))})}); continue;
            case KindReal: break;
            case KindLabel: m.cells.push_back({0x0F, Cat({head, text(c.text)})}); continue;
            default:
                bits = KindHasError(c.kind) ? uint64_t(0x7FF0) << 48 : kind == KindFormulaNumber ? bits : 0;
                break;
            }
            Bytes value;
            for (int i = 0; i < 8; ++i) value.push_back(uint8_t(bits >> (8 * i)));
            if (kind == KindReal) {
                m.cells.push_back({0x0E, Cat({head, value})});
                continue;
            }
            TFormulaCode code = FormulaCodeOf(c.text);
            if (code.empty() || !IsCompleteCode(CodeBytes(code))) continue;
            RelocateFormula(CodeBytes(code), row, col, false);
            const Bytes body(code.begin() + 2, code.end());
            m.cells.push_back({0x10, Cat({head, value, U16(uint16_t(body.size())), body})});
            if (kind == KindFormulaText && !KindHasError(c.kind)) m.cells.push_back({0x33, Cat({head, text(c.value.strResult)})});
        }
    }
    const std::vector<std::string>& faces = WindowRecords().Typefaces();
    for (int i = 0; i < 255; ++i)
        if (used[i]) m.faces.push_back({116, Cat({U16(uint16_t(i)), Text0(size_t(i) < faces.size() ? faces[size_t(i)].substr(0, 80) : "")})});
    return m;
}

Bytes Serialised(const std::vector<Rec>& recs) {
    StreamBuilder b;
    for (const Rec& r : recs) b.Record(r.op, r.data);
    return b.bytes;
}

// Random sheets of every kind of cell: numbers, integers, reals, labels
// with every prefix and of every length, formulas with numeric and text
// results, errors and deleted references, blanks with attributes, every
// format, colour and typeface; saved whole and as extracts.
class RandomSavedSheetTest : public WriterTest {
protected:
    std::mt19937 rng{12345};
    int Rand(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    std::string Ref(int rows, int cols) {
        std::string s = Rand(0, 3) == 0 ? "$" : "", letters;
        ColumnLetters(Rand(0, cols), letters);
        s += letters;
        if (Rand(0, 3) == 0) s += "$";
        return s + std::to_string(Rand(1, rows + 1));
    }
    std::string Entry(int rows, int cols) {
        static const char* prefixes[] = {"'", "\"", "^", "\\", "|"};
        switch (Rand(0, 9)) {
        case 0: return std::to_string(Rand(-32768, 32767));
        case 1: return std::to_string(Rand(-2000000000, 2000000000));
        case 2: {
            char buf[40];
            std::snprintf(buf, sizeof buf, "%.17g", std::ldexp(Rand(-1000000, 1000000) / 7.0, Rand(-900, 900)));
            return buf;
        }
        case 3: return prefixes[Rand(0, 4)] + std::string(size_t(Rand(0, 3) ? Rand(0, 12) : Rand(200, 250)), char('a' + Rand(0, 25)));
        case 4: return "+" + Ref(rows, cols) + "*2";
        case 5: return "@SUM(" + Ref(rows, cols) + ".." + Ref(rows, cols) + ")";
        case 6: return "+" + Ref(rows, cols); // a text result when it names a label
        case 7: return Rand(0, 1) ? "+1/0" : "@NA";
        case 8: return "+" + Ref(rows, cols) + "-" + Ref(rows, cols) + "/" + std::to_string(Rand(1, 9));
        default: return "";
        }
    }
    void Fill(int rows, int cols, int permille) {
        records->SetTypefaces({"Arial", "Courier New", std::string(90, 'F'), ""});
        for (int row = 0; row < rows; ++row) {
            for (int col = 0; col < cols; ++col) {
                if (Rand(0, 999) >= permille) continue;
                const std::string e = Entry(rows, cols);
                if (!e.empty()) PutCellText(e, row, col);
                CalcError = 0;
                if (Rand(0, 3) == 0 || e.empty()) {
                    TCellRec* c = Cell(GetCell(row, col));
                    c->format = uint8_t(Rand(0, 255));
                    c->typeface = uint8_t(std::array{0, 1, 3, 7, 200, 254, 255, 255}[size_t(Rand(0, 7))]);
                    c->fontSize = uint8_t(Rand(0, 2) ? 0 : Rand(1, 255));
                    c->style = uint8_t(Rand(0, 2) ? 0 : Rand(0, 255));
                    c->border = uint8_t(Rand(0, 2) ? 0 : Rand(0, 255));
                    c->colour = Rand(0, 1) ? 0xC0000000u : uint32_t(rng());
                }
            }
        }
        RecalcAll();
        // Deleted references: a reference token gone to 0 writes as $FFFF.
        for (int row = 0; row < rows; ++row)
            for (int col = 0; col < cols; ++col)
                if (uint8_t* code = FormulaCodeBytes(FindCell(row, col)); code && code[2] == OpCellRef && Rand(0, 4) == 0)
                    PutCodeRef(code, 3, 0);
    }
    void ExpectModelled(bool extract, const TRangeRec& range) {
        SCOPED_TRACE(testing::Message() << "extract " << extract << " " << range.col1 << "," << range.row1 << ".."
                                        << range.col2 << "," << range.row2);
        bytes = StreamOf(extract, range);
        part1.clear();
        tail.clear();
        SplitStream(bytes, part1, tail);
        // The records account for every byte.
        ASSERT_EQ(Cat({Serialised(part1), {0x1A, 0}, Serialised(tail), {0x1A, 0x1A}}), bytes);
        const CellModel m = ModelCells(extract, range);
        for (const std::vector<Rec>* recs : {&m.cells, &m.faces, &m.attrs})
            for (const Rec& r : *recs) seen.insert(r.op == 0x10 && r.data[12] == 0x7F ? 0x7FF0 : r.op);
        // Section 1: its other records, then the cells, then EOF.
        auto isCell = [](const Rec& r) { return (r.op >= 0x0C && r.op <= 0x10) || r.op == 0x33; };
        std::vector<Rec> expected;
        std::copy_if(part1.begin(), part1.end() - 1, std::back_inserter(expected), [&](const Rec& r) { return !isCell(r); });
        expected.insert(expected.end(), m.cells.begin(), m.cells.end());
        expected.push_back(part1.back());
        EXPECT_EQ(Serialised(part1), Serialised(expected));
        // The tail: the typefaces before the record that follows them in the
        // file order, the attributes after the one they follow.
        const auto at = [](WksTailId id) { return std::find(std::begin(TailRecordOrder), std::end(TailRecordOrder), id); };
        const uint16_t afterFaces = *(at(TailTypeface) + 1), beforeAttrs = *(at(TailCellAttr) - 1);
        expected.clear();
        for (const Rec& r : tail) {
            if (r.op == TailTypeface || r.op == TailCellAttr) continue;
            if (r.op == afterFaces) expected.insert(expected.end(), m.faces.begin(), m.faces.end());
            expected.push_back(r);
            if (r.op == beforeAttrs) expected.insert(expected.end(), m.attrs.begin(), m.attrs.end());
        }
        EXPECT_EQ(Serialised(tail), Serialised(expected));
    }
    // Records of each kind the models held (0x7FF0: a formula's error).
    std::set<uint16_t> seen;
};

TEST_F(RandomSavedSheetTest, CellRecordsMatchAPlainModelWriter) {
    for (int round = 0; round < 12; ++round) {
        FreeAllSheetDocs();
        doc = NewDoc("RANDOM" + std::to_string(round) + ".WKS");
        ActiveSettings.manualRecalc = 1;
        const int rows = Rand(1, 40), cols = Rand(1, 12);
        Fill(rows, cols, Rand(100, 1000));
        ExpectModelled(false, TRangeRec{});
        for (int i = 0; i < 4; ++i)
            ExpectModelled(true, TRangeRec{int16_t(Rand(-3, cols + 3)), int16_t(Rand(-3, rows + 3)),
                                           int16_t(Rand(-3, cols + 3)), int16_t(Rand(-3, rows + 3))});
        ExpectModelled(true, TRangeRec{int16_t(Rand(0, cols)), int16_t(Rand(0, rows)), 300, 9000});
    }
    EXPECT_EQ(seen, (std::set<uint16_t>{0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x33, 0x7FF0, 8, 116}));
}

// Enough cells that records straddle every buffer boundary, in memory and
// on disk.
TEST_F(RandomSavedSheetTest, LargeSheetMatchesTheModelAndTheFileTheStream) {
    ActiveSettings.manualRecalc = 1;
    Fill(6000, 12, 900);
    ExpectModelled(false, TRangeRec{});
    ASSERT_TRUE(Save("LARGE.WKS"));
    const Bytes file = FileBytes(Path("LARGE.WKS"));
    EXPECT_GT(file.size(), size_t(2) << 20);
    EXPECT_EQ(file, StreamOf());
}

// A formula's value goes into the file as its bits and comes back from it
// the same: -0 stays negative, subnormals and the largest doubles stay.
TEST_F(WriterTest, FormulaValuesSurviveASaveAndAnOpenBitForBit) {
    using L = std::numeric_limits<double>;
    const double values[] = {-0.0, L::denorm_min(), -L::denorm_min(), L::min() / 3, L::max(), -L::max()};
    const int rows = int(std::size(values));
    Put("0", 0, 0);
    Put("-A1", 0, 1); // a value of -0 as the evaluator gives it
    ASSERT_EQ(std::bit_cast<uint64_t>(Number(0, 1)), std::bit_cast<uint64_t>(-0.0));
    for (int row = 1; row < rows; ++row) {
        Put("+A1", row, 1);
        Cell(FindCell(row, 1))->value.number = values[row];
    }
    Split();
    for (int row = 0; row < rows; ++row) {
        const Rec* f = Find(part1, 0x10, size_t(row));
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(Bytes(f->data.begin() + 5, f->data.begin() + 13), Double(values[row])) << values[row];
    }
    ASSERT_TRUE(Save("BITS.WKS"));
    Open("BITS.WKS");
    for (int row = 0; row < rows; ++row) {
        EXPECT_EQ(Kind(row, 1), KindFormulaNumber) << row;
        EXPECT_EQ(std::bit_cast<uint64_t>(Number(row, 1)), std::bit_cast<uint64_t>(values[row])) << values[row];
    }
}

TEST_F(WriterTest, PartOneWidthsStayWithinTheUsedColumns) {
    Put("1", 1, 2); // used area A1..C2
    const int widths[][2] = {{0, 20}, {2, 5}, {3, 7}, {12, 9}, {255, 30}};
    for (const auto& w : widths) CurColSizes()->at(size_t(w[0])) = uint8_t(w[1]);
    Split();
    std::vector<uint16_t> part1Cols, tailCols;
    for (const Rec& r : part1)
        if (r.op == 0x08) part1Cols.push_back(uint16_t(r.data[0] | r.data[1] << 8));
    for (const Rec& r : tail)
        if (r.op == 11) tailCols.push_back(uint16_t(r.data[0] | r.data[1] << 8));
    EXPECT_EQ(Find(part1, 0x06)->data, Cat({U16(0), U16(0), U16(2), U16(1)}));
    EXPECT_EQ(part1Cols, (std::vector<uint16_t>{0, 2}));
    EXPECT_EQ(tailCols, (std::vector<uint16_t>{0, 2, 3, 12, 255}));
    // Read back, every width is there.
    NewDoc("BACK.WKS");
    ReadWorksheetBytes(bytes.data(), bytes.size(), 0, TRangeRec{0, 0, 0, 0}, "");
    for (const auto& w : widths) EXPECT_EQ(CurColSizes()->at(size_t(w[0])), w[1]) << w[0];
}

} // namespace
} // namespace krv::test
