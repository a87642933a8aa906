// Compiling what users type: 100,000 formulas with references, ranges,
// operators and @SUM/@IF calls, as entering a large sheet does.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/store/cell_store.h"
#include "engine/files/doc_globals.h"
#include "engine/formula/formula_compiler.h"
#include "engine/store/memory_pool.h"
#include "engine/values/text_routines.h"

namespace krv {
namespace {

constexpr int FormulaCount = 100000;

std::string Num(int n) {
    std::string s;
    IntText(n, s);
    return s;
}

// The kind of formula follows i modulo 6 and the row i modulo 2000, so the texts repeat after 6000
// entries. For i = 7, r is 8 and r2 is 27, which gives @SUM(A8..C27,D8). The ranges reach at most
// row 2019.
std::vector<std::string> FormulaMix() {
    std::vector<std::string> texts;
    texts.reserve(FormulaCount);
    for (int i = 0; i < FormulaCount; ++i) {
        const std::string r = Num(i % 2000 + 1), r2 = Num(i % 2000 + 20);
        switch (i % 6) {
        case 0: texts.push_back("+A" + r + "+B" + r + "*2"); break;
        case 1: texts.push_back("@SUM(A" + r + "..C" + r2 + ",D" + r + ")"); break;
        case 2: texts.push_back("@IF(A" + r + ">0,B" + r + "/A" + r + ",0)"); break;
        case 3: texts.push_back("(A" + r + "-$B$1)*1.5%+C" + r); break;
        case 4: texts.push_back("@SUM(B" + r + "..B" + r2 + ")/@IF(C" + r + "=0,1,C" + r + ")"); break;
        default: texts.push_back("-$A" + r + "^2+\"x\"&D$" + r); break;
        }
    }
    return texts;
}

void BM_CompileFormulaMix(benchmark::State& state) {
    InitPool();
    int doc = 0;
    OpenSheetDoc("BENCH", doc);
    MakeDocCurrent(doc);
    InitWorksheetDefaults();
    const std::vector<std::string> texts = FormulaMix();
    std::string code;
    int failures = 0;
    for (auto _ : state) {
        for (const std::string& t : texts) {
            // CompileFormula works on the string it is given, so each text is copied first and the
            // list stays intact for the next iteration. The copy is part of the measured time.
            code = t;
            CompileFormula(code);
            // CalcError is read after each compile, before the next one can change it. The sum is
            // tested only after the timed loop, and one failure is enough to mark the run as an
            // error.
            failures += CalcError;
        }
        benchmark::DoNotOptimize(code);
    }
    if (failures) state.SkipWithError("a formula of the mix did not compile");
    state.SetItemsProcessed(state.iterations() * FormulaCount);
    FreeAllSheetDocs();
    ClosePool();
}
BENCHMARK(BM_CompileFormulaMix)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace krv
