// The graph window as the Graph menu, the quick-graph button, the dialog's
// Use button and its popup show it: every show draws the graph as it is then.
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <functional>

#include "app/message_boxes.h"
#include "app/graph_commands.h"
#include "controls/labelled_entry.h"
#include "engine/files/graph_record.h"
#include "engine/sheet/cell_entry.h"
#include "graphs/graph_dialog.h"
#include "graphs/graph_window.h"
#include "tests/app/command_fixture.h"

namespace krv {
namespace {

// Shows the graph window, hides it, changes the graph, shows it again by one of the program's own
// routes, and compares pictures. SetUp fills nine cells and defines a one-series graph in the
// global CurGraph, which the cases alter and the test loop puts back. Shown must be read before
// Fresh, because Fresh repaints the same backing image and would cover up a stale picture.
class GraphViewCommands : public CommandFixture {
protected:
    void SetUp() override {
        CommandFixture::SetUp();
        for (int row = 0; row < 3; ++row) {
            PutCellNumber(row, 0, row + 1);
            PutCellNumber(row, 1, 10 * (row + 1));
            PutCellNumber(row, 2, 30 - 5 * row);
        }
        CurGraph.GraphType = 1;
        // The corners read column, row, column, row: {1, 0, 1, 2} is column 1, rows 0 to 2, which
        // holds 10, 20, 30.
        CurGraph.XRange = TRangeRec{0, 0, 0, 2};
        CurGraph.SeriesRange[0] = TRangeRec{1, 0, 1, 2};
        std::string("First").copy(CurGraph.Titles[0], 40);
    }
    void TearDown() override {
        // The Clear case sets this hook; left in place, it would answer Yes for later tests too.
        ConfirmHook = nullptr;
        CommandFixture::TearDown();
    }
    // What the window shows once it has painted.
    static QImage Shown() {
        QCoreApplication::processEvents();
        TCustomControl::UpdateAll(GraphView);
        return GraphView->Pbox1->Backing().copy();
    }
    // What the window shows when it draws the graph anew.
    static QImage Fresh() {
        GraphView->Pbox1->Repaint();
        return GraphView->Pbox1->Backing().copy();
    }
    void Hide() {
        GraphView->hide();
        // Qt applies a change of modality only to a hidden window, so this follows hide().
        GraphView->setWindowModality(Qt::NonModal);
        QCoreApplication::processEvents();
    }
};

TEST_F(GraphViewCommands, EveryShowDrawsTheGraphAsItIsNow) {
    struct Case {
        const char* what;
        std::function<void()> change; // then shows the window again
    } cases[] = {
        {"View after a new heading",
         [this] {
             std::string("Second").copy(CurGraph.Titles[0], 40);
             Run("View1");
         }},
        {"View after a change of type",
         [this] {
             CurGraph.GraphType = 2;
             Run("View1");
         }},
        {"Use of a named graph",
         [this] {
             TGraphRec was = CurGraph;
             CurGraph.GraphType = 4;
             CurGraph.SeriesRange[1] = TRangeRec{2, 0, 2, 2};
             SaveGraphAs("OTHER");
             // The old graph comes back here, so only the dialog's Use can bring in type 4 and the
             // second series.
             CurGraph = was;
             ShowGraphDialog(form, 4);
             TGrange& dialog = GraphDialog();
             dialog.Edit9->SetText("OTHER");
             dialog.UseClick();
         }},
        {"View after Graph > Clear",
         [this] {
             ConfirmHook = [](const std::string&) { return TSaveAnswer::Yes; };
             Run("Clear1");
             Run("View1");
         }},
        {"a quick graph after an undefined view",
         [this] {
             Hide();
             ResetGraphSettings();
             Run("View1");
             (void)Shown();
             // The undefined view is painted and then hidden, so the quick graph has to show the
             // window itself.
             Hide();
             Select(0, 0, 2, 2);
             Press("SpQgr");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TGraphRec start = CurGraph;
        Run("View1");
        ASSERT_NE(GraphView, nullptr);
        const QImage first = Shown();
        Hide();
        c.change();
        ASSERT_TRUE(GraphView->isVisible());
        const QImage now = Shown();
        // Without this, a change that leaves no visible trace would pass the next check even with
        // a stale picture.
        EXPECT_TRUE(now != first);
        EXPECT_TRUE(now == Fresh());
        // The clipboard gets the picture shown.
        GraphView->CopyImage(1);
        // QImage counts images of different formats as unequal, hence the conversion first.
        EXPECT_TRUE(QGuiApplication::clipboard()->image().convertToFormat(now.format()) == now);
        Hide();
        CurGraph = start;
        GraphView->GraphIndex = -1;
    }
}

} // namespace
} // namespace krv
