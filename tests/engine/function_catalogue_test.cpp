/*
 * Pins the opcode tables of the formula engine: names, classes, token shapes and handlers, all
 * indexed by opcode. Several expectations are spelled out as literal numbers because stored files
 * contain these opcodes, so a renumbered table fails here. Other tests walk the whole table and
 * compare sets, which reveals an entry that was added as well as one that was lost. The handler
 * table is the exception to reading fixed data: it has to be filled before it is inspected.
 */
#include "engine/functions/engine_start.h"
#include "engine/formula/function_catalogue.h"

#include "engine/formula/evaluator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <tuple>
#include <string>

namespace krv {
namespace {

// Relies on the function classes being consecutive, from no argument through four to the list
// class.
bool IsFunctionClass(int cls) { return cls >= ClassFunc0 && cls <= ClassFuncList; }

// Operand opcodes and their classes share the same numbers, so the class can be compared with the
// opcode itself. Opcodes between the last named one and the user function count as taking one
// argument, which gives an unknown opcode a defined shape.
TEST(FunctionCatalogue, OperandOpcodesAreTheirOwnClass) {
    for (int op = OpNumber; op <= OpExternal; ++op) EXPECT_EQ(OpClass[size_t(op)], op);
    EXPECT_EQ(OpClass[OpUserFunc], ClassUserFunc);
    EXPECT_EQ(OpClass[OpRangeFunc], ClassFunc1);
    for (int op = FuncNameCount + 1; op < OpUserFunc; ++op) EXPECT_EQ(OpClass[size_t(op)], ClassFunc1) << op;
}

// "-" and "+" each occur twice, as prefix and as infix, so the text alone does not tell them apart
// and the class is checked too. NOT sits among the operators but is a function of one argument;
// the loops that start at 27 therefore miss it.
TEST(FunctionCatalogue, OperatorsHaveTheirTextsAndPlaces) {
    struct Row {
        int op;
        const char* name;
        int cls;
    };
    const Row rows[] = {
        {8, "-", ClassPrefix},     {9, "+", ClassInfix},     {10, "-", ClassInfix},   {11, "*", ClassInfix},
        {12, "/", ClassInfix},     {13, "^", ClassInfix},    {14, "=", ClassInfix},   {15, "<>", ClassInfix},
        {16, "<=", ClassInfix},    {17, ">=", ClassInfix},   {18, "<", ClassInfix},   {19, ">", ClassInfix},
        {20, "#AND#", ClassInfix}, {21, "#OR#", ClassInfix}, {22, "NOT", ClassFunc1}, {23, "+", ClassPrefix},
        {24, "&", ClassInfix},     {25, "%", ClassPostfix},  {26, "!", ClassPostfix},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(FuncName(r.op), r.name) << r.op;
        EXPECT_EQ(OpClass[size_t(r.op)], r.cls) << r.op;
    }
}

TEST(FunctionCatalogue, EveryFunctionOpcodeHasAFunctionClass) {
    for (int op = 27; op <= FuncNameCount; ++op) EXPECT_TRUE(IsFunctionClass(OpClass[size_t(op)])) << op;
}

// The opcodes files hold without a function; every other opcode up to the
// last named one has its name.
const std::set<int> Unnamed = {27, 28, 29, 30, 42, 114};

TEST(FunctionCatalogue, UnnamedOpcodesTakeOneArgument) {
    std::set<int> unnamed;
    // Comparing the collected set with Unnamed fails both when a name goes missing and when one of
    // the six gains a name.
    for (int op = FirstNamedOpcode; op <= FuncNameCount; ++op)
        if (FuncNames[size_t(op)].len == 0) unnamed.insert(op);
    EXPECT_EQ(unnamed, Unnamed);
    for (int op : Unnamed) EXPECT_EQ(OpClass[size_t(op)], ClassFunc1) << op;
    // Numbers outside the named range, negative ones included, must give an empty name instead of
    // reading past the table.
    EXPECT_EQ(FuncName(FirstNamedOpcode - 1), "");
    EXPECT_EQ(FuncName(FuncNameCount + 1), "");
    EXPECT_EQ(FuncName(-1), "");
}

TEST(FunctionCatalogue, FunctionNamesAreUniqueUpperCaseAndShort) {
    std::set<std::string> seen;
    for (int op = 27; op <= FuncNameCount; ++op) {
        const std::string n = FuncName(op);
        if (n.empty()) continue;
        EXPECT_LE(n.size(), 12u) << op;
        // "@" is allowed because opcode 115 is itself named "@" and is typed as @@(A1).
        for (char ch : n) EXPECT_TRUE((ch >= 'A' && ch <= 'Z') || ch == '@') << n;
        EXPECT_TRUE(seen.insert(n).second) << "duplicate " << n;
        EXPECT_EQ(LookupFunction(n), op) << n;
    }
    // Each opcode from the first function to the last named one has one name.
    EXPECT_EQ(seen.size(), size_t(FuncNameCount - 26) - Unnamed.size());
}

// Opcodes up to this one are stored in files and never change.
constexpr int LastFileOpcode = 187;

TEST(FunctionCatalogue, ArgumentListsAreExactlyTheListFunctions) {
    std::set<std::string> lists;
    // Stops at the last opcode fixed by files, so a later function may take a list without
    // changing this set.
    for (int op = 0; op <= LastFileOpcode; ++op)
        if (OpClass[size_t(op)] == ClassFuncList) lists.insert(FuncName(op));
    EXPECT_EQ(lists, (std::set<std::string>{"CASE", "SUM", "AVG", "COUNT", "MIN", "MAX", "VAR", "STD", "VARU", "STDU"}));
}

TEST(FunctionCatalogue, FileFormatOpcodesAndArgumentCounts) {
    struct Row {
        const char* name;
        int op;
        int args; // 5: list
    };
    const Row rows[] = {
        {"NA", 31, 0},     {"ERR", 32, 0},     {"ABS", 33, 1},    {"PI", 38, 0},     {"ATAN", 43, 1},
        {"MOD", 47, 2},    {"CASE", 48, 5},    {"DATE", 54, 3},   {"IF", 59, 3},     {"CELLPT", 79, 1},
        {"SUM", 80, 5},    {"VTABLE", 85, 3},  {"IRR", 89, 2},    {"QSUM", 91, 3},   {"QSTD", 97, 3},
        {"REPLACE", 106, 1}, {"S", 111, 1},    {"N", 112, 1},     {"@", 115, 1},     {"SYD", 120, 4},
        {"DDB", 121, 4},   {"FACT", 122, 1},   {"LINK", 123, 1},  {"X", 138, 0},     {"VARU", 149, 5},
        {"A", 179, 1},     {"INTG", 182, 3},   {"RECUR", 184, 3}, {"OSVER", 186, 0}, {"COVAR", 187, 2},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(LookupFunction(r.name), r.op) << r.name;
        // The distance from ClassFunc0 is the argument count: 0 to 4 for fixed counts, and 5 for
        // the list class that follows them.
        EXPECT_EQ(OpClass[size_t(r.op)] - ClassFunc0, r.args) << r.name;
    }
    // The rows above name just the ends of this run, QSUM and QSTD; all seven opcodes must take
    // three arguments.
    for (int op = 91; op <= 97; ++op) EXPECT_EQ(OpClass[size_t(op)], ClassFunc3) << FuncName(op);
}

// 0 means not found. SU and SUMX rule out prefix matches in either direction, and the catalogue
// holds names without their leading "@" and in upper case.
TEST(FunctionCatalogue, LookupMatchesExactNamesOnly) {
    EXPECT_EQ(LookupFunction("NOT"), 22);
    EXPECT_EQ(LookupFunction("-"), 8); // the first of the two
    EXPECT_EQ(LookupFunction("+"), 9);
    EXPECT_EQ(LookupFunction("#AND#"), 20);
    EXPECT_EQ(LookupFunction("sum"), 0);
    EXPECT_EQ(LookupFunction("@SUM"), 0);
    EXPECT_EQ(LookupFunction("SU"), 0);
    EXPECT_EQ(LookupFunction("SUMX"), 0);
    EXPECT_EQ(LookupFunction(""), 0);
    EXPECT_EQ(LookupFunction(std::string(80, 'A')), 0);
    // The view is four characters long with a zero at the end, so a comparison that stops at the
    // zero would wrongly find SUM.
    EXPECT_EQ(LookupFunction(std::string_view("SUM\0", 4)), 0);
}

// A row whose handler the installers leave out evaluates to ERR: only the
// unnamed opcodes and @REPLACE may share the handler of opcode 27.
TEST(FunctionCatalogue, EveryNamedFunctionGetsItsHandler) {
    // Must run before the table is read; the handler left at opcode 27 then serves as the mark of
    // a function without one.
    FillOpHandlers();
    const TOpHandler none = OpHandlers[27];
    std::set<std::string> withoutHandler;
    for (int op = 27; op <= FuncNameCount; ++op)
        if (OpHandlers[size_t(op)] == none && !FuncName(op).empty()) withoutHandler.insert(FuncName(op));
    EXPECT_EQ(withoutHandler, (std::set<std::string>{"REPLACE"}));
    EXPECT_NE(OpHandlers[OpUserFunc], none);
    EXPECT_NE(OpHandlers[OpRangeFunc], none);
}

// Each class's token as the code's layout writes it: the bytes with the
// opcode (of a text token, those before its characters), its references and
// the values its step takes and leaves.
TEST(FunctionCatalogue, TokenShapesFollowTheLayoutOfEachClass) {
    struct Layout {
        int cls, size, kind, refs, pops, pushes;
    };
    // Size counts the opcode: a cell reference is 1 + 4 bytes, a range 1 + 2 * 4, an integer 1 +
    // 2. List and user functions show 0 values taken because their number varies from token to
    // token and cannot stand in a table by class.
    const Layout layouts[] = {
        {ClassNumber, 9, TokenFixed, 0, 0, 1},   {ClassCellRef, 5, TokenFixed, 1, 0, 1},
        {ClassRange, 9, TokenFixed, 2, 0, 1},    {ClassEnd, 1, TokenEnd, 0, 0, 0},
        {ClassParen, 1, TokenFixed, 0, 0, 0},    {ClassInteger, 3, TokenFixed, 0, 0, 1},
        {ClassString, 1, TokenText, 0, 0, 1},    {ClassExternal, 9, TokenText, 0, 0, 1},
        {ClassPrefix, 1, TokenFixed, 0, 1, 1},   {ClassInfix, 1, TokenFixed, 0, 2, 1},
        {ClassFunc0, 1, TokenFixed, 0, 0, 1},    {ClassFunc1, 1, TokenFixed, 0, 1, 1},
        {ClassFunc2, 1, TokenFixed, 0, 2, 1},    {ClassFunc3, 1, TokenFixed, 0, 3, 1},
        {ClassFunc4, 1, TokenFixed, 0, 4, 1},    {ClassFuncList, 2, TokenCount, 0, 0, 1},
        {ClassPostfix, 1, TokenFixed, 0, 1, 1},  {ClassUserFunc, 2, TokenUserFunc, 0, 0, 1},
    };
    std::set<int> classes;
    // Runs over every byte value, so each opcode that could turn up in code has a checked shape.
    for (int op = 0; op < 256; ++op) {
        const TTokenShape shape = TokenShapes[size_t(op)];
        // The range-defined function: its reference token follows as a token of its own.
        const int cls = op == OpRangeFunc ? -1 : OpClass[size_t(op)];
        const Layout* l = std::find_if(std::begin(layouts), std::end(layouts), [&](const Layout& x) { return x.cls == cls; });
        const Layout got{cls, shape.size, shape.kind, shape.refs, shape.pops, shape.pushes};
        // A class without a row is compared with an all-zero layout, so it shows up as a mismatch
        // naming the opcode.
        const Layout want = cls < 0 ? Layout{cls, 1, TokenRangeFunc, 0, 0, 1} : l != std::end(layouts) ? *l : Layout{};
        EXPECT_EQ(std::make_tuple(got.cls, got.size, got.kind, got.refs, got.pops, got.pushes),
                  std::make_tuple(want.cls, want.size, want.kind, want.refs, want.pops, want.pushes))
            << "opcode " << op;
        classes.insert(cls);
    }
    // The 18 rows plus the -1 of the range function make 19; fewer would mean a row that no opcode
    // uses.
    EXPECT_EQ(classes.size(), std::size(layouts) + 1); // every class is some opcode's
}

} // namespace
} // namespace krv
