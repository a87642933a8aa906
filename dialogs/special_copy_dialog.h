#pragma once
// "Copy": the special copy of a range as values, transposed values,
// reciprocals, scaled values or whole cells. Kept for the run; Range >
// Copy... reloads the source from the selection.
#include <QDialog>

#include "engine/store/records.h"

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace krv {

class TPEdit;

class Tcopydlg : public QDialog {
public:
    explicit Tcopydlg(QWidget* owner = nullptr);

    TPEdit *PEdit1, *PEdit2;
    QRadioButton *rb1, *rb2, *rb3, *rb4, *rb5;
    QLineEdit* Edit1;
    QPushButton *Button1, *Button2;
    bool Reload = true;
    TRangeRec SavedRange;

    // The source field from the selection, when Reload is set.
    void FormActivate();

    // The copy mode of the ticked button.
    int CopyType() const;
    void Button1Click();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
};

} // namespace krv
