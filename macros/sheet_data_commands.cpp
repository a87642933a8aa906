// The data, view and settings families: the data tools as the Data dialog
// runs them, the bars and the zoom, and the settings of the General dialog.
#include "macros/sheet_command_args.h"

#include <algorithm>
#include <bit>
#include <string_view>

#include "data/fill_parse.h"
#include "data/query.h"
#include "data/regression.h"
#include "data/sort.h"
#include "data/tool_state.h"
#include "engine/values/addresses.h"
#include "data/what_if.h"
#include "engine/files/settings_file.h"
#include "engine/values/char_sets.h"
#include "engine/formula/recalc.h"
#include "engine/values/text_routines.h"
#include "engine/values/value_format.h"
#include "macros/macro_interpreter.h"
#include "macros/macro_keywords.h"
#include "sheetview/grid.h"
#include "sheetview/sheet_services.h"
#include "sheetview/worksheet_window.h"

namespace krv {

namespace {

// A longer format text is cut to this length before it is parsed.
constexpr size_t MacroFormatChars = 8;
constexpr size_t OptionItemChars = 20;
constexpr size_t CurrencyChars = 2;
constexpr int ZoomMin = 20, ZoomMax = 200;
// Rows of the simple regression's output: eleven statistics and the formula.
constexpr int RegressionRows = 12;
// Sheets of 1, 2, 4 .. 64 pages.
constexpr int MaxPagesPower = 6;
// Separate bits of the grid's Grid value, so each kind of line can be switched without touching
// the others.
constexpr int LineHorizontal = 1, LineVertical = 2, LineHatched = 4;
// Default sizes a pane accepts, in pixels.
constexpr int MaxDefaultHeight = 254, MaxDefaultWidth = 254 * 8;
// The two top bits of a colour word; they lie inside the byte that also carries the text colour.
constexpr uint32_t BackgroundDefaultBit = 0x80000000u, TextDefaultBit = 0x40000000u;

void StoreActiveSettings() {
    if (TForm2* sheet = ActiveSheet()) sheet->StoreSettings();
}

// The terms text of multiple regression: items like A01 (variable A, the
// constant and x) separated by commas.
void SetRegressionTerms(const std::string& text) {
    // Each entry stands for one digit, and bits 0, 1 and 2 of it for A, B and C. "A01,B1" sets bit
    // 0 in entries 0 and 1 and bit 1 in entry 1, leaving the values 1 and 3. Starting from zero
    // keeps terms of an earlier fit out.
    RegressionTerms.fill(0);
    size_t from = 0;
    // The end of the text serves as a last comma, after which from passes the size and the loop
    // ends. An empty item, as after a closing comma, is skipped.
    while (from <= text.size()) {
        const size_t comma = std::min(text.find(',', from), text.size());
        const std::string_view item(text.data() + from, comma - from);
        from = comma + 1;
        const size_t v = std::string_view("ABC").find(item.empty() ? '\0' : item[0]);
        // A letter other than A, B and C selects no X column.
        if (item.size() < 2 || v == std::string_view::npos) continue;
        for (char c : item.substr(1))
            if (c >= '0' && c <= '8') RegressionTerms[size_t(c - '0')] |= uint8_t(1u << v);
    }
}

// The rows the fit writes: a label and a value per term, the formula and the result.
int FitRows(const TRangeRec& x) {
    // Bits for columns that x does not have are masked off before counting. With two columns in x
    // and the masks 1 and 3, there are 1 + 2 = 3 terms and so 5 rows.
    const int cols = std::min(RangeCols(x), 8);
    int terms = 0;
    for (uint8_t mask : RegressionTerms) terms += std::popcount(unsigned(mask & ((1u << cols) - 1)));
    return terms + 2;
}

void DataSortCommand(TCommandArgs& a) {
    const TRangeRec sortRange = a.Range();
    TRangeRec keys[4];
    int32_t orders[4];
    // Ranges and orders alternate in the line, so all four pairs are read even when keys are left
    // empty.
    for (int k = 0; k < 4; ++k) {
        keys[k] = a.Range(false);
        orders[k] = a.Int();
    }
    if (a.Refused() || ProtectedTarget(sortRange, false)) return;
    // DataSort takes no arguments, so the range, keys and orders are left in shared state for it.
    // This happens only after the refusals, so a refused sort leaves the earlier settings alone.
    ActiveSettings.ranges[RngSort] = sortRange;
    for (int k = 0; k < 4; ++k) {
        ActiveSettings.ranges[RngSortKey1 + k] = keys[k];
        // SortAscending is filled from index 1, so the first key uses entry 1. An order other than
        // 1 gives false.
        SortAscending[size_t(k + 1)] = orders[k] == 1;
    }
    DataSort();
}

void DataTableCommand(TCommandArgs& a) {
    const TRangeRec input1 = a.Range(), input2 = a.Range(false), table = a.Range();
    if (a.Refused() || ProtectedTarget(table)) return;
    ActiveSettings.ranges[RngTableInput1] = input1;
    ActiveSettings.ranges[RngTableInput2] = input2;
    ActiveSettings.ranges[RngTableOutput] = table;
    // The second input is optional, and whether it is a valid range picks the table with one or
    // two inputs.
    WhatIfTable(IsValidRange(input2) ? 2 : 1);
}

void DataCommand(char code) {
    TCommandArgs a;
    switch (code) {
    case 'b': {
        const TRangeRec analysis = a.Range(), bins = a.Range();
        // Bins in B2:B5 lead to a test of C2:D6: the two columns to the right, and one row more
        // than there are bins.
        const TRangeRec b = Normalised(bins);
        // The counts and fractions go beside the bins, the rest below the last.
        if (a.Refused() || ProtectedTarget(BoxAt(b.row1, b.col1 + 1, RangeRows(b) + 1, 2))) return;
        DataBin(analysis, bins);
        break;
    }
    case 'f': {
        const TRangeRec range = a.Range();
        const double start = a.Number(), step = a.Number();
        const int32_t type = a.Int(), order = a.Int();
        // Positions without a cell also refuse the fill on a protected sheet, since the fill makes
        // cells there.
        if (a.Refused() || ProtectedTarget(range)) return;
        DataFill(range, type, order == 1, start, step);
        break;
    }
    case 'g': {
        const TRangeRec variable = a.Range(), formula = a.Range();
        const double target = a.Number(), tolerance = a.Number();
        // Only the first cell of the variable range is tested for protection; the formula range is
        // not.
        if (a.Refused() || ProtectedTarget(BoxAt(variable.row1, variable.col1, 1, 1))) return;
        GoalSeek(variable, formula, target, tolerance);
        break;
    }
    case 'm': {
        const TRangeRec x = a.Range(), y = a.Range(), output = a.Range();
        const std::string terms = a.Text();
        if (a.Refused()) return;
        // The terms must be stored before the protection test, because FitRows counts them to find
        // how many rows the output takes.
        SetRegressionTerms(terms);
        const TRangeRec o = Normalised(output);
        if (ProtectedTarget(BoxAt(o.row1, o.col1, FitRows(x), 2))) return;
        ActiveSettings.ranges[RngRegression1] = x;
        ActiveSettings.ranges[RngRegression2] = y;
        // DataRegressionFit takes no arguments: the sources are left in the settings and the
        // output in CurRange.
        CurRange = output;
        DataRegressionFit();
        break;
    }
    case 'o': {
        const TRangeRec range = a.Range();
        if (a.Refused()) return;
        MacroHost().MacroShowDataForm(range);
        break;
    }
    case 'p': {
        const TRangeRec range = a.Range();
        if (a.Refused() || ProtectedTarget(range)) return;
        DataParse(range);
        break;
    }
    case 'q': {
        const TRangeRec input = a.Range(), criteria = a.Range(), output = a.Range();
        // With an input of 11 rows and an output 3 columns wide, the tested box is 11 rows by 3
        // columns from the output's first corner, however many rows the output range itself has.
        const TRangeRec o = Normalised(output);
        // At most every record of the input goes below the output's field names.
        if (a.Refused() || ProtectedTarget(BoxAt(o.row1, o.col1, RangeRows(input), RangeCols(o)))) return;
        ActiveSettings.ranges[RngQueryInput] = input;
        ActiveSettings.ranges[RngQueryCriteria] = criteria;
        ActiveSettings.ranges[RngQueryOutput] = output;
        DataQuery(input, criteria, output, QueryExtract);
        break;
    }
    case 'r': {
        const TRangeRec x = a.Range(), y = a.Range(), output = a.Range();
        const TRangeRec o = Normalised(output);
        if (a.Refused() || ProtectedTarget(BoxAt(o.row1, o.col1, RegressionRows, 2))) return;
        DataRegression(x, y, output);
        break;
    }
    case 's': DataSortCommand(a); break;
    case 't': DataTableCommand(a); break;
    // Only a word of the family that has no case here.
    default: MacroSyntaxError(); break;
    }
}

// GENADV: one separator or currency setting.
void AdvancedSetting(const std::string& text) {
    // The shortest useful text is a letter and one character; anything shorter changes nothing.
    if (text.size() < 2) return;
    const char which = UpperChar(text[0]);
    char* separator = which == 'A' ? &ArgSeparator : which == 'D' ? &DecimalChar : which == 'T' ? &ThousandsChar : nullptr;
    if (separator) {
        *separator = text[1];
        // The character sets are rebuilt after a separator changes, so that they do not go on
        // holding the old one.
        BuildCharSets();
        return;
    }
    // "CP$" makes "$" the prefix. At most two characters are kept, and "CS" with nothing after it
    // empties the suffix.
    const char place = UpperChar(text[1]);
    if (which != 'C' || (place != 'P' && place != 'S')) return;
    const std::string currency = text.substr(2, CurrencyChars);
    (place == 'P' ? CurrencyPrefix : CurrencySuffix) = currency;
}

// GENCOLOR: a sheet colour from its parts and its default bits.
void SheetColourSetting(int32_t which, int32_t background, int32_t text, int32_t defaults) {
    static constexpr int Colours[7] = {ClrLabels, ClrValues, ClrNegative, ClrUnlocked, ClrCursor, ClrBand, ClrBackground};
    // Other defaults have no meaning: nothing is set.
    if (which < 0 || which > 6 || defaults < 0 || defaults > 3) return;
    // The text colour goes into the top byte and the background below it. The two default bits are
    // then cleared and set only from defaults: text 2, background 255 and defaults 1 give
    // 0x020000FF and, with the background bit, 0x820000FF.
    uint32_t w = (uint32_t(text) << 24) + uint32_t(background);
    w &= ~(BackgroundDefaultBit | TextDefaultBit);
    if (defaults & 1) w |= BackgroundDefaultBit;
    if (defaults & 2) w |= TextDefaultBit;
    ActiveSettings.colours[Colours[which]] = w;
}

void GridLineSetting(int bit, bool on) {
    if (TGrid* g = ActiveGrid()) {
        g->Grid = on ? (g->Grid | bit) : (g->Grid & ~bit);
        g->Refresh();
    }
}

// One GENOPTION item: a letter and a Y/N switch or a number.
void OptionItem(const std::string& item) {
    if (item.empty()) return;
    const char letter = UpperChar(item[0]);
    const bool isSwitch = item.size() == 2;
    const bool yes = isSwitch && UpperChar(item[1]) == 'Y';
    const bool no = isSwitch && UpperChar(item[1]) == 'N';
    // The digits after the letter; a long run stays above every limit.
    size_t digits = 1;
    // The cap is applied after each digit, so n * 10 cannot overflow however many digits follow.
    // "D3" gives 3, which is 8 pages, while a bare "D" has no number and is ignored, unlike "D0"
    // for one page.
    int n = 0;
    for (; digits < item.size() && item[digits] >= '0' && item[digits] <= '9'; ++digits)
        n = std::min(n * 10 + (item[digits] - '0'), 100000);
    const bool hasNumber = digits > 1;
    TForm2* sheet = ActiveSheet();
    switch (letter) {
    // The three alignment letters act by themselves; whatever follows them in the item is not
    // looked at.
    case 'L': ActiveSettings.labelPrefix = '\''; return;
    case 'C': ActiveSettings.labelPrefix = '^'; return;
    case 'R': ActiveSettings.labelPrefix = '"'; return;
    case 'D':
        if (hasNumber && n <= MaxPagesPower) MacroHost().MacroSetSheetPages(n);
        return;
    case 'O':
        if (sheet && hasNumber && n >= 1 && n <= MaxDefaultWidth) SetDefColWidth(*sheet, n);
        return;
    case 'W':
        if (sheet && hasNumber && n >= 1 && n <= MaxDefaultHeight) SetDefRowHeight(*sheet, n);
        return;
    }
    // A switch item is a letter and one character; anything else is left alone.
    if (!isSwitch) return;
    switch (letter) {
    case 'P':
        // The setting and its display are changed together, so the two agree.
        ActiveSettings.protection = yes;
        SheetServices().ShowProtection(yes);
        break;
    case 'A':
        // The setting is the reverse of the switch: "AN" turns manual recalculation on, and any
        // other second character turns it off. Hiding zeros works the same way.
        ActiveSettings.manualRecalc = no;
        SheetServices().ShowRecalcMode();
        break;
    case 'N': ActiveSettings.colourNegative = yes; break;
    case 'B': ActiveSettings.banding = yes; break;
    case 'Z': ActiveSettings.hideZeros = no; break;
    case 'H': GridLineSetting(LineHorizontal, yes); break;
    case 'V': GridLineSetting(LineVertical, yes); break;
    case 'S': GridLineSetting(LineHatched, yes); break;
    case '3':
        ActiveSettings.look3D = yes;
        if (TGrid* g = ActiveGrid()) {
            g->ColHeader()->SetD3on(yes);
            g->RowHeader()->SetD3on(yes);
        }
        break;
    // The last two switches are globals, not part of the active sheet's settings.
    case 'U': USDates = yes; break;
    case 'I': WinCtrl = yes; break;
    }
}

// Items take effect from left to right, so a later one wins over an earlier one for the same
// setting. An overlong item is cut, but the scan goes on from its comma, so its tail is not taken
// for a new item.
void OptionSettings(const std::string& text) {
    size_t from = 0;
    while (from <= text.size()) {
        const size_t comma = std::min(text.find(',', from), text.size());
        OptionItem(text.substr(from, std::min(comma - from, OptionItemChars)));
        from = comma + 1;
    }
}

} // namespace

// The second code character is checked before any argument is read. The settings are stored in the
// sheet window afterwards, because several tools leave their ranges in ActiveSettings.
void ExecDataFamily(char code) {
    const char second = MacroNextChar();
    if (!MacroFamilyHas(code, second)) {
        MacroSyntaxError();
        return;
    }
    DataCommand(second);
    StoreActiveSettings();
}

void ExecViewFamily(char) {
    const char second = MacroNextChar();
    TCommandArgs a;
    if (second == 'v') {
        const std::string flags = a.Text();
        if (a.Refused()) return;
        static constexpr char Bars[] = {'Q', 'M', 'S'};
        for (int kind = 1; kind <= 3; ++kind) {
            // "Q1M0" shows bar 1, hides bar 2 and leaves bar 3 as it is. A letter with anything
            // but 1 after it, or with nothing, hides its bar.
            const size_t at = flags.find(Bars[kind - 1]);
            if (at == std::string::npos) continue;
            MacroHost().MacroShowBar(kind, at + 1 < flags.size() && flags[at + 1] == '1');
        }
    } else if (second == 'z') {
        // Out of range percentages are moved to the nearest limit, not refused: 500 becomes 200
        // and 0 becomes 20.
        const int32_t percent = std::clamp<int32_t>(a.Int(), ZoomMin, ZoomMax);
        if (a.Refused()) return;
        GridZoom = percent;
        SheetZoom = percent;
        MacroHost().RefreshActiveView();
    } else {
        MacroSyntaxError();
    }
}

void ExecSettingsFamily(char) {
    const char second = MacroNextChar();
    TCommandArgs a;
    switch (second) {
    case 'a': AdvancedSetting(a.Text()); break;
    case 'c': {
        // Each declarator is complete before the next begins, so the four numbers are read in the
        // order of the line.
        const int32_t which = a.Int(), background = a.Int(), text = a.Int(), defaults = a.Int();
        SheetColourSetting(which, background, text, defaults);
        break;
    }
    case 'f':
        ActiveSettings.defaultFormat = ParseFormatCode(a.Text().substr(0, MacroFormatChars));
        MacroHost().RefreshActiveView();
        break;
    case 'o': OptionSettings(a.Text()); break;
    // The font text is read; no font follows it.
    case 't': a.Text(); break;
    default: MacroSyntaxError(); return;
    }
    // Reached by each known word; an unknown one has returned above and stores nothing.
    StoreActiveSettings();
}

} // namespace krv
