/*
 * Shows the pages of the active worksheet on screen with paging, zooming and a text scale, and
 * holds the status form shown while printing. The page box passes its paint, resize and mouse
 * events to the dialog, whose PaintPage has PrintPages draw the current page into a rectangle made
 * from Home, Centre and Zoom. A change of text scale goes through ActiveSettings.printScale, from
 * which PrintPages reads it, followed by a new page count. The abort form reaches the running
 * layout only through the global PrintAbort.
 */
#include "graphs/print_preview.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <cstdio>

#include "controls/dialog_buttons.h"
#include "controls/labelled_entry.h"
#include "engine/store/cell_store.h"
#include "graphs/graph_dialog.h"
#include "graphs/print_engine.h"
#include "platform/beep.h"
#include "platform/vkeys.h"

namespace krv {

// ---- abort form

TAbortForm::TAbortForm(QWidget* owner) : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("AbortForm"));
    setWindowTitle(QStringLiteral("Printer Status"));
    auto* box = new QVBoxLayout(this);
    Label4 = new QLabel(this);
    Label4->setWordWrap(true);
    Label1 = new QLabel(QStringLiteral("Page:"), this);
    Label2 = new QLabel(QStringLiteral("Lines:"), this);
    Gauge1 = new QProgressBar(this);
    Gauge1->setRange(0, 100);
    Gauge1->setValue(0);
    QPalette pal = Gauge1->palette();
    pal.setColor(QPalette::Highlight, ToQColor(clNavy));
    Gauge1->setPalette(pal);
    // The button only sets the flag; the layout tests it before the next row and then ends the
    // job.
    BitBtn1 = DialogButton(this, "Abort Printing", [] { PrintAbort = true; });
    for (QWidget* w : {static_cast<QWidget*>(Label4), static_cast<QWidget*>(Label1), static_cast<QWidget*>(Label2),
                       static_cast<QWidget*>(Gauge1), static_cast<QWidget*>(BitBtn1)})
        box->addWidget(w);
    resize(260, 160);
}

// Escape arrives here. The inherited reject would hide the form while printing went on, so it
// presses the abort button instead.
void TAbortForm::reject() { BitBtn1->click(); }

void TAbortForm::SetPrinterName(const std::string& name) { Label4->setText(QString::fromStdString(name)); }

void TAbortForm::ShowProgress(int percent, int line, int page) {
    // A single page with more than 66 lines reports over 100 percent, hence the clamp.
    Gauge1->setValue(std::clamp(percent, 0, 100));
    Label2->setText(QStringLiteral("Line: %1").arg(line));
    Label1->setText(QStringLiteral("Page: %1").arg(page));
}

// ---- page area

TPreviewBox::TPreviewBox(TPviewdlg* owner) : TCustomControl(owner), dlg_(owner) {
    setObjectName(QStringLiteral("PaintBox1"));
    setCursor(Qt::CrossCursor);
}

void TPreviewBox::Paint(TCanvas& canvas) { dlg_->PaintPage(canvas); }

// A new size makes the page rectangle and its centre stale, so the layout is redone, which also
// drops the zoom.
void TPreviewBox::Resized() { dlg_->PreviewLayout(); }

void TPreviewBox::MouseDown(TMouseButton b, TShiftState, int x, int y) { dlg_->BoxDown(b, x, y); }

void TPreviewBox::MouseMove(TShiftState, int x, int y) { dlg_->BoxMove(x, y); }

void TPreviewBox::MouseUp(TMouseButton b, TShiftState, int x, int y) { dlg_->BoxUp(b, x, y); }

// ---- the preview

TPviewdlg::TPviewdlg(QWidget* owner) : QDialog(owner, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("Pviewdlg"));
    setWindowTitle(QStringLiteral("Preview"));
    setWindowState(Qt::WindowMaximized);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    auto* tools = new QWidget(this);
    auto* row = new QHBoxLayout(tools);
    PEdit1 = CaptionedField(tools, "Page: ", 110);
    PEdit1->Int = true;
    PEdit1->SetUpdn(true);
    PEdit1->Inc = 1;
    PEdit1->MinVal = 1;
    auto* of = new QLabel(QStringLiteral("of"), tools);
    L2 = new QLabel(tools);
    L2->setMinimumWidth(30);
    auto button = [&](const char* name, const char* text, const char* hint) {
        auto* b = new QToolButton(tools);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QString::fromLatin1(text));
        b->setToolTip(QString::fromLatin1(hint));
        return b;
    };
    spout = button("spout", "+", "Zoom In");
    spin = button("spin", "-", "Zoom Out");
    spall = button("spall", "All", "Reset Scale");
    SpPg = button("SpPg", "Page", "Print Current Page");
    spMpg = button("spMpg", "Pages", "Print All");
    SpClose = button("SpClose", "Close", "Exit Preview Mode");
    Label3 = new QLabel(tools);
    PEdit2 = CaptionedField(tools, "&Text (%) ", 130);
    PEdit2->Int = true;
    PEdit2->SetUpdn(true);
    PEdit2->Inc = 10;
    PEdit2->MinVal = 50;
    PEdit2->MaxVal = 300;
    Button1 = DialogButton(tools, "Fit", [this] { FitClick(); });
    Button1->setToolTip(QStringLiteral("Resize to 1 Pg"));
    // No default button: an Enter belongs to the field it is typed in.
    Button1->setAutoDefault(false);
    for (QWidget* w : std::initializer_list<QWidget*>{PEdit1, of, L2, spout, spin, spall, SpPg, spMpg, SpClose, Label3,
                                                      PEdit2, Button1})
        row->addWidget(w);
    row->addStretch(1);
    box->addWidget(tools);
    auto* panel = new QWidget(this);
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, ToQColor(clGray));
    panel->setPalette(pal);
    auto* inner = new QVBoxLayout(panel);
    inner->setContentsMargins(2, 2, 2, 2);
    PaintBox1 = new TPreviewBox(this);
    inner->addWidget(PaintBox1);
    box->addWidget(panel, 1);

    connect(spout, &QToolButton::clicked, this, [this] { ZoomIn(); });
    connect(spin, &QToolButton::clicked, this, [this] { ZoomOut(); });
    connect(spall, &QToolButton::clicked, this, [this] {
        PreviewLayout();
        Redraw();
    });
    connect(SpPg, &QToolButton::clicked, this, [this] { PrintCurrentPage(); });
    connect(spMpg, &QToolButton::clicked, this, [this] { PrintAllPages(); });
    // Only hidden: the next show runs FormActivate, which starts again at page 1 without zoom.
    connect(SpClose, &QToolButton::clicked, this, [this] { hide(); });
    PEdit1->OnMod = [this](TPEdit&) { PageChanged(); };
    PEdit2->OnExit = [this](TPEdit&) { ScaleEntered(); };
    // Enter acts on its field and leaves the focus there for the next number.
    PEdit1->OnKeyDown = [this](TPEdit&, int& key, TShiftState) {
        if (key != VK_RETURN) return;
        key = 0;
        PageChanged();
    };
    PEdit2->OnKeyDown = [this](TPEdit&, int& key, TShiftState) {
        if (key != VK_RETURN) return;
        key = 0;
        ScaleEntered();
    };
    resize(900, 700);
}

TPviewdlg::~TPviewdlg() {
    // The fields are child widgets, destroyed after this body by the QWidget base. A callback
    // fired during that time would run on a dialog already half gone.
    PEdit1->OnMod = nullptr;
    PEdit1->OnKeyDown = nullptr;
    PEdit2->OnExit = nullptr;
    PEdit2->OnKeyDown = nullptr;
}

void TPviewdlg::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    FormActivate();
}

void TPviewdlg::FormActivate() {
    painting_ = false;
    // Filling the fields may run their callbacks; the flag holds back painting until size, page
    // count and limits are all set. PreviewLayout comes before CountPages, which uses its page
    // size.
    activating_ = true;
    Zoom = 1.0;
    CurPage = 1;
    PreviewLayout();
    PageCount = CountPages();
    PEdit1->MaxVal = std::max(PageCount, 1);
    PEdit1->SetVali(1);
    scaleFresh_ = true;
    PEdit2->SetVali(ActiveSettings.printScale);
    activating_ = false;
    Redraw();
}

void TPviewdlg::PreviewLayout() {
    // Fits a page with sides of 85 to 110 into the box less 16 pixels on each side. In landscape,
    // 1100 by 850 is used whole, while 1100 by 425 gives a width of 550; portrait takes its width
    // from the height, so 850 gives 656. The minimum of 16 below covers a box not yet laid out.
    int W = PaintBox1->width() - 32, H = PaintBox1->height() - 32;
    if (CurrentPrinter().pageLayout().orientation() == QPageLayout::Landscape) {
        const int a = W * 85 / 110;
        if (H < a)
            W = H * 110 / 85;
        else
            H = a;
    } else {
        W = H * 85 / 110;
    }
    PageW = std::max(W, 16);
    PageH = std::max(H, 16);
    Home = {(PaintBox1->width() - PageW) / 2 + PageW / 2, (PaintBox1->height() - PageH) / 2 + PageH / 2};
    Centre = Home;
    Zoom = 1.0;
}

int TPviewdlg::CountPages() {
    QImage scratch(100, 100, QImage::Format_RGB32);
    TCanvas c(&scratch);
    // Page 0 makes PrintPages count without drawing, so the scratch canvas stays untouched. The
    // call still resets the shared PageSpans and PrintPercent.
    const int n = PrintPages(1, 0, 0, false, &c, PageH - 8, PageW - 8, 0);
    L2->setText(QString::number(n));
    return n;
}

void TPviewdlg::Redraw() {
    if (activating_) return;
    PaintBox1->Repaint();
}

void TPviewdlg::PaintPage(TCanvas& canvas) {
    canvas.FillRect(PaintBox1->ClientRect(), clWhite);
    // Printing processes events, so a paint can arrive in the middle of a job. A second PrintPages
    // would then overwrite the page number, metrics and PrintAbort of the running one, so the box
    // stays blank.
    if (busy_) return;
    char zoom[16];
    std::snprintf(zoom, sizeof zoom, "%8.2f", Zoom);
    Label3->setText(QString::fromLatin1(zoom) + QLatin1Char('x'));
    const int w = int(std::lround(Zoom * PageW)), h = int(std::lround(Zoom * PageH));
    const TRect page{Centre.x - w / 2, Centre.y - h / 2, Centre.x - w / 2 + w, Centre.y - h / 2 + h};
    PageBox = page;
    canvas.FillRect({page.right + 1, page.top + 7, page.right + 7, page.bottom + 7}, clBlack);
    canvas.FillRect({page.left + 7, page.bottom + 1, page.right + 7, page.bottom + 7}, clBlack);
    canvas.FillRect(page, clWhite);
    painting_ = true;
    canvas.SaveDC();
    PrintPages(1, CurPage, page.left + 4, false, &canvas, h - 8, w - 8, page.top + 4);
    canvas.RestoreDC();
    painting_ = false;
    // The repaint has wiped the rubber band, and drawing it once more to erase it would leave a
    // stray one.
    bandShown_ = false;
}

void TPviewdlg::ZoomIn() {
    Zoom *= 1.25;
    Centre = Home;
    Redraw();
}

void TPviewdlg::ZoomOut() {
    // 0.8 undoes one step of 1.25, and 1.0, the whole page, is the floor.
    Zoom = std::max(Zoom * 0.8, 1.0);
    Centre = Home;
    Redraw();
}

void TPviewdlg::PageChanged() {
    // Only pages that exist: a number beyond them shows as the last one.
    CurPage = std::clamp(PEdit1->Vali(), 1, std::max(PageCount, 1));
    // An empty field is left alone, so a number can be retyped from scratch.
    if (!PEdit1->Text().empty() && PEdit1->Vali() != CurPage) PEdit1->SetVali(CurPage);
    if (!activating_) Redraw();
}

void TPviewdlg::ScaleEntered() {
    if (activating_) return;
    const int v = std::clamp(PEdit2->Vali(), 50, 300);
    PEdit2->SetVali(v);
    if (!scaleFresh_) {
        PrintPercent = v;
        ActiveSettings.printScale = int16_t(v);
        // Another scale moves the page breaks, so the old page number loses its meaning and the
        // view returns to page 1.
        CurPage = 1;
        PEdit1->SetVali(1);
    }
    PageCount = CountPages();
    PEdit1->MaxVal = std::max(PageCount, 1);
    scaleFresh_ = false;
    Redraw();
}

void TPviewdlg::FitClick() {
    int s = ActiveSettings.printScale, step = 32;
    // PrintPages reads the scale from the settings, so each trial is stored there; the last call
    // of count therefore decides which scale remains.
    auto count = [&](int scale) {
        ActiveSettings.printScale = int16_t(std::clamp(scale, MinPrintPercent, MaxPrintPercent));
        CurPage = 1;
        return CountPages();
    };
    int p = count(s);
    if (p < 2) {
        do {
            s += step;
            p = count(s);
        } while (p <= 1 && s <= 200);
    }
    // Narrows down to the largest scale that gives one page, by halving the step. Starting at 100
    // with 90 as the largest fit, step 32 tries 68, which fits, and goes back to 100; 16 tries 84,
    // 8 tries 92 and 84, 4 tries 88, 2 tries 90, and step 1 tries 91 and stops at 90. Setting p to
    // 2 marks the scale stepped back to as too large without counting it again.
    for (;;) {
        bool floor = false;
        while (p > 1) {
            s -= step;
            if (s <= MinPrintPercent) {
                floor = true;
                break;
            }
            p = count(s);
        }
        if (floor) break;
        if (step > 1) {
            s += step;
            p = 2;
        }
        step /= 2;
        if (step == 0 || s < 50) break;
    }
    // 50 is also the field's minimum, so a long range may still take several pages after a fit.
    s = std::max(s, 50);
    PageCount = count(s);
    PrintPercent = s;
    PEdit2->SetVali(s);
    PEdit1->MaxVal = std::max(PageCount, 1);
    PEdit1->SetVali(1);
    Redraw();
    scaleFresh_ = false;
}

void TPviewdlg::PrintCurrentPage() {
    busy_ = true;
    PrintSinglePage(1, CurPage);
    busy_ = false;
    Redraw();
}

void TPviewdlg::PrintAllPages() {
    busy_ = true;
    PrintSinglePage(1, -1);
    busy_ = false;
    Redraw();
}

void TPviewdlg::DrawBand(TCanvas& c) {
    // With an Xor pen a second drawing of the same rectangle restores the pixels, so this both
    // shows and erases the band.
    c.SetPen({clWhite, 1, TPenStyle::Solid, TPenMode::Xor});
    c.SetBrush(TBrush::Clear());
    c.Rectangle(band_);
}

void TPviewdlg::BoxDown(TMouseButton, int x, int y) {
    dragging_ = true;
    dragStart_ = {x, y};
    bandShown_ = false;
}

void TPviewdlg::BoxMove(int x, int y) {
    if (!dragging_) return;
    auto c = PaintBox1->GetCanvas();
    // The old band has to be erased before band_ changes, as only the same rectangle cancels
    // itself.
    if (bandShown_) DrawBand(*c);
    band_ = {std::min(dragStart_.x, x), std::min(dragStart_.y, y), std::max(dragStart_.x, x) + 1,
             std::max(dragStart_.y, y) + 1};
    bandShown_ = band_.Width() >= 4 || band_.Height() >= 4;
    if (bandShown_) DrawBand(*c);
}

void TPviewdlg::BoxUp(TMouseButton b, int x, int y) {
    if (!dragging_) return;
    dragging_ = false;
    if (bandShown_) {
        auto c = PaintBox1->GetCanvas();
        DrawBand(*c);
        bandShown_ = false;
    }
    const int dw = std::abs(x - dragStart_.x), dh = std::abs(y - dragStart_.y);
    // The middle of the drag, or the clicked point, measured from the page's centre. Scaled by the
    // zoom change and subtracted from Home, it brings that point to the middle of the box.
    double dx = (dragStart_.x + x) / 2.0 - Centre.x, dy = (dragStart_.y + y) / 2.0 - Centre.y;
    if (b == TMouseButton::Right) {
        if (Zoom == 1.0) return;
        Zoom *= 0.8;
        if (Zoom <= 1.0) {
            Zoom = 1.0;
            MessageBeep(0);
            Centre = Home;
        } else {
            Centre = {Home.x - int(std::lround(dx * 0.8)), Home.y - int(std::lround(dy * 0.8))};
        }
    } else {
        if (dw >= 4 || dh >= 4) {
            // The larger share of the box decides, so the whole band stays in view. A band 250
            // wide in a box of 1000 by 800, and 100 high, gives 0.25: the zoom grows fourfold and
            // an offset of 50 becomes 200. A plain click only recentres.
            const double f = std::max(double(dw) / PaintBox1->width(), double(dh) / PaintBox1->height());
            if (f > 0) {
                Zoom /= f;
                dx = std::round(dx / f);
                dy = std::round(dy / f);
            }
        }
        Centre = {Home.x - int(dx), Home.y - int(dy)};
    }
    Redraw();
}

} // namespace krv
