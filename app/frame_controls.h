#pragma once
// The small controls of the main window's bars: captioned panels (mode,
// address, lock and recalculation panels), the progress gauge and speed
// buttons.
// Each paints itself with fixed 3-D colours through the platform canvas.
#include <functional>
#include <string>
#include <vector>

#include "platform/control.h"

namespace krv {

enum class TBevel { None, Lowered, Raised };

// Raised or lowered 3-D edge of width 1 around r, drawn line by line.
void DrawBevel(TCanvas& c, const TRect& r, TBevel bevel);

class TPanelBox : public TCustomControl {
public:
    explicit TPanelBox(QWidget* parent = nullptr, const QString& caption = QString());

    QString Caption() const { return caption_; }
    void SetCaption(const QString& s);
    TColor Color() const { return color_; }
    void SetColor(TColor c);
    TColor FontColor() const { return fontColor_; }
    void SetFontColor(TColor c);
    void SetBold(bool on);
    bool Bold() const { return bold_; }
    // 0 left, 1 centred.
    void SetAlignment(int a);
    int Tag = 0;
    std::function<void(TPanelBox&)> OnClick;

protected:
    void Paint(TCanvas& c) override;
    void MouseDown(TMouseButton b, TShiftState shift, int x, int y) override;
    void changeEvent(QEvent* e) override;

private:
    QString caption_;
    TColor color_ = clBtnFace;
    TColor fontColor_ = clBlack;
    bool bold_ = false;
    TBevel bevel_ = TBevel::Lowered;
    int alignment_ = 1;
};

// A percentage bar: navy over the done part, white bold percent text.
class TGauge : public TCustomControl {
public:
    explicit TGauge(QWidget* parent = nullptr);
    int Progress() const { return progress_; }
    void SetProgress(int percent);

protected:
    void Paint(TCanvas& c) override;

private:
    int progress_ = 0;
};

// A flat speed button: a caption or a drawn glyph; with a group index it
// toggles (stays down) instead of springing back.
class TSpeedButton : public TCustomControl {
public:
    explicit TSpeedButton(QWidget* parent, const QString& caption, const QString& hint);

    QString Caption() const { return caption_; }
    QString Hint() const { return hint_; }
    bool Down() const { return down_; }
    void SetDown(bool on);
    // Non-zero: the button stays down after a click until clicked again.
    int GroupIndex = 0;
    int Tag = 0;
    // Draws the face instead of the caption (rect inside the frame).
    std::function<void(TCanvas&, const TRect&, bool enabled)> Glyph;
    std::function<void(TSpeedButton&)> OnClick;
    // What a click does, for tests and keys: the same as a mouse click.
    void Click();

protected:
    void Paint(TCanvas& c) override;
    void MouseDown(TMouseButton b, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton b, TShiftState shift, int x, int y) override;
    void changeEvent(QEvent* e) override;

private:
    QString caption_;
    QString hint_;
    bool down_ = false;
    bool pressed_ = false;
};

} // namespace krv
