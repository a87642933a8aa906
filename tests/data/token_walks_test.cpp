// Random sound codes, made token by token so that the maker knows where each
// token and each step begins and what the stack holds after it: the token
// cursor walks them so, the evaluator runs its steps there, and the file
// reader's check accepts a code cut at a step's end exactly when the values
// left there make a formula, and refuses one cut inside a step.
#include <array>
#include <random>
#include <string>
#include <vector>

#include "data/worksheet/worksheet_reader.h"
#include "engine/formula/evaluator.h"
#include "engine/formula/formula_code.h"
#include "engine/formula/function_catalogue.h"
#include "engine/formula/token_cursor.h"
#include "engine/store/little_endian.h"
#include "engine/values/addresses.h"
#include "tests/data/sheet_fixture.h"

namespace krv::test {
namespace {

// A code as its maker wrote it.
struct TMadeCode {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(2, 0);
    std::vector<int> tokens; // where each token begins
    std::vector<int> steps;  // where each step begins
    std::vector<int> args;   // the values each step takes
    std::vector<int> depths; // the values on the stack after each step
    // From a range-defined function's step on the reader counts no values:
    // whether it did not after each step.
    std::vector<bool> uncounted;
    int End() const { return bytes[0]; }
};

// Makes codes of one value: operands of every kind, operators, functions
// of fixed arguments and of argument lists, calls of user functions and of
// range-defined functions, with arguments that raise no fault.
class TCodeMaker {
public:
    TCodeMaker(std::mt19937& rng, const std::array<PoolRef, 16>& cells) : rng_(rng), cells_(cells) {
        for (const auto& [name, cls] : {std::pair{"PI", ClassFunc0}, {"ABS", ClassFunc1}, {"INT", ClassFunc1},
                                        {"ROUND", ClassFunc2}, {"IF", ClassFunc3}, {"SUM", ClassFuncList},
                                        {"MAX", ClassFuncList}, {"COUNT", ClassFuncList}}) {
            const int op = LookupFunction(name);
            EXPECT_EQ(OpClass[size_t(op)], cls) << name;
            (cls == ClassFuncList ? lists_ : fixed_[size_t(cls - ClassFunc0)]).push_back(uint8_t(op));
        }
    }

    // A sound code inside the code's limit.
    TMadeCode Make() {
        do {
            code_ = TMadeCode{};
            depth_ = 0;
            Value(4);
        } while (code_.bytes.size() >= size_t(FormulaCodeMax));
        code_.bytes.push_back(OpEnd);
        code_.bytes[0] = uint8_t(code_.bytes.size() - 1);
        return code_;
    }

private:
    int Pick(int n) { return int(rng_() % uint32_t(n)); }
    int Here() const { return int(code_.bytes.size()); }
    void Add(std::initializer_list<uint8_t> bytes) { code_.bytes.insert(code_.bytes.end(), bytes); }
    template <size_t N> void Add(const std::array<uint8_t, N>& bytes) {
        code_.bytes.insert(code_.bytes.end(), bytes.begin(), bytes.end());
    }
    int Token(std::initializer_list<uint8_t> bytes) {
        const int at = Here();
        code_.tokens.push_back(at);
        Add(bytes);
        return at;
    }
    void Step(int at, int args, int pushes, bool uncounts = false) {
        code_.steps.push_back(at);
        code_.args.push_back(args);
        depth_ += pushes - args;
        code_.depths.push_back(depth_);
        code_.uncounted.push_back(uncounts || (!code_.uncounted.empty() && code_.uncounted.back()));
    }
    std::array<uint8_t, 4> Ref(PoolRef cell) {
        std::array<uint8_t, 4> b;
        PutLE32(b.data(), SetRefFlags(cell, Pick(2), Pick(2)));
        return b;
    }
    // A reference to cells of the 4 x 4 block: one cell, or a range of the
    // columns given, its second corner stored first.
    int RefToken(bool range, int columns) {
        const int at = Token({range ? uint8_t(OpRange) : uint8_t(OpCellRef)});
        const int col = Pick(5 - columns), other = col + columns - 1;
        const bool leftFirst = Pick(2);
        Add(Ref(cells_[size_t(Pick(4) * 4 + (leftFirst ? other : col))]));
        if (range) Add(Ref(cells_[size_t(Pick(4) * 4 + (leftFirst ? col : other))]));
        return at;
    }

    // Code that leaves one value more on the stack.
    void Value(int budget) {
        switch (budget == 0 || Here() > 150 ? Pick(7) : Pick(16)) {
        case 0: {
            const int at = Token({OpNumber});
            std::array<uint8_t, 8> b;
            PutLEDouble(b.data(), Pick(2000) / 8.0 - 100);
            Add(b);
            return Step(at, 0, 1);
        }
        case 1: {
            const int at = Token({OpInteger});
            std::array<uint8_t, 2> b;
            PutLE16(b.data(), uint16_t(Pick(200) - 100));
            Add(b);
            return Step(at, 0, 1);
        }
        case 2: {
            const int at = Token({OpString});
            for (int i = Pick(5); i > 0; --i) Add({uint8_t('a' + Pick(26))});
            Add({0});
            return Step(at, 0, 1);
        }
        case 3: {
            const bool range = Pick(2);
            return Step(RefToken(range, range ? 1 + Pick(4) : 1), 0, 1);
        }
        case 4: {
            const int at = Token({OpExternal});
            std::array<uint8_t, 8> b;
            for (int i = 0; i < 4; ++i) PutLE16(b.data() + 2 * i, uint16_t(Pick(4)));
            Add(b);
            for (const char ch : std::string("NOFILE.WKS")) Add({uint8_t(ch)});
            Add({0});
            return Step(at, 0, 1);
        }
        case 5: return Step(Token({OpUserFunc, uint8_t(1 + Pick(3))}), 0, 1); // no function: no arguments
        case 6: return Step(Token({fixed_[0][0]}), 0, 1);
        case 7: // a value in parentheses: the marker takes and leaves nothing
            Value(budget - 1);
            return Step(Token({OpParen}), 0, 0);
        case 8: {
            Value(budget - 1);
            static constexpr uint8_t unary[] = {OpNegate, OpUnaryPlus, OpNot, OpPercent};
            return Step(Token({unary[Pick(4)]}), 1, 1);
        }
        case 9:
        case 10: {
            Value(budget - 1);
            Value(budget - 1);
            static constexpr uint8_t infix[] = {OpAdd,  OpSubtract, OpMultiply,     OpEqual, OpNotEqual, OpLessEqual,
                                                OpLess, OpGreater,  OpGreaterEqual, OpAnd,   OpOr,       OpConcat};
            return Step(Token({infix[Pick(12)]}), 2, 1);
        }
        case 11:
        case 12: {
            const int args = 1 + Pick(3);
            for (int i = 0; i < args; ++i) Value(budget - 1);
            const std::vector<uint8_t>& ops = fixed_[size_t(args)];
            return Step(Token({ops[size_t(Pick(int(ops.size())))]}), args, 1);
        }
        case 13:
        case 14: {
            const int args = 1 + Pick(3);
            for (int i = 0; i < args; ++i) Value(budget - 1);
            return Step(Token({lists_[size_t(Pick(int(lists_.size())))], uint8_t(args)}), args, 1);
        }
        default: { // a range-defined function: an argument per column of the reference it takes
            const int columns = 1 + Pick(4);
            for (int i = 0; i < columns; ++i) Value(budget - 1);
            const int at = Token({OpRangeFunc});
            RefToken(columns > 1 || Pick(2), columns);
            return Step(at, columns, 1, true);
        }
        }
    }

    std::mt19937& rng_;
    const std::array<PoolRef, 16>& cells_;
    std::array<std::vector<uint8_t>, 4> fixed_; // by the arguments they take
    std::vector<uint8_t> lists_;
    TMadeCode code_;
    int depth_ = 0;
};

// Where the running evaluation's steps begin, as its handlers are called;
// the steps of code it evaluates inside are not its own.
std::array<TOpHandler, 256> Handlers;
std::vector<int> Ran;
const uint8_t* RunningCode = nullptr;
void RecordStep() {
    if (!RunningCode) RunningCode = EvalCode;
    if (EvalCode == RunningCode) Ran.push_back(EvalPC - 1);
    Handlers[size_t(EvalOp)]();
}

std::vector<int> Walk(const std::vector<uint8_t>& code, bool steps) {
    std::vector<int> at;
    for (TTokenCursor t(code.data(), code[0]); t.More(); steps ? t.AdvanceStep() : t.Advance()) at.push_back(t.Pos());
    return at;
}

class TokenWalks : public SheetFixture {};

TEST_F(TokenWalks, TheCursorTheEvaluatorAndTheReaderTakeTheStepsTheCodeWasMadeOf) {
    std::array<PoolRef, 16> cells;
    for (int i = 0; i < 16; ++i) {
        PutCellNumber(i / 4, i % 4, i + 1);
        cells[size_t(i)] = FindCell(i / 4, i % 4);
    }
    const std::array<uint8_t, 256> noArgs{}; // every user function takes none
    std::mt19937 rng(20261218);
    TCodeMaker maker(rng, cells);
    Handlers = OpHandlers;
    for (int round = 0; round < 3000; ++round) {
        const TMadeCode made = maker.Make();
        const std::vector<uint8_t>& code = made.bytes;
        SCOPED_TRACE(testing::Message() << "round " << round);

        ASSERT_EQ(Walk(code, false), made.tokens);
        ASSERT_EQ(Walk(code, true), made.steps);
        for (size_t k = 0; k < made.steps.size(); ++k) ASSERT_EQ(StepArgs(code.data(), made.steps[k]), made.args[k]);

        Ran.clear();
        RunningCode = nullptr;
        OpHandlers.fill(RecordStep);
        std::string text;
        EvaluateCode(code.data(), text);
        OpHandlers = Handlers;
        ASSERT_EQ(Ran, made.steps);

        // Cut at every byte: END there ends a formula only at a step's end.
        size_t after = 0; // the steps that end at or before the cut
        for (int cut = FormulaCodeStart; cut <= made.End(); ++cut) {
            while (after < made.steps.size() && made.steps[after] < cut) ++after;
            const bool stepEnd = cut == made.End() || (after < made.steps.size() && made.steps[after] == cut);
            std::vector<uint8_t> cutCode(code.begin(), code.begin() + cut);
            cutCode.push_back(OpEnd);
            cutCode[0] = uint8_t(cut);
            TCodeCheck want = CodeRefused;
            if (stepEnd && after > 0 && (made.uncounted[after - 1] || made.depths[after - 1] == 1)) want = CodeSound;
            ASSERT_EQ(int(CheckFormulaCode(cutCode.data(), cut + 1, noArgs.data())), int(want)) << "cut at " << cut;
        }
    }
}

} // namespace
} // namespace krv::test
