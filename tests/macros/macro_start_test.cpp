// Macros that start themselves: a range named AUTOEXEC runs when its
// worksheet is opened.
#include "app/file_commands.h"
#include "tests/macros/macro_fixture.h"
#include "tests/app/run_row.h"

namespace krv {
namespace {

// Saves a sheet holding a macro, closes it and opens it again, to show that opening starts the
// macro only when a range is named AUTOEXEC.
class MacroStartTest : public MacroFixture {};

TEST_F(MacroStartTest, AutoexecRunsWhenTheFileIsOpened) {
    // C1 is blank in the saved file, so a 1 afterwards means that the macro ran exactly once.
    Put("A1", "{LET C1,C1+1}");
    // Two cells down from A1 is A3, below the macro's own lines.
    Put("A2", "{DOWN 2}done~");
    Name("AUTOEXEC", "A1");
    const std::string file = dir + "AUTO.WKS";
    ASSERT_TRUE(SaveActiveSheet(*form, file, false));
    RunRow(*form, "Close1");
    QCoreApplication::processEvents();
    ASSERT_EQ(ActiveSheet(), nullptr);
    ResetBeeps();
    ASSERT_TRUE(OpenWorksheet(*form, file));
    Settle();
    EXPECT_EQ(Num("C1"), 1);
    EXPECT_EQ(Contents("A3"), "'done");
    EXPECT_GE(BeepCount(BeepDefault), 1);
    EXPECT_TRUE(errors.empty());
}

TEST_F(MacroStartTest, AFileWithoutAutoexecRunsNothing) {
    Put("A1", "{LET C1,C1+1}");
    const std::string file = dir + "PLAIN.WKS";
    ASSERT_TRUE(SaveActiveSheet(*form, file, false));
    RunRow(*form, "Close1");
    QCoreApplication::processEvents();
    ASSERT_TRUE(OpenWorksheet(*form, file));
    Settle();
    EXPECT_TRUE(Empty("C1"));
}

} // namespace
} // namespace krv
