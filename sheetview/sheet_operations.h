#pragma once
// The sheet operations every command shares: insert and delete of whole
// columns and rows, the shift of the ranges kept elsewhere in the model, the
// protection test of cell-changing commands, and copy and move of blocks.
// They work on the current document and take the undo snapshot first.
#include <cstdint>

#include "engine/store/memory_pool.h"
#include "engine/store/records.h"

namespace krv {

// The running macro's cell: the interpreter keeps it here so that inserting,
// deleting and moving cells carry it along (col -1: none).
extern int16_t MacroRow, MacroCol;

// Kinds of InsertDelete.
enum InsDelKind : int { InsDelKindColumns = 1, InsDelKindRows = 2, InsDelKindPageBreak = 3 };

// Inserts or deletes the columns (kind 1) or rows (2; 3 also enters a page
// break label at the cursor) that the range spans. On a sheet with pages
// rows move only inside the page band of the range's first row.
void InsertDelete(int tag, const TRangeRec& range, int kind, bool insert);
// The cell moves of InsertDelete; false (and nothing changed) when refused.
bool InsDelColumns(int col, int count, bool insert);
bool InsDelRows(int row, int count, bool insert);

// Shifts every corner of the stored ranges that lies inside TargetRange by
// (dRow, dCol), clamped to the sheet. With keepInTarget the corners stay
// inside TargetRange: those pushed past its end stop there, and on a delete
// those inside the deleted block (negative shift) fall on its start.
void AdjustRanges(int dRow, int dCol, bool keepInTarget = false);
// The cell lies inside TargetRange (corners in either order).
bool InRangeTo(int row, int col);
// The sheet is protected and the cell is absent or locked.
bool CellProtected(PoolRef cell);

// Copies (move false) or moves the source block to the target's first
// corner; a copy of a single row, column or cell repeats over the target.
// Both recalculate what they wrote and what reads it, a move also what reads
// the block it left.
void CopyMove(bool move, const TRangeRec& source, const TRangeRec& target);
// The cell loop of CopyMove over WorkRange (source) and CurRange (target);
// CurRange is left as the collapsed target. False after "Copy Error".
bool CopyCells(bool move);

} // namespace krv
