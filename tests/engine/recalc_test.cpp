#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfenv>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/values/addresses.h"
#include "engine/store/cell_store.h"
#include "engine/files/doc_globals.h"
#include "engine/host/engine_host.h"
#include "engine/functions/engine_start.h"
#include "engine/formula/evaluator.h"
#include "engine/formula/formula_code.h"
#include "engine/formula/formula_compiler.h"
#include "engine/formula/recalc.h"
#include "engine/store/range_names.h"
#include "engine/sheet/cell_entry.h"

namespace krv {
namespace {

struct ErrorRecorder : EngineHost {
    std::vector<std::string> boxes;
    void ErrorBox(const std::string& text) override { boxes.push_back(text); }
};

// A formula's kind and the bits of its value, to compare results to the bit.
struct Result {
    uint8_t kind;
    uint64_t bits;
};
std::vector<Result> ReadResults(const std::vector<PoolRef>& formulas) {
    std::vector<Result> r;
    for (PoolRef f : formulas) r.push_back({Cell(f)->kind, std::bit_cast<uint64_t>(double(Cell(f)->value.number))});
    return r;
}
// Results no evaluation gives, so that one left unevaluated shows.
void SpoilResults(const std::vector<PoolRef>& formulas) {
    for (PoolRef f : formulas) {
        Cell(f)->kind = KindFormulaNumber;
        Cell(f)->value.number = 12345;
    }
}

class RecalcTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitPool();
        InitEngine();
        OpenSheetDoc("T", doc);
        MakeDocCurrent(doc);
        InitWorksheetDefaults();
        SetEngineHost(&host);
    }
    void TearDown() override {
        SetEngineHost(nullptr);
        FreeAllSheetDocs();
        ClosePool();
    }
    // Stores a compiled formula the way cell entry does, without recalculating.
    PoolRef Formula(int row, int col, const std::string& text) {
        std::string code = text;
        CompileFormula(code);
        EXPECT_EQ(CalcError, 0) << text;
        PoolRef p = GetCell(row, col);
        EmptyCell(p);
        Cell(p)->text = NewFormulaCode(code);
        Cell(p)->kind = KindFormulaNumber;
        RegisterFormulaRefs(p, true);
        return p;
    }
    PoolRef Number(int row, int col, double x) {
        PoolRef p = GetCell(row, col);
        EmptyCell(p);
        Cell(p)->kind = KindReal;
        Cell(p)->value.number = x;
        return p;
    }
    static double Value(PoolRef p) { return double(Cell(p)->value.number); }
    // A fresh document in a pool of four blocks.
    void SmallPool() {
        FreeAllSheetDocs();
        InitPool(4 * PoolBlockSize);
        OpenSheetDoc("T", doc);
        MakeDocCurrent(doc);
        InitWorksheetDefaults();
    }
    int doc = 0;
    ErrorRecorder host;
};

TEST_F(RecalcTest, DependentsComeAfterWhatTheyRead) {
    PoolRef a1 = Number(0, 0, 1);
    PoolRef c1 = Formula(0, 2, "+B1+A1");
    PoolRef b1 = Formula(0, 1, "+A1*2");
    Number(0, 0, 5);
    RecalcFromCell(a1);
    EXPECT_EQ(Value(b1), 10);
    EXPECT_EQ(Value(c1), 15);
    EXPECT_EQ(RecalcListCount(), 2);
    // Marks are gone after the walk.
    EXPECT_EQ(Cell(a1)->kind, KindReal);
    EXPECT_EQ(Cell(b1)->kind, KindFormulaNumber);
}

TEST_F(RecalcTest, CycleEvaluatesEachCellOnceWithoutAMessage) {
    PoolRef a1 = Formula(0, 0, "+B1+1");
    PoolRef b1 = Formula(0, 1, "+A1+1");
    RecalcFromCell(a1);
    EXPECT_EQ(RecalcListCount(), 2);
    EXPECT_TRUE(host.boxes.empty());
    EXPECT_EQ(Value(b1), 1); // A1 was still 0 when B1 ran
    EXPECT_EQ(Value(a1), 2);
}

TEST_F(RecalcTest, ErrorsDoNotStopTheRecalculation) {
    PoolRef a1 = Number(0, 0, 0);
    PoolRef b1 = Formula(0, 1, "1/A1");
    PoolRef c1 = Formula(0, 2, "+A1+7");
    PoolRef d1 = Formula(0, 3, "+B1*2");
    RecalcFromCell(a1);
    EXPECT_TRUE(KindHasError(Cell(b1)->kind));
    EXPECT_EQ(Value(b1), -1.0);
    EXPECT_TRUE(KindHasError(Cell(d1)->kind));
    EXPECT_FALSE(KindHasError(Cell(c1)->kind));
    EXPECT_EQ(Value(c1), 7);
    EXPECT_EQ(CalcError, 0);
}

// A flag raised outside the recalculation is set aside for the whole run:
// each formula still finds its own faults, and the flag is there afterwards.
TEST_F(RecalcTest, FlagsRaisedBeforeARecalculationAreNotItsFaultsAndStay) {
    constexpr int Faults = FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID;
    for (const int stray : {FE_OVERFLOW, FE_INVALID}) {
        PoolRef a1 = Number(0, 0, 1E300);
        PoolRef b1 = Formula(0, 1, "+A1*A1");
        PoolRef c1 = Formula(0, 2, "+A1/1E300+1");
        PoolRef d1 = Formula(0, 3, "+C1*3");
        std::feclearexcept(Faults);
        std::feraiseexcept(stray);
        RecalcFromCell(a1);
        EXPECT_TRUE(KindHasError(Cell(b1)->kind)) << stray;
        EXPECT_FALSE(KindHasError(Cell(c1)->kind)) << stray;
        EXPECT_EQ(Value(c1), 2) << stray;
        EXPECT_EQ(Value(d1), 6) << stray;
        EXPECT_EQ(std::fetestexcept(Faults), stray);
        RecalcWorksheet();
        EXPECT_TRUE(KindHasError(Cell(b1)->kind)) << stray;
        EXPECT_EQ(Value(d1), 6) << stray;
        EXPECT_EQ(std::fetestexcept(Faults), stray);
    }
    std::feclearexcept(Faults);
}

// A recalculation reads the fault flags only after each formula's last
// step. Random formulas that fault, hide a fault (a finite result made from
// an infinity), or run nested evaluations with faults of their own must give
// what each gives evaluated alone with the flags clear, to the last bit, in
// a whole recalculation and after one change alike; and the flags raised
// before by the caller are there afterwards, and no others.
TEST_F(RecalcTest, FaultFlagsAreFoundPerFormulaAndTheCallersStay) {
    constexpr int Faults = FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID;
    const char* const parts[] = {
        "2",
        "A1",                           // 1E300
        "A1*A1",                        // overflow
        "1E300*1E300",
        "(1E300*1E300>1)",              // a comparison would make it 1
        "(A1*A1)*0",                    // infinity times 0 is invalid
        "@AVG(A51..B51)",               // hidden in one step: the sum overflows, the mean is ERR
        "@ISERR(@AVG(A51..B51))",       // and a test of it 1: only the flags tell
        "@ISERR(@STD(A51..B51))",
        "@ISERR(1E300/1E-300)",         // checked: the division clears its own
        "@EXP(1000)-@EXP(1000)",
        "A3*2",                         // an infinity read, not made
        "A3-A3",                        // infinity less infinity
        "1/A4",                         // a zero divisor: an error, no fault
        "@SUM(A1..A2)",
        "@AVG(A2..A4)",
        "@RECUR(\"@X/2\",1,1E-3)",
        "@RECUR(\"(1E300*1E300>1)+@X/2\",1,0.1)", // a hidden fault inside
        "@RECUR(\"@X*1E300\",1E10,1)",            // a fault inside
        "@INTG(\"@X*2\",0,1)",
        "@INTG(\"(1E300*@X*1E300>1)*@X\",0,1)",
        "@ISERR(@RECUR(\"1E300*1E300+@X\",1,1))",
        "@ISERR(@RECUR(\"@X/2\",1,1E-3))", // only the outer formula's flags could fail it
        "@ISERR(@INTG(\"@X\",0,1))",
        "@ISERR(@RECUR(\"@ISERR(@AVG(A51..B51))+@X\",1,1))",
    };
    const char* const ops[] = {"+", "-", "*", "/", ">", "#AND#"};
    Number(0, 0, 1E300);
    Number(1, 0, 2);
    Number(2, 0, HUGE_VAL);
    PoolRef a4 = Number(3, 0, 0);
    std::mt19937 rng(20261216);
    auto pick = [&](auto& table) { return table[rng() % std::size(table)]; };
    // A row whose sum overflows; taller ranges are the kept totals' own test
    // (KeptRangeTotalsGiveWhatEachFormulaGivesAlone).
    Number(50, 0, 1E308);
    Number(50, 1, 1E308);
    // A hidden fault before a nested evaluation whose failure would be hidden
    // too: only the outer formula's own flags make it ERR.
    std::vector<PoolRef> formulas = {
        Formula(0, 7, "@ISERR(@AVG(A51..B51))+@ISERR(@RECUR(\"@X/2\",1,1E-3))"),
        Formula(1, 7, "@ISERR(@STD(A51..B51))+@ISERR(@INTG(\"@X\",0,1))"),
        Formula(2, 7, "@ISERR(@AVG(A51..B51))"),
    };
    constexpr size_t HiddenFirst = 3;
    for (int i = 0; i < 240; ++i) {
        std::string text = "+(" + std::string(pick(parts)) + ")";
        for (int k = int(rng() % 3); k > 0; --k) text += std::string(pick(ops)) + "(" + pick(parts) + ")";
        formulas.push_back(Formula(i % 40, 1 + i / 40, text));
    }
    auto read = [&] { return ReadResults(formulas); };
    auto spoil = [&] { SpoilResults(formulas); };
    auto expectSame = [&](const std::vector<Result>& want, const char* what, int stray) {
        const std::vector<Result> got = read();
        for (size_t i = 0; i < formulas.size(); ++i) {
            EXPECT_EQ(got[i].kind, want[i].kind) << what << ", stray " << stray << ", formula " << i;
            EXPECT_EQ(got[i].bits, want[i].bits) << what << ", stray " << stray << ", formula " << i;
        }
    };
    // The model: each formula alone, the flags clear before it.
    std::feclearexcept(Faults);
    for (PoolRef f : formulas) {
        EvaluateCell(f);
        ASSERT_EQ(std::fetestexcept(Faults), 0);
    }
    const std::vector<Result> want = read();
    for (size_t i = 0; i < HiddenFirst; ++i) {
        EXPECT_TRUE(KindHasError(want[i].kind)) << i;
        EXPECT_EQ(want[i].bits, std::bit_cast<uint64_t>(-1.0)) << i;
    }
    int errors = 0;
    for (const Result& r : want) errors += KindHasError(r.kind) ? 1 : 0;
    ASSERT_GT(errors, 40);
    ASSERT_LT(errors, 200);

    for (const int stray : {0, FE_OVERFLOW, FE_INVALID, FE_DIVBYZERO | FE_OVERFLOW, Faults}) {
        spoil();
        std::feclearexcept(Faults);
        std::feraiseexcept(stray);
        for (PoolRef f : formulas) EvaluateCell(f);
        EXPECT_EQ(std::fetestexcept(Faults), stray);
        expectSame(want, "alone", stray);

        spoil();
        RecalcWorksheet();
        EXPECT_EQ(std::fetestexcept(Faults), stray);
        EXPECT_EQ(CalcError, 0);
        expectSame(want, "whole recalculation", stray);

        spoil();
        RecalcFromCell(a4);
        EXPECT_EQ(std::fetestexcept(Faults), stray);
        // Only the formulas that read A4 were evaluated again.
        const std::vector<Result> got = read();
        for (size_t i = 0; i < formulas.size(); ++i)
            if (got[i].bits != std::bit_cast<uint64_t>(12345.0)) {
                EXPECT_EQ(got[i].kind, want[i].kind) << "after one change, stray " << stray << ", formula " << i;
                EXPECT_EQ(got[i].bits, want[i].bits) << "after one change, stray " << stray << ", formula " << i;
            }
    }
    std::feclearexcept(Faults);
}

TEST_F(RecalcTest, RecalcWorksheetEvaluatesEveryFormula) {
    Number(0, 0, 2);
    PoolRef f1 = Formula(3, 3, "+A1^3");
    PoolRef f2 = Formula(9, 1, "+A1+D4");
    RecalcWorksheet();
    EXPECT_EQ(Value(f1), 8);
    EXPECT_EQ(Value(f2), 10);
}

// Where formulas read each other in circles, the values a whole
// recalculation leaves depend on the order of its walk. A model of the walk
// over dependents lists (every cell a formula reads by a reference or a
// range lists that formula, the one entered last first) gives the values to
// expect, on random sheets with short and long ranges, flat and tall, and
// formulas entered again to change their order.
TEST_F(RecalcTest, AWholeRecalculationWalksInTheOrderOfTheDependentsLists) {
    constexpr int Rows = 30, Cols = 6;
    struct Box {
        int r1, c1, r2, c2;
    };
    struct MFormula {
        std::vector<std::pair<int, int>> refs;
        std::vector<Box> ranges;
        int order = 0;
    };
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::mt19937 rng(seed);
        auto pick = [&](int n) { return int(rng() % unsigned(n)); };
        // Every third sheet lies further down, away from the first row.
        const int top = seed % 3 ? 0 : 100 + pick(50);
        auto name = [top](int r, int c) { return std::string(1, char('A' + c)) + std::to_string(top + r + 1); };
        auto at = [top](int r, int c) { return FindCell(top + r, c); };
        std::map<std::pair<int, int>, MFormula> formulas;
        std::map<std::pair<int, int>, double> value;
        int entered = 0;
        auto enter = [&](int r, int c) {
            MFormula f;
            // The largest value it reads, plus one: values stay small and exact.
            std::string args;
            for (int k = pick(3); k-- > 0;) {
                f.refs.push_back({pick(Rows), pick(Cols)});
                args += "," + name(f.refs.back().first, f.refs.back().second);
            }
            for (int k = pick(3); k-- > 0;) {
                // Tall, wide or square; on every other sheet a third of them
                // longer than a few cells.
                const bool big = seed % 2 && pick(3) == 0;
                const int h = 1 + pick(big ? 20 : 4), w = 1 + pick(big ? Cols : 2);
                const int r1 = pick(Rows - h + 1), c1 = pick(Cols - w + 1);
                f.ranges.push_back({r1, c1, r1 + h - 1, c1 + w - 1});
                args += "," + name(r1, c1) + ".." + name(r1 + h - 1, c1 + w - 1);
            }
            f.order = ++entered;
            Formula(top + r, c, args.empty() ? "+1" : "@MAX(" + args.substr(1) + ")+1");
            formulas[{r, c}] = f;
            value[{r, c}] = 0;
        };
        for (int r = 0; r < Rows; ++r)
            for (int c = 0; c < Cols; ++c) {
                if (pick(2)) {
                    enter(r, c);
                } else {
                    value[{r, c}] = 1 + pick(9);
                    Number(top + r, c, value[{r, c}]);
                }
            }
        auto holds = [](const Box& b, int r, int c) { return r >= b.r1 && r <= b.r2 && c >= b.c1 && c <= b.c2; };
        auto readers = [&](int r, int c) {
            std::vector<std::pair<int, std::pair<int, int>>> out; // (order, formula cell)
            for (const auto& [at, f] : formulas) {
                bool reads = std::find(f.refs.begin(), f.refs.end(), std::pair{r, c}) != f.refs.end();
                for (const Box& b : f.ranges) reads = reads || holds(b, r, c);
                if (reads) out.push_back({f.order, at});
            }
            std::sort(out.rbegin(), out.rend());
            return out;
        };
        for (int round = 0; round < 4; ++round) {
            // The walk: from every cell row by row, depth first, post-order.
            std::set<std::pair<int, int>> enteredCells, finished;
            std::vector<std::pair<int, int>> list;
            auto finish = [&](std::pair<int, int> at) {
                if (finished.insert(at).second && formulas.count(at)) list.push_back(at);
            };
            for (const auto& [start, _] : value) {
                if (enteredCells.count(start)) continue;
                std::vector<std::pair<std::pair<int, int>, size_t>> stack{{start, 0}};
                std::vector<std::vector<std::pair<int, std::pair<int, int>>>> reads{readers(start.first, start.second)};
                enteredCells.insert(start);
                while (!stack.empty()) {
                    auto& [cell, next] = stack.back();
                    if (next < reads.back().size()) {
                        const std::pair<int, int> f = reads.back()[next++].second;
                        if (enteredCells.count(f)) {
                            finish(f);
                            continue;
                        }
                        enteredCells.insert(f);
                        stack.push_back({f, 0});
                        reads.push_back(readers(f.first, f.second));
                        continue;
                    }
                    finish(cell);
                    stack.pop_back();
                    reads.pop_back();
                }
            }
            for (auto it = list.rbegin(); it != list.rend(); ++it) {
                const MFormula& f = formulas[*it];
                double x = 0;
                for (const auto& ref : f.refs) x = std::max(x, value[ref]);
                for (const Box& b : f.ranges)
                    for (int r = b.r1; r <= b.r2; ++r)
                        for (int c = b.c1; c <= b.c2; ++c) x = std::max(x, value[{r, c}]);
                value[*it] = x + 1;
            }
            RecalcWorksheet();
            int wrong = 0;
            for (const auto& [cell, f] : formulas) wrong += Value(at(cell.first, cell.second)) != value[cell];
            ASSERT_EQ(wrong, 0) << "seed " << seed << " round " << round;
            // Some formulas entered again (their order changes) and numbers changed.
            for (int k = 0; k < 8; ++k) {
                const int r = pick(Rows), c = pick(Cols);
                if (formulas.count({r, c})) {
                    const double kept = value[{r, c}];
                    enter(r, c);
                    value[{r, c}] = kept;
                    Cell(at(r, c))->value.number = kept;
                } else {
                    value[{r, c}] = 1 + pick(9);
                    Cell(at(r, c))->value.number = value[{r, c}];
                }
            }
        }
        FreeAllCells();
    }
}

// A fan wider than the list's first size is listed whole.
TEST_F(RecalcTest, WideFanIsRecalculatedWhole) {
    PoolRef root = Number(0, 0, 1);
    const int n = RecalcListSize + 10;
    for (int i = 0; i < n; ++i) Formula(1 + i / 4, i % 4, "+A1*2");
    Number(0, 0, 3);
    RecalcFromCell(root);
    EXPECT_EQ(RecalcListCount(), n);
    EXPECT_TRUE(host.boxes.empty());
    EXPECT_EQ(Value(FindCell(1, 0)), 6);
    EXPECT_EQ(Value(FindCell(1 + (n - 1) / 4, (n - 1) % 4)), 6);
}

// A chain deeper than the walk stack is reported once, and the marks the cut
// walk left are cleared so later recalculations still reach those cells.
TEST_F(RecalcTest, DeepChainReportsOnceAndLeavesNoMarks) {
    PoolRef root = Number(0, 0, 1);
    const int n = WalkStackSize + 10;
    for (int i = 1; i <= n; ++i) {
        const int prev = i - 1;
        std::string ref = std::string(1, char('A' + prev % 4)) + std::to_string(prev / 4 + 1);
        Formula(i / 4, i % 4, "+" + ref + "+1");
    }
    CurRange = TRangeRec{0, 0, 0, 0};
    RecalcAll();
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0], "Error:Calc Stack Exceeded");
    for (int r = 0; r <= LastRow; ++r)
        for (PoolRef p = RowHead(r); p; p = Cell(p)->next) ASSERT_EQ(Cell(p)->kind & 0x60, 0) << r;
    // A walk from the middle of the chain fits and reaches the end.
    const int mid = n - 100;
    RecalcFromCell(FindCell(mid / 4, mid % 4));
    EXPECT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(Value(FindCell(n / 4, n % 4)), double(n - mid) + Value(FindCell(mid / 4, mid % 4)));
    (void)root;
}

// A chain of 20,000 cells, deeper than the walk goes: an edit of its head
// says so once and leaves every cell within the walk's depth right; a whole
// recalculation takes the chain to its end and says nothing.
TEST_F(RecalcTest, ChainDeeperThanTheWalkRecalculatesTheCellsItReached) {
    constexpr int cells = 20000;
    auto at = [](int i) { return FindCell(i / 4, i % 4); };
    Number(0, 0, 1);
    for (int i = 1; i < cells; ++i) {
        const int prev = i - 1;
        Formula(i / 4, i % 4, "+" + std::string(1, char('A' + prev % 4)) + std::to_string(prev / 4 + 1) + "+1");
    }
    struct Case {
        const char* how;
        void (*recalc)(double head);
        std::vector<std::string> boxes;
        int right; // the cells from the head on that must be right
    };
    const Case cases[] = {
        {"edit of the head", [](double head) { PutCellText(std::to_string(int(head)), 0, 0); },
         {"Error:Calc Stack Exceeded"}, WalkStackSize},
        {"whole recalculation",
         [](double head) {
             StoreCellNumber(FindCell(0, 0), head);
             RecalcWorksheet();
         },
         {}, cells - 1},
    };
    double head = 1;
    for (const Case& c : cases) {
        head += 10;
        host.boxes.clear();
        c.recalc(head);
        EXPECT_EQ(host.boxes, c.boxes) << c.how;
        int wrong = 0;
        for (int i = 1; i <= c.right; ++i) wrong += CellNumber(at(i)) != head + i;
        EXPECT_EQ(wrong, 0) << c.how;
        for (int r = 0; r <= LastRow; ++r)
            for (PoolRef p = RowHead(r); p; p = Cell(p)->next) ASSERT_EQ(Cell(p)->kind & 0x60, 0) << c.how << r;
    }
}

// In manual mode one F9 takes a chain of any length to its end, each
// formula after the one it reads, without a message.
TEST_F(RecalcTest, OneWholeRecalculationTakesALongChainToItsEnd) {
    for (const int cells : {40000, 65536}) {
        auto at = [](int i) { return FindCell(i / 8, i % 8); };
        Number(0, 0, 1);
        for (int i = 1; i < cells; ++i) {
            const int prev = i - 1;
            Formula(i / 8, i % 8, "+" + std::string(1, char('A' + prev % 8)) + std::to_string(prev / 8 + 1) + "+1");
        }
        ActiveSettings.manualRecalc = 1;
        PutCellText("7", 0, 0);
        host.boxes.clear();
        RecalcWorksheet();
        EXPECT_TRUE(host.boxes.empty()) << cells;
        int wrong = 0;
        for (int i = 1; i < cells; ++i) wrong += CellNumber(at(i)) != 7 + i;
        EXPECT_EQ(wrong, 0) << cells;
        FreeAllCells();
    }
}

// The pool could not register some formulas: typing in A1 recalculates the
// whole sheet, and each formula, registered or not, comes after every
// formula it reads, by a reference or by a range.
TEST_F(RecalcTest, FormulasThePoolCouldNotRegisterComeAfterWhatTheyRead) {
    SmallPool();
    Number(0, 0, 1);
    struct Case {
        const char* formula;
        double value; // after 10 in A1
    };
    // $C$1..$C$8192: more cells than the pool can make, so the formulas that
    // read them stand in no list.
    const Case cases[] = {
        {"+A1+1", 11},
        {"@SUM($C$1..$C$8192)+B1", 11},
        {"+B2+1", 12},
        {"@SUM($C$1..$C$8192)+@SUM($B$1..$B$3)", 34},
        {"+B4*2", 68},
    };
    for (int i = 0; i < int(std::size(cases)); ++i) Formula(i, 1, cases[i].formula);
    ASSERT_TRUE(DependentsIncomplete());
    ASSERT_EQ(FindCell(4000, 2), 0u);
    PutCellText("10", 0, 0);
    for (int i = 0; i < int(std::size(cases)); ++i) EXPECT_EQ(Value(FindCell(i, 1)), cases[i].value) << cases[i].formula;
    EXPECT_EQ(host.boxes, std::vector<std::string>{"Error:Out of Memory/Every change recalculates the whole sheet"});
}

// Formulas the pool could not register stay in their cells: from then on
// every change recalculates the whole sheet, which says so once.
TEST_F(RecalcTest, FormulasThePoolCouldNotRegisterAreRecalculatedWithTheWholeSheet) {
    SmallPool();
    Number(0, 0, 1);
    const PoolRef b1 = Formula(0, 1, "+A1*2");
    // 2,000 cells to make: more than the pool holds.
    const PoolRef c1 = Formula(0, 2, "@SUM(D1..D2000)+A1");
    ASSERT_EQ(FindCell(999, 3), 0u);
    ASSERT_TRUE(DependentsIncomplete());
    PutCellText("9", 0, 0);
    EXPECT_EQ(Value(b1), 18);
    EXPECT_EQ(Value(c1), 9);
    EXPECT_EQ(host.boxes, std::vector<std::string>{"Error:Out of Memory/Every change recalculates the whole sheet"});
    // A recalculation of a range where the lists do not reach goes whole too.
    StoreCellNumber(FindCell(0, 0), 4);
    CurRange = TRangeRec{0, 0, 0, 0};
    RecalcAll();
    EXPECT_EQ(Value(c1), 4);
    EXPECT_EQ(host.boxes.size(), 1u);
}

// The totals of a column as the recalculation must give them: every number
// of rows 1..n, row by row and left to right, added in that order.
struct TColumnTotals {
    double sum = 0, min = 0, max = 0, var = 0;
    int count = 0;
};
TColumnTotals ExpectedTotals(int rows, int columns) {
    std::vector<double> xs;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            if (IsValueCell(FindCell(r, c))) xs.push_back(CellNumber(FindCell(r, c)));
    TColumnTotals t;
    for (const double x : xs) {
        if (t.count++ == 0) t.min = t.max = x;
        t.sum += x;
        t.min = std::min(t.min, x);
        t.max = std::max(t.max, x);
    }
    const double mean = t.count ? t.sum / t.count : 0;
    double sq = 0;
    for (const double x : xs) sq += (x - mean) * (x - mean);
    t.var = t.count ? sq / t.count : 0;
    return t;
}

// A column of running totals is exact to the last bit, recalculated whole,
// from its top or from its longest total up, over numbers that do not add up exactly, labels and
// blanks between them, and over two columns.
TEST_F(RecalcTest, RunningTotalsAddTheirRowsInOrderToTheLastBit) {
    struct Case {
        const char* function;
        int columns;
        double TColumnTotals::*field; // nullptr: the mean; &var with std: its root
        bool root;
    };
    const Case cases[] = {
        {"SUM", 1, &TColumnTotals::sum, false}, {"AVG", 1, nullptr, false},
        {"MIN", 1, &TColumnTotals::min, false}, {"MAX", 1, &TColumnTotals::max, false},
        {"VAR", 1, &TColumnTotals::var, false}, {"SUM", 2, &TColumnTotals::sum, false},
        {"STD", 2, &TColumnTotals::var, true},
    };
    constexpr int rows = 300;
    for (const Case& c : cases) {
        for (int r = 0; r < rows; ++r) {
            for (int col = 0; col < c.columns; ++col) {
                if (r % 17 == 5) continue; // no cell
                PoolRef p = Number(r, col, 0.1 * r + 1e-3 * ((r * 7919 + col) % 13) - 7.3);
                if (r % 23 == 7) { // a label
                    Cell(p)->kind = KindLabel;
                    Cell(p)->text = NewHeapString("'x");
                }
            }
            Formula(r, 3, std::string("@") + c.function + "($A$1.." + std::string(1, char('A' + c.columns - 1)) +
                              std::to_string(r + 1) + ")");
        }
        for (int pass = 0; pass < 3; ++pass) {
            if (pass == 0) {
                RecalcWorksheet();
            } else if (pass == 1) {
                Number(0, 0, 1e17);
                RecalcFromCell(FindCell(0, 0));
            } else {
                // The column alone, as a copy recalculates its target: the
                // longest total comes first, the shorter ones after it.
                Number(0, 0, -2.5e16);
                CurRange = TRangeRec{3, 0, 3, int16_t(rows - 1)};
                RecalcAll();
            }
            for (int r = 0; r < rows; ++r) {
                const TColumnTotals t = ExpectedTotals(r + 1, c.columns);
                const double want = !c.field ? t.sum / t.count : c.root ? std::sqrt(t.*c.field) : t.*c.field;
                ASSERT_EQ(Value(FindCell(r, 3)), want) << c.function << " row " << r + 1 << " pass " << pass;
            }
        }
        EmptyCell(FindCell(0, 0));
        for (int r = 0; r < rows; ++r) EmptyCell(FindCell(r, 3));
    }
}

// Formulas inside the column change during the same recalculation: the
// totals below them take their new values.
TEST_F(RecalcTest, RunningTotalsTakeTheFormulasOfTheirColumnAsTheyChange) {
    constexpr int rows = 60;
    for (int r = 0; r < rows; ++r) {
        if (r % 10 == 4)
            Formula(r, 0, "+$A$1*" + std::to_string(r));
        else
            Number(r, 0, r + 0.5);
        Formula(r, 1, "@SUM($A$1..A" + std::to_string(r + 1) + ")");
    }
    RecalcWorksheet();
    Number(0, 0, 3.25);
    RecalcFromCell(FindCell(0, 0));
    for (int r = 0; r < rows; ++r) ASSERT_EQ(Value(FindCell(r, 1)), ExpectedTotals(r + 1, 1).sum) << r + 1;
}

// A range-defined function fills its cells while the recalculation runs:
// a total evaluated after it sees what it wrote.
TEST_F(RecalcTest, RunningTotalsSeeTheCellsARangeFunctionFills) {
    for (int r = 0; r < 6; ++r) Number(r, 0, r + 1);
    InsertRangeName("FILL", TRangeRec{0, 2, 0, 2}, 1, RangeNameCount); // A3
    PoolRef first = Formula(0, 1, "@SUM($A$1..A5)");
    Formula(0, 2, "@FILL(B1)");
    PoolRef second = Formula(1, 1, "@SUM($A$1..A6)+C1");
    Number(0, 0, 2);
    RecalcFromCell(FindCell(0, 0));
    EXPECT_EQ(Value(first), 2 + 2 + 3 + 4 + 5);
    EXPECT_EQ(CellNumber(FindCell(2, 0)), 16);
    EXPECT_EQ(Value(second), 2 + 2 + 16 + 4 + 5 + 6);
}

// Where the formulas' ranges could not be registered, their cells need not
// exist: a range-defined function that makes one while the recalculation
// runs makes the windows evaluated after it see it.
TEST_F(RecalcTest, WindowsSeeTheCellARangeFunctionMakesDuringTheRecalculation) {
    SmallPool();
    for (int r = 0; r < 10; ++r)
        if (r != 1) Number(r, 3, r + 1); // D1..D10 but D2
    // The arguments go into its top row, B2..D2; compiling makes its corners only.
    InsertRangeName("FILL", TRangeRec{1, 1, 3, 2}, 1, RangeNameCount); // B2..D3
    // 2,000 rows: more cells than the pool holds, so none is made for them.
    const PoolRef before = Formula(0, 1, "@SUM(D1..D2000)");
    Formula(0, 2, "@FILL(0,0,B1)+@SUM(Z1..Z2000)");
    const PoolRef after = Formula(0, 4, "@SUM(D1..D2000)+C1");
    ASSERT_TRUE(DependentsIncomplete());
    ASSERT_EQ(FindCell(1, 3), 0u);
    RecalcWorksheet();
    EXPECT_EQ(Value(before), 55 - 2);
    EXPECT_EQ(CellNumber(FindCell(1, 3)), 53);
    EXPECT_EQ(Value(after), 55 - 2 + 53);
}

// Windows over columns of numbers, labels and missing cells, and over the
// formulas of the rows above them (chains of windows), tall and short, of
// one column or a few, some starting at the top of their column, give in a
// recalculation what each gives evaluated alone, row by row from the top,
// to the last bit: recalculated whole, and after one number changes. Rows
// hold many cells before the windows' columns, as wide sheets do.
TEST_F(RecalcTest, ColumnWindowsGiveWhatEachFormulaGivesAlone) {
    constexpr int Rows = 90, DataCols = 12, FormulaCols = 4;
    const char* const functions[] = {"SUM", "AVG", "MIN", "MAX", "COUNT", "STD", "VARU"};
    std::mt19937 rng(20261218);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    auto at = [](int col, int row, const char* mark = "") {
        return mark + std::string(1, char('A' + col)) + mark + std::to_string(row + 1);
    };
    auto number = [&] { return (pick(20001) - 10000) / 64.0 + 0.1 * pick(10); };
    for (int sheet = 0; sheet < 6; ++sheet) {
        FreeAllCells();
        for (int r = 0; r < Rows; ++r)
            for (int c = 0; c < DataCols; ++c) {
                switch (pick(7)) {
                case 0: break; // no cell
                case 1: {
                    const PoolRef p = GetCell(r, c);
                    Cell(p)->kind = KindLabel;
                    Cell(p)->text = NewHeapString("'x");
                    break;
                }
                case 2: {
                    const PoolRef p = GetCell(r, c);
                    Cell(p)->kind = KindInteger;
                    Cell(p)->value.integer = int16_t(pick(2001) - 1000);
                    break;
                }
                default: Number(r, c, number());
                }
            }
        // Row by row, left to right: the order that evaluates each after what it reads.
        std::vector<PoolRef> formulas;
        for (int r = 0; r < Rows; ++r)
            for (int f = DataCols; f < DataCols + FormulaCols; ++f) {
                if (pick(4) == 0) continue;
                std::string range;
                const int shape = r ? pick(3) : pick(2);
                if (shape == 0) { // over the numbers
                    const int c1 = pick(DataCols), c2 = std::min(DataCols - 1, c1 + pick(3));
                    const int h = pick(4) ? 8 + pick(33) : 1 + pick(7);
                    const int r1 = pick(Rows - h + 1);
                    range = at(c1, r1) + ".." + at(c2, r1 + h - 1);
                } else if (shape == 1) { // a column's total down to this row
                    const int c = pick(DataCols);
                    range = at(c, 0, "$") + ".." + at(c, r);
                } else { // over the formulas above
                    const int c1 = DataCols + pick(FormulaCols), c2 = std::min(DataCols + FormulaCols - 1, c1 + pick(2));
                    const int r1 = std::max(0, r - 1 - pick(40));
                    range = at(c1, r1) + ".." + at(c2, r - 1);
                }
                std::string text = std::string("@") + functions[pick(int(std::size(functions)))] + "(" + range + ")";
                if (pick(3) == 0) text += "+" + at(pick(DataCols), r);
                formulas.push_back(Formula(r, f, text));
            }
        auto alone = [&] {
            for (PoolRef f : formulas) EvaluateCell(f);
            return ReadResults(formulas);
        };
        auto expectSame = [&](const std::vector<Result>& got, const std::vector<Result>& want, const char* what) {
            for (size_t i = 0; i < formulas.size(); ++i) {
                ASSERT_EQ(got[i].kind, want[i].kind) << what << ", sheet " << sheet << ", formula " << i;
                ASSERT_EQ(got[i].bits, want[i].bits) << what << ", sheet " << sheet << ", formula " << i;
            }
        };
        const std::vector<Result> want = alone();
        SpoilResults(formulas);
        RecalcWorksheet();
        expectSame(ReadResults(formulas), want, "whole recalculation");
        if (HasFatalFailure()) return;

        // What the change leaves alone keeps its values, which the formulas
        // after it read: the model goes after the recalculation.
        RecalcFromCell(Number(pick(Rows), pick(DataCols), number()));
        const std::vector<Result> got = ReadResults(formulas);
        expectSame(got, alone(), "after one change");
        if (HasFatalFailure()) return;
    }
}

// The totals a recalculation keeps of tall ranges must not hide a fault:
// over random sheets of numbers near the overflow bound (and an infinity or
// two, read, not made), formulas over overlapping ranges of 2 to 20 rows,
// many sharing their first rows, give what each gives evaluated alone with
// the flags clear, to the last bit, whole and after one change.
TEST_F(RecalcTest, KeptRangeTotalsGiveWhatEachFormulaGivesAlone) {
    constexpr int Faults = FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID;
    constexpr int Rows = 40;
    const char* const functions[] = {"SUM", "AVG", "MIN", "MAX", "COUNT", "VAR", "STD", "VARU"};
    const char* const columns[][2] = {{"A", "A"}, {"A", "B"}, {"B", "C"}, {"A", "C"}};
    const int firstRows[] = {0, 0, 3, 3, 10};
    std::mt19937 rng(20261217);
    auto pick = [&](const auto& table) { return table[rng() % std::size(table)]; };
    auto value = [&]() -> double {
        switch (rng() % 10) {
        case 0: return 0.5 * double(rng() % 100);
        case 1: return rng() % 8 ? -9E307 : -HUGE_VAL;
        case 2: return rng() % 8 ? 1.7E308 : HUGE_VAL;
        default: return (rng() % 2 ? 1 : -1) * double(1 + rng() % 17) * 1E307;
        }
    };
    for (int sheet = 0; sheet < 12; ++sheet) {
        for (int r = 0; r < Rows; ++r)
            for (int c = 0; c < 3; ++c) {
                if (PoolRef p = FindCell(r, c)) EmptyCell(p);
                if (rng() % 6) Number(r, c, value());
            }
        std::vector<PoolRef> formulas;
        for (int i = 0; i < 120; ++i) {
            const int first = rng() % 3 ? pick(firstRows) : int(rng() % 20);
            const int last = first + 1 + int(rng() % 19);
            const auto& cols = pick(columns);
            std::string range = std::string(cols[0]) + std::to_string(first + 1) + ".." + cols[1] +
                                std::to_string(last + 1);
            std::string text = std::string("@") + pick(functions) + "(" + range + ")";
            if (rng() % 3 == 0) text = "@ISERR(" + text + ")";
            formulas.push_back(Formula(i % Rows, 4 + i / Rows, text));
        }
        auto read = [&] { return ReadResults(formulas); };
        auto spoil = [&] { SpoilResults(formulas); };
        // The model: each formula alone, the flags clear before it.
        auto alone = [&] {
            std::feclearexcept(Faults);
            for (PoolRef f : formulas) {
                EvaluateCell(f);
                EXPECT_EQ(std::fetestexcept(Faults), 0);
            }
            return read();
        };
        auto expectSame = [&](const std::vector<Result>& want, const char* what, bool all) {
            const std::vector<Result> got = read();
            int evaluated = 0;
            for (size_t i = 0; i < formulas.size(); ++i) {
                if (!all && got[i].kind == KindFormulaNumber && got[i].bits == std::bit_cast<uint64_t>(12345.0))
                    continue;
                ++evaluated;
                EXPECT_EQ(got[i].kind, want[i].kind) << what << ", sheet " << sheet << ", formula " << i;
                EXPECT_EQ(got[i].bits, want[i].bits) << what << ", sheet " << sheet << ", formula " << i;
            }
            EXPECT_GT(evaluated, 20) << what;
        };
        std::vector<Result> want = alone();
        int errors = 0;
        for (const Result& r : want) errors += KindHasError(r.kind) ? 1 : 0;
        ASSERT_GT(errors, 10) << sheet;
        spoil();
        RecalcWorksheet();
        EXPECT_EQ(std::fetestexcept(Faults), 0);
        expectSame(want, "whole recalculation", true);

        // A change in a first row that many ranges share.
        Number(3, 0, value());
        want = alone();
        spoil();
        RecalcFromCell(FindCell(3, 0));
        EXPECT_EQ(std::fetestexcept(Faults), 0);
        expectSame(want, "after one change", false);
        for (PoolRef f : formulas) EmptyCell(f);
    }
    std::feclearexcept(Faults);
}

TEST_F(RecalcTest, EvaluateTextGivesNumbersAndTexts) {
    Number(0, 0, 4);
    std::string s;
    EXPECT_EQ(EvaluateText("+A1*2.5", s), 10);
    EXPECT_EQ(s, "");
    EXPECT_EQ(EvaluateText("\"ab\"&\"cd\"", s), 0);
    EXPECT_EQ(s, "abcd");
    CalcError = 0;
    EvaluateText("1+", s);
    EXPECT_EQ(CalcError, 1);
}

} // namespace
} // namespace krv
