#pragma once
// "Word": the cells of the selection's first column as the lines of a plain
// text editor; Ok enters the lines back into the column, one line a cell.
#include <QDialog>
#include <string>
#include <vector>

#include "engine/store/records.h"

class QPlainTextEdit;
class QPushButton;

namespace krv {

// The longest line the editor enters.
constexpr size_t WordLineMax = 255;

class TWordDlg : public QDialog {
public:
    explicit TWordDlg(QWidget* parent = nullptr);

    QWidget* Panel1;
    QPushButton *SpeedButton1, *SpeedButton2;
    QPlainTextEdit* Memo1;
    TRangeRec SavedSelection;

    void FormActivate();
    void SpeedButton1Click();
    void SpeedButton2Click();
    // The lines Ok enters from the first row on: a paragraph that was loaded
    // from a cell and left as it was stays one line, however the memo wraps
    // it; any other paragraph gives the lines the memo shows.
    std::vector<QString> EnteredLines() const;

protected:
    void showEvent(QShowEvent* e) override;

private:
    std::vector<std::string> loaded_;
};

// Edit > Word: the editor on the cursor cell, unless the sheet is protected.
void RunWordEditor(QWidget* owner);

} // namespace krv
