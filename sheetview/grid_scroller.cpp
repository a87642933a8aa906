/*
 * Draws and drives a scroller whose thumb travels from Min to Mid while Position may go on to Max.
 * Layout derives the arrows and the track from the client size and hands over to CalcThumb, which
 * the range, band and position setters run again. Presses, drags and timer ticks all move through
 * SetPosition, the one place that calls OnChange. The press state is shared by the mouse handlers,
 * the timer and Paint, and lasts from MouseDown to MouseUp.
 */
#include "sheetview/grid_scroller.h"

#include <algorithm>
#include <cstdint>

namespace krv {

namespace {
constexpr int FirstRepeat = 400;
constexpr int NextRepeat = 50;
constexpr int ArrowBox = 14;
// A thumb gets shorter than this only when the track itself is shorter.
constexpr int MinThumb = 8;
} // namespace

Twscroll::Twscroll(QWidget* parent) : TCustomControl(parent) {
    resize(16, 100);
    repeat_.OnTimer = [this] { Repeat(); };
    Layout();
}

void Twscroll::Resized() { Layout(); }

void Twscroll::Layout() {
    // The client less one pixel on every side.
    const int w = width() - 2, h = height() - 2;
    // A square client counts as horizontal.
    vertical_ = width() < height();
    const int len = std::max(0, vertical_ ? h : w);
    innerStart_ = 1;
    innerEnd_ = 1 + len;
    // Very short scrollers share what room there is between the arrows.
    arrowLen_ = std::min(ArrowBox, len / 2);
    // A length of 100 has the inner span 1 to 99; arrows of 14 then leave a track of 70, from 15
    // up to 85.
    trackStart_ = innerStart_ + arrowLen_;
    trackLen_ = std::max(0, len - 2 * arrowLen_);
    CalcThumb();
    Invalidate();
}

// Thumb and free length depend on each other (thumb = band * free / range, free = track - thumb),
// so repeated passes start from the last free_ and work towards a balance. With track 70, band 20,
// range 60 and free_ 100 the thumb goes 33, 12, 19, 17 and stays at 17, leaving 53 free.
void Twscroll::CalcThumb() {
    const int range = mid_ - min_;
    // No distance to travel: the thumb fills the track, and the zero free_ is what stops MouseDown
    // and MouseMove from dragging and from dividing by it.
    if (range <= 0) {
        thumbLen_ = trackLen_;
        free_ = 0;
        thumbStart_ = trackStart_;
        return;
    }
    for (int k = 0; k < 8; ++k) {
        int64_t t = int64_t(band_) * free_ / range;
        t = std::max<int64_t>(t, MinThumb);
        t = std::min<int64_t>(t, trackLen_);
        thumbLen_ = int(std::max<int64_t>(0, t));
        free_ = trackLen_ - thumbLen_;
    }
    const int p = std::min(position_, mid_) - min_;
    thumbStart_ = trackStart_ + int(int64_t(std::max(0, p)) * free_ / range);
}

void Twscroll::SetMin(int v) {
    min_ = v;
    // Moving a limit can move the position too, and does so without calling OnChange.
    position_ = std::max(position_, min_);
    CalcThumb();
    Invalidate();
}

void Twscroll::SetMax(int v) {
    max_ = v;
    position_ = std::min(position_, std::max(min_, max_));
    CalcThumb();
    Invalidate();
}

void Twscroll::SetMid(int v) {
    mid_ = v;
    CalcThumb();
    Invalidate();
}

void Twscroll::SetBand(int v) {
    band_ = v;
    CalcThumb();
    Invalidate();
}

void Twscroll::SetColor(TColor c) {
    color_ = c;
    Invalidate();
}

void Twscroll::SetBackcolor(TColor c) {
    backcolor_ = c;
    Invalidate();
}

void Twscroll::SetDither(bool on) {
    dither_ = on;
    Invalidate();
}

void Twscroll::SetPosition(int p) {
    // std::clamp needs its low bound not above its high one, so a Max below Min counts as Min.
    p = std::clamp(p, min_, std::max(min_, max_));
    if (p == position_)
        return;
    position_ = p;
    CalcThumb();
    Invalidate();
    if (OnChange)
        OnChange(this);
}

// ---- mouse

void Twscroll::MouseDown(TMouseButton b, TShiftState, int x, int y) {
    if (b != TMouseButton::Left)
        return;
    const int p = Along(x, y);
    pressed_ = true;
    lastPoint_ = p;
    step_ = 0;
    if (p >= thumbStart_ && p < thumbStart_ + thumbLen_) {
        zone_ = Zone::Thumb;
        // A thumb that fills the track has nowhere to go.
        if (free_ <= 0) {
            zone_ = Zone::None;
            return;
        }
        // Beyond Mid the thumb already stands at the end of the track. The drag has to start from
        // the position the thumb shows, so Position comes back to Mid before dragStart_ is taken.
        if (position_ > mid_)
            SetPosition(mid_);
        dragStart_ = position_;
        pressPoint_ = p;
        return;
    }
    if (p >= thumbStart_ + thumbLen_ && p < trackStart_ + trackLen_) {
        zone_ = Zone::After;
        step_ = large_;
    } else if (p >= trackStart_ && p < thumbStart_) {
        zone_ = Zone::Before;
        step_ = -large_;
    } else if (p >= innerStart_ && p < trackStart_) {
        zone_ = Zone::Arrow1;
        step_ = -small_;
    } else if (p >= trackStart_ + trackLen_ && p < innerEnd_) {
        zone_ = Zone::Arrow2;
        step_ = small_;
    } else {
        zone_ = Zone::None;
        return;
    }
    Invalidate();
    // The first step is taken at once; the timer only adds the later ones.
    SetPosition(position_ + step_);
    repeat_.Start(FirstRepeat);
}

// Compares the latest pointer with the thumb as it stands now, so paging pauses once the thumb
// reaches the pointer and resumes if the pointer moves further out on the same side.
bool Twscroll::PointerOnPressedSide() const {
    if (zone_ == Zone::After)
        return lastPoint_ >= thumbStart_ + thumbLen_ && lastPoint_ < trackStart_ + trackLen_;
    if (zone_ == Zone::Before)
        return lastPoint_ >= trackStart_ && lastPoint_ < thumbStart_;
    return false;
}

void Twscroll::Repeat() {
    if (!pressed_ || step_ == 0) {
        repeat_.Stop();
        return;
    }
    // The first tick came after the long wait; from here on the short interval applies.
    repeat_.SetInterval(NextRepeat);
    if (zone_ == Zone::Arrow1 || zone_ == Zone::Arrow2 || PointerOnPressedSide())
        SetPosition(position_ + step_);
}

void Twscroll::MouseMove(TShiftState, int x, int y) {
    if (!pressed_)
        return;
    const int p = Along(x, y);
    lastPoint_ = p;
    if (zone_ != Zone::Thumb || free_ <= 0)
        return;
    const int range = mid_ - min_;
    // Counted from the press and not from the last move, so rounding does not add up. With range
    // 60 and 53 pixels free, a drag of 10 pixels moves 600 / 53 = 11. The lower limit is left to
    // SetPosition.
    int np = dragStart_ + int(int64_t(p - pressPoint_) * range / free_);
    SetPosition(std::min(np, mid_));
}

void Twscroll::MouseUp(TMouseButton, TShiftState, int x, int y) {
    if (!pressed_)
        return;
    (void)x;
    (void)y;
    pressed_ = false;
    zone_ = Zone::None;
    step_ = 0;
    repeat_.Stop();
    Invalidate();
}

// ---- drawing

TRect Twscroll::AlongRect(int from, int to) const {
    if (vertical_)
        return {1, from, width() - 1, to};
    return {from, 1, to, height() - 1};
}

void Twscroll::DrawBox(TCanvas& c, const TRect& r, bool sunken) {
    if (r.IsEmpty())
        return;
    c.FillRect(r, clSilver);
    c.SetPen({sunken ? clGray : clWhite});
    c.Line(r.left, r.bottom - 1, r.left, r.top);
    c.LineTo(r.right, r.top);
    c.SetPen({sunken ? clWhite : clGray});
    c.Line(r.right - 1, r.top + 1, r.right - 1, r.bottom - 1);
    c.LineTo(r.left, r.bottom - 1);
}

void Twscroll::DrawArrow(TCanvas& c, const TRect& r, bool first) {
    if (r.Width() < 6 || r.Height() < 6)
        return;
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    std::vector<TPoint> pts;
    if (vertical_)
        pts = first ? std::vector<TPoint>{{cx, cy - 2}, {cx - 3, cy + 1}, {cx + 3, cy + 1}}
                    : std::vector<TPoint>{{cx, cy + 2}, {cx - 3, cy - 1}, {cx + 3, cy - 1}};
    else
        pts = first ? std::vector<TPoint>{{cx - 2, cy}, {cx + 1, cy - 3}, {cx + 1, cy + 3}}
                    : std::vector<TPoint>{{cx + 2, cy}, {cx - 1, cy - 3}, {cx - 1, cy + 3}};
    // The outline has the colour of the box face, so only the black inside of the triangle shows.
    c.SetPen({clSilver});
    c.SetBrush(TBrush::Solid(clBlack));
    c.Polygon(pts);
}

void Twscroll::Paint(TCanvas& c) {
    const TRect all = ClientRect();
    c.FillRect(all, clSilver);
    // Outer sunken frame.
    c.SetPen({clGray});
    c.Line(0, all.bottom - 1, 0, 0);
    c.LineTo(all.right, 0);
    c.SetPen({clWhite});
    c.Line(all.right - 1, 1, all.right - 1, all.bottom - 1);
    c.LineTo(0, all.bottom - 1);

    const TRect a1 = AlongRect(innerStart_, trackStart_);
    const TRect a2 = AlongRect(trackStart_ + trackLen_, innerEnd_);
    DrawBox(c, a1, pressed_ && zone_ == Zone::Arrow1);
    DrawArrow(c, a1, true);
    DrawBox(c, a2, pressed_ && zone_ == Zone::Arrow2);
    DrawArrow(c, a2, false);

    c.SetBrush(dither_ ? TBrush::Checker(backcolor_, color_) : TBrush::Solid(color_));
    c.FillRect(AlongRect(trackStart_, thumbStart_));
    c.FillRect(AlongRect(thumbStart_ + thumbLen_, trackStart_ + trackLen_));
    DrawBox(c, AlongRect(thumbStart_, thumbStart_ + thumbLen_), false);
}

} // namespace krv
