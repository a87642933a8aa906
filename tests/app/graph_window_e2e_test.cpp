// The graph window of the real program on a virtual X display, shown by a
// macro's {GRAPHVIEW}: it takes the keyboard (and gives it back when it
// closes), its popup menu opens the pages of the graph settings dialog,
// Shift+click on the title opens the Headings page, Save to Bitmap writes the
// picture the window shows, and every show draws the graph as it is then.
// Outside tools do the checking: xdotool finds and clicks the window,
// python3-PIL reads the bitmap and the screen, xclip the clipboard.
#include <QFile>
#include <QImage>
#include <QtEndian>

#include "tests/app/sheet_session.h"

namespace {

using namespace krv::test;

struct TWindow {
    std::string id;
    int x = 0, y = 0, w = 0, h = 0;
};

class GraphWindowE2E : public SheetSession {
protected:
    // The macro's lines in column H from row 1, run by Ctrl+A.
    void PrepareHome() override {
        for (size_t i = 0; i < lines.size(); ++i) Label(7, int(i), "'" + lines[i]);
        Name("\\A", 7, 0, 7, 0);
        SheetSession::PrepareHome();
    }
    std::string Xdo(const QStringList& args) { return Xdotool(args).toStdString(); }
    std::string Python(const QStringList& args) {
        return Run(QStringLiteral("/usr/bin/python3"), args).toStdString();
    }
    // The program's top-level windows that are mapped, by their X ids.
    std::vector<TWindow> Windows() {
        std::vector<TWindow> out;
        const QString ids = QString::fromStdString(
            Xdo({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--classname"), QStringLiteral("korvel")}));
        for (const QString& id : ids.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            TWindow w;
            w.id = id.toStdString();
            const QString shell = QString::fromStdString(
                Xdo({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id}));
            for (const QString& line : shell.split(QLatin1Char('\n'))) {
                const int v = line.section(QLatin1Char('='), 1).toInt();
                if (line.startsWith(QStringLiteral("X="))) w.x = v;
                if (line.startsWith(QStringLiteral("Y="))) w.y = v;
                if (line.startsWith(QStringLiteral("WIDTH="))) w.w = v;
                if (line.startsWith(QStringLiteral("HEIGHT="))) w.h = v;
            }
            if (w.w > 1 && w.h > 1) out.push_back(w);
        }
        return out;
    }
    // The main window: the one with the keyboard once the program is up.
    void NoteMainWindow() { main = FocusedWindowId(); }
    // Waits for a mapped window of the program other than the main window.
    bool WaitForGraphWindow(TWindow& graph) {
        return WaitUntil([&] {
            for (const TWindow& w : Windows())
                if (w.id != main) {
                    graph = w;
                    return true;
                }
            return false;
        });
    }
    bool WaitUntilGone(const TWindow& graph) {
        return WaitUntil([&] {
            for (const TWindow& w : Windows())
                if (w.id == graph.id) return false;
            return true;
        });
    }
    std::string FocusedWindowId() {
        std::string id = Xdo({QStringLiteral("getwindowfocus")});
        while (!id.empty() && id.back() == '\n') id.pop_back();
        return id;
    }
    bool WaitForFocusOn(const TWindow& w) {
        return WaitUntil([&] { return FocusedWindowId() == w.id; }) && Settle();
    }
    void Click(const TWindow& w, int x, int y, const char* button, bool shift = false) {
        ClickInWindow(QString::fromStdString(w.id), x, y, button, shift ? XK_Shift_L : 0);
    }
    // The window's pixels on the screen.
    QImage Shown(const TWindow& w) { return Grab(w.x, w.y, w.w, w.h); }
    // Waits until the window shows a steady picture with the colour in it:
    // drawn whole.
    bool WaitForPicture(const TWindow& w, unsigned long rgb) {
        QImage last;
        return WaitUntil([&] {
            const QImage now = Shown(w);
            const bool steady = now == last && CountColour(now, rgb) > 0;
            last = now;
            return steady;
        });
    }
    // The screen's pixels of the window, saved as a PNG file by python3-PIL.
    void SaveScreenOf(const TWindow& w, const QString& png) {
        Python({QStringLiteral("-c"),
             QStringLiteral("import sys\nfrom PIL import ImageGrab\n"
                            "x, y, w, h = map(int, sys.argv[2:6])\n"
                            "ImageGrab.grab(xdisplay=sys.argv[1]).crop((x, y, x + w, y + h)).save(sys.argv[6])"),
             disp, QString::number(w.x), QString::number(w.y), QString::number(w.w), QString::number(w.h), png});
    }
    // What python3-PIL says of a picture file: "format width height", then
    // the pixels equal to those of a second picture, then the pixels of an RGB colour.
    std::string Describe(const QString& file, const QString& other, int r, int g, int b) {
        return Python({QStringLiteral("-c"),
                    QStringLiteral("import sys\nfrom PIL import Image\n"
                                   "a = Image.open(sys.argv[1]); f = a.format; a = a.convert('RGB')\n"
                                   "o = Image.open(sys.argv[2]).convert('RGB')\n"
                                   "c = tuple(map(int, sys.argv[3:6]))\n"
                                   "same = sum(p == q for p, q in zip(a.getdata(), o.getdata())) if o.size == a.size else -1\n"
                                   "print(f, a.size[0], a.size[1], same, sum(p == c for p in a.getdata()))"),
                    file, other, QString::number(r), QString::number(g), QString::number(b)});
    }
    // Waits until the bitmap file is as long as its header says: written whole.
    static bool WaitForBitmap(const QString& path) {
        return WaitUntil([&] {
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly))
                return false;
            const QByteArray head = f.read(6);
            return head.startsWith("BM") && qFromLittleEndian<quint32>(head.constData() + 2) == f.size();
        });
    }

    std::vector<std::string> lines;
    std::string main;
};

// Series 1 draws in blue (RGB 0000FF): its bars, and the outline of a pie whose first slice is lime.
const char* const Data = "{LET A2,1}{LET A3,2}{LET B2,10}{LET B3,20}";

TEST_F(GraphWindowE2E, ThePopupAndShiftClickOpenTheDialogAndSaveToBitmapWritesThePicture) {
    lines = {Data, "{GRAPHTYPE 2,\"B\"}{GRAPHSERIES 0,A2..A3}{GRAPHSERIES 1,B2..B3}",
             "{GRAPHHEADING 0,\"Quarterly sales by region\"}{GRAPHVIEW 1,0}{LET C1,1}"};
    StartProgram(QStringLiteral("krvgraphwin"));
    if (HasFatalFailure() || IsSkipped()) return;
    NoteMainWindow();
    PressWithCtrl('a');
    TWindow graph;
    ASSERT_TRUE(WaitForGraphWindow(graph));
    EXPECT_TRUE(WaitForFocusOn(graph)) << "the graph window does not take the keyboard";

    // Each popup item opens its page; closing it gives the window the keyboard again.
    // (Escape on the Fonts page moves to the element list: Cancel closes it.)
    const struct {
        char letter;
        const char* title;
        unsigned long closeModifier, closeKey;
    } pages[] = {{'g', "Select Type", 0, XK_Escape},     {'r', "Specify Ranges", 0, XK_Escape},
                 {'l', "Legends", 0, XK_Escape},         {'o', "Options", 0, XK_Escape},
                 {'h', "Headings", 0, XK_Escape},        {'s', "Scale: Set X-Axis", 0, XK_Escape},
                 {'f', "Fonts", XK_Alt_L, 'c'}};
    for (const auto& page : pages) {
        Click(graph, graph.w / 2, graph.h / 2, "3");
        Press(static_cast<unsigned char>(page.letter));
        ASSERT_TRUE(WaitForFocus(page.title)) << page.title << " / " << FocusedWindowName();
        if (page.closeModifier)
            PressWith(page.closeModifier, page.closeKey);
        else
            Press(page.closeKey);
        ASSERT_TRUE(WaitForFocusOn(graph)) << page.title;
    }
    // Shift+click on the main title, centred over the plot, opens Headings.
    Click(graph, graph.w / 2 + 10, graph.h * 12 / 350, "1", true);
    ASSERT_TRUE(WaitForFocus("Headings")) << FocusedWindowName();
    Press(XK_Escape);
    ASSERT_TRUE(WaitForFocusOn(graph));

    const QString bmp = home + QStringLiteral("/graph.bmp");
    Click(graph, graph.w / 2, graph.h / 2, "3");
    Press('a');
    ASSERT_TRUE(WaitForFocus("Save")) << FocusedWindowName();
    Type(bmp.toStdString());
    Press(XK_Return);
    ASSERT_TRUE(WaitForBitmap(bmp));
    // The main window's caption says what was saved.
    const std::string saving = "Saving " + bmp.toStdString() + "\n";
    EXPECT_TRUE(WaitUntil([&] { return Xdo({QStringLiteral("getwindowname"), QString::fromStdString(main)}) == saving; }))
        << Xdo({QStringLiteral("getwindowname"), QString::fromStdString(main)});
    ASSERT_TRUE(WaitForFocusOn(graph));
    // Once the window is drawn again where the file dialog lay over it.
    const QImage saved = QImage(bmp).convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(WaitUntil([&] { return Shown(graph) == saved; })) << "the window shows another picture";
    const QString shot = home + QStringLiteral("/shot.png");
    SaveScreenOf(graph, shot);
    // The bitmap is the window's size and holds what the window shows: blue bars.
    const std::string seen = Describe(bmp, shot, 0, 0, 255);
    const QStringList f = QString::fromStdString(seen).split(QLatin1Char(' '));
    ASSERT_EQ(f.size(), 5) << seen;
    EXPECT_EQ(f[0], QStringLiteral("BMP"));
    EXPECT_EQ(f[1].toInt(), graph.w);
    EXPECT_EQ(f[2].toInt(), graph.h);
    EXPECT_EQ(f[3].toInt(), graph.w * graph.h) << "pixels unlike the window's";
    EXPECT_GT(f[4].toInt(), graph.w * graph.h / 20) << "no bars";

    // A key closes the window and the keyboard is the main window's again.
    Press(XK_Escape);
    EXPECT_TRUE(WaitUntilGone(graph));
    EXPECT_TRUE(WaitForFocusOn(TWindow{main})) << FocusedWindowId();
}

TEST_F(GraphWindowE2E, EveryShowDrawsTheGraphAsItIsThenAndCopiesIt) {
    lines = {Data,
             "{GRAPHTYPE 2,\"B\"}{GRAPHSERIES 0,A2..A3}{GRAPHSERIES 1,B2..B3}{GRAPHHEADING 0,\"BBB\"}{GRAPHVIEW 1,0}",
             "{GRAPHHEADING 0,\"CCC\"}{GRAPHVIEW 1,0}", "{GRAPHTYPE 2,\"P\"}{GRAPHVIEW 1,0}"};
    StartProgram(QStringLiteral("krvgraphshow"));
    if (HasFatalFailure() || IsSkipped()) return;
    NoteMainWindow();
    PressWithCtrl('a');
    std::vector<QString> shots;
    TWindow graph;
    for (int view = 1; view <= 3; ++view) {
        ASSERT_TRUE(WaitForGraphWindow(graph)) << view;
        ASSERT_TRUE(WaitForFocusOn(graph)) << view;
        ASSERT_TRUE(WaitForPicture(graph, view == 3 ? 0x00FF00 : 0x0000FF)) << view;
        shots.push_back(home + QStringLiteral("/view%1.png").arg(view));
        SaveScreenOf(graph, shots.back());
        if (view == 3) {
            Click(graph, graph.w / 2, graph.h / 2, "3");
            Press('c');
            ASSERT_TRUE(WaitUntil([&] { return ClipboardAs("TARGETS").contains("image/png"); })) << "nothing copied";
            QFile clip(home + QStringLiteral("/clip.png"));
            ASSERT_TRUE(clip.open(QIODevice::WriteOnly));
            clip.write(ClipboardAs("image/png"));
        }
        Press(XK_Escape);
        ASSERT_TRUE(WaitUntilGone(graph)) << view;
    }
    auto describe = [&](const QString& a, const QString& b, int r, int g, int bl) {
        return QString::fromStdString(Describe(a, b, r, g, bl)).trimmed().split(QLatin1Char(' '));
    };
    const int all = graph.w * graph.h;
    // The new heading: the second view differs from the first, in the heading only.
    const QStringList second = describe(shots[1], shots[0], 0, 0, 255);
    ASSERT_EQ(second.size(), 5);
    EXPECT_LT(second[3].toInt(), all) << "the second view shows the first heading";
    EXPECT_GT(second[3].toInt(), all * 9 / 10);
    // The pie: lime and red slices, no blue bars.
    const QStringList pie = describe(shots[2], shots[0], 0, 255, 0);
    ASSERT_EQ(pie.size(), 5);
    EXPECT_GT(pie[4].toInt(), all / 50) << "no pie";
    // Blue is the pie's outline only: no bars.
    EXPECT_LT(describe(shots[2], shots[0], 0, 0, 255)[4].toInt(), all / 100) << "bars in the pie's view";
    // The clipboard holds the pie as shown.
    const QStringList clip = describe(home + QStringLiteral("/clip.png"), shots[2], 0, 255, 0);
    ASSERT_EQ(clip.size(), 5);
    EXPECT_EQ(clip[3].toInt(), all) << "the clipboard holds another picture";
}

} // namespace
