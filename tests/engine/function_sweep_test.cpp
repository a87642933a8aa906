// Every @function of the catalogue over extreme arguments: each formula must
// come back, with a finite number, a text or ERR; never an infinity or a NaN
// in the cell, never a hang.
#include <gtest/gtest.h>

#include "formula_test_support.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/files/doc_globals.h"
#include "engine/functions/engine_start.h"
#include "engine/formula/function_catalogue.h"
#include "engine/functions/functions_stats.h"
#include "engine/functions/functions_user.h"
#include "engine/store/memory_pool.h"

namespace krv {
namespace {

// Ends the run naming the formula that does not come back: a hang would
// otherwise only end at the test's time limit, naming nothing.
class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds limit) : limit_(limit), thread_([this] { Watch(); }) {}
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    void Starting(const std::string& formula) {
        std::lock_guard<std::mutex> lock(mutex_);
        formula_ = formula;
        ++started_;
    }

private:
    void Watch() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!done_) {
            const long seen = started_;
            if (!wake_.wait_for(lock, limit_, [&] { return done_ || started_ != seen; })) {
                std::fprintf(stderr, "no result after %lld s: %s\n", static_cast<long long>(limit_.count()),
                             formula_.c_str());
                std::_Exit(1);
            }
        }
    }

    const std::chrono::seconds limit_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::string formula_;
    long started_ = 0;
    bool done_ = false;
    std::thread thread_;
};

// Zeros, the ends of the double range and subnormals, huge and negative
// orders and counts, texts where numbers belong, ERR, and ranges: of
// numbers, of blank cells, and one that holds an ERR and a label.
const std::vector<std::string> Extremes = {
    "0",         "-0",         "1",      "-1",     "0.5",       "2",          "1E-300",       "-1E-300",
    "4.9E-324",  "-4.9E-324",  "2.2E-308", "1E300", "-1E300",   "1E308",      "-1E308",       "1E40",
    "1E9",       "-1E9",       "32767",  "-32768", "65536",     "2147483647", "\"abc\"",      "\"\"",
    "\"@X^2\"",  "@ERR",       "A1..C3", "E1..F4", "H1..H3",    "H1",         "Z50",
};

// Fewer values where three or four arguments take them all at once.
const std::vector<std::string> Core = {"0", "-1", "1E-300", "1E300", "4.9E-324", "32767", "\"abc\"", "A1..C3"};

// What the other arguments hold while one runs through the extremes.
const std::vector<std::string> Ordinary = {"1", "0.5", "A1..C3", "\"@X\""};

class FunctionSweep : public ::testing::Test {
protected:
    void SetUp() override {
        InitPool();
        InitEngine();
        OpenSheetDoc("T", doc);
        MakeDocCurrent(doc);
        InitWorksheetDefaults();
        double x = 1;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c, x *= -2.5) PutTestNumber(r, c, x);
        PutCellText("@ERR", 0, 7);
        PutTestLabel(1, 7, "'abc");
        PutTestNumber(2, 7, 1e300);
        CalcError = 0;
    }
    void TearDown() override {
        XValue = 0;
        QueryCell = 0;
        TextIsCode = false;
        CalcError = 0;
        FreeAllSheetDocs();
        ClosePool();
    }

    // Evaluates @name(args) in a cell; false when it does not compile.
    bool Check(const std::string& name, const std::vector<std::string>& args) {
        std::string f = "@" + name;
        for (size_t i = 0; i < args.size(); ++i) f += (i ? "," : "(") + args[i];
        if (!args.empty()) f += ")";
        watchdog.Starting(f);
        const PoolRef p = EvaluateInTestCell(f);
        CalcError = 0;
        if (!p) return false;
        const TCellRec* c = Cell(p);
        const bool ok = KindHasError(c->kind) || CellKind(c->kind) == KindFormulaText ||
                        (CellKind(c->kind) == KindFormulaNumber && std::isfinite(c->value.number));
        EXPECT_TRUE(ok) << f << " left kind " << int(c->kind) << ", value " << c->value.number;
        return true;
    }

    // Every combination of the argument lists, one list per argument.
    int Combine(const std::string& name, const std::vector<const std::vector<std::string>*>& lists) {
        std::vector<std::string> args(lists.size());
        int compiled = 0;
        std::function<void(size_t)> fill = [&](size_t k) {
            if (k == lists.size()) {
                compiled += Check(name, args) ? 1 : 0;
                return;
            }
            for (const std::string& a : *lists[k]) {
                args[k] = a;
                fill(k + 1);
            }
        };
        fill(0);
        return compiled;
    }

    // One or two arguments take every extreme together; three or four take
    // the core values together and, one at a time, every extreme among
    // ordinary values.
    int Sweep(const std::string& name, int n) {
        if (n <= 2) return Combine(name, std::vector<const std::vector<std::string>*>(size_t(n), &Extremes));
        int compiled = Combine(name, std::vector<const std::vector<std::string>*>(size_t(n), &Core));
        for (const std::string& base : Ordinary) {
            const std::vector<std::string> one = {base};
            for (int k = 0; k < n; ++k) {
                std::vector<const std::vector<std::string>*> lists(size_t(n), &one);
                lists[size_t(k)] = &Extremes;
                compiled += Combine(name, lists);
            }
        }
        return compiled;
    }

    int doc = 0;
    Watchdog watchdog{std::chrono::seconds(20)};
};

TEST_F(FunctionSweep, EveryFunctionComesBackWithAFiniteNumberATextOrErr) {
    int functions = 0;
    for (int op = 27; op <= FuncNameCount; ++op) {
        const std::string name = FuncName(op);
        if (name.empty()) continue;
        const int cls = OpClass[size_t(op)];
        ++functions;
        int compiled = 0;
        if (cls == ClassFuncList) {
            for (int n = 1; n <= 3; ++n) compiled += Sweep(name, n);
        } else {
            ASSERT_GE(cls, ClassFunc0) << name;
            ASSERT_LE(cls, ClassFunc4) << name;
            compiled = Sweep(name, cls - ClassFunc0);
        }
        EXPECT_GT(compiled, 0) << "no formula of @" << name << " compiled";
    }
    EXPECT_EQ(functions, FuncNameCount - 26 - 6); // all but the six unnamed opcodes
}

} // namespace
} // namespace krv
