/*
 * Lets the user draw, move, resize, edit and click push buttons that lie on the worksheet panes
 * and carry a macro text. The band functions turn a mouse drag into a rectangle for AddButton,
 * which wires the new button's callbacks to the window. The button handles its own mouse and key
 * events and reports a finished drag through Onmodify, so that its anchor cell and offset are
 * recomputed. Those anchors decide the pane a button sits on and go into the saved records.
 * Deleting a button only hides it: it stays in the button list but is skipped on writing.
 */
#include "sheetview/sheet_buttons.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPlainTextEdit>
#include <QRubberBand>
#include <QVBoxLayout>

#include "controls/macro_toolbar.h"
#include "controls/dialog_buttons.h"
#include "controls/memo_field.h"
#include "platform/beep.h"
#include "platform/control.h"
#include "platform/text.h"
#include "platform/vkeys.h"
#include "sheetview/grid.h"
#include "sheetview/worksheet_window.h"

namespace krv {

int ButtonDrawMode = 0;
std::string QuickGraphName;
std::function<void()> OnButtonDrawn;

namespace {

// Empty until SetButtonMacroRunner is called; ButtonClick tests it first, since calling an empty
// std::function throws.
TButtonMacroRunner MacroRunner;

constexpr int HitInset = 4;   // the hit-test rectangle inside the button
constexpr int HitReach = 3;   // how near an edge counts as on it
// DragOutline takes this off each side and mouseReleaseEvent adds it back, so a press and release
// without movement gives the same geometry.
constexpr int OutlineInset = 2;
constexpr int HandleSize = 5;
constexpr int MinDrawn = 8;
constexpr int DrawnWidth = 40, DrawnHeight = 20;

// The band being drawn in button-drawing mode.
struct TBandState {
    // Set between button down and button up; moves and releases on another pane are ignored.
    TGrid* pane = nullptr;
    QPoint start;
    // The pane's panel owns the band. The pointer turns null if the panel goes first, so a later
    // delete does not hit a dead object.
    QPointer<QRubberBand> band;
} Band;

// The rectangle between two corners, whichever way round they are.
QRect Between(QPoint a, QPoint b) {
    // Both corners belong to the QRect, so x from 10 to 50 gives a width of 41; ButtonBandUp takes
    // the one off again.
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

} // namespace

void SetButtonMacroRunner(TButtonMacroRunner runner) { MacroRunner = std::move(runner); }

// ---- the dialog

TBtndlg::TBtndlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("User Button"));
    setWindowFlags(Qt::Tool);
    auto* column = new QVBoxLayout(this);
    auto* l1 = new QLabel(QStringLiteral("&Button Caption"), this);
    Edit1 = new QLineEdit(this);
    l1->setBuddy(Edit1);
    auto* l2 = new QLabel(QStringLiteral("&Macro"), this);
    Memo1 = new TMemo(this);
    l2->setBuddy(Memo1);
    column->addWidget(l1);
    column->addWidget(Edit1);
    column->addWidget(l2);
    column->addWidget(Memo1);
    auto* row = new QHBoxLayout;
    // The result codes differ from Qt's 0 and 1, so leaving with Escape, which returns 0, changes
    // nothing in EditButton.
    OkButton = DialogButton(this, "&Ok", [this] { done(ResultOk); });
    CancelButton = DialogButton(this, "&Cancel", [this] { done(ResultCancel); });
    DeleteButton = DialogButton(this, "&Delete", [this] { done(ResultDelete); });
    OkButton->setDefault(true);
    for (QPushButton* b : {OkButton, CancelButton, DeleteButton}) row->addWidget(b);
    column->addLayout(row);
}

// ---- the button

TMbtn::TMbtn(QWidget* parent) : QPushButton(parent) {
    // Without tracking, Qt sends moves only while a mouse button is down, and the edge cursors
    // would not follow a hovering pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

std::string TMbtn::Caption() const { return FromQString(text()); }
void TMbtn::SetCaption(const std::string& caption) { setText(ToQString(caption)); }

// For a button 40 wide the edge lines are x = 4 and x = 36: 8 to 32 is interior, 1 to 7 near the
// left, 33 to 39 near the right, and column 0 is outside.
int TMbtn::HitTest(const QPoint& p) const {
    const int left = HitInset, right = width() - HitInset, top = HitInset, bottom = height() - HitInset;
    const int x = p.x(), y = p.y();
    if (x - left > HitReach && right - x > HitReach && y - top > HitReach && bottom - y > HitReach) return 15;
    if (left - x > HitReach || x - right > HitReach || top - y > HitReach || y - bottom > HitReach) return 0;
    // Opposite bits can meet on a small button: at width 12, x = 6 is within 3 of both 4 and 8,
    // which gives 3 if y is near neither line.
    int code = 0;
    if (std::abs(x - left) <= HitReach) code |= 1;
    if (std::abs(x - right) <= HitReach) code |= 2;
    if (std::abs(y - top) <= HitReach) code |= 4;
    if (std::abs(y - bottom) <= HitReach) code |= 8;
    return code;
}

// Shifts the edges named in pressCode_ by the pointer's travel since the press; 15 shifts all
// four, a move. With a width of 40, code 2 and 10 pixels to the right, the right edge goes from 38
// to 48, and the release widens the 46 pixel outline to 50.
QRect TMbtn::DragOutline(const QPoint& global) const {
    const QPoint d = global - pressAt_;
    const QRect inner = rect().adjusted(OutlineInset, OutlineInset, -OutlineInset, -OutlineInset);
    // Here r and b lie one past the last pixel, so the width is r - l even after a swap; the
    // return line converts back.
    int l = inner.left(), t = inner.top(), r = inner.right() + 1, b = inner.bottom() + 1;
    if (pressCode_ & 1) l += d.x();
    if (pressCode_ & 2) r += d.x();
    if (pressCode_ & 4) t += d.y();
    if (pressCode_ & 8) b += d.y();
    // Edges dragged past each other swap.
    if (r < l) std::swap(l, r);
    if (b < t) std::swap(t, b);
    const QPoint origin = mapToGlobal(QPoint(0, 0));
    return QRect(QPoint(l, t) + origin, QPoint(r - 1, b - 1) + origin);
}

// The outline is stored before the parent test because mouseReleaseEvent takes the final geometry
// from it.
void TMbtn::ShowOutline(const QRect& screen) {
    outline_ = screen;
    if (!parentWidget()) return;
    // The band is a child of the panel, since a child of the button would be clipped to the
    // button's area.
    if (!band_) band_ = new QRubberBand(QRubberBand::Rectangle, parentWidget());
    band_->setGeometry(QRect(parentWidget()->mapFromGlobal(screen.topLeft()), screen.size()));
    band_->show();
}

void TMbtn::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::RightButton) {
        EditButton();
        return;
    }
    if (e->button() != Qt::LeftButton) return;
    Pressed = true;
    if (!EditMode) {
        QPushButton::mousePressEvent(e);
        return;
    }
    setFocus();
    dragging_ = false;
    pressAt_ = e->globalPosition().toPoint();
    pressCode_ = HitTest(e->position().toPoint());
    // QPushButton has not seen this press, so the release passed to it makes no click; clicking
    // starts with the next press.
    if (pressCode_ == 0) {
        EditMode = false;
        update();
        return;
    }
    dragging_ = true;
    // Zero travel gives the starting outline, so a release without a move finds outline_ already
    // set for this drag.
    ShowOutline(DragOutline(pressAt_));
}

void TMbtn::mouseMoveEvent(QMouseEvent* e) {
    if (!EditMode) {
        QPushButton::mouseMoveEvent(e);
        return;
    }
    if (!dragging_) {
        // Indexed by the HitTest code: 5 (left and top) and 10 (right and bottom) share one
        // diagonal, 6 and 9 the other. Opposite pairs such as 3 keep the arrow.
        static const Qt::CursorShape shapes[16] = {
            Qt::ArrowCursor,     Qt::SizeHorCursor,  Qt::SizeHorCursor,  Qt::ArrowCursor,
            Qt::SizeVerCursor,   Qt::SizeFDiagCursor, Qt::SizeBDiagCursor, Qt::ArrowCursor,
            Qt::SizeVerCursor,   Qt::SizeBDiagCursor, Qt::SizeFDiagCursor, Qt::ArrowCursor,
            Qt::ArrowCursor,     Qt::ArrowCursor,    Qt::ArrowCursor,    Qt::SizeAllCursor};
        setCursor(shapes[HitTest(e->position().toPoint())]);
        return;
    }
    ShowOutline(DragOutline(e->globalPosition().toPoint()));
}

void TMbtn::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    Pressed = false;
    if (!EditMode || !dragging_) {
        if (!EditMode) {
            QPushButton::mouseReleaseEvent(e);
        }
        return;
    }
    dragging_ = false;
    if (band_) band_->hide();
    // Even an outline collapsed to nothing comes out 4 pixels wide and high here.
    const QRect r = outline_.adjusted(-OutlineInset, -OutlineInset, OutlineInset, OutlineInset);
    QWidget* panel = parentWidget();
    const QRect local(panel ? panel->mapFromGlobal(r.topLeft()) : r.topLeft(), r.size());
    // A drag past the panel's left border is refused whole: the old geometry stays and Onmodify is
    // not called.
    if (local.left() < 0) {
        MessageBeep(BeepDefault);
        return;
    }
    setGeometry(local);
    // Must follow setGeometry, because modifyrc reads the new position from the button.
    if (Onmodify) Onmodify(*this);
    update();
}

// The worksheet window previews a button's keys as it does its panes'
// (Ctrl+Break among them), through the same key mapping.
void TMbtn::keyPressEvent(QKeyEvent* e) {
    const TKeyStroke k = TranslateKeyPress(*e);
    int key = k.vk;
    // The preview can run code that destroys this button, so self is checked before a member is
    // used again.
    QPointer<TMbtn> self(this);
    if (TKeyPreview* preview = KeyPreviewOf(this); key && preview) preview->PreviewKeyDown(key, k.shift);
    if (!self) return;
    if (key && OnKeyDown) OnKeyDown(*this, key);
    if (key) QPushButton::keyPressEvent(e);
}

void TMbtn::keyReleaseEvent(QKeyEvent* e) {
    const TKeyStroke k = TranslateKeyRelease(*e);
    int key = k.vk;
    QPointer<TMbtn> self(this);
    if (TKeyPreview* preview = KeyPreviewOf(this); key && preview) preview->PreviewKeyUp(key, k.shift);
    if (key && self) QPushButton::keyReleaseEvent(e);
}

void TMbtn::paintEvent(QPaintEvent* e) {
    QPushButton::paintEvent(e);
    if (!EditMode) return;
    QPainter p(this);
    p.setPen(Qt::black);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    if (!hasFocus()) return;
    const QRect c = rect().adjusted(3, 3, -3, -3);
    for (const QPoint& corner : {c.topLeft(), c.topRight(), c.bottomLeft(), c.bottomRight()}) {
        const QRect handle(corner.x() - HandleSize / 2, corner.y() - HandleSize / 2, HandleSize, HandleSize);
        // XOR with white inverts the pixels underneath. Centred on (3, 3), the top-left handle
        // covers pixels 1 to 5 both ways.
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.fillRect(handle, Qt::white);
    }
}

void TMbtn::EditButton() {
    TBtndlg dlg(window());
    dlg.Edit1->setText(text());
    dlg.Memo1->setPlainText(ToQString(Macro));
    // The dialog has not been shown yet, so its size hint is used for its size.
    tbarmenu::ExplodeRect(QRect(mapToGlobal(QPoint(0, 0)), size()), QRect(dlg.mapToGlobal(QPoint(0, 0)), dlg.sizeHint()));
    const int result = RunDialog ? RunDialog(dlg) : dlg.exec();
    if (result == TBtndlg::ResultDelete) {
        hide();
    } else if (result == TBtndlg::ResultOk) {
        setText(dlg.Edit1->text());
        std::string macro = FromQString(dlg.Memo1->toPlainText());
        // Lines are joined with nothing between them: {Beep} above {Home} becomes {Beep}{Home}.
        // Erasing first keeps line breaks from using up the 255 characters.
        std::erase(macro, '\n');
        Macro = macro.substr(0, ButtonMacroMax);
    }
}

// ---- the worksheet window's buttons

TMbtn* TForm2::AddButton(const std::string& caption, const std::string& macro, int x, int y, int width, int height) {
    // The parent must be set before ReanchorButton, which finds the pane through it; x and y are
    // coordinates of this panel.
    auto* b = new TMbtn(Grid1->GetCellPanel());
    b->SetCaption(caption);
    b->Macro = macro.substr(0, ButtonMacroMax);
    ReanchorButton(*b, x, y);
    b->setGeometry(x, y, width, height);
    b->EditMode = true;
    b->OnClick = [this](TMbtn& s) { ButtonClick(s); };
    b->Onmodify = [this](TMbtn& s) { modifyrc(s); };
    b->OnKeyDown = [this](TMbtn& s, int& key) { Btkeydown(s, key); };
    // With the button as context the connection ends when it is destroyed. OnClick is looked up at
    // the click, so it may be replaced later.
    QObject::connect(b, &QPushButton::clicked, b, [b] {
        if (b->OnClick) b->OnClick(*b);
    });
    b->show();
    return b;
}

namespace {

// Whether the pane shows the top-left corner of the cell among its scrolling cells.
bool ShowsCell(const TGrid& pane, int row, int col) {
    if (!pane.isVisible() || row < pane.Toprow() || col < pane.Leftcol()) return false;
    const TRect r = pane.CellRect(row, col);
    return pane.GetCellPanel()->rect().contains(r.left, r.top);
}

} // namespace

TGrid* TForm2::ButtonPane(const TMbtn& button) const {
    return button.parentWidget() == Grid2->GetCellPanel() ? Grid2 : Grid1;
}

// A button stays while its pane shows the anchor cell. Otherwise it goes from the first pane to
// the second if the window is split and the cell shows there; from the second pane it returns to
// the first, whether or not the cell shows there.
void TForm2::PlaceSheetButtons() {
    for (TMbtn* b : SheetButtonList()) {
        TGrid* home = ButtonPane(*b);
        if (ShowsCell(*home, b->AnchorRow, b->AnchorCol)) continue;
        TGrid* to = split_ && home == Grid1 && ShowsCell(*Grid2, b->AnchorRow, b->AnchorCol) ? Grid2 : Grid1;
        if (to == home) continue;
        // Read before setParent, which itself hides the widget; otherwise a deleted button could
        // not be told from a live one.
        const bool deleted = b->isHidden();
        const TRect r = to->CellRect(b->AnchorRow, b->AnchorCol);
        b->setParent(to->GetCellPanel());
        b->move(r.left + b->Dx, r.top + b->Dy);
        b->setVisible(!deleted);
    }
}

// Finds the cell under the point and keeps the remainder: x = 70 in a cell starting at 64 gives Dx
// = 6.
void TForm2::ReanchorButton(TMbtn& button, int x, int y) {
    const TGrid* pane = ButtonPane(button);
    int col, row;
    pane->CellAtPoint(x, y, col, row);
    const TRect r = pane->CellRect(row, col);
    button.AnchorRow = row;
    button.AnchorCol = col;
    button.Dx = x - r.left;
    button.Dy = y - r.top;
}

void TForm2::ButtonClick(TMbtn& button) {
    ActivePane()->FocusGrid();
    if (MacroRunner) MacroRunner(button.Macro);
}

void TForm2::Btkeydown(TMbtn& button, int& key) {
    if (key != VK_DELETE) return;
    // Zero keeps keyPressEvent from passing the key on to QPushButton.
    key = 0;
    button.hide();
    ActivePane()->FocusGrid();
}

void TForm2::modifyrc(TMbtn& button) { ReanchorButton(button, button.x(), button.y()); }

// Returns a copy, hidden buttons included. PlaceSheetButtons needs that, since reparenting changes
// the child lists walked here.
std::vector<TMbtn*> TForm2::SheetButtonList() const {
    std::vector<TMbtn*> out;
    for (const TGrid* pane : {Grid1, Grid2})
        for (QObject* o : pane->GetCellPanel()->children())
            if (auto* b = dynamic_cast<TMbtn*>(o)) out.push_back(b);
    return out;
}

std::vector<TSheetButtonRec> TForm2::WriteSheetButtons() const {
    std::vector<TSheetButtonRec> out;
    for (const TMbtn* b : SheetButtonList()) {
        // True after an explicit hide, not when merely the parent is hidden, so buttons on an
        // unshown pane are still saved.
        if (b->isHidden()) continue;
        TSheetButtonRec r{};
        r.caption.set(b->Caption().substr(0, ButtonCaptionMax));
        r.macro.set(b->Macro);
        r.anchorRow = int16_t(b->AnchorRow);
        r.anchorCol = int16_t(b->AnchorCol);
        r.dx = b->Dx;
        r.dy = b->Dy;
        r.width = b->width();
        r.height = b->height();
        out.push_back(r);
    }
    return out;
}

void TForm2::ReadSheetButton(const TSheetButtonRec& rec) {
    const int row = std::clamp<int>(rec.anchorRow, 0, GridMaxRow), col = std::clamp<int>(rec.anchorCol, 0, GridMaxCol);
    const TRect anchor = Grid1->CellRect(row, col);
    const TRect origin = Grid1->CellRect(Grid1->Toprow(), Grid1->Leftcol());
    // Summed in 64 bits so that a huge offset in the record cannot overflow before it is limited.
    const int64_t x = int64_t(anchor.left) + rec.dx - origin.left, y = int64_t(anchor.top) + rec.dy - origin.top;
    // Sizes and places from a file stay within what a panel can show.
    constexpr int64_t limit = 1 << 20;
    // A width of 0 becomes 1 and a place of 2000000 becomes 1048576, so the cast to int loses
    // nothing.
    auto fit = [](int64_t v, int64_t lo, int64_t hi) { return int(std::clamp(v, lo, hi)); };
    AddButton(rec.caption.str(), rec.macro.str(), fit(x, -limit, limit), fit(y, -limit, limit),
              fit(rec.width, 1, limit), fit(rec.height, 1, limit));
}

// ---- drawing a button

bool ButtonBandDown(TForm2& form, TGrid& pane, int x, int y) {
    if (!ButtonDrawMode) return false;
    form.MakeActivePane(&pane);
    Band.pane = &pane;
    Band.start = QPoint(x, y);
    // Removes a band left by a drag that had no release; deleting null does nothing.
    delete Band.band;
    Band.band = new QRubberBand(QRubberBand::Rectangle, pane.GetCellPanel());
    Band.band->setGeometry(Between(Band.start, Band.start));
    Band.band->show();
    return true;
}

bool ButtonBandMove(TGrid& pane, int x, int y) {
    if (!ButtonDrawMode || Band.pane != &pane || !Band.band) return false;
    Band.band->setGeometry(Between(Band.start, QPoint(x, y)));
    return true;
}

bool ButtonBandUp(TForm2& form, TGrid& pane, int x, int y) {
    if (!ButtonDrawMode || Band.pane != &pane) return false;
    delete Band.band;
    Band.pane = nullptr;
    const QRect r = Between(Band.start, QPoint(x, y));
    // Width and height are judged separately: a drag of 5 by 30 gives 40 by 30, and a plain click
    // 40 by 20.
    const int w = r.width() - 1 < MinDrawn ? DrawnWidth : r.width() - 1;
    const int h = r.height() - 1 < MinDrawn ? DrawnHeight : r.height() - 1;
    form.AddButton(QuickGraphName, "{Beep}", r.left(), r.top(), w, h);
    // One drag makes one button: the mode is already off when OnButtonDrawn runs.
    ButtonDrawMode = 0;
    pane.Select = true;
    if (OnButtonDrawn) OnButtonDrawn();
    return true;
}

} // namespace krv
