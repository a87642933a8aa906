/*
 * Finds text in cells and replaces it from one resumable position, SearchRow and SearchCol within
 * SearchRange. FindReplaceRun sets up both when NewSearch is set, then FindNext stops at each cell
 * holding the key and ReplaceInCell rebuilds and re-enters its text. Refused replacements gather
 * in Skipped until they are reported. The button functions at the end differ in where the search
 * goes on and in whether a hit is shown or replaced.
 */
#include "data/find_replace.h"

#include <algorithm>

#include "engine/store/cell_walk.h"
#include "engine/values/char_sets.h"
#include "engine/formula/formula_compiler.h"
#include "engine/formula/formula_printer.h"
#include "engine/host/engine_host.h"
#include "engine/host/error_box.h"
#include "engine/values/addresses.h"
#include "engine/store/cell_store.h"
#include "engine/sheet/cell_entry.h"
#include "engine/values/text_routines.h"
#include "engine/values/value_format.h"

namespace krv {

TRangeRec SearchRange;
int SearchRow = 0, SearchCol = 0;
bool NewSearch = true;
std::string ExaminedText, ComparedText;
bool SearchMoving = false;
std::function<void(int row, int col)> FindGotoHook;
std::function<void()> FindRefreshHook;

namespace {

// What the replacements of the runs since the last report left alone.
struct TSkipped {
    std::string reason;
    std::string first; // the first cell's address
    int count = 0;
} Skipped;

void Skip(const std::string& reason, int row, int col) {
    if (Skipped.count++ == 0) {
        Skipped.reason = reason;
        CellAddrText(row, col, false, Skipped.first, false);
    }
}

// The corners of SearchRange may come in either order, so the search takes its bounds from these
// four functions.
int Row2() { return std::max(SearchRange.row1, SearchRange.row2); }
int Col1() { return std::min(SearchRange.col1, SearchRange.col2); }
int Col2() { return std::max(SearchRange.col1, SearchRange.col2); }
int Row1() { return std::min(SearchRange.row1, SearchRange.row2); }

bool InSearchRange(int row, int col) {
    return IsValidRange(SearchRange) && row >= Row1() && row <= Row2() && col >= Col1() && col <= Col2();
}

// ReplaceInCell cuts ExaminedText at offsets found in ComparedText, so upper-casing must leave
// every character at its place.
void Examine(PoolRef cell, bool caseInsensitive) {
    CellContentsText(cell, ExaminedText);
    ComparedText = ExaminedText;
    if (caseInsensitive) UpperStr(ComparedText);
}

std::string Key(const std::string& find, bool caseInsensitive) {
    return caseInsensitive ? Upper(find) : find;
}

// From the position on; a hit leaves the position on its cell, none leaves
// it just past the range.
bool FindNext(const std::string& key, bool caseInsensitive) {
    const int row2 = Row2(), col1 = Col1(), col2 = Col2();
    for (; SearchRow <= row2; ++SearchRow, SearchCol = col1) {
        for (const TWalkCell c : CellsOfRow(SearchRow, SearchCol, col2)) {
            SearchCol = c.col;
            Examine(c.cell, caseInsensitive);
            if (ComparedText.find(key) != std::string::npos) return true;
        }
    }
    SearchRow = row2;
    SearchCol = col2 + 1;
    return false;
}

// Recognises the position a failed FindNext leaves; stepping one column on from a hit in the last
// cell gives the same position.
bool PastRange() { return SearchRow == Row2() && SearchCol == Col2() + 1; }

// What PutCellText would compile as a formula.
bool EntersAsFormula(const std::string& text, TFormatCode format) {
    // The protected bit is masked off so that a locked label-only cell still compares equal.
    if (text.empty() || !InCharSet(ValueStartChars, text[0]) || (format & ~FmtProtectedBit) == FmtLabelOnly)
        return false;
    double x = 0;
    int errpos = 0;
    StrToNumber(text, x, errpos);
    return errpos != 0;
}

// A trial run on a copy of the text. CalcError is cleared so that a refused text leaves no error
// behind for the code that follows.
bool Compiles(std::string text) {
    CompileFormula(text);
    const bool ok = !CalcError;
    CalcError = 0;
    return ok;
}

} // namespace

void FindPrepare() {
    NewSearch = true;
    SearchRange = Host().GetSelection();
}

// If the hook's cursor move leads to ResetSearchOnMove, SearchMoving makes that return at once;
// otherwise each hit would start a new search.
void FindGotoCell(int row, int col) {
    SearchMoving = true;
    if (FindGotoHook) FindGotoHook(row, col);
    SearchMoving = false;
}

bool CurrentCellMatches(const std::string& find, bool caseInsensitive) {
    if (find.empty() || !InSearchRange(SearchRow, std::max(SearchCol, Col1()))) return false;
    const PoolRef p = FindCellPos(SearchRow, SearchCol);
    if (!p || Cell(p)->column > Col2()) return false;
    SearchCol = Cell(p)->column;
    Examine(p, caseInsensitive);
    return ComparedText.find(Key(find, caseInsensitive)) != std::string::npos;
}

void ResetSearchOnMove(const TRangeRec& selection) {
    if (SearchMoving) return;
    NewSearch = true;
    if (!IsValidRange(selection)) return;
    SearchRow = std::min(selection.row1, selection.row2);
    SearchCol = std::min(selection.col1, selection.col2);
}

bool ReplaceInCell(const std::string& find, const std::string& replacement, bool caseInsensitive, bool all) {
    const int row = SearchRow, col = SearchCol;
    if (!InSearchRange(row, col)) {
        Host().Beep(0);
        return false;
    }
    const PoolRef cell = FindCell(row, col);
    const std::string key = Key(find, caseInsensitive);
    size_t at = std::string::npos;
    if (cell && !key.empty()) {
        Examine(cell, caseInsensitive);
        at = ComparedText.find(key);
    }
    if (at == std::string::npos) {
        SearchCol = col + 1;
        return false;
    }
    // The occurrences are found in the comparison copy and replaced in the
    // text in its own letter case.
    std::string text;
    size_t from = 0;
    // Replacing ab by c in xabyab: at = 1 gives xc and from = 3; with all, at = 4 adds yc, while a
    // single replacement ends here and the tail makes xcyab. The replacement itself is not
    // searched, as ComparedText stays unchanged.
    for (; at != std::string::npos; at = all ? ComparedText.find(key, from) : std::string::npos) {
        text.append(ExaminedText, from, at - from);
        text += replacement;
        from = at + key.size();
    }
    text.append(ExaminedText, from, std::string::npos);

    // The first test that fails gives the reason. A formula cell must still enter as a formula:
    // removing the + from 1+2 leaves 12, a plain number, so that is refused as well.
    const TCellRec* c = Cell(cell);
    bool entered = false;
    if (ActiveSettings.protection && (c->format & FmtProtectedBit)) {
        Skip("Protected Cell", row, col);
    } else if (text.size() > size_t(MaxTextLen)) {
        Skip("Text Too Long", row, col);
    } else if ((IsFormulaCell(cell) || EntersAsFormula(text, c->format)) &&
               !(EntersAsFormula(text, c->format) && Compiles(text))) {
        // A formula stays a formula: what would not compile is not entered.
        Skip("Formula Error", row, col);
    } else {
        PutCellText(text, row, col);
        entered = !CalcError;
        CalcError = 0;
        if (FindRefreshHook) FindRefreshHook();
    }
    std::string now;
    CellContentsText(FindCell(row, col), now);
    const bool changed = entered && now != ExaminedText;
    // A cell that kept its text, or had every occurrence replaced, is done.
    if (all || !changed) SearchCol = col + 1;
    return changed;
}

void ReportSkippedReplacements() {
    if (Skipped.count == 0) return;
    std::string msg = Skipped.reason + ": Not Replaced in " + Skipped.first;
    if (Skipped.count > 1) {
        std::string n;
        IntText(Skipped.count - 1, n);
        msg += " and " + n + " More";
    }
    Skipped = TSkipped{};
    ShowError(msg);
}

int FindReplaceRun(int mode, bool findOnly, bool caseInsensitive, bool rangeScope, const std::string& find,
                   const std::string& replacement, const TRangeRec& range) {
    const std::string key = Key(find, caseInsensitive);
    if (key.empty()) {
        Host().Beep(0);
        return 0;
    }
    // Compared without regard to case even in a case-sensitive search, so a to Ab is refused. A
    // single replacement stays on its cell, where a replacement holding the search text would be
    // hit again without end. NewSearch is not yet cleared here, so the next run still starts
    // afresh.
    if (mode == FindModeReplace && Upper(replacement).find(Upper(find)) != std::string::npos) {
        ShowError("Circular Replace Detected");
        return 0;
    }
    if (NewSearch) {
        if (rangeScope && IsValidRange(range)) {
            SearchRange = range;
            SearchRow = Row1();
            SearchCol = Col1();
        } else {
            // The clamps keep the range valid at cell 0, 0 should LastCol or LastRow be negative.
            MakeRange(SearchRange, 0, 0, std::max<int>(LastCol, 0), std::max<int>(LastRow, 0));
            SearchRow = 0;
            SearchCol = 0;
        }
        NewSearch = false;
    }
    if (PastRange()) {
        Host().Beep(0);
        return 0;
    }
    int hits = 0;
    while (FindNext(key, caseInsensitive)) {
        if (findOnly) {
            FindGotoCell(SearchRow, SearchCol);
            return 1;
        }
        // The loop ends only because ReplaceInCell with all moves the position past the cell, even
        // when it refuses the text.
        if (ReplaceInCell(find, replacement, caseInsensitive, true)) ++hits;
    }
    if (findOnly || hits == 0) Host().Beep(0);
    ReportSkippedReplacements();
    return hits;
}

int FindNextHit(const TFindRequest& q) {
    // Steps off the last hit, which would otherwise be found again. A new search must not step,
    // since the run sets its own start.
    if (!NewSearch) SearchCol += 1;
    const int hit = FindReplaceRun(FindModeFind, true, q.caseInsensitive, q.rangeScope, q.find, q.replacement, q.range);
    NewSearch = false;
    return hit;
}

int ReplaceAndFindNext(const TFindRequest& q) {
    if (NewSearch) return FindReplaceRun(FindModeReplace, true, q.caseInsensitive, q.rangeScope, q.find, q.replacement, q.range);
    // No step to the next column here: with a replaced by b, aa becomes ba and the following run
    // hits the same cell again; the next press makes it bb.
    ReplaceInCell(q.find, q.replacement, q.caseInsensitive);
    ReportSkippedReplacements();
    const int hit = FindReplaceRun(FindModeFind, true, q.caseInsensitive, q.rangeScope, q.find, q.replacement, q.range);
    NewSearch = false;
    return hit;
}

int ReplaceAll(const TFindRequest& q) {
    // In a search already under way this starts at the current hit without stepping past it, so
    // that cell is replaced too.
    return FindReplaceRun(FindModeReplace, false, q.caseInsensitive, q.rangeScope, q.find, q.replacement, q.range);
}

} // namespace krv
