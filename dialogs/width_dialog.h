#pragma once
// "Set  Width or Height": column widths in characters and row heights in
// pixels over a range, every (skip + 1)-th column or row from A or 1, with
// the sheet's defaults ("Global") or back to the default ("Reset"). Kept for
// the run; each opening reloads it from the selection.
#include <QDialog>

#include "engine/store/records.h"

class QCheckBox;
class QPushButton;
class QStackedWidget;

namespace krv {

class TPEdit;
class tabbar;

// What the dialog sets on one axis.
struct TSizeChoice {
    int value = 0;
    int skip = 0;
    bool global = false;
    bool reset = false;
};
constexpr int MinSizeValue = 1, MaxSizeValue = 254;

// Mask bit 1 the widths, bit 2 the heights. A value outside 1..254 is
// refused with "Out of Range" before anything changes.
bool ApplyWidthHeight(const TRangeRec& range, int mask, const TSizeChoice& width, const TSizeChoice& height);

class TWideform;
// Shows the dialog on tab 0 (columns) or 1 (rows), to be reloaded.
void WideformShowTab(TWideform& dialog, int tab);

class TWideform : public QDialog {
public:
    explicit TWideform(QWidget* owner = nullptr);

    tabbar* tabbar1;
    QStackedWidget* Notebook1;
    TPEdit *PEdit1, *PEdit2, *PEdit3, *PEdit4, *PEdit5;
    QCheckBox *cb1, *cbcolreset, *cb2, *cbrowht;
    QPushButton *Button1, *Button2;
    bool Reload = true;
    int ChangeMask = 0;
    TRangeRec SavedRange;

    void MarkChanged(int bits) { ChangeMask |= bits; }
    void Button1Click();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void Load();
};

} // namespace krv
