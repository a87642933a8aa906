#include "sheetview/sheet_operations.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "engine/store/cell_walk.h"
#include "engine/values/addresses.h"
#include "engine/sheet/cell_entry.h"
#include "engine/store/cell_store.h"
#include "engine/host/engine_host.h"
#include "engine/host/error_box.h"
#include "engine/formula/formula_code.h"
#include "engine/formula/dependents.h"
#include "engine/files/graph_record.h"
#include "engine/formula/recalc.h"
#include "engine/sheet/undo.h"
#include "sheetview/sheet_services.h"

namespace krv {

int16_t MacroRow = 0, MacroCol = -1;

namespace {

constexpr int LastSheetRow = MaxRows - 1;
constexpr int LastSheetCol = MaxCols - 1;

struct Box {
    int col1, row1, col2, row2;
};

Box Normalised(const TRangeRec& r) {
    return {std::min<int>(r.col1, r.col2), std::min<int>(r.row1, r.row2), std::max<int>(r.col1, r.col2),
            std::max<int>(r.row1, r.row2)};
}

bool InsideSheet(const Box& b) { return IsCellAddrValid(b.row1, b.col1) && IsCellAddrValid(b.row2, b.col2); }

int RowsPerPageOf() {
    const int p = ActiveSettings.rowsPerPage;
    return p > 0 && p < MaxRows ? p : MaxRows;
}

int BandEnd(int row) {
    const int p = RowsPerPageOf();
    return p * (row / p + 1) - 1;
}

// Frees a cell whose references were cut (RemoveCellRefs) and that is out of its row list.
void FreeRemovedCell(PoolRef cell) { PoolFreeMem(cell, sizeof(TCellRec)); }

// Removes every cell of the block from the sheet: references to them turn
// ERR, stored ranges with a corner on them are cleared. The block's own
// formulas must have been unregistered first.
void RemoveBlock(int row1, int col1, int row2, int col2) {
    // Every cut comes before any cell is freed: a cut recalculates, the whole
    // sheet where the lists are incomplete, while the block's formulas, which
    // no list names, still refer to one another.
    for (int r = row1; r <= row2; ++r)
        for (const TWalkCell c : CellsOfRow(r, col1, col2)) RemoveCellRefs(c.cell);
    for (int r = row1; r <= row2; ++r) {
        PoolRef p = FindCellPos(r, col1);
        while (p && Cell(p)->column <= col2) {
            FindCellPos(r, Cell(p)->column);
            const PoolRef next = Cell(p)->next;
            UnlinkCell(CellPrev, p, r);
            FreeRemovedCell(p);
            p = next;
        }
    }
}

// Registers again, with all their references, the formulas that depend on
// any cell of the line, so that the cells inserted inside their ranges
// exist, as every cell a formula names does.
template <class Cells> void RegisterDependentsAgain(Cells forEachCell) {
    std::vector<PoolRef> formulas;
    forEachCell([&](PoolRef cell) { Dependencies().ReadersOf(cell, [&](PoolRef f) { formulas.push_back(f); }); });
    std::sort(formulas.begin(), formulas.end());
    formulas.erase(std::unique(formulas.begin(), formulas.end()), formulas.end());
    // Taken off first: a formula stands once in a list.
    for (PoolRef f : formulas) {
        RegisterFormulaRefs(f, false);
        RegisterFormulaRefs(f, true);
    }
    CalcError = 0;
}

// Shifts stored sizes first..last by n places (n < 0 towards first); the
// entries left behind keep what they held.
void ShiftSizes(uint16_t* sizes, int first, int last, int n) {
    if (!sizes || n == 0 || first > last) return;
    if (n > 0) {
        if (first + n <= last) std::copy_backward(sizes + first, sizes + last + 1 - n, sizes + last + 1);
    } else if (first - n <= last) {
        std::copy(sizes + first - n, sizes + last + 1, sizes + first);
    }
}

int Shifted(int v, int d, int lo, int hi, int blockStart, bool keepInTarget, bool inside) {
    if (!inside) return v;
    int n = v + d;
    if (keepInTarget) n = std::max(n, blockStart);
    return std::clamp(n, lo, hi);
}

void AdjustOne(TRangeRec& r, int dRow, int dCol, const Box& t, bool keep) {
    if (r.col1 == -1 || r.row1 == -1) return;
    const int rowHi = keep ? t.row2 : LastSheetRow, colHi = keep ? t.col2 : LastSheetCol;
    const int rowLo = keep ? t.row1 : 0, colLo = keep ? t.col1 : 0;
    // The range is packed: its corners are read and written as values, never through a reference.
    const int col1 = r.col1, row1 = r.row1, col2 = r.col2, row2 = r.row2;
    const bool in1 = InRangeTo(row1, col1), in2 = InRangeTo(row2, col2);
    r.col1 = int16_t(Shifted(col1, dCol, colLo, colHi, t.col1, keep, in1));
    r.row1 = int16_t(Shifted(row1, dRow, rowLo, rowHi, t.row1, keep, in1));
    r.col2 = int16_t(Shifted(col2, dCol, colLo, colHi, t.col1, keep, in2));
    r.row2 = int16_t(Shifted(row2, dRow, rowLo, rowHi, t.row1, keep, in2));
}

void AdjustGraph(TGraphRec& g, int dRow, int dCol, const Box& t, bool keep) {
    AdjustOne(g.XRange, dRow, dCol, t, keep);
    for (TRangeRec& r : g.SeriesRange) AdjustOne(r, dRow, dCol, t, keep);
    for (TRangeRec& r : g.LabelRange) AdjustOne(r, dRow, dCol, t, keep);
}

// --- copy and move of one cell -------------------------------------------

// Set when CopyCells refused before it changed anything.
bool CopyRefused = false;

struct CopyProgress {
    int32_t count = 0;
    int32_t total = 0;
    void Step() {
        if ((count++ & 255) == 0) SheetServices().ShowProgress(count, total);
    }
};

// False when the pool is full ("Out of Memory" shown).
bool CopyOneCell(int sr, int sc, int tr, int tc) {
    const PoolRef sp = FindCell(sr, sc);
    if (!sp) {
        const PoolRef tp = FindCell(tr, tc);
        if (tp && !CellProtected(tp)) EmptyCell(tp);
        return true;
    }
    const PoolRef tp = GetCell(tr, tc);
    if (!tp) {
        ShowError("Out of Memory");
        return false;
    }
    if (CellProtected(tp)) return true;
    EmptyCell(tp);
    const TCellRec* s = Cell(sp);
    TCellRec* t = Cell(tp);
    const uint8_t kind = CellKind(s->kind);
    t->typeface = s->typeface;
    t->fontSize = s->fontSize;
    t->style = s->style;
    t->border = s->border;
    t->colour = s->colour;
    t->format = s->format;
    t->value.raw = (kind == KindReal || kind == KindInteger) ? s->value.raw : 0;
    t->kind = kind;
    if (kind == KindLabel) {
        const PoolRef text = NewHeapString(HeapString(s->text));
        t = Cell(tp);
        t->text = text;
        if (!text) {
            t->kind = KindBlank;
            ShowError("Out of Memory");
            return false;
        }
    } else if (kind == KindFormulaText || kind == KindFormulaNumber) {
        TFormulaCode code = FormulaCodeOf(s->text);
        if (!code.empty()) {
            RelocateFormula(CodeBytes(code), sr, sc, false);
            RelocateFormula(CodeBytes(code), tr, tc, true);
        }
        const PoolRef text = code.empty() ? 0 : NewFormulaCode(code);
        t = Cell(tp);
        t->text = text;
        if (!text) {
            t->kind = KindBlank;
            ShowError("Out of Memory");
            return false;
        }
        t->kind = KindFormulaNumber;
        RegisterFormulaRefs(tp, true);
        CalcError = 0;
    }
    return true;
}

void MoveOneCell(int sr, int sc, int tr, int tc) {
    const PoolRef sp = FindCell(sr, sc);
    if (!sp || CellProtected(sp)) return;
    const PoolRef tp = FindCell(tr, tc);
    // An absent target counts as protected on a protected sheet.
    if (CellProtected(tp)) return;
    FindCellPos(sr, sc);
    UnlinkCell(CellPrev, sp, sr);
    if (tp) {
        RegisterFormulaRefs(tp, false);
        FindCellPos(tr, tc);
        UnlinkCell(CellPrev, tp, tr);
        RemoveCellRefs(tp);
        FreeRemovedCell(tp);
    }
    TCellRec* c = Cell(sp);
    c->row = int16_t(tr);
    c->column = uint8_t(tc);
    LinkCell(sp, tr, tc);
}

} // namespace

bool CellProtected(PoolRef cell) {
    if (!ActiveSettings.protection) return false;
    return !cell || (Cell(cell)->format & 0x80) != 0;
}

bool InRangeTo(int row, int col) {
    const Box t = Normalised(TargetRange);
    return row >= t.row1 && row <= t.row2 && col >= t.col1 && col <= t.col2;
}

void AdjustRanges(int dRow, int dCol, bool keepInTarget) {
    const Box t = Normalised(TargetRange);
    for (int i = 0; i < ShiftedSettingsRanges; ++i) AdjustOne(ActiveSettings.ranges[i], dRow, dCol, t, keepInTarget);
    AdjustGraph(CurGraph, dRow, dCol, t, keepInTarget);
    for (int i = 1; i <= GraphCount && i <= MaxNamedGraphs; ++i) {
        if (!GraphTable[i]) continue;
        TGraphRec g;
        LoadGraphRec(GraphTable[i], g);
        AdjustGraph(g, dRow, dCol, t, keepInTarget);
        StoreGraphRec(GraphTable[i], g);
    }
    for (int i = 1; i <= RangeNameCount && i <= MaxRangeNames; ++i)
        if (TRangeName* n = PoolAs<TRangeName>(RangeNames[i])) AdjustOne(n->range, dRow, dCol, t, keepInTarget);
    if (MacroRunning) {
        TRangeRec at{MacroCol, MacroRow, MacroCol, MacroRow};
        AdjustOne(at, dRow, dCol, t, keepInTarget);
        MacroRow = at.row1;
        MacroCol = at.col1;
    }
}

bool InsDelColumns(int col, int count, bool insert) {
    if (col < 0 || col > LastSheetCol || count <= 0) return false;
    count = std::min(count, MaxCols - col);
    const int last = col + count - 1;
    const bool cellsToMove = LastCol >= col;
    if (insert && cellsToMove && LastCol + count > LastSheetCol) {
        ShowError("Cells in last Column");
        return false;
    }
    if (!insert && cellsToMove) {
        UnregisterRangeRefs(TRangeRec{int16_t(col), 0, int16_t(last), LastRow});
        RemoveBlock(0, col, LastRow, last);
    }
    if (cellsToMove) {
        const int from = insert ? col : col + count;
        const int shift = insert ? count : -count;
        for (int r = 0; r <= LastRow; ++r)
            for (PoolRef p = FindCellPos(r, from); p; p = Cell(p)->next) Cell(p)->column = uint8_t(Cell(p)->column + shift);
        FollowMovedCells();
        if (insert)
            RegisterDependentsAgain([&](auto visit) {
                for (int r = 0; r <= LastRow; ++r)
                    if (PoolRef p = FindCell(r, col + count)) visit(p);
            });
        // A delete that reaches past the used area leaves it ending before the block.
        LastCol = int16_t(insert ? LastCol + count : (LastCol > last ? LastCol - count : std::max(0, col - 1)));
    }
    if (TColSizes* sizes = CurColSizes()) {
        ShiftSizes(sizes->data(), col, LastSheetCol, insert ? count : -count);
        Host().SheetSizesChanged();
    }
    return true;
}

bool InsDelRows(int row, int count, bool insert) {
    if (row < 0 || row > LastSheetRow || count <= 0) return false;
    const int bandEnd = BandEnd(row);
    count = std::min(count, bandEnd - row + 1);
    const int last = row + count - 1;
    // The last row of the band that holds cells, from row on.
    int lastUsed = -1;
    for (int r = std::min<int>(bandEnd, LastRow); r >= row; --r)
        if (RowHead(r)) {
            lastUsed = r;
            break;
        }
    if (insert && lastUsed >= 0 && lastUsed + count > bandEnd) {
        ShowError("CELLS in bottom row");
        return false;
    }
    auto moveRow = [](int from, int to) {
        const PoolRef head = RowHead(from);
        SetRowHead(from, 0);
        SetRowHead(to, head);
        for (PoolRef p = head; p; p = Cell(p)->next) Cell(p)->row = int16_t(to);
    };
    if (insert) {
        for (int r = lastUsed; r >= row; --r) moveRow(r, r + count);
        FollowMovedCells();
        if (lastUsed >= 0)
            RegisterDependentsAgain([&](auto visit) {
                for (PoolRef p = RowHead(row + count); p; p = Cell(p)->next) visit(p);
            });
    } else if (row <= LastRow) {
        UnregisterRangeRefs(TRangeRec{0, int16_t(row), LastCol, int16_t(std::min<int>(last, LastRow))});
        RemoveBlock(row, 0, std::min<int>(last, LastRow), LastSheetCol);
        for (int r = last + 1; r <= lastUsed; ++r) moveRow(r, r - count);
        FollowMovedCells();
    }
    if (lastUsed >= 0 && LastRow <= bandEnd) {
        const int moved = insert ? LastRow + count : (LastRow > last ? LastRow - count : row);
        LastRow = int16_t(std::clamp(moved, 0, bandEnd));
    }
    if (TRowSizes* sizes = CurRowSizes()) {
        ShiftSizes(sizes->data(), row, bandEnd, insert ? count : -count);
        Host().SheetSizesChanged();
    }
    return true;
}

void InsertDelete(int tag, const TRangeRec& range, int kind, bool insert) {
    (void)tag;
    const Box b = Normalised(range);
    if (!IsValidRange(range) || !InsideSheet(b)) {
        ShowError("Out of Range");
        return;
    }
    Host().SetBusy(true);
    SaveUndo();
    CurRange = range;
    int dRow = 0, dCol = 0;
    if (kind == InsDelKindColumns) {
        const int count = b.col2 - b.col1 + 1;
        if (!InsDelColumns(b.col1, count, insert)) {
            Host().SetBusy(false);
            return;
        }
        CurRange = TRangeRec{int16_t(b.col1), 0, int16_t(b.col2), LastRow};
        TargetRange = TRangeRec{int16_t(b.col1), 0, int16_t(LastSheetCol), int16_t(LastSheetRow)};
        dCol = count;
    } else {
        // Rows stay inside the page band of the first row.
        const int bandEnd = BandEnd(b.row1);
        const int row2 = std::min(b.row2, bandEnd);
        const int count = row2 - b.row1 + 1;
        if (!InsDelRows(b.row1, count, insert)) {
            Host().SetBusy(false);
            return;
        }
        CurRange = TRangeRec{0, int16_t(b.row1), LastCol, int16_t(row2)};
        TargetRange = TRangeRec{0, int16_t(b.row1), int16_t(LastSheetCol), int16_t(bandEnd)};
        dRow = count;
        if (kind == InsDelKindPageBreak) {
            GetCursorCell();
            PutCellText("|::", CursorRow, CursorCol);
        }
    }
    if (!insert) {
        RecalcAll();
        dRow = -dRow;
        dCol = -dCol;
    }
    AdjustRanges(dRow, dCol, true);
    Host().SetBusy(false);
}

bool CopyCells(bool move) {
    ErrorText = "Copy Error";
    CopyRefused = true;
    const Box s = Normalised(WorkRange);
    Box t = Normalised(CurRange);
    const int width = s.col2 - s.col1 + 1, height = s.row2 - s.row1 + 1;
    CopyProgress progress;
    progress.total = (t.col2 - t.col1 + 1) * (t.row2 - t.row1 + 1);
    if (width != 1 || move) t.col2 = t.col1;
    if (height != 1 || move) t.row2 = t.row1;
    CurRange = TRangeRec{int16_t(t.col1), int16_t(t.row1), int16_t(t.col2), int16_t(t.row2)};
    if (!IsValidRange(WorkRange) || !IsValidRange(CurRange) || !InsideSheet(s) ||
        !IsCellAddrValid(t.row1, t.col1) || !IsCellAddrValid(t.row2 + height - 1, t.col2 + width - 1)) {
        ShowError("Copy Error");
        return false;
    }
    CopyRefused = false;
    // A copy registers its formulas one after the other, as a file read
    // does: a range whose cells are all there then costs no walk over them,
    // and a running total copied down stays linear. A move takes cells away
    // from where the map has them.
    std::optional<TRegisteringAll> registering;
    if (!move) registering.emplace();
    bool ok = true;
    for (int tr = t.row1; ok && tr <= t.row2; ++tr) {
        for (int tc = t.col1; ok && tc <= t.col2; ++tc) {
            const int dRow = tr - s.row1, dCol = tc - s.col1;
            // Overlapping blocks: take the cells in the order that reads each before it is written.
            const int c0 = dCol < 0 ? s.col1 : s.col2, cStep = dCol < 0 ? 1 : -1;
            const int r0 = dRow < 0 ? s.row1 : s.row2, rStep = dRow < 0 ? 1 : -1;
            for (int i = 0, sc = c0; ok && i < width; ++i, sc += cStep) {
                for (int j = 0, sr = r0; ok && j < height; ++j, sr += rStep) {
                    if (dRow == 0 && dCol == 0) continue;
                    progress.Step();
                    if (move)
                        MoveOneCell(sr, sc, sr + dRow, sc + dCol);
                    else
                        ok = CopyOneCell(sr, sc, sr + dRow, sc + dCol);
                }
            }
        }
    }
    SheetServices().ShowProgress(0, progress.total);
    // After a failure the used area ends at the cells that exist.
    if (ok) ExtendUsedArea(t.row2 + height - 1, t.col2 + width - 1);
    if (move) FollowMovedCells();
    return ok;
}

void CopyMove(bool move, const TRangeRec& source, const TRangeRec& target) {
    SaveUndo();
    CurRange = source;
    WorkRange = source;
    CurRange = target;
    // Cells copied before a memory failure stay copied; a refusal changed nothing.
    if (!CopyCells(move) && CopyRefused) return;
    const Box s = Normalised(source);
    CurRange.col2 = int16_t(CurRange.col2 + s.col2 - s.col1);
    CurRange.row2 = int16_t(CurRange.row2 + s.row2 - s.row1);
    if (!move) {
        RecalcAll();
    } else {
        TargetRange = source;
        AdjustRanges(CurRange.row1 - s.row1, CurRange.col1 - s.col1);
        // What moved, and what reads the block where it stood or where it went.
        RecalcRanges({CurRange, source});
    }
    Host().SheetModified();
}

} // namespace krv
