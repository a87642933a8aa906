#include "data/worksheet/worksheet_writer.h"

#include <algorithm>
#include <exception>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <vector>

#include "data/tool_state.h"
#include "data/worksheet/wks_records.h"
#include "data/window_records.h"
#include "engine/store/cell_walk.h"
#include "engine/values/addresses.h"
#include "engine/store/cell_store.h"
#include "engine/values/date_time.h"
#include "engine/formula/formula_code.h"
#include "engine/formula/function_catalogue.h"
#include "engine/files/graph_record.h"
#include "engine/formula/link_cache.h"
#include "engine/store/range_names.h"
#include "engine/values/text_routines.h"
#include "engine/functions/user_functions.h"
#include "engine/values/value_format.h"

namespace krv {

namespace {

void WriteWindowBody(TRecordOutput& out, uint16_t opcode, int pane) {
    const TPaneView v = WindowRecords().PaneView(pane);
    TRecBuf b;
    // The constant fields are those of a new sheet's layout, whatever the
    // current layout holds.
    b.U16(v.cursorCol).U16(v.cursorRow).U8(ActiveSettings.defaultFormat).U8(0);
    b.U16(9).U16(7).U16(20).U16(v.leftCol).U16(v.topRow);
    b.U16(0).U16(0).U16(0).U16(0).U16(4).U16(4).U16(72).U8(0);
    b.Put(out, opcode);
}

// The hidden entry 0 carries the sheet defaults: "G!", the default width,
// the zero and negative flags, "P", chr(1).
std::string SheetDefaultsName() {
    std::string s = "G!";
    s.push_back(char(WksDefaultWidth == 0 || WksDefaultWidth > 255 ? 255 : WksDefaultWidth));
    s.push_back(char((ActiveSettings.hideZeros ? 1 : 2) | (ActiveSettings.colourNegative ? 4 : 0)));
    s.push_back('P');
    s.push_back(char(1));
    return s;
}

void WriteNames(TRecordOutput& out) {
    const std::string hidden = SheetDefaultsName();
    if (TRangeName* n0 = PoolAs<TRangeName>(RangeNames[0])) {
        n0->name.set(hidden);
        n0->range = TRangeRec{0, 0, 0, 0};
    }
    for (int i = 0; i <= RangeNameCount && i < 256; ++i) {
        const TRangeName* n = PoolAs<TRangeName>(RangeNames[i]);
        if (!n && i > 0) continue;
        TRecBuf b;
        b.NameField(n ? n->name.str() : hidden).Range(n ? n->range : TRangeRec{0, 0, 0, 0});
        b.Put(out, WksName);
    }
}

void WriteSettings(TRecordOutput& out) {
    const TSheetSettings& s = ActiveSettings;
    TRecBuf().U8(s.manualRecalc ? 0 : 0xFF).Put(out, WksCalcMode);
    TRecBuf().U8(WksSplitMode).Put(out, WksSplit);
    TRecBuf().U8(WksSyncFlag ? 0xFF : 0).Put(out, WksSync);
    WriteWindowBody(out, WksWindow1, 0);
    TWorksheetWindowRecords& w = WindowRecords();
    // Other readers refuse a file whose widths lie well past the RANGE
    // record's last column; the tail carries every width.
    for (int col = 0; col <= LastCol && col < MaxCols; ++col) {
        const int width = w.ColWidth(col);
        if (width != DefaultSizeMark) TRecBuf().U16(uint16_t(col)).U8(uint8_t(width)).Put(out, WksColW1);
    }
    if (WksSplitMode != 0) WriteWindowBody(out, WksWindow2, 1);
    WriteNames(out);
    TRecBuf()
        .U8(WksTableType)
        .Range(s.ranges[RngTableOutput])
        .Range(s.ranges[RngTableInput1])
        .Range(s.ranges[RngTableInput2])
        .Put(out, WksTable);
    TRecBuf()
        .Range(s.ranges[RngQueryInput])
        .Range(s.ranges[RngQueryOutput])
        .Range(s.ranges[RngQueryCriteria])
        .U8(0)
        .Put(out, WksQueryRange);
    TRecBuf().Range(s.ranges[RngPrint]).Put(out, WksPrintRange);
    TRecBuf().Range(s.ranges[RngSort]).Put(out, WksSortRange);
    TRecBuf().Range(s.ranges[RngSortKey1]).U8(0xFF).Put(out, WksSortKey1);
    TRecBuf().Range(s.ranges[RngSortKey2]).U8(0xFF).Put(out, WksSortKey2);
    TRecBuf().U8(s.protection ? 0xFF : 0).Put(out, WksProtect);
    TRecBuf().Text(s.footer.str()).Put(out, WksFooter);
    TRecBuf().Text(s.header.str()).Put(out, WksHeader);
    TRecBuf().Text(PrintState.PrintSetup).Put(out, WksSetup);
    TRecBuf m;
    for (int16_t v : PrintState.WksMargins) m.U16(uint16_t(v));
    m.Put(out, WksMarginsRec);
    TRecBuf().U8(uint8_t(s.labelPrefix)).Put(out, WksLabelFormat);
    TRecBuf().Range(s.ranges[RngBorderRows]).Range(s.ranges[RngBorderCols]).Put(out, WksTitles);
    TRecBuf().Raw(GraphBytes(CurGraph).data() + GraphBodyFirst, GraphBodySize).Put(out, WksGraph);
    for (int i = 1; i <= GraphCount && i <= MaxNamedGraphs; ++i) {
        const uint8_t* g = PoolPtr(GraphTable[i]);
        if (!g) continue;
        TRecBuf b;
        b.NameField(std::string(reinterpret_cast<const char*>(g) + 1, std::min<size_t>(g[0], 12)));
        b.Raw(g + GraphBodyFirst, GraphBodySize).Put(out, WksNamedGraph);
    }
}

// The used typefaces, marked while the cells are written.
using TUsedFaces = std::array<bool, 256>;

// A written cell with attributes of its own, for its CELLATTR record.
struct TAttrCell {
    PoolRef cell;
    int row, col;
};

// A cell's text or code (1 to 240 bytes) copied in words, the last ones
// overlapping: the string move the compiler makes of a short copy of bounded
// length is slow to start.
void CopyShort(uint8_t* to, const uint8_t* from, size_t n) {
    if (n >= 8) {
        for (size_t i = 0; i + 8 < n; i += 8) std::memcpy(to + i, from + i, 8);
        std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + n - 4, from + n - 4, 4);
    } else if (n >= 2) {
        std::memcpy(to, from, 2);
        std::memcpy(to + n - 2, from + n - 2, 2);
    } else {
        *to = *from;
    }
}

// A cell record's opcode and length and the header every cell record opens
// with (format, column, row), put where the record goes; the field after them.
uint8_t* CellRecordHead(uint8_t* at, uint8_t opcode, size_t size, uint8_t format, int col, int row) {
    PutLE16(at, opcode);
    PutLE16(at + 2, uint16_t(size));
    at[4] = format;
    PutLE16(at + 5, uint16_t(col));
    PutLE16(at + 7, uint16_t(row));
    return at + 4 + CellHeaderSize;
}

// A cell record ending in a pool string's characters (at most 240) and a NUL.
void PutTextCell(TRecordOutput& out, uint8_t opcode, uint8_t format, int col, int row, PoolRef text) {
    const uint8_t* t = PoolPtr(text);
    const size_t k = t ? std::min<size_t>(t[0], MaxTextLen) : 0;
    const size_t size = LabelHeadSize + k + 1;
    uint8_t* at = out.Room(4 + size);
    uint8_t* p = CellRecordHead(at, opcode, size, format, col, row);
    if (k) CopyShort(p, t + 1, k);
    p[k] = 0;
    out.Advance(4 + size);
}

// Cell records are made in place in the output buffer, each field stored
// once: a sheet's save is mostly these.
void WriteCell(TRecordOutput& out, const TCellRec* c, int row, int col, int baseRow, int baseCol) {
    const uint8_t kind = CellKind(c->kind);
    const uint8_t format = c->format;
    const int fileCol = col - baseCol, fileRow = row - baseRow;
    uint8_t* at;
    switch (kind) {
    case KindBlank:
        CellRecordHead(out.Room(4 + BlankRecordSize), WksBlank, BlankRecordSize, format, fileCol, fileRow);
        out.Advance(4 + BlankRecordSize);
        return;
    case KindInteger:
        at = out.Room(4 + IntegerRecordSize);
        PutLE16(CellRecordHead(at, WksInteger, IntegerRecordSize, format, fileCol, fileRow), uint16_t(c->value.integer));
        out.Advance(4 + IntegerRecordSize);
        return;
    case KindReal:
        at = out.Room(4 + NumberRecordSize);
        PutLEDouble(CellRecordHead(at, WksNumber, NumberRecordSize, format, fileCol, fileRow), c->value.number);
        out.Advance(4 + NumberRecordSize);
        return;
    case KindLabel: PutTextCell(out, WksLabel, format, fileCol, fileRow, c->text); return;
    default: break;
    }
    // A formula: its value (a text result has none: 0), then the code in
    // file form relative to the cell, without its first two bytes.
    const bool error = KindHasError(c->kind);
    const uint8_t* code = PoolPtr(c->text);
    if (!IsCompleteCode(code)) return;
    const int end = code[0];
    const size_t size = FormulaHeadSize + size_t(end) - 1;
    at = out.Room(4 + size);
    uint8_t* p = CellRecordHead(at, WksFormula, size, format, fileCol, fileRow);
    // bit_cast takes a reference, which a member of the packed cell must not
    // bind: the value is read out into a temporary.
    PutLE64(p, error                        ? uint64_t(ErrorValueHigh) << 48
               : kind == KindFormulaNumber ? std::bit_cast<uint64_t>(double(c->value.number))
                                           : 0);
    // The code is converted where it goes, its first two bytes on the
    // length word, which then takes their place.
    uint8_t* fileCode = p + 8;
    CopyShort(fileCode, code, size_t(end) + 1);
    RelocateFormula(fileCode, row, col, false);
    PutLE16(fileCode, uint16_t(end - 1));
    out.Advance(4 + size);
    if (kind == KindFormulaText && !error) PutTextCell(out, WksString, format, fileCol, fileRow, c->value.strResult);
}

// The sheet's typeface, no size, style or border of its own, the default
// colour: the eight attribute bytes read as one word.
constexpr size_t AttributesAt = offsetof(TCellRec, typeface);
static_assert(offsetof(TCellRec, fontSize) == AttributesAt + 1 && offsetof(TCellRec, style) == AttributesAt + 2 &&
              offsetof(TCellRec, border) == AttributesAt + 3 && offsetof(TCellRec, colour) == AttributesAt + 4);
constexpr uint64_t NoOwnAttributes = 255 | uint64_t(0xC0000000u) << 32;

bool HasOwnAttributes(const TCellRec* c) {
    return GetLE64(reinterpret_cast<const uint8_t*>(c) + AttributesAt) != NoOwnAttributes;
}

std::string UserName() {
    for (const char* var : {"USER", "LOGNAME", "USERNAME"})
        if (const char* v = std::getenv(var); v && *v) return std::string(v).substr(0, 80);
    return {};
}

double CurrentDateSerial() {
    int y, m, d;
    TodayParts(y, m, d);
    return DateSerial(d, m, y);
}

void WriteTail(TRecordOutput& out, const TRangeRec& r, const TUsedFaces& used, const std::vector<TAttrCell>& attrCells) {
    TSheetSettings& s = ActiveSettings;
    TWorksheetWindowRecords& w = WindowRecords();
    TRecBuf().Raw(GraphBytes(CurGraph).data() + GraphTailFirst, GraphTailSize).Put(out, TailGraphX);
    for (int i = 1; i <= GraphCount && i <= MaxNamedGraphs; ++i)
        if (const uint8_t* g = PoolPtr(GraphTable[i]))
            TRecBuf().Raw(g + GraphTailFirst, GraphTailSize).Put(out, TailNamedGraphX);
    int windows = 1, document = 0;
    w.WindowNumbers(windows, document);
    TRecBuf().U8(uint8_t(windows)).U8(uint8_t(document)).Put(out, TailSheetNumbers);
    for (const TSheetButtonRec& b : w.SheetButtons()) {
        uint8_t bytes[SheetButtonRecSize];
        SheetButtonToBytes(b, bytes);
        TRecBuf().Raw(bytes, SheetButtonRecSize).Put(out, TailSheetButton);
    }
    TRecBuf()
        .Range(s.ranges[RngSortKey3])
        .U8(SortAscending[3] ? 0xFF : 0)
        .Range(s.ranges[RngSortKey4])
        .U8(SortAscending[4] ? 0xFF : 0)
        .Put(out, TailSortKeys34);
    // Nine term masks and a 0 byte fill the record's ten places.
    TRecBuf reg;
    reg.Range(s.ranges[RngRegression2]).Range(s.ranges[RngRegression1]);
    for (uint8_t t : RegressionTerms) reg.U8(t);
    reg.U8(0).Put(out, TailRegressX);
    TRecBuf colours;
    for (size_t i = 0; i < 7; ++i) colours.U32(PackedAt<TCellColor>(s, ColoursField, i));
    colours.Put(out, TailSheetColors);
    TRecBuf margins;
    for (size_t i = 0; i < 6; ++i) {
        const double x = std::round(PackedAt<double>(s, MarginsField, i) * 100);
        margins.U32(uint32_t(int32_t(std::isfinite(x) ? std::clamp(x, -2147483647.0, 2147483647.0) : 0)));
    }
    margins.Put(out, TailPageMargins);
    for (const std::string& tab : w.TabNames()) TRecBuf().Text(tab, MaxTabText).Put(out, TailTabName);
    // The document's user functions sit at 0..count-1 (call index - 1).
    for (int i = 0; i < SheetFuncCount && i < MaxSheetFuncs; ++i)
        if (const uint8_t* f = PoolPtr(SheetFuncs[i])) TRecBuf().Raw(f, UserFuncRecSize).Put(out, TailExtFunc);
    const std::vector<std::string>& faces = w.Typefaces();
    for (int i = 0; i < 255; ++i) {
        if (!used[size_t(i)]) continue;
        TRecBuf().U16(uint16_t(i)).Text(size_t(i) < faces.size() ? faces[size_t(i)] : "", MaxFaceText).Put(out, TailTypeface);
    }
    const TSheetFontRec font = w.SheetFont();
    TRecBuf().U16(font.height).U16(font.style).Text(font.face, MaxFaceText).Put(out, TailSheetFont);
    uint8_t state[WindowStateRecSize];
    WindowStateToBytes(w.WindowState(), state);
    TRecBuf().Raw(state, WindowStateRecSize).Put(out, TailWinState);
    s.revisedBy.set(UserName());
    if (s.createdTime < 0) {
        s.createdTime = NowFraction();
        s.createdDate = CurrentDateSerial();
    }
    TRecBuf().Text(s.title.str()).Put(out, TailDocTitle);
    TRecBuf().Text(s.comments.str()).Put(out, TailDocComment);
    TRecBuf().Text(s.revisedBy.str()).Put(out, TailDocRevised);
    TRecBuf().F64(s.createdTime).F64(s.createdDate).Put(out, TailDocCreated);
    for (const auto& [p, row, col] : attrCells) {
        const TCellRec* c = Cell(p);
        TRecBuf()
            .U16(uint16_t(row - r.row1))
            .U16(uint16_t(col - r.col1))
            .U8(c->typeface)
            .U8(c->fontSize)
            .U8(c->style)
            .U8(c->border)
            .U32(c->colour)
            .Put(out, TailCellAttr);
    }
    for (int col = 0; col < MaxCols; ++col) {
        const int width = w.ColWidth(col);
        if (width != DefaultSizeMark) TRecBuf().U16(uint16_t(col)).U8(uint8_t(width)).Put(out, TailColWidth);
    }
    for (int row = 0; row < MaxRows; ++row) {
        const int height = w.RowHeight(row);
        if (height != DefaultSizeMark) TRecBuf().U16(uint16_t(row)).U8(uint8_t(height)).Put(out, TailRowHeight);
    }
}

} // namespace

void WriteWorksheetStream(TRecordOutput& out, bool extract, const TRangeRec& range) {
    TRangeRec r = extract ? Normalised(range) : TRangeRec{0, 0, LastCol, LastRow};
    r.col1 = std::max<int16_t>(r.col1, 0);
    r.row1 = std::max<int16_t>(r.row1, 0);
    r.col2 = std::min<int16_t>(r.col2, MaxCols - 1);
    r.row2 = std::min<int16_t>(r.row2, MaxRows - 1);
    TRecBuf().U16(WksVersion).Put(out, WksBof);
    TRecBuf().U16(0).U16(0).U16(uint16_t(LastCol)).U16(uint16_t(LastRow)).Put(out, WksRange);
    if (!extract) WriteSettings(out);
    TUsedFaces used{};
    // The cells with attributes of their own are met here, in the order
    // their CELLATTR records follow in the tail.
    std::vector<TAttrCell> attrCells;
    const int baseRow = extract ? r.row1 : 0, baseCol = extract ? r.col1 : 0;
    for (int row = std::max<int>(r.row1, 0); row <= r.row2 && row < MaxRows; ++row) {
        // The cells of a row's list are live.
        for (const TWalkCell cell : CellsOfRow(row, r.col1, r.col2)) {
            const PoolRef p = cell.cell;
            const TCellRec* c = reinterpret_cast<const TCellRec*>(PoolPtrFast(p));
            const int col = cell.col;
            if (CellKind(c->kind) <= KindBlank) {
                // Only a cell with attributes of its own can name a typeface.
                if (HasOwnAttributes(c)) {
                    attrCells.push_back({p, row, col});
                    if (c->typeface < 255) used[c->typeface] = true;
                }
                if (!out.Failed()) WriteCell(out, c, row, col, baseRow, baseCol);
            }
        }
    }
    const uint8_t part1End[] = {1, 0, 0, 0, 0x1A, 0};
    out.Bytes(part1End, sizeof part1End);
    WriteTail(out, r, used, attrCells);
    const uint8_t part2End[] = {1, 0, 0, 0, 0x1A, 0x1A};
    out.Bytes(part2End, sizeof part2End);
}

} // namespace krv
