#include "engine/formula/function_catalogue.h"

namespace krv {

namespace {

struct CatalogueEntry {
    int opcode;
    std::string_view name;
    int16_t cls;
};

constexpr int16_t Pre = ClassPrefix, In = ClassInfix, Post = ClassPostfix;
constexpr int16_t F0 = ClassFunc0, F1 = ClassFunc1, F2 = ClassFunc2, F3 = ClassFunc3, F4 = ClassFunc4,
                  FL = ClassFuncList;

// Every opcode 8..187 in order; the rows without a name have no function
// and evaluate to ERR.
constexpr CatalogueEntry Catalogue[] = {
    {8, "-", Pre},
    {9, "+", In},
    {10, "-", In},
    {11, "*", In},
    {12, "/", In},
    {13, "^", In},
    {14, "=", In},
    {15, "<>", In},
    {16, "<=", In},
    {17, ">=", In},
    {18, "<", In},
    {19, ">", In},
    {20, "#AND#", In},
    {21, "#OR#", In},
    {22, "NOT", F1},
    {23, "+", Pre},
    {24, "&", In},
    {25, "%", Post},
    {26, "!", Post},
    {27, "", F1},
    {28, "", F1},
    {29, "", F1},
    {30, "", F1},
    {31, "NA", F0},
    {32, "ERR", F0},
    {33, "ABS", F1},
    {34, "INT", F1},
    {35, "SQRT", F1},
    {36, "LOG", F1},
    {37, "LN", F1},
    {38, "PI", F0},
    {39, "SIN", F1},
    {40, "COS", F1},
    {41, "TAN", F1},
    {42, "", F1},
    {43, "ATAN", F1},
    {44, "ASIN", F1},
    {45, "ACOS", F1},
    {46, "EXP", F1},
    {47, "MOD", F2},
    {48, "CASE", FL},
    {49, "ISNA", F1},
    {50, "ISERR", F1},
    {51, "FALSE", F0},
    {52, "TRUE", F0},
    {53, "RAND", F0},
    {54, "DATE", F3},
    {55, "TODAY", F0},
    {56, "PMT", F3},
    {57, "PV", F3},
    {58, "FV", F3},
    {59, "IF", F3},
    {60, "DAY", F1},
    {61, "MONTH", F1},
    {62, "YEAR", F1},
    {63, "ROUND", F2},
    {64, "TIME", F3},
    {65, "HOUR", F1},
    {66, "MINUTE", F1},
    {67, "SECOND", F1},
    {68, "ISNUM", F1},
    {69, "ISSTR", F1},
    {70, "LENGTH", F1},
    {71, "VAL", F1},
    {72, "STR", F2},
    {73, "MID", F3},
    {74, "CHR", F1},
    {75, "ORD", F1},
    {76, "FIND", F3},
    {77, "DATEVAL", F1},
    {78, "TIMEVAL", F1},
    {79, "CELLPT", F1},
    {80, "SUM", FL},
    {81, "AVG", FL},
    {82, "COUNT", FL},
    {83, "MIN", FL},
    {84, "MAX", FL},
    {85, "VTABLE", F3},
    {86, "NPV", F2},
    {87, "VAR", FL},
    {88, "STD", FL},
    {89, "IRR", F2},
    {90, "HTABLE", F3},
    {91, "QSUM", F3},
    {92, "QAVG", F3},
    {93, "QCOUNT", F3},
    {94, "QMIN", F3},
    {95, "QMAX", F3},
    {96, "QVAR", F3},
    {97, "QSTD", F3},
    {98, "INDEX", F3},
    {99, "COLS", F1},
    {100, "ROWS", F1},
    {101, "REPEAT", F2},
    {102, "UPPER", F1},
    {103, "LOWER", F1},
    {104, "LEFT", F2},
    {105, "RIGHT", F2},
    {106, "REPLACE", F1},
    {107, "PROPER", F1},
    {108, "CELL", F2},
    {109, "TRIM", F1},
    {110, "CLEAN", F1},
    {111, "S", F1},
    {112, "N", F1},
    {113, "EXACT", F2},
    {114, "", F1},
    {115, "@", F1},
    {116, "RATE", F3},
    {117, "TERM", F3},
    {118, "CTERM", F3},
    {119, "SLN", F3},
    {120, "SYD", F4},
    {121, "DDB", F4},
    {122, "FACT", F1},
    {123, "LINK", F1},
    {124, "HTERP", F3},
    {125, "VTERP", F3},
    {126, "CSC", F1},
    {127, "CTN", F1},
    {128, "SEC", F1},
    {129, "COSH", F1},
    {130, "SINH", F1},
    {131, "TANH", F1},
    {132, "ASINH", F1},
    {133, "ACOSH", F1},
    {134, "ATANH", F1},
    {135, "COMB", F2},
    {136, "PERM", F2},
    {137, "GAMMALN", F1},
    {138, "X", F0},
    {139, "MEMAVAIL", F1},
    {140, "PSUM", F2},
    {141, "DOSVER", F0},
    {142, "VERSION", F0},
    {143, "AUTO", F0},
    {144, "PROTECT", F0},
    {145, "QVIEW", F1},
    {146, "HEX", F1},
    {147, "DEC", F1},
    {148, "PATH", F0},
    {149, "VARU", FL},
    {150, "STDU", FL},
    {151, "FILEINFO", F2},
    {152, "IORESULT", F0},
    {153, "BAL", F4},
    {154, "ACI", F4},
    {155, "PMTP", F4},
    {156, "FILENAME", F0},
    {157, "ERF", F1},
    {158, "BESSELJ", F2},
    {159, "BESSELY", F2},
    {160, "BESSELI", F2},
    {161, "BESSELK", F2},
    {162, "MEDIAN", F1},
    {163, "DET", F1},
    {164, "RANK", F1},
    {165, "TRACE", F1},
    {166, "BETA", F2},
    {167, "BETAI", F3},
    {168, "GAMMAP", F2},
    {169, "GAMMAQ", F2},
    {170, "AVEDEV", F1},
    {171, "SKEW", F1},
    {172, "KURT", F1},
    {173, "COV", F1},
    {174, "LOGB", F2},
    {175, "CEIL", F2},
    {176, "FLOOR", F2},
    {177, "GAUSS", F3},
    {178, "POISSON", F3},
    {179, "A", F1},
    {180, "DMS", F1},
    {181, "COUNTA", F1},
    {182, "INTG", F3},
    {183, "XYTERP", F3},
    {184, "RECUR", F3},
    {185, "RGB", F3},
    {186, "OSVER", F0},
    {187, "COVAR", F2},
};

static_assert(std::size(Catalogue) == FuncNameCount - FirstNamedOpcode + 1);

constexpr std::array<TFuncName, FuncNameCount + 1> BuildNames() {
    std::array<TFuncName, FuncNameCount + 1> names{};
    int expected = FirstNamedOpcode;
    for (const CatalogueEntry& e : Catalogue) {
        // A gap or a misordered row stops the build here.
        if (e.opcode != expected++ || e.name.size() > 12) throw "catalogue row out of order or name too long";
        TFuncName& n = names[size_t(e.opcode)];
        n.len = uint8_t(e.name.size());
        for (size_t i = 0; i < e.name.size(); ++i) n.chars[i] = e.name[i];
    }
    return names;
}

constexpr std::array<int16_t, 256> BuildClasses() {
    std::array<int16_t, 256> cls{};
    for (int op = 0; op <= OpExternal; ++op) cls[size_t(op)] = int16_t(op);
    for (const CatalogueEntry& e : Catalogue) cls[size_t(e.opcode)] = e.cls;
    for (int op = FuncNameCount + 1; op < OpUserFunc; ++op) cls[size_t(op)] = ClassFunc1;
    cls[OpUserFunc] = ClassUserFunc;
    // The range-defined function's range token follows as an ordinary operand.
    cls[OpRangeFunc] = ClassFunc1;
    return cls;
}

} // namespace

constexpr std::array<TFuncName, FuncNameCount + 1> FuncNames = BuildNames();
constexpr std::array<int16_t, 256> OpClass = BuildClasses();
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
