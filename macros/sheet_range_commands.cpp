// The range, special copy, array and clipboard families: each reads its
// ranges and calls the routine the Range, Edit and Array menus call.
#include "macros/sheet_command_args.h"

#include "data/find_replace.h"
#include "data/matrix_math.h"
#include "data/range_commands.h"
#include "data/range_names_ops.h"
#include "data/tool_state.h"
#include "engine/values/addresses.h"
#include "engine/store/cell_store.h"
#include "engine/formula/recalc.h"
#include "engine/store/range_names.h"
#include "engine/values/value_format.h"
#include "macros/macro_interpreter.h"
#include "macros/macro_keywords.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace krv {

namespace {

// Range names and format texts as macros give them are cut to this length.
constexpr size_t MacroNameChars = 8;
// Places the text colour in the top byte of the colour word, above the background.
constexpr uint32_t TextColourShift = 24;

// The commands that read a range first and change the cells in it.
void RangeCellsCommand(char second) {
    // The range is the first argument of all these words, so it is read once here. Each case reads
    // its remaining arguments before it asks Refused, and asks it before anything is changed.
    TCommandArgs a;
    const TRangeRec range = a.Range();
    switch (second) {
    case 'b': {
        if (!a.Refused()) BuildRangeNames(range);
        break;
    }
    case 'c': {
        const uint32_t background = uint32_t(a.Int()), text = uint32_t(a.Int());
        // Text 1 and background 255 are packed as 0x010000FF. Colours and formats apply to
        // positions without a cell too, so on a protected sheet such positions refuse them;
        // changing case, alignment or prefix concerns existing cells only.
        if (!a.Refused() && !ProtectedTarget(range)) RangeSetColors(range, (text << TextColourShift) + background);
        break;
    }
    case 'e': {
        const int32_t mode = a.Int();
        if (!a.Refused() && !ProtectedTarget(range, false)) RangeChangeCase(range, mode);
        break;
    }
    case 'f': {
        const std::string format = a.Text().substr(0, MacroNameChars);
        if (!a.Refused() && !ProtectedTarget(range)) RangeSetFormat(range, ParseFormatCode(format));
        break;
    }
    case 'j': {
        const int32_t alignment = a.Int();
        if (!a.Refused() && !ProtectedTarget(range, false)) RangeJustify(range, alignment);
        break;
    }
    case 'l': {
        // Any number but 0 locks the range. Protection is not tested here, since these are the
        // commands that set and clear the locks.
        const int32_t lock = a.Int();
        if (a.Refused()) break;
        if (lock != 0)
            RangeProtect(range);
        else
            RangeUnprotect(range);
        break;
    }
    case 'p': {
        const std::string prefix = a.Text();
        // An empty prefix changes nothing, and only the first character of a longer one is used.
        // The empty test must come before prefix[0] is taken.
        if (!a.Refused() && !prefix.empty() && !ProtectedTarget(range, false)) RangeLabelPrefix(range, prefix[0]);
        break;
    }
    case 't': {
        // A name and its address per row.
        const TRangeRec t = Normalised(range);
        if (!a.Refused() && !ProtectedTarget(BoxAt(t.row1, t.col1, RangeNameCount, 2))) WriteRangeNameTable(range);
        break;
    }
    }
}

void ReplaceCommand() {
    TCommandArgs a;
    // The mode comes before the range in the line, then the text to find and its replacement; the
    // reads must keep this order.
    const int32_t mode = a.Int();
    TFindRequest q;
    q.range = a.Range();
    q.find = a.Text();
    q.replacement = a.Text();
    if (a.Refused() || ProtectedTarget(q.range, false)) return;
    // Only the lowest bit of the mode counts: 0 ignores case, 1 respects it.
    q.caseInsensitive = (mode & 1) == 0;
    q.rangeScope = true;
    FindPrepare();
    ReplaceAll(q);
}

} // namespace

// The view is refreshed after each known word, even one whose arguments were refused; an unknown
// word leaves before that. The codes are case sensitive, as 'r' resets the names and 'R' replaces
// text.
void ExecRangeFamily(char) {
    const char second = MacroNextChar();
    switch (second) {
    case 'b': case 'c': case 'e': case 'f': case 'j': case 'l': case 'p': case 't': RangeCellsCommand(second); break;
    case 'd': {
        TCommandArgs a;
        // Cut to the same length as when a name is set, so a long name finds its entry again:
        // "REVENUE2024" is "REVENUE2" in both commands.
        const std::string name = a.Text().substr(0, MacroNameChars);
        if (!a.Refused()) DeleteRangeName(name);
        break;
    }
    case 'n': {
        TCommandArgs a;
        const std::string name = a.Text().substr(0, MacroNameChars);
        const TRangeRec range = a.Range();
        if (!a.Refused()) SetRangeName(name, range);
        break;
    }
    case 'r': ResetRangeNames(); break;
    case 'R': ReplaceCommand(); break;
    default: MacroSyntaxError(); return;
    }
    MacroHost().RefreshActiveView();
}

void ExecCopyFamily(char) {
    const char second = MacroNextChar();
    // Pairs each code character with the mode RangeCopySpecial takes; a character not listed is a
    // syntax error.
    static constexpr struct {
        char code;
        int mode;
    } Modes[] = {{'f', CopyFormula}, {'v', CopyValue}, {'t', CopyTranspose}, {'s', CopyScale}, {'i', CopyInvert}};
    const auto* m = std::find_if(std::begin(Modes), std::end(Modes), [second](const auto& e) { return e.code == second; });
    if (m == std::end(Modes)) {
        MacroSyntaxError();
        return;
    }
    TCommandArgs a;
    const TRangeRec source = a.Range(), target = a.Range();
    // Only the scaling copy has a third argument. Reading one for the other words would take text
    // that belongs to what follows in the line.
    const double factor = m->mode == CopyScale ? a.Number() : 0;
    if (a.Refused()) return;
    // A single source cell fills the target; a block goes to its first corner.
    const bool across = m->mode == CopyTranspose;
    // The area serves the protection test only; the copy gets the target as it was given.
    // Transposing swaps the sides, so a source of 2 rows and 5 columns is tested as 5 rows by 2
    // columns.
    const TRangeRec t = Normalised(target);
    const TRangeRec area = RangeRows(source) == 1 && RangeCols(source) == 1
                               ? t
                               : BoxAt(t.row1, t.col1, across ? RangeCols(source) : RangeRows(source),
                                       across ? RangeRows(source) : RangeCols(source));
    if (ProtectedTarget(area)) return;
    CurRange = source;
    RangeCopySpecial(m->mode, source, target, factor);
}

namespace {

// The matrix words by their second code character: whether a second source
// comes before the output, the result's size from the sources' (the output
// is given by its first cell) and the routine the Array menu calls.
enum class TResultSize : uint8_t { Source, Product, Square, Solutions, Cell };
using TMatrixRoutine = void (*)(const TRangeRec& first, const TRangeRec& second, const TRangeRec& output);
// One row per word, so a new word needs a row here and no change to the code that reads arguments
// and tests protection.
struct TMatrixWord {
    char code;
    bool twoSources;
    TResultSize size;
    // All routines share one signature, and those with a single source ignore the middle range.
    TMatrixRoutine run;
};
const TMatrixWord MatrixWords[] = {
    {'a', true, TResultSize::Source,
     [](const TRangeRec& f, const TRangeRec& s, const TRangeRec& o) { ArrayAddSub(ArrayAdd, f, s, o); }},
    {'s', true, TResultSize::Source,
     [](const TRangeRec& f, const TRangeRec& s, const TRangeRec& o) { ArrayAddSub(ArraySubtract, f, s, o); }},
    {'m', true, TResultSize::Product,
     [](const TRangeRec& f, const TRangeRec& s, const TRangeRec& o) { ArrayMultiply(f, s, o); }},
    {'d', false, TResultSize::Cell, [](const TRangeRec& f, const TRangeRec&, const TRangeRec& o) { ArrayDeterminant(f, o); }},
    {'i', false, TResultSize::Square,
     [](const TRangeRec& f, const TRangeRec&, const TRangeRec& o) { ArraySolve(ArrayInvert, f, o); }},
    {'e', false, TResultSize::Solutions,
     [](const TRangeRec& f, const TRangeRec&, const TRangeRec& o) { ArraySolve(ArrayESolve, f, o); }},
    {'l', false, TResultSize::Cell, [](const TRangeRec& f, const TRangeRec&, const TRangeRec& o) { ArrayLinear(f, o); }},
};

} // namespace

void ExecArrayFamily(char family) {
    const char code = MacroNextChar();
    // A word of the family with no row here is refused as one no row has.
    const auto* w =
        std::find_if(std::begin(MatrixWords), std::end(MatrixWords), [code](const TMatrixWord& m) { return m.code == code; });
    if (!MacroFamilyHas(family, code) || w == std::end(MatrixWords)) {
        MacroSyntaxError();
        return;
    }
    TCommandArgs a;
    // Each word has at least two ranges. Without a second source, the second range read is already
    // the output.
    const TRangeRec first = a.Range(), second = a.Range();
    const TRangeRec output = w->twoSources ? a.Range() : second;
    if (a.Refused()) return;
    const int rows = RangeRows(first), cols = RangeCols(first);
    const TRangeRec o = Normalised(output);
    const bool cell = w->size == TResultSize::Cell;
    // A product of 2 by 3 and 3 by 4 takes 2 rows and 4 columns. An equation system of 3 rows and
    // 4 columns leaves 4 - 3 = 1 column of solutions. Where this comes to less than 1, BoxAt still
    // tests one column.
    const int outCols = cell                                 ? 1
                        : w->size == TResultSize::Product   ? RangeCols(second)
                        : w->size == TResultSize::Square    ? rows
                        : w->size == TResultSize::Solutions ? cols - rows
                                                            : cols;
    // The box starts at the output's first corner and takes its size from the sources, so an
    // output given as one cell is tested over the whole result.
    if (ProtectedTarget(BoxAt(o.row1, o.col1, cell ? 1 : rows, outCols))) return;
    w->run(first, second, output);
}

void ExecClipboardFamily(char code) {
    const char second = MacroNextChar();
    if (!MacroFamilyHas(code, second)) {
        MacroSyntaxError();
        return;
    }
    TCommandArgs a;
    // Each word of this family has one range, read before the word is told apart.
    const TRangeRec range = a.Range();
    if (a.Refused()) return;
    switch (second) {
    // Copying leaves the cells as they are, so it needs no protection test.
    case 'c': ClipboardCopy(range, false); break;
    case 't':
        // Here only existing locked cells refuse, while the paste below also refuses positions
        // without a cell, as it may have to make them.
        if (!ProtectedTarget(range, false)) ClipboardCopy(range, true);
        break;
    case 'p':
        if (!ProtectedTarget(range)) ClipboardPaste(range);
        break;
    // Only a word of the family that has no case here.
    default: MacroSyntaxError(); break;
    }
}

} // namespace krv
