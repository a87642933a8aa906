// Evaluating a large sheet: 100,000 compiled formulas of everyday kinds
// (arithmetic, comparisons, text results, references to other formulas),
// each evaluated once per iteration.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/store/cell_store.h"
#include "engine/files/doc_globals.h"
#include "engine/functions/engine_start.h"
#include "engine/formula/evaluator.h"
#include "engine/formula/formula_code.h"
#include "engine/formula/formula_compiler.h"

namespace {

using namespace krv;

constexpr int FormulaCount = 100000;
constexpr int FirstFormulaCol = 3; // columns A..C hold the data
constexpr int FormulaCols = 14;

// The formula of column col in row r (1-based row text).
std::string FormulaText(int col, const std::string& r) {
    // Columns 3 to 16 run through all twelve cases, and cases 3 and 4 come twice in a row, at
    // columns 3 and 15 and at columns 4 and 16.
    switch (col % 12) {
    case 0: return "+A" + r + "*2+1";
    case 1: return "(A" + r + "+B" + r + ")/2";
    case 2: return "A" + r + "^2-B" + r;
    case 3: return "A" + r + ">B" + r + "#AND#A" + r + "<1000";
    case 4: return "C" + r + "&\"x\"";
    case 5: return "-A" + r + "%";
    case 6: return "A" + r + "/B" + r;
    case 7: return "@NOT(A" + r + "=B" + r + ")";
    case 8: return "(A" + r + "+1)*(B" + r + "-1)/3";
    case 9: return "C" + r + "=\"row\"";
    case 10: return "5!+A" + r;
    // Reached only at column 11 (L). D, E and F hold the formulas of cases 3, 4 and 5 in the same
    // row, so this one reads a comparison, a text result and a number.
    default: return "D" + r + "+E" + r + "-F" + r;
    }
}

void BM_Evaluate100kFormulas(benchmark::State& state) {
    InitPool();
    int doc;
    OpenSheetDoc("BENCH", doc);
    MakeDocCurrent(doc);
    InitWorksheetDefaults();
    FillOpHandlers();

    std::vector<PoolRef> formulas;
    formulas.reserve(FormulaCount);
    // The count of formulas ends the loop, not a row limit. At 14 a row, 7142 rows give 99,988
    // formulas, and row index 7142 takes the last 12.
    for (int row = 0; int(formulas.size()) < FormulaCount; ++row) {
        PoolRef a = GetCell(row, 0), b = GetCell(row, 1), c = GetCell(row, 2);
        Cell(a)->kind = KindReal;
        Cell(a)->value.number = row * 0.5;
        Cell(b)->kind = KindInteger;
        // The values run from 1 to 100, so they fit 16 bits and the division A/B in case 6 never
        // meets a zero.
        Cell(b)->value.integer = int16_t(row % 100 + 1);
        Cell(c)->text = NewHeapString(row % 2 ? "'row" : "'column");
        Cell(c)->kind = KindLabel;
        const std::string r = std::to_string(row + 1);
        for (int col = FirstFormulaCol; col < FirstFormulaCol + FormulaCols && int(formulas.size()) < FormulaCount;
             ++col) {
            std::string code = FormulaText(col, r);
            CompileFormula(code);
            if (CalcError) {
                // The text is built again for the message because code was handed to the compiler
                // and may no longer hold it.
                state.SkipWithError(("does not compile: " + FormulaText(col, r)).c_str());
                return;
            }
            PoolRef f = GetCell(row, col);
            Cell(f)->text = NewFormulaCode(code);
            Cell(f)->kind = KindFormulaNumber;
            formulas.push_back(f);
        }
    }

    for (auto _ : state) {
        // The list runs row by row from left to right, so D, E and F are evaluated before the
        // formula in L that reads them.
        for (PoolRef f : formulas) EvaluateCell(f);
        benchmark::ClobberMemory();
    }
    int errors = 0;
    // Error results are only reported as a counter and do not fail the run. The kinds counted are
    // those left by the last pass.
    for (PoolRef f : formulas) errors += KindHasError(Cell(f)->kind) ? 1 : 0;
    state.counters["formulas"] = double(formulas.size());
    state.counters["errors"] = errors;
    FreeAllSheetDocs();
    ClosePool();
}
BENCHMARK(BM_Evaluate100kFormulas)->Unit(benchmark::kMillisecond);

} // namespace
