#pragma once
// The worksheet window: an MDI child showing one worksheet document in two
// panes that split side by side or stacked, with the page tabs, a column
// scroller and a split box along the bottom. It makes its document current
// when activated, paints the panes' rows with the row painter, keeps panes,
// tabs and scroller in step, and asks to save when the last window of a
// modified document closes. Several windows may show one document.
#include <set>
#include <string>
#include <vector>

#include "data/window_records.h"
#include "engine/store/cell_store.h"
#include "platform/control.h"
#include "sheetview/grid.h"
#include "sheetview/row_painter.h"
#include "sheetview/tab_bar.h"

class QMdiArea;
class QMdiSubWindow;
class QCloseEvent;

namespace krv {

class TForm2;
class TMbtn;

// The zoom the row painter is given; always the panes' GridZoom.
extern int SheetZoom;
// Cleared while one pane's change moves the other.
extern bool PaneSyncGuard;
// Closing without questions: bit value 2 closes unasked, 1 answers Yes.
extern int CloseAllMode;

constexpr int TabBarHeight = 26;
constexpr int PageTabCount = 64;

// The split box in the bottom bar (PaintBox1): press and drag to split.
class TSplitBox : public TCustomControl {
public:
    explicit TSplitBox(TForm2* form, QWidget* parent);

protected:
    void Paint(TCanvas& canvas) override;
    void MouseDown(TMouseButton b, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton b, TShiftState shift, int x, int y) override;

private:
    TForm2* form_;
};

class TForm2 : public TCustomControl, public TKeyPreview {
public:
    // A window for the named document in the MDI area: a document of that
    // name gets one more window, otherwise a new empty one is made. nullptr
    // (after ShowError) when the document table is full.
    static TForm2* CreateNamed(QMdiArea* owner, const std::string& fileName);
    ~TForm2() override;

    QMdiSubWindow* SubWindow() const;
    // Slot of the document in SheetDocs; 0 when it has none.
    int DocIndex() const { return doc_; }
    TSheetDoc* Document() const;
    // This window's document is the engine's current one.
    bool IsCurrentDoc() const;
    const std::string& FileName() const { return fileName_; }
    // The document's name (upper case): every window on it takes it as its
    // file name and caption.
    void SetFileName(const std::string& name);
    // The caption is a file name (the window's own, or another window's on
    // the document), shown as every file name is.
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    // The document's modified flag (the live one while it is current).
    bool Modified() const;

    TGrid* Grid1;
    TGrid* Grid2;
    tabbar* tabbar1;
    Twscroll* wscroll1;
    TSplitBox* PaintBox1;
    TRowPainter Painter;

    // Set by File > New: Save asks for a name; cleared after Save As.
    bool Untitled = false;
    // Made by File > New and not yet saved under a chosen name.
    bool IsNew = false;
    // The three pane flags stored with the file's window state.
    bool SplitStacked = false;
    bool SplitSideBySide = false;
    bool Synced = false;
    // The window's default cell font; its height is also the default row height.
    TSheetFontRec DefaultFont;

    bool IsSplit() const { return split_; }
    int ActivePaneNumber() const { return activePane_; }
    void SetActivePane(int n);
    // The pane becomes the active one; the status line follows it.
    void MakeActivePane(TGrid* pane);
    TGrid* ActivePane() const { return activePane_ == 2 ? Grid2 : Grid1; }
    TGrid* OtherPane() const { return activePane_ == 2 ? Grid1 : Grid2; }

    void FetchSettings();
    void StoreSettings();
    void SetModified();
    void UpdateExtent();
    // The panes of every window on the document: the refresh after a change
    // to its cells.
    void RepaintPanes();
    // The range in every pane of every window on the document.
    void RedrawCells(int row1, int col1, int row2, int col2);
    // Only this window's panes, for a change of its view alone.
    void RepaintOwnPanes();
    // The windows on the document, this one among them, oldest first.
    std::vector<TForm2*> Views();
    void SelectStore();
    // n of 1, 2, 4 .. 64; false (nothing changed) for anything else.
    bool SetPageCount(int n);
    int PageCount() const;
    int RowsPerPage() const;

    void SetSplit(int x, int y);
    void Unsplit();
    void SplitAtColumn(int col);
    void SplitAtRow(int row);
    void SyncPanes(int source);
    void LayoutPanes();

    // The painter on a pane's cells, with this window's document current.
    void DrawRowCells(TGrid& grid, TCanvas& canvas, int row, int cols, int cole, const TRect& rect, bool printing,
                      int zoom);

    // The close question; asked, when the main window closes, once for each
    // document (asked collects them). False keeps the window open.
    bool CloseQuery(bool mainClosing, std::set<int>* asked);
    // Writes the document to its file (Save As when untitled) with this
    // window's document and layout current; the previous document is
    // current again afterwards. True when the file was written.
    bool SaveDocument();

    // Sheet buttons (sheet_buttons.cpp): children of the cell panel of the
    // pane that shows their anchor cell, Grid1's unless only Grid2 does.
    TMbtn* AddButton(const std::string& caption, const std::string& macro, int x, int y, int width, int height);
    void ReanchorButton(TMbtn& button, int x, int y);
    void ButtonClick(TMbtn& button);
    void Btkeydown(TMbtn& button, int& key);
    void modifyrc(TMbtn& button);
    std::vector<TMbtn*> SheetButtonList() const;
    // After the panes were split or joined: a button whose anchor cell its
    // pane no longer shows moves to the pane that does.
    void PlaceSheetButtons();
    TGrid* ButtonPane(const TMbtn& button) const;
    // The file records of the buttons not deleted, in the window's order.
    std::vector<TSheetButtonRec> WriteSheetButtons() const;
    void ReadSheetButton(const TSheetButtonRec& rec);

    // Split box input (box coordinates).
    void SplitBoxDown(int x, int y);
    void SplitBoxMove(int x, int y);
    void SplitBoxUp(int x, int y);

    void FormActivate();
    void FormDeactivate();

    // The window's keys, before and after its panes' (worksheet_window_keys.cpp).
    void FormKeyDown(int& key, TShiftState shift);
    void FormKeyUp(int& key, TShiftState shift);
    void Grid1keydown(TGrid* sender, int& key, TShiftState shift);
    void Grid1keypress(TGrid* sender, char& ch);
    // F2: the cursor cell's contents in the edit line, the caret at their end.
    void EditCurrentCell();
    // The macro of a range named "\" and a letter or digit, through the main window's timer.
    void RunCtrlMacro(const std::string& name);
    bool CtrlHeld() const { return ctrlHeld_; }

    // TKeyPreview
    void PreviewKeyDown(int& key, TShiftState shift) override { FormKeyDown(key, shift); }
    void PreviewKeyPress(char& ch) override { (void)ch; }
    void PreviewKeyUp(int& key, TShiftState shift) override { FormKeyUp(key, shift); }

protected:
    void Paint(TCanvas& canvas) override;
    void Resized() override;
    void closeEvent(QCloseEvent* e) override;

private:
    explicit TForm2(const std::string& fileName);
    bool OpenDocument();
    void SetupPane(TGrid* g, int tag);
    void PlaceSplitBox();
    void Grid1Change(TGrid* sender, int row, int col);
    bool Grid1Press(TGrid* sender, bool onCells);
    void Grid1MouseDown(TGrid* sender, TMouseButton button, TShiftState shift, int x, int y);
    void Grid1mouseup();
    // F6: the other pane when split, else the hidden pane's view.
    void SwitchPanes();
    void Grid1Enter(TGrid* sender, bool byMouse);
    void ShowActiveCursor();
    // After a split at the cursor: the second pane has the cursor cell and the keys.
    void TakeCursorIntoSecondPane();
    void Grid1ChangeTop(int top);
    void Grid1DrawRow(TGrid* sender, TCanvas& canvas, int row, int cols, int cole, bool flag);
    void Grid1size(TGrid* sender);
    void Grid2sized();
    void tabbar1pick(tabbar& sender);
    void wscroll1Change();
    // The pointer in box coordinates, in cell-panel coordinates of Grid1.
    TPoint PanelPoint(int x, int y) const;
    void DrawSplitFeedback();
    int AvailableHeight() const { return height() - TabBarHeight; }

    std::string fileName_;
    std::string caption_;
    int doc_ = 0;
    uint16_t poolKey_ = 0;
    int activePane_ = 1;
    bool split_ = false;
    int splitMode_ = 0; // 1 side by side, 2 stacked
    bool splitDrag_ = false;
    bool lineShown_ = false;
    TPoint line_;
    bool undoArmed_ = true;
    bool settingScroll_ = false;
    bool ctrlHeld_ = false;
    bool propertiesPending_ = false;
};

// The active worksheet window, nullptr when none is open.
TForm2* ActiveSheet();
// Every open worksheet window, oldest first.
const std::vector<TForm2*>& SheetWindows();
// The first window of that file name (as FindWorksheetName gives it); -1 when none.
int FindSheetWindow(const std::string& name);
// Repaints every other window on the form's document.
void RefreshOtherViews(TForm2* form);
// Asks every window, the newest first, as the main window closes: each
// modified document once. False when the user cancelled.
bool QueryCloseAllSheets();

// The active window's document name (upper case), cut to max characters.
void GetSheetFileName(std::string& s, int max);
// The active pane shows no block; its next move selects as usual.
void ClearGridBlock();

int GetDefRowHeight(TForm2& sheet);
void SetDefRowHeight(TForm2& sheet, int h);
int GetDefColWidth(TForm2& sheet);
void SetDefColWidth(TForm2& sheet, int pixels);

} // namespace krv
