#pragma once
// "Find & Replace": a find text with its history, a replacement, the scope
// (the used area or a range) and letter case; Find Next, Replace and Replace
// All drive the search, which keeps its position between presses.
#include <QDialog>
#include <string>

#include "data/find_replace.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace krv {

class TPEdit;

class TFind : public QDialog {
public:
    static constexpr int HistoryMax = 10;

    explicit TFind(QWidget* parent = nullptr);
    ~TFind() override;

    QComboBox* ComboBox1;
    QLineEdit* Edit2;
    QRadioButton *RbAll, *RbSel;
    TPEdit* PEdit1;
    QCheckBox* ChUp;
    QPushButton *Bt1, *Bt3, *Bt4, *Bt2;

    bool Reload = true;
    // What the fields ask for.
    TFindRequest Request() const;

    void FormActivate();
    void Bt1Click();
    void Bt3Click();
    void Bt4Click();
    void ComboBox1Change();
    void ComboBox1Exit();
    void RbSelClick();
    void PEdit1DblClick();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void UpdateReplace();
};

// The dialog of the run; nullptr until first opened.
TFind* FindDialogIfMade();
// Edit > Find/Replace and the find button: a new search over the selection.
void ShowFindDialog();

} // namespace krv
