// The GOTO and MACRO prompts over the document's range names, the LINKS
// prompt over the formulas that refer to the cursor cell, the Execute
// Macro button, Sheet > Macro Step, Macro Single Step and User Button.
#include "app/macro_commands.h"

#include "app/command_prompt.h"
#include "app/commands/command_context.h"
#include "app/frame_controls.h"
#include "app/frame_services.h"
#include "macros/macro_interpreter.h"
#include "sheetview/sheet_buttons.h"
#include "engine/values/addresses.h"
#include "engine/store/cell_store.h"
#include "engine/formula/formula_code.h"
#include "engine/formula/dependents.h"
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

// The GOTO and LINKS answers go to their cell.
void GotoPromptDone(TCommandContext& frame, const std::string& answer) {
    int row = 0, col = 0;
    if (AnswerCell(answer, row, col))
        GotoCell(row, col);
    frame.FocusGrid();
}

void MacroPromptDone(TCommandContext& frame, const std::string& answer) {
    frame.FocusGrid();
    int row = 0, col = 0;
    if (AnswerCell(answer, row, col))
        frame.RunMacroFrom(row, col);
}

} // namespace

void RangeNamePrompt(TCommandContext& frame, bool gotoCell) {
    if (!ActiveSheet())
        return;
    std::vector<std::string> names;
    for (int i = 1; i <= RangeNameCount; ++i)
        if (const TRangeName* n = PoolAs<TRangeName>(RangeNames[i]))
            names.push_back(n->name.str());
    CommandPrompt(gotoCell ? "GOTO: Specify Cell" : "MACRO: Specify Cell",
                  [&frame, gotoCell](const std::string& answer) {
                      if (gotoCell)
                          GotoPromptDone(frame, answer);
                      else
                          MacroPromptDone(frame, answer);
                  },
                  frame.GetSelection(), &names);
}

void LinksPrompt(TCommandContext& frame) {
    TGrid* pane = ActiveGrid();
    if (!pane)
        return;
    std::vector<std::string> links;
    Dependencies().ReadersOf(FindCell(pane->CursorRow(), pane->CursorCol()), [&](PoolRef formula) {
        // With the page, so that the answer finds the cell's own page.
        const TCellRec* f = Cell(formula);
        std::string addr;
        CellAddrText(f->row, f->column, false, addr, false);
        links.push_back(addr);
    });
    CommandPrompt(std::to_string(links.size()) + " LINKS: Specify Cell",
                  [&frame](const std::string& answer) { GotoPromptDone(frame, answer); }, frame.GetSelection(), &links);
}

void SpMacroDoClick(TCommandContext& frame) {
    SuppressEditExit = true;
    RangeNamePrompt(frame, false);
    SuppressEditExit = false;
}

void Macro1Click(TCommandContext& frame) {
    if (MacroRunning)
        return;
    MacroStepMode = true;
    SpMacroDoClick(frame);
}

// Macro Single Step: a stepped macro goes on to its next cell; with no
// macro running as Sheet > Macro Step.
void sPsTEPClick(TCommandContext& frame) {
    if (MacroRunning)
        StepPause = false;
    else
        Macro1Click(frame);
}

// User Button: the button-drawing mode follows its down state.
void spbtokClick(TCommandContext& frame) {
    ButtonDrawMode = frame.Button("spbtok")->Down() ? 1 : 0;
    if (TGrid* pane = ActiveGrid())
        pane->Select = !ButtonDrawMode;
}

} // namespace krv
