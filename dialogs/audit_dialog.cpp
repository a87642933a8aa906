/*
 * Gathers which formulas read which cells, and how many cells there are of each kind, and shows
 * this on four pages. AuditTree, XRefRows and AuditStatistics read the cell store and the
 * dependents and know no widgets; the dialog turns their results into outline items, list rows and
 * drawings. Showing the dialog reaches FormActivate, which refills the fields and rebuilds tree
 * and list only while Reload is set. The map and the chart count the sheet again at each painting.
 * CalcError is shared with the engine, so the parses here clear it before and after.
 */
#include "dialogs/audit_dialog.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_set>

#include "controls/labelled_entry.h"
#include "data/range_commands.h"
#include "dialogkit/dialog_kit.h"
#include "engine/formula/formula_code.h"
#include "engine/formula/dependents.h"
#include "engine/formula/formula_printer.h"
#include "engine/host/error_box.h"
#include "engine/values/addresses.h"
#include "engine/store/cell_store.h"
#include "engine/store/cell_walk.h"
#include "engine/values/text_routines.h"
#include "graphs/print_engine.h"
#include "platform/beep.h"
#include "platform/control.h"
#include "platform/text.h"
#include "platform/typed_keys.h"
#include "platform/vkeys.h"
#include "sheetview/grid.h"
#include "sheetview/range_prompt.h"
#include "sheetview/sheet_operations.h"
#include "sheetview/tab_bar.h"
#include "sheetview/worksheet_window.h"

namespace krv {

// Red is in the lowest byte, so 0x00FF0000 is blue. Entries 0 and 1 are alike because kinds 0 and
// 1 are both formulas. White for Blank still shows on the map, whose ground is silver.
const std::array<TColor, 6> AuditKindColors = {0x00FF0000, 0x00FF0000, 0x00008000, 0x000000FF, 0x00008080, 0x00FFFFFF};
const std::array<const char*, 6> AuditKindNames = {"", "Formula", "Real", "Integer", "String", "Blank"};

namespace {

// A QPointer goes back to null when the dialog is destroyed, so AuditDialogIfMade cannot return a
// dangling pointer.
QPointer<TAuditDlg> Dialog;
constexpr TColor Silver = 0xC0C0C0;

std::string Address(int row, int col) {
    std::string s;
    CellAddrShort(row, col, s);
    return s;
}

std::string Number(int64_t n) {
    std::string s;
    IntText(n, s);
    return s;
}

// The caller passes the low four bits of the kind byte, so values from 6 to 15 can arrive and give
// "?".
const char* TypeWord(int kind) {
    switch (kind) {
    case 0:
    case 1: return "Form";
    case 2: return "Real";
    case 3: return "Integer";
    case 4: return "String";
    case 5: return "Blank";
    default: return "?";
    }
}

// A paint box: what it shows is drawn by the dialog.
class TAuditBox : public TCustomControl {
public:
    TAuditBox(QWidget* parent, std::function<void(TCanvas&)> paint) : TCustomControl(parent), paint_(std::move(paint)) {}

protected:
    void Paint(TCanvas& canvas) override { paint_(canvas); }
    // The drawings are laid out from the box's size, so a new size needs the whole box painted
    // again.
    void Resized() override { Invalidate(); }

private:
    std::function<void(TCanvas&)> paint_;
};

// Hands each row's text and rectangle to the dialog, because the column edges come from Header1.
// The option's state is not passed on, so a selected row looks like the others.
class TXRefDelegate : public QStyledItemDelegate {
public:
    explicit TXRefDelegate(TAuditDlg* dlg) : QStyledItemDelegate(dlg), dlg_(dlg) {}
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        dlg_->ListBox1DrawItem(*p, option.rect, FromQString(index.data().toString()));
    }

private:
    TAuditDlg* dlg_;
};

TPEdit* Field(QWidget* parent, const char* caption, int margin) {
    auto* f = new TPEdit(parent);
    f->SetCaption(caption);
    f->SetMargin(margin);
    return f;
}

// The first cell of a field's range; false for a text that is no range.
bool FirstCellOf(const std::string& text, int& row, int& col) {
    TRangeRec r;
    // ParseRange reports failure through CalcError. An error left from earlier would look like a
    // failure of this text, and one left behind here would reach the next user of the flag.
    CalcError = 0;
    ParseRange(text, r);
    const bool ok = !CalcError && IsValidRange(r);
    CalcError = 0;
    if (!ok) return false;
    row = r.row1;
    col = r.col1;
    return IsCellAddrValid(row, col);
}

} // namespace

std::string AuditItemText(int row, int col, PoolRef cell) {
    std::string s = Address(row, col) + ": ";
    if (CellProtected(cell)) return s + "Protected";
    std::string contents;
    if (cell) CellContentsText(cell, contents);
    return s + contents;
}

// Items come out in outline order because a cell's dependents are pushed before its next sibling
// is taken. Say B1 and C1 read A1, C1 also reads B1, and B1 is listed first: with depth 3 the
// items are A1 at level 0, B1 at 1, C1 at 2 and C1 again at 1. The second C1 is not expanded, and
// deepest is 3.
TAuditTree AuditTree(int row, int col, int depth) {
    TAuditTree tree;
    const PoolRef root = FindCell(row, col);
    tree.items.push_back({0, AuditItemText(row, col, root)});
    tree.deepest = 1;
    // Depth first with a stack of its own: each entry is a cell's dependents,
    // the next one to list, and the level of the cell.
    struct TLevel {
        std::vector<PoolRef> deps;
        size_t next;
        int level;
    };
    std::vector<TLevel> stack;
    std::unordered_set<PoolRef> listed;
    auto expand = [&](PoolRef cell, int level) {
        // The insert comes last on purpose: a cell turned away for its level is not marked as
        // listed, so it can still be expanded where it turns up again nearer the root.
        if (!cell || level > depth || !listed.insert(cell).second) return;
        TLevel l{{}, 0, level};
        Dependencies().ReadersOf(cell, [&](PoolRef f) { l.deps.push_back(f); });
        stack.push_back(std::move(l));
    };
    expand(root, 0);
    while (!stack.empty()) {
        TLevel& top = stack.back();
        if (top.next == top.deps.size()) {
            stack.pop_back();
            continue;
        }
        // The position moves on and the level is copied before expand is called. Its push can move
        // the stack's storage, so top must not be used after that call.
        const PoolRef formula = top.deps[top.next++];
        const int level = top.level + 1;
        const TCellRec* c = Cell(formula);
        tree.items.push_back({level, AuditItemText(c->row, c->column, formula)});
        tree.deepest = std::max(tree.deepest, level + 1);
        expand(formula, level);
    }
    return tree;
}

// A row is closed only when one more address is waiting, so 7 dependents fill one row exactly and
// 8 give a second row ":::" with the last address. A cell without dependents still gets its row,
// such as "A1:Real 2:0#:".
std::vector<std::string> XRefRows(const TRangeRec& range) {
    std::vector<std::string> rows;
    for (const TWalkCell w : CellsIn(range)) {
        const int col = w.col;
        const TCellRec* c = Cell(w.cell);
        std::vector<std::string> deps;
        Dependencies().ReadersOf(w.cell, [&](PoolRef formula) {
            const TCellRec* f = Cell(formula);
            deps.push_back(Address(f->row, f->column));
        });
        const int kind = c->kind & 15;
        std::string row = Address(w.row, col) + ":" + TypeWord(kind) + " " + Number(kind) + ":" +
                          Number(int64_t(deps.size())) + "#:";
        for (size_t i = 0; i < deps.size(); ++i) {
            if (i > 0 && i % XRefAddressesPerRow == 0) {
                rows.push_back(row);
                // The three colons keep the place of the Cell, Type and count pieces.
                // ListBox1DrawItem and XRefReport split rows at the colons and rely on them.
                row = ":::";
            } else if (i > 0) {
                row += ",";
            }
            row += deps[i];
        }
        rows.push_back(row);
    }
    return rows;
}

// Follows each row's chain of cells. On an empty sheet lastRow and highestCol stay 0, so the map
// still has one row and one column to divide by, and largest is 0.
TAuditStats AuditStatistics() {
    TAuditStats s;
    for (int r = 0; r < MaxRows; ++r) {
        for (PoolRef p = RowHead(r); p; p = Cell(p)->next) {
            const TCellRec* c = Cell(p);
            // The mask keeps the index inside the eight counters. Kinds 6 and 7 count towards
            // total but have no bar, so the shares of the chart can add up to less than 100.
            ++s.kinds[c->kind & 7];
            ++s.total;
            s.lastRow = r;
            s.highestCol = std::max<int>(s.highestCol, c->column);
        }
    }
    // Entry 0 is a filler, so that bar i goes with name i and colour i. The search for the largest
    // therefore starts at entry 1.
    s.bars = {0, s.kinds[0] + s.kinds[1], s.kinds[2], s.kinds[3], s.kinds[4], s.kinds[5]};
    s.largest = *std::max_element(s.bars.begin() + 1, s.bars.end());
    return s;
}

// Scales each colour channel by a sine that starts at 45 degrees and runs through half a turn. For
// a channel of 128 and n = 16, row 0 gives 91, row 4 the full 128, and row 16, where the sine is
// negative, is held at 128 / 4 = 32.
TColor ShadeColour(TColor colour, int k, int n) {
    if (n <= 0) return colour;
    const double f = std::sin((k + n / 4) * std::numbers::pi / n);
    auto part = [f](int c) { return std::clamp(int(std::lround(c * f)), c / 4, 255); };
    return RGBColor(part(int(colour & 255)), part(int((colour >> 8) & 255)), part(int((colour >> 16) & 255)));
}

// ---------------------------------------------------------------- dialog

TAuditDlg::TAuditDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Audit Cell References"));
    setFixedSize(420, 330);

    tabbar1 = new tabbar(this);
    // The tab index is used directly as the page index of Notebook1, so the tabs must stand in the
    // order in which the pages are added below. Button2Click and Notebook1PageChanged also count
    // on Stats being 2 and XRef being 3.
    tabbar1->SetItems({"&Tree", "&Overview", "&Stats", "&XRef"});
    tabbar1->SetMax(4);
    tabbar1->SetItemIndex(0);
    tabbar1->setGeometry(8, 4, 320, 24);
    tabbar1->SetBody(300);
    tabbar1->OnChange = [this](tabbar&) { tabbar1Change(); };
    Notebook1 = new QStackedWidget(this);
    Notebook1->setGeometry(8, 30, 404, 258);

    auto* tree = new QWidget;
    PEdit2 = Field(tree, "&Cell: ", 40);
    PEdit2->SetButton(true);
    PEdit2->SetMaxlength(20);
    PEdit2->SetBounds(0, 4, 190, 22);
    PEdit1 = Field(tree, "&Depth: ", 48);
    PEdit1->Int = true;
    PEdit1->Inc = 1;
    PEdit1->MinVal = 0;
    PEdit1->MaxVal = MaxAuditDepth;
    PEdit1->SetButton(true);
    PEdit1->SetUpdn(true);
    PEdit1->SetBounds(204, 4, 120, 22);
    Outline1 = new QTreeWidget(tree);
    Outline1->setHeaderHidden(true);
    Outline1->setGeometry(0, 32, 404, 200);
    Label3 = new QLabel(QStringLiteral("Total References:"), tree);
    Label3->setGeometry(0, 236, 260, 18);
    Label5 = new QLabel(tree);
    Label5->setGeometry(270, 236, 130, 18);
    // BuildTree clears this item together with any older tree when it first succeeds.
    Outline1->addTopLevelItem(new QTreeWidgetItem(QStringList(QStringLiteral("X"))));
    Notebook1->addWidget(tree);

    auto* overview = new QWidget;
    PaintBox1 = new TAuditBox(overview, [this](TCanvas& c) { PaintBox1Paint(c); });
    PaintBox1->setGeometry(0, 0, 404, 234);
    Label7 = new QLabel(QStringLiteral("Range:"), overview);
    Label7->setGeometry(0, 238, 200, 18);
    Label9 = new QLabel(QStringLiteral("Total Cells:"), overview);
    Label9->setGeometry(204, 238, 200, 18);
    Notebook1->addWidget(overview);

    auto* stats = new QWidget;
    PaintBox2 = new TAuditBox(stats, [this](TCanvas& c) { PaintBox2Paint(c); });
    PaintBox2->setGeometry(0, 0, 404, 256);
    Notebook1->addWidget(stats);

    auto* xref = new QWidget;
    PEdit3 = Field(xref, "&Range: ", 48);
    PEdit3->SetButton(true);
    PEdit3->SetMaxlength(40);
    PEdit3->SetBounds(0, 4, 260, 22);
    // The header stands alone above a plain list and its model has no rows. Its sections only
    // supply the column edges at which ListBox1DrawItem places the pieces of a row.
    Header1 = new QHeaderView(Qt::Horizontal, xref);
    auto* sections = new QStandardItemModel(0, 3, Header1);
    sections->setHorizontalHeaderLabels({QStringLiteral("Cell"), QStringLiteral("Type"), QStringLiteral("Linked Cells")});
    Header1->setModel(sections);
    Header1->setStretchLastSection(true);
    Header1->setGeometry(0, 32, 404, 20);
    Header1->resizeSection(0, 40);
    Header1->resizeSection(1, 40);
    // Connected after the sections get their first widths: Header1Sizing uses ListBox1, which is
    // made only on the next line.
    connect(Header1, &QHeaderView::sectionResized, this, [this] { Header1Sizing(); });
    ListBox1 = new QListWidget(xref);
    ListBox1->setGeometry(0, 52, 404, 204);
    // A view does not own its delegate; the dialog is its parent and deletes it.
    ListBox1->setItemDelegate(new TXRefDelegate(this));
    ListBox1->setUniformItemSizes(true);
    Notebook1->addWidget(xref);

    Button1 = DialogButton(this, "&Ok", [this] { Button1Click(); });
    Button1->setGeometry(244, 296, 80, 26);
    Button2 = DialogButton(this, "&Print", [this] { Button2Click(); });
    Button2->setGeometry(332, 296, 80, 26);
    // Connected once the pages and Button2 exist. Adding the first page changes the current index,
    // and Notebook1PageChanged would then reach for a button not yet made.
    connect(Notebook1, &QStackedWidget::currentChanged, this, [this] { Notebook1PageChanged(); });

    PEdit1->OnMod = [this](TPEdit&) { PEdit1Mod(); };
    // Both fields share their handlers, which tell the cell field from the range field by the
    // sender.
    for (TPEdit* f : {PEdit2, PEdit3}) {
        f->OnKeyDown = [this](TPEdit& s, int& key, TShiftState) { PEdit2KeyDown(s, key); };
        f->OnDblClick = [this](TPEdit& s) { PEdit2DblClick(s); };
    }
}

// Runs at each show, also when AuditPointDone brings the dialog back; the Reload test in
// FormActivate keeps the fields as they are then.
void TAuditDlg::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    FormActivate();
}

void TAuditDlg::FormActivate() {
    if (!Reload) return;
    Reload = false;
    // Kept so that AuditPointDone can put the selection back after the user has pointed elsewhere,
    // and as the starting range for pointing.
    SavedSelection = GetGridSelection();
    Notebook1->setCurrentIndex(std::max(tabbar1->ItemIndex(), 0));
    TRangeRec first = SavedSelection;
    RangeToFirstCell(first);
    std::string text;
    RangeText(first, text);
    PEdit2->SetText(text);
    RangeText(SavedSelection, text);
    PEdit3->SetText(text);
    // Setting the value can call PEdit1Mod, which would build the tree a first time. The flag
    // holds that off, and BuildTree runs once below.
    settingDepth_ = true;
    PEdit1->SetVali(Depth);
    settingDepth_ = false;
    BuildTree();
    BuildXRef();
    // Called directly because currentChanged is not sent when the page stays the same, and Button2
    // must be right in that case too.
    Notebook1PageChanged();
}

// An index below 0, for no tab chosen, shows the first page.
void TAuditDlg::tabbar1Change() { Notebook1->setCurrentIndex(std::max(tabbar1->ItemIndex(), 0)); }

void TAuditDlg::Notebook1PageChanged() {
    const int page = Notebook1->currentIndex();
    Button2->setVisible(page == 2 || page == 3);
}

// The dialog is only hidden, so its fields, tree and list are still there at the next show.
void TAuditDlg::Button1Click() { hide(); }

void TAuditDlg::reject() { Button1Click(); }

void TAuditDlg::Button2Click() {
    if (Notebook1->currentIndex() == 2)
        PrintStats();
    else if (Notebook1->currentIndex() == 3)
        PrintXRef();
}

// Reacts only to changes by the user. The clamp repeats the field's own limits, so that Depth
// stays within 0 to MaxAuditDepth whatever Vali returns.
void TAuditDlg::PEdit1Mod() {
    if (settingDepth_) return;
    Depth = std::clamp(PEdit1->Vali(), 0, MaxAuditDepth);
    BuildTree();
}

void TAuditDlg::PEdit2KeyDown(TPEdit& sender, int& key) {
    if (key != VK_RETURN) return;
    if (&sender == PEdit2)
        BuildTree();
    else
        BuildXRef();
}

// Hides the dialog while the user points in the grid and remembers which field asked. The answer
// arrives later in AuditPointDone, which fills that field and shows the dialog again.
void TAuditDlg::PEdit2DblClick(TPEdit& sender) {
    hide();
    pointing_ = &sender;
    TRangeRec start = SavedSelection;
    if (!sender.Text().empty()) {
        CalcError = 0;
        ParseRange(sender.Text(), start);
        // ParseRange writes into start, so after a failed parse its contents cannot be relied on
        // and the saved selection takes over.
        if (CalcError) start = SavedSelection;
        CalcError = 0;
    }
    PointPrompt(&sender == PEdit2 ? "TREE: Specify Cell" : "XREF: Specify Range",
                [this](const std::string& answer) { AuditPointDone(answer); }, start);
}

void TAuditDlg::AuditPointDone(const std::string& answer) {
    TPEdit* field = pointing_ ? pointing_ : PEdit2;
    std::string text = answer;
    // The tree starts from one cell, so a range is cut at its first dot: "B2..D5" becomes "B2".
    // Without a dot find gives npos and the text stays whole.
    if (field == PEdit2) text = text.substr(0, text.find('.'));
    field->SetText(text);
    SetGridSelection(SavedSelection);
    if (field == PEdit2)
        BuildTree();
    else
        BuildXRef();
    show();
    raise();
    GiveKeysTo(this);
}

// A depth of 0 or a text that is no valid range leaves the old tree standing; the second case also
// beeps.
void TAuditDlg::BuildTree() {
    if (Depth <= 0) return;
    int row = 0, col = 0;
    if (!FirstCellOf(PEdit2->Text(), row, col)) {
        MessageBeep(0);
        return;
    }
    const TAuditTree tree = AuditTree(row, col, Depth);
    Outline1->setUpdatesEnabled(false);
    Outline1->clear();
    // Items are made with their children before they join the outline.
    std::vector<QTreeWidgetItem*> parents;
    QTreeWidgetItem* root = nullptr;
    for (const TAuditItem& item : tree.items) {
        auto* w = new QTreeWidgetItem(QStringList(ToQString(item.text)));
        // The vector holds the path from the root to the item before, and cutting it to the item's
        // level leaves the parent at its end. For levels 0, 1, 2, 1 the fourth item cuts it to one
        // entry, the root. This needs AuditTree's order, in which a level rises by at most one.
        parents.resize(size_t(item.level));
        if (item.level == 0)
            root = w;
        else
            parents.back()->addChild(w);
        parents.push_back(w);
    }
    Outline1->addTopLevelItem(root);
    Outline1->expandAll();
    Outline1->setUpdatesEnabled(true);
    // The root is not a reference. The tree has at least the root, so the subtraction cannot wrap,
    // and a formula listed in two places counts twice.
    Label3->setText(QStringLiteral("Total References: %1").arg(tree.items.size() - 1));
    Label5->setText(QStringLiteral("Depth: %1").arg(tree.deepest));
}

void TAuditDlg::BuildXRef() {
    // Cleared before the parse, so a text that fails leaves an empty list, where BuildTree would
    // keep its old result.
    ListBox1->clear();
    TRangeRec r;
    CalcError = 0;
    ParseRange(PEdit3->Text(), r);
    const bool ok = !CalcError;
    CalcError = 0;
    if (!ok) return;
    QStringList rows;
    for (const std::string& row : XRefRows(r)) rows.push_back(ToQString(row));
    ListBox1->addItems(rows);
}

// Splits a row at its first two colons only. "A1:Form 1:3#:B1,B2" gives "A1", "Form 1" and
// "3#:B1,B2", and the colon left in the last piece becomes a space. A continuation row ":::D5"
// gives two empty pieces and " D5".
void TAuditDlg::ListBox1DrawItem(QPainter& painter, const QRect& rect, const std::string& text) {
    painter.fillRect(rect, Qt::white);
    // Cell and Type, then the count with the addresses after it.
    std::string pieces[3];
    const size_t a = text.find(':');
    pieces[0] = text.substr(0, a);
    if (a != std::string::npos) {
        const size_t b = text.find(':', a + 1);
        pieces[1] = text.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
        if (b != std::string::npos) pieces[2] = text.substr(b + 1);
    }
    if (const size_t colon = pieces[2].find(':'); colon != std::string::npos) pieces[2][colon] = ' ';
    painter.setPen(Qt::black);
    for (int i = 0; i < 3; ++i) {
        // Asked from the header at each drawing, so the columns follow a section the user drags.
        const int left = Header1->sectionViewportPosition(i);
        const int right = left + Header1->sectionSize(i);
        const QRect cell(left + 4, rect.top(), right - left - 4, rect.height());
        painter.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter, ToQString(pieces[i]));
        painter.setPen(QColor(0, 128, 0));
        painter.drawLine(right - 1, rect.top(), right - 1, rect.bottom());
        painter.setPen(Qt::black);
    }
}

// The row texts do not depend on the widths, so a repaint is enough and the list is not rebuilt.
void TAuditDlg::Header1Sizing() { ListBox1->viewport()->update(); }

void TAuditDlg::PaintBox1Paint(TCanvas& canvas) { DrawOverview(canvas, PaintBox1->width(), PaintBox1->height()); }

void TAuditDlg::PaintBox2Paint(TCanvas& canvas) { DrawStats(canvas, PaintBox2->width(), PaintBox2->height()); }

// Also sets the two labels under the map, from the same count as the drawing, so that they agree
// with it.
void TAuditDlg::DrawOverview(TCanvas& canvas, int W, int H) {
    const TAuditStats s = AuditStatistics();
    std::string corner;
    CellAddrText(s.lastRow, s.highestCol, false, corner, false);
    Label7->setText(ToQString("Range: " + corner));
    Label9->setText(QStringLiteral("Total Cells: %1").arg(s.total));
    canvas.FillRect(TRect{0, 0, W, H}, clWhite);
    canvas.SetFont(TFont{QStringLiteral("Arial"), -11});
    canvas.SetPen(TPen{});
    canvas.SetBrush(TBrush::Solid(Silver));
    canvas.Rectangle(TRect{39, 15, W - 14, H - 14});
    // Spreads the used columns evenly over the frame. With W = 404 and highestCol = 5, six columns
    // share 348 pixels: x(0) is 40, x(1) is 98 and x(6), the right edge of the last, is 388. The
    // 64-bit product cannot overflow on large sheets.
    auto x = [&](int c) { return int(int64_t(c) * (W - 56) / (s.highestCol + 1)) + 40; };
    auto y = [&](int r) { return int(int64_t(r) * (H - 40) / (s.lastRow + 1)) + 16; };
    canvas.SetBkMode(TBkMode::Transparent);
    canvas.SetTextColor(clBlack);
    int end = -1;
    for (int c = 0; c <= s.highestCol; ++c) {
        std::string letters;
        ColumnLetters(c, letters);
        // A label that would start inside the one before is left out, so narrow columns show only
        // some of their letters. The row numbers below do the same.
        if (x(c) < end) continue;
        canvas.TextOut(x(c), 0, letters);
        end = x(c) + canvas.TextWidth(letters);
    }
    end = -1;
    const int lineH = canvas.TextHeight(QStringLiteral("A"));
    for (int r = 0; r <= s.lastRow; ++r) {
        if (y(r) < end) continue;
        canvas.TextOut(0, y(r), Number(r + 1).substr(0, 5));
        end = y(r) + lineH;
    }
    for (int r = 0; r < MaxRows; ++r)
        for (PoolRef p = RowHead(r); p; p = Cell(p)->next) {
            const TCellRec* c = Cell(p);
            // On a large sheet neighbouring columns or rows can fall on the same pixel; the added
            // 1 keeps a cell at least one pixel wide and high.
            canvas.FillRect(TRect{x(c->column), y(r), x(c->column + 1) + 1, y(r + 1) + 1},
                            AuditKindColors[std::min(c->kind & 7, 5)]);
        }
    int pos = 8;
    const int legendY = H - lineH;
    for (int i = 1; i <= 5; ++i) {
        const std::string name = std::string(AuditKindNames[size_t(i)]) + ":";
        canvas.SetBkMode(TBkMode::Opaque);
        canvas.SetBkColor(Silver);
        canvas.TextOut(pos, legendY, name);
        canvas.SetBkMode(TBkMode::Transparent);
        // Leaves 6 pixels after the name, 12 for the colour box and 4 before the next name.
        const int next = pos + canvas.TextWidth(name) + 22;
        canvas.FillRect(TRect{next - 16, legendY, next - 4, legendY + 12}, AuditKindColors[size_t(i)]);
        canvas.FrameRect(TRect{next - 16, legendY, next - 4, legendY + 12}, clBlack);
        pos = next;
    }
}

// Lays the chart out in the size of PaintBox2 and lets the painter scale it to w by h, so paper
// shows the layout of the screen. A box 404 wide drawn on 4040 pixels is scaled by 10.
void TAuditDlg::DrawStats(TCanvas& canvas, int w, int h) {
    const TAuditStats s = AuditStatistics();
    const int pw = std::max(PaintBox2->width(), 1), ph = std::max(PaintBox2->height(), 1);
    canvas.SaveDC();
    QPainter& painter = canvas.Painter();
    painter.save();
    painter.scale(double(w) / pw, double(h) / ph);
    canvas.SetPen(TPen{});
    canvas.SetBrush(TBrush::Solid(clWhite));
    canvas.Rectangle(TRect{0, 0, pw, ph});
    const bool screen = w == pw && h == ph;
    canvas.SetFont(TFont{QStringLiteral("Arial"), screen ? 14 : 12});
    canvas.SetBkMode(TBkMode::Transparent);
    canvas.SetTextColor(clBlack);
    canvas.TextOut(1, 1, std::string_view("Relative Proportion of Cells"));
    // The longest bar leaves room for its share, "100 %" at the most.
    const int unit = pw - 72 - canvas.TextWidth(std::string_view("100 %")) - 4;
    // A box 256 high gives bands of 41 pixels, starting at 32 and ending at 237, which leaves room
    // for the title.
    const int q = (ph - 48) / 5;
    const int lineH = canvas.TextHeight();
    for (int i = 1; i <= 5; ++i) {
        const int y = (i - 1) * q + 32;
        const int count = s.bars[size_t(i)];
        canvas.TextOut(8, y, std::string(AuditKindNames[size_t(i)]) + ":");
        canvas.TextOut(8, y + lineH, Number(count));
        // Without cells in the five kinds there is nothing to divide by; the names and zero counts
        // are still written.
        if (s.largest <= 0) continue;
        // The largest kind gets the full unit and the others their part of it. The share written
        // beside the bar is of all cells and rounded down, so 1 cell of 3 reads "33 %".
        const int b = int(int64_t(count) * unit / s.largest);
        for (int k = 0; k <= q - 8; ++k) {
            canvas.SetPenColor(ShadeColour(AuditKindColors[size_t(i)], k, q - 8));
            canvas.Line(64, y + k, 64 + b, y + k);
        }
        const std::string share = s.total > 0 ? Number(int64_t(count) * 100 / s.total) + " %" : "-NA-";
        canvas.TextOut(b + 72, y + lineH / 2, share);
        canvas.SetPen(TPen{});
        canvas.FrameRect(TRect{64, y, 64 + b, y + q - 7}, clBlack);
    }
    // Undone in the reverse order of the two saves above, so that each restore meets its own save.
    painter.restore();
    canvas.RestoreDC();
    MessageBeep(-1);
}

void TAuditDlg::PrintStats() {
    QPrinter& printer = CurrentPrinter();
    TPrintJob job(printer);
    if (!job.Begin()) return;
    // Set only after Begin has succeeded, since the early return above would leave the wait cursor
    // on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    DrawStats(job.Canvas(), printer.width(), printer.height());
    job.End(false);
    QApplication::restoreOverrideCursor();
}

// Takes the rows from the list as it stands rather than walking the sheet again. Each colon
// becomes a tab: "A1:Form 1:3#:B1" turns into four tabbed pieces, and a continuation row starts
// with three tabs, which puts its addresses under REFERENCES.
std::vector<std::string> TAuditDlg::XRefReport() const {
    std::string file;
    GetSheetFileName(file, 255);
    std::vector<std::string> lines = {"", file + " : Cross Reference Report " + PEdit3->Text(), "",
                                      "CELL\t TYPE\t COUNT\t: REFERENCES", std::string(32, '=')};
    for (int i = 0; i < ListBox1->count(); ++i) {
        const std::string row = FromQString(ListBox1->item(i)->text());
        std::string line;
        size_t start = 0;
        for (size_t colon; (colon = row.find(':', start)) != std::string::npos; start = colon + 1)
            line += row.substr(start, colon - start) + '\t';
        lines.push_back(line + row.substr(start) + '\t');
    }
    return lines;
}

void TAuditDlg::PrintXRef() {
    QPrinter& printer = CurrentPrinter();
    TPrintJob job(printer);
    if (!job.Begin()) return;
    TCanvas& canvas = job.Canvas();
    // A plain text report: a fixed-pitch face with tab stops every eight places.
    canvas.SetFont(TFont{QStringLiteral("Courier New"), -(printer.logicalDpiY() * 10 / 72)});
    canvas.SetTextColor(clBlack);
    const int lineH = canvas.TextHeight();
    const int left = printer.logicalDpiX() / 2;
    int y = printer.logicalDpiY() / 2;
    for (const std::string& line : XRefReport()) {
        std::string expanded;
        for (char c : line) {
            if (c != '\t') {
                expanded += c;
                continue;
            }
            // Adds at least one space, then fills up to the next multiple of 8. A text of 2
            // characters goes to 8 and one of exactly 8 goes to 16, so two columns never run
            // together.
            do expanded += ' ';
            while (expanded.size() % 8 != 0);
        }
        // Tested before the line is drawn, so a line that would pass the bottom edge goes whole to
        // the next page, half an inch from its top.
        if (y + lineH > printer.height()) {
            job.NewPage();
            y = printer.logicalDpiY() / 2;
        }
        canvas.TextOut(left, y, expanded);
        y += lineH;
    }
    job.End(false);
}

TAuditDlg* AuditDialogIfMade() { return Dialog; }

void ShowAuditDialog(QWidget* owner) { ShowKeptDialog(Dialog, owner); }

} // namespace krv
