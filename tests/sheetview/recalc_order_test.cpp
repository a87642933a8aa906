// The order of a recalculation follows what formulas read, and a range that
// lost a corner reads nothing: it is ERR whatever its other corner holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/sheet_state_fixture.h"
#include "engine/formula/formula_code.h"
#include "sheetview/sheet_operations.h"

namespace krv {
namespace {

using RecalcOrder = test::SheetStateFixture;

// B5 names A1 by the corner its range kept. Taken as a reader of A1, it
// would close the circle A1, B5, C1, A1, and the walk, cutting it at A1,
// would list A1 before D7, which reads it.
TEST_F(RecalcOrder, ARangeThatLostACornerClosesNoCircle) {
    struct Case {
        const char* lists;
        std::vector<std::string> lost;
    };
    const Case cases[] = {{"complete", {}}, {"missing D7", {"D7"}}, {"missing B5", {"B5"}},
                          {"missing both", {"D7", "B5"}}};
    for (const Case& c : cases) {
        FreeAllCells();
        Put("E1", "1");
        Put("C1", "@ISERR(B5)");
        Put("A1", "+C1+E1");
        Put("D7", "@SUM(A1..A2)");
        Put("B5", "@SUM(A9..A1)");
        InsertDelete(0, R("A9"), InsDelKindRows, false);
        ASSERT_EQ(Text("B5"), "@SUM(ERR..A1)") << c.lists;
        for (const std::string& f : c.lost) LoseRegistration(At(f));
        Put("E1", "10");
        EXPECT_EQ(Number("A1"), 11) << c.lists;
        EXPECT_EQ(Number("D7"), 11) << c.lists;
        // Undo gives back every cell without its value: one whole
        // recalculation puts each after what it reads.
        InsertDelete(0, R("A20"), InsDelKindRows, true);
        RestoreUndo(true);
        EXPECT_EQ(Number("A1"), 11) << c.lists;
        EXPECT_EQ(Number("D7"), 11) << c.lists;
        EXPECT_TRUE(KindHasError(Cell(At("B5"))->kind)) << c.lists;
    }
}

} // namespace
} // namespace krv
