#pragma once
// "Properties": number format, shade, typeface, label prefix, protection and
// borders of every cell of a range, on six pages behind a tab menu (the full
// dialog) or one page alone (the compact dialog of the Range menu). Only the
// pages the user changed apply at Ok, as one undoable step.
#include <QDialog>

#include "engine/store/records.h"

class QCheckBox;
class QPushButton;
class QStackedWidget;

namespace krv {

class TBmpBut;
class TPEdit;
class TWformat;
class Tcformat;
class Tfontmenu;
class ttabmenu;

class TPropty : public QDialog {
public:
    explicit TPropty(QWidget* parent = nullptr);

    ttabmenu* ttabmenu1;
    QStackedWidget* Notebook1;
    TWformat* Wformat1;
    Tcformat* cformat1;
    QCheckBox* CheckBox1;
    Tfontmenu* fontmenu1;
    TBmpBut *BmpBut3, *BmpBut4, *BmpBut1, *BmpBut2;
    TPEdit* PEdit1;
    QPushButton *Button1, *Button2;

    // Set by the main window before the dialog shows; the next activation
    // loads the dialog from the selection.
    bool Reload = false;
    // Bit p - 1 set when page p (from 1) changed.
    int ChangeMask() const { return mask_; }
    const TRangeRec& SavedRange() const { return saved_; }

    // page < 0: the compact dialog on page -(page + 1); else the full one.
    void ProptyShowPage(int page);
    bool Compact() const;

    void FormActivate();
    void MarkPage(int p);
    void Edit1DblClick();
    void BitBtn1Click();
    void BitBtn2Click();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void Layout();

    TRangeRec saved_;
    int mask_ = 0;
    bool pointing_ = false;
};

// The dialog of the run, made on first use.
TPropty* PropertiesDialog();
// The main window's entry: loads the dialog from the selection and shows it
// (page as for ProptyShowPage; the popup menu passes 16 for the full dialog).
void ShowPropertiesPage(int page);

} // namespace krv
