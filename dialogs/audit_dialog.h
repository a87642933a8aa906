#pragma once
// "Audit Cell References": how the active worksheet's cells depend on each
// other. A tree of the formulas that refer to a cell down to a depth, a map
// of all cells coloured by kind, a bar chart of the kinds' shares, and a
// cross-reference list of a range's cells with their dependents, printable.
#include <QDialog>
#include <array>
#include <string>
#include <vector>

#include "engine/store/memory_pool.h"
#include "engine/store/records.h"
#include "platform/canvas.h"

class QHeaderView;
class QLabel;
class QListWidget;
class QPainter;
class QPushButton;
class QStackedWidget;
class QTreeWidget;

namespace krv {

class TPEdit;
class tabbar;

// Kind colours 0..5 and the legend's names 1..5 (entry i goes with colour i).
extern const std::array<TColor, 6> AuditKindColors;
extern const std::array<const char*, 6> AuditKindNames;

// The depth field takes no more: each cell's dependents are listed once
// anyway, so deeper would only lengthen chains of one cell each.
constexpr int MaxAuditDepth = 255;
// Dependents' addresses on one cross-reference row.
constexpr int XRefAddressesPerRow = 7;

// One item of the tree: its level (the root 0) and its text.
struct TAuditItem {
    int level = 0;
    std::string text;
};
struct TAuditTree {
    std::vector<TAuditItem> items; // in outline order: each item before its children
    int deepest = 0;               // the deepest level reached + 1
};
// The tree under the cell at (row, col): every formula on a cell's
// dependents list becomes its child, in list order, down to depth levels. A
// cell's own dependents are listed under its first appearance only, so a
// circle or a net of shared dependents ends.
TAuditTree AuditTree(int row, int col, int depth);
// "A1: " and the cell's contents, or "Protected".
std::string AuditItemText(int row, int col, PoolRef cell);
// The cross-reference rows of the range's existing cells, row by row:
// "A1:Form 1:3#:B1,B2,C4"; a cell with more dependents continues on rows
// with empty Cell, Type and count pieces.
std::vector<std::string> XRefRows(const TRangeRec& range);

// Counts by kind (kind byte and 7) over every cell of the sheet.
struct TAuditStats {
    std::array<int, 8> kinds{};
    int lastRow = 0, highestCol = 0, total = 0;
    // The chart's five counts (formulas are kinds 0 and 1) and their largest.
    std::array<int, 6> bars{};
    int largest = 0;
};
TAuditStats AuditStatistics();
// The colour at row k of a bar n rows high: the middle brightest, the edges
// at least a quarter. A bar too low to shade (n <= 0) keeps its colour.
TColor ShadeColour(TColor colour, int k, int n);

class TAuditDlg : public QDialog {
public:
    explicit TAuditDlg(QWidget* parent = nullptr);

    tabbar* tabbar1;
    QStackedWidget* Notebook1;
    TPEdit *PEdit2, *PEdit1, *PEdit3;
    QTreeWidget* Outline1;
    QLabel *Label3, *Label5, *Label7, *Label9;
    QWidget *PaintBox1, *PaintBox2;
    QHeaderView* Header1;
    QListWidget* ListBox1;
    QPushButton *Button1, *Button2;

    bool Reload = true;
    TRangeRec SavedSelection;
    int Depth = 3;

    void FormActivate();
    void tabbar1Change();
    void Notebook1PageChanged();
    void Button1Click();
    void Button2Click();
    void PEdit1Mod();
    void PEdit2KeyDown(TPEdit& sender, int& key);
    void PEdit2DblClick(TPEdit& sender);
    void AuditPointDone(const std::string& answer);
    void PaintBox1Paint(TCanvas& canvas);
    void PaintBox2Paint(TCanvas& canvas);
    void ListBox1DrawItem(QPainter& painter, const QRect& rect, const std::string& text);
    void Header1Sizing();
    void BuildTree();
    void BuildXRef();
    void DrawOverview(TCanvas& canvas, int w, int h);
    void DrawStats(TCanvas& canvas, int w, int h);
    void PrintStats();
    void PrintXRef();
    // The lines PrintXRef sends to the printer.
    std::vector<std::string> XRefReport() const;
    // Esc hides the dialog as Ok does.
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    TPEdit* pointing_ = nullptr;
    bool settingDepth_ = false;
};

// The dialog of the run; nullptr until first opened.
TAuditDlg* AuditDialogIfMade();
// Sheet > Audit: the kept dialog, reloaded and in front.
void ShowAuditDialog(QWidget* owner);

} // namespace krv
