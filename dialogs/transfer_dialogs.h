#pragma once
// The dialogs that complete File > Merge, Import and Export once the user
// has picked a file: where and how to merge a worksheet file, and the range
// a text or dBase import goes to or an export comes from.
#include <string>

#include "dialogs/range_dialog.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace krv {

class TPEdit;

// The drive part of the name (up to its ":"), the separator and "...", then
// the file's own name: C:\DATA\REPORT.PRN is C:\...REPORT.PRN.
std::string ShortFileName(const std::string& name);

class TMergeDlg : public TRangeDialog {
public:
    explicit TMergeDlg(QWidget* mainForm);
    // Mode 1 merges values (with an action), mode 2 formulas.
    void ShowFile(const std::string& name, int mode);
    void BtOKClick();

    QLabel* Lb1;
    TPEdit* Pe1;
    QRadioButton *rb1, *rb2;
    QComboBox* cmb1;
    QRadioButton *ra1, *ra2, *ra3;
    QPushButton *BtOK, *BtCan;
    int MergeMode = 1;
    int Action = 1;
    TRangeRec Target;

protected:
    void FirstActivation() override;
};

enum TTransferPage : int { TransferImport = 0, TransferExport = 1, TransferDbaseImport = 2 };

class TTransdlg : public TRangeDialog {
public:
    explicit TTransdlg(QWidget* mainForm);
    // Page 0 imports text (type 0 labels, 1 values), page 1 exports (type 0
    // worksheet extract, 1 quoted, 2 comma-delimited, 3 dBase), page 2
    // imports a dBase table.
    void ShowPage(int page, const std::string& name, int type);
    void BOKClick();

    QStackedWidget* N1;
    QLabel *L2, *L3, *L4;
    TPEdit *PE1, *PE2, *pe3;
    QLabel *Label4, *Label5;
    QRadioButton *rb1, *rb2;
    QLineEdit *Edit1, *Edit2;
    QPushButton *BOK, *BCN;
    std::string FileName;
    int Type = 0;
    TRangeRec Stored;

protected:
    void FirstActivation() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    TPEdit* PageField() const;
};

} // namespace krv
