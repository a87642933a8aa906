// Reads arbitrary bytes as the user-function file, then calls every function
// it defines: nothing may crash, hang or leak.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "engine/formula/formula_compiler.h"
#include "engine/formula/recalc.h"
#include "engine/functions/user_functions.h"
#include "tests/fuzz/fuzz_support.h"

using namespace krv;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/krv_usr_fuzz_XXXXXX";
    // mkdtemp fills in the X's in place, so the pattern must be a writable array; setenv copies
    // the resulting name, which may then go out of scope.
    if (!mkdtemp(pattern)) std::abort();
    setenv("KRV_HOME", pattern, 1);
    fuzz::InitEngineOnce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        // The inner block closes the stream, flushing the bytes to disk before LoadUserFunctions
        // runs.
        std::ofstream f(UserFuncFileName(), std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    fuzz::FreshDocument();
    LoadUserFunctions();
    CalcError = 0;
    for (int i = 1; i <= UserFuncCount; ++i) {
        const TUserFunc& u = UserFuncs[size_t(i)];
        std::string call = "@" + u.name.str() + "(";
        // The arguments are their own positions: a function F of three gives "@F(1,2,3)", one of
        // none "@F()".
        for (int k = 1; k <= u.argCount; ++k) call += (k > 1 ? "," : "") + std::to_string(k);
        call += ")";
        CompileFormula(call);
        if (CalcError) {
            // Cleared so that the next function's check sees only its own compile error.
            CalcError = 0;
            continue;
        }
        std::string text;
        TextIsCode = true;
        EvaluateText(call, text);
        // Reset before the next CompileFormula, since the flag outlives this call.
        TextIsCode = false;
        CalcError = 0;
    }
    return 0;
}
