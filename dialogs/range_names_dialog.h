#pragma once
// "Range Name": the list of the document's names with their ranges, and on
// three tabs the name operations: create, delete and reset (Names), names
// from a table of labels and addresses (Build), the table of all names
// written into the sheet (Table).
#include <QDialog>
#include <functional>

#include "engine/store/records.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class QTreeWidget;

namespace krv {

class TPEdit;
class tabbar;

class TRangeDlg : public QDialog {
public:
    explicit TRangeDlg(QWidget* parent = nullptr);

    // The list with its two header sections, "Name" and "Range".
    QTreeWidget* ListBox1;
    QLabel* Label3; // "Total:" n
    tabbar* tabbar1;
    QStackedWidget* Notebook1;
    TPEdit *PEdit1, *PEdit2, *PEdit3, *PEdit4;
    QPushButton *Button1, *Button2, *Button6, *Button5, *Button7, *Button4;
    QLabel* Label1; // name refusals

    bool Reload = true;
    // Answers "Reset All Names: Are You Sure?"; tests answer it.
    std::function<bool(const QString& text)> ConfirmHook;

    void ShowRangeNames();
    void FormActivate();
    void ListBox1Click(int row);
    void PEdit1Mod();
    void Button1Click();
    void Button2Click();
    void Button6Click();
    void Button5Click();
    void Button7Click();
    void PEdit2DblClick(TPEdit& field);

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void FillList();

    TRangeRec saved_;
};

// The dialog of the run, made on first use.
TRangeDlg* RangeNamesDialog();

} // namespace krv
