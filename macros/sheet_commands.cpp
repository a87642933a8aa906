// The single cell and range commands, and the argument reading and
// refusals every command of the sheet families shares.
#include "macros/macro_commands.h"
#include "macros/sheet_command_args.h"

#include <algorithm>

#include "data/range_commands.h"
#include "data/tool_state.h"
#include "engine/formula/recalc.h"
#include "engine/host/error_box.h"
#include "engine/values/addresses.h"
#include "engine/store/cell_store.h"
#include "macros/macro_interpreter.h"
#include "macros/macro_keywords.h"
#include "sheetview/grid.h"
#include "sheetview/sheet_operations.h"

namespace krv {

namespace {

// The codes the commands of one handler tell apart.
constexpr char CodeMove = '2', CodeInsertCol = '4', CodeDeleteCol = '5', CodeInsertRow = '6', CodeColWidth = 'a';

// The area a copy or move writes: the source's size at the target's first
// corner, or the whole target where a single row, column or cell repeats.
TRangeRec CopyTargetArea(bool move, const TRangeRec& source, const TRangeRec& target) {
    const int rows = RangeRows(source), cols = RangeCols(source);
    const TRangeRec corner = Normalised(target);
    const int row1 = corner.row1, col1 = corner.col1;
    // Only a copy repeats, and only along a direction in which the source is one wide. A source of
    // 3 rows and 1 column copied to a target of 1 row and 4 columns gives across 4 and down 1, so
    // the area is 3 rows by 4 columns.
    const int across = (move || cols != 1) ? 1 : RangeCols(target);
    const int down = (move || rows != 1) ? 1 : RangeRows(target);
    return BoxAt(row1, col1, down + rows - 1, across + cols - 1);
}

} // namespace

void CopyMoveCommand(char code) {
    const bool move = code == CodeMove;
    TCommandArgs a;
    const TRangeRec source = a.Range(), target = a.Range();
    // A move also changes its source, so locked cells there refuse it; empty positions in the
    // source do not count. Refused comes first, so a bad range is reported before protection is
    // looked at.
    if (a.Refused() || (move && ProtectedTarget(source, false)) ||
        ProtectedTarget(CopyTargetArea(move, source, target)))
        return;
    CopyMove(move, source, target);
}

void InsertDeleteCommand(char code) {
    TCommandArgs a;
    const TRangeRec range = a.Range();
    if (a.Refused()) return;
    const bool columns = code == CodeInsertCol || code == CodeDeleteCol;
    InsertDelete(0, range, columns ? InsDelKindColumns : InsDelKindRows, code == CodeInsertCol || code == CodeInsertRow);
}

void BlankCommand(char) {
    TCommandArgs a;
    const TRangeRec range = a.Range();
    // An empty position has nothing to erase, so only existing locked cells refuse the command.
    if (!a.Refused() && !ProtectedTarget(range, false)) RangeErase(range);
}

void SizesCommand(char code) {
    const bool columns = code == CodeColWidth;
    TCommandArgs a;
    const TRangeRec range = a.Range();
    const int32_t size = a.Int();
    if (a.Refused()) return;
    if (columns)
        RangeColWidths(range, size);
    else
        RangeRowHeights(range, size);
}

void BorderCommand(char) {
    TCommandArgs a;
    // The mode is read first because it decides whether the range is required. The range is read
    // in either case, which keeps the line in step.
    const int32_t mode = a.Int();
    // Clearing the titles needs no cell.
    const TRangeRec at = a.Range(mode >= 1 && mode <= 3);
    if (a.Refused() || mode < 0 || mode > 3) return;
    if (TGrid* g = ActiveGrid()) {
        g->SetTitles(mode, at.row1, at.col1);
        MacroHost().RefreshActiveView();
    }
}

void AnchorCommand(char) {
    TCommandArgs a;
    // Read before the grid is tested, so the argument is consumed even when no grid is active.
    const int32_t v = a.Int();
    TGrid* g = ActiveGrid();
    if (a.Refused() || !g) return;
    const bool anchored = v == 1;
    g->SetAnchored(anchored);
    if (anchored) {
        g->SetAnchor(g->CursorRow(), g->CursorCol());
        g->SetExtending(true);
    } else {
        g->SetExtending(false);
        GotoCell(g->CursorRow(), g->CursorCol());
    }
}

void GotoCommand(char) {
    TCommandArgs a;
    const TRangeRec at = a.Range();
    if (!a.Refused()) GotoCell(at.row1, at.col1);
}

// One row down without ending an extended selection.
void DownKeepCommand(char) {
    GetCursorCell();
    if (TGrid* g = ActiveGrid()) g->MoveTo(CursorRow + 1, CursorCol);
}

void UndoCommand(char) { MacroHost().MacroUndo(); }

// ReadArgRange leaves its result in the shared CurRange and a failure in CalcError. The range is
// copied out before the next read can replace it, and the error is cleared so that it is not
// charged to the next argument. An optional range may be empty, but a text that fails to parse
// still marks the command bad.
TRangeRec TCommandArgs::Range(bool required) {
    ReadArgRange();
    const TRangeRec r = CurRange;
    if (CalcError || (required && !IsValidRange(r))) bad_ = true;
    CalcError = 0;
    return r;
}

// An error in a number is cleared without marking the command bad; only Range does that.
double TCommandArgs::Number() {
    std::string text;
    const double x = ReadArgNumber(text);
    CalcError = 0;
    return x;
}

int32_t TCommandArgs::Int() {
    const int32_t v = ReadArgInt();
    CalcError = 0;
    return v;
}

std::string TCommandArgs::Text() {
    std::string s = ReadArgString();
    CalcError = 0;
    return s;
}

// To be asked after the last argument is read. A broken-off macro refuses without a syntax error.
bool TCommandArgs::Refused() const {
    if (MacroBreakFlag) return true;
    if (bad_) MacroSyntaxError();
    return bad_;
}

// Sizes below 1 count as 1, and both corners are held inside the sheet: BoxAt(2, 1, 3, 0) covers
// rows 2 to 4 of column 1, counted from 0. The record takes the column before the row.
TRangeRec BoxAt(int row, int col, int rows, int cols) {
    const auto clampRow = [](int r) { return int16_t(std::clamp(r, 0, MaxRows - 1)); };
    const auto clampCol = [](int c) { return int16_t(std::clamp(c, 0, MaxCols - 1)); };
    return TRangeRec{clampCol(col), clampRow(row), clampCol(col + std::max(cols, 1) - 1),
                     clampRow(row + std::max(rows, 1) - 1)};
}

// Scans row by row and stops at the first refusal, so one message is shown at most.
bool ProtectedTarget(const TRangeRec& range, bool positions) {
    if (!ActiveSettings.protection || !IsValidRange(range)) return false;
    const TRangeRec b = Normalised(range);
    // Past the used area there are no cells: only absent positions count there.
    const int lastRow = positions ? int(b.row2) : std::min<int>(b.row2, LastRow);
    for (int r = b.row1; r <= lastRow; ++r) {
        for (int c = b.col1; c <= b.col2; ++c) {
            const PoolRef p = FindCell(r, c);
            if ((p || positions) && CellProtected(p)) {
                std::string addr;
                // The address named is that of the row before MacroRow; with MacroRow at 0 there
                // is none and the message ends without an address.
                if (MacroRow - 1 >= 0) CellAddrShort(MacroRow - 1, MacroCol, addr);
                ShowError("\rProtected Cell:" + addr);
                return true;
            }
        }
    }
    return false;
}

} // namespace krv
