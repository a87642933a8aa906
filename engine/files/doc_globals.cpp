/*
 * Swaps one set of working globals between documents and fills that set for a new one. On a
 * switch, MakeDocCurrent puts the live values into the old document's slot, moves the pool key and
 * CellTable to the new one, and brings its values back out. The graph in CurGraph travels apart,
 * encoded in the record that GraphTable[0] refers to. Save and load both find their slot through
 * CellTable, so what it points at decides whose values move.
 */
#include "engine/files/doc_globals.h"

#include <algorithm>
#include <iterator>

#include "engine/store/cell_store.h"
#include "engine/files/graph_record.h"
#include "engine/store/little_endian.h"
#include "engine/files/settings_file.h"
#include "engine/values/value_format.h"

namespace krv {

namespace {

bool TemplateBuilt = false;

} // namespace

void SaveDocGlobals() {
    const int i = CurrentDoc();
    if (!i) return;
    TSheetDoc& d = SheetDocs[i];
    d.lastRow = LastRow;
    d.lastCol = LastCol;
    // Each count is kept in one byte, so its limit must stay below 256.
    d.graphCount = uint8_t(GraphCount);
    d.rangeNameCount = uint8_t(RangeNameCount);
    d.sheetFuncCount = uint8_t(SheetFuncCount);
    StoreGraphRec(GraphTable[0], CurGraph);
    std::copy(std::begin(GraphTable), std::end(GraphTable), d.graphTable.begin());
    d.print = PrintState;
    std::copy(std::begin(RangeNames), std::end(RangeNames), d.rangeNames.begin());
    std::copy(std::begin(SheetFuncs), std::end(SheetFuncs), d.sheetFuncs.begin());
}

void LoadDocGlobals() {
    const int i = CurrentDoc();
    if (!i) return;
    const TSheetDoc& d = SheetDocs[i];
    LastRow = d.lastRow;
    LastCol = d.lastCol;
    GraphCount = d.graphCount;
    RangeNameCount = d.rangeNameCount;
    SheetFuncCount = d.sheetFuncCount;
    std::copy(d.sheetFuncs.begin(), d.sheetFuncs.end(), std::begin(SheetFuncs));
    std::copy(d.graphTable.begin(), d.graphTable.end(), std::begin(GraphTable));
    PrintState = d.print;
    std::copy(d.rangeNames.begin(), d.rangeNames.end(), std::begin(RangeNames));
    // Must follow the copy of graphTable, as it reads through the loaded document's entry 0.
    LoadGraphRec(GraphTable[0], CurGraph);
}

void MakeDocCurrent(int doc) {
    if (doc < 1 || doc > SheetDocCount || !SheetDocs[doc].cellTable) return;
    TSheetDoc& d = SheetDocs[doc];
    if (CellTable == d.cellTable.get()) return;
    SaveDocGlobals();
    // SaveDocGlobals leaves ActiveSettings out, so it is kept here, while CellTable still points
    // at the old document.
    if (int old = CurrentDoc()) SheetDocs[old].settings = ActiveSettings;
    // Only after the save above, which writes the old document's graph record under the old key;
    // LoadDocGlobals then reads the new one under this key.
    SetPoolKey(d.poolKey);
    CellTable = d.cellTable.get();
    ActiveSettings = d.settings;
    LoadDocGlobals();
}

void ResetLayoutDefaults() {
    TLayoutDefaults l{};
    l.rowHeight = 16;
    auto put16 = [&](int off, uint16_t v) { PutLE16(l.body + off, v); };
    // cursor column and row 0; the format applied globally, General unless
    // one was (the sheet's own default cannot stand for itself)
    const TFormatCode global = TFormatCode(GlobalFormat & ~FmtProtectedBit);
    l.body[4] = global == FmtDefault ? FmtGeneral : global;
    put16(6, 9);   // column width
    put16(8, 7);   // columns on screen
    put16(10, 20); // rows on screen
    // left column, top row and titles stay 0
    put16(24, 4);  // border widths in columns and rows
    put16(26, 4);
    put16(28, 72); // window width
    LayoutDefaults[0] = l;
    LayoutDefaults[1] = l;
}

void InitWorksheetDefaults() {
    if (!TemplateBuilt) {
        TemplateBuilt = true;
        CellTemplate = TCellRec{};
        CellTemplate.kind = KindBlank;
        CellTemplate.typeface = 255;
        CellTemplate.colour = 0xC0000000u;
        CellTemplate.format = 0xFF;
    }
    ResetGraphSettings();
    GraphCount = 0;
    // Entries are zeroed without being freed, so blocks a document still needs must already be
    // listed in its slot.
    std::fill(std::begin(GraphTable), std::end(GraphTable), 0);
    PoolGetMem(GraphTable[0], GraphRecSize);
    StoreGraphRec(GraphTable[0], CurGraph);
    RangeNameCount = 0;
    std::fill(std::begin(RangeNames), std::end(RangeNames), 0);
    PoolGetMem(RangeNames[0], sizeof(TRangeName));
    if (TRangeName* n = PoolAs<TRangeName>(RangeNames[0])) *n = TRangeName{};
    SheetFuncCount = 0;
    std::fill(std::begin(SheetFuncs), std::end(SheetFuncs), 0);
    PrintState = TPrintState{};
    ActiveSettings = DefaultSettings;
    LastRow = LastCol = 0;
    ResetLayoutDefaults();
    // Comes after the copy of DefaultSettings, which would overwrite it, and after
    // ResetLayoutDefaults, which sets the byte read here.
    ActiveSettings.defaultFormat = LayoutDefaults[0].body[4];
    for (auto& r : ActiveSettings.ranges) r = TRangeRec{};
}

} // namespace krv
