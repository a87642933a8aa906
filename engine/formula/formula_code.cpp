#include "engine/store/little_endian.h"
#include "engine/formula/formula_code.h"

#include <algorithm>
#include <array>
#include <memory>
#include <bit>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/values/addresses.h"
#include "engine/store/cell_store.h"
#include "engine/store/cell_walk.h"
#include "engine/host/engine_host.h"
#include "engine/files/graph_record.h"
#include "engine/formula/dependents.h"

namespace krv {

uint8_t LinkUsed = 0;
void (*RecalcAfterRefCut)(PoolRef formulaCell) = nullptr;

namespace {

int RegisteringAll = 0;
size_t FormulasToRegister = 0;
std::unique_ptr<TCellPresence> Presence;
uint64_t WalkedForCells = 0;
// The map's pass visits each cell of the document once, and its bits (256
// KB, faulted in) cost about a walk over the fewest cells here: it is made
// once the walks come to more cells than the document holds, within these.
constexpr uint64_t PresenceAfterFewest = 16384, PresenceAfterMost = 65536;
uint64_t PresenceAfterCells = PresenceAfterMost;

// Calls visit(opcode, operandPos, references) for every token before END
// whose operands lie inside the code; a token cut short by byte 0 ends the
// walk.
template <class Visit> [[gnu::always_inline]] inline void WalkShapes(const uint8_t* code, Visit visit) {
    const int end = code[0];
    for (TTokenCursor t(code, end); t.More();) {
        const int next = t.Next();
        if (t.Kind() == TokenEnd || next > end + 1) [[unlikely]]
            return;
        visit(t.Op(), t.Pos() + 1, t.Shape().refs);
        t.To(next);
    }
}

// Calls visit(opcode, operandPos) for every token before END whose operands
// lie inside the code; a token cut short by byte 0 ends the walk.
template <class Visit> void WalkTokens(const uint8_t* code, Visit visit) {
    if (code) WalkShapes(code, [&](uint8_t op, int at, int) { visit(op, at); });
}

// Calls visit(refPos) for every reference of the code, both corners of ranges.
template <class Visit> void WalkRefs(const uint8_t* code, Visit visit) {
    if (!code) return;
    WalkShapes(code, [&](uint8_t, int at, int refs) {
        if (!refs) return;
        visit(at);
        if (refs == 2) visit(at + 4);
    });
}

// The position of the referenced cell; false for a deleted reference (as
// DecodeCellRef tells it), which leaves row and col alone.
[[gnu::always_inline]] inline bool RefCell(TCellRef ref, int& row, int& col) {
    const TCellRec* c = Cell(RefPointer(ref));
    if (!c) return false;
    row = c->row;
    col = c->column;
    return true;
}

// The cells a range is registered with, from its corners (first at rb, cb,
// second at ra, ca; each there or deleted), in ascending order: the whole
// rectangle; once one corner was deleted, the cell of the corner left,
// whose deletion must reach the formula too. The number of corners left:
// 0 when both are deleted.
inline int CornerCells(bool first, int rb, int cb, bool second, int ra, int ca, int& row1, int& col1, int& row2,
                       int& col2) {
    if (!first && !second) return 0;
    if (!first) rb = ra, cb = ca;
    if (!second) ra = rb, ca = cb;
    row1 = std::min(ra, rb);
    row2 = std::max(ra, rb);
    col1 = std::min(ca, cb);
    col2 = std::max(ca, cb);
    return int(first) + int(second);
}

// CornerCells of a range token (second corner stored first) in pointer form.
inline int RangeCells(const uint8_t* code, int at, int& row1, int& col1, int& row2, int& col2) {
    int ra = -1, ca = -1, rb = -1, cb = -1;
    const bool second = RefCell(CodeRef(code, at), ra, ca);
    const bool first = RefCell(CodeRef(code, at + 4), rb, cb);
    return CornerCells(first, rb, cb, second, ra, ca, row1, col1, row2, col2);
}

// A rectangle of cells a formula names: a range (rangeAt: the token's
// operand in the code), or the one cell of a reference (target).
struct TRefBox {
    int row1, col1, row2, col2;
    int rangeAt;
    PoolRef target;
};
// A reference token takes at least five code bytes.
constexpr int MaxRefBoxes = FormulaCodeMax / 5 + 1;

// A formula being registered stands in no list but those this registration
// has reached, and there at the head: the head is the only place to look.
// The target is a live cell, and its list holds live nodes.
bool AddDependentNode(PoolRef target, PoolRef formula) {
    TCellRec* t = reinterpret_cast<TCellRec*>(PoolPtrFast(target));
    const PoolRef head = t->dependents;
    if (head && reinterpret_cast<const TDependent*>(PoolPtrFast(head))->formula == formula) return true;
    PoolRef node = 0;
    PoolGetMem(node, sizeof(TDependent));
    if (!node) return false;
    TDependent* n = reinterpret_cast<TDependent*>(PoolPtrFast(node));
    n->formula = formula;
    n->next = head;
    t->dependents = node;
    return true;
}

// Takes the formula's node out of the cell's list. Undoing a registration
// looks at the head only, where the registration put it.
void RemoveDependentNode(PoolRef target, PoolRef formula, bool headOnly) {
    PoolRef prev = 0;
    for (PoolRef d = Cell(target)->dependents; d;) {
        TDependent* n = PoolAs<TDependent>(d);
        if (n->formula == formula) {
            if (prev)
                PoolAs<TDependent>(prev)->next = n->next;
            else
                Cell(target)->dependents = n->next;
            PoolFreeMem(d, sizeof(TDependent));
            return;
        }
        if (headOnly) return;
        prev = d;
        d = n->next;
    }
}

// Calls each(line, from, to, first) for every row (ByRows) or column the
// boxes cover, with the runs of columns (rows) they cover there in order,
// overlapping and touching boxes taken together; first for a line's first.
template <bool ByRows, class Each> void ForEachJoinedSpan(const TRefBox* boxes, int n, Each each) {
    const auto line = [](const TRefBox& b) { return ByRows ? std::pair{b.row1, b.row2} : std::pair{b.col1, b.col2}; };
    const auto across = [](const TRefBox& b) { return ByRows ? std::pair{b.col1, b.col2} : std::pair{b.row1, b.row2}; };
    int top = MaxRows, bottom = -1;
    for (int i = 0; i < n; ++i) {
        top = std::min(top, line(boxes[i]).first);
        bottom = std::max(bottom, line(boxes[i]).second);
    }
    std::array<std::pair<int, int>, MaxRefBoxes> spans;
    for (int l = top; l <= bottom; ++l) {
        int k = 0;
        for (int i = 0; i < n; ++i)
            if (line(boxes[i]).first <= l && l <= line(boxes[i]).second) spans[size_t(k++)] = across(boxes[i]);
        std::sort(spans.begin(), spans.begin() + k);
        for (int i = 0; i < k;) {
            const bool first = i == 0;
            const int from = spans[size_t(i)].first;
            int to = spans[size_t(i)].second;
            for (++i; i < k && spans[size_t(i)].first <= to + 1; ++i) to = std::max(to, spans[size_t(i)].second);
            each(l, from, to, first);
        }
    }
}

// The cells the boxes name that do not exist yet, each counted once: one
// walk along each row the boxes cover.
uint64_t CountMissingCells(const TRefBox* boxes, int n) {
    uint64_t missing = 0;
    PoolRef p = 0;
    ForEachJoinedSpan<true>(boxes, n, [&](int row, int from, int to, bool first) {
        if (first) p = FindCellPos(row, from);
        uint64_t present = 0;
        for (; p && Cell(p)->column <= to; p = Cell(p)->next)
            if (Cell(p)->column >= from) ++present;
        missing += uint64_t(to - from + 1) - present;
    });
    return missing;
}

// The same from the map of the cells: column by column, without a visit to
// any cell.
uint64_t CountMissingCells(const TCellPresence& presence, const TRefBox* boxes, int n) {
    uint64_t missing = 0;
    ForEachJoinedSpan<false>(boxes, n, [&](int col, int from, int to, bool) {
        missing += uint64_t(to - from + 1 - presence.CountPresent(from, to, col));
    });
    return missing;
}

// Whether the pool can hold the cells the boxes need and a dependents node
// for each reference; ranges take no node. allThere: the cells were counted,
// and every one exists.
bool BoxesFit(const TRefBox* boxes, int n, bool& allThere) {
    allThere = false;
    constexpr uint64_t cellBytes = ChunkBytes(sizeof(TCellRec));
    constexpr uint64_t nodeBytes = ChunkBytes(sizeof(TDependent));
    const uint64_t room = PoolRoomBytes();
    uint64_t most = 0, references = 0;
    for (int i = 0; i < n; ++i) {
        references += boxes[i].rangeAt ? 0 : 1;
        most += uint64_t(boxes[i].row2 - boxes[i].row1 + 1) * uint64_t(boxes[i].col2 - boxes[i].col1 + 1) * cellBytes;
    }
    if (most + references * nodeBytes <= room) return true;
    // The map answers "all there" from its full words, without a count.
    const auto there = [](const TRefBox& b) { return CellPresence->AllPresent(b.row1, b.row2, b.col1, b.col2); };
    const uint64_t missing = !CellPresence                      ? CountMissingCells(boxes, n)
                             : std::all_of(boxes, boxes + n, there) ? 0
                                                                 : CountMissingCells(*CellPresence, boxes, n);
    allThere = missing == 0;
    return missing * cellBytes + references * nodeBytes <= room;
}

TRangeBox BoxOf(const TRefBox& b) {
    return TRangeBox{int16_t(b.row1), int16_t(b.row2), uint8_t(b.col1), uint8_t(b.col2)};
}

void ForgetUnregistered(TSheetDoc* d, PoolRef formula) {
    if (d && !d->unregistered.empty()) d->unregistered.erase(formula);
}

// A formula the pool could not register: the document recalculates whole
// until it is.
void NoteUnregistered(TSheetDoc* d, PoolRef formula) {
    if (!d) return;
    d->recalcWhole = true;
    d->unregistered.insert(formula);
}

bool RefIsAt(TCellRef ref, int row, int col) {
    int r, c;
    bool ra, ca;
    return DecodeCellRef(ref, r, c, ra, ca) && r == row && c == col;
}

} // namespace

// --- Code bytes -----------------------------------------------------------

uint16_t CodeWord(const uint8_t* code, int pos) { return GetLE16(code + pos); }

void PutCodeWord(uint8_t* code, int pos, uint16_t v) { PutLE16(code + pos, v); }

int16_t CodeInt16(const uint8_t* code, int pos) { return std::bit_cast<int16_t>(CodeWord(code, pos)); }
void PutCodeInt16(uint8_t* code, int pos, int16_t v) { PutCodeWord(code, pos, std::bit_cast<uint16_t>(v)); }

TCellRef CodeRef(const uint8_t* code, int pos) { return TCellRef(GetLE32(code + pos)); }

void PutCodeRef(uint8_t* code, int pos, TCellRef ref) { PutLE32(code + pos, uint32_t(ref)); }

double CodeDouble(const uint8_t* code, int pos) { return GetLEDouble(code + pos); }

void PutCodeDouble(uint8_t* code, int pos, double v) { PutLEDouble(code + pos, v); }

uint8_t* FormulaCodeBytes(PoolRef cell) {
    const TCellRec* c = Cell(cell);
    if (!c || CellKind(c->kind) > KindFormulaNumber) return nullptr;
    return PoolPtr(c->text);
}

PoolRef NewFormulaCode(const TFormulaCode& code) {
    if (code.empty()) return 0;
    const size_t end = uint8_t(code[0]);
    if (code.size() != end + 1 || end > size_t(PoolStringMax)) return 0;
    return NewHeapString(std::string_view(code).substr(1));
}

TFormulaCode FormulaCodeOf(PoolRef text) {
    const uint8_t* d = PoolPtr(text);
    if (!d) return {};
    return TFormulaCode(reinterpret_cast<const char*>(d), size_t(d[0]) + 1);
}

bool IsCompleteCode(const uint8_t* code) {
    return code && code[0] >= FormulaCodeStart && code[0] < FormulaCodeMax && code[code[0]] == OpEnd;
}

int SkipToZero(const uint8_t* code, int pos, int length) {
    for (int i = pos; i <= length; ++i)
        if (code[i] == 0) return i + 1;
    return length + 1;
}

int NextTokenPos(const uint8_t* code, int pos) { return TTokenCursor(code, code[0], pos).Next(); }

// --- Reference tokens ---------------------------------------------------

PoolRef DecodeCellRef(TCellRef ref, int& row, int& col, bool& rowAbs, bool& colAbs) {
    RefFlags(ref, rowAbs, colAbs);
    const PoolRef p = RefPointer(ref);
    const TCellRec* c = p ? Cell(p) : nullptr;
    if (!c) {
        row = col = -1;
        return 0;
    }
    row = c->row;
    col = c->column;
    return p;
}

void RefRowCol(TCellRef ref, int& row, int& col) {
    bool rowAbs, colAbs;
    if (!DecodeCellRef(ref, row, col, rowAbs, colAbs)) {
        CalcError = 1;
        row = col = 0;
    }
}

void WrapRefCoord(uint16_t word, int base, int& coord) {
    // 8192 divides 2^14, so adding the 14-bit offset unsigned wraps correctly.
    coord = IsCoordAbsolute(word) ? (word & 0x1FFF) : ((base + (word & 0x3FFF)) & 0x1FFF);
}

uint16_t SetCoordAbs(int word, bool absolute) {
    uint16_t w = uint16_t(word & 0x3FFF);
    if (!absolute) w |= RefRelativeBit;
    return w;
}

void PutRefWords(uint8_t* code, int pos, uint16_t rowWord, uint16_t colWord) {
    PutCodeWord(code, pos, colWord);
    PutCodeWord(code, pos + 2, rowWord);
}

namespace {

// The conversions of one reference, for the walks over a whole formula.
[[gnu::always_inline]] inline void ToFileForm(uint8_t* code, int pos, int row, int col) {
    const TCellRef ref = CodeRef(code, pos);
    int r, k;
    if (!RefCell(ref, r, k)) {
        PutRefWords(code, pos, DeletedRefWord, DeletedRefWord);
        return;
    }
    const bool rowAbs = (ref & RefRowAbsBit) != 0, colAbs = (ref & RefColAbsBit) != 0;
    PutRefWords(code, pos, SetCoordAbs(rowAbs ? r : r - row, rowAbs), SetCoordAbs(colAbs ? k : k - col, colAbs));
}

// The cell the reference names now, 0 for a deleted one; r, c its position.
[[gnu::always_inline]] inline PoolRef FromFileForm(uint8_t* code, int pos, int row, int col, int& r, int& c) {
    const uint16_t colWord = CodeWord(code, pos);
    const uint16_t rowWord = CodeWord(code, pos + 2);
    // The writer's mark for a deleted reference, not an offset of -1, -1.
    if (colWord == DeletedRefWord && rowWord == DeletedRefWord) {
        PutCodeRef(code, pos, 0);
        return 0;
    }
    WrapRefCoord(rowWord, row, r);
    WrapRefCoord(colWord, col, c);
    const PoolRef cell = GetCell(r, c);
    PutCodeRef(code, pos, cell ? SetRefFlags(cell, IsCoordAbsolute(rowWord), IsCoordAbsolute(colWord)) : 0);
    return cell;
}

[[gnu::always_inline]] inline void FromFileForm(uint8_t* code, int pos, int row, int col) {
    int r, c;
    FromFileForm(code, pos, row, col, r, c);
}

} // namespace

// --- Formula routines -----------------------------------------------------

void RelocateFormula(uint8_t* code, int row, int col, bool toPointers) {
    if (!code) {
        Host().Beep(0);
        return;
    }
    if (toPointers)
        WalkRefs(code, [&](int at) { FromFileForm(code, at, row, col); });
    else
        WalkRefs(code, [&](int at) { ToFileForm(code, at, row, col); });
}

bool FormulaHasUserFunc(const uint8_t* code) {
    bool found = false;
    WalkTokens(code, [&](uint8_t op, int) { found = found || op == OpUserFunc; });
    return found;
}

void LinkDependent(PoolRef formulaCell, int row, int col, bool add) {
    if (add) {
        if (const PoolRef target = GetCell(row, col)) AddDependentNode(target, formulaCell);
    } else if (const PoolRef target = FindCell(row, col)) {
        RemoveDependentNode(target, formulaCell, false);
    }
}

namespace {

// Adds the formula to what the boxes its walk found name (ranges of them
// ranges), all or nothing.
bool RegisterBoxes(PoolRef cell, TSheetDoc* doc, const TRefBox* boxes, int n, int ranges) {
    TRangeIndex* index = doc ? &doc->rangeIndex : nullptr;
    if (!ranges) {
        // References alone, whose cells exist: a node each, when the pool
        // has room for them even as cells (BoxesFit's first answer).
        constexpr uint64_t refBytes = ChunkBytes(sizeof(TCellRec)) + ChunkBytes(sizeof(TDependent));
        if (uint64_t(n) * refBytes <= PoolRoomBytes()) {
            for (int i = 0; i < n; ++i) {
                if (AddDependentNode(boxes[i].target, cell)) continue;
                while (i--) RemoveDependentNode(boxes[i].target, cell, true);
                return false;
            }
            if (index && n && index->HasRanges()) {
                if (FormulasToRegister) index->Reserve(std::exchange(FormulasToRegister, 0));
                index->Register(cell);
            }
            return true;
        }
    }
    // The map of the cells costs a pass over them: it is made once the
    // cells of ranges registered come to more.
    if (RegisteringAll && !Presence) {
        for (int i = 0; i < n; ++i)
            if (boxes[i].rangeAt)
                WalkedForCells += uint64_t(boxes[i].row2 - boxes[i].row1 + 1) * uint64_t(boxes[i].col2 - boxes[i].col1 + 1);
        if (WalkedForCells > PresenceAfterCells) {
            Presence = std::make_unique<TCellPresence>();
            CellPresence = Presence.get();
        }
    }
    // A range the pool cannot hold is refused before it takes anything.
    bool allThere;
    if (!BoxesFit(boxes, n, allThere)) return false;
    const int16_t lastRow = LastRow, lastCol = LastCol;
    std::vector<PoolRef> made;
    bool ok = true;
    int reached = 0;
    // The cells of a range exist, as every cell a formula names does; the
    // range itself is one entry of the index.
    for (; reached < n && ok; ++reached) {
        const TRefBox& b = boxes[reached];
        if (!b.rangeAt) {
            ok = AddDependentNode(b.target, cell);
            continue;
        }
        if (allThere || (CellPresence && CellPresence->AllPresent(b.row1, b.row2, b.col1, b.col2))) continue;
        const auto noteMade = [&made](PoolRef target, bool isNew) {
            if (isNew) made.push_back(target);
            return true;
        };
        for (int r = b.row1; r <= b.row2 && ok; ++r) ok = GetCellRun(r, b.col1, b.col2, noteMade);
    }
    if (ok) {
        // The order only tells nodes and ranges apart: a formula with no
        // range, registered while the document has none, needs none.
        if (index && (ranges || (n && index->HasRanges()))) {
            if (FormulasToRegister) index->Reserve(std::exchange(FormulasToRegister, 0));
            index->Register(cell);
            for (int i = 0; i < n; ++i)
                if (boxes[i].rangeAt) index->AddRange(cell, uint8_t(boxes[i].rangeAt), BoxOf(boxes[i]));
        }
        return true;
    }
    // The pool ran out on the way (scattered free bytes): nothing of the
    // formula stays registered, and the cells made for it go again.
    for (int i = 0; i < reached; ++i)
        if (!boxes[i].rangeAt) RemoveDependentNode(boxes[i].target, cell, true);
    for (const PoolRef p : made) UnlinkAndFreeCell(p);
    LastRow = lastRow;
    LastCol = lastCol;
    return false;
}

// The boxes of a formula's references in one walk of its code: cellAt(at,
// row, col) gives the cell of the reference at at (0 for a deleted one) and
// its position. CalcError tells whether the last token was a deleted
// reference or a range that lost a corner; set once, after the walk.
template <class CellAt> void CollectBoxes(const uint8_t* code, CellAt cellAt, TRefBox* boxes, int& n, int& ranges) {
    n = ranges = 0;
    int tokens = 0;
    bool lastFailed = false;
    WalkShapes(code, [&](uint8_t op, int at, int refs) {
        ++tokens;
        lastFailed = false;
        if (op == OpLink) LinkUsed = 1;
        if (refs == 1) {
            int r, k;
            const PoolRef target = cellAt(at, r, k);
            if (n == MaxRefBoxes) return;
            if (target)
                boxes[n++] = TRefBox{r, k, r, k, 0, target};
            else
                lastFailed = true;
        } else if (refs == 2) {
            // The second corner is stored first.
            int ra = -1, ca = -1, rb = -1, cb = -1;
            const bool second = cellAt(at, ra, ca) != 0;
            const bool first = cellAt(at + 4, rb, cb) != 0;
            if (n == MaxRefBoxes) return;
            TRefBox& b = boxes[n];
            b.rangeAt = at;
            b.target = 0;
            const int corners = CornerCells(first, rb, cb, second, ra, ca, b.row1, b.col1, b.row2, b.col2);
            if (corners) ++n, ++ranges;
            lastFailed = corners < 2;
        }
    });
    if (tokens) CalcError = lastFailed;
}

} // namespace

bool TryRegisterFormulaRefs(PoolRef cell, bool add) {
    // Whatever comes of it, the caller accounts for the formula from here on.
    TSheetDoc* doc = CurSheetDoc();
    ForgetUnregistered(doc, cell);
    const uint8_t* code = FormulaCodeBytes(cell);
    if (!IsCompleteCode(code)) return true;
    TRefBox boxes[MaxRefBoxes];
    int n, ranges;
    const auto cellAt = [code](int at, int& row, int& col) {
        const TCellRef ref = CodeRef(code, at);
        return RefCell(ref, row, col) ? RefPointer(ref) : PoolRef(0);
    };
    CollectBoxes(code, cellAt, boxes, n, ranges);
    if (!add) {
        for (int i = 0; i < n; ++i)
            if (!boxes[i].rangeAt) RemoveDependentNode(boxes[i].target, cell, false);
        if (doc) doc->rangeIndex.Unregister(cell);
        return true;
    }
    return RegisterBoxes(cell, doc, boxes, n, ranges);
}

bool RelocateAndRegister(PoolRef cell, TSheetDoc* doc) {
    const TCellRec* c = Cell(cell);
    uint8_t* code = CellKind(c->kind) <= KindFormulaNumber ? PoolPtr(c->text) : nullptr;
    if (!IsCompleteCode(code)) {
        RelocateFormula(code, c->row, c->column, true);
        return RegisterFormulaRefs(cell, true);
    }
    const int row = c->row, col = c->column;
    ForgetUnregistered(doc, cell);
    TRefBox boxes[MaxRefBoxes];
    int n, ranges;
    // Each cell is known from its reference's conversion, not looked up again.
    const auto cellAt = [code, row, col](int at, int& r, int& k) { return FromFileForm(code, at, row, col, r, k); };
    CollectBoxes(code, cellAt, boxes, n, ranges);
    if (RegisterBoxes(cell, doc, boxes, n, ranges)) return true;
    NoteUnregistered(doc, cell);
    return false;
}

bool RegisterFormulaRefs(PoolRef cell, bool add) {
    if (TryRegisterFormulaRefs(cell, add)) return true;
    NoteUnregistered(CurSheetDoc(), cell);
    return false;
}

void EmptyCell(PoolRef cell) {
    if (!cell) return;
    TCellRec* c = Cell(cell);
    if (CellKind(c->kind) == KindBlank) return;
    RegisterFormulaRefs(cell, false);
    c = Cell(cell);
    const bool stringResult = CellKind(c->kind) == KindFormulaText;
    FreeHeapString(c->text);
    if (stringResult) FreeCellStrResult(c);
    c->kind = KindBlank;
    c->value.raw = 0;
}

bool DependentsIncomplete() {
    const TSheetDoc* d = CurSheetDoc();
    return d && d->recalcWhole;
}

TRegisteringAll::TRegisteringAll(size_t formulas) {
    if (RegisteringAll++) return;
    FormulasToRegister = formulas;
    // Every cell takes a chunk of the document's pool bytes: at most that many cells.
    uint16_t key = 0;
    GetPoolKey(key);
    const uint64_t cells = PoolKeyBytes(key) / ChunkBytes(sizeof(TCellRec));
    PresenceAfterCells = std::clamp(cells, PresenceAfterFewest, PresenceAfterMost);
}

TRegisteringAll::~TRegisteringAll() {
    if (--RegisteringAll) return;
    CellPresence = nullptr;
    Presence.reset();
    WalkedForCells = 0;
    FormulasToRegister = 0;
}

void FormulaReads(PoolRef cell, std::vector<TFormulaRead>& reads) {
    reads.clear();
    const uint8_t* code = FormulaCodeBytes(cell);
    if (!IsCompleteCode(code)) return;
    WalkShapes(code, [&](uint8_t, int at, int refs) {
        TRefBox b{};
        if (refs == 1) {
            int row, col;
            bool rowAbs, colAbs;
            if (const PoolRef target = DecodeCellRef(CodeRef(code, at), row, col, rowAbs, colAbs))
                reads.push_back({target, 0, TRangeBox{int16_t(row), int16_t(row), uint8_t(col), uint8_t(col)}});
        } else if (refs == 2 && RangeCells(code, at, b.row1, b.col1, b.row2, b.col2) == 2) {
            reads.push_back({0, uint8_t(at), BoxOf(b)});
        }
    });
}

bool FormulaNamesCell(const uint8_t* code, PoolRef cell) {
    bool found = false;
    WalkRefs(code, [&](int at) { found = found || RefPointer(CodeRef(code, at)) == cell; });
    return found;
}

void UnregisterRangeRefs(const TRangeRec& range) {
    for (const TWalkCell c : CellsIn(range)) RegisterFormulaRefs(c.cell, false);
}

void ClearRefsTo(PoolRef formulaCell, int row, int col) {
    uint8_t* code = FormulaCodeBytes(formulaCell);
    if (!code) return;
    WalkShapes(code, [&](uint8_t, int at, int refs) {
        if (refs == 1) {
            if (!RefIsAt(CodeRef(code, at), row, col)) return;
            PutCodeRef(code, at, 0);
            LinkDependent(formulaCell, row, col, false);
        } else if (refs == 2) {
            const bool onSecond = RefIsAt(CodeRef(code, at), row, col);
            if (!onSecond && !RefIsAt(CodeRef(code, at + 4), row, col)) return;
            PutCodeRef(code, at + 4, 0);
            if (onSecond) PutCodeRef(code, at, 0);
            // The range's entry now stands on the corner left, if any (a
            // formula registered nowhere has no entry to change).
            if (TRangeIndex* index = CurRangeIndex()) {
                index->RemoveRange(formulaCell, uint8_t(at));
                TRefBox b;
                if (RangeCells(code, at, b.row1, b.col1, b.row2, b.col2))
                    index->AddRange(formulaCell, uint8_t(at), BoxOf(b));
            }
        }
    });
    Cell(formulaCell)->kind |= KindErrorBit;
    if (RecalcAfterRefCut) RecalcAfterRefCut(formulaCell);
}

void FollowMovedCells() {
    TRangeIndex* index = CurRangeIndex();
    if (!index) return;
    index->Rekey([](const TRangeIndex::TEntry& e, TRangeBox& box) {
        TRefBox b;
        const uint8_t* code = FormulaCodeBytes(e.formula);
        if (!code || !RangeCells(code, e.tokenPos, b.row1, b.col1, b.row2, b.col2)) return false;
        box = BoxOf(b);
        return true;
    });
}

void RemoveCellRefs(PoolRef cell) {
    TCellRec* c = Cell(cell);
    if (!c) return;
    const int row = c->row, col = c->column;
    ForgetUnregistered(CurSheetDoc(), cell);
    std::vector<PoolRef> readers;
    Dependencies().FormulasNaming(cell, readers);
    // The list goes first, so that ClearRefsTo's unlinking cannot meet (and
    // free again) a node freed here.
    PoolRef node = c->dependents;
    c->dependents = 0;
    while (node) {
        const PoolRef next = PoolAs<TDependent>(node)->next;
        PoolFreeMem(node, sizeof(TDependent));
        node = next;
    }
    for (const PoolRef f : readers) ClearRefsTo(f, row, col);
    for (int i = 0; i < ShiftedSettingsRanges; ++i) ClearRangeIfCorner(ActiveSettings.ranges[i], row, col);
    ClearRangeIfCorner(CurGraph.XRange, row, col);
    for (TRangeRec& r : CurGraph.SeriesRange) ClearRangeIfCorner(r, row, col);
    for (TRangeRec& r : CurGraph.LabelRange) ClearRangeIfCorner(r, row, col);
    for (int i = 1; i <= RangeNameCount && i < int(std::size(RangeNames)); ++i)
        if (TRangeName* n = PoolAs<TRangeName>(RangeNames[i])) ClearRangeIfCorner(n->range, row, col);
    c = Cell(cell);
    PoolRef text = c->text;
    FreeHeapString(text);
    c->text = 0;
    if (CellKind(c->kind) == KindFormulaText) {
        PoolRef result = c->value.strResult;
        FreeHeapString(result);
        c->value.raw = 0;
    }
}

} // namespace krv
