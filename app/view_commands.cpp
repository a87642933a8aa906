// The View menu: the bars, split panes, frozen borders and the zoom.
#include <QAction>
#include <array>

#include "app/main_window.h"
#include "sheetview/grid.h"
#include "sheetview/worksheet_window.h"

namespace krv {

namespace {

// Indexed by the zoom item's Tag; the "1&30%" item sets 125.
constexpr std::array<int32_t, 9> ZoomPercents = {0, 200, 150, 125, 100, 87, 75, 65, 50};

} // namespace

void TForm1::Statusbar1Click() {
    static constexpr const char* items[] = {"", "Buttonbar1", "MacroBar1", "Statusbar1"};
    if (CommandTag < 1 || CommandTag > 3)
        return;
    // The item ticked itself as it was chosen.
    ShowBar(CommandTag, Item(items[CommandTag])->isChecked());
}

void TForm1::Horizontal1Click() {
    if (TForm2* f = ActiveSheet())
        f->SplitAtRow(GetSelection().row1);
}

void TForm1::Vertical1Click() {
    if (TForm2* f = ActiveSheet())
        f->SplitAtColumn(GetSelection().col1);
}

void TForm1::Synch2Click() {
    if (TForm2* f = ActiveSheet()) {
        f->Synced = true;
        f->SyncPanes(f->ActivePaneNumber());
    }
}

void TForm1::Unsynch1Click() {
    if (TForm2* f = ActiveSheet())
        f->Synced = false;
}

void TForm1::Clear3Click() {
    if (TForm2* f = ActiveSheet()) {
        f->Unsplit();
        f->MakeActivePane(f->Grid1);
        f->Grid1->FocusGrid();
    }
}

void TForm1::Horizontal4Click() {
    if (TGrid* g = ActiveGrid()) {
        g->SetTitlesHere(CommandTag);
        RefreshActiveView();
    }
}

void TForm1::N251Click() {
    if (CommandTag < 1 || CommandTag > 8)
        return;
    GridZoom = ZoomPercents[size_t(CommandTag)];
    SheetZoom = GridZoom;
    RefreshActiveView();
}

} // namespace krv
