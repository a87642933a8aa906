#include "engine/store/little_endian.h"
#include "engine/sheet/undo.h"

#include <cstddef>
#include <cstring>

#include "engine/store/cell_store.h"
#include "engine/host/engine_host.h"
#include "engine/host/error_box.h"
#include "engine/formula/formula_code.h"
#include "engine/formula/recalc.h"
#include "engine/files/graph_record.h"
#include "engine/files/settings_file.h"
#include "engine/store/range_names.h"

namespace krv {

namespace {

// The snapshot is a chain of pool pages packed with TUndoCell records, so
// that a large sheet costs one pool request per page instead of per cell.
// Page: next page (4), bytes in use (2), two spare, then the records.
// TUndoCell: the 12 attribute and position bytes of the cell record, kind
// (1), then the text as a length-prefixed string or the 8 value bytes.
// The stored ranges go to a second chain of pages: an owner byte, then the
// settings' shifted ranges, a graph's ranges (a named graph's after its
// name) or a range name as its table entry holds it.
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

enum UndoRangeOwner : uint8_t { OwnerSettings = 1, OwnerCurrentGraph, OwnerNamedGraph, OwnerRangeName };
constexpr uint32_t SettingsRangeOffset = offsetof(TSheetSettings, ranges);
constexpr uint32_t SettingsRangeBytes = ShiftedSettingsRanges * sizeof(TRangeRec);
// A graph's X, series and data-label ranges lie one after the other.
constexpr uint32_t GraphRangeOffset = offsetof(TGraphRec, XRange);
constexpr uint32_t GraphRangeBytes = offsetof(TGraphRec, GraphType) - GraphRangeOffset;
constexpr uint32_t GraphNameBytes = sizeof(TGraphRec::Name);
static_assert(offsetof(TGraphRec, SeriesRange) == GraphRangeOffset + sizeof(TRangeRec));
static_assert(offsetof(TGraphRec, LabelRange) == GraphRangeOffset + 7 * sizeof(TRangeRec));
static_assert(GraphRangeBytes == 13 * sizeof(TRangeRec));
static_assert(1 + GraphNameBytes + GraphRangeBytes <= UndoPageBytes - UndoPageHead);

bool HasText(uint8_t kind) { return kind == KindFormulaText || kind == KindFormulaNumber || kind == KindLabel; }

uint32_t UndoCellSize(const uint8_t* u) {
    return HasText(u[UndoKind]) ? UndoCellFixed + u[UndoPayload] + 1u : UndoCellFixed + 8u;
}

PoolRef NextPage(PoolRef page) {
    PoolRef n;
    std::memcpy(&n, PoolPtr(page) + UndoPageNext, 4);
    return n;
}

void FreeChain(int slot) {
    PoolRef page = RowHead(slot);
    while (page) {
        const PoolRef next = NextPage(page);
        PoolFreeMem(page, UndoPageBytes);
        page = next;
    }
    SetRowHead(slot, 0);
}

// Room for a record of size bytes after the last page of the chain in slot
// (page nil: the chain is empty); nil when the pool refuses.
PoolRef AppendRecord(int slot, PoolRef& page, uint32_t size) {
    uint32_t used = page ? GetLE16(PoolPtr(page) + UndoPageUsed) : UndoPageBytes;
    if (used + size > UndoPageBytes) {
        PoolRef fresh;
        PoolGetMem(fresh, UndoPageBytes);
        if (!fresh) return 0;
        std::memset(PoolPtr(fresh), 0, UndoPageHead);
        if (page)
            std::memcpy(PoolPtr(page) + UndoPageNext, &fresh, 4);
        else
            SetRowHead(slot, fresh);
        page = fresh;
        used = UndoPageHead;
    }
    PutLE16(PoolPtr(page) + UndoPageUsed, uint16_t(used + size));
    return page + used;
}

// Hands every record of the chain in slot, in order, to take, which returns
// the record's size; the chain is freed on the way.
template <class Take> void ConsumeChain(int slot, Take take) {
    PoolRef page = RowHead(slot);
    SetRowHead(slot, 0);
    while (page) {
        const uint32_t used = GetLE16(PoolPtr(page) + UndoPageUsed);
        for (uint32_t at = UndoPageHead; at < used;) at += take(page + at);
        const PoolRef next = NextPage(page);
        PoolFreeMem(page, UndoPageBytes);
        page = next;
    }
}

// One stored-range record: the owner, the name bytes (none for nullptr)
// and the ranges' bytes. False when the pool refuses.
bool AddRangeRecord(PoolRef& page, uint8_t owner, const void* name, uint32_t nameBytes, const void* ranges,
                    uint32_t rangeBytes) {
    const PoolRef r = AppendRecord(UndoRangesSlot, page, 1 + nameBytes + rangeBytes);
    if (!r) return false;
    uint8_t* d = PoolPtr(r);
    d[0] = owner;
    if (nameBytes) std::memcpy(d + 1, name, nameBytes);
    std::memcpy(d + 1 + nameBytes, ranges, rangeBytes);
    return true;
}

// The ranges that insert, delete and move shift: those of the settings, of
// the current and every named graph, and of every range name.
bool SaveStoredRanges() {
    PoolRef page = 0;
    bool ok = AddRangeRecord(page, OwnerSettings, nullptr, 0,
                             reinterpret_cast<const uint8_t*>(&ActiveSettings) + SettingsRangeOffset, SettingsRangeBytes) &&
              AddRangeRecord(page, OwnerCurrentGraph, nullptr, 0,
                             reinterpret_cast<const uint8_t*>(&CurGraph) + GraphRangeOffset, GraphRangeBytes);
    for (int i = 1; ok && i <= GraphCount && i <= MaxNamedGraphs; ++i) {
        if (!GraphTable[i]) continue;
        TGraphRec g;
        LoadGraphRec(GraphTable[i], g);
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&g);
        ok = AddRangeRecord(page, OwnerNamedGraph, bytes, GraphNameBytes, bytes + GraphRangeOffset, GraphRangeBytes);
    }
    for (int i = 1; ok && i <= RangeNameCount && i <= MaxRangeNames; ++i)
        if (const uint8_t* n = PoolPtr(RangeNames[i]))
            ok = AddRangeRecord(page, OwnerRangeName, nullptr, 0, n, sizeof(TRangeName));
    return ok;
}

// A cell of the snapshot back in its place, its formula registered again;
// the record's size.
uint32_t RestoreCellRecord(PoolRef u) {
    const uint8_t* d = PoolPtr(u);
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
            const PoolRef text = NewHeapString(
                std::string_view(reinterpret_cast<const char*>(d + UndoPayload + 1), d[UndoPayload]));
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
    return size;
}

// A stored-range record back where it came from. A named graph or a range
// name that is gone since the snapshot stays gone; later ones stay too.
uint32_t RestoreRangeRecord(PoolRef record) {
    const uint8_t* d = PoolPtr(record);
    switch (d[0]) {
    case OwnerSettings:
        std::memcpy(reinterpret_cast<uint8_t*>(&ActiveSettings) + SettingsRangeOffset, d + 1, SettingsRangeBytes);
        return 1 + SettingsRangeBytes;
    case OwnerCurrentGraph:
        std::memcpy(reinterpret_cast<uint8_t*>(&CurGraph) + GraphRangeOffset, d + 1, GraphRangeBytes);
        return 1 + GraphRangeBytes;
    case OwnerNamedGraph:
        for (int i = 1; i <= GraphCount && i <= MaxNamedGraphs; ++i) {
            if (!GraphTable[i]) continue;
            TGraphRec g;
            LoadGraphRec(GraphTable[i], g);
            uint8_t* bytes = reinterpret_cast<uint8_t*>(&g);
            if (std::memcmp(bytes, d + 1, GraphNameBytes) != 0) continue;
            std::memcpy(bytes + GraphRangeOffset, d + 1 + GraphNameBytes, GraphRangeBytes);
            StoreGraphRec(GraphTable[i], g);
            break;
        }
        return 1 + GraphNameBytes + GraphRangeBytes;
    default: {
        TRangeName saved;
        std::memcpy(&saved, d + 1, sizeof saved);
        const int i = SearchRangeName(saved.name.str(), 1, RangeNameCount);
        if (i > 0)
            if (TRangeName* n = PoolAs<TRangeName>(RangeNames[i])) n->range = saved.range;
        return 1 + sizeof(TRangeName);
    }
    }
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

PoolRef CopyCellForUndo(PoolRef cell, PoolRef& page) {
    const TCellRec* c = Cell(cell);
    const uint8_t kind = CellKind(c->kind);
    // The text is copied straight from its pool string (length byte first).
    const uint8_t textLen = HasText(kind) && c->text ? PoolPtr(c->text)[0] : 0;
    const uint32_t size = HasText(kind) ? UndoCellFixed + textLen + 1u : UndoCellFixed + 8u;
    const PoolRef record = AppendRecord(UndoChainSlot, page, size);
    if (!record) return 0;
    c = Cell(cell);
    uint8_t* d = PoolPtr(record);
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
    return record;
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
    bool ok = UndoColumnBlock(UndoSave) && UndoRowBlocks(UndoSave) && SaveStoredRanges();
    PoolRef page = 0;
    for (int r = FirstRow; ok && r <= LastRow; ++r) {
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
        FreeChain(UndoChainSlot);
        FreeChain(UndoRangesSlot);
        return;
    }
    if (RowHead(UndoChainSlot)) FreeAllCells();
    UndoColumnBlock(UndoRestore);
    UndoRowBlocks(UndoRestore);
    Host().SheetSizesChanged();
    ConsumeChain(UndoRangesSlot, RestoreRangeRecord);
    Host().SetBusy(true);
    const TRegisteringAll all;
    ConsumeChain(UndoChainSlot, RestoreCellRecord);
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
