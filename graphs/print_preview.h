#pragma once
// The print preview (the pages of the print range on a simulated sheet of
// paper, with zoom, page choice and a text scale fitted to one page) and the
// abort form shown while a printer job runs.
#include <QDialog>
#include <string>

#include "platform/canvas.h"
#include "platform/control.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace krv {

class TPEdit;

class TAbortForm : public QDialog {
public:
    explicit TAbortForm(QWidget* owner = nullptr);
    void SetPrinterName(const std::string& name);
    void ShowProgress(int percent, int line, int page);

    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label4;
    QProgressBar* Gauge1;
    QPushButton* BitBtn1;

protected:
    // Escape presses the button: the form stays until the job has ended.
    void reject() override;
};

class TPviewdlg;

// The page area: the page box and the zoom rubber band.
class TPreviewBox : public TCustomControl {
public:
    explicit TPreviewBox(TPviewdlg* owner);

protected:
    void Paint(TCanvas& canvas) override;
    void Resized() override;
    void MouseDown(TMouseButton b, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton b, TShiftState shift, int x, int y) override;

private:
    TPviewdlg* dlg_;
};

class TPviewdlg : public QDialog {
public:
    explicit TPviewdlg(QWidget* owner = nullptr);
    // The fields outlive the dialog's own part while it is destroyed: a
    // focus leaving them then must reach no handler of it.
    ~TPviewdlg() override;

    TPreviewBox* PaintBox1;
    TPEdit* PEdit1;
    QLabel* L2;
    QToolButton *spout, *spin, *spall, *SpPg, *spMpg, *SpClose;
    QLabel* Label3;
    TPEdit* PEdit2;
    QPushButton* Button1;

    double Zoom = 1.0;
    int CurPage = 1;
    int PageCount = 0;
    // The page box at zoom 1.
    int PageW = 0, PageH = 0;
    TPoint Home, Centre;
    TRect PageBox; // as last painted

    void FormActivate();
    void PreviewLayout();
    int CountPages();
    void PaintPage(TCanvas& canvas);
    void ZoomIn();
    void ZoomOut();
    void FitClick();
    void PageChanged();
    void ScaleEntered();
    void PrintCurrentPage();
    void PrintAllPages();
    void BoxDown(TMouseButton b, int x, int y);
    void BoxMove(int x, int y);
    void BoxUp(TMouseButton b, int x, int y);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void Redraw();
    void DrawBand(TCanvas& c);
    bool painting_ = false;
    bool busy_ = false;
    bool activating_ = false;
    bool scaleFresh_ = false;
    bool dragging_ = false;
    TPoint dragStart_;
    TRect band_;
    bool bandShown_ = false;
};

} // namespace krv
