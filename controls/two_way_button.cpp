/*
 * Turns a press into one of two callbacks according to the half of the button it lands in, or into
 * OnClick in mode None. MouseDown picks half_, paints it and calls FireHalf; with rep_ set, a
 * timer goes on calling FireHalf until MouseUp clears the state. Paint derives the sunken look and
 * the choice of picture from the same half_ and pressed_.
 */
#include "controls/two_way_button.h"

#include <QPointer>

#include "controls/edges.h"
#include "platform/beep.h"

namespace krv {

Tspdbtn::Tspdbtn(QWidget* owner) : TCustomControl(owner), glyph_(1, 1, QImage::Format_RGB32) {
    glyph_.fill(Qt::white);
    resize(24, 24);
}

Tspdbtn::~Tspdbtn() = default;

void Tspdbtn::SetMode(Tspmode m) {
    mode_ = m;
    Invalidate();
}

void Tspdbtn::SetGlyph(const QImage& g) {
    // A null image becomes a 1 x 1 one, which Paint takes as no picture.
    glyph_ = g.isNull() ? QImage(1, 1, QImage::Format_RGB32) : g.convertToFormat(QImage::Format_RGB32);
    Invalidate();
}

void Tspdbtn::SetRep(bool on) {
    rep_ = on;
    Invalidate();
}

void Tspdbtn::SetCaption(const std::string& s) {
    const std::string t = s.substr(0, 255);
    if (t == caption_)
        return;
    caption_ = t;
    Invalidate();
}

void Tspdbtn::Paint(TCanvas& c) {
    const TRect r = ClientRect();
    c.FillRect(r.Inflated(-1, -1), clSilver);
    const bool down = half_ != 0 || (mode_ == Tspmode::None && pressed_);
    if (!down) {
        EdgeLines(c, {r.left, r.top, r.right - 1, r.bottom - 1}, clWhite, clGray);
        HLine(c, r.left, r.right, r.bottom - 1, clBlack);
        VLine(c, r.right - 1, r.top, r.bottom, clBlack);
    } else {
        EdgeLines(c, r, clBlack, clWhite);
        const TRect in{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
        VLine(c, in.left, in.top, in.bottom - 1, clGray);
        HLine(c, in.left, in.right - 1, in.top, clGray);
    }
    if (glyph_.width() <= 1)
        return;
    const int w = mode_ == Tspmode::None ? glyph_.width() : glyph_.width() / 3;
    // A 48 pixel wide glyph holds three 16 pixel pictures; half_ 2 starts the copy at x = 32.
    const int sx = mode_ == Tspmode::None ? 0 : half_ * w;
    const TRect in = r.Inflated(-2, -2);
    const int left = in.left + (in.Width() - w) / 2;
    const int top = in.top + (in.Height() - glyph_.height()) / 2;
    c.BitBlt({left, top, left + w, top + glyph_.height()}, glyph_, sx, 0);
}

void Tspdbtn::FireHalf() {
    if (half_ == 1 && OnUpclick)
        OnUpclick(*this);
    else if (half_ == 2 && OnDnclick)
        OnDnclick(*this);
}

void Tspdbtn::MouseDown(TMouseButton b, TShiftState, int x, int y) {
    if (b != TMouseButton::Left)
        return;
    pressed_ = true;
    int half = 0;
    switch (mode_) {
    case Tspmode::None:
        if (OnClick) {
            // The handler may delete this button; the guarded pointer then turns null and the
            // members are left alone.
            QPointer<Tspdbtn> self(this);
            OnClick(*this);
            if (!self)
                return;
        }
        Repaint();
        return;
    case Tspmode::Horiz: half = x < width() / 2 ? 1 : x > width() / 2 ? 2 : 0; break;
    case Tspmode::Vert: half = y < height() / 2 ? 1 : y > height() / 2 ? 2 : 0; break;
    case Tspmode::Diag:
        if (1 < x && x < width()) {
            MessageBeep(BeepDefault);
            // The split runs where x + y equals the height, and a point on it picks no half. In a
            // 24 pixel square (5, 5) is the first half and (20, 10) the second.
            half = x < height() - y ? 1 : x > height() - y ? 2 : 0;
        }
        break;
    }
    if (half == 0)
        return;
    half_ = half;
    if (rep_) {
        if (!timer_) {
            timer_ = std::make_unique<TTimer>();
            timer_->OnTimer = [this] {
                // The first tick comes after RepeatDelay; from then on the shorter interval holds.
                timer_->SetInterval(RepeatInterval);
                if (pressed_ && half_ != 0) {
                    try {
                        FireHalf();
                    } catch (...) {
                        // Stopped so that a failing handler is not called again while the button
                        // stays down.
                        timer_->Stop();
                        throw;
                    }
                }
            };
        }
        timer_->Start(RepeatDelay);
    }
    // Painted first, so the button looks pressed while the handler runs.
    Repaint();
    FireHalf();
}

void Tspdbtn::MouseUp(TMouseButton b, TShiftState, int, int) {
    if (b != TMouseButton::Left)
        return;
    pressed_ = false;
    half_ = 0;
    if (timer_)
        timer_->Stop();
    Repaint();
}


} // namespace krv
