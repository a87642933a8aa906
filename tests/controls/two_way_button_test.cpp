// The two-way speed button: halves, repeat, painting.
#include <QTest>
#include <string>
#include <vector>

#include "control_fixture.h"
#include "controls/two_way_button.h"

namespace krv {
namespace {

// Sends mouse presses and releases to a two-way button and checks which handler fires, how a held
// press repeats and what is painted. The three handlers append "up", "dn" or "click" to one shared
// log, so a test can compare both the number and the order of events. The mode decides how a point
// maps to a half, and the fixture's clock drives the repeats without real waiting.
class TwoWay : public ControlTest {
protected:
    TwoWay() {
        button = new Tspdbtn(&window);
        button->OnUpclick = [this](Tspdbtn&) { log.push_back("up"); };
        button->OnDnclick = [this](Tspdbtn&) { log.push_back("dn"); };
        button->OnClick = [this](Tspdbtn&) { log.push_back("click"); };
    }
    ~TwoWay() override { delete button; }
    void Click(int x, int y) {
        QTest::mousePress(button, Qt::LeftButton, {}, QPoint(x, y));
        QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(x, y));
    }
    Tspdbtn* button;
    std::vector<std::string> log;
};

// The button is 24 wide and high, so the dividing line is at 12: 11 is up, 13 is down and 12
// itself is neither. In Diag mode the sum of x and y decides against 24: (5, 5) gives 10, up; (20,
// 20) gives 40, down; (12, 12) lies on the line.
TEST_F(TwoWay, HalvesByModeAndNothingOnTheDividingLine) {
    EXPECT_EQ(button->size(), QSize(24, 24));
    struct Case {
        Tspmode mode;
        int x, y;
        const char* expect; // "" nothing
    } cases[] = {
        {Tspmode::Vert, 5, 11, "up"},   {Tspmode::Vert, 5, 13, "dn"},  {Tspmode::Vert, 5, 12, ""},
        {Tspmode::Horiz, 11, 5, "up"},  {Tspmode::Horiz, 13, 5, "dn"}, {Tspmode::Horiz, 12, 5, ""},
        {Tspmode::Diag, 5, 5, "up"},    {Tspmode::Diag, 20, 20, "dn"}, {Tspmode::Diag, 12, 12, ""},
        {Tspmode::Diag, 1, 1, ""},      {Tspmode::None, 20, 20, "click"},
    };
    for (const Case& c : cases) {
        log.clear();
        button->SetMode(c.mode);
        Click(c.x, c.y);
        // An empty expectation must become an empty list, not a list holding one empty string.
        EXPECT_EQ(log, c.expect[0] ? std::vector<std::string>{c.expect} : std::vector<std::string>{})
            << int(c.mode) << " " << c.x << "," << c.y;
        EXPECT_EQ(button->PressedHalf(), 0);
    }
}

TEST_F(TwoWay, DiagonalPressesBeepOnlyInsideTheBand) {
    button->SetMode(Tspmode::Diag);
    // x = 1 is just outside the band and x = 2 just inside, so only the second press beeps.
    Click(1, 5);
    EXPECT_EQ(BeepCount(BeepDefault), 0);
    Click(2, 5);
    EXPECT_EQ(BeepCount(BeepDefault), 1);
}

TEST_F(TwoWay, HeldRepeatsAfter400ThenEvery100UntilRelease) {
    button->SetMode(Tspmode::Vert);
    button->SetRep(true);
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 20));
    // The press itself fires the first event, before any time passes.
    EXPECT_EQ(log.size(), 1u);
    clock.Advance(399);
    EXPECT_EQ(log.size(), 1u);
    clock.Advance(1);
    EXPECT_EQ(log.size(), 2u);
    // This reaches 650 ms after the press; the repeats at 500 and 600 bring the count from 2 to 4.
    clock.Advance(250);
    EXPECT_EQ(log.size(), 4u);
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(5, 20));
    // Release must stop the repeat: a full second more adds nothing to the four events.
    clock.Advance(1000);
    EXPECT_EQ(log, std::vector<std::string>(4, "dn"));
    // Without Rep a held button fires once.
    log.clear();
    button->SetRep(false);
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 2));
    clock.Advance(1000);
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(5, 2));
    EXPECT_EQ(log, std::vector<std::string>{"up"});
}

TEST_F(TwoWay, PaintsFrameAndTheImageOfThePressedHalf) {
    // No glyph: the frame only.
    EXPECT_EQ(Pixel(button, 0, 5), clWhite);
    EXPECT_EQ(Pixel(button, 5, 0), clWhite);
    EXPECT_EQ(Pixel(button, 22, 5), clGray);
    EXPECT_EQ(Pixel(button, 23, 5), clBlack);
    EXPECT_EQ(Pixel(button, 5, 23), clBlack);
    // The rectangle's right and bottom are exclusive, so 20 x 20 = 400 pixels means the whole
    // inside is plain silver.
    EXPECT_EQ(CountColor(button, {2, 2, 22, 22}, clSilver), 400);

    // Three 8 x 8 images: red, green, blue.
    QImage g(24, 8, QImage::Format_RGB32);
    // Image i fills columns 8i to 8i + 7. The checks below expect the first at rest, the second
    // for a pressed upper half and the third for a lower one.
    for (int i = 0; i < 3; ++i)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                g.setPixel(8 * i + x, y, ToQColor(i == 0 ? clRed : i == 1 ? clLime : clBlue).rgb());
    button->SetGlyph(g);
    button->SetMode(Tspmode::Vert);
    // Centred in the client inset by 2: left = 2 + (20 - 8) / 2 = 8.
    EXPECT_EQ(Pixel(button, 8, 8), clRed);
    // 8 + 8 - 1 = 15 is the image's last pixel, while 7 is still background.
    EXPECT_EQ(Pixel(button, 15, 15), clRed);
    EXPECT_EQ(Pixel(button, 7, 8), clSilver);
    // Pressed without a release, so that the pixels are read while the half is held down.
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 2));
    EXPECT_EQ(Pixel(button, 8, 8), clLime);
    // Pressed: black top-left, grey one pixel in, white bottom-right.
    EXPECT_EQ(Pixel(button, 0, 5), clBlack);
    EXPECT_EQ(Pixel(button, 1, 5), clGray);
    EXPECT_EQ(Pixel(button, 23, 5), clWhite);
    // Released first, so that the press on the lower half starts from rest.
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(5, 2));
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 22));
    EXPECT_EQ(Pixel(button, 8, 8), clBlue);
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(5, 22));
    EXPECT_EQ(Pixel(button, 8, 8), clRed);
}

} // namespace
} // namespace krv
