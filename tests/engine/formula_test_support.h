#pragma once
// What the @function tests share: putting values into cells and evaluating a
// formula, either free-standing or in a cell of its own.
#include <string>

#include "engine/store/cell_store.h"
#include "engine/formula/evaluator.h"
#include "engine/formula/formula_code.h"
#include "engine/formula/formula_compiler.h"
#include "engine/formula/recalc.h"

namespace krv {

inline PoolRef PutTestNumber(int row, int col, double x) {
    PoolRef p = GetCell(row, col);
    Cell(p)->kind = KindReal;
    Cell(p)->value.number = x;
    return p;
}

inline PoolRef PutTestLabel(int row, int col, const std::string& withPrefix) {
    PoolRef p = GetCell(row, col);
    Cell(p)->text = NewHeapString(withPrefix);
    Cell(p)->kind = KindLabel;
    return p;
}

// Compiles and evaluates a free-standing formula; false when it does not compile.
inline bool EvaluateTestFormula(const std::string& formula, double& x, std::string& s, bool& error) {
    std::string code = formula;
    CompileFormula(code);
    if (CalcError) return false;
    TextIsCode = true;
    x = EvaluateText(code, s);
    TextIsCode = false;
    error = CalcError != 0;
    CalcError = 0;
    return true;
}

// Stores the formula in Z100 and evaluates it there; 0 when it does not compile.
inline PoolRef EvaluateInTestCell(const std::string& formula) {
    std::string code = formula;
    CompileFormula(code);
    if (CalcError) return 0;
    PoolRef p = GetCell(99, 25);
    EmptyCell(p);
    Cell(p)->text = NewFormulaCode(code);
    Cell(p)->kind = KindFormulaNumber;
    EvaluateCell(p);
    return p;
}

} // namespace krv
