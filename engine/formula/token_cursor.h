#pragma once
// The one walk over a formula's code, which every reader of the code takes:
// the evaluator's step loop, the walks over references and tokens, the
// printer, the argument spans of the list functions and the file reader's
// check. A token is an opcode and the operand bytes its shape gives
// (TokenShapes); a text token's characters follow up to a 0 byte. A step of
// the evaluation is one token, except that a range-defined function's step
// takes the reference token after it as its operand: that rule is written
// here alone.
#include <cstdint>
#include <cstring>

#include "engine/formula/function_catalogue.h"

namespace krv {

// The code takes at most this many bytes, END included (END index < 240).
constexpr int FormulaCodeMax = 240;
constexpr int FormulaCodeStart = 2;

// The tokens of code from a position on, up to end, the position of its END
// (code[0] for a cell's code). Bytes are read up to end: a token's opcode
// and operands and a text token's characters; a position at end or past it
// is END's. A token of the walk starts before end.
//   for (TTokenCursor t(code, code[0]); t.More(); t.Advance()) ...  every token
//   for (TTokenCursor t(code, code[0]); t.More(); t.AdvanceStep()) ...  every step
class TTokenCursor {
public:
    TTokenCursor(const uint8_t* code, int end, int pos = FormulaCodeStart) : code_(code), end_(end) { To(pos); }

    bool More() const { return pos_ < end_; }
    int Pos() const { return pos_; }
    uint8_t Op() const { return code_[pos_]; }
    const TTokenShape& Shape() const { return shape_; }
    TTokenKind Kind() const { return TTokenKind(shape_.kind); }

    // The position after the opcode and the operand bytes of a fixed size;
    // a text token's characters follow.
    int FixedEnd() const { return pos_ + shape_.size; }
    // The position after the token: after a text token's 0 byte, end + 1
    // when no 0 byte comes before end; past end for a token cut short.
    int Next() const {
        const int fixed = FixedEnd();
        if (shape_.kind != TokenText || fixed > end_) [[likely]]
            return fixed;
        const void* nul = std::memchr(code_ + fixed, 0, size_t(end_ - fixed));
        return nul ? int(static_cast<const uint8_t*>(nul) - code_) + 1 : end_ + 1;
    }
    // The reference token the step takes as its operand: a range-defined
    // function's, right after its opcode; 0 for any other step, and when no
    // cell or range reference follows.
    int OperandRef() const {
        if (shape_.kind != TokenRangeFunc) [[likely]]
            return 0;
        const uint8_t ref = code_[FixedEnd()];
        return ref == OpCellRef || ref == OpRange ? FixedEnd() : 0;
    }
    // The position after the step whose token ends at tokenEnd (Next(), or
    // FixedEnd() where the characters were stepped over already): past the
    // reference token it takes.
    int StepAfter(int tokenEnd) const {
        const int ref = OperandRef();
        return ref ? ref + TokenShapes[code_[ref]].size : tokenEnd;
    }
    int StepNext() const { return StepAfter(Next()); }
    // The slots the step takes as the code's own bytes tell them: the
    // shape's, or the count byte after the opcode; -1 where the document
    // tells (a user function's, a range-defined function's).
    int CodeArgs() const {
        if (shape_.kind < TokenCount) [[likely]]
            return shape_.pops;
        return shape_.kind == TokenCount ? code_[pos_ + 1] : -1;
    }

    // To the token at pos: Next() or StepNext(), taken before the walk
    // changed the code's bytes.
    void To(int pos) {
        pos_ = pos;
        if (pos < end_) [[likely]]
            shape_ = TokenShapes[code_[pos]];
        else
            shape_ = TokenShapes[code_[end_]];
    }
    void Advance() { To(Next()); }
    void AdvanceStep() { To(StepNext()); }

private:

    const uint8_t* code_;
    int end_;
    int pos_ = 0;
    TTokenShape shape_{};
};

} // namespace krv
