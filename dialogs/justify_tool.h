#pragma once
// "Justify": asks for a range, a width (in units of 4 pixels) and whether to
// pad, then reflows the range's texts into lines of that width on screen.
#include <QDialog>
#include <string>

#include "engine/store/records.h"

class QCheckBox;
class QPushButton;

namespace krv {

class TPEdit;

// Reflows the range at width pixels in the font of its first cell, as the
// active pane shows it, and refreshes the view.
void JustifyRange(const TRangeRec& range, int width, bool pad);

class TJustifyDlg : public QDialog {
public:
    explicit TJustifyDlg(QWidget* parent = nullptr);

    TPEdit *PEdit1, *PEdit2;
    QCheckBox* CheckBox1;
    QPushButton *Button1, *Button2;

    bool Reload = true;
    TRangeRec SavedSelection;

    void FormActivate();
    // Width := the range's columns' pixel width in the active pane, div 4.
    void UpdateWidth();
    void BitBtn1Click();
    void Button2Click();
    void PEdit1DblClick();
    void JustifyPointDone(const std::string& text);

protected:
    void showEvent(QShowEvent* e) override;
};

// The dialog of the run; nullptr until first opened.
TJustifyDlg* JustifyDialogIfMade();
// Range > Justify: the kept dialog, reloaded and in front.
void ShowJustifyDialog(QWidget* owner);

} // namespace krv
