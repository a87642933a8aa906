// The pages of the graph settings dialog opened from the Graph menu of the
// real program on a virtual X display with no window manager: each takes
// the keyboard at once, and closing it gives the keyboard back to the main
// window.
#include "tests/app/x_session.h"

namespace {

using namespace krv::test;

class GraphDialogFocusE2E : public XSession {};

TEST_F(GraphDialogFocusE2E, EveryGraphMenuPageTakesTheKeyboard) {
    StartProgram(QStringLiteral("krvgraphdlg"));
    if (HasFatalFailure() || IsSkipped()) return;
    // Esc on the Fonts page moves to its list of elements: Cancel closes that one.
    const struct {
        const char* letters;
        const char* title;
        bool cancelByAltC;
    } pages[] = {{"gt", "Select Type", false}, {"gr", "Specify Ranges", false}, {"gl", "Legends", false},
                 {"gs", "Scale", false},       {"go", "Options", false},        {"gn", "Names", false},
                 {"gh", "Headings", false},    {"gf", "Fonts", true}};
    for (const auto& page : pages) {
        ASSERT_TRUE(WaitForFocus("KORVEL")) << FocusedWindowName();
        Menu(page.letters);
        EXPECT_TRUE(WaitForFocus(page.title, 5000)) << page.title << ": the keys went to " << FocusedWindowName();
        if (page.cancelByAltC)
            PressWith(XK_Alt_L, 'c');
        else
            Press(XK_Escape);
    }
    EXPECT_TRUE(WaitForFocus("KORVEL")) << FocusedWindowName();
}

} // namespace
