// The clipboard between korvel and another program on a virtual X display:
// a range copied in korvel reads as tab-separated text (and its private
// format is there beside it); text put on the clipboard by xclip pastes
// into korvel as cells.
#include <QStandardPaths>

#include "tests/app/x_session.h"

namespace {

using namespace krv::test;

constexpr unsigned long XK_Left = 0xff51;

class ClipboardE2E : public XSession {
protected:
    // xclip on our display; stdin is written and closed when given.
    QByteArray Xclip(const QStringList& args, const QByteArray& input = {}) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), disp);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("xclip"), args);
        if (!p.waitForStarted(5000)) return "no xclip";
        if (!input.isNull()) {
            p.write(input);
            p.closeWriteChannel();
        }
        p.waitForFinished(5000);
        return p.readAllStandardOutput();
    }
    QByteArray ClipboardAs(const char* target) {
        return Xclip({QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                      QString::fromLatin1(target)});
    }
    // Waits until korvel offers its own format beside the text: the copy
    // has reached the clipboard.
    bool WaitForKorvelsOffer() {
        return WaitUntil([&] { return ClipboardAs("TARGETS").contains("KRV32D"); });
    }
};

TEST_F(ClipboardE2E, CopyReadsAsTextElsewhereAndTextFromElsewherePastesAsCells) {
    if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
        GTEST_SKIP() << "no xclip (scripts/setup installs it)";
    StartProgram(QStringLiteral("krvclip"));
    if (HasFatalFailure() || IsSkipped())
        return;

    // hello in A1, 42 in B1; select both and copy.
    Type("hello");
    Press(XK_Return);
    Press(XK_Right);
    Type("42");
    Press(XK_Return);
    PressWith(XK_Shift_L, XK_Left);
    PressWithCtrl('c');
    ASSERT_TRUE(WaitForKorvelsOffer());
    EXPECT_EQ(ClipboardAs("text/plain"), QByteArray("hello\t42\r\n"));
    EXPECT_TRUE(ClipboardAs("KRV32D").startsWith("'hello;F"));

    // Two rows of tab-separated text from another program, pasted at A3.
    Xclip({QStringLiteral("-i"), QStringLiteral("-selection"), QStringLiteral("clipboard")}, "x\ty\n7\t8\n");
    ASSERT_TRUE(WaitUntil([&] { return !ClipboardAs("TARGETS").contains("KRV32D"); })) << "xclip took no clipboard";
    Press(XK_Down);
    Press(XK_Down);
    PressWithCtrl('v');

    // Copy A3..B4 back out: the cells hold what was pasted.
    PressWith(XK_Shift_L, XK_Right);
    PressWith(XK_Shift_L, XK_Down);
    PressWithCtrl('c');
    ASSERT_TRUE(WaitForKorvelsOffer());
    EXPECT_EQ(ClipboardAs("text/plain"), QByteArray("x\ty\r\n7\t8\r\n"));
}

} // namespace
