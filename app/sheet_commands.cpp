// The Sheet menu's insert, delete and page-break prompts, the width and
// height dialog, the external @function table, and the Range, File and
// Help items that open the small windows.
#include <QPointer>
#include <algorithm>

#include "app/command_prompt.h"
#include "app/commands/command_context.h"
#include "data/range_commands.h"
#include "dialogkit/dialog_kit.h"
#include "dialogs/doc_info_dialog.h"
#include "dialogs/special_copy_dialog.h"
#include "dialogs/system_info_dialog.h"
#include "dialogs/width_dialog.h"
#include "engine/values/addresses.h"
#include "engine/store/cell_store.h"
#include "engine/sheet/cell_entry.h"
#include "sheetview/grid.h"
#include "sheetview/sheet_operations.h"
#include "sheetview/worksheet_window.h"

namespace krv {

namespace {

// Op bits: 1 columns, 2 rows, 4 insert, 8 the page-break label.
struct TRowColOp {
    // The selection at the time of the prompt. It is put back after the operation, whatever range
    // was typed.
    TRangeRec range;
    int16_t op = 0;
};
// Filled by RowColPrompt and read again when the answer arrives. There is one record, so a new
// prompt replaces the values of the one before.
TRowColOp RowColOp;
// Set by the two "Across Row" items: the row operation repeats on every page.
bool AcrossPages = false;

// The lower bound of 1 matters: RowColPromptDone divides by this number and takes remainders with
// it.
int PageRows() { return std::clamp<int>(ActiveSettings.rowsPerPage, 1, MaxRows); }

// The two low bits select columns or rows, and bit 4 tells insert from delete: op 6 (2 + 4)
// inserts rows, op 1 deletes columns.
void ApplyRowColOp(const TRangeRec& range) { InsertDelete(0, range, RowColOp.op & 3, RowColOp.op & 4); }

void RowColPromptDone(TCommandContext& frame, const std::string& answer) {
    TRangeRec range;
    ParseRange(answer, range);
    // An answer that gives no valid range ends here, before the sheet is touched or marked as
    // modified.
    if (!IsValidRange(range))
        return;
    // Op 14 is 8 + 4 + 2, so it carries the row and insert bits as well. Bit 8 has to be tested
    // before the row operations, or the page-break item would run as a plain row insert.
    if (RowColOp.op & 8) {
        CalcError = 0;
        PutCellText("|::", range.row1, range.col1);
    } else if (AcrossPages) {
        // The typed rows are cut down to their place within a page and repeated from there. With
        // 60 rows to a page, rows 65 to 66 become 5 to 6, and the operation runs on 5 to 6, 65 to
        // 66, 125 to 126 and so on. A last stretch of the sheet shorter than a page is not
        // visited.
        const int rows = PageRows();
        const int r1 = std::min(range.row1, range.row2) % rows, r2 = std::max(range.row1, range.row2) % rows;
        for (int page = 0; page < MaxRows / rows; ++page) {
            TRangeRec onPage = range;
            onPage.row1 = int16_t(r1 + page * rows);
            // Keeps row2 from falling above row1 when the range crosses a page edge: with 60 rows,
            // 58 to 61 gives remainders 58 and 1, and only row 58 of each page is used.
            onPage.row2 = int16_t(std::max(r1, r2) + page * rows);
            ApplyRowColOp(onPage);
        }
    } else {
        ApplyRowColOp(range);
    }
    if (TForm2* f = ActiveSheet())
        f->SetModified();
    SetGridSelection(RowColOp.range);
    frame.RefreshActiveView();
}

void RowColPrompt(TCommandContext& frame, int op, const std::string& text) {
    if (!ActiveSheet())
        return;
    RowColOp = {frame.GetSelection(), int16_t(op)};
    // The callback holds frame by reference, so the frame must still exist when the answer comes.
    CommandPrompt(text, [&frame](const std::string& answer) { RowColPromptDone(frame, answer); }, RowColOp.range);
}

// The windows kept for the run, made on first use.
QPointer<TWideform> Wideform;
QPointer<Tcopydlg> CopyDialog;
QPointer<TDocinfo> DocInfoDialog;

void InsertRowPrompt(TCommandContext& frame) { RowColPrompt(frame, 6, "INSERT Row : Specify Range"); }

void DeleteRowPrompt(TCommandContext& frame) { RowColPrompt(frame, 2, "DELETE Row : Specify Range"); }

} // namespace

// AcrossPages outlives a command, so each plain item clears it; otherwise the choice made by an
// earlier "Across Row" item would still apply.
void InsRowClick(TCommandContext& frame) {
    AcrossPages = false;
    InsertRowPrompt(frame);
}

void DelRowClick(TCommandContext& frame) {
    AcrossPages = false;
    DeleteRowPrompt(frame);
}

void InsColClick(TCommandContext& frame) {
    AcrossPages = false;
    RowColPrompt(frame, 5, "INSERT Col : Specify Range");
}

void DelColClick(TCommandContext& frame) {
    AcrossPages = false;
    RowColPrompt(frame, 1, "Delete Col : Specify Range");
}

void InsPageClick(TCommandContext& frame) {
    AcrossPages = false;
    RowColPrompt(frame, 14, "INSERT PageBreak : Specify Row");
}

void Across1Click(TCommandContext& frame) {
    AcrossPages = true;
    InsertRowPrompt(frame);
}

void Across2Click(TCommandContext& frame) {
    AcrossPages = true;
    DeleteRowPrompt(frame);
}

void Rowheight1Click(TCommandContext& frame) {
    if (!ActiveSheet())
        return;
    // Tag 2 asks for tab 1, any other tag for tab 0.
    WideformShowTab(KeptDialog(Wideform, frame.Frame()), frame.CommandTag == 2 ? 1 : 0);
}

void Table2Click(TCommandContext& frame) {
    if (!ActiveSheet())
        return;
    CommandPrompt(
        "Indicate @table Position",
        [&frame](const std::string& answer) {
            // An empty answer leaves the table where it was.
            if (answer.empty())
                return;
            TRangeRec table;
            ParseRange(answer, table);
            ExternalFunctionTable(table);
            frame.RefreshActiveView();
        },
        frame.GetSelection());
}

void Reset1Click(TCommandContext& frame) {
    ExternalFunctionReset();
    frame.RefreshActiveView();
}

void Copy1Click(TCommandContext& frame) {
    if (!ActiveSheet())
        return;
    ShowKeptDialog(CopyDialog, frame.Frame());
}

void Comments1Click(TCommandContext& frame) {
    if (!ActiveSheet())
        return;
    KeptDialog(DocInfoDialog, frame.Frame()).exec();
}

void Status1Click(TCommandContext& frame) {
    // Built anew for each call and gone when it closes, unlike the kept dialogs above.
    TStatusDlg dlg(frame.Frame());
    dlg.exec();
}

} // namespace krv
