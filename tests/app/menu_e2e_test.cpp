// The real program on a virtual X display, driven by its keys: three
// numbers in two columns, bold over them (Ctrl+B), a row inserted through
// Sheet > Insert > Row, the block copied through the menu bar's Copy,
// column A's width set through Sheet > Colwidth, then Save As; the file
// written holds the cells, the copy, the bold cells and the width.
#include "tests/app/x_session.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using namespace krv::test;

constexpr unsigned long XK_Up = 0xff52, XK_BackSpace = 0xff08, XK_Home = 0xff50;

class MenuE2E : public XSession {
protected:
    // Records of the main section: (opcode, body) up to EOF.
    static std::vector<std::pair<int, QByteArray>> Records(const QByteArray& bytes) {
        std::vector<std::pair<int, QByteArray>> out;
        for (qsizetype i = 0; i + 4 <= bytes.size();) {
            const int op = uint8_t(bytes[i]) | (uint8_t(bytes[i + 1]) << 8);
            const int len = uint8_t(bytes[i + 2]) | (uint8_t(bytes[i + 3]) << 8);
            out.emplace_back(op, bytes.mid(i + 4, len));
            if (op == 0x01)
                break;
            i += 4 + len;
        }
        return out;
    }
    static int U16(const QByteArray& b, int at) { return uint8_t(b[at]) | (uint8_t(b[at + 1]) << 8); }
    // The value of the number or integer record of a cell; NaN when none.
    static double CellValue(const std::vector<std::pair<int, QByteArray>>& recs, int col, int row) {
        for (const auto& [op, body] : recs) {
            if (op == 0x0E && body.size() >= 13 && U16(body, 1) == col && U16(body, 3) == row) {
                double v;
                std::memcpy(&v, body.constData() + 5, 8);
                return v;
            }
            if (op == 0x0D && body.size() >= 7 && U16(body, 1) == col && U16(body, 3) == row)
                return int16_t(U16(body, 5));
        }
        return std::nan("");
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
    Menu("sir");
    Press(XK_Return);
    // Copy (on the menu bar): from A2..B4 to D2.
    Menu("c");
    for (int i = 0; i < 12; ++i)
        Press(XK_BackSpace);
    Type("a2..b4");
    Press(XK_Return);
    for (int i = 0; i < 12; ++i)
        Press(XK_BackSpace);
    Type("d2");
    Press(XK_Return);
    Press(XK_Home);
    // Sheet > Colwidth: 15 characters for column A.
    Menu("sc");
    ASSERT_TRUE(WaitForFocus("Set  Width or Height")) << FocusedWindowName();
    for (int i = 0; i < 4; ++i)
        Press(XK_BackSpace);
    Type("15");
    PressWith(XK_Alt_L, 'o'); // "&Ok"
    ASSERT_TRUE(WaitForFrame()) << FocusedWindowName();
    // File > Save As.
    Menu("fa");
    ASSERT_TRUE(WaitForFocus(SaveAsTitle)) << FocusedWindowName();
    Type(home.toStdString() + "/menus");
    Press(XK_Return);
    const QString file = home + QStringLiteral("/MENUS.WKS");
    // Written under a temporary name and renamed: once there, it is whole.
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(file); })) << "nothing saved";
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const auto recs = Records(bytes);
    // The numbers a row lower, and their copy in D and E.
    const double want[3][2] = {{1, 4}, {2, 5}, {3, 6}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c) {
            EXPECT_EQ(CellValue(recs, c, r + 1), want[r][c]) << "col " << c << " row " << r + 1;
            EXPECT_EQ(CellValue(recs, c + 3, r + 1), want[r][c]) << "copy col " << c + 3 << " row " << r + 1;
        }
    EXPECT_TRUE(std::isnan(CellValue(recs, 0, 0))) << "row 1 was inserted";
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

} // namespace
