#pragma once
// The evaluator: runs the postfix code of one formula on a value stack and
// stores the result in the formula cell. Each opcode byte is executed by its
// handler in OpHandlers.
//
// Writing a handler (an @function family):
// - A family lists its rows (opcode, name, argument class, handler) once in
//   its header; its installer puts their handlers into the table, and
//   FillOpHandlers (engine/functions/engine_start.h) calls every installer.
// - A handler with n fixed arguments finds them in the top n slots, the last
//   argument on top: EvalArg(k, n) is argument k (1 = first). The evaluator
//   has checked that the n slots are there. The result replaces the first
//   argument: pop the other n - 1 (PopSlot), then SetSlotNumber or
//   SetSlotText on the top slot (EvalSP). A handler without arguments pushes
//   its result (PushNumber, PushText). Push only through these routines:
//   they refuse to grow the stack past its last slot.
// - An argument list (class 15): ArgListCount() is the count byte. After the
//   handler the evaluator steps past the count byte, the index byte of a
//   user-function call and the reference token that follows a range-defined
//   function; a handler may also step past them itself.
// - A bad argument sets CalcError; after the step the evaluator turns it into
//   the result slot's error flag (ERR) and clears it. The first argument's
//   error flag stays with the result slot; a handler passes the flags of
//   other arguments on where its family says so (by setting CalcError).
// - Texts: SlotText reads any slot as text (numbers in the general form) and
//   gives a text slot's arena bytes back, so read each argument once.
// - Range arguments: a slot whose refPos is not 0 was pushed by a range or
//   external-reference token. PopSlot records the popped slot's opPos in
//   EvalPoppedPos (a fixed-argument handler may copy it there itself), and
//   ReadRangeArg decodes that token.
// - A handler that evaluates other code (EvaluateCode) brackets the call with
//   SaveEvalState / RestoreEvalState.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/store/cell_store.h"
#include "engine/formula/formula_code.h"

namespace krv {

// Slot types.
enum EvalSlotType : uint8_t {
    EvalNumber = 1,
    EvalString = 2,
    EvalMissing = 3, // a reference whose cell does not exist (always an error)
};

struct TEvalSlot {
    double value;    // the number; 0 for a text
    uint8_t error;   // 1: the value is ERR
    uint8_t type;    // EvalSlotType
    uint8_t refPos;  // code position of the range or external-reference token that pushed it, else 0
    uint8_t opPos;   // code position of the opcode of the token that pushed it
    uint16_t text;   // a text's place in the text arena
    uint16_t length; // and its length
};

constexpr int EvalStackSlots = 61;  // slots 0..60; the first value goes to slot 1
constexpr int EvalArenaSize = 1024; // text bytes of one evaluation
constexpr int MaxEvalNesting = 15;  // saved states, and evaluations inside evaluations

// The registers, valid while a formula runs; a nested evaluation saves and
// restores them with the stack.
struct TEvalRegisters {
    const uint8_t* code; // the code being run (bytes 0..END)
    int16_t pc;          // position of the next code byte
    int16_t op;          // opcode of the step being executed
    int16_t sp;          // index of the top slot; 0 = empty
    TEvalSlot* top;      // the top slot when the step began
    int16_t poppedPos;   // opPos of the slot popped last
    bool textResult;     // the last value produced is a text
    PoolRef pushTarget;  // the cell PushCellValue pushes; also the last cell referenced
};
extern TEvalRegisters EvalRegisters;
// Each register by its own name.
inline constexpr const uint8_t*& EvalCode = EvalRegisters.code;
inline constexpr int16_t& EvalPC = EvalRegisters.pc;
inline constexpr int16_t& EvalOp = EvalRegisters.op;
inline constexpr int16_t& EvalSP = EvalRegisters.sp;
inline constexpr TEvalSlot*& EvalTop = EvalRegisters.top;
inline constexpr int16_t& EvalPoppedPos = EvalRegisters.poppedPos;
inline constexpr bool& EvalTextResult = EvalRegisters.textResult;
inline constexpr PoolRef& PushTarget = EvalRegisters.pushTarget;
extern TEvalSlot EvalStack[EvalStackSlots];

// Query functions met while one formula is evaluated; saved, zeroed and
// restored around every evaluation.
extern int16_t QueryCount;

// The attached sheet of the last external reference (nullptr when its file
// could not be attached) and its normalised name.
extern TCellTable* ExtCellTable;
extern std::string ExtFileName;
// The cell table the range of the last ReadRangeArg lies in: CellTable, or
// the attached sheet's for an external reference (nullptr when it could not
// be attached).
extern TCellTable* RangeArgTable;

// The cell table of a worksheet file that no document the user has open
// holds: the copy read for external references before, or the file read
// into a document of its own (values only, merged at A1); nullptr when the
// file cannot be read. Installed by the file layer; while unset, external
// references reach only the documents the user has open.
extern TCellTable* (*LoadExternalSheet)(const std::string& fileName);

using TOpHandler = void (*)();
extern std::array<TOpHandler, 256> OpHandlers;

// The evaluator's own table over all 256 opcodes: operands and operators,
// ERR for every opcode of the catalogue, and nothing for the opcodes the
// compiler never emits. FillOpHandlers starts from it and adds every
// family's handlers.
void ResetOpHandlers();
void SetOpHandler(int opcode, TOpHandler handler);
// A family's installer expands its row list with this (a nullptr handler
// leaves the opcode's ERR).
#define KRV_INSTALL_HANDLER(opcode, name, cls, handler) SetOpHandler(opcode, handler);

// The slots the step at pos takes from the stack, as the evaluator runs it.
int StepArgs(const uint8_t* code, int pos);

// Factorial of the top slot: the postfix "!", and @FACT.
void FactorialHandler();

// --- Entry points ----------------------------------------------------------

// Evaluates a formula cell (kinds 0 and 1) and stores its result: a number
// (kind 1) or a text (kind 0, the text as a pool string), with the error bit
// and the value -1.0 for ERR. Other cells and a formula without code are left
// as they are.
void EvaluateCell(PoolRef cell);
// Floating-point fault flags raised before a run of evaluations are no faults
// of theirs: set aside once for the whole run and put back at its end, so that
// each evaluation need not clear and raise them again (slow instructions that
// doubled the time of a recalculation).
class TOutsideFaults {
public:
    TOutsideFaults();
    ~TOutsideFaults();
    TOutsideFaults(const TOutsideFaults&) = delete;
    TOutsideFaults& operator=(const TOutsideFaults&) = delete;

private:
    int pending_;
};
// EvaluateCell inside outside's run, where the flags are clear at every
// call: the outside ones are set aside and each evaluation leaves them as it
// found them. Nothing else the run does between the calls may raise one.
void EvaluateCell(PoolRef cell, const TOutsideFaults& outside);
// Evaluates code (bytes 0..END) outside any cell and gives its number (0 for
// a text result, -1 for ERR); s receives a text result (empty otherwise). May
// run inside another evaluation: the running state is kept. isError tells
// an ERR result from the number -1.
double EvaluateCode(const uint8_t* code, std::string& s, bool* isError = nullptr);

// --- The work of one formula -------------------------------------------------

// Each code a formula's evaluation runs, its own and those it evaluates
// inside (user functions, range-defined functions, @INTG, @RECUR, query
// criteria), counts its length in bytes against one budget: a bound on the
// steps, as no step of a code runs twice. Past the budget, or at the next
// look for Ctrl+Break once it was pressed, the formula stops with ERR; a
// formula that does less work than BreakLookWork never looks.
constexpr int64_t FormulaWorkLimit = int64_t(1) << 24;
constexpr int BreakLookWork = 4096;
// The budget in force: FormulaWorkLimit, unless a test sets a small one.
extern int64_t FormulaWorkBudget;

// Evaluations the user hears of together, at the end of the outermost run
// (a recalculation, a query): "Calc Steps Exceeded" once when any formula
// stopped on its budget. After Ctrl+Break every formula of the run that
// gets to a look stops too. An evaluation outside any run is a run of its own.
class TEvalRun {
public:
    TEvalRun();
    ~TEvalRun();
    TEvalRun(const TEvalRun&) = delete;
    TEvalRun& operator=(const TEvalRun&) = delete;
};

// --- Stack routines for handlers -------------------------------------------

inline int EvalArgSlot(int k, int n) { return EvalSP - n + k; }
inline TEvalSlot& EvalArg(int k, int n) { return EvalStack[EvalArgSlot(k, n)]; }
inline bool SlotIsText(const TEvalSlot& s) { return s.type == EvalString; }

// The count byte of an argument list.
int ArgListCount();

void PushNumber(double x);
void PushText(std::string_view s);
// Pushes the value of PushTarget: a missing cell (nil target) is an error of
// type missing, an error result an error, a label its text without prefix,
// a blank cell an empty text, a text result its text, numbers their value.
void PushCellValue();
// Slot i as text: a text slot gives its text and its arena bytes back, any
// other slot its value in the general number form.
void SlotText(int i, std::string& s);
// Gives slot i's arena bytes back as SlotText does, without reading the text.
void ReleaseSlotText(int i);
// Result values in slot i; the slot's error flag stays.
void SetSlotNumber(int i, double x);
void SetSlotText(int i, std::string_view s);

void PopSlot();
// The range of the token at EvalPoppedPos, corners in order: a cell
// reference gives one cell, a range token its corners, an external reference
// its four coordinates (and attaches its file). Any other token sets
// CalcError and gives the empty range. Sets RangeArgTable.
void ReadRangeArg(TRangeRec& range);

// Copies the registers and the stack onto a stack of saves (at most
// MaxEvalNesting; beyond it CalcError is set and false returned, and the
// matching RestoreEvalState restores nothing).
bool SaveEvalState();
void RestoreEvalState();

// Makes ExtCellTable the cell table of the named worksheet file: the
// document of that name the user has open, else LoadExternalSheet's; nullptr
// when neither has it.
void AttachExternalSheet(const std::string& fileName);

// --- Arithmetic shared with the @functions ---------------------------------

// x / y; a zero divisor or a fault in the division sets CalcError and gives 1.
double SafeDiv(double x, double y);
// x^y: 0 for x = 0, 1 for y = 0, integral y by repeated squaring, other y by
// exp(y ln x); a negative x with a fractional y or a fault sets CalcError and
// gives 1.
double Power(double x, double y);
// The nearest integer (ties to even); |x| >= 2147483647 sets CalcError and gives 1.
int32_t RoundToLong(double x);
// 1 x 2 x ... x n for n = RoundToLong(x); n < 0 sets CalcError and gives -1.
double Factorial(double x);

} // namespace krv
