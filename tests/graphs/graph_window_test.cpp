// The graph window: painting, picking elements, zooming, keys, the bitmap
// file, the clipboard and printing on one page.
#include "graphs/graph_window.h"

#include <QClipboard>
#include <QRegularExpression>
#include <QtEndian>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>
#include <atomic>
#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "graph_fixture.h"
#include "graph_samples.h"
#include "engine/host/engine_host.h"
#include "platform/beep.h"

namespace krv::test {
namespace {

// Stands in for the application's dialogs: it keeps each dialog code in call order and the last
// status text, so a test can check what the window asked for without anyone at the screen.
struct RecordingGraphHost : TGraphHost {
    std::vector<int> codes;
    std::string status;
    std::string answer; // the file the save dialog returns; empty cancels
    std::function<void()> dialog; // what the dialog does to the record while it is open
    // The code is stored before the callback runs, so it is on record whatever the callback does
    // to the graph.
    void ShowGraphDialog(int code) override {
        codes.push_back(code);
        if (dialog) dialog();
    }
    // The name goes both ways: it must arrive as the default "Noname.bmp" and leaves as the test's
    // answer. On a cancel it stays as it was.
    bool SaveFileDialog(const std::string& filter, const std::string& ext, std::string& name) override {
        EXPECT_EQ(filter, "Bitmap|*.BMP");
        EXPECT_EQ(ext, "BMP");
        EXPECT_EQ(name, "Noname.bmp");
        if (answer.empty()) return false;
        name = answer;
        return true;
    }
    void SetStatusText(const std::string& text) override { status = text; }
};

// Gives each test its own window of 700 x 350 and a recording host. Regions and pixels exist only
// after a paint, so tests call ShowAndPaint before they look up an element or click on one.
class GraphWindowTest : public GraphTest {
protected:
    // The host is registered before the window is made, and the beep count starts from zero, so
    // the tests' counts include the beep of the first ShowGraph.
    void SetUp() override {
        GraphTest::SetUp();
        SetGraphHost(&host);
        ResetBeeps();
        view = std::make_unique<TGraphView>();
        view->resize(700, 350);
    }
    // The window goes first, while its host is still registered; the host is a member of this
    // fixture and must not stay registered after it.
    void TearDown() override {
        view.reset();
        SetGraphHost(nullptr);
        GraphTest::TearDown();
    }
    // UpdateAll paints here and now, so the callers can read HitRegions and the backing image on
    // the next line without running the event loop.
    void ShowAndPaint() {
        view->ShowGraph();
        TCustomControl::UpdateAll(view.get());
    }
    // Reads the paint box's backing image, not the screen, so nothing lying over the window can
    // change the result.
    TColor Shown(int x, int y) const { return FromQRgb(view->Pbox1->Backing().pixel(x, y)); }
    // Returns the first region with this id in recorded order, or null. The pointer leads into
    // HitRegions, so look it up again after a repaint instead of keeping it.
    const THitRegion* First(int id) const {
        for (const THitRegion& r : HitRegions)
            if (r.id == id) return &r;
        return nullptr;
    }
    void Click(Qt::MouseButton b, Qt::KeyboardModifiers mods, QPoint p) {
        QTest::mouseClick(view->Pbox1, b, mods, p);
    }

    RecordingGraphHost host;
    std::unique_ptr<TGraphView> view;
};

// The cases come in pairs around the limit: for the flat line at y = 50, y = 54 is 4 away and
// matches, 55 does not. The box is widened by the same 4, so x = 104 still matches past the end at
// 100 and 105 does not. A segment of zero length matches nothing, not even its own point.
TEST(GraphNearSegment, MatchesWithinFourPixels) {
    struct Case {
        int x, y, x1, y1, x2, y2;
        bool near;
    } cases[] = {
        {50, 54, 0, 50, 100, 50, true},    // flat, 4 below
        {50, 55, 0, 50, 100, 50, false},   // 5 below
        {104, 50, 0, 50, 100, 50, true},   // past the end, inside the widened box
        {105, 50, 0, 50, 100, 50, false},  // outside the box
        {14, 50, 10, 0, 10, 100, true},    // steep, 4 right
        {15, 50, 10, 0, 10, 100, false},
        {50, 50, 0, 0, 100, 100, true},    // diagonal, on it
        {50, 57, 0, 0, 100, 100, false},
        {10, 10, 10, 10, 10, 10, false},   // zero length
    };
    for (const Case& k : cases)
        EXPECT_EQ(NearSegment(k.x, k.y, k.x1, k.y1, k.x2, k.y2), k.near) << k.x << "," << k.y;
}

TEST_F(GraphWindowTest, PaintsTheGraphAndKeepsItsCopyWhenShown) {
    Series({1, 2, 3}, {{1, 3, 2}});
    CurGraph.GraphType = 1;
    CurGraph.YManual = 1;
    CurGraph.YHigh = 4;
    ShowAndPaint();
    // One beep comes from showing the graph; later tests count on from this one.
    EXPECT_EQ(BeepCount(), 1);
    // Compares the whole record byte for byte, so a field that painting changed and did not put
    // back would fail here too.
    EXPECT_EQ(std::memcmp(&view->SavedGraph, &CurGraph, sizeof CurGraph), 0);
    const THitRegion* bar = First(1);
    ASSERT_TRUE(bar);
    EXPECT_EQ(Shown((bar->a + bar->c) / 2, (bar->b + bar->d) / 2), FillColour(1));
    EXPECT_EQ(GraphState.GraphW, 700);
    EXPECT_EQ(GraphState.GraphH, 350);
}

TEST_F(GraphWindowTest, ShiftClickPicksALineAndASecondHitDeselects) {
    Series({1, 2, 3}, {{1, 3, 2}, {5, 5, 5}});
    CurGraph.GraphType = 4;
    CurGraph.Show[0] = CurGraph.Show[1] = 1;
    ShowAndPaint();
    const THitRegion* seg = First(-2);
    ASSERT_TRUE(seg);
    // The midpoint is copied out of the region, because the click and the repaint below may leave
    // seg pointing at old data.
    const int x = (seg->a + seg->c) / 2, y = (seg->b + seg->d) / 2;
    const TColor before = Shown(x, y);
    Click(Qt::LeftButton, Qt::ShiftModifier, QPoint(x, y));
    // A line's id -n gives the code -((n - 1) * 16 + 3): the picked id -2 gives -(16 + 3) = -19.
    EXPECT_EQ(host.codes, (std::vector<int>{-(1 * 16 + 3)})); // Options at series 2
    // HitTest itself: highlight, then the same hit again removes it.
    TCustomControl::UpdateAll(view.get());
    // This returns -2 and not 0, so the Shift click above has left no selection behind; otherwise
    // this hit would count as the second one and deselect.
    EXPECT_EQ(view->HitTest(x, y), -2);
    EXPECT_NE(Shown(x, y), before);
    EXPECT_EQ(view->HitTest(x, y), 0);
    EXPECT_EQ(Shown(x, y), before);
    EXPECT_EQ(SelectedRegion, 0);
    // The legend row under the graph is an element of its own.
    Click(Qt::LeftButton, Qt::ShiftModifier, QPoint(10, 345));
    EXPECT_EQ(host.codes.back(), -9);
}

TEST_F(GraphWindowTest, ElementsOpenTheirDialogPages) {
    struct Case {
        int id, code;
    } cases[] = {{-1, -3}, {-6, -83}, {7, -99}, {8, -99}, {9, -6}, {12, -6}, {13, -4}, {14, -20}, {15, -9}};
    // Lines follow the rule -((n - 1) * 16 + 3), so -1 gives -3 and -6 gives -(80 + 3) = -83. The
    // other ids have fixed codes, and some share one: 7 and 8 both open -99, 9 and 12 both open
    // -6.
    for (const Case& k : cases) {
        host.codes.clear();
        view->ElementAction(k.id);
        EXPECT_EQ(host.codes, (std::vector<int>{k.code})) << k.id;
    }
    host.codes.clear();
    // Ids that open nothing: no element, a positive series id, and one step past each end of the
    // handled ids (16 after 15, -7 after -6).
    for (int id : {0, 3, 16, -7}) view->ElementAction(id);
    EXPECT_TRUE(host.codes.empty());
}

// The window showing a named graph (a quick graph): the dialog pages it
// opens edit the graph it shows, and it shows the edits.
TEST_F(GraphWindowTest, ItsDialogPagesEditTheNamedGraphItShows) {
    const struct {
        const char* what;
        std::function<void(TGraphView&)> open;
    } cases[] = {{"the popup's Graph Type", [](TGraphView& v) { v.GraphType1->trigger(); }},
                 {"a picked title", [](TGraphView& v) { v.ElementAction(9); }}};
    for (const auto& k : cases) {
        ResetGraphSettings();
        Series({1, 2, 3}, {{1, 3, 2}});
        CurGraph.GraphType = 4; // Line
        const int index = NewNamedGraph();
        ASSERT_GT(index, 0) << k.what;
        view->GraphIndex = index;
        ShowAndPaint();
        // A line graph records no region with id 1, so a bar found after the dialog can only come
        // from the edit.
        ASSERT_EQ(First(1), nullptr) << k.what; // no bars yet
        // The type button stores into the current graph, as the dialog's Bar does.
        host.dialog = [] { CurGraph.GraphType = 1; };
        // The callback writes to CurGraph, while the window shows the graph at GraphIndex. The bar
        // appears only if the window carries the edit from the one to the other.
        k.open(*view);
        host.dialog = nullptr;
        TCustomControl::UpdateAll(view.get());
        const THitRegion* bar = First(1);
        ASSERT_NE(bar, nullptr) << k.what << ": the window still shows the line";
        EXPECT_EQ(Shown((bar->a + bar->c) / 2, (bar->b + bar->d) / 2), FillColour(1)) << k.what;
        // Both cases use the same window, so it is closed before the next one shows a new graph in
        // it.
        view->close();
    }
}

TEST_F(GraphWindowTest, RightClickNamesTheSelection) {
    Series({1, 2, 3}, {{1, 3, 2}});
    CurGraph.GraphType = 1;
    ShowAndPaint();
    Click(Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_EQ(view->test1->text(), QStringLiteral("No Selection"));
    view->PopupMenu1->hide();
    const THitRegion* bar = First(1);
    view->HitTest((bar->a + bar->c) / 2, (bar->b + bar->d) / 2);
    // The click is away from the bar, yet the menu names series 1: a right click reports the
    // selection HitTest made and does not pick anew.
    Click(Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_EQ(view->test1->text(), QStringLiteral("&Attributes (1)"));
    EXPECT_EQ(view->test1->data().toInt(), 1);
    view->PopupMenu1->hide();
}

TEST_F(GraphWindowTest, CtrlDragZoomsAndACtrlClickPans) {
    Series({1, 2, 3, 4, 5}, {{10, 20, 30, 40, 50}});
    CurGraph.GraphType = 0;
    ShowAndPaint();
    // A copy, since the repaint after the zoom lays the graph out again and the expected values
    // need the scales of the first drawing.
    const TGraphState g = GraphState;
    const QPoint a(g.PlotLeft + 40, g.PlotTop + 30), b(g.PlotLeft + 140, g.PlotTop + 90);
    QTest::mousePress(view->Pbox1, Qt::LeftButton, Qt::ControlModifier, a);
    QTest::mouseMove(view->Pbox1, b);
    QTest::mouseRelease(view->Pbox1, Qt::LeftButton, Qt::ControlModifier, b);
    EXPECT_TRUE(CurGraph.XManual);
    EXPECT_TRUE(CurGraph.YManual);
    const double pw = g.PlotW, ph = g.PlotH;
    // X runs from 1 to 5, a span of 4 over pw pixels, so a drag from 40 to 140 pixels gives 1 + 40
    // * 4 / pw and 1 + 140 * 4 / pw. Y runs from 10 to 50 and pixels count downwards, so the upper
    // edge of the drag, at 30, gives YHigh.
    EXPECT_DOUBLE_EQ(CurGraph.XLow, 1 + 40 * (4 / pw));
    EXPECT_DOUBLE_EQ(CurGraph.XHigh, 1 + 140 * (4 / pw));
    EXPECT_DOUBLE_EQ(CurGraph.YHigh, 50 - 30 * (40 / ph));
    EXPECT_DOUBLE_EQ(CurGraph.YLow, 50 - 90 * (40 / ph));
    // A click pans: the same spans, centred where it was.
    TCustomControl::UpdateAll(view.get());
    const double xl = CurGraph.XLow, xh = CurGraph.XHigh;
    const TGraphState g2 = GraphState;
    // 20 pixels right of the plot's centre, so the pan must raise XLow.
    const QPoint c(g2.PlotLeft + g2.PlotW / 2 + 20, g2.PlotTop + g2.PlotH / 2);
    QTest::mousePress(view->Pbox1, Qt::LeftButton, Qt::ControlModifier, c);
    QTest::mouseRelease(view->Pbox1, Qt::LeftButton, Qt::ControlModifier, c);
    // Mouse positions are whole pixels, so the span may differ by the width of one pixel.
    EXPECT_NEAR(CurGraph.XHigh - CurGraph.XLow, xh - xl, 1e-9 + (xh - xl) / g2.PlotW);
    // The unary plus hands the macro a plain value; EXPECT_GT takes its arguments by reference and
    // would otherwise bind to the record's field.
    EXPECT_GT(+CurGraph.XLow, xl);
    // Reset brings back the graph as it was shown.
    view->ZoomIn();
    view->ZoomOut();
    view->ZoomReset();
    EXPECT_EQ(std::memcmp(&view->SavedGraph, &CurGraph, sizeof CurGraph), 0);
}

TEST_F(GraphWindowTest, CtrlDragOnAPieBeepsAndAMinimisedPlotDoesNotZoom) {
    Series({1, 2, 3}, {{1, 3, 2}});
    CurGraph.GraphType = 2;
    ShowAndPaint();
    QTest::mousePress(view->Pbox1, Qt::LeftButton, Qt::ControlModifier, QPoint(50, 50));
    // The first beep is from showing the graph, the second from the refused drag.
    EXPECT_EQ(BeepCount(), 2);
    EXPECT_FALSE(view->Zooming);
    QTest::mouseRelease(view->Pbox1, Qt::LeftButton, Qt::ControlModifier, QPoint(50, 50));
    EXPECT_FALSE(CurGraph.XManual);
    // No plot of the last drawing: the zoom leaves the scales alone.
    CurGraph.XLow = 1;
    CurGraph.XHigh = 2;
    // Makes the plot zero pixels wide, so there is no scale per pixel to turn the rectangle into
    // values; 1 and 2 must survive.
    GraphState.PlotRight = GraphState.PlotLeft;
    view->ZoomToRect({10, 10, 100, 100});
    EXPECT_EQ(+CurGraph.XLow, 1);
    EXPECT_EQ(+CurGraph.XHigh, 2);
}

TEST_F(GraphWindowTest, KeysCloseOrTurnThePies) {
    Series({1, 2, 3}, {{1, 3, 2}});
    CurGraph.GraphType = 14;
    ShowAndPaint();
    QTest::keyClick(view->Pbox1, 'A', Qt::ShiftModifier);
    // One step of the A key turns the pie by a sixteenth of pi.
    EXPECT_DOUBLE_EQ(PieAngle, M_PI / 16);
    EXPECT_TRUE(view->isVisible());
    ResetBeeps();
    QTest::keyClick(view->Pbox1, '!', Qt::ShiftModifier);
    EXPECT_EQ(BeepCount(), 1);
    QTest::keyClick(view->Pbox1, Qt::Key_X);
    EXPECT_FALSE(view->isVisible());
    // Still the one beep of the '!' key: X closes the window silently.
    EXPECT_EQ(BeepCount(), 1);
    // The timer closes it too.
    ShowAndPaint();
    // With an interval of 0 the timer fires as soon as events are processed, which QTRY_VERIFY
    // does while it waits.
    view->Timer1->setInterval(0);
    view->Timer1->start();
    QTRY_VERIFY(!view->isVisible());
    EXPECT_FALSE(view->Timer1->isActive());
}

TEST_F(GraphWindowTest, SavesARealBitmapFile) {
    FillSampleGraph(1, 12);
    ShowAndPaint();
    QTemporaryDir dir;
    host.answer = dir.filePath("graph.bmp").toStdString();
    view->SaveToBitmap();
    EXPECT_EQ(host.status, "Saving " + host.answer);
    QFile f(QString::fromStdString(host.answer));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // 30 bytes reach past the BMP header fields read below: file size at offset 2, width at 18 and
    // height at 22, all little-endian.
    const QByteArray head = f.read(30);
    ASSERT_EQ(head.size(), 30);
    EXPECT_EQ(head.left(2), QByteArray("BM"));
    auto le32 = [&](int at) { return qFromLittleEndian<qint32>(head.constData() + at); };
    EXPECT_EQ(le32(2), f.size());   // the file size
    EXPECT_EQ(le32(18), 700);       // width
    // A BMP stores a negative height when its rows run from the top down, so only the size of the
    // number counts.
    EXPECT_EQ(std::abs(le32(22)), 350);
    QImage back(QString::fromStdString(host.answer), "BMP");
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.size(), QSize(700, 350));
    const THitRegion* bar = First(1);
    ASSERT_TRUE(bar);
    const int x = (bar->a + bar->c) / 2, y = (bar->b + bar->d) / 2;
    EXPECT_EQ(FromQRgb(back.pixel(x, y)), Shown(x, y));
    // A place that cannot be written fails quietly.
    EXPECT_FALSE(view->CopyImage(2, dir.filePath("no/such/dir/x.bmp").toStdString()));
}

// A name that is no regular file is refused before it is opened: a FIFO
// would hold the program until some reader came, a directory cannot be
// written. Both say so, and the FIFO gets not a byte.
TEST_F(GraphWindowTest, SavingOntoAFifoOrADirectoryIsRefusedWithAMessage) {
    // Collects the error messages in order instead of showing them. It lives on this test's stack,
    // so the host is reset to null at the end.
    struct Errors : EngineHost {
        std::vector<std::string> boxes;
        void ErrorBox(const std::string& text) override { boxes.push_back(text); }
    } errors;
    QTemporaryDir dir;
    const std::string fifo = dir.filePath("graph.bmp").toStdString();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A reader from the start, so that a save that opens the FIFO goes on
    // and is seen; it drains the FIFO until the save is over.
    const int readEnd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    // O_NONBLOCK lets the open return at once though no writer exists yet; without it the test
    // would wait here.
    ASSERT_GE(readEnd, 0);
    SetEngineHost(&errors);
    FillSampleGraph(4, 12);
    ShowAndPaint();
    std::atomic<long> received{0};
    std::atomic<bool> saved{false};
    // A read gives 0 while nobody has the FIFO open for writing and -1 while a writer has sent
    // nothing; both wait a millisecond and try again. The two variables shared with the test's
    // thread are atomic.
    std::thread reader([&] {
        char buf[4096];
        while (!saved) {
            const ssize_t n = ::read(readEnd, buf, sizeof buf);
            if (n > 0)
                received += n;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    host.answer = fifo;
    view->SaveToBitmap();
    // Ends the reader's loop. The join must come before the FIFO is closed and the byte count is
    // checked.
    saved = true;
    reader.join();
    ::close(readEnd);
    EXPECT_EQ(received, 0);
    struct stat st {};
    // The name must still be a FIFO, so the save did not put a regular file in its place either.
    EXPECT_TRUE(::stat(fifo.c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
    host.answer = dir.path().toStdString();
    view->SaveToBitmap();
    EXPECT_EQ(errors.boxes, (std::vector<std::string>{"Error:Cannot write " + fifo + ": is not a regular file",
                                                      "Error:Cannot write " + host.answer + ": is a folder"}));
    SetEngineHost(nullptr);
}

TEST_F(GraphWindowTest, CopiesThePictureToTheClipboard) {
    FillSampleGraph(4, 12);
    ShowAndPaint();
    view->CopyImage(1);
    const QImage got = QGuiApplication::clipboard()->image();
    EXPECT_EQ(got.size(), QSize(700, 350));
}

TEST_F(GraphWindowTest, QuickPrintPutsTheGraphOnOnePageBetweenQuarterMargins) {
    FillSampleGraph(4, 12);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("graph.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageOrientation(QPageLayout::Portrait);
    SetGraphPrinter(&printer);
    view->QuickPrint();
    // Kept to show that the two empty prints below do not lay out a graph: the height must still
    // be that of QuickPrint.
    const TGraphState printed = GraphState;
    // Margins that leave no page (or a zero percentage) print an empty page.
    QPrinter empty(QPrinter::HighResolution);
    empty.setOutputFormat(QPrinter::PdfFormat);
    empty.setOutputFileName(dir.filePath("empty.pdf"));
    SetGraphPrinter(&empty);
    PrintGraph(50, 50, 50, 50, 0);
    PrintGraph(5000, 5000, 5000, 5000, 100);
    // Both printers are local to this test, so the global pointer is cleared before they go.
    SetGraphPrinter(nullptr);
    EXPECT_EQ(GraphState.GraphH, printed.GraphH); // nothing was laid out
    const int dpi = printer.logicalDpiY();
    // A quarter of the page height in hundredths of an inch, rounded down. At 1200 dpi and 13200
    // pixels d is 275, the margin 1200 * 275 / 100 = 3300 pixels, and the graph keeps 13200 - 6600
    // = 6600. Keep the order of the integer divisions, or the exact comparison below can be off by
    // rounding.
    const int d = printer.height() * 25 / dpi;
    EXPECT_EQ(GraphState.GraphH, printer.height() - 2 * (dpi * d / 100));
    EXPECT_EQ(ClipOrigin, (TPoint{0, 0}));
    EXPECT_GE(GraphRect.top, dpi * d / 100); // the plot lies below the top margin
    QProcess text;
    // Needs the pdftotext program on the path, and pdfinfo below; without them the test fails at
    // the wait.
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(20000));
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QStringLiteral("Sales by Region"))) << out.toStdString();
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    ASSERT_TRUE(info.waitForFinished(20000));
    // The word boundary keeps a count such as 12 from passing as 1.
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression("Pages:\\s+1\\b")));
}

} // namespace
} // namespace krv::test
