/*
 * Keeps the document's range names, a table in the pool with entries 1 to RangeNameCount, and
 * converts between that table and two columns of the sheet. A name is first checked by
 * RangeNameProblem, then turned into its key by RangeNameKey, and the key is what gets searched
 * and stored. SetRangeName depends on the search to give either the entry or the place for a new
 * one. Building reads names and addresses through the same checks, and both table routines use
 * CalcError to notice a refusal.
 */
#include "data/range_names_ops.h"

#include <algorithm>

#include "data/tool_state.h"
#include "engine/host/error_box.h"
#include "engine/values/addresses.h"
#include "engine/store/cell_store.h"
#include "engine/store/range_names.h"
#include "engine/sheet/cell_entry.h"
#include "engine/values/text_routines.h"

namespace krv {

namespace {

// The texts a build reads from its table are cut to this length.
constexpr size_t BuildTextMax = 20;

TRangeName* Entry(int i) { return PoolAs<TRangeName>(RangeNames[i]); }

// A name that reads as a cell address would hide that cell from every range
// prompt, since names are looked up before addresses.
bool LooksLikeAddress(const std::string& key) {
    // The caller's error state is put back afterwards, since here a failed parse is an ordinary
    // answer and not an error.
    const uint8_t saved = CalcError;
    CalcError = 0;
    int row = 0, col = 0;
    bool rowAbs = false, colAbs = false;
    ParseCellRef(key, row, col, rowAbs, colAbs);
    const bool address = !CalcError && IsCellAddrValid(row, col);
    CalcError = saved;
    return address;
}

std::string CellText(int row, int col) {
    std::string s;
    CellStringValue(FindCell(row, col), s);
    if (s.size() > BuildTextMax) s.resize(BuildTextMax);
    return s;
}

} // namespace

bool NameHasNonDigit(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return c < '0' || c > '9'; });
}

std::string RangeNameKey(const std::string& name) {
    std::string key = Upper(name);
    // "quarterlysales" becomes "QUARTERLYSAL", so names that agree in their first 12 characters
    // share one entry.
    if (key.size() > RangeNameMax) key.resize(RangeNameMax);
    return key;
}

std::string RangeNameProblem(const std::string& name) {
    if (name.empty() || !NameHasNonDigit(name)) return " All Digits in Name!";
    if (name.find(' ') != std::string::npos) return " Blanks in Name!";
    // The cut key is tested and not the full name, because the key is what gets looked up later.
    if (LooksLikeAddress(RangeNameKey(name))) return " Name Looks Like an Address!";
    return {};
}

int SetRangeName(const std::string& name, const TRangeRec& range) {
    if (name.empty() || !RangeNameProblem(name).empty()) return 0;
    const std::string key = RangeNameKey(name);
    // A positive result is the entry itself; otherwise its negative is the position at which the
    // new name is inserted.
    const int i = SearchRangeName(key, 1, RangeNameCount);
    if (i > 0) {
        Entry(i)->range = range;
        return i;
    }
    const uint16_t before = RangeNameCount;
    InsertRangeName(key, range, -i, RangeNameCount);
    // The count tells whether the insertion took place.
    return RangeNameCount > before ? i : 0;
}

int DeleteRangeName(const std::string& name) {
    if (name.empty()) return 0;
    const int i = SearchRangeName(RangeNameKey(name), 1, RangeNameCount);
    if (i <= 0) return 0;
    PoolFreeMem(RangeNames[i], sizeof(TRangeName));
    // The entries behind move down one place, which keeps their order for the search and leaves no
    // gap; the last slot is then cleared so that no entry is referred to twice.
    for (int k = i; k < RangeNameCount; ++k) RangeNames[k] = RangeNames[k + 1];
    RangeNames[RangeNameCount] = 0;
    RangeNameCount -= 1;
    return i;
}

void ResetRangeNames() {
    for (int i = 1; i <= RangeNameCount; ++i) {
        PoolFreeMem(RangeNames[i], sizeof(TRangeName));
        RangeNames[i] = 0;
    }
    RangeNameCount = 0;
}

void BuildRangeNames(const TRangeRec& range) {
    if (!IsValidRange(range)) return;
    const TRangeRec box = Normalised(range);
    const int row1 = box.row1, row2 = box.row2, col = box.col1;
    CalcError = 0;
    for (int r = row1; r <= row2 && !CalcError; ++r) {
        if (RangeNameCount >= BuildNameLimit) {
            ShowError("Max names (240) Exceeded");
            return;
        }
        TRangeRec target;
        ParseRange(CellText(r, col + 1), target);
        // An address that fails to parse ends the build with a message, while an empty range or an
        // unfit name only skips its row. Names made before that stay.
        if (CalcError) break;
        std::string name = CellText(r, col);
        RemoveSpaces(name);
        if (!IsValidRange(target) || !RangeNameProblem(name).empty()) continue;
        if (SetRangeName(name, target) == 0) CalcError = 1;
    }
    if (CalcError) ShowError("Error Creating Names");
}

void WriteRangeNameTable(const TRangeRec& range) {
    if (!IsValidRange(range)) return;
    const TRangeRec box = Normalised(range);
    const int row0 = box.row1, col = box.col1;
    CalcError = 0;
    for (int i = 1; i <= RangeNameCount; ++i) {
        const int row = row0 + i - 1;
        const TRangeName* entry = Entry(i);
        // The apostrophe enters the name as a label, whatever its characters would mean as an
        // entry.
        PutCellText("'" + entry->name.str(), row, col);
        if (CalcError) return;
        if (!IsValidRange(entry->range)) continue;
        std::string address;
        RangeText(entry->range, address);
        PutCellText(address, row, col + 1);
        if (CalcError) return;
    }
}

} // namespace krv
