#pragma once
// The one table of operator and @function opcodes, their names and their
// operand classes, shared by the compiler, the formula printer, the
// evaluator and the function list. Opcodes 0..24 and 31..121 are those of
// the worksheet-file formula code and must never change.
//
// The @function rows are written once, each family's in a list header of its
// own on this floor, as a list macro of rows row(opcode, name, class,
// handler); the catalogue's source alone (function_catalogue.cpp) puts the
// families together and builds the tables declared here from them at compile
// time (a gap or a duplicate stops the build), so that a new row recompiles
// the catalogue and its family only. Each family's installer, on the floor of
// the @functions, puts the same rows' handlers into OpHandlers, and
// FillOpHandlers (engine/functions/engine_start.h) calls every installer.
#include <array>
#include <cstddef>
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
    OpLink = 123,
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

// The opcode of a name among rows; a name they lack stops the build.
template <size_t N> consteval int OpcodeIn(const TFunctionRow (&rows)[N], std::string_view name) {
    for (const TFunctionRow& r : rows)
        if (r.name == name) return r.opcode;
    throw "no @function of that name";
}

// In a family's source: OpcodeOf(name) over the family's own list, for its
// handlers' cases.
#define KRV_FAMILY_OPCODES(list)                                                                   \
    namespace {                                                                                    \
    constexpr TFunctionRow FamilyRows[] = {list(KRV_FUNCTION_ROW)};                                \
    consteval int OpcodeOf(std::string_view name) { return OpcodeIn(FamilyRows, name); }           \
    }

// The highest opcode with a name.
extern const int FuncNameCount;
constexpr int FirstNamedOpcode = 8;

// Names by opcode; entries 8..FuncNameCount are used, the others are empty,
// as are the opcodes without a function (27..30, 42, 114).
extern const std::array<TFuncName, 256> FuncNames;

// Operand class of every opcode.
extern const std::array<int16_t, 256> OpClass;

// How the bytes of a token end and how its arguments are counted. The kinds
// whose arguments the table gives come first, those of a fixed size are all
// but text and END.
enum TTokenKind : uint8_t {
    TokenFixed,     // size bytes; pops as given
    TokenText,      // size bytes, then characters up to a 0 byte (a string, an external reference)
    TokenEnd,       // END: the code ends here
    TokenCount,     // size bytes; the byte after the opcode counts the arguments
    TokenUserFunc,  // size bytes; the document's user function the byte after the opcode names takes them
    TokenRangeFunc, // the opcode alone; one argument per column of the reference token after it
};

// What every opcode's token is: its size, the references among its operand
// bytes, and what its step takes from the stack and leaves there; built with
// the classes at compile time. The token cursor (token_cursor.h) reads it
// for every walk over code.
struct alignas(8) TTokenShape {
    uint8_t size;   // bytes with the opcode; of a text token those before its characters
    uint8_t kind;   // TTokenKind
    uint8_t refs;   // TCellRefs from the byte after the opcode: 1, or 2 for a range's corners
    uint8_t pops;   // the slots the step takes, when its kind gives them
    uint8_t pushes; // the slots it leaves: 1 for a value, 0 for END and the parentheses marker
};
extern const std::array<TTokenShape, 256> TokenShapes;

// Opcode 8..FuncNameCount of a name (upper case, without "@"), the first
// match in opcode order; 0 when none. Empty names never match.
int LookupFunction(std::string_view name);

// The name of an opcode; empty outside 8..FuncNameCount.
std::string FuncName(int opcode);

} // namespace krv
