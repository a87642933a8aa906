// The real program on a virtual X display: a press on a range field's push
// button hides the dialog and opens the range prompt; the range typed there
// fills the field, the dialog comes back with the keys, and its Ok works on
// the pointed range.
#include "tests/app/sheet_session.h"

namespace {

using namespace krv::test;

class DialogPointingE2E : public SheetSession {
protected:
    // Opens the dialog from the menu letters; it takes the keys.
    void Open(const char* letters, const std::string& title) {
        Menu(letters);
        ASSERT_TRUE(WaitForFocus(title)) << FocusedWindowName();
    }

    // Presses the push button at (x, y) of the dialog's range field: the
    // dialog hides for the prompt, which is answered with range; the dialog
    // is back with the keys, and its Ok gives them to the sheet.
    void PointAndOk(const std::string& title, int x, int y, const std::string& range) {
        const QString pattern = QStringLiteral("^%1$").arg(QString::fromStdString(title));
        const QString id = WindowId(pattern);
        ASSERT_FALSE(id.isEmpty()) << title;
        ClickInWindow(id, x, y);
        ASSERT_TRUE(WaitUntil([&] { return WindowId(pattern).isEmpty(); })) << title << " did not hide";
        Answer(range);
        ASSERT_TRUE(WaitForFocus(title)) << title << " / " << FocusedWindowName();
        PressWith(XK_Alt_L, 'o');
        ASSERT_TRUE(WaitForFocus("KORVEL")) << title << " / " << FocusedWindowName();
    }

    // The column widths a saved sheet stores, by column.
    static std::map<int, int> Widths(const QByteArray& bytes) {
        std::map<int, int> widths;
        for (const auto& [op, body] : Records(bytes))
            if (op == 0x08 && body.size() >= 3) widths[U16(body, 0)] = uint8_t(body[2]);
        return widths;
    }
};

// Data > Fill with its output cells pointed at A1..A3 fills them 0, 1, 2.
TEST_F(DialogPointingE2E, TheDataDialogFillsThePointedCells) {
    StartProgram(QStringLiteral("krvpointfill"));
    if (IsSkipped() || HasFatalFailure())
        return;
    Open("df", "Data: FILL");
    PointAndOk("Data: FILL", 217, 19, "a1..a3");
    if (HasFatalFailure())
        return;
    const auto cells = Numbers(SaveAs("pointfill"));
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(cells.count({0, row}) ? cells.at({0, row}) : -1, row) << "row " << row;
    EXPECT_EQ(cells.count({0, 3}), 0u);
}

// Sheet > Set Width with its range pointed at C1..D1 widens C and D only (a
// number in E1 makes the saved sheet store the widths up to E).
TEST_F(DialogPointingE2E, TheWidthDialogWidensThePointedColumns) {
    StartProgram(QStringLiteral("krvpointwidth"));
    if (IsSkipped() || HasFatalFailure())
        return;
    for (int i = 0; i < 4; ++i)
        Press(XK_Right);
    Type("1");
    Press(XK_Down);
    Open("sc", "Set  Width or Height");
    Press(XK_BackSpace); // the Width field holds the default
    Type("15");
    PointAndOk("Set  Width or Height", 318, 147, "c1..d1");
    if (HasFatalFailure())
        return;
    const auto widths = Widths(SaveAs("pointwidth"));
    EXPECT_EQ(widths.count(1), 0u);
    EXPECT_EQ(widths.count(2) ? widths.at(2) : -1, 15);
    EXPECT_EQ(widths.count(3) ? widths.at(3) : -1, 15);
}

// Keys typed once File > Save As has closed go to the sheet.
TEST_F(DialogPointingE2E, KeysAfterSaveAsReachTheSheet) {
    StartProgram(QStringLiteral("krvaftersave"));
    if (IsSkipped() || HasFatalFailure())
        return;
    SaveAs("first");
    Type("7");
    Press(XK_Return);
    const auto cells = Numbers(SaveAs("second"));
    EXPECT_EQ(cells.count({0, 0}) ? cells.at({0, 0}) : -1, 7);
}

} // namespace
