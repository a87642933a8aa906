#pragma once
// The macro keyword table: every word a macro may write in braces, the rule
// for its arguments and the code the translator puts in the coded line. The
// translator and the function list read it.
#include <array>
#include <cstdint>
#include <string_view>

namespace krv {

// The command character: it and one or two code characters start a command.
constexpr char MacroCommandChar = 20;
// After the command character: a word the macro language does not know.
constexpr char MacroSyntaxCode = 17;
// Ends every argument in the coded line.
constexpr char MacroArgEnd = 13;
// The argument rule of a keyword that takes an optional repeat count.
constexpr int16_t RuleRepeat = -1;

struct TMacroKeyword {
    std::string_view name; // upper case, at most 14 characters
    // RuleRepeat, or the number of arguments the keyword is written with
    // (which the translator does not check).
    int16_t rule;
    // One key character, or the command character and one or two codes.
    std::string_view code;
};

constexpr int MacroKeywordCount = 167;
// Rows 1..MainKeywordCount hold the main words, the rest the alternative
// words; each run is sorted by byte order. Row 0 is unused.
constexpr int MainKeywordCount = 148;
extern const std::array<TMacroKeyword, MacroKeywordCount + 1> MacroKeywords;

// Binary search of rows first..last by exact byte comparison: the row, or a
// value below 1 when the word is not there.
int FindMacroKeyword(std::string_view word, int first, int last);

// The command codes of the flow of control.
namespace MacroCode {
constexpr char Call = 'C', MenuCall = 'Z', Jump = 'G', Ret = 'R', Restart = 'H', Exit = 'J', Quit = 'Q', If = 'I',
               While = 'W', For = 22, Next = 23, OnError = '9', Let = 'E', Recalc = 'K', Update = 'U', Delay = 1,
               Beep = 'B';
// Accepted words with nothing to do: their arguments stay in the line as keys.
constexpr char Nothing = 'n';
} // namespace MacroCode

} // namespace krv
