#include "engine/formula/formula_printer.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "engine/values/addresses.h"
#include "engine/store/cell_store.h"
#include "engine/values/char_sets.h"
#include "engine/formula/formula_compiler.h"
#include "engine/values/text_routines.h"
#include "engine/values/value_format.h"

namespace krv {

namespace {

// Length-prefixed texts in 1000 bytes; a text that does not fit, or is
// longer than a formula may be, is not pushed and marks the overflow.
class TextStack {
public:
    void Push(std::string s) {
        if (s.size() > size_t(MaxTextLen) || used_ + s.size() + 1 > Capacity) {
            overflow = true;
            return;
        }
        used_ += s.size() + 1;
        items_.push_back(std::move(s));
    }
    // Malformed code may pop more than was pushed: that gives empty texts.
    std::string Pop() {
        if (items_.empty()) return {};
        std::string s = std::move(items_.back());
        items_.pop_back();
        used_ -= s.size() + 1;
        return s;
    }
    std::string Top() const { return items_.empty() ? std::string() : items_.back(); }

    bool overflow = false;

private:
    static constexpr size_t Capacity = 1000;
    std::vector<std::string> items_;
    size_t used_ = 0;
};

// The first range name in table order whose range starts at (row, col).
const TRangeName* NameStartingAt(int row, int col) {
    const int count = std::min<int>(RangeNameCount, MaxRangeNames);
    for (int i = 1; i <= count; ++i) {
        const TRangeName* entry = PoolAs<TRangeName>(RangeNames[i]);
        if (entry && entry->range.row1 == row && entry->range.col1 == col) return entry;
    }
    return nullptr;
}

// The name that compiles back to exactly this range and these marks: its
// range must equal the reference's, and "$NAME" stands for all marks set,
// NAME for none.
bool NameFor(const TRangeRec& range, bool allAbs, bool noneAbs, std::string& s) {
    if (!allAbs && !noneAbs) return false;
    const TRangeName* entry = NameStartingAt(range.row1, range.col1);
    if (!entry || !(entry->range == range)) return false;
    s = allAbs ? "$" : "";
    s += entry->name.str();
    return true;
}

// The address of a corner, ERR for a deleted reference.
bool DecodeCorner(TCellRef ref, int& row, int& col, bool& rowAbs, bool& colAbs) {
    return DecodeCellRef(ref, row, col, rowAbs, colAbs) && IsCellAddrValid(row, col);
}

std::string CornerText(TCellRef ref) {
    int row, col;
    bool rowAbs, colAbs;
    if (!DecodeCorner(ref, row, col, rowAbs, colAbs)) return "ERR";
    std::string s;
    CellAddrText(row, col, rowAbs, s, colAbs);
    return s;
}

// A range token holds the second corner first.
std::string RangeRefText(TCellRef second, TCellRef first) {
    int r1, c1, r2, c2;
    bool ra1, ca1, ra2, ca2;
    if (DecodeCorner(first, r1, c1, ra1, ca1) && DecodeCorner(second, r2, c2, ra2, ca2)) {
        TRangeRec range;
        MakeRange(range, c1, r1, c2, r2);
        std::string name;
        if (NameFor(range, ra1 && ca1 && ra2 && ca2, !ra1 && !ca1 && !ra2 && !ca2, name)) return name;
    }
    return CornerText(first) + ".." + CornerText(second);
}

std::string ExternalCornerText(int col, int row) {
    if (!IsCellAddrValid(row, col)) return "ERR";
    std::string s;
    CellAddrText(row, col, false, s, false);
    return s;
}

// The name of an opcode as printed: "@" before functions and NOT.
std::string PrintedName(int op) {
    std::string name = op > FuncNameCount ? std::string("UKW") : FuncName(op);
    if (op > OpFactorial || op == OpNot) name.insert(0, "@");
    return name;
}

// The compiler skips a "+" that begins the text inside parentheses, so a
// unary plus there needs one more.
std::string InnerText(std::string s) {
    if (s.starts_with('+')) s.insert(0, 1, '+');
    return s;
}

// name(arg1,arg2,...) from the top n texts, the last argument on top.
void PushCall(TextStack& stack, std::string name, int n) {
    std::vector<std::string> args(size_t(n > 0 ? n : 0));
    for (size_t i = args.size(); i-- > 0;) args[i] = stack.Pop();
    if (!args.empty()) args[0] = InnerText(std::move(args[0]));
    name += '(';
    for (size_t i = 0; i < args.size(); ++i) {
        if (i) name += ArgSeparator;
        name += args[i];
    }
    name += ')';
    stack.Push(std::move(name));
}

// The reference token a range-defined function's step takes, at pos: its
// text and the number of arguments the function takes (one per column).
std::string RangeFuncOperand(const uint8_t* code, int pos, int& args) {
    args = 1;
    if (code[pos] == OpCellRef) return CellRefText(CodeRef(code, pos + 1));
    const TCellRef second = CodeRef(code, pos + 1), first = CodeRef(code, pos + 5);
    int r1, c1, r2, c2;
    bool f1, f2;
    if (DecodeCorner(first, r1, c1, f1, f2) && DecodeCorner(second, r2, c2, f1, f2)) args = std::abs(c2 - c1) + 1;
    return RangeRefText(second, first);
}

// The text of well-formed code; false when a token runs past END.
bool PrintTokens(const uint8_t* code, TextStack& stack) {
    const int end = code[0];
    for (TTokenCursor t(code, end); t.More(); t.AdvanceStep()) {
        const int op = t.Op();
        const int cls = OpClass[size_t(op)];
        if (cls == ClassEnd) break;
        const int next = t.Next();
        if (t.StepNext() > end) return false;
        const int at = t.Pos() + 1;
        if (t.Kind() == TokenRangeFunc) {
            // Its reference token follows inside the code.
            if (!t.OperandRef()) return false;
            int args = 0;
            const std::string ref = RangeFuncOperand(code, t.OperandRef(), args);
            PushCall(stack, "@" + ref, args);
            continue;
        }
        switch (cls) {
        case ClassNumber: {
            std::string s;
            ExactNumberText(s, CodeDouble(code, at));
            stack.Push(std::move(s));
            break;
        }
        case ClassInteger: {
            std::string s;
            IntText(CodeInt16(code, at), s);
            stack.Push(std::move(s));
            break;
        }
        case ClassString:
            // The characters run up to the 0 byte before next.
            stack.Push("\"" + std::string(reinterpret_cast<const char*>(code + at), size_t(next - 1 - at)) + "\"");
            break;
        case ClassCellRef: stack.Push(CellRefText(CodeRef(code, at))); break;
        case ClassRange: stack.Push(RangeRefText(CodeRef(code, at), CodeRef(code, at + 4))); break;
        case ClassExternal: {
            const int col1 = CodeInt16(code, at), row1 = CodeInt16(code, at + 2);
            const int col2 = CodeInt16(code, at + 4), row2 = CodeInt16(code, at + 6);
            std::string s = "[" + std::string(reinterpret_cast<const char*>(code + at + 8), size_t(next - 1 - (at + 8))) + "]";
            s += ExternalCornerText(col1, row1);
            if (col1 != col2 || row1 != row2) s += ".." + ExternalCornerText(col2, row2);
            stack.Push(std::move(s));
            break;
        }
        case ClassParen: stack.Push("(" + InnerText(stack.Pop()) + ")"); break;
        case ClassPrefix: stack.Push(PrintedName(op) + stack.Pop()); break;
        case ClassInfix: {
            const std::string b = stack.Pop();
            const std::string a = stack.Pop();
            stack.Push(a + PrintedName(op) + b);
            break;
        }
        case ClassPostfix: stack.Push(stack.Pop() + PrintedName(op)); break;
        case ClassFunc0: stack.Push(PrintedName(op)); break;
        case ClassFunc1:
        case ClassFunc2:
        case ClassFunc3:
        case ClassFunc4: PushCall(stack, PrintedName(op), cls - ClassFunc0); break;
        case ClassFuncList: PushCall(stack, PrintedName(op), code[at]); break;
        case ClassUserFunc: {
            std::string name;
            int args = 0;
            const int index = code[at];
            if (!SheetFuncInfoHook || !SheetFuncInfoHook(index, name, args) || args < 0)
                stack.Push("@NOFUN");
            else
                PushCall(stack, "@" + name, args);
            break;
        }
        default: break;
        }
    }
    return true;
}

} // namespace

std::string CellRefText(TCellRef ref) {
    int row, col;
    bool rowAbs, colAbs;
    if (!DecodeCorner(ref, row, col, rowAbs, colAbs)) return "ERR";
    std::string s;
    TRangeRec cell;
    MakeRange(cell, col, row, col, row);
    if (NameFor(cell, rowAbs && colAbs, !rowAbs && !colAbs, s)) return s;
    CellAddrText(row, col, rowAbs, s, colAbs);
    return s;
}

void FormulaText(const uint8_t* code, std::string& text) {
    TextStack stack;
    if (!IsCompleteCode(code) || !PrintTokens(code, stack)) {
        text = FormulaNoEndText;
        return;
    }
    if (stack.overflow) {
        CalcError = 1;
        text = FormulaOverflowText;
        return;
    }
    text = stack.Top();
    if (text.empty() || (text[0] != '(' && text[0] != '-' && text[0] != '@')) text.insert(0, "+");
    // Typed back, -4 would be the number: the "+" keeps it a formula.
    if (text[0] == '-') {
        double x = 0;
        int errpos = 0;
        StrToNumber(text, x, errpos);
        if (errpos == 0) text.insert(0, "+");
    }
    // Cut to the entry limit, the text would compile to another formula.
    if (text.size() > size_t(MaxTextLen)) {
        CalcError = 1;
        text = FormulaOverflowText;
    }
}

void CellContentsText(PoolRef cell, std::string& s) {
    s.clear();
    const TCellRec* c = Cell(cell);
    if (!c) return;
    switch (CellKind(c->kind)) {
    case KindFormulaText:
    case KindFormulaNumber:
        if (const uint8_t* code = FormulaCodeBytes(cell)) FormulaText(code, s);
        break;
    case KindReal: ExactNumberText(s, c->value.number); break;
    case KindInteger: IntText(c->value.integer, s); break;
    case KindLabel: s = HeapString(c->text); break;
    default: break;
    }
}

} // namespace krv
