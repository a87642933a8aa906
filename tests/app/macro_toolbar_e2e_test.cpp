// The macro toolbar in the real program on a virtual X display: pointing at
// a button shows its hint as a tooltip, as the quick buttons show theirs.
#include <QFile>
#include <QRegularExpression>

#include "tests/app/sheet_session.h"

namespace {

using namespace krv::test;

class MacroToolbarE2E : public SheetSession {
protected:
    // Every button of the toolbar defined with a hint; line 1 without one.
    void PrepareHome() override {
        QFile mac(home + QStringLiteral("/KRV.MAC"));
        ASSERT_TRUE(mac.open(QIODevice::WriteOnly));
        for (int i = 0; i < 50; ++i) mac.write(i == 1 ? " \n" : "Su|Sum|{CALC}\n");
        SheetSession::PrepareHome();
    }
    // A window's place and size on the screen: left, top, width, height.
    QList<int> Geometry(const QString& id) {
        const QString out = QString::fromLatin1(Xdotool({QStringLiteral("getwindowgeometry"), id}));
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("Position: (\\d+),(\\d+).*Geometry: (\\d+)x(\\d+)"),
                               QRegularExpression::DotMatchesEverythingOption)
                .match(out);
        if (!m.hasMatch()) return {};
        return {m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt()};
    }
    // The program's shown windows other than the main window (a tooltip has
    // no title of its own: it is found by the program's window class).
    QStringList Others() {
        QStringList out;
        const QString ids = QString::fromLatin1(
            Xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--class"), QStringLiteral("korvel")}));
        for (const QString& id : ids.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            if (id.toULong() != frame) out << id;
        return out;
    }
    // Points at (x, y) of the screen, coming from elsewhere; the width of the
    // tooltip that shows there, 0 when none does.
    int TooltipWidthAt(int x, int y) {
        Xdotool({QStringLiteral("mousemove"), QStringLiteral("5"), QStringLiteral("900")});
        WaitUntil([&] { return Others().isEmpty(); }, 5000);
        Xdotool({QStringLiteral("mousemove"), QString::number(x), QString::number(y)});
        QStringList tips;
        WaitUntil([&] { return !(tips = Others()).isEmpty(); }, 5000);
        if (tips.isEmpty()) return 0;
        const QList<int> g = Geometry(tips.front());
        // A tooltip is a small window beside the pointer.
        if (g.size() != 4 || std::abs(g[0] - x) > 40 || std::abs(g[1] - y) > 40 || g[3] > 60) return 0;
        return g[2];
    }
};

TEST_F(MacroToolbarE2E, PointingAtAButtonShowsItsHint) {
    StartProgram(QStringLiteral("krvtbarhint"));
    if (IsSkipped() || HasFatalFailure())
        return;
    const QList<int> main = Geometry(QString::number(frame));
    ASSERT_EQ(main.size(), 4);
    // Down the toolbar at the window's right edge, 24 pixels a button: the
    // buttons with the hint and the one without it ("Unassigned Macro").
    const int x = main[0] + main[2] - 12;
    std::vector<int> widths;
    for (int y = main[1] + 90; y < main[1] + 150; y += 12) widths.push_back(TooltipWidthAt(x, y));
    for (int w : widths) EXPECT_GT(w, 0) << "no tooltip over the macro toolbar";
    // Two different hints: the tooltip follows the button.
    EXPECT_NE(*std::min_element(widths.begin(), widths.end()), *std::max_element(widths.begin(), widths.end()));
    // The quick buttons' tooltips for comparison.
    EXPECT_GT(TooltipWidthAt(main[0] + 20, main[1] + 33), 0);
}

} // namespace
