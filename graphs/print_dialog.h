#pragma once
// The print dialog: the printer, what to print (the used area, a range or a
// named graph), the options page (margins, borders, header and footer, text
// scale, frame, monochrome, orientation), printer setup, the preview and
// printing to a text file.
#include <QDialog>
#include <QPointer>
#include <QPrinter>
#include <functional>
#include <string>

#include "engine/store/records.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace krv {

class TForm2;
class TPEdit;

class Tmyprint : public QDialog {
public:
    explicit Tmyprint(QWidget* owner = nullptr);
    ~Tmyprint() override;

    QStackedWidget* Notebook1;
    // Page 0.
    QComboBox* cmb1;
    QLabel* Label2;
    QRadioButton *rb1, *rb2, *rb3;
    TPEdit* PEdit1;
    QComboBox* cmb2;
    QCheckBox* CheckBox1;
    QPushButton *BtP, *Btt, *Bte, *Btv, *Btf, *Btc;
    // Page 1.
    TPEdit *Ped1, *Ped2, *Ped3, *Ped4;
    QPushButton* Button5;
    TPEdit *PEdit2, *PEdit3, *Phead, *Pfoot;
    QCheckBox *cb3, *cb4;
    QComboBox* cmb3;
    QCheckBox *cb1, *cb2;
    QRadioButton *rb5, *RB6;
    QPushButton *BtO, *BtC2, *BtP2;

    // Set by the Print command: the next activation loads the selection and
    // settings. Another sheet than the one loaded, current at an activation
    // or when the dialog acts, is loaded as well: the dialog acts on the
    // sheet that is current, with that sheet's ranges.
    bool FirstActivation = true;
    // The printer every print goes to: an installed one, or a PDF file when none is.
    QPrinter Printer{QPrinter::HighResolution};
    // The entry of cmb1 that prints to a PDF file, -1 when printers are installed.
    int PdfEntry = -1;

    // The save dialog: true with the chosen name when confirmed.
    std::function<bool(const std::string& filter, const std::string& defaultExt, std::string& fileName)> SaveDialog;
    // The help file at a context.
    std::function<void(int context)> OnHelp;
    // The preview, shown modally; replaceable so that tests can look at it.
    std::function<void(Tmyprint& owner)> RunPreview;

    void ShowPage(int page);
    void FormActivate();
    void PrinterChosen(int index);
    void btn1Click();
    void BtOClick();
    void SetupClick();
    void PreviewClick();
    void PrintToFileClick();
    void ScaleChanged();
    void PointAt(TPEdit& field);

    // The stored selection and the used area.
    TRangeRec Selection;
    TRangeRec UsedArea;

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void FillPrinters();
    void RadioChanged();
    void StoreSheetSettings();

    QPointer<TForm2> loaded_; // the sheet whose ranges the dialog shows
};

// Clear while a print runs from the dialog: a second press does nothing.
extern bool PrintGuard;

} // namespace krv
