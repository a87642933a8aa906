// File > Import in the real program on a virtual X display: the lines of
// a text file show in the pane as soon as the import ends, without a
// scroll or a click to repaint it.
#include "tests/app/x_session.h"

namespace {

using namespace krv::test;

class ImportE2E : public XSession {
protected:
    void PrepareHome() override {
        QFile f(home + QStringLiteral("/lines.prn"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("alpha\nbeta\ngamma\n");
    }
    // Pixels that changed to a colour of their own: the cells' text, not the
    // greys of frames and title bars that lose the focus.
    static int ColouredChanges(const QImage& before, const QImage& after) {
        int n = 0;
        for (int y = 0; y < after.height(); ++y)
            for (int x = 0; x < after.width(); ++x) {
                const QRgb a = after.pixel(x, y);
                const int hi = std::max({qRed(a), qGreen(a), qBlue(a)}), lo = std::min({qRed(a), qGreen(a), qBlue(a)});
                n += a != before.pixel(x, y) && hi - lo > 64;
            }
        return n;
    }
};

TEST_F(ImportE2E, ImportedLinesShowInThePaneAtOnce) {
    StartProgram(QStringLiteral("krvimport"));
    if (IsSkipped() || HasFatalFailure())
        return;
    const QImage before = Grab(0, 0, 1280, 1024);
    ASSERT_FALSE(before.isNull());
    Menu("fi");
    ASSERT_TRUE(WaitUntil([&] { return FocusedWindowName().find("IMPORT") != std::string::npos; }));
    Type(home.toStdString() + "/lines.prn");
    Press(XK_Return);
    ASSERT_TRUE(WaitUntil([&] { return FocusedWindowName() == "Import Text"; }));
    // Into C3: away from the cursor, so that only the pane has anything new to show.
    for (int i = 0; i < 4; ++i)
        Press(XK_BackSpace);
    Type("c3");
    PressWith(XK_Alt_L, 'o');
    ASSERT_TRUE(WaitUntil([&] { return FocusedWindowName() != "Import Text"; }));
    // The three words take some 300 pixels; a few change anyway where the dialog was.
    int changed = 0;
    EXPECT_TRUE(WaitUntil([&] { return (changed = ColouredChanges(before, Grab(0, 0, 1280, 1024))) > 100; }, 3000))
        << changed << " pixels of text appeared";
}

} // namespace
