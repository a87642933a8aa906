#include "data/tool_state.h"

#include <algorithm>
#include <string>

#include "engine/store/cell_store.h"
#include "engine/host/error_box.h"

namespace krv {

std::array<bool, 5> SortAscending = {true, true, true, true, true};
// The straight line in the first X column until the user picks other terms.
std::array<uint8_t, RegressionTermCount> RegressionTerms = {1, 1, 0, 0, 0, 0, 0, 0, 0};

TRangeRec Normalised(const TRangeRec& r) {
    // The record is packed: its corners are read as values, never bound to a reference.
    const int16_t col1 = r.col1, row1 = r.row1, col2 = r.col2, row2 = r.row2;
    return TRangeRec{std::min(col1, col2), std::min(row1, row2), std::max(col1, col2), std::max(row1, row2)};
}

bool RefuseOffSheet(std::initializer_list<TRangeRec> ranges) {
    for (const TRangeRec& r : ranges) {
        if (r.col1 == -1 || r.row1 == -1) continue;
        if (!IsCellAddrValid(r.row1, r.col1) || !IsCellAddrValid(r.row2, r.col2)) {
            ShowError("Out of Range");
            return true;
        }
    }
    return false;
}

void CellStoredText(PoolRef cell, std::string& s) {
    if (IsLabelCell(cell))
        CellRawText(cell, s);
    else
        s.clear();
}

void CellTextValue(PoolRef cell, std::string& s) {
    s.clear();
    if (!cell) return;
    // An error result holds -1.0 where a text result holds its string.
    const uint8_t kind = Cell(cell)->kind;
    if (CellKind(kind) == KindFormulaText && KindHasError(kind)) return;
    CellStringValue(cell, s);
}

void BeginToolWrites() {
    CalcError = 0;
    ErrorText.clear();
}

void ReportFailedWrite() {
    if (CalcError && !ErrorText.empty()) ShowError(ErrorText);
}

} // namespace krv
