#include "engine/formula/formula_compiler.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "engine/files/disk_path.h"
#include "engine/host/error_box.h"
#include "engine/values/addresses.h"
#include "engine/store/cell_store.h"
#include "engine/values/char_sets.h"
#include "engine/store/range_names.h"
#include "engine/values/text_routines.h"

namespace krv {

int (*SheetUserFunctionHook)(const std::string& name) = nullptr;
bool (*SheetFuncInfoHook)(int index, std::string& name, int& argCount) = nullptr;

namespace {

// Operator levels, lowest first. A higher level binds tighter; equal levels
// group to the left.
enum OperatorLevel : uint8_t {
    LvNone = 0,
    LvEnd = 1, // a blank; the end of the text counts as one
    LvSeparator = 2,
    LvHash = 3,
    LvOr = 4,
    LvAnd = 5,
    LvBackslash = 6,
    LvEqual = 7,
    LvLess = 8,
    LvGreater = 9,
    LvNotEqual = 10,
    LvLessEqual = 11,
    LvGreaterEqual = 12,
    LvAdd = 13,
    LvSubtract = 14,
    LvMultiply = 15,
    LvDivide = 16,
    LvPower = 17,
    LvNegate = 18,
    LvUnaryPlus = 19,
    LvConcat = 20,
};

constexpr uint8_t NoOpcode = 0xFF;
constexpr uint8_t LevelOpcode[] = {
    NoOpcode,       NoOpcode, NoOpcode,     NoOpcode,      OpOr,       OpAnd,          OpNot,
    OpEqual,        OpLess,   OpGreater,    OpNotEqual,    OpLessEqual, OpGreaterEqual, OpAdd,
    OpSubtract,     OpMultiply, OpDivide,   OpPower,       OpNegate,   OpUnaryPlus,    OpConcat,
};
static_assert(sizeof(LevelOpcode) == LvConcat + 1);

// The compiler's own operator characters (not the edit line's OperatorChars).
int LevelOf(char c) {
    if (c == ArgSeparator) return LvSeparator;
    switch (c) {
    case ' ': return LvEnd;
    case '#': return LvHash;
    case '\\': return LvBackslash;
    case '=': return LvEqual;
    case '<': return LvLess;
    case '>': return LvGreater;
    case '+': return LvAdd;
    case '-': return LvSubtract;
    case '*': return LvMultiply;
    case '/': return LvDivide;
    case '^': return LvPower;
    case '&': return LvConcat;
    default: return LvNone;
    }
}

// ">=", "><", "<=", "<>", "=>", "=<"; LvNone for any other pair.
int TwoCharLevel(char c, char next) {
    switch (c) {
    case '>': return next == '=' ? LvGreaterEqual : next == '<' ? LvNotEqual : LvNone;
    case '<': return next == '=' ? LvLessEqual : next == '>' ? LvNotEqual : LvNone;
    case '=': return next == '>' ? LvGreaterEqual : next == '<' ? LvLessEqual : LvNone;
    default: return LvNone;
    }
}

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// The closing parenthesis that matches the one at open; quoted texts and
// bracketed file names are skipped whole. npos when unbalanced.
size_t MatchingParen(std::string_view text, size_t open) {
    int depth = 0;
    for (size_t i = open; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"' || c == '[') {
            const size_t close = text.find(c == '"' ? '"' : ']', i + 1);
            if (close == std::string_view::npos) return close;
            i = close;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')' && --depth == 0) {
            return i;
        }
    }
    return std::string_view::npos;
}

std::string CurrentDirectory() {
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::current_path(ec);
    return ec ? std::string() : dir.string();
}

// A name without a drive or a root is taken relative to the current directory.
bool IsAbsoluteFileName(const std::string& name) {
    return name.find(':') != std::string::npos || (!name.empty() && (name[0] == '/' || name[0] == '\\'));
}

enum CallMode { CallPlain = 1, CallWithArgs = 2 };

class FormulaCompiler {
public:
    // namesOpen: checked for whatever worksheet will use it (see
    // FormulaCompilesGivenNames): no cells, and unknown names stand in.
    explicit FormulaCompiler(bool namesOpen = false) : namesOpen_(namesOpen) {}

    // False (CalcError set) when the text does not compile.
    bool Compile(std::string_view text) {
        if (text.size() > size_t(MaxTextLen)) {
            CalcError = 1;
            return false;
        }
        int balance = 0;
        CompileExpression(text, balance);
        // The evaluator must find exactly one value at the end.
        if (balance != 0 || (rangeSeen_ && !callSeen_) || pending_ || depth_ != 1) CalcError = 1;
        if (CalcError) return false;
        code_[pos_] = OpEnd;
        code_[0] = uint8_t(pos_);
        code_[1] = 0;
        return true;
    }

    TFormulaCode Code() const { return TFormulaCode(reinterpret_cast<const char*>(code_), size_t(pos_) + 1); }

private:
    // Bytes 0..239 hold the code; the last one is kept for END.
    uint8_t code_[FormulaCodeMax + 2] = {};
    int pos_ = FormulaCodeStart;
    int depth_ = 0;          // values the code emitted so far leaves on the stack
    int scopeBase_ = 0;      // depth where the expression being compiled began
    bool rangeSeen_ = false; // a range reference outside an external reference
    bool callSeen_ = false;
    const bool namesOpen_;
    int pending_ = 0;        // position of an external reference's placeholder

    void EmitByte(uint8_t b) {
        if (pos_ >= FormulaCodeMax - 1) {
            CalcError = 1;
            return;
        }
        code_[pos_++] = b;
    }

    // Starts a token that takes pops values and leaves one. It may take only
    // values of the expression being compiled. A placeholder must be filled
    // by the operand right after it, so nothing else may come.
    void EmitToken(uint8_t op, int pops) {
        if (pending_ || pops < 0 || depth_ - pops < scopeBase_) {
            CalcError = 1;
            return;
        }
        depth_ += 1 - pops;
        EmitByte(op);
    }

    void EmitCellRef(int row, int col, bool rowAbs, bool colAbs) {
        TCellRef ref = 0;
        if (!CalcError && !namesOpen_) {
            if (const PoolRef cell = GetCell(row, col))
                ref = SetRefFlags(cell, rowAbs, colAbs);
            else
                CalcError = 1;
        }
        for (int i = 0; i < 4; ++i) EmitByte(uint8_t(ref >> (8 * i)));
    }

    void EmitOperator(int level) {
        const uint8_t op = LevelOpcode[level];
        if (op == NoOpcode) return;
        EmitToken(op, (level == LvNegate || level == LvUnaryPlus) ? 1 : 2);
    }

    void CompileExpression(std::string_view text, int& argCount) {
        const int outerBase = scopeBase_;
        scopeBase_ = depth_;
        CompileExpressionIn(text, argCount);
        scopeBase_ = outerBase;
    }

    void CompileExpressionIn(std::string_view text, int& argCount) {
        const size_t n = text.size();
        // At most one operator per character, plus the bottom.
        uint8_t stack[MaxTextLen + 2];
        int top = 0;
        stack[0] = LvEnd;
        bool expectOperand = true;
        int balance = 0;
        size_t i = (n > 0 && text[0] == '+') ? 1 : 0;
        while (i <= n && !CalcError) {
            const char c = i < n ? text[i] : ' ';
            int level = LevelOf(c);
            if (level == LvNone) {
                i = CompileOperandAt(text, i, balance);
                expectOperand = false;
                continue;
            }
            if (i < n && c == ArgSeparator) argCount += 1;
            if (expectOperand) {
                if (c == '+')
                    level = LvUnaryPlus;
                else if (c == '-')
                    level = LvNegate;
                else {
                    CalcError = 1;
                    break;
                }
                // Everything on the stack still waits for its right operand,
                // so a prefix operator pops nothing.
                stack[++top] = uint8_t(level);
                ++i;
                continue;
            }
            size_t len = 1;
            if (i + 1 < n) {
                if (const int two = TwoCharLevel(c, text[i + 1])) {
                    level = two;
                    len = 2;
                }
            }
            if (c == '#') {
                // #AND# and #OR# are taken whole; any other "#" is refused.
                const char next = i + 1 < n ? UpperChar(text[i + 1]) : ' ';
                len = next == 'A' ? 5 : next == 'O' ? 4 : 0;
                if (len == 0 || i + len > n) {
                    CalcError = 1;
                    break;
                }
                level = next == 'A' ? LvAnd : LvOr;
            }
            if (level == LvBackslash) {
                CalcError = 1;
                break;
            }
            while (top > 0 && stack[top] >= level) EmitOperator(stack[top--]);
            if (i == n) break;
            stack[++top] = uint8_t(level);
            i += len;
            expectOperand = true;
        }
        argCount += balance;
    }

    // Compiles the operand that starts at i; returns the position after it.
    size_t CompileOperandAt(std::string_view text, size_t i, int& balance) {
        const size_t n = text.size();
        size_t start = i;
        const char first = text[i];
        if (InCharSet(RefStartChars, first)) {
            while (i < n && LevelOf(text[i]) == LvNone) ++i;
        } else if (InCharSet(DigitChars, first)) {
            while (i < n) {
                const char c = text[i];
                if (InCharSet(DigitChars, c))
                    ++i;
                else if ((c == 'E' || c == 'e') && i > start && IsDecimalDigit(text[i - 1]))
                    i = std::min(i + 2, n); // the exponent's sign goes with the E
                else
                    break;
            }
        }
        while (i < n && !CalcError && LevelOf(text[i]) == LvNone) {
            const char c = text[i];
            if (c == '[') {
                const size_t close = text.find(']', i + 1);
                if (close == std::string_view::npos) {
                    CalcError = 1;
                    return n;
                }
                i = close + 1;
                break;
            }
            if (c == '"') {
                const size_t close = text.find('"', i + 1);
                if (close == std::string_view::npos) {
                    CalcError = 1;
                    return n;
                }
                i = close + 1;
                continue;
            }
            if (c == '(') {
                const size_t close = MatchingParen(text, i);
                if (close == std::string_view::npos) {
                    CalcError = 1;
                    return n;
                }
                const std::string_view inner = text.substr(i + 1, close - i - 1);
                // What the parentheses hold is checked against what takes it.
                const int before = depth_;
                if (!inner.empty()) CompileExpression(inner, balance);
                const int pushed = depth_ - before;
                if (i == start) {
                    if (pushed != 1) CalcError = 1;
                    EmitToken(OpParen, 1);
                } else {
                    CompileCall(CallWithArgs, text.substr(start, i - start), balance, pushed);
                }
                i = close + 1;
                start = i;
                continue;
            }
            ++i;
        }
        if (!CalcError && i > start) CompileCall(CallPlain, text.substr(start, i - start), balance, 0);
        return i;
    }

    // args: the values the argument list pushed (0 for none or no list).
    // Every call must take exactly those, so that empty parentheses and
    // miscounted nested calls are refused rather than leaving the evaluator
    // short of a value.
    void CompileCall(CallMode mode, std::string_view token, int& balance, int args) {
        if (token.empty() || token[0] != '@') {
            // An operand right before parentheses, as in 1(): no operator joins them.
            if (mode == CallWithArgs) {
                CalcError = 1;
                return;
            }
            CompileOperand(token);
            return;
        }
        std::string name(token.substr(1));
        UpperStr(name);
        callSeen_ = true;
        const int op = LookupFunction(name);
        if (op == 0) {
            if (CompileUserCall(mode, name, balance, args)) return;
            if (FindRangeName(name) > 0 || namesOpen_) {
                CompileRangeCall(mode, name, balance, args);
                return;
            }
            CalcError = 1;
            return;
        }
        const int cls = OpClass[size_t(op)];
        if (cls < ClassFunc0 || cls > ClassFuncList) { // an operator's name
            CalcError = 1;
            return;
        }
        if (mode == CallPlain) {
            if (cls != ClassFunc0) CalcError = 1;
            EmitToken(uint8_t(op), 0);
            return;
        }
        balance += 1;
        if (cls == ClassFuncList) {
            const int count = balance;
            balance = 0;
            if (args == 0 || count != args || count > 255) {
                CalcError = 1;
                return;
            }
            EmitToken(uint8_t(op), count);
            EmitByte(uint8_t(count));
        } else {
            const int k = cls - ClassFunc0;
            balance -= k;
            if (args != k || k == 0) CalcError = 1;
            EmitToken(uint8_t(op), k);
        }
    }

    // A user function of the document; false when the name is none.
    bool CompileUserCall(CallMode mode, const std::string& name, int& balance, int args) {
        if (!SheetUserFunctionHook || !SheetFuncInfoHook) return false;
        const int index = SheetUserFunctionHook(name);
        std::string funcName;
        int takes = 0;
        if (index < 1 || index > MaxSheetFuncs || !SheetFuncInfoHook(index, funcName, takes)) return false;
        // "@F" and "@F()" both call a function of no arguments.
        if (takes != args) {
            CalcError = 1;
            return true;
        }
        if (mode == CallWithArgs && args > 0) balance += 1 - takes;
        EmitToken(OpUserFunc, takes);
        EmitByte(uint8_t(index));
        return true;
    }

    // "@name(...)" of a range name: one argument per column of its range,
    // followed by the range as an absolute reference.
    void CompileRangeCall(CallMode mode, const std::string& name, int& balance, int args) {
        const int index = FindRangeName(name);
        const TRangeName* entry = index > 0 ? PoolAs<TRangeName>(RangeNames[index]) : nullptr;
        int columns = entry ? std::abs(entry->range.col2 - entry->range.col1) + 1 : 0;
        // A name still to be defined takes what it is given.
        if (index == 0 && namesOpen_) columns = std::max(args, 1);
        if (mode == CallPlain || args != columns) {
            CalcError = 1;
            return;
        }
        balance += 1 - columns;
        EmitToken(OpRangeFunc, columns);
        EmitReference(name[0] == '$' ? name : "$" + name, false);
    }

    void CompileOperand(std::string_view token) {
        uint8_t postfix = 0;
        if (!token.empty() && (token.back() == '%' || token.back() == '!')) {
            postfix = token.back() == '%' ? OpPercent : OpFactorial;
            token.remove_suffix(1);
        }
        if (token.empty()) {
            CalcError = 1;
            return;
        }
        if (InCharSet(RefStartChars, UpperChar(token[0]))) {
            std::string text(token);
            UpperStr(text);
            EmitReference(text, true);
        } else if (token[0] == '"') {
            CompileString(token);
        } else if (token[0] == '[') {
            CompileExternal(token);
        } else {
            std::string text(token);
            UpperStr(text);
            double x = 0;
            int errpos = 0;
            StrToNumber(text, x, errpos);
            if (errpos == 0) {
                EmitNumber(x);
            } else if (const int index = FindRangeName(text); index > 0 && RangeNames[index]) {
                std::string rangeText;
                RangeTextPlain(PoolAs<TRangeName>(RangeNames[index])->range, rangeText);
                EmitReference(rangeText, true);
            } else if (namesOpen_) {
                EmitReference(text, true);
            } else {
                CalcError = 1;
            }
        }
        if (postfix) EmitToken(postfix, 1);
    }

    void CompileString(std::string_view token) {
        // Exactly one pair of quotes; a 0 byte would end the string early.
        const std::string_view chars = token.size() >= 2 ? token.substr(1, token.size() - 2) : std::string_view();
        if (token.size() < 2 || token.back() != '"' || chars.find('"') != std::string_view::npos ||
            chars.find('\0') != std::string_view::npos) {
            CalcError = 1;
            return;
        }
        EmitToken(OpString, 0);
        for (char c : chars) EmitByte(uint8_t(c));
        EmitByte(0);
    }

    // "[file]" compiles to opcode 7 with a placeholder for the coordinates,
    // which the reference written right after it fills.
    void CompileExternal(std::string_view token) {
        std::string name(token.substr(1, token.size() >= 2 ? token.size() - 2 : 0));
        if (token.size() < 2 || token.back() != ']' || name.find('\0') != std::string::npos) {
            CalcError = 1;
            return;
        }
        const std::string typed = name;
        if (!IsAbsoluteFileName(name)) name = CurrentDirectory() + "\\" + name;
        // The name keeps its case: whenever it is read, the names rule finds
        // it on disk. One that several files match is refused as a typed
        // name is (not in a check for any worksheet: it is read elsewhere).
        if (const TDiskName disk = namesOpen_ ? TDiskName{} : FindWorksheetName(name);
            disk.found == TNameFound::Several) {
            ShowError(SeveralFilesText(typed, disk));
            CalcError = 1;
            return;
        }
        EmitToken(OpExternal, 0);
        if (CalcError) return;
        pending_ = pos_;
        for (int i = 0; i < 8; ++i) EmitByte('X');
        for (char c : name) EmitByte(uint8_t(c));
        EmitByte(0);
    }

    void EmitNumber(double x) {
        if (x == std::floor(x) && std::fabs(x) < 32767) {
            EmitToken(OpInteger, 0);
            const uint16_t v = uint16_t(int16_t(x));
            EmitByte(uint8_t(v & 0xFF));
            EmitByte(uint8_t(v >> 8));
            return;
        }
        EmitToken(OpNumber, 0);
        uint8_t bytes[8];
        PutCodeDouble(bytes, 0, x);
        for (uint8_t b : bytes) EmitByte(b);
    }

    // A reference, range or range name (upper case). asValue: it is an
    // operand of its own, not the operand of a range-defined function.
    void EmitReference(const std::string& text, bool asValue) {
        TRangeRec r;
        const bool failedBefore = CalcError != 0;
        ParseRange(text, r);
        // Checked for any worksheet, a text that is no reference may be a
        // name the worksheet defines: it stands for a cell.
        if (namesOpen_ && !failedBefore && CalcError) {
            CalcError = 0;
            r = TRangeRec{0, 0, 0, 0};
            std::fill(std::begin(ParsedRefAbs), std::end(ParsedRefAbs), uint8_t(0));
        }
        const uint8_t colAbs1 = ParsedRefAbs[0], rowAbs1 = ParsedRefAbs[1];
        const uint8_t colAbs2 = ParsedRefAbs[2], rowAbs2 = ParsedRefAbs[3];
        // A range name may have lost its corners.
        if (CalcError || !IsCellAddrValid(r.row1, r.col1) || !IsCellAddrValid(r.row2, r.col2)) {
            CalcError = 1;
            return;
        }
        if (pending_) {
            if (!asValue || pending_ + 8 > pos_) {
                CalcError = 1;
                return;
            }
            PutCodeInt16(code_, pending_, r.col1);
            PutCodeInt16(code_, pending_ + 2, r.row1);
            PutCodeInt16(code_, pending_ + 4, r.col2);
            PutCodeInt16(code_, pending_ + 6, r.row2);
            pending_ = 0;
            return;
        }
        // $A$1..A1 stays a range: copied down, its corners part.
        const bool range = IsMultiCell(r) || colAbs1 != colAbs2 || rowAbs1 != rowAbs2;
        const uint8_t op = range ? OpRange : OpCellRef;
        if (asValue)
            EmitToken(op, 0);
        else
            EmitByte(op);
        if (range) {
            EmitCellRef(r.row2, r.col2, rowAbs2, colAbs2);
            EmitCellRef(r.row1, r.col1, rowAbs1, colAbs1);
            rangeSeen_ = true;
        } else {
            EmitCellRef(r.row1, r.col1, rowAbs1, colAbs1);
        }
    }
};

} // namespace

void CompileFormula(std::string& text) {
    CalcError = 0;
    FormulaCompiler compiler;
    if (compiler.Compile(text))
        text = compiler.Code();
    else
        text.clear();
}

bool FormulaCompilesGivenNames(const std::string& text) {
    const uint8_t savedError = CalcError;
    CalcError = 0;
    FormulaCompiler compiler(true);
    const bool compiles = compiler.Compile(text);
    CalcError = savedError;
    return compiles;
}

} // namespace krv
