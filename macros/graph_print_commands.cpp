// The graph family writes the current graph with the value codes of the
// graph settings dialog, keeps named graphs and shows the graph window; the
// print family sets up the sheet's page and prints through the print engine.
#include "macros/file_commands.h"
#include "macros/macro_commands.h"

#include <QPageLayout>
#include <QPrinter>
#include <cmath>
#include <string>
#include <vector>

#include "engine/files/graph_record.h"
#include "engine/files/settings_file.h"
#include "engine/formula/recalc.h"
#include "engine/store/cell_store.h"
#include "engine/values/text_routines.h"
#include "engine/values/value_format.h"
#include "graphs/graph_dialog.h"
#include "graphs/print_engine.h"
#include "macros/macro_interpreter.h"
#include "sheetview/worksheet_window.h"
#include "sheetview/worksheet_window_input.h"

namespace krv {

namespace {

// Macros number the series 1 to 6 while the record's arrays start at 0, so the commands check the
// number against this count and then index with one less.
constexpr int SeriesCount = 6;
constexpr int TitleCount = 4;
// Text elements run 0 to 6. Their colours sit in ColourIndex from 8 on, so element 6 uses entry
// 14.
constexpr int TextElements = 7;
// Counts the letter and any spaces before it, because the cut is made before trimming.
constexpr size_t OptionItemMax = 20;
// The record's text fields and the part of them a macro fills: one
// character is kept for the zero that ends the text.
constexpr int TitleLen = 40, LegendLen = 20, FontNameLen = 20;
// The number of items of the dialog's lists of symbols, patterns,
// thicknesses and line styles; an option gives the 0-based item.
constexpr int MarkerItems = 16, HatchItems = 8, ThicknessItems = 5, LineStyleItems = 6;
constexpr int PaletteMax = 15;
constexpr int ShowMax = 3;

struct TOptionItem {
    char letter;
    std::string value;
};

// "M,L0,U100": each item's letter upper-cased and the value text after it.
std::vector<TOptionItem> OptionItems(const std::string& text) {
    std::vector<TOptionItem> items;
    // The <= lets an empty text, or the empty piece after a last comma, run through once more.
    // Such pieces are dropped below, and start then stands past the size, which ends the loop.
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        // Only this item is shortened. The next one still starts after the comma, so an overlong
        // item does not spill into its neighbour.
        std::string item = text.substr(start, std::min(end - start, OptionItemMax));
        TrimSpaces(item);
        if (!item.empty()) items.push_back({UpperChar(item[0]), item.substr(1)});
        start = end + 1;
    }
    return items;
}

// The result must be tested before x is used: callers pass x unset. Empty text, a parse error,
// infinity and NaN all give false.
bool RealValue(const std::string& v, double& x) {
    int errpos = 0;
    StrToNumber(v, x, errpos);
    return !v.empty() && errpos == 0 && std::isfinite(x);
}

// A whole number in lo..hi; anything else is no value.
bool IntIn(const std::string& v, int lo, int hi, int& n) {
    double x;
    // The limits are compared while the value is still a double, so the conversion below cannot
    // overflow. On false n is not written, which is how a bad option leaves the old setting in
    // place.
    if (!RealValue(v, x) || x != std::floor(x) || x < lo || x > hi) return false;
    n = int(x);
    return true;
}

bool IntValue(const std::string& v, int& n) { return IntIn(v, -32768, 32767, n); }

// A range argument into CurRange. A bad one stops the macro at its cell
// before the command has changed anything.
bool ReadRangeArg(TRangeRec& range) {
    ReadArgRange();
    if (CalcError) {
        MacroSyntaxError();
        return false;
    }
    // Written only on success. Callers return at once on false, so they never store an unset
    // range.
    range = CurRange;
    return true;
}

// Finds the first item whose letter after its first & matches, as "Ba&r" would for R, or gives -1.
// The letter must come in upper case, as only the item's side is converted here. An & at the very
// end marks nothing.
template <size_t N> int ItemOfLetter(const std::array<std::string_view, N>& items, char letter) {
    for (size_t i = 0; i < N; ++i) {
        const size_t amp = items[i].find('&');
        if (amp != std::string_view::npos && amp + 1 < items[i].size() && UpperChar(items[i][amp + 1]) == letter)
            return int(i);
    }
    return -1;
}

void GraphTypeCommand() {
    const int32_t kind = ReadArgInt();
    const std::string text = ReadArgString();
    if (text.empty()) return;
    const char letter = UpperChar(text[0]);
    // Only 2 selects the flat list; every other number takes the 3D one. The same flag must go to
    // GraphTypeOfItem, since an item's position has a meaning only within its own list.
    const bool threeD = kind != 2;
    const int item = threeD ? ItemOfLetter(GraphTypeItems3D, letter) : ItemOfLetter(GraphTypeItems2D, letter);
    if (item >= 0) CurGraph.GraphType = uint8_t(GraphTypeOfItem(threeD, item));
}

void GraphSeriesCommand() {
    const int32_t n = ReadArgInt();
    TRangeRec range;
    if (!ReadRangeArg(range)) return;
    // 0 is the X range and 1 to 6 are the series. Another number stores nothing, though its range
    // has been read and a bad one has already stopped the macro.
    if (n == 0)
        CurGraph.XRange = range;
    else if (n >= 1 && n <= SeriesCount)
        CurGraph.SeriesRange[n - 1] = range;
}

// The position first, the series last: the range belongs to that series.
void GraphLabelCommand() {
    const int32_t place = ReadArgInt();
    TRangeRec range;
    if (!ReadRangeArg(range)) return;
    const int32_t s = ReadArgInt();
    if (s < 1 || s > SeriesCount) return;
    CurGraph.LabelRange[s - 1] = range;
    // A place outside 1 to 5 keeps the series' old placement, although its new label range has
    // been stored.
    if (place >= 1 && place <= 5) CurGraph.LabelPlace[s - 1] = uint8_t(place);
}

void GraphLegendCommand() {
    const int32_t s = ReadArgInt();
    const std::string text = ReadArgString();
    // The number after the text is not used, but it has to be taken from the line like the other
    // arguments.
    ReadArgInt();
    if (s >= 1 && s <= SeriesCount) StoreFixed(CurGraph.Legends[s - 1], LegendLen, text.substr(0, LegendLen - 1));
}

void GraphHeadingCommand() {
    const int32_t n = ReadArgInt();
    const std::string text = ReadArgString();
    if (n >= 0 && n < TitleCount) StoreFixed(CurGraph.Titles[n], TitleLen, text.substr(0, TitleLen - 1));
}

// "Arial,24,BI,1": name, size, style letters, colour. A size or colour left
// out (or not a number) stays as it was.
void GraphFontCommand() {
    const int32_t e = ReadArgInt();
    const std::string font = ReadArgString();
    if (e < 0 || e >= TextElements) return;
    std::vector<std::string> parts;
    // Unlike OptionItems, this split keeps empty parts, because position decides the meaning:
    // "Arial,,B" has an empty size and B as its style. Empty text still gives one part, so
    // parts[0] exists.
    for (size_t start = 0; start <= font.size();) {
        size_t end = font.find(',', start);
        if (end == std::string::npos) end = font.size();
        parts.push_back(font.substr(start, end - start));
        start = end + 1;
    }
    TGraphRec& g = CurGraph;
    g.FontName[e].set(parts[0].substr(0, FontNameLen));
    int n;
    if (parts.size() > 1 && IntIn(parts[1], 1, 255, n)) g.TextSize[e] = uint8_t(n);
    // Letters add up, so "BI" gives 1 + 2 = 3, and unknown letters add 0. The style is stored even
    // when left out, which clears it; the name is likewise always replaced.
    int style = 0;
    if (parts.size() > 2)
        for (char c : parts[2]) {
            c = UpperChar(c);
            style |= c == 'B' ? 1 : c == 'I' ? 2 : c == 'U' ? 4 : 0;
        }
    g.TextStyle[e] = uint8_t(style);
    if (parts.size() > 3 && IntIn(parts[3], 0, PaletteMax, n)) g.ColourIndex[8 + e] = uint8_t(n);
}

void GraphScaleCommand() {
    const int32_t axis = ReadArgInt();
    const std::string options = ReadArgString();
    if (axis != 0 && axis != 1) return;
    const bool x = axis == 0;
    TGraphRec& g = CurGraph;
    // Both axes share AxisFlags, so E and N may touch only the bit of the axis named.
    const uint8_t logBit = x ? 0x80 : 0x40;
    // Items apply in the order written, so a later one overrides an earlier one, and a bad value
    // skips only its own item.
    for (const TOptionItem& it : OptionItems(options)) {
        double v;
        int n;
        switch (it.letter) {
        // Only the flag changes: the limits and step stay in the record. In the same way L and U
        // store a limit without switching to manual, which takes an M.
        case 'A': (x ? g.XManual : g.YManual) = 0; break;
        case 'M': (x ? g.XManual : g.YManual) = 1; break;
        case 'L':
            if (RealValue(it.value, v)) (x ? g.XLow : g.YLow) = v;
            break;
        case 'U':
            if (RealValue(it.value, v)) (x ? g.XHigh : g.YHigh) = v;
            break;
        case 'K':
            if (IntIn(it.value, 0, 255, n)) (x ? g.XStep : g.YStep) = uint8_t(n);
            break;
        case 'D':
            // One 16-bit field holds both axes, X in the low byte and Y in the high. With 0x0305
            // stored, D4 gives 0x0304 for X and 0x0405 for Y; the mask keeps the other axis.
            if (IntIn(it.value, 0, 255, n))
                g.Divisions = uint16_t(x ? (g.Divisions & 0xFF00) | n : (g.Divisions & 0x00FF) | (n << 8));
            break;
        case 'E': g.AxisFlags |= logBit; break;
        case 'N': g.AxisFlags &= uint8_t(~logBit); break;
        case 'F': (x ? g.XFormat : g.YFormat) = ParseFormatCode(it.value); break;
        default: break;
        }
    }
}

// A 0-based list item k stored as k + 1; a k past the list is ignored, as
// the drawing would have nothing to show for it.
void StoreItem(uint8_t& field, const std::string& value, int items) {
    int k;
    // With the 8 hatch items, 7 is stored as 8 and a value of 8 is ignored. 0 is never written
    // here.
    if (IntIn(value, 0, items - 1, k)) field = uint8_t(k + 1);
}

// Colours are stored as given, without the shift by one that StoreItem makes.
void StoreColour(uint8_t& field, const std::string& value) {
    int c;
    if (IntIn(value, 0, PaletteMax, c)) field = uint8_t(c);
}

// s must be 1 to 6; GraphOptionsCommand checks it before calling.
void SeriesOptions(int s, const std::string& options) {
    TGraphRec& g = CurGraph;
    const int i = s - 1;
    for (const TOptionItem& it : OptionItems(options)) {
        int n;
        switch (it.letter) {
        case 'B': StoreColour(g.BackColour[i], it.value); break;
        case 'F': StoreColour(g.ColourIndex[i], it.value); break;
        case 'H': StoreItem(g.Hatch[i], it.value, HatchItems); break;
        case 'M': StoreItem(g.Marker[i], it.value, MarkerItems); break;
        case 'S': StoreItem(g.LineStyle[i], it.value, LineStyleItems); break;
        case 'T': StoreItem(g.Thickness[i], it.value, ThicknessItems); break;
        case 'O':
            if (IntIn(it.value, 0, ShowMax, n)) g.Show[i] = uint8_t(n);
            break;
        default: break;
        }
    }
}

void GraphWideOptions(const std::string& options) {
    TGraphRec& g = CurGraph;
    for (const TOptionItem& it : OptionItems(options)) {
        switch (it.letter) {
        // S and D set and clear bit 4 of the byte that G overwrites, so order matters: "S,GH" ends
        // as 1, while "GH,S" ends as 5.
        case 'S': g.Options |= 4; break;
        case 'D': g.Options &= uint8_t(~4); break;
        case 'G': {
            // The whole byte: the line style and legend bits go too.
            static constexpr std::string_view grids = "NHVB";
            // The position in the string is the stored value: N 0, H 1, V 2, B 3. A missing or
            // unknown letter leaves the byte alone.
            const size_t grid = it.value.empty() ? std::string_view::npos : grids.find(UpperChar(it.value[0]));
            if (grid != std::string_view::npos) g.Options = uint8_t(grid);
            break;
        }
        // Entries 6 and 7 lie between the six series colours and the text colours that start at 8.
        case 'I': StoreColour(g.ColourIndex[7], it.value); break;
        case 'O': StoreColour(g.ColourIndex[6], it.value); break;
        default: break;
        }
    }
}

void GraphOptionsCommand() {
    const int32_t n = ReadArgInt();
    const std::string options = ReadArgString();
    // Any number outside 1 to 6 means the whole graph, where the letters differ: S is a line style
    // for a series but an option bit here.
    if (n >= 1 && n <= SeriesCount)
        SeriesOptions(n, options);
    else
        GraphWideOptions(options);
}

void GraphNameCommand() {
    const int32_t n = ReadArgInt();
    // Upper-cased for saving, using and deleting alike, so a macro may write the name in any case.
    const std::string name = Upper(ReadArgString());
    switch (n) {
    // A graph without a name could never be found again.
    case 0:
        if (!name.empty()) SaveGraphAs(name);
        break;
    case 1: UseGraph(name); break;
    case 2: DeleteGraph(name); break;
    default: break;
    }
}

void GraphViewCommand() {
    // Read into variables first, because C++ does not fix the order in which call arguments are
    // evaluated and the macro's arguments must be taken left to right.
    const int32_t flags = ReadArgInt();
    const int32_t interval = ReadArgInt();
    SheetCommands().ShowGraphWindow(flags, interval);
}

void ExecGraphCommand(char code) {
    switch (code) {
    case 't': GraphTypeCommand(); break;
    case 's': GraphSeriesCommand(); break;
    case 'l': GraphLabelCommand(); break;
    case 'g': GraphLegendCommand(); break;
    case 'h': GraphHeadingCommand(); break;
    case 'f': GraphFontCommand(); break;
    case 'c': GraphScaleCommand(); break;
    case 'o': GraphOptionsCommand(); break;
    case 'n': GraphNameCommand(); break;
    case 'v': GraphViewCommand(); break;
    case 'w': MacroHost().ViewGraph(); break;
    default: MacroSyntaxError(); break;
    }
}

void PrintMarginCommand() {
    const std::string options = ReadArgString();
    static constexpr std::string_view sides = "TLRB"; // the order of the margins
    for (const TOptionItem& it : OptionItems(options)) {
        // The letter's position is the index into the margins, so "T1,B2" sets margins[0] to 1 and
        // margins[3] to 2.
        const size_t side = sides.find(it.letter);
        double v;
        // As the print dialog's margin fields: no margin below 0.
        if (side != std::string_view::npos && RealValue(it.value, v) && v >= 0) ActiveSettings.margins[side] = v;
    }
}

void PrintOptionCommand() {
    const std::string options = ReadArgString();
    for (const TOptionItem& it : OptionItems(options)) {
        int n;
        switch (it.letter) {
        case 'F':
            // 1 switches on and any other whole number switches off; a value that is no number
            // changes nothing. The same holds for G and M.
            if (IntValue(it.value, n)) PrintFrame = n == 1;
            break;
        case 'G':
            if (IntValue(it.value, n)) PrintGrid = n == 1;
            break;
        case 'M':
            if (IntValue(it.value, n)) PrintMono = n == 1;
            break;
        case 'S':
            // A percentage outside the limits is ignored, not moved to the nearest limit.
            if (IntIn(it.value, MinPrintPercent, MaxPrintPercent, n)) ActiveSettings.printScale = int16_t(n);
            break;
        case 'L': CurrentPrinter().setPageOrientation(QPageLayout::Landscape); break;
        case 'P': CurrentPrinter().setPageOrientation(QPageLayout::Portrait); break;
        default: break;
        }
    }
}

void ExecPrintCommand(char code) {
    TSheetSettings& s = ActiveSettings;
    TRangeRec range;
    switch (code) {
    case 'a':
        PrintSheetRange(false);
        break;
    case 'r':
        if (!ReadRangeArg(range)) return;
        // PrintSheetRange is handed no range, so the settings must hold it before the call. It
        // stays as the sheet's print range afterwards.
        s.ranges[RngPrint] = range;
        PrintSheetRange(true);
        break;
    case 'n': {
        // The length limit applies to the name as typed, before MacroPath puts the macro's
        // directory in front.
        const std::string name = ReadArgString().substr(0, MaxStrLen);
        if (!ReadRangeArg(range)) return;
        s.ranges[RngPrint] = range;
        PrintRangeToFile(MacroPath(name), s.ranges[RngPrint]);
        break;
    }
    case 'g':
        // An index of 0 or less prints nothing, and the macro goes on without an error.
        if (const int index = FindGraph(ReadArgString().substr(0, MaxStrLen)); index > 0) PrintNamedGraph(index);
        break;
    case 'b': {
        const int32_t n = ReadArgInt();
        if (n != 0 && n != 1) {
            // Taken from the line all the same, or its text would be typed into the sheet.
            ReadArgText();
            break;
        }
        if (!ReadRangeArg(range)) return;
        s.ranges[n == 0 ? RngBorderCols : RngBorderRows] = range;
        break;
    }
    case 'h':
    case 'f': {
        const std::string text = ReadArgString();
        ReadArgInt();
        (code == 'h' ? s.header : s.footer).set(text);
        break;
    }
    case 'm': PrintMarginCommand(); break;
    case 'o': PrintOptionCommand(); break;
    default: MacroSyntaxError(); return;
    }
    // Cases that break arrive here, so changes made in ActiveSettings are stored with the active
    // sheet. A bad range or an unknown code returns earlier, having changed no setting.
    if (TForm2* sheet = ActiveSheet()) sheet->StoreSettings();
}

} // namespace

// The second letter picks the command; when NextFamilyCode gives none, nothing is run.
void GraphFamilyCommand(char) {
    char second = 0;
    if (NextFamilyCode(second)) ExecGraphCommand(second);
}

void PrintFamilyCommand(char) {
    char second = 0;
    if (NextFamilyCode(second)) ExecPrintCommand(second);
}

} // namespace krv
