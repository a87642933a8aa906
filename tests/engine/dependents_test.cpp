#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/formula/dependents.h"
#include "engine/files/doc_globals.h"
#include "engine/functions/engine_start.h"
#include "engine/formula/recalc.h"
#include "engine/host/engine_host.h"
#include "engine/sheet/cell_entry.h"
#include "engine/values/addresses.h"
#include "engine/store/cell_store.h"

namespace krv {
namespace {

class DependentsTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitPool();
        InitEngine();
        FreshDoc();
    }
    void FreshDoc() {
        FreeAllSheetDocs();
        OpenSheetDoc("T", doc);
        MakeDocCurrent(doc);
        InitWorksheetDefaults();
        ActiveSettings.manualRecalc = 1;
    }
    void TearDown() override {
        FreeAllSheetDocs();
        ClosePool();
    }
    static PoolRef At(const std::string& address) {
        TRangeRec r;
        ParseRange(address, r);
        return FindCell(r.row1, r.col1);
    }
    int doc = 0;
};

// How the walk finds the readers follows the document's ranges, and every
// cell's readers come latest registered first, a formula once, whether it
// reads the cell by its list or by a range.
TEST_F(DependentsTest, TheDumpNamesTheWayAndTheReadersOfEveryCell) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> entries;
        bool incomplete;
        const char* way;
        std::vector<const char*> lines; // lines the dump holds
    };
    const Case cases[] = {
        {"references only", {{"A1", "5"}, {"B1", "+A1"}, {"C1", "+A1+B1"}}, false, "list", {"A1: C1 B1", "B1: C1"}},
        {"short ranges and references",
         {{"A1", "1"}, {"B1", "@SUM(A1..A2)"}, {"C1", "+A1"}, {"D1", "@SUM(A1..A3)+@SUM(A2..A3)"}},
         false,
         "short runs",
         {"A1: D1 C1 B1", "A2: D1 B1", "A3: D1"}},
        {"a long range", {{"B1", "@SUM(A1..A20)"}, {"C1", "+A5"}}, false, "ranges", {"A5: C1 B1", "A20: B1"}},
        {"a long and a short range",
         {{"C1", "@SUM(A1..A20)"}, {"C2", "@SUM(B1..B2)"}, {"C3", "+B2+A1"}},
         false,
         "ranges beside short ones",
         {"A1: C3 C1", "B2: C3 C2"}},
        {"lists that miss formulas", {{"A1", "5"}, {"B1", "+A1"}}, true, "references", {"A1: B1"}},
    };
    for (const Case& c : cases) {
        for (const auto& [address, text] : c.entries) {
            TRangeRec r;
            ParseRange(address, r);
            PutCellText(text, r.row1, r.col1);
        }
        if (c.incomplete) CurSheetDoc()->recalcWhole = true;
        const std::string dump = Dependencies().Dump();
        EXPECT_EQ(dump.substr(0, dump.find('\n')), c.way) << c.name;
        for (const char* line : c.lines)
            EXPECT_NE(dump.find('\n' + std::string(line) + '\n'), std::string::npos) << c.name << ": " << line << "\n" << dump;
        // The dump leaves the index as it found it: every range is searched again.
        EXPECT_EQ(Dependencies().Dump(), dump) << c.name;
        FreshDoc();
    }
}

// Told of every list, each once however often it was added; one that asks
// for a recalculation while a list runs gets nothing: the list runs on as
// it was walked, and no second list starts inside it.
TEST_F(DependentsTest, ARecalculationAskedForWhileAListRunsDoesNothing) {
    struct Listener final : TListListener {
        int starts = 0, ends = 0, listed = 0;
        PoolRef cell = 0;
        void ListStarts() override {
            if (++starts > 1) return;
            listed = RecalcListCount();
            RecalcFromCell(cell);
            RecalcWorksheet();
            RecalcAll();
            listed -= RecalcListCount();
        }
        void ListEnds() override { ++ends; }
    } listener;
    PutCellText("2", 0, 0);
    PutCellText("+A1*3", 0, 1);
    PutCellText("+B1+A1", 0, 2);
    listener.cell = At("A1");
    Dependencies().AddListListener(listener);
    Dependencies().AddListListener(listener);
    PutCellNumber(0, 0, 5);
    Dependencies().RemoveListListener(listener);
    EXPECT_EQ(listener.starts, 1);
    EXPECT_EQ(listener.ends, 1);
    EXPECT_EQ(listener.listed, 0);
    EXPECT_EQ(RecalcListCount(), 2);
    EXPECT_EQ(CellNumber(At("B1")), 15);
    EXPECT_EQ(CellNumber(At("C1")), 20);
    // Taken off, it hears of no further list.
    PutCellNumber(0, 0, 6);
    EXPECT_EQ(listener.starts, 1);
    EXPECT_EQ(CellNumber(At("C1")), 24);
}

} // namespace
} // namespace krv
