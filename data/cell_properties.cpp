/*
 * Writes chosen attributes into the packed fields of the cell records in a range.
 * ApplyCellProperties orders and checks the corners and saves the undo state, then takes one of
 * two paths: under protection it visits existing unlocked cells, otherwise it weighs the missing
 * cells against the pool's room and makes them as it walks. Both paths hand their cells to
 * ApplyTo, which changes only the attributes its mask selects.
 */
#include "data/cell_properties.h"

#include <algorithm>

#include "engine/store/cell_walk.h"
#include "engine/host/error_box.h"
#include "engine/values/addresses.h"
#include "engine/store/cell_store.h"
#include "engine/sheet/undo.h"

namespace krv {

namespace {

constexpr uint8_t SidesAll = 0xFF;

void ApplyTo(TCellRec* c, const TRangeRec& box, int row, int col, const TCellProperties& p, int mask) {
    if (mask & PropFormat) c->format = TFormatCode((c->format & 0x80) | (p.format & 0x7F));
    // Bits 24 to 30 belong to the text colour and stay; p.shade is not masked, so it must leave
    // those bits clear.
    if (mask & PropShade) c->colour = (c->colour & 0x7F000000u) | p.shade;
    if (mask & PropTypeface) {
        c->typeface = p.typeface;
        c->fontSize = p.fontSize;
        c->style = uint8_t((c->style & 0xF0) | (p.style & 0x07));
        c->colour = (c->colour & 0x80FFFFFFu) | (TCellColor(p.textColour & 0x0F) << 24);
    }
    if (mask & PropPrefix) {
        if (CellKind(c->kind) != KindLabel) {
            // Alignment takes bits 4 to 6 of style; a label carries its prefix as the first
            // character of its text instead, replaced below.
            c->style = uint8_t((c->style & 0x8F) | ((p.alignment & 7) << 4));
        } else if (c->text) {
            std::string s = HeapString(c->text);
            if (!s.empty() && s[0] != p.prefix) {
                s[0] = p.prefix;
                PoolRef text = c->text;
                AssignHeapString(text, s);
                c->text = text;
            }
        }
    }
    if (mask & PropLock) c->format = TFormatCode((c->format & 0x7F) | p.lockBit);
    if (mask & PropBorder) {
        const uint8_t edge = EdgeSides(box, row, col);
        uint8_t sides = 0;
        // In the top left cell of a 2 x 2 range edge is 0xC3. Pattern 0x55 then gives 0x41 for
        // BorderOut and 0x14 for BorderIn; BorderClear leaves sides at 0 and wipes the border.
        switch (p.borderApply) {
        case BorderIn: sides = uint8_t(~edge); break;
        case BorderOut: sides = edge; break;
        case BorderAll: sides = SidesAll; break;
        default: break;
        }
        c->border = uint8_t(p.borderPattern & sides);
    }
}

// Cells of the box the walk would have to make.
int64_t MissingCells(const TRangeRec& box) {
    const int64_t width = box.col2 - box.col1 + 1;
    int64_t missing = 0;
    for (int r = box.row1; r <= box.row2; ++r) {
        int64_t have = 0;
        for ([[maybe_unused]] const TWalkCell c : CellsOfRow(r, box.col1, box.col2)) ++have;
        missing += width - have;
    }
    return missing;
}

} // namespace

// The corners may come in either order, and sides add up: a one-cell range gives 0xFF.
uint8_t EdgeSides(const TRangeRec& range, int row, int col) {
    uint8_t sides = 0;
    if (col == std::min(range.col1, range.col2)) sides |= 0x03;
    if (row == std::max(range.row1, range.row2)) sides |= 0x0C;
    if (col == std::max(range.col1, range.col2)) sides |= 0x30;
    if (row == std::min(range.row1, range.row2)) sides |= 0xC0;
    return sides;
}

bool ApplyCellProperties(const TRangeRec& range, const TCellProperties& props, int mask) {
    if (!IsValidRange(range)) return true;
    TRangeRec box;
    MakeRange(box, std::min(range.col1, range.col2), std::min(range.row1, range.row2),
              std::max(range.col1, range.col2), std::max(range.row1, range.row2));
    if (!IsCellAddrValid(box.row1, box.col1) || !IsCellAddrValid(box.row2, box.col2)) {
        ShowError("Out of Range");
        return false;
    }
    // Saved only once the range has passed, so a refused range takes no snapshot.
    SaveUndo();
    if (mask == 0) return true;
    CalcError = 0;
    if (ActiveSettings.protection) {
        // A missing cell counts as locked: nothing is made.
        for (const TWalkCell cell : CellsIn(box)) {
            TCellRec* c = Cell(cell.cell);
            if (!(c->format & 0x80)) ApplyTo(c, box, cell.row, cell.col, props, mask);
        }
        MarkModified();
        return true;
    }
    // Checked before the first write. A 10 x 5 box with 12 cells present needs room for 38 more;
    // the count is 64-bit to keep the product from overflowing.
    if (MissingCells(box) * ChunkBytes(sizeof(TCellRec)) > int64_t(PoolRoomBytes())) {
        ShowError("Out of Memory");
        return false;
    }
    for (int r = box.row1; r <= box.row2; ++r) {
        const bool whole = GetCellRun(r, box.col1, box.col2, [&](PoolRef p, bool) {
            TCellRec* c = Cell(p);
            ApplyTo(c, box, r, c->column, props, mask);
            return true;
        });
        if (!whole) {
            ShowError("Out of Memory");
            return false;
        }
    }
    return true;
}

} // namespace krv
