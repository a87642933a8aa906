#include "engine/functions/functions_user.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "engine/store/cell_store.h"
#include "engine/formula/evaluator.h"
#include "engine/formula/formula_code.h"
#include "engine/formula/formula_compiler.h"
#include "engine/functions/function_helpers.h"
#include "engine/functions/functions_stats.h"
#include "engine/formula/recalc.h"
#include "engine/functions/user_functions.h"
#include "engine/formula/functions_user_list.h"

namespace krv {

double XValue = 0;

namespace {

constexpr int RecurEvaluations = 20; // the 20th evaluation is a failure
constexpr int RombergLevels = 4;     // 16, 32, 64 and 128 intervals

// Evaluates compiled code as EvaluateText does, inside the running
// evaluation; text results count 0. failed is set by an error inside, a
// nesting too deep or the formula's budget spent.
double EvaluateInner(const std::string& code, bool& failed) {
    const bool wasCode = TextIsCode;
    TextIsCode = true;
    double x = 0;
    std::string text;
    if (SaveEvalState()) {
        x = EvaluateText(code, text);
        if (CalcError) failed = true;
    } else {
        failed = true;
    }
    RestoreEvalState();
    TextIsCode = wasCode;
    CalcError = 0;
    return x;
}

// The formula text of the first argument (a string, or a cell holding one)
// and its code; false when it does not compile.
bool CompiledArgument(int n, std::string& text, std::string& code) {
    SlotText(EvalArgSlot(1, n), text);
    code = text;
    CompileFormula(code);
    return !CalcError;
}

// Opcode 255: the operand is the range name's reference. The arguments go,
// as reals, into the range's top row (the first into the leftmost column);
// the result is the value of the formula in the bottom-left cell.
void RangeFunctionCall() {
    TRangeRec r;
    EvalPoppedPos = EvalPC; // the reference token after the opcode
    ReadRangeArg(r);
    const int columns = r.col1 < 0 ? 0 : r.col2 - r.col1 + 1;
    bool failed = CalcError != 0;
    std::string unused;
    for (int col = r.col2; columns > 0 && col >= r.col1; --col) {
        const TEvalSlot& s = EvalStack[EvalSP];
        const double x = SlotIsText(s) ? 0 : s.value;
        if (SlotIsText(s)) SlotText(EvalSP, unused);
        PopSlot();
        const PoolRef cell = GetCell(r.row1, col);
        if (!cell) {
            failed = true;
            continue;
        }
        // An old formula there must not stay registered with its cells.
        EmptyCell(cell);
        Cell(cell)->kind = KindReal;
        Cell(cell)->value.number = x;
        ForgetRangeTotals();
    }

    double x = 0;
    std::string text;
    const PoolRef cell = failed ? 0 : FindCell(r.row2, r.col1);
    if (cell && CellKind(Cell(cell)->kind) <= KindFormulaNumber && Cell(cell)->text) {
        const std::string code = FormulaCodeOf(Cell(cell)->text);
        const bool wasCode = TextIsCode;
        TextIsCode = true;
        if (SaveEvalState()) {
            x = EvaluateText(code, text);
            CalcError = 0; // errors inside do not reach the caller
        } else {
            failed = true;
        }
        RestoreEvalState();
        TextIsCode = wasCode;
    }
    CalcError = uint8_t(failed);
    if (!text.empty())
        PushText(text);
    else
        PushNumber(x);
}

void XHandler() {
    if (QueryCell) {
        PushTarget = QueryCell;
        PushCellValue();
    } else {
        PushNumber(XValue);
    }
}

// @INTG (text, lower, upper): Romberg integration over @X, refused when the
// formula calls a user function.
void IntgHandler() {
    const double lower = ArgNumber(2, 3), upper = ArgNumber(3, 3);
    std::string text, code;
    if (!CompiledArgument(3, text, code)) {
        SetResult(3, 1);
        return;
    }
    const bool uses = text.find("@x") != std::string::npos || text.find("@X") != std::string::npos;

    const double savedX = XValue;
    const bool savedSeen = UserCallSeen;
    UserCallSeen = false;
    bool failed = false;
    double t[RombergLevels];
    for (int k = 0; k < RombergLevels; ++k) {
        const int n = 16 << k;
        const double h = SafeDiv(upper - lower, n);
        if (CalcError) failed = true;
        double sum = 0, previous = 0;
        for (int j = 0; j <= n && !failed; ++j) {
            XValue = uses ? lower + j * h : 0;
            const double f = EvaluateInner(code, failed);
            if (j > 0) sum += (f + previous) / 2 * h;
            previous = f;
        }
        t[k] = sum;
    }
    if (UserCallSeen) failed = true;
    UserCallSeen = savedSeen || UserCallSeen;
    XValue = savedX;

    for (int level = 1, d = 4; level < RombergLevels; ++level, d *= 4)
        for (int j = 0; j < RombergLevels - level; ++j) t[j] = (d * t[j + 1] - t[j]) / (d - 1);
    CalcError = uint8_t(failed);
    SetResult(3, failed ? 1 : t[0]);
}

// @RECUR (text, start, tolerance): x := formula(@X = x) until two values
// differ by less than the tolerance; the 20th evaluation is a failure.
void RecurHandler() {
    const double start = ArgNumber(2, 3), tolerance = ArgNumber(3, 3);
    std::string text, code;
    if (!CompiledArgument(3, text, code)) {
        SetResult(3, 1);
        return;
    }
    const double savedX = XValue;
    bool failed = false;
    double x = start;
    for (int count = 1;; ++count) {
        XValue = x;
        x = EvaluateInner(code, failed);
        if (count >= RecurEvaluations) failed = true;
        if (failed || std::fabs(x - XValue) < tolerance) break;
    }
    XValue = savedX;
    CalcError = uint8_t(failed);
    SetResult(3, failed ? 1 : x);
}

} // namespace

void InstallEvaluatingFunctions() {
    SetOpHandler(OpRangeFunc, RangeFunctionCall);
    KRV_EVALUATING_FUNCTIONS(KRV_INSTALL_HANDLER)
}

} // namespace krv
