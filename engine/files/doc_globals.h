#pragma once
// What a document keeps of the globals while it is not current: the
// document switch, which saves and loads them (those of the cells, range
// names, user functions and print state in the cell store, and the graph
// globals of the graph records), and the globals of a new document, which
// the settings file and the graph records give. Here, on the lowest floor
// that knows all of them; the document table itself is the cell store's.

namespace krv {

// Copies the globals into the slot that owns CellTable, and back out of it;
// nothing when no slot owns it.
void SaveDocGlobals();
void LoadDocGlobals();
// The activation sequence of a worksheet window: saves the globals and the
// settings of the current document, makes doc current (pool key, CellTable,
// ActiveSettings) and loads its globals. Nothing for a free or unknown slot,
// or for the current document.
void MakeDocCurrent(int doc);

// A new sheet's globals: the cell template, the graph settings and the
// named-graph table, the range names, the user functions, the print state,
// the settings from DefaultSettings and the layout defaults.
void InitWorksheetDefaults();
// The layout defaults (LayoutDefaults) in the format GlobalFormat gives.
void ResetLayoutDefaults();

} // namespace krv
