// The pane: creation, layout, row-by-row painting and one-row scrolls.
#include "sheetview/grid.h"

#include <QChildEvent>
#include <QFocusEvent>
#include <QMoveEvent>
#include <QPointer>
#include <QResizeEvent>
#include <algorithm>

namespace krv {

int GridZoom = 100;
bool BeepOnMove = false;

namespace {
// The scroller keeps this width at every zoom. The two header sizes below are for 100 % and are
// scaled in PaintCellsOn: at 150 %, 18 becomes 27 and 40 becomes 60.
constexpr int ScrollerWidth = 16;
constexpr int ColHeaderHeight = 18;
constexpr int RowHeaderWidth = 40;
} // namespace

// ---- cell panel

tgpanel::tgpanel(TGrid* owner) : TCustomControl(owner), grid_(owner) {}

void tgpanel::Paint(TCanvas& canvas) { grid_->PaintCellsOn(canvas); }

void tgpanel::MouseDown(TMouseButton b, TShiftState shift, int x, int y) {
    // The pane's mouse handler may run code that destroys the pane; the guarded pointer turns null
    // then, and the focus step is skipped.
    QPointer<TGrid> g(grid_);
    grid_->PanelMouseDown(b, shift, x, y);
    if (g && !g->hasFocus())
        g->FocusGrid();
}

void tgpanel::MouseMove(TShiftState shift, int x, int y) { grid_->PanelMouseMove(shift, x, y); }

void tgpanel::MouseUp(TMouseButton b, TShiftState shift, int x, int y) { grid_->PanelMouseUp(b, shift, x, y); }

void tgpanel::KeyPress(char& ch) { grid_->KeyPress(ch); }

void tgpanel::childEvent(QChildEvent* e) {
    // Watches each child widget from the moment it is added, so that eventFilter learns when it
    // uncovers cells.
    if (e->added() && e->child()->isWidgetType())
        e->child()->installEventFilter(this);
    TCustomControl::childEvent(e);
}

bool tgpanel::eventFilter(QObject* watched, QEvent* e) {
    auto* w = qobject_cast<QWidget*>(watched);
    // The filter stays on a child that is later moved to another parent; the parent test ignores
    // its events from then on.
    if (w && w->parentWidget() == this) {
        QRect left;
        // The area uncovered is the old position with the present size after a move, and the old
        // size at the present position after a resize. A 20 x 10 button moved from (5, 5) to (50,
        // 5) repaints the 20 x 10 cells area at (5, 5).
        if (e->type() == QEvent::Move)
            left = QRect(static_cast<QMoveEvent*>(e)->oldPos(), w->size());
        else if (e->type() == QEvent::Resize)
            left = QRect(w->pos(), static_cast<QResizeEvent*>(e)->oldSize());
        else if (e->type() == QEvent::Hide && w->isHidden())
            left = w->geometry();
        if (!left.isEmpty())
            Invalidate(TRect::FromQRect(left));
    }
    return TCustomControl::eventFilter(watched, e);
}

// ---- pane

TGrid::TGrid(QWidget* parent) : TCustomControl(parent) {
    setFocusPolicy(Qt::StrongFocus);
    SetWantTabs(true);
    panel_ = new tgpanel(this);

    colHeader_ = new TCheader(this);
    colHeader_->resize(colHeader_->width(), ColHeaderHeight);
    const int dpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
    colHeader_->SetFixsize(40 * dpi / 96);
    // A count, one more than the highest index: columns 0..255 make 256. The row header below
    // follows the same rule.
    colHeader_->SetMaxCols(GridMaxCol + 1);
    fheight_ = ColHeaderHeight;

    rowHeader_ = new TCheader(this);
    rowHeader_->SetDir(1);
    rowHeader_->resize(RowHeaderWidth, rowHeader_->height());
    rowHeader_->SetFixsize(0);
    rowHeader_->SetDefwidth(16);
    rowHeader_->SetMaxCols(GridMaxRow + 1);

    colHeader_->OnSizing = [this](int x) { ColHeaderSizing(x); };
    colHeader_->OnSized = [this] { HeaderSized(); };
    colHeader_->Onclick = [this](int cf, int ct) { ColHeaderClick(cf, ct); };
    colHeader_->OnScrolled = [this] { HeaderScrolled(false); };
    rowHeader_->OnSizing = [this](int y) { RowHeaderSizing(y); };
    rowHeader_->OnSized = [this] { HeaderSized(); };
    rowHeader_->Onclick = [this](int cf, int ct) { RowHeaderClick(cf, ct); };
    rowHeader_->OnScrolled = [this] { HeaderScrolled(true); };

    vscroll_ = new Twscroll(this);
    vscroll_->resize(ScrollerWidth, vscroll_->height());
    vscroll_->SetDither(true);
    vscroll_->SetLargechange(20);
    vscroll_->SetBand(20);
    vscroll_->SetBackcolor(clSilver);
    vscroll_->SetMax(GridMaxRow);
    // Attached after the range is set, so nothing the set-up does to the scroller reaches
    // VScrollChange.
    vscroll_->OnChange = [this](Twscroll*) { VScrollChange(); };

    // A press on a part goes to that part and not to the pane; through these filters OnPress sees
    // it first and can swallow it.
    for (QWidget* part : std::initializer_list<QWidget*>{panel_, colHeader_, rowHeader_, vscroll_})
        part->installEventFilter(this);

    ResetDefaults();
    DoLayout();
}

bool TGrid::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::MouseButtonPress && OnPress && OnPress(this, watched == panel_))
        return true;
    return TCustomControl::eventFilter(watched, e);
}

TGrid::~TGrid() = default;

std::unique_ptr<TCanvas> TGrid::GetPanelCanvas() { return panel_->GetCanvas(); }

// Narrows the clip and does not restore it. Callers either bracket the call with SaveDC and
// RestoreDC or use a canvas they drop right after.
void TGrid::ExcludeChildren(TCanvas& dc) {
    for (QObject* o : panel_->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || !w->isVisible())
            continue;
        if (dc.ClipIsEmpty())
            break;
        dc.ExcludeClipRect(TRect::FromQRect(w->geometry()));
    }
}

// The column header runs the full width, over the corner above the row header; the panel gets what
// is left. With headers of 40 and 18, a pane of 400 x 300 gives a panel of 344 x 282 at (40, 18).
void TGrid::DoLayout() {
    const int w = width(), h = height();
    const int ch = colHeader_->height();
    const int rw = rowHeader_->width();
    colHeader_->SetBounds(0, 0, w, ch);
    rowHeader_->SetBounds(0, ch, rw, h - ch);
    vscroll_->SetBounds(w - ScrollerWidth, ch, ScrollerWidth, h - ch);
    panel_->SetBounds(rw, ch, w - ScrollerWidth - rw, h - ch);
    Refresh();
}

void TGrid::Refresh() {
    Invalidate();
    colHeader_->Invalidate();
    rowHeader_->Invalidate();
    panel_->Invalidate();
}

void TGrid::Paint(TCanvas& canvas) {
    canvas.FillRect(ClientRect(), clBtnFace);
    const QFontMetrics m(MakeQFont(TFont{}));
    fheight_ = m.ascent() + m.descent() + 1;
    vscroll_->Invalidate();
}

void TGrid::PaintCells() {
    auto dc = GetPanelCanvas();
    PaintCellsOn(*dc);
    panel_->Validate();
}

void TGrid::PaintCellsOn(TCanvas& canvas) {
    // The caret must be off while the cells under it are painted. Each way out of this method
    // shows it again if the pane has the focus, and a new exit must do the same.
    if (focused_)
        HideCaret();
    if (GridZoom != zoom_) {
        colHeader_->SetScale(GridZoom);
        rowHeader_->SetScale(GridZoom);
        // Set before DoLayout, whose refresh leads back here: the next paint then finds the zoom
        // unchanged and draws the cells instead of rescaling again.
        zoom_ = GridZoom;
        colHeader_->resize(colHeader_->width(), GridZoom * ColHeaderHeight / 100);
        const int rw = GridZoom * RowHeaderWidth / 100;
        rowHeader_->resize(rw, rowHeader_->height());
        colHeader_->SetFixsize(rw);
        DoLayout();
        if (focused_)
            ShowCaret();
        return; // the layout's refresh paints again at the new zoom
    }
    colHeader_->Invalidate();
    rowHeader_->Invalidate();
    canvas.SaveDC();
    ExcludeChildren(canvas);
    // Frozen title rows are passed as the bitwise NOT of their index: with Fixpos 0 and firstRow_
    // 2 the rows drawn are -1 and -2. Without titles the loop does not run.
    for (int d = rowHeader_->Fixpos(); d < firstRow_; ++d)
        DrawRow(canvas, ~d, Leftcol());
    // Nrows counts whole rows, so the range goes past them to cover a row cut off at the bottom:
    // top 10 with 20 rows draws 10 to 31, though 29 is the last whole one.
    const int top = Toprow(), last = Toprow() + Nrows() + 1;
    for (int d = top; d <= last; ++d)
        DrawRow(canvas, d, Leftcol());
    canvas.RestoreDC();
    if (focused_) {
        PlaceCaret();
        ShowCaret();
    }
}

void TGrid::DrawRow(TCanvas& canvas, int row, int leftcol) {
    // Past the sheet's last row and column the panel is blank: nothing of
    // what stood there before may stay.
    if (row > GridMaxRow) {
        canvas.FillRect({0, CellRect(row, leftcol).top, panel_->width(), panel_->height()}, clWhite);
        return;
    }
    int cole = leftcol + Ncols() + 1;
    // With leftcol 250 and 8 whole columns, cole would be 259; it is cut to 255 and the panel
    // right of that column is filled white.
    if (cole > GridMaxCol) {
        cole = GridMaxCol;
        const TRect last = CellRect(row, GridMaxCol);
        canvas.FillRect({last.right, last.top, panel_->width(), last.bottom}, clWhite);
    }
    const bool frozenCols = firstCol_ > colHeader_->Fixpos();
    // With no painter attached, the cells are blanked, frozen columns included, so that old pixels
    // do not remain.
    if (!OnDrawRow) {
        TRect a = CellRect(row, leftcol), b = CellRect(row, cole);
        canvas.FillRect({a.left, a.top, b.right, a.bottom}, clWhite);
        if (frozenCols) {
            TRect f1 = CellRect(row, ~colHeader_->Fixpos()), f2 = CellRect(row, ~(firstCol_ - 1));
            canvas.FillRect({f1.left, f1.top, f2.right, f1.bottom}, clWhite);
        }
        return;
    }
    // Frozen columns are a separate call, with both ends as NOT values: titles in columns 0 and 1
    // arrive as cols -1 and cole -2, so the painter has to count downward.
    if (frozenCols)
        OnDrawRow(this, canvas, row, ~colHeader_->Fixpos(), ~(firstCol_ - 1), false);
    OnDrawRow(this, canvas, row, leftcol, cole, false);
}

// The corners may come in any order. The columns only decide whether the range is in view; each
// row that is touched is redrawn across its whole width. With top 10, a range of rows 5 to 12
// redraws 10 to 12.
void TGrid::RedrawRange(int row1, int col1, int row2, int col2) {
    if (row1 > row2)
        std::swap(row1, row2);
    if (col1 > col2)
        std::swap(col1, col2);
    const int top = Toprow(), left = Leftcol(), nr = Nrows(), nc = Ncols();
    if (col2 < left || row2 < top || col1 > left + nc || row1 > top + nr)
        return;
    row1 = std::max(row1, top);
    row2 = std::min(row2, top + nr);
    auto dc = GetPanelCanvas();
    dc->SaveDC();
    ExcludeChildren(*dc);
    for (int r = row1; r <= row2; ++r)
        DrawRow(*dc, r, left);
    dc->RestoreDC();
}

void TGrid::ScrollUpOneRow(int row, bool setCursor) {
    if (setCursor)
        curRow_ = row;
    HideCaret();
    // Taken before the top row changes, because the pixels move by the height of the row that
    // leaves. The strip above fa holds the frozen titles and stays in place.
    const int h = RowHeight(Toprow());
    const int fa = rowHeader_->FixAmt();
    panel_->ScrollBacking({0, fa, panel_->width(), panel_->height()}, 0, -h);
    SetToprow(Toprow() + 1);
    {
        auto dc = GetPanelCanvas();
        ExcludeChildren(*dc);
        const int last = Toprow() + Nrows();
        // Row is the first one to draw after the scroll. VScrollChange going from top 10 to 11
        // with 20 whole rows passes 30, and rows 30 and 31 are drawn.
        for (int r = row; r <= last; ++r)
            DrawRow(*dc, r, Leftcol());
    }
    PlaceCaret();
    ShowCaret();
}

void TGrid::ScrollDownOneRow(int row, bool setCursor) {
    HideCaret();
    // Here row must be the one that enters at the top, Toprow() - 1: its height is the distance
    // the pixels move, and it is the only row drawn.
    const int h = RowHeight(row);
    const int fa = rowHeader_->FixAmt();
    panel_->ScrollBacking({0, fa, panel_->width(), panel_->height()}, 0, h);
    SetToprow(Toprow() - 1);
    if (setCursor)
        curRow_ = row;
    {
        auto dc = GetPanelCanvas();
        ExcludeChildren(*dc);
        DrawRow(*dc, row, Leftcol());
    }
    PlaceCaret();
    ShowCaret();
}

void TGrid::VScrollChange() {
    // Does nothing while the pane marks the scroller's change as its own.
    if (settingScroll_)
        return;
    if (OnVchange)
        OnVchange(vscroll_);
    const int p = vscroll_->Position();
    const int nr = Nrows();
    // Keeps the view from running past the sheet: position 8180 with 20 rows would reach 8200, so
    // the top becomes 8171. Steps of one row reuse the pixels already shown; longer jumps paint
    // all the cells.
    if (p + nr > GridMaxRow) {
        SetToprow(GridMaxRow - nr);
        Refresh();
    } else if (p == Toprow() + 1) {
        ScrollUpOneRow(p + nr - 1, false);
    } else if (p == Toprow() - 1) {
        ScrollDownOneRow(p, false);
    } else {
        SetToprow(p);
        PaintCells();
    }
}

void TGrid::SetMid(int m) {
    // A value of 60 or less is ignored without notice, and Mid() keeps what it had.
    if (m != vscroll_->Mid() && m > 60)
        vscroll_->SetMid(m);
}

void TGrid::DrawSplitLineH(int y) {
    auto dc = GetPanelCanvas();
    // In Xor mode a second call with the same y restores the pixels, so a line that is dragged
    // must be drawn once more at its old place before it moves.
    dc->SetPen({clRed, 1, TPenStyle::Solid, TPenMode::Xor});
    dc->Line(0, y, panel_->width(), y);
}

void TGrid::DrawSplitLineV(int x) {
    auto dc = GetPanelCanvas();
    // Erased the same way, by a second call with the same x.
    dc->SetPen({clRed, 1, TPenStyle::Solid, TPenMode::Xor});
    dc->Line(x, 0, x, panel_->height());
}

} // namespace krv
