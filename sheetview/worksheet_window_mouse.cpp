// A press on a pane's cells besides moving the cursor: a right press opens
// the popup menu, or with Shift inside the selection asks for the cell
// properties once the button comes up.
#include <algorithm>

#include "engine/values/addresses.h"
#include "sheetview/range_prompt.h"
#include "sheetview/worksheet_window.h"
#include "sheetview/worksheet_window_input.h"

namespace krv {

void TForm2::Grid1MouseDown(TGrid* sender, TMouseButton button, TShiftState shift, int x, int y) {
    if (button != TMouseButton::Right || SheetEntry().IsPointing()) return;
    if (shift & ssShift) {
        int col = 0, row = 0;
        sender->CellAtPoint(x, y, col, row);
        const TRangeRec s = sender->GetSelection();
        propertiesPending_ = col >= std::min(s.col1, s.col2) && col <= std::max(s.col1, s.col2) &&
                             row >= std::min(s.row1, s.row2) && row <= std::max(s.row1, s.row2);
        return;
    }
    SheetCommands().PopupAtCursor();
}

void TForm2::Grid1mouseup() {
    if (!propertiesPending_) return;
    propertiesPending_ = false;
    if (!RangePromptActive) SheetCommands().ShowProperties();
}

} // namespace krv
