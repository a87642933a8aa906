#pragma once
// The single-level undo snapshot, kept in the spare entries of the document's
// cell table: the cells of the used area, the stored column widths and row
// heights, and the stored ranges that follow cells when they move.
#include "engine/store/memory_pool.h"

namespace krv {

constexpr int UndoChainSlot = 8192;
constexpr int UndoColumnSlot = 8193;
constexpr int UndoRowSlot = 8194; // 8194..8197
constexpr int UndoRangesSlot = 8198; // the stored ranges
constexpr int UndoColumnBytes = 512;
constexpr int UndoRowBlockBytes = 4096;
constexpr int UndoCellFixed = 13; // a TUndoCell before its text or value

enum UndoBlockMode { UndoSave = 0, UndoRestore = 1, UndoDiscard = 2 };

void SaveUndo();
// Appends the cell's TUndoCell to the snapshot's last page, starting a new
// page (page nil: the first one) when it is full; nil when the pool refuses.
PoolRef CopyCellForUndo(PoolRef cell, PoolRef& page);
bool UndoColumnBlock(int mode);
bool UndoRowBlocks(int mode);
void RestoreUndo(bool restore);
void ClearUndo();
// Whether the Undo command has anything to offer.
bool UndoAvailable();

} // namespace krv
