/*
 * Paints a grid of colour swatches, turns mouse positions into palette entries, and lets a combo
 * show the colour picked from such a grid in a popup. Entries are numbered from 1, and 0 means
 * that none is selected. Presses, drags, SetCindex and Setvalue end in Select, which repaints the
 * two swatches concerned, stores the colour and calls Onchange. A release inside the grid then
 * calls onclick, which Tclrcombo binds to Choose to copy the colour, close the popup and notify
 * its own host.
 */
#include "controls/palette_box.h"

#include <QApplication>
#include <cstdlib>

#include "controls/edges.h"
#include "platform/beep.h"

namespace krv {

const std::array<TColor, 16> StandardColors = {
    clBlack, clNavy, clGreen, clTeal, clMaroon, clPurple, clOlive, clSilver,
    clGray,  clBlue, clLime,  clAqua, clRed,    clFuchsia, clYellow, clWhite,
};

namespace {

// Index 0 stays unused so that entry numbers serve directly as indexes: big[0] lands at 1, big[55]
// at 56, small[0] at 57. The offset of 56 in EntryColor depends on this layout.
constexpr std::array<TColor, 73> MakePalette() {
    constexpr int big[56][3] = {
        {255, 255, 255}, {223, 223, 223}, {128, 128, 255}, {128, 192, 255}, {128, 255, 255}, {128, 255, 192},
        {128, 255, 128}, {192, 255, 128}, {255, 255, 128}, {255, 192, 128}, {255, 128, 128}, {255, 128, 192},
        {255, 128, 255}, {192, 128, 255}, {192, 192, 192}, {161, 161, 161}, {0, 0, 255},     {0, 128, 255},
        {0, 255, 255},   {0, 255, 128},   {0, 255, 0},     {128, 255, 0},   {255, 255, 0},   {255, 128, 0},
        {255, 0, 0},     {255, 0, 128},   {255, 0, 255},   {128, 0, 255},   {128, 128, 128}, {96, 96, 96},
        {0, 0, 192},     {0, 96, 192},    {0, 192, 192},   {0, 192, 96},    {0, 192, 0},     {96, 192, 0},
        {192, 192, 0},   {192, 96, 0},    {192, 0, 0},     {192, 0, 96},    {192, 0, 192},   {96, 0, 192},
        {64, 64, 64},    {0, 0, 0},       {0, 0, 128},     {0, 64, 128},    {0, 128, 128},   {0, 128, 64},
        {0, 128, 0},     {64, 128, 0},    {128, 128, 0},   {128, 64, 0},    {128, 0, 0},     {128, 0, 64},
        {128, 0, 128},   {64, 0, 128},
    };
    constexpr TColor small[16] = {clBlack, clNavy, clGreen, clTeal, clMaroon, clPurple, clOlive, clSilver,
                                  clGray,  clBlue, clLime,  clAqua, clRed,    clFuchsia, clYellow, clWhite};
    std::array<TColor, 73> p{};
    for (int i = 0; i < 56; ++i)
        p[size_t(i + 1)] = RGBColor(big[i][0], big[i][1], big[i][2]);
    for (int i = 0; i < 16; ++i)
        p[size_t(57 + i)] = small[i];
    return p;
}

int Distance(TColor a, TColor b) {
    return std::abs(ColorRed(a) - ColorRed(b)) + std::abs(ColorGreen(a) - ColorGreen(b)) +
           std::abs(ColorBlue(a) - ColorBlue(b));
}

} // namespace

const std::array<TColor, 73> ClrboxPalette = MakePalette();

// ---------------------------------------------------------------- Tclrbox

Tclrbox::Tclrbox(QWidget* owner) : TCustomControl(owner) {}

// One pixel is set aside for the closing outline: a width of 169 gives 168 / 14 = 12 per column.
// The floor of 4 also keeps EntryAt from dividing by zero in a tiny control.
int Tclrbox::CellWidth() const { return std::max(4, (width() - 1) / (orient_ == 0 ? PaletteCols() : PaletteRows())); }

int Tclrbox::CellHeight() const {
    return std::max(4, (height() - 1) / (orient_ == 0 ? PaletteRows() : PaletteCols()));
}

void Tclrbox::SetBig(bool on) {
    big_ = on;
    // An entry of the big palette has no place in the small one.
    if (cindex_ > Count())
        cindex_ = 0;
    Invalidate();
}

void Tclrbox::SetOrient(int o) {
    orient_ = o == 1 ? 1 : 0;
    Invalidate();
}

TColor Tclrbox::EntryColor(int i) const {
    if (big_)
        return i == 0 ? clBlack : ClrboxPalette[size_t(i)];
    return ClrboxPalette[size_t(i + 56)];
}

// Boxes overlap by one pixel so that neighbours share an outline. With 12-pixel cells, entry 16 of
// the big palette has k = 15, hence column 1, row 1 and the box 12, 12, 25, 25.
TRect Tclrbox::SwatchRect(int i) const {
    const int k = i - 1;
    int col = k % PaletteCols(), row = k / PaletteCols();
    if (orient_ == 1)
        std::swap(col, row);
    const int cw = CellWidth(), ch = CellHeight();
    return {col * cw, row * ch, (col + 1) * cw + 1, (row + 1) * ch + 1};
}

int Tclrbox::EntryAt(int x, int y) const {
    int col = x < 0 ? 0 : x / CellWidth(), row = y < 0 ? 0 : y / CellHeight();
    // Swapped before clamping, because the limits below count palette columns and rows, not screen
    // ones.
    if (orient_ == 1)
        std::swap(col, row);
    // A drag past the edge picks the border swatch.
    col = std::clamp(col, 0, PaletteCols() - 1);
    row = std::clamp(row, 0, PaletteRows() - 1);
    return col + row * PaletteCols() + 1;
}

void Tclrbox::DrawSwatch(TCanvas& c, int i, bool selected) {
    if (i < 1 || i > Count())
        return;
    const TRect r = SwatchRect(i);
    OutlinedRect(c, r, clBlack, EntryColor(i));
    if (selected) {
        OutlineRect(c, r, clWhite);
        OutlineRect(c, r.Inflated(-1, -1), clBlack);
    }
}

void Tclrbox::Paint(TCanvas& c) {
    c.FillRect(ClientRect(), clBtnFace);
    for (int i = 1; i <= Count(); ++i)
        DrawSwatch(c, i, false);
    // Drawn last: its white outline lies on lines shared with the neighbours, which would paint
    // them black again.
    DrawSwatch(c, cindex_, true);
}

void Tclrbox::Select(int i) {
    if (i == cindex_)
        return;
    {
        // The old swatch is restored before the new one is marked, or its black outline would cut
        // into the white one where they touch. The canvas goes out of scope before a handler can
        // run.
        auto c = GetCanvas();
        DrawSwatch(*c, cindex_, false);
        cindex_ = i;
        DrawSwatch(*c, cindex_, true);
    }
    value_ = EntryColor(i);
    MessageBeep(BeepDefault);
    if (Onchange)
        Onchange(*this);
}

void Tclrbox::SetCindex(int i) {
    if (i < 0 || i > Count())
        return;
    Select(i);
}

void Tclrbox::Setvalue(TColor c) {
    if (c == value_)
        return;
    value_ = c;
    // 768 exceeds the largest possible distance, 765, so entry 1 is accepted at first. A tie keeps
    // the lower entry: (239, 239, 239) is 48 away from both entries 1 and 2 of the big palette and
    // picks 1.
    int best = 768, entry = 1;
    for (int i = 1; i <= Count(); ++i) {
        const int d = Distance(c, EntryColor(i));
        if (d < best) {
            best = d;
            entry = i;
            if (d == 0)
                break;
        }
    }
    Select(entry);
}

void Tclrbox::MouseDown(TMouseButton b, TShiftState, int x, int y) {
    if (b != TMouseButton::Left)
        return;
    tracking_ = true;
    pressInside_ = true;
    Select(EntryAt(x, y));
}

void Tclrbox::MouseMove(TShiftState, int x, int y) {
    if (tracking_)
        Select(EntryAt(x, y));
}

void Tclrbox::MouseUp(TMouseButton b, TShiftState, int x, int y) {
    if (b != TMouseButton::Left || !tracking_)
        return;
    tracking_ = false;
    // The position is clamped here too, so a release outside still selects a border swatch, but it
    // does not count as a click.
    Select(EntryAt(x, y));
    const bool click = pressInside_ && ClientRect().Contains(x, y);
    pressInside_ = false;
    if (click && onclick)
        onclick(*this);
}

// ---------------------------------------------------------------- Tclrcombo

Tclrcombo::Tclrcombo(QWidget* owner) : TCustomControl(owner) {
    resize(100, 20);
    popup_ = new tpopup(this);
    popup_->resize(169, 49);
    box_ = new Tclrbox(popup_);
    box_->setGeometry(0, 0, 169, 49);
    box_->onclick = [this](Tclrbox&) { Choose(); };
}

Tclrcombo::~Tclrcombo() { box_->onclick = nullptr; }

void Tclrcombo::SetClr(TColor c) {
    if (c == clr_)
        return;
    clr_ = c;
    Repaint();
}

void Tclrcombo::SetBig(bool on) { box_->SetBig(on); }

void Tclrcombo::SetCaption(const QString& s) {
    caption_ = s;
    Invalidate();
}

void Tclrcombo::SetColor(TColor c) {
    color_ = c;
    Invalidate();
}

// Red decides first, then green; blue has no say. Pure blue therefore gets white text, lime and
// red get black.
TColor Tclrcombo::TextColor() const {
    if (ColorRed(clr_) > 128)
        return clBlack;
    return ColorGreen(clr_) <= 128 ? clWhite : clBlack;
}

void Tclrcombo::Paint(TCanvas& c) {
    DrawFlatBoxFace(c, ClientRect(), color_, pressed_);
    const TColor text = TextColor();
    OutlinedRect(c, {4, 2, width() - 16, height() - 2}, text, clr_);
    c.SetTextColor(text);
    c.SetBkMode(TBkMode::Transparent);
    c.TextOut(8, 4, caption_);
    const int h = height() / 2;
    c.SetPen({clBlack, 1, TPenStyle::Solid, TPenMode::Copy});
    c.SetBrush(TBrush::Solid(clBlack));
    c.Polygon({{width() - 12, h}, {width() - 6, h}, {width() - 9, h - 3}});
}

void Tclrcombo::MouseDown(TMouseButton, TShiftState, int, int) {
    pressed_ = true;
    Repaint();
    if (popup_->isVisible()) {
        popup_->hide();
        return;
    }
    popup_->DropAbove(box_->width(), box_->height());
}

void Tclrcombo::MouseUp(TMouseButton, TShiftState, int, int) {
    pressed_ = false;
    Repaint();
}

void Tclrcombo::Choose() {
    clr_ = box_->value();
    Repaint();
    popup_->hide();
    // Lets the hidden popup and the new colour reach the screen before the handlers run, which may
    // take long.
    QApplication::processEvents();
    if (onclick)
        onclick(*this);
    if (Onchange)
        Onchange(*this);
}


} // namespace krv
