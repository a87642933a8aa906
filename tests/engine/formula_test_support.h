#pragma once
// What the @function tests share: putting values into cells and evaluating a
// formula, either free-standing or in a cell of its own.
#include <string>
#include <vector>

#include "engine/store/cell_store.h"
#include "engine/formula/evaluator.h"
#include "engine/formula/formula_code.h"
#include "engine/formula/formula_compiler.h"
#include "engine/formula/recalc.h"
#include <cmath>

#include <gtest/gtest.h>

#include "engine/sheet/cell_entry.h"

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

// A formula typed into a cell registers its ranges, which creates their
// missing cells as blanks. Typed into column col from row 0 on, each formula
// must give what it gave free-standing before any was typed, and
// free-standing it must still give that afterwards.
inline void ExpectSameWhenEntered(const std::vector<std::string>& formulas, int col) {
    struct Result {
        double x = 0;
        bool error = false;
    };
    std::vector<Result> free(formulas.size());
    std::string s;
    for (size_t i = 0; i < formulas.size(); ++i)
        ASSERT_TRUE(EvaluateTestFormula(formulas[i], free[i].x, s, free[i].error)) << "does not compile: " << formulas[i];
    for (size_t i = 0; i < formulas.size(); ++i) {
        PutCellText(formulas[i], int(i), col);
        ASSERT_EQ(CalcError, 0) << formulas[i];
    }
    for (size_t i = 0; i < formulas.size(); ++i) {
        const std::string& f = formulas[i];
        const PoolRef p = FindCell(int(i), col);
        ASSERT_NE(p, 0u) << f;
        EXPECT_EQ(KindHasError(Cell(p)->kind), free[i].error) << f << " typed into a cell";
        if (!free[i].error) {
            EXPECT_EQ(CellNumber(p), free[i].x) << f << " typed into a cell";
        }
        Result again;
        ASSERT_TRUE(EvaluateTestFormula(f, again.x, s, again.error));
        EXPECT_EQ(again.error, free[i].error) << f << " after the ranges were registered";
        if (!free[i].error) {
            EXPECT_EQ(again.x, free[i].x) << f << " after the ranges were registered";
        }
    }
}

} // namespace krv
