// Every formula of random sheets, after every edit, against a model of the
// sheet kept here: cells by identity and position, formulas as references to
// cells (a deleted one is ERR), evaluated from scratch. The edits are the
// ones that move, free or re-resolve cells: entries, insert and delete of
// rows and columns (in page bands), copy, move, sort and undo; and the lists
// the engine keeps beside the formulas may be left incomplete, as a full
// pool leaves them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "data/sheet_state_fixture.h"
#include "data/sort.h"
#include "data/file_ops.h"
#include "data/worksheet/worksheet_writer.h"
#include "data/tool_state.h"
#include "engine/files/doc_globals.h"
#include "engine/formula/evaluator.h"
#include "engine/formula/formula_code.h"
#include "sheetview/sheet_operations.h"

namespace krv {
namespace {

// Each edit runs the engine's command and then makes the same change to the model by hand, after
// which Check compares the two. A model cell has an id that stays with it when it moves, so
// references follow moves without being rewritten. An entry or a copy changes the contents under
// an existing id, while a move onto a cell, or its deletion, ends that id.
class RecalcDifferential : public test::SheetStateFixture {
protected:
    // --- The model -------------------------------------------------------------

    static constexpr int Deleted = -1;
    // The marks do not affect the value. They decide how Copy shifts the reference, and they are
    // part of the text that Compare checks.
    struct Ref {
        int id = Deleted;
        bool rowAbs = false, colAbs = false;
    };
    // One operand of a formula, in the order its text gives them: a
    // reference, or a range of two corners.
    struct Operand {
        bool range = false;
        Ref first, second; // a reference uses first only
    };
    // ShapeCount is the number of shapes for Pick. EnterFormula builds the text and the operands
    // of a shape, and Evaluate takes the operands in that same order, so a new shape needs a case
    // in both.
    enum Shape { PlusOne, Sum, TwiceMinus, SumMaxPlus, NamedSumPlusOne, CountPlus, ShapeCount };
    struct Formula {
        Shape shape;
        std::vector<Operand> operands;
    };
    // At most one of number and formula is set; the code that sets one clears or overwrites the
    // other. A blank is still a cell, since references can name it and moves can carry it.
    struct MCell {
        int row = 0, col = 0;
        std::optional<double> number;
        std::optional<Formula> formula; // neither: blank
    };
    // Inserting into a std::map leaves references to its elements valid. Sort depends on this, as
    // it holds pointers into formulas while IdAt adds cells.
    std::map<int, MCell> cells;
    int nextId = 1;
    // The cells as the last command that took an undo snapshot found them.
    std::optional<std::map<int, MCell>> undo;

    std::map<std::pair<int, int>, int> Positions() const {
        std::map<std::pair<int, int>, int> at;
        for (const auto& [id, c] : cells) at[{c.row, c.col}] = id;
        return at;
    }
    // Where each cell stands, kept until positions change.
    std::map<std::pair<int, int>, int> index;
    // Anything that changes a position or erases a cell outside IdAt has to call Moved, or IdAt
    // would hand out an id that stands elsewhere or is gone. IdAt adds its new cell to the index
    // itself, so it leaves the index valid.
    bool indexValid = false;
    void Moved() { indexValid = false; }
    int IdAt(int row, int col) {
        if (!indexValid) {
            index = Positions();
            indexValid = true;
        }
        if (const auto it = index.find({row, col}); it != index.end()) return it->second;
        // Naming an empty position makes a blank cell there, because a reference needs a cell to
        // hold on to: if the blank later moves, the reference goes with it.
        cells[nextId] = MCell{row, col, {}, {}};
        index[{row, col}] = nextId;
        return nextId++;
    }
    // The second corner of a plain reference is skipped, so its unused Deleted id does not reach
    // the visitor.
    template <class Visit> void ForEachRef(Formula& f, Visit visit) {
        for (Operand& o : f.operands) {
            visit(o.first);
            if (o.range) visit(o.second);
        }
    }
    std::set<int> Referenced() {
        std::set<int> ids;
        for (auto& [_, c] : cells)
            if (c.formula) ForEachRef(*c.formula, [&](Ref& r) { ids.insert(r.id); });
        return ids;
    }

    // A cell given back: references to it become ERR; a range loses both
    // corners with its second, only the first with its first.
    void Kill(int id) {
        for (auto& [_, c] : cells) {
            if (!c.formula) continue;
            for (Operand& o : c.formula->operands) {
                // For A1..A3, losing A3 leaves ERR..ERR, while losing A1 leaves ERR..A3. The
                // second corner is tested first, so a range whose corners are the same cell loses
                // both.
                if (!o.range) {
                    if (o.first.id == id) o.first.id = Deleted;
                } else if (o.second.id == id) {
                    o.first.id = o.second.id = Deleted;
                } else if (o.first.id == id) {
                    o.first.id = Deleted;
                }
            }
        }
        // The cell goes after the references to it have been marked, so an id still held by a
        // formula can be looked up with cells.at.
        cells.erase(id);
        Moved();
    }

    // --- Evaluation from scratch -------------------------------------------------

    struct Val {
        bool err = false;
        double x = 0;
    };
    // Values of the formulas that neither lie on a circle nor read one.
    std::map<int, Val> values;

    // The corners are put in order here because moves and sorts can leave the first below or to
    // the right of the second. False means that a corner is deleted: RangeStats turns that into an
    // error, and Reads into no reads at all.
    bool RangeBox(const Operand& o, int& r1, int& c1, int& r2, int& c2) const {
        if (o.first.id == Deleted || o.second.id == Deleted) return false;
        const MCell& a = cells.at(o.first.id);
        const MCell& b = cells.at(o.second.id);
        r1 = std::min(a.row, b.row), r2 = std::max(a.row, b.row);
        c1 = std::min(a.col, b.col), c2 = std::max(a.col, b.col);
        return true;
    }
    // The formulas an operand reads.
    void Reads(const Operand& o, const std::map<std::pair<int, int>, int>& at, std::vector<int>& out) const {
        // Numbers and blanks are left out, since they need no evaluating first. What is listed
        // here decides the order in which EvaluateModel works, so a formula missed here could be
        // read before it has a value.
        if (!o.range) {
            if (o.first.id != Deleted && cells.at(o.first.id).formula) out.push_back(o.first.id);
            return;
        }
        int r1, c1, r2, c2;
        if (!RangeBox(o, r1, c1, r2, c2)) return;
        // The map is ordered by row and then column, so the walk starts at the top left corner and
        // ends after row r2. Cells in between that lie outside the columns are passed over by the
        // test below.
        for (auto it = at.lower_bound({r1, c1}); it != at.end() && it->first.first <= r2; ++it)
            if (it->first.second >= c1 && it->first.second <= c2 && cells.at(it->second).formula)
                out.push_back(it->second);
    }

    Val CellVal(int id) const {
        const MCell& c = cells.at(id);
        if (c.number) return {false, *c.number};
        // A formula must have its value by now: at() throws for one that is not evaluated yet or
        // lies on a circle. InReadOrder ensures this by reporting a formula as defined after the
        // defined formulas it reads.
        if (c.formula) return values.at(id);
        // A blank read through a plain reference counts as zero, without an error.
        return {};
    }
    Val RefVal(const Ref& r) const { return r.id == Deleted ? Val{true, 0} : CellVal(r.id); }

    struct Stats {
        bool err = false;
        int count = 0;
        double sum = 0, max = 0;
    };
    Stats RangeStats(const Operand& o, const std::map<std::pair<int, int>, int>& at) const {
        Stats s;
        int r1, c1, r2, c2;
        // One deleted corner or one error among the cells makes the whole result an error, for the
        // count as well as the sum and maximum. Blanks are skipped and do not count, and a range
        // of blanks gives zero for all three.
        if (!RangeBox(o, r1, c1, r2, c2)) return {true};
        for (auto it = at.lower_bound({r1, c1}); it != at.end() && it->first.first <= r2; ++it) {
            if (it->first.second < c1 || it->first.second > c2) continue;
            const MCell& c = cells.at(it->second);
            if (!c.number && !c.formula) continue;
            const Val v = CellVal(it->second);
            if (v.err) return {true};
            // The first value starts the maximum. Otherwise -5 and -3, which TwiceMinus can
            // produce, would give 0 instead of -3.
            s.max = s.count ? std::max(s.max, v.x) : v.x;
            s.sum += v.x;
            ++s.count;
        }
        return s;
    }

    Val Evaluate(const Formula& f, const std::map<std::pair<int, int>, int>& at) const {
        auto plus = [](Val a, Val b) { return Val{a.err || b.err, a.x + b.x}; };
        const std::vector<Operand>& o = f.operands;
        switch (f.shape) {
        case PlusOne: return plus(RefVal(o[0].first), {false, 1});
        case TwiceMinus: {
            const Val a = RefVal(o[0].first), b = RefVal(o[1].first);
            return {a.err || b.err, a.x * 2 - b.x};
        }
        case Sum: {
            const Stats s = RangeStats(o[0], at);
            return {s.err, s.sum};
        }
        case NamedSumPlusOne: {
            const Stats s = RangeStats(o[0], at);
            return {s.err, s.sum + 1};
        }
        case SumMaxPlus: {
            const Stats a = RangeStats(o[0], at), b = RangeStats(o[1], at);
            return plus({a.err || b.err, a.sum + b.max}, RefVal(o[2].first));
        }
        case CountPlus: {
            const Stats s = RangeStats(o[0], at);
            return plus({s.err, double(s.count)}, RefVal(o[1].first));
        }
        default: return {true};
        }
    }

    // Calls done(id, defined) for every formula of roots and what they read,
    // each after every formula it reads (reads(id, out) lists them): depth
    // first with an explicit stack. A formula met again while it is open
    // lies on a circle, and it and every formula that reads it are not
    // defined.
    template <class Id, class Reads, class Done>
    static void InReadOrder(const std::vector<Id>& roots, Reads reads, Done done) {
        // The stack is kept by hand because the chain test is 20000 formulas deep, too deep to
        // trust to recursion. A formula not seen yet reads as 0 here, because operator[] adds it
        // with that value.
        std::unordered_map<Id, int> state; // 1 open, 2 done
        std::unordered_set<Id> undefined;
        struct Frame {
            Id id;
            std::vector<Id> reads;
            size_t next = 0;
        };
        std::vector<Frame> stack;
        auto open = [&](Id id) {
            state[id] = 1;
            Frame fr{id, {}};
            reads(id, fr.reads);
            stack.push_back(std::move(fr));
        };
        for (const Id root : roots) {
            if (state[root]) continue;
            open(root);
            while (!stack.empty()) {
                Frame& fr = stack.back();
                if (fr.next < fr.reads.size()) {
                    const Id d = fr.reads[fr.next++];
                    // If A reads B and B reads A, starting at A finds A still open while B is
                    // being worked through, and A is marked. B then closes as undefined because it
                    // reads A, and A closes as undefined because it is marked itself.
                    if (state[d] == 1) undefined.insert(d);
                    // Opening pushes onto the stack and may move its frames, so fr must not be
                    // used after this; the loop takes it afresh on the next round.
                    if (state[d] == 0) open(d);
                    continue;
                }
                const Id id = fr.id;
                bool bad = undefined.count(id) > 0;
                for (const Id d : fr.reads) bad = bad || undefined.count(d) > 0;
                stack.pop_back();
                state[id] = 2;
                if (bad) {
                    undefined.insert(id);
                    // Whatever is still open reads this one.
                    for (const Frame& f : stack) undefined.insert(f.id);
                }
                // The state and the undefined mark are settled before the call, and the formulas
                // this one reads have had theirs already, so the receiver can use their results.
                done(id, !bad);
            }
        }
    }

    void EvaluateModel() { EvaluateModel(Positions()); }
    void EvaluateModel(const std::map<std::pair<int, int>, int>& at) {
        values.clear();
        std::vector<int> formulas;
        for (const auto& [id, c] : cells)
            if (c.formula) formulas.push_back(id);
        InReadOrder(
            formulas,
            [&](int id, std::vector<int>& out) {
                for (const Operand& o : cells.at(id).formula->operands) Reads(o, at, out);
            },
            [&](int id, bool defined) {
                // A formula on a circle, or reading one, gets no entry in values. Compare takes
                // the missing entry as a sign to check its references but not its value, since
                // that value depends on the order of calculation.
                if (defined) values[id] = Evaluate(*cells.at(id).formula, at);
            });
    }

    // --- Reading the engine -----------------------------------------------------

    static std::string Pos(int row, int col) {
        std::string s;
        CellAddrText(row, col, false, s, false);
        return s;
    }
    // The marks follow the address as letters, so $B$3 reads B3rc and B$3 reads B3r. ModelRef must
    // spell them the same way, as the two texts are compared directly.
    static std::string EngineRef(TCellRef ref) {
        const PoolRef p = RefPointer(ref);
        if (!p) return "ERR";
        bool rowAbs, colAbs;
        RefFlags(ref, rowAbs, colAbs);
        const TCellRec* c = Cell(p);
        if (!c) return "nowhere";
        return Pos(c->row, c->column) + (rowAbs ? "r" : "") + (colAbs ? "c" : "");
    }
    std::string ModelRef(const Ref& r) const {
        if (r.id == Deleted) return "ERR";
        const MCell& c = cells.at(r.id);
        return Pos(c.row, c.col) + (r.rowAbs ? "r" : "") + (r.colAbs ? "c" : "");
    }
    // The references of a formula cell, first corner before second.
    static std::string EngineRefs(PoolRef cell) {
        const uint8_t* code = FormulaCodeBytes(cell);
        if (!IsCompleteCode(code)) return "?";
        std::string s;
        for (int pos = FormulaCodeStart; pos < code[0]; pos = NextTokenPos(code, pos)) {
            const uint8_t op = code[pos];
            if (OpClass[op] == ClassCellRef) s += EngineRef(CodeRef(code, pos + 1)) + " ";
            // The code of a range holds the second corner at offset 1 and the first at offset 5,
            // so they are read in reverse to match the order in the formula's text.
            if (OpClass[op] == ClassRange) s += EngineRef(CodeRef(code, pos + 5)) + ".." + EngineRef(CodeRef(code, pos + 1)) + " ";
        }
        return s;
    }
    std::string ModelRefs(const Formula& f) const {
        std::string s;
        for (const Operand& o : f.operands) s += o.range ? ModelRef(o.first) + ".." + ModelRef(o.second) + " " : ModelRef(o.first) + " ";
        return s;
    }
    static std::string Show(const Val& v) { return v.err ? "ERR" : std::to_string(v.x); }

    // Contents and values, cell by cell, engine against model.
    void Compare(const std::string& step) {
        // Two passes are needed. The first finds model cells that the engine lacks or holds
        // differently; the second walks the engine's rows for cells with contents that the model
        // does not have, such as leftovers of a delete or a move.
        const auto at = Positions();
        EvaluateModel(at);
        auto shows = [](PoolRef p) {
            // Labels count as blank here because an emptied cell may be left as an empty label,
            // and these tests enter no other text.
            const uint8_t kind = CellKind(Cell(p)->kind);
            return kind != KindBlank && kind != KindLabel;
        };
        for (const auto& [id, c] : cells) {
            if (!c.number && !c.formula) continue;
            const bool valued = values.count(id) > 0;
            // Both sides are written as one text, for example "= A1001 B1002r 7.000000", so a
            // failure shows references and value together. Values are compared to the six decimals
            // of std::to_string.
            const std::string want =
                c.number ? std::to_string(*c.number) : "= " + ModelRefs(*c.formula) + (valued ? Show(values[id]) : "");
            const PoolRef p = FindCell(c.row, c.col);
            ASSERT_TRUE(p && shows(p)) << step << ": " << Pos(c.row, c.col) << " is missing, want " << want;
            std::string got;
            if (CellKind(Cell(p)->kind) <= KindFormulaNumber) {
                got = "= " + EngineRefs(p);
                if (valued) got += KindHasError(Cell(p)->kind) ? "ERR" : std::to_string(CellNumber(p));
            } else {
                got = std::to_string(CellNumber(p));
            }
            ASSERT_EQ(got, want) << step << ": " << Pos(c.row, c.col);
        }
        for (int r = 0; r <= LastRow; ++r)
            for (PoolRef p = RowHead(r); p; p = Cell(p)->next) {
                if (!shows(p)) continue;
                const auto id = at.find({r, int(Cell(p)->column)});
                const bool held = id != at.end() && (cells.at(id->second).number || cells.at(id->second).formula);
                ASSERT_TRUE(held) << step << ": " << Pos(r, Cell(p)->column) << " holds what the model does not";
            }
    }

    // In a pool that runs out, edits stop part-way where the model cannot
    // follow them; the engine is checked against itself instead. Every
    // reference names a cell of the sheet or is ERR, and every formula holds
    // what it gives when evaluated after every formula it reads, in an order
    // found here from the formulas' own references.
    void CompareWithOwnOrder(const std::string& step) {
        std::set<PoolRef> live;
        std::map<std::pair<int, int>, PoolRef> at;
        std::vector<PoolRef> formulas;
        for (int r = 0; r <= LastRow; ++r)
            for (PoolRef p = RowHead(r); p; p = Cell(p)->next) {
                live.insert(p);
                at[{r, Cell(p)->column}] = p;
                if (IsFormulaCell(p)) formulas.push_back(p);
            }
        std::string loose;
        auto reads = [&](PoolRef f, std::vector<PoolRef>& out) {
            const uint8_t* code = FormulaCodeBytes(f);
            if (!IsCompleteCode(code)) return;
            auto named = [&](int pos) {
                const PoolRef p = RefPointer(CodeRef(code, pos));
                // The reference is looked up among the cells reached from the row heads, so one to
                // memory that was given back is caught even if that memory still looks like a
                // cell. The formula holding it is noted, and the reference counts as reading
                // nothing.
                if (p && !live.count(p)) loose = Pos(Cell(f)->row, Cell(f)->column);
                return p && live.count(p) ? p : 0;
            };
            for (int pos = FormulaCodeStart; pos < code[0]; pos = NextTokenPos(code, pos)) {
                if (OpClass[code[pos]] == ClassCellRef) {
                    if (const PoolRef p = named(pos + 1); IsFormulaCell(p)) out.push_back(p);
                } else if (OpClass[code[pos]] == ClassRange) {
                    // The corners come out second before first, which does not matter because the
                    // box below takes their minimum and maximum.
                    const PoolRef a = named(pos + 1), b = named(pos + 5);
                    if (!a || !b) continue;
                    const int r1 = std::min(Cell(a)->row, Cell(b)->row), r2 = std::max(Cell(a)->row, Cell(b)->row);
                    const int c1 = std::min(Cell(a)->column, Cell(b)->column), c2 = std::max(Cell(a)->column, Cell(b)->column);
                    for (auto it = at.lower_bound({r1, c1}); it != at.end() && it->first.first <= r2; ++it)
                        if (it->first.second >= c1 && it->first.second <= c2 && IsFormulaCell(it->second))
                            out.push_back(it->second);
                }
            }
        };
        auto value = [](PoolRef p) { return KindHasError(Cell(p)->kind) ? std::string("ERR") : std::to_string(CellNumber(p)); };
        std::string wrong;
        InReadOrder(formulas, reads, [&](PoolRef f, bool defined) {
            // Only the first difference is kept. EvaluateCell has by then replaced the value held
            // in that cell, so formulas reading it would differ as a mere consequence.
            if (!defined || !wrong.empty()) return;
            // The held value is taken before EvaluateCell overwrites it. The formulas this one
            // reads were evaluated earlier in the walk and agreed with what they held, so a
            // difference here belongs to this formula.
            const std::string held = value(f);
            EvaluateCell(f);
            if (value(f) != held) wrong = Pos(Cell(f)->row, Cell(f)->column) + " holds " + held + ", gives " + value(f);
        });
        // An error left by these evaluations could be taken by EnterFormula for a refused entry.
        CalcError = 0;
        ASSERT_EQ(loose, "") << step << ": a reference names no cell of the sheet";
        ASSERT_EQ(wrong, "") << step;
    }

    // The sheet saved and read back into a second document holds the same
    // formulas: a reference to a given-back cell would be written as where
    // that memory points now.
    void CompareSaved(const std::string& step) {
        std::vector<uint8_t> file;
        {
            TRecordOutput out(file);
            WriteWorksheetStream(out, false, TRangeRec{});
        }
        // Positions and references are compared, not values, and for formulas alone: a reference
        // resolved wrongly on the way out or in shows up as a different address.
        std::map<std::pair<int, int>, std::string> model;
        for (const auto& [id, c] : cells)
            if (c.formula) model[{c.row, c.col}] = ModelRefs(*c.formula);
        int copy = 0;
        ASSERT_TRUE(OpenSheetDoc("REOPEN.WKS", copy));
        MakeDocCurrent(copy);
        ReadWorksheetBytes(file.data(), file.size(), 0, TRangeRec{0, 0, 0, 0}, "");
        const size_t boxes = host.boxes.size();
        std::map<std::pair<int, int>, std::string> read;
        for (int r = 0; r <= LastRow; ++r)
            for (PoolRef p = RowHead(r); p; p = Cell(p)->next)
                if (CellKind(Cell(p)->kind) <= KindFormulaNumber) read[{r, Cell(p)->column}] = EngineRefs(p);
        // The key is read while the copy is still the current document, and the copy is released
        // after the fixture's document is current again. The checks come after that, so a failure
        // does not leave the wrong document current.
        const uint16_t key = CurSheetDoc()->poolKey;
        MakeDocCurrent(doc);
        ReleaseSheetDoc(key);
        CalcError = 0;
        EXPECT_EQ(host.boxes.size(), boxes) << step << ": " << host.boxes.back();
        ASSERT_EQ(read, model) << step << ": read back";
    }

    // Blank cells nobody refers to come and go in the engine as it likes
    // (cells a range made; an empty entry leaves an empty label, which reads
    // as a blank): they matter only as cells a move
    // carries, so the model takes the engine's.
    void TakeBlanks() {
        // Blanks that a formula names must stay, as their ids are held in operands. The others are
        // dropped, and then the blanks and labels found in the engine are added where the model
        // has no cell.
        const std::set<int> referenced = Referenced();
        for (auto it = cells.begin(); it != cells.end();) {
            const bool blank = !it->second.number && !it->second.formula;
            it = blank && !referenced.count(it->first) ? cells.erase(it) : std::next(it);
        }
        // The index may still hold ids just erased, and IdAt below would return them as if the
        // cells existed.
        Moved();
        for (int r = 0; r <= LastRow; ++r)
            for (PoolRef p = RowHead(r); p; p = Cell(p)->next)
                if (CellKind(Cell(p)->kind) == KindBlank || CellKind(Cell(p)->kind) == KindLabel) IdAt(r, Cell(p)->column);
    }

    // --- Edits, each on the engine and on the model --------------------------------

    std::mt19937 rng;
    // The edits start within nine rows from top and six columns. The area is small so that blocks,
    // formulas and deleted bands overlap often.
    int top = 0;
    static constexpr int Rows = 9, Cols = 6;
    bool loseLists = false;
    bool fullPool = false;

    // Gives 0 to n - 1, so n must be above zero. The draws come from the seeded rng alone, and a
    // seed named in a failure message repeats its run in the same build.
    int Pick(int n) { return int(rng() % unsigned(n)); }
    int RandomRow() { return top + Pick(Rows); }

    Ref NewRef(int row, int col, bool rowAbs, bool colAbs) { return Ref{IdAt(row, col), rowAbs, colAbs}; }
    std::string Text(const Ref& r) {
        std::string s;
        const MCell& c = cells.at(r.id);
        CellAddrText(c.row, c.col, r.rowAbs, s, r.colAbs);
        return s;
    }
    Operand RandomCellOperand() {
        const bool abs = Pick(5) == 0;
        return Operand{false, NewRef(RandomRow(), Pick(Cols), abs, abs), {}};
    }
    // Spans up to three columns and five rows. In a single column one more row is added: from row
    // 1000 a pick of 0 gives 1000..1001 rather than one cell.
    Operand RandomRangeOperand() {
        const int r1 = RandomRow(), c1 = Pick(Cols);
        const int c2 = std::min(c1 + Pick(3), Cols - 1);
        // A range of one cell compiles to a reference.
        const int r2 = std::min(r1 + Pick(4) + (c2 == c1), MaxRows - 1);
        // The first corner has both marks or neither in two cases out of three, and a single mark
        // otherwise; the second corner can have a row mark alone. This gives mixed ranges such as
        // $A$1..A3, whose corners part when copied.
        const bool abs1 = Pick(4) == 0;
        return Operand{true, NewRef(r1, c1, abs1, Pick(3) == 0 ? !abs1 : abs1), NewRef(r2, c2, Pick(5) == 0, false)};
    }
    std::string RangeText(const Operand& o) { return Text(o.first) + ".." + Text(o.second); }

    // The operands are made in the model first, and the text is written from the positions of
    // their cells, so the engine is given exactly the references the model holds.
    void EnterFormula(int row, int col) {
        Formula f{Shape(Pick(ShapeCount)), {}};
        std::string text;
        std::string name;
        // A name is used if its range is set and has more than one cell, since a one-cell range
        // would not compile to the range operand the model expects. With no such name the shape
        // becomes a plain Sum.
        if (f.shape == NamedSumPlusOne) {
            std::vector<int> valid;
            for (int i = 1; i <= RangeNameCount; ++i)
                if (const TRangeRec& r = PoolAs<TRangeName>(RangeNames[i])->range; r.col1 >= 0 && (r.col1 != r.col2 || r.row1 != r.row2))
                    valid.push_back(i);
            if (valid.empty()) f.shape = Sum;
            else name = PoolAs<TRangeName>(RangeNames[valid[size_t(Pick(int(valid.size())))]])->name.str();
        }
        switch (f.shape) {
        case PlusOne:
            f.operands = {RandomCellOperand()};
            text = "+" + Text(f.operands[0].first) + "+1";
            break;
        case Sum:
            f.operands = {RandomRangeOperand()};
            text = "@SUM(" + RangeText(f.operands[0]) + ")";
            break;
        case TwiceMinus:
            f.operands = {RandomCellOperand(), RandomCellOperand()};
            text = "+" + Text(f.operands[0].first) + "*2-" + Text(f.operands[1].first);
            break;
        case SumMaxPlus:
            f.operands = {RandomRangeOperand(), RandomRangeOperand(), RandomCellOperand()};
            text = "@SUM(" + RangeText(f.operands[0]) + ")+@MAX(" + RangeText(f.operands[1]) + ")+" + Text(f.operands[2].first);
            break;
        case NamedSumPlusOne: {
            const TRangeRec r = PoolAs<TRangeName>(RangeNames[FindRangeName(name)])->range;
            f.operands = {Operand{true, NewRef(r.row1, r.col1, false, false), NewRef(r.row2, r.col2, false, false)}};
            text = "@SUM(" + name + ")+1";
            break;
        }
        case CountPlus:
            f.operands = {RandomRangeOperand(), RandomCellOperand()};
            text = "@COUNT(" + RangeText(f.operands[0]) + ")+" + Text(f.operands[1].first);
            break;
        default: break;
        }
        PutCellText(text, row, col);
        // A refused entry leaves the model as it was. That is enough here, because with a full
        // pool Check tests the engine against itself and not against the model.
        if (fullPool && CalcError) {
            CalcError = 0;
            return;
        }
        ASSERT_EQ(CalcError, 0) << text;
        if (f.shape == NamedSumPlusOne) {
            // The marks a name compiles to are the compiler's to choose.
            const uint8_t* code = FormulaCodeBytes(FindCell(row, col));
            for (int pos = FormulaCodeStart; pos < code[0]; pos = NextTokenPos(code, pos))
                if (OpClass[code[pos]] == ClassRange) {
                    RefFlags(CodeRef(code, pos + 5), f.operands[0].first.rowAbs, f.operands[0].first.colAbs);
                    RefFlags(CodeRef(code, pos + 1), f.operands[0].second.rowAbs, f.operands[0].second.colAbs);
                }
        }
        // An existing cell keeps its id and takes the new contents, so the formulas that name it
        // now read the new formula.
        MCell& c = cells[IdAt(row, col)];
        c.number.reset();
        c.formula = std::move(f);
    }

    void EnterNumber(int row, int col) {
        const int v = Pick(20);
        PutCellText(std::to_string(v), row, col);
        MCell& c = cells[IdAt(row, col)];
        c.formula.reset();
        c.number = v;
    }

    void Empty(int row, int col) {
        PutCellText("", row, col);
        CalcError = 0;
        // Looked up without IdAt, which would make a blank cell where there was none. A cell that
        // is found stays as a blank, so references to it read zero and not ERR.
        const auto at = Positions();
        if (const auto it = at.find({row, col}); it != at.end()) {
            cells[it->second].formula.reset();
            cells[it->second].number.reset();
        }
    }

    // The last row of the page holding this row: with 128 rows to a page, row 130 is on page 1,
    // and 128 * 2 - 1 gives 255.
    int BandEnd(int row) const {
        const int p = ActiveSettings.rowsPerPage;
        return p * (row / p + 1) - 1;
    }

    // Rows shift within the page that holds at, and rows of later pages stay where they are;
    // columns shift up to the last column of the sheet.
    void InsDel(bool rows, bool insert, int at, int count) {
        const TRangeRec r = rows ? TRangeRec{0, int16_t(at), 0, int16_t(at + count - 1)}
                                 : TRangeRec{int16_t(at), 0, int16_t(at + count - 1), 0};
        const size_t boxes = host.boxes.size();
        auto before = cells;
        InsertDelete(0, r, rows ? InsDelKindRows : InsDelKindColumns, insert);
        undo = std::move(before);
        // The engine reports a refusal in a message box, so a new box means the model must not
        // move its cells either. The snapshot taken above then equals the present state, and
        // undoing it changes nothing.
        if (host.boxes.size() != boxes) return; // refused: nothing moved
        const int end = rows ? BandEnd(at) : MaxCols - 1;
        // Cut to the end of the band: deleting two rows at row 127 of a 128-row page removes one.
        count = std::min(count, end - at + 1);
        const int last = at + count - 1;
        if (!insert) {
            // The ids are collected first because Kill erases from the map being walked.
            std::vector<int> gone;
            for (const auto& [id, c] : cells)
                if ((rows ? c.row : c.col) >= at && (rows ? c.row : c.col) <= last) gone.push_back(id);
            for (int id : gone) Kill(id);
        }
        Moved();
        for (auto& [_, c] : cells) {
            int& v = rows ? c.row : c.col;
            if (insert && v >= at && v <= end) v += count;
            // Cells after the deleted stretch close up. Those inside it are already gone, so no
            // two cells end up in one place.
            if (!insert && v > last && v <= end) v -= count;
        }
    }

    TRangeRec RandomBlock() {
        const int r1 = RandomRow(), c1 = Pick(Cols);
        return TRangeRec{int16_t(c1), int16_t(r1), int16_t(std::min(c1 + Pick(3), Cols - 1)),
                         int16_t(std::min(r1 + Pick(3), MaxRows - 1))};
    }
    static bool Inside(const TRangeRec& b, int row, int col) {
        return row >= b.row1 && row <= b.row2 && col >= b.col1 && col <= b.col2;
    }

    // The one target cell is the top left corner for the whole block. Target cells keep their ids,
    // so formulas reading them see the copied contents, unlike a move, which turns such references
    // into ERR.
    void Copy(const TRangeRec& s, int row, int col) {
        const int dRow = row - s.row1, dCol = col - s.col1;
        const auto before = cells;
        CopyMove(false, s, TRangeRec{int16_t(col), int16_t(row), int16_t(col), int16_t(row)});
        undo = before;
        CalcError = 0;
        if (!dRow && !dCol) return;
        // The copy reads every source cell as it was.
        std::map<std::pair<int, int>, MCell> source;
        for (const auto& [id, c] : before)
            if (Inside(s, c.row, c.col)) source[{c.row, c.col}] = c;
        const auto at = Positions();
        for (int sr = s.row1; sr <= s.row2; ++sr)
            for (int sc = s.col1; sc <= s.col2; ++sc) {
                const int tr = sr + dRow, tc = sc + dCol;
                const auto src = source.find({sr, sc});
                if (src == source.end()) {
                    // A source position without a cell empties the target, if there is one there,
                    // and makes no new cell.
                    if (const auto t = at.find({tr, tc}); t != at.end()) {
                        cells[t->second].number.reset();
                        cells[t->second].formula.reset();
                    }
                    continue;
                }
                std::optional<Formula> f = src->second.formula;
                if (f)
                    ForEachRef(*f, [&](Ref& r) {
                        if (r.id == Deleted) return;
                        const MCell& old = before.at(r.id);
                        // A row that runs off the sheet wraps round: row 0 copied one row up
                        // refers to row MaxRows - 1. A column that runs off becomes ERR instead. A
                        // marked row or column stays where it was.
                        const int nr = r.rowAbs ? old.row : (old.row + dRow + MaxRows) % MaxRows;
                        const int nc = r.colAbs ? old.col : old.col + dCol;
                        r.id = nc < 0 || nc >= MaxCols ? Deleted : IdAt(nr, nc);
                    });
                MCell& t = cells[IdAt(tr, tc)];
                t.number = src->second.number;
                t.formula = std::move(f);
            }
    }

    // References to the moved cells follow them because the ids do not change. Cells they land on
    // are killed, so references to those become ERR, even if the arriving cell is blank; this is
    // why the blanks have to match the engine's before the edit.
    void Move(const TRangeRec& s, int row, int col) {
        const int dRow = row - s.row1, dCol = col - s.col1;
        undo = cells;
        CopyMove(true, s, TRangeRec{int16_t(col), int16_t(row), int16_t(col), int16_t(row)});
        CalcError = 0;
        std::set<int> moving;
        for (const auto& [id, c] : cells)
            if (Inside(s, c.row, c.col)) moving.insert(id);
        const auto at = Positions();
        for (int id : moving) {
            const auto t = at.find({cells[id].row + dRow, cells[id].col + dCol});
            // A target cell that is itself moving is spared, as it has left the place by the time
            // the other arrives. This matters when the block is moved by less than its own size.
            if (t != at.end() && !moving.count(t->second) && cells.count(t->second)) Kill(t->second);
        }
        // Positions change after the kills, since the targets were looked up by where the cells
        // stood before.
        for (int id : moving) {
            cells[id].row += dRow;
            cells[id].col += dCol;
        }
        Moved();
    }

    // Sorts a block by one of its columns when the keys are distinct numbers.
    void Sort(const TRangeRec& b, bool ascending) {
        // Keys may be formulas, so the model's values must be up to date before they are compared.
        EvaluateModel();
        const int key = b.col1 + Pick(b.col2 - b.col1 + 1);
        const auto at = Positions();
        std::vector<std::pair<double, int>> keys; // value, row
        for (int r = b.row1; r <= b.row2; ++r) {
            const auto it = at.find({r, key});
            // The sort is left out when a key is missing, blank, an error or on a circle, or when
            // two keys are equal: the resulting order would then depend on rules the model does
            // not have.
            if (it == at.end()) return;
            const MCell& c = cells[it->second];
            if (c.formula && (!values.count(it->second) || values[it->second].err)) return;
            if (!c.number && !c.formula) return;
            keys.push_back({c.number ? *c.number : values[it->second].x, r});
        }
        for (size_t i = 0; i < keys.size(); ++i)
            for (size_t j = 0; j < i; ++j)
                if (keys[i].first == keys[j].first) return;
        // DataSort takes its block, keys and direction from these settings. The unused keys are
        // reset so that the model's single key decides the order.
        ActiveSettings.ranges[RngSort] = b;
        ActiveSettings.ranges[RngSortKey1] = TRangeRec{int16_t(key), b.row1, int16_t(key), b.row2};
        for (int k = RngSortKey2; k <= RngSortKey4; ++k) ActiveSettings.ranges[k] = TRangeRec{};
        SortAscending[1] = ascending;
        undo = cells;
        DataSort();
        std::sort(keys.begin(), keys.end());
        if (!ascending) std::reverse(keys.begin(), keys.end());
        std::map<int, int> newRow; // old row -> new row
        // With 7, 3 and 5 in rows 1000 to 1002, ascending order sends row 1001 to 1000, row 1002
        // to 1001 and row 1000 to 1002.
        for (size_t i = 0; i < keys.size(); ++i) newRow[keys[i].second] = b.row1 + int(i);
        // Formulas outside the block keep reading the positions they read.
        std::vector<std::pair<Ref*, std::pair<int, int>>> keep;
        // The positions are noted before the rows change, and each reference is then tied to
        // whichever cell has come to stand there. References inside the block are not touched, so
        // they go on naming the same cells in their new rows.
        for (auto& [id, c] : cells) {
            if (!c.formula || Inside(b, c.row, c.col)) continue;
            ForEachRef(*c.formula, [&](Ref& r) {
                if (r.id != Deleted && Inside(b, cells[r.id].row, cells[r.id].col))
                    keep.push_back({&r, {cells[r.id].row, cells[r.id].col}});
            });
        }
        for (auto& [id, c] : cells)
            if (Inside(b, c.row, c.col)) c.row = newRow[c.row];
        Moved();
        for (auto& [r, pos] : keep) r->id = IdAt(pos.first, pos.second);
    }

    // The model can go back one step: the snapshot is used up here, and further undos do nothing
    // until another command takes one. nextId is not set back, so ids given out since the snapshot
    // are not used again.
    void Undo() {
        if (!undo || !UndoAvailable()) return;
        RestoreUndo(true);
        if (!undo->empty()) cells = std::move(*undo);
        Moved();
        undo.reset();
    }

    // The model keeps no record of names. EnterFormula reads a name's range from the engine at
    // entry, and from then on the formula holds cells, so giving a name another range leaves
    // earlier formulas as they are.
    void Name() {
        const std::string name = "N" + std::to_string(1 + Pick(3));
        const int r1 = RandomRow(), c1 = Pick(Cols);
        const TRangeRec r{int16_t(c1), int16_t(r1), int16_t(std::min(c1 + Pick(3), Cols - 1)),
                          int16_t(std::min(r1 + 1 + Pick(4), MaxRows - 1))};
        // A positive result is the place of an existing name, whose range is then replaced;
        // otherwise the negated result is the place to insert at.
        const int at = SearchRangeName(name, 1, RangeNameCount);
        if (at > 0)
            PoolAs<TRangeName>(RangeNames[at])->range = r;
        else
            InsertRangeName(name, r, -at, RangeNameCount);
    }

    // What a full pool does: a formula stays in its cell without its entries
    // in the lists, and the document says its lists are incomplete.
    void LoseLists() {
        std::vector<PoolRef> formulas;
        for (int r = 0; r <= LastRow; ++r)
            for (PoolRef p = RowHead(r); p; p = Cell(p)->next)
                if (CellKind(Cell(p)->kind) <= KindFormulaNumber) formulas.push_back(p);
        if (formulas.empty()) return;
        LoseRegistration(formulas[size_t(Pick(int(formulas.size())))]);
    }

    // Memory the test holds so that the pool runs out, by chunk size.
    std::vector<std::pair<PoolRef, uint32_t>> ballast;
    // Leaves the pool with some room: at times too little for a range's
    // cells, at times whole blocks, enough for an undo snapshot (its sizes
    // take four blocks' halves and a page, and each page a block).
    void Squeeze() {
        // The old ballast is given back first, so that the new amount of room does not depend on
        // the last one. The size is kept with each chunk because freeing needs it.
        for (const auto& [p, size] : ballast) PoolFreeMem(p, size);
        ballast.clear();
        const bool little = Pick(2);
        const uint32_t room = uint32_t(little ? Pick(3000) : 32000 + Pick(16000));
        // Chunks are taken from large to small while the wanted room would still be left. For
        // little room, 0 to 2999 bytes, this goes down to 16-byte pieces; otherwise it stops after
        // the largest size, leaving at least 32000 bytes. A zero from PoolGetMem also ends the
        // loop for that size.
        for (const uint32_t size : {PoolLargestRequest, 4096u, 256u, 16u})
            for (PoolRef p = 1; p && (little || size == PoolLargestRequest) && PoolRoomBytes() >= room + ChunkBytes(size);) {
                PoolGetMem(p, size);
                if (p) ballast.push_back({p, size});
            }
    }

    void Check(const std::string& step, bool save) {
        if (fullPool) {
            CompareWithOwnOrder(step);
            return;
        }
        // A fatal failure in a called function returns from that function alone, so each level has
        // to wrap its calls like this to stop the run at the first difference.
        ASSERT_NO_FATAL_FAILURE(Compare(step));
        if (save) {
            ASSERT_NO_FATAL_FAILURE(CompareSaved(step));
        }
    }

    void Run(unsigned seed, int pages, int steps) {
        rng.seed(seed);
        if (fullPool) Squeeze();
        ActiveSettings.rowsPerPage = int16_t(MaxRows / pages);
        // Across a page boundary when there are pages; otherwise far enough
        // from row 1 that copied references do not wrap round the sheet.
        top = pages > 1 ? MaxRows / pages - Rows / 2 : 1000;
        for (int i = 0; i < 20; ++i) EnterNumber(RandomRow(), Pick(Cols));
        for (int i = 0; i < 20; ++i) ASSERT_NO_FATAL_FAILURE(EnterFormula(RandomRow(), Pick(Cols)));
        ASSERT_NO_FATAL_FAILURE(Check("seed " + std::to_string(seed) + " built", false));
        for (int step = 0; step < steps; ++step) {
            // Done before each edit because a move or copy in this step has to treat the same
            // blank cells as the engine does.
            TakeBlanks();
            std::string what;
            const bool rows = Pick(2) == 0;
            // Numbers, formulas and deletes have two of the fourteen numbers each and the other
            // edits one. The last number stands for a squeeze, a lost registration or a whole
            // recalculation, according to the test.
            switch (Pick(14)) {
            case 0:
            case 1: what = "number"; EnterNumber(RandomRow(), Pick(Cols)); break;
            case 2:
            case 3: what = "formula"; ASSERT_NO_FATAL_FAILURE(EnterFormula(RandomRow(), Pick(Cols))); break;
            case 4: what = "empty"; Empty(RandomRow(), Pick(Cols)); break;
            case 5: what = "insert"; InsDel(rows, true, rows ? RandomRow() : Pick(Cols), 1 + Pick(2)); break;
            case 6:
            case 7: what = "delete"; InsDel(rows, false, rows ? RandomRow() : Pick(Cols), 1 + Pick(2)); break;
            case 8: what = "copy"; Copy(RandomBlock(), RandomRow(), Pick(Cols)); break;
            case 9: what = "move"; Move(RandomBlock(), RandomRow(), Pick(Cols)); break;
            case 10: what = "sort"; Sort(RandomBlock(), Pick(2) == 0); break;
            case 11: what = "name"; Name(); break;
            case 12: what = "undo"; Undo(); break;
            default:
                if (fullPool) {
                    what = "squeeze";
                    Squeeze();
                } else if (loseLists) {
                    what = "lose";
                    LoseLists();
                } else {
                    what = "recalc";
                    RecalcWorksheet();
                }
                break;
            }
            const std::string at = "seed " + std::to_string(seed) + " step " + std::to_string(step) + " " + what;
            // Saving and reading back is slow beside the other checks, so it is done every
            // twentieth step: four times in a run of 80.
            ASSERT_NO_FATAL_FAILURE(Check(at, step % 20 == 19));
        }
    }

    // Ids go on counting from sheet to sheet, while everything tied to the old document, including
    // the undo snapshot, is dropped. The flags loseLists and fullPool stay as the test set them.
    void NextSheet() {
        FreeAllSheetDocs();
        ASSERT_TRUE(OpenSheetDoc("OPS.WKS", doc));
        MakeDocCurrent(doc);
        InitWorksheetDefaults();
        cells.clear();
        Moved();
        undo.reset();
        ballast.clear(); // given back with the document
        RangeNameCount = 0;
    }
};

TEST_F(RecalcDifferential, RandomEditsOnOnePage) {
    for (unsigned seed = 1; seed <= 60; ++seed) {
        ASSERT_NO_FATAL_FAILURE(Run(seed, 1, 80));
        NextSheet();
    }
}

TEST_F(RecalcDifferential, RandomEditsAcrossPageBands) {
    for (unsigned seed = 201; seed <= 240; ++seed) {
        ASSERT_NO_FATAL_FAILURE(Run(seed, 64, 80));
        NextSheet();
    }
}

TEST_F(RecalcDifferential, RandomEditsWithIncompleteLists) {
    loseLists = true;
    for (unsigned seed = 401; seed <= 440; ++seed) {
        // Odd seeds use one page and even seeds 64, so lists with gaps are tried both with
        // whole-sheet and with banded shifts.
        ASSERT_NO_FATAL_FAILURE(Run(seed, seed % 2 ? 1 : 64, 80));
        NextSheet();
    }
}

// In a pool that runs out, edits are refused part-way, undo snapshots go
// untaken and formulas stay registered nowhere, each change then
// recalculating the whole sheet.
TEST_F(RecalcDifferential, RandomEditsInAPoolThatRunsOut) {
    // The documents live in the pool, so they are freed before it is closed and opened again with
    // 64 blocks. The fixture's own document goes with them, which is why this loop calls NextSheet
    // before each run and not after it.
    FreeAllSheetDocs();
    ClosePool();
    InitPool(64 * PoolBlockSize);
    fullPool = true;
    for (unsigned seed = 601; seed <= 640; ++seed) {
        NextSheet();
        ASSERT_NO_FATAL_FAILURE(Run(seed, seed % 2 ? 1 : 64, 80));
    }
}

// A chain longer than one entry's walk reaches (each formula reading the one
// before, down three columns), cut, edited and undone at random: one whole
// recalculation after each edit leaves every link right.
TEST_F(RecalcDifferential, ChainsDeeperThanTheWalkInOneWholeRecalculation) {
    // The whole recalculation is asked for by the loop below, once after each edit other than
    // undo.
    ActiveSettings.manualRecalc = 1;
    constexpr int Length = 20000;
    std::vector<int> ids;
    for (int i = 0; i < Length; ++i) {
        // The chain runs down column 10 and goes on at the top of the next column, so one inserted
        // or deleted row touches it in several places at once.
        const int row = i % MaxRows, col = 10 + i / MaxRows;
        if (i == 0) {
            PutCellText("1", row, col);
            cells[IdAt(row, col)].number = 1;
        } else {
            const MCell& prev = cells.at(ids.back());
            std::string ref;
            CellAddrText(prev.row, prev.col, false, ref, false);
            PutCellText("+" + ref + "+1", row, col);
            cells[IdAt(row, col)].formula = Formula{PlusOne, {Operand{false, Ref{ids.back()}, {}}}};
        }
        ids.push_back(IdAt(row, col));
    }
    rng.seed(7);
    for (int step = 0; step < 15; ++step) {
        std::string what;
        switch (step % 5) {
        case 0: {
            what = "root";
            const int v = Pick(100);
            PutCellText(std::to_string(v), 0, 10);
            // Row 0 is outside the rows that the steps below insert at or delete, so the root
            // keeps both its id and its place.
            cells[ids[0]].number = v;
            break;
        }
        case 1: {
            what = "delete";
            // Deleting a row takes one link out of each column that reaches it. The next link then
            // reads ERR, and so does the rest of the chain after it.
            const int row = 1 + Pick(MaxRows - 2);
            InsDel(true, false, row, 1);
            break;
        }
        case 2: {
            what = "insert";
            InsDel(true, true, 1 + Pick(LastRow - 1), 1);
            break;
        }
        case 3:
            // The cells come back without their values: its own whole
            // recalculation must put the chain in order.
            what = "undo";
            // This takes back the insert of the step before. The delete before that stays, so the
            // chain remains cut.
            Undo();
            break;
        default:
            what = "lose";
            LoseLists();
            break;
        }
        if (what != "undo") RecalcWorksheet();
        ASSERT_NO_FATAL_FAILURE(Compare("step " + std::to_string(step) + " " + what));
    }
    // Looks at the last message box, if there was one, for a complaint about the Calc Stack, which
    // a chain this deep might bring on.
    EXPECT_TRUE(host.boxes.empty() || host.boxes.back().find("Calc Stack") == std::string::npos);
}

} // namespace
} // namespace krv
