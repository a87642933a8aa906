#pragma once
// The macro keyword table: every word a macro may write in braces, the rule
// for its arguments, the code the translator puts in the coded line and the
// handler the interpreter runs for it. The translator, the interpreter and
// the function list read it.
#include <cstdint>
#include <span>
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

// Runs a command; code is its first code character (a family's handler reads
// the second one itself).
using TMacroHandler = void (*)(char code);
// Which handler a word runs (None for a key), by number.
enum class TMacroRun : uint8_t;

struct TMacroKeyword {
    std::string_view name; // upper case, at most 14 characters
    // RuleRepeat, or the number of arguments the keyword is written with
    // (which the translator does not check).
    int16_t rule;
    // One key character, or the command character and one or two codes.
    std::string_view code;
    TMacroRun run;
};

// Rows 1..MainKeywordCount hold the main words, the rest up to
// MacroKeywordCount the alternative words; each run is sorted by byte order.
// Row 0 is unused.
extern const int MacroKeywordCount;
extern const int MainKeywordCount;
extern const std::span<const TMacroKeyword> MacroKeywords;

// Binary search of rows first..last by exact byte comparison: the row, or a
// value below 1 when the word is not there.
int FindMacroKeyword(std::string_view word, int first, int last);

// The handler of a command's first code character; nullptr for a code no
// word has.
TMacroHandler MacroCommandHandler(char code);
// The handler of a row's number; nullptr for a key.
TMacroHandler MacroRunHandler(TMacroRun run);
// Whether a word's code is the command character, first and second: a
// family's handler refuses the second characters no word of it has.
bool MacroFamilyHas(char first, char second);

// The code the translator writes for a word that names a subroutine.
namespace MacroCode {
constexpr char Call = 'C';
} // namespace MacroCode

} // namespace krv
