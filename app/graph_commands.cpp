// The Graph menu: its dialog's pages, Clear and View; the graph window as
// the keys and the macro commands show it, and the quick graph.
#include "app/graph_commands.h"

#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>

#include "app/commands/command_context.h"
#include "app/message_boxes.h"
#include "engine/files/graph_record.h"
#include "engine/host/error_box.h"
#include "engine/values/addresses.h"
#include "graphs/graph_dialog.h"
#include "graphs/graph_window.h"
#include "macros/macro_interpreter.h"
#include "platform/beep.h"
#include "sheetview/sheet_buttons.h"
#include "sheetview/worksheet_window.h"

namespace krv {

namespace {

TGraphView& GraphWindow(QWidget* owner) {
    if (!GraphView)
        GraphView = new TGraphView(owner);
    return *GraphView;
}

// Ends a local event loop when the watched window hides.
class THideWatch : public QObject {
public:
    explicit THideWatch(QEventLoop& loop) : loop_(loop) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Hide)
            loop_.quit();
        return QObject::eventFilter(watched, e);
    }

private:
    QEventLoop& loop_;
};

} // namespace

void ShowGraphDialog(QWidget* owner, int page) {
    TGrange& dialog = GraphDialog(owner);
    dialog.ShowGraphModal = [] {
        if (!GraphView) return;
        GraphView->GraphIndex = -1;
        GraphView->setWindowModality(Qt::ApplicationModal);
        GraphView->ShowGraph();
    };
    dialog.ShowPage(page);
}

// The dialog items: the page is the item's Tag.
void Graph1Click(TCommandContext& frame) { ShowGraphDialog(frame.Frame(), frame.CommandTag); }

void Clear1Click(TCommandContext&) {
    if (ConfirmOkCancel("Clear All Graph Settings"))
        ResetGraphSettings();
}

void ShowCurrentGraph(QWidget* owner) {
    TGraphView& view = GraphWindow(owner);
    view.GraphIndex = -1;
    view.ShowGraph();
}

void View1Click(TCommandContext& frame) { ShowCurrentGraph(frame.Frame()); }

void ShowGraphWindow(QWidget* owner, int flags, int interval) {
    TGraphView& view = GraphWindow(owner);
    view.setWindowState((flags & 1) ? Qt::WindowNoState : Qt::WindowMaximized);
    if (interval != 0) {
        view.Timer1->setInterval(interval);
        view.Timer1->start();
    }
    if (!MacroRunning) {
        ShowCurrentGraph(owner);
        return;
    }
    // A running macro waits until the window is closed.
    QEventLoop loop;
    THideWatch watch(loop);
    view.installEventFilter(&watch);
    view.setWindowModality(Qt::ApplicationModal);
    view.ShowGraph();
    if (view.isVisible())
        loop.exec();
    view.removeEventFilter(&watch);
    view.setWindowModality(Qt::NonModal);
}

void SpQgrClick(TCommandContext& frame) {
    TForm2* sheet = ActiveSheet();
    const TRangeRec sel = frame.GetSelection();
    if (!sheet || !IsValidRange(sel) || sel.row1 == sel.row2 || sel.col1 == sel.col2) {
        MessageBeep(BeepDefault);
        return;
    }
    // The table is checked before the current graph is touched.
    if (GraphCount >= MaxNamedGraphs) {
        ShowError("Max Graphs Exceeded");
        return;
    }
    const int16_t r1 = std::min(sel.row1, sel.row2), r2 = std::max(sel.row1, sel.row2);
    const int16_t c1 = std::min(sel.col1, sel.col2), c2 = std::max(sel.col1, sel.col2);
    const TGraphRec was = CurGraph;
    ResetGraphSettings();
    CurGraph.XRange = {c1, r1, c1, r2};
    for (int i = 0; i < 6 && c1 + 1 + i <= c2; ++i)
        CurGraph.SeriesRange[i] = {int16_t(c1 + 1 + i), r1, int16_t(c1 + 1 + i), r2};
    const int index = NewNamedGraph();
    if (index <= 0) {
        // The pool refused the record (shown): the current graph stays as it was.
        CurGraph = was;
        return;
    }
    QuickGraphName = CurGraph.Name.str().substr(0, 16);
    sheet->SetModified();
    TGraphView& view = GraphWindow(frame.Frame());
    view.GraphIndex = index;
    view.ShowGraph();
}

} // namespace krv
