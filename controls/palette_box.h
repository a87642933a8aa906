#pragma once
// Colour swatches: Tclrbox, a grid of the big palette (56 colours, 4 x 14)
// or the small one (16, 2 x 8) picked by pressing or dragging; Tclrcombo,
// the format bar's colour box that opens a Tclrbox directly above itself.
#include <array>
#include <functional>
#include <string>

#include "controls/drop_popup.h"
#include "platform/control.h"

namespace krv {

// Entries 1..72 (index 0 unused): 1..56 the big palette, 57..72 the 16
// standard colours (the small palette).
extern const std::array<TColor, 73> ClrboxPalette;
// The 16 standard colours in the program's order, black to white.
extern const std::array<TColor, 16> StandardColors;

class Tclrbox;
using TclrboxNotify = std::function<void(Tclrbox& sender)>;

class Tclrbox : public TCustomControl {
public:
    explicit Tclrbox(QWidget* owner = nullptr);

    bool Big() const { return big_; }
    void SetBig(bool on);
    int Orient() const { return orient_; }
    void SetOrient(int o);
    int Cindex() const { return cindex_; }
    // 0..16 (small) or 0..56 (big); other values are ignored.
    void SetCindex(int i);
    TColor value() const { return value_; }
    // Selects the nearest entry of the current palette.
    void Setvalue(TColor c);

    TclrboxNotify Onchange;
    TclrboxNotify onclick;

    int Count() const { return big_ ? 56 : 16; }
    int CellWidth() const;
    int CellHeight() const;
    // The swatch of entry i (1-based) as painted, outline included.
    TRect SwatchRect(int i) const;
    // The entry under (x, y), clamped into the grid.
    int EntryAt(int x, int y) const;
    TColor EntryColor(int i) const;

protected:
    void Paint(TCanvas& canvas) override;
    void MouseDown(TMouseButton b, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton b, TShiftState shift, int x, int y) override;

private:
    void Select(int i);
    void DrawSwatch(TCanvas& c, int i, bool selected);
    int PaletteRows() const { return big_ ? 4 : 2; }
    int PaletteCols() const { return big_ ? 14 : 8; }

    bool big_ = true;
    int orient_ = 0;
    int cindex_ = 0;
    TColor value_ = 0;
    bool tracking_ = false;
    bool pressInside_ = false;
};

// The popup of a Tclrcombo.
class tpopup : public TDropPopup {
public:
    explicit tpopup(QWidget* box) : TDropPopup(box) {}
};

class Tclrcombo;
using TclrcomboNotify = std::function<void(Tclrcombo& sender)>;

class Tclrcombo : public TCustomControl {
public:
    explicit Tclrcombo(QWidget* owner = nullptr);
    ~Tclrcombo() override;

    TColor Clr() const { return clr_; }
    void SetClr(TColor c);
    bool Big() const { return box_->Big(); }
    void SetBig(bool on);
    const QString& Caption() const { return caption_; }
    void SetCaption(const QString& s);
    TColor Color() const { return color_; }
    void SetColor(TColor c);

    TclrcomboNotify Onchange;
    TclrcomboNotify onclick;

    tpopup* Popup() const { return popup_; }
    Tclrbox* Box() const { return box_; }
    bool Pressed() const { return pressed_; }
    // The text and outline colour drawn over Clr.
    TColor TextColor() const;

protected:
    void Paint(TCanvas& canvas) override;
    void MouseDown(TMouseButton b, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton b, TShiftState shift, int x, int y) override;

private:
    void Choose();

    TColor clr_ = clBlack;
    QString caption_;
    TColor color_ = clBtnFace;
    bool pressed_ = false;
    tpopup* popup_;
    Tclrbox* box_;
};

} // namespace krv
