/*
 * Answers @LINK from a cache of other files' cells, held in LinkFiles as one sorted entry list per
 * file. Evaluating a formula registers the cell it asks for and shows N/A until a value has
 * arrived. Values come in a separate pass: StartLinkFile picks the file, then SetLinkValue takes
 * its cells one by one. The shared cursor only moves forward through the entries in that pass, so
 * cells must arrive by ascending row, then column.
 */
#include "engine/formula/link_cache.h"

#include <algorithm>
#include <tuple>

#include "engine/values/addresses.h"
#include "engine/store/cell_store.h"
#include "engine/formula/evaluator.h"
#include "engine/formula/function_catalogue.h"
#include "engine/values/text_routines.h"
#include "engine/formula/link_cache_list.h"

namespace krv {

std::vector<TLinkFile> LinkFiles;
int LinkCursorFile = -1;
int LinkCursor = -1;
bool LinkIsText = false;

namespace {

constexpr size_t LinkTextMax = 80;
constexpr size_t LinkCellMax = 10;
constexpr int MaxPages = 64;

// The sort and identity key of an entry. col2 is left out, so two addresses that differ only there
// share one entry, which keeps the first col2.
auto EntryKey(const TLinkEntry& e) { return std::make_tuple(e.page, e.row, e.col); }

// A setting of zero, below zero or beyond the sheet counts as one page of MaxRows rows.
int RowsPerPage() {
    const int rows = ActiveSettings.rowsPerPage;
    return rows > 0 && rows < MaxRows ? rows : MaxRows;
}

// @LINK("file>cell"): the cached value, "N/A" until the file has been read.
void LinkHandler() {
    std::string text;
    SlotText(EvalSP, text);
    // The cut comes before the search, so a '>' beyond the first 80 characters is not found and
    // gives an error.
    text.resize(std::min(text.size(), LinkTextMax));
    const size_t p = text.find('>');
    if (p == std::string::npos) {
        CalcError = 1;
        return;
    }
    // The file part keeps its case: the names rule finds it on disk.
    std::string cell = Upper(text.substr(p + 1, LinkCellMax));
    int page = 0;
    if (const size_t colon = cell.find(':'); colon != std::string::npos) {
        page = PageIndex(cell.substr(0, colon));
        cell.erase(0, colon + 1);
        // The last page accepted is BL: (1 + 1) x 26 + 11 = 63. BM gives 64 and is refused.
        if (page < 0 || page >= MaxPages) {
            CalcError = 1;
            return;
        }
    }
    TRangeRec r;
    // Cleared first, so that the test below sees only what ParseRange reports.
    CalcError = 0;
    ParseRange(cell, r);
    if (CalcError || r.col1 < 0) {
        CalcError = 1;
        return;
    }
    const TLinkEntry& e = LinkLookupOrAdd(text.substr(0, p), r.col1, r.row1, r.col2, page);
    if (!e.valid)
        SetSlotText(EvalSP, "N/A");
    else if (e.isText)
        SetSlotText(EvalSP, e.text);
    else
        SetSlotNumber(EvalSP, e.number);
}

} // namespace

int PageIndex(const std::string& letters) {
    auto letter = [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' : -1; };
    if (letters.size() == 1) return letter(letters[0]);
    if (letters.size() == 2 && letter(letters[0]) >= 0 && letter(letters[1]) >= 0)
        return (letter(letters[0]) + 1) * 26 + letter(letters[1]);
    return -1;
}

TLinkEntry& LinkLookupOrAdd(const std::string& fileName, int col, int row, int col2, int page) {
    auto file = std::find_if(LinkFiles.begin(), LinkFiles.end(), [&](const TLinkFile& f) { return f.name == fileName; });
    if (file == LinkFiles.end()) {
        LinkFiles.push_back(TLinkFile{fileName, {}});
        file = LinkFiles.end() - 1;
    }
    TLinkEntry key;
    key.col = int16_t(col);
    key.row = int16_t(row);
    key.col2 = int16_t(col2);
    key.page = int16_t(page);
    std::vector<TLinkEntry>& entries = file->entries;
    auto at = std::lower_bound(entries.begin(), entries.end(), key,
                               [](const TLinkEntry& a, const TLinkEntry& b) { return EntryKey(a) < EntryKey(b); });
    // Inserting at the lower bound keeps the order that SetLinkValue relies on. It also shifts
    // later entries, so references and positions taken earlier may no longer fit.
    if (at == entries.end() || EntryKey(*at) != EntryKey(key)) at = entries.insert(at, key);
    LinkCursorFile = int(file - LinkFiles.begin());
    LinkCursor = int(at - entries.begin());
    return *at;
}

void StartLinkFile(int file) {
    LinkCursorFile = file;
    LinkCursor = 0;
}

void SetLinkValue(int row, int col, double number, const std::string& text) {
    if (LinkCursorFile < 0 || size_t(LinkCursorFile) >= LinkFiles.size()) return;
    std::vector<TLinkEntry>& entries = LinkFiles[size_t(LinkCursorFile)].entries;
    if (entries.empty()) return;
    const int rows = RowsPerPage();
    // With 100 rows per page, row 5 of page 1 is matched by incoming row 105.
    auto absRow = [&](const TLinkEntry& e) { return e.page * rows + e.row; };
    int k = std::clamp(LinkCursor, 0, int(entries.size()) - 1);
    // Entries passed over here got no cell from the file and keep the value and valid flag they
    // had.
    while (k < int(entries.size()) && std::make_pair(absRow(entries[size_t(k)]), int(entries[size_t(k)].col)) <
                                          std::make_pair(row, col))
        ++k;
    if (k == int(entries.size())) {
        LinkCursor = k - 1; // back on the last entry passed
        return;
    }
    TLinkEntry& e = entries[size_t(k)];
    LinkCursor = k;
    // The file holds many cells nobody linked to. The cursor waits on this entry, which a later
    // cell may still match.
    if (absRow(e) != row || e.col != col) return;
    // A text replaces the old text; a number leaves no text behind.
    e.isText = LinkIsText;
    e.text = LinkIsText ? text : std::string();
    e.number = LinkIsText ? 0 : number;
    e.valid = true;
    LinkCursor = std::min(k + 1, int(entries.size()) - 1);
}

void InstallLinkFunctions() { KRV_LINK_FUNCTIONS(KRV_INSTALL_HANDLER) }

} // namespace krv
