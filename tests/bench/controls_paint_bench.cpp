// Painting each of the program's own controls, and filling the font picker.
#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <string>
#include <vector>

#include "controls/drop_down_list.h"
#include "controls/font_picker.h"
#include "controls/labelled_entry.h"
#include "controls/list_menu.h"
#include "controls/macro_toolbar.h"
#include "controls/option_buttons.h"
#include "controls/palette_box.h"
#include "controls/two_way_button.h"

namespace {

using namespace krv;

// One full repaint of a control's backing image.
void PaintLoop(benchmark::State& state, TCustomControl& c) {
    // Showing the control and the first UpdateAll come before the loop, so their cost stays out of
    // the timing.
    c.show();
    TCustomControl::UpdateAll(&c);
    for (auto _ : state) {
        // The two calls together make one timed repaint: Invalidate goes first so that Update
        // finds the control due for redrawing.
        c.Invalidate();
        c.Update();
    }
}

void BM_PaintEntryFieldSpin(benchmark::State& state) {
    TPEdit f;
    f.resize(150, 22);
    f.SetButton(true);
    f.SetUpdn(true);
    PaintLoop(state, f);
}
BENCHMARK(BM_PaintEntryFieldSpin)->Unit(benchmark::kMicrosecond);

void BM_PaintTwoWayButton(benchmark::State& state) {
    Tspdbtn b;
    QImage g(54, 18, QImage::Format_RGB32);
    // QImage's constructor leaves its pixels uninitialised, so the fill is what gives the glyph
    // defined contents.
    g.fill(Qt::gray);
    b.SetGlyph(g);
    b.SetMode(Tspmode::Vert);
    PaintLoop(state, b);
}
BENCHMARK(BM_PaintTwoWayButton)->Unit(benchmark::kMicrosecond);

void BM_PaintOptionButtons(benchmark::State& state) {
    TBmpBut b;
    b.SetGroupon(true);
    b.SetCaption(" &Format ");
    // 5 rows of 3 make 15 places, one for each item built below; change these numbers and the
    // loop's limit together.
    b.SetRows(5);
    b.SetCols(3);
    b.SetBw(48);
    b.SetBh(13);
    std::vector<std::string> items;
    for (int i = 0; i < 15; ++i)
        items.push_back("&Item " + std::to_string(i));
    b.SetItems(items);
    b.SetItemindex(4);
    b.SetSticky(true);
    PaintLoop(state, b);
}
BENCHMARK(BM_PaintOptionButtons)->Unit(benchmark::kMicrosecond);

void BM_PaintDropDownBox(benchmark::State& state) {
    TCbox b;
    b.SetCaption(QStringLiteral("Liberation Sans"));
    PaintLoop(state, b);
}
BENCHMARK(BM_PaintDropDownBox)->Unit(benchmark::kMicrosecond);

void BM_PaintPaletteBox(benchmark::State& state) {
    Tclrbox b;
    b.resize(169, 49);
    b.SetCindex(20);
    PaintLoop(state, b);
}
BENCHMARK(BM_PaintPaletteBox)->Unit(benchmark::kMicrosecond);

void BM_PaintColourBox(benchmark::State& state) {
    Tclrcombo b;
    b.SetCaption(QStringLiteral("B"));
    b.SetClr(clNavy);
    PaintLoop(state, b);
}
BENCHMARK(BM_PaintColourBox)->Unit(benchmark::kMicrosecond);

void BM_PaintListMenu(benchmark::State& state) {
    ttabmenu m;
    m.resize(120, 200);
    m.SetCaption("Pages");
    m.SetItems({"&Format", "&Shade", "&Typeface", "&Prefix", "&Lock", "&Border"});
    // The selected index and the marked one differ, so the two states fall on separate items.
    m.SetItemIndex(2);
    m.MarkItem(1);
    PaintLoop(state, m);
}
BENCHMARK(BM_PaintListMenu)->Unit(benchmark::kMicrosecond);

void BM_PaintMacroToolbar(benchmark::State& state) {
    tbarmenu t(nullptr, std::string());
    t.SetBarheight(24);
    // The width equals the bar height of 24, and the height comes to 13 * 24 + 12 = 324.
    t.resize(24, 13 * 24 + 12);
    t.SetItems({"Su|Sum|{CALC}", "Go|Goto|{GOTO}A1~"});
    PaintLoop(state, t);
}
BENCHMARK(BM_PaintMacroToolbar)->Unit(benchmark::kMicrosecond);

void BM_PaintColourGrid(benchmark::State& state) {
    Tcolorpanel p;
    p.resize(44, 48);
    p.SetGridShown(true);
    p.SetSelected(9);
    PaintLoop(state, p);
}
BENCHMARK(BM_PaintColourGrid)->Unit(benchmark::kMicrosecond);

void BM_FillFontPicker1000(benchmark::State& state) {
    std::vector<TFontFamily> families;
    // 7919 shares no factor with 1000, so the remainders give 1000 different names in scrambled
    // order: 0000, 0919, 0838 and so on. The flag is false for every third family, 334 of them.
    for (int i = 0; i < 1000; ++i)
        families.push_back({QStringLiteral("Family %1").arg((i * 7919) % 1000, 4, 10, QLatin1Char('0')), i % 3 != 0});
    // The picker is built once, outside the timing; from the second round on, each fill meets a
    // picker that has been filled before.
    Tfontmenu picker(nullptr, {});
    for (auto _ : state)
        picker.FillFontList(families);
    state.counters["families"] = 1000;
}
BENCHMARK(BM_FillFontPicker1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin while QApplication is constructed, so this has to come first.
    // The final 1 replaces a value already set, and the run needs no display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    // The BENCHMARK lines only register; the controls are created inside RunSpecifiedBenchmarks,
    // while app exists, as Qt widgets require. QApplication has already taken its own options out
    // of argc and argv.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
