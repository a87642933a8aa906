// The real program on a virtual X display, driven by its keys: three
// numbers in two columns, bold over them (Ctrl+B), a row inserted through
// Sheet > Insert > Row, the block copied through the menu bar's Copy,
// column A's width set through Sheet > Colwidth, then Save As; the file
// written holds the cells, the copy, the bold cells and the width.
#include "tests/app/sheet_session.h"

#include <cmath>
#include <vector>

namespace {

using namespace krv::test;


class MenuE2E : public SheetSession {
protected:
    // The value of a number or integer cell; NaN when there is none.
    static double CellValue(const std::map<std::pair<int, int>, double>& cells, int col, int row) {
        const auto it = cells.find({col, row});
        return it == cells.end() ? std::nan("") : it->second;
    }
};

TEST_F(MenuE2E, FormatInsertCopyWidthAndSaveByKeys) {
    StartProgram(QStringLiteral("krvmenu"));
    if (IsSkipped() || HasFatalFailure())
        return;
    // A1..A3 = 1, 2, 3 and B1..B3 = 4, 5, 6; each entry stored by the arrow.
    for (const char* v : {"1", "2", "3"}) {
        Type(v);
        Press(XK_Down);
    }
    for (int i = 0; i < 3; ++i)
        Press(XK_Up);
    Press(XK_Right);
    for (const char* v : {"4", "5", "6"}) {
        Type(v);
        Press(XK_Down);
    }
    for (int i = 0; i < 3; ++i)
        Press(XK_Up);
    Press(0xff51); // Left, back to A1
    // Bold over A1..B3: Shift+arrows select, Ctrl+B.
    PressWith(XK_Shift_L, XK_Right);
    PressWith(XK_Shift_L, XK_Down);
    PressWith(XK_Shift_L, XK_Down);
    PressWithCtrl('b');
    Press(XK_Home); // one cell again, A1
    // Sheet > Insert > Row at A1: the numbers move down a row.
    // The prompts are the main window's: their keys follow at once.
    Menu("sir");
    Press(XK_Return);
    // Copy (on the menu bar): from A2..B4 to D2.
    Menu("c");
    Answer("a2..b4");
    Answer("d2");
    Press(XK_Home);
    // Sheet > Colwidth: 15 characters for column A.
    Menu("sc");
    ASSERT_TRUE(WaitForFocus("Set  Width or Height")) << FocusedWindowName();
    for (int i = 0; i < 4; ++i)
        Press(XK_BackSpace);
    Type("15");
    PressWith(XK_Alt_L, 'o'); // "&Ok"
    ASSERT_TRUE(WaitForMainWindow()) << FocusedWindowName();
    // File > Save As.
    const QByteArray bytes = SaveAs("menus");
    ASSERT_FALSE(bytes.isEmpty()) << "nothing saved";
    const auto recs = Records(bytes);
    const auto cells = Numbers(bytes);
    // The numbers a row lower, and their copy in D and E.
    const double want[3][2] = {{1, 4}, {2, 5}, {3, 6}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c) {
            EXPECT_EQ(CellValue(cells, c, r + 1), want[r][c]) << "col " << c << " row " << r + 1;
            EXPECT_EQ(CellValue(cells, c + 3, r + 1), want[r][c]) << "copy col " << c + 3 << " row " << r + 1;
        }
    EXPECT_TRUE(std::isnan(CellValue(cells, 0, 0))) << "row 1 was inserted";
    // Column A is 15 characters wide.
    bool width = false;
    for (const auto& [op, body] : recs)
        width = width || (op == 0x08 && body.size() >= 3 && U16(body, 0) == 0 && uint8_t(body[2]) == 15);
    EXPECT_TRUE(width) << "no width record for column A";
    // A2 bold: its attribute record in the file's tail (id 8, 12 bytes: row,
    // column, typeface, size, style, border, colour).
    bool bold = false;
    const QByteArray head("\x08\x00\x0C\x00\x01\x00\x00\x00", 8);
    for (qsizetype i = bytes.indexOf(head); i >= 0 && !bold; i = bytes.indexOf(head, i + 1))
        bold = i + 11 <= bytes.size() && (uint8_t(bytes[i + 10]) & 1);
    EXPECT_TRUE(bold) << "A2 is not bold";
}

// With no sheet open "/" still opens the menu bar: "/" "F" "N" is File > New.
TEST_F(MenuE2E, SlashOpensTheMenuBarWithNoSheetOpen) {
    StartProgram(QStringLiteral("krvslash"));
    if (IsSkipped() || HasFatalFailure())
        return;
    auto cursorShown = [&] { return CountColour(Grab(0, 0, ScreenWidth, ScreenHeight), CellCursorColour) > 0; };
    Menu("fc"); // File > Close: the sheet is unchanged
    ASSERT_TRUE(WaitUntil([&] { return !cursorShown(); })) << "the sheet did not close";
    ASSERT_TRUE(Settle());
    Type("/fn");
    EXPECT_TRUE(WaitUntil(cursorShown)) << "no new sheet";
}

} // namespace
