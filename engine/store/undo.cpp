/*
 * Keeps one snapshot of the sheet in the pool and puts it back. Column sizes, row sizes and the
 * chain of packed cells hang from row-head slots of their own. SaveUndo drops the old snapshot
 * before it copies the sheet; RestoreUndo(true) rebuilds the cells from the chain and frees it
 * page by page, so a snapshot can be restored once. RestoreUndo(false) only discards.
 */
#include "engine/store/little_endian.h"
#include "engine/store/undo.h"

#include <cstring>

#include "engine/store/cell_store.h"
#include "engine/host/engine_host.h"
#include "engine/host/error_box.h"
#include "engine/formula/formula_code.h"
#include "engine/formula/recalc.h"
#include "engine/files/settings_file.h"

namespace krv {

namespace {

// The snapshot is a chain of pool pages packed with TUndoCell records, so
// that a large sheet costs one pool request per page instead of per cell.
// Page: next page (4), bytes in use (2), two spare, then the records.
// TUndoCell: the 12 attribute and position bytes of the cell record, kind
// (1), then the text as a length-prefixed string or the 8 value bytes.
constexpr uint32_t UndoPageBytes = 7920;
constexpr uint32_t UndoPageNext = 0;
constexpr uint32_t UndoPageUsed = 4;
constexpr uint32_t UndoPageHead = 8;
constexpr int UndoAttrs = 0;
constexpr int UndoKind = 12;
constexpr int UndoPayload = UndoCellFixed;
constexpr uint32_t UndoCellLargest = UndoCellFixed + 1 + 255;
constexpr int CellAttrOffset = 8; // typeface .. row inside TCellRec
constexpr int CellAttrBytes = 12;
static_assert(UndoKind == UndoAttrs + CellAttrBytes && UndoPayload == UndoKind + 1);
static_assert(UndoPageHead + UndoCellLargest <= UndoPageBytes && UndoPageBytes <= PoolLargestRequest);

bool HasText(uint8_t kind) { return kind == KindFormulaText || kind == KindFormulaNumber || kind == KindLabel; }

// Records have no index, so the reader steps from one to the next by this size: a label of 5
// characters takes 13 + 5 + 1 = 19 bytes, a number 13 + 8 = 21.
uint32_t UndoCellSize(const uint8_t* u) {
    return HasText(u[UndoKind]) ? UndoCellFixed + u[UndoPayload] + 1u : UndoCellFixed + 8u;
}

PoolRef NextPage(PoolRef page) {
    PoolRef n;
    std::memcpy(&n, PoolPtr(page) + UndoPageNext, 4);
    return n;
}

void FreeChain() {
    PoolRef page = RowHead(UndoChainSlot);
    while (page) {
        // The link lies inside the page, so it is read before the page is freed.
        const PoolRef next = NextPage(page);
        PoolFreeMem(page, UndoPageBytes);
        page = next;
    }
    SetRowHead(UndoChainSlot, 0);
}

// Copies count sizes starting at `first` between the document and slot.
bool SizeBlock(int slot, int mode, uint16_t* sizes, int count) {
    PoolRef p = RowHead(slot);
    const uint32_t bytes = uint32_t(count) * 2;
    switch (mode) {
    case UndoSave:
        if (p) PoolFreeMem(p, bytes);
        PoolGetMem(p, bytes);
        // Stored before the test, so a failed request leaves 0 in the slot and not the block just
        // freed.
        SetRowHead(slot, p);
        if (!p) return false;
        // A document without a size table is saved as all default marks.
        for (int i = 0; i < count; ++i) PutLE16(PoolPtr(p) + 2 * i, sizes ? sizes[i] : DefaultSizeMark);
        return true;
    case UndoRestore:
        if (!p) return false;
        if (sizes)
            for (int i = 0; i < count; ++i) sizes[i] = GetLE16(PoolPtr(p) + 2 * i);
        PoolFreeMem(p, bytes);
        SetRowHead(slot, 0);
        return true;
    default:
        if (p) PoolFreeMem(p, bytes);
        SetRowHead(slot, 0);
        return true;
    }
}

} // namespace

// Appends one cell to the page the caller carries along and returns the record's place, or 0 when
// the pool refuses a new page. The cell itself stays unchanged.
PoolRef CopyCellForUndo(PoolRef cell, PoolRef& page) {
    const TCellRec* c = Cell(cell);
    const uint8_t kind = CellKind(c->kind);
    // The text is copied straight from its pool string (length byte first).
    const uint8_t textLen = HasText(kind) && c->text ? PoolPtr(c->text)[0] : 0;
    // Must agree with UndoCellSize, or the restore would lose its place in the page.
    const uint32_t size = HasText(kind) ? UndoCellFixed + textLen + 1u : UndoCellFixed + 8u;
    // No page yet counts as a full one, so the first cell takes the path that requests a page.
    uint32_t used = page ? GetLE16(PoolPtr(page) + UndoPageUsed) : UndoPageBytes;
    if (used + size > UndoPageBytes) {
        PoolRef fresh;
        PoolGetMem(fresh, UndoPageBytes);
        if (!fresh) return 0;
        // Clearing the head also ends the chain here: a next page of 0.
        std::memset(PoolPtr(fresh), 0, UndoPageHead);
        // Each page is linked in at once, so FreeChain reaches it even if a later cell fails.
        if (page)
            std::memcpy(PoolPtr(page) + UndoPageNext, &fresh, 4);
        else
            SetRowHead(UndoChainSlot, fresh);
        page = fresh;
        used = UndoPageHead;
        // Only the PoolRef is carried across a pool request; the pointer is fetched again.
        c = Cell(cell);
    }
    uint8_t* d = PoolPtr(page) + used;
    PutLE16(PoolPtr(page) + UndoPageUsed, uint16_t(used + size));
    std::memcpy(d + UndoAttrs, reinterpret_cast<const uint8_t*>(c) + CellAttrOffset, CellAttrBytes);
    d[UndoKind] = kind;
    if (HasText(kind)) {
        d[UndoPayload] = textLen;
        if (textLen) std::memcpy(d + UndoPayload + 1, PoolPtr(c->text) + 1, textLen);
        // Formulas keep their references in file form relative to their cell.
        if (kind != KindLabel) RelocateFormula(d + UndoPayload, c->row, c->column, false);
    } else {
        std::memcpy(d + UndoPayload, &c->value, 8);
    }
    return page + used;
}

bool UndoColumnBlock(int mode) {
    TColSizes* cols = CurColSizes();
    if (mode == UndoRestore) Host().SheetSizesChanging();
    return SizeBlock(UndoColumnSlot, mode, cols ? cols->data() : nullptr, UndoColumnBytes / 2);
}

bool UndoRowBlocks(int mode) {
    TRowSizes* rows = CurRowSizes();
    if (mode == UndoRestore) Host().SheetSizesChanging();
    bool ok = true;
    constexpr int perBlock = UndoRowBlockBytes / 2;
    // SizeBlock stands before ok, so all four blocks are handled even after one has failed.
    for (int b = 0; b < 4; ++b)
        ok = SizeBlock(UndoRowSlot + b, mode, rows ? rows->data() + b * perBlock : nullptr, perBlock) && ok;
    return ok;
}

void SaveUndo() {
    // Comes before the UndoEnabled test: with undo switched off, the old snapshot still goes.
    RestoreUndo(false);
    if (!UndoEnabled) return;
    bool ok = UndoColumnBlock(UndoSave) && UndoRowBlocks(UndoSave);
    PoolRef page = 0;
    for (int r = FirstRow; ok && r <= LastRow; ++r) {
        // The row's list ascends by column, so the first cell beyond LastCol ends the row.
        for (PoolRef p = RowHead(r); p && Cell(p)->column <= LastCol; p = Cell(p)->next) {
            if (!CopyCellForUndo(p, page)) {
                ok = false;
                break;
            }
        }
    }
    if (!ok) {
        // Half a sheet is worse than none: Undo must not offer it.
        RestoreUndo(false);
        ShowError("Out of UNDO memory!");
    }
}

void RestoreUndo(bool restore) {
    if (!restore) {
        UndoColumnBlock(UndoDiscard);
        UndoRowBlocks(UndoDiscard);
        FreeChain();
        return;
    }
    PoolRef page = RowHead(UndoChainSlot);
    // From here the local page owns the chain, and the loop below frees it.
    SetRowHead(UndoChainSlot, 0);
    // Without a chain, as after ClearUndo, the present cells stay and only the sizes come back.
    if (page) FreeAllCells();
    UndoColumnBlock(UndoRestore);
    UndoRowBlocks(UndoRestore);
    Host().SheetSizesChanged();
    Host().SetBusy(true);
    const TRegisteringAll all;
    while (page) {
        const uint32_t used = GetLE16(PoolPtr(page) + UndoPageUsed);
        for (uint32_t at = UndoPageHead; at < used;) {
            const PoolRef u = page + at;
            const uint8_t* d = PoolPtr(u);
            int16_t row;
            // Row and column sit at bytes 18 and 17 of the cell record; less the 8 where the
            // copied attributes start, that is 10 and 9.
            std::memcpy(&row, d + UndoAttrs + 10, 2);
            const int col = d[UndoAttrs + 9];
            const uint8_t kind = d[UndoKind];
            // Moved on before the cell is made, so a record whose cell can't be had is skipped and
            // the next one still found.
            at += UndoCellSize(d);
            if (PoolRef p = GetCell(row, col)) {
                TCellRec* c = Cell(p);
                FreeHeapString(c->text);
                std::memcpy(reinterpret_cast<uint8_t*>(c) + CellAttrOffset, PoolPtr(u) + UndoAttrs, CellAttrBytes);
                c->kind = kind;
                c->value.raw = 0;
                if (HasText(kind)) {
                    // Read again through its reference, as GetCell has run since d was taken.
                    d = PoolPtr(u);
                    const PoolRef text = NewHeapString(
                        std::string_view(reinterpret_cast<const char*>(d + UndoPayload + 1), d[UndoPayload]));
                    c = Cell(p);
                    c->text = text;
                    if (!text) {
                        // A text kind must not stay on a cell that got no text.
                        c->kind = KindBlank;
                    } else if (kind != KindLabel) {
                        // The references are turned back from file form for this cell before they
                        // are registered.
                        RelocateFormula(PoolPtr(text), row, col, true);
                        RegisterFormulaRefs(p, true);
                    }
                } else if (kind == KindReal || kind == KindInteger) {
                    std::memcpy(&c->value, PoolPtr(u) + UndoPayload, 8);
                }
            }
        }
        const PoolRef next = NextPage(page);
        PoolFreeMem(page, UndoPageBytes);
        page = next;
    }
    Host().SetBusy(false);
    // Formula records hold their code but no result, so the values cleared above are computed
    // anew.
    RecalcWorksheet();
}

// Leaves a snapshot of the sizes alone, without cells.
void ClearUndo() {
    RestoreUndo(false);
    UndoColumnBlock(UndoSave);
    UndoRowBlocks(UndoSave);
}

bool UndoAvailable() { return RowHead(UndoChainSlot) || RowHead(UndoColumnSlot) || RowHead(UndoRowSlot); }

} // namespace krv
