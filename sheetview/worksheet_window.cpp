/*
 * Runs a worksheet window: two grid panes, a tab bar, a column scroller and a split box over one
 * document, which several windows may share. The engine works on one current document through
 * globals such as CellTable and ActiveSettings, so activating a window stores the settings of the
 * one before and brings in its own, while painting or saving another window swaps them for a
 * moment. Grid events arrive in the Grid1 handlers, which keep status line, scroller, tabs and the
 * other pane in step. File code reads and restores a window's layout through a records object that
 * finds the window of the current document. A window must pass OpenDocument before use, and its
 * destructor releases the document it opened.
 */
#include "sheetview/worksheet_window.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <algorithm>

#include "data/file_ops.h"
#include "engine/values/addresses.h"
#include "engine/files/doc_globals.h"
#include "engine/host/error_box.h"
#include "engine/files/settings_file.h"
#include "engine/values/text_routines.h"
#include "engine/sheet/undo.h"
#include "platform/beep.h"
#include "platform/text.h"
#include "sheetview/range_prompt.h"
#include "sheetview/sheet_buttons.h"
#include "sheetview/sheet_services.h"

namespace krv {

int SheetZoom = 100;
// True while pane moves may be passed on. Grid1Change and SyncPanes set it to false while they
// move a pane themselves, so the change events they cause end at once instead of bouncing between
// the panes.
bool PaneSyncGuard = true;
// 1 answers the save question of CloseQuery with Yes without asking; bit 2 lets a window close
// with neither a question nor a save.
int CloseAllMode = 0;

namespace {

constexpr int SplitBoxWidth = 21;
constexpr int SplitBoxHeight = 17;
constexpr int CascadeStep = 16;
constexpr int MinWindowWidth = 150;
constexpr int PaneRowHeight = 15;

// Used until SetSheetServices installs an object, and again after it is given null, so callers of
// SheetServices need no null check.
TSheetServices SilentServices;
TSheetServices* Services = nullptr;

// Every live window in order of creation. The constructor adds and the destructor removes; the
// list owns nothing.
std::vector<TForm2*> Forms;
TForm2* CurrentSheet = nullptr;
// The window whose layout the file code reads and writes, while a save of
// a window other than the active one runs.
TForm2* RecordsForm = nullptr;

// Page counts are powers of two up to PageTabCount; everything else gives 0. For 4, 4 & 3 is 0 and
// 4 comes back; for 6, 6 & 5 is 4, so it is refused.
int ValidPages(int n) { return n >= 1 && n <= PageTabCount && (n & (n - 1)) == 0 ? n : 0; }

// Rows per page from a setting: 8192 div a valid page count, else no pages.
int ValidRowsPerPage(int rows) {
    // With 8192 rows, 2048 matches at n = 4 and is returned, while 2000 matches nothing and falls
    // back to all rows, that is, one page.
    for (int n = 1; n <= PageTabCount; n *= 2)
        if (rows == MaxRows / n) return rows;
    return MaxRows;
}

// The window whose cells an open range prompt points at; null when none is open.
TForm2* PromptWindow() {
    const TGrid* g = PromptGrid();
    for (TForm2* f : Forms)
        if (g && (f->Grid1 == g || f->Grid2 == g)) return f;
    return nullptr;
}

// Connected to the MDI area's activation signal. The old sheet must store its settings before the
// new one loads its own, since both use the same ActiveSettings.
void OnSubWindowActivated(QMdiSubWindow* w) {
    // None active means the application lost the focus: the sheet stays current.
    TForm2* f = w ? dynamic_cast<TForm2*>(w->widget()) : nullptr;
    if (!f || f == CurrentSheet) return;
    // A range prompt answers for the document it points in: F7, the Window
    // menu or a click do not take it into another one.
    if (TForm2* held = PromptWindow(); held && held != f) {
        MessageBeep(BeepRefused);
        // Handing the activation back raises the signal again; if the held window is still
        // CurrentSheet, that second call returns at the check above.
        if (QMdiSubWindow* s = held->SubWindow()) s->mdiArea()->setActiveSubWindow(s);
        if (TGrid* g = PromptGrid()) g->FocusGrid();
        return;
    }
    if (CurrentSheet) CurrentSheet->FormDeactivate();
    CurrentSheet = f;
    f->FormActivate();
}

// The property marks an area that is already connected. Without it each new window would add a
// connection, and the handler would run several times per activation.
void WatchArea(QMdiArea* area) {
    static const char* const watched = "krvSheetWatch";
    if (area->property(watched).toBool()) return;
    area->setProperty(watched, true);
    QObject::connect(area, &QMdiArea::subWindowActivated, area, &OnSubWindowActivated);
}

// Makes a document current with all of its state for a while, then the one before again.
class TDocScope {
public:
    // Document 0 means none: if no document was current before, the destructor leaves this one
    // current.
    explicit TDocScope(int doc) : previous_(CurrentDoc()), doc_(doc) {
        if (previous_ != doc_) MakeDocCurrent(doc_);
    }
    ~TDocScope() {
        if (previous_ && previous_ != doc_) MakeDocCurrent(previous_);
    }
    TDocScope(const TDocScope&) = delete;
    TDocScope& operator=(const TDocScope&) = delete;

private:
    int previous_, doc_;
};

// The file code's view of the windows: the window of the current document.
class TWindowRecordsImpl final : public TWorksheetWindowRecords {
public:
    // Bit 0 of the pane number picks the grid: 0 is the first pane, 1 the second. With no window
    // on the current document the stored records answer instead, as in the other methods that ask
    // Form().
    TPaneView PaneView(int pane) override {
        TForm2* f = Form();
        if (!f) return stored_.PaneView(pane);
        const TGrid* g = (pane & 1) ? f->Grid2 : f->Grid1;
        return TPaneView{uint16_t(g->CursorCol()), uint16_t(g->CursorRow()), uint16_t(g->Leftcol()),
                         uint16_t(g->Toprow())};
    }
    int ColWidth(int col) override { return stored_.ColWidth(col); }
    int RowHeight(int row) override { return stored_.RowHeight(row); }
    std::vector<std::string> TabNames() override {
        TForm2* f = Form();
        return f ? f->tabbar1->Items() : stored_.TabNames();
    }
    std::vector<TSheetButtonRec> SheetButtons() override {
        TForm2* f = Form();
        return f ? f->WriteSheetButtons() : stored_.SheetButtons();
    }
    TWindowStateRec WindowState() override {
        TForm2* f = Form();
        if (!f) return stored_.WindowState();
        TWindowStateRec w;
        w.pageCount = uint16_t(f->PageCount());
        w.splitStacked = f->SplitStacked;
        w.splitSideBySide = f->SplitSideBySide;
        w.synced = f->Synced;
        // Panes count from 1 in the window but from 0 in the record, so the second pane is written
        // as 1; SetWindowState turns it back.
        w.activePane = uint8_t(f->ActivePaneNumber() - 1);
        w.pane1 = PaneView(0);
        w.height1 = uint16_t(std::clamp(f->Grid1->height(), 0, 0xFFFF));
        w.width1 = uint16_t(std::clamp(f->Grid1->width(), 0, 0xFFFF));
        w.pane2 = PaneView(1);
        w.fixColFirst = uint16_t(f->Grid1->Fixcol1());
        w.fixColLast = uint16_t(f->Grid1->FixCol2());
        w.fixRowFirst = uint16_t(f->Grid1->Fixrow1());
        w.fixRowLast = uint16_t(f->Grid1->Fixrow2());
        return w;
    }
    TSheetFontRec SheetFont() override {
        TForm2* f = Form();
        return f ? f->DefaultFont : stored_.SheetFont();
    }
    void WindowNumbers(int& windows, int& document) override {
        windows = int(SheetWindows().size());
        document = CurrentDoc();
    }

    void SetPaneView(int pane, const TPaneView& view) override {
        TForm2* f = Form();
        if (!f) return stored_.SetPaneView(pane, view);
        TGrid* g = (pane & 1) ? f->Grid2 : f->Grid1;
        g->SetLeftcol(view.leftCol);
        g->SetToprow(view.topRow);
        // Extending is switched off before the move, so that placing the cursor does not stretch a
        // selection to it.
        g->SetExtending(false);
        g->MoveTo(view.cursorRow, view.cursorCol);
    }
    void FocusActivePane() override {
        if (TForm2* f = Form()) f->ActivePane()->FocusGrid();
    }
    void SetColWidth(int col, int width) override {
        TForm2* f = Form();
        if (!f) return stored_.SetColWidth(col, width);
        f->Grid1->StoreColWidth(col, width);
        f->Grid1->Refresh();
    }
    void SetRowHeight(int row, int height) override {
        TForm2* f = Form();
        if (!f) return stored_.SetRowHeight(row, height);
        f->Grid1->StoreRowHeight(row, height);
        f->Grid1->Refresh();
    }
    void ClearTabNames() override {
        if (TForm2* f = Form())
            f->tabbar1->SetItems({});
        else
            stored_.ClearTabNames();
    }
    void AddTabName(const std::string& text) override {
        TForm2* f = Form();
        if (!f) return stored_.AddTabName(text);
        // The tab bar takes only whole lists, so the names are copied, extended and set again; a
        // name past its MaxItems limit is dropped there.
        std::vector<std::string> items = f->tabbar1->Items();
        items.push_back(text);
        f->tabbar1->SetItems(items);
    }
    void AddSheetButton(const TSheetButtonRec& button) override {
        if (TForm2* f = Form())
            f->ReadSheetButton(button);
        else
            stored_.AddSheetButton(button);
    }
    // The order matters: page count and first pane come first, then the split from the recorded
    // sizes, then the layout, and only then the second pane's view, as its grid has no proper size
    // before that. The frozen rows and columns change only if withFrozen is set.
    void SetWindowState(const TWindowStateRec& st, bool withFrozen) override {
        TForm2* f = Form();
        if (!f) return stored_.SetWindowState(st, withFrozen);
        // A page count that is not a valid power of two is refused by SetPageCount, and the window
        // keeps the one it has.
        f->SetPageCount(st.pageCount);
        f->SplitStacked = st.splitStacked;
        f->SplitSideBySide = st.splitSideBySide;
        f->Synced = st.synced;
        SetPaneView(0, st.pane1);
        // The first pane's recorded size tells whether the window was split.
        const int w = f->width() + 1, h = f->height() - TabBarHeight + 1;
        if (st.splitStacked && st.height1 > 0 && st.height1 < h)
            f->SetSplit(0, st.height1);
        else if (st.splitSideBySide && st.width1 > 0 && st.width1 < w)
            f->SetSplit(st.width1, 0);
        else
            f->SetSplit(0, 0);
        f->LayoutPanes();
        SetPaneView(1, st.pane2);
        // A record that names the second pane counts only if the window really came out split;
        // otherwise the first pane is active, as the second one is hidden.
        f->SetActivePane(f->IsSplit() && st.activePane == 1 ? 2 : 1);
        f->ActivePane()->FocusGrid();
        if (withFrozen) {
            f->Grid1->SetFixcol1(st.fixColFirst);
            f->Grid1->SetFixCol2(st.fixColLast);
            f->Grid1->SetFixrow1(st.fixRowFirst);
            f->Grid1->SetFixrow2(st.fixRowLast);
            f->Grid1->Refresh();
        }
    }
    void SetSheetFont(const TSheetFontRec& font) override {
        TForm2* f = Form();
        if (!f) return stored_.SetSheetFont(font);
        f->DefaultFont = font;
        f->Painter.DefaultFontName = font.face;
        // This also gives both grids the font height as row height, so the two SetDefHeight calls
        // below must come after it. A height of 12 ends with rows of 15, a height of 20 with rows
        // of 20.
        SetDefRowHeight(*f, font.height);
        // The record holds the font's height alone: rows stay as high as a
        // new sheet's, so a sheet with the default font reopens as it was saved.
        const int rows = std::max<int>(font.height, PaneRowHeight);
        f->Grid1->SetDefHeight(rows);
        f->Grid2->SetDefHeight(rows);
    }
    void ClearTitle() override {
        TForm2* f = Form();
        if (!f) return stored_.ClearTitle();
        f->SetFileName("");
        f->Untitled = true;
    }
    const std::vector<std::string>& Typefaces() override { return CellFontNames; }

private:
    // The window being saved goes first, as several windows may show the same document with
    // different layouts. Next comes the current sheet if it shows the current document, then the
    // oldest window that does. Null sends the callers to the stored records.
    static TForm2* Form() {
        if (RecordsForm) return RecordsForm;
        if (CurrentSheet && CurrentSheet->IsCurrentDoc()) return CurrentSheet;
        for (TForm2* f : Forms)
            if (f->IsCurrentDoc()) return f;
        return nullptr;
    }
    TStoredWindowRecords stored_;
};

TWindowRecordsImpl WindowRecordsImpl;

} // namespace

TSheetServices& SheetServices() { return Services ? *Services : SilentServices; }
void SetSheetServices(TSheetServices* services) { Services = services; }

// ---- split box

TSplitBox::TSplitBox(TForm2* form, QWidget* parent) : TCustomControl(parent), form_(form) {
    resize(29, 18);
    setToolTip(QStringLiteral("Split Window"));
}

// The symbol is drawn only while the window is unsplit. At 21 by 17 the black rule lies at y 8, a
// red horizontal line at y 4 and a red vertical one at x 10 from y 11 to 14, matching the split
// that SplitBoxDown picks for a press in the upper or the lower part.
void TSplitBox::Paint(TCanvas& c) {
    const int w = width(), h = height();
    c.FillRect(ClientRect(), clWhite);
    c.FrameRect(ClientRect(), clBlack);
    if (!form_->IsSplit()) {
        const int mid = h / 2;
        c.FillRect({1, mid, w - 1, mid + 1}, clBlack);
        c.FillRect({4, mid / 2, w - 4, mid / 2 + 1}, clRed);
        c.FillRect({w / 2, mid + 3, w / 2 + 1, h - 3}, clRed);
    }
}

void TSplitBox::MouseDown(TMouseButton b, TShiftState, int x, int y) {
    if (b == TMouseButton::Left) form_->SplitBoxDown(x, y);
}

// Every move is passed on; SplitBoxMove ignores it unless a press in the box has started a drag.
void TSplitBox::MouseMove(TShiftState, int x, int y) { form_->SplitBoxMove(x, y); }

void TSplitBox::MouseUp(TMouseButton b, TShiftState, int x, int y) {
    if (b == TMouseButton::Left) form_->SplitBoxUp(x, y);
}

// ---- creation

TForm2::TForm2(const std::string& fileName) : fileName_(fileName) {
    setAttribute(Qt::WA_DeleteOnClose, false); // the MDI frame owns and deletes it
    Grid1 = new TGrid(this);
    Grid2 = new TGrid(this);
    tabbar1 = new tabbar(this);
    // Box and scroller are children of the tab bar, so their positions count from its top left
    // corner, not the window's.
    PaintBox1 = new TSplitBox(this, tabbar1);
    wscroll1 = new Twscroll(tabbar1);
    SetupPane(Grid1, 1);
    SetupPane(Grid2, 2);

    std::vector<std::string> tabs;
    // The names for the largest page count are made at once. SetMax then limits the bar to the
    // pages in use, so a later SetPageCount needs no new names.
    for (int i = 0; i < PageTabCount; ++i) tabs.push_back(tabbar::DefaultTabName(i));
    tabbar1->SetItems(tabs);
    tabbar1->SetMax(1);
    tabbar1->SetBody(200);
    tabbar1->SetMargin(40);
    tabbar1->SetItemIndex(0);
    tabbar1->Onpick = [this](tabbar& t, const std::string&) { tabbar1pick(t); };
    tabbar1->OnResize = [this](tabbar&) { PlaceSplitBox(); };

    wscroll1->SetColor(clSilver);
    wscroll1->SetBand(8);
    wscroll1->SetMin(0);
    wscroll1->SetMax(MaxCols - 1);
    wscroll1->SetMid(26);
    wscroll1->SetLargechange(10);
    wscroll1->SetSmallchange(1);
    wscroll1->SetBackcolor(clYellow);
    wscroll1->SetDither(true);
    wscroll1->OnChange = [this](Twscroll*) { wscroll1Change(); };

    DefaultFont.face = DefaultFontName;
    // Kept within 1 to 255, the same range SetDefRowHeight applies to the record's height.
    DefaultFont.height = uint16_t(std::clamp<int32_t>(DefaultFontSize, 1, 255));
    DefaultFont.style = 0;
    Painter.DefaultFontName = DefaultFont.face;
    Painter.DefaultFontSize = 12;

    Forms.push_back(this);
    // The grid source and the window records are global, and each new window sets them again. That
    // changes nothing: the lambda captures no window but looks up the active sheet at each call,
    // and the records object is shared.
    SetActiveGridSource([] {
        TForm2* f = ActiveSheet();
        return f ? f->ActivePane() : nullptr;
    });
    SetWorksheetWindowRecords(&WindowRecordsImpl);
}

// Both panes get the same handlers, which tell the panes apart by the sender. The handlers capture
// this window, which owns the grids as their Qt parent.
void TForm2::SetupPane(TGrid* g, int tag) {
    g->setProperty("Tag", tag);
    g->ColHeader()->SetD3on(true);
    g->RowHeader()->SetD3on(true);
    g->SetDefHeight(PaneRowHeight);
    g->SetFHeight(14);
    g->SetMid(60);
    g->Select = true;
    g->IgCtrl = false;
    g->SetPages(1);
    g->OnChange = [this](TGrid* s, int row, int col) { Grid1Change(s, row, col); };
    g->OnChangeTop = [this](TGrid*, int top, int) { Grid1ChangeTop(top); };
    g->OnDrawRow = [this](TGrid* s, TCanvas& c, int row, int cols, int cole, bool flag) {
        Grid1DrawRow(s, c, row, cols, cole, flag);
    };
    g->OnPress = [this](TGrid* s, bool onCells) { return Grid1Press(s, onCells); };
    // Besides the pane's own handling: the rubber band of the button-drawing mode.
    g->OnMouseDown = [this](TGrid* s, TMouseButton b, TShiftState shift, int x, int y) {
        Grid1MouseDown(s, b, shift, x, y);
        if (b == TMouseButton::Left) ButtonBandDown(*this, *s, x, y);
    };
    g->OnMouseMove = [](TGrid* s, TShiftState, int x, int y) { ButtonBandMove(*s, x, y); };
    g->Onmouseup = [this](TGrid* s, TMouseButton b, TShiftState, int x, int y) {
        Grid1mouseup();
        if (b == TMouseButton::Left) ButtonBandUp(*this, *s, x, y);
    };
    g->Onkeydown = [this](TGrid* s, int& key, TShiftState shift) { Grid1keydown(s, key, shift); };
    g->Onkeypress = [this](TGrid* s, char& ch) { Grid1keypress(s, ch); };
    g->OnEnter = [this](TGrid* s, bool byMouse) { Grid1Enter(s, byMouse); };
    g->Onsize = [this](TGrid* s) { Grid1size(s); };
    g->Onsized = [this](TGrid*) { Grid2sized(); };
}

// Returns null if the document cannot be opened, after showing the reason; no window is left
// behind then. On success the MDI area holds the new window, shown and activated.
TForm2* TForm2::CreateNamed(QMdiArea* owner, const std::string& fileName) {
    auto* f = new TForm2(fileName);
    if (!f->OpenDocument()) {
        // Copied before the window is deleted, so that the message cannot change with whatever the
        // destructor does.
        const std::string why = ErrorText;
        delete f;
        ShowError(why);
        return nullptr;
    }
    // New windows step down and right by one cascade step per open window.
    const int n = int(owner->subWindowList().size());
    QMdiSubWindow* sub = owner->addSubWindow(f);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // Ctrl+letter belongs to the sheet's macros (Qt closes on Ctrl+W): the
    // window closes on Ctrl+F4, as a child window does on Windows.
    for (QAction* a : sub->systemMenu()->actions())
        if (!a->shortcuts().isEmpty() && a->shortcuts() == QKeySequence::keyBindings(QKeySequence::Close))
            a->setShortcut(Qt::CTRL | Qt::Key_F4);
    f->SetCaption(fileName);
    const QSize area = owner->viewport()->size();
    const int w = std::max(area.width() - CascadeStep * n - CascadeStep, MinWindowWidth);
    const int h = std::max(area.height() - CascadeStep * n - CascadeStep, 100);
    sub->setGeometry(CascadeStep * n, CascadeStep * n, w, h);
    // Must be connected before the window is shown and activated, or the first window of an area
    // would never become the current sheet.
    WatchArea(owner);
    // MdiMax holds the state that Resized last saw, so a new window opens maximized if the last
    // one resized was.
    if (MdiMax)
        sub->showMaximized();
    else
        sub->show();
    // The difference is the height of the frame around the content, known once the window is laid
    // out; the window may shrink to its title and borders but no further.
    sub->setMinimumSize(MinWindowWidth, sub->height() - f->height());
    owner->setActiveSubWindow(sub);
    return f;
}

// Binds the window to a document, loading it or joining one that is already open. The engine's
// globals are saved first because CellTable is about to change. On failure doc_ stays 0, which
// tells the destructor that there is nothing to release.
bool TForm2::OpenDocument() {
    SaveDocGlobals();
    int d = 0;
    const bool isNewDoc = OpenSheetDoc(fileName_, d);
    if (!d) return false;
    doc_ = d;
    TSheetDoc& doc = SheetDocs[size_t(d)];
    poolKey_ = doc.poolKey;
    SetPoolKey(doc.poolKey);
    activePane_ = 1;
    // Must be compared before the next line makes the document current; afterwards it would always
    // be true, and the document's own globals would not be loaded.
    const bool wasCurrent = CellTable == doc.cellTable.get();
    CellTable = doc.cellTable.get();
    Grid1->ResetDefaults();
    Grid2->ResetDefaults();
    if (isNewDoc) {
        // The window still active keeps its settings until this one activates.
        const TSheetSettings kept = ActiveSettings;
        // The defaults are written into ActiveSettings, so they are made there, copied to the new
        // document, and the former contents are put back.
        InitWorksheetDefaults();
        doc.settings = ActiveSettings;
        ActiveSettings = kept;
    } else if (!wasCurrent) {
        // A document open in another window: its own names and graphs, not the last one's.
        LoadDocGlobals();
    }
    // The panes show the document's own stored sizes; every window on it shares them.
    TForm2* other = nullptr;
    // Windows on the same document must use the same size arrays, or a column resized in one would
    // keep its old width in the others. Default sizes and font are copied over, as they belong to
    // each window.
    for (TForm2* f : Forms)
        if (f != this && f->doc_ == doc_) other = f;
    if (other) {
        Grid1->ShareSizes(other->Grid1);
        Grid1->SetDefHeight(other->Grid1->DefHeight());
        Grid1->SetDefWidth(other->Grid1->DefWidth());
        Grid2->SetDefHeight(other->Grid1->DefHeight());
        Grid2->SetDefWidth(other->Grid1->DefWidth());
        DefaultFont = other->DefaultFont;
        Painter.DefaultFontName = other->Painter.DefaultFontName;
        Painter.DefaultFontSize = other->Painter.DefaultFontSize;
    } else {
        Grid1->ColHeader()->UseSizes(std::make_shared<TSizeArray>(doc.colSizes.data(), doc.colSizes.size()));
        Grid1->RowHeader()->UseSizes(std::make_shared<TSizeArray>(doc.rowSizes->data(), doc.rowSizes->size()));
        Grid1->Refresh();
    }
    // Follows the branch above, since the second pane takes over whichever arrays the first one
    // has just received.
    Grid2->ShareSizes(Grid1);
    // An odd setting is brought into line here: 1000 rows per page counts as 8192, which gives one
    // page, and 8192 is stored back. 4096 gives two pages and stays.
    const int pages = MaxRows / ValidRowsPerPage(doc.settings.rowsPerPage);
    doc.settings.rowsPerPage = int16_t(MaxRows / pages);
    Grid1->SetPages(pages);
    Grid2->SetPages(pages);
    tabbar1->SetMax(pages);

    Painter.PrintFrame = false;
    Grid2->resize(Grid2->width(), 0);
    splitDrag_ = false;
    Unsplit();
    Synced = false;
    Untitled = false;
    return true;
}

// Clears the globals that point here before the memory goes. The document is released by its pool
// key, and only if one was opened.
TForm2::~TForm2() {
    if (CurrentSheet == this) CurrentSheet = nullptr;
    if (RecordsForm == this) RecordsForm = nullptr;
    Forms.erase(std::remove(Forms.begin(), Forms.end(), this), Forms.end());
    if (doc_) ReleaseSheetDoc(poolKey_);
}

// Null until the window has been added to an MDI area, so callers must check.
QMdiSubWindow* TForm2::SubWindow() const {
    for (QWidget* p = parentWidget(); p; p = p->parentWidget())
        if (auto* s = qobject_cast<QMdiSubWindow*>(p)) return s;
    return nullptr;
}

// The slot number alone is not enough, as a slot can be emptied or used by another document. It
// counts only while it has a cell table and still carries the pool key noted at opening; otherwise
// null is returned.
TSheetDoc* TForm2::Document() const {
    if (!doc_) return nullptr;
    TSheetDoc& d = SheetDocs[size_t(doc_)];
    return d.cellTable && d.poolKey == poolKey_ ? &d : nullptr;
}

// Compares documents, not windows: it is true for every window on the current document, whether or
// not that window is the active one.
bool TForm2::IsCurrentDoc() const {
    const TSheetDoc* d = Document();
    return d && CellTable == d->cellTable.get();
}

void TForm2::SetFileName(const std::string& name) {
    // The name belongs to the document, so each window on it takes the new name and caption as
    // well.
    if (TSheetDoc* d = Document()) d->fileName = name;
    for (TForm2* f : Views()) {
        f->fileName_ = name;
        f->SetCaption(name);
    }
}

void TForm2::SetCaption(const std::string& caption) {
    caption_ = caption;
    const QString before = windowTitle();
    setWindowTitle(ShownFileName(caption));
    QMdiSubWindow* s = SubWindow();
    if (!s) return;
    s->setWindowTitle(ShownFileName(caption));
    // The frame's title shows a maximized window's caption, and keeps the old
    // one when the caption is cleared.
    if (caption.empty() && !before.isEmpty() && s->isMaximized()) {
        QWidget* frame = s->window();
        QString title = frame->windowTitle();
        // With the caption "Budget", a frame title "Main - [Budget]" becomes "Main"; a title that
        // is just "Budget" becomes empty.
        frame->setWindowTitle(title == before ? QString() : title.remove(QStringLiteral(" - [%1]").arg(before)));
    }
}

bool TForm2::Modified() const {
    const TSheetDoc* d = Document();
    if (!d) return false;
    // While a document is current its live flag is in ActiveSettings; the copy in the document may
    // be older.
    return IsCurrentDoc() ? ActiveSettings.modified != 0 : d->settings.modified != 0;
}

void TForm2::SetActivePane(int n) { activePane_ = n == 2 ? 2 : 1; }

void TForm2::MakeActivePane(TGrid* pane) {
    const int n = pane == Grid2 ? 2 : 1;
    if (n == activePane_) return;
    activePane_ = n;
    ShowActiveCursor();
}

void TForm2::ShowActiveCursor() {
    // The status line belongs to the current sheet; a window in the background must not write its
    // cursor there.
    if (this != CurrentSheet) return;
    const TGrid* g = ActivePane();
    SheetServices().UpdateStatusLine(g->CursorRow(), g->CursorCol());
}

// ---- settings and the current document

void TForm2::FetchSettings() {
    if (TSheetDoc* d = Document()) ActiveSettings = d->settings;
}

void TForm2::StoreSettings() {
    if (TSheetDoc* d = Document()) d->settings = ActiveSettings;
}

void TForm2::SetModified() {
    TSheetDoc* d = Document();
    if (!d) return;
    // Both copies are set: StoreSettings later writes ActiveSettings over the document's record,
    // so a flag set only in the record would be lost.
    d->settings.modified = 1;
    // Only the current document's flag lives in ActiveSettings.
    if (IsCurrentDoc()) ActiveSettings.modified = 1;
    UpdateExtent();
}

void TForm2::UpdateExtent() {
    const TSheetDoc* d = Document();
    if (!d) return;
    // For the current document the live extent is in the globals LastRow and LastCol; other
    // documents keep theirs in their record.
    const int lastRow = IsCurrentDoc() ? LastRow : d->lastRow;
    const int lastCol = IsCurrentDoc() ? LastCol : d->lastCol;
    Grid1->SetMid(lastRow);
    Grid2->SetMid(lastRow);
    if (lastCol > wscroll1->Mid()) wscroll1->SetMid(lastCol);
}

void TForm2::RepaintPanes() {
    // What changed in the document shows in every window on it.
    for (TForm2* f : Views()) f->RepaintOwnPanes();
}

void TForm2::RedrawCells(int row1, int col1, int row2, int col2) {
    for (TForm2* f : Views())
        for (TGrid* g : {f->Grid1, f->Grid2}) g->RedrawRange(row1, col1, row2, col2);
}

std::vector<TForm2*> TForm2::Views() {
    std::vector<TForm2*> views;
    // The window itself is always in the list, even without a document; two windows that both have
    // no document do not count as views of each other.
    for (TForm2* f : Forms)
        if (f == this || (doc_ && f->doc_ == doc_)) views.push_back(f);
    return views;
}

void TForm2::RepaintOwnPanes() {
    Grid1->Refresh();
    if (split_) {
        const TSheetDoc* d = Document();
        if (d) Grid2->SetMid(IsCurrentDoc() ? LastRow : d->lastRow);
        Grid2->Refresh();
    }
    PaintBox1->Invalidate();
    TCustomControl::UpdateAll(this);
}

// Makes this window's document the engine's current one. The globals of the old document are saved
// while its CellTable is still in place, and the new ones loaded only after the switch. The pool
// key is set even if the table is already right.
void TForm2::SelectStore() {
    TSheetDoc* d = Document();
    if (!d) return;
    SetPoolKey(d->poolKey);
    if (CellTable == d->cellTable.get()) return;
    SaveDocGlobals();
    CellTable = d->cellTable.get();
    FetchSettings();
    LoadDocGlobals();
}

int TForm2::RowsPerPage() const {
    const TSheetDoc* d = Document();
    return d ? ValidRowsPerPage(d->settings.rowsPerPage) : MaxRows;
}

int TForm2::PageCount() const { return MaxRows / RowsPerPage(); }

// With 8192 rows, 4 pages give 2048 rows each. A count such as 3, or a window without a document,
// returns false and changes nothing. The document's record and, if it is current, ActiveSettings
// are kept equal.
bool TForm2::SetPageCount(int n) {
    TSheetDoc* d = Document();
    if (!d || !ValidPages(n)) return false;
    const int16_t rows = int16_t(MaxRows / n);
    d->settings.rowsPerPage = rows;
    if (IsCurrentDoc()) ActiveSettings.rowsPerPage = rows;
    Grid1->SetPages(n);
    Grid2->SetPages(n);
    tabbar1->SetMax(n);
    return true;
}

// ---- activation and closing

void TForm2::FormActivate() {
    if (!Document()) return;
    // Needed although SelectStore fetches settings too: SelectStore returns early if the cell
    // table is already this document's, as it is just after OpenDocument, when ActiveSettings may
    // still belong to another window.
    FetchSettings();
    SheetServices().ShowProtection(ActiveSettings.protection != 0);
    SelectStore();
    TGrid* g = ActivePane();
    g->FocusGrid();
    // The engine's cursor globals follow the pane that has just taken the focus.
    CursorRow = int16_t(g->CursorRow());
    CursorCol = int16_t(g->CursorCol());
    g->PlaceCaret();
    SheetServices().UpdateStatusLine(CursorRow, CursorCol);
    SheetServices().ShowRecalcMode();
}

void TForm2::FormDeactivate() {
    // Changes made while the sheet was active are only in ActiveSettings; this puts them back into
    // the document before another sheet overwrites them.
    if (Document()) StoreSettings();
}

// Works for a window that is not active: the scope makes its document current, and RecordsForm
// makes the file code take the layout from this very window rather than from another one on the
// same document. Returns false if the save is cancelled or fails.
bool TForm2::SaveDocument() {
    TDocScope scope(doc_);
    TForm2* savedRecords = RecordsForm;
    RecordsForm = this;
    bool ok;
    if (Untitled) {
        ok = SheetServices().SaveAs(*this);
    } else {
        CursorRow = int16_t(ActivePane()->CursorRow());
        CursorCol = int16_t(ActivePane()->CursorCol());
        ok = WriteWorksheetFile(fileName_, false, TRangeRec{});
    }
    RecordsForm = savedRecords;
    if (ok) {
        // Both copies of the flag are cleared while the scope still holds this document current;
        // after the scope ends, ActiveSettings may be another document's.
        ActiveSettings.modified = 0;
        if (TSheetDoc* d = Document()) d->settings.modified = 0;
    }
    return ok;
}

// Returns whether the window may close; it closes nothing itself. An open range prompt refuses
// unless bit 2 of CloseAllMode is set. A No to the save question falls through and lets the window
// close with its changes dropped.
bool TForm2::CloseQuery(bool mainClosing, std::set<int>* asked) {
    if (CloseAllMode & 2) return true;
    if (RangePromptActive) return false;
    const TSheetDoc* d = Document();
    if (d) {
        // Closing one of several windows loses nothing, so only the last is asked. When all are to
        // close, none has gone yet and a document in two windows has no last one; the set of asked
        // documents then gives one question for the pair.
        const bool last = d->windows == 0;
        const bool askedBefore = asked && asked->count(doc_);
        if (last || (mainClosing && !askedBefore)) {
            if (asked) asked->insert(doc_);
            if (Modified()) {
                const TSaveAnswer a = CloseAllMode == 1
                                          ? TSaveAnswer::Yes
                                          : SheetServices().ConfirmSave("Save Worksheet \n" + FileNameText(Caption()) + "?");
                if (a == TSaveAnswer::Cancel) return false;
                // A cancelled Save As or a failed write keeps the window and its document.
                if (a == TSaveAnswer::Yes && !SaveDocument()) return false;
            }
        }
    }
    // This is the only window left, so the sheet commands go off with it.
    if (Forms.size() == 1) SheetServices().EnableSheetUI(false);
    return true;
}

void TForm2::closeEvent(QCloseEvent* e) {
    if (!CloseQuery(false, nullptr)) {
        e->ignore();
        return;
    }
    e->accept();
    // The settings are stored while the document is still there. With CurrentSheet cleared, the
    // next activation does not deactivate a window that is going away.
    if (CurrentSheet == this) {
        FormDeactivate();
        CurrentSheet = nullptr;
    }
}

// ---- layout and split

void TForm2::Paint(TCanvas& canvas) { canvas.FillRect(ClientRect(), clWhite); }

void TForm2::Resized() {
    tabbar1->SetBounds(0, height() - TabBarHeight, width(), TabBarHeight);
    // The scroller starts right of the tabs. With margin 40 and body 200 it begins at 248, and in
    // a window 600 wide it gets 316, leaving room for the split box at the right end.
    const int left = tabbar1->Margin() + tabbar1->Body() + 8;
    wscroll1->SetBounds(left, 4, std::max(width() - left - 36, 0), SplitBoxHeight);
    tabbar1->Invalidate();
    LayoutPanes();
    PlaceSplitBox();
    if (QMdiSubWindow* s = SubWindow()) MdiMax = s->isMaximized() ? 1 : 0;
}

void TForm2::PlaceSplitBox() { PaintBox1->SetBounds(tabbar1->width() - SplitBoxWidth, 4, SplitBoxWidth, SplitBoxHeight); }

// Gives both panes their place: x alone splits side by side, y alone splits stacked, and 0, 0
// shows one pane. Callers that want a split must therefore pass at least 1. A boundary beyond the
// window is pulled back to its edge and the window counts as unsplit.
void TForm2::SetSplit(int x, int y) {
    const int H = height() - TabBarHeight + 1, W = width() + 1;
    TRect r1{0, 0, W, H}, r2{0, 0, 0, 0};
    split_ = false;
    splitMode_ = 0;
    if (y == 0 && x > 0) {
        split_ = x <= W;
        x = std::min(x, W);
        splitMode_ = 1;
        r1 = {0, 0, x, H};
        r2 = {x, 0, W, H};
    } else if (x == 0 && y > 0) {
        split_ = y <= H;
        y = std::min(y, H);
        splitMode_ = 2;
        r1 = {0, 0, W, y};
        r2 = {0, y, W, H};
    }
    auto apply = [](TGrid* g, const TRect& r) {
        // Unchanged bounds are not set again, which spares the grid a needless layout.
        if (TRect::FromQRect(g->geometry()) != r) g->SetBounds(r.left, r.top, r.Width(), r.Height());
    };
    apply(Grid1, r1);
    apply(Grid2, r2);
    Grid2->setVisible(split_);
    PaintBox1->Invalidate();
}

// Hides the second pane and makes the first active. SplitStacked and SplitSideBySide are left
// alone, so SplitBoxUp clears them before it calls this.
void TForm2::Unsplit() {
    SetSplit(0, 0);
    PlaceSheetButtons();
    const bool changed = activePane_ != 1;
    activePane_ = 1;
    if (changed) ShowActiveCursor();
}

// The first pane keeps its size as long as it fits, and the second takes the rest. With 500
// available and a first pane of 200 the second gets 300; at 150 the first shrinks to 150 and the
// second to 0.
void TForm2::LayoutPanes() {
    const int avail = std::max(AvailableHeight(), 0), w = width();
    if (split_ && splitMode_ == 2) {
        const int h1 = std::min(Grid1->height(), avail);
        Grid1->SetBounds(0, 0, w, h1);
        Grid2->SetBounds(0, h1, w, avail - h1);
    } else if (split_ && splitMode_ == 1) {
        const int w1 = std::min(Grid1->width(), w);
        Grid1->SetBounds(0, 0, w1, avail);
        Grid2->SetBounds(w1, 0, w - w1, avail);
    } else {
        Grid1->SetBounds(0, 0, w, avail);
    }
}

// The first pane ends where the cursor's column (row) begins and the second
// begins with it, so that every column (row) is in one of them; the cursor
// cell is in the second pane, which takes over.
void TForm2::SplitAtColumn(int col) {
    // A column scrolled off to the left has no place to split at, so the first visible one is used
    // instead.
    const TRect cell = Grid1->CellRect(Grid1->Toprow(), std::max(col, Grid1->Leftcol()));
    // The pane's row scroller stands right of its cells.
    const QRect panel = Grid1->GetCellPanel()->geometry();
    // The space right of the cells is added so that the column still ends at the boundary once the
    // pane is narrower. With cells from x 40 to 579 in a pane 600 wide and the column 160 into
    // them, the split falls at 220: 200 for the cells and 20 for the scroller.
    SetSplit(std::max(panel.x() + cell.left + Grid1->width() - panel.right() - 1, 1), 0);
    Grid2->SetToprow(Grid1->Toprow());
    Grid2->SetLeftcol(std::max(col, Grid1->Leftcol()));
    SplitSideBySide = true;
    TakeCursorIntoSecondPane();
}

void TForm2::SplitAtRow(int row) {
    const TRect cell = Grid1->CellRect(std::max(row, Grid1->Toprow()), Grid1->Leftcol());
    // At least 1, because SetSplit takes 0 as no split.
    SetSplit(0, std::max(Grid1->GetCellPanel()->y() + cell.top, 1));
    Grid2->SetLeftcol(Grid1->Leftcol());
    Grid2->SetToprow(std::max(row, Grid1->Toprow()));
    SplitStacked = true;
    TakeCursorIntoSecondPane();
}

void TForm2::TakeCursorIntoSecondPane() {
    Grid2->SetExtending(false);
    // The second pane takes the same cell, and becomes the active pane before the status line and
    // the focus are updated.
    Grid2->MoveTo(Grid1->CursorRow(), Grid1->CursorCol());
    activePane_ = 2;
    ShowActiveCursor();
    Grid2->FocusGrid();
    PlaceSheetButtons();
    RepaintOwnPanes();
}

// Places the other pane right behind the source pane's cursor: with side-by-side panes and the
// cursor in column 4, it starts at column 5 with the same top row. The argument is a pane number,
// 2 for the second and anything else for the first.
void TForm2::SyncPanes(int source) {
    TGrid* src = source == 2 ? Grid2 : Grid1;
    TGrid* tgt = source == 2 ? Grid1 : Grid2;
    // The moves below raise change events in both panes; with the guard down Grid1Change ignores
    // them.
    PaneSyncGuard = false;
    if (SplitSideBySide) {
        tgt->SetToprow(src->Toprow());
        tgt->SetLeftcol(src->CursorCol() + 1);
        tgt->MoveTo(src->CursorRow(), src->CursorCol() + 1);
    }
    if (SplitStacked) {
        tgt->SetLeftcol(src->Leftcol());
        tgt->SetToprow(src->CursorRow() + 1);
        tgt->MoveTo(src->CursorRow() + 1, src->CursorCol());
    }
    PaneSyncGuard = true;
    Grid1->ClearSelection();
    Grid2->ClearSelection();
    RepaintOwnPanes();
}

TPoint TForm2::PanelPoint(int x, int y) const {
    // Goes from the split box to the window and from there to the first pane's cell area, in whose
    // coordinates the feedback line is drawn.
    const QPoint p = Grid1->GetCellPanel()->mapFrom(this, PaintBox1->mapTo(this, QPoint(x, y)));
    return {p.x(), p.y()};
}

// Drawing a second time at the same point takes the line away again. SplitBoxMove and SplitBoxUp
// rely on this, so line_ may change only after the old line has been drawn over.
void TForm2::DrawSplitFeedback() {
    if (SplitStacked) Grid1->DrawSplitLineH(line_.y);
    if (SplitSideBySide) Grid1->DrawSplitLineV(line_.x);
}

void TForm2::SplitBoxDown(int x, int y) {
    MessageBeep(BeepDefault);
    splitDrag_ = true;
    // The upper part of the box, up to y 10, starts a stacked split; from 11 down it is a
    // side-by-side one.
    if (y <= 10)
        SplitStacked = true;
    else
        SplitSideBySide = true;
    line_ = PanelPoint(x, y);
    DrawSplitFeedback();
    lineShown_ = true;
}

void TForm2::SplitBoxMove(int x, int y) {
    if (!splitDrag_) return;
    if (lineShown_) DrawSplitFeedback();
    line_ = PanelPoint(x, y);
    DrawSplitFeedback();
    lineShown_ = true;
}

void TForm2::SplitBoxUp(int x, int y) {
    if (!splitDrag_) return;
    splitDrag_ = false;
    if (lineShown_) DrawSplitFeedback();
    lineShown_ = false;
    // Letting go inside the box cancels the drag, and it also removes an existing split, so a
    // plain click joins the panes again.
    if ((SplitStacked || SplitSideBySide) && PaintBox1->ClientRect().Contains(x, y)) {
        SplitStacked = SplitSideBySide = false;
        Unsplit();
        Grid1->FocusGrid();
        RepaintOwnPanes();
        return;
    }
    // The pane boundary lands where the feedback line stood.
    const QPoint p = PaintBox1->mapTo(this, QPoint(x, y));
    // The unused direction must be 0, as SetSplit chooses the mode by it; the used one is at least
    // 1 so that it still counts as a split.
    SetSplit(SplitSideBySide ? std::max(p.x(), 1) : 0, SplitSideBySide ? 0 : std::max(p.y(), 1));
    SyncPanes(1);
    PlaceSheetButtons();
    activePane_ = 2;
    ShowActiveCursor();
    Grid2->FocusGrid();
}

// ---- the panes' events

void TForm2::Grid1Change(TGrid* sender, int row, int col) {
    // Lowering the guard for the rest of the method stops the other pane's own change event from
    // coming back to this one.
    if (!PaneSyncGuard) return;
    PaneSyncGuard = false;
    // The status line shows the active pane, whichever pane moved.
    if (sender == ActivePane()) SheetServices().UpdateStatusLine(row, col);
    // Tells wscroll1Change that the new position follows the pane; otherwise it would scroll the
    // active pane in answer.
    settingScroll_ = true;
    wscroll1->SetPosition(sender->Leftcol());
    settingScroll_ = false;
    if (Synced) {
        TGrid* other = sender == Grid1 ? Grid2 : Grid1;
        other->SetExtending(false);
        if (SplitStacked) {
            // Stacked panes share the columns.
            other->SetLeftcol(sender->Leftcol());
            other->MoveTo(other->CursorRow(), col);
        }
        if (SplitSideBySide) {
            // Side-by-side panes share the rows; a one-row step scrolls by a blit.
            const int d = sender->Toprow() - other->Toprow();
            // From top rows 10 and 9, d is 1 and only the row that comes into view below is
            // scrolled in. A jump of two or more sets the top row and repaints everything; 0
            // leaves the scroll position alone.
            if (d >= 2 || d <= -2) {
                other->SetToprow(sender->Toprow());
                other->Refresh();
            } else if (d == 1) {
                other->ScrollUpOneRow(other->Toprow() + other->Nrows(), false);
            } else if (d == -1) {
                other->ScrollDownOneRow(other->Toprow() - 1, false);
            }
            other->MoveTo(row, other->CursorCol());
        }
    }
    PaneSyncGuard = true;
}

// True refuses the press and leaves the active pane as it was. The entry must be settled before
// MakeActivePane, or it would end up in the pane just clicked.
bool TForm2::Grid1Press(TGrid* sender, bool onCells) {
    // A press on another window's cells points nowhere while a range prompt is open.
    if (TForm2* held = PromptWindow(); held && held != this) return true;
    // The entry is settled in the pane it was typed for before another pane takes over.
    if (!SheetServices().EndEntryForPress(onCells)) return true;
    MakeActivePane(sender);
    return false;
}

void TForm2::Grid1Enter(TGrid* sender, bool byMouse) {
    // A press settles the entry first (Grid1Press); other ways in take the pane at once.
    if (!byMouse) MakeActivePane(sender);
}

void TForm2::Grid1ChangeTop(int top) {
    // With 2048 rows per page, a top row of 5000 lies on tab 2.
    const int tab = top / RowsPerPage();
    if (tab != tabbar1->ItemIndex()) tabbar1->SetItemIndex(tab);
}

void TForm2::tabbar1pick(tabbar& sender) {
    const int rows = RowsPerPage();
    TGrid* g = ActivePane();
    g->SetExtending(false);
    // The cursor keeps its place within the page. With 2048 rows per page and the cursor in row
    // 5000, which is 904 into its page, picking tab 1 leads to row 2952.
    g->MoveTo(sender.ItemIndex() * rows + g->CursorRow() % rows, g->CursorCol());
}

void TForm2::wscroll1Change() {
    if (settingScroll_) return;
    const int max = wscroll1->Max();
    // Scales the scroller's range to the columns; adding half of max rounds to the nearest one.
    // With Max at MaxCols - 1, as the constructor sets it, the position is the column itself. An
    // empty range gives column 0 instead of a division by zero.
    const int col = max > 0 ? (wscroll1->Position() * (MaxCols - 1) + max / 2) / max : 0;
    ActivePane()->SetLeftcol(col);
    if (Synced && SplitStacked) OtherPane()->SetLeftcol(col);
}

void TForm2::Grid1size(TGrid* sender) {
    (sender == Grid1 ? Grid2 : Grid1)->Refresh();
    // Sizes are shared by both panes and by every window on the document, so all of them have to
    // be drawn again after one of them changes.
    RefreshOtherViews(this);
    const TGrid* g = ActivePane();
    SheetServices().UpdateStatusLine(g->CursorRow(), g->CursorCol());
    SetModified();
}

void TForm2::Grid2sized() {
    // Fired at the start and the end of a header drag: one discard per drag.
    if (undoArmed_) {
        ClearUndo();
        undoArmed_ = false;
    } else {
        undoArmed_ = true;
    }
}

void TForm2::Grid1DrawRow(TGrid* sender, TCanvas& canvas, int row, int cols, int cole, bool flag) {
    if (!Document()) {
        MessageBeep(BeepRefused);
        return;
    }
    const TRect rect = sender->RangeRect(TRangeRec{int16_t(cols), int16_t(row), int16_t(cole), int16_t(row)});
    // Negative numbers mark titles and hold the index as its complement: -1 is row 0 and -3 is row
    // 2. The rectangle is taken from the raw numbers, the cells from the decoded ones.
    Painter.TitleRow = row < 0 || cols < 0 || cole < 0;
    DrawRowCells(*sender, canvas, row < 0 ? ~row : row, cols < 0 ? ~cols : cols, cole < 0 ? ~cole : cole, rect, flag,
                 SheetZoom);
}

void TForm2::DrawRowCells(TGrid& grid, TCanvas& canvas, int row, int cols, int cole, const TRect& rect, bool printing,
                          int zoom) {
    TSheetDoc* d = Document();
    if (!d) return;
    // A window that is not the current one paints its own cells with its own settings.
    if (IsCurrentDoc()) {
        Painter.DrawRowCells(grid, canvas, row, cols, cole, rect, printing, zoom);
        return;
    }
    // The document's table and settings stand in for the current ones during this one call, and
    // both must be put back before returning, since the active sheet goes on working with them.
    TCellTable* const table = CellTable;
    const TSheetSettings settings = ActiveSettings;
    CellTable = d->cellTable.get();
    ActiveSettings = d->settings;
    Painter.DrawRowCells(grid, canvas, row, cols, cole, rect, printing, zoom);
    CellTable = table;
    ActiveSettings = settings;
}

// ---- entry points

TForm2* ActiveSheet() { return CurrentSheet; }

// This is the live list, not a copy: opening or closing a window changes it.
const std::vector<TForm2*>& SheetWindows() { return Forms; }

// Compares names exactly and gives the first match. The index refers to SheetWindows and holds
// only until a window opens or closes.
int FindSheetWindow(const std::string& name) {
    for (size_t i = 0; i < Forms.size(); ++i)
        if (Forms[i]->FileName() == name) return int(i);
    return -1;
}

void RefreshOtherViews(TForm2* form) {
    // The given window is left out; its caller repaints that one itself if needed.
    for (TForm2* f : form->Views())
        if (f != form) f->RepaintOwnPanes();
}

bool QueryCloseAllSheets() {
    std::set<int> asked;
    // Works on a copy, newest window first, as the questions may run dialogs while the loop is
    // under way. The first refusal ends it, and windows already asked stay open.
    const std::vector<TForm2*> forms = Forms;
    for (auto it = forms.rbegin(); it != forms.rend(); ++it)
        if (!(*it)->CloseQuery(true, &asked)) return false;
    return true;
}

void GetSheetFileName(std::string& s, int max) {
    // Cleared first, so the result is empty without a sheet or document; a negative max counts as
    // 0.
    s.clear();
    if (TForm2* f = ActiveSheet())
        if (const TSheetDoc* d = f->Document()) s = d->fileName.substr(0, size_t(std::max(max, 0)));
}

void ClearGridBlock() {
    if (TGrid* g = ActiveGrid()) {
        TRangeRec r = g->GetSelection();
        // Rows of -1 stand for no block; the columns are left as they were.
        r.row1 = r.row2 = -1;
        g->SetSelection(r);
    }
}

int GetDefRowHeight(TForm2& sheet) { return sheet.Grid1->DefHeight(); }

// Row height and font size move together. The grids take h as given, but the font record is held
// to 1 to 255, so 300 gives rows of 300 and a recorded height of 255.
void SetDefRowHeight(TForm2& sheet, int h) {
    sheet.Grid1->SetDefHeight(h);
    sheet.Grid2->SetDefHeight(h);
    sheet.Painter.DefaultFontSize = h;
    sheet.DefaultFont.height = uint16_t(std::clamp(h, 1, 255));
}

// Counts in units of 8 pixels, so 64 pixels come back as 8, whereas SetDefColWidth takes pixels. A
// value read here has to be multiplied by 8 before it is set again.
int GetDefColWidth(TForm2& sheet) { return sheet.Grid1->DefWidth() / 8; }

void SetDefColWidth(TForm2& sheet, int pixels) {
    sheet.Grid1->SetDefWidth(pixels);
    sheet.Grid2->SetDefWidth(pixels);
}

} // namespace krv
