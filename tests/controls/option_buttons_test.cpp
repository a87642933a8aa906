// Bitmap option buttons: keys, toggles, accelerators, collapse, painting.
#include <QLabel>
#include <QTest>
#include <QTextDocument>
#include <string>
#include <vector>

#include "control_fixture.h"
#include "controls/option_buttons.h"

namespace krv {
namespace {

// Puts one TBmpBut into the test window and logs its Itemindex at each Onchange, so a test can
// check the final state and also how often the event fired.
class Options : public ControlTest {
protected:
    Options() {
        group = new TBmpBut(&window);
        group->SetTabstop(true);
        group->Onchange = [this](TBmpBut& b) { changes.push_back(b.Itemindex()); };
    }
    ~Options() override { delete group; }
    // Items are "&A", "&B" and so on, laid out row by row. With n below rows * cols the last cells
    // stay empty.
    void Grid(int rows, int cols, int n) {
        group->SetRows(rows);
        group->SetCols(cols);
        std::vector<std::string> items;
        for (int i = 0; i < n; ++i)
            items.push_back("&" + std::string(1, char('A' + i)));
        group->SetItems(items);
    }
    void Key(Qt::Key k) { QTest::keyClick(group, k); }
    // The centre of button (c, r).
    QPoint Centre(int c, int r) {
        TCustomControl::UpdateAll(group);
        const TRect b = group->CellBox(c, r);
        return {(b.left + b.right) / 2, (b.top + b.bottom) / 2};
    }
    TBmpBut* group;
    std::vector<int> changes;
};

// With 12 items in 4 columns a step is taken modulo 12: Down from 10 gives 14, so 2, and Up from 2
// gives -2, so 10. Space moves like Down. With nothing chosen the step starts at -1: Down lands on
// 3, Up on -5 + 12 = 7.
TEST_F(Options, KeysWrapWithinTheItems) {
    Show();
    Grid(3, 4, 12);
    group->setFocus();
    struct Case {
        int from;
        Qt::Key key;
        int to;
    } cases[] = {
        {11, Qt::Key_Right, 0}, {0, Qt::Key_Left, 11}, {10, Qt::Key_Down, 2}, {2, Qt::Key_Up, 10},
        {5, Qt::Key_Space, 9},  {5, Qt::Key_Home, 0},  {5, Qt::Key_End, 11},  {-1, Qt::Key_Down, 3},
        {-1, Qt::Key_Up, 7},    {-1, Qt::Key_Left, 10},
    };
    for (const Case& c : cases) {
        group->SetItemindex(c.from);
        Key(c.key);
        EXPECT_EQ(group->Itemindex(), c.to) << c.from << " " << c.key;
    }
    // Fewer items than columns: Up still lands inside 0..n-1.
    Grid(1, 4, 3);
    // Up gives 0 - 4 = -4. Adding the 3 items once still leaves -1; it takes the full modulo to
    // reach 2.
    group->SetItemindex(0);
    Key(Qt::Key_Up);
    EXPECT_EQ(group->Itemindex(), 2);
}

TEST_F(Options, NoItemsMeansKeysDoNothing) {
    Show();
    group->SetCols(3);
    group->setFocus();
    // Drops whatever the setup logged, so the last check sees the keys alone. With no items, a
    // step modulo the item count would divide by zero.
    changes.clear();
    for (Qt::Key k : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Left, Qt::Key_Right, Qt::Key_Space, Qt::Key_Home, Qt::Key_End})
        Key(k);
    EXPECT_EQ(group->Itemindex(), -1);
    EXPECT_TRUE(changes.empty());
}

TEST_F(Options, SetterAlwaysFiresAndToggleFlipsBits) {
    Grid(1, 3, 3);
    group->SetItemindex(1);
    group->SetItemindex(1);
    EXPECT_EQ(changes, (std::vector<int>{1, 1}));
    group->SetToggle(true);
    // With Toggle on, choosing item i flips bit i: item 2 gives 1 << 2 = 4 and a second call
    // clears it. The earlier choice of item 1 left no bit behind.
    group->SetItemindex(2);
    EXPECT_EQ(group->Mask(), 4);
    group->SetItemindex(2);
    EXPECT_EQ(group->Mask(), 0);
    // Mask is only taken with Toggle.
    group->SetMask(3);
    EXPECT_EQ(group->Mask(), 3);
    group->SetToggle(false);
    group->SetMask(0);
    EXPECT_EQ(group->Mask(), 3);
}

TEST_F(Options, ToggleButtonPressedTwiceTurnsItsBitOnAndOff) {
    Show();
    Grid(2, 2, 3);
    group->SetToggle(true);
    // Column 1, row 0 is item 1, whose bit is 2. Press and release make one event together, so two
    // clicks log {1, 1}.
    const QPoint p = Centre(1, 0);
    QTest::mouseClick(group, Qt::LeftButton, {}, p);
    EXPECT_EQ(group->Mask(), 2);
    EXPECT_TRUE(group->Sticky());
    QTest::mouseClick(group, Qt::LeftButton, {}, p);
    EXPECT_EQ(group->Mask(), 0);
    EXPECT_EQ(changes, (std::vector<int>{1, 1}));
    // Enter flips the current button too.
    group->setFocus();
    Key(Qt::Key_Return);
    EXPECT_EQ(group->Mask(), 2);
}

TEST_F(Options, AcceleratorsFromTheItemsAndStarForNone) {
    Show();
    group->SetRows(2);
    group->SetCols(2);
    group->SetItems({"&Bold", "Plain", "&italic", "Other"});
    // One character per item: the letter after the ampersand in upper case, or a star where there
    // is none.
    EXPECT_EQ(group->Accels(), "B*I*");
    group->setFocus();
    QTest::keyClicks(group, "i");
    EXPECT_EQ(group->Itemindex(), 2);
    // A typed character is looked up from the first item on: with item 2 chosen, the star goes to
    // 1 and not on to 3.
    QTest::keyClicks(group, "*");
    EXPECT_EQ(group->Itemindex(), 1);
    // Alt+letter picks the next item with that accelerator.
    EXPECT_TRUE(group->DialogChar('b'));
    EXPECT_EQ(group->Itemindex(), 0);
    EXPECT_FALSE(group->DialogChar('z'));
    group->hide();
    EXPECT_FALSE(group->DialogChar('b'));
}

TEST_F(Options, MouseSelectsAndDragFollowsThePointer) {
    Show();
    Grid(2, 3, 5);
    QTest::mousePress(group, Qt::LeftButton, {}, Centre(0, 0));
    EXPECT_EQ(group->Itemindex(), 0);
    QTest::mouseMove(group, Centre(2, 0));
    EXPECT_EQ(group->Itemindex(), 2);
    // The sixth cell has no item: the selection stays.
    QTest::mouseMove(group, Centre(2, 1));
    EXPECT_EQ(group->Itemindex(), 2);
    QTest::mouseRelease(group, Qt::LeftButton, {}, Centre(2, 1));
    // A point off the grid yields the current item. The press, the moves and the release together
    // beep once.
    EXPECT_EQ(group->HitTest(-5, -5), 2);
    EXPECT_EQ(BeepCount(BeepDefault), 1);
}

TEST_F(Options, CollapsedShowsOneCellAndUnfoldsWhilePressed) {
    Show();
    Grid(3, 3, 9);
    group->SetItemindex(4);
    group->SetCollapse(true);
    EXPECT_EQ(group->size(), QSize(45, 45));
    QTest::mousePress(group, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(group->size(), QSize(3 * 44 + 1, 3 * 44 + 1));
    // Centre is read while the group is unfolded, when cell (2, 2) has its place in the full grid:
    // item 2 * 3 + 2 = 8. The release keeps that item and folds the group to one cell of 44 + 1
    // pixels.
    QTest::mouseMove(group, Centre(2, 2));
    QTest::mouseRelease(group, Qt::LeftButton, {}, Centre(2, 2));
    EXPECT_EQ(group->Itemindex(), 8);
    EXPECT_TRUE(group->Collapse());
    EXPECT_EQ(group->size(), QSize(45, 45));
}

TEST_F(Options, AutoSizeCountsCellsAndTheGroupFrame) {
    group->SetRows(5);
    group->SetCols(3);
    group->SetBw(48);
    group->SetBh(13);
    // A cell takes Bw and Bh plus 4 pixels, and the grid one pixel more: 157 by 86. The frame then
    // adds 12 to the width and the font height plus 8 to the height.
    EXPECT_EQ(group->size(), QSize(3 * 52 + 1, 5 * 17 + 1));
    group->SetGroupon(true);
    const int t = QFontMetrics(MakeQFont(TFont())).height();
    EXPECT_EQ(group->size(), QSize(3 * 52 + 12 + 1, 5 * 17 + 1 + t + 8));
}

TEST_F(Options, GroupCaptionUnderlinesItsAcceleratorInsteadOfShowingTheAmpersand) {
    group->SetGroupon(true);
    struct Case {
        const char* caption;
        const char* shown;
        bool underlined;
    } cases[] = {{" &Type ", " Type ", true}, {"R&&D &Cost", "R&D Cost", true}, {"Plain <b>", "Plain <b>", false}};
    for (const Case& c : cases) {
        group->SetCaption(c.caption);
        TCustomControl::UpdateAll(group);
        auto* label = group->findChild<QLabel*>();
        ASSERT_NE(label, nullptr);
        // Parsing the label's HTML gives the text as a reader sees it. An unescaped "<b>" would
        // vanish as a tag, and ordinary leading spaces would collapse, so no-break spaces are
        // accepted and turned back into blanks.
        QTextDocument doc;
        doc.setHtml(label->text());
        EXPECT_EQ(doc.toPlainText().replace(QChar::Nbsp, QLatin1Char(' ')).toStdString(), c.shown) << c.caption;
        EXPECT_EQ(label->text().contains(QStringLiteral("<u>")), c.underlined) << c.caption;
    }
}

TEST_F(Options, PaintsRaisedPressedAndThePictureWithSilverShowingThrough) {
    Grid(1, 2, 2);
    // Two 40 x 40 pictures side by side, one for each button: a red block in the first and a blue
    // one at the same place in the second, so the colour tells which picture was drawn.
    QImage g(80, 40, QImage::Format_RGB32);
    g.fill(ToQColor(clSilver));
    for (int y = 10; y < 20; ++y)
        for (int x = 10; x < 20; ++x) {
            g.setPixel(x, y, ToQColor(clRed).rgb());
            g.setPixel(40 + x, y, ToQColor(clBlue).rgb());
        }
    group->SetGlyph(g);
    group->SetBcols(2);
    group->SetLabelOn(false);
    TCustomControl::UpdateAll(group);
    const TRect b0 = group->CellBox(0, 0), b1 = group->CellBox(1, 0);
    EXPECT_EQ(Pixel(group, b0.left, b0.top + 5), clWhite);
    EXPECT_EQ(Pixel(group, b0.right - 1, b0.top + 5), clBlack);
    // Picture centred, 2 pixels below the top: its (15, 15) sits here.
    const int px = b0.left + (b0.Width() - 40) / 2;
    EXPECT_EQ(Pixel(group, px + 15, b0.top + 2 + 15), clRed);
    EXPECT_EQ(Pixel(group, px + 5, b0.top + 2 + 5), clSilver);
    // Selected and sticky: pressed face, silver shows the grey fill.
    group->SetItemindex(1);
    group->SetSticky(true);
    EXPECT_EQ(Pixel(group, b1.left, b1.top + 5), clGray);
    EXPECT_EQ(Pixel(group, b1.left + 3, b1.top + 3), clGray);
    EXPECT_EQ(Pixel(group, b1.left + (b1.Width() - 40) / 2 + 15, b1.top + 17), clBlue);
    // Without Sticky every button is drawn raised.
    group->SetSticky(false);
    EXPECT_EQ(Pixel(group, b1.left, b1.top + 5), clWhite);
}

TEST_F(Options, EnterAndEscReachTheHost) {
    Show();
    Grid(1, 2, 2);
    // Both handlers refer to this local, so the keys must be sent before the body ends.
    std::vector<std::string> log;
    group->OnEnterKey = [&](TBmpBut&) { log.push_back("enter"); };
    group->OnEscKey = [&](TBmpBut&) { log.push_back("esc"); };
    group->setFocus();
    Key(Qt::Key_Return);
    Key(Qt::Key_Escape);
    EXPECT_EQ(log, (std::vector<std::string>{"enter", "esc"}));
}

} // namespace
} // namespace krv
