#pragma once
// "General: Set Parameters": the active sheet's settings and a few
// program-wide ones on six pages (Format, Option, Typeface, Color, Files,
// Advanced). Most controls act at once; Ok stores the sheet settings into
// the document, Cancel takes them back, Apply Globally makes them the
// defaults of new sheets.
#include <QDialog>
#include <array>
#include <string>

#include "engine/files/settings_file.h"
#include "engine/store/records.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace krv {

class TBmpBut;
class TPEdit;
class TWformat;
class Tclrbox;
class Tfontmenu;

enum TGeneralPage : int { GenFormat = 0, GenOption, GenTypeface, GenColor, GenFiles, GenAdvanced };

// Pages := 2 to the power n (n of 0..6; anything else does nothing): rows
// per page into the settings and the document, the panes, the tab bar.
void SetSheetPages(int n);

class TGendlg : public QDialog {
public:
    explicit TGendlg(QWidget* parent = nullptr);

    QStackedWidget* Notebook1;
    // Format
    TWformat* Wformat1;
    // Option
    TPEdit *Ped2, *PEd3;
    QComboBox* ComboBox1;
    QRadioButton *RadioButton1, *RadioButton2, *RadioButton3;
    QCheckBox *cb1, *cb2, *cb3, *cb4, *cb5, *cb6, *cb7, *cb8, *cb9, *CheckBox5;
    // Typeface
    Tfontmenu* fontmenu1;
    // Color
    TBmpBut* BmpBut2;
    Tclrbox *clrbox1, *clrbox2;
    QCheckBox *Chb1, *Chb2;
    TPEdit *PEdit1, *PEdit2, *PEdit3;
    QLabel* Panel2;
    QPushButton* Button3;
    // Files
    QLineEdit *Edit3, *Edit4;
    QPushButton *SpeedButton1, *SpeedButton2;
    TPEdit* PEdit4;
    QPushButton* Button4;
    // Advanced
    QComboBox *ComboBox2, *ComboBox3, *ComboBox4, *ComboBox5;
    QRadioButton *rbP, *RbS;
    QCheckBox *CheckBox1, *CheckBox2, *Cbo9, *CheckBox3, *CheckBox4;
    // all pages
    QPushButton *Button1, *Button2, *Button5;

    // Shows the dialog on that page; modal unless the caller asks otherwise
    // (tests look at it without a loop of its own).
    void ShowGeneralPage(int page, bool modal = true);
    int Page() const;

    // The handlers.
    void FormActivate();
    void BitBtn1Click();
    void Button2Click();
    void Button5Click();
    void BmpBut2change();
    void clrbox1change(Tclrbox& sender);
    void Chb2Click(QCheckBox* box);
    void PEdit1Click();
    void Button3Click();
    void Ped2Exit(TPEdit& field);
    void ComboBox1Change();
    void rbPClick();
    void SpeedButton1Click(int tag);
    void Button4Click();
    // Esc: a beep, and the dialog closes as Cancel closes it.
    void EscKey();
    // Cancel, Esc and the close box: the live changes are taken back.
    void reject() override;

    // The sheet colour the Color page edits (an index into the settings' colours).
    int ChosenColour() const;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void BuildFormatPage();
    void BuildOptionPage();
    void BuildTypefacePage();
    void BuildColorPage();
    void BuildFilesPage();
    void BuildAdvancedPage();
    void ShowSample(TCellColor w);
    void Refresh();
    void CharBoxChange(TSeparatorSetting which);

    TSheetSettings saved_{};
    // The default row height and column width the Option page showed.
    int shownRows_ = 0, shownCols_ = 0;
    bool updating_ = false;
    bool typefaceChanged_ = false;
};

// The dialog of the run, made on first use.
TGendlg* GeneralDialog();

} // namespace krv
