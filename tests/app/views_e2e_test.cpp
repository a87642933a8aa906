// Every window in the real program on a virtual X display shows what is
// there: a change made in one window on a sheet shows in the other at once,
// a name saved under in one window is every window's caption, nothing of an
// earlier view stays below the sheet's last row, and the title bar shows the
// hint of what the pointer is on.
#include "tests/app/sheet_session.h"

namespace {

using namespace krv::test;

constexpr unsigned long XK_F9 = 0xffc6;

class ViewsE2E : public SheetSession {
protected:
    QImage Screen() { return Grab(0, 0, ScreenWidth, ScreenHeight); }
    // The screen once it has stopped changing.
    QImage SettledScreen() {
        QImage last = Screen(), now;
        WaitUntil([&] {
            now = Screen();
            const bool same = now == last;
            last = now;
            return same;
        }, 5000);
        return now;
    }
    // The pixels of a label's green text, smoothed edges too.
    static int GreenInk(const QImage& picture) {
        int n = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int xx = 0; xx < picture.width(); ++xx) {
                const QRgb p = picture.pixel(xx, y);
                n += qGreen(p) >= qRed(p) + 24 && qGreen(p) >= qBlue(p) + 24;
            }
        return n;
    }
    static int Differing(const QImage& a, const QImage& b) {
        if (a.size() != b.size())
            return -1;
        int n = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int xx = 0; xx < a.width(); ++xx)
                n += a.pixel(xx, y) != b.pixel(xx, y);
        return n;
    }
    // The pointer moved to a point of the screen on the session's own
    // connection; the program has taken it in on return.
    void PointAt(int sx, int sy) {
        x.FakeMotionEvent(display, -1, sx, sy, 0);
        x.Sync(display, 0);
        ASSERT_TRUE(Settle());
    }
    void ClickAt(int sx, int sy) {
        PointAt(sx, sy);
        x.FakeButtonEvent(display, 1, 1, 0);
        x.FakeButtonEvent(display, 1, 0, 0);
        x.Sync(display, 0);
        ASSERT_TRUE(Settle());
    }
    // The main window's place on the screen.
    QPoint FrameOrigin() {
        int sx = 0, sy = 0;
        XApi::Window child = 0;
        x.TranslateCoordinates(display, frame, x.DefaultRootWindow(display), 0, 0, &sx, &sy, &child);
        return {sx, sy};
    }
};

// ---- a change in one window on a sheet shows in the other

class ChangeE2E;

struct ChangeCase {
    const char* name;
    void (*change)(ChangeE2E& t); // made in the second window
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class ChangeE2E : public ViewsE2E, public ::testing::WithParamInterface<ChangeCase> {
public:
    using XSession::Answer;
    using XSession::Menu;
    using XSession::Press;
    using XSession::Type;
};

// The sheet: 1200 in B2, +B2+1 in B3, a macro in A10 that puts 1300 into B2.
// Tiled beside a second window on it, the first must show the change the
// second made just as a full repaint (F9 repaints every window) shows it.
TEST_P(ChangeE2E, AChangeInOneWindowShowsInTheOtherAtOnce) {
    Integer(1, 1, 1200);
    Label(0, 9, "'{LET B2,1300}");
    StartProgram(QStringLiteral("krvviews"));
    if (IsSkipped() || HasFatalFailure())
        return;
    Press(XK_F5);
    Answer("b3");
    Type("+b2+1");
    Press(XK_Return);
    Menu("wn"); // Window > New View
    Menu("wt"); // Window > Tile
    ASSERT_TRUE(Settle());
    const QImage before = SettledScreen();
    GetParam().change(*this);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(Settle());
    const QImage changed = SettledScreen();
    ASSERT_GT(Differing(before, changed), 0) << "the change showed nowhere";
    Press(XK_F9);
    ASSERT_TRUE(Settle());
    const QImage repainted = SettledScreen();
    EXPECT_EQ(Differing(changed, repainted), 0) << "a window showed the change only after F9";
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ChangeE2E,
    ::testing::Values(
        // A cell nothing depends on: the cell alone is painted again.
        ChangeCase{"Entry",
                   [](ChangeE2E& t) {
                       t.Press(XK_F5);
                       t.Answer("d2");
                       t.Type("77");
                       t.Press(XK_Return);
                   }},
        ChangeCase{"EntryRecalculates",
                   [](ChangeE2E& t) {
                       t.Press(XK_F5);
                       t.Answer("b2");
                       t.Type("1300");
                       t.Press(XK_Return);
                   }},
        ChangeCase{"EditDelete",
                   [](ChangeE2E& t) {
                       t.Press(XK_F5);
                       t.Answer("b2");
                       t.Menu("ed");
                   }},
        ChangeCase{"Macro",
                   [](ChangeE2E& t) {
                       t.Press(XK_F3);
                       t.Answer("a10");
                   }}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

// ---- a sheet's name is every window's caption

class NamesE2E : public ViewsE2E {
protected:
    // Maximized windows show their caption in the main window's title.
    void PrepareHome() override {
        QFile ini(home + QStringLiteral("/KRV.INI"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Flags]\nPREOPEN=TRUE\nTIPS=FALSE\nMDIMAX=TRUE\n");
    }
    // The caption of the window the Window menu lists as number n.
    std::string CaptionOfWindow(int n, const std::string& expected) {
        Menu("w" + std::to_string(n));
        WaitUntil([&] { return WindowName(frame).find(expected) != std::string::npos; }, 3000);
        return WindowName(frame);
    }
};

TEST_F(NamesE2E, SaveAsInOneWindowNamesEveryWindowOnTheSheet) {
    StartProgram(QStringLiteral("krvnames"));
    if (IsSkipped() || HasFatalFailure())
        return;
    Menu("wn"); // a second window on SHEET1.WKS
    SaveAs("book");
    if (HasFatalFailure())
        return;
    EXPECT_NE(CaptionOfWindow(1, "BOOK.WKS").find("BOOK.WKS"), std::string::npos)
        << "the first window kept its old caption";
    EXPECT_NE(CaptionOfWindow(2, "BOOK.WKS").find("BOOK.WKS"), std::string::npos);
    // A new sheet takes a name no open window shows.
    Menu("fn");
    const std::string fresh = CaptionOfWindow(3, "SHEET");
    EXPECT_NE(fresh.find("SHEET1.WKS"), std::string::npos) << fresh;
    EXPECT_EQ(CaptionOfWindow(1, "BOOK.WKS").find("SHEET"), std::string::npos);
}

// ---- nothing stays below the last row

// Labels (green on the screen) fill column D from row 150 to 310; after a
// view of them, GOTO D8192 leaves nothing of them below the last row.
TEST_F(ViewsE2E, BelowTheLastRowNothingOfAnEarlierViewStays) {
    for (int row = 149; row < 310; ++row)
        Label(3, row, "'XXXXXXXXXX");
    StartProgram(QStringLiteral("krvlastrow"));
    if (IsSkipped() || HasFatalFailure())
        return;
    const int none = GreenInk(SettledScreen());
    Press(XK_F5);
    Answer("d230");
    ASSERT_TRUE(Settle());
    ASSERT_GT(GreenInk(SettledScreen()), none + 500) << "no labels in view";
    Press(XK_F5);
    Answer("d8192");
    ASSERT_TRUE(Settle());
    EXPECT_EQ(GreenInk(SettledScreen()), none) << "an earlier view's labels still show";
}

// ---- the title bar shows the hint of what the pointer is on

TEST_F(ViewsE2E, TheTitleShowsTheHintOnlyWhileThePointerIsOnTheFormatBox) {
    StartProgram(QStringLiteral("krvhint"));
    if (IsSkipped() || HasFatalFailure())
        return;
    const auto [w, h] = WindowSize(QString::number(frame));
    ASSERT_GT(h, 0);
    const QPoint origin = FrameOrigin();
    // Along the status bar until the title names the format box.
    const int y = origin.y() + h - 12;
    int boxX = -1;
    for (int sx = origin.x() + 4; sx < origin.x() + w / 2 && boxX < 0; sx += 8) {
        PointAt(sx, y);
        if (WindowName(frame) == "Speed Format")
            boxX = sx + 8;
    }
    ASSERT_GE(boxX, 0) << "no format box found";
    PointAt(boxX, y);
    ASSERT_EQ(WindowName(frame), "Speed Format");
    // Its list opens above it; an entry chosen there closes it.
    ClickAt(boxX, y);
    ClickAt(boxX, y - 30);
    EXPECT_TRUE(WaitUntil([&] { return WindowName(frame) == "KORVEL"; }, 3000))
        << "the title kept \"" << WindowName(frame) << "\" with the pointer off the box";
    PointAt(boxX, y);
    EXPECT_EQ(WindowName(frame), "Speed Format");
    PointAt(origin.x() + w / 2, origin.y() + h / 2);
    EXPECT_TRUE(WaitUntil([&] { return WindowName(frame) == "KORVEL"; }, 3000)) << WindowName(frame);
}

} // namespace
