// Formulas a full pool left registered nowhere: no list names them, so the
// edits that free or move cells must find them by their own references.
#include <gtest/gtest.h>

#include <string>

#include "data/sheet_state_fixture.h"
#include "data/sort.h"
#include "data/tool_state.h"
#include "engine/formula/formula_code.h"
#include "sheetview/sheet_operations.h"

namespace krv {
namespace {

using UnregisteredFormulas = test::SheetStateFixture;

// Each cut recalculates the whole sheet, while the deleted rows' own
// formulas, unregistered for the delete, still name one another: the
// sanitizer build reports a read of A1 once it is freed before A2 is.
TEST_F(UnregisteredFormulas, DeletedRowsWhoseFormulasNameEachOtherAreReadWhileAllAreThere) {
    Put("A1", "5");
    Put("A2", "+A1+1");
    Put("C5", "+A1*2");
    Put("C6", "+A2*2");
    Put("C7", "+C6+1");
    LoseRegistration(At("C7"));
    InsertDelete(0, R("A1..A2"), InsDelKindRows, false);
    EXPECT_EQ(Text("C3"), "+ERR*2");
    EXPECT_EQ(Text("C4"), "+ERR*2");
    EXPECT_EQ(Text("C5"), "+C4+1");
    EXPECT_TRUE(KindHasError(Cell(At("C5"))->kind));
}

// A sort moves the block's cells to other rows: a formula outside it
// keeps reading the position it named, registered or not.
TEST_F(UnregisteredFormulas, ASortLeavesAFormulaOutsideTheBlockOnItsPosition) {
    Put("A1", "3");
    Put("A2", "1");
    Put("C5", "+A1*10");
    LoseRegistration(At("C5"));
    ActiveSettings.ranges[RngSort] = R("A1..A2");
    ActiveSettings.ranges[RngSortKey1] = R("A1");
    SortAscending[1] = true;
    DataSort();
    EXPECT_EQ(Number("A1"), 1);
    EXPECT_EQ(Text("C5"), "+A1*10");
    EXPECT_EQ(Number("C5"), 10);
}

} // namespace
} // namespace krv
