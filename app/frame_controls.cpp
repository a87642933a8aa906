/*
 * Draws and drives the small bar widgets: a captioned panel, a percentage gauge and a push or
 * toggle button. Setters store state and call Invalidate, and Paint rebuilds the whole face from
 * that state, so a new visual property needs both a field and a repaint request. Mouse input ends
 * in the OnClick callbacks: the panel fires on the press, the button on a release inside it, by
 * way of Click. The panel and the button also repaint when Qt reports a change of the enabled
 * state, since their colours depend on it.
 */
#include "app/frame_controls.h"

#include <QEvent>

namespace krv {

namespace {

constexpr TColor clEdgeGray = RGBColor(128, 128, 128);

TFont BarFont(bool bold) {
    TFont f;
    f.name = QStringLiteral("Arial");
    f.height = -11;
    f.weight = bold ? 700 : 400;
    return f;
}

} // namespace

void DrawBevel(TCanvas& c, const TRect& r, TBevel bevel) {
    if (bevel == TBevel::None || r.IsEmpty())
        return;
    // Lowered is the raised edge with the two colours swapped.
    const TColor light = bevel == TBevel::Raised ? clWhite : clEdgeGray;
    const TColor dark = bevel == TBevel::Raised ? clEdgeGray : clWhite;
    c.SetPen({light});
    c.Line(r.left, r.bottom - 1, r.left, r.top);
    c.Line(r.left, r.top, r.right - 1, r.top);
    // The second pair of lines also covers the bottom-left and top-right corners, so its colour
    // wins there; swapping the order of the pairs would change both pixels.
    c.SetPen({dark});
    c.Line(r.left, r.bottom - 1, r.right - 1, r.bottom - 1);
    c.Line(r.right - 1, r.bottom - 1, r.right - 1, r.top - 1);
}

// ---------------------------------------------------------------- TPanelBox

TPanelBox::TPanelBox(QWidget* parent, const QString& caption) : TCustomControl(parent), caption_(caption) {}

void TPanelBox::SetCaption(const QString& s) {
    if (s == caption_)
        return;
    caption_ = s;
    Invalidate();
}

void TPanelBox::SetColor(TColor c) {
    if (c == color_)
        return;
    color_ = c;
    Invalidate();
}

void TPanelBox::SetFontColor(TColor c) {
    if (c == fontColor_)
        return;
    fontColor_ = c;
    Invalidate();
}

void TPanelBox::SetBold(bool on) {
    bold_ = on;
    Invalidate();
}

void TPanelBox::SetAlignment(int a) {
    alignment_ = a;
    Invalidate();
}

void TPanelBox::Paint(TCanvas& c) {
    const TRect r = ClientRect();
    c.FillRect(r, color_);
    DrawBevel(c, r, bevel_);
    // Without a caption the panel is still a filled, bevelled box.
    if (caption_.isEmpty())
        return;
    c.SetFont(BarFont(bold_));
    c.SetTextColor(isEnabled() ? fontColor_ : clEdgeGray);
    c.SetBkMode(TBkMode::Transparent);
    const TRect inner = r.Inflated(-3, -1);
    // Any non-zero alignment centres the text, not just 1.
    c.DrawText(inner, caption_, (alignment_ ? DT_CENTER : DT_LEFT) | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void TPanelBox::MouseDown(TMouseButton b, TShiftState, int, int) {
    if (b == TMouseButton::Left && OnClick)
        OnClick(*this);
}

void TPanelBox::changeEvent(QEvent* e) {
    if (e->type() == QEvent::EnabledChange)
        Invalidate();
    TCustomControl::changeEvent(e);
}

// ---------------------------------------------------------------- TGauge

TGauge::TGauge(QWidget* parent) : TCustomControl(parent) {}

void TGauge::SetProgress(int percent) {
    // Clamping before the comparison means that 150 on a full gauge counts as no change, and it
    // keeps the split in Paint within the client area.
    percent = std::clamp(percent, 0, 100);
    if (percent == progress_)
        return;
    progress_ = percent;
    Invalidate();
}

void TGauge::Paint(TCanvas& c) {
    const TRect r = ClientRect();
    // Multiplying before dividing keeps the precision of the integer arithmetic: a width of 150 at
    // 33 percent gives 4950 / 100 = 49 pixels, while 33 / 100 first would give 0.
    const int split = r.left + r.Width() * progress_ / 100;
    const TRect done{r.left, r.top, split, r.bottom};
    const TRect rest{split, r.top, r.right, r.bottom};
    c.FillRect(done, clNavy);
    c.FillRect(rest, clWhite);
    c.SetFont(BarFont(true));
    c.SetBkMode(TBkMode::Transparent);
    const QString text = QString::number(progress_) + QLatin1Char('%');
    // The text reads white over the bar and navy beside it.
    c.SaveDC();
    // Both passes lay the text out in the full r and differ only in clip and colour, so the glyphs
    // coincide and a digit lying across the split changes colour in the middle.
    c.IntersectClipRect(done);
    c.SetTextColor(clWhite);
    c.DrawText(r, text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    // The first clip has to go before the second is set, as done and rest do not overlap and their
    // intersection would hide the navy text.
    c.RestoreDC();
    c.SaveDC();
    c.IntersectClipRect(rest);
    c.SetTextColor(clNavy);
    c.DrawText(r, text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    c.RestoreDC();
}

// ---------------------------------------------------------------- TSpeedButton

TSpeedButton::TSpeedButton(QWidget* parent, const QString& caption, const QString& hint)
    : TCustomControl(parent), caption_(caption), hint_(hint) {
    setToolTip(hint);
    setStatusTip(hint);
    setFixedSize(24, 24);
}

// Changes the look without calling OnClick, so code can bring a button in line with program state
// without running its command.
void TSpeedButton::SetDown(bool on) {
    if (on == down_)
        return;
    down_ = on;
    Invalidate();
}

void TSpeedButton::Click() {
    if (!isEnabled())
        return;
    // The toggle comes before OnClick, so a handler that reads Down() gets the new state. With
    // GroupIndex 0, down_ is left alone.
    if (GroupIndex)
        SetDown(!down_);
    if (OnClick)
        OnClick(*this);
}

void TSpeedButton::Paint(TCanvas& c) {
    const TRect r = ClientRect();
    const bool sunk = pressed_ || down_;
    c.FillRect(r, clBtnFace);
    c.SetPen({clBlack});
    if (sunk) {
        c.Line(r.left, r.bottom - 1, r.left, r.top);
        c.Line(r.left, r.top, r.right, r.top);
        c.SetPen({clWhite});
        c.Line(r.left + 1, r.bottom - 1, r.right - 1, r.bottom - 1);
        c.Line(r.right - 1, r.bottom - 1, r.right - 1, r.top);
        c.SetPen({clEdgeGray});
        c.Line(r.left + 1, r.bottom - 2, r.left + 1, r.top + 1);
        c.Line(r.left + 1, r.top + 1, r.right - 1, r.top + 1);
    } else {
        c.SetPen({clWhite});
        c.Line(r.left, r.bottom - 2, r.left, r.top);
        c.Line(r.left, r.top, r.right - 1, r.top);
        c.SetPen({clEdgeGray});
        c.Line(r.left + 1, r.bottom - 2, r.right - 2, r.bottom - 2);
        c.Line(r.right - 2, r.bottom - 2, r.right - 2, r.top);
        c.SetPen({clBlack});
        c.Line(r.left, r.bottom - 1, r.right - 1, r.bottom - 1);
        c.Line(r.right - 1, r.bottom - 1, r.right - 1, r.top - 1);
    }
    // The face moves one pixel right and down while sunk: on the 24 by 24 button it spans 3 to 21
    // when up and 4 to 22 when down.
    const TRect face = r.Inflated(-3, -3).Offset(sunk ? 1 : 0, sunk ? 1 : 0);
    const bool on = isEnabled();
    if (Glyph) {
        Glyph(c, face, on);
        return;
    }
    TFont f = BarFont(true);
    // Captions of three or more characters get the smaller font, because the button's size is
    // fixed.
    f.height = caption_.size() > 2 ? -9 : -12;
    c.SetFont(f);
    c.SetBkMode(TBkMode::Transparent);
    // A disabled caption is drawn twice, white one pixel lower right and then gray on top, which
    // makes it look engraved.
    if (!on) {
        c.SetTextColor(clWhite);
        c.DrawText(face.Offset(1, 1), caption_, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    c.SetTextColor(on ? clBlack : clEdgeGray);
    c.DrawText(face, caption_, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void TSpeedButton::MouseDown(TMouseButton b, TShiftState, int, int) {
    if (b != TMouseButton::Left)
        return;
    pressed_ = true;
    Repaint();
}

void TSpeedButton::MouseUp(TMouseButton b, TShiftState, int x, int y) {
    if (b != TMouseButton::Left || !pressed_)
        return;
    // Cleared before Click, so the button is not painted as pressed while a handler runs, for
    // instance one that opens a dialog. A release outside the button ends the press without a
    // click.
    pressed_ = false;
    Invalidate();
    if (ClientRect().Contains(x, y))
        Click();
}

void TSpeedButton::changeEvent(QEvent* e) {
    if (e->type() == QEvent::EnabledChange) {
        // A button disabled while held forgets the press, so the release that follows cannot click
        // it.
        pressed_ = false;
        Invalidate();
    }
    TCustomControl::changeEvent(e);
}

} // namespace krv
