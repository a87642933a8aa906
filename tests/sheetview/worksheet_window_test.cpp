// The worksheet window hosted in a bare MDI area: placement, activation
// switching documents, closing and saving, split panes, page tabs, the
// window records of the file, and the cells as painted on the panes.
#include <QApplication>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data/file_ops.h"
#include "engine/sheet/cell_entry.h"
#include "engine/store/cell_store.h"
#include "engine/functions/engine_start.h"
#include "engine/store/memory_pool.h"
#include "engine/store/range_names.h"
#include "engine/files/settings_file.h"
#include "engine/sheet/undo.h"
#include "engine/values/value_format.h"
#include "platform/beep.h"
#include "sheetview/range_prompt.h"
#include "sheetview/sheet_buttons.h"
#include "sheetview/sheet_host.h"
#include "sheetview/sheet_services.h"
#include "sheetview/worksheet_window.h"

namespace krv {
namespace {

struct StubServices : TSheetServices {
    std::vector<std::string> questions;
    TSaveAnswer answer = TSaveAnswer::No;
    int saveAsCalls = 0;
    bool saveAsResult = false;
    std::string saveAsName; // when set, Save As writes the current document there
    std::vector<bool> sheetUI;
    int statusCalls = 0;
    TSaveAnswer ConfirmSave(const std::string& text) override {
        questions.push_back(text);
        return answer;
    }
    bool SaveAs(TForm2& form) override {
        ++saveAsCalls;
        if (!saveAsName.empty()) {
            form.SetFileName(saveAsName);
            return WriteWorksheetFile(saveAsName, false, TRangeRec{});
        }
        return saveAsResult;
    }
    void EnableSheetUI(bool on) override { sheetUI.push_back(on); }
    void UpdateStatusLine(int, int) override { ++statusCalls; }
};

class WorksheetWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        InitDefaults();
        InitPool();
        InitEngine();
        InitWorksheetFiles();
        SetEngineHost(&host);
        SetSheetServices(&services);
        GridZoom = SheetZoom = 100;
        MdiMax = 0;
        CloseAllMode = 0;
        CalcError = 0;
        area.resize(900, 640);
        area.show();
        QApplication::processEvents();
    }
    void TearDown() override {
        CloseAllMode = 2;
        area.closeAllSubWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CloseAllMode = 0;
        RangePromptActive = false;
        GridZoom = SheetZoom = 100;
        SetSheetServices(nullptr);
        SetEngineHost(nullptr);
        FreeAllSheetDocs();
        ClosePool();
    }

    TForm2* Open(const std::string& name) {
        TForm2* f = TForm2::CreateNamed(&area, name);
        EXPECT_NE(f, nullptr);
        QApplication::processEvents();
        return f;
    }
    void Activate(TForm2* f) {
        area.setActiveSubWindow(f->SubWindow());
        QApplication::processEvents();
    }
    // True when the window went away.
    bool Close(TForm2* f) {
        QPointer<TForm2> p(f);
        f->SubWindow()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        return p.isNull();
    }
    void Paint(TForm2* f) {
        f->RepaintPanes();
        TCustomControl::UpdateAll(f);
    }
    static void Put(const std::string& text, int row, int col) {
        PutCellText(text, row, col);
        ASSERT_EQ(CalcError, 0) << text;
    }
    std::string Path(const std::string& file) const { return dir.filePath(QString::fromStdString(file)).toStdString(); }
    static std::string FileBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static TColor PanelPx(TGrid* g, int x, int y) { return FromQRgb(g->GetCellPanel()->Backing().pixel(x, y)); }
    static TColor CellPx(TGrid* g, int row, int col) {
        const TRect r = g->CellRect(row, col);
        return PanelPx(g, r.left + 2, r.top + 4);
    }
    // Pixels of the cell that are neither its fill nor a grid line.
    static int InkIn(TGrid* g, int row, int col) {
        const TRect r = g->CellRect(row, col);
        const TColor fill = CellPx(g, row, col);
        int n = 0;
        for (int y = r.top + 1; y < r.bottom - 1; ++y)
            for (int x = r.left + 1; x < r.right - 2; ++x)
                if (PanelPx(g, x, y) != fill) ++n;
        return n;
    }

    QTemporaryDir dir;
    TSheetHost host;
    StubServices services;
    QMdiArea area;
};

TEST_F(WorksheetWindowTest, NewWindowsStepSixteenPixelsPerOpenWindow) {
    const QSize client = area.viewport()->size();
    for (int n = 0; n < 3; ++n) {
        TForm2* f = Open("SHEET" + std::to_string(n + 1) + ".WKS");
        const QRect g = f->SubWindow()->geometry();
        EXPECT_EQ(g.topLeft(), QPoint(16 * n, 16 * n)) << n;
        EXPECT_EQ(g.width(), client.width() - 16 * n - 16) << n;
        EXPECT_EQ(g.height(), client.height() - 16 * n - 16) << n;
        EXPECT_EQ(ActiveSheet(), f);
        EXPECT_EQ(f->Caption(), "SHEET" + std::to_string(n + 1) + ".WKS");
    }
}

TEST_F(WorksheetWindowTest, ActivationSwitchesTheCurrentDocumentAndItsGlobals) {
    TForm2* a = Open("A.WKS");
    Put("1", 10, 3);
    ActiveSettings.banding = 0;
    uint16_t count = RangeNameCount;
    InsertRangeName("ANAME", TRangeRec{0, 0, 1, 1}, 1, count);
    RangeNameCount = count;
    ASSERT_EQ(LastRow, 10);

    TForm2* b = Open("B.WKS");
    EXPECT_EQ(ActiveSheet(), b);
    EXPECT_EQ(CellTable, b->Document()->cellTable.get());
    EXPECT_EQ(LastRow, 0);
    EXPECT_EQ(RangeNameCount, 0);
    EXPECT_EQ(ActiveSettings.banding, DefaultSettings.banding);
    EXPECT_EQ(FindCell(10, 3), 0u);
    Put("'b", 2, 2);

    Activate(a);
    EXPECT_EQ(CellTable, a->Document()->cellTable.get());
    EXPECT_EQ(LastRow, 10);
    EXPECT_EQ(RangeNameCount, 1);
    EXPECT_GE(FindRangeName("ANAME"), 1);
    EXPECT_EQ(ActiveSettings.banding, 0); // stored at deactivation, fetched again
    EXPECT_NE(FindCell(10, 3), 0u);
    EXPECT_EQ(ActiveGrid(), a->Grid1);

    Activate(b);
    EXPECT_EQ(LastRow, 2);
    EXPECT_EQ(RangeNameCount, 0);
}

TEST_F(WorksheetWindowTest, ASecondWindowSharesTheDocumentAndItsStoredSizes) {
    TForm2* a = Open("A.WKS");
    Put("1", 7, 0);
    TForm2* v = Open("A.WKS");
    ASSERT_EQ(v->DocIndex(), a->DocIndex());
    EXPECT_EQ(SheetDocs[size_t(a->DocIndex())].windows, 1);
    EXPECT_EQ(LastRow, 7); // the document's own globals, not a fresh sheet's
    EXPECT_EQ(FindSheetWindow("A.WKS"), 0);
    EXPECT_EQ(FindSheetWindow("b.wks"), -1);

    // A width set in one pane is the document's and every window's.
    a->Grid1->StoreColWidth(2, 15);
    EXPECT_EQ(SheetDocs[size_t(a->DocIndex())].colSizes[2], 15);
    EXPECT_EQ(v->Grid1->ColWidth(2), 120);
    EXPECT_EQ(v->Grid2->ColWidth(2), 120);
    EXPECT_EQ(host.ColumnWidthChars(2), 15);
    // Sizes replaced under the panes (undo, file) show after the host hears of it.
    (*CurRowSizes())[3] = 40;
    host.SheetSizesChanged();
    EXPECT_EQ(a->Grid1->RowHeight(3), 40);
    EXPECT_EQ(v->Grid1->CellRect(4, 0).top - v->Grid1->CellRect(3, 0).top, 40);

    // Switching between two windows of one document keeps its globals.
    Activate(a);
    EXPECT_EQ(LastRow, 7);
    EXPECT_EQ(CellTable, a->Document()->cellTable.get());
}

// Two windows on A and one on B: what A's window shows again after a change
// to A's cells, A's other window shows too, whichever way it is repainted.
TEST_F(WorksheetWindowTest, AChangeShowsInEveryWindowOnTheDocument) {
    TForm2* a = Open("A.WKS");
    TForm2* view = Open("A.WKS");
    TForm2* b = Open("B.WKS");
    for (TForm2* f : {a, view, b}) Paint(f);
    EXPECT_EQ(a->Views(), (std::vector<TForm2*>{a, view}));
    EXPECT_EQ(b->Views(), (std::vector<TForm2*>{b}));
    Activate(a);
    const struct {
        const char* how;
        int row;
        void (*repaint)(TForm2* form, int row);
    } cases[] = {
        {"the cell redrawn", 1, [](TForm2* f, int row) { f->RedrawCells(row, 1, row, 1); }},
        {"the panes repainted", 2, [](TForm2* f, int) { f->RepaintPanes(); }},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(InkIn(view->Grid1, c.row, 1), 0) << c.how;
        Put("1300", c.row, 1);
        c.repaint(a, c.row);
        for (TForm2* f : {a, view}) TCustomControl::UpdateAll(f);
        EXPECT_GT(InkIn(a->Grid1, c.row, 1), 0) << c.how;
        EXPECT_GT(InkIn(view->Grid1, c.row, 1), 0) << c.how;
    }
    // B's window paints its own cells, where nothing changed.
    Paint(b);
    EXPECT_EQ(InkIn(b->Grid1, 1, 1), 0);
}

// A name given in one window (Save As) is every window's on the document.
TEST_F(WorksheetWindowTest, ANameGivenInOneWindowIsEveryWindowsOnTheDocument) {
    TForm2* a = Open("SHEET1.WKS");
    TForm2* view = Open("SHEET1.WKS");
    TForm2* b = Open("SHEET2.WKS");
    view->SetFileName(Path("BOOK.WKS"));
    for (TForm2* f : {a, view}) {
        EXPECT_EQ(f->FileName(), Path("BOOK.WKS"));
        EXPECT_EQ(f->Caption(), Path("BOOK.WKS"));
    }
    EXPECT_EQ(a->Document()->fileName, Path("BOOK.WKS"));
    int doc = 0;
    EXPECT_FALSE(FindSheetDoc("SHEET1.WKS", doc));
    EXPECT_EQ(b->Caption(), "SHEET2.WKS");
    EXPECT_EQ(FindSheetWindow("SHEET1.WKS"), -1);
}

TEST_F(WorksheetWindowTest, ClosingTheLastWindowOfAModifiedDocumentAsks) {
    TForm2* a = Open("A.WKS");
    TForm2* v = Open("A.WKS");
    Put("5", 0, 0);
    v->SetModified();
    services.answer = TSaveAnswer::Cancel;
    EXPECT_TRUE(Close(v)); // another window still shows it: nothing asked
    EXPECT_TRUE(services.questions.empty());
    EXPECT_FALSE(Close(a)); // Cancel keeps it
    ASSERT_EQ(services.questions.size(), 1u);
    EXPECT_EQ(services.questions[0], "Save Worksheet \nA.WKS?");
    services.answer = TSaveAnswer::No;
    EXPECT_TRUE(Close(a));
    EXPECT_EQ(ActiveSheet(), nullptr);
    EXPECT_EQ(ActiveGrid(), nullptr);
    EXPECT_EQ(services.sheetUI, std::vector<bool>{false});
}

TEST_F(WorksheetWindowTest, YesClosesOnlyWhenTheSaveSucceeded) {
    services.answer = TSaveAnswer::Yes;
    // Untitled: Save As cancelled keeps the window and the document.
    TForm2* u = Open("SHEET1.WKS");
    u->Untitled = true;
    Put("1", 0, 0);
    EXPECT_FALSE(Close(u));
    EXPECT_EQ(services.saveAsCalls, 1);
    EXPECT_TRUE(u->Modified());
    // Save As that writes: closes.
    services.saveAsName = Path("CHOSEN.WKS");
    EXPECT_TRUE(Close(u));
    EXPECT_FALSE(FileBytes(Path("CHOSEN.WKS")).empty());

    // A write that fails keeps the window.
    TForm2* f = Open(Path("missing/DIR/X.WKS"));
    Put("2", 0, 0);
    EXPECT_FALSE(Close(f));
    EXPECT_TRUE(f->Modified());
    // A titled document that saves: written and closed.
    f->SetFileName(Path("X.WKS"));
    EXPECT_TRUE(Close(f));
    EXPECT_FALSE(FileBytes(Path("X.WKS")).empty());
}

TEST_F(WorksheetWindowTest, ExitAsksOncePerModifiedDocument) {
    TForm2* a = Open("A.WKS");
    Open("A.WKS");
    Put("1", 0, 0);
    a->SetModified();
    TForm2* b = Open("B.WKS");
    (void)b; // unmodified: nothing to ask
    services.answer = TSaveAnswer::No;
    EXPECT_TRUE(QueryCloseAllSheets());
    EXPECT_EQ(services.questions.size(), 1u);
    services.questions.clear();
    services.answer = TSaveAnswer::Cancel;
    EXPECT_FALSE(QueryCloseAllSheets());
    EXPECT_EQ(services.questions.size(), 1u);
    EXPECT_EQ(SheetWindows().size(), 3u);
}

TEST_F(WorksheetWindowTest, AnOpenRangePromptKeepsTheWindow) {
    TForm2* a = Open("A.WKS");
    RangePromptActive = true;
    EXPECT_FALSE(Close(a));
    RangePromptActive = false;
    EXPECT_TRUE(Close(a));
}

TEST_F(WorksheetWindowTest, SavingAnInactiveWindowKeepsTheActiveDocumentLiveAndWritesItsOwnLayout) {
    TForm2* a = Open(Path("A.WKS"));
    Put("'in a", 4, 1);
    uint16_t count = RangeNameCount;
    InsertRangeName("ONLYA", TRangeRec{1, 4, 1, 4}, 1, count);
    RangeNameCount = count;
    a->SetPageCount(4);
    std::vector<std::string> tabs = a->tabbar1->Items();
    tabs[0] = "FIRSTTAB";
    a->tabbar1->SetItems(tabs);
    a->Grid1->MoveTo(4, 1);
    a->SetModified();

    TForm2* b = Open("B.WKS");
    Put("'in b", 9, 9);
    ActiveSettings.hideZeros = 1;
    ActiveSettings.colours[ClrBackground] = 0x00ABCDEF;
    b->Grid1->MoveTo(20, 5);

    services.answer = TSaveAnswer::Yes;
    ASSERT_TRUE(Close(a));
    // B's context is live again, whole.
    EXPECT_EQ(ActiveSheet(), b);
    EXPECT_EQ(CellTable, b->Document()->cellTable.get());
    EXPECT_EQ(LastRow, 9);
    EXPECT_EQ(RangeNameCount, 0);
    EXPECT_EQ(ActiveSettings.hideZeros, 1);
    EXPECT_EQ(TColor(ActiveSettings.colours[ClrBackground]), 0x00ABCDEFu);
    EXPECT_EQ(int(ActiveSettings.rowsPerPage), MaxRows);

    // The file holds A's cells, names and layout, not B's.
    TForm2* r = Open(Path("A.WKS"));
    ReadWorksheetFile(Path("A.WKS"), 0, TRangeRec{0, 0, 0, 0}, "");
    EXPECT_NE(FindCell(4, 1), 0u);
    EXPECT_EQ(FindCell(9, 9), 0u);
    EXPECT_GE(FindRangeName("ONLYA"), 1);
    EXPECT_EQ(r->PageCount(), 4);
    EXPECT_EQ(r->tabbar1->Items()[0], "FIRSTTAB");
    EXPECT_EQ(r->Grid1->CursorRow(), 4);
    EXPECT_EQ(r->Grid1->CursorCol(), 1);
}

TEST_F(WorksheetWindowTest, PageCountIsOneOfTheSevenValues) {
    TForm2* f = Open("A.WKS");
    EXPECT_TRUE(f->SetPageCount(4));
    EXPECT_EQ(f->tabbar1->Max(), 4);
    EXPECT_EQ(f->Grid1->Pages(), 4);
    EXPECT_EQ(f->Grid2->Pages(), 4);
    EXPECT_EQ(int(ActiveSettings.rowsPerPage), 2048);
    EXPECT_EQ(int(f->Document()->settings.rowsPerPage), 2048);
    for (int bad : {0, 3, 5, 100, 128, -4}) {
        EXPECT_FALSE(f->SetPageCount(bad)) << bad;
        EXPECT_EQ(f->PageCount(), 4) << bad;
        EXPECT_EQ(int(ActiveSettings.rowsPerPage), 2048) << bad;
    }
    // A rows-per-page setting that no page count gives counts as one page.
    for (int16_t rows : {int16_t(0), int16_t(1000), int16_t(-1)}) {
        DefaultSettings.rowsPerPage = rows;
        TForm2* g = Open("R" + std::to_string(rows) + ".WKS");
        EXPECT_EQ(g->PageCount(), 1) << rows;
        EXPECT_EQ(g->tabbar1->Max(), 1) << rows;
        g->Grid1->MoveTo(5000, 0); // the tab of the top row: no division by zero
        EXPECT_EQ(g->tabbar1->ItemIndex(), 0) << rows;
    }
    DefaultSettings.rowsPerPage = MaxRows;
}

TEST_F(WorksheetWindowTest, PickingATabKeepsTheRowWithinThePageAndScrollingSelectsTheTab) {
    TForm2* f = Open("A.WKS");
    f->SetPageCount(4);
    f->Grid1->MoveTo(9, 3);
    f->tabbar1->SetItemIndex(2);
    f->tabbar1->Onpick(*f->tabbar1, "C");
    EXPECT_EQ(f->Grid1->CursorRow(), 4105);
    EXPECT_EQ(f->Grid1->CursorCol(), 3);
    f->Grid1->MoveTo(2048 + 40, 0); // the view keeps the cursor's place: top row 2079
    EXPECT_EQ(f->Grid1->Toprow() / 2048, 1);
    EXPECT_EQ(f->tabbar1->ItemIndex(), 1);
}

TEST_F(WorksheetWindowTest, SplitGeometry) {
    TForm2* f = Open("A.WKS");
    const int W = f->width() + 1, H = f->height() - TabBarHeight + 1;
    f->SetSplit(200, 0);
    EXPECT_TRUE(f->IsSplit());
    EXPECT_EQ(f->Grid1->geometry(), QRect(0, 0, 200, H));
    EXPECT_EQ(f->Grid2->geometry(), QRect(200, 0, W - 200, H));
    f->SetSplit(0, 150);
    EXPECT_EQ(f->Grid1->geometry(), QRect(0, 0, W, 150));
    EXPECT_EQ(f->Grid2->geometry(), QRect(0, 150, W, H - 150));
    f->SetSplit(W + 50, 0);
    EXPECT_FALSE(f->IsSplit());
    f->SetSplit(0, 150);
    f->SetActivePane(2);
    f->Unsplit();
    EXPECT_FALSE(f->IsSplit());
    EXPECT_EQ(f->ActivePaneNumber(), 1);
    EXPECT_EQ(f->Grid1->geometry(), QRect(0, 0, W, H));

    // Splitting at the cursor: the first pane ends above its row (left of its
    // column), the second begins with it and has the cursor.
    f->Grid1->MoveTo(6, 2);
    f->SplitAtRow(6);
    EXPECT_TRUE(f->SplitStacked);
    EXPECT_EQ(f->Grid1->LastWholeRow(), 5);
    EXPECT_EQ(f->Grid2->Toprow(), 6);
    EXPECT_EQ(f->Grid2->CursorRow(), 6);
    EXPECT_EQ(f->Grid2->CursorCol(), 2);
    f->Unsplit();
    f->Grid1->MoveTo(3, 3);
    f->SplitAtColumn(3);
    EXPECT_TRUE(f->SplitSideBySide);
    EXPECT_EQ(f->Grid1->LastWholeCol(), 2);
    EXPECT_EQ(f->Grid2->Leftcol(), 3);
    EXPECT_EQ(f->Grid2->CursorCol(), 3);
    EXPECT_EQ(f->Grid2->CursorRow(), 3);
    const int width1 = f->Grid1->width();
    // A resize keeps the first pane's width.
    f->SubWindow()->resize(f->SubWindow()->width() + 40, f->SubWindow()->height());
    QApplication::processEvents();
    EXPECT_EQ(f->Grid1->width(), width1);
    EXPECT_EQ(f->Grid2->geometry().right() + 1, f->width());
}

// Split at the cursor's row or column (the selection's first one), the panes
// show every row and column between them, the cursor cell is in the second
// pane with the keys, and a sheet button moves to the pane that shows its cell.
TEST_F(WorksheetWindowTest, ASplitAtTheCursorHidesNoCellAndKeepsTheButtonsInView) {
    TForm2* f = Open("A.WKS");
    f->ReadSheetButton(TSheetButtonRec{{}, {}, 13, 4, 2, 3, 60, 20}); // anchored in E14
    ASSERT_EQ(f->SheetButtonList().size(), 1u);
    TMbtn* b = f->SheetButtonList()[0];
    const QPoint placed = b->pos();
    struct Case {
        bool stacked;
        int row, col;     // the cursor
        int first, last;  // the selection's first row or column where the split goes
    } cases[] = {
        {true, 9, 0, 9, 9}, {false, 0, 4, 4, 4}, {true, 12, 3, 10, 10}, {false, 5, 6, 3, 3}, {true, 13, 1, 13, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.stacked ? "row " : "column ") << c.first << " cursor " << c.row << ","
                                        << c.col);
        f->Unsplit();
        EXPECT_EQ(b->parentWidget(), f->Grid1->GetCellPanel());
        EXPECT_EQ(b->pos(), placed);
        f->Grid1->MoveTo(c.row, c.col);
        if (c.stacked) {
            f->SplitAtRow(c.first);
            EXPECT_EQ(f->Grid1->LastWholeRow(), c.first - 1);
            EXPECT_EQ(f->Grid2->Toprow(), c.first);
            EXPECT_EQ(f->Grid2->Leftcol(), f->Grid1->Leftcol());
        } else {
            f->SplitAtColumn(c.first);
            EXPECT_EQ(f->Grid1->LastWholeCol(), c.first - 1);
            EXPECT_EQ(f->Grid2->Leftcol(), c.first);
            EXPECT_EQ(f->Grid2->Toprow(), f->Grid1->Toprow());
        }
        EXPECT_EQ(ActiveGrid(), f->Grid2);
        EXPECT_EQ(f->Grid2->CursorRow(), c.row);
        EXPECT_EQ(f->Grid2->CursorCol(), c.col);
        // The button is drawn where its cell is shown.
        const bool inFirst = c.stacked ? 13 < c.first : 4 < c.first;
        TGrid* shows = inFirst ? f->Grid1 : f->Grid2;
        EXPECT_EQ(b->parentWidget(), shows->GetCellPanel());
        const TRect cell = shows->CellRect(13, 4);
        EXPECT_EQ(b->pos(), QPoint(cell.left + 2, cell.top + 3));
        EXPECT_TRUE(b->isVisible());
    }
    // Saved from the second pane, the button keeps its anchor.
    const std::vector<TSheetButtonRec> recs = f->WriteSheetButtons();
    ASSERT_EQ(recs.size(), 1u);
    // Packed fields, read by value.
    EXPECT_EQ(int(recs[0].anchorRow), 13);
    EXPECT_EQ(int(recs[0].anchorCol), 4);
    EXPECT_EQ(int(recs[0].dx), 2);
    EXPECT_EQ(int(recs[0].dy), 3);
}

TEST_F(WorksheetWindowTest, SynchronisedSideBySidePanesShareTheirRows) {
    TForm2* f = Open("A.WKS");
    f->Grid1->MoveTo(0, 1);
    f->SplitAtColumn(1);
    f->Synced = true;
    TGrid* g1 = f->Grid1;
    TGrid* g2 = f->Grid2;
    Paint(f);
    // One row beyond the view: both panes scroll by one.
    g1->MoveTo(g1->Nrows(), 0);
    g1->MoveTo(g1->Nrows() + 1, 0);
    EXPECT_GE(g1->Toprow(), 1);
    EXPECT_EQ(g2->Toprow(), g1->Toprow());
    EXPECT_EQ(g2->CursorRow(), g1->CursorRow());
    EXPECT_EQ(g2->CursorCol(), 1); // the cursor's column at the split
    // A jump moves the other pane's rows too; the columns stay its own.
    g1->MoveTo(500, 1);
    EXPECT_EQ(g2->Toprow(), g1->Toprow());
    EXPECT_EQ(g2->CursorRow(), 500);
    EXPECT_EQ(g2->Leftcol(), 1);
    // Unsynchronised panes stay apart.
    f->Synced = false;
    g1->MoveTo(1000, 1);
    EXPECT_EQ(g2->CursorRow(), 500);
}

TEST_F(WorksheetWindowTest, SynchronisedStackedPanesShareTheirColumns) {
    TForm2* f = Open("A.WKS");
    f->SplitAtRow(8);
    f->Synced = true;
    f->Grid1->MoveTo(0, 40);
    EXPECT_EQ(f->Grid2->Leftcol(), f->Grid1->Leftcol());
    EXPECT_EQ(f->Grid2->CursorCol(), 40);
    EXPECT_EQ(f->wscroll1->Position(), f->Grid1->Leftcol());
    // The column scroller moves both.
    f->wscroll1->SetPosition(100);
    EXPECT_EQ(f->Grid1->Leftcol(), 100);
    EXPECT_EQ(f->Grid2->Leftcol(), 100);
}

TEST_F(WorksheetWindowTest, TheSplitBoxSplitsWhereReleasedAndUnsplitsWhenReleasedOnItself) {
    TForm2* f = Open("A.WKS");
    TSplitBox* box = f->PaintBox1;
    const int before = BeepCount();
    // A lower press: side by side; the release lands over the panes.
    const QPoint at = box->mapFrom(f, QPoint(300, 100));
    QTest::mousePress(box, Qt::LeftButton, {}, QPoint(5, 14));
    EXPECT_EQ(BeepCount(), before + 1);
    EXPECT_TRUE(f->SplitSideBySide);
    EXPECT_FALSE(f->SplitStacked);
    QTest::mouseMove(box, at);
    // The feedback line stands under the pointer, drawn in XOR.
    const QPoint onPanel = f->Grid1->GetCellPanel()->mapFrom(f, QPoint(300, 100));
    EXPECT_NE(PanelPx(f->Grid1, onPanel.x(), onPanel.y() + 20), clWhite);
    EXPECT_EQ(PanelPx(f->Grid1, onPanel.x() + 3, onPanel.y() + 20), clWhite);
    QTest::mouseRelease(box, Qt::LeftButton, {}, at);
    EXPECT_TRUE(f->IsSplit());
    EXPECT_EQ(f->Grid1->width(), 300);
    EXPECT_EQ(f->ActivePaneNumber(), 2);
    EXPECT_EQ(ActiveGrid(), f->Grid2);
    // Pressed and released on the box: unsplit, both flags cleared.
    QTest::mousePress(box, Qt::LeftButton, {}, QPoint(5, 3));
    EXPECT_TRUE(f->SplitStacked);
    QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(6, 3));
    EXPECT_FALSE(f->IsSplit());
    EXPECT_FALSE(f->SplitStacked);
    EXPECT_FALSE(f->SplitSideBySide);
    EXPECT_EQ(f->ActivePaneNumber(), 1);
}

TEST_F(WorksheetWindowTest, NewWindowsFollowTheLastResizedOnesMaximisation) {
    MdiMax = 1;
    TForm2* a = Open("A.WKS");
    EXPECT_TRUE(a->SubWindow()->isMaximized());
    a->SubWindow()->showNormal();
    QApplication::processEvents();
    EXPECT_EQ(MdiMax, 0);
    TForm2* b = Open("B.WKS");
    EXPECT_FALSE(b->SubWindow()->isMaximized());
}

TEST_F(WorksheetWindowTest, APaneDragDiscardsTheUndoSnapshotOncePerDrag) {
    TForm2* f = Open("A.WKS");
    Put("1", 0, 0);
    // The snapshot's cells hang from the undo slot of the cell table.
    SaveUndo();
    ASSERT_NE(RowHead(UndoChainSlot), 0u);
    f->Grid1->Onsized(f->Grid1); // the drag starts
    EXPECT_EQ(RowHead(UndoChainSlot), 0u);
    SaveUndo();
    f->Grid1->Onsized(f->Grid1); // and ends
    EXPECT_NE(RowHead(UndoChainSlot), 0u);
    f->Grid1->Onsized(f->Grid1); // the next drag discards again
    EXPECT_EQ(RowHead(UndoChainSlot), 0u);
    f->Grid1->Onsize(f->Grid1); // a step of the drag marks the sheet modified
    EXPECT_TRUE(f->Modified());
}

TEST_F(WorksheetWindowTest, PaintedCellsShowSelectionCursorGridLinesAndValues) {
    TForm2* f = Open("A.WKS");
    ActiveSettings.banding = 0;
    f->StoreSettings();
    Put("42", 1, 1);
    TGrid* g = f->Grid1;
    SetGridSelection(TRangeRec{1, 1, 3, 2}); // B2..D3, cursor on D3
    Paint(f);
    EXPECT_EQ(CellPx(g, 2, 3), clBlue);
    EXPECT_EQ(CellPx(g, 1, 1), clRed);
    EXPECT_EQ(CellPx(g, 2, 2), clRed);
    EXPECT_EQ(CellPx(g, 5, 5), clWhite);
    const TRect e = g->CellRect(5, 5);
    EXPECT_EQ(PanelPx(g, e.left + 10, e.top), TColor(GridLineColor));
    EXPECT_EQ(PanelPx(g, e.right - 1, e.top + 5), TColor(GridLineColor));
    // The value "42 " in white, right-aligned: ink in the right half only.
    const TRect b = g->CellRect(1, 1);
    int left = 0, right = 0;
    for (int y = b.top + 1; y < b.bottom; ++y)
        for (int x = b.left + 1; x < b.right - 1; ++x)
            if (PanelPx(g, x, y) == clWhite) (x < (b.left + b.right) / 2 ? left : right) += 1;
    EXPECT_EQ(left, 0);
    EXPECT_GT(right, 0);
}

TEST_F(WorksheetWindowTest, ZoomScalesTheCells) {
    TForm2* f = Open("A.WKS");
    GridZoom = SheetZoom = 200;
    Paint(f);
    Paint(f);
    TGrid* g = f->Grid1;
    EXPECT_EQ(g->CellRect(0, 1).Width(), 128);
    EXPECT_EQ(CellPx(g, 0, 0), clBlue);
    const TRect a = g->CellRect(0, 0);
    EXPECT_EQ(PanelPx(g, a.right - 3, a.bottom - 3), clBlue);
}

TEST_F(WorksheetWindowTest, AnInactiveWindowPaintsWithItsOwnDocumentsSettings) {
    TForm2* a = Open("A.WKS");
    Put("0", 3, 1);
    Put("0.5", 3, 2);
    ActiveSettings.hideZeros = 1;
    ActiveSettings.defaultFormat = 0x32; // percent
    a->StoreSettings();
    TForm2* b = Open("B.WKS");
    Put("0", 3, 1);
    Put("0.5", 3, 2);
    ASSERT_EQ(ActiveSettings.hideZeros, 0);
    const TSheetSettings bSettings = ActiveSettings;
    TCellTable* bTable = CellTable;

    Paint(a);
    EXPECT_EQ(InkIn(a->Grid1, 3, 1), 0); // A's zero stays hidden
    Paint(b);
    EXPECT_GT(InkIn(b->Grid1, 3, 1), 0);
    // A's percent text is wider than B's general one.
    EXPECT_GT(InkIn(a->Grid1, 3, 2), InkIn(b->Grid1, 3, 2));
    EXPECT_EQ(CellTable, bTable);
    EXPECT_EQ(std::memcmp(&ActiveSettings, &bSettings, sizeof bSettings), 0);
}

TEST_F(WorksheetWindowTest, AWindowWithoutADocumentBeepsInsteadOfPainting) {
    TForm2* a = Open("A.WKS");
    const int before = BeepCount(BeepRefused);
    ReleaseSheetDoc(a->Document()->poolKey); // as if its document had gone
    Paint(a);
    EXPECT_GT(BeepCount(BeepRefused), before);
}

TEST_F(WorksheetWindowTest, WindowStateRoundTripsThroughTheFile) {
    TForm2* a = Open(Path("S.WKS"));
    a->Grid1->MoveTo(30, 4);
    a->SplitAtRow(10);
    a->Synced = true;
    a->Grid1->SetTitles(3, 2, 1);
    a->Grid1->StoreColWidth(3, 20);
    a->DefaultFont = TSheetFontRec{14, 1, "Courier New"};
    ASSERT_TRUE(a->SaveDocument());

    TForm2* r = Open(Path("S2.WKS"));
    ReadWorksheetFile(Path("S.WKS"), 0, TRangeRec{0, 0, 0, 0}, "");
    EXPECT_TRUE(r->SplitStacked);
    EXPECT_TRUE(r->Synced);
    EXPECT_TRUE(r->IsSplit());
    EXPECT_EQ(r->Grid1->height(), a->Grid1->height());
    EXPECT_EQ(r->Grid2->Toprow(), a->Grid2->Toprow());
    EXPECT_EQ(r->Grid1->FixCol2(), a->Grid1->FixCol2());
    EXPECT_EQ(r->Grid1->Fixrow2(), a->Grid1->Fixrow2());
    EXPECT_EQ(r->Grid1->ColWidth(3), 160);
    EXPECT_EQ(r->DefaultFont.face, "Courier New");
    EXPECT_EQ(r->Painter.DefaultFontName, "Courier New");
    EXPECT_EQ(r->Painter.DefaultFontSize, 14);
    // The rows come back as high as they were, not as the font.
    EXPECT_EQ(GetDefRowHeight(*r), GetDefRowHeight(*a));
}

TEST_F(WorksheetWindowTest, DefaultRowHeightAndFontSurviveASaveAndAReload) {
    struct Case {
        int setHeight; // 0: as a new sheet has it
        int rows, font;
    } cases[] = {{0, 15, 12}, {24, 24, 24}, {15, 15, 15}};
    int n = 0;
    for (const Case& c : cases) {
        const std::string saved = Path("H" + std::to_string(n) + ".WKS");
        const std::string read = Path("R" + std::to_string(n++) + ".WKS");
        TForm2* a = Open(saved);
        if (c.setHeight) SetDefRowHeight(*a, c.setHeight);
        ASSERT_TRUE(a->SaveDocument());
        TForm2* r = Open(read);
        ReadWorksheetFile(saved, 0, TRangeRec{0, 0, 0, 0}, "");
        EXPECT_EQ(GetDefRowHeight(*r), c.rows) << c.setHeight;
        EXPECT_EQ(r->Grid2->DefHeight(), c.rows) << c.setHeight;
        EXPECT_EQ(r->Painter.DefaultFontSize, c.font) << c.setHeight;
    }
}

TEST_F(WorksheetWindowTest, TheCaretSitsUnderTheDigitsOfTheCursorCell) {
    TForm2* a = Open("A.WKS");
    TGrid* g = a->Grid1;
    for (const char* text : {"141.5", "11111", "-8.88", "777"}) {
        Put(text, 0, 1);
        g->MoveTo(0, 1);
        g->FocusGrid();
        QApplication::processEvents();
        Paint(a);
        tgpanel* panel = g->GetCellPanel();
        ASSERT_TRUE(panel->HasCaret()) << text;
        const TRect cell = g->CellRect(0, 1);
        const TPoint at = panel->CaretPos();
        EXPECT_TRUE(cell.Contains(at.x, at.y)) << text;
        // The cells as painted, without the caret: under it lies only the cell's own colour.
        const QImage& img = panel->Backing();
        const QRgb back = img.pixel(cell.left + 2, cell.bottom - 1);
        for (int y = at.y; y < at.y + 2; ++y)
            for (int x = at.x; x < at.x + 7; ++x)
                EXPECT_EQ(img.pixel(x, y), back) << text << " at " << x << "," << y;
    }
}

TEST_F(WorksheetWindowTest, TheHostAnswersForTheActivePane) {
    EXPECT_EQ(host.GetSelection(), TRangeRec{});
    TForm2* a = Open("A.WKS");
    a->Grid1->MoveTo(6, 2);
    int row = -1, col = -1;
    host.GetCursor(row, col);
    EXPECT_EQ(row, 6);
    EXPECT_EQ(col, 2);
    EXPECT_EQ(host.GetSelection(), (TRangeRec{2, 6, 2, 6}));
    EXPECT_EQ(host.ActiveCaption(), "A.WKS");
    EXPECT_EQ(host.SheetWindowCount(), 1);
    host.SheetModified();
    EXPECT_TRUE(a->Modified());
    GridZoom = SheetZoom = 150;
    EXPECT_EQ(host.ZoomPercent(), 150);
}

} // namespace
} // namespace krv
