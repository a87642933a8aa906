#include "data/worksheet/worksheet_reader.h"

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
#include "engine/values/addresses.h"
#include "engine/store/cell_store.h"
#include "engine/values/date_time.h"
#include "engine/files/doc_globals.h"
#include "engine/formula/formula_code.h"
#include "engine/formula/function_catalogue.h"
#include "engine/files/graph_record.h"
#include "engine/formula/link_cache.h"
#include "engine/store/range_names.h"
#include "engine/values/text_routines.h"
#include "engine/functions/user_functions.h"
#include "engine/values/value_format.h"

namespace krv {

// --- Formula check ----------------------------------------------------------

namespace {

// The check from the token at pos on, depth values counted so far, for the
// codes with a token of another kind than fixed.
[[gnu::noinline]] TCodeCheck LoadableFrom(const uint8_t* code, int end, int pos, int depth, const uint8_t* callArgs) {
    bool counted = true; // stack effects known so far
    bool calls = false;  // calls user functions whose arguments are not known yet
    for (TTokenCursor t(code, end, pos); t.More();) {
        int pops = t.CodeArgs();
        switch (t.Kind()) {
        case TokenEnd: return CodeRefused; // only at the end
        case TokenRangeFunc:
            if (!t.OperandRef()) return CodeRefused;
            counted = false; // one argument per column of a range the sheet names
            break;
        case TokenUserFunc: // the byte after the opcode (END at worst) names the function
            if (callArgs) {
                pops = callArgs[code[t.Pos() + 1]];
            } else {
                calls = true;
                counted = false;
            }
            break;
        default: break;
        }
        // A text token without its 0 byte before END runs past it too.
        const int next = t.StepNext();
        if (next > end) return CodeRefused;
        if (counted) {
            if (depth < pops) return CodeRefused;
            depth += t.Shape().pushes - pops;
        }
        t.To(next);
    }
    if (calls) return CodeAwaitsFunctions;
    return !counted || depth == 1 ? CodeSound : CodeRefused;
}

// The check of a code's tokens, code[FormulaCodeStart..end] with END at
// end; the bytes before them are not read, so that a record's code is
// checked where it lies.
TCodeCheck LoadableTokens(const uint8_t* code, int end, const uint8_t* callArgs) {
    if (end < FormulaCodeStart + 1 || end >= FormulaCodeMax) return CodeRefused;
    if (code[end] != OpEnd || code[FormulaCodeStart] == OpEnd) return CodeRefused;
    // Most codes hold fixed tokens and argument lists only: they are checked
    // here, without a call.
    int depth = 0;
    TTokenCursor t(code, end);
    for (; t.More(); t.To(t.FixedEnd())) {
        if (t.Kind() != TokenFixed && t.Kind() != TokenCount) return LoadableFrom(code, end, t.Pos(), depth, callArgs);
        const int pops = t.CodeArgs();
        if (depth < pops) return CodeRefused;
        depth += t.Shape().pushes - pops;
    }
    // A token running past END ends the walk beyond it (and a count byte at
    // END is no count).
    return t.Pos() == end && depth == 1 ? CodeSound : CodeRefused;
}

} // namespace

TCodeCheck CheckFormulaCode(const uint8_t* code, int size, const uint8_t* callArgs) {
    if (!code || size < 3) return CodeRefused;
    const int end = code[0];
    return end + 1 == size && code[1] == 0 ? LoadableTokens(code, end, callArgs) : CodeRefused;
}

// --- Reader -----------------------------------------------------------------

namespace {

// The most of a text record that is read: 255 characters and a NUL.
constexpr size_t TextRecordTake = 256;
// The stream asks whether the pool has room once every so many records.
constexpr int FreeMemoryCheckRecords = 32;

// The load check of a formula record's code, size bytes at bytes, and its
// END index as a cell holds the code: the file leaves out its first two
// bytes (END index, 0) and may end it with a 0 after END.
TCodeCheck CheckRecordCode(const uint8_t* bytes, size_t size, size_t& end) {
    end = size + 1;
    if (size >= 2 && bytes[size - 1] == 0 && bytes[size - 2] == OpEnd) end -= 1;
    // The file's bytes stand where the cell's code has them from its third on.
    return LoadableTokens(bytes - FormulaCodeStart, int(end), nullptr);
}

// The code of a formula record as a cell holds it, and the load check's answer.
TCodeCheck LoadedFormulaCode(const uint8_t* bytes, size_t size, uint8_t (&code)[FormulaCodeMax + 1]) {
    static_assert(MaxFormulaRecord - FormulaHeadSize + 2 <= FormulaCodeMax + 1);
    size_t end;
    const TCodeCheck check = CheckRecordCode(bytes, size, end);
    code[0] = uint8_t(end);
    code[1] = 0;
    if (size) std::memcpy(code + 2, bytes, size);
    return check;
}

// A cell record of a run, as it lies in the input's block.
struct TRunCell {
    const uint8_t* header;
    uint8_t column;
    // The pool string the record asks for after its cell: its length byte
    // (a label's characters, a formula's END index); 0 for none.
    uint8_t text;
    bool prefixOnly; // a label without characters: the sheet's prefix
};

// Whether a cell record read in place stands for what CellRecord makes of
// it on an open: of one of the common kinds, no longer than they are read,
// a formula that passes the check without calls of user functions (which
// are noted for the check that counts their arguments). Sets the record's
// text.
bool ReadsInPlace(const uint8_t* h, uint16_t len, TRunCell& cell) {
    const uint8_t* body = h + 4;
    cell.text = 0;
    cell.prefixOnly = false;
    switch (h[0]) {
    case WksInteger: return len == IntegerRecordSize;
    case WksNumber: return len == NumberRecordSize;
    case WksLabel: {
        if (len < LabelHeadSize + 1 || len > MaxLabelRecord) return false;
        const size_t left = len - LabelHeadSize;
        const void* nul = std::memchr(body + LabelHeadSize, 0, left);
        const size_t k = nul ? size_t(static_cast<const uint8_t*>(nul) - (body + LabelHeadSize)) : left;
        cell.prefixOnly = k == 0;
        cell.text = uint8_t(std::max<size_t>(std::min<size_t>(k, MaxTextLen), 1));
        return true;
    }
    case WksFormula: {
        if (len < FormulaHeadSize || len > MaxFormulaRecord) return false;
        const size_t size = GetLE16(body + FormulaHeadSize - 2);
        if (size > size_t(len - FormulaHeadSize)) return false;
        size_t end;
        if (CheckRecordCode(body + FormulaHeadSize, size, end) != CodeSound) return false;
        cell.text = uint8_t(end);
        return true;
    }
    default: return false;
    }
}

class TStreamReader {
public:
    TStreamReader(TRecordInput& in, TReadContext& ctx) : in_(in), ctx_(ctx) {}
    void Run();

private:
    bool Opening() const { return !ctx_.merge && !ctx_.link; }

    // The next header; false at the end of the input.
    bool Header(uint16_t& opcode, uint16_t& length) {
        const uint8_t* h = in_.Take(4);
        if (!h) return Truncated();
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
    // The first `take` bytes of a record of length len (all of a shorter
    // one) as the fields to read, the rest of it skipped; a record shorter
    // than need is skipped whole and gives false.
    bool Body(size_t len, size_t need, size_t take, TRecView& v) {
        if (len < need) {
            Skip(len);
            return false;
        }
        const size_t n = std::min(len, take);
        const uint8_t* p = in_.Take(n);
        if (!p) return Truncated();
        if (len > n) {
            // Skipping may refill the block under the bytes taken.
            std::memcpy(kept_, p, n);
            p = kept_;
            Skip(len - n);
        }
        v = TRecView(p, n);
        return !CalcError;
    }
    // Exactly need bytes of a record of length len.
    bool Fixed(size_t len, size_t need, TRecView& v) { return Body(len, need, need, v); }
    // A text record: at most max characters, cut at the first NUL.
    bool Text(size_t len, size_t max, std::string& s) {
        TRecView v;
        if (!Body(len, 0, TextRecordTake, v)) return false;
        s = v.Text(max);
        return true;
    }
    // A range field of the file placed by the merge offsets.
    TRangeRec Range(const TRangeRec& r) const;
    static uint16_t Clamp(uint16_t v, int max) { return uint16_t(std::min<int>(v, max)); }

    void WksStream();
    void Tail();
    void WksRecord(uint8_t op, uint8_t colour, uint16_t len);
    void SettingsRecord(uint8_t op, uint16_t len);
    void TailRecord(uint16_t id, uint16_t len);
    void Window(uint8_t op, uint16_t len);
    void Name(uint16_t len, int extra);
    void NamedGraph(uint16_t len);
    void GraphBody(TRecView& v);
    int CellRun();
    void CellRecord(uint8_t op, uint8_t colour, uint16_t len);
    void LinkValue(uint8_t op, int row, int col, TRecView& v);
    void FlushLink();
    PoolRef PlaceCell(int row, int col);
    void FinishOpen();
    void BindUserCalls();

    TRecordInput& in_;
    TReadContext& ctx_;
    uint8_t kept_[TRecordInput::TakeMax];
    int records_ = 0;
    uint16_t lastOpcode_ = 0, lastLength_ = 0;
    std::array<uint8_t, MaxCols> colw1_{};
    bool colw1Seen_ = false, colWidthSeen_ = false;
    bool tabsCleared_ = false;
    // Placed once the file's widths, heights and view stand.
    std::vector<TSheetButtonRec> sheetButtons_;
    int namedGraphX_ = 0;
    std::array<uint8_t, 256> faceMap_{};
    // The positions of the formulas that call user functions, checked and
    // bound once the tail has named the functions; a merge's file functions.
    std::vector<std::pair<int, int>> userCalls_;
    std::vector<TUserFunc> fileFuncs_;
    // A linked formula's value waits for a STRING record of the same cell.
    bool linkPending_ = false;
    int linkRow_ = 0, linkCol_ = 0;
    double linkNumber_ = 0;
    // The cell PlaceCell gave last, and whether it made it (a blank, with
    // nothing to clear).
    PoolRef lastPlaced_ = 0;
    bool placedBlank_ = false;
};

TRangeRec TStreamReader::Range(const TRangeRec& r) const {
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
    if (!in_.Take(6)) {
        Truncated();
        return;
    }
    try {
        WksStream();
        FlushLink();
        // Also after a short read: no call may keep an index the file does not name.
        BindUserCalls();
    } catch (const std::exception&) {
        BindUserCalls();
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
        if (++records_ % FreeMemoryCheckRecords == 0 && !HasFreeMemory()) {
            ctx_.outOfMemory = true;
            CalcError = 1;
            return;
        }
        if (Opening()) {
            if (const int n = CellRun()) {
                records_ += n - 1;
                continue;
            }
        }
        uint16_t opcode, len;
        if (!Header(opcode, len)) return;
        const uint8_t op = uint8_t(opcode);
        if (op == WksEof && len == 0) {
            if (ctx_.link) return;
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
    TRecView v;
    switch (op) {
    case WksBof: Fixed(len, BofRecordSize, v); return;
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
    TRecView v;
    std::string text;
    switch (op) {
    case WksCalcMode:
        if (Fixed(len, 1, v)) s.manualRecalc = v.U8() == 0;
        return;
    case WksSplit:
        if (Fixed(len, 1, v)) {
            const uint8_t mode = v.U8();
            WksSplitMode = mode == 0 ? 0 : mode == 1 ? 1 : 0xFF;
        }
        return;
    case WksSync:
        if (Fixed(len, 1, v)) WksSyncFlag = v.U8() == 0xFF;
        return;
    case WksWindow1:
    case WksWindow2: Window(op, len); return;
    case WksColW1:
        if (Fixed(len, ColWidthRecordSize, v)) {
            const uint16_t col = v.U16();
            const uint8_t width = v.U8();
            if (col < MaxCols) {
                colw1_[col] = width;
                colw1Seen_ = true;
            }
        }
        return;
    case WksTable:
        if (!Fixed(len, TableRecordSize, v)) return;
        WksTableType = v.U8();
        s.ranges[RngTableOutput] = Range(v.Range());
        s.ranges[RngTableInput1] = Range(v.Range());
        s.ranges[RngTableInput2] = Range(v.Range());
        return;
    case WksQueryRange:
        if (!Fixed(len, QueryRangesSize, v)) return;
        s.ranges[RngQueryInput] = Range(v.Range());
        s.ranges[RngQueryOutput] = Range(v.Range());
        s.ranges[RngQueryCriteria] = Range(v.Range());
        return;
    case WksPrintRange:
    case WksSortRange:
    case WksSortKey1:
    case WksSortKey2: {
        if (!Fixed(len, RangeFieldSize, v)) return;
        const int index = op == WksPrintRange ? RngPrint
                          : op == WksSortRange ? RngSort
                          : op == WksSortKey1  ? RngSortKey1
                                               : RngSortKey2;
        s.ranges[index] = Range(v.Range());
        return;
    }
    case WksProtect:
        if (Fixed(len, 1, v)) s.protection = v.U8() != 0;
        return;
    case WksFooter:
        if (Text(len, MaxRecordText, text)) s.footer.set(text);
        return;
    case WksHeader:
        if (Text(len, MaxRecordText, text)) s.header.set(text);
        return;
    case WksMarginsRec: {
        if (!Fixed(len, MarginsRecordSize, v)) return;
        uint16_t w[5];
        for (int i = 0; i < 5; ++i) {
            w[i] = v.U16();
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
        if (Fixed(len, 1, v)) {
            // Only a prefix character can start every typed label.
            const char prefix = char(v.U8());
            if (IsLabelPrefix(prefix)) s.labelPrefix = prefix;
        }
        return;
    case WksTitles:
        if (!Fixed(len, TitlesRecordSize, v)) return;
        s.ranges[RngBorderRows] = Range(v.Range());
        s.ranges[RngBorderCols] = Range(v.Range());
        return;
    case WksGraph:
        if (Fixed(len, GraphBodySize, v)) GraphBody(v);
        return;
    case WksNamedGraph: NamedGraph(len); return;
    case WksCursorW12:
        if (Fixed(len, 1, v) && v.U8() == 2) ctx_.focusActivePane = true;
        return;
    default: Skip(len); return;
    }
}

// A graph body read into the current graph: the series and label ranges
// placed, steps of 0 and 1 taken as 5.
void TStreamReader::GraphBody(TRecView& v) {
    std::array<uint8_t, GraphRecSize> g = GraphBytes(CurGraph);
    v.Raw(g.data() + GraphBodyFirst, GraphBodySize);
    GraphRecFromBytes(g.data(), CurGraph);
    if (CurGraph.XStep <= 1) CurGraph.XStep = 5;
    if (CurGraph.YStep <= 1) CurGraph.YStep = 5;
    // The body opens with the X range, the six series ranges and the six label ranges.
    TRecView ranges(g.data() + GraphBodyFirst, GraphBodySize);
    CurGraph.XRange = Range(ranges.Range());
    for (int i = 0; i < 6; ++i) CurGraph.SeriesRange[i] = Range(ranges.Range());
    for (int i = 0; i < 6; ++i) CurGraph.LabelRange[i] = Range(ranges.Range());
}

void TStreamReader::Window(uint8_t op, uint16_t len) {
    TRecView v;
    if (!Fixed(len, WindowBodySize, v)) return;
    // The whole body goes into the layout defaults, with the positions and
    // the default width checked before anyone lays out a pane.
    uint8_t b[WindowBodySize];
    std::memcpy(b, v.Here(), WindowBodySize);
    TPaneView view;
    view.cursorCol = Clamp(v.U16(), MaxCols - 1);
    view.cursorRow = Clamp(v.U16(), MaxRows - 1);
    const uint8_t format = v.U8();
    v.Skip(1);
    const uint16_t width = uint16_t(std::clamp<int>(v.U16(), 1, 255));
    v.Skip(4); // columns and rows on screen
    view.leftCol = Clamp(v.U16(), MaxCols - 1);
    view.topRow = Clamp(v.U16(), MaxRows - 1);
    PutLE16(b, view.cursorCol);
    PutLE16(b + 2, view.cursorRow);
    PutLE16(b + 6, width);
    PutLE16(b + 12, view.leftCol);
    PutLE16(b + 14, view.topRow);
    const int pane = op == WksWindow1 ? 0 : 1;
    std::memcpy(LayoutDefaults[pane].body, b, WindowBodySize);
    TWorksheetWindowRecords& w = WindowRecords();
    if (pane == 0) {
        ActiveSettings.defaultFormat = format;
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
    const int nameLen = int(len) - RangeFieldSize - extra;
    if (RangeNameCount >= MaxLoadedNames || ctx_.link || len >= NameRecordLimit || nameLen < 0) {
        Skip(len);
        if (!ctx_.truncated) CalcError = 0;
        return;
    }
    TRecView v;
    if (!Fixed(len, len, v)) return;
    // The name field takes what the range leaves of the record.
    std::string name = v.NameField(size_t(nameLen));
    const TRangeRec fileRange = v.Range();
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
            const TRangeRec& r = fileRange;
            if (IsCellAddrValid(r.row1, r.col1) && IsCellAddrValid(r.row2, r.col2)) {
                ctx_.window = Normalised(r);
                ctx_.rowOffset = ctx_.targetRow - ctx_.window.row1;
                ctx_.colOffset = ctx_.targetCol - ctx_.window.col1;
            }
        }
    } else if (!ctx_.external && !name.empty()) {
        UpperStr(name);
        const TRangeRec r = Range(fileRange);
        const int at = SearchRangeName(name, 1, RangeNameCount);
        if (at <= 0) InsertRangeName(name, r, -at, RangeNameCount);
    }
    CalcError = 0;
}

void TStreamReader::NamedGraph(uint16_t len) {
    if (GraphCount >= MaxNamedGraphs) {
        Skip(len);
        return;
    }
    TRecView v;
    if (!Fixed(len, NamedGraphRecordSize, v)) return;
    PoolRef block = 0;
    PoolGetMem(block, GraphRecSize);
    if (!block) {
        ctx_.outOfMemory = true;
        CalcError = 1;
        return;
    }
    const TGraphRec saved = CurGraph;
    const std::string name = v.NameField();
    // The body goes through the current graph, as a GRAPH record would.
    GraphBody(v);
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
        // A blank (every cell the read makes) has nothing to give back.
        if (CellKind(c->kind) != KindBlank) EmptyCell(cell);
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
    // Files hold their rows' cells in column order: a cell past the last one
    // placed, at the end of the same row, is made after it without a search.
    const TCellRec* last = Cell(lastPlaced_);
    const bool appended = last && last->row == row && last->column < col && !last->next && IsCellAddrValid(row, col);
    if (appended) MarkModified();
    const PoolRef cell = appended ? NewCellBetween(lastPlaced_, 0, row, col) : GetCell(row, col);
    lastPlaced_ = cell;
    placedBlank_ = appended;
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

// The cell record's fields after its header go to the @LINK cache.
void TStreamReader::LinkValue(uint8_t op, int row, int col, TRecView& v) {
    auto text = [&](size_t skip) {
        const std::string_view s = v.TextView(TRecordInput::TakeMax);
        return std::string(s.substr(std::min(skip, s.size())));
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
        linkNumber_ = FixDouble(v.F64());
        return;
    }
    LinkIsText = op == WksLabel;
    const double x = op == WksInteger ? double(int16_t(v.U16())) : op == WksNumber ? FixDouble(v.F64()) : 0;
    SetLinkValue(row, col, x, LinkIsText ? text(1) : std::string());
}

// The cell records that follow one another along a row, each past the one
// before (the first past the row's last cell, or in an empty row), read in
// place from the input's block as CellRecord reads them one by one. Their
// cells and texts are asked of the pool in one run, in the order the
// records would ask; the count read, 0 when the next record is no such one.
// A run ends before the next free-memory check.
int TStreamReader::CellRun() {
    size_t have;
    const uint8_t* const input = in_.Ahead(have);
    const int most = FreeMemoryCheckRecords - records_ % FreeMemoryCheckRecords;
    TRunCell cells[FreeMemoryCheckRecords];
    uint32_t sizes[2 * FreeMemoryCheckRecords];
    int n = 0, requests = 0, row = 0;
    PoolRef prev = 0;
    for (size_t at = 0; n < most && have - at >= 4;) {
        const uint8_t* const h = input + at;
        const uint16_t len = GetLE16(h + 2);
        if (have - at - 4 < len || len < CellHeaderSize) break;
        const int col = GetLE16(h + 5), r = GetLE16(h + 7);
        if (n == 0) {
            if (!IsCellAddrValid(r, col)) break;
            const TCellRec* last = Cell(lastPlaced_);
            if (last && last->row == r && last->column < col && !last->next)
                prev = lastPlaced_;
            else if (!CellTable || RowHead(r))
                break;
            row = r;
        } else if (r != row || col <= cells[n - 1].column || col >= MaxCols) {
            break;
        }
        TRunCell& cell = cells[n];
        if (!ReadsInPlace(h, len, cell)) break;
        cell.header = h;
        cell.column = uint8_t(col);
        sizes[requests++] = sizeof(TCellRec);
        if (cell.text) sizes[requests++] = uint32_t(cell.text) + 1;
        at += 4 + size_t(len);
        ++n;
    }
    if (n == 0) return 0;

    // Nothing below throws: what the records made stays whole.
    std::vector<PoolRef>& formulas = ctx_.fileFormulas;
    if (formulas.capacity() - formulas.size() < size_t(n))
        formulas.reserve(std::max(2 * formulas.capacity(), formulas.size() + size_t(n)));
    // The first cell of an empty row is where GetCell makes it, after a
    // search that found no cell.
    if (!prev) CellPrev = 0;
    MarkModified();
    PoolRef refs[2 * FreeMemoryCheckRecords];
    int carved = PoolGetRun(sizes, requests, refs), taken = 0;
    // A request the run could not carve is asked for alone (opening a block,
    // or refused); the ones after it are carved again.
    auto take = [&](uint32_t size) {
        if (taken < carved) return refs[taken++];
        PoolRef p;
        PoolGetMem(p, size);
        if (p && ++taken < requests) carved = taken + PoolGetRun(sizes + taken, requests - taken, refs + taken);
        return p;
    };
    // The records up to and with the i-th are read.
    auto readTo = [&](int i) {
        const uint8_t* h = cells[i].header;
        lastOpcode_ = GetLE16(h);
        lastLength_ = GetLE16(h + 2);
        in_.Pass(size_t(h + 4 + lastLength_ - cells[0].header));
        ExtendUsedArea(row, cells[i].column);
        return i + 1;
    };
    for (int i = 0; i < n; ++i) {
        const TRunCell& run = cells[i];
        const uint8_t* const h = run.header;
        const uint8_t* const body = h + 4;
        const PoolRef cell = take(sizeof(TCellRec));
        lastPlaced_ = cell;
        placedBlank_ = true;
        if (!cell) {
            ctx_.outOfMemory = true;
            CalcError = 1;
            return readTo(i);
        }
        TCellRec* const c = MakeCellIn(cell, prev, 0, row, run.column);
        prev = cell;
        PoolRef text = 0;
        if (run.text) {
            text = take(uint32_t(run.text) + 1);
            if (!text) {
                ctx_.outOfMemory = true;
                CalcError = 1;
                return readTo(i);
            }
            uint8_t* d = PoolPtrFast(text);
            d[0] = run.text;
            if (h[0] == WksFormula) {
                // The code's first two bytes (END index, 0) are not in the file.
                d[1] = 0;
                std::memcpy(d + 2, body + FormulaHeadSize, size_t(run.text) - 1);
            } else if (run.prefixOnly) {
                d[1] = uint8_t(ActiveSettings.labelPrefix);
            } else {
                std::memcpy(d + 1, body + LabelHeadSize, run.text);
            }
        }
        uint8_t kind = KindLabel;
        double number = 0;
        switch (h[0]) {
        case WksInteger: kind = KindInteger; break;
        case WksNumber:
            kind = KindReal;
            number = FixDouble(GetLEDouble(body + CellHeaderSize));
            break;
        case WksFormula: {
            const uint64_t stored = GetLE64(body + CellHeaderSize);
            kind = KindFormulaNumber | KindFileRefsBit;
            number = FixDouble(std::bit_cast<double>(stored));
            if ((stored >> 48) == ErrorValueHigh) {
                kind |= KindErrorBit;
                number = -1.0;
            }
            formulas.push_back(cell);
            break;
        }
        default: break;
        }
        c->kind = kind;
        c->text = text;
        c->value.raw = 0;
        if (kind == KindInteger)
            c->value.integer = int16_t(GetLE16(body + CellHeaderSize));
        else if (kind != KindLabel)
            c->value.number = number;
        c->format = body[0];
        c->colour = OpcodeColour(h[1]);
    }
    return readTo(n - 1);
}

void TStreamReader::CellRecord(uint8_t op, uint8_t colour, uint16_t len) {
    const size_t need = op == WksBlank     ? BlankRecordSize
                        : op == WksInteger ? IntegerRecordSize
                        : op == WksNumber  ? NumberRecordSize
                        : op == WksFormula ? FormulaHeadSize
                                           : LabelHeadSize + 1;
    const bool sized = op == WksFormula || op == WksLabel || op == WksString;
    const size_t max = op == WksFormula ? MaxFormulaRecord : sized ? MaxLabelRecord : need;
    if (len > max && sized) {
        Skip(len);
        return;
    }
    TRecView v;
    if (!Body(len, need, max, v)) return;
    // The header: format, column, row.
    const uint8_t format = v.U8();
    const int col = v.U16(), row = v.U16();
    if (ctx_.link) {
        LinkValue(op, row, col, v);
        return;
    }
    if (ctx_.merge && !InRange(ctx_.window, row, col)) return;
    if (ctx_.merge && op == WksString && !ctx_.valuesOnly) return;
    const int tr = row + (ctx_.merge ? ctx_.rowOffset : 0);
    const int tc = col + (ctx_.merge ? ctx_.colOffset : 0);

    // The formula's value and code are checked before any cell is touched.
    uint64_t stored = 0;
    uint8_t code[FormulaCodeMax + 1];
    TCodeCheck check = CodeSound;
    const bool asFormula = op == WksFormula && !ctx_.valuesOnly;
    if (op == WksFormula) {
        stored = v.U64();
        const size_t size = v.U16();
        if (asFormula) {
            if (size > v.Left()) {
                ctx_.invalidFormula = true;
                return;
            }
            check = LoadedFormulaCode(v.Here(), size, code);
            if (check == CodeRefused) {
                ctx_.invalidFormula = true;
                return;
            }
        }
    }

    if (op == WksString && !ctx_.merge) {
        const PoolRef cell = PlaceCell(tr, tc);
        if (!cell) return;
        TCellRec* c = Cell(cell);
        if (CellKind(c->kind) <= KindFormulaNumber && (c->kind & KindFileRefsBit)) {
            const std::string_view s = v.TextView(MaxTextLen);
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
        c->format = format;
        c->colour = OpcodeColour(colour);
        return;
    }

    const PoolRef cell = PlaceCell(tr, tc);
    if (!cell) return;
    // A merge that adds or subtracts combines with the number there; any
    // other read takes the stored bits as they are (0 + -0 would be +0).
    const bool combine = ctx_.merge && (ctx_.arithmetic == 2 || ctx_.arithmetic == 3);
    const double before = combine ? CellNumber(cell) : 0;
    auto merged = [&](double x) { return !combine ? x : ctx_.arithmetic == 3 ? before - x : before + x; };
    if (!placedBlank_) ClearForLoad(cell);
    PoolRef text = 0;
    uint8_t kind = KindBlank;
    double number = 0;
    int16_t integer = 0;
    switch (op) {
    case WksBlank: break;
    case WksInteger:
        integer = int16_t(v.U16());
        if (ctx_.merge) {
            kind = KindReal;
            number = merged(integer);
        } else {
            kind = KindInteger;
        }
        break;
    case WksNumber:
        kind = KindReal;
        number = merged(FixDouble(v.F64()));
        break;
    case WksLabel:
    case WksString: {
        // A label always starts with its prefix; a text result becomes a
        // label with the sheet's own.
        char label[1 + MaxTextLen];
        size_t n = 0;
        if (op == WksString) label[n++] = ActiveSettings.labelPrefix;
        const std::string_view t = v.TextView(MaxTextLen);
        t.copy(label + n, t.size());
        n += t.size();
        if (n == 0) label[n++] = ActiveSettings.labelPrefix;
        text = NewHeapString(std::string_view(label, n));
        if (!text) {
            ctx_.outOfMemory = true;
            CalcError = 1;
            return;
        }
        kind = KindLabel;
        break;
    }
    case WksFormula:
        number = merged(FixDouble(std::bit_cast<double>(stored)));
        if (!asFormula) {
            kind = KindReal;
            break;
        }
        // The code string: its length byte is the END index.
        text = NewHeapString(std::string_view(reinterpret_cast<const char*>(code + 1), code[0]));
        if (!text) {
            ctx_.outOfMemory = true;
            CalcError = 1;
            return;
        }
        if (check == CodeAwaitsFunctions) userCalls_.emplace_back(tr, tc);
        if ((stored >> 48) == ErrorValueHigh) {
            kind = KindFormulaNumber | KindFileRefsBit | KindErrorBit;
            number = -1.0;
        } else {
            kind = KindFormulaNumber | KindFileRefsBit;
        }
        break;
    default: break;
    }
    if (kind & KindFileRefsBit) ctx_.fileFormulas.push_back(cell);
    TCellRec* c = Cell(cell);
    c->kind = kind;
    c->text = text;
    c->value.raw = 0;
    if (kind == KindInteger)
        c->value.integer = integer;
    else if (kind == KindReal || kind & KindFileRefsBit)
        c->value.number = number;
    c->format = format;
    c->colour = OpcodeColour(colour);
}

// The calls of a merged formula are bound to the target's function of the
// same name, which is taken into the target's table when it is missing: its
// index there, 0 when the table cannot take it.
int TargetFunction(const TUserFunc& f) {
    int j = FindSheetFunction(f.name.str());
    std::string name;
    int args = 0;
    if (j && (!SheetFuncInfo(j, name, args) || args != f.argCount))
        j = 0; // the same name with other arguments: the call cannot be bound
    else if (!j && !f.name.str().empty())
        j = AppendSheetFunction(f);
    CalcError = 0;
    return j;
}

// The formulas that call user functions, once the file's functions are
// known (an open's in the document's table, a merge's aside): each call
// takes the arguments of the file's function its index names, none when
// the file names none, and a formula whose stack that leaves unsound is
// dropped. An open's calls keep the file's functions; a merge's are bound
// to the target's (TargetFunction), and a formula with a call the target
// cannot take is dropped. A call of a function the file does not name
// calls no function (@NOFUN, ERR when evaluated).
void TStreamReader::BindUserCalls() {
    const uint8_t readError = CalcError;
    std::sort(userCalls_.begin(), userCalls_.end());
    userCalls_.erase(std::unique(userCalls_.begin(), userCalls_.end()), userCalls_.end());
    // The file's functions by index: named, and the arguments each takes
    // (UserFuncFromRecord kept them to 0..10).
    std::array<bool, 256> named{};
    std::array<uint8_t, 256> args{};
    const int count = Opening() ? int(SheetFuncCount) : int(fileFuncs_.size());
    for (int i = 1; i <= count; ++i) {
        std::string name;
        int n = Opening() ? 0 : int(fileFuncs_[size_t(i - 1)].argCount);
        named[size_t(i)] = !Opening() || SheetFuncInfo(i, name, n);
        args[size_t(i)] = uint8_t(n);
    }
    for (const auto& [row, col] : userCalls_) {
        const PoolRef cell = FindCell(row, col);
        // A cell read again since as another kind holds no such formula.
        uint8_t* code = cell && (Cell(cell)->kind & KindFileRefsBit) ? FormulaCodeBytes(cell) : nullptr;
        if (!code) continue;
        bool bound = CheckFormulaCode(code, code[0] + 1, args.data()) == CodeSound;
        for (TTokenCursor t(code, code[0]); bound && t.More() && t.Kind() != TokenEnd; t.Advance()) {
            if (t.Op() != OpUserFunc) continue;
            const int pos = t.Pos();
            const int i = code[pos + 1];
            int j = 0;
            if (named[size_t(i)]) {
                j = Opening() ? i : TargetFunction(fileFuncs_[size_t(i - 1)]);
                bound = j != 0;
            }
            if (bound) code[pos + 1] = uint8_t(j);
        }
        if (!bound) {
            ClearForLoad(cell);
            ctx_.invalidFormula = true;
        }
    }
    userCalls_.clear();
    CalcError = readError;
}

// The tail: an open takes its records, a merge only the functions its
// formulas call; either reads it to its end.
void TStreamReader::Tail() {
    if (Opening()) SheetFuncCount = 0;
    while (!CalcError) {
        if (++records_ % FreeMemoryCheckRecords == 0 && !HasFreeMemory()) {
            ctx_.outOfMemory = true;
            CalcError = 1;
            return;
        }
        uint16_t id, len;
        if (!Header(id, len)) return;
        if (id == TailEof || id == 0) return;
        if (Opening()) {
            TailRecord(id, len);
        } else if (TRecView v; id == TailExtFunc && fileFuncs_.size() < size_t(MaxSheetFuncs)) {
            if (Fixed(len, UserFuncRecSize, v)) fileFuncs_.push_back(UserFuncFromRecord(v.Here()));
        } else {
            Skip(len);
        }
    }
}

void TStreamReader::TailRecord(uint16_t id, uint16_t len) {
    TSheetSettings& s = ActiveSettings;
    TWorksheetWindowRecords& w = WindowRecords();
    TRecView v;
    std::string text;
    switch (id) {
    case TailGraphX: {
        if (len != GraphTailSize) break;
        if (!Fixed(len, GraphTailSize, v)) return;
        std::array<uint8_t, GraphRecSize> g = GraphBytes(CurGraph);
        v.Raw(g.data() + GraphTailFirst, GraphTailSize);
        GraphRecFromBytes(g.data(), CurGraph);
        return;
    }
    case TailNamedGraphX: {
        const int i = ++namedGraphX_;
        if (len != GraphTailSize || i > GraphCount) break;
        if (!Fixed(len, GraphTailSize, v)) return;
        if (uint8_t* g = PoolPtr(GraphTable[i])) v.Raw(g + GraphTailFirst, GraphTailSize);
        return;
    }
    case TailSheetButton: {
        if (!Fixed(len, SheetButtonRecSize, v)) return;
        TSheetButtonRec button;
        SheetButtonFromBytes(v.Here(), button);
        sheetButtons_.push_back(button);
        return;
    }
    case TailSortKeys34:
        if (!Fixed(len, SortKeys34RecordSize, v)) return;
        s.ranges[RngSortKey3] = Range(v.Range());
        SortAscending[3] = v.U8() != 0;
        s.ranges[RngSortKey4] = Range(v.Range());
        SortAscending[4] = v.U8() != 0;
        return;
    case TailRegressX:
        if (!Fixed(len, RegressXHeadSize + RegressionTermCount, v)) return;
        s.ranges[RngRegression2] = Range(v.Range());
        s.ranges[RngRegression1] = Range(v.Range());
        for (int i = 0; i < RegressionTermCount; ++i) RegressionTerms[size_t(i)] = v.U8() & 7;
        return;
    case TailSheetColors:
        if (!Fixed(len, SheetColorsRecordSize, v)) return;
        for (size_t i = 0; i < 7; ++i) SetPackedAt<TCellColor>(s, ColoursField, i, TCellColor(v.U32()));
        return;
    case TailPageMargins:
        if (!Fixed(len, PageMarginsRecordSize, v)) return;
        for (size_t i = 0; i < 6; ++i) SetPackedAt<double>(s, MarginsField, i, int32_t(v.U32()) / 100.0);
        return;
    case TailTabName:
        if (!Text(len, MaxTabText, text)) return;
        if (!tabsCleared_) w.ClearTabNames();
        tabsCleared_ = true;
        w.AddTabName(text);
        return;
    case TailExtFunc: {
        if (SheetFuncCount >= MaxSheetFuncs) break;
        if (!Fixed(len, UserFuncRecSize, v)) return;
        PoolRef f = 0;
        PoolGetMem(f, UserFuncRecSize);
        TUserFunc* u = PoolAs<TUserFunc>(f);
        if (!u) {
            ctx_.outOfMemory = true;
            CalcError = 1;
            return;
        }
        *u = UserFuncFromRecord(v.Here());
        SheetFuncs[SheetFuncCount++] = f;
        return;
    }
    case TailTypeface: {
        if (!Body(len, TypefaceHeadSize + 1, TypefaceHeadSize + TextRecordTake, v)) return;
        const uint8_t index = uint8_t(v.U16());
        const std::string_view face = v.TextView(MaxFaceText);
        faceMap_[index] = 255;
        const std::vector<std::string>& faces = w.Typefaces();
        for (size_t i = 0; i < faces.size() && i < 255; ++i)
            if (std::string_view(faces[i]).substr(0, MaxFaceText) == face) faceMap_[index] = uint8_t(i);
        return;
    }
    case TailSheetFont: {
        if (!Body(len, SheetFontHeadSize + 1, SheetFontHeadSize + TextRecordTake, v)) return;
        const uint16_t height = v.U16();
        const uint16_t style = v.U16();
        if (height == 0 || height > 255) return;
        TSheetFontRec font;
        font.height = height;
        font.style = style & 0xFF;
        font.face = v.Text(MaxFaceText);
        w.SetSheetFont(font);
        return;
    }
    case TailWinState: {
        if (len < WindowStateShortSize) break;
        const bool full = len >= WindowStateRecSize;
        if (!Fixed(len, full ? WindowStateRecSize : WindowStateShortSize, v)) return;
        TWindowStateRec st;
        WindowStateFromBytes(v.Here(), st, full);
        if (st.pageCount == 0 || st.pageCount > 64 || (st.pageCount & (st.pageCount - 1))) st.pageCount = 1;
        st.splitStacked = st.splitStacked ? 1 : 0;
        st.splitSideBySide = st.splitSideBySide ? 1 : 0;
        st.synced = st.synced ? 1 : 0;
        st.activePane = st.activePane == 1 ? 1 : 0;
        for (TPaneView* p : {&st.pane1, &st.pane2}) {
            p->cursorCol = Clamp(p->cursorCol, MaxCols - 1);
            p->leftCol = Clamp(p->leftCol, MaxCols - 1);
            p->cursorRow = Clamp(p->cursorRow, MaxRows - 1);
            p->topRow = Clamp(p->topRow, MaxRows - 1);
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
        if (!Fixed(len, DocCreatedRecordSize, v)) return;
        const double t = v.F64(), d = v.F64();
        const bool ok = std::isfinite(t) && std::isfinite(d);
        s.createdTime = ok ? t : -1;
        s.createdDate = ok ? d : 0;
        return;
    }
    case TailCellAttr: {
        if (!Fixed(len, CellAttrRecordSize, v)) return;
        const uint16_t row = v.U16(), col = v.U16();
        const PoolRef cell = FindCell(row, col);
        if (!cell) return;
        TCellRec* c = Cell(cell);
        c->typeface = faceMap_[v.U8()];
        c->fontSize = v.U8();
        c->style = v.U8();
        c->border = v.U8();
        c->colour = v.U32();
        return;
    }
    case TailColWidth:
        if (Fixed(len, ColWidthRecordSize, v)) {
            const uint16_t col = v.U16();
            const uint8_t width = v.U8();
            if (col < MaxCols) {
                colWidthSeen_ = true;
                w.SetColWidth(col, width);
            }
        }
        return;
    case TailRowHeight:
        if (Fixed(len, ColWidthRecordSize, v)) {
            const uint16_t row = v.U16();
            const uint8_t height = v.U8();
            if (row < MaxRows) w.SetRowHeight(row, height);
        }
        return;
    default: break;
    }
    Skip(len);
}

void TStreamReader::FinishOpen() {
    TWorksheetWindowRecords& w = WindowRecords();
    if (colw1Seen_ && !colWidthSeen_)
        for (int col = 0; col < MaxCols; ++col)
            if (colw1_[size_t(col)] != DefaultSizeMark) w.SetColWidth(col, colw1_[size_t(col)]);
    for (const TSheetButtonRec& button : sheetButtons_) w.AddSheetButton(button);
}

} // namespace

void ReadWorksheetStream(TRecordInput& in, TReadContext& ctx) {
    TStreamReader reader(in, ctx);
    reader.Run();
}

void ReadStreamNames(TRecordInput& in, std::vector<std::string>& list) {
    if (!in.Take(6)) return;
    bool first = true;
    for (;;) {
        const uint8_t* h = in.Take(4);
        if (!h) return;
        const uint8_t op = h[0];
        const uint16_t len = GetLE16(h + 2);
        if (op == WksEof && len == 0) return;
        const int extra = op == WksNName ? 1 : 0;
        if ((op != WksName && op != WksNName) || len >= NameRecordLimit || len < RangeFieldSize + extra) {
            if (!in.Skip(len)) return;
            continue;
        }
        const uint8_t* b = in.Take(len);
        if (!b) return;
        TRecView v(b, len);
        const std::string name = v.NameField(size_t(len - RangeFieldSize - extra));
        const bool hidden = first && op == WksName && name.compare(0, 2, "G!") == 0;
        if (op == WksName) first = false;
        if (hidden) continue;
        const TRangeRec r = v.Range();
        std::string range;
        if (IsCellAddrValid(r.row1, r.col1) && IsCellAddrValid(r.row2, r.col2)) RangeTextPlain(r, range);
        list.push_back((name + ": " + range).substr(0, 16));
    }
}

} // namespace krv
