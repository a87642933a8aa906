// A paste into a text field of the real program while no program owns the
// X clipboard (the one that copied has gone): nothing goes in, and the
// program goes on.
#include "tests/app/sheet_session.h"

namespace {

using namespace krv::test;

class MemoPasteE2E : public SheetSession {};

TEST_F(MemoPasteE2E, APasteFromAClipboardNoProgramOwnsLeavesTheCommentsAsTyped) {
    StartProgram(QStringLiteral("krvpaste"));
    if (HasFatalFailure() || IsSkipped()) return;
    ASSERT_TRUE(ClipboardAs("TARGETS").isEmpty()) << "something owns the clipboard";
    Menu("fd");
    ASSERT_TRUE(WaitForFocus("Document Info")) << FocusedWindowName();
    PressWith(XK_Alt_L, 'm');
    Type("note");
    PressWithCtrl('v');
    Type("s");
    PressWith(XK_Alt_L, 'o');
    ASSERT_TRUE(WaitForMainWindow()) << "the program ended";
    EXPECT_TRUE(SaveAs("kept").contains("notes"));
}

} // namespace
