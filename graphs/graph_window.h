#pragma once
// The graph window: shows the current graph, picks elements with
// Shift+click, zooms and pans with Ctrl+drag, turns 3-D pies, copies the
// picture to the clipboard, saves it as a bitmap and prints it on one page.
#include <QWidget>
#include <string>

#include "engine/files/graph_record.h"
#include "platform/canvas.h"
#include "platform/control.h"

class QMenu;
class QAction;
class QPrinter;
class QTimer;

namespace krv {

// What the graph window asks of the main window. Without one a silent
// stand-in answers.
class TGraphHost {
public:
    virtual ~TGraphHost() = default;
    // The graph settings dialog at a page code; a negative code returns only
    // when the dialog has closed.
    virtual void ShowGraphDialog(int code) { (void)code; }
    // The save dialog; true with the chosen name when confirmed.
    virtual bool SaveFileDialog(const std::string& filter, const std::string& defaultExt, std::string& fileName) {
        (void)filter;
        (void)defaultExt;
        (void)fileName;
        return false;
    }
    virtual void SetStatusText(const std::string& text) { (void)text; }
};

TGraphHost& GraphHost();
// nullptr puts the silent stand-in back.
void SetGraphHost(TGraphHost* host);

// The printer graphs print on; a default printer until the print engine or
// a test sets another.
QPrinter& GraphPrinter();
void SetGraphPrinter(QPrinter* printer);

// Prints the current graph on one page: margins in hundredths of an inch,
// the graph's size in percent of what they leave.
void PrintGraph(int left, int top, int right, int bottom, int percent);

// A drawn segment near a point, within 4 pixels.
bool NearSegment(int x, int y, int x1, int y1, int x2, int y2);

class TGraphView;

// The paint box: draws the graph through an off-screen bitmap.
class TGraphBox : public TCustomControl {
public:
    explicit TGraphBox(TGraphView* view);

protected:
    void Paint(TCanvas& canvas) override;
    void MouseDown(TMouseButton b, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton b, TShiftState shift, int x, int y) override;

private:
    TGraphView* view_;
};

class TGraphView : public QWidget, public TKeyPreview {
public:
    explicit TGraphView(QWidget* parent = nullptr);
    ~TGraphView() override;

    // Shows the window (not modal) and beeps.
    void ShowGraph();

    int HitTest(int x, int y);
    void HighlightRegions(int id);
    void ElementAction(int id);
    // mode 1: the clipboard; otherwise the named BMP file. False when the
    // file could not be written; failure, when given, then says which and why.
    bool CopyImage(int mode, const std::string& fileName = {}, std::string* failure = nullptr);
    void ScalesFromData();
    void ZoomToRect(TRect r);

    // The popup menus' commands.
    void ZoomOut();
    void ZoomIn();
    void ZoomAll();
    void ZoomReset();
    void SaveToBitmap();
    void QuickPrint();

    // The DrawGraph index shown: -1 for CurGraph.
    int GraphIndex = -1;
    TGraphRec SavedGraph{};
    bool Zooming = false;
    TPoint ZoomStart;
    TRect ZoomRect;
    TPoint LastClick;

    TGraphBox* Pbox1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* test1 = nullptr;
    QAction *GraphType1 = nullptr, *Ranges1 = nullptr, *Legends1 = nullptr, *Options1 = nullptr,
            *Titles1 = nullptr, *Scales1 = nullptr, *Fonts1 = nullptr;
    QAction *Save1 = nullptr, *Print = nullptr, *CopytoClipboard1 = nullptr;
    QMenu* PopupMenu2 = nullptr;
    QAction *ZOOM1 = nullptr, *ZoomOut1 = nullptr, *ZoomIn1 = nullptr, *ZoomAll1 = nullptr, *ZoomReset1 = nullptr;
    // Closes the window when it fires; the main window sets and starts it.
    QTimer* Timer1 = nullptr;

    // The paint box's handlers.
    void Pbox1Paint(TCanvas& canvas);
    void Pbox1MouseDown(TMouseButton b, TShiftState shift, int x, int y);
    void Pbox1MouseMove(TShiftState shift, int x, int y);
    void Pbox1MouseUp(TMouseButton b, TShiftState shift, int x, int y);
    // Keeps the graph as shown, for the zoom menu's Reset.
    void FormShow();

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void PreviewKeyDown(int& key, TShiftState shift) override;
    void PreviewKeyPress(char& ch) override;
    void PreviewKeyUp(int& key, TShiftState shift) override { (void)key, (void)shift; }

private:
    void DialogPage(int code);
    void NormaliseZoomRect(int x, int y);
};

// The window kept for the whole run; created at start-up.
extern TGraphView* GraphView;

} // namespace krv
