#include "data/what_if.h"

#include <cmath>
#include <string>

#include "engine/values/addresses.h"
#include "engine/sheet/cell_entry.h"
#include "engine/store/cell_store.h"
#include "engine/host/engine_host.h"
#include "engine/formula/evaluator.h"
#include "engine/formula/formula_code.h"
#include "engine/formula/recalc.h"
#include "engine/sheet/undo.h"
#include "engine/values/value_format.h"
#include "data/tool_state.h"

namespace krv {

namespace {

// An input cell's contents as they were before the table ran: kind, value
// and text byte for byte (a formula's code in position form), so that they
// come back without passing through text and losing digits.
struct SavedInput {
    int row = 0, col = 0;
    bool existed = false;
    uint8_t kind = 0;
    uint64_t value = 0;
    std::string text;

    void Save(int r, int c) {
        row = r;
        col = c;
        const PoolRef cell = FindCell(r, c);
        existed = cell != 0;
        if (!cell) return;
        const TCellRec* p = Cell(cell);
        kind = CellKind(p->kind);
        value = p->value.raw;
        if (kind == KindLabel) {
            CellRawText(cell, text);
        } else if (kind <= KindFormulaNumber) {
            text = FormulaCodeOf(p->text);
            if (!text.empty()) RelocateFormula(CodeBytes(text), r, c, false);
        }
    }

    void Restore() {
        const PoolRef cell = FindCell(row, col);
        if (!existed) {
            PutCellText(std::string(), row, col);
            return;
        }
        // A protected input refused the table's numbers, so it still holds its own.
        if (!cell || (ActiveSettings.protection && (Cell(cell)->format & FmtProtectedBit))) return;
        EmptyCell(cell);
        TCellRec* p = Cell(cell);
        p->kind = kind;
        if (kind == KindLabel) {
            p->text = NewHeapString(text);
        } else if (kind <= KindFormulaNumber) {
            p->value.raw = 0;
            if (!text.empty()) {
                RelocateFormula(CodeBytes(text), row, col, true);
                p = Cell(cell);
                p->text = NewFormulaCode(text);
                RegisterFormulaRefs(cell, true);
            }
        } else {
            p->value.raw = value;
        }
        MarkModified();
        // The table recalculated the dependents after every value, in manual
        // mode too; they must see the input's own contents again.
        RecalcFromCell(cell);
    }
};

// The result of the formula cell goes to the table by the formula's kind.
void PutTableResult(PoolRef f, int row, int col) {
    const uint8_t kind = Cell(f)->kind & 0x0F;
    std::string s;
    switch (kind) {
    case KindFormulaNumber:
    case KindReal:
    case KindInteger: PutCellNumber(row, col, CellNumber(f)); break;
    case KindErrorBit | KindFormulaText:
    case KindErrorBit | KindFormulaNumber: PutCellText("@ERR", row, col); break;
    case KindFormulaText:
        CellTextValue(f, s);
        if (!s.empty()) PutCellText(s, row, col);
        break;
    default: break;
    }
}

} // namespace

void WhatIfTable(int mode) {
    if (mode != 1 && mode != 2) return;
    TRangeRec& in1 = ActiveSettings.ranges[RngTableInput1];
    TRangeRec& in2 = ActiveSettings.ranges[RngTableInput2];
    const TRangeRec& table = ActiveSettings.ranges[RngTableOutput];
    if (!IsValidRange(in1) || !IsValidRange(table) || (mode == 2 && !IsValidRange(in2))) return;
    if (RefuseOffSheet({in1, table, mode == 2 ? in2 : TRangeRec{}})) return;
    // The recalculations of every value are told of once.
    const TEvalRun run;
    SaveUndo();
    RangeToFirstCell(in1);
    if (mode == 2) RangeToFirstCell(in2);
    SavedInput saved1, saved2;
    saved1.Save(in1.row1, in1.col1);
    if (mode == 2) saved2.Save(in2.row1, in2.col1);
    WorkRange = table;
    const TRangeRec t = Normalised(table);
    for (int c = t.col1 + 1; c <= t.col2; ++c)
        for (int r = t.row1 + 1; r <= t.row2; ++r) {
            const PoolRef a = FindCell(r, t.col1);
            const PoolRef b = mode == 2 ? FindCell(t.row1, c) : 0;
            const PoolRef f = mode == 2 ? FindCell(t.row1, t.col1) : FindCell(t.row1, c);
            if (!IsValueCell(a) || (mode == 2 && !IsValueCell(b)) || !f) continue;
            PutCellNumber(in1.row1, in1.col1, CellNumber(a));
            if (mode == 2) PutCellNumber(in2.row1, in2.col1, CellNumber(b));
            PutTableResult(f, r, c);
        }
    saved1.Restore();
    if (mode == 2) saved2.Restore();
}

double GoalSafeDivide(double numerator, double denominator) {
    if (denominator == 0) {
        CalcError = 1;
        return 1;
    }
    return numerator / denominator;
}

void GoalSeek(const TRangeRec& variable, const TRangeRec& formula, double target, double tolerance) {
    ActiveSettings.toolRanges[0] = variable;
    ActiveSettings.toolRanges[1] = formula;
    if (!IsValidRange(variable) || !IsValidRange(formula)) {
        Host().Beep(0);
        return;
    }
    SaveUndo();
    const TEvalRun run;
    const int vr = variable.row1, vc = variable.col1;
    const PoolRef v = GetCell(vr, vc);
    const PoolRef fc = GetCell(formula.row1, formula.col1);
    if (!v || !fc) {
        ReportFailedWrite();
        return;
    }
    double x = CellNumber(v), f = 0;
    int count = 0;
    do {
        const double x1 = 0.99 * x;
        PutCellNumber(vr, vc, x1);
        const double f1 = CellNumber(fc);
        PutCellNumber(vr, vc, x);
        f = CellNumber(fc);
        const double slope = GoalSafeDivide(f - f1, x - x1);
        if (slope != 0)
            x -= (f - target) / slope;
        else
            count = GoalSeekPasses;
        ++count;
    } while (!(std::fabs(f - target) < tolerance) && count <= GoalSeekPasses);
    // Met on the last pass is met: only the tolerance decides.
    if (std::fabs(f - target) < tolerance) return;
    std::string s;
    GeneralNumberText(s, x);
    PutCellText(s + "+@ERR", vr, vc);
}

} // namespace krv
