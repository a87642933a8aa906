// The GOTO and MACRO prompts over the document's range names, the LINKS
// prompt over the formulas that refer to the cursor cell, the Execute
// Macro button and Sheet > Macro Step.
#include "app/command_prompt.h"
#include "app/main_window.h"
#include "engine/store/addresses.h"
#include "engine/store/cell_store.h"
#include "engine/formula/formula_code.h"
#include "engine/store/range_names.h"
#include "sheetview/grid.h"
#include "sheetview/worksheet_window.h"

namespace krv {

namespace {

// A non-empty answer's first cell; false for an empty or unreadable answer.
bool AnswerCell(const std::string& answer, int& row, int& col) {
    if (answer.empty())
        return false;
    TRangeRec r;
    CalcError = 0;
    ParseRange(answer, r);
    if (CalcError || !IsValidRange(r))
        return false;
    row = r.row1;
    col = r.col1;
    return true;
}

void GotoPromptDone(const std::string& answer) {
    int row = 0, col = 0;
    if (AnswerCell(answer, row, col))
        GotoCell(row, col);
    Form1->FocusGrid();
}

// The LINKS answer goes to its cell as GOTO's does.
void LinkPromptDone(const std::string& answer) { GotoPromptDone(answer); }

void MacroPromptDone(const std::string& answer) {
    Form1->FocusGrid();
    int row = 0, col = 0;
    if (AnswerCell(answer, row, col) && Form1->OnCtrlMacro)
        Form1->OnCtrlMacro(row, col);
}

} // namespace

void TForm1::RangeNamePrompt(bool gotoCell) {
    if (!ActiveSheet())
        return;
    std::vector<std::string> names;
    for (int i = 1; i <= RangeNameCount; ++i)
        if (const TRangeName* n = PoolAs<TRangeName>(RangeNames[i]))
            names.push_back(n->name.str());
    if (gotoCell)
        CommandPrompt("GOTO: Specify Cell", GotoPromptDone, GetSelection(), &names);
    else
        CommandPrompt("MACRO: Specify Cell", MacroPromptDone, GetSelection(), &names);
}

void TForm1::LinksPrompt() {
    TGrid* pane = ActiveGrid();
    if (!pane)
        return;
    std::vector<std::string> links;
    ForEachDependent(FindCell(pane->CursorRow(), pane->CursorCol()), [&](PoolRef formula) {
        // With the page, so that the answer finds the cell's own page.
        const TCellRec* f = Cell(formula);
        std::string addr;
        CellAddrText(f->row, f->column, false, addr, false);
        links.push_back(addr);
    });
    CommandPrompt(std::to_string(links.size()) + " LINKS: Specify Cell",
                  LinkPromptDone, GetSelection(), &links);
}

void TForm1::SpMacroDoClick() {
    SuppressEditExit = true;
    RangeNamePrompt(false);
    SuppressEditExit = false;
}

void TForm1::Macro1Click() {
    if (MacroRunning)
        return;
    MacroStepMode = true;
    SpMacroDoClick();
}

} // namespace krv
