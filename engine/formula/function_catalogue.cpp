// The one source that reads every family's list: the catalogue's tables,
// declared in engine/formula/function_catalogue.h for the compiler, the
// printer, the token cursor and the evaluator. The lists lie on this floor,
// beside the catalogue they make; the families' handlers on the floor above.
// A new row recompiles this file and its family's only.
#include "engine/formula/function_catalogue.h"

#include "engine/formula/functions_datetime_list.h"
#include "engine/formula/functions_finance_list.h"
#include "engine/formula/functions_lookup_list.h"
#include "engine/formula/functions_math_list.h"
#include "engine/formula/functions_numeric_list.h"
#include "engine/formula/functions_stats_list.h"
#include "engine/formula/functions_text_list.h"
#include "engine/formula/functions_user_list.h"
#include "engine/formula/link_cache_list.h"
#include "engine/formula/user_functions_list.h"

namespace krv {

namespace {

// Every family's rows, in family order.
constexpr TFunctionRow FunctionRows[] = {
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

constexpr int HighestOpcode = [] {
    int highest = 0;
    for (const TFunctionRow& r : FunctionRows) highest = r.opcode > highest ? r.opcode : highest;
    return highest;
}();

// The opcodes other modules single out by number.
static_assert(OpcodeIn(FunctionRows, "LINK") == OpLink);

constexpr int16_t Pre = ClassPrefix, In = ClassInfix, Post = ClassPostfix;

// The operators, and the opcodes without a function (they evaluate to ERR).
constexpr TFunctionRow LanguageRows[] = {
    {OpNegate, "-", Pre},      {OpAdd, "+", In},         {OpSubtract, "-", In},     {OpMultiply, "*", In},
    {OpDivide, "/", In},       {OpPower, "^", In},       {OpEqual, "=", In},        {OpNotEqual, "<>", In},
    {OpLessEqual, "<=", In},   {OpGreaterEqual, ">=", In}, {OpLess, "<", In},       {OpGreater, ">", In},
    {OpAnd, "#AND#", In},      {OpOr, "#OR#", In},       {OpNot, "NOT", ClassFunc1}, {OpUnaryPlus, "+", Pre},
    {OpConcat, "&", In},       {OpPercent, "%", Post},   {OpFactorial, "!", Post},
    {27, "", ClassFunc1},      {28, "", ClassFunc1},     {29, "", ClassFunc1},      {30, "", ClassFunc1},
    {42, "", ClassFunc1},      {114, "", ClassFunc1},
};

struct TCatalogue {
    std::array<TFuncName, 256> names{};
    std::array<int16_t, 256> classes{};
    std::array<TTokenShape, 256> shapes{};
};

// A token by its opcode's class.
constexpr TTokenShape ShapeOf(int op, int cls) {
    switch (cls) {
    case ClassNumber: return {9, TokenFixed, 0, 0, 1};
    case ClassCellRef: return {5, TokenFixed, 1, 0, 1};
    case ClassRange: return {9, TokenFixed, 2, 0, 1};
    case ClassEnd: return {1, TokenEnd, 0, 0, 0};
    case ClassParen: return {1, TokenFixed, 0, 0, 0};
    case ClassInteger: return {3, TokenFixed, 0, 0, 1};
    case ClassString: return {1, TokenText, 0, 0, 1};
    case ClassExternal: return {9, TokenText, 0, 0, 1}; // past the four coordinates
    case ClassPrefix:
    case ClassPostfix: return {1, TokenFixed, 0, 1, 1};
    case ClassInfix: return {1, TokenFixed, 0, 2, 1};
    case ClassFuncList: return {2, TokenCount, 0, 0, 1};
    case ClassUserFunc: return {2, TokenUserFunc, 0, 0, 1};
    default:
        if (cls < ClassFunc0 || cls > ClassFunc4) throw "an opcode without a class";
        if (op == OpRangeFunc) return {1, TokenRangeFunc, 0, 0, 1};
        return {1, TokenFixed, 0, uint8_t(cls - ClassFunc0), 1};
    }
}

// Every opcode FirstNamedOpcode..FuncNameCount gets exactly one row; a gap,
// a duplicate, a bad class or a long name stops the build here.
constexpr TCatalogue BuildCatalogue() {
    TCatalogue c;
    std::array<bool, HighestOpcode + 1> seen{};
    auto add = [&](const TFunctionRow& r) {
        if (r.opcode < FirstNamedOpcode || r.opcode >= OpUserFunc) throw "opcode outside the catalogue";
        if (seen[size_t(r.opcode)]) throw "two rows for one opcode";
        if (r.name.size() > 12) throw "name longer than 12 characters";
        const bool function = r.cls >= ClassFunc0 && r.cls <= ClassFuncList;
        if (!function && r.cls != Pre && r.cls != In && r.cls != Post) throw "no operator or function class";
        seen[size_t(r.opcode)] = true;
        TFuncName& n = c.names[size_t(r.opcode)];
        n.len = uint8_t(r.name.size());
        for (size_t i = 0; i < r.name.size(); ++i) n.chars[i] = r.name[i];
        c.classes[size_t(r.opcode)] = r.cls;
    };
    for (const TFunctionRow& r : LanguageRows) add(r);
    for (const TFunctionRow& r : FunctionRows) add(r);
    for (int op = FirstNamedOpcode; op <= HighestOpcode; ++op)
        if (!seen[size_t(op)]) throw "an opcode without a row";
    // A second row of a name could never be looked up.
    for (const TFunctionRow& r : FunctionRows) {
        if (r.name.empty()) throw "an @function without a name";
        for (const TFunctionRow& l : LanguageRows)
            if (l.name == r.name) throw "an @function named like an operator";
        for (const TFunctionRow& o : FunctionRows)
            if (&o != &r && o.name == r.name) throw "two @functions of one name";
    }

    for (int op = 0; op <= OpExternal; ++op) c.classes[size_t(op)] = int16_t(op);
    for (int op = HighestOpcode + 1; op < OpUserFunc; ++op) c.classes[size_t(op)] = ClassFunc1;
    c.classes[OpUserFunc] = ClassUserFunc;
    // The range-defined function's range token follows as an ordinary operand.
    c.classes[OpRangeFunc] = ClassFunc1;
    for (int op = 0; op < 256; ++op) c.shapes[size_t(op)] = ShapeOf(op, c.classes[size_t(op)]);
    return c;
}

constexpr TCatalogue Catalogue = BuildCatalogue();

} // namespace

constexpr int FuncNameCount = HighestOpcode;
constexpr std::array<TFuncName, 256> FuncNames = Catalogue.names;
constexpr std::array<int16_t, 256> OpClass = Catalogue.classes;
constexpr std::array<TTokenShape, 256> TokenShapes = Catalogue.shapes;

int LookupFunction(std::string_view name) {
    if (name.empty() || name.size() > 12) return 0;
    for (int op = FirstNamedOpcode; op <= FuncNameCount; ++op) {
        const TFuncName& n = FuncNames[size_t(op)];
        if (n.len == name.size() && std::string_view(n.chars, n.len) == name) return op;
    }
    return 0;
}

std::string FuncName(int opcode) {
    if (opcode < FirstNamedOpcode || opcode > FuncNameCount) return {};
    return FuncNames[size_t(opcode)].str();
}

} // namespace krv
