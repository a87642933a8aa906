#include "engine/formula/function_catalogue.h"

namespace krv {

namespace {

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
    std::array<TFuncName, FuncNameCount + 1> names{};
    std::array<int16_t, 256> classes{};
};

// Every opcode FirstNamedOpcode..FuncNameCount gets exactly one row; a gap,
// a duplicate, a bad class or a long name stops the build here.
constexpr TCatalogue BuildCatalogue() {
    TCatalogue c;
    std::array<bool, FuncNameCount + 1> seen{};
    auto add = [&](const TFunctionRow& r) {
        if (r.opcode < FirstNamedOpcode || r.opcode > FuncNameCount) throw "opcode outside the catalogue";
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
    for (int op = FirstNamedOpcode; op <= FuncNameCount; ++op)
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
    for (int op = FuncNameCount + 1; op < OpUserFunc; ++op) c.classes[size_t(op)] = ClassFunc1;
    c.classes[OpUserFunc] = ClassUserFunc;
    // The range-defined function's range token follows as an ordinary operand.
    c.classes[OpRangeFunc] = ClassFunc1;
    return c;
}

constexpr TCatalogue Catalogue = BuildCatalogue();

} // namespace

constexpr std::array<TFuncName, FuncNameCount + 1> FuncNames = Catalogue.names;
constexpr std::array<int16_t, 256> OpClass = Catalogue.classes;
constexpr std::array<int16_t, 17> ClassOperandLength = {8, 4, 8, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0};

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
