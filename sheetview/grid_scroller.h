#pragma once
// The flat scroller: a track between two arrow boxes with a thumb. Position
// may pass Mid through the arrows and page steps; the thumb then stays at the
// end of the track, and dragging it only reaches Mid.
#include <functional>

#include "platform/clock.h"
#include "platform/control.h"

namespace krv {

class Twscroll : public TCustomControl {
public:
    explicit Twscroll(QWidget* parent = nullptr);

    int Min() const { return min_; }
    void SetMin(int v);
    int Max() const { return max_; }
    void SetMax(int v);
    int Mid() const { return mid_; }
    void SetMid(int v);
    int Band() const { return band_; }
    void SetBand(int v);
    int Position() const { return position_; }
    void SetPosition(int p);
    int Largechange() const { return large_; }
    void SetLargechange(int v) { large_ = v; }
    int Smallchange() const { return small_; }
    void SetSmallchange(int v) { small_ = v; }
    TColor Color() const { return color_; }
    void SetColor(TColor c);
    TColor Backcolor() const { return backcolor_; }
    void SetBackcolor(TColor c);
    bool Dither() const { return dither_; }
    void SetDither(bool on);

    std::function<void(Twscroll* sender)> OnChange;

    // Geometry along the axis (client coordinates), for tests and hit tests.
    bool Vertical() const { return vertical_; }
    int TrackStart() const { return trackStart_; }
    int TrackLength() const { return trackLen_; }
    int ThumbStart() const { return thumbStart_; }
    int ThumbLength() const { return thumbLen_; }
    int FreeLength() const { return free_; }

protected:
    void Paint(TCanvas& canvas) override;
    void Resized() override;
    void MouseDown(TMouseButton b, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton b, TShiftState shift, int x, int y) override;

private:
    enum class Zone { None, Thumb, Before, After, Arrow1, Arrow2 };
    void Layout();
    void CalcThumb();
    void Repeat();
    bool PointerOnPressedSide() const;
    int Along(int x, int y) const { return vertical_ ? y : x; }
    TRect AlongRect(int from, int to) const;
    void DrawBox(TCanvas& c, const TRect& r, bool sunken);
    void DrawArrow(TCanvas& c, const TRect& r, bool first);

    int min_ = 0, max_ = 100, mid_ = 60, band_ = 20, position_ = 0, large_ = 10, small_ = 1;
    TColor color_ = 0x00FFFF, backcolor_ = 0xFFFFFF;
    bool dither_ = true;

    bool vertical_ = true;
    int arrowLen_ = 14;
    int innerStart_ = 1, innerEnd_ = 99; // along the axis, exclusive end
    int trackStart_ = 15, trackLen_ = 70;
    int thumbStart_ = 15, thumbLen_ = 8;
    int free_ = 100; // kept from one computation to the next

    bool pressed_ = false;
    Zone zone_ = Zone::None;
    int step_ = 0;
    int pressPoint_ = 0;
    int dragStart_ = 0;
    int lastPoint_ = 0;
    TTimer repeat_;
};

} // namespace krv
