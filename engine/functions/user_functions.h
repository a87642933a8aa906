#pragma once
// User-defined @functions. Their definitions (a name, an argument count and
// a formula text that reads its arguments as @A(1) .. @A(10)) come from the
// user-function file next to the program. A document keeps its own copies in
// SheetFuncs, made the first time one of its formulas calls the function;
// compiled calls (opcode 254) carry the index of that copy.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/store/records.h"

namespace krv {

constexpr int MaxUserFuncs = 255;
constexpr int MaxUserFuncArgs = 10;

#pragma pack(push, 1)
// 274 bytes, as a document's copy sits in the pool and a worksheet file stores it.
struct TUserFunc {
    PStr<12> name;     // upper case
    PStr<255> formula; // the arguments written @A(1) .. @A(10)
    uint8_t pad;
    int32_t argCount;  // 0..10
};
#pragma pack(pop)
static_assert(sizeof(TUserFunc) == 274);
static_assert(offsetof(TUserFunc, formula) == 13);
static_assert(offsetof(TUserFunc, argCount) == 270);

// The definitions of the user-function file, entries 1..UserFuncCount.
extern std::array<TUserFunc, MaxUserFuncs + 1> UserFuncs;
extern uint16_t UserFuncCount;

// ExeDir + ExeStem + ".USR", found whatever the case of its name.
std::string UserFuncFileName();
// Reads the user-function file: pairs of lines "NAME,count" and the formula
// text, ";" starting a comment on either (the blanks before it go too).
// Forgets the current document's copies. A missing file leaves no
// definitions; a read error sets CalcError and keeps the pairs read so far.
// Gives what the user must be told: the file, line and name of every
// definition whose formula does not compile as a cell entry would, names a
// worksheet may define aside (empty when there is none).
std::string LoadUserFunctions();
// The index 1..UserFuncCount of the definition named exactly so, 0 when none.
int LookupUserFunction(const std::string& name);
// The index in SheetFuncs of the current document's copy of the function,
// appending a copy of the definition on first use; 0 when the name is not
// defined. A full table, or a copy the pool refuses, sets CalcError.
int SheetUserFunction(const std::string& name);
// The index in SheetFuncs of the current document's copy named so, 0 when none.
int FindSheetFunction(const std::string& name);
// Appends a copy of the definition to SheetFuncs: its index, or 0 with
// CalcError set when the table is full or the pool refuses.
int AppendSheetFunction(const TUserFunc& definition);
// Name and argument count (0..10) of entry index (1-based) of SheetFuncs.
bool SheetFuncInfo(int index, std::string& name, int& argCount);

// The arguments of the running user-function call, slots 1..10: type is an
// EvalSlotType, 0 for a slot the call did not fill. Each call has its own;
// the caller's come back when it ends.
struct TUserArg {
    double value = 0;
    uint8_t type = 0;
    uint8_t error = 0;
    std::string text;
};
extern std::array<TUserArg, MaxUserFuncArgs + 1> UserArgs;
// Set by every user-function call; a caller that must refuse formulas that
// call user functions clears it first and tests it afterwards.
extern bool UserCallSeen;

// Opcode 254: evaluates the function's formula with the call's arguments.
void UserFunctionCall();
// @A(n): argument n of the running call.
void UserArgHandler();

// Installs the compiler's and printer's hooks and the two evaluator handlers.
void InstallUserFunctions();

} // namespace krv
