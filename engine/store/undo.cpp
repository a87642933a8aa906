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

// TUndoCell layout: next (4), the 12 attribute and position bytes of the
// cell record, kind (1), then the text as a length-prefixed string or the
// 8 value bytes.
constexpr int UndoNext = 0;
constexpr int UndoAttrs = 4;
constexpr int UndoKind = 16;
constexpr int UndoPayload = 17;
constexpr int CellAttrOffset = 8; // typeface .. row inside TCellRec
constexpr int CellAttrBytes = 12;

bool HasText(uint8_t kind) { return kind == KindFormulaText || kind == KindFormulaNumber || kind == KindLabel; }

uint32_t UndoCellSize(const uint8_t* u) {
    return HasText(u[UndoKind]) ? UndoCellFixed + u[UndoPayload] + 1u : UndoCellFixed + 8u;
}

PoolRef UndoNextOf(PoolRef u) {
    PoolRef n;
    std::memcpy(&n, PoolPtr(u) + UndoNext, 4);
    return n;
}

void FreeChain() {
    PoolRef u = RowHead(UndoChainSlot);
    while (u) {
        const PoolRef next = UndoNextOf(u);
        PoolFreeMem(u, UndoCellSize(PoolPtr(u)));
        u = next;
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
        SetRowHead(slot, p);
        if (!p) return false;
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

PoolRef CopyCellForUndo(PoolRef cell) {
    const TCellRec* c = Cell(cell);
    const uint8_t kind = CellKind(c->kind);
    // The text is copied straight from its pool string (length byte first).
    const uint8_t textLen = HasText(kind) && c->text ? PoolPtr(c->text)[0] : 0;
    const uint32_t size = HasText(kind) ? UndoCellFixed + textLen + 1u : UndoCellFixed + 8u;
    PoolRef u;
    PoolGetMem(u, size);
    if (!u) return 0;
    c = Cell(cell);
    uint8_t* d = PoolPtr(u);
    std::memset(d, 0, UndoNext + 4);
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
    return u;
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
    for (int b = 0; b < 4; ++b)
        ok = SizeBlock(UndoRowSlot + b, mode, rows ? rows->data() + b * perBlock : nullptr, perBlock) && ok;
    return ok;
}

void SaveUndo() {
    RestoreUndo(false);
    if (!UndoEnabled) return;
    bool ok = UndoColumnBlock(UndoSave) && UndoRowBlocks(UndoSave);
    PoolRef tail = 0;
    for (int r = FirstRow; ok && r <= LastRow; ++r) {
        for (PoolRef p = RowHead(r); p && Cell(p)->column <= LastCol; p = Cell(p)->next) {
            const PoolRef u = CopyCellForUndo(p);
            if (!u) {
                ok = false;
                break;
            }
            if (tail)
                std::memcpy(PoolPtr(tail) + UndoNext, &u, 4);
            else
                SetRowHead(UndoChainSlot, u);
            tail = u;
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
    PoolRef u = RowHead(UndoChainSlot);
    SetRowHead(UndoChainSlot, 0);
    if (u) FreeAllCells();
    UndoColumnBlock(UndoRestore);
    UndoRowBlocks(UndoRestore);
    Host().SheetSizesChanged();
    Host().SetBusy(true);
    while (u) {
        const uint8_t* d = PoolPtr(u);
        const PoolRef next = UndoNextOf(u);
        int16_t row;
        std::memcpy(&row, d + UndoAttrs + 10, 2);
        const int col = d[UndoAttrs + 9];
        const uint8_t kind = d[UndoKind];
        const uint32_t size = UndoCellSize(d);
        if (PoolRef p = GetCell(row, col)) {
            TCellRec* c = Cell(p);
            FreeHeapString(c->text);
            std::memcpy(reinterpret_cast<uint8_t*>(c) + CellAttrOffset, PoolPtr(u) + UndoAttrs, CellAttrBytes);
            c->kind = kind;
            c->value.raw = 0;
            if (HasText(kind)) {
                d = PoolPtr(u);
                const PoolRef text =
                    NewHeapString(std::string_view(reinterpret_cast<const char*>(d + UndoPayload + 1), d[UndoPayload]));
                c = Cell(p);
                c->text = text;
                if (!text) {
                    c->kind = KindBlank;
                } else if (kind != KindLabel) {
                    RelocateFormula(PoolPtr(text), row, col, true);
                    RegisterFormulaRefs(p, true);
                }
            } else if (kind == KindReal || kind == KindInteger) {
                std::memcpy(&c->value, PoolPtr(u) + UndoPayload, 8);
            }
        }
        PoolFreeMem(u, size);
        u = next;
    }
    Host().SetBusy(false);
    RecalcWorksheet();
}

void ClearUndo() {
    RestoreUndo(false);
    UndoColumnBlock(UndoSave);
    UndoRowBlocks(UndoSave);
}

bool UndoAvailable() { return RowHead(UndoChainSlot) || RowHead(UndoColumnSlot) || RowHead(UndoRowSlot); }

} // namespace krv
