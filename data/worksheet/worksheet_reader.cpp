#include "data/worksheet/worksheet_reader.h"

#include <algorithm>
#include <exception>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numeric>

#include "data/tool_state.h"
#include "data/worksheet/wks_records.h"
#include "data/window_records.h"
#include "engine/store/addresses.h"
#include "engine/store/cell_store.h"
#include "engine/values/date_time.h"
#include "engine/formula/formula_code.h"
#include "engine/formula/function_catalogue.h"
#include "engine/files/graph_record.h"
#include "engine/formula/link_cache.h"
#include "engine/store/range_names.h"
#include "engine/values/text_routines.h"
#include "engine/files/user_functions.h"
#include "engine/values/value_format.h"

namespace krv {

// --- Formula check ----------------------------------------------------------

bool IsLoadableFormula(const uint8_t* code, int size) {
    if (!code || size < 3) return false;
    const int end = code[0];
    if (end + 1 != size || end < FormulaCodeStart + 1 || end >= FormulaCodeMax || code[1] != 0) return false;
    if (code[end] != OpEnd || code[FormulaCodeStart] == OpEnd) return false;
    int depth = 0;
    bool counted = true; // stack effects known so far
    int pos = FormulaCodeStart;
    while (pos < end) {
        const uint8_t op = code[pos];
        const int cls = OpClass[op];
        int next = pos + 1;
        int pops = 0, pushes = 0;
        switch (cls) {
        case ClassEnd: return false; // only at the end
        case ClassNumber:
        case ClassCellRef:
        case ClassRange:
        case ClassInteger:
            next += ClassOperandLength[size_t(cls)];
            pushes = 1;
            break;
        case ClassString:
        case ClassExternal: {
            const int text = cls == ClassExternal ? pos + 9 : pos + 1;
            const void* nul = text < end ? std::memchr(code + text, 0, size_t(end - text)) : nullptr;
            if (!nul) return false;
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
            if (pos + 1 >= end) return false;
            pops = code[pos + 1];
            pushes = 1;
            next += 1;
            break;
        case ClassUserFunc:
            next += 1;
            counted = false; // its argument count lives in the document
            break;
        default:
            if (cls >= ClassFunc0 && cls <= ClassFunc4) {
                pops = cls - ClassFunc0;
                pushes = 1;
            }
            if (op == OpRangeFunc) {
                // One argument per column of the reference token after it.
                const int ref = pos + 1;
                if (ref >= end || (code[ref] != OpCellRef && code[ref] != OpRange)) return false;
                next = ref + (code[ref] == OpCellRef ? 5 : 9);
                counted = false;
            }
            break;
        }
        if (next > end) return false;
        if (counted) {
            if (depth < pops) return false;
            depth += pushes - pops;
        }
        pos = next;
    }
    return !counted || depth == 1;
}

// --- Reader -----------------------------------------------------------------

namespace {

class TStreamReader {
public:
    TStreamReader(TRecordInput& in, TReadContext& ctx) : in_(in), ctx_(ctx) {}
    void Run();

private:
    bool Opening() const { return !ctx_.merge && !ctx_.link; }

    // The next header; false at the end of the input.
    bool Header(uint16_t& opcode, uint16_t& length) {
        uint8_t h[4];
        if (!in_.Read(h, 4)) return Truncated();
        opcode = GetLE16(h);
        length = GetLE16(h + 2);
        lastOpcode_ = opcode;
        lastLength_ = length;
        return true;
    }
    bool Truncated() {
        ctx_.truncated = true;
        CalcError = 1;
        return false;
    }
    void Skip(size_t n) {
        if (!in_.Skip(n)) Truncated();
    }
    // Exactly need bytes of a record of length len into dst, the rest of it
    // skipped; a shorter record is skipped whole and gives false.
    bool Fixed(size_t len, size_t need, uint8_t* dst) {
        if (len < need) {
            Skip(len);
            return false;
        }
        if (!in_.Read(dst, need)) return Truncated();
        Skip(len - need);
        return !CalcError;
    }
    // A text record: at most max characters, cut at the first NUL.
    bool Text(size_t len, size_t max, std::string& s) {
        uint8_t b[256];
        const size_t n = std::min(len, sizeof b);
        if (!Fixed(len, n, b)) return false;
        const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(b, 0, n));
        s.assign(reinterpret_cast<const char*>(b), std::min<size_t>(nul ? size_t(nul - b) : n, max));
        return true;
    }
    TRangeRec Range(const uint8_t* p) const;
    static uint16_t Clamp(uint16_t v, int max) { return uint16_t(std::min<int>(v, max)); }

    void WksStream();
    void Tail();
    void WksRecord(uint8_t op, uint8_t colour, uint16_t len);
    void SettingsRecord(uint8_t op, uint16_t len);
    void TailRecord(uint16_t id, uint16_t len);
    void Window(uint8_t op, uint16_t len);
    void Name(uint16_t len, int extra);
    void NamedGraph(uint16_t len);
    void CellRecord(uint8_t op, uint8_t colour, uint16_t len);
    void LinkValue(uint8_t op, int row, int col, const uint8_t* b, size_t n);
    void FlushLink();
    PoolRef PlaceCell(int row, int col);
    void FinishOpen();
    void MergedFileFunctions();
    void MapUserCalls();

    TRecordInput& in_;
    TReadContext& ctx_;
    int records_ = 0;
    uint16_t lastOpcode_ = 0, lastLength_ = 0;
    std::array<uint8_t, MaxCols> colw1_{};
    bool colw1Seen_ = false, colWidthSeen_ = false;
    bool tabsCleared_ = false;
    int namedGraphX_ = 0;
    std::array<uint8_t, 256> faceMap_{};
    // Merged formulas that call user functions, and the file's functions:
    // the calls are bound by name once the tail has named them.
    std::vector<std::pair<int, int>> userCalls_;
    std::vector<TUserFunc> fileFuncs_;
    // A linked formula's value waits for a STRING record of the same cell.
    bool linkPending_ = false;
    int linkRow_ = 0, linkCol_ = 0;
    double linkNumber_ = 0;
};

TRangeRec TStreamReader::Range(const uint8_t* p) const {
    TRangeRec r{int16_t(GetLE16(p)), int16_t(GetLE16(p + 2)), int16_t(GetLE16(p + 4)), int16_t(GetLE16(p + 6))};
    if (r.col1 == -1) return TRangeRec{};
    const int c1 = r.col1 + ctx_.colOffset, c2 = r.col2 + ctx_.colOffset;
    const int r1 = r.row1 + ctx_.rowOffset, r2 = r.row2 + ctx_.rowOffset;
    // A corner off the sheet would reach past the cell table in later use.
    if (!IsCellAddrValid(r1, c1) || !IsCellAddrValid(r2, c2)) return TRangeRec{};
    return TRangeRec{int16_t(c1), int16_t(r1), int16_t(c2), int16_t(r2)};
}

void TStreamReader::Run() {
    std::iota(faceMap_.begin(), faceMap_.end(), 0);
    colw1_.fill(uint8_t(DefaultSizeMark));
    uint8_t bof[6];
    if (!in_.Read(bof, 6)) {
        Truncated();
        return;
    }
    try {
        WksStream();
        FlushLink();
        // Also after a short read: no merged call may keep the file's index.
        MapUserCalls();
    } catch (const std::exception&) {
        MapUserCalls();
        // What was read stays; the record that failed is named.
        static const char* hex = "0123456789ABCDEF";
        std::string t = "Error at Record:";
        const uint8_t op = uint8_t(lastOpcode_);
        t += hex[op >> 4];
        t += hex[op & 15];
        t += '[';
        for (int shift = 12; shift >= 0; shift -= 4) t += hex[(lastLength_ >> shift) & 15];
        t += ']';
        ctx_.runtimeFailure = t;
        CalcError = 1;
        return;
    }
    if (Opening()) FinishOpen();
}

void TStreamReader::WksStream() {
    while (!CalcError) {
        if (++records_ % 32 == 0 && !HasFreeMemory()) {
            ctx_.outOfMemory = true;
            CalcError = 1;
            return;
        }
        uint16_t opcode, len;
        if (!Header(opcode, len)) return;
        const uint8_t op = uint8_t(opcode);
        if (op == WksEof && len == 0) {
            if (!userCalls_.empty()) MergedFileFunctions();
            if (!Opening()) return;
            // The bytes 1A 00 start our tail; without them the file has none.
            uint8_t mark[2];
            if (in_.Read(mark, 2) && mark[1] != 0x1A && !in_.AtEnd()) Tail();
            return;
        }
        if (op != WksString) FlushLink();
        WksRecord(op, uint8_t(opcode >> 8), len);
    }
}

void TStreamReader::WksRecord(uint8_t op, uint8_t colour, uint16_t len) {
    uint8_t b[8];
    switch (op) {
    case WksBof: Fixed(len, 2, b); return;
    case WksName: Name(len, 0); return;
    case WksNName: Name(len, 1); return;
    case WksBlank:
    case WksInteger:
    case WksNumber:
    case WksLabel:
    case WksFormula:
    case WksString: CellRecord(op, colour, len); return;
    case WksCalcOrder:
        // A length word written high byte first.
        Skip(len >= 256 ? size_t(len >> 8) : len);
        return;
    default:
        if (Opening())
            SettingsRecord(op, len);
        else
            Skip(len);
    }
}

void TStreamReader::SettingsRecord(uint8_t op, uint16_t len) {
    TSheetSettings& s = ActiveSettings;
    uint8_t b[GraphBodySize + 16];
    std::string text;
    switch (op) {
    case WksCalcMode:
        if (Fixed(len, 1, b)) s.manualRecalc = b[0] == 0;
        return;
    case WksSplit:
        if (Fixed(len, 1, b)) WksSplitMode = b[0] == 0 ? 0 : b[0] == 1 ? 1 : 0xFF;
        return;
    case WksSync:
        if (Fixed(len, 1, b)) WksSyncFlag = b[0] == 0xFF;
        return;
    case WksWindow1:
    case WksWindow2: Window(op, len); return;
    case WksColW1:
        if (Fixed(len, 3, b) && GetLE16(b) < MaxCols) {
            colw1_[GetLE16(b)] = b[2];
            colw1Seen_ = true;
        }
        return;
    case WksTable:
        if (!Fixed(len, 25, b)) return;
        WksTableType = b[0];
        s.ranges[RngTableOutput] = Range(b + 1);
        s.ranges[RngTableInput1] = Range(b + 9);
        s.ranges[RngTableInput2] = Range(b + 17);
        return;
    case WksQueryRange:
        if (!Fixed(len, 24, b)) return;
        s.ranges[RngQueryInput] = Range(b);
        s.ranges[RngQueryOutput] = Range(b + 8);
        s.ranges[RngQueryCriteria] = Range(b + 16);
        return;
    case WksPrintRange:
    case WksSortRange:
    case WksSortKey1:
    case WksSortKey2: {
        if (!Fixed(len, 8, b)) return;
        const int index = op == WksPrintRange ? RngPrint
                          : op == WksSortRange ? RngSort
                          : op == WksSortKey1  ? RngSortKey1
                                               : RngSortKey2;
        s.ranges[index] = Range(b);
        return;
    }
    case WksProtect:
        if (Fixed(len, 1, b)) s.protection = b[0] != 0;
        return;
    case WksFooter:
        if (Text(len, MaxRecordText, text)) s.footer.set(text);
        return;
    case WksHeader:
        if (Text(len, MaxRecordText, text)) s.header.set(text);
        return;
    case WksMarginsRec: {
        if (!Fixed(len, 10, b)) return;
        uint16_t w[5];
        for (int i = 0; i < 5; ++i) {
            w[i] = GetLE16(b + 2 * i);
            PrintState.WksMargins[i] = int16_t(w[i]);
        }
        auto cents = [](double x) { return std::round(x * 100) / 100; };
        SetPackedAt<double>(s, MarginsField, 1, cents(w[0] * 0.0125 * 8.5));
        SetPackedAt<double>(s, MarginsField, 2, cents(std::max(0.0, 8.5 - w[1] * 0.0125 * 8.5)));
        SetPackedAt<double>(s, MarginsField, 0, cents(w[3] / 60.0 * 11));
        SetPackedAt<double>(s, MarginsField, 3, cents(w[4] / 60.0 * 11));
        return;
    }
    case WksLabelFormat:
        // Only a prefix character can start every typed label.
        if (Fixed(len, 1, b) && IsLabelPrefix(char(b[0]))) s.labelPrefix = char(b[0]);
        return;
    case WksTitles:
        if (!Fixed(len, 16, b)) return;
        s.ranges[RngBorderRows] = Range(b);
        s.ranges[RngBorderCols] = Range(b + 8);
        return;
    case WksGraph: {
        if (!Fixed(len, GraphBodySize, b)) return;
        std::array<uint8_t, GraphRecSize> g = GraphBytes(CurGraph);
        std::memcpy(g.data() + GraphBodyFirst, b, GraphBodySize);
        GraphRecFromBytes(g.data(), CurGraph);
        if (CurGraph.XStep <= 1) CurGraph.XStep = 5;
        if (CurGraph.YStep <= 1) CurGraph.YStep = 5;
        CurGraph.XRange = Range(g.data() + 13);
        for (int i = 0; i < 6; ++i) {
            CurGraph.SeriesRange[i] = Range(g.data() + 21 + 8 * i);
            CurGraph.LabelRange[i] = Range(g.data() + 69 + 8 * i);
        }
        return;
    }
    case WksNamedGraph: NamedGraph(len); return;
    case WksCursorW12:
        if (Fixed(len, 1, b) && b[0] == 2) ctx_.focusActivePane = true;
        return;
    default: Skip(len); return;
    }
}

void TStreamReader::Window(uint8_t op, uint16_t len) {
    uint8_t b[WindowBodySize];
    if (!Fixed(len, WindowBodySize, b)) return;
    // Positions and the default width are checked before anyone lays out a pane.
    PutLE16(b, Clamp(GetLE16(b), MaxCols - 1));
    PutLE16(b + 2, Clamp(GetLE16(b + 2), MaxRows - 1));
    PutLE16(b + 6, uint16_t(std::clamp<int>(GetLE16(b + 6), 1, 255)));
    PutLE16(b + 12, Clamp(GetLE16(b + 12), MaxCols - 1));
    PutLE16(b + 14, Clamp(GetLE16(b + 14), MaxRows - 1));
    const int pane = op == WksWindow1 ? 0 : 1;
    std::memcpy(LayoutDefaults[pane].body, b, WindowBodySize);
    const TPaneView view{GetLE16(b), GetLE16(b + 2), GetLE16(b + 12), GetLE16(b + 14)};
    TWorksheetWindowRecords& w = WindowRecords();
    if (pane == 0) {
        ActiveSettings.defaultFormat = b[4];
        CursorCol = int16_t(view.cursorCol);
        CursorRow = int16_t(view.cursorRow);
        const TLayoutDefaults first = LayoutDefaults[0];
        ResetLayoutDefaults();
        LayoutDefaults[0] = first;
        w.SetPaneView(0, view);
    } else {
        w.FocusActivePane();
        w.SetPaneView(1, view);
        w.FocusActivePane();
    }
}

void TStreamReader::Name(uint16_t len, int extra) {
    uint8_t b[NameRecordLimit];
    const int nameLen = int(len) - 8 - extra;
    if (RangeNameCount >= MaxLoadedNames || ctx_.link || len >= NameRecordLimit || nameLen < 0) {
        Skip(len);
        if (!ctx_.truncated) CalcError = 0;
        return;
    }
    if (!in_.Read(b, len)) {
        Truncated();
        return;
    }
    const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(b, 0, size_t(nameLen)));
    std::string name(reinterpret_cast<const char*>(b), std::min<size_t>(nul ? size_t(nul - b) : size_t(nameLen), 12));
    const uint8_t* rangeBytes = b + nameLen;
    if (name.size() >= 6 && name.compare(0, 2, "G!") == 0) {
        // The hidden sheet defaults; an external sheet keeps its own to itself.
        if (!ctx_.external && (Opening() || !ctx_.sourceGiven)) {
            if (Opening()) WksDefaultWidth = uint8_t(name[2]) == 255 ? 0 : uint8_t(name[2]);
            ActiveSettings.hideZeros = (uint8_t(name[3]) & 1) != 0;
            ActiveSettings.colourNegative = (uint8_t(name[3]) & 4) != 0;
        }
    } else if (ctx_.merge && ctx_.sourceGiven) {
        std::string key = name;
        SqueezeUpper(key);
        if (!ctx_.sourceName.empty() && key == ctx_.sourceName) {
            const TRangeRec r{int16_t(GetLE16(rangeBytes)), int16_t(GetLE16(rangeBytes + 2)), int16_t(GetLE16(rangeBytes + 4)),
                              int16_t(GetLE16(rangeBytes + 6))};
            if (IsCellAddrValid(r.row1, r.col1) && IsCellAddrValid(r.row2, r.col2)) {
                ctx_.window = NormalRange(r);
                ctx_.rowOffset = ctx_.targetRow - ctx_.window.row1;
                ctx_.colOffset = ctx_.targetCol - ctx_.window.col1;
            }
        }
    } else if (!ctx_.external && !name.empty()) {
        UpperStr(name);
        const TRangeRec r = Range(rangeBytes);
        const int at = SearchRangeName(name, 1, RangeNameCount);
        if (at <= 0) InsertRangeName(name, r, -at, RangeNameCount);
    }
    CalcError = 0;
}

void TStreamReader::NamedGraph(uint16_t len) {
    uint8_t b[16 + GraphBodySize];
    if (GraphCount >= MaxNamedGraphs) {
        Skip(len);
        return;
    }
    if (!Fixed(len, sizeof b, b)) return;
    PoolRef block = 0;
    PoolGetMem(block, GraphRecSize);
    if (!block) {
        ctx_.outOfMemory = true;
        CalcError = 1;
        return;
    }
    const TGraphRec saved = CurGraph;
    const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(b, 0, 16));
    const std::string name(reinterpret_cast<const char*>(b), std::min<size_t>(nul ? size_t(nul - b) : 16, 12));
    // The body goes through the current graph, as a GRAPH record would.
    std::array<uint8_t, GraphRecSize> g = GraphBytes(CurGraph);
    std::memcpy(g.data() + GraphBodyFirst, b + 16, GraphBodySize);
    GraphRecFromBytes(g.data(), CurGraph);
    if (CurGraph.XStep <= 1) CurGraph.XStep = 5;
    if (CurGraph.YStep <= 1) CurGraph.YStep = 5;
    CurGraph.XRange = Range(g.data() + 13);
    for (int i = 0; i < 6; ++i) {
        CurGraph.SeriesRange[i] = Range(g.data() + 21 + 8 * i);
        CurGraph.LabelRange[i] = Range(g.data() + 69 + 8 * i);
    }
    CurGraph.Name.set(name);
    StoreGraphRec(block, CurGraph);
    CurGraph = saved;
    GraphCount += 1;
    GraphTable[GraphCount] = block;
}

// An EXTFUNC record's function: a name longer than its field, or more
// arguments than a call has, are cut.
TUserFunc UserFuncFromRecord(const uint8_t* b) {
    TUserFunc u;
    std::memcpy(&u, b, UserFuncRecSize);
    u.name.len = std::min<uint8_t>(u.name.len, 12);
    const int32_t args = std::clamp(int32_t(GetLE32(b + offsetof(TUserFunc, argCount))), 0, MaxUserFuncArgs);
    std::memcpy(reinterpret_cast<uint8_t*>(&u) + offsetof(TUserFunc, argCount), &args, 4);
    return u;
}

// The colour a section 1 opcode's high byte gives a cell.
TCellColor OpcodeColour(uint8_t colour) {
    return colour ? (TCellColor(colour & 0x0F) << 24) | Palette16[colour >> 4] : 0xC0000000u;
}

// Empties a cell for new contents. A formula still in file form has no
// registered references: unregistering would read its file words as cells.
void ClearForLoad(PoolRef cell) {
    TCellRec* c = Cell(cell);
    if (!(c->kind & KindFileRefsBit)) {
        EmptyCell(cell);
        return;
    }
    // The result sits unaligned in the packed record: freed through a copy.
    PoolRef result = CellKind(c->kind) == KindFormulaText ? PoolRef(c->value.strResult) : 0;
    FreeHeapString(result);
    FreeHeapString(c->text);
    c->kind = KindBlank;
    c->value.raw = 0;
}

PoolRef TStreamReader::PlaceCell(int row, int col) {
    const PoolRef cell = GetCell(row, col);
    if (!cell) {
        if (CalcError)
            ctx_.placementFailed = true;
        else
            ctx_.outOfMemory = true;
        CalcError = 1;
        return 0;
    }
    if (ctx_.merge) {
        ctx_.highRow = std::max(ctx_.highRow, row);
        ctx_.highCol = std::max(ctx_.highCol, col);
    }
    return cell;
}

void TStreamReader::FlushLink() {
    if (!linkPending_) return;
    linkPending_ = false;
    LinkIsText = false;
    SetLinkValue(linkRow_, linkCol_, linkNumber_, std::string());
}

void TStreamReader::LinkValue(uint8_t op, int row, int col, const uint8_t* b, size_t n) {
    auto text = [&](size_t skip) {
        const uint8_t* t = b + 5;
        const size_t k = n > 5 ? n - 5 : 0;
        const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(t, 0, k));
        std::string s(reinterpret_cast<const char*>(t), nul ? size_t(nul - t) : k);
        return s.substr(std::min(skip, s.size()));
    };
    if (op == WksString) {
        // A text result stands in for its formula's stored value.
        if (linkPending_ && linkRow_ == row && linkCol_ == col) linkPending_ = false;
        FlushLink();
        LinkIsText = true;
        SetLinkValue(row, col, 0, text(0));
        return;
    }
    if (op == WksFormula) {
        linkPending_ = true;
        linkRow_ = row;
        linkCol_ = col;
        linkNumber_ = FixDouble(GetLEDouble(b + 5));
        return;
    }
    LinkIsText = op == WksLabel;
    const double x = op == WksInteger ? double(int16_t(GetLE16(b + 5))) : op == WksNumber ? FixDouble(GetLEDouble(b + 5)) : 0;
    SetLinkValue(row, col, x, LinkIsText ? text(1) : std::string());
}

void TStreamReader::CellRecord(uint8_t op, uint8_t colour, uint16_t len) {
    const size_t need = op == WksBlank ? 5 : op == WksInteger ? 7 : op == WksNumber ? 13 : op == WksFormula ? 15 : 6;
    const size_t max = op == WksFormula ? MaxFormulaRecord : op == WksLabel || op == WksString ? MaxLabelRecord : need;
    if (len < need || (len > max && (op == WksFormula || op == WksLabel || op == WksString))) {
        Skip(len);
        return;
    }
    uint8_t b[MaxFormulaRecord + 1];
    const size_t n = std::min<size_t>(len, max);
    if (!in_.Read(b, n)) {
        Truncated();
        return;
    }
    Skip(len - n);
    if (CalcError) return;
    const int col = GetLE16(b + 1), row = GetLE16(b + 3);
    if (ctx_.link) {
        LinkValue(op, row, col, b, n);
        return;
    }
    if (ctx_.merge && !InRange(ctx_.window, row, col)) return;
    if (ctx_.merge && op == WksString && !ctx_.valuesOnly) return;
    const int tr = row + (ctx_.merge ? ctx_.rowOffset : 0);
    const int tc = col + (ctx_.merge ? ctx_.colOffset : 0);
    auto textAt = [&](size_t from) {
        const size_t k = n > from ? n - from : 0;
        const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(b + from, 0, k));
        return std::string(reinterpret_cast<const char*>(b + from), std::min<size_t>(nul ? size_t(nul - (b + from)) : k, MaxTextLen));
    };

    // The formula's code is checked before any cell is touched.
    TFormulaCode code;
    const bool asFormula = op == WksFormula && !ctx_.valuesOnly;
    if (asFormula) {
        const size_t size = GetLE16(b + 13);
        if (size + 15 > n) {
            ctx_.invalidFormula = true;
            return;
        }
        code.assign(size + 2, '\0');
        std::memcpy(code.data() + 2, b + 15, size);
        size_t end = size + 1;
        if (size >= 2 && code[end] == 0 && code[end - 1] == char(OpEnd)) end -= 1;
        code.resize(end + 1);
        code[0] = char(uint8_t(std::min<size_t>(end, 255)));
        if (end > 255 || !IsLoadableFormula(CodeBytes(code), int(code.size()))) {
            ctx_.invalidFormula = true;
            return;
        }
    }

    if (op == WksString && !ctx_.merge) {
        const PoolRef cell = PlaceCell(tr, tc);
        if (!cell) return;
        TCellRec* c = Cell(cell);
        if (CellKind(c->kind) <= KindFormulaNumber && (c->kind & KindFileRefsBit)) {
            const std::string s = textAt(5);
            PoolRef str = s.empty() ? 0 : NewHeapString(s);
            if (!s.empty() && !str) {
                ctx_.outOfMemory = true;
                CalcError = 1;
                return;
            }
            c = Cell(cell);
            // A second STRING for the formula replaces the first.
            PoolRef old = CellKind(c->kind) == KindFormulaText ? PoolRef(c->value.strResult) : 0;
            FreeHeapString(old);
            c->kind = KindFileRefsBit; // kind 0: a text result
            c->value.raw = 0;
            c->value.strResult = str;
            return;
        }
        ClearForLoad(cell);
        const PoolRef t = NewHeapString("^<ERROR>");
        c = Cell(cell);
        c->text = t;
        c->kind = t ? KindLabel : KindBlank;
        c->format = b[0];
        c->colour = OpcodeColour(colour);
        return;
    }

    const PoolRef cell = PlaceCell(tr, tc);
    if (!cell) return;
    const double before = ctx_.merge && (ctx_.arithmetic == 2 || ctx_.arithmetic == 3) ? CellNumber(cell) : 0;
    const double sign = ctx_.arithmetic == 3 ? -1 : 1;
    ClearForLoad(cell);
    PoolRef text = 0;
    uint8_t kind = KindBlank;
    double number = 0;
    int16_t integer = 0;
    switch (op) {
    case WksBlank: break;
    case WksInteger:
        integer = int16_t(GetLE16(b + 5));
        if (ctx_.merge) {
            kind = KindReal;
            number = before + sign * integer;
        } else {
            kind = KindInteger;
        }
        break;
    case WksNumber:
        kind = KindReal;
        number = before + sign * FixDouble(GetLEDouble(b + 5));
        break;
    case WksLabel:
    case WksString: {
        std::string s = textAt(5);
        if (op == WksString) s = std::string(1, ActiveSettings.labelPrefix) + s;
        // A label always starts with its prefix.
        if (s.empty()) s.assign(1, ActiveSettings.labelPrefix);
        text = NewHeapString(s);
        if (!text) {
            ctx_.outOfMemory = true;
            CalcError = 1;
            return;
        }
        kind = KindLabel;
        break;
    }
    case WksFormula:
        number = before + sign * FixDouble(GetLEDouble(b + 5));
        if (!asFormula) {
            kind = KindReal;
            break;
        }
        text = NewFormulaCode(code);
        if (!text) {
            ctx_.outOfMemory = true;
            CalcError = 1;
            return;
        }
        if (ctx_.merge && FormulaHasUserFunc(CodeBytes(code))) userCalls_.emplace_back(tr, tc);
        if (b[11] == 0xF0 && b[12] == 0x7F) {
            kind = KindFormulaNumber | KindFileRefsBit | KindErrorBit;
            number = -1.0;
        } else {
            kind = KindFormulaNumber | KindFileRefsBit;
        }
        break;
    default: break;
    }
    TCellRec* c = Cell(cell);
    c->kind = kind;
    c->text = text;
    c->value.raw = 0;
    if (kind == KindInteger)
        c->value.integer = integer;
    else if (kind == KindReal || kind & KindFileRefsBit)
        c->value.number = number;
    c->format = b[0];
    c->colour = OpcodeColour(colour);
}

// A merge takes nothing of the tail but the functions its formulas call.
void TStreamReader::MergedFileFunctions() {
    uint8_t mark[2];
    if (in_.Read(mark, 2) && mark[1] != 0x1A && !in_.AtEnd()) {
        uint8_t b[UserFuncRecSize];
        uint16_t id, len;
        while (!CalcError && Header(id, len) && id != TailEof && id != 0) {
            if (id == TailExtFunc && fileFuncs_.size() < size_t(MaxSheetFuncs)) {
                if (Fixed(len, UserFuncRecSize, b)) fileFuncs_.push_back(UserFuncFromRecord(b));
            } else {
                Skip(len);
            }
        }
    }
    // A tail that ends early takes none of the merged cells away.
    if (ctx_.truncated) {
        ctx_.truncated = false;
        CalcError = 0;
    }
}

// Each call of a merged formula is bound to the target's function of the
// same name, which is taken into the target's table when it is missing. A
// call the file cannot name, or that the table cannot take, drops its
// formula.
void TStreamReader::MapUserCalls() {
    const uint8_t readError = CalcError;
    std::sort(userCalls_.begin(), userCalls_.end());
    userCalls_.erase(std::unique(userCalls_.begin(), userCalls_.end()), userCalls_.end());
    for (const auto& [row, col] : userCalls_) {
        const PoolRef cell = FindCell(row, col);
        uint8_t* code = cell && (Cell(cell)->kind & KindFileRefsBit) ? FormulaCodeBytes(cell) : nullptr;
        if (!code) continue;
        bool bound = true;
        for (int pos = FormulaCodeStart; pos < code[0] && code[pos] != OpEnd; pos = NextTokenPos(code, pos)) {
            if (code[pos] != OpUserFunc) continue;
            const int i = code[pos + 1];
            bound = i >= 1 && size_t(i) <= fileFuncs_.size();
            if (!bound) break;
            const TUserFunc& f = fileFuncs_[size_t(i - 1)];
            int j = FindSheetFunction(f.name.str());
            std::string name;
            int args = 0;
            if (j && (!SheetFuncInfo(j, name, args) || args != std::clamp(int(f.argCount), 0, MaxUserFuncArgs)))
                j = 0; // the same name with other arguments: the call cannot be bound
            else if (!j && !f.name.str().empty())
                j = AppendSheetFunction(f);
            CalcError = 0;
            bound = j != 0;
            if (!bound) break;
            code = FormulaCodeBytes(cell);
            code[pos + 1] = uint8_t(j);
        }
        if (!bound) {
            ClearForLoad(cell);
            ctx_.invalidFormula = true;
        }
    }
    userCalls_.clear();
    CalcError = readError;
}

void TStreamReader::Tail() {
    SheetFuncCount = 0;
    while (!CalcError) {
        if (++records_ % 32 == 0 && !HasFreeMemory()) {
            ctx_.outOfMemory = true;
            CalcError = 1;
            return;
        }
        uint16_t id, len;
        if (!Header(id, len)) return;
        if (id == TailEof || id == 0) return;
        TailRecord(id, len);
    }
}

void TStreamReader::TailRecord(uint16_t id, uint16_t len) {
    TSheetSettings& s = ActiveSettings;
    TWorksheetWindowRecords& w = WindowRecords();
    // The largest fixed part: the graph's tail bytes.
    uint8_t b[GraphTailSize];
    static_assert(GraphTailSize >= SheetButtonRecSize && GraphTailSize >= UserFuncRecSize);
    std::string text;
    switch (id) {
    case TailGraphX: {
        if (len != GraphTailSize) break;
        if (!Fixed(len, GraphTailSize, b)) return;
        std::array<uint8_t, GraphRecSize> g = GraphBytes(CurGraph);
        std::memcpy(g.data() + GraphTailFirst, b, GraphTailSize);
        GraphRecFromBytes(g.data(), CurGraph);
        return;
    }
    case TailNamedGraphX: {
        const int i = ++namedGraphX_;
        if (len != GraphTailSize || i > GraphCount) break;
        if (!Fixed(len, GraphTailSize, b)) return;
        if (uint8_t* g = PoolPtr(GraphTable[i])) std::memcpy(g + GraphTailFirst, b, GraphTailSize);
        return;
    }
    case TailSheetButton: {
        if (!Fixed(len, SheetButtonRecSize, b)) return;
        TSheetButtonRec button;
        SheetButtonFromBytes(b, button);
        w.AddSheetButton(button);
        return;
    }
    case TailSortKeys34:
        if (!Fixed(len, 18, b)) return;
        s.ranges[RngSortKey3] = Range(b);
        SortAscending[3] = b[8] != 0;
        s.ranges[RngSortKey4] = Range(b + 9);
        SortAscending[4] = b[17] != 0;
        return;
    case TailRegressX:
        if (!Fixed(len, 16 + RegressionTermCount, b)) return;
        s.ranges[RngRegression2] = Range(b);
        s.ranges[RngRegression1] = Range(b + 8);
        for (int i = 0; i < RegressionTermCount; ++i) RegressionTerms[size_t(i)] = b[16 + i] & 7;
        return;
    case TailSheetColors:
        if (!Fixed(len, 28, b)) return;
        for (size_t i = 0; i < 7; ++i) SetPackedAt<TCellColor>(s, ColoursField, i, TCellColor(GetLE32(b + 4 * i)));
        return;
    case TailPageMargins:
        if (!Fixed(len, 24, b)) return;
        for (size_t i = 0; i < 6; ++i) SetPackedAt<double>(s, MarginsField, i, int32_t(GetLE32(b + 4 * i)) / 100.0);
        return;
    case TailTabName:
        if (!Text(len, MaxTabText, text)) return;
        if (!tabsCleared_) w.ClearTabNames();
        tabsCleared_ = true;
        w.AddTabName(text);
        return;
    case TailExtFunc: {
        if (SheetFuncCount >= MaxSheetFuncs) break;
        if (!Fixed(len, UserFuncRecSize, b)) return;
        PoolRef f = 0;
        PoolGetMem(f, UserFuncRecSize);
        TUserFunc* u = PoolAs<TUserFunc>(f);
        if (!u) {
            ctx_.outOfMemory = true;
            CalcError = 1;
            return;
        }
        *u = UserFuncFromRecord(b);
        SheetFuncs[SheetFuncCount++] = f;
        return;
    }
    case TailTypeface: {
        if (len < 3) break;
        uint8_t t[2 + 256];
        const size_t n = std::min<size_t>(len, sizeof t);
        if (!Fixed(len, n, t)) return;
        const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(t + 2, 0, n - 2));
        const std::string face(reinterpret_cast<const char*>(t + 2), std::min<size_t>(nul ? size_t(nul - (t + 2)) : n - 2, MaxFaceText));
        const uint8_t index = t[0];
        faceMap_[index] = 255;
        const std::vector<std::string>& faces = w.Typefaces();
        for (size_t i = 0; i < faces.size() && i < 255; ++i)
            if (faces[i].substr(0, MaxFaceText) == face) faceMap_[index] = uint8_t(i);
        return;
    }
    case TailSheetFont: {
        if (len < 5) break;
        uint8_t t[4 + 256];
        const size_t n = std::min<size_t>(len, sizeof t);
        if (!Fixed(len, n, t)) return;
        const uint16_t height = GetLE16(t);
        if (height == 0 || height > 255) return;
        const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(t + 4, 0, n - 4));
        TSheetFontRec font;
        font.height = height;
        font.style = GetLE16(t + 2) & 0xFF;
        font.face.assign(reinterpret_cast<const char*>(t + 4), std::min<size_t>(nul ? size_t(nul - (t + 4)) : n - 4, MaxFaceText));
        w.SetSheetFont(font);
        return;
    }
    case TailWinState: {
        if (len < WindowStateShortSize) break;
        const bool full = len >= WindowStateRecSize;
        if (!Fixed(len, full ? WindowStateRecSize : WindowStateShortSize, b)) return;
        TWindowStateRec st;
        WindowStateFromBytes(b, st, full);
        if (st.pageCount == 0 || st.pageCount > 64 || (st.pageCount & (st.pageCount - 1))) st.pageCount = 1;
        st.splitStacked = st.splitStacked ? 1 : 0;
        st.splitSideBySide = st.splitSideBySide ? 1 : 0;
        st.synced = st.synced ? 1 : 0;
        st.activePane = st.activePane == 1 ? 1 : 0;
        for (TPaneView* v : {&st.pane1, &st.pane2}) {
            v->cursorCol = Clamp(v->cursorCol, MaxCols - 1);
            v->leftCol = Clamp(v->leftCol, MaxCols - 1);
            v->cursorRow = Clamp(v->cursorRow, MaxRows - 1);
            v->topRow = Clamp(v->topRow, MaxRows - 1);
        }
        if (st.fixColFirst > st.fixColLast || st.fixColLast > MaxCols) st.fixColFirst = st.fixColLast = 0;
        if (st.fixRowFirst > st.fixRowLast || st.fixRowLast > MaxRows) st.fixRowFirst = st.fixRowLast = 0;
        const TPaneView& active = st.activePane ? st.pane2 : st.pane1;
        CursorCol = int16_t(active.cursorCol);
        CursorRow = int16_t(active.cursorRow);
        w.SetWindowState(st, full);
        return;
    }
    case TailDocTitle:
        if (Text(len, 80, text)) s.title.set(text);
        return;
    case TailDocComment:
        if (Text(len, 255, text)) s.comments.set(text);
        return;
    case TailDocRevised:
        if (Text(len, 80, text)) s.revisedBy.set(text);
        return;
    case TailDocCreated: {
        if (!Fixed(len, 16, b)) return;
        const double t = GetLEDouble(b), d = GetLEDouble(b + 8);
        const bool ok = std::isfinite(t) && std::isfinite(d);
        s.createdTime = ok ? t : -1;
        s.createdDate = ok ? d : 0;
        return;
    }
    case TailCellAttr: {
        if (!Fixed(len, 12, b)) return;
        const PoolRef cell = FindCell(GetLE16(b), GetLE16(b + 2));
        if (!cell) return;
        TCellRec* c = Cell(cell);
        c->typeface = faceMap_[b[4]];
        c->fontSize = b[5];
        c->style = b[6];
        c->border = b[7];
        c->colour = GetLE32(b + 8);
        return;
    }
    case TailColWidth:
        if (Fixed(len, 3, b) && GetLE16(b) < MaxCols) {
            colWidthSeen_ = true;
            w.SetColWidth(GetLE16(b), b[2]);
        }
        return;
    case TailRowHeight:
        if (Fixed(len, 3, b) && GetLE16(b) < MaxRows) w.SetRowHeight(GetLE16(b), b[2]);
        return;
    default: break;
    }
    Skip(len);
}

void TStreamReader::FinishOpen() {
    if (colw1Seen_ && !colWidthSeen_) {
        TWorksheetWindowRecords& w = WindowRecords();
        for (int col = 0; col < MaxCols; ++col)
            if (colw1_[size_t(col)] != DefaultSizeMark) w.SetColWidth(col, colw1_[size_t(col)]);
    }
}

} // namespace

void ReadWorksheetStream(TRecordInput& in, TReadContext& ctx) {
    TStreamReader reader(in, ctx);
    reader.Run();
}

void ReadStreamNames(TRecordInput& in, std::vector<std::string>& list) {
    uint8_t bof[6];
    if (!in.Read(bof, 6)) return;
    bool first = true;
    for (;;) {
        uint8_t h[4];
        if (!in.Read(h, 4)) return;
        const uint8_t op = h[0];
        const uint16_t len = GetLE16(h + 2);
        if (op == WksEof && len == 0) return;
        const int extra = op == WksNName ? 1 : 0;
        if ((op != WksName && op != WksNName) || len >= NameRecordLimit || len < 8 + extra) {
            if (!in.Skip(len)) return;
            continue;
        }
        uint8_t b[NameRecordLimit];
        if (!in.Read(b, len)) return;
        const size_t nameLen = size_t(len - 8 - extra);
        const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(b, 0, nameLen));
        const std::string name(reinterpret_cast<const char*>(b), std::min<size_t>(nul ? size_t(nul - b) : nameLen, 12));
        const bool hidden = first && op == WksName && name.compare(0, 2, "G!") == 0;
        if (op == WksName) first = false;
        if (hidden) continue;
        const uint8_t* p = b + nameLen;
        const TRangeRec r{int16_t(GetLE16(p)), int16_t(GetLE16(p + 2)), int16_t(GetLE16(p + 4)), int16_t(GetLE16(p + 6))};
        std::string range;
        if (IsCellAddrValid(r.row1, r.col1) && IsCellAddrValid(r.row2, r.col2)) RangeTextPlain(r, range);
        list.push_back((name + ": " + range).substr(0, 16));
    }
}

} // namespace krv
