// The speed tools of the quick-button bar: @SUM, Fill, the row and column
// buttons and the sort buttons.
#include "app/speed_commands.h"

#include <QApplication>
#include <algorithm>
#include <cctype>

#include "app/commands/command_context.h"
#include "data/fill_parse.h"
#include "data/sort.h"
#include "data/tool_state.h"
#include "engine/files/settings_file.h"
#include "engine/values/addresses.h"
#include "engine/store/cell_store.h"
#include "engine/sheet/undo.h"
#include "engine/sheet/cell_entry.h"
#include "platform/beep.h"
#include "sheetview/grid.h"
#include "sheetview/sheet_operations.h"
#include "sheetview/worksheet_window.h"

namespace krv {

namespace {

// A cell without a record and a record of blank kind both count as empty.
bool Filled(int row, int col) {
    const TCellRec* c = Cell(FindCell(row, col));
    return c && CellKind(c->kind) != KindBlank;
}

// The corners may come in any order, and the edges belong to the range.
bool Holds(const TRangeRec& r, int row, int col) {
    return row >= std::min(r.row1, r.row2) && row <= std::max(r.row1, r.row2) && col >= std::min(r.col1, r.col2) &&
           col <= std::max(r.col1, r.col2);
}

void Modified() {
    if (TForm2* f = ActiveSheet())
        f->SetModified();
}

// The hourglass for the length of a command.
struct TBusyCursor {
    // Qt keeps override cursors on a stack, so each set needs its own restore. The destructor
    // gives it on every way out of the scope.
    TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// The block may already be written when the result is false, so callers must look at the result
// before using it.
bool SpeedSumRange(const TRangeRec& selection, int cursorRow, int cursorCol, TRangeRec& block) {
    if (!IsValidRange(selection))
        return false;
    block = selection;
    if (!IsMultiCell(selection)) {
        // The run of filled cells next to the cell: above it, else left of it.
        if (cursorRow <= 0)
            return false;
        // Both searches stop at the first empty cell. With the cursor on row 5 and rows 3 and 4
        // filled above it, top ends at 3 and the block is rows 3 to 4.
        int top = cursorRow, left = cursorCol;
        while (top > 0 && Filled(top - 1, cursorCol))
            --top;
        // A run above wins, even when the cells to the left are filled too.
        if (top < cursorRow) {
            MakeRange(block, cursorCol, top, cursorCol, cursorRow - 1);
            return true;
        }
        while (left > 0 && Filled(cursorRow, left - 1))
            --left;
        if (left == cursorCol)
            return false;
        MakeRange(block, left, cursorRow, cursorCol - 1, cursorRow);
        return true;
    }
    // The longer side loses one line at its end, and a square loses one on both sides. For rows 0
    // to 4 of one column, r is 4 and c is 0: a cursor on row 4 leaves rows 0 to 3, a cursor on row
    // 0 leaves rows 1 to 4. A cursor on row 2 also gives rows 1 to 4, which hold it, so the result
    // is false.
    const int r = std::abs(selection.row2 - selection.row1), c = std::abs(selection.col2 - selection.col1);
    if (r >= c) {
        if (selection.row2 == cursorRow)
            block.row2 = int16_t(block.row2 - 1);
        else
            block.row1 = int16_t(block.row1 + 1);
    }
    if (r <= c) {
        if (selection.col2 == cursorCol)
            block.col2 = int16_t(block.col2 - 1);
        else
            block.col1 = int16_t(block.col1 + 1);
    }
    // A cursor away from the selection's corners would sum itself.
    return !Holds(block, cursorRow, cursorCol);
}

void SpeedSum(const TRangeRec& selection, int cursorRow, int cursorCol) {
    TRangeRec block;
    if (!SpeedSumRange(selection, cursorRow, cursorCol, block)) {
        MessageBeep(BeepDefault);
        return;
    }
    std::string first, second;
    CellAddrText(block.row1, block.col1, false, first, false);
    CellAddrText(block.row2, block.col2, false, second, false);
    // PutCellText reports a refused entry through CalcError, so a value left from earlier must be
    // cleared or it would be taken for a refusal.
    CalcError = 0;
    PutCellText("@sum(" + first + ".." + second + ")", cursorRow, cursorCol);
    if (CalcError)
        MessageBeep(BeepDefault);
    else
        Modified();
}

void SpSumClick(TCommandContext& frame) {
    TGrid* pane = ActiveGrid();
    if (!pane)
        return;
    SpeedSum(frame.GetSelection(), pane->CursorRow(), pane->CursorCol());
    frame.RefreshActiveView();
}

// The top left cell of the selection decides the fill: a one-letter label counts on through the
// column letters, any other label or a formula text is copied, and the rest is filled with
// numbers.
void SpFillClick(TCommandContext& frame) {
    if (!ActiveSheet())
        return;
    const TRangeRec sel = frame.GetSelection();
    if (!IsValidRange(sel))
        return;
    {
        TBusyCursor busy;
        // Taken before the first write, so that the undo state holds the cells as they were.
        SaveUndo();
        frame.SetModeWait();
        const int r1 = std::min(sel.row1, sel.row2), r2 = std::max(sel.row1, sel.row2);
        const int c1 = std::min(sel.col1, sel.col2), c2 = std::max(sel.col1, sel.col2);
        const TCellRec* top = Cell(FindCell(r1, c1));
        // A corner without a record counts as blank and leads to the number fill, starting at 0.
        const uint8_t kind = top ? CellKind(top->kind) : uint8_t(KindBlank);
        const std::string label = kind == KindLabel ? HeapString(top->text) : std::string();
        // One letter counts on as column letters; any other single character
        // is a label like any other and is repeated.
        if (label.size() == 2 && std::isalpha(static_cast<unsigned char>(label[1]))) {
            // Turns the letter into a column number from 0: "c" gives 2, and the cells get C, D,
            // E, across each row and then down. The corner itself is written again, in upper case.
            int k = std::toupper(static_cast<unsigned char>(label[1])) - 'A';
            bool ok = true;
            for (int r = r1; r <= r2 && ok; ++r)
                for (int c = c1; c <= c2 && ok; ++c) {
                    std::string letters;
                    ColumnLetters(k++, letters);
                    CalcError = 0;
                    PutCellText("'" + letters, r, c);
                    // The first refused cell ends both loops; the cells written before it stay.
                    ok = !CalcError;
                }
        } else if (kind == KindLabel || kind == KindFormulaText) {
            // The source is the corner cell alone, copied over the whole selection.
            TRangeRec from;
            MakeRange(from, c1, r1, c1, r1);
            CopyMove(false, from, sel);
        } else {
            // The flag is true for a selection at least as wide as it is tall. The top record is
            // read here, before DataFill runs.
            DataFill(sel, FillLinear, c2 - c1 >= r2 - r1, top ? RecordNumber(top) : 0.0, 1.0);
        }
        Modified();
        MessageBeep(BeepDefault);
    }
    frame.SetModeReady();
    frame.RefreshActiveView();
}

namespace {

// The row and column buttons: no prompt, over the selection.
void SpeedInsertDelete(TCommandContext& frame, int kind, bool insert) {
    if (!ActiveSheet())
        return;
    const TRangeRec sel = frame.GetSelection();
    frame.SetModeWait();
    InsertDelete(0, sel, kind, insert);
    // After a delete the cursor goes to the top left corner of the selection, whichever way it was
    // dragged.
    if (!insert)
        GotoCell(std::min(sel.row1, sel.row2), std::min(sel.col1, sel.col2));
    if (TForm2* f = ActiveSheet())
        f->SetModified();
    frame.RefreshActiveView();
    frame.SetModeReady();
}

} // namespace

// For rows and columns alike, the Up handlers delete and the Dn handlers insert.
void spdbtn2Upclick(TCommandContext& frame) { SpeedInsertDelete(frame, InsDelKindRows, false); }
void spdbtn2Dnclick(TCommandContext& frame) { SpeedInsertDelete(frame, InsDelKindRows, true); }
void spdbtn3Upclick(TCommandContext& frame) { SpeedInsertDelete(frame, InsDelKindColumns, false); }
void spdbtn3Dnclick(TCommandContext& frame) { SpeedInsertDelete(frame, InsDelKindColumns, true); }

void SpeedSort(const TRangeRec& range, bool ascending) {
    if (!IsValidRange(range))
        return;
    TBusyCursor busy;
    // DataSort takes its direction from this shared setting, so it is borrowed for one sort and
    // then put back. The two ranges set below are not put back; they stay at the range just
    // sorted.
    const bool saved = SortAscending[1];
    SortAscending[1] = ascending;
    ActiveSettings.ranges[RngSort] = range;
    ActiveSettings.ranges[RngSortKey1] = range;
    DataSort();
    SortAscending[1] = saved;
}

void spdbtn4Upclick(TCommandContext& frame) {
    if (!ActiveSheet())
        return;
    SpeedSort(frame.GetSelection(), true);
    Modified();
    frame.RefreshActiveView();
}

void spdbtn4Dnclick(TCommandContext& frame) {
    if (!ActiveSheet())
        return;
    // The same path as spdbtn4Upclick, with the order turned to descending.
    SpeedSort(frame.GetSelection(), false);
    Modified();
    frame.RefreshActiveView();
}

} // namespace krv
