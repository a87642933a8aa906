/*
 * Drives a tab bar widget with synthetic mouse and key events and checks it through its selection,
 * its two callbacks and the pixels it renders. The fixture puts the bar in a host window, gives it
 * four tabs and background and tab colours that can be told apart, and collects picked values and
 * selection changes in two vectors. Expected tab positions are recomputed from the bar's own font,
 * so hit tests and pixel probes hold for whatever font is in use. Tests of the tab dialog must
 * queue their callback before the right press, because the press returns only after the modal
 * dialog has closed.
 */
#include "sheetview/tab_bar.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

#include "platform/beep.h"
#include "sheetview/define_tabs_dialog.h"

namespace krv {
namespace {

TEST(TabItem, CaptionAndValue) {
    // The colon is at index 32, beyond the 30 characters a caption may have. The caption is still
    // cut to 30, while the value after the colon is found: 32 x's plus ":V" give 30 x's and "V". A
    // line without a colon is its own value, uncut, as the 40 y's show, and "a:b:c" splits at its
    // first colon.
    const std::string longHead(32, 'x'); // a ":" after the 30th character
    struct Case {
        std::string line, caption, value;
    } cases[] = {
        {"North:B12", "North", "B12"},
        {"North", "North", "North"},
        {"a:b:c", "a", "b:c"},
        {":B12", "", "B12"},
        {"&East:", "&East", ""},
        {longHead + ":V", std::string(30, 'x'), "V"},
        {std::string(40, 'y'), std::string(30, 'y'), std::string(40, 'y')},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TTabItem::Caption(c.line), c.caption) << c.line;
        EXPECT_EQ(TTabItem::Value(c.line), c.value) << c.line;
    }
}

TEST(TabItem, DefaultNames) {
    // Names run like spreadsheet columns, with no zero digit: 25 is "Z" and 26 is "AA". For 63, 63
    // / 26 = 2 gives the second letter, B, and the remainder 11 gives L.
    struct Case {
        int i;
        const char* name;
    } cases[] = {{0, "A"}, {8, "I"}, {25, "Z"}, {26, "AA"}, {27, "AB"}, {51, "AZ"}, {52, "BA"}, {63, "BL"}};
    for (const Case& c : cases)
        EXPECT_EQ(tabbar::DefaultTabName(c.i), c.name) << c.i;
}

TColor PixelAt(const QImage& img, int x, int y) { return FromQRgb(img.pixel(x, y)); }

// Runs f on the Define Tabs dialog once it is shown modally; a dialog that
// f leaves open is cancelled so that a failing test cannot hang.
void WhenDialogShown(std::function<void(TTabdlg&)> f, bool* seen = nullptr) {
    // A zero timer fires at the next turn of an event loop, which for a modal dialog is the
    // dialog's own loop. The lambda copies f but holds seen as a bare pointer, so the variable
    // behind it must live until the timer has run.
    QTimer::singleShot(0, [f, seen] {
        auto* dlg = dynamic_cast<TTabdlg*>(QApplication::activeModalWidget());
        // Written in both cases, so a test that expects no dialog gets a definite false once the
        // timer has run.
        if (seen)
            *seen = dlg != nullptr;
        if (!dlg)
            return;
        f(*dlg);
        // f may already have closed the dialog through one of its buttons; calling done again
        // would then replace the result it ended with.
        if (dlg->isVisible())
            dlg->done(TTabdlg::ResultCancel);
    });
}

class TabBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The beep count is shared by the whole process, so it starts from zero here for the tests
        // that count beeps.
        ResetBeeps();
        bar.resize(400, 26);
        bar.SetItems({"North:B12", "South", "East:C3", "West"});
        bar.SetMax(4);
        bar.SetBody(300);
        bar.SetBackcolor(clYellow); // so the background shows as its own colour
        // Unselected tabs are aqua and the background yellow, while the selected tab keeps its
        // default white. A single pixel thus tells which of the three was drawn there.
        bar.SetUnfocus(clAqua);
        bar.Onpick = [this](tabbar&, const std::string& v) { picks.push_back(v); };
        bar.OnChange = [this](tabbar& b) { changes.push_back(b.ItemIndex()); };
    }

    // P[i] as the bar measures it: text width of the whole line + 16.
    std::vector<int> Positions() {
        QImage scratch(1, 1, QImage::Format_RGB32);
        TCanvas c(&scratch);
        c.SetFont(bar.Font());
        // Holds one entry more than there are items: p[i] is the left edge of tab i and p[i + 1]
        // its right edge, so the last entry is the width of the whole row.
        std::vector<int> p{0};
        for (const std::string& line : bar.Items())
            p.push_back(p.back() + c.TextWidth(line) + 16);
        return p;
    }
    int TabLeft(int i) {
        // Tabs start 12 pixels right of the margin, and the first visible tab takes that place
        // after scrolling. With FirstVisible at 3, TabLeft(3) is Margin + 12, and tabs before it
        // come out further left.
        std::vector<int> p = Positions();
        return p[size_t(i)] - p[size_t(bar.FirstVisible())] + bar.Margin() + 12;
    }
    int TabMid(int i) {
        // Reads p[i + 1], so i must be the index of an existing item.
        std::vector<int> p = Positions();
        return TabLeft(i) + (p[size_t(i) + 1] - p[size_t(i)]) / 2;
    }
    // Inside the tab, right of its left slant and left of its caption.
    TColor TabFill(const QImage& img, int i) { return PixelAt(img, TabLeft(i) + 3, 6); }

    const QImage& Render() {
        // Brings the backing image up to date before it is read. The result is a reference, so an
        // image taken earlier may show later drawing; the tests finish with one image before they
        // render again.
        bar.Update();
        return bar.Backing();
    }

    void Mouse(QEvent::Type type, Qt::MouseButton button, int x, int y = 12) {
        // A release reports no button as held, as Qt does once the last button is up. A move sent
        // with NoButton reports none either, so the bar has to remember the press itself to follow
        // a drag.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent e(type, QPointF(x, y), bar.mapToGlobal(QPointF(x, y)), button, held, Qt::NoModifier);
        QApplication::sendEvent(&bar, &e);
    }
    void Click(int x, Qt::MouseButton button = Qt::LeftButton) {
        Mouse(QEvent::MouseButtonPress, button, x);
        Mouse(QEvent::MouseButtonRelease, button, x);
    }

    void Activate() {
        host.show();
        host.activateWindow();
        // The assertion needs a void function and its failure leaves just this helper, not the
        // calling test. Waiting matters because keyboard focus and window shortcuts work only in
        // an active window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    }

    QWidget host;
    // The host is the Qt parent and deletes the bar with itself, so nothing here deletes it.
    tabbar& bar = *new tabbar(&host);
    std::vector<std::string> picks;
    std::vector<int> changes;
};

TEST_F(TabBarTest, PicksTheTabValueOnRelease) {
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, TabMid(0));
    EXPECT_EQ(bar.ItemIndex(), 0);
    EXPECT_TRUE(picks.empty()) << "the press only selects";
    Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, TabMid(0));
    EXPECT_EQ(picks, std::vector<std::string>{"B12"});

    // The middle button picks like the left one. "South" has no colon, so its whole line is the
    // value that arrives.
    Click(TabMid(1), Qt::MiddleButton);
    Click(TabMid(2));
    EXPECT_EQ(picks, (std::vector<std::string>{"B12", "South", "C3"}));
    EXPECT_EQ(changes, (std::vector<int>{0, 1, 2}));
}

TEST_F(TabBarTest, DraggingFollowsThePointerAndReleasingOffTheTabsPicksNothing) {
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, TabMid(0));
    Mouse(QEvent::MouseMove, Qt::NoButton, TabMid(2));
    EXPECT_EQ(bar.ItemIndex(), 2);
    // x = 2 lies left of the margin, where there is no tab. Dragging there clears the selection,
    // and that counts as a change of its own, the -1 at the end of changes.
    Mouse(QEvent::MouseMove, Qt::NoButton, 2);
    EXPECT_EQ(bar.ItemIndex(), -1);
    Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, 2);
    EXPECT_TRUE(picks.empty());
    EXPECT_EQ(changes, (std::vector<int>{0, 2, -1}));

    // Once released, moving selects nothing; a press off the tabs does nothing.
    Mouse(QEvent::MouseMove, Qt::NoButton, TabMid(1));
    Click(2);
    EXPECT_EQ(bar.ItemIndex(), -1);
    EXPECT_TRUE(picks.empty());
}

TEST_F(TabBarTest, HitTestFollowsPositionsAndStopsAtMargins) {
    std::vector<int> p = Positions();
    // A tab covers its left edge but not its right: pixel left + p[1] - 1 still belongs to tab 0
    // and left + p[1] already to tab 1. The row ends before left + p[4].
    const int left = bar.Margin() + 12;
    EXPECT_EQ(bar.HitTest(left - 1), -1);
    EXPECT_EQ(bar.HitTest(left), 0);
    EXPECT_EQ(bar.HitTest(left + p[1] - 1), 0);
    EXPECT_EQ(bar.HitTest(left + p[1]), 1);
    EXPECT_EQ(bar.HitTest(left + p[4] - 1), 3);
    EXPECT_EQ(bar.HitTest(left + p[4]), -1);

    bar.SetMargin(40);
    // With the margin at 40 the row starts at 52, so x = 28 now falls before the first tab.
    EXPECT_EQ(bar.HitTest(16 + 12), -1);
    EXPECT_EQ(bar.HitTest(40 + 12), 0);
}

TEST_F(TabBarTest, DrawsTabsTheRuleAndTheSelection) {
    bar.SetItemIndex(1);
    const QImage& img = Render();
    EXPECT_EQ(TabFill(img, 0), clAqua);
    EXPECT_EQ(TabFill(img, 1), clWhite) << "the selected tab in Focus";
    EXPECT_EQ(TabFill(img, 2), clAqua);
    EXPECT_EQ(TabFill(img, 3), clAqua);

    // The rule: two black-framed rectangles filled with Focus from Margin on.
    const int m = bar.Margin();
    EXPECT_EQ(PixelAt(img, m, 1), clBlack);
    EXPECT_EQ(PixelAt(img, m + 1, 1), clWhite);
    EXPECT_EQ(PixelAt(img, m + 1, 2), clBlack);
    EXPECT_EQ(PixelAt(img, m + 5, 3), clWhite);
    EXPECT_EQ(PixelAt(img, m + 5, 4), clBlack);
    EXPECT_EQ(PixelAt(img, m - 2, 2), clYellow) << "left of the rule lies the background";
    // Over the selected tab the rule opens into it.
    EXPECT_EQ(PixelAt(img, TabMid(1), 2), clWhite);
    EXPECT_EQ(PixelAt(img, TabMid(0), 2), clBlack);

    // The caption is drawn in black inside the tab.
    std::vector<int> p = Positions();
    int black = 0;
    // Skips the slanted edges and starts below the rule, so black pixels found here come from the
    // caption. The limit of 10 is low because smoothed glyph edges are not pure black and do not
    // count.
    for (int x = TabLeft(0) + 4; x < TabLeft(0) + p[1] - 4; ++x)
        for (int y = 6; y < 20; ++y)
            black += PixelAt(img, x, y) == clBlack;
    EXPECT_GT(black, 10);

    // SetFocus sets a colour, the fill of the selected tab and the rule. Keyboard focus goes
    // through QWidget::setFocus instead.
    bar.SetFocus(clLime);
    EXPECT_EQ(TabFill(Render(), 1), clLime);
}

TEST_F(TabBarTest, BackgroundIsACheckerboardWithAWhiteHighlight) {
    // Without tabs nothing covers the points that are probed. Neighbouring pixels alternate
    // between the back colour and silver, which is why x = 10 and x = 11 differ on the same row.
    bar.SetItems({});
    const QImage& img = Render();
    EXPECT_EQ(PixelAt(img, 0, 12), clBlack) << "outline";
    EXPECT_EQ(PixelAt(img, 399, 12), clBlack);
    EXPECT_EQ(PixelAt(img, 10, 12), clYellow);
    EXPECT_EQ(PixelAt(img, 11, 12), clSilver);
    EXPECT_EQ(PixelAt(img, 100, 24), clWhite) << "along the bottom";
    EXPECT_EQ(PixelAt(img, 398, 12), clWhite) << "up the right side";

    // The border moves the highlight inward by its own width. In a bar of 400 by 26 the bottom
    // line goes from y = 24 to 21 and the right one from x = 398 to 395.
    bar.SetBorder(3);
    const QImage& inset = Render();
    EXPECT_EQ(PixelAt(inset, 100, 21), clWhite);
    EXPECT_EQ(PixelAt(inset, 395, 12), clWhite);
    EXPECT_NE(PixelAt(inset, 100, 24), clWhite);
}

TEST_F(TabBarTest, FocusMarkFollowsTheFocus) {
    auto* edit = new QLineEdit(&host);
    edit->move(0, 40);
    bar.setFocusPolicy(Qt::StrongFocus);
    Activate();

    edit->setFocus();
    // Point (2, 2) lies in the background left of the rule, on a square of the checkerboard that
    // has the back colour, so it is yellow until the focus mark covers it.
    EXPECT_EQ(PixelAt(Render(), 2, 2), clYellow);
    bar.QWidget::setFocus();
    ASSERT_TRUE(bar.hasFocus());
    EXPECT_EQ(PixelAt(Render(), 2, 2), clBlack);

    // Entering the tab scroll bar hands the focus to the bar.
    edit->setFocus();
    auto* scroll = bar.findChild<QScrollBar*>();
    ASSERT_NE(scroll, nullptr);
    scroll->setFocusPolicy(Qt::StrongFocus);
    // Qt gives no focus to a hidden widget until it is shown, and the scroll bar may be hidden
    // while the tabs fit.
    scroll->show();
    scroll->setFocus();
    EXPECT_TRUE(bar.hasFocus());
}

TEST_F(TabBarTest, TabsAtOrBeyondMaxAreNeitherDrawnNorHitButKeysReachThem) {
    // Two of the four items are now in use. Drawing, hit testing and the scroll bar go by that
    // limit, while Space walks through Items and so reaches tabs 2 and 3.
    bar.SetMax(2);
    const int third = TabLeft(2) + 3;
    const QImage& img = Render();
    EXPECT_EQ(TabFill(img, 1), clAqua);
    EXPECT_NE(PixelAt(img, third, 6), clAqua);
    EXPECT_EQ(bar.HitTest(TabMid(2)), -1);
    Click(TabMid(2));
    EXPECT_TRUE(picks.empty());
    EXPECT_FALSE(bar.findChild<QScrollBar*>()->isVisibleTo(&bar)) << "every tab in use is drawn";

    bar.SetItemIndex(1);
    QTest::keyClick(&bar, Qt::Key_Space);
    EXPECT_EQ(bar.ItemIndex(), 2);
    QTest::keyClick(&bar, Qt::Key_Space);
    EXPECT_EQ(bar.ItemIndex(), 3);
    EXPECT_EQ(BeepCount(), 0);
}

TEST_F(TabBarTest, ScrollsWhenTheTabsRunPastBody) {
    std::vector<std::string> many;
    for (int i = 0; i < 12; ++i)
        many.push_back("Page" + std::to_string(i));
    bar.SetItems(many);
    bar.SetMax(12);
    bar.SetBody(150);
    std::vector<int> p = Positions();
    int fit = 0;
    // Counts the tabs whose right edge stays below Body. The loop ends inside p: a tab is at least
    // 16 pixels wide, so ten of them already reach 160.
    while (p[size_t(fit) + 1] < 150)
        ++fit;
    ASSERT_GT(fit, 1);
    ASSERT_LT(fit, 12);

    auto* scroll = bar.findChild<QScrollBar*>();
    ASSERT_NE(scroll, nullptr);
    // The scroll range ends at the larger of Max and the item count, less one: 12 - 1 = 11.
    EXPECT_EQ(scroll->maximum(), 11);
    const QImage& img = Render();
    EXPECT_EQ(TabFill(img, fit - 1), clAqua);
    EXPECT_NE(PixelAt(img, TabLeft(fit) + 3, 6), clAqua) << "past Body: not drawn";
    EXPECT_TRUE(scroll->isVisibleTo(&bar));
    EXPECT_EQ(bar.HitTest(TabMid(fit)), -1);

    scroll->setValue(3);
    EXPECT_EQ(bar.FirstVisible(), 3);
    EXPECT_EQ(bar.HitTest(bar.Margin() + 13), 3);
    Click(bar.Margin() + 13);
    EXPECT_EQ(picks, std::vector<std::string>{"Page3"});
    EXPECT_EQ(TabFill(Render(), 3), clWhite) << "tab 3 now starts the row";

    // The scroll bar goes up to 11, but the first visible tab stops one earlier, at 12 - 2 = 10.
    scroll->setValue(11);
    EXPECT_EQ(bar.FirstVisible(), 10) << "at most max(count, Max) - 2";

    // Back at the start with everything fitting, the scroll bar hides.
    scroll->setValue(0);
    bar.SetBody(2000);
    Render();
    EXPECT_FALSE(scroll->isVisibleTo(&bar));
}

TEST_F(TabBarTest, ScrollRangeFollowsMaxAndNotItems) {
    auto* scroll = bar.findChild<QScrollBar*>();
    // The range is worked out when Max is set: four items against 20 give 19. At the last step 30
    // items against a Max of 3 give 29, since the larger count wins.
    bar.SetMax(20);
    EXPECT_EQ(scroll->maximum(), 19);
    bar.SetItems(std::vector<std::string>(30, "T"));
    EXPECT_EQ(scroll->maximum(), 19) << "assigning Items alone leaves the range";
    bar.SetMax(3);
    EXPECT_EQ(scroll->maximum(), 29);
}

TEST_F(TabBarTest, SpaceCyclesAndLetterKeysFindTheirAccelerators) {
    bar.SetItems({"&North", "&South", "&sea:S1", "E&ast", "West"});
    // With nothing selected the search starts at the first tab. It then goes on after the current
    // one, so S visits 1, then 2, then wraps round to 1.
    QTest::keyClick(&bar, Qt::Key_S);
    EXPECT_EQ(bar.ItemIndex(), 1);
    QTest::keyClick(&bar, Qt::Key_S);
    EXPECT_EQ(bar.ItemIndex(), 2) << "a lower-case accelerator matches";
    QTest::keyClick(&bar, Qt::Key_S);
    EXPECT_EQ(bar.ItemIndex(), 1) << "the search goes round";
    // "E&ast" matches on A, because the letter after the ampersand counts and not the first one of
    // the caption.
    QTest::keyClick(&bar, 'A', Qt::ShiftModifier);
    EXPECT_EQ(bar.ItemIndex(), 3);
    EXPECT_EQ(BeepCount(), 0) << "Shift alone asks for nothing";

    QTest::keyClick(&bar, Qt::Key_Space);
    EXPECT_EQ(bar.ItemIndex(), 4);
    QTest::keyClick(&bar, Qt::Key_Space);
    EXPECT_EQ(bar.ItemIndex(), 0);
    EXPECT_TRUE(picks.empty()) << "keys select without picking";
}

TEST_F(TabBarTest, KeysItDoesNotUnderstandBeep) {
    // "Up" and "(x)" carry no ampersand, so a letter key has nothing to match in them. The count
    // after the loop expects one beep for each of the seven keys, and the selection stays where it
    // was.
    bar.SetItems({"&North", "&South", "Up", "(x)"});
    bar.SetItemIndex(1);
    const int keys[] = {Qt::Key_Q, Qt::Key_W, Qt::Key_Left, Qt::Key_Up, Qt::Key_Return, Qt::Key_Escape, Qt::Key_F1};
    for (int k : keys)
        QTest::keyClick(&bar, Qt::Key(k));
    EXPECT_EQ(BeepCount(BeepDefault), int(std::size(keys)));
    EXPECT_EQ(bar.ItemIndex(), 1);

    ResetBeeps();
    // In an empty bar even Space has no tab to go to, so it beeps like an unknown letter.
    bar.SetItems({});
    QTest::keyClick(&bar, Qt::Key_Space);
    QTest::keyClick(&bar, Qt::Key_N);
    EXPECT_EQ(BeepCount(BeepDefault), 2);
    EXPECT_EQ(bar.ItemIndex(), -1);
}

TEST_F(TabBarTest, AltAcceleratorSelectsFromAnywhereInTheWindow) {
    auto* edit = new QLineEdit(&host);
    edit->move(0, 40);
    bar.SetItems({"&Column ", "&Row", "R&&D", "&Cells"});
    Activate();
    edit->setFocus();

    // The key goes to the edit field, which has the focus, yet selects a tab in the bar. Alt+R
    // gives tab 1; Alt+C then searches from tab 2 on and finds 3, and the next one wraps round to
    // 0.
    QTest::keyClick(edit, Qt::Key_R, Qt::AltModifier);
    EXPECT_EQ(bar.ItemIndex(), 1);
    QTest::keyClick(edit, Qt::Key_C, Qt::AltModifier);
    EXPECT_EQ(bar.ItemIndex(), 3) << "from after the selected tab, going round";
    QTest::keyClick(edit, Qt::Key_C, Qt::AltModifier);
    EXPECT_EQ(bar.ItemIndex(), 0);
    QTest::keyClick(edit, Qt::Key_D, Qt::AltModifier);
    EXPECT_EQ(bar.ItemIndex(), 0) << "\"&&\" is a plain ampersand";
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_TRUE(picks.empty());
}

TEST_F(TabBarTest, ItemsAreCappedAndTheSelectionStaysOnAnItem) {
    // Both limits are exceeded at once: too many lines, and lines longer than the 255 characters
    // that are kept.
    std::vector<std::string> lots(300, std::string(300, 'x'));
    bar.SetItems(lots);
    ASSERT_EQ(bar.Items().size(), size_t(tabbar::MaxItems));
    EXPECT_EQ(bar.Items()[0].size(), size_t(255));

    bar.SetItems({"North:B12", "South", "East:C3"});
    // Indexes out of range are clamped and not refused: 500 becomes the last item, 2, and -7
    // becomes -1, no selection.
    bar.SetItemIndex(500);
    EXPECT_EQ(bar.ItemIndex(), 2);
    bar.SetItemIndex(-7);
    EXPECT_EQ(bar.ItemIndex(), -1);

    // More tabs in use than items: the missing ones are never hit.
    bar.SetMax(10);
    std::vector<int> p = Positions();
    // Three items give four positions, so p[3] is the right edge of the last tab and 5 more pixels
    // land where tab 3 would be if it existed.
    const int past = bar.Margin() + 12 + p[3] + 5;
    EXPECT_EQ(bar.HitTest(past), -1);
    Click(past);
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, TabMid(2));
    Mouse(QEvent::MouseMove, Qt::NoButton, past);
    Mouse(QEvent::MouseMove, Qt::NoButton, past + 30);
    EXPECT_EQ(bar.ItemIndex(), -1);
    Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, past + 30);
    EXPECT_TRUE(picks.empty());

    // Shrinking the list moves a selection past its end onto the last item.
    bar.SetItemIndex(2);
    changes.clear();
    bar.SetItems({"Only:O1"});
    EXPECT_EQ(bar.ItemIndex(), 0);
    EXPECT_EQ(changes, std::vector<int>{0});

    // Scrolled past the items, nothing is drawn or hit.
    bar.findChild<QScrollBar*>()->setValue(8);
    Render();
    EXPECT_EQ(bar.HitTest(bar.Margin() + 13), -1);
    bar.SetItems({});
    EXPECT_EQ(bar.ItemIndex(), -1);
    Render();
}

TEST_F(TabBarTest, SettersRepaintAndNotifyOnlyOnChange) {
    // Clears what SetUp left to be repainted, so that HasInvalid below answers for the setters
    // alone.
    Render();
    bar.SetMargin(bar.Margin());
    bar.SetBody(bar.Body());
    // These are the values the bar already holds, so neither this setter nor the next may ask for
    // a repaint.
    bar.SetRtmargin(16);
    bar.SetBarwidth(20);
    bar.SetItemIndex(-1);
    EXPECT_FALSE(bar.HasInvalid());
    EXPECT_TRUE(changes.empty());

    bar.SetRtmargin(30);
    EXPECT_TRUE(bar.HasInvalid());
    Render();
    bar.SetItemIndex(0);
    bar.SetItemIndex(0);
    EXPECT_EQ(changes, std::vector<int>{0});

    bar.SetMargin(40);
    const QImage& img = Render();
    EXPECT_EQ(PixelAt(img, 40, 1), clBlack);
    EXPECT_EQ(PixelAt(img, 30, 2), clYellow);
    EXPECT_EQ(TabFill(img, 1), clAqua);
}

TEST_F(TabBarTest, ResizePlacesTheScrollBarAndNotifies) {
    int resized = 0;
    bar.OnResize = [&](tabbar&) { ++resized; };
    // Qt puts off the resize event of a hidden widget until it is shown. The count is reset after
    // that, leaving just the resize below.
    host.show();
    resized = 0;
    bar.resize(300, 40);
    EXPECT_EQ(resized, 1);
    // The scroll bar sits 16 pixels above the bottom edge: 40 - 16 = 24, and with a height of 12
    // it leaves 4 free below.
    EXPECT_EQ(bar.findChild<QScrollBar*>()->geometry(), QRect(4, 24, 25, 12));
}

TEST_F(TabBarTest, RightClickDefinesTabs) {
    std::vector<std::string> shown;
    QString label;
    // Capturing locals by reference works here because the press further down does not return
    // before the dialog has closed, and the callback runs within that time.
    WhenDialogShown([&](TTabdlg& dlg) {
        shown = dlg.Lines();
        label = dlg.Tabs->text();
        EXPECT_EQ(bar.ItemIndex(), 2) << "the tab under the pointer is selected";
        // The newline after the last line adds no tab, so the label says 3.
        dlg.Memo1->setPlainText(QStringLiteral("Alpha:A1\nBeta\nGamma\n"));
        EXPECT_EQ(dlg.Tabs->text(), QStringLiteral("Tabs:3"));
        dlg.OkButton->click();
    });
    Mouse(QEvent::MouseButtonPress, Qt::RightButton, TabMid(2));
    EXPECT_EQ(shown, (std::vector<std::string>{"North:B12", "South", "East:C3", "West"}));
    EXPECT_EQ(label, QStringLiteral("Tabs:4"));
    EXPECT_EQ(bar.Items(), (std::vector<std::string>{"Alpha:A1", "Beta", "Gamma"}));
    // Max is still 4 and exceeds the three new items, so the range ends at 4 - 1 = 3.
    EXPECT_EQ(bar.findChild<QScrollBar*>()->maximum(), 3);
    EXPECT_TRUE(bar.findChildren<TTabdlg*>().isEmpty()) << "freed after use";
    Mouse(QEvent::MouseButtonRelease, Qt::RightButton, TabMid(2));
    EXPECT_TRUE(picks.empty());
}

TEST_F(TabBarTest, CancelEscapeAndResetInTheDialog) {
    const std::vector<std::string> before = bar.Items();
    WhenDialogShown([](TTabdlg& dlg) {
        dlg.Memo1->setPlainText(QStringLiteral("X"));
        dlg.CancelButton->click();
    });
    Mouse(QEvent::MouseButtonPress, Qt::RightButton, TabMid(0));
    EXPECT_EQ(bar.Items(), before);

    WhenDialogShown([](TTabdlg& dlg) {
        dlg.Memo1->setPlainText(QStringLiteral("X"));
        QTest::keyClick(dlg.Memo1, Qt::Key_Escape);
        EXPECT_EQ(dlg.result(), TTabdlg::ResultCancel);
    });
    Mouse(QEvent::MouseButtonPress, Qt::RightButton, TabMid(0));
    EXPECT_EQ(bar.Items(), before);

    // Selects a tab that the reset below removes, so the test also covers the selection falling
    // back to -1. Reset empties the dialog's text, and OK then carries that empty list to the bar.
    bar.SetItemIndex(3);
    WhenDialogShown([](TTabdlg& dlg) {
        dlg.ResetButton->click();
        EXPECT_EQ(dlg.Tabs->text(), QStringLiteral("Tabs:0"));
        dlg.OkButton->click();
    });
    Mouse(QEvent::MouseButtonPress, Qt::RightButton, TabMid(1));
    EXPECT_TRUE(bar.Items().empty());
    EXPECT_EQ(bar.ItemIndex(), -1);
}

TEST_F(TabBarTest, TheDialogKeepsAtMost255Tabs) {
    WhenDialogShown([](TTabdlg& dlg) {
        QStringList lines;
        // The label counts the lines as typed, 260, and the cut comes with OK: lines "0" to "254"
        // stay.
        for (int i = 0; i < 260; ++i)
            lines << QString::number(i);
        dlg.Memo1->setPlainText(lines.join(u'\n'));
        EXPECT_EQ(dlg.Tabs->text(), QStringLiteral("Tabs:260"));
        dlg.OkButton->click();
    });
    Mouse(QEvent::MouseButtonPress, Qt::RightButton, TabMid(0));
    ASSERT_EQ(bar.Items().size(), size_t(255));
    EXPECT_EQ(bar.Items().back(), "254");
}

TEST_F(TabBarTest, NoDialogWhenLockedOrOffTheTabs) {
    bool seen = false;
    bar.SetLockTab(true);
    WhenDialogShown([](TTabdlg&) {}, &seen);
    Mouse(QEvent::MouseButtonPress, Qt::RightButton, TabMid(0));
    // When no dialog opens, no loop has run the timer yet. It has to fire here, while seen still
    // exists, because it writes through that pointer.
    QCoreApplication::processEvents();
    EXPECT_FALSE(seen);

    bar.SetLockTab(false);
    WhenDialogShown([](TTabdlg&) {}, &seen);
    Mouse(QEvent::MouseButtonPress, Qt::RightButton, 2);
    QCoreApplication::processEvents();
    EXPECT_FALSE(seen);
    EXPECT_EQ(bar.ItemIndex(), -1);
}

} // namespace
} // namespace krv
