/*
 * Reflows the text of a cell range to a pixel width and runs the dialog that asks for range, width
 * and padding. On the first show the grid selection is copied into the range field, and the width
 * field is worked out from the columns it covers. Ok resolves the range and hands it to the
 * reflow, which measures text on an off-screen canvas. Double-clicking the range field hides the
 * dialog while the user points, and a callback brings it back with the new range.
 */
#include "dialogs/justify_tool.h"

#include <tuple>

#include <QCheckBox>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "data/tool_host.h"
#include "controls/labelled_entry.h"
#include "data/justify.h"
#include "dialogkit/dialog_kit.h"
#include "engine/values/addresses.h"
#include "engine/store/cell_store.h"
#include "platform/beep.h"
#include "platform/typed_keys.h"
#include "sheetview/grid.h"
#include "sheetview/range_prompt.h"
#include "sheetview/row_painter.h"
#include "sheetview/worksheet_window.h"

namespace krv {

namespace {

// QPointer goes null by itself when Qt destroys the dialog, so JustifyDialogIfMade never returns a
// dangling pointer.
QPointer<TJustifyDlg> Dialog;

// The font the range's lines are measured in: its first cell's size and
// typeface, else the sheet's default cell font.
TFont JustifyFont(const TRangeRec& range) {
    // With no active sheet a default-built painter supplies the font. It is a local declared
    // before the reference, so the reference stays valid to the end.
    const TForm2* sheet = ActiveSheet();
    TRowPainter defaults;
    const TRowPainter& painter = sheet ? sheet->Painter : defaults;
    // The corners may come in either order, so the minimum of each pair gives the upper left cell.
    const PoolRef first = FindCell(std::min(range.row1, range.row2), std::min(range.col1, range.col2));
    if (!first) return MakeCellFont(painter.DefaultFontName, painter.DefaultFontSize, 0);
    const TCellRec* c = Cell(first);
    // Typeface 255 is not looked up in the painter's fonts; Arial stands in for it.
    return MakeCellFont(c->typeface == 255 ? std::string("Arial") : painter.CellFontName(c->typeface),
                        painter.CellFontSize(c->fontSize), 0);
}

} // namespace

// One pixel is enough for the image because the canvas only measures text. The font must be set
// before JustifyCells calls back, and the callback borrows the canvas by reference, so it must not
// outlive this call.
void JustifyRange(const TRangeRec& range, int width, bool pad) {
    QImage scratch(1, 1, QImage::Format_RGB32);
    TCanvas canvas(&scratch);
    if (IsValidRange(range)) canvas.SetFont(JustifyFont(range));
    JustifyCells(range, width, pad, [&canvas](std::string_view s) { return canvas.TextWidth(s); });
    ToolHost().RefreshActiveView();
}

TJustifyDlg::TJustifyDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Justify"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(300, 132);
    auto* Bevel1 = new QFrame(this);
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Bevel1->setGeometry(6, 6, 288, 86);
    PEdit1 = new TPEdit(this);
    PEdit1->SetCaption("&Justify Range: ");
    PEdit1->SetMargin(96);
    PEdit1->SetButton(true);
    PEdit1->SetMaxlength(40);
    PEdit1->SetBounds(12, 12, 276, 22);
    PEdit1->OnDblClick = [this](TPEdit&) { PEdit1DblClick(); };
    PEdit2 = new TPEdit(this);
    PEdit2->SetCaption("&Width: ");
    PEdit2->SetMargin(96);
    PEdit2->Int = true;
    PEdit2->Inc = 1;
    PEdit2->MinVal = 0;
    PEdit2->SetButton(true);
    PEdit2->SetUpdn(true);
    PEdit2->SetBounds(12, 38, 176, 22);
    EvaluateOnExit(*PEdit2);
    CheckBox1 = new QCheckBox(QStringLiteral("&Pad:"), this);
    CheckBox1->setLayoutDirection(Qt::RightToLeft);
    CheckBox1->setGeometry(12, 64, 92, 22);
    auto* label = new QLabel(QStringLiteral("Use Spaces Between Words"), this);
    label->setGeometry(110, 64, 180, 22);
    std::tie(Button1, Button2) = OkCancelButtons(*this, [this] { BitBtn1Click(); }, [this] { Button2Click(); });
    Button1->setGeometry(124, 100, 80, 26);
    Button2->setGeometry(212, 100, 80, 26);
}

void TJustifyDlg::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    FormActivate();
}

void TJustifyDlg::FormActivate() {
    // Coming back from pointing shows the dialog again; with Reload already false the pointed
    // range and the other entries survive.
    if (!Reload) return;
    SavedSelection = GetGridSelection();
    Reload = false;
    std::string text;
    RangeTextPlain(SavedSelection, text);
    PEdit1->SetText(text);
    UpdateWidth();
}

// Sums the column widths and stores quarter pixels, dropping the remainder: three columns of 65
// pixels give 195 / 4 = 48. Without a pane or a valid range the width becomes 0.
void TJustifyDlg::UpdateWidth() {
    const TRangeRec r = FieldRange(*PEdit1, SavedSelection);
    int pixels = 0;
    if (const TGrid* pane = ActiveGrid(); pane && IsValidRange(r))
        for (int c = std::min(r.col1, r.col2); c <= std::max(r.col1, r.col2) && c < MaxCols; ++c)
            pixels += pane->ColWidth(c);
    PEdit2->SetVali(pixels / 4);
}

// The width goes back to pixels here, so a field of 48 reflows at 192.
void TJustifyDlg::BitBtn1Click() {
    SetGridSelection(SavedSelection);
    const TRangeRec range = FieldRangeOrEmpty(*PEdit1);
    hide();
    JustifyRange(range, PEdit2->Vali() * 4, CheckBox1->isChecked());
}

void TJustifyDlg::Button2Click() {
    SetGridSelection(SavedSelection);
    hide();
}

// The starting range is read from the field before the dialog hides. The owner is repainted at
// once so that the area the dialog covered is redrawn before pointing starts.
void TJustifyDlg::PEdit1DblClick() {
    const TRangeRec start = FieldRange(*PEdit1, SavedSelection);
    MessageBeep(0);
    hide();
    if (QWidget* owner = parentWidget()) owner->repaint();
    PointPrompt("Justify Range", [this](const std::string& text) { JustifyPointDone(text); }, start);
}

// Text and width are set before show, whose showEvent runs FormActivate again; that returns early
// because Reload is false.
void TJustifyDlg::JustifyPointDone(const std::string& text) {
    PEdit1->SetText(text);
    UpdateWidth();
    show();
    raise();
    GiveKeysTo(this);
}

TJustifyDlg* JustifyDialogIfMade() { return Dialog; }

void ShowJustifyDialog(QWidget* owner) { ShowKeptDialog(Dialog, owner); }

} // namespace krv
