// Special functions typed into the real program on a virtual X display: a
// formula far out in an argument's range comes back at once with its value,
// and the program goes on taking keys. The saved worksheet tells the values.
#include "tests/app/sheet_session.h"

namespace {

using namespace krv::test;

using SpecialFunctionsE2E = SheetSession;

// K1 and K0 of arguments this large are below the smallest double: 0, not a
// window frozen in VALUE mode.
TEST_F(SpecialFunctionsE2E, BesselKOfAHugeArgumentIsZeroAtOnce) {
    StartProgram(QStringLiteral("krvbesselk"));
    if (HasFatalFailure() || IsSkipped()) return;
    Type("@besselk(1e40,1)");
    Press(XK_Return);
    Press(XK_F5);
    Type("a2");
    Press(XK_Return);
    Type("@besselk(1e300,0)");
    Press(XK_Return);
    ASSERT_TRUE(Settle()) << "the program does not answer after the entries";
    const auto cells = Numbers(SaveAs("besselk"));
    ASSERT_EQ(cells.count({0, 0}), 1u) << "A1 holds no number";
    EXPECT_EQ(cells.at({0, 0}), 0);
    ASSERT_EQ(cells.count({0, 1}), 1u) << "A2 holds no number";
    EXPECT_EQ(cells.at({0, 1}), 0);
}

} // namespace
