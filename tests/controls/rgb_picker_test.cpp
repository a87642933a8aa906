// The RGB colour picker: palette and sliders coupled, fields, Ignore.
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTest>

#include "control_fixture.h"
#include "controls/palette_box.h"
#include "controls/rgb_picker.h"

namespace krv {
namespace {

// Checks that the picker's palette, sliders, text fields and preview stay in step with one stored
// colour. Each test gets a fresh picker on the fixture's window, with handlers that count changes
// and clicks. Colours set by code, slider moves and simulated typing then drive it. Tests that
// edit from black set white first, because setting the colour already stored selects no swatch.
class RgbPicker : public ControlTest {
protected:
    RgbPicker() {
        picker = new Tcformat(&window);
        picker->SetCaption("Shade");
        picker->Onchange = [this](Tcformat&) { ++changes; };
        picker->Onclick = [this](QWidget&) { ++clicks; };
    }
    // Runs before the base fixture is torn down, so the picker leaves its parent first, and its
    // handlers, which capture this, go before the counters do.
    ~RgbPicker() override { delete picker; }
    TColor CaptionColor() const { return FromQColor(picker->CaptionLabel->palette().color(QPalette::WindowText)); }
    Tcformat* picker;
    int changes = 0, clicks = 0;
};

TEST_F(RgbPicker, PaletteColourShowsInPreviewSlidersAndSwatch) {
    picker->SetColor(RGBColor(0, 128, 255));
    EXPECT_EQ(picker->PreviewColor(), RGBColor(0, 128, 255));
    EXPECT_EQ(picker->Sliders[0]->value(), 0);
    EXPECT_EQ(picker->Sliders[1]->value(), 128);
    EXPECT_EQ(picker->Sliders[2]->value(), 255);
    EXPECT_EQ(picker->Fields[1]->text(), QStringLiteral("128"));
    EXPECT_EQ(picker->Palette->Cindex(), 18);
    EXPECT_EQ(picker->Color(), RGBColor(0, 128, 255));
    // Setting the colour from code raises no Onclick; the typing tests below show that user edits
    // do.
    EXPECT_EQ(clicks, 0);
}

TEST_F(RgbPicker, RedSliderFollowsUntilAnotherSwatchIsNearerThenSnaps) {
    // Black is the stored colour at the start: nothing is selected yet.
    picker->SetColor(clBlack);
    EXPECT_EQ(picker->Palette->Cindex(), 0);
    picker->SetColor(clWhite);
    picker->SetColor(clBlack);
    ASSERT_EQ(picker->Palette->Cindex(), 44);
    ResetBeeps();
    // Red 20 is 20 away from black but 108 from (128, 0, 0), so the black swatch stays selected
    // and the preview shows the unsnapped colour.
    picker->Sliders[0]->setValue(20);
    EXPECT_EQ(picker->PreviewColor(), RGBColor(20, 0, 0));
    EXPECT_EQ(picker->Palette->Cindex(), 44);
    EXPECT_EQ(BeepCount(), 0);
    // (100, 0, 0) is nearer to (128, 0, 0), entry 53, than to black.
    picker->Sliders[0]->setValue(100);
    // The distances are now 28 and 100. The snap moves the stored colour and the preview to the
    // swatch as well as the index, with one beep.
    EXPECT_EQ(picker->Palette->Cindex(), 53);
    EXPECT_EQ(picker->Color(), RGBColor(128, 0, 0));
    EXPECT_EQ(picker->PreviewColor(), RGBColor(128, 0, 0));
    EXPECT_EQ(BeepCount(BeepDefault), 1);
}

TEST_F(RgbPicker, FieldsClampTheirSliderAndReportUserChanges) {
    picker->SetColor(clWhite);
    picker->SetColor(clBlack);
    picker->Fields[2]->clear();
    QTest::keyClicks(picker->Fields[2], "300");
    EXPECT_EQ(picker->Sliders[2]->value(), 255);
    // User typing turns the caption blue; with Ignore set, it stays black.
    EXPECT_EQ(CaptionColor(), clBlue);
    EXPECT_GT(clicks, 0);
    picker->Fields[0]->setText("x");
    // The field then holds no digit, which counts as 0.
    QTest::keyClicks(picker->Fields[0], "-");
    EXPECT_EQ(picker->Sliders[0]->value(), 0);
}

// Whatever is typed, a field shows the part its slider and the colour hold.
TEST_F(RgbPicker, EachFieldShowsTheValueItHolds) {
    const struct {
        const char* typed;
        // The digits typed, clamped to 255, before any snap: "-5" gives 5 and "7x" gives 7.
        int held;
    } cases[] = {{"-5", 5}, {"ab", 0}, {"300", 255}, {"12", 12}, {"7x", 7}};
    for (const auto& c : cases) {
        picker->SetColor(clWhite);
        picker->SetColor(clBlack);
        QLineEdit* red = picker->Fields[0];
        // With the old text selected, the first key replaces it instead of adding to it.
        red->selectAll();
        QTest::keyClicks(red, c.typed);
        const int slider = picker->Sliders[0]->value();
        EXPECT_EQ(red->text(), QString::number(slider)) << c.typed;
        EXPECT_EQ(int(picker->Color() & 0xFF), slider) << c.typed;
        if (slider == c.held) continue;
        // Only a snap to a nearer swatch may move the slider off what was typed.
        EXPECT_EQ(picker->Color(), picker->Palette->value()) << c.typed;
    }
}

TEST_F(RgbPicker, UpAndDownMoveBetweenTheRowsAndWrap) {
    // Qt gives keyboard focus only to a widget that is visible in an active window.
    Show();
    picker->Fields[2]->setFocus();
    QTest::keyClick(picker->Fields[2], Qt::Key_Down);
    EXPECT_EQ(Focus(), static_cast<QWidget*>(picker->Fields[0]));
    QTest::keyClick(picker->Fields[0], Qt::Key_Up);
    EXPECT_EQ(Focus(), static_cast<QWidget*>(picker->Fields[2]));
    int enters = 0;
    picker->OnEnterKey = [&](Tcformat&) { ++enters; };
    // Return in a field hands the focus to the picker; the two Returns together raise OnEnterKey
    // once.
    QTest::keyClick(picker->Fields[2], Qt::Key_Return);
    EXPECT_EQ(Focus(), static_cast<QWidget*>(picker));
    QTest::keyClick(picker, Qt::Key_Return);
    EXPECT_EQ(enters, 1);
}

TEST_F(RgbPicker, IgnoreKeepsTheCaptionBlackAndClickSilent) {
    picker->SetIgnore(true);
    EXPECT_EQ(CaptionColor(), clBlack);
    // Cleared here so that only the typing below is counted: Ignore silences Onclick but not
    // Onchange.
    changes = 0;
    QTest::keyClicks(picker->Fields[1], "200");
    EXPECT_EQ(CaptionColor(), clBlack);
    EXPECT_EQ(clicks, 0);
    EXPECT_GT(changes, 0);
}

TEST_F(RgbPicker, GeometryOfTheParts) {
    EXPECT_EQ(picker->size(), QSize(200, 147));
    EXPECT_EQ(picker->Inner->geometry(), QRect(4, 14, 190, 135));
    picker->SetMargin(20);
    EXPECT_EQ(picker->Inner->y(), 20);
    // Qt positions are relative to the parent widget, so the margin of 20 does not show in the
    // palette's y of 0.
    EXPECT_EQ(picker->Palette->geometry(), QRect(12, 0, 170, 58));
    EXPECT_EQ(picker->Sliders[1]->geometry(), QRect(20, 84, 81, 18));
    EXPECT_EQ(picker->Fields[2]->geometry(), QRect(103, 104, 37, 21));
    EXPECT_EQ(picker->Preview->geometry(), QRect(144, 64, 41, 57));
    EXPECT_EQ(picker->Sliders[0]->pageStep(), 4);
}

} // namespace
} // namespace krv
