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
    // by its widest white row (one that no text crosses), then up and down as
    // far as its left edge stays white.
    QImage TipText() {
        const QString id = WindowId(QString::fromLatin1(TipsTitle));
        const QString geometry = QString::fromLatin1(Xdotool({QStringLiteral("getwindowgeometry"), id}));
        const QRegularExpressionMatch size = QRegularExpression(QStringLiteral("Geometry: (\\d+)x(\\d+)")).match(geometry);
        if (id.isEmpty() || !size.hasMatch())
            return {};
        const QImage window = GrabWindow(id, 0, 0, size.captured(1).toInt(), size.captured(2).toInt());
        auto white = [&](int px, int py) { return (window.pixel(px, py) & 0xFFFFFFu) == White; };
        int widest = 0, left = 0, row = 0;
        for (int y = 0; y < window.height(); ++y)
            for (int xx = 0, run = 0; xx <= window.width(); ++xx) {
                if (xx < window.width() && white(xx, y)) {
                    ++run;
                    continue;
                }
                if (run > widest) {
                    widest = run;
                    left = xx - run;
                    row = y;
                }
                run = 0;
            }
        if (widest < ListWidth)
            return {};
        int top = row, bottom = row;
        while (top > 0 && white(left, top - 1))
            --top;
        while (bottom + 1 < window.height() && white(left, bottom + 1))
            ++bottom;
        return window.copy(left, top, widest, bottom - top + 1);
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
    QImage first;
    ASSERT_TRUE(WaitUntil([&] {
        first = TipText();
        return Dark(first) > 100;
    })) << "no tip text in the tips list";
    // No two tips have the same text: the list changes.
    PressWith(XK_Alt_L, 'n'); // "&Next >>"
    QImage second;
    EXPECT_TRUE(WaitUntil([&] {
        second = TipText();
        return Dark(second) > 100 && second != first;
    })) << "Next >> showed no other tip";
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
