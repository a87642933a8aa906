// The pane's cursor, selection and anchor; keys, mouse, titles and pages.
#include <QFocusEvent>
#include <QKeyEvent>
#include <algorithm>

#include "platform/beep.h"
#include "platform/text.h"
#include "sheetview/grid.h"

namespace krv {

namespace {

// Interval at which DragTick repeats while the button is held outside the panel.
constexpr int DragInterval = 50;
constexpr int CaretWidth = 7;
constexpr int CaretHeight = 2;
constexpr int KeyScreenRight = 146;
constexpr int KeyScreenLeft = 147;
constexpr int KeyScreenPageDown = 148;
constexpr int KeyScreenPageUp = 149;

// Takes two opposite corners in any order and returns them with row1 <= row2 and col1 <= col2.
// Corners (8, 2) and (5, 4) give rows 5 to 8, columns 2 to 4. The casts narrow to 16 bits, so
// arguments must already lie within the sheet.
TRangeRec Normalised(int r1, int c1, int r2, int c2) {
    return TRangeRec{int16_t(std::min(c1, c2)), int16_t(std::min(r1, r2)), int16_t(std::max(c1, c2)),
                     int16_t(std::max(r1, r2))};
}

} // namespace

TRangeRec TGrid::CursorCell() const { return Normalised(curRow_, curCol_, curRow_, curCol_); }

// The selection implied by the current state: the block between anchor and cursor while extending_
// is set, otherwise just the cursor's cell. MoveTo sets anchorRow_ before it calls this, so the -1
// of a missing anchor does not get in.
TRangeRec TGrid::AnchorRange() const {
    if (!extending_)
        return CursorCell();
    return Normalised(anchorRow_, anchorCol_, curRow_, curCol_);
}

// Finds the rows to repaint when a selection grows or shrinks vertically. It gives up (false) when
// the columns differ or the row spans do not meet. The strip includes both the old and the new
// edge row: going from rows 5-8 to 5-10 yields 8-10.
bool TGrid::SelectionDelta(const TRangeRec& nw, const TRangeRec& old, TRangeRec& strip) {
    if (nw.col1 != old.col1 || nw.col2 != old.col2 || nw.row1 > old.row2 || old.row1 > nw.row2)
        return false;
    strip.col1 = nw.col1;
    strip.col2 = nw.col2;
    if (nw.row1 == old.row1) {
        strip.row1 = std::min(nw.row2, old.row2);
        strip.row2 = std::max(nw.row2, old.row2);
    } else if (nw.row2 == old.row2) {
        strip.row1 = std::min(nw.row1, old.row1);
        strip.row2 = std::max(nw.row1, old.row1);
    } else {
        // Both ends moved, as when a drag crosses its anchor. From rows 5-8 to 3-5 the strip is
        // the union, 3-8.
        strip.row1 = std::min(nw.row1, old.row1);
        strip.row2 = std::max(nw.row2, old.row2);
    }
    return true;
}

// Without a usable strip, both blocks are redrawn in full: the old one to lose its highlight, the
// new one to gain it. sel_ must already hold the new range, as it does in the callers here.
void TGrid::RepaintSelectionChange(const TRangeRec& nw, const TRangeRec& old) {
    TRangeRec strip;
    if (SelectionDelta(nw, old, strip)) {
        RedrawRange(strip.row1, strip.col1, strip.row2, strip.col2);
    } else {
        RedrawRange(old.row1, old.col1, old.row2, old.col2);
        RedrawRange(nw.row1, nw.col1, nw.row2, nw.col2);
    }
}

// Every ordinary cursor move ends here. It clamps the target, scrolls so that the target is wholly
// visible, then updates cursor and selection, repaints as little as it can and reports through
// DoChange. The bottom flag puts a target below the view on the last whole row instead of keeping
// the cursor's distance from the top.
void TGrid::MoveTo(int row, int col, bool bottom) {
    if (BeepOnMove)
        MessageBeep(BeepDefault);
    HideCaret();
    const int oldRow = curRow_, oldCol = curCol_;
    const int oldTop = Toprow(), oldLeft = Leftcol();
    // A Shift extension that never got an anchor starts from the old cursor.
    if (extending_ && anchorRow_ < 0) {
        anchorRow_ = oldRow;
        anchorCol_ = oldCol;
    }

    // The lower limits are firstRow_ and firstCol_, not 0, so the cursor stays out of the frozen
    // titles.
    if (row < firstRow_) {
        row = firstRow_;
        MessageBeep(BeepClamp);
    }
    if (col < firstCol_) {
        col = firstCol_;
        MessageBeep(BeepClamp);
    }
    if (row > GridMaxRow) {
        row = GridMaxRow;
        // If this moves the view, the scrolling block below is skipped and the whole panel is
        // repainted.
        SetToprow(TopForLastRow(GridMaxRow));
        MessageBeep(BeepClamp);
    }
    if (col > GridMaxCol) {
        col = GridMaxCol;
        SetLeftcol(LeftForLastCol(GridMaxCol));
        MessageBeep(BeepClamp);
    }

    // The cursor never rests in the row or column the panel's edge cuts.
    bool oneRow = false;
    if (Toprow() == oldTop && Leftcol() == oldLeft) {
        // A single step over the edge scrolls by one row. oneRow then lets the end of the method
        // repaint only the selection change instead of the whole panel.
        if (row == LastWholeRow() + 1 && oldRow == row - 1) {
            ScrollUpOneRow(row, true);
            oneRow = true;
        } else if (row == Toprow() - 1 && oldRow == row + 1) {
            ScrollDownOneRow(row, true);
            oneRow = true;
        }
        // The top after the one-row scroll, kept so that a further correction below can be told
        // apart from it.
        const int stepTop = Toprow();
        bool viewStep = false;
        if (!oneRow) {
            if (row < Toprow()) {
                // Keeps the cursor at the same distance from the top. With top 20 and cursor 25,
                // going up to row 5 gives top 0, still five rows above it. The min with row covers
                // a cursor that was outside the view, where t could land below the target.
                int t = row + Toprow() - oldRow;
                SetToprow(std::max(std::min(t, row), firstRow_));
            } else if (row > LastWholeRow()) {
                int t = bottom ? TopForLastRow(row) : row + Toprow() - oldRow;
                // Too close to the end of the sheet for a full view from t, so the target becomes
                // the last row shown.
                if (!RowsFillFrom(t))
                    t = TopForLastRow(row);
                SetToprow(std::min(t, row));
            } else if (col == LastWholeCol() + 1 && oldCol == col - 1) {
                SetLeftcol(Leftcol() + 1);
                // The single-column step is complete, so the general column handling below must
                // not run as well.
                viewStep = true;
            } else if (col == Leftcol() - 1 && oldCol == col + 1) {
                SetLeftcol(Leftcol() - 1);
                viewStep = true;
            }
        }
        // Also reached after a vertical scroll, because one move can change row and column
        // together.
        if (!viewStep) {
            if (col < Leftcol()) {
                int l = col + Leftcol() - oldCol;
                SetLeftcol(std::max(std::min(l, col), firstCol_));
            } else if (col > LastWholeCol()) {
                int l = col + Leftcol() - oldCol;
                if (!ColsFillFrom(l))
                    l = LeftForLastCol(col);
                SetLeftcol(std::min(l, col));
            }
        }
        // A step onto a row or column taller or wider than the one that left.
        if (row > LastWholeRow())
            SetToprow(TopForLastRow(row));
        if (col > LastWholeCol())
            SetLeftcol(LeftForLastCol(col));
        // The correction shifted the view beyond the one-row scroll, so a partial repaint would
        // leave old pixels behind.
        if (oneRow && (Toprow() != stepTop || Leftcol() != oldLeft))
            oneRow = false;
    }

    // The cursor changes only after the scrolling, which needed the old position; AnchorRange
    // below needs the new one.
    curRow_ = row;
    curCol_ = col;
    if (!oneRow) {
        prevSel_ = sel_;
        // The whole view moved, so everything is repainted with the new selection already in sel_.
        // This exit shows the caret again itself to balance the HideCaret at the start.
        if (Toprow() != oldTop || Leftcol() != oldLeft) {
            sel_ = AnchorRange();
            panel_->Repaint();
            prevSel_ = sel_;
            ShowCaret();
            DoChange(row, col);
            return;
        }
    }
    if (BeepOnMove)
        MessageBeep(BeepDefault);
    sel_ = AnchorRange();
    RepaintSelectionChange(sel_, prevSel_);
    prevSel_ = sel_;
    ShowCaret();
    DoChange(row, col);
}

void TGrid::SetSelection(const TRangeRec& r) {
    sel_ = r;
    prevSel_ = r; // what the repaint will show
    panel_->Invalidate();
}

TGrid::TPaneView TGrid::View() const {
    return TPaneView{curRow_, curCol_, anchorRow_, anchorCol_, sel_, Leftcol(), Toprow()};
}

// Restores what View saved. Left and top are set before PlaceCaret, which computes from them, and
// still pass through the limits in SetLeftcol and SetToprow. extending_ is not part of the saved
// view and stays as it is.
void TGrid::SetView(const TPaneView& v) {
    HideCaret();
    curRow_ = v.row;
    curCol_ = v.col;
    anchorRow_ = v.anchorRow;
    anchorCol_ = v.anchorCol;
    SetLeftcol(v.left);
    SetToprow(v.top);
    SetSelection(v.sel);
    PlaceCaret();
    ShowCaret();
}

void TGrid::ClearSelection() {
    sel_ = prevSel_ = CursorCell();
    // An anchor of -1 means there is none; MoveTo and the drag code test anchorRow_ for it.
    anchorRow_ = anchorCol_ = -1;
    extending_ = false;
}

void TGrid::ResetDefaults() {
    Grid = 3;
    curRow_ = curCol_ = 0;
    ClearSelection();
}

// ---- scrolling

void TGrid::SetLeftcol(int c) {
    if (c == Leftcol())
        return;
    c = std::max(c, firstCol_);
    // Near the end the view keeps IV at the right instead of running past it.
    const int room = ScrollWidth();
    auto extent = [&](int from) { return colHeader_->SizePos(GridMaxCol + 1) - colHeader_->SizePos(from); };
    // Everything from c to the last column fits in the room, so c would leave a gap. Walk back to
    // the first column whose remainder fills the room, then take the one after it. With a room of
    // 650 and columns of 64 the walk stops eleven columns from the end (704), so the view starts
    // ten from the end (640).
    if (room > 0 && extent(c) <= room) {
        int k = std::min(c, GridMaxCol + 1);
        while (k >= firstCol_ && extent(k) < room)
            --k;
        c = k >= firstCol_ ? k + 1 : firstCol_;
        // A last column wider than the room would push k + 1 past the end.
        if (c > GridMaxCol)
            c = GridMaxCol;
    }
    // The adjustment may have led back to the present column, and then nothing needs repainting.
    if (c == Leftcol())
        return;
    colHeader_->SetLeftcol(c);
    panel_->Invalidate();
}

// Unlike SetLeftcol this does not invalidate the panel, so the caller must see to the repaint, as
// MoveTo does.
void TGrid::SetToprow(int r) {
    if (r == Toprow())
        return;
    r = std::max(r, firstRow_);
    rowHeader_->SetLeftcol(r);
    DoChangeTop(Toprow(), Leftcol());
}

// Remembers the last pair reported, so the scroll bar and OnChangeTop hear of a given position
// once, however many paths lead here.
void TGrid::DoChangeTop(int top, int left) {
    if (top == reportedTop_ && left == reportedLeft_)
        return;
    reportedTop_ = top;
    reportedLeft_ = left;
    SetScrollPosition(top);
    if (OnChangeTop)
        OnChangeTop(this, top, left);
}

void TGrid::SetScrollPosition(int top) {
    // Set only while the grid itself moves the bar, so that code reached from SetPosition can tell
    // this from a scroll by the user.
    settingScroll_ = true;
    vscroll_->SetPosition(top);
    settingScroll_ = false;
}

void TGrid::HeaderScrolled(bool rows) {
    panel_->Invalidate();
    if (rows)
        DoChangeTop(Toprow(), Leftcol());
}

// ---- titles and pages

void TGrid::SetTitles(int mode, int row, int col) {
    // mode is a bit set: 1 freezes rows, 2 freezes columns, 3 both, 0 removes the titles. A bit
    // that is not set leaves that direction's titles alone.
    if (mode == 0) {
        ClearTitles();
        return;
    }
    if (mode & 1) {
        row = std::clamp(row, 0, GridMaxRow);
        // Rows above the view freeze nothing; the view then starts at row.
        rowHeader_->SetFixpos(std::min(Toprow(), row));
        // The frozen rows run from Fixpos up to, but not including, Fixpos2. With top 2 and row 5,
        // rows 2 to 4 are frozen and scrolling starts at 5.
        rowHeader_->SetFixpos2(row);
        // Must come before SetToprow, which would otherwise clamp against the previous limit.
        firstRow_ = row;
        SetToprow(row);
    }
    if (mode & 2) {
        col = std::clamp(col, 0, GridMaxCol);
        colHeader_->SetFixpos(std::min(Leftcol(), col));
        colHeader_->SetFixpos2(col);
        firstCol_ = col;
        SetLeftcol(col);
    }
    Refresh();
}

void TGrid::SetTitlesHere(int mode) { SetTitles(mode, curRow_, curCol_); }

void TGrid::ClearTitles() {
    // The limits are saved and stay in force during the two scroll calls, so the view returns to
    // the former first scrolling cell. The header positions are zeroed beforehand because
    // SetLeftcol measures its room less the titles' width.
    const int fr = firstRow_, fc = firstCol_;
    colHeader_->SetFixpos(0);
    colHeader_->SetFixpos2(0);
    rowHeader_->SetFixpos(0);
    rowHeader_->SetFixpos2(0);
    SetLeftcol(fc);
    SetToprow(fr);
    firstRow_ = firstCol_ = 0;
    Refresh();
}

// Measured in pixels, so frozen entries whose sizes are all zero do not count as titles.
bool TGrid::HasTitles() const { return colHeader_->FixAmt() != 0 || rowHeader_->FixAmt() != 0; }

// Keeps the header's end of the titles and the cursor's limit equal. It neither scrolls nor moves
// the cursor; SetTitles is the full operation.
void TGrid::SetFixCol2(int c) {
    colHeader_->SetFixpos2(c);
    firstCol_ = c;
}

void TGrid::SetFixrow2(int r) {
    rowHeader_->SetFixpos2(r);
    firstRow_ = r;
}

void TGrid::SetPages(int n) {
    if (n <= 0 || n == pages_)
        return;
    pages_ = n;
    // The division drops a remainder. 100 rows in 3 pages give length 33, and row 99 then counts
    // as page 4. More pages than rows give length 0, which UpdatePageLetter checks before
    // dividing.
    pageLength_ = (GridMaxRow + 1) / n;
    rowHeader_->SetPagesize(pageLength_);
    UpdatePageLetter();
    colHeader_->Invalidate();
}

// The corner shows the cursor's page letter when there is more than one page.
void TGrid::UpdatePageLetter() {
    // Pages count from 1 here and 0 stands for no letter. With length 33, row 40 is page 2, which
    // the header draws as B.
    colHeader_->SetPage(pages_ > 1 && pageLength_ > 0 ? curRow_ / pageLength_ + 1 : 0);
}

// ---- events, focus, caret

void TGrid::DoChange(int row, int col) {
    UpdatePageLetter();
    if (OnChange)
        OnChange(this, row, col);
    // Placed last and from curRow_ and curCol_, so the caret is right even if the OnChange handler
    // moved the cursor.
    PlaceCaret();
}

void TGrid::FocusGrid() { setFocus(Qt::OtherFocusReason); }

void TGrid::focusInEvent(QFocusEvent* e) {
    // FocusIn receives no event, so the reason is noted for it before the base class handles the
    // focus.
    focusByMouse_ = e->reason() == Qt::MouseFocusReason;
    TCustomControl::focusInEvent(e);
}

void TGrid::FocusIn() {
    focused_ = true;
    panel_->CreateCaret(CaretWidth, CaretHeight);
    PlaceCaret();
    panel_->ShowCaret();
    if (OnEnter)
        OnEnter(this, focusByMouse_);
}

void TGrid::FocusOut() {
    focused_ = false;
    panel_->DestroyCaret();
}

void TGrid::PlaceCaret() {
    // In the cell's bottom margin, under the text's baseline, so that it never
    // reads as a character between the digits.
    const TRect r = CellRect(curRow_, curCol_);
    // For a cell from x 100 to 164 the middle is 132, so the caret starts at 128 and covers seven
    // pixels about the centre.
    panel_->SetCaretPos((r.left + r.right) / 2 - 4, r.bottom - CaretHeight);
}

void TGrid::HideCaret() { panel_->HideCaret(); }

void TGrid::ShowCaret() { panel_->ShowCaret(); }

// ---- keys

void TGrid::ExtendByShift(TShiftState shift) {
    const TShiftState ks = shift & ssKeys;
    if (extending_ && ks != ssShift && !anchored_) {
        extending_ = false;
        prevSel_ = sel_;
    } else if (!extending_ && ks == ssShift) {
        extending_ = true;
        anchorRow_ = curRow_;
        anchorCol_ = curCol_;
        prevSel_ = CursorCell();
    }
}

// Works out a target cell and leaves limits and scrolling to MoveTo. Handled keys set key to 0
// before Onkeydown runs, which is how a handler sees that the key is used up.
void TGrid::KeyDown(int& key, TShiftState shift) {
    ExtendByShift(shift);
    const TShiftState ks = shift & ssKeys;
    const bool ctrl = ks == ssCtrl && !IgCtrl;
    int row = curRow_, col = curCol_;
    bool handled = true, move = true;
    switch (key) {
    case VK_TAB:
    case KeyScreenRight:
        // Shift means backwards for Tab, so the extension ExtendByShift may just have begun is
        // cancelled.
        extending_ = false;
        col = ks == ssShift ? col - Ncols() : col + Ncols();
        break;
    case KeyScreenLeft:
        extending_ = false;
        col -= Ncols();
        break;
    case VK_PRIOR:
        row -= ctrl ? pageLength_ : Nrows();
        break;
    case VK_NEXT:
        row += ctrl ? pageLength_ : Nrows();
        break;
    case VK_HOME:
        row = 0;
        col = 0;
        break;
    case VK_LEFT:
        // At column 0 the key is consumed without a move, so there is no clamp beep. Ctrl+Left
        // likewise stops at 0 by itself.
        if (curCol_ == 0)
            move = false;
        else if (ctrl)
            col = col - Ncols() > 0 ? col - Ncols() : 0;
        else
            col -= 1;
        break;
    case VK_UP:
        row -= 1;
        break;
    case VK_RIGHT:
        col += ctrl ? Ncols() : 1;
        break;
    case VK_DOWN:
        row += 1;
        break;
    case KeyScreenPageDown:
        // Adds a screen and a page: with 20 rows shown and pages of 100, the cursor goes down 120
        // rows.
        row += Nrows() + pageLength_;
        break;
    case KeyScreenPageUp:
        row -= Nrows() + pageLength_;
        break;
    default:
        handled = false;
        break;
    }
    if (handled) {
        if (move)
            MoveTo(row, col);
        key = 0;
        // Covers keys that moved nothing. After a move MoveTo has already reported, so OnChange
        // handlers must bear a repeated call.
        DoChange(curRow_, curCol_);
    }
    if (Onkeydown)
        Onkeydown(this, key, shift);
}

void TGrid::keyPressEvent(QKeyEvent* e) {
    if (CharsWithoutCode(e->text())) {
        // Accepting the event keeps Qt from passing the refused key on to the parent widget.
        e->accept();
        MessageBeep(BeepRefused);
        return;
    }
    TCustomControl::keyPressEvent(e);
}

void TGrid::KeyPress(char& ch) {
    if (Onkeypress)
        Onkeypress(this, ch);
}

void TGrid::KeyUp(int& key, TShiftState shift) {
    if (Onkeyup)
        Onkeyup(this, key, shift);
}

// ---- mouse on the panel

void TGrid::PanelMouseDown(TMouseButton b, TShiftState shift, int x, int y) {
    // The handler sees every press, before the grid decides whether it selects.
    if (OnMouseDown)
        OnMouseDown(this, b, shift, x, y);
    lastX_ = x;
    lastY_ = y;
    if (!Select || b != TMouseButton::Left)
        return;
    int col, row;
    CellAtPoint(x, y, col, row);
    if (!dragging_) {
        dragging_ = true;
        // A plain press starts a new block at this cell. With Shift the existing anchor is kept.
        if (!(shift & ssShift)) {
            anchorRow_ = row;
            anchorCol_ = col;
            extending_ = true;
        }
    }
    prevSel_ = sel_;
    MoveTo(row, col);
    DoChange(curRow_, curCol_);
}

void TGrid::PanelMouseMove(TShiftState shift, int x, int y) {
    lastX_ = x;
    lastY_ = y;
    if (dragging_) {
        // Outside the panel no further move events need arrive while the pointer rests, so a timer
        // repeats the selection from lastX_ and lastY_ and the view keeps scrolling. OnMouseMove
        // is not called on this path.
        if (x < 0 || y < 0 || x > panel_->width() || y > panel_->height()) {
            if (!dragTimer_) {
                dragTimer_ = std::make_unique<TTimer>();
                dragTimer_->OnTimer = [this] { DragTick(); };
            }
            if (!dragTimer_->Enabled())
                dragTimer_->Start(DragInterval);
            return;
        }
        if (dragTimer_)
            dragTimer_->Stop();
        int col, row;
        CellAtPoint(x, y, col, row);
        if (row != curRow_ || col != curCol_) {
            MoveTo(row, col);
            // MoveTo selects from the anchor only while extending_ is set. A drag begun with Shift
            // may lack it, so the block is built from the anchor here and repainted if it differs.
            if (anchorRow_ >= 0) {
                const TRangeRec want = Normalised(anchorRow_, anchorCol_, row, col);
                if (!(want == sel_)) {
                    const TRangeRec old = sel_;
                    sel_ = prevSel_ = want;
                    RepaintSelectionChange(want, old);
                }
            }
            DoChange(curRow_, curCol_);
        }
    }
    panel_->unsetCursor();
    if (OnMouseMove)
        OnMouseMove(this, shift, x, y);
}

void TGrid::DragTick() {
    try {
        // The exception stops here, since Qt does not support throwing out of an event handler,
        // and the timer is stopped so the failure is not repeated on each tick.
        DragSelect(lastX_, lastY_);
    } catch (...) {
        dragTimer_->Stop();
    }
}

// One step of a drag, from the timer or from a click on the row header's corner. A point beyond
// the panel maps to a cell beyond the view, so MoveTo scrolls and the next tick starts from there.
void TGrid::DragSelect(int x, int y) {
    int col, row;
    CellAtPoint(x, y, col, row);
    const TRangeRec old = sel_;
    if (extending_) {
        MoveTo(row, col);
        if (anchorRow_ >= 0)
            sel_ = Normalised(anchorRow_, anchorCol_, row, col);
    } else {
        // No extension is running, so the cell is selected without moving the cursor, and later
        // steps extend.
        sel_ = Normalised(row, col, row, col);
        extending_ = true;
    }
    if (!dragging_ || anchorRow_ < 0) {
        anchorRow_ = row;
        anchorCol_ = col;
    }
    // After MoveTo the two are normally equal already; only a range it did not paint is drawn
    // here.
    if (!(sel_ == prevSel_)) {
        RepaintSelectionChange(sel_, old);
        prevSel_ = sel_;
    }
    DoChange(curRow_, curCol_);
}

void TGrid::PanelMouseUp(TMouseButton b, TShiftState shift, int x, int y) {
    if (dragTimer_)
        dragTimer_->Stop();
    // extending_ and the anchor survive the release, so a Shift+click can still extend the block.
    // The next key without Shift ends it.
    dragging_ = false;
    if (Onmouseup)
        Onmouseup(this, b, shift, x, y);
}

// ---- header clicks and sizing

void TGrid::ColHeaderClick(int cf, int ct) {
    if (cf >= 0) {
        sel_ = Normalised(0, cf, GridMaxRow, std::max(ct, 0));
        extending_ = true;
        curRow_ = Toprow();
        curCol_ = cf;
        panel_->Repaint();
        prevSel_ = sel_;
        DoChange(curRow_, cf);
    } else {
        // A negative cf means the press was before the scrolling entries, and the grid goes home,
        // as far as the titles' limits let it.
        extending_ = false;
        SetLeftcol(0);
        SetToprow(0);
        MoveTo(0, 0);
        panel_->Invalidate();
    }
}

void TGrid::RowHeaderClick(int cf, int ct) {
    if (cf >= 0) {
        sel_ = Normalised(cf, 0, std::max(ct, 0), GridMaxCol);
        extending_ = true;
        curRow_ = cf;
        curCol_ = Leftcol();
        panel_->Repaint();
        prevSel_ = sel_;
        DoChange(cf, curCol_);
    } else {
        // Selects through the point at the panel's origin instead of going home as the column
        // header does.
        DragSelect(0, 0);
    }
}

void TGrid::ColHeaderSizing(int x) {
    (void)x;
    FocusGrid();
    panel_->Repaint();
    // The cursor's cell may have moved or changed width, so the caret is placed again.
    PlaceCaret();
    if (Onsize)
        Onsize(this);
}

void TGrid::RowHeaderSizing(int y) {
    (void)y;
    FocusGrid();
    panel_->Repaint();
    PlaceCaret();
    if (Onsize)
        Onsize(this);
}

void TGrid::HeaderSized() {
    if (Onsized)
        Onsized(this);
}

// ---- wrappers

void GotoCell(int row, int col) {
    if (TGrid* g = ActiveGrid()) {
        // Without this a running extension would stretch the selection to the target instead of
        // selecting it alone.
        g->SetExtending(false);
        g->MoveTo(row, col);
    }
}

// Gives 0, 0 when no grid is active, which looks the same as a cursor in the first cell.
void GetGridCursor(int& row, int& col) {
    row = col = 0;
    if (TGrid* g = ActiveGrid())
        g->GetCursor(row, col);
}

TRangeRec GetGridSelection() {
    TGrid* g = ActiveGrid();
    return g ? g->GetSelection() : TRangeRec{};
}

void SetGridSelection(const TRangeRec& range) {
    TGrid* g = ActiveGrid();
    if (!g)
        return;
    // The selection needs ordered corners, but anchor and cursor use the caller's: row1, col1
    // becomes the anchor and row2, col2 the cursor, so a backwards range keeps its direction.
    const TRangeRec r = Normalised(range.row1, range.col1, range.row2, range.col2);
    g->SetSelection(r);
    g->SetAnchor(range.row1, range.col1);
    g->MoveTo(range.row2, range.col2, true);
    // MoveTo recomputed sel_ from extending_ and may have reduced it to one cell, so range and
    // anchor are set again before the repaint.
    g->SetSelection(r);
    g->SetAnchor(range.row1, range.col1);
    g->GetCellPanel()->Repaint();
}

} // namespace krv
