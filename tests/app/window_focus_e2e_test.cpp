// The real program on a virtual X display with no window manager: a click
// on a window that a dialog keeps from the user leaves the keys with the
// dialog, and once the dialog closes they go to the sheet.
#include "tests/app/sheet_session.h"

namespace {

using namespace krv::test;

class WindowFocusE2E : public SheetSession {
public:
    // A click on the main window's format bar, below the dialogs.
    void ClickFormatBar() {
        const QString geometry = QString::fromLatin1(
            Xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QString::number(frame)}));
        int h = 0;
        for (const QString& line : geometry.split(QLatin1Char('\n')))
            if (line.startsWith(QStringLiteral("HEIGHT=")))
                h = line.mid(7).toInt();
        ASSERT_GT(h, 0);
        ClickInWindow(QString::number(frame), 40, h - 12); // its Italic button
    }
    // A click on the sheet's cells beside the dialogs.
    void ClickSheet() { ClickMainWindowAt(1, 5, 1, 4); }
};

struct ClickCase {
    const char* name;
    void (*click)(WindowFocusE2E& t);
};

void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.name; }

class ClickBehindE2E : public WindowFocusE2E, public ::testing::WithParamInterface<ClickCase> {};

// Data > Fill disables the main window; after a click there the dialog
// still takes what is typed: the output cells, the start value and Alt+O
// fill A1..A3 from 5.
TEST_P(ClickBehindE2E, AClickOnTheMainWindowLeavesTheDataDialogTheKeys) {
    StartProgram(QStringLiteral("krvclickfill"));
    if (IsSkipped() || HasFatalFailure())
        return;
    Menu("df");
    ASSERT_TRUE(WaitForFocus("Data: FILL")) << FocusedWindowName();
    GetParam().click(*this);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(FocusedWindowName(), "Data: FILL");
    PressWith(XK_Alt_L, 'u');
    Type("a1..a3");
    GetParam().click(*this);
    if (HasFatalFailure())
        return;
    PressWith(XK_Alt_L, 's');
    Press(XK_End);
    Press(XK_BackSpace);
    Type("5");
    PressWith(XK_Alt_L, 'o');
    ASSERT_TRUE(WaitForMainWindow()) << FocusedWindowName();
    const auto cells = Numbers(SaveAs("clickfill"));
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(cells.count({0, row}) ? cells.at({0, row}) : -1, 5 + row) << "row " << row;
}

INSTANTIATE_TEST_SUITE_P(Places, ClickBehindE2E,
                         ::testing::Values(ClickCase{"FormatBar", [](WindowFocusE2E& t) { t.ClickFormatBar(); }},
                                           ClickCase{"Sheet", [](WindowFocusE2E& t) { t.ClickSheet(); }}),
                         [](const ::testing::TestParamInfo<ClickCase>& info) { return std::string(info.param.name); });

} // namespace
