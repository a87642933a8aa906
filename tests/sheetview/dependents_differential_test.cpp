// The dependents of every cell of random sheets (ranges, chains, circles,
// pages, names, edits, insert, delete, copy, move, undo), checked against a
// model of the dependents lists kept here: a cell's dependents are the
// formulas whose references name it or whose ranges hold it, the formula
// registered last first. The recalculation from a cell, and of the whole
// sheet, is checked against the walk of that model, value by value.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "data/sheet_state_fixture.h"
#include "engine/files/doc_globals.h"
#include "engine/formula/evaluator.h"
#include "engine/formula/formula_code.h"
#include "engine/formula/dependents.h"
#include "sheetview/sheet_operations.h"

namespace krv {
namespace {

using Formulas = std::vector<PoolRef>;

// Each operation helper (Enter, Copy, Move, Insert, Delete, Undo) runs the engine's operation and
// then brings stamp to what the engine's registrations should be. CheckDependents and CheckWalk
// only compare, so an operation run without its helper leaves the model behind the sheet and makes
// the next check fail.
class DependentsDifferential : public test::SheetStateFixture {
protected:
    // --- The model -----------------------------------------------------------

    // Registration stamps of the formulas, by cell: the later the higher.
    std::map<PoolRef, uint64_t> stamp;
    // Only ever counts up, also when stamp is cleared between sheets. Stamps are only compared
    // with each other, so it needs no reset.
    uint64_t clock = 0;

    // Row by row, each row along its chain. Undo and the whole-sheet walk lean on this order, not
    // only on the set of cells.
    static std::vector<PoolRef> AllCells() {
        std::vector<PoolRef> cells;
        for (int r = 0; r <= LastRow; ++r)
            for (PoolRef p = RowHead(r); p; p = Cell(p)->next) cells.push_back(p);
        return cells;
    }
    // A null reference is no formula, so the result of FindCell can be passed in unchecked.
    static bool IsFormula(PoolRef p) { return p && CellKind(Cell(p)->kind) <= KindFormulaNumber; }

    // A formula that already has a stamp gets a new, higher one and so moves to the front of each
    // list it is in.
    void Stamp(PoolRef formula) { stamp[formula] = ++clock; }
    // Stamps of cells that are no formulas any more go.
    void Purge() {
        // Without this a formula overwritten by a number would keep its stamp, and a new formula
        // at the same reference would take over the old place in the order.
        std::set<PoolRef> live;
        for (PoolRef p : AllCells())
            if (IsFormula(p)) live.insert(p);
        // erase returns the next iterator, so the loop head advances in both cases and has no step
        // of its own.
        for (auto it = stamp.begin(); it != stamp.end();) it = live.count(it->first) ? std::next(it) : stamp.erase(it);
    }

    // Whether the formula names the cell: a reference to it, or a range whose
    // corners, where they stand now, hold its position. For the walk of a
    // recalculation only what it reads: a range that lost a corner names
    // the cell of the other, but reads nothing.
    static bool Reads(PoolRef formula, PoolRef cell, bool walk) {
        // Goes through the tokens from FormulaCodeStart up to the position held in code[0]. The
        // first reference or range that fits ends the search, so a formula that names a cell
        // twice, as in +A1*2-A1, still counts once.
        const uint8_t* code = FormulaCodeBytes(formula);
        if (!IsCompleteCode(code)) return false;
        const TCellRec* c = Cell(cell);
        for (int pos = FormulaCodeStart; pos < code[0]; pos = NextTokenPos(code, pos)) {
            const uint8_t op = code[pos];
            if (OpClass[op] == ClassCellRef && RefPointer(CodeRef(code, pos + 1)) == cell) return true;
            if (OpClass[op] != ClassRange) continue;
            // A range token holds two references of four bytes after its op byte, the second
            // corner at +1 and the first at +5.
            const PoolRef second = RefPointer(CodeRef(code, pos + 1)), first = RefPointer(CodeRef(code, pos + 5));
            if (!first || !second) {
                // One of the two is zero here, so the bitwise or gives the corner that is left.
                // With both gone it is zero and equals no cell.
                if (!walk && (first | second) == cell) return true;
                continue;
            }
            // The corners may have changed sides since the range was entered, so the bounds are
            // taken by minimum and maximum: corners on rows 5 and 2 hold rows 2 to 5.
            const TCellRec* a = Cell(second);
            const TCellRec* b = Cell(first);
            if (c->row >= std::min(a->row, b->row) && c->row <= std::max(a->row, b->row) &&
                c->column >= std::min(a->column, b->column) && c->column <= std::max(a->column, b->column))
                return true;
        }
        return false;
    }

    // Built from scratch by reading the code of every formula, so it shares no list with the
    // engine. The stamps only decide the order, highest first.
    Formulas Expected(PoolRef cell, bool walk = false) {
        Formulas out;
        for (PoolRef f : AllCells())
            if (IsFormula(f) && Reads(f, cell, walk)) out.push_back(f);
        // Must come before the sort: stamp[a] there would add a missing formula with stamp 0 and
        // hide that it was never registered.
        for (PoolRef f : out) EXPECT_TRUE(stamp.count(f)) << Where(f) << " has no registration";
        std::sort(out.begin(), out.end(), [&](PoolRef a, PoolRef b) { return stamp[a] > stamp[b]; });
        return out;
    }

    static Formulas Engine(PoolRef cell) {
        Formulas out;
        // Keeps the order in which the engine hands the readers out, as that order is part of what
        // is checked.
        Dependencies().ReadersOf(cell, [&](PoolRef f) { out.push_back(f); });
        return out;
    }

    static std::string Where(PoolRef p) {
        std::string s;
        CellAddrText(Cell(p)->row, Cell(p)->column, false, s, false);
        return s;
    }
    static std::string Names(const Formulas& fs) {
        std::string s;
        for (PoolRef f : fs) s += Where(f) + " ";
        return s;
    }

    void CheckDependents(const std::string& step) {
        // No reference is left on a cell that went.
        const std::vector<PoolRef> all = AllCells();
        // References are checked against this set before any call to Expected, because Reads
        // follows the corners of a range into their cells. The ASSERT below leaves the method
        // before a reference to a cell that went could be followed.
        const std::set<PoolRef> cells(all.begin(), all.end());
        for (PoolRef f : all) {
            const uint8_t* code = FormulaCodeBytes(f);
            if (!IsFormula(f) || !IsCompleteCode(code)) continue;
            for (int pos = FormulaCodeStart; pos < code[0]; pos = NextTokenPos(code, pos)) {
                // One reference for a cell token, two for a range, none for the rest, so the loop
                // below looks at +1 and, for a range, at +5 as well.
                const int refs = OpClass[code[pos]] == ClassCellRef ? 1 : OpClass[code[pos]] == ClassRange ? 2 : 0;
                for (int i = 0; i < refs; ++i) {
                    const PoolRef to = RefPointer(CodeRef(code, pos + 1 + 4 * i));
                    // A zero reference is allowed: it is one that was lost with its cell.
                    ASSERT_TRUE(!to || cells.count(to)) << step << ": " << Where(f) << " names a cell that went";
                }
            }
        }
        for (PoolRef p : AllCells()) {
            const Formulas want = Expected(p);
            // Compared as text, so a failure prints both lists by address. Order and repeated
            // entries count, not only which formulas are there.
            ASSERT_EQ(Names(Engine(p)), Names(want)) << step << ": dependents of " << Where(p);
        }
    }

    // --- The walk of the model --------------------------------------------------

    // Depth first from the start, each cell's dependents in the model's
    // order, a formula met again finished where it is met; formulas in the
    // order they finish.
    void ModelWalk(PoolRef start, std::set<PoolRef>& entered, std::set<PoolRef>& finished, Formulas& list) {
        // The caller owns entered and finished, so several walks can share them: in a whole-sheet
        // pass a cell reached from an earlier start is not walked again.
        if (entered.count(start)) return;
        struct Frame {
            PoolRef cell;
            Formulas deps;
            size_t next;
        };
        std::vector<Frame> stack;
        entered.insert(start);
        stack.push_back({start, Expected(start, true), 0});
        // A cell can be finished twice, once where it is met again and once when its frame ends.
        // Only the first counts. A start cell that is no formula is finished but never listed.
        auto finish = [&](PoolRef c) {
            if (!finished.insert(c).second) return;
            if (IsFormula(c)) list.push_back(c);
        };
        while (!stack.empty()) {
            // The reference is good only until the push below, which may move the frames. So next
            // is stepped and the dependent copied out first, and f is not touched after the push.
            Frame& f = stack.back();
            if (f.next == f.deps.size()) {
                const PoolRef c = f.cell;
                stack.pop_back();
                finish(c);
                continue;
            }
            const PoolRef d = f.deps[f.next++];
            // With A1 and B1 reading each other and a start at A1, B1 is pushed, meets A1 again
            // and finishes it there, then finishes itself. The list is A1, B1, and the evaluation,
            // taken from the back, does B1 and then A1.
            if (entered.insert(d).second)
                stack.push_back({d, Expected(d, true), 0});
            else
                finish(d);
        }
    }

    // The value is kept as its raw 64 bits, so SetValues puts back exactly what was there,
    // whatever the kind makes of them.
    struct Value {
        uint8_t kind;
        uint64_t raw;
        bool operator==(const Value&) const = default;
    };
    static std::map<PoolRef, Value> Values() {
        std::map<PoolRef, Value> v;
        for (PoolRef p : AllCells())
            if (IsFormula(p)) v[p] = {Cell(p)->kind, Cell(p)->value.raw};
        return v;
    }
    // Writes into the cells directly, with no evaluation and no change to registrations.
    static void SetValues(const std::map<PoolRef, Value>& v) {
        for (const auto& [p, x] : v) {
            Cell(p)->kind = x.kind;
            Cell(p)->value.raw = x.raw;
        }
    }
    static std::string Show(const std::map<PoolRef, Value>& v) {
        std::string s;
        for (const auto& [p, x] : v) {
            double d;
            // The raw bits are read as a double through memcpy, to six decimals in the text. A
            // kind with an error shows as ERR whatever its bits are, so two errors compare equal.
            std::memcpy(&d, &x.raw, 8);
            s += Where(p) + "=" + (KindHasError(x.kind) ? std::string("ERR") : std::to_string(d)) + " ";
        }
        return s;
    }

    // The engine's recalculation against the model's walk, from the same values.
    void CheckWalk(const std::string& step, PoolRef start) {
        // Both sides must start from these values: a formula in a circle reads what another held
        // before, so starting the model from the engine's results could give other numbers.
        const auto before = Values();
        std::set<PoolRef> entered, finished;
        Formulas list;
        // A start of 0 stands for the whole sheet; the model then starts a walk at each cell in
        // row order.
        if (start) {
            RecalcFromCell(start);
            ModelWalk(start, entered, finished, list);
        } else {
            RecalcWorksheet();
            for (PoolRef p : AllCells()) ModelWalk(p, entered, finished, list);
        }
        const auto engine = Values();
        SetValues(before);
        // A formula finishes after the dependents it led to, so going from the back evaluates it
        // before them. Where there is a circle, this same order decides which old values are read.
        for (auto it = list.rbegin(); it != list.rend(); ++it) EvaluateCell(*it);
        // Clears any error the evaluations left, so that it does not reach the next step.
        CalcError = 0;
        const auto model = Values();
        ASSERT_EQ(Show(engine), Show(model)) << step << (start ? " from " + Where(start) : std::string(" whole"));
    }

    // --- Random sheets -------------------------------------------------------

    std::mt19937 rng;
    int top = 0; // the first row of the area the sheet uses
    static constexpr int Rows = 9, Cols = 6;

    // Gives 0 to n - 1. n must not be 0, which is why callers test for an empty cell list or name
    // table first.
    int Pick(int n) { return int(rng() % unsigned(n)); }
    std::string Addr(int row, int col, bool absolute = false) {
        std::string s;
        CellAddrText(row, col, absolute, s, false);
        return s;
    }
    std::string RandomAddr() { return Addr(top + Pick(Rows), Pick(Cols), Pick(5) == 0); }
    std::string RandomRange() {
        const int r1 = top + Pick(Rows), c1 = Pick(Cols);
        // At most 4 rows by 3 columns, cut at the edges: from column 5 with a pick of 2, min(7, 5)
        // keeps the range in column 5.
        const int r2 = std::min(r1 + Pick(4), MaxRows - 1), c2 = std::min(c1 + Pick(3), Cols - 1);
        return Addr(r1, c1, Pick(4) == 0) + ".." + Addr(r2, c2);
    }
    std::string RandomFormula() {
        // Nothing keeps a formula from naming its own cell or one that reads it, and this is where
        // the circles come from. Names are counted from 1, and while there are none a plain
        // reference stands in.
        switch (Pick(6)) {
        case 0: return "+" + RandomAddr() + "+1";
        case 1: return "@SUM(" + RandomRange() + ")";
        case 2: return "+" + RandomAddr() + "*2-" + RandomAddr();
        case 3: return "@SUM(" + RandomRange() + "," + RandomAddr() + ")+@MAX(" + RandomRange() + ")";
        case 4: return RangeNameCount ? "@SUM(" + PoolAs<TRangeName>(RangeNames[1 + Pick(RangeNameCount)])->name.str() + ")+1"
                                      : "+" + RandomAddr();
        default: return "@COUNT(" + RandomRange() + ")+" + RandomAddr();
        }
    }

    void Enter(int row, int col, const std::string& text) {
        PutCellText(text, row, col);
        CalcError = 0;
        // Looked up after the entry, since the text may have made the cell or removed it. Null or
        // a cell that holds no formula gets no stamp.
        const PoolRef p = FindCell(row, col);
        Purge();
        if (IsFormula(p)) Stamp(p);
    }

    // Copying a block to one corner registers the copied formulas in the
    // order the copy takes the cells.
    void Copy(const TRangeRec& s, int row, int col) {
        const int dRow = row - s.row1, dCol = col - s.col1;
        // Collected before the copy runs, because overlapping blocks can overwrite source cells.
        std::vector<std::pair<int, int>> formulaTargets;
        // The block is taken from the side it moves towards: going right, source columns 1 to 3
        // are taken as 3, 2, 1; going left as 1, 2, 3. Rows follow the same rule. A block copied
        // onto itself registers nothing.
        for (int i = 0, sc = dCol < 0 ? s.col1 : s.col2; i <= s.col2 - s.col1; ++i, sc += dCol < 0 ? 1 : -1)
            for (int j = 0, sr = dRow < 0 ? s.row1 : s.row2; j <= s.row2 - s.row1; ++j, sr += dRow < 0 ? 1 : -1)
                if ((dRow || dCol) && IsFormula(FindCell(sr, sc))) formulaTargets.push_back({sr + dRow, sc + dCol});
        CopyMove(false, s, TRangeRec{int16_t(col), int16_t(row), int16_t(col), int16_t(row)});
        Purge();
        for (const auto& [r, c] : formulaTargets)
            if (IsFormula(FindCell(r, c))) Stamp(FindCell(r, c));
    }

    void Move(const TRangeRec& s, int row, int col) {
        // The formulas that moved keep their stamps, and so their place in the lists. Only those
        // the move wiped out are dropped. The record takes its fields as column, row, column, row.
        CopyMove(true, s, TRangeRec{int16_t(col), int16_t(row), int16_t(col), int16_t(row)});
        Purge();
    }

    // Inserting registers again, in the order of their cells, the formulas
    // that read a cell of the first line that moved.
    void Insert(bool rows, int at, int count) {
        // Taken while the cells still stand on the line. After the insert the same references lead
        // to them in their new place, and Expected then finds who reads them there.
        std::vector<PoolRef> line;
        for (PoolRef p : AllCells())
            if ((rows ? Cell(p)->row : Cell(p)->column) == at) line.push_back(p);
        const TRangeRec r = rows ? TRangeRec{0, int16_t(at), 0, int16_t(at + count - 1)}
                                 : TRangeRec{int16_t(at), 0, int16_t(at + count - 1), 0};
        // A new message box from the host is the sign that the insert was refused, and then no
        // formula is registered again.
        const size_t boxes = host.boxes.size();
        InsertDelete(0, r, rows ? InsDelKindRows : InsDelKindColumns, true);
        const bool refused = host.boxes.size() != boxes;
        Purge();
        if (refused) return;
        // The set drops formulas found through more than one cell and hands them out in rising
        // order of reference, which is the order of the new stamps.
        std::set<PoolRef> again;
        for (PoolRef p : line)
            for (PoolRef f : Expected(p)) again.insert(f);
        for (PoolRef f : again) Stamp(f);
    }

    void Delete(bool rows, int at, int count) {
        const TRangeRec r = rows ? TRangeRec{0, int16_t(at), 0, int16_t(at + count - 1)}
                                 : TRangeRec{int16_t(at), 0, int16_t(at + count - 1), 0};
        // The formulas that remain are not registered again, so their order among themselves
        // stays.
        InsertDelete(0, r, rows ? InsDelKindRows : InsDelKindColumns, false);
        Purge();
    }

    // Undo registers every formula again, row by row.
    void Undo() {
        // Must be read before RestoreUndo. It tells whether the undo holds cells; without them the
        // registrations stay as they were.
        const bool cells = RowHead(UndoChainSlot) != 0;
        RestoreUndo(true);
        if (!cells) return;
        stamp.clear();
        for (PoolRef p : AllCells())
            if (IsFormula(p)) Stamp(p);
    }

    void Name() {
        const std::string name = "N" + std::to_string(1 + Pick(3));
        const TRangeRec r = R(RandomRange());
        // A positive result is the place of the name; otherwise the negated result is the place to
        // insert it. Three possible names make sure that existing ones are often given a new
        // range, with no new stamps.
        const int at = SearchRangeName(name, 1, RangeNameCount);
        if (at > 0)
            PoolAs<TRangeName>(RangeNames[at])->range = r;
        else
            InsertRangeName(name, r, -at, RangeNameCount);
    }

    TRangeRec RandomBlock() {
        const int r1 = top + Pick(Rows), c1 = Pick(Cols);
        return TRangeRec{int16_t(c1), int16_t(r1), int16_t(std::min(c1 + Pick(3), Cols - 1)),
                         int16_t(std::min(r1 + Pick(3), MaxRows - 1))};
    }

    void Run(unsigned seed, int pages) {
        rng.seed(seed);
        // With 8192 rows and 64 pages a page has 128 rows and top becomes 124, so the area of rows
        // 124 to 132 lies across the boundary at 128.
        ActiveSettings.rowsPerPage = int16_t(MaxRows / pages);
        // Across a page boundary when there are pages; otherwise far enough
        // from row 1 that copied references do not wrap round the sheet.
        top = pages > 1 ? MaxRows / pages - Rows / 2 : 1000;
        // Numbers first, then formulas over the same area, so a later entry often replaces an
        // earlier one.
        for (int i = 0; i < 25; ++i) Enter(top + Pick(Rows), Pick(Cols), std::to_string(Pick(20)));
        for (int i = 0; i < 25; ++i) Enter(top + Pick(Rows), Pick(Cols), RandomFormula());
        CheckDependents("built");
        for (int step = 0; step < 60; ++step) {
            std::string what;
            // Numbers and formulas have two chances in twelve each, which keeps the sheet filled
            // while the other steps empty and shift it.
            switch (Pick(12)) {
            case 0:
            case 1: what = "number"; Enter(top + Pick(Rows), Pick(Cols), std::to_string(Pick(20))); break;
            case 2:
            case 3: what = "formula"; Enter(top + Pick(Rows), Pick(Cols), RandomFormula()); break;
            case 4: what = "empty"; Enter(top + Pick(Rows), Pick(Cols), ""); break;
            case 5: what = "insert"; Insert(Pick(2) == 0, Pick(2) ? top + Pick(Rows) : Pick(Cols), 1 + Pick(2)); break;
            case 6: what = "delete"; Delete(Pick(2) == 0, Pick(2) ? top + Pick(Rows) : Pick(Cols), 1 + Pick(2)); break;
            case 7: what = "copy"; Copy(RandomBlock(), top + Pick(Rows), Pick(Cols)); break;
            case 8: what = "move"; Move(RandomBlock(), top + Pick(Rows), Pick(Cols)); break;
            // With nothing to undo the step changes nothing, but the checks below still run.
            case 9: what = "undo"; if (UndoAvailable()) Undo(); break;
            case 10: what = "name"; Name(); break;
            default: what = "recalc"; break;
            }
            const std::string at = "seed " + std::to_string(seed) + " step " + std::to_string(step) + " " + what;
            // An ASSERT in a helper leaves only that helper. This wrapper ends the run as well, so
            // later steps do not pile errors on a sheet already found wrong.
            ASSERT_NO_FATAL_FAILURE(CheckDependents(at));
            const std::vector<PoolRef> cells = AllCells();
            if (!cells.empty()) {
                // The start may be any cell, also a number or an empty one that only has
                // attributes.
                ASSERT_NO_FATAL_FAILURE(CheckWalk(at, cells[size_t(Pick(int(cells.size())))]));
            }
            // Steps 9, 19 and so on up to 59, six whole-sheet checks a run.
            if (step % 10 == 9) {
                ASSERT_NO_FATAL_FAILURE(CheckWalk(at, 0));
            }
        }
    }
};

TEST_F(DependentsDifferential, RandomSheetsOnOnePage) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
        ASSERT_NO_FATAL_FAILURE(Run(seed, 1));
        FreeAllSheetDocs();
        ASSERT_TRUE(OpenSheetDoc("OPS.WKS", doc));
        MakeDocCurrent(doc);
        InitWorksheetDefaults();
        // The stamps are keyed by references into the document that was just freed, so they must
        // go before the next seed builds its sheet.
        stamp.clear();
    }
}

TEST_F(DependentsDifferential, RandomSheetsAcrossAPageBoundary) {
    // Other seeds than the one-page test, so the two do not repeat the same choices.
    for (unsigned seed = 101; seed <= 130; ++seed) {
        ASSERT_NO_FATAL_FAILURE(Run(seed, 64));
        FreeAllSheetDocs();
        ASSERT_TRUE(OpenSheetDoc("OPS.WKS", doc));
        MakeDocCurrent(doc);
        InitWorksheetDefaults();
        stamp.clear();
    }
}

} // namespace
} // namespace krv
