// The real program on a virtual X display: start korvel, type a formula
// into a cell, save the worksheet through the menu and the save dialog, exit,
// and check the bytes of the file written.
#include <QStandardPaths>

#include "tests/app/sheet_session.h"

namespace {

using namespace krv::test;

class Smoke : public SheetSession {
protected:
    void Launch() { StartProgram(QStringLiteral("krvsmoke")); }

    // "/", F, A: Save As under name in the program directory; then "/", F, X:
    // Exit, which asks nothing for a saved sheet. The file written, or empty.
    QByteArray SaveAsAndExit(const char* name) {
        Type("/fa");
        const QByteArray bytes = AnswerSaveAs(name);
        EXPECT_TRUE(WaitForMainWindow()) << FocusedWindowName();
        Type("/fx");
        EXPECT_TRUE(korvel.waitForFinished(15000));
        EXPECT_EQ(korvel.exitCode(), 0);
        return bytes;
    }

    // The body of the formula record of A1 in a worksheet file; empty when none.
    static QByteArray FormulaOfA1(const QByteArray& bytes) {
        for (const auto& [op, body] : Records(bytes))
            if ((op & 0xFF) == 0x10 && body.size() >= 13 && CellOf(body) == std::pair(0, 0))
                return body;
        return {};
    }
};

TEST_F(Smoke, TypeAFormulaSaveItAndReadTheFile) {
    Launch();
    if (IsSkipped() || HasFatalFailure())
        return;
    // +2*3 into A1, the operators from the keypad.
    Press(XK_KP_Add);
    Type("2");
    Press(XK_KP_Multiply);
    Type("3");
    Press(XK_Return);

    const QByteArray bytes = SaveAsAndExit("result");
    ASSERT_FALSE(bytes.isEmpty()) << "nothing saved";
    // BOF, version 0x0404.
    EXPECT_TRUE(bytes.startsWith(QByteArray("\x00\x00\x02\x00\x04\x04", 6)));
    // The formula record of A1 (opcode 0x10) with its value 6.
    const double six = 6.0;
    const QByteArray formula = FormulaOfA1(bytes);
    EXPECT_EQ(formula.mid(5, 8), QByteArray(reinterpret_cast<const char*>(&six), 8))
        << "no formula record for A1 with the value 6";
    // The settings were written at exit, with the file among the recent ones.
    QFile ini(home + QStringLiteral("/KRV.INI"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ini.readAll().toUpper().contains((home + QStringLiteral("/RESULT.WKS")).toUpper().toLatin1()));
}

TEST_F(Smoke, ClickingACellWhileTypingAFormulaPointsAtIt) {
    Launch();
    if (IsSkipped() || HasFatalFailure())
        return;
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "no xdotool";
    // +2* into A1, then a click on a cell in the middle of the window and Enter.
    Press(XK_KP_Add);
    Type("2");
    Press(XK_KP_Multiply);
    ClickMainWindowMiddle();
    if (HasFatalFailure())
        return;
    Press(XK_Return);

    const QByteArray formula = FormulaOfA1(SaveAsAndExit("pointed"));
    ASSERT_FALSE(formula.isEmpty()) << "the entry was lost";
    // The code (after the value and the size word) holds a cell reference (token 1).
    const QByteArray code = formula.mid(15);
    EXPECT_TRUE(code.contains('\x01')) << code.toHex().toStdString();
}

} // namespace
