#include "data/worksheet/wks_records.h"

#include "engine/files/graph_record.h"

#include <cmath>

namespace krv {

uint8_t WksSplitMode = 0;
bool WksSyncFlag = false;
uint16_t WksDefaultWidth = 0;
uint8_t WksTableType = 1;

double FixDouble(double x) { return std::isfinite(x) ? x : 0; }

TRangeRec NormalRange(const TRangeRec& r) {
    TRangeRec n;
    n.col1 = std::min(r.col1, r.col2);
    n.col2 = std::max(r.col1, r.col2);
    n.row1 = std::min(r.row1, r.row2);
    n.row2 = std::max(r.row1, r.row2);
    return n;
}

// Bytes of the serialised graph record.
std::array<uint8_t, GraphRecSize> GraphBytes(const TGraphRec& g) {
    std::array<uint8_t, GraphRecSize> b{};
    GraphRecToBytes(g, b.data());
    return b;
}

} // namespace krv
