#pragma once
// The one table of operator and @function opcodes, their names and their
// operand classes, shared by the compiler, the formula printer, the
// evaluator and the function list. Opcodes 0..24 and 31..121 are those of
// the worksheet-file formula code and must never change.
//
// The @function rows are written once, each in its family's header, as a
// list macro of rows row(opcode, name, class, handler); this header puts the
// families together, the catalogue is built from them at compile time (a gap
// or a duplicate stops the build), and each family's installer puts the same
// rows' handlers into OpHandlers.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/functions/user_functions.h"
#include "engine/formula/link_cache.h"
#include "engine/functions/functions_datetime.h"
#include "engine/functions/functions_finance.h"
#include "engine/functions/functions_lookup.h"
#include "engine/functions/functions_math.h"
#include "engine/functions/functions_numeric.h"
#include "engine/functions/functions_stats.h"
#include "engine/functions/functions_text.h"
#include "engine/functions/functions_user.h"
#include "engine/store/records.h"

namespace krv {

// Operand classes (OpClass values).
enum OpClassCode : int16_t {
    ClassNumber = 0,    // 8-byte double
    ClassCellRef = 1,   // one 4-byte TCellRef
    ClassRange = 2,     // two TCellRef: second corner, then first
    ClassEnd = 3,
    ClassParen = 4,     // the operand before it was written in parentheses
    ClassInteger = 5,   // int16
    ClassString = 6,    // characters, then a 0 byte
    ClassExternal = 7,  // four int16 (col1, row1, col2, row2), file name, 0 byte
    ClassPrefix = 8,
    ClassInfix = 9,
    ClassFunc0 = 10,    // 10..14: a function of 0..4 fixed arguments
    ClassFunc1 = 11,
    ClassFunc2 = 12,
    ClassFunc3 = 13,
    ClassFunc4 = 14,
    ClassFuncList = 15, // argument list: one count byte follows the opcode
    ClassPostfix = 16,
    ClassUserFunc = 254, // one byte: index into SheetFuncs
};

// Opcodes of operands and operators, and the few functions other modules
// single out by number.
enum Opcode : uint8_t {
    OpNumber = 0,
    OpCellRef = 1,
    OpRange = 2,
    OpEnd = 3,
    OpParen = 4,
    OpInteger = 5,
    OpString = 6,
    OpExternal = 7,
    OpNegate = 8,
    OpAdd = 9,
    OpSubtract = 10,
    OpMultiply = 11,
    OpDivide = 12,
    OpPower = 13,
    OpEqual = 14,
    OpNotEqual = 15,
    OpLessEqual = 16,
    OpGreaterEqual = 17,
    OpLess = 18,
    OpGreater = 19,
    OpAnd = 20,
    OpOr = 21,
    OpNot = 22,
    OpUnaryPlus = 23,
    OpConcat = 24,
    OpPercent = 25,
    OpFactorial = 26,
    OpUserFunc = 254,
    OpRangeFunc = 255,
};

// A name without the "@": string[12].
using TFuncName = PStr<12>;

// One @function as its family lists it.
struct TFunctionRow {
    int opcode;
    std::string_view name;
    int16_t cls;
};

#define KRV_FUNCTION_ROW(opcode, name, cls, handler) TFunctionRow{opcode, name, cls},
// Every family's rows, in family order.
inline constexpr TFunctionRow FunctionRows[] = {
    KRV_MATH_FUNCTIONS(KRV_FUNCTION_ROW)
    KRV_STAT_FUNCTIONS(KRV_FUNCTION_ROW)
    KRV_FINANCE_FUNCTIONS(KRV_FUNCTION_ROW)
    KRV_DATETIME_FUNCTIONS(KRV_FUNCTION_ROW)
    KRV_TEXT_FUNCTIONS(KRV_FUNCTION_ROW)
    KRV_LOOKUP_FUNCTIONS(KRV_FUNCTION_ROW)
    KRV_LINK_FUNCTIONS(KRV_FUNCTION_ROW)
    KRV_NUMERIC_FUNCTIONS(KRV_FUNCTION_ROW)
    KRV_USER_FUNCTIONS(KRV_FUNCTION_ROW)
    KRV_EVALUATING_FUNCTIONS(KRV_FUNCTION_ROW)
};
#undef KRV_FUNCTION_ROW

// The opcode of an @function, for the handlers and the few modules that
// single one out; a name no family lists stops the build.
consteval int OpcodeOf(std::string_view name) {
    for (const TFunctionRow& r : FunctionRows)
        if (r.name == name) return r.opcode;
    throw "no @function of that name";
}

// The highest opcode with a name.
constexpr int FuncNameCount = [] {
    int highest = 0;
    for (const TFunctionRow& r : FunctionRows) highest = r.opcode > highest ? r.opcode : highest;
    return highest;
}();
constexpr int FirstNamedOpcode = 8;

// Names by opcode; entries 8..FuncNameCount are used, 0..7 are empty, as are
// the opcodes without a function (27..30, 42, 114).
extern const std::array<TFuncName, FuncNameCount + 1> FuncNames;

// Operand class of every opcode.
extern const std::array<int16_t, 256> OpClass;

// Operand bytes that follow the opcode, by class 0..16. Classes 6 and 7 have
// variable operands and class 254 takes 1; walks treat those specially.
extern const std::array<int16_t, 17> ClassOperandLength;

// Opcode 8..FuncNameCount of a name (upper case, without "@"), the first
// match in opcode order; 0 when none. Empty names never match.
int LookupFunction(std::string_view name);

// The name of an opcode; empty outside 8..FuncNameCount.
std::string FuncName(int opcode);

} // namespace krv
