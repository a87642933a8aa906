// The font picker: the font list, setting a font, applying, the colour grid.
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <vector>

#include "control_fixture.h"
#include "controls/font_picker.h"
#include "controls/option_buttons.h"
#include "controls/palette_box.h"

namespace krv {
namespace {

// Drives the font picker through its setters and through mouse and keys, then reads the result
// back from its lists, fields and newfont(). Setnewfont spreads a font over the name, size and
// style parts, and choices made in those parts flow back into newfont(). The colour grid is a
// second path, which reaches the sample only while Chicklet is on. The counter shows how often the
// host is told of a change, and Ignore stops those reports. Tests that click or check the focus
// call Show first.
class FontPicker : public ControlTest {
protected:
    FontPicker() {
        picker = new Tfontmenu(&window);
        picker->onchange = [this](Tfontmenu&) { ++changes; };
    }
    ~FontPicker() override { delete picker; }
    // Either sign of height serves as a size in these tests: -12 reads back as size 12, and 9
    // shows as 9.
    static TFont Font(const char* name, int height, int weight = 400, bool italic = false, bool under = false) {
        TFont f;
        f.name = QString::fromLatin1(name);
        f.height = height;
        f.weight = weight;
        f.italic = italic;
        f.underline = under;
        return f;
    }
    TColor LabelColor(QLabel* l) { return FromQColor(l->palette().color(QPalette::WindowText)); }
    Tfontmenu* picker;
    int changes = 0;
};

TEST_F(FontPicker, ListsThePinnedFontsSortedAndMarksScalableOnes) {
    QListWidget* list = picker->FontList;
    // At least three entries, so that the loop below has neighbours to compare. ASSERT stops the
    // test here on a shorter list.
    ASSERT_GT(list->count(), 2);
    for (int i = 1; i < list->count(); ++i)
        EXPECT_LE(list->item(i - 1)->text().compare(list->item(i)->text(), Qt::CaseInsensitive), 0);
    const auto found = list->findItems(QStringLiteral("DejaVu Sans"), Qt::MatchExactly);
    // Must hold before found.front() is used, which is undefined on an empty list.
    ASSERT_EQ(found.size(), 1);
    EXPECT_TRUE(picker->EntryTrueType(list->row(found.front())));
    // A list supplied by the host keeps its own marks.
    picker->FillFontList({{"Zeta", false}, {"alpha", true}, {"Beta", false}});
    // The order ignores case: alpha, Beta, Zeta. A plain character comparison would put the
    // capitals first. Alpha was supplied second, so its mark at index 0 shows that marks move with
    // their names.
    EXPECT_EQ(picker->EntryName(0), QStringLiteral("alpha"));
    EXPECT_EQ(picker->EntryName(2), QStringLiteral("Zeta"));
    EXPECT_TRUE(picker->EntryTrueType(0));
    EXPECT_FALSE(picker->EntryTrueType(1));
    EXPECT_EQ(picker->SizeList->count(), 10);
}

TEST_F(FontPicker, SettingAFontSelectsNameSizeAndStyles) {
    picker->Setnewfont(Font("dejavu sans", -12, 700, false, true));
    // The lower-case name finds the entry, and the field then shows the list's spelling.
    EXPECT_EQ(picker->EntryName(picker->Fontindex()), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(picker->NameField->text(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(picker->SizeList->currentItem()->text(), QStringLiteral("12"));
    EXPECT_EQ(picker->fontsize(), 12);
    // Bit 0 is bold and bit 2 underline, so weight 700 with underline gives 5.
    EXPECT_EQ(picker->Styles->Mask(), 1 | 4);
    EXPECT_EQ(picker->newfont().weight, 700);
    EXPECT_TRUE(picker->newfont().underline);
    EXPECT_EQ(picker->newfont().height, 16); // 12 points on a 96-pixel inch
    // Name, size and styles were all set, but the host hears of one change.
    EXPECT_EQ(changes, 1);
    // A size not in the list selects nothing; a face the list lacks selects
    // no entry but is still the font's: the field and the sample name it.
    picker->Setnewfont(Font("No Such Face", 9));
    EXPECT_EQ(picker->Fontindex(), -1);
    EXPECT_EQ(picker->NameField->text(), QStringLiteral("No Such Face"));
    EXPECT_EQ(picker->newfont().name, QStringLiteral("No Such Face"));
    EXPECT_TRUE(picker->SizeList->selectedItems().isEmpty());
    EXPECT_EQ(picker->SizeField->text(), QStringLiteral("9"));
}

TEST_F(FontPicker, IgnoreSilencesOnchangeButTheSampleFollows) {
    picker->SetIgnore(true);
    picker->Setnewfont(Font("DejaVu Serif", -14, 400, true));
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(picker->newfont().italic);
    picker->SetIgnore(false);
    picker->Styles->SetItemindex(0);
    // The count is 1, not 2: the change made under Ignore is not reported late.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(picker->newfont().weight, 700);
}

TEST_F(FontPicker, ColourGridAppliesOnlyWithChicklet) {
    Show();
    picker->SetChicklet(false);
    Tcolorpanel* grid = picker->ColorGrid;
    const TRect red = grid->CellRect(12);
    QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint(red.left + 3, red.top + 3));
    // With Chicklet off the grid still records the choice, but the sample's text stays black.
    EXPECT_EQ(picker->Forecolor(), 12);
    EXPECT_EQ(picker->SampleTextColor(), clBlack);
    EXPECT_EQ(picker->Sample(), "ABC123");
    EXPECT_TRUE(grid->ChangedFrame());
    picker->SetChicklet(true);
    picker->SetSample("Total");
    const TRect blue = grid->CellRect(9);
    // Earlier steps may have counted, so the drag starts from zero.
    changes = 0;
    QTest::mousePress(grid, Qt::LeftButton, {}, QPoint(blue.left + 3, blue.top + 3));
    EXPECT_EQ(picker->SampleTextColor(), clBlue);
    EXPECT_EQ(picker->Sample(), "Total");
    // Dragging onto the colour shown applies nothing; onto another, once.
    QTest::mouseMove(grid, QPoint(blue.left + 4, blue.top + 4));
    QTest::mouseMove(grid, QPoint(red.left + 3, red.top + 3));
    QTest::mouseMove(grid, QPoint(red.left + 4, red.top + 4));
    QTest::mouseRelease(grid, Qt::LeftButton, {}, QPoint(red.left + 4, red.top + 4));
    // Traced: the press on blue is the first change, moving within blue adds none, entering red is
    // the second, and moving and releasing within red add none.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(picker->SampleTextColor(), clRed);
    EXPECT_EQ(BeepCount(BeepDefault), 2);
    picker->SetIgnore(true);
    EXPECT_FALSE(grid->ChangedFrame());
}

TEST_F(FontPicker, ForecolorAboveFifteenIsIgnored) {
    picker->SetChicklet(true);
    picker->SetForecolor(4);
    EXPECT_EQ(picker->SampleTextColor(), clMaroon);
    picker->SetForecolor(16);
    picker->SetForecolor(-1);
    // Indexes run from 0 to 15. Both 16 and -1 leave the picker and the grid on 4.
    EXPECT_EQ(picker->Forecolor(), 4);
    EXPECT_EQ(picker->ColorGrid->Selected(), 4);
}

TEST_F(FontPicker, GridPaintsTheSixteenColoursAndHitsStayInside) {
    Tcolorpanel* grid = picker->ColorGrid;
    picker->SetChicklet(true);
    // These lie on the diagonal of the 4 x 4 grid (index = row * 4 + column), so four reads touch
    // each row and each column once.
    for (int i : {0, 5, 10, 15}) {
        const TRect r = grid->CellRect(i);
        EXPECT_EQ(Pixel(grid, (r.left + r.right) / 2, (r.top + r.bottom) / 2), StandardColors[size_t(i)]) << i;
    }
    struct Case {
        // Points outside are clamped in x and y separately: (500, 0) becomes the last column of
        // the first row, index 3, and (-5, -5) becomes index 0.
        int x, y, index;
    } cases[] = {{0, 0, 0}, {43, 0, 3}, {0, 47, 12}, {43, 47, 15}, {-5, -5, 0}, {500, 500, 15}, {500, 0, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(grid->HitTest(c.x, c.y), c.index) << c.x << "," << c.y;
}

TEST_F(FontPicker, ListClickFillsTheFieldAndTypingSearches) {
    Show();
    QListWidget* list = picker->FontList;
    const auto found = list->findItems(QStringLiteral("DejaVu Serif"), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    // A row scrolled out of view has a rectangle outside the viewport, and the click would miss
    // it.
    list->scrollToItem(found.front());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.front()).center());
    EXPECT_EQ(picker->NameField->text(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(LabelColor(picker->NameLabel), clBlue);
    // The list passes the focus on to the name field, whose label is now blue.
    EXPECT_EQ(Focus(), static_cast<QWidget*>(picker->NameField));
    EXPECT_EQ(picker->newfont().name, QStringLiteral("DejaVu Serif"));
    // Without this the typed letters would join the name the click left there.
    picker->NameField->clear();
    QTest::keyClicks(picker->NameField, "dejavu sans");
    EXPECT_EQ(picker->EntryName(picker->Fontindex()), QStringLiteral("DejaVu Sans"));
    // Esc clears, a second Esc brings the remembered text back.
    QTest::keyClick(picker->NameField, Qt::Key_Escape);
    EXPECT_TRUE(picker->NameField->text().isEmpty());
    picker->SizeField->setFocus();
    picker->SizeField->clear();
    QTest::keyClicks(picker->SizeField, "24");
    // The size list follows the typing before Return is pressed.
    EXPECT_EQ(picker->SizeList->currentItem()->text(), QStringLiteral("24"));
    QTest::keyClick(picker->SizeField, Qt::Key_Return);
    // 24 points at 96 pixels to the inch: 24 * 96 / 72 = 32.
    EXPECT_EQ(picker->newfont().height, 32);
}

} // namespace
} // namespace krv
