// Painting a full-screen pane of numbers and labels, and scrolling it by a row.
#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <string>

#include "sheetview/grid.h"

namespace {

using namespace krv;

// A plain row painter: white cells, grey grid lines, right-aligned numbers
// and left-aligned labels, clipped to their cells.
void PaintRow(TGrid* g, TCanvas& c, int row, int cols, int cole, bool) {
    TFont f;
    f.height = -12;
    c.SetFont(f);
    c.SetTextColor(clBlack);
    c.SetPen({clSilver});
    // A negative row or column is the complement of its index, so -1 stands for 0 and -3 for 2.
    // The plain index is used for the text.
    const int r = row < 0 ? ~row : row;
    const int from = cols < 0 ? ~cols : cols, to = cole < 0 ? ~cole : cole;
    for (int k = from; k <= to; ++k) {
        // CellRect gets row and column in the form they came in, so a column is complemented
        // again: with cols at -1, k = 2 is passed as -3.
        const TRect rc = g->CellRect(row, cols < 0 ? ~k : k);
        c.FillRect(rc, clWhite);
        // Both lines lie on the cell's own last pixels, inside the area just filled, so they must
        // follow the fill and the next cell's fill leaves them alone.
        c.Line(rc.right - 1, rc.top, rc.right - 1, rc.bottom);
        c.Line(rc.left, rc.bottom - 1, rc.right, rc.bottom - 1);
        if (k % 4 == 0) {
            const std::string label = "Item " + std::to_string(r + 1);
            c.SetTextAlign(TA_LEFT | TA_TOP);
            c.ExtTextOut(rc.left + 2, rc.top + 1, ETO_CLIPPED, rc, label);
        } else {
            // Row 0, column 1 gives 37 + 1013, shown as "1050.25 ".
            const std::string number = std::to_string((r + 1) * 37 + k * 1013) + ".25 ";
            c.SetTextAlign(TA_RIGHT | TA_TOP);
            c.ExtTextOut(rc.right - 1, rc.top + 1, ETO_CLIPPED, rc, number);
        }
    }
}

struct Pane {
    Pane() {
        // The painter is attached before the grid is shown, so the first paint already uses it.
        g.OnDrawRow = PaintRow;
        g.resize(1920, 1080);
        g.show();
        TCustomControl::UpdateAll(&g);
    }
    TGrid g;
};

void BM_PaintFullPane(benchmark::State& state) {
    Pane p;
    for (auto _ : state) {
        p.g.Refresh();
        TCustomControl::UpdateAll(&p.g);
    }
    state.counters["rows"] = p.g.Nrows() + 2;
    state.counters["cols"] = p.g.Ncols() + 2;
}
BENCHMARK(BM_PaintFullPane)->Unit(benchmark::kMillisecond);

void BM_ScrollOneRow(benchmark::State& state) {
    Pane p;
    int top = 0;
    for (auto _ : state) {
        // After 8,001 scrolls the pane jumps back to the top, which keeps it from running off the
        // end of the sheet however many rounds are run.
        if (top > 8000) {
            top = 0;
            p.g.SetToprow(0);
        }
        // This is the row just below the view: with top row 10 and 50 rows showing, row 60.
        p.g.ScrollUpOneRow(p.g.Toprow() + p.g.Nrows(), false);
        ++top;
    }
}
BENCHMARK(BM_ScrollOneRow)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
