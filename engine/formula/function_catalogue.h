#pragma once
// The one table of operator and @function opcodes, their names and their
// operand classes, shared by the compiler, the formula printer, the
// evaluator and the function list. Opcodes 0..24 and 31..121 are those of
// the worksheet-file formula code and must never change.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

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
    OpFirstFunction = 31, // @NA; opcodes 27..30 are unused
    OpLink = 123,
    OpUserFunc = 254,
    OpRangeFunc = 255,
};

// A name without the "@": string[12].
using TFuncName = PStr<12>;

// The highest opcode with a name.
constexpr int FuncNameCount = 187;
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
