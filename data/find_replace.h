#pragma once
// The search of find and replace: cells of a range (or the used area) row by
// row, each row in column order, matched on their contents as the edit line
// shows them. The position lives here between runs, so the dialog and the
// macro commands can go on with a search.
#include <functional>
#include <string>

#include "engine/store/records.h"

namespace krv {

enum TFindMode : int { FindModeFind = 1, FindModeReplace = 2 };

// Longest find or replacement text: no cell text is longer.
constexpr size_t FindTextMax = MaxTextLen;

// The search state.
extern TRangeRec SearchRange;
extern int SearchRow, SearchCol;
// While set the next run starts again from the range's first cell.
extern bool NewSearch;
// The contents of the cell last examined and its comparison copy.
extern std::string ExaminedText, ComparedText;
// Set while the search itself moves the grid cursor.
extern bool SearchMoving;

// Moves the active grid's cursor to a hit; installed by the windows side.
extern std::function<void(int row, int col)> FindGotoHook;
// The view shows changed cells again; installed by the windows side.
extern std::function<void()> FindRefreshHook;

// A new search over the current selection.
void FindPrepare();
// One run. Find only: to the next hit (the cursor moves there) or to the end
// of the range with a beep. Otherwise every hit from the position on is
// replaced, each cell once. Returns the number of cells found or changed.
int FindReplaceRun(int mode, bool findOnly, bool caseInsensitive, bool rangeScope, const std::string& find,
                   const std::string& replacement, const TRangeRec& range);
void FindGotoCell(int row, int col);
// The cell at or after the position in its row holds the text; it becomes
// the examined cell.
bool CurrentCellMatches(const std::string& find, bool caseInsensitive);
// The user moved the cursor: a new search from the selection's first cell.
void ResetSearchOnMove(const TRangeRec& selection);
// Replaces the first occurrence (every one with all) in the examined cell and
// enters the text again. A text that would not compile, would pass 240
// characters or sits in a locked cell is left as it was and reported after
// the run. The position moves past the cell unless a single replacement
// changed it (it may hold the text again). True when the cell changed.
bool ReplaceInCell(const std::string& find, const std::string& replacement, bool caseInsensitive, bool all = false);
// What the dialog's buttons search for.
struct TFindRequest {
    std::string find;
    std::string replacement;
    bool caseInsensitive = false;
    bool rangeScope = false;
    TRangeRec range;
};
// Find Next: on from past the last hit. 1 for a hit, 0 (with a beep) for none.
int FindNextHit(const TFindRequest& q);
// Replace: the first press of a new search only finds; later presses replace
// one occurrence in the found cell and go on to the next hit (which may be
// the same cell). 1 when a hit is current afterwards.
int ReplaceAndFindNext(const TFindRequest& q);
// Replace All: every occurrence from the position to the end of the range;
// the number of cells changed.
int ReplaceAll(const TFindRequest& q);

// Reports what the last replacements left alone (one message) and forgets it.
void ReportSkippedReplacements();

} // namespace krv
