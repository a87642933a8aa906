#include "engine/functions/functions_stats.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cfenv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/store/cell_walk.h"
#include "engine/formula/dependents.h"
#include "engine/formula/evaluator.h"
#include "engine/formula/formula_code.h"
#include "engine/formula/formula_compiler.h"
#include "engine/formula/function_catalogue.h"
#include "engine/functions/function_helpers.h"
#include "engine/formula/functions_stats_list.h"

namespace krv {

KRV_FAMILY_OPCODES(KRV_STAT_FUNCTIONS)

TStatAccumulator StatAccumulator{true, 0, 0, 0, 0, 0, 0, false};
PoolRef QueryCell = 0;

namespace {

constexpr int MaxDetSize = 20;
constexpr int MaxRankRows = 30, MaxRankCols = 60;
constexpr double RankZero = 1e-7;

// --- Where the arguments of the running step lie in the code ------------------

// How the token at pos uses the stack, as the evaluator runs it: the slots it
// takes, whether it leaves a value, and where the next token starts.
void TokenShape(const uint8_t* code, int pos, int& args, bool& leaves, int& next) {
    const TTokenCursor step(code, code[0], pos);
    args = StepArgs(code, pos);
    leaves = step.Shape().pushes != 0;
    next = step.StepNext();
}

// The code spans of the arguments of the running step: argument k of n
// starts at Start(k) and ends where the next one (or the step) starts.
struct TArgSpans {
    int n = 0;
    int stop = 0; // the step's own position
    int base = 0; // where the first argument's start lies in begins
    // Where the code of each value on the stack begins, as the walk left it;
    // only the entries the walk reached are written.
    std::array<int, FormulaCodeMax> begins;
    int Start(int k) const { return begins[size_t(base + k - 1)]; }
    int End(int k) const { return k < n ? Start(k + 1) : stop; }
};

// Follows the postfix code up to the running step; each value on the stack
// remembers where the code that made it begins. Every token takes a code
// byte, so the stack never holds more values than the code has bytes.
bool ReadArgSpans(int n, TArgSpans& spans) {
    spans.n = n;
    spans.stop = EvalPC - 1;
    if (!EvalCode || n < 0 || spans.stop < FormulaCodeStart || spans.stop > EvalCode[0]) return false;
    auto& stack = spans.begins;
    int depth = 0;
    int pos = FormulaCodeStart;
    while (pos < spans.stop) {
        int args, next;
        bool leaves;
        TokenShape(EvalCode, pos, args, leaves, next);
        if (next <= pos) return false;
        if (leaves) {
            if (args > depth || (args == 0 && depth == FormulaCodeMax)) return false;
            const int begin = args ? stack[size_t(depth - args)] : pos;
            depth -= args;
            stack[size_t(depth++)] = begin;
        }
        pos = next;
    }
    if (pos != spans.stop || depth < n) return false;
    spans.base = depth - n;
    return true;
}

// The token at pos is followed by nothing but parentheses up to end.
bool StandsAlone(int pos, int end) {
    // A range token, the usual argument, has its fixed length.
    const int next = EvalCode[pos] == OpRange ? pos + 9 : NextTokenPos(EvalCode, pos);
    if (next <= pos || next > end) return false;
    for (int p = next; p < end; ++p)
        if (EvalCode[p] != OpParen) return false;
    return true;
}

// The position of the reference token that is argument k by itself (in
// parentheses or not), 0 when the argument is anything else.
int ArgReferencePos(const TArgSpans& spans, int k) {
    const int pos = spans.Start(k), end = spans.End(k);
    const int op = EvalCode[pos];
    if (op != OpCellRef && op != OpRange && op != OpExternal) return 0;
    return StandsAlone(pos, end) ? pos : 0;
}

// The range of the reference token at pos; false (CalcError set) when there
// is none or it cannot be read. An earlier CalcError stays.
bool RangeAt(int pos, TRangeRec& range) {
    const uint8_t before = CalcError;
    CalcError = 0;
    range = TRangeRec{};
    if (pos) {
        EvalPoppedPos = int16_t(pos);
        ReadRangeArg(range);
    }
    const bool ok = pos && !CalcError && range.col1 >= 0 && RangeArgTable;
    CalcError = uint8_t(before || !ok);
    return ok;
}

// --- The accumulator -------------------------------------------------------------

struct TTotals {
    int32_t count;
    double sum, min, max;
};

TTotals FirstPassTotals() {
    if (StatFirst) return {0, 0, 0, 0};
    return {StatCount, StatSum, StatMin, StatMax};
}

// The exponents of the lowest and the highest bit set in the values
// gathered: with them a total is known to add exactly to another.
struct TBitSpan {
    int low = INT_MAX, high = INT_MIN; // no value but zeros yet
};

TBitSpan Widened(TBitSpan s, double x) {
    const uint64_t b = std::bit_cast<uint64_t>(x);
    const int e = int(b >> 52) & 0x7FF;
    uint64_t m = b & ((uint64_t(1) << 52) - 1);
    if (e) m |= uint64_t(1) << 52;
    if (!m) return s;
    const int base = e ? e - 1075 : -1074;
    return {std::min(s.low, base + std::countr_zero(m)), std::max(s.high, base + 63 - std::countl_zero(m))};
}

// The totals of the first rows of a range, row by row, gathered from a
// fresh start while a recalculation evaluates its list: rows that hold no
// formula do not change meanwhile, so a range that starts there and ends
// at one of those rows (a running total, evaluated from either end) takes
// its totals from here, and one that reaches further goes on from the last.
// Rows come in order, so the sums are the same to the last bit.
struct TRowTotals {
    TStatAccumulator totals;
    TBitSpan bits;
    bool error;
};
// A number of its own for each recalculation list evaluated, 0 while none
// is: the dependency service tells when a list starts and ends.
class TListNumber final : public TListListener {
public:
    uint32_t Now() const { return now_; }
    void ListStarts() override {
        ++depth_;
        Renumber();
    }
    void ListEnds() override {
        if (--depth_)
            Renumber();
        else
            now_ = 0;
    }

private:
    void Renumber() { now_ = ++lists_ ? lists_ : ++lists_; }
    int depth_ = 0;
    uint32_t now_ = 0, lists_ = 0;
};
TListNumber ListNumber;

struct TKeptSet {
    uint32_t epoch = 0; // the recalculation list they were gathered in; 0: none
    const TCellTable* table = nullptr;
    int row1 = 0, col1 = 0, col2 = 0;
    uint32_t used = 0; // when last read: the set read longest ago gives way
    std::vector<TRowTotals> rows; // rows[i]: rows row1..row1 + i
};
// Several sets side by side: the ranges of one formula and of its
// neighbours each keep their own.
std::array<TKeptSet, 16> KeptSets;
uint32_t KeptReads = 0;

// Ranges met in this list, by their first row and columns. A set is kept
// from the second range that starts alike: a range that no other shares
// (a sliding window, a total to the end of a column) would keep its rows
// for nothing. A mark overwritten by another range is only a set started
// one range later.
struct TRangeMark {
    uint32_t epoch = 0;
    const TCellTable* table = nullptr;
    int row1 = 0, col1 = 0, col2 = 0;
};
std::array<TRangeMark, 256> RangeMarks;

// The list the kept totals belong to; 0 outside one.
uint32_t KeptList() { return ListNumber.Now(); }

bool SameStart(const auto& k, uint32_t list, int row1, int col1, int col2) {
    return k.epoch == list && k.table == CellTable && k.row1 == row1 && k.col1 == col1 && k.col2 == col2;
}

// The sets of this list are the first KeptLive: most lists keep none, and
// their short ranges look at none.
int KeptLive = 0;

TKeptSet* FindKept(uint32_t list, int row1, int col1, int col2) {
    if (!KeptLive || KeptSets[0].epoch != list) return nullptr;
    for (int i = 0; i < KeptLive; ++i)
        if (SameStart(KeptSets[size_t(i)], list, row1, col1, col2)) return &KeptSets[size_t(i)];
    return nullptr;
}

TKeptSet& NewKept(uint32_t list, int row1, int col1, int col2) {
    if (KeptLive && KeptSets[0].epoch != list) KeptLive = 0;
    TKeptSet* pick = &KeptSets[0];
    if (KeptLive < int(KeptSets.size())) {
        pick = &KeptSets[size_t(KeptLive++)];
    } else {
        for (TKeptSet& s : KeptSets)
            if (s.used < pick->used) pick = &s;
    }
    pick->epoch = list;
    pick->table = CellTable;
    pick->row1 = row1;
    pick->col1 = col1;
    pick->col2 = col2;
    pick->rows.clear();
    return *pick;
}

// True when a range that starts so was met before in this list; marks it.
bool MetBefore(uint32_t list, int row1, int col1, int col2) {
    const size_t h = (size_t(row1) * 0x9E3779B1u ^ size_t(col1) * 0x85EBCA77u ^ size_t(col2) * 0xC2B2AE3Du ^
                      reinterpret_cast<uintptr_t>(CellTable)) %
                     RangeMarks.size();
    TRangeMark& m = RangeMarks[h];
    if (SameStart(m, list, row1, col1, col2)) return true;
    m = TRangeMark{list, CellTable, row1, col1, col2};
    return false;
}

// Ranges shorter than this neither start kept totals nor replace them: a
// later range could be spared a few rows at most, and a mixed sheet's short
// ranges, each starting a row lower, would set them up for nothing.
constexpr int KeptMinRows = 8;

// Totals whose sum stayed finite were gathered from finite numbers without
// an overflow, so gathering them raised no fault flag. Told by the bits: a
// comparison with a signalling NaN would raise invalid.
bool GatheredWithoutFault(const TStatAccumulator& a) {
    constexpr uint64_t Exponent = 0x7FF0000000000000u;
    return a.first || (std::bit_cast<uint64_t>(a.sum) & Exponent) != Exponent;
}

// Kept totals t add to totals a gathered before them as the rows one by one
// would when every partial sum on the way is a double without rounding:
// all are multiples of the lowest bit set, below 2^53 of it and below the
// largest double. Then min, max and count combine as they would too.
bool AddsExactly(const TStatAccumulator& a, const TRowTotals& t) {
    if (t.totals.first) return true;
    if (!GatheredWithoutFault(a)) return false;
    const TBitSpan s = Widened(t.bits, a.sum);
    if (s.low == INT_MAX) return true;
    const int top = s.high + 1 + std::bit_width(uint32_t(t.totals.count));
    return top <= 53 + s.low && top <= 1024;
}

void AddTotals(TStatAccumulator& a, const TStatAccumulator& t) {
    if (t.first) return;
    a.count += t.count;
    if (t.max > a.max) a.max = t.max;
    if (t.min < a.min) a.min = t.min;
    a.sum += t.sum;
}

struct TWalk {
    TStatAccumulator totals;
    TBitSpan bits;
    bool error;
};

// Where each row's cells begin at the first columns of this list's ranges,
// a few columns at a time: a list of windows over a column reads each of
// its rows many times. What another list found is not trusted: cells may
// have moved since.
struct TListColumnStarts {
    uint32_t list = 0;
    uint32_t used = 0; // when last read: the one read longest ago gives way
    TColumnStarts starts;
};
std::array<TListColumnStarts, 8> ListColumnStarts;
uint32_t ListColumnStartsReads = 0;

// Shorter ranges walk from their rows' heads, as outside a list: they
// would make a column's starts give way for a few rows.
constexpr int ListColumnStartsMinRows = 8;

TColumnStarts& StartsFor(uint32_t list, int col) {
    TListColumnStarts* pick = &ListColumnStarts[0];
    for (TListColumnStarts& s : ListColumnStarts) {
        if (s.list == list && s.starts.Serves(col)) {
            pick = &s;
            break;
        }
        if (s.used < pick->used) pick = &s;
    }
    if (pick->list != list || !pick->starts.Serves(col)) {
        pick->list = list;
        pick->starts.Reset(col);
    }
    pick->used = ++ListColumnStartsReads;
    return pick->starts;
}

// Gathers rows from..row2 of the columns. The totals grow in a copy, which
// stays in registers only with the walk inlined here.
[[gnu::flatten]] TWalk SumRows(TWalk w, int col1, int col2, int from, int row2, TColumnStarts* starts) {
    TStatAccumulator a = w.totals;
    bool error = w.error;
    WalkCellsInRange(TRangeRec{int16_t(col1), int16_t(from), int16_t(col2), int16_t(row2)}, [&](int, PoolRef p) {
        const TCellRec* c = reinterpret_cast<const TCellRec*>(PoolPtrFast(p));
        if (KindHasError(c->kind))
            error = true;
        else if (IsValueKind(CellKind(c->kind)))
            Accumulate(a, RecordNumber(c));
        return true;
    }, starts);
    return {a, w.bits, error};
}

// SumRows that also keeps, in the set, the totals before each row while
// the rows follow the set's kept ones and hold no formula; onlyKept ends
// the walk where keeping ends.
TWalk KeepRows(TWalk w, int col1, int col2, int from, int row2, TKeptSet& set, bool onlyKept,
               TColumnStarts* starts) {
    if (from != set.row1 + int(set.rows.size())) return onlyKept ? w : SumRows(w, col1, col2, from, row2, starts);
    TStatAccumulator a = w.totals;
    TBitSpan bits = w.bits;
    bool error = w.error;
    bool keeping = true;
    // Keeps the rows before row at the totals so far; false when they are
    // not kept. Totals that overflowed or turned NaN raised their fault
    // flags in this formula only: a later one gathers those rows itself,
    // and raises them again.
    auto keepRowsBefore = [&set](int row, TStatAccumulator totals, TBitSpan b, bool err) {
        if (!GatheredWithoutFault(totals)) return false;
        for (int r = set.row1 + int(set.rows.size()); r < row; ++r) set.rows.push_back({totals, b, err});
        return true;
    };
    WalkCellsInRange(TRangeRec{int16_t(col1), int16_t(from), int16_t(col2), int16_t(row2)}, [&](int, PoolRef p) {
        const TCellRec* c = reinterpret_cast<const TCellRec*>(PoolPtrFast(p));
        if (keeping) {
            keeping = keepRowsBefore(c->row, a, bits, error) && CellKind(c->kind) > KindFormulaNumber;
            if (!keeping && onlyKept) return false;
        }
        if (KindHasError(c->kind)) {
            error = true;
        } else if (IsValueKind(CellKind(c->kind))) {
            const double x = RecordNumber(c);
            if (keeping) bits = Widened(bits, x);
            Accumulate(a, x);
        }
        return true;
    }, starts);
    if (keeping) keepRowsBefore(row2 + 1, a, bits, error);
    return {a, bits, error};
}

// The numeric cells of a range of the current sheet.
void AccumulateRange(const TRangeRec& range) {
    TStatAccumulator a = StatAccumulator;
    const int col1 = std::min(range.col1, range.col2), col2 = std::max(range.col1, range.col2);
    const int row1 = std::max(0, std::min<int>(range.row1, range.row2));
    const int row2 = std::min(MaxRows - 1, std::max<int>(range.row1, range.row2));
    const uint32_t list = KeptList();
    const bool tall = range.col1 >= 0 && range.row1 >= 0 && row2 - row1 + 1 >= ListColumnStartsMinRows;
    TColumnStarts* starts = list && tall ? &StartsFor(list, col1) : nullptr;
    TKeptSet* set = nullptr;
    // A range of one row leaves the kept rows alone: its own could spare a
    // later range one row at most.
    if (!a.pass2 && list && range.col1 >= 0 && range.row1 >= 0 && row2 > row1) {
        set = FindKept(list, row1, col1, col2);
        if (!set && row2 - row1 + 1 >= KeptMinRows && MetBefore(list, row1, col1, col2)) {
            set = &NewKept(list, row1, col1, col2);
            // Gathered after other values, the rows are kept from a start
            // of their own, which the ranges after this one read. That sum
            // is no part of the formula's: a fault it raises is taken back.
            if (!a.first) {
                TStatAccumulator fresh = a;
                fresh.first = true;
                std::fexcept_t faults;
                std::fegetexceptflag(&faults, FE_ALL_EXCEPT);
                KeepRows(TWalk{fresh, {}, false}, col1, col2, row1, row2, *set, true, starts);
                std::fesetexceptflag(&faults, FE_ALL_EXCEPT);
            }
        }
    }
    TWalk w{a, {}, false};
    int from = row1;
    TKeptSet* extend = nullptr;
    if (set) {
        set->used = ++KeptReads;
        if (!set->rows.empty()) {
            const int last = std::min(row2, row1 + int(set->rows.size()) - 1);
            const TRowTotals& t = set->rows[size_t(last - row1)];
            if (a.first) {
                if (!t.totals.first) {
                    w.totals = t.totals;
                    w.totals.mean = a.mean;
                }
                w.bits = t.bits;
                w.error = t.error;
                from = last + 1;
            } else if (AddsExactly(a, t)) {
                AddTotals(w.totals, t.totals);
                w.error = t.error;
                from = last + 1;
            }
        }
        if (a.first) extend = set;
    }
    if (from <= row2)
        w = extend ? KeepRows(w, col1, col2, from, row2, *extend, false, starts)
                   : SumRows(w, col1, col2, from, row2, starts);
    StatAccumulator = w.totals;
    if (w.error) CalcError = 1;
}

bool NeedsDeviations(int op) {
    return op == OpcodeOf("VAR") || op == OpcodeOf("STD") || op == OpcodeOf("VARU") || op == OpcodeOf("STDU");
}

// The list function's result from the totals of the first pass and, for the
// variances, the squared deviations of the second.
double ListResult(int op, const TTotals& t, double sumSq) {
    switch (op) {
    case OpcodeOf("SUM"): return t.sum;
    case OpcodeOf("AVG"): return SafeDiv(t.sum, t.count);
    case OpcodeOf("COUNT"): return t.count;
    case OpcodeOf("MIN"): return t.min;
    case OpcodeOf("MAX"): return t.max;
    case OpcodeOf("VAR"): return SafeDiv(sumSq, t.count);
    case OpcodeOf("STD"): return std::sqrt(SafeDiv(sumSq, t.count));
    default: { // the sample forms
        if (t.count < 2) CalcError = 1;
        const double v = SafeDiv(sumSq, t.count - 1.0);
        return op == OpcodeOf("VARU") ? v : std::sqrt(v);
    }
    }
}

// --- List functions ------------------------------------------------------------

struct TListArgs {
    int first; // slot of the first argument
    int n;
    std::array<int, EvalStackSlots> refPos; // per argument: its range token, 0 for a single value
};

// The range arguments as the slots tell them, without following the code
// from its start: a slot that no range or external-reference token pushed
// (refPos 0) is a single value, and such a token followed by nothing but
// parentheses up to where the next argument starts is an argument by
// itself. A single value's slot was last pushed by a token of its own
// argument (opPos), so the arguments before it end there at the latest:
// parentheses up to that point will do. False where an argument is made of
// more than its token, or its end is not bounded so.
bool RangeArgsFromSlots(TListArgs& a) {
    int end = EvalPC - 1; // the step itself ends the last argument
    bool valueAbove = false; // argument k + 1 is a single value
    for (int k = a.n; k >= 1; --k) {
        const int pos = EvalStack[a.first + k - 1].refPos;
        a.refPos[size_t(k - 1)] = 0;
        if (!pos) {
            valueAbove = true;
            continue;
        }
        if (valueAbove) {
            end = std::min<int>(end, EvalStack[a.first + k].opPos);
            valueAbove = false;
        }
        if (pos < FormulaCodeStart || pos >= end || !StandsAlone(pos, end)) return false;
        a.refPos[size_t(k - 1)] = pos;
        end = pos;
    }
    return true;
}

// One pass over the arguments, last first: single values go to the
// accumulator at once, ranges with their numeric cells.
void GatherArgs(const TListArgs& a) {
    StatFirst = true;
    for (int k = a.n; k >= 1; --k) {
        const int pos = a.refPos[size_t(k - 1)];
        if (!pos) {
            AccumulateStat(EvalStack[a.first + k - 1].value);
            continue;
        }
        TRangeRec r;
        if (RangeAt(pos, r) && !CalcError) {
            TRangeTableScope scope(RangeArgTable);
            AccumulateRange(r);
        }
    }
}

// @SUM .. @MAX, @VAR, @STD, @VARU, @STDU. An argument written as a range (or
// an external reference) is a range argument; everything else, a single cell
// included, is one value.
void ListStatistic() {
    const int op = EvalOp;
    TListArgs a;
    a.n = ArgListCount();
    if (a.n < 1) { // hand-made code only
        CalcError = 1;
        PushNumber(0);
        return;
    }
    a.first = EvalArgSlot(1, a.n);
    if (a.n > int(a.refPos.size())) {
        CalcError = 1;
        SetResult(a.n, 0);
        return;
    }
    if (!RangeArgsFromSlots(a)) {
        TArgSpans spans;
        if (!ReadArgSpans(a.n, spans)) {
            CalcError = 1;
            SetResult(a.n, 0);
            return;
        }
        for (int k = 1; k <= a.n; ++k) {
            const int pos = ArgReferencePos(spans, k);
            a.refPos[size_t(k - 1)] = pos && EvalCode[pos] != OpCellRef ? pos : 0;
        }
    }
    GatherArgs(a);
    const TTotals t = FirstPassTotals();
    double sumSq = 0;
    if (NeedsDeviations(op) && !CalcError) {
        StatMean = SafeDiv(t.sum, t.count);
        StatPass2 = true;
        GatherArgs(a);
        StatPass2 = false;
        sumSq = StatSumSq;
    }
    SetResult(a.n, ListResult(op, t, sumSq));
}

// --- Query functions -------------------------------------------------------------

int ListTwin(int queryOp) {
    switch (queryOp) {
    case OpcodeOf("QVAR"): return OpcodeOf("VAR");
    case OpcodeOf("QSTD"): return OpcodeOf("STD");
    default: return queryOp - (OpcodeOf("QSUM") - OpcodeOf("SUM"));
    }
}

// The criteria formula as code: the criteria argument's own code, or, when
// it is written as a string, that string compiled.
bool CriteriaCode(const TArgSpans& spans, int critSlot, TFormulaCode& code) {
    const int begin = spans.Start(1), end = spans.End(1);
    if (EvalCode[begin] == OpString) {
        std::string text;
        SlotText(critSlot, text);
        CompileFormula(text);
        if (CalcError || text.empty()) {
            CalcError = 1;
            return false;
        }
        code = text;
        return true;
    }
    code.assign(size_t(FormulaCodeStart), '\0');
    code.append(reinterpret_cast<const char*>(EvalCode) + begin, size_t(end - begin));
    code += char(OpEnd);
    code[0] = char(code.size() - 1);
    return true;
}

struct TQueryRow {
    PoolRef cell;
    int row, col;
};

// The value-column numbers of the rows whose criteria is not 0. A criteria
// that is ERR for a row makes the query ERR: it cannot say whether the row
// belongs.
void SelectValues(const TFormulaCode& code, const TRangeRec& range, TCellTable* table, double offset,
                  std::vector<double>& values) {
    std::vector<TQueryRow> rows;
    {
        TRangeTableScope scope(table);
        // Blank cells are no rows: registering the range creates them.
        for (const TWalkCell c : CellsIn(range))
            if (Cell(c.cell)->kind != KindBlank) rows.push_back({c.cell, c.row, c.col});
    }
    if (!SaveEvalState()) {
        RestoreEvalState();
        return;
    }
    const PoolRef outerCell = QueryCell;
    const uint8_t* bytes = CodeBytes(code);
    for (const TQueryRow& q : rows) {
        QueryCell = q.cell;
        std::string text;
        bool isError = false;
        const double v = EvaluateCode(bytes, text, &isError);
        QueryCell = 0;
        if (isError) {
            CalcError = 1;
            break;
        }
        if (v == 0) continue;
        const double col = q.col + offset;
        double x = 0;
        if (col >= 0 && col < MaxCols) {
            TRangeTableScope scope(table);
            x = CellNumber(FindCell(q.row, int(col)));
        }
        values.push_back(x);
    }
    QueryCell = outerCell;
    RestoreEvalState();
}

// @QSUM .. @QSTD(criteria, range, offset).
void QueryStatistic() {
    const int op = ListTwin(EvalOp);
    const int critSlot = EvalArgSlot(1, 3);
    // The criteria's value where the formula stands means nothing; only the
    // rows' values count.
    EvalStack[critSlot].error = 0;
    const double offset = RoundHalfEven(ArgNumber(3, 3));
    TArgSpans spans;
    TRangeRec range;
    TFormulaCode code;
    std::vector<double> values;
    const bool spansOk = ReadArgSpans(3, spans);
    if (spansOk && RangeAt(ArgReferencePos(spans, 2), range) && CriteriaCode(spans, critSlot, code))
        SelectValues(code, range, RangeArgTable, offset, values);
    if (!spansOk) CalcError = 1;

    double sumSq = 0;
    TTotals t{0, 0, 0, 0};
    if (!CalcError) {
        StatFirst = true;
        for (double x : values) AccumulateStat(x);
        t = FirstPassTotals();
        if (NeedsDeviations(op)) {
            StatMean = SafeDiv(t.sum, t.count);
            StatPass2 = true;
            StatFirst = true;
            for (double x : values) AccumulateStat(x);
            StatPass2 = false;
            sumSq = StatSumSq;
        }
    }
    SetResult(3, CalcError ? 0 : ListResult(op, t, sumSq));
}

// --- Functions of whole ranges ------------------------------------------------------

// The numbers of every cell position of a range, row by row; a cell that
// does not exist or holds no number is 0.
struct TMatrix {
    int rows = 0, cols = 0;
    std::vector<double> v;
    double& at(int r, int c) { return v[size_t(r) * size_t(cols) + size_t(c)]; }
    double at(int r, int c) const { return v[size_t(r) * size_t(cols) + size_t(c)]; }
    size_t size() const { return v.size(); }
};

// Reads the range in its own sheet; filled tells whether any cell of it is
// more than a blank.
void ReadMatrix(const TRangeRec& r, TMatrix& m, bool* filled = nullptr) {
    m.rows = r.row2 - r.row1 + 1;
    m.cols = r.col2 - r.col1 + 1;
    m.v.assign(size_t(m.rows) * size_t(m.cols), 0.0);
    bool any = false;
    TRangeTableScope scope(RangeArgTable);
    for (const TWalkCell c : CellsIn(r)) {
        if (CellKind(Cell(c.cell)->kind) != KindBlank) any = true;
        m.at(c.row - r.row1, c.col - r.col1) = CellNumber(c.cell);
    }
    if (filled) *filled = any;
}

// Argument k of n as a matrix.
bool MatrixArg(int k, int n, TMatrix& m, bool* filled = nullptr) {
    TRangeRec r;
    if (!ArgRange(k, n, r)) return false;
    ReadMatrix(r, m, filled);
    return true;
}

// The values by columns, each column top to bottom.
std::vector<double> ByColumns(const TMatrix& m) {
    std::vector<double> x;
    x.reserve(m.size());
    for (int c = 0; c < m.cols; ++c)
        for (int r = 0; r < m.rows; ++r) x.push_back(m.at(r, c));
    return x;
}

// The exact median: the middle value, or the mean of the two middle ones.
double Median(std::vector<double> x) {
    const size_t n = x.size(), mid = n / 2;
    std::nth_element(x.begin(), x.begin() + std::ptrdiff_t(mid), x.end());
    const double upper = x[mid];
    if (n % 2) return upper;
    const double lower = *std::max_element(x.begin(), x.begin() + std::ptrdiff_t(mid));
    return lower / 2 + upper / 2;
}

void MedianHandler() {
    TMatrix m;
    bool filled = false;
    double r = 0;
    if (MatrixArg(1, 1, m, &filled)) {
        if (!filled)
            CalcError = 1; // an empty range has no median
        else
            r = Median(ByColumns(m));
    }
    SetResult(1, r);
}

// @AVEDEV, @SKEW, @KURT, @COV over every cell position.
void MomentHandler() {
    TMatrix m;
    double result = 0;
    if (MatrixArg(1, 1, m)) {
        const std::vector<double> x = ByColumns(m);
        const double n = double(x.size());
        if (x.size() <= 1) {
            CalcError = 1;
        } else {
            double sum = 0;
            for (double v : x) sum += v;
            const double mean = sum / n;
            double adev = 0, s2 = 0, s3 = 0, s4 = 0;
            for (double v : x) {
                const double d = v - mean, d2 = d * d;
                adev += std::fabs(d);
                s2 += d2;
                s3 += d2 * d;
                s4 += d2 * d2;
            }
            const double var = s2 / (n - 1), sdev = std::sqrt(std::fabs(var));
            if (var == 0) {
                CalcError = 1;
            } else {
                switch (EvalOp) {
                case OpcodeOf("AVEDEV"): result = adev / n; break;
                case OpcodeOf("SKEW"): result = s3 / (n * sdev * sdev * sdev); break;
                case OpcodeOf("KURT"): result = s4 / (n * var * var) - 3; break;
                default: result = SafeDiv(sdev, mean); break; // @COV
                }
            }
        }
    }
    SetResult(1, result);
}

// Existing cells holding a number, a label or a formula without error.
void CountaHandler() {
    TRangeRec r;
    int32_t count = 0;
    if (ArgRange(1, 1, r)) {
        TRangeTableScope scope(RangeArgTable);
        for (const TWalkCell c : CellsIn(r)) {
            const uint8_t kind = Cell(c.cell)->kind;
            if (!KindHasError(kind) && CellKind(kind) <= KindLabel) ++count;
        }
    }
    SetResult(1, count);
}

void TraceHandler() {
    TMatrix m;
    double sum = 0;
    if (MatrixArg(1, 1, m)) {
        if (m.rows != m.cols)
            CalcError = 1;
        else
            for (int i = 0; i < m.rows; ++i) sum += m.at(i, i);
    }
    SetResult(1, sum);
}

// Elimination with the largest pivot of each column; every row exchange
// changes the sign.
double Determinant(TMatrix a) {
    const int n = a.rows;
    double det = 1;
    for (int r = 0; r < n; ++r) {
        int p = r;
        for (int s = r + 1; s < n; ++s)
            if (std::fabs(a.at(s, r)) > std::fabs(a.at(p, r))) p = s;
        if (a.at(p, r) == 0) return 0;
        if (p != r) {
            for (int c = 0; c < n; ++c) std::swap(a.at(p, c), a.at(r, c));
            det = -det;
        }
        const double pivot = a.at(r, r);
        det *= pivot;
        for (int s = r + 1; s < n; ++s) {
            const double f = a.at(s, r) / pivot;
            if (f == 0) continue;
            for (int c = r; c < n; ++c) a.at(s, c) -= f * a.at(r, c);
        }
    }
    return det;
}

void DetHandler() {
    TMatrix m;
    double det = 0;
    if (MatrixArg(1, 1, m)) {
        if (m.rows != m.cols || m.rows > MaxDetSize)
            CalcError = 1;
        else
            det = Determinant(m);
    }
    SetResult(1, det);
}

// Full-pivot elimination; rows that become negligible are dropped.
int Rank(TMatrix a) {
    int rows = a.rows;
    const int cols = a.cols;
    auto swapRows = [&](int i, int j) {
        for (int c = 0; c < cols; ++c) std::swap(a.at(i, c), a.at(j, c));
    };
    for (int r = 0; r < rows; ++r) {
        for (int i = r; i < rows;) {
            bool negligible = true;
            for (int c = 0; c < cols && negligible; ++c) negligible = std::fabs(a.at(i, c)) <= RankZero;
            if (!negligible) {
                ++i;
                continue;
            }
            swapRows(i, rows - 1);
            --rows;
        }
        if (r >= rows) break;
        int p = r, q = 0;
        for (int i = r; i < rows; ++i)
            for (int c = 0; c < cols; ++c)
                if (std::fabs(a.at(i, c)) > std::fabs(a.at(p, q))) p = i, q = c;
        swapRows(r, p);
        const double pivot = a.at(r, q);
        for (int c = 0; c < cols; ++c) a.at(r, c) /= pivot;
        for (int i = r + 1; i < rows; ++i) {
            const double f = a.at(i, q);
            if (f == 0) continue;
            for (int c = 0; c < cols; ++c) a.at(i, c) -= f * a.at(r, c);
        }
    }
    return rows;
}

void RankHandler() {
    TMatrix m;
    int rank = 0;
    if (MatrixArg(1, 1, m)) {
        if (m.rows > m.cols) { // as many rows as columns at most
            TMatrix t;
            t.rows = m.cols;
            t.cols = m.rows;
            t.v.resize(m.size());
            for (int r = 0; r < m.rows; ++r)
                for (int c = 0; c < m.cols; ++c) t.at(c, r) = m.at(r, c);
            m = std::move(t);
        }
        if (m.rows > MaxRankRows || m.cols > MaxRankCols)
            CalcError = 1;
        else
            rank = Rank(std::move(m));
    }
    SetResult(1, rank);
}

// @PSUM and @COVAR over two ranges of one shape.
void PairHandler() {
    TMatrix a, b;
    double result = 0;
    if (MatrixArg(1, 2, a) && MatrixArg(2, 2, b)) {
        if (a.rows != b.rows || a.cols != b.cols) {
            CalcError = 1;
        } else if (EvalOp == OpcodeOf("PSUM")) {
            for (size_t i = 0; i < a.size(); ++i) result += a.v[i] * b.v[i];
        } else {
            const double n = double(a.size());
            double sa = 0, sb = 0;
            for (size_t i = 0; i < a.size(); ++i) {
                sa += a.v[i];
                sb += b.v[i];
            }
            const double ma = sa / n, mb = sb / n;
            for (size_t i = 0; i < a.size(); ++i) result += (a.v[i] - ma) * (b.v[i] - mb);
            result /= n;
        }
    }
    SetResult(2, result);
}

// The interval of ascending headers h(1..count) that holds x: i with
// h(i) <= x <= h(i + 1), counted from 0; -1 when x lies outside. A value on
// the last header belongs to the last interval.
int HeaderInterval(const std::vector<double>& h, double x) {
    const int count = int(h.size());
    int i = 0;
    while (i < count && h[size_t(i)] < x) ++i;
    if (i == count) return -1;
    if (x < h[size_t(i)]) --i;
    if (i == count - 1 && i > 0) --i;
    return i >= 0 && i + 1 < count ? i : -1;
}

// @XYTERP(y, x, table): the x headers along the first row, the y headers down
// the first column, interpolated in both directions.
void XyterpHandler() {
    const double y = ArgNumber(1, 3), x = ArgNumber(2, 3);
    TMatrix t;
    double result = 1;
    if (MatrixArg(3, 3, t)) {
        std::vector<double> h, v;
        for (int c = 1; c < t.cols; ++c) h.push_back(t.at(0, c));
        for (int r = 1; r < t.rows; ++r) v.push_back(t.at(r, 0));
        const int i = HeaderInterval(h, x), j = HeaderInterval(v, y);
        const double dx = i >= 0 ? h[size_t(i) + 1] - h[size_t(i)] : 0;
        const double dy = j >= 0 ? v[size_t(j) + 1] - v[size_t(j)] : 0;
        if (i < 0 || j < 0 || !(dx > 0) || !(dy > 0)) {
            CalcError = 1;
        } else {
            auto c = [&](int row, int col) { return t.at(row + 1, col + 1); };
            const double s = (x - h[size_t(i)]) / dx;
            const double top = c(j, i) + (c(j, i + 1) - c(j, i)) * s;
            const double bottom = c(j + 1, i) + (c(j + 1, i + 1) - c(j + 1, i)) * s;
            result = top + (y - v[size_t(j)]) * (bottom - top) / dy;
        }
    }
    SetResult(3, result);
}

} // namespace

void AccumulateStat(double x) { Accumulate(StatAccumulator, x); }

void ForgetRangeTotals() {
    KeptLive = 0;
    for (TRangeMark& m : RangeMarks) m.epoch = 0;
}

void RangeStatistics(const TRangeRec& range, double& min, double& max, int32_t& count, double& sum,
                     double& sumSq) {
    if (range.col1 != -1) AccumulateRange(range);
    if (StatFirst) {
        min = max = sum = sumSq = 0;
        count = 0;
        return;
    }
    min = StatMin;
    max = StatMax;
    count = StatCount;
    sum = StatSum;
    sumSq = StatSumSq;
}

bool ArgRange(int k, int n, TRangeRec& range) {
    TArgSpans spans;
    return RangeAt(ReadArgSpans(n, spans) ? ArgReferencePos(spans, k) : 0, range);
}

void InstallStatFunctions() {
    KRV_STAT_FUNCTIONS(KRV_INSTALL_HANDLER)
    Dependencies().AddListListener(ListNumber);
}

} // namespace krv
