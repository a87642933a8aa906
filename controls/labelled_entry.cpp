/*
 * Joins a label, a line edit and an optional area on the right, drawn as a push button or an
 * up/down spin, into one entry field. The line edit holds the value as text, which the numeric
 * methods parse and write, and a change of that text reaches the host through OnMod. The event
 * filter passes the line edit's keys and focus changes to the Edit methods, while the control's
 * own mouse handlers serve the area. Those handlers share pressed_, state_ and step_ with the
 * drawing code and the repeat timer. Layout has to run whenever the margin, the size or the
 * presence of the area changes.
 */
#include "controls/labelled_entry.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <cmath>

#include "controls/edges.h"
#include "controls/number_text.h"
#include "platform/beep.h"
#include "platform/text.h"

namespace krv {

namespace {

constexpr int SpinSize = 16;

// One spin image: a square cut along its anti-diagonal, an up arrow in the
// upper-left half and a down arrow in the lower-right one; the pressed half
// is drawn darker.
void DrawSpinImage(TCanvas& c, int x0, int pressedHalf) {
    for (int y = 0; y < SpinSize; ++y)
        for (int x = 0; x < SpinSize; ++x) {
            // Signed distance from the anti-diagonal: -15 at the top left corner, 0 on the cut, 15
            // at the bottom right corner.
            const int d = x + y - (SpinSize - 1);
            TColor col = clSilver;
            if (d == 0)
                col = clGray;
            else if ((d < 0 && pressedHalf == 1) || (d > 0 && pressedHalf == 2))
                col = clGray;
            c.SetPixel(x0 + x, y, col);
        }
    // Up arrow: apex at (5, 2), base on row 6.
    for (int r = 0; r < 4; ++r)
        HLine(c, x0 + 5 - r, x0 + 6 + r, 3 + r, clBlack);
    // Down arrow: base on row 9, apex at (10, 13).
    for (int r = 0; r < 4; ++r)
        HLine(c, x0 + 7 + r, x0 + 14 - r, 9 + r, clBlack);
}

// Three images side by side, indexed like state_: 0 at rest, 1 with the up half pressed, 2 with
// the down half pressed. DrawArea relies on this order.
QImage MakeSpinGlyph() {
    QImage img(3 * SpinSize, SpinSize, QImage::Format_RGB32);
    TCanvas c(&img);
    for (int i = 0; i < 3; ++i)
        DrawSpinImage(c, i * SpinSize, i);
    return img;
}

// A small grid of cells with a pointer arrow over it.
QImage MakeButtonGlyph() {
    QImage img(20, 20, QImage::Format_RGB32);
    TCanvas c(&img);
    c.FillRect({0, 0, 20, 20}, clSilver);
    c.FillRect({2, 2, 18, 18}, clWhite);
    // Lines at 2, 7, 12 and 17 in both directions make a 3 x 3 grid.
    for (int i = 2; i <= 17; i += 5) {
        VLine(c, i, 2, 18, clGray);
        HLine(c, 2, 18, i, clGray);
    }
    // The right end of the rows moves out from 7 to 11 at r = 4 and 5, then falls back to 10,
    // which shapes the arrow head; the two lines below add its tail.
    for (int r = 0; r < 8; ++r)
        HLine(c, 6, 7 + r / 2 + (r > 5 ? 0 : r / 2), 6 + r, clBlack);
    c.Line(9, 11, 12, 16);
    c.Line(10, 11, 13, 16);
    return img;
}

QCursor MakePointCursor() {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    // An arrow with a small cell block at its tail: "point at a range".
    const QPoint arrow[] = {{0, 0}, {0, 15}, {4, 11}, {7, 17}, {9, 16}, {6, 10}, {11, 10}};
    p.setPen(Qt::white);
    p.setBrush(Qt::black);
    p.drawPolygon(arrow, 7);
    p.setBrush(Qt::white);
    p.setPen(Qt::black);
    p.drawRect(14, 14, 12, 9);
    p.drawLine(20, 14, 20, 23);
    p.drawLine(14, 18, 26, 18);
    // The painter has to finish before the pixmap it draws on is handed to the cursor.
    p.end();
    return QCursor(pm, 0, 0);
}

// Bevel styles of the right area: grey/white, black/silver, white/grey.
void AreaBevel(TCanvas& c, const TRect& r, int style) {
    static constexpr TColor first[] = {clGray, clBlack, clWhite};
    static constexpr TColor second[] = {clWhite, clSilver, clGray};
    EdgeLines(c, r, first[style], second[style]);
}

bool InsideInclusive(const TRect& r, int x, int y) {
    return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

} // namespace

// Set once at start-up from the system locale. A separator that is longer than one character or
// outside ASCII does not fit in a char and is replaced by a point.
char TPEdit::DecimalSeparator = [] {
    const QString p = QLocale::system().decimalPoint();
    return p.size() == 1 && p[0].unicode() < 128 ? char(p[0].unicode()) : '.';
}();

const QImage& TPEdit::SpinGlyph() {
    static const QImage img = MakeSpinGlyph();
    return img;
}

const QImage& TPEdit::ButtonGlyph() {
    static const QImage img = MakeButtonGlyph();
    return img;
}

// Built on the first call, not at start-up, because a QPixmap needs the application object to
// exist.
const QCursor& TPEdit::PointCursor() {
    static const QCursor cur = MakePointCursor();
    return cur;
}

TPEdit::TPEdit(QWidget* owner) : TCustomControl(owner) {
    label_ = new QLabel(this);
    label_->setAlignment(Qt::AlignRight | Qt::AlignTop);
    label_->installEventFilter(this);
    edit_ = new QLineEdit(this);
    edit_->setMaxLength(maxLength_);
    edit_->installEventFilter(this);
    label_->setBuddy(edit_);
    setFocusProxy(edit_);
    setFocusPolicy(Qt::StrongFocus);
    const QSize hint = edit_->sizeHint();
    resize(hint.width(), hint.height() + 2);
    // textChanged fires for text set from code as well as for typing, so OnMod handlers that set
    // the text must settle, or they would call themselves without end.
    QObject::connect(edit_, &QLineEdit::textChanged, this, [this] {
        if (OnMod)
            OnMod(*this);
    });
    // Esc in an empty field gives the focus back to where it came from.
    focusWatch_ = QObject::connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        // Only a widget outside this control is remembered. When the focus arrives from another
        // application, old is null and the earlier widget is kept.
        if (now == edit_ && old && old != this && !isAncestorOf(old))
            remembered_ = old;
    });
    SetLabelColor(clBlack);
    setCursor(Qt::ArrowCursor);
    Layout();
}

TPEdit::~TPEdit() {
    // The focus moves while the base class takes the children down: by then this is no TPEdit.
    QObject::disconnect(focusWatch_);
    label_->removeEventFilter(this);
    edit_->removeEventFilter(this);
}

void TPEdit::SetLabelColor(TColor c) {
    QPalette p = label_->palette();
    p.setColor(QPalette::WindowText, ToQColor(c));
    label_->setPalette(p);
}

TColor TPEdit::LabelColor() const { return FromQColor(label_->palette().color(QPalette::WindowText)); }

void TPEdit::Layout() {
    label_->setGeometry(0, 2, margin_, height());
    // A control narrower than its margin and area gives the edit a width of zero, never a negative
    // one.
    const int w = std::max(0, width() - margin_ - (HasArea() ? AreaWidth : 0));
    edit_->setGeometry(margin_, 0, w, height());
}

QSize TPEdit::sizeHint() const {
    const QSize edit = edit_->sizeHint();
    return {margin_ + edit.width() + (HasArea() ? AreaWidth : 0), edit.height() + 2};
}

// Uses the same width sum as Layout, so the area starts exactly where the edit ends. Change the
// two together, or drawing and hit tests drift away from the edit.
TRect TPEdit::AreaRect() const {
    const int w = std::max(0, width() - margin_ - (HasArea() ? AreaWidth : 0));
    return {margin_ + w, 0, width(), height()};
}

void TPEdit::Resized() {
    Layout();
    Invalidate();
}

void TPEdit::FitCaption(const std::string& s, bool force) {
    const std::string full = s.substr(0, MaxText);
    // The test is against the text on show, so a caption that was shortened is fitted again when
    // set again. SetMargin forces the fit because its caption is unchanged but the room is not.
    if (!force && ToQString(full) == label_->text())
        return;
    // The unshortened caption is kept, so that a wider margin can bring back what was cut.
    caption_ = full;
    QString shown = ToQString(full);
    const QFontMetrics fm(label_->font());
    if (ellipse_ && fm.horizontalAdvance(shown) > margin_) {
        QString fit;
        // Finds the longest beginning that fits the margin together with its three dots. If not
        // even one letter fits, the dots stand alone.
        for (int n = 1; n <= shown.size(); ++n) {
            const QString t = shown.left(n) + QStringLiteral("...");
            if (fm.horizontalAdvance(t) > margin_)
                break;
            fit = shown.left(n);
        }
        shown = fit + QStringLiteral("...");
    }
    label_->setText(shown);
    Invalidate();
}

void TPEdit::SetCaption(const std::string& s) { FitCaption(s, false); }

std::string TPEdit::ShownCaption() const { return FromQString(label_->text()); }

void TPEdit::SetMargin(int m) {
    margin_ = std::max(0, m);
    FitCaption(caption_, true);
    Layout();
    updateGeometry();
    Repaint();
}

void TPEdit::SetEllipse(bool on) {
    ellipse_ = on;
    Invalidate();
}

std::string TPEdit::Text() const { return FromQString(edit_->text()); }

void TPEdit::SetText(const std::string& s) { edit_->setText(ToQString(std::string_view(s).substr(0, MaxText))); }

void TPEdit::SetMaxlength(int n) {
    maxLength_ = std::max(0, n);
    // 0 stands for no limit of its own, and 32767 is the line edit's default maximum.
    edit_->setMaxLength(maxLength_ == 0 ? 32767 : maxLength_);
}

void TPEdit::SetButton(bool on) {
    button_ = on;
    Layout();
    updateGeometry();
    setCursor(on ? PointCursor() : QCursor(Qt::ArrowCursor));
    Invalidate();
}

void TPEdit::SetUpdn(bool on) {
    updn_ = on;
    // A spin needs its area beside the text as a push button does.
    Layout();
    updateGeometry();
    setCursor(on ? QCursor(Qt::ArrowCursor) : PointCursor());
    Invalidate();
}

double TPEdit::Valr() {
    if (Onval) {
        // A host with Onval supplies the value in place of the text; if it leaves r untouched, the
        // result is 0.
        double r = 0;
        Onval(*this, r);
        return r;
    }
    return LeadingNumber(Text(), DecimalSeparator);
}

void TPEdit::SetValr(double x) {
    std::string s;
    if (Int) {
        // Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3. The 1e15 test also fails
        // for NaN and infinity, which keeps the cast to long long within its range.
        const double r = std::round(x);
        s = std::fabs(r) < 1e15 ? std::to_string(static_cast<long long>(r)) : GeneralNumberText(r, DecimalSeparator);
    } else {
        s = GeneralNumberText(x, DecimalSeparator);
    }
    SetText(s.substr(0, MaxNumberText));
}

int TPEdit::Vali() const { return LeadingInteger(Text()); }

void TPEdit::SetVali(int i) { SetText(std::to_string(i)); }

void TPEdit::Step(bool up) {
    // The step is stored rather than passed, since the repeat timer calls TakeStep with nothing
    // but this field to go by.
    step_ = up ? Inc : -Inc;
    TakeStep();
}

void TPEdit::TakeStep() {
    const double old = Valr();
    double v = old + step_;
    // An overflowing sum falls back to the old value. The negated comparison below is also true
    // for NaN, which therefore becomes MinVal.
    if (!std::isfinite(v))
        v = old;
    if (!(v >= MinVal))
        v = MinVal;
    // A MaxVal of 0 means no upper limit. With MaxVal 15 and a step of 1, a value of 15 goes to 16
    // and is cut back to 15.
    if (MaxVal != 0 && v > MaxVal)
        v = MaxVal;
    SetValr(v);
    SetLabelColor(clBlack);
    // OnExit runs after each step as it does when the focus leaves, so a host that reads the value
    // there also sees spin changes.
    if (OnExit)
        OnExit(*this);
}

void TPEdit::Paint(TCanvas& c) {
    c.FillRect(ClientRect(), clBtnFace);
    if (HasArea())
        DrawArea(c);
}

// Draws at once on its own canvas so that a press shows without waiting for a paint event; Paint
// uses the other overload.
void TPEdit::DrawArea() {
    if (!HasArea())
        return;
    auto c = GetCanvas();
    DrawArea(*c);
}

void TPEdit::DrawArea(TCanvas& c) {
    const TRect area = AreaRect();
    TRect r = area;
    if (r.IsEmpty())
        return;
    if (updn_) {
        AreaBevel(c, r, 0);
        r = r.Inflated(-1, -1);
        AreaBevel(c, r, 1);
        r = r.Inflated(-1, -1);
        AreaBevel(c, r, 2);
        // state_ picks the image in the strip: state 2 starts at x = 32.
        c.BitBlt({area.left + 2, area.top + 2, area.left + 2 + SpinSize, area.top + 2 + SpinSize}, SpinGlyph(),
                 state_ * SpinSize, 0);
        return;
    }
    OutlineRect(c, r, clBlack);
    r = r.Inflated(-1, -1);
    c.FillRect(r, clBtnFace);
    AreaBevel(c, r, state_ ? 1 : 2);
    r = r.Inflated(-1, -1);
    // The picture moves one pixel right and down while pressed, and the clip below keeps it inside
    // the frame.
    if (state_)
        r = r.Offset(1, 1);
    const TRect dst{r.left, r.top, r.right - 1, r.bottom - 1};
    c.SaveDC();
    c.IntersectClipRect(dst);
    c.BitBlt(dst, ButtonGlyph(), 1, 1);
    c.RestoreDC();
}

void TPEdit::MouseDown(TMouseButton b, TShiftState, int x, int y) {
    if (b == TMouseButton::Right) {
        if (!edit_->text().isEmpty())
            edit_->clear();
        return;
    }
    if (b != TMouseButton::Left)
        return;
    edit_->setFocus(Qt::MouseFocusReason);
    // Set even without an area; MouseMove and MouseUp go by it to tell a press that began here.
    pressed_ = true;
    if (!HasArea())
        return;
    if (!updn_) {
        state_ = 1;
        DrawArea();
        return;
    }
    const int d = x - AreaRect().left;
    if (!(1 < d && d < SpinSize))
        return;
    MessageBeep(BeepDefault);
    // The halves meet where d + y is 16: at d = 4, y = 5 the press steps up, at d = 12, y = 10 it
    // steps down, and on the line itself nothing is stepped.
    if (d < SpinSize - y) {
        step_ = Inc;
        state_ = 1;
    } else if (d > SpinSize - y) {
        step_ = -Inc;
        state_ = 2;
    } else {
        return;
    }
    if (!timer_) {
        timer_ = std::make_unique<TTimer>();
        timer_->OnTimer = [this] {
            // The first tick comes after RepeatDelay; from then on the timer runs at
            // RepeatInterval.
            timer_->SetInterval(RepeatInterval);
            if (pressed_ && state_ != 0) {
                // A step runs host handlers, which may throw. Stopping the timer first keeps the
                // same failure from coming back on every tick.
                try {
                    TakeStep();
                } catch (...) {
                    timer_->Stop();
                    throw;
                }
            }
        };
    }
    timer_->Start(RepeatDelay);
    DrawArea();
    TakeStep();
}

void TPEdit::MouseMove(TShiftState, int x, int y) {
    // Only the push button follows the pointer, coming up when it leaves the area and going down
    // again on return. A spin keeps the half that was pressed.
    if (!pressed_ || !button_ || updn_)
        return;
    const int s = InsideInclusive(AreaRect(), x, y) ? 1 : 0;
    if (s != state_) {
        state_ = s;
        DrawArea();
    }
}

void TPEdit::MouseUp(TMouseButton b, TShiftState, int x, int y) {
    if (b != TMouseButton::Left)
        return;
    // The press is saved and all state cleared before OnDblClick, so the handler finds the control
    // at rest. For the push button that event means one full click: pressed here and released over
    // the area.
    const bool was = pressed_;
    pressed_ = false;
    state_ = 0;
    if (timer_)
        timer_->Stop();
    DrawArea();
    if (was && button_ && !updn_ && InsideInclusive(AreaRect(), x, y) && OnDblClick)
        OnDblClick(*this);
}

void TPEdit::focusInEvent(QFocusEvent* e) {
    TCustomControl::focusInEvent(e);
    edit_->setFocus(e->reason());
}

void TPEdit::EditFocusIn() {
    SetLabelColor(FocusColor);
    if (OnEnter)
        OnEnter(*this);
}

void TPEdit::EditFocusOut() {
    SetLabelColor(clBlack);
    if (OnExit)
        OnExit(*this);
}

void TPEdit::MoveToNeighbour(int delta) {
    QObject* owner = parent();
    if (!owner)
        return;
    QList<QWidget*> comps;
    for (QObject* o : owner->children())
        if (auto* w = qobject_cast<QWidget*>(o))
            comps.push_back(w);
    const int n = int(comps.size());
    const int i = int(comps.indexOf(this));
    if (n == 0 || i < 0)
        return;
    // Wraps at both ends: from index 0 of 4, a delta of -1 gives (-1 + 4) % 4 = 3. If the widget
    // found there is no TPEdit, the focus stays put rather than skipping on.
    QWidget* next = comps[((i + delta) % n + n) % n];
    if (auto* f = dynamic_cast<TPEdit*>(next))
        f->edit_->setFocus(Qt::TabFocusReason);
}

void TPEdit::EditKeyDown(int& key, TShiftState shift) {
    // The host sees the key first and may change it; the switch acts on the changed value. A key
    // set to 0 counts as used up.
    if (OnKeyDown)
        OnKeyDown(*this, key, shift);
    switch (key) {
    case VK_PRIOR:
    case VK_NEXT:
        if (updn_) {
            Step(key == VK_PRIOR);
            key = 0;
        }
        break;
    case VK_UP:
    case VK_DOWN:
        MoveToNeighbour(key == VK_UP ? -1 : 1);
        key = 0;
        break;
    // This is F9. The host works on a copy of the text, which then replaces the field's contents.
    case VK_F1 + 8: {
        MessageBeep(BeepDefault);
        if (oncalc) {
            std::string t = Text();
            oncalc(*this, t);
            SetText(t);
        }
        key = 0;
        break;
    }
    case VK_RETURN:
        edit_->clearFocus();
        key = 0;
        break;
    case VK_ESCAPE:
        // Esc works in stages: it clears a filled field first, and only in an empty one gives the
        // focus back or drops it.
        if (!edit_->text().isEmpty()) {
            edit_->clear();
        } else if (remembered_) {
            remembered_->setFocus(Qt::OtherFocusReason);
        } else {
            edit_->clearFocus();
        }
        key = 0;
        break;
    default: break;
    }
}

bool TPEdit::DialogTakesEsc(const QKeyEvent& e) {
    auto* dialog = qobject_cast<QDialog*>(window());
    if (!dialog)
        return false;
    // The dialog gets a copy, so the accepted flag of the original event is untouched. A new event
    // starts out accepted, so a dialog that does not want the key has to ignore it.
    QKeyEvent copy(e.type(), e.key(), e.modifiers(), e.nativeScanCode(), e.nativeVirtualKey(), e.nativeModifiers(),
                   e.text(), e.isAutoRepeat(), e.count());
    QCoreApplication::sendEvent(dialog, &copy);
    return copy.isAccepted();
}

bool TPEdit::eventFilter(QObject* watched, QEvent* e) {
    if (watched == label_) {
        if (e->type() == QEvent::MouseButtonPress)
            edit_->setFocus(Qt::MouseFocusReason);
        return false;
    }
    if (watched != edit_)
        return TCustomControl::eventFilter(watched, e);
    switch (e->type()) {
    case QEvent::KeyPress: {
        const auto& press = *static_cast<QKeyEvent*>(e);
        const TKeyStroke k = TranslateKeyPress(press);
        if (k.vk == 0)
            return false;
        // A dialog that takes Esc does so before EditKeyDown, so neither OnKeyDown nor the
        // clearing of the field happens then.
        if (k.vk == VK_ESCAPE && DialogTakesEsc(press))
            return true;
        int key = k.vk;
        EditKeyDown(key, k.shift);
        // A key that was used up or changed is withheld from the line edit; otherwise the edit
        // would still act on the original.
        return key == 0 || key != k.vk;
    }
    case QEvent::FocusIn: EditFocusIn(); return false;
    case QEvent::FocusOut: EditFocusOut(); return false;
    case QEvent::MouseButtonRelease:
        // Runs before the line edit handles the release itself, and false lets that handling
        // follow.
        if (OnClick)
            OnClick(*this);
        return false;
    default: return false;
    }
}

} // namespace krv
