// The Sheet menu's insert, delete and page-break prompts, the width and
// height dialog, the external @function table, and the Range, File and
// Help items that open the small windows.
#include <algorithm>

#include "app/command_prompt.h"
#include "app/main_window.h"
#include "data/range_commands.h"
#include "dialogs/doc_info_dialog.h"
#include "dialogs/special_copy_dialog.h"
#include "dialogs/system_info_dialog.h"
#include "dialogs/width_dialog.h"
#include "engine/store/addresses.h"
#include "engine/store/cell_store.h"
#include "engine/values/cell_entry.h"
#include "sheetview/grid.h"
#include "sheetview/sheet_operations.h"
#include "sheetview/worksheet_window.h"

namespace krv {

namespace {

// Op bits: 1 columns, 2 rows, 4 insert, 8 the page-break label.
struct TRowColOp {
    TRangeRec range;
    int16_t op = 0;
};
TRowColOp RowColOp;
// Set by the two "Across Row" items: the row operation repeats on every page.
bool AcrossPages = false;

int PageRows() { return std::clamp<int>(ActiveSettings.rowsPerPage, 1, MaxRows); }

void ApplyRowColOp(const TRangeRec& range) { InsertDelete(0, range, RowColOp.op & 3, RowColOp.op & 4); }

void RowColPromptDone(const std::string& answer) {
    TRangeRec range;
    ParseRange(answer, range);
    if (!IsValidRange(range))
        return;
    if (RowColOp.op & 8) {
        CalcError = 0;
        PutCellText("|::", range.row1, range.col1);
    } else if (AcrossPages) {
        const int rows = PageRows();
        const int r1 = std::min(range.row1, range.row2) % rows, r2 = std::max(range.row1, range.row2) % rows;
        for (int page = 0; page < MaxRows / rows; ++page) {
            TRangeRec onPage = range;
            onPage.row1 = int16_t(r1 + page * rows);
            onPage.row2 = int16_t(std::max(r1, r2) + page * rows);
            ApplyRowColOp(onPage);
        }
    } else {
        ApplyRowColOp(range);
    }
    if (TForm2* f = ActiveSheet())
        f->SetModified();
    SetGridSelection(RowColOp.range);
    if (Form1)
        Form1->RefreshActiveView();
}

void TableCellDone(const std::string& answer) {
    if (answer.empty())
        return;
    ParseRange(answer, Form1->PromptSource);
    ExternalFunctionTable(Form1->PromptSource);
    Form1->RefreshActiveView();
}

void RowColPrompt(TForm1& form, int op, const std::string& text) {
    if (!ActiveSheet())
        return;
    RowColOp = {form.GetSelection(), int16_t(op)};
    CommandPrompt(text, RowColPromptDone, RowColOp.range);
}

} // namespace

void TForm1::InsertRowPrompt() { RowColPrompt(*this, 6, "INSERT Row : Specify Range"); }

void TForm1::DeleteRowPrompt() { RowColPrompt(*this, 2, "DELETE Row : Specify Range"); }

void TForm1::InsRowClick() {
    AcrossPages = false;
    InsertRowPrompt();
}

void TForm1::DelRowClick() {
    AcrossPages = false;
    DeleteRowPrompt();
}

void TForm1::InsColClick() {
    AcrossPages = false;
    RowColPrompt(*this, 5, "INSERT Col : Specify Range");
}

void TForm1::DelColClick() {
    AcrossPages = false;
    RowColPrompt(*this, 1, "Delete Col : Specify Range");
}

void TForm1::InsPageClick() {
    AcrossPages = false;
    RowColPrompt(*this, 14, "INSERT PageBreak : Specify Row");
}

void TForm1::Across1Click() {
    AcrossPages = true;
    InsertRowPrompt();
}

void TForm1::Across2Click() {
    AcrossPages = true;
    DeleteRowPrompt();
}

void TForm1::Rowheight1Click() {
    if (!ActiveSheet())
        return;
    if (!Wideform)
        Wideform = new TWideform(this);
    WideformShowTab(*Wideform, CommandTag == 2 ? 1 : 0);
}

void TForm1::Table2Click() {
    if (!ActiveSheet())
        return;
    CommandRange = GetSelection();
    CommandPrompt("Indicate @table Position", TableCellDone, CommandRange);
}

void TForm1::Reset1Click() {
    ExternalFunctionReset();
    RefreshActiveView();
}

void TForm1::Copy1Click() {
    if (!ActiveSheet())
        return;
    if (!copydlg)
        copydlg = new Tcopydlg(this);
    copydlg->Reload = true;
    copydlg->show();
    copydlg->raise();
    copydlg->activateWindow();
}

void TForm1::Comments1Click() {
    if (!ActiveSheet())
        return;
    if (!Docinfo)
        Docinfo = new TDocinfo(this);
    Docinfo->exec();
}

void TForm1::Status1Click() {
    TStatusDlg dlg(this);
    dlg.exec();
}

} // namespace krv
