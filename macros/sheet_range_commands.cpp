// The range, special copy, array and clipboard families: each reads its
// ranges and calls the routine the Range, Edit and Array menus call.
#include "macros/sheet_command_args.h"

#include "data/find_replace.h"
#include "data/matrix_math.h"
#include "data/range_commands.h"
#include "data/range_names_ops.h"
#include "data/tool_state.h"
#include "engine/store/addresses.h"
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
constexpr uint32_t TextColourShift = 24;

// The commands that read a range first and change the cells in it.
void RangeCellsCommand(char second) {
    TCommandArgs a;
    const TRangeRec range = a.Range();
    switch (second) {
    case 'b': {
        if (!a.Refused()) BuildRangeNames(range);
        break;
    }
    case 'c': {
        const uint32_t background = uint32_t(a.Int()), text = uint32_t(a.Int());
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
    const int32_t mode = a.Int();
    TFindRequest q;
    q.range = a.Range();
    q.find = a.Text();
    q.replacement = a.Text();
    if (a.Refused() || ProtectedTarget(q.range, false)) return;
    q.caseInsensitive = (mode & 1) == 0;
    q.rangeScope = true;
    FindPrepare();
    ReplaceAll(q);
}

} // namespace

void ExecRangeFamily(char) {
    const char second = MacroNextChar();
    switch (second) {
    case 'b': case 'c': case 'e': case 'f': case 'j': case 'l': case 'p': case 't': RangeCellsCommand(second); break;
    case 'd': {
        TCommandArgs a;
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
    const double factor = m->mode == CopyScale ? a.Number() : 0;
    if (a.Refused()) return;
    // A single source cell fills the target; a block goes to its first corner.
    const bool across = m->mode == CopyTranspose;
    const TRangeRec t = Normalised(target);
    const TRangeRec area = RangeRows(source) == 1 && RangeCols(source) == 1
                               ? t
                               : BoxAt(t.row1, t.col1, across ? RangeCols(source) : RangeRows(source),
                                       across ? RangeRows(source) : RangeCols(source));
    if (ProtectedTarget(area)) return;
    CurRange = source;
    RangeCopySpecial(m->mode, source, target, factor);
}

void ExecArrayFamily(char family) {
    const char code = MacroNextChar();
    if (!MacroFamilyHas(family, code)) {
        MacroSyntaxError();
        return;
    }
    TCommandArgs a;
    const TRangeRec first = a.Range(), second = a.Range();
    const bool threeRanges = code == 'a' || code == 's' || code == 'm';
    const TRangeRec output = threeRanges ? a.Range() : second;
    if (a.Refused()) return;
    // The outputs are given by their first cell; the result's size follows the sources.
    const int rows = RangeRows(first), cols = RangeCols(first);
    const TRangeRec o = Normalised(output);
    const int outRows = code == 'd' || code == 'l' ? 1 : rows;
    const int outCols = code == 'd' || code == 'l' ? 1
                        : code == 'm'              ? RangeCols(second)
                        : code == 'i'              ? rows
                        : code == 'e'              ? cols - rows
                                                   : cols;
    if (ProtectedTarget(BoxAt(o.row1, o.col1, outRows, outCols))) return;
    switch (code) {
    case 'a': ArrayAddSub(ArrayAdd, first, second, output); break;
    case 's': ArrayAddSub(ArraySubtract, first, second, output); break;
    case 'm': ArrayMultiply(first, second, output); break;
    case 'd': ArrayDeterminant(first, output); break;
    case 'i': ArraySolve(ArrayInvert, first, output); break;
    case 'e': ArraySolve(ArrayESolve, first, output); break;
    default: ArrayLinear(first, output); break;
    }
}

void ExecClipboardFamily(char code) {
    const char second = MacroNextChar();
    if (!MacroFamilyHas(code, second)) {
        MacroSyntaxError();
        return;
    }
    TCommandArgs a;
    const TRangeRec range = a.Range();
    if (a.Refused()) return;
    if (second == 'c') {
        ClipboardCopy(range, false);
    } else if (second == 't') {
        if (!ProtectedTarget(range, false)) ClipboardCopy(range, true);
    } else if (!ProtectedTarget(range)) {
        ClipboardPaste(range);
    }
}

} // namespace krv
