#pragma once
// A worksheet pane: column and row headers, the cell panel and a vertical
// scroller. The pane holds no cell data; it asks its owner to draw one row
// at a time through OnDrawRow. It owns the cursor, the selection and its
// anchor, the frozen titles and the division of the rows into pages.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/store/records.h"
#include "platform/clock.h"
#include "platform/control.h"
#include "sheetview/grid_header.h"
#include "sheetview/grid_scroller.h"

namespace krv {

class TGrid;

// The zoom percentage of every pane; panes rescale when they next paint.
extern int GridZoom;
// While set, every cursor move beeps.
extern bool BeepOnMove;

constexpr int GridMaxRow = 8191;
constexpr int GridMaxCol = 255;

// row, cols, cole: a negative value is the bitwise NOT of a frozen title
// index. flag: false on screen.
using TDrawRowEvent = std::function<void(TGrid* sender, TCanvas& canvas, int row, int cols, int cole, bool flag)>;
using TChangeEvent = std::function<void(TGrid* sender, int row, int col)>;
using Trowsizeevent = std::function<void(TGrid* sender)>;
using TGridMouseEvent = std::function<void(TGrid* sender, TMouseButton b, TShiftState shift, int x, int y)>;
using TGridMouseMoveEvent = std::function<void(TGrid* sender, TShiftState shift, int x, int y)>;
using TGridKeyEvent = std::function<void(TGrid* sender, int& key, TShiftState shift)>;
using TGridKeyPressEvent = std::function<void(TGrid* sender, char& key)>;
// A press anywhere on a pane before the pane acts on it; onCells: on the cell
// panel (not a header or the scroller). True keeps the pane from seeing it.
using TGridPressEvent = std::function<bool(TGrid* sender, bool onCells)>;
// The pane took the focus; byMouse: a press brought it (OnPress follows).
using TGridEnterEvent = std::function<void(TGrid* sender, bool byMouse)>;

// The cell panel: its painting and mouse input belong to the pane.
class tgpanel : public TCustomControl {
public:
    explicit tgpanel(TGrid* owner);
    TGrid* Owner() const { return grid_; }

protected:
    void Paint(TCanvas& canvas) override;
    void MouseDown(TMouseButton b, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton b, TShiftState shift, int x, int y) override;
    void KeyPress(char& ch) override;
    // Children (sheet buttons) are left out of the painting: where one moves
    // away or goes, the cells are painted again.
    void childEvent(QChildEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    TGrid* grid_;
};

class TGrid : public TCustomControl {
public:
    explicit TGrid(QWidget* parent = nullptr);
    ~TGrid() override;

    TCheader* ColHeader() const { return colHeader_; }
    TCheader* RowHeader() const { return rowHeader_; }
    Twscroll* VScroll() const { return vscroll_; }
    tgpanel* GetCellPanel() const { return panel_; }
    std::unique_ptr<TCanvas> GetPanelCanvas();
    // Keeps drawing off the visible child windows of the panel (sheet buttons).
    void ExcludeChildren(TCanvas& dc);

    // ---- geometry
    int ColWidth(int col) const { return colHeader_->GetSize(col); }
    int RowHeight(int row) const { return rowHeader_->GetSize(row); }
    bool IsDefaultColWidth(int col) const { return colHeader_->IsDefaultSize(col); }
    int ColX(int col) const;
    int RowY(int row) const;
    TRect CellRect(int row, int col) const;
    TRect RangeRect(const TRangeRec& r) const;
    void CellAtPoint(int x, int y, int& col, int& row) const;
    void StoreColWidth(int col, int value);
    void StoreRowHeight(int row, int value);
    int DefWidth() const { return colHeader_->Defwidth(); }
    void SetDefWidth(int w);
    int DefHeight() const { return rowHeader_->Defwidth(); }
    void SetDefHeight(int h);
    int Fwidth() const { return colHeader_->Fixsize(); }
    // The column header's height until the first paint, then the panel font's
    // text height plus 1.
    int FHeight() const { return fheight_; }
    void SetFHeight(int h);
    void ShareSizes(TGrid* source);

    Trowsizeevent Onsize;
    Trowsizeevent Onsized;

    // ---- painting and layout
    void DoLayout();
    void Refresh();
    void PaintCells();
    void DrawRow(TCanvas& canvas, int row, int leftcol);
    void RedrawRange(int row1, int col1, int row2, int col2);
    void ScrollUpOneRow(int row, bool setCursor);
    void ScrollDownOneRow(int row, bool setCursor);
    void VScrollChange();
    int Mid() const { return vscroll_->Mid(); }
    void SetMid(int m);
    void DrawSplitLineH(int y);
    void DrawSplitLineV(int x);

    // Grid-line style for the row painter: 1 horizontal, 2 vertical, 4 hatched.
    int Grid = 3;
    TDrawRowEvent OnDrawRow;
    std::function<void(Twscroll* sender)> OnVchange;

    // ---- cursor and selection
    // bottom: when the row lies below the view, it becomes the last row shown.
    void MoveTo(int row, int col, bool bottom = false);
    // A move key's shift state decides the extension: Shift alone extends
    // from the cursor, anything else ends an extension the anchor pin does not hold.
    void ExtendByShift(TShiftState shift);
    void GetCursor(int& row, int& col) const {
        row = curRow_;
        col = curCol_;
    }
    int CursorRow() const { return curRow_; }
    int CursorCol() const { return curCol_; }
    TRangeRec GetSelection() const { return sel_; }
    void SetSelection(const TRangeRec& r);
    void ClearSelection();
    void ResetDefaults();
    // Where the pane stands: what F6 exchanges between the panes of an unsplit window.
    struct TPaneView {
        int row, col, anchorRow, anchorCol;
        TRangeRec sel;
        int left, top;
    };
    TPaneView View() const;
    void SetView(const TPaneView& v);
    void SetTitles(int mode, int row, int col);
    void SetTitlesHere(int mode);
    void ClearTitles();
    bool HasTitles() const;

    int Leftcol() const { return colHeader_->Leftcol(); }
    void SetLeftcol(int c);
    int Toprow() const { return rowHeader_->Leftcol(); }
    void SetToprow(int r);
    int Ncols() const { return colHeader_->NCols(); }
    int Nrows() const { return rowHeader_->NCols(); }
    // The last row and column shown whole; a panel too small for one counts its first.
    int LastWholeRow() const { return Toprow() + std::max(Nrows(), 1) - 1; }
    int LastWholeCol() const { return Leftcol() + std::max(Ncols(), 1) - 1; }
    int Pages() const { return pages_; }
    void SetPages(int n);
    int PageLength() const { return pageLength_; }
    int Fixcol1() const { return colHeader_->Fixpos(); }
    void SetFixcol1(int c) { colHeader_->SetFixpos(c); }
    int FixCol2() const { return colHeader_->Fixpos2(); }
    void SetFixCol2(int c);
    int Fixrow1() const { return rowHeader_->Fixpos(); }
    void SetFixrow1(int r) { rowHeader_->SetFixpos(r); }
    int Fixrow2() const { return rowHeader_->Fixpos2(); }
    void SetFixrow2(int r);
    // The first enterable row and column: the ends of the frozen titles.
    int FirstRow() const { return firstRow_; }
    int FirstCol() const { return firstCol_; }

    bool Select = true;
    bool IgCtrl = false;

    bool Extending() const { return extending_; }
    void SetExtending(bool on) { extending_ = on; }
    bool Anchored() const { return anchored_; }
    void SetAnchored(bool on) { anchored_ = on; }
    int AnchorRow() const { return anchorRow_; }
    int AnchorCol() const { return anchorCol_; }
    void SetAnchor(int row, int col) {
        anchorRow_ = row;
        anchorCol_ = col;
    }
    bool Dragging() const { return dragging_; }

    void ColHeaderClick(int cf, int ct);
    void RowHeaderClick(int cf, int ct);
    void DragSelect(int x, int y);
    void FocusGrid();
    void PlaceCaret();
    void HideCaret();
    void ShowCaret();
    virtual void DoChange(int row, int col);
    virtual void DoChangeTop(int top, int left);

    // The strip between two selections that a move must repaint; false when
    // both must be repainted whole.
    static bool SelectionDelta(const TRangeRec& nw, const TRangeRec& old, TRangeRec& strip);

    TChangeEvent OnChange;
    TChangeEvent OnChangeTop;
    TGridPressEvent OnPress;
    TGridEnterEvent OnEnter;
    TGridMouseEvent OnMouseDown;
    TGridMouseMoveEvent OnMouseMove;
    TGridMouseEvent Onmouseup;
    TGridKeyEvent Onkeydown;
    TGridKeyPressEvent Onkeypress;
    TGridKeyEvent Onkeyup;

protected:
    void Resized() override { DoLayout(); }
    void Paint(TCanvas& canvas) override;
    void KeyDown(int& key, TShiftState shift) override;
    void KeyPress(char& ch) override;
    void KeyUp(int& key, TShiftState shift) override;
    void FocusIn() override;
    void FocusOut() override;
    void focusInEvent(QFocusEvent* e) override;
    // A character the sheet cannot hold is refused with a beep.
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    friend class tgpanel;
    void PaintCellsOn(TCanvas& canvas);
    void PanelMouseDown(TMouseButton b, TShiftState shift, int x, int y);
    void PanelMouseMove(TShiftState shift, int x, int y);
    void PanelMouseUp(TMouseButton b, TShiftState shift, int x, int y);
    void ColHeaderSizing(int x);
    void RowHeaderSizing(int y);
    void HeaderSized();
    void HeaderScrolled(bool rows);
    void DragTick();
    // Scrolling extents of the panel below and right of the frozen titles.
    int ScrollHeight() const;
    int ScrollWidth() const;
    int TopForLastRow(int row) const;
    int LeftForLastCol(int col) const;
    bool RowsFillFrom(int top) const;
    bool ColsFillFrom(int left) const;
    TRangeRec CursorCell() const;
    TRangeRec AnchorRange() const;
    void RepaintSelectionChange(const TRangeRec& nw, const TRangeRec& old);
    void UpdatePageLetter();
    void SetScrollPosition(int top);

    TCheader* colHeader_;
    TCheader* rowHeader_;
    Twscroll* vscroll_;
    tgpanel* panel_;

    int zoom_ = 100;
    int fheight_ = 18;
    bool settingScroll_ = false;

    int curRow_ = 0, curCol_ = 0;
    TRangeRec sel_{0, 0, 0, 0};
    TRangeRec prevSel_{0, 0, 0, 0};
    int anchorRow_ = -1, anchorCol_ = -1;
    bool extending_ = false;
    bool anchored_ = false;
    bool dragging_ = false;
    int firstRow_ = 0, firstCol_ = 0;
    int pages_ = 1;
    int pageLength_ = GridMaxRow + 1;
    int lastX_ = 0, lastY_ = 0;
    std::unique_ptr<TTimer> dragTimer_;
    int reportedTop_ = -1, reportedLeft_ = -1;
    bool focused_ = false;
    bool focusByMouse_ = false;
};

// ---- worksheet-level wrappers on the active pane

// The active pane of the active worksheet window, nullptr when none. The
// worksheet window installs the function that finds it.
TGrid* ActiveGrid();
void SetActiveGridSource(std::function<TGrid*()> source);

// Widths and heights in stored units (characters, pixels at 100 %), the
// same at every zoom.
int ColWidthChars(int col);
int GetRowHeight(int row);
void SetColWidthRaw(int col, int value);
void SetRowHeightRaw(int row, int value);
void SetRowHeightMin(int row, int h);

void GotoCell(int row, int col);
void GetGridCursor(int& row, int& col);
TRangeRec GetGridSelection();
void SetGridSelection(const TRangeRec& r);

} // namespace krv
