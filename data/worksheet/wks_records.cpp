#include "data/worksheet/wks_records.h"

#include "engine/files/graph_record.h"

namespace krv {

uint8_t WksSplitMode = 0;
bool WksSyncFlag = false;
uint16_t WksDefaultWidth = 0;
uint8_t WksTableType = 1;

// Bytes of the serialised graph record.
std::array<uint8_t, GraphRecSize> GraphBytes(const TGraphRec& g) {
    std::array<uint8_t, GraphRecSize> b{};
    GraphRecToBytes(g, b.data());
    return b;
}

} // namespace krv
