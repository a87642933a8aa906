// Help > Tips in the real program on a virtual X display: with the tips file
// the program ships in its folder, a tip is drawn and Next >> draws another;
// without one, a message says so instead of nothing at all.
#include "tests/app/x_session.h"

#include <QFile>
#include <QRegularExpression>

namespace {

using namespace krv::test;

constexpr unsigned long White = 0xFFFFFF;
// Narrower than the tips list, wider than any other white of its window.
constexpr int ListWidth = 300;
const char* const TipsTitle = "KORVEL for Windows 95";

class TipsE2E : public XSession {
protected:
    void PrepareHome() override {
        if (withTips) {
            ASSERT_TRUE(QFile::copy(QStringLiteral(KRV_SOURCE_DIR "/resources/tips/KRV.TPS"), home + QStringLiteral("/KRV.TPS")));
        }
    }

    // The white list of the tips window, where a tip's text is drawn: found
    // by a row of it that no text crosses, up and down as far as its left
    // edge stays white.
    QImage TipText() {
        const QString id = WindowId(QString::fromLatin1(TipsTitle));
        const QString geometry = QString::fromLatin1(Xdotool({QStringLiteral("getwindowgeometry"), id}));
        const QRegularExpressionMatch size = QRegularExpression(QStringLiteral("Geometry: (\\d+)x(\\d+)")).match(geometry);
        if (id.isEmpty() || !size.hasMatch())
            return {};
        const QImage window = GrabWindow(id, 0, 0, size.captured(1).toInt(), size.captured(2).toInt());
        auto white = [&](int px, int py) { return (window.pixel(px, py) & 0xFFFFFFu) == White; };
        for (int y = 0; y < window.height(); ++y)
            for (int xx = 0, run = 0; xx <= window.width(); ++xx) {
                if (xx < window.width() && white(xx, y)) {
                    ++run;
                    continue;
                }
                if (run >= ListWidth) {
                    const int left = xx - run;
                    int top = y, bottom = y;
                    while (top > 0 && white(left, top - 1))
                        --top;
                    while (bottom + 1 < window.height() && white(left, bottom + 1))
                        ++bottom;
                    return window.copy(left, top, run, bottom - top + 1);
                }
                run = 0;
            }
        return {};
    }
    // The pixels of the text drawn in it.
    static int Dark(const QImage& picture) {
        int n = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int xx = 0; xx < picture.width(); ++xx)
                n += qGray(picture.pixel(xx, y)) < 128;
        return n;
    }

    bool withTips = true;
};

TEST_F(TipsE2E, HelpTipsShowsATipOfTheShippedFileAndNextAnother) {
    StartProgram(QStringLiteral("krvtips"));
    if (IsSkipped() || HasFatalFailure())
        return;
    Menu("ht");
    ASSERT_TRUE(WaitForFocus(TipsTitle)) << FocusedWindowName();
    const QImage first = TipText();
    ASSERT_FALSE(first.isNull()) << "no tips list";
    EXPECT_GT(Dark(first), 100) << "no tip text in the list";
    // No two tips have the same text.
    PressWith(XK_Alt_L, 'n'); // "&Next >>"
    ASSERT_TRUE(Settle());
    const QImage second = TipText();
    EXPECT_GT(Dark(second), 100) << "no text for the next tip";
    EXPECT_NE(first, second) << "Next >> showed the same tip";
    Press(XK_Return); // "&Ok"
    ASSERT_TRUE(WaitForMainWindow()) << FocusedWindowName();
}

TEST_F(TipsE2E, WithoutATipsFileHelpTipsSaysSo) {
    withTips = false;
    StartProgram(QStringLiteral("krvnotips"));
    if (IsSkipped() || HasFatalFailure())
        return;
    Menu("ht");
    ASSERT_TRUE(WaitUntil([&] { return FocusedWindow() != frame && FocusedWindowName() == "KORVEL"; }))
        << "no message; the keyboard is with: " << FocusedWindowName();
    EXPECT_TRUE(ShownWindows(QString::fromLatin1(TipsTitle)).isEmpty());
    Press(XK_Return);
    ASSERT_TRUE(WaitForMainWindow()) << FocusedWindowName();
}

} // namespace
