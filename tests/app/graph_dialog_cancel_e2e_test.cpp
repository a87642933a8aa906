// The graph settings dialog in the real program on a virtual X display with
// no window manager: Esc closes it after a click on a type button; Cancel and
// Esc undo a size clicked on the Fonts page, so that the page and the graph
// show what they showed before; and after Quick Graph the pages the graph
// window opens change the graph it shows.
#include "tests/app/sheet_session.h"

namespace {

using namespace krv::test;

// Series 1 draws its bars in blue.
constexpr unsigned long SeriesBlue = 0x0000FF;

class GraphDialogCancelE2E : public SheetSession {
protected:
    // The tour's block: X labels in A2..A4 and a series in B2..B4; Ctrl+A
    // makes them the current graph's, as bars with a title, and shows it.
    void PrepareHome() override {
        for (int i = 0; i < 3; ++i) {
            Label(0, i + 1, "'Q" + std::to_string(i + 1));
            Integer(1, i + 1, 10 * (i + 1));
        }
        Label(7, 0, "'{GRAPHTYPE 2,\"B\"}{GRAPHSERIES 0,A2..A4}{GRAPHSERIES 1,B2..B4}{GRAPHHEADING 0,\"Sales\"}{GRAPHVIEW 1,0}");
        Name("\\A", 7, 0, 7, 0);
        SheetSession::PrepareHome();
    }
    // The dialog page with the keys, by its title; its X id.
    QString Page(const char* letters, const char* title) {
        Menu(letters);
        EXPECT_TRUE(WaitForFocus(title)) << title << ": the keys went to " << FocusedWindowName();
        return WindowId(QStringLiteral("^%1$").arg(QLatin1String(title)));
    }
    // A part of a window once it shows the same twice running: drawn whole.
    QImage Steady(const QString& id, int left, int top, int width, int height) {
        QImage last, now;
        WaitUntil([&] {
            now = GrabWindow(id, left, top, width, height);
            const bool same = !now.isNull() && now == last;
            last = now;
            return same;
        });
        return now;
    }
    // The picture of the graph window once it has the keys; the window closed again.
    QImage GraphPicture() {
        EXPECT_TRUE(WaitForGraphWindow()) << FocusedWindowName();
        const QString id = QString::number(FocusedWindow());
        const auto [w, h] = WindowSize(id);
        const QImage shown = Steady(id, 0, 0, w, h);
        Press(XK_Escape);
        EXPECT_TRUE(WaitForMainWindow()) << FocusedWindowName();
        return shown;
    }
};

// The type buttons keep the keys they move by: Esc still closes the dialog.
TEST_F(GraphDialogCancelE2E, EscClosesTheDialogAfterAClickOnATypeButton) {
    StartProgram(QStringLiteral("krvgdtypeesc"));
    if (HasFatalFailure() || IsSkipped()) return;
    const struct {
        const char* type;
        int x, y; // the button in the dialog
    } buttons[] = {{"Bar", 110, 62}, {"Pie", 170, 62}};
    for (const auto& b : buttons) {
        const QString id = Page("gt", "Select Type");
        ASSERT_FALSE(id.isEmpty());
        ClickInWindow(id, b.x, b.y);
        Press(XK_Escape);
        EXPECT_TRUE(WaitForMainWindow()) << b.type << ": the keys stay with " << FocusedWindowName();
    }
}

// 48 clicked in the main title's size list, then Cancel or Esc: the page
// shows the old size when it opens again, and the graph draws as before.
TEST_F(GraphDialogCancelE2E, CancelAndEscUndoASizeClickedOnTheFontsPage) {
    StartProgram(QStringLiteral("krvgdfonts"));
    if (HasFatalFailure() || IsSkipped()) return;
    PressWithCtrl('a');
    const QImage graph = GraphPicture();
    ASSERT_GT(CountColour(graph, SeriesBlue), 0) << "no bars";
    // The sample of the chosen font, in the dialog.
    const int sx = 152, sy = 162, sw = 148, sh = 46;
    const struct {
        const char* how;
        unsigned long modifier, key;
        int presses;
    } closings[] = {{"Cancel", XK_Alt_L, 'c', 1}, {"Esc", 0, XK_Escape, 2}};
    for (const auto& c : closings) {
        QString id = Page("gf", "Fonts");
        ASSERT_FALSE(id.isEmpty());
        const QImage sample = Steady(id, sx, sy, sw, sh);
        // The list scrolled to its end by its arrow shows 24, 32, 48 and 72.
        for (int i = 0; i < 10; ++i) ClickInWindow(id, 346, 108);
        ClickInWindow(id, 322, 91);
        ASSERT_TRUE(WaitUntil([&] { return Steady(id, sx, sy, sw, sh) != sample; })) << c.how << ": 48 not taken";
        for (int i = 0; i < c.presses; ++i) {
            if (c.modifier)
                PressWith(c.modifier, c.key);
            else
                Press(c.key);
        }
        ASSERT_TRUE(WaitForMainWindow()) << c.how << ": the keys stay with " << FocusedWindowName();
        id = Page("gf", "Fonts");
        EXPECT_TRUE(WaitUntil([&] { return Steady(id, sx, sy, sw, sh) == sample; }, 5000))
            << c.how << ": the page shows the size it undid";
        PressWith(XK_Alt_L, 'c');
        ASSERT_TRUE(WaitForMainWindow()) << FocusedWindowName();
        Menu("gv");
        EXPECT_TRUE(GraphPicture() == graph) << c.how << ": the graph draws otherwise";
    }
}

// Quick Graph shows the new named graph; Bar chosen on the Type page the
// window's popup opens makes the window show bars.
TEST_F(GraphDialogCancelE2E, ThePopupsTypePageChangesTheQuickGraphShown) {
    StartProgram(QStringLiteral("krvgdquick"));
    if (HasFatalFailure() || IsSkipped()) return;
    Press(XK_Down);
    PressWith(XK_Shift_L, XK_Right);
    PressWith(XK_Shift_L, XK_Down);
    PressWith(XK_Shift_L, XK_Down);
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(ClickQuickButton("Quick Graph")) << "no Quick Graph button";
    ASSERT_TRUE(WaitForGraphWindow()) << FocusedWindowName();
    const QString graph = QString::number(FocusedWindow());
    const auto [w, h] = WindowSize(graph);
    ASSERT_GT(w, 0);
    const QImage before = Steady(graph, 0, 0, w, h);
    EXPECT_LT(CountColour(before, SeriesBlue), w * h / 20) << "bars before Bar was chosen";

    ClickInWindow(graph, w / 2, h / 2, "3");
    Press('g');
    ASSERT_TRUE(WaitForFocus("Select Type")) << FocusedWindowName();
    const QString type = WindowId(QStringLiteral("^Select Type$"));
    ASSERT_FALSE(type.isEmpty());
    ClickInWindow(type, 110, 62); // Bar
    ClickInWindow(type, 502, 437); // Ok
    EXPECT_TRUE(WaitUntil([&] { return CountColour(Steady(graph, 0, 0, w, h), SeriesBlue) > w * h / 20; }))
        << "the window shows no bars";
}

} // namespace
