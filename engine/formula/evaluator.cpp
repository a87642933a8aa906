#include "engine/formula/evaluator.h"

#include <algorithm>
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "engine/values/addresses.h"
#include "engine/files/disk_path.h"
#include "engine/host/engine_host.h"
#include "engine/host/error_box.h"
#include "engine/store/little_endian.h"
#include "engine/formula/formula_compiler.h"
#include "engine/values/text_routines.h"
#include "engine/values/value_format.h"

namespace krv {

// Faults of a step; underflow and inexact results are no faults.
static constexpr int FaultFlags = FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID;

TEvalSlot EvalStack[EvalStackSlots]{};
TEvalRegisters EvalRegisters{nullptr, 0, 0, 0, EvalStack, 0, false, 0};
int16_t QueryCount = 0;
TCellTable* ExtCellTable = nullptr;
std::string ExtFileName;
TCellTable* RangeArgTable = nullptr;
TCellTable* (*LoadExternalSheet)(const std::string& fileName) = nullptr;

namespace {

// Registers the handlers do not see.
struct TOwnRegisters {
    int16_t stepPos;  // position of the opcode being executed
    char* arena;      // the text arena of the running evaluation
    int16_t textMark; // its fill mark
    bool stackFault;  // a step wanted a slot that is not there
};
TOwnRegisters OwnRegisters{};
constexpr int16_t& EvalStepPos = OwnRegisters.stepPos;
constexpr char*& EvalArena = OwnRegisters.arena;
constexpr int16_t& EvalTextMark = OwnRegisters.textMark;
constexpr bool& EvalStackFault = OwnRegisters.stackFault;
int EvalDepth = 0; // evaluations running inside each other

struct TEvalState {
    TEvalRegisters registers;
    TOwnRegisters own;
    TEvalSlot stack[EvalStackSlots];
};

void SaveTo(TEvalState& s) {
    s.registers = EvalRegisters;
    s.own = OwnRegisters;
    std::memcpy(s.stack, EvalStack, sizeof EvalStack);
}

void LoadFrom(const TEvalState& s) {
    EvalRegisters = s.registers;
    OwnRegisters = s.own;
    std::memcpy(EvalStack, s.stack, sizeof EvalStack);
}

TEvalState SavedStates[MaxEvalNesting];
int SavedCount = 0;
int RefusedSaves = 0; // saves beyond the limit, each matched by a restore that does nothing

// --- Text arena -------------------------------------------------------------

std::string_view ArenaText(const TEvalSlot& s) {
    if (!EvalArena || s.length == 0) return {};
    return std::string_view(EvalArena + s.text, s.length);
}

// Each text takes its length + 1 bytes from the fill mark; one that does not
// fit any more becomes the empty text.
void StoreText(TEvalSlot& s, std::string_view t) {
    const size_t n = std::min<size_t>(t.size(), MaxTextLen);
    s.text = uint16_t(EvalTextMark);
    s.length = 0;
    if (!EvalArena || EvalTextMark + int(n) + 1 >= EvalArenaSize) return;
    if (n) std::memcpy(EvalArena + EvalTextMark, t.data(), n);
    EvalArena[EvalTextMark + int(n)] = 0;
    s.length = uint16_t(n);
    EvalTextMark = int16_t(EvalTextMark + int(n) + 1);
}

// A text slot gives its bytes back when it is the latest text, so that texts
// used up in stack order are reused.
void ReleaseText(const TEvalSlot& s) {
    if (s.type == EvalString && s.text + s.length + 1 == EvalTextMark) EvalTextMark = int16_t(s.text);
}

bool InArena(const char* p) {
    if (!EvalArena) return false;
    const auto a = reinterpret_cast<uintptr_t>(EvalArena), q = reinterpret_cast<uintptr_t>(p);
    return q >= a && q < a + EvalArenaSize;
}

// The general number form; formatting is no step of the formula, so it may
// not leave fault flags behind.
void NumberText(std::string& s, double x) {
    const int before = std::fetestexcept(FaultFlags);
    GeneralNumberText(s, x);
    if (const int raised = std::fetestexcept(FaultFlags) & ~before) std::feclearexcept(raised);
}

// --- Slots --------------------------------------------------------------------

// A new top slot holding x of the given type, written whole.
[[gnu::always_inline]] inline TEvalSlot* NewSlot(double x = 0, uint8_t type = EvalNumber) {
    if (EvalSP >= EvalStackSlots - 1) {
        EvalStackFault = true;
        return nullptr;
    }
    TEvalSlot* s = &EvalStack[++EvalSP];
    *s = TEvalSlot{x, 0, type, 0, uint8_t(EvalStepPos), uint16_t(EvalTextMark), 0};
    return s;
}

bool ValidSlot(int i) { return i >= 0 && i < EvalStackSlots; }

TEvalSlot& Top() { return EvalStack[EvalSP]; }

// --- Code ---------------------------------------------------------------------

// The columns of a range-defined function's reference token at pos (0: none).
int RangeFuncColumns(const uint8_t* code, int pos) {
    if (!pos) return 0;
    if (code[pos] == OpCellRef) return 1;
    int r1, c1, r2, c2;
    bool a, b;
    if (!DecodeCellRef(CodeRef(code, pos + 1), r1, c1, a, b) || !DecodeCellRef(CodeRef(code, pos + 5), r2, c2, a, b))
        return 0;
    return std::abs(c1 - c2) + 1;
}

} // namespace

int StepArgs(const uint8_t* code, int pos) {
    const TTokenCursor step(code, code[0], pos);
    if (const int args = step.CodeArgs(); args >= 0) return args;
    // Where the document tells them: one per column of a range-defined
    // function's range, a user function's arguments.
    if (step.Kind() == TokenRangeFunc) return RangeFuncColumns(code, step.OperandRef());
    std::string name;
    int n = 0;
    return SheetFuncInfoHook && SheetFuncInfoHook(code[pos + 1], name, n) ? std::max(n, 0) : 0;
}

namespace {

// --- Operand tokens -------------------------------------------------------------

// PushNumber and PushCellValue, inlined into the tokens.
[[gnu::always_inline]] inline void PushValue(double x) {
    if (NewSlot(x)) EvalTextResult = false;
}

// A pool string's characters (length byte first), from the skip-th on.
std::string_view PoolText(PoolRef p, size_t skip) {
    const uint8_t* d = PoolPtr(p);
    if (!d || d[0] <= skip) return {};
    return std::string_view(reinterpret_cast<const char*>(d) + 1 + skip, size_t(d[0]) - skip);
}

[[gnu::always_inline]] inline void PushTargetValue() {
    const TCellRec* c = PushTarget ? Cell(PushTarget) : nullptr;
    if (!c) {
        if (TEvalSlot* s = NewSlot(0, EvalMissing)) {
            s->error = 1;
            EvalTextResult = false;
        }
        return;
    }
    switch (c->kind & 0x0F) {
    case KindFormulaText: PushText(PoolText(c->value.strResult, 0)); break;
    case KindFormulaNumber:
    case KindReal: PushValue(c->value.number); break;
    case KindInteger: PushValue(c->value.integer); break;
    case KindLabel: PushText(PoolText(c->text, 1)); break;
    case KindBlank: PushText({}); break;
    default: // an error result
        PushValue(-1.0);
        if (!EvalStackFault) Top().error = 1;
        break;
    }
}

void DoNothing() {}

// The operand readers of formula_code.h, here where every step can inline them.
TCellRef OperandRef(int pos) { return TCellRef(GetLE32(EvalCode + pos)); }

void NumberToken() {
    PushValue(GetLEDouble(EvalCode + EvalPC));
    EvalPC += 8;
}

void CellRefToken() {
    PushTarget = RefPointer(OperandRef(EvalPC));
    EvalPC += 4;
    PushTargetValue();
}

// The value of the corner stored first; the slot remembers the token.
void RangeToken() {
    PushTarget = RefPointer(OperandRef(EvalPC));
    EvalPC += 8;
    PushTargetValue();
    if (!EvalStackFault) Top().refPos = uint8_t(EvalStepPos);
}

void IntegerToken() {
    PushValue(std::bit_cast<int16_t>(GetLE16(EvalCode + EvalPC)));
    EvalPC += 2;
}

void StringToken() {
    const int start = EvalPC;
    const int after = SkipToZero(EvalCode, start, EvalCode[0]);
    PushText(std::string_view(reinterpret_cast<const char*>(EvalCode) + start, size_t(std::max(0, after - 1 - start))));
    EvalPC = int16_t(after);
}

// The file name of an external reference whose coordinates start at pos;
// after receives the position past its 0 byte.
std::string ExternalName(int pos, int& after) {
    const int name = pos + 8;
    after = std::max(name, SkipToZero(EvalCode, name, EvalCode[0]));
    return std::string(reinterpret_cast<const char*>(EvalCode) + name, size_t(std::max(0, after - 1 - name)));
}

void ExternalCoords(int pos, TRangeRec& r) {
    r.col1 = CodeInt16(EvalCode, pos);
    r.row1 = CodeInt16(EvalCode, pos + 2);
    r.col2 = CodeInt16(EvalCode, pos + 4);
    r.row2 = CodeInt16(EvalCode, pos + 6);
}

// Reads an external reference's operand at EvalPC, steps past it and
// attaches its file.
void ReadExternalOperand(TRangeRec& r) {
    ExternalCoords(EvalPC, r);
    int after;
    const std::string name = ExternalName(EvalPC, after);
    EvalPC = int16_t(after);
    AttachExternalSheet(name);
}

void ExternalToken() {
    TRangeRec r;
    ReadExternalOperand(r);
    PushTarget = 0;
    if (ExtCellTable) {
        TCellTable* const saved = CellTable;
        CellTable = ExtCellTable;
        PushTarget = FindCell(r.row1, r.col1);
        CellTable = saved;
    }
    PushCellValue();
    if (!EvalStackFault) Top().refPos = uint8_t(EvalStepPos);
}

// The opcodes without a function consume their arguments; the result is ERR.
void NoFunctionHandler() {
    const int n = StepArgs(EvalCode, EvalStepPos);
    if (n == 0)
        PushNumber(-1.0);
    else
        EvalSP = int16_t(EvalSP - (n - 1));
    CalcError = 1;
}

// --- Operators -------------------------------------------------------------------

TEvalSlot& Left() { return EvalStack[EvalSP - 1]; }

// Ends a binary operator: the right operand goes, the left one holds x. Texts
// used as numbers give their bytes back.
void BinaryResult(double x) {
    ReleaseText(Top());
    PopSlot();
    SetSlotNumber(EvalSP, x);
}

void Negate() { SetSlotNumber(EvalSP, -Top().value); }

void Add() { BinaryResult(Left().value + Top().value); }
void Subtract() { BinaryResult(Left().value - Top().value); }
void Multiply() { BinaryResult(Left().value * Top().value); }
void Divide() { BinaryResult(SafeDiv(Left().value, Top().value)); }
void PowerOp() { BinaryResult(Power(Left().value, Top().value)); }

// Byte order, case counting; a prefix is smaller than the longer text.
int CompareTexts(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    if (n) {
        const int c = std::memcmp(a.data(), b.data(), n);
        if (c) return c < 0 ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// Two texts compare as texts, everything else by value.
void Compare() {
    const TEvalSlot &l = Left(), &r = Top();
    bool result;
    if (l.type == EvalString && r.type == EvalString) {
        const int c = CompareTexts(ArenaText(l), ArenaText(r));
        switch (EvalOp) {
        case OpEqual: result = c == 0; break;
        case OpNotEqual: result = c != 0; break;
        case OpLessEqual: result = c <= 0; break;
        case OpGreaterEqual: result = c >= 0; break;
        case OpLess: result = c < 0; break;
        default: result = c > 0; break;
        }
    } else {
        const double a = l.value, b = r.value;
        switch (EvalOp) {
        case OpEqual: result = a == b; break;
        case OpNotEqual: result = a != b; break;
        case OpLessEqual: result = a <= b; break;
        case OpGreaterEqual: result = a >= b; break;
        case OpLess: result = a < b; break;
        default: result = a > b; break;
        }
    }
    BinaryResult(result ? 1 : 0);
}

void AndOr() {
    const int a = RoundToInt(Left().value), b = RoundToInt(Top().value);
    BinaryResult(EvalOp == OpAnd ? (a & b) : (a | b));
}

void Not() { SetSlotNumber(EvalSP, Top().value == 0 ? 1 : 0); }

// Left text followed by right text, cut to 240. An error on either side makes
// the result ERR.
void Concat() {
    TEvalSlot &l = Left(), &r = Top();
    std::string lnum, rnum;
    std::string_view lt, rt;
    if (l.type == EvalString) {
        lt = ArenaText(l);
    } else {
        NumberText(lnum, l.value);
        lt = lnum;
    }
    if (r.type == EvalString) {
        rt = ArenaText(r);
    } else {
        NumberText(rnum, r.value);
        rt = rnum;
    }
    char joined[MaxTextLen];
    const size_t ln = std::min<size_t>(lt.size(), MaxTextLen);
    const size_t rn = std::min<size_t>(rt.size(), MaxTextLen - ln);
    if (ln) std::memcpy(joined, lt.data(), ln);
    if (rn) std::memcpy(joined + ln, rt.data(), rn);
    l.error = uint8_t(l.error | r.error);
    ReleaseText(r);
    PopSlot();
    SetSlotText(EvalSP, std::string_view(joined, ln + rn));
}

void Percent() { SetSlotNumber(EvalSP, Top().value * 0.01); }

// The table before the families' installers add theirs: operands and
// operators, ERR for every function up to lastNamed, nothing above it.
constexpr std::array<TOpHandler, 256> BaseHandlers(int lastNamed) {
    std::array<TOpHandler, 256> t{};
    for (auto& h : t) h = DoNothing;
    for (int op = OpFactorial + 1; op <= lastNamed; ++op) t[size_t(op)] = NoFunctionHandler;
    t[OpUserFunc] = NoFunctionHandler;
    t[OpRangeFunc] = NoFunctionHandler;
    t[OpNumber] = NumberToken;
    t[OpCellRef] = CellRefToken;
    t[OpRange] = RangeToken;
    t[OpInteger] = IntegerToken;
    t[OpString] = StringToken;
    t[OpExternal] = ExternalToken;
    t[OpNegate] = Negate;
    t[OpAdd] = Add;
    t[OpSubtract] = Subtract;
    t[OpMultiply] = Multiply;
    t[OpDivide] = Divide;
    t[OpPower] = PowerOp;
    for (int op = OpEqual; op <= OpGreater; ++op) t[size_t(op)] = Compare;
    t[OpAnd] = AndOr;
    t[OpOr] = AndOr;
    t[OpNot] = Not;
    t[OpUnaryPlus] = DoNothing;
    t[OpConcat] = Concat;
    t[OpPercent] = Percent;
    t[OpFactorial] = FactorialHandler;
    return t;
}

// --- The step loop -------------------------------------------------------------

struct TRunResult {
    bool error;
    bool text;
    double value;
    std::string_view str; // in the arena; valid while the store runs
};

// A step that ended in a fault ends the evaluation with ERR and leaves
// CalcError set for the caller.
void StopWithError() {
    if (!ValidSlot(EvalSP)) EvalSP = 0;
    CalcError = 1;
    Top().error = 1;
}

// --- The work of one formula ----------------------------------------------------

struct TFormulaWork {
    int64_t untilLook; // work to go before the next look; below 0: look now
    int64_t left;      // work of the budget beyond that
    bool stopped;      // on the budget or by Ctrl+Break: every code it runs stops at once
};
TFormulaWork Work{};

// What a run of evaluations met, told at its end.
enum TRunEvent : uint8_t { RunBudgetSpent = 1, RunBroken = 2, RunWatched = 4 };
struct TRunState {
    int depth; // runs inside each other
    uint8_t events;
};
TRunState Run{};

void StartFormulaWork() {
    Work.untilLook = std::min<int64_t>(BreakLookWork, FormulaWorkBudget);
    Work.left = FormulaWorkBudget - Work.untilLook;
    Work.stopped = false;
}

// At the end of the outermost run, or of an evaluation outside any.
void TellRunEvents() {
    const uint8_t events = std::exchange(Run.events, 0);
    if (events & RunBudgetSpent) ShowError("Calc Steps Exceeded");
    // Input typed meanwhile goes on after the message, to where it was going.
    if (events & RunWatched) Host().BreakWatchEnded();
}

// Whatever the host does while it looks (the windows repaint) raises no
// fault of the formula's and leaves its CalcError.
bool HostSawBreak() {
    std::fexcept_t flags;
    std::fegetexceptflag(&flags, FE_ALL_EXCEPT);
    const uint8_t calcError = CalcError;
    const bool pressed = Host().BreakPressed();
    std::fesetexceptflag(&flags, FE_ALL_EXCEPT);
    CalcError = calcError;
    return pressed;
}

// The look once untilLook ran out: false stops the formula.
[[gnu::noinline]] bool WorkGoesOn() {
    if (Work.stopped) return false;
    const int64_t more = std::min<int64_t>(BreakLookWork, Work.left);
    Work.left -= more;
    Work.untilLook += more;
    if (Work.untilLook < 0) {
        Run.events |= RunBudgetSpent;
        Work.stopped = true;
        return false;
    }
    Run.events |= RunWatched;
    if ((Run.events & RunBroken) || HostSawBreak()) {
        Run.events |= RunBroken;
        Work.stopped = true;
        return false;
    }
    return true;
}

// True when it ended after the last step with no fault flag raised.
bool RunSteps() {
    const int last = EvalCode[0];
    // A run of a code does its length's work: no step runs twice.
    if ((Work.untilLook -= last) < 0 && !WorkGoesOn()) {
        StopWithError();
        return false;
    }
    // The END byte in its place is a step that does nothing: the loop stops
    // before it, and the flags are looked at below as after any last step.
    const int stop = EvalCode[last] == OpEnd ? last : last + 1;
    const uint8_t* code = EvalCode;
    // Registers read into locals once: to the compiler every store below
    // may change them.
    for (int pos; (pos = EvalPC) < stop;) {
        const TTokenCursor step(code, stop, pos);
        const int op = step.Op();
        const int sp = EvalSP;
        EvalOp = int16_t(op);
        EvalStepPos = int16_t(pos);
        EvalPC = int16_t(pos + 1);
        EvalTop = &EvalStack[sp];
        int args = step.CodeArgs();
        if (args < 0) [[unlikely]]
            args = StepArgs(code, pos);
        if (args > sp || (sp >= EvalStackSlots - 1 && args == 0 && step.Shape().pushes)) {
            EvalStackFault = true;
        } else {
            OpHandlers[size_t(op)]();
            // The handler leaves to the loop the operand bytes it does not
            // read (a count byte, a user function's index byte) and the
            // reference token of a range-defined function; it steps over a
            // text token's characters itself.
            const int end = step.StepAfter(step.FixedEnd());
            if (EvalPC < end) EvalPC = int16_t(end);
        }
        const int topSlot = EvalSP;
        if (EvalStackFault || !ValidSlot(topSlot)) {
            StopWithError();
            return false;
        }
        TEvalSlot& top = EvalStack[topSlot];
        // A faulting step leaves an infinity or a NaN on top, and stops the
        // evaluation here. Only such a value costs a look at the flags: an
        // infinity read from a cell is no fault. A fault a step hid (a finite
        // result) is found after the last step, with the same ERR.
        if (!std::isfinite(top.value) && std::fetestexcept(FaultFlags)) {
            StopWithError();
            return false;
        }
        if (op >= OpNot) {
            top.error = uint8_t(top.error || CalcError);
            CalcError = 0;
        } else if (op >= OpAdd) {
            const bool right = topSlot + 1 < EvalStackSlots && EvalStack[topSlot + 1].error;
            top.error = uint8_t(top.error || right || CalcError);
            top.type = EvalNumber;
            EvalTextResult = false;
            CalcError = 0;
        }
    }
    // Stopped inside its last step, by code whose ERR that step swallowed.
    if (Work.stopped || std::fetestexcept(FaultFlags)) {
        StopWithError();
        return false;
    }
    return true;
}

// Runs code (bytes 0..END) and hands the result to store while its text is
// still in the arena. The running state of an outer evaluation is kept.
// flagsClear: the caller knows the fault flags are clear, so they need not
// be read before the run.
template <class Store> void RunCode(const uint8_t* src, bool flagsClear, Store&& store) {
    const int16_t savedQueryCount = QueryCount;
    QueryCount = 0;
    if (EvalDepth > MaxEvalNesting) {
        CalcError = 1;
        store(TRunResult{true, false, -1.0, {}});
        QueryCount = savedQueryCount;
        return;
    }
    const bool nested = EvalDepth > 0;
    TEvalState outer;
    if (nested)
        SaveTo(outer);
    else
        StartFormulaWork();
    ++EvalDepth;

    // A private copy: a handler may change the cell that holds the code, and
    // operand reads past a malformed END stay inside the zeroed tail.
    uint8_t code[256 + 16];
    const size_t n = size_t(src[0]) + 1;
    std::memcpy(code, src, n);
    std::memset(code + n, 0, 16);
    char arena[EvalArenaSize];

    // Flags raised before the evaluation are no faults of it; they are put
    // back afterwards for whoever raised them.
    const int pending = flagsClear ? 0 : std::fetestexcept(FaultFlags);
    if (pending) std::feclearexcept(pending);

    EvalArena = arena;
    EvalTextMark = 0;
    CalcError = 0;
    EvalTextResult = false;
    EvalStackFault = false;
    EvalCode = code;
    EvalSP = 0;
    EvalPC = FormulaCodeStart;
    EvalStack[0] = TEvalSlot{};
    bool clean = false;
    try {
        clean = RunSteps();
    } catch (...) {
        StopWithError();
    }

    TRunResult r{};
    const TEvalSlot& top = Top();
    if (EvalSP != 1 && !top.error) CalcError = 1; // code that leaves no single value
    r.error = top.error || EvalSP != 1;
    r.text = !r.error && EvalTextResult && top.type == EvalString;
    r.value = r.error ? -1.0 : (r.text ? 0.0 : top.value);
    if (r.text) r.str = ArenaText(top);
    store(r);

    // Storing raises no fault, so flags found clear after the last step are
    // clear still.
    if (clean ? pending != 0 : std::fetestexcept(FaultFlags) != pending) {
        std::feclearexcept(FaultFlags);
        if (pending) std::feraiseexcept(pending);
    }
    --EvalDepth;
    if (nested) {
        LoadFrom(outer);
    } else {
        EvalArena = nullptr;
        EvalCode = nullptr;
    }
    QueryCount = savedQueryCount;
    // An evaluation outside any run is a run of its own.
    if (Run.events && !nested && Run.depth == 0) TellRunEvents();
}

void StoreResult(PoolRef cell, const TRunResult& r) {
    TCellRec* c = Cell(cell);
    if (!c || CellKind(c->kind) > KindFormulaNumber) return; // no formula any more
    PoolRef str = CellKind(c->kind) == KindFormulaText ? PoolRef(c->value.strResult) : 0;
    if (r.text) {
        if (r.str.empty())
            FreeHeapString(str);
        else
            AssignHeapString(str, r.str);
        c = Cell(cell);
        c->value.raw = 0;
        c->value.strResult = str;
        c->kind = KindFormulaText;
    } else {
        if (str) { // a text result before: its pool string goes
            FreeHeapString(str);
            c = Cell(cell);
        }
        c->kind = KindFormulaNumber;
        c->value.number = r.value;
    }
    if (r.error) {
        c->kind = uint8_t(c->kind | KindErrorBit);
        c->value.number = -1.0;
    }
}

} // namespace

int64_t FormulaWorkBudget = FormulaWorkLimit;

TEvalRun::TEvalRun() { ++Run.depth; }

TEvalRun::~TEvalRun() {
    if (--Run.depth == 0 && Run.events) TellRunEvents();
}

TOutsideFaults::TOutsideFaults() : pending_(std::fetestexcept(FaultFlags)) {
    if (pending_) std::feclearexcept(pending_);
}

TOutsideFaults::~TOutsideFaults() {
    if (pending_) std::feraiseexcept(pending_);
}

// Made by the compiler: until ResetOpHandlers, where the catalogue's end is
// known, every function opcode is ERR.
constinit std::array<TOpHandler, 256> OpHandlers = BaseHandlers(OpUserFunc - 1);

void ResetOpHandlers() { OpHandlers = BaseHandlers(FuncNameCount); }

void SetOpHandler(int opcode, TOpHandler handler) {
    if (opcode >= 0 && opcode < int(OpHandlers.size()) && handler) OpHandlers[size_t(opcode)] = handler;
}

// --- Entry points ------------------------------------------------------------------

namespace {

void EvaluateFormulaCell(PoolRef cell, bool flagsClear) {
    TCellRec* c = Cell(cell);
    if (!c || CellKind(c->kind) > KindFormulaNumber) return;
    c->kind = CellKind(c->kind);
    const uint8_t* code = PoolPtr(c->text);
    if (!code) return;
    RunCode(code, flagsClear, [cell](const TRunResult& r) { StoreResult(cell, r); });
}

} // namespace

void EvaluateCell(PoolRef cell) { EvaluateFormulaCell(cell, false); }

void EvaluateCell(PoolRef cell, const TOutsideFaults&) { EvaluateFormulaCell(cell, true); }

double EvaluateCode(const uint8_t* code, std::string& s, bool* isError) {
    s.clear();
    double x = -1.0;
    bool error = true;
    if (!code) {
        CalcError = 1;
    } else {
        RunCode(code, false, [&](const TRunResult& r) {
            error = r.error;
            x = r.value;
            if (r.text) s.assign(r.str);
        });
    }
    if (isError) *isError = error;
    return x;
}

// --- Stack routines ------------------------------------------------------------------

int ArgListCount() { return EvalCode ? EvalCode[EvalStepPos + 1] : 0; }

void PushNumber(double x) { PushValue(x); }

void PushText(std::string_view t) {
    if (TEvalSlot* s = NewSlot(0, EvalString)) {
        StoreText(*s, t);
        EvalTextResult = true;
    }
}

void PushCellValue() { PushTargetValue(); }

void SlotText(int i, std::string& s) {
    if (!ValidSlot(i)) {
        s.clear();
        return;
    }
    const TEvalSlot& t = EvalStack[i];
    if (t.type == EvalString) {
        s.assign(ArenaText(t));
        ReleaseText(t);
    } else {
        NumberText(s, t.value);
    }
}

void ReleaseSlotText(int i) {
    if (ValidSlot(i)) ReleaseText(EvalStack[i]);
}

void SetSlotNumber(int i, double x) {
    if (!ValidSlot(i)) return;
    TEvalSlot& t = EvalStack[i];
    ReleaseText(t);
    t.type = EvalNumber;
    t.value = x;
    t.length = 0;
    EvalTextResult = false;
}

void SetSlotText(int i, std::string_view s) {
    if (!ValidSlot(i)) return;
    char copy[MaxTextLen];
    if (InArena(s.data())) {
        const size_t n = std::min<size_t>(s.size(), MaxTextLen);
        if (n) std::memcpy(copy, s.data(), n);
        s = std::string_view(copy, n);
    }
    TEvalSlot& t = EvalStack[i];
    ReleaseText(t);
    t.type = EvalString;
    t.value = 0;
    StoreText(t, s);
    EvalTextResult = true;
}

void PopSlot() {
    if (EvalSP < 1) {
        EvalStackFault = true;
        return;
    }
    EvalPoppedPos = EvalStack[EvalSP].opPos;
    EvalSP -= 1;
}

void ReadRangeArg(TRangeRec& range) {
    range = TRangeRec{};
    RangeArgTable = CellTable;
    const int pos = EvalPoppedPos;
    if (!EvalCode || pos < FormulaCodeStart || pos > EvalCode[0]) {
        CalcError = 1;
        return;
    }
    int row1, col1, row2, col2;
    switch (EvalCode[pos]) {
    case OpCellRef:
        RefRowCol(OperandRef(pos + 1), row1, col1);
        row2 = row1;
        col2 = col1;
        break;
    case OpRange: // the second corner is stored first
        RefRowCol(OperandRef(pos + 1), row2, col2);
        RefRowCol(OperandRef(pos + 5), row1, col1);
        break;
    case OpExternal: {
        TRangeRec r;
        ExternalCoords(pos + 1, r);
        int after;
        AttachExternalSheet(ExternalName(pos + 1, after));
        RangeArgTable = ExtCellTable;
        if (!ExtCellTable) CalcError = 1;
        col1 = r.col1, row1 = r.row1, col2 = r.col2, row2 = r.row2;
        break;
    }
    default: CalcError = 1; return;
    }
    range.col1 = int16_t(std::min(col1, col2));
    range.col2 = int16_t(std::max(col1, col2));
    range.row1 = int16_t(std::min(row1, row2));
    range.row2 = int16_t(std::max(row1, row2));
}

bool SaveEvalState() {
    if (SavedCount >= MaxEvalNesting) {
        CalcError = 1;
        ++RefusedSaves;
        return false;
    }
    SaveTo(SavedStates[SavedCount++]);
    return true;
}

void RestoreEvalState() {
    if (RefusedSaves > 0) {
        --RefusedSaves;
        return;
    }
    if (SavedCount > 0) LoadFrom(SavedStates[--SavedCount]);
}

void AttachExternalSheet(const std::string& fileName) {
    NormaliseFileName(fileName, ExtFileName);
    int doc = 0;
    if (FindSheetDoc(ExtFileName, doc))
        ExtCellTable = SheetDocs[size_t(doc)].cellTable.get();
    else
        ExtCellTable = LoadExternalSheet ? LoadExternalSheet(ExtFileName) : nullptr;
}

// --- Arithmetic ------------------------------------------------------------------------

namespace {

// Runs f; a fault it raises sets CalcError and gives 1 instead.
template <class F> double Checked(F f) {
    const int before = std::fetestexcept(FaultFlags);
    volatile double r = f();
    const int raised = std::fetestexcept(FaultFlags) & ~before;
    if (raised || !std::isfinite(r)) {
        if (raised) std::feclearexcept(raised);
        CalcError = 1;
        return 1;
    }
    return r;
}

bool FiniteBits(double x) {
    constexpr uint64_t Exponent = 0x7FF0000000000000u;
    return (std::bit_cast<uint64_t>(x) & Exponent) != Exponent;
}

// |x| < 2^(e + 1), so while (e + 1) n <= 1023 every product of x^n's
// squaring stays below 2^1023 with room for rounding: it raises no fault,
// and the flags need no look.
bool PowerStaysFinite(double x, int n) {
    if (!FiniteBits(x)) return false;
    const int e = int((std::bit_cast<uint64_t>(x) >> 52) & 0x7FF) - 1023;
    return e < 0 || (e + 1) * n <= 1023;
}

// x^n, n >= 0, by repeated squaring; the base is squared only while bits remain.
double IntPower(double x, int n) {
    double result = 1, base = x;
    while (n) {
        if (n & 1) result *= base;
        n >>= 1;
        if (n) base *= base;
    }
    return result;
}

} // namespace

double SafeDiv(double x, double y) {
    if (y == 0) {
        CalcError = 1;
        return 1;
    }
    // Finite numbers whose quotient stays within 2^1023 raise no fault in any
    // rounding: the flags need no look. The test raises none itself; finite
    // is told by the bits, as a comparison with a signalling NaN would raise
    // invalid.
    if (FiniteBits(x) && FiniteBits(y) && (std::fabs(y) >= 1 || std::fabs(x) <= 0x1p1023 * std::fabs(y)))
        return x / y;
    return Checked([&] { return x / y; });
}

double Power(double x, double y) {
    if (x == 0) return 0;
    if (y == 0) return 1;
    if (y == std::trunc(y)) {
        if (y >= -32768 && y <= 32767) {
            const int n = int(y);
            if (PowerStaysFinite(x, n < 0 ? -n : n)) {
                const double p = IntPower(x, n < 0 ? -n : n);
                return n < 0 ? SafeDiv(1, p) : p;
            }
            if (n < 0) return Checked([&] { return SafeDiv(1, IntPower(x, -n)); });
            return Checked([&] { return IntPower(x, n); });
        }
        return Checked([&] { return std::pow(x, y); });
    }
    if (x > 0) return Checked([&] { return std::exp(y * std::log(x)); });
    CalcError = 1;
    return 1;
}

int32_t RoundToLong(double x) {
    if (!(std::fabs(x) < 2147483647.0)) {
        CalcError = 1;
        return 1;
    }
    double r = std::floor(x);
    const double frac = x - r;
    if (frac > 0.5 || (frac == 0.5 && std::fmod(r, 2.0) != 0.0)) r += 1.0;
    return int32_t(r);
}

double Factorial(double x) {
    const int32_t n = RoundToLong(x);
    if (n < 0) {
        CalcError = 1;
        return -1;
    }
    double p = 1;
    // The product stays infinite once it overflowed; the fault is already raised.
    for (int32_t i = 2; i <= n && !CalcError && std::isfinite(p); ++i) p *= i;
    return p;
}

void FactorialHandler() {
    const double x = Top().value;
    const int k = RoundToInt(x);
    if (k > 170 || k < 0) {
        CalcError = 1;
        SetSlotNumber(EvalSP, x);
    } else {
        SetSlotNumber(EvalSP, Factorial(x));
    }
}

} // namespace krv
