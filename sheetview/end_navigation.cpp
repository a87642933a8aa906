#include "sheetview/end_navigation.h"

#include <algorithm>

#include "engine/store/cell_store.h"
#include "platform/vkeys.h"

namespace krv {

bool EndMoveStep(int row, int col) {
    if (!IsCellAddrValid(row, col))
        return false;
    const PoolRef cell = FindCell(row, col);
    return cell && CellKindOf(cell) != KindBlank;
}

namespace {

// Right and down: along the run the first probe starts, up to the used area's
// edge; an empty run that reaches past it ends at the sheet's edge.
template <class Occupied> int EndForward(int from, int last, int edge, Occupied occupied) {
    int p = std::min(from + 1, edge);
    const bool g = occupied(p);
    while (occupied(p) == g && p <= last)
        ++p;
    if (g)
        --p;
    return p > last ? edge : p;
}

// Left and up: a probe past the used area jumps to just beyond it, then walks
// back along the run the first probe starts. An empty run ends on the first
// occupied cell; with none, a column walk ends one before the minimum (the
// grid clamps that, with its beep) and a row walk on the minimum.
template <class Occupied>
int EndBackward(int from, int first, int last, Occupied occupied, bool toBeforeFirst) {
    int p = std::max(from - 1, first);
    const bool g = occupied(p);
    if (p > last + 1)
        p = last + 1;
    if (toBeforeFirst) {
        do
            --p;
        while (p >= first && occupied(p) == g);
        return g ? p + 1 : p;
    }
    while (occupied(p) == g && p > first)
        --p;
    // An occupied run ends on its last occupied cell, also when the walk
    // stopped on an empty cell at the minimum.
    if (g && occupied(p) != g)
        ++p;
    return p;
}

} // namespace

void EndMove(int key, int minRow, int minCol, int& col, int& row, int maxCol, int maxRow) {
    const int r0 = row, c0 = col;
    auto inRow = [r0](int c) { return EndMoveStep(r0, c); };
    auto inCol = [c0](int r) { return EndMoveStep(r, c0); };
    switch (key) {
    case VK_RIGHT: col = EndForward(col, LastCol, maxCol, inRow); break;
    case VK_DOWN: row = EndForward(row, LastRow, maxRow, inCol); break;
    case VK_LEFT: col = EndBackward(col, minCol, LastCol, inRow, true); break;
    case VK_UP: row = EndBackward(row, minRow, LastRow, inCol, false); break;
    default: break;
    }
}

} // namespace krv
