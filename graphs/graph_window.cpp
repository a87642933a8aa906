/*
 * Shows a graph in a window of its own and turns mouse and keys into selection, zooming, dialogs,
 * copying, saving and printing. The paint box passes its paint and mouse events to the view, which
 * draws the graph into a bitmap and puts that on screen. Zooming moves no pixels: it rewrites the
 * axis limits in CurGraph and invalidates the box, so the next paint shows the result. ZoomToRect
 * reads the plot rectangle from GraphState, so it depends on an earlier drawing. The printer and
 * the host are shared through file-level pointers with fallbacks.
 */
#include "graphs/graph_window.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QPrinter>
#include <QTimer>
#include <cmath>

#include "data/exchange_file.h"
#include "engine/functions/functions_stats.h"
#include "engine/host/error_box.h"
#include "graphs/graph_draw.h"
#include "graphs/graph_layout.h"
#include "graphs/graph_primitives.h"
#include "graphs/print_engine.h"
#include "platform/beep.h"
#include "platform/text.h"
#include "platform/typed_keys.h"
#include "sheetview/worksheet_window.h"

namespace krv {

TGraphView* GraphView = nullptr;

namespace {

// Answers while no host is set, so GraphHost() can return a reference in every case.
TGraphHost SilentHost;
TGraphHost* CurrentHost = nullptr;
// Borrowed, not owned: whoever passes a printer to SetGraphPrinter must keep it alive until
// another one, or null, replaces it.
QPrinter* PrinterInUse = nullptr;

// A drag may run up or to the left, so the corners are sorted: (50, 40) to (10, 90) gives left 10,
// top 40, right 50, bottom 90.
TRect Normalised(int x1, int y1, int x2, int y2) {
    return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

} // namespace

TGraphHost& GraphHost() { return CurrentHost ? *CurrentHost : SilentHost; }

void SetGraphHost(TGraphHost* host) { CurrentHost = host; }

QPrinter& GraphPrinter() {
    // The fallback is built at the first call that finds no printer and lives until the program
    // ends. Setting the printer to null brings the same fallback back.
    if (!PrinterInUse) {
        static QPrinter fallback(QPrinter::HighResolution);
        PrinterInUse = &fallback;
    }
    return *PrinterInUse;
}

void SetGraphPrinter(QPrinter* printer) { PrinterInUse = printer; }

// Margins are in hundredths of an inch, and percent scales what they leave. At 600 dpi a left
// margin of 50 is 300 pixels; with 4800 pixels of width and a right margin of 50, 100 percent
// draws 4200 wide.
void PrintGraph(int left, int top, int right, int bottom, int percent) {
    QPrinter& printer = GraphPrinter();
    if (TForm2* sheet = ActiveSheet()) printer.setDocName(ShownFileName(sheet->Caption()));
    TPrintJob job(printer);
    // Leaving here needs no clean-up, because the wait cursor and ClipOrigin are set only after
    // the job has begun.
    if (!job.Begin()) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int dpiX = printer.logicalDpiX(), dpiY = printer.logicalDpiY();
    TCanvas& canvas = job.Canvas();
    const int x0 = dpiX * left / 100, y0 = dpiY * top / 100;
    canvas.SetViewportOrg(x0, y0);
    ClipOrigin = {x0, y0};
    const int width = percent * (printer.width() - x0 - dpiX * right / 100) / 100;
    const int height = percent * (printer.height() - y0 - dpiY * bottom / 100) / 100;
    DrawGraph(canvas, width, height, -1);
    // ClipOrigin is shared, and painting the window does not set it, so the page offset would
    // still stand at the next paint.
    ClipOrigin = {0, 0};
    job.End(false);
    QApplication::restoreOverrideCursor();
}

// First a box test with 4 pixels to spare, then the distance measured across the longer axis. For
// (0, 0)-(100, 50) and the point (40, 23), the line is at y = 20 there, 3 away, so it counts as
// near.
bool NearSegment(int x, int y, int x1, int y1, int x2, int y2) {
    if (x < std::min(x1, x2) - 4 || x > std::max(x1, x2) + 4 || y < std::min(y1, y2) - 4 || y > std::max(y1, y2) + 4)
        return false;
    const int64_t dx = int64_t(x2) - x1, dy = int64_t(y2) - y1;
    // A segment of no length is never near; returning here also keeps both divisions below from
    // dividing by zero.
    if (dx == 0 && dy == 0) return false;
    if (std::llabs(dy) < std::llabs(dx)) {
        const int64_t ly = y1 + (int64_t(x) - x1) * dy / dx;
        return std::llabs(ly - y) <= 4;
    }
    const int64_t lx = x1 + (int64_t(y) - y1) * dx / dy;
    return std::llabs(lx - x) <= 4;
}

// ---- paint box

TGraphBox::TGraphBox(TGraphView* view) : TCustomControl(view), view_(view) { setFocusPolicy(Qt::StrongFocus); }

void TGraphBox::Paint(TCanvas& canvas) { view_->Pbox1Paint(canvas); }

void TGraphBox::MouseDown(TMouseButton b, TShiftState shift, int x, int y) { view_->Pbox1MouseDown(b, shift, x, y); }

void TGraphBox::MouseMove(TShiftState shift, int x, int y) { view_->Pbox1MouseMove(shift, x, y); }

void TGraphBox::MouseUp(TMouseButton b, TShiftState shift, int x, int y) { view_->Pbox1MouseUp(b, shift, x, y); }

// ---- the window

TGraphView::TGraphView(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("GraphView"));
    resize(640, 400);
    Pbox1 = new TGraphBox(this);
    Pbox1->SetBounds(0, 0, width(), height());

    PopupMenu1 = new QMenu(this);
    test1 = PopupMenu1->addAction(QStringLiteral("&test"));
    PopupMenu1->addSeparator();
    // The code is captured by value because the action fires long after the constructor has
    // returned.
    auto page = [this](const char* caption, int code) {
        QAction* a = PopupMenu1->addAction(QString::fromLatin1(caption));
        connect(a, &QAction::triggered, this, [this, code] { DialogPage(code); });
        return a;
    };
    GraphType1 = page("&Graph Type", -1);
    Ranges1 = page("&Ranges", -2);
    Legends1 = page("&Legends", -9);
    Options1 = page("&Options...", -3);
    Titles1 = page("&Headings", -6);
    Scales1 = page("&Scales", -4);
    Fonts1 = page("&Fonts", -8);
    PopupMenu1->addSeparator();
    Save1 = PopupMenu1->addAction(QStringLiteral("S&ave to Bitmap"));
    connect(Save1, &QAction::triggered, this, [this] { SaveToBitmap(); });
    Print = PopupMenu1->addAction(QStringLiteral("Quick &Print"));
    connect(Print, &QAction::triggered, this, [this] { QuickPrint(); });
    CopytoClipboard1 = PopupMenu1->addAction(QStringLiteral("&Copy to Clipboard"));
    connect(CopytoClipboard1, &QAction::triggered, this, [this] { CopyImage(1); });
    // The entry's data is set in Pbox1MouseUp just before the menu opens; 0 stands for no
    // selection, and ElementAction returns on it at once.
    connect(test1, &QAction::triggered, this, [this] {
        MessageBeep(BeepDefault);
        ElementAction(test1->data().toInt());
    });

    PopupMenu2 = new QMenu(this);
    ZOOM1 = PopupMenu2->addAction(QStringLiteral("ZOOM"));
    PopupMenu2->addSeparator();
    ZoomOut1 = PopupMenu2->addAction(QStringLiteral("&Out"));
    connect(ZoomOut1, &QAction::triggered, this, [this] { ZoomOut(); });
    ZoomIn1 = PopupMenu2->addAction(QStringLiteral("&In"));
    connect(ZoomIn1, &QAction::triggered, this, [this] { ZoomIn(); });
    ZoomAll1 = PopupMenu2->addAction(QStringLiteral("&All"));
    connect(ZoomAll1, &QAction::triggered, this, [this] { ZoomAll(); });
    ZoomReset1 = PopupMenu2->addAction(QStringLiteral("&Reset"));
    connect(ZoomReset1, &QAction::triggered, this, [this] { ZoomReset(); });

    // Works as a single shot: the first tick stops the timer before closing the window. The
    // constructor does not start it.
    Timer1 = new QTimer(this);
    connect(Timer1, &QTimer::timeout, this, [this] {
        Timer1->stop();
        close();
    });
    FreeHitRegions();
    GraphIndex = -1;
    setWindowTitle(QStringLiteral("Graph"));
}

// The global is cleared only if it still points here, so destroying an older window leaves a newer
// one registered.
TGraphView::~TGraphView() {
    if (GraphView == this) GraphView = nullptr;
}

void TGraphView::ShowGraph() {
    // The record, the index or the type may have changed since the last show.
    Pbox1->Invalidate();
    show();
    raise();
    GiveKeysTo(this);
    // Pbox1Paint covers the whole box with its bitmap, so Qt need not clear the background first.
    Pbox1->setAttribute(Qt::WA_OpaquePaintEvent);
    Pbox1->setFocus();
    MessageBeep(BeepDefault);
}

// Taken whenever the window is shown; ZoomReset goes back to this copy.
void TGraphView::FormShow() { SavedGraph = CurGraph; }

void TGraphView::showEvent(QShowEvent* e) {
    FormShow();
    QWidget::showEvent(e);
}

void TGraphView::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    // The keyboard goes back to the window this one was shown over, as it
    // does when a dialog closes; without a window manager nobody else gives it.
    if (parentWidget() && parentWidget()->isVisible()) GiveKeysTo(parentWidget());
}

void TGraphView::resizeEvent(QResizeEvent* e) {
    Pbox1->SetBounds(0, 0, width(), height());
    QWidget::resizeEvent(e);
}

// Drawing off screen first avoids flicker. The inner block ends the bitmap's canvas before the
// finished image is copied to the screen.
void TGraphView::Pbox1Paint(TCanvas& canvas) {
    const int w = Pbox1->width(), h = Pbox1->height();
    if (w <= 0 || h <= 0) return;
    QImage bitmap(w, h, QImage::Format_RGB32);
    bitmap.fill(Qt::white);
    {
        TCanvas bc(&bitmap);
        TFont f;
        f.weight = 700;
        bc.SetFont(f);
        DrawGraph(bc, w, h, GraphIndex);
    }
    canvas.Draw(0, 0, bitmap);
}

// Searches from the newest region back, so where regions overlap the one added last wins. Ids from
// 1 up are rectangles, edges included; the others are line segments. Hitting the region already
// selected deselects it and returns 0.
int TGraphView::HitTest(int x, int y) {
    int match = 0;
    for (auto it = HitRegions.rbegin(); it != HitRegions.rend(); ++it) {
        const THitRegion& r = *it;
        const bool hit = r.id >= 1 ? r.a <= x && x <= r.c && r.b <= y && y <= r.d : NearSegment(x, y, r.a, r.b, r.c, r.d);
        if (hit) {
            match = r.id;
            break;
        }
    }
    // The old outline is removed by drawing it a second time, which has to happen before
    // SelectedRegion changes.
    if (SelectedRegion != 0) HighlightRegions(SelectedRegion);
    if (match == SelectedRegion)
        match = 0;
    else
        HighlightRegions(match);
    SelectedRegion = match;
    return match;
}

// The white Xor pen inverts the pixels beneath it, so the same call both draws and erases an
// outline. Regions that share an id are all outlined together.
void TGraphView::HighlightRegions(int id) {
    auto canvas = Pbox1->GetCanvas();
    canvas->SetBrush(TBrush::Clear());
    canvas->SetPen({clWhite, 1, TPenStyle::Solid, TPenMode::Xor});
    for (const THitRegion& r : HitRegions) {
        if (r.id != id) continue;
        if (r.id <= 0)
            canvas->Line(r.a, r.b, r.c, r.d);
        else
            canvas->Rectangle({r.a, r.b, r.c, r.d});
    }
}

// Turns a region id into a dialog code. Ids -1 to -6 give steps of 16: -1 becomes -3, -2 becomes
// -19 and -6 becomes -83. Ids 9 to 12, 13 and 15 open the same pages as Headings, Scales and
// Legends in the menu. Ids 1 to 6 have no page and only cause a repaint.
void TGraphView::ElementAction(int id) {
    if (id == 0 || id > 15) return;
    int code = 0;
    if (id >= -6 && id <= -1)
        code = -((-id - 1) * 16 + 3);
    else if (id == 7 || id == 8)
        code = -99;
    else if (id >= 9 && id <= 12)
        code = -6;
    else if (id == 13)
        code = -4;
    else if (id == 14)
        code = -20;
    else if (id == 15)
        code = -9;
    if (code) DialogPage(code);
    Pbox1->Invalidate();
}

void TGraphView::DialogPage(int code) {
    // The dialog edits the current graph: a named graph shown here (a quick
    // graph) becomes the current one first, so that the window shows the edits.
    if (GraphIndex >= 1 && GraphIndex <= GraphCount && GraphTable[GraphIndex])
        LoadGraphRec(GraphTable[GraphIndex], CurGraph);
    // From here on the window paints CurGraph, the record the dialog edits, and no longer the
    // table entry.
    GraphIndex = -1;
    GraphHost().ShowGraphDialog(code);
    Pbox1->Invalidate();
}

// Mode 1 goes to the clipboard and ignores the file name; any other mode writes a BMP file. The
// failure text is filled only when the file could not be put in place.
bool TGraphView::CopyImage(int mode, const std::string& fileName, std::string* failure) {
    // Pending repaints are carried out first; otherwise the backing image could still show the
    // graph before its last change.
    Pbox1->Update();
    const QImage bitmap = Pbox1->Backing().copy(0, 0, Pbox1->width(), Pbox1->height());
    if (mode == 1) {
        QGuiApplication::clipboard()->setImage(bitmap);
        return true;
    }
    // Written beside the file and put in its place whole; a name that is
    // no regular file (a FIFO would hold the program) is not opened at all.
    TReplacingFile out(fileName);
    QFile file;
    if (out.File() && !(file.open(out.File(), QIODevice::WriteOnly) && bitmap.save(&file, "BMP"))) out.Failed();
    // Closing flushes what QFile has buffered but leaves the underlying handle open, since QFile
    // did not open it. It must come before Commit.
    file.close();
    if (out.Commit()) return true;
    if (failure) *failure = out.FailureText();
    return false;
}

// Sets the axis limits from the cells. StatFirst is raised once for X and once for all the series
// together, so the series share one minimum and maximum.
void TGraphView::ScalesFromData() {
    TGraphRange r;
    double mn = 0, mx = 0, sum = 0, sumSq = 0;
    int32_t count = 0;
    auto stats = [&](const TGraphRange& g) {
        TRangeRec rec;
        rec.col1 = int16_t(g.col1);
        rec.row1 = int16_t(g.row1);
        rec.col2 = int16_t(g.col2);
        rec.row2 = int16_t(g.row2);
        RangeStatistics(rec, mn, mx, count, sum, sumSq);
    };
    StatFirst = true;
    if (GraphRangeOf(CurGraph.XRange, r)) stats(r);
    CurGraph.XHigh = mx;
    CurGraph.XLow = mn;
    StatFirst = true;
    // Without this reset, a graph with no usable series would take over the X limits as its Y
    // limits.
    mn = mx = 0;
    for (const TRangeRec& s : CurGraph.SeriesRange)
        if (GraphRangeOf(s, r)) stats(r);
    CurGraph.YHigh = mx;
    CurGraph.YLow = mn;
}

// Maps a pixel rectangle to new axis limits in proportion. With a plot 400 wide and X from 0 to
// 100, pixels 100 to 300 give 25 to 75. Pixel rows count downwards, so the top edge gives YHigh
// and the bottom edge YLow.
void TGraphView::ZoomToRect(TRect r) {
    const TGraphState& g = GraphState;
    const int pw = g.PlotRight - g.PlotLeft, ph = g.PlotBottom - g.PlotTop;
    // No plot to zoom in (a minimised window's last drawing).
    if (pw <= 0 || ph <= 0) return;
    r = r.Offset(-g.PlotLeft, -g.PlotTop);
    // Anything under 16 pixels either way counts as a click: the view is centred there at an
    // unchanged scale. In a plot 400 wide with X from 0 to 100, a click at 300 gives 25 to 125.
    // Adding pw after subtracting its half keeps odd widths exact.
    if (r.Width() < 16 || r.Height() < 16) {
        const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
        r = {cx - pw / 2, cy - ph / 2, cx - pw / 2 + pw, cy - ph / 2 + ph};
    }
    TGraphRec& gr = CurGraph;
    const double xs = (gr.XHigh - gr.XLow) / pw, ys = (gr.YHigh - gr.YLow) / ph;
    const double xl = gr.XLow, yh = gr.YHigh;
    gr.XHigh = xl + r.right * xs;
    gr.XLow = xl + r.left * xs;
    gr.YLow = yh - r.bottom * ys;
    gr.YHigh = yh - r.top * ys;
    Pbox1->Invalidate();
}

// Half the plot is added on each side, doubling both spans: X from 0 to 100 becomes -50 to 150.
void TGraphView::ZoomOut() {
    const TGraphState& g = GraphState;
    const int w = g.PlotRight - g.PlotLeft, h = g.PlotBottom - g.PlotTop;
    ZoomToRect(TRect{g.PlotLeft, g.PlotTop, g.PlotRight, g.PlotBottom}.Inflated(w / 2, h / 2));
}

// A quarter is cut from each side, halving both spans: X from 0 to 100 becomes 25 to 75.
void TGraphView::ZoomIn() {
    const TGraphState& g = GraphState;
    const int w = g.PlotRight - g.PlotLeft, h = g.PlotBottom - g.PlotTop;
    ZoomToRect(TRect{g.PlotLeft, g.PlotTop, g.PlotRight, g.PlotBottom}.Inflated(-w / 4, -h / 4));
}

void TGraphView::ZoomAll() {
    ScalesFromData();
    Pbox1->Invalidate();
}

// The whole record is restored, so edits made in the dialogs since the window was shown are undone
// along with the zoom.
void TGraphView::ZoomReset() {
    CurGraph = SavedGraph;
    Pbox1->Invalidate();
}

void TGraphView::SaveToBitmap() {
    std::string name = "Noname.bmp";
    // A cancelled dialog ends here, with nothing written and no message.
    if (!GraphHost().SaveFileDialog("Bitmap|*.BMP", "BMP", name)) return;
    GraphHost().SetStatusText("Saving " + name);
    if (std::string failure; !CopyImage(2, name, &failure)) {
        ShowError(failure);
        return;
    }
    MessageBeep(BeepDefault);
}

void TGraphView::QuickPrint() {
    QPrinter& printer = GraphPrinter();
    // On an upright page the top and bottom margins are each a quarter of its height: 6600 pixels
    // at 600 dpi give 275, or 2.75 inches of 11. Otherwise they are half an inch, like the sides.
    const int d = printer.height() > printer.width() ? printer.height() * 25 / std::max(1, printer.logicalDpiY()) : 50;
    PrintGraph(50, d, 50, d, 100);
    MessageBeep(BeepDefault);
}

void TGraphView::NormaliseZoomRect(int x, int y) { ZoomRect = Normalised(ZoomStart.x, ZoomStart.y, x, y); }

void TGraphView::Pbox1MouseDown(TMouseButton b, TShiftState shift, int x, int y) {
    (void)b;
    if (!(shift & ssCtrl)) return;
    const int t = CurGraph.GraphType;
    // These graph types refuse zooming with a beep, and since Zooming stays false, the move and
    // release that follow do not zoom either.
    if (t == 2 || t == 7 || t == 10 || t == 14) {
        MessageBeep(BeepDefault);
        return;
    }
    Zooming = true;
    ZoomStart = {x, y};
    ZoomRect = {x, y, x, y};
}

void TGraphView::Pbox1MouseMove(TShiftState shift, int x, int y) {
    (void)shift;
    if (!Zooming) return;
    auto canvas = Pbox1->GetCanvas();
    // A focus rectangle vanishes when drawn twice, so the old one is drawn again before ZoomRect
    // changes.
    canvas->DrawFocusRect(ZoomRect);
    NormaliseZoomRect(x, y);
    canvas->DrawFocusRect(ZoomRect);
}

void TGraphView::Pbox1MouseUp(TMouseButton b, TShiftState shift, int x, int y) {
    if (Zooming) {
        Zooming = false;
        Pbox1->GetCanvas()->DrawFocusRect(ZoomRect);
        // ZoomToRect works from the limits in CurGraph. Unless both axes are already manual, both
        // are first taken from the data, and then both are marked manual so the zoomed limits
        // hold.
        if (!(CurGraph.XManual && CurGraph.YManual)) ScalesFromData();
        CurGraph.XManual = 1;
        CurGraph.YManual = 1;
        // The left button zooms to the dragged rectangle. Any other opens the zoom menu, whose
        // entries do not use that rectangle.
        if (b == TMouseButton::Left)
            ZoomToRect(ZoomRect);
        else
            PopupMenu2->popup(Pbox1->mapToGlobal(QPoint(x, y)));
        return;
    }
    LastClick = {x, y};
    if (b == TMouseButton::Left && (shift & ssShift)) {
        const int id = HitTest(x, y);
        if (id != 0)
            ElementAction(id);
        else
            MessageBeep(BeepDefault);
    } else if (b == TMouseButton::Right) {
        // A right click does no hit test; the menu refers to the region last selected with Shift
        // and the left button.
        if (SelectedRegion == 0) {
            test1->setData(0);
            test1->setText(QStringLiteral("No Selection"));
        } else {
            const int n = std::abs(SelectedRegion);
            test1->setData(n);
            test1->setText(QStringLiteral("&Attributes (%1)").arg(n));
        }
        PopupMenu1->popup(Pbox1->mapToGlobal(QPoint(x, y)));
    }
}

// With none of the ssKeys modifiers held, any key closes the window and is used up. With one held,
// the key is left for PreviewKeyPress, which is how the letter A can still turn the pies.
void TGraphView::PreviewKeyDown(int& key, TShiftState shift) {
    if ((shift & ssKeys) == 0) {
        key = 0;
        close();
    }
}

void TGraphView::PreviewKeyPress(char& ch) {
    const char c = ch;
    // The character is used up whatever happens below, so the caller finds 0.
    ch = 0;
    // The key that closed the window types nothing more.
    if (!isVisible()) return;
    if (c == 'A' || c == 'a') {
        TurnPies();
        Pbox1->Invalidate();
    } else if (c == 27 || c == ' ') {
        close();
    } else {
        MessageBeep(BeepDefault);
    }
}

} // namespace krv
