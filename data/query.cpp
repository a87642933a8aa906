/*
 * Copies the records of an input range that meet a criteria range to an output range. The first
 * row of each range holds field names, which tie the three together by text. The query stores the
 * normalised input and criteria in a shared variable that the matching helpers read, so it must be
 * set before they run. For each criteria row the records are scanned from the top: the cells
 * within a row must all match, while the rows are alternatives, and a record that meets two rows
 * is copied twice.
 */
#include "data/query.h"

#include <cstring>
#include <vector>

#include "data/tool_host.h"
#include "data/tool_state.h"
#include "engine/store/cell_walk.h"
#include "engine/values/addresses.h"
#include "engine/sheet/cell_entry.h"
#include "engine/store/cell_store.h"
#include "engine/host/engine_host.h"
#include "engine/host/error_box.h"
#include "engine/formula/evaluator.h"
#include "engine/formula/formula_code.h"
#include "engine/values/text_routines.h"
#include "engine/sheet/undo.h"

namespace krv {

TQueryRanges QueryRanges;

namespace {

constexpr char ContainsMark = 2;

// Row 0 is the header, so k counts the criteria rows from 1.
int CriteriaRow(int k) { return QueryRanges.criteria.row1 + k; }

// The formula criterion is evaluated as if it stood as many rows lower as
// the record lies below the first record, then its own code is put back.
bool FormulaMatches(int record, PoolRef criterion) {
    uint8_t* code = FormulaCodeBytes(criterion);
    if (!IsCompleteCode(code)) return false;
    // The first byte holds the length of what follows it, hence the one more.
    const size_t size = size_t(code[0]) + 1;
    uint8_t saved[FormulaCodeMax];
    std::memcpy(saved, code, size);
    const int row = Cell(criterion)->row, col = Cell(criterion)->column;
    // With the input's header in row 1 the first record is row 2, so record 5 gives a shift of 3.
    const int shift = record - (QueryRanges.input.row1 + 1);
    RelocateFormula(code, row, col, false);
    RelocateFormula(code, row + shift, col, true);
    EvaluateCell(criterion);
    const TCellRec* c = Cell(criterion);
    // A match is a numeric result of exactly 1 without an error; other nonzero numbers do not
    // count.
    const bool match = CellKind(c->kind) == KindFormulaNumber && !KindHasError(c->kind) && c->value.number == 1;
    // This restores the code but not the value, which stays that of the record just tested until
    // DataQuery evaluates the criterion again.
    std::memcpy(code, saved, size);
    return match;
}

// Wildcards are settled by rewriting the record's text to look like the pattern, so that a plain
// comparison can decide. A leading "~" turns the result round, and a pattern that starts with
// "..." looks for its remainder anywhere in the text.
bool LabelMatches(int record, int fieldCol, PoolRef criterion) {
    std::string pattern;
    CellStringValue(criterion, pattern);
    const bool negate = !pattern.empty() && pattern[0] == '~';
    if (negate) pattern.erase(0, 1);
    // What follows the first star has no effect: "ab*cd" is treated as "ab*".
    if (const size_t star = pattern.find('*'); star != std::string::npos) pattern.resize(star + 1);
    if (const size_t dots = pattern.find("..."); dots != std::string::npos) pattern.replace(dots, 3, 1, ContainsMark);
    std::string text;
    CellTextValue(FindCell(record, fieldCol), text);
    // Against "Sm?th" the text "Smith" becomes "Sm?th", and against "Sm*" it becomes "Sm*"; both
    // then compare equal.
    for (size_t i = 0; i < text.size() && i < pattern.size(); ++i) {
        if (pattern[i] == '?') {
            text[i] = '?';
        } else if (pattern[i] == '*') {
            text.resize(i);
            text += '*';
            break;
        }
    }
    // Lets a star stand for no characters: "Smith" meets "Smith*", which the loop leaves undone
    // because the text ends before the star.
    if (pattern.size() == text.size() + 1 && pattern.back() == '*') text += '*';
    bool match;
    if (!pattern.empty() && pattern[0] == ContainsMark) {
        // This search ignores case, unlike the comparison for the other patterns.
        std::string part = pattern.substr(1);
        UpperStr(part);
        UpperStr(text);
        match = text.find(part) != std::string::npos;
    } else {
        match = text == pattern;
    }
    return match != negate;
}

// Copies the record into the output row under the output's field names.
void CopyRecord(int record, const TRangeRec& out, int outRow) {
    std::string name, text;
    for (const TWalkCell h : CellsOfRow(out.row1, out.col1, out.col2)) {
        CellStoredText(h.cell, name);
        const int field = FieldColumn(name);
        // An output heading that names no input field leaves its column untouched.
        if (field < 0) continue;
        const int col = h.col;
        const PoolRef src = FindCell(record, field);
        // Formulas are copied as their results, so the output does not depend on the record's
        // formulas.
        switch (CellKindOf(src)) {
        case KindFormulaNumber:
        case KindReal:
        case KindInteger: PutCellNumber(outRow, col, CellNumber(src)); break;
        case KindFormulaText:
            CellTextValue(src, text);
            if (!text.empty()) PutCellText(text, outRow, col);
            break;
        case KindLabel:
            CellRawText(src, text);
            PutCellText(text, outRow, col);
            break;
        default: break;
        }
    }
}

} // namespace

// The comparison is exact, case included, and the first column found wins when a name occurs
// twice.
int FieldColumn(const std::string& name) {
    // Only labels name fields: other cells have no stored text to compare.
    if (name.empty()) return -1;
    const TRangeRec& in = QueryRanges.input;
    std::string s;
    for (const TWalkCell c : CellsOfRow(in.row1, in.col1, in.col2)) {
        CellStoredText(c.cell, s);
        if (s == name) return c.col;
    }
    return -1;
}

bool MatchCriterion(int record, int fieldCol, PoolRef criterion) {
    const PoolRef cell = fieldCol >= 0 ? FindCell(record, fieldCol) : 0;
    // An unknown field or an absent record cell passes only when there is no criterion cell
    // either, so a formula criterion also needs a cell in its field.
    if (!cell) return !criterion;
    if (!criterion) return true;
    switch (CellKindOf(criterion)) {
    case KindFormulaText:
    case KindFormulaNumber: return FormulaMatches(record, criterion);
    case KindReal:
    case KindInteger: return CellNumber(cell) == CellNumber(criterion);
    case KindLabel: return LabelMatches(record, fieldCol, criterion);
    case KindBlank: return true;
    default: return false;
    }
}

// Searches from the row after record, so passing the last hit back continues the scan; 0 reports
// the end.
void FindNextMatch(int& record, int k) {
    const TRangeRec& c = QueryRanges.criteria;
    const int critRow = CriteriaRow(k);
    std::string name;
    const PoolRef firstHead = FindCell(c.row1, c.col1);
    CellStoredText(firstHead, name);
    const PoolRef firstCrit = FindCell(critRow, c.col1);
    // The first column must have a known field and a criterion that is not blank. Otherwise an
    // empty criteria row would let through records it does not restrict.
    if (!firstHead || FieldColumn(name) < 0 || !firstCrit || CellKindOf(firstCrit) == KindBlank) {
        record = 0;
        return;
    }
    // The criteria of the row: the field column and criterion cell under each header.
    struct Criterion {
        int field;
        PoolRef cell;
    };
    // Gathered once, since the fields and criterion cells are the same for every record.
    std::vector<Criterion> criteria;
    for (PoolRef h = firstHead; h && Cell(h)->column <= c.col2; h = Cell(h)->next) {
        CellStoredText(h, name);
        criteria.push_back({FieldColumn(name), FindCell(critRow, Cell(h)->column)});
    }
    for (int r = record + 1; r <= QueryRanges.input.row2; ++r) {
        bool all = true;
        for (const Criterion& k1 : criteria)
            if (!MatchCriterion(r, k1.field, k1.cell)) {
                all = false;
                break;
            }
        if (all) {
            record = r;
            return;
        }
    }
    record = 0;
}

void DataQuery(const TRangeRec& input, const TRangeRec& criteria, const TRangeRec& output, int16_t action) {
    if (RefuseOffSheet({input, criteria, output})) return;
    // A criterion evaluated for every record is told of once.
    const TEvalRun run;
    SaveUndo();
    if (!IsValidRange(criteria)) {
        Host().Beep(0);
        return;
    }
    if (action == QueryExtract && IsValidRange(input) && IsValidRange(output)) {
        QueryRanges.input = Normalised(input);
        QueryRanges.criteria = Normalised(criteria);
        const TRangeRec out = Normalised(output);
        // A criteria range of rows 1 to 3 gives 2 rows; one with just its header still gives 1,
        // the row below it.
        const int rows = std::max(1, QueryRanges.criteria.row2 - QueryRanges.criteria.row1);
        int outRow = out.row1 + 1;
        for (int k = 1; k <= rows; ++k) {
            // Starting on the header row makes the first search begin at the first record.
            int record = QueryRanges.input.row1;
            for (FindNextMatch(record, k); record; FindNextMatch(record, k)) {
                // The records copied so far remain when the sheet's rows run out.
                if (outRow >= MaxRows) {
                    ShowError("Out of Range");
                    ToolHost().RefreshActiveView();
                    return;
                }
                CopyRecord(record, out, outRow++);
            }
        }
        // The formula criteria show the value of their own rows again.
        const TRangeRec& c = QueryRanges.criteria;
        // Bounded by rows rather than by the range's end, so the row below a lone header is
        // covered too.
        for (int r = c.row1 + 1; r <= c.row1 + rows; ++r)
            for (const TWalkCell cell : CellsOfRow(r, c.col1, c.col2))
                if (IsFormulaCell(cell.cell)) EvaluateCell(cell.cell);
    }
    ToolHost().RefreshActiveView();
}

} // namespace krv
