#include "engine/functions/user_functions.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/store/cell_store.h"
#include "engine/formula/evaluator.h"
#include "engine/formula/formula_compiler.h"
#include "engine/formula/function_catalogue.h"
#include "engine/formula/recalc.h"
#include "engine/files/settings_file.h"
#include "engine/values/text_routines.h"
#include "engine/formula/user_functions_list.h"

namespace krv {

std::array<TUserFunc, MaxUserFuncs + 1> UserFuncs{};
uint16_t UserFuncCount = 0;
std::array<TUserArg, MaxUserFuncArgs + 1> UserArgs{};
bool UserCallSeen = false;

namespace fs = std::filesystem;

namespace {

constexpr size_t MaxLineLen = 255;
constexpr size_t MaxNameLen = 12;

// One line up to CR, LF or CR LF, of which the first 255 characters are
// kept; false at the end of the file or on a read error.
bool ReadLine(std::istream& in, std::string& line) {
    line.clear();
    char ch;
    if (!in.get(ch)) return false;
    while (ch != '\n' && ch != '\r') {
        if (line.size() < MaxLineLen) line.push_back(ch);
        if (!in.get(ch)) return true;
    }
    if (ch == '\r' && in.peek() == '\n') in.get(ch);
    return true;
}

// Everything from the first ";" is a comment; the blanks before it go with
// it, as a cell entry would refuse them.
void CutComment(std::string& s) {
    const size_t semi = s.find(';');
    if (semi == std::string::npos) return;
    s.erase(semi);
    const size_t end = s.find_last_not_of(" \t");
    s.erase(end == std::string::npos ? 0 : end + 1);
}

// A decimal count; anything that is no whole number counts 0.
int ParseCount(std::string s) {
    TrimSpaces(s);
    const size_t first = (!s.empty() && (s[0] == '-' || s[0] == '+')) ? 1 : 0;
    if (first >= s.size()) return 0;
    int n = 0;
    for (size_t i = first; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return 0;
        if (n <= MaxUserFuncArgs) n = n * 10 + (s[i] - '0'); // large counts stay large, without overflow
    }
    return s[0] == '-' ? -n : n;
}

int ClampArgCount(int32_t n) { return n < 0 ? 0 : (n > MaxUserFuncArgs ? MaxUserFuncArgs : int(n)); }

const TUserFunc* SheetFunc(int index) {
    if (index < 1 || index > int(SheetFuncCount) || index > MaxSheetFuncs) return nullptr;
    return PoolAs<TUserFunc>(SheetFuncs[index - 1]);
}

// While the file's formulas are checked, calls find the definitions
// themselves: no document holds copies yet.
bool DefinitionInfo(int index, std::string& name, int& argCount) {
    if (index < 1 || index > UserFuncCount) return false;
    name = UserFuncs[size_t(index)].name.str();
    argCount = ClampArgCount(UserFuncs[size_t(index)].argCount);
    return true;
}

// What the user must be told of the definitions whose formulas do not
// compile (formulaLines: the line of each one's formula); empty when all do.
std::string CheckDefinitions(const std::string& path, const std::vector<int>& formulaLines) {
    const auto savedLookup = SheetUserFunctionHook;
    const auto savedInfo = SheetFuncInfoHook;
    SheetUserFunctionHook = LookupUserFunction;
    SheetFuncInfoHook = DefinitionInfo;
    std::string list;
    int count = 0;
    for (int i = 1; i <= UserFuncCount; ++i) {
        const TUserFunc& f = UserFuncs[size_t(i)];
        // A definition without a name is never called.
        if (f.name.str().empty() || FormulaCompilesGivenNames(f.formula.str())) continue;
        list += std::string(count++ ? ", @" : " @") + f.name.str();
        list += " (line " + std::to_string(formulaLines[size_t(i)]) + ")";
    }
    SheetUserFunctionHook = savedLookup;
    SheetFuncInfoHook = savedInfo;
    if (!count) return {};
    return (count > 1 ? "Formulas that do not compile in " : "Formula that does not compile in ") +
           fs::path(path).filename().string() + ":" + list;
}

} // namespace

std::string UserFuncFileName() {
    const std::string wanted = ExeStem + ".USR";
    std::error_code ec;
    if (fs::exists(fs::path(ExeDir + wanted), ec)) return ExeDir + wanted;
    std::string upperWanted = wanted;
    UpperStr(upperWanted);
    for (fs::directory_iterator it(fs::path(ExeDir), ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        std::string upper = name;
        UpperStr(upper);
        if (upper == upperWanted) return ExeDir + name;
    }
    return ExeDir + wanted;
}

std::string LoadUserFunctions() {
    CalcError = 0;
    UserFuncCount = 0;
    SheetFuncCount = 0;
    const std::string path = UserFuncFileName();
    std::error_code ec;
    if (!fs::exists(fs::path(path), ec)) return {};
    // Only a regular file: opening a FIFO would wait for a writer.
    std::ifstream file;
    if (fs::is_regular_file(fs::path(path), ec)) file.open(path, std::ios::binary);
    if (!file.is_open()) {
        CalcError = 1;
        return {};
    }
    std::string head, formula;
    std::vector<int> formulaLines(MaxUserFuncs + 1, 0);
    int line = 0;
    while (UserFuncCount < MaxUserFuncs && ReadLine(file, head)) {
        ++line;
        CutComment(head);
        if (head.empty()) continue;
        UpperStr(head);
        // A file that ends after a name line gives the function an empty formula.
        if (!ReadLine(file, formula)) formula.clear();
        ++line;
        CutComment(formula);
        TUserFunc f{};
        const size_t comma = head.find(',');
        if (comma != std::string::npos) {
            f.name.set(head.substr(0, comma));
            f.argCount = ClampArgCount(ParseCount(head.substr(comma + 1)));
        }
        f.formula.set(formula);
        UserFuncs[++UserFuncCount] = f;
        formulaLines[UserFuncCount] = line;
    }
    const uint8_t readError = file.bad() ? 1 : 0;
    std::string said = CheckDefinitions(path, formulaLines);
    CalcError = readError;
    return said;
}

int LookupUserFunction(const std::string& name) {
    if (name.empty() || name.size() > MaxNameLen) return 0;
    for (int i = 1; i <= UserFuncCount; ++i)
        if (UserFuncs[size_t(i)].name.str() == name) return i;
    return 0;
}

int FindSheetFunction(const std::string& name) {
    if (name.empty() || name.size() > MaxNameLen) return 0;
    for (int i = 1; i <= int(SheetFuncCount); ++i)
        if (const TUserFunc* f = SheetFunc(i); f && f->name.str() == name) return i;
    return 0;
}

int AppendSheetFunction(const TUserFunc& definition) {
    // A compiled call holds the index in one byte: a full table is a compile error.
    if (SheetFuncCount >= MaxSheetFuncs) {
        CalcError = 1;
        return 0;
    }
    PoolRef p = 0;
    PoolGetMem(p, sizeof(TUserFunc));
    TUserFunc* copy = PoolAs<TUserFunc>(p);
    if (!copy) {
        CalcError = 1;
        return 0;
    }
    *copy = definition;
    SheetFuncs[SheetFuncCount++] = p;
    return SheetFuncCount;
}

int SheetUserFunction(const std::string& name) {
    if (const int i = FindSheetFunction(name)) return i;
    const int u = LookupUserFunction(name);
    return u ? AppendSheetFunction(UserFuncs[size_t(u)]) : 0;
}

bool SheetFuncInfo(int index, std::string& name, int& argCount) {
    const TUserFunc* f = SheetFunc(index);
    if (!f) return false;
    name = f->name.str();
    // Copies read from a worksheet file may hold any count.
    argCount = ClampArgCount(f->argCount);
    return true;
}

void UserFunctionCall() {
    UserCallSeen = true;
    std::string name;
    int n = 0;
    const TUserFunc* f = EvalCode && SheetFuncInfo(EvalCode[EvalPC], name, n) ? SheetFunc(EvalCode[EvalPC]) : nullptr;
    const std::string formula = f ? f->formula.str() : std::string();

    // The caller's own arguments, if it is a user function too.
    const auto outer = UserArgs;
    for (TUserArg& a : UserArgs) a = TUserArg{};
    for (int k = n; k >= 1; --k) {
        const TEvalSlot& s = EvalArg(k, n);
        TUserArg& a = UserArgs[size_t(k)];
        a.value = s.value;
        a.type = s.type;
        a.error = s.error;
        if (SlotIsText(s)) SlotText(EvalArgSlot(k, n), a.text);
    }
    for (int k = 1; k < n; ++k) PopSlot();

    double x = 0;
    std::string text;
    if (!f) {
        CalcError = 1;
    } else {
        // The formula is text to compile, even inside an integral over code.
        const bool wasCode = TextIsCode;
        TextIsCode = false;
        if (SaveEvalState()) {
            x = EvaluateText(formula, text);
            const uint8_t failed = CalcError;
            RestoreEvalState();
            CalcError = failed;
        } else {
            RestoreEvalState();
        }
        TextIsCode = wasCode;
    }
    UserArgs = outer;

    if (n == 0) {
        if (!text.empty())
            PushText(text);
        else
            PushNumber(x);
    } else if (!text.empty()) {
        SetSlotText(EvalSP, text);
    } else {
        SetSlotNumber(EvalSP, x);
    }
}

void UserArgHandler() {
    const double n = EvalStack[EvalSP].value;
    const int k = std::fabs(n) <= MaxUserFuncArgs + 1 ? RoundToInt(n) : 0;
    if (k < 1 || k > MaxUserFuncArgs || UserArgs[size_t(k)].type == 0) {
        CalcError = 1;
        SetSlotNumber(EvalSP, 1);
        return;
    }
    const TUserArg& a = UserArgs[size_t(k)];
    if (a.type == EvalNumber)
        SetSlotNumber(EvalSP, a.value);
    else
        SetSlotText(EvalSP, a.text);
    if (a.error) CalcError = 1;
}

void InstallUserFunctions() {
    SheetUserFunctionHook = SheetUserFunction;
    SheetFuncInfoHook = SheetFuncInfo;
    SetOpHandler(OpUserFunc, UserFunctionCall);
    KRV_USER_FUNCTIONS(KRV_INSTALL_HANDLER)
}

} // namespace krv
