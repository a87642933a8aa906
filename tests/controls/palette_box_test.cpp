// Palette box and colour drop-down: nearest colours, drags, the popup.
#include <QTest>
#include <string>
#include <vector>

#include "control_fixture.h"
#include "controls/palette_box.h"

namespace krv {
namespace {

// Logs Cindex at each Onchange of a Tclrbox, so a test can compare the whole run of selections
// with one list.
class Palette : public ControlTest {
protected:
    Palette() {
        box = new Tclrbox(&window);
        // 14 columns of 12 pixels plus 1 make 169, and 4 rows plus 1 make 49. Entries count from
        // 1, row by row: column c, row r holds r * 14 + c + 1.
        box->setGeometry(10, 10, 169, 49);
        box->Onchange = [this](Tclrbox& b) { changes.push_back(b.Cindex()); };
    }
    ~Palette() override { delete box; }
    QPoint Centre(int i) {
        const TRect r = box->SwatchRect(i);
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    Tclrbox* box;
    std::vector<int> changes;
};

// Slots 1 to 56 hold the big palette. The sixteen standard colours follow, so entry n of the small
// palette matches slot 56 + n.
TEST(PaletteTable, BigAndSmallPalettesHoldTheTableColours) {
    EXPECT_EQ(ClrboxPalette[1], RGBColor(255, 255, 255));
    EXPECT_EQ(ClrboxPalette[16], RGBColor(161, 161, 161));
    EXPECT_EQ(ClrboxPalette[44], RGBColor(0, 0, 0));
    EXPECT_EQ(ClrboxPalette[56], RGBColor(64, 0, 128));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(ClrboxPalette[size_t(57 + i)], StandardColors[size_t(i)]) << i;
    EXPECT_EQ(StandardColors[1], clNavy);
    EXPECT_EQ(StandardColors[15], clWhite);
}

TEST_F(Palette, ValueSelectsTheNearestEntryEarlierOnTies) {
    struct Case {
        TColor value;
        int entry;
    } cases[] = {
        {RGBColor(0, 255, 0), 21},      {RGBColor(250, 250, 250), 1}, {RGBColor(255, 0, 0), 25},
        // Halfway between (128,128,255) entry 3 and (0,0,255) entry 17.
        {RGBColor(64, 64, 255), 3},     {RGBColor(1, 1, 1), 44},
    };
    for (const Case& c : cases) {
        box->Setvalue(c.value);
        EXPECT_EQ(box->Cindex(), c.entry) << std::hex << c.value;
    }
    // The stored value becomes the entry's colour unless the entry was already chosen.
    box->Setvalue(RGBColor(250, 250, 250));
    EXPECT_EQ(box->value(), RGBColor(255, 255, 255));
    box->Setvalue(RGBColor(251, 251, 251));
    EXPECT_EQ(box->value(), RGBColor(251, 251, 251));
    box->SetBig(false);
    // Only the sixteen standard colours compete now, and navy (0, 0, 128) is just 2 away.
    box->Setvalue(RGBColor(0, 0, 130));
    EXPECT_EQ(box->Cindex(), 2); // navy
    EXPECT_EQ(box->value(), clNavy);
}

TEST_F(Palette, EverySelectionBeepsAndFiresAlsoFromCode) {
    box->SetCindex(5);
    // The same entry again neither beeps nor fires, so three calls give two events.
    box->SetCindex(5);
    box->Setvalue(RGBColor(0, 0, 255));
    EXPECT_EQ(changes, (std::vector<int>{5, 17}));
    EXPECT_EQ(BeepCount(BeepDefault), 2);
    box->SetCindex(57); // beyond the big palette: ignored
    box->SetCindex(-1);
    EXPECT_EQ(box->Cindex(), 17);
    // The small palette has 16 entries: the old choice of 17 falls back to 0, and below 17 is
    // refused while 16 is taken.
    box->SetBig(false);
    EXPECT_EQ(box->Cindex(), 0);
    box->SetCindex(17);
    EXPECT_EQ(box->Cindex(), 0);
    box->SetCindex(16);
    EXPECT_EQ(box->value(), clWhite);
}

TEST_F(Palette, DragSelectsEachSwatchAndClampsAtTheEdges) {
    QTest::mousePress(box, Qt::LeftButton, {}, Centre(1));
    QTest::mouseMove(box, Centre(2));
    QTest::mouseMove(box, Centre(3));
    QTest::mouseMove(box, QPoint(-40, -40));  // past the top-left: entry 1
    QTest::mouseMove(box, QPoint(900, 900)); // past the bottom-right: entry 56
    // The release selects too: y = 20 is in row 1 and x is held to column 13, so 1 * 14 + 13 + 1 =
    // 28.
    QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(900, 20));
    EXPECT_EQ(changes, (std::vector<int>{1, 2, 3, 1, 56, 28}));
    // Each axis is clamped by itself: (0, 1000) keeps column 0 and stops at row 3, so 3 * 14 + 1 =
    // 43.
    struct Case {
        int x, y, entry;
    } cases[] = {{-1000, 20, 15}, {20, -1000, 2}, {1000, 0, 14}, {0, 1000, 43}};
    for (const Case& c : cases)
        EXPECT_EQ(box->EntryAt(c.x, c.y), c.entry) << c.x << "," << c.y;
}

TEST_F(Palette, TurnedGridRunsAlongTheColumns) {
    // The sides swap roles: 4 columns of 14 pixels and 14 rows of 12, each plus 1.
    box->setGeometry(10, 10, 57, 169);
    box->SetOrient(1);
    EXPECT_EQ(box->CellWidth(), 14);
    EXPECT_EQ(box->CellHeight(), 12);
    // Entry 2 sits below entry 1; entry 15 starts the second column.
    EXPECT_EQ(box->SwatchRect(2), (TRect{0, 12, 15, 25}));
    // A swatch is one pixel larger than its cell, so neighbours share an outline: this one starts
    // at 14, while the first column reaches up to 15.
    EXPECT_EQ(box->SwatchRect(15), (TRect{14, 0, 29, 13}));
    EXPECT_EQ(box->EntryAt(20, 5), 15);
}

TEST_F(Palette, PaintsSwatchesSharedOutlinesAndTheSelectionFrame) {
    EXPECT_EQ(box->CellWidth(), 12);
    EXPECT_EQ(box->CellHeight(), 12);
    EXPECT_EQ(Pixel(box, 0, 0), clBlack);
    EXPECT_EQ(Pixel(box, 12, 5), clBlack); // shared by entries 1 and 2
    EXPECT_EQ(Pixel(box, 5, 5), RGBColor(255, 255, 255));
    EXPECT_EQ(Pixel(box, 17, 5), RGBColor(223, 223, 223));
    EXPECT_EQ(Pixel(box, 17, 17), RGBColor(161, 161, 161));
    box->SetCindex(16);
    // The frame is a white ring on the outline with a black ring inside it. Choosing another entry
    // must paint both over, or the old frame would stay.
    const TRect r = box->SwatchRect(16);
    EXPECT_EQ(Pixel(box, r.left, r.top + 5), clWhite);
    EXPECT_EQ(Pixel(box, r.left + 1, r.top + 5), clBlack);
    EXPECT_EQ(Pixel(box, r.left + 5, r.top + 5), RGBColor(161, 161, 161));
    box->SetCindex(1);
    EXPECT_EQ(Pixel(box, r.left, r.top + 5), clBlack);
    EXPECT_EQ(Pixel(box, r.left + 1, r.top + 5), RGBColor(161, 161, 161));
}

// Logs both events of a Tclrcombo in one list, so that their order can be checked as well.
class ColourCombo : public ControlTest {
protected:
    ColourCombo() {
        combo = new Tclrcombo(&window);
        // Leaves room above the button for the popup, which is 49 pixels high.
        combo->move(100, 300);
        combo->SetCaption(QStringLiteral("B"));
        combo->onclick = [this](Tclrcombo&) { log.push_back("click"); };
        combo->Onchange = [this](Tclrcombo& c) { log.push_back("change " + std::to_string(c.Clr())); };
        Show();
    }
    ~ColourCombo() override { delete combo; }
    Tclrcombo* combo;
    std::vector<std::string> log;
};

TEST_F(ColourCombo, OpensAboveChoosesAndCloses) {
    QTest::mousePress(combo, Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_TRUE(combo->Popup()->isVisible());
    const QRect g = combo->Popup()->geometry();
    const QPoint top = combo->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(g, QRect(top.x(), top.y() - 49, 169, 49));
    // Releasing on the button leaves the popup open for the choice made next.
    QTest::mouseRelease(combo, Qt::LeftButton, {}, QPoint(10, 10));
    Tclrbox* box = combo->Box();
    const TRect r = box->SwatchRect(25);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(r.left + 5, r.top + 5));
    EXPECT_FALSE(combo->Popup()->isVisible());
    EXPECT_EQ(combo->Clr(), RGBColor(255, 0, 0));
    EXPECT_EQ(log, (std::vector<std::string>{"click", "change " + std::to_string(RGBColor(255, 0, 0))}));
    // A popup still active would go on taking the mouse from the other windows.
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(ColourCombo, PressOnTheBoxOrOutsideClosesWithoutAChoice) {
    QTest::mousePress(combo, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mousePress(combo, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(combo->Popup()->isVisible());
    QTest::mousePress(combo, Qt::LeftButton, {}, QPoint(10, 10));
    // Qt sends a press outside an open popup to the popup itself, with coordinates beyond its
    // rectangle.
    QTest::mousePress(combo->Popup(), Qt::LeftButton, {}, QPoint(-30, 200));
    EXPECT_FALSE(combo->Popup()->isVisible());
    EXPECT_TRUE(log.empty());
}

TEST_F(ColourCombo, TextColourFollowsTheSwatchAndFacePaints) {
    struct Case {
        TColor clr, text;
    } cases[] = {{clWhite, clBlack}, {clBlack, clWhite}, {clNavy, clWhite}, {clLime, clBlack}, {clRed, clBlack},
                 {RGBColor(128, 200, 0), clBlack}, {RGBColor(129, 0, 0), clBlack}};
    // The cases fit one rule: a channel above 128 gives black text. Navy's blue is exactly 128, so
    // its text is white; a red of 129 is enough for black.
    for (const Case& c : cases) {
        combo->SetClr(c.clr);
        EXPECT_EQ(combo->TextColor(), c.text) << std::hex << c.clr;
    }
    // Navy gives white text, so the outline differs from both the swatch and the silver face.
    combo->SetClr(clNavy);
    EXPECT_EQ(Pixel(combo, 4, 10), clWhite);  // the swatch outline in the text colour
    EXPECT_EQ(Pixel(combo, 30, 10), clNavy);  // the swatch
    EXPECT_EQ(Pixel(combo, 0, 10), clWhite);  // released face
    EXPECT_EQ(Pixel(combo, 99, 10), clBlack);
    EXPECT_EQ(Pixel(combo, 91, 9), clBlack);  // the triangle pointing up
    EXPECT_EQ(Pixel(combo, 91, 4), clSilver);
}

} // namespace
} // namespace krv
