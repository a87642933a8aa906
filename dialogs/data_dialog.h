#pragma once
// "Data": the one dialog of the data tools, a page per tool whose Ok runs
// the tool of the page shown.
#include <array>
#include <string>

#include <QWidget>

#include "data/tool_state.h"
#include "dialogs/range_dialog.h"

class QCheckBox;
class QPainter;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace krv {

class TPEdit;

enum TDataPage : int {
    PageFill, PageSort, PageQuestion, PageBin, PageParse, PageGoal, PageRegress, PageMultiRegress, PageTable, PageForm,
    DataPageCount
};

// The regression terms as a grid: term names down, the variables 1-3 across;
// a marked cell shows an X.
class TTermGrid : public QWidget {
public:
    static constexpr int Cols = 4, Rows = 10, VarWidth = 24, RowHeight = 15;
    explicit TTermGrid(QWidget* parent);
    std::array<uint8_t, RegressionTermCount> Terms{};
    // Toggles the mark of cell (column 1..3, row 1..9).
    void DrawGrid1SelectCell(int col, int row);
    bool Marked(int col, int row) const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void DrawGrid1DrawCell(QPainter& g, int col, int row, const QRect& cell);
    void mousePressEvent(QMouseEvent* e) override;
};

class TSortDlg : public TRangeDialog {
public:
    explicit TSortDlg(QWidget* mainForm);
    // Selects the page, sizes the form for it and shows it.
    void ShowPage(int page);
    void Bt8Click();
    void Bt2Click();
    void FormDeactivate();

    struct PageInfo {
        const char* name;
        int width, height;
        int firstField; // index into P
    };
    static const std::array<PageInfo, DataPageCount> Pages;

    QStackedWidget* Notebook1;
    // P[1] .. P[28] by their number (p4 and p28 included); P[0] is unused.
    std::array<TPEdit*, 29> P{};
    QRadioButton *rbf1, *rbf2, *rbf3, *rbf4, *rbf5;
    QRadioButton *rbt1, *rbt2;
    std::array<QCheckBox*, 4> cn{};
    QPushButton *Bt3, *Bt7, *Bt8, *Bt2;
    TTermGrid* DrawGrid1;
    int FillType = 1;
    int FillOrder = 1;
    TRangeRec Saved;

protected:
    void FirstActivation() override;
    bool event(QEvent* e) override;
    void reject() override;
    void closeEvent(QCloseEvent* e) override;

private:
    void BuildPages();
    void EdDblClick(TPEdit& field, const char* role);
    void Notebook1PageChanged();
    void rbf1Click(int tag);
    void rbt1Click();
    void BitBtn3Click();
    void Bt7Click();
    void FormClose();
    void P5Exit(TPEdit& field);
    void RunPage();
    void Dofill();
    void DoSort();
    void DoQuery();
    void DoBin();
    void DoParse();
    void DoGoal();
    void DoReg1();
    void DoReg2();
    void DoTable();
    void Doform();
    TRangeRec Field(int i) const;
    double Number(int i) const;
    void Finish();
};

} // namespace krv
