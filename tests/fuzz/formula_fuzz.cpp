// Compiles arbitrary text as a formula; code that compiles must print to a
// text that compiles to the very same code.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/formula/formula_compiler.h"
#include "engine/formula/formula_printer.h"
#include "tests/fuzz/fuzz_support.h"

using namespace krv;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::InitEngineOnce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte chooses the paging: addresses print with pages or without.
    fuzz::FreshDocument(8192 >> (data[0] % 7));
    std::string code(reinterpret_cast<const char*>(data + 1), std::min<size_t>(size - 1, 240));
    CompileFormula(code);
    if (CalcError) return 0;
    std::string text;
    FormulaText(CodeBytes(code), text);
    if (CalcError || text == FormulaOverflowText) {
        CalcError = 0; // a text longer than an entry may be: nothing to type back
        return 0;
    }
    std::string again = text;
    CompileFormula(again);
    if (CalcError) fuzz::Broken("printed formula does not compile", text, "");
    if (again != code) {
        std::string second;
        FormulaText(CodeBytes(again), second);
        fuzz::Broken("printed formula compiles to other code", text, second);
    }
    return 0;
}
