// End to end under a real X display (an Xvfb of its own): the graph window's
// copy puts a picture on the system clipboard that another program (xclip) reads.
#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QProcess>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

#include "graph_fixture.h"
#include "graph_samples.h"
#include "graphs/graph_window.h"
#include "tests/app/x_session.h"

namespace krv::test {
namespace {

// Runs a program while the event loop keeps serving the clipboard.
QByteArray RunServing(const QString& program, const QStringList& args) {
    QProcess p;
    QEventLoop loop;
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&p, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    p.start(program, args);
    loop.exec();
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished();
    }
    return p.readAllStandardOutput();
}

class ClipboardEndToEnd : public GraphTest {};

TEST_F(ClipboardEndToEnd, XclipReadsThePictureAtItsSize) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    FillSampleGraph(1, 12);
    TGraphView view;
    view.resize(640, 380);
    view.ShowGraph();
    TCustomControl::UpdateAll(&view);
    QApplication::processEvents();
    const QSize size = view.Pbox1->size();
    view.CopyImage(1);
    const QByteArray targets =
        RunServing(QStringLiteral("xclip"), {"-o", "-selection", "clipboard", "-t", "TARGETS"});
    EXPECT_TRUE(targets.contains("image/png")) << targets.toStdString();
    const QByteArray png =
        RunServing(QStringLiteral("xclip"), {"-o", "-selection", "clipboard", "-t", "image/png"});
    QImage got;
    ASSERT_TRUE(got.loadFromData(png, "PNG")) << png.size() << " bytes";
    EXPECT_EQ(got.size(), size);
    // The picture is the graph: the first bar's colour at its centre.
    for (const THitRegion& r : HitRegions)
        if (r.id == 1) {
            const int x = (r.a + r.c) / 2, y = (r.b + r.d) / 2;
            EXPECT_EQ(FromQRgb(got.pixel(x, y)), FromQRgb(view.Pbox1->Backing().pixel(x, y)));
            break;
        }
}

} // namespace
} // namespace krv::test

int main(int argc, char** argv) {
    krv::test::XServer server;
    const std::string display = server.Start();
    if (display.empty()) {
        std::fprintf(stderr, "no Xvfb\n");
        return 1;
    }
    setenv("DISPLAY", display.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("FONTCONFIG_FILE", KRV_FONTS_CONF, 1);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
