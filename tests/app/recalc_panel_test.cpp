// The recalculation panel of the status bar: a click switches the sheet
// between automatic and manual recalculation, and the panel says so at once.
#include "tests/app/entry_fixture.h"

namespace krv {
namespace {

class RecalcPanel : public EntryFixture {};

TEST_F(RecalcPanel, AClickSwitchesTheModeAndThePanelShowsIt) {
    ASSERT_EQ(form->Panel7->Caption(), QStringLiteral("Auto"));
    Type("2\r");
    Key(Qt::Key_Right);
    Type("+A1*2\r");
    QTest::mouseClick(form->Panel7, Qt::LeftButton);
    EXPECT_EQ(form->Panel7->Caption(), QStringLiteral("Manual"));
    Key(Qt::Key_Left);
    Type("5\r");
    EXPECT_EQ(Value(0, 1), 4) << "recalculated while manual";
    QTest::mouseClick(form->Panel7, Qt::LeftButton);
    EXPECT_EQ(form->Panel7->Caption(), QStringLiteral("Auto"));
    Type("6\r");
    EXPECT_EQ(Value(0, 1), 12);
}

} // namespace
} // namespace krv
