// The list menu and the macro menu form.
#include <QTest>
#include <string>
#include <vector>

#include "control_fixture.h"
#include "controls/list_menu.h"

namespace krv {
namespace {

// Drives a ttabmenu with synthetic keys and mouse events and checks its current row, the order of
// its callbacks and the pixels it paints. The fixture shows and focuses a four-row menu whose
// callbacks append text to log, so tests compare whole event sequences and clear log after setup
// that may move the row. The MacroMenu tests need no fixture: they open a TMmenu form around such
// a menu and check how a choice becomes the form's result and how its title drags it.
class ListMenu : public ControlTest {
protected:
    ListMenu() {
        menu = new ttabmenu(&window);
        menu->setGeometry(10, 10, 120, 120);
        menu->SetItems({"&Format", "&Shade", "Typeface", "&Lock"});
        menu->OnEnterkey = [this](ttabmenu& m) { log.push_back("enter " + std::to_string(m.ItemIndex())); };
        menu->OnEsckey = [this](ttabmenu&) { log.push_back("esc"); };
        menu->OnChange = [this](ttabmenu& m) { log.push_back("change " + std::to_string(m.ItemIndex())); };
        Show();
        menu->setFocus();
    }
    // Deleted while log still exists: the callbacks write to log, which is destroyed before the
    // base class's members.
    ~ListMenu() override { delete menu; }
    void Key(Qt::Key k) { QTest::keyClick(menu, k); }
    // Aims 5 pixels below the row's top. The row need not exist: RowY(7) gives a point below the
    // four rows.
    int RowY(int i) { return menu->FirstRowOffset() + i * ttabmenu::RowHeight + 5; }
    ttabmenu* menu;
    std::vector<std::string> log;
};

TEST_F(ListMenu, KeysWrapAndAcceleratorsChooseAtOnce) {
    // Moves wrap modulo the four rows, and Space steps like Down. With no current row Up gives 2,
    // not the last row: -1 - 1 + 4 = 2.
    struct Case {
        int from;
        Qt::Key key;
        int to;
    } cases[] = {{0, Qt::Key_Up, 3}, {3, Qt::Key_Down, 0}, {1, Qt::Key_Space, 2}, {2, Qt::Key_Home, 0},
                 {1, Qt::Key_End, 3}, {-1, Qt::Key_Down, 0}, {-1, Qt::Key_Up, 2}};
    for (const Case& c : cases) {
        menu->SetItemIndex(c.from);
        Key(c.key);
        EXPECT_EQ(menu->ItemIndex(), c.to) << c.from << " " << c.key;
    }
    log.clear();
    // The loop ended on row 2, so the jump to "&Lock" reports a change before the accept; the
    // lower-case key matches its "L".
    QTest::keyClicks(menu, "l");
    EXPECT_EQ(log, (std::vector<std::string>{"change 3", "enter 3"}));
    // A row without "&" answers to "!".
    log.clear();
    QTest::keyClicks(menu, "!");
    EXPECT_EQ(log, (std::vector<std::string>{"change 2", "enter 2"}));
    EXPECT_EQ(menu->Accels(), "FS!L");
    log.clear();
    // Return accepts the row already current, so no change is logged before "enter 2".
    Key(Qt::Key_Return);
    Key(Qt::Key_Escape);
    EXPECT_EQ(log, (std::vector<std::string>{"enter 2", "esc"}));
}

TEST_F(ListMenu, NoRowsMeansKeysDoNothing) {
    menu->SetItems({});
    log.clear();
    for (Qt::Key k : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Space, Qt::Key_Home, Qt::Key_End})
        Key(k);
    QTest::keyClicks(menu, "f!");
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(menu->ItemIndex(), -1);
}

TEST_F(ListMenu, MouseChoosesOnReleaseOverARowAndFloatFollows) {
    QTest::mousePress(menu, Qt::LeftButton, {}, QPoint(30, RowY(1)));
    QTest::mouseMove(menu, QPoint(30, RowY(2)));
    QTest::mouseRelease(menu, Qt::LeftButton, {}, QPoint(30, RowY(2)));
    EXPECT_EQ(log, (std::vector<std::string>{"change 1", "change 2", "enter 2"}));
    log.clear();
    QTest::mousePress(menu, Qt::LeftButton, {}, QPoint(30, RowY(0)));
    // The press has already moved the row to 0; releasing below the rows accepts nothing but does
    // not undo that move.
    QTest::mouseRelease(menu, Qt::LeftButton, {}, QPoint(30, RowY(7)));
    EXPECT_EQ(log, (std::vector<std::string>{"change 0"}));
    // Without a button only Float follows the pointer.
    QTest::mouseMove(menu, QPoint(30, RowY(3)));
    EXPECT_EQ(menu->ItemIndex(), 0);
    menu->Float = true;
    QTest::mouseMove(menu, QPoint(30, RowY(2)));
    EXPECT_EQ(menu->ItemIndex(), 2);
    EXPECT_EQ(menu->RowAt(2), -1);
}

TEST_F(ListMenu, HintsFollowTheCurrentRow) {
    menu->Hints = {"Number format", "Background"};
    menu->SetItemIndex(1);
    EXPECT_EQ(menu->Hint(), QStringLiteral("Background"));
    // Row 3 has no entry in the two-element Hints, so the hint of row 1 stays.
    menu->SetItemIndex(3);
    EXPECT_EQ(menu->Hint(), QStringLiteral("Background"));
}

TEST_F(ListMenu, MarksAndNoblueAndClearMarksAtTheNextPaint) {
    menu->SetNoblue(true);
    menu->MarkItem(1);
    menu->MarkItem(9);  // no such row
    menu->MarkItem(-1);
    EXPECT_TRUE(menu->Marked(1));
    EXPECT_FALSE(menu->Marked(9));
    // Puts the highlight on row 0, so that row 1 is painted as an ordinary marked row.
    menu->SetItemIndex(0);
    const TRect row = menu->RowBox(1);
    const TRect text{row.left + 3, row.top + 3, row.left + 60, row.bottom - 3};
    EXPECT_GT(CountColor(menu, text, clBlue), 5);
    menu->ClearMarks();
    EXPECT_GT(CountColor(menu, text, clBlue), 5); // no repaint yet
    menu->Repaint();
    EXPECT_EQ(CountColor(menu, text, clBlue), 0);
}

TEST_F(ListMenu, CurrentRowIsHighlightedWhileFocusedAndFramesDrawn) {
    menu->SetItemIndex(1);
    menu->Repaint();
    const TRect row = menu->RowBox(1);
    EXPECT_EQ(Pixel(menu, row.left + 40, row.top + 2), clNavy);
    EXPECT_EQ(Pixel(menu, row.left, row.top + 5), clWhite); // style 3: white left edge
    const TRect other = menu->RowBox(0);
    EXPECT_EQ(Pixel(menu, other.left + 40, other.top + 2), clBtnFace);
    // Sunken menu frame: grey top-left, white bottom-right.
    EXPECT_EQ(Pixel(menu, 1, 50), clGray);
    EXPECT_EQ(Pixel(menu, 119, 50), clWhite);
    // Losing the focus removes the highlight but keeps the current row; Barfocus then shows it
    // without focus.
    menu->clearFocus();
    EXPECT_EQ(Pixel(menu, row.left + 40, row.top + 2), clBtnFace);
    menu->SetBarfocus(true);
    EXPECT_EQ(Pixel(menu, menu->RowBox(1).left + 40, row.top + 2), clNavy);
}

TEST_F(ListMenu, MarginSetToItsValueDoesNothingAndSizesFollowText) {
    // Flushes pending paints first, so that HasInvalid answers for SetMargin alone.
    TCustomControl::UpdateAll(menu);
    menu->SetMargin(8);
    EXPECT_FALSE(menu->HasInvalid());
    menu->SetMargin(12);
    EXPECT_TRUE(menu->HasInvalid());
    // Four rows of 20, the new margin of 12, then 1 and 32: 125 pixels.
    EXPECT_EQ(menu->Maxheight(), 4 * 20 + 12 + 1 + 32);
    const int before = menu->FirstRowOffset();
    menu->SetCaption("Pages");
    EXPECT_EQ(menu->FirstRowOffset(), before + QFontMetrics(MakeQFont(TFont())).height() + 5);
    EXPECT_GE(menu->Maxwidth(), QFontMetrics(MakeQFont(TFont())).horizontalAdvance("Typeface") + 32);
}

TEST(MacroMenu, ResultIsTheRowNumberOrCountPlusOneForEsc) {
    struct Case {
        std::vector<Qt::Key> keys;
        int result;
    } cases[] = {{{Qt::Key_Return}, 1},
                 {{Qt::Key_Down, Qt::Key_Return}, 2},
                 {{Qt::Key_Up, Qt::Key_Return}, 3},
                 {{Qt::Key_Escape}, 4}};
    for (const Case& c : cases) {
        TMmenu form;
        form.ttabmenu1->SetItems({"&Print", "&Save", "&Quit"});
        // open returns at once, unlike exec, so the keys can be sent from here.
        form.open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        EXPECT_EQ(form.ttabmenu1->ItemIndex(), 0);
        EXPECT_EQ(form.width(), 108);
        for (Qt::Key k : c.keys)
            QTest::keyClick(form.ttabmenu1, k);
        // Rows count from 1, and Esc gives 3 + 1 = 4 here. Up from row 0 wraps to row 2, hence 3.
        EXPECT_EQ(form.result(), c.result);
        EXPECT_FALSE(form.isVisible());
    }
}

TEST(MacroMenu, TitleDragsTheForm) {
    TMmenu form;
    form.ttabmenu1->SetItems({"&One"});
    form.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QPoint before = form.pos();
    QTest::mousePress(form.Title, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseMove(form.Title, QPoint(25, 15));
    // The title has moved with the form, so this same local point now lies further along the
    // screen; the release must not move the form again.
    QTest::mouseRelease(form.Title, Qt::LeftButton, {}, QPoint(25, 15));
    EXPECT_EQ(form.pos(), before + QPoint(20, 10));
}

} // namespace
} // namespace krv
