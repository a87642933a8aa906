// The real program on a virtual X display: start korvel, type a formula
// into a cell, save the worksheet through the menu and the save dialog, exit,
// and check the bytes of the file written.
#include "tests/app/x_session.h"

namespace {

using Smoke = krv::test::XSession;
using namespace krv::test;

TEST_F(Smoke, TypeAFormulaSaveItAndReadTheFile) {
#ifndef KRV_KORVEL_EXE
    GTEST_SKIP() << "the program's path is not known to this build";
#else
    StartProgram(QStringLiteral("krvsmoke"));
    if (HasFatalFailure() || IsSkipped())
        return;
    QElapsedTimer t;
    t.start();

    // +2*3 into A1, the operators from the keypad.
    Press(XK_KP_Add);
    Type("2");
    Press(XK_KP_Multiply);
    Type("3");
    Press(XK_Return);
    QThread::msleep(300);

    // "/" opens the menu bar, A is Save As, the dialog takes the name.
    Type("/");
    QThread::msleep(300);
    Type("a");
    QThread::msleep(1500);
    Type(home.toStdString() + "/result");
    Press(XK_Return);

    const QString file = home + QStringLiteral("/RESULT.WKS");
    t.restart();
    while (!QFile::exists(file) && t.elapsed() < 10000)
        QThread::msleep(100);
    ASSERT_TRUE(QFile::exists(file)) << "nothing saved";
    QThread::msleep(300);

    // "/" then X: Exit; the sheet is saved, so nothing is asked.
    Type("/");
    QThread::msleep(300);
    Type("x");
    ASSERT_TRUE(korvel.waitForFinished(10000));
    EXPECT_EQ(korvel.exitCode(), 0);

    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // BOF, version 0x0404.
    EXPECT_TRUE(bytes.startsWith(QByteArray("\x00\x00\x02\x00\x04\x04", 6)));
    // The formula record of A1 (opcode 0x10) with its value 6.
    const double six = 6.0;
    const QByteArray value(reinterpret_cast<const char*>(&six), 8);
    bool found = false;
    for (qsizetype i = 0; i + 4 <= bytes.size();) {
        const int op = uint8_t(bytes[i]) | (uint8_t(bytes[i + 1]) << 8);
        const int len = uint8_t(bytes[i + 2]) | (uint8_t(bytes[i + 3]) << 8);
        const QByteArray body = bytes.mid(i + 4, len);
        if ((op & 0xFF) == 0x10 && body.size() >= 13 && body.mid(1, 4) == QByteArray("\x00\x00\x00\x00", 4) &&
            body.mid(5, 8) == value)
            found = true;
        if (op == 0x01)
            break;
        i += 4 + len;
    }
    EXPECT_TRUE(found) << "no formula record for A1 with the value 6";
    // The settings were written at exit, with the file among the recent ones.
    QFile ini(home + QStringLiteral("/KRV.INI"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ini.readAll().toUpper().contains((home + QStringLiteral("/RESULT.WKS")).toUpper().toLatin1()));
#endif
}

} // namespace
