#pragma once
// "Array": the dialog of the array operations, one page per operation with
// the range fields it needs.
#include <array>
#include <string>

#include "dialogs/range_dialog.h"

class QPushButton;
class QStackedWidget;

namespace krv {

class TPEdit;

constexpr int MatrixPageCount = 8;
constexpr int MatrixFieldCount = 19;

class TMatrixDlg : public TRangeDialog {
public:
    explicit TMatrixDlg(QWidget* mainForm);
    // Selects the page (0 Add .. 7 Linear), taller for the three-field pages,
    // and shows the dialog.
    void ShowPage(int page);
    void OKBtnClick();
    void CancelClick();

    static const std::array<const char*, MatrixPageCount> PageNames;
    QStackedWidget* Nb1;
    // p[1] .. p[19], numbered by their Tag; p[0] is unused.
    std::array<TPEdit*, MatrixFieldCount + 1> p{};
    QPushButton *Button1, *Button2;
    TRangeRec Stored;

protected:
    void FirstActivation() override;
    void reject() override;

private:
    void SelectPage(int page);
    void ShowCaption();
    void PickRange(TPEdit& field, const char* role);
};

} // namespace krv
