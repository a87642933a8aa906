/*
 * Gives each control a backing image and turns Qt's paint, resize, key and mouse events into calls
 * on the control's own virtual methods. Invalidated areas collect in invalid_ until PaintInvalid,
 * reached from Update or a paint event, has Paint draw them into the image; paintEvent then copies
 * the image to the screen and inverts the caret on top, so the image itself holds no caret.
 * painters_ counts the canvases open on the image, and a resize waits until that count is back at
 * 0. Key handlers run behind a QPointer because the preview or the control's own code may delete
 * the control.
 */
#include "platform/control.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPointer>
#include <cstring>

namespace krv {

// A canvas on a control's backing image; hands its drawing to the screen when done.
class TControlCanvas : public TCanvas {
public:
    // Counting itself in painters_ keeps ResizeBacking from replacing the image while this canvas
    // draws on it.
    explicit TControlCanvas(TCustomControl* owner) : TCanvas(&owner->backing_), owner_(owner) { ++owner->painters_; }
    ~TControlCanvas() override {
        // The painter must end first: PainterDone may carry out a waiting resize, which replaces
        // the image.
        Painter().end();
        if (owner_) {
            owner_->Flush(owner_->rect());
            owner_->PainterDone();
        }
    }

private:
    QPointer<TCustomControl> owner_;
};

namespace {

// A zero-sized QImage is null and cannot be painted on, so a 0 x 40 control still gets a 1 x 40
// image.
QSize BackingSize(const QWidget* w) { return QSize(std::max(1, w->width()), std::max(1, w->height())); }

// Buttons other than right and middle, the extra side buttons included, count as Left.
TMouseButton ButtonOf(Qt::MouseButton b) {
    switch (b) {
    case Qt::RightButton: return TMouseButton::Right;
    case Qt::MiddleButton: return TMouseButton::Middle;
    default: return TMouseButton::Left;
    }
}

} // namespace

TCustomControl::TCustomControl(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    backing_ = QImage(BackingSize(this), QImage::Format_RGB32);
    backing_.fill(Qt::white);
    // Starting wholly invalid makes the first paint event run Paint instead of showing the blank
    // image.
    invalid_ = QRegion(rect());
}

TCustomControl::~TCustomControl() = default;

void TCustomControl::Invalidate() { Invalidate(ClientRect()); }

void TCustomControl::Invalidate(const TRect& r) {
    QRect q = r.ToQRect().intersected(rect());
    if (q.isEmpty())
        return;
    invalid_ += q;
    QWidget::update(q);
}

void TCustomControl::Update() {
    // The painting_ test keeps Paint from being entered again; what Paint invalidates stays
    // pending for a later Update or paint event.
    if (!invalid_.isEmpty() && !painting_)
        PaintInvalid();
}

void TCustomControl::Repaint() {
    Invalidate();
    Update();
}

void TCustomControl::PaintInvalid() {
    if (backing_.size() != BackingSize(this))
        ResizeBacking();
    QRegion reg = invalid_.intersected(rect());
    // Cleared before Paint runs, so that areas invalidated during Paint are kept for the next
    // round and not wiped afterwards.
    invalid_ = QRegion();
    if (reg.isEmpty())
        return;
    painting_ = true;
    // This canvas is a plain TCanvas that does not count itself, so it is counted here. The inner
    // block destroys it before PainterDone may replace the image.
    ++painters_;
    {
        TCanvas c(&backing_);
        c.SetClipRegion(reg);
        Paint(c);
    }
    painting_ = false;
    QWidget::update(reg.boundingRect());
    PainterDone();
}

void TCustomControl::PainterDone() {
    if (--painters_ == 0 && resizePending_)
        ResizeBacking();
}

void TCustomControl::Flush(const QRect& r) { QWidget::update(r); }

std::unique_ptr<TCanvas> TCustomControl::GetCanvas() {
    // While another canvas is open the image keeps its old size, and the new canvas shares it.
    if (backing_.size() != BackingSize(this) && painters_ == 0)
        ResizeBacking();
    return std::make_unique<TControlCanvas>(this);
}

// With an area 100 rows high and dy = -10, rows 10..99 move to 0..89. Rows 90..99 keep their old
// pixels and are not invalidated here, so the caller has to redraw them.
void TCustomControl::ScrollBacking(const TRect& area, int dx, int dy) {
    TRect a = area.Intersected({0, 0, backing_.width(), backing_.height()});
    if (a.IsEmpty())
        return;
    // Pixels that stay inside the area after the move.
    TRect src = a.Intersected(a.Offset(-dx, -dy));
    if (!src.IsEmpty()) {
        const int bpp = 4;
        const int w = src.Width() * bpp;
        auto row = [&](int y) {
            uchar* line = backing_.scanLine(y);
            uchar* to = backing_.scanLine(y + dy);
            // With dy = 0 source and target overlap within one line, which memmove allows and
            // memcpy does not.
            std::memmove(to + (src.left + dx) * bpp, line + src.left * bpp, size_t(w));
        };
        // Moving down starts at the bottom row: with dy = 5, copying row 0 first would overwrite
        // row 5 before it had been moved.
        if (dy > 0)
            for (int y = src.bottom - 1; y >= src.top; --y)
                row(y);
        else
            for (int y = src.top; y < src.bottom; ++y)
                row(y);
    }
    // Pending parts travel with the pixels they cover and are cut at the area's edge; those
    // outside the area stay where they are.
    QRegion inside = invalid_.intersected(a.ToQRect());
    if (!inside.isEmpty())
        invalid_ = invalid_.subtracted(inside) + inside.translated(dx, dy).intersected(a.ToQRect());
    QWidget::update(a.ToQRect());
}

void TCustomControl::SetBounds(int left, int top, int w, int h) {
    QRect g(left, top, std::max(0, w), std::max(0, h));
    if (geometry() != g)
        setGeometry(g);
}

// ---- caret

void TCustomControl::CreateCaret(int w, int h) {
    DestroyCaret();
    caretW_ = w;
    caretH_ = h;
    caretHide_ = 1;
}

void TCustomControl::DestroyCaret() {
    // The old block must be queued while its size is still known; the later paint event copies the
    // image over it.
    if (caretW_ > 0)
        QWidget::update(QRect(caretPos_.x, caretPos_.y, caretW_, caretH_));
    caretW_ = caretH_ = 0;
    caretHide_ = 0;
}

void TCustomControl::SetCaretPos(int x, int y) {
    if (caretW_ > 0) {
        QWidget::update(QRect(caretPos_.x, caretPos_.y, caretW_, caretH_));
        QWidget::update(QRect(x, y, caretW_, caretH_));
    }
    // Stored even when there is no caret, so one created later appears at this position.
    caretPos_ = {x, y};
}

void TCustomControl::HideCaret() {
    if (caretW_ <= 0)
        return;
    ++caretHide_;
    QWidget::update(QRect(caretPos_.x, caretPos_.y, caretW_, caretH_));
}

void TCustomControl::ShowCaret() {
    // Surplus calls are ignored at level 0, so they cannot offset a later HideCaret. After
    // CreateCaret and one HideCaret the level is 2, and two calls are needed.
    if (caretW_ <= 0 || caretHide_ == 0)
        return;
    --caretHide_;
    QWidget::update(QRect(caretPos_.x, caretPos_.y, caretW_, caretH_));
}

void TCustomControl::UpdateAll(QWidget* root) {
    // Painting one control may invalidate another, hence the repeated passes; the limit ends the
    // loop when controls keep invalidating each other.
    for (int pass = 0; pass < 16; ++pass) {
        bool any = false;
        QList<QWidget*> all = root->findChildren<QWidget*>();
        all.prepend(root);
        for (QWidget* w : all)
            if (auto* c = dynamic_cast<TCustomControl*>(w); c && c->HasInvalid()) {
                any = true;
                c->Update();
            }
        if (!any)
            return;
    }
}

// ---- Qt events

void TCustomControl::paintEvent(QPaintEvent* e) {
    // Brings the image up to date before copying; an event that arrives while Paint is running
    // shows the image as it stands.
    if (!invalid_.isEmpty() && !painting_)
        PaintInvalid();
    QPainter p(this);
    p.drawImage(e->rect(), backing_, e->rect());
    if (CaretVisible()) {
        // XOR with white inverts the pixels: 0x102030 shows as 0xEFDFCF.
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.fillRect(QRect(caretPos_.x, caretPos_.y, caretW_, caretH_), Qt::white);
    }
}

void TCustomControl::resizeEvent(QResizeEvent*) {
    ResizeBacking();
    Resized();
}

void TCustomControl::ResizeBacking() {
    // A painter open on the image must finish before it is replaced.
    if (painters_ > 0) {
        // PainterDone calls back here when the last canvas closes.
        resizePending_ = true;
        return;
    }
    resizePending_ = false;
    QSize s = BackingSize(this);
    if (backing_.size() != s) {
        QImage n(s, QImage::Format_RGB32);
        n.fill(Qt::white);
        {
            QPainter p(&n);
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(0, 0, backing_);
        }
        backing_ = n;
        // The old picture is kept at the top left only as a stand-by; the whole control is painted
        // again at the new size.
        invalid_ = QRegion(rect());
        QWidget::update();
    }
}

TKeyPreview* KeyPreviewOf(const QWidget* control) {
    // Only the control's own window previews its keys: a dialog's parent is
    // the main window, which must not take the keys typed into the dialog.
    for (QWidget* w = control->parentWidget(); w; w = w->parentWidget()) {
        // A form with preview switched off is passed over and the search goes on upwards; the
        // window itself is still tested before the loop ends.
        if (auto* p = dynamic_cast<TKeyPreview*>(w); p && p->KeyPreviewOn())
            return p;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

void TCustomControl::keyPressEvent(QKeyEvent* e) {
    e->accept();
    TKeyStroke k = TranslateKeyPress(*e);
    QPointer<TCustomControl> self(this);
    TKeyPreview* pv = KeyPreviewOf(this);
    int key = k.vk;
    if (key) {
        // Auto-repeat events are not noted as new presses, though they still reach the preview and
        // KeyDown.
        if (!e->isAutoRepeat())
            NoteKeyDown(key);
        if (pv)
            pv->PreviewKeyDown(key, k.shift);
        if (key && self)
            KeyDown(key, k.shift);
    }
    // The character is judged apart from the key: clearing key in the preview stops KeyDown but
    // not KeyPress.
    if (k.ch > 0 && self) {
        char c = char(k.ch);
        if (pv)
            pv->PreviewKeyPress(c);
        if (c && self)
            KeyPress(c);
    }
}

void TCustomControl::keyReleaseEvent(QKeyEvent* e) {
    e->accept();
    TKeyStroke k = TranslateKeyRelease(*e);
    int key = k.vk;
    if (!key)
        return;
    QPointer<TCustomControl> self(this);
    if (TKeyPreview* pv = KeyPreviewOf(this))
        pv->PreviewKeyUp(key, k.shift);
    if (key && self)
        KeyUp(key, k.shift);
}

void TCustomControl::mousePressEvent(QMouseEvent* e) {
    QPoint p = e->position().toPoint();
    MouseDown(ButtonOf(e->button()), ShiftFromQt(e->modifiers(), e->buttons()), p.x(), p.y());
}

void TCustomControl::mouseMoveEvent(QMouseEvent* e) {
    QPoint p = e->position().toPoint();
    MouseMove(ShiftFromQt(e->modifiers(), e->buttons()), p.x(), p.y());
}

void TCustomControl::mouseReleaseEvent(QMouseEvent* e) {
    QPoint p = e->position().toPoint();
    MouseUp(ButtonOf(e->button()), ShiftFromQt(e->modifiers(), e->buttons()), p.x(), p.y());
}

void TCustomControl::mouseDoubleClickEvent(QMouseEvent* e) {
    QPoint p = e->position().toPoint();
    QPointer<TCustomControl> self(this);
    // Qt sends this event in place of the second press, so MouseDown is called from here as well,
    // marked with ssDouble. DblClick may delete the control, hence the guard.
    DblClick();
    if (self)
        MouseDown(ButtonOf(e->button()), ShiftFromQt(e->modifiers(), e->buttons()) | ssDouble, p.x(), p.y());
}

void TCustomControl::focusInEvent(QFocusEvent* e) {
    QWidget::focusInEvent(e);
    FocusIn();
}

void TCustomControl::focusOutEvent(QFocusEvent* e) {
    QWidget::focusOutEvent(e);
    FocusOut();
}

bool TCustomControl::focusNextPrevChild(bool next) {
    // Returning false makes QWidget hand the Tab key on to keyPressEvent.
    if (wantTabs_)
        return false;
    return QWidget::focusNextPrevChild(next);
}

} // namespace krv
