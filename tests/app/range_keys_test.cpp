// The worksheet's Ctrl keys and Delete in the running program: copy and
// paste through the clipboard, cut, erase, bold at the cursor, Undo.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>

#include "engine/sheet/cell_entry.h"
#include "engine/store/cell_store.h"
#include "engine/formula/formula_printer.h"
#include "platform/beep.h"
#include "sheetview/grid.h"
#include "sheetview/worksheet_window.h"
#include "tests/app/app_fixture.h"

namespace krv {
namespace {

// SetUp leaves the program running with a sheet open. Select takes column before row, while Text
// takes row before column, as FindCell does.
class RangeKeys : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        WriteFile("KRV.INI", "[Flags]\nPREOPEN=TRUE\nTIPS=FALSE\n");
        Start();
        // A fatal failure in SetUp keeps gtest from running the test body, so the tests use
        // ActiveSheet() without asking again.
        ASSERT_NE(ActiveSheet(), nullptr);
    }
    static QWidget* Focus() { return QApplication::focusWidget(); }
    // Ctrl goes down, the letter is typed, Ctrl comes up: as a keyboard sends it.
    static void Ctrl(Qt::Key key) {
        // Focus() is asked anew for each event, so a key goes to the widget that has the focus by
        // then.
        QTest::keyPress(Focus(), Qt::Key_Control, Qt::ControlModifier);
        QTest::keyClick(Focus(), key, Qt::ControlModifier);
        QTest::keyRelease(Focus(), Qt::Key_Control);
        QCoreApplication::processEvents();
    }
    static void Select(int col1, int row1, int col2, int row2) {
        SetGridSelection(TRangeRec{int16_t(col1), int16_t(row1), int16_t(col2), int16_t(row2)});
    }
    static std::string Text(int row, int col) {
        // No cell gives "-", a cell with nothing in it gives "", so an undone paste can be told
        // from an erased cell.
        const PoolRef p = FindCell(row, col);
        if (!p) return "-";
        std::string s;
        CellContentsText(p, s);
        return s;
    }
};

TEST_F(RangeKeys, CtrlCAndCtrlVCopyASelectionThroughTheClipboard) {
    PutCellText("'one", 0, 0);
    PutCellText("2", 0, 1);
    PutCellText("+B1*3", 1, 0);
    Select(0, 0, 1, 1);
    Ctrl(Qt::Key_C);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasFormat(QStringLiteral("KRV32D")));
    // Tabs part the columns and each row ends in CR LF. The formula in A2 goes out as its value,
    // 2*3 = 6, and B2, which was given no entry, as an empty field.
    EXPECT_EQ(data->text(), QStringLiteral("one\t2\r\n6\t\r\n"));
    Select(3, 4, 3, 4);
    Ctrl(Qt::Key_V);
    EXPECT_EQ(Text(4, 3), "'one");
    EXPECT_EQ(Text(4, 4), "2");
    // Pasted three columns right and four rows down, the formula still reads +B1*3, not +E5*3.
    EXPECT_EQ(Text(5, 3), "+B1*3"); // the input text, as typed
    EXPECT_TRUE(ActiveSheet()->Modified());
    // Ctrl+Z takes the paste back.
    Ctrl(Qt::Key_Z);
    EXPECT_EQ(Text(4, 3), "-");
}

TEST_F(RangeKeys, CutDeleteAndCtrlDEraseTheSelection) {
    for (int r = 0; r < 3; ++r) PutCellText(std::to_string(r + 1), r, 0);
    Select(0, 0, 0, 0);
    Ctrl(Qt::Key_X);
    EXPECT_EQ(Text(0, 0), "");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("1\r\n"));
    Select(0, 1, 0, 1);
    // Zeroed after the cut, so that the one beep counted below comes from Delete.
    ResetBeeps();
    QTest::keyClick(Focus(), Qt::Key_Delete);
    EXPECT_EQ(Text(1, 0), "");
    EXPECT_EQ(BeepCount(), 1);
    Select(0, 2, 0, 2);
    Ctrl(Qt::Key_D);
    EXPECT_EQ(Text(2, 0), "");
}

TEST_F(RangeKeys, CtrlBFlipsTheCursorCellsBoldOverTheSelection) {
    PutCellText("'x", 0, 0);
    // B1 was given no entry, so the check of its style needs a cell that Ctrl+B itself made.
    Select(0, 0, 1, 0);
    Ctrl(Qt::Key_B);
    EXPECT_EQ(Cell(FindCell(0, 0))->style & 1, 1);
    EXPECT_EQ(Cell(FindCell(0, 1))->style & 1, 1);
    Ctrl(Qt::Key_B);
    EXPECT_EQ(Cell(FindCell(0, 0))->style & 1, 0);
}

TEST_F(RangeKeys, CtrlLetterKeysDoNothingWithWinCtrlOff) {
    WinCtrl = 0;
    PutCellText("1", 0, 0);
    Select(0, 0, 0, 0);
    Ctrl(Qt::Key_D);
    WinCtrl = 1;
    EXPECT_EQ(Text(0, 0), "1");
}

} // namespace
} // namespace krv
