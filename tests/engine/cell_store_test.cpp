/*
 * Exercises the cell store through its global state: cells are made, found, linked and freed, then
 * the row lists, used area, error variables and pool byte counts are read back. The store
 * functions work on the document that MakeDocCurrent last chose, so a test that opens a second
 * document has to switch back before it looks at the first. Short tests pin down single rules with
 * fixed values. The long ones make random changes and compare the store with a plain model or a
 * plain walk as they go; their generators have constant seeds, so a failing step number comes up
 * again on the next run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "engine/store/cell_store.h"
#include "engine/files/doc_globals.h"
#include "engine/formula/formula_code.h"
#include "engine/store/cell_walk.h"
#include "engine/files/graph_record.h"
#include "engine/values/value_format.h"

namespace krv {
namespace {

// Gives each test a fresh pool with one open document, TEST.WKS, already current and set to
// defaults. TearDown goes in the reverse order: the documents are freed while the pool they
// allocate from is still there, and the pool closes last.
class CellStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitPool();
        doc = NewDoc("TEST.WKS");
    }
    void TearDown() override {
        FreeAllSheetDocs();
        ClosePool();
    }
    // Leaves the new document current, which InitWorksheetDefaults depends on because it fills the
    // globals of the current document. The name must not be open yet: OpenSheetDoc returns false
    // when it merely shares an open document, and the expectation here would fail.
    static int NewDoc(const std::string& name) {
        int d = 0;
        EXPECT_TRUE(OpenSheetDoc(name, d));
        MakeDocCurrent(d);
        InitWorksheetDefaults();
        return d;
    }
    // Follows the next links from the row's head until a 0 ref and does not sort, so comparing the
    // result checks the order of the list as well as its members. A row without cells gives an
    // empty vector.
    static std::vector<int> RowColumns(int row) {
        std::vector<int> cols;
        for (PoolRef p = RowHead(row); p; p = Cell(p)->next) cols.push_back(Cell(p)->column);
        return cols;
    }
    int doc = 0;
};

// The count is taken as a difference because an open document may already hold bytes under its
// key. Row 0 has no cells yet, so the whole growth of 36 bytes belongs to one record.
TEST_F(CellStoreTest, CellRecordKeepsItsPoolSize) {
    const uint32_t before = PoolKeyBytes(SheetDocs[doc].poolKey);
    ASSERT_NE(GetCell(0, 0), 0u);
    EXPECT_EQ(PoolKeyBytes(SheetDocs[doc].poolKey) - before, 36u);
}

// Valid rows are 0 to 8191 and valid columns 0 to 255; each pair breaks one limit by one.
TEST_F(CellStoreTest, OutOfRangePositionsAreRefused) {
    const int bad[][2] = {{8192, 0}, {0, 256}, {-1, 0}, {0, -1}};
    for (auto& rc : bad) {
        // Cleared on each round, or the error left by the previous pair would make this one pass.
        CalcError = 0;
        ErrorText.clear();
        EXPECT_EQ(GetCell(rc[0], rc[1]), 0u);
        EXPECT_EQ(CalcError, 1);
        EXPECT_EQ(ErrorText, "Out of Range");
        EXPECT_EQ(FindCell(rc[0], rc[1]), 0u);
    }
}

// Everything but the position comes from the template: a blank cell with typeface 255 and format
// 0xFF. Making the cell at row 40, column 7 also moves LastRow and LastCol there, since the used
// area was smaller.
TEST_F(CellStoreTest, NewCellCopiesTheTemplateAndExtendsTheUsedArea) {
    PoolRef p = GetCell(40, 7);
    const TCellRec* c = Cell(p);
    EXPECT_EQ(c->kind, KindBlank);
    EXPECT_EQ(c->typeface, 255);
    EXPECT_EQ(c->format, 0xFF);
    EXPECT_EQ(c->colour, 0xC0000000u);
    EXPECT_EQ(int(c->row), 40);
    EXPECT_EQ(c->column, 7);
    EXPECT_EQ(LastRow, 40);
    EXPECT_EQ(LastCol, 7);
}

// GetCell counts as a change even when it only finds the cell, so code that just wants to look
// should use FindCell.
TEST_F(CellStoreTest, GetCellMarksModifiedEvenWhenTheCellExists) {
    PoolRef p = GetCell(1, 1);
    ActiveSettings.modified = 0;
    EXPECT_EQ(GetCell(1, 1), p);
    EXPECT_EQ(ActiveSettings.modified, 1);
}

// The columns are added out of order so that cells go in at the head, in the middle and at the end
// of the list.
TEST_F(CellStoreTest, RowListsStaySortedByColumn) {
    for (int col : {5, 2, 9, 0, 255, 7}) GetCell(3, col);
    EXPECT_EQ(RowColumns(3), (std::vector<int>{0, 2, 5, 7, 9, 255}));
    // FindCellPos returns the first cell at or after the column and leaves the cell before it in
    // CellPrev. Column 6 is absent from 0, 2, 5, 7, 9, 255, so it gives 7 with 5 before it.
    // FindCell accepts an exact match alone and gives 0 for the same column.
    EXPECT_EQ(Cell(FindCellPos(3, 6))->column, 7);
    EXPECT_EQ(Cell(CellPrev)->column, 5);
    // Column 0 is the first cell of the row, so nothing comes before it and CellPrev must be 0,
    // not a leftover from the previous look-up.
    EXPECT_EQ(FindCellPos(3, 0), RowHead(3));
    EXPECT_EQ(CellPrev, 0u);
    EXPECT_EQ(FindCell(3, 6), 0u);
    PoolRef five = FindCell(3, 5);
    // Run again to set CellPrev to the cell before column 5, which is column 2. UnlinkCell needs
    // that neighbour to join the list up again, and it only unlinks: the record itself is not
    // freed here.
    FindCellPos(3, 5);
    UnlinkCell(CellPrev, five, 3);
    EXPECT_EQ(RowColumns(3), (std::vector<int>{0, 2, 7, 9, 255}));
}

// Columns 2, 6 and 9 exist beforehand. The run over 1 to 7 must reuse 2 and 6, report the other
// five as made, and link them in ahead of 9, which lies past the run and stays untouched.
TEST_F(CellStoreTest, CellRunFindsOrMakesEachCellInColumnOrder) {
    const PoolRef two = GetCell(4, 2), six = GetCell(4, 6);
    GetCell(4, 9);
    ActiveSettings.modified = 0;
    std::vector<int> cols, madeCols;
    std::vector<PoolRef> cells;
    ASSERT_TRUE(GetCellRun(4, 1, 7, [&](PoolRef c, bool made) {
        cols.push_back(Cell(c)->column);
        if (made) madeCols.push_back(Cell(c)->column);
        cells.push_back(c);
        return true;
    }));
    EXPECT_EQ(cols, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(madeCols, (std::vector<int>{1, 3, 4, 5, 7}));
    // The run starts at column 1, so index 1 holds column 2 and index 5 holds column 6. Equal refs
    // show that the old records were kept and not replaced.
    EXPECT_EQ(cells[1], two);
    EXPECT_EQ(cells[5], six);
    EXPECT_EQ(RowColumns(4), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 9}));
    EXPECT_EQ(ActiveSettings.modified, 1);
    for (PoolRef c : cells) EXPECT_EQ(int(Cell(c)->row), 4);

    // A visit that says stop ends the run there.
    int visits = 0;
    // The visits return true, true, false. A cell is made before its visit, so the third one stays
    // in the row and columns 0, 1 and 2 remain, while the used area has grown to row 5.
    EXPECT_FALSE(GetCellRun(5, 0, 255, [&](PoolRef, bool) { return ++visits < 3; }));
    EXPECT_EQ(RowColumns(5), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(LastRow, 5);

    CalcError = 0;
    EXPECT_FALSE(GetCellRun(8192, 0, 0, [](PoolRef, bool) { return true; }));
    EXPECT_EQ(ErrorText, "Out of Range");
}

// The presence of cells, by runs of rows across the map's words: cells made
// and freed while it is installed count, cells of another document do not.
TEST_F(CellStoreTest, PresenceFollowsTheCellsMadeAndFreed) {
    // Rows 60 to 130 contain the multiples of 64 at 64 and 128. The two cells after them sit in
    // the last row and the last column of the sheet.
    for (int r = 60; r <= 130; ++r) GetCell(r, 3);
    GetCell(8191, 3);
    GetCell(0, 255);
    // Made after the cells, so it has to take in those that already exist. Later changes reach it
    // through the CellPresence pointer.
    TCellPresence presence;
    CellPresence = &presence;
    struct Case {
        int row1, row2, col1, col2;
        bool present;
    };
    // Each false case lacks something: row 59, row 131, the whole of column 4, or row 8190. One
    // missing cell is enough to turn the answer for a range to false.
    const Case cases[] = {
        {60, 130, 3, 3, true},  {63, 64, 3, 3, true},   {64, 127, 3, 3, true},
        {59, 61, 3, 3, false},  {60, 131, 3, 3, false}, {60, 130, 3, 4, false},
        {8191, 8191, 3, 3, true}, {8190, 8191, 3, 3, false}, {0, 0, 255, 255, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(presence.AllPresent(c.row1, c.row2, c.col1, c.col2), c.present) << c.row1 << ".." << c.row2;
    GetCell(131, 3);
    EXPECT_TRUE(presence.AllPresent(60, 131, 3, 3));
    UnlinkAndFreeCell(FindCell(100, 3));
    EXPECT_FALSE(presence.AllPresent(60, 131, 3, 3));
    EXPECT_TRUE(presence.AllPresent(101, 131, 3, 3));
    // The other document gets a cell at exactly the place just freed in the first one. If the map
    // took it in, rows 60 to 131 would wrongly look complete again.
    const int other = NewDoc("OTHER.WKS");
    GetCell(100, 3);
    MakeDocCurrent(doc);
    EXPECT_FALSE(presence.AllPresent(60, 131, 3, 3));
    (void)other;
    // The map is a local variable, so the global pointer must be cleared before it goes out of
    // scope; TearDown still frees cells afterwards.
    CellPresence = nullptr;
}

// Long random mixes of look-ups, cell runs, frees, in-place column shifts
// (as inserting columns does), row moves and document switches, each
// look-up checked against a plain walk of the row and each changed row
// against a model of which cells exist: the row hints must never answer
// from a cell that left its place or its document. After every step a block
// walked through column starts kept from step to step meets what the plain
// walk meets: every change of a row list must make them find again.
TEST_F(CellStoreTest, LookUpsMatchAPlainWalkOverRandomChanges) {
    // The grid is kept small so that random positions often hit existing cells and rows change
    // again soon after a look-up.
    constexpr int Rows = 6, Cols = 40;
    int docs[2] = {doc, NewDoc("SECOND.WKS")};
    std::map<int, std::set<std::pair<int, int>>> model; // doc -> (row, col)
    // NewDoc has just made the second document current, so the index starts at 1 to match.
    int cur = 1;
    std::mt19937 rng(20261216);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    // The reference answer for FindCellPos: it starts at the row head each time and uses no hint.
    // It returns the first cell at or after col, or 0, and puts the cell before it in prev.
    auto walk = [](int row, int col, PoolRef& prev) {
        prev = 0;
        PoolRef p = RowHead(row);
        while (p && Cell(p)->column < col) prev = p, p = Cell(p)->next;
        return p;
    };
    // Kept across steps; their own draws leave the steps' sequence as it was.
    std::array<TColumnStarts, 3> starts;
    std::mt19937 walkRng(20261217);
    auto walkPick = [&](int n) { return int(walkRng() % unsigned(n)); };
    // Each starts mostly walks its own column, and mostly every row, so that
    // what it found is read again right after the next change.
    constexpr int OwnColumns[] = {0, 9, 23};
    auto checkBlockWalk = [&](int step, int k) {
        const int r1 = walkPick(2) ? 0 : walkPick(Rows);
        const int r2 = walkPick(2) ? Rows - 1 : std::min(Rows - 1, r1 + walkPick(Rows));
        const int c1 = walkPick(4) ? OwnColumns[k] : walkPick(Cols), c2 = std::min(Cols - 1, c1 + walkPick(8));
        const TRangeRec block{int16_t(c1), int16_t(r1), int16_t(c2), int16_t(r2)};
        TColumnStarts& s = starts[size_t(k)];
        // Reset happens only when the column differs from the one the starts were kept for.
        // Otherwise they carry over from earlier steps, which is the case under test.
        if (!s.Serves(c1)) s.Reset(c1);
        std::vector<PoolRef> want, got, early;
        for (int r = r1; r <= r2; ++r)
            for (PoolRef p = RowHead(r); p; p = Cell(p)->next)
                if (Cell(p)->column >= c1 && Cell(p)->column <= c2) want.push_back(p);
        // The same block is walked twice with the same starts: first in full through CellsIn, then
        // through WalkCellsInRange with a stop. The second walk therefore reads what the first one
        // kept.
        for (const TWalkCell c : CellsIn(block, &s)) got.push_back(c.cell);
        ASSERT_EQ(got, want) << step;
        // A walk that ends early ends after the visit that said so.
        const size_t stop = 1 + size_t(walkPick(int(want.size()) + 1));
        WalkCellsInRange(block, [&](int, PoolRef p) {
            early.push_back(p);
            return early.size() < stop;
        }, &s);
        ASSERT_EQ(early, std::vector<PoolRef>(want.begin(), want.begin() + std::ptrdiff_t(std::min(stop, want.size()))))
            << step;
    };
    // Compares the row with the model of the current document, in column order because the set is
    // sorted. It also checks that each record carries the number of the row whose list it is in.
    auto checkRow = [&](int row) {
        std::vector<int> want;
        for (const auto& [r, c] : model[docs[cur]])
            if (r == row) want.push_back(c);
        ASSERT_EQ(RowColumns(row), want) << "row " << row;
        for (PoolRef p = RowHead(row); p; p = Cell(p)->next) ASSERT_EQ(Cell(p)->row, row);
    };
    for (int step = 0; step < 60000; ++step) {
        const int row = pick(Rows), col = pick(Cols);
        // Looked up anew at each step because both cur and the document numbers change. The plain
        // walk below runs before the action, so it describes the row as it stood then.
        auto& cells = model[docs[cur]];
        PoolRef wantPrev;
        const PoolRef want = walk(row, col, wantPrev);
        switch (pick(11)) {
        case 0:
        case 1: {
            const PoolRef got = FindCellPos(row, col);
            ASSERT_EQ(got, want) << step;
            ASSERT_EQ(CellPrev, wantPrev) << step;
            ASSERT_EQ(FindCell(row, col), want && Cell(want)->column == col ? want : 0) << step;
            break;
        }
        case 2:
        case 3: {
            const PoolRef got = GetCell(row, col);
            ASSERT_TRUE(got);
            if (want && Cell(want)->column == col) {
                ASSERT_EQ(got, want) << step;
            }
            ASSERT_EQ(Cell(got)->column, col);
            cells.insert({row, col});
            checkRow(row);
            break;
        }
        case 4: {
            // The run covers one to six columns and is cut off at the last one.
            const int col2 = std::min(Cols - 1, col + pick(6));
            int expect = col;
            bool inOrder = true;
            ASSERT_TRUE(GetCellRun(row, col, col2, [&](PoolRef p, bool made) {
                // At visit time the cell must already be linked where a plain walk finds it. The
                // model is updated after the comparison, so that made is judged against the state
                // before the run.
                PoolRef prev;
                const PoolRef there = walk(row, expect, prev);
                inOrder = inOrder && p == there && Cell(p)->column == expect &&
                          made == !cells.count({row, expect});
                cells.insert({row, expect++});
                return true;
            }));
            ASSERT_TRUE(inOrder) << step;
            checkRow(row);
            break;
        }
        case 5:
        case 6:
            if (want && Cell(want)->column == col) {
                if (pick(2)) {
                    UnlinkAndFreeCell(want);
                } else {
                    // As sorts and undo do: the row's hint names the cell
                    // when it is unlinked by its neighbour.
                    FindCellPos(row, col + 1);
                    // Looking up did not change the list, so the neighbour from the plain walk is
                    // still right. The cells of this test are blank and own no text or dependents,
                    // so freeing the record by hand gives everything back.
                    UnlinkCell(wantPrev, want, row);
                    PoolFreeMem(want, sizeof(TCellRec));
                }
                cells.erase({row, col});
                checkRow(row);
            }
            break;
        case 7: {
            // Columns from col on move right in place; those pushed past the
            // sheet's edge go first.
            const int shift = 1 + pick(3);
            for (PoolRef p = RowHead(row); p;) {
                // Read before the cell may be freed, since its record cannot be used afterwards.
                // With a shift of 3, columns 37 to 39 go, even those left of col, and the model
                // drops the same ones.
                const PoolRef next = Cell(p)->next;
                if (Cell(p)->column + shift >= Cols) {
                    cells.erase({row, Cell(p)->column});
                    UnlinkAndFreeCell(p);
                }
                p = next;
            }
            // All cells from col on move by the same distance, so the list stays sorted and no two
            // cells share a column. With col 10 and shift 2, a cell in column 12 becomes 14 while
            // one in column 9 stays.
            for (PoolRef p = FindCellPos(row, col); p; p = Cell(p)->next) Cell(p)->column = uint8_t(Cell(p)->column + shift);
            // No count tells of cells renumbered in place.
            for (TColumnStarts& s : starts) s.Reset(0);
            std::set<std::pair<int, int>> moved;
            for (const auto& [r, c] : cells) moved.insert({r, r == row && c >= col ? c + shift : c});
            cells = moved;
            checkRow(row);
            break;
        }
        case 8: {
            // The row's list moves one row down, as inserting a row does;
            // the row below goes first.
            if (row == Rows - 1) break;
            for (PoolRef p = RowHead(row + 1); p;) {
                const PoolRef next = Cell(p)->next;
                UnlinkAndFreeCell(p);
                p = next;
            }
            // The row number is stored in each record, so moving the head alone would leave the
            // cells claiming their old row. The old head is then set to 0, or two rows would share
            // one list.
            for (PoolRef p = RowHead(row); p; p = Cell(p)->next) Cell(p)->row = int16_t(row + 1);
            SetRowHead(row + 1, RowHead(row));
            SetRowHead(row, 0);
            // The cells moved without GetCell, which would have extended the used area, so it is
            // done by hand.
            ExtendUsedArea(row + 1, 0);
            std::set<std::pair<int, int>> moved;
            for (const auto& [r, c] : cells)
                if (r != row + 1) moved.insert({r == row ? r + 1 : r, c});
            cells = moved;
            checkRow(row);
            checkRow(row + 1);
            break;
        }
        case 9:
            // Now and then every cell goes, or the document is released
            // and a new one (whose table may take its place) opens.
            if (pick(60) == 0) {
                FreeAllCells();
                cells.clear();
            } else if (pick(10) == 0) {
                ReleaseSheetDoc(SheetDocs[docs[cur]].poolKey);
                // Document numbers are reused, and the new document may get this one. Its model
                // has to start empty. The step number in the name keeps OpenSheetDoc from sharing
                // a document that is still open.
                model[docs[cur]].clear();
                docs[cur] = NewDoc("NEXT" + std::to_string(step) + ".WKS");
            }
            for (int r = 0; r < Rows; ++r) checkRow(r);
            break;
        default:
            cur = 1 - cur;
            MakeDocCurrent(docs[cur]);
            // Checks all rows right after the switch, when a hint left by the other document would
            // do harm.
            for (int r = 0; r < Rows; ++r) checkRow(r);
            break;
        }
        // An ASSERT inside one of the lambdas returns from that lambda alone, so the loop has to
        // ask for itself whether to stop.
        if (HasFatalFailure()) return;
        for (int k = 0; k < int(starts.size()) && !HasFatalFailure(); ++k) checkBlockWalk(step, k);
        if (HasFatalFailure()) return;
    }
}

// The map against a plain look at each cell, while cells are made and
// freed in columns below, at and past the highest one it was made with.
TEST_F(CellStoreTest, PresenceAnswersAsACellByCellCheckOverRandomChanges) {
    std::mt19937 rng(7);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    // Rows 50..89 cross a word of the map.
    for (int i = 0; i < 300; ++i) GetCell(50 + pick(40), pick(6));
    TCellPresence presence;
    CellPresence = &presence;
    int held = 0;
    for (int step = 0; step < 20000; ++step) {
        // The map was made with cells in columns 0 to 5. The first half of the steps goes up to
        // column 7, the second up to 23, well past what it started with.
        const int row = 50 + pick(40), col = pick(step < 10000 ? 8 : 24);
        // Three steps in four make a cell, so that full ranges turn up. The others free one, and
        // where none exists UnlinkAndFreeCell is handed 0.
        if (pick(4))
            GetCell(row, col);
        else
            UnlinkAndFreeCell(FindCell(row, col));
        // Ranges may reach rows 48, 49, 90 and 91 and columns 24 and 25, where no cell is ever
        // made, so the answer there must be false.
        const int r1 = 48 + pick(44), r2 = std::min(91, r1 + pick(20)), c1 = pick(24), c2 = std::min(27, c1 + pick(3));
        bool all = true;
        for (int r = r1; r <= r2 && all; ++r)
            for (int c = c1; c <= c2 && all; ++c) all = FindCell(r, c) != 0;
        held += all;
        ASSERT_EQ(presence.AllPresent(r1, r2, c1, c2), all) << step;
    }
    EXPECT_GT(held, 500); // the ranges were not all missing a cell
    CellPresence = nullptr;
}

// Runs of rows up to whole columns, as running totals ask for them, against
// a model of the cells while a few holes come and go: in columns full when
// the map was made, in one filled only after it (past its highest column
// then), and in one that stays empty.
TEST_F(CellStoreTest, PresenceAnswersLongRunsAsTheCellsStandWhileHolesComeAndGo) {
    constexpr int Cols = 6, Empty = 4, FilledAfter = 5;
    std::vector<std::vector<bool>> there(Cols, std::vector<bool>(MaxRows, false));
    // Fills columns 0 to 3 in every row before the map exists. Column 5 is filled only once it is
    // installed, and column 4 gets no cell at all.
    for (int r = 0; r < MaxRows; ++r) GetCellRun(r, 0, Empty - 1, [](PoolRef, bool) { return true; });
    for (int c = 0; c < Empty; ++c) std::fill(there[size_t(c)].begin(), there[size_t(c)].end(), true);
    TCellPresence presence;
    CellPresence = &presence;
    for (int r = 0; r < MaxRows; ++r) GetCell(r, FilledAfter);
    std::fill(there[FilledAfter].begin(), there[FilledAfter].end(), true);
    std::mt19937 rng(11);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    std::vector<std::pair<int, int>> holes;
    int held = 0;
    for (int step = 0; step < 3000; ++step) {
        // Keeps between two and six holes once the first ones are made: below two it tries to make
        // one, at six it refills one, in between it draws. A try that hits the empty column or an
        // existing hole does nothing. With so few holes, long runs are often still complete.
        if (holes.size() < 2 || (holes.size() < 6 && pick(2))) {
            const int r = pick(MaxRows), c = pick(Cols);
            if (c != Empty && there[size_t(c)][size_t(r)]) {
                UnlinkAndFreeCell(FindCell(r, c));
                there[size_t(c)][size_t(r)] = false;
                holes.emplace_back(r, c);
            }
        } else {
            const size_t k = size_t(pick(int(holes.size())));
            GetCell(holes[k].first, holes[k].second);
            there[size_t(holes[k].second)][size_t(holes[k].first)] = true;
            holes.erase(holes.begin() + std::ptrdiff_t(k));
        }
        // From the first row, or from anywhere; up to a few columns.
        const int r1 = pick(3) ? 0 : pick(MaxRows), r2 = r1 + pick(MaxRows - r1);
        const int c1 = pick(Cols), c2 = std::min(Cols - 1, c1 + pick(3));
        bool all = true;
        for (int c = c1; c <= c2 && all; ++c)
            for (int r = r1; r <= r2 && all; ++r) all = there[size_t(c)][size_t(r)];
        held += all;
        ASSERT_EQ(presence.AllPresent(r1, r2, c1, c2), all) << step << ": " << r1 << ".." << r2 << ", " << c1 << ".." << c2;
    }
    // Makes sure true answers were common enough to test; a map that always said no would
    // otherwise be checked on little else.
    EXPECT_GT(held, 300);
    CellPresence = nullptr;
}

TEST_F(CellStoreTest, UnlinkAndFreeCellGivesTheRecordBack) {
    for (int col : {0, 1, 2}) GetCell(6, col);
    const uint32_t before = PoolKeyBytes(SheetDocs[doc].poolKey);
    // Column 1 has a cell before it and column 0 is the row head, so both ways of unlinking are
    // used. Two records of 36 bytes make the 72.
    UnlinkAndFreeCell(FindCell(6, 1));
    UnlinkAndFreeCell(FindCell(6, 0));
    EXPECT_EQ(RowColumns(6), (std::vector<int>{2}));
    EXPECT_EQ(before - PoolKeyBytes(SheetDocs[doc].poolKey), 72u);
}

// Opening and closing documents all day wraps the pool's 16-bit key
// counter: the documents still open keep their keys to themselves.
TEST_F(CellStoreTest, DocumentKeysStayTheirOwnPastTheCounterWrap) {
    PoolRef mineCell = GetCell(0, 0);
    Cell(mineCell)->kind = KindInteger;
    Cell(mineCell)->value.integer = 42;
    const uint16_t mine = SheetDocs[doc].poolKey;
    const uint32_t myBytes = PoolKeyBytes(mine);
    // The keys of a long day's documents, given out and released.
    for (int i = 0; i < 65500; ++i) {
        uint16_t k;
        NewPoolKey(k);
        ReleasePoolKey(k);
    }
    // Together with the 65500 keys above this passes 65536, so the counter wraps during these
    // rounds while the first document still holds its key.
    for (int i = 0; i < 100; ++i) {
        const int d = NewDoc("PASSING.WKS");
        const uint16_t key = SheetDocs[d].poolKey;
        ASSERT_NE(key, 0) << i;
        ASSERT_NE(key, mine) << i;
        // Puts a cell under the passing key. If that key were also the first document's, the
        // release below would take its bytes, and the checks on its size and on the value 42 would
        // show it.
        GetCell(5, 5);
        SheetDocs[d].windows = 0;
        ReleaseSheetDoc(key);
    }
    MakeDocCurrent(doc);
    EXPECT_EQ(PoolKeyBytes(mine), myBytes);
    const int16_t value = Cell(FindCell(0, 0))->value.integer;
    EXPECT_EQ(value, 42);
}

TEST_F(CellStoreTest, KindPredicatesAndValues) {
    PoolRef r = GetCell(0, 0), i = GetCell(0, 1), l = GetCell(0, 2), f = GetCell(0, 3);
    Cell(r)->kind = KindReal;
    Cell(r)->value.number = 2.5;
    Cell(i)->kind = KindInteger;
    Cell(i)->value.integer = -12;
    Cell(l)->kind = KindLabel;
    Cell(l)->text = NewHeapString("'hello");
    // The error bit is combined with the kind. The cell still counts as a formula and a value
    // cell, but the stored -1 is ignored.
    Cell(f)->kind = KindFormulaNumber | KindErrorBit;
    Cell(f)->value.number = -1.0;
    EXPECT_DOUBLE_EQ(CellNumber(r), 2.5);
    EXPECT_DOUBLE_EQ(CellNumber(i), -12);
    EXPECT_DOUBLE_EQ(CellNumber(f), 0); // error results count as 0
    EXPECT_DOUBLE_EQ(CellNumber(0), 0);
    EXPECT_TRUE(IsValueCell(r) && IsValueCell(i) && IsValueCell(f));
    EXPECT_TRUE(IsFormulaCell(f) && !IsFormulaCell(r));
    EXPECT_TRUE(IsLabelCell(l) && IsTextCell(l) && !IsValueCell(l));
    EXPECT_EQ(CellKindOf(0), 255);
    std::string s;
    // The first character of a label's text is a prefix: CellStringValue leaves it out and
    // CellRawText keeps it.
    CellStringValue(l, s);
    EXPECT_EQ(s, "hello");
    CellRawText(l, s);
    EXPECT_EQ(s, "'hello");
}

// A number is formatted by its cell's format and ends in a space. Text from a formula gets an
// apostrophe in front, while a label shows the prefix it was stored with. Errors and blank cells
// give an empty string.
TEST_F(CellStoreTest, DisplayTextByKind) {
    PoolRef n = GetCell(0, 0), t = GetCell(0, 1), l = GetCell(0, 2), e = GetCell(0, 3), b = GetCell(0, 4);
    Cell(n)->kind = KindInteger;
    Cell(n)->value.integer = 42;
    Cell(n)->format = 0x02; // fixed, 2 decimals
    Cell(t)->kind = KindFormulaText;
    Cell(t)->value.strResult = NewHeapString("abc");
    Cell(l)->kind = KindLabel;
    Cell(l)->text = NewHeapString("^mid");
    Cell(e)->kind = KindFormulaNumber | KindErrorBit;
    std::string s;
    CellDisplayText(n, s);
    EXPECT_EQ(s, "42.00 ");
    CellDisplayText(t, s);
    EXPECT_EQ(s, "'abc");
    CellDisplayText(l, s);
    EXPECT_EQ(s, "^mid");
    CellDisplayText(e, s);
    EXPECT_EQ(s, "");
    CellDisplayText(b, s);
    EXPECT_EQ(s, "");
}

// EmptyCell removes the content but not the record: the format stays, and so does the list of
// dependents, since other cells may still refer to this position.
TEST_F(CellStoreTest, EmptyCellKeepsAttributesAndDependents) {
    PoolRef l = GetCell(2, 2);
    TCellRec* c = Cell(l);
    c->kind = KindLabel;
    c->text = NewHeapString("'x");
    c->format = 0x12;
    PoolRef node;
    PoolGetMem(node, sizeof(TDependent));
    *PoolAs<TDependent>(node) = TDependent{GetCell(9, 9), 0};
    Cell(l)->dependents = node;
    EmptyCell(l);
    c = Cell(l);
    EXPECT_EQ(c->kind, KindBlank);
    EXPECT_EQ(c->text, 0u);
    EXPECT_EQ(c->format, 0x12);
    EXPECT_EQ(c->dependents, node);
}

// Each of the 2000 cells owns a string as well as its record, so the count returns to its base
// only if both are freed.
TEST_F(CellStoreTest, FreeAllCellsGivesEveryByteBack) {
    const uint32_t base = PoolKeyBytes(SheetDocs[doc].poolKey);
    for (int r = 0; r < 100; ++r)
        for (int col = 0; col < 20; ++col) {
            PoolRef p = GetCell(r, col);
            Cell(p)->kind = KindLabel;
            Cell(p)->text = NewHeapString("'abc");
        }
    FreeAllCells();
    EXPECT_EQ(PoolKeyBytes(SheetDocs[doc].poolKey), base);
    EXPECT_EQ(LastRow, 0);
    EXPECT_EQ(RowHead(50), 0u);
}

TEST_F(CellStoreTest, DocumentsAreSharedByTheirExactName) {
    int again = 0;
    EXPECT_FALSE(OpenSheetDoc(SheetDocs[doc].fileName, again));
    EXPECT_EQ(again, doc);
    // The counter holds the openings beyond the first, so it is 1 after the second. The first
    // release below only lowers it, and the second one frees the cell table and every byte under
    // the key.
    EXPECT_EQ(SheetDocs[doc].windows, 1);
    // A name that differs in case names another file.
    int other = 0;
    EXPECT_TRUE(OpenSheetDoc("test.wks", other));
    EXPECT_NE(other, doc);
    ReleaseSheetDoc(SheetDocs[other].poolKey);
    const uint16_t key = SheetDocs[doc].poolKey;
    ReleaseSheetDoc(key);
    EXPECT_TRUE(SheetDocs[doc].cellTable != nullptr);
    ReleaseSheetDoc(key);
    EXPECT_TRUE(SheetDocs[doc].cellTable == nullptr);
    EXPECT_EQ(PoolKeyBytes(key), 0u);
    // The freed slot is reused.
    int next = 0;
    EXPECT_TRUE(OpenSheetDoc("OTHER.WKS", next));
    EXPECT_EQ(next, doc);
}

TEST_F(CellStoreTest, DocumentTableRefusesThe257th) {
    int d = 0;
    // Starts at 2 because the fixture's document already takes the first place.
    for (int i = 2; i <= MaxSheetDocs; ++i) ASSERT_TRUE(OpenSheetDoc("D" + std::to_string(i), d));
    EXPECT_EQ(SheetDocCount, MaxSheetDocs);
    // A shared document also returns false, so the unchanged count is what shows that nothing was
    // opened here.
    EXPECT_FALSE(OpenSheetDoc("ONE.TOO.MANY", d));
    EXPECT_EQ(d, 0);
    EXPECT_EQ(SheetDocCount, MaxSheetDocs);
}

// Values are written straight into the globals. Switching must store them with the document that
// is left and load those of the one that is entered, so 99 and 2048 return with the first document
// and never show in the second.
TEST_F(CellStoreTest, SwitchingDocumentsKeepsEachDocumentsGlobals) {
    GetCell(10, 3);
    CurGraph.GraphType = 4;
    GraphCount = 0;
    RangeNameCount = 0;
    PrintState.WksMargins[1] = 99;
    ActiveSettings.rowsPerPage = 2048;

    const int other = NewDoc("OTHER.WKS");
    EXPECT_EQ(LastRow, 0);
    EXPECT_EQ(CurGraph.GraphType, 0);
    EXPECT_EQ(PrintState.WksMargins[1], 80);
    GetCell(500, 1);
    CurGraph.GraphType = 7;

    MakeDocCurrent(doc);
    EXPECT_EQ(LastRow, 10);
    EXPECT_EQ(LastCol, 3);
    EXPECT_EQ(CurGraph.GraphType, 4);
    EXPECT_EQ(PrintState.WksMargins[1], 99);
    EXPECT_EQ(int(ActiveSettings.rowsPerPage), 2048);
    EXPECT_NE(FindCell(10, 3), 0u);
    EXPECT_EQ(FindCell(500, 1), 0u);

    MakeDocCurrent(other);
    EXPECT_EQ(LastRow, 500);
    EXPECT_EQ(CurGraph.GraphType, 7);
    EXPECT_EQ(int(ActiveSettings.rowsPerPage), int(DefaultSettings.rowsPerPage));
}

TEST_F(CellStoreTest, ContextSaveRestoresTheCurrentDocument) {
    GetCell(4, 4);
    const int other = NewDoc("OTHER.WKS");
    MakeDocCurrent(doc);
    StoreSheetContext();
    // Points the globals at the other document by hand, without MakeDocCurrent, as a temporary
    // detour would. LoadSheetContext must bring back the table, the used area and the pool key
    // together; if one stayed behind, cells would be sought or allocated in the wrong document.
    CellTable = SheetDocs[other].cellTable.get();
    SetPoolKey(SheetDocs[other].poolKey);
    LastRow = 0;
    LoadSheetContext();
    EXPECT_EQ(CellTable, SheetDocs[doc].cellTable.get());
    EXPECT_EQ(LastRow, 4);
    uint16_t key;
    GetPoolKey(key);
    EXPECT_EQ(key, SheetDocs[doc].poolKey);
}

// The fixture has already set the defaults, so the test only reads them. Each range starts with
// col1 at -1, which is no valid column.
TEST_F(CellStoreTest, NewWorksheetDefaults) {
    EXPECT_EQ(ActiveSettings.defaultFormat, 0x71);
    for (const auto& r : ActiveSettings.ranges) EXPECT_EQ(r.col1, -1);
    EXPECT_EQ(LayoutDefaults[0].rowHeight, 16);
    EXPECT_EQ(LayoutDefaults[0].body[6], 9);
    EXPECT_EQ(LayoutDefaults[0].body[28], 72);
    EXPECT_EQ(PrintState.PrintPage, 1);
    EXPECT_NE(GraphTable[0], 0u);
    EXPECT_NE(RangeNames[0], 0u);
}

} // namespace
} // namespace krv
