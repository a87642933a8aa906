// The View menu: the bars, split panes, frozen borders and the zoom.
#include <QAction>
#include <array>

#include "app/commands/command_context.h"
#include "sheetview/grid.h"
#include "sheetview/worksheet_window.h"

namespace krv {

namespace {

// Indexed by the zoom item's Tag; the "1&30%" item sets 125.
constexpr std::array<int32_t, 9> ZoomPercents = {0, 200, 150, 125, 100, 87, 75, 65, 50};

} // namespace

void Statusbar1Click(TCommandContext& frame) {
    // Entry 0 is a filler so that tags 1 to 3 index the names directly.
    static constexpr const char* items[] = {"", "Buttonbar1", "MacroBar1", "Statusbar1"};
    if (frame.CommandTag < 1 || frame.CommandTag > 3)
        return;
    // The item ticked itself as it was chosen.
    frame.ShowBar(frame.CommandTag, frame.Item(items[frame.CommandTag])->isChecked());
}

void Horizontal1Click(TCommandContext& frame) {
    if (TForm2* f = ActiveSheet())
        f->SplitAtRow(frame.GetSelection().row1);
}

void Vertical1Click(TCommandContext& frame) {
    if (TForm2* f = ActiveSheet())
        f->SplitAtColumn(frame.GetSelection().col1);
}

// Besides setting the flag, this passes the active pane to SyncPanes at once; Unsynch1Click only
// clears the flag.
void Synch2Click(TCommandContext&) {
    if (TForm2* f = ActiveSheet()) {
        f->Synced = true;
        f->SyncPanes(f->ActivePaneNumber());
    }
}

void Unsynch1Click(TCommandContext&) {
    if (TForm2* f = ActiveSheet())
        f->Synced = false;
}

// Grid1 is made active and focused after the split is removed, whichever pane was active before.
void Clear3Click(TCommandContext&) {
    if (TForm2* f = ActiveSheet()) {
        f->Unsplit();
        f->MakeActivePane(f->Grid1);
        f->Grid1->FocusGrid();
    }
}

void Horizontal4Click(TCommandContext& frame) {
    if (TGrid* g = ActiveGrid()) {
        g->SetTitlesHere(frame.CommandTag);
        frame.RefreshActiveView();
    }
}

// The tag is checked before it indexes ZoomPercents, whose entry 0 is no zoom: tag 3 gives 125 and
// tag 8 gives 50. Both zoom variables are set before the refresh so that it can use the new value.
void N251Click(TCommandContext& frame) {
    if (frame.CommandTag < 1 || frame.CommandTag > 8)
        return;
    GridZoom = ZoomPercents[size_t(frame.CommandTag)];
    SheetZoom = GridZoom;
    frame.RefreshActiveView();
}

} // namespace krv
