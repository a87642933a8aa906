#pragma once
// Sample sheets and graph records of every type, for paint tests and benchmarks.
#include <cmath>
#include <string>

#include "engine/sheet/cell_entry.h"
#include "engine/files/graph_record.h"

namespace krv::test {

inline TRangeRec SampleRange(int col1, int row1, int col2, int row2) {
    TRangeRec r;
    r.col1 = int16_t(col1);
    r.row1 = int16_t(row1);
    r.col2 = int16_t(col2);
    r.row2 = int16_t(row2);
    return r;
}

// Fills the current document and CurGraph with a graph of the type: the X
// range in column A, `series` series of `points` values in B.., titles and
// legends. Contours take a square matrix of about `points` cells instead.
inline void FillSampleGraph(int type, int points, int series = 3) {
    ResetGraphSettings();
    TGraphRec& g = CurGraph;
    g.GraphType = uint8_t(type);
    const bool pie = type == 2 || type == 14 || type == 15;
    if (type == 13) {
        const int n = std::max(3, int(std::sqrt(double(points))));
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c)
                PutCellNumber(r, c, std::sin(r * 6.0 / n) * std::cos(c * 5.0 / n) * 100);
        g.XRange = SampleRange(0, 0, n - 1, n - 1);
        g.SeriesRange[0] = g.XRange;
    } else {
        const bool angles = type == 7 || type == 10;
        for (int i = 0; i < points; ++i) {
            const double x = angles ? i * 2 * M_PI / points : i + 1;
            PutCellNumber(i, 0, x);
            for (int s = 0; s < series; ++s) {
                const double wave = 50 + 40 * std::sin(i * 6.2832 / std::max(8, points / 4) + s);
                PutCellNumber(i, s + 1, pie && s > 0 ? (s == 1 ? (i == 1 ? 20 : 0) : 0) : wave + 10 * s);
            }
        }
        g.XRange = SampleRange(0, 0, 0, points - 1);
        for (int s = 0; s < series; ++s) g.SeriesRange[s] = SampleRange(s + 1, 0, s + 1, points - 1);
    }
    const std::string titles[4] = {"Sales by Region", "First Half", "Month", "Units"};
    for (int i = 0; i < 4; ++i) titles[i].copy(g.Titles[i], 40);
    const char* legends[3] = {"North", "South", "West"};
    for (int i = 0; i < 3; ++i) std::string(legends[i]).copy(g.Legends[i], 20);
    g.Options = 3 | 4; // solid grid both ways
    g.XStep = type == 7 || type == 10 ? 8 : 4;
}

} // namespace krv::test
