/*
 * Shows a grid of picture buttons that works either as a single choice (itemIndex_) or, with
 * toggle_ on, as a set of switches held as bits in mask_. Choices made by mouse, arrow keys, typed
 * accelerators or Alt plus a letter go through SetItemindex, which updates the state, redraws the
 * buttons concerned and calls Onchange. Drawing and hit testing both measure from area_, so
 * ComputeArea has to run first when the size or the group frame has changed. AutoSize derives the
 * control's size from the grid, or from one cell while collapsed.
 */
#include "controls/option_buttons.h"

#include <QKeyEvent>
#include <QLabel>
#include <cctype>

#include "controls/edges.h"
#include "platform/beep.h"
#include "platform/text.h"

namespace krv {

namespace {

// The remainder of a negative number is negative or zero in C++, so n is added before the second
// one: Wrap(-1, 5) gives 4. n must not be 0.
int Wrap(int i, int n) { return ((i % n) + n) % n; }

int TextHeightOf(const TFont& f) { return QFontMetrics(MakeQFont(f)).height(); }

char AccelOf(const std::string& s, char none) {
    const size_t amp = s.find('&');
    if (amp == std::string::npos || amp + 1 >= s.size())
        return none;
    return char(std::toupper(static_cast<unsigned char>(s[amp + 1])));
}

// The caption as a label with a buddy shows it: the accelerator underlined,
// "&&" a plain "&". The group takes the key itself, so the label has no buddy.
QString CaptionMarkup(const std::string& s) {
    QString out;
    bool underlined = false;
    // Only the first accelerator is underlined: "A&&B &Go" shows A&B Go with a line under the G.
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '&' && i + 1 < s.size()) {
            ++i;
            const QString c = ToQString(s.substr(i, 1)).toHtmlEscaped();
            out += (s[i] != '&' && !underlined) ? QStringLiteral("<u>") + c + QStringLiteral("</u>") : c;
            underlined = underlined || s[i] != '&';
            continue;
        }
        out += ToQString(s.substr(i, 1)).toHtmlEscaped();
    }
    // Blanks around a caption keep the frame line off its text.
    return out.replace(QLatin1Char(' '), QStringLiteral("&nbsp;"));
}

} // namespace

// A picture one pixel wide stands for no picture; DrawButton skips it.
TBmpBut::TBmpBut(QWidget* owner) : TCustomControl(owner), glyph_(1, 1, QImage::Format_RGB32) {
    glyph_.fill(Qt::white);
    label_ = new QLabel(this);
    label_->setTextFormat(Qt::RichText);
    label_->hide();
    setFocusPolicy(Qt::ClickFocus);
    AutoSize();
}

TBmpBut::~TBmpBut() {
    if (filtered_)
        filtered_->removeEventFilter(this);
}

void TBmpBut::SetItems(const std::vector<std::string>& items) {
    items_ = items;
    BuildAccels();
    Invalidate();
}

void TBmpBut::BuildAccels() {
    accels_.clear();
    for (const std::string& s : items_) {
        if (int(accels_.size()) >= MaxAccels)
            break;
        // Each item adds exactly one character, '*' when it has no accelerator, so a position in
        // accels_ is also the item's index, as KeyPress relies on.
        accels_ += AccelOf(s, '*');
    }
}

void TBmpBut::SetRows(int n) {
    rows_ = std::max(1, n);
    AutoSize();
    Invalidate();
}

void TBmpBut::SetCols(int n) {
    cols_ = std::max(1, n);
    AutoSize();
    Invalidate();
}

void TBmpBut::SetBw(int w) {
    bw_ = std::max(0, w);
    AutoSize();
    Invalidate();
}

void TBmpBut::SetBh(int h) {
    bh_ = std::max(0, h);
    AutoSize();
    Invalidate();
}

void TBmpBut::SetGlyph(const QImage& g) {
    glyph_ = g.isNull() ? QImage(1, 1, QImage::Format_RGB32) : g.convertToFormat(QImage::Format_RGB32);
    Invalidate();
}

void TBmpBut::SetBcols(int n) {
    bcols_ = std::max(1, n);
    Invalidate();
}

void TBmpBut::SetItemindex(int i) {
    // Toggle mode flips the item's bit, so setting the same index twice restores the mask: with
    // mask 5, index 2 gives 1 and then 5 again. Bits 0 to 30 are used, which keeps the shift clear
    // of the sign bit. In single choice mode an unchanged index redraws nothing, but Onchange is
    // called in both modes.
    if (toggle_) {
        if (i >= 0 && i < 31)
            mask_ ^= int32_t(1) << i;
        itemIndex_ = i;
        RedrawButton(i, i >= 0 && i < 31 && (mask_ >> i) & 1);
    } else if (i != itemIndex_) {
        RedrawButton(itemIndex_, false);
        itemIndex_ = i;
        RedrawButton(i, true);
    }
    if (Onchange)
        Onchange(*this);
}

void TBmpBut::SetMask(int32_t m) {
    // The mask has no meaning in single choice mode. Unlike SetItemindex, this does not call
    // Onchange.
    if (!toggle_ || m == mask_)
        return;
    mask_ = m;
    Repaint();
}

void TBmpBut::SetToggle(bool on) {
    toggle_ = on;
    Invalidate();
}

void TBmpBut::SetSticky(bool on) {
    sticky_ = on;
    Repaint();
}

void TBmpBut::SetLabelOn(bool on) {
    labelOn_ = on;
    Invalidate();
}

void TBmpBut::SetGroupon(bool on) {
    groupOn_ = on;
    AutoSize();
    Invalidate();
}

void TBmpBut::SetCollapse(bool on) {
    collapse_ = on;
    AutoSize();
    Invalidate();
}

void TBmpBut::SetAlignment(talign a) {
    alignment_ = a;
    Repaint();
}

void TBmpBut::SetCaption(const std::string& s) {
    caption_ = s;
    Invalidate();
}

void TBmpBut::SetTabstop(bool on) { setFocusPolicy(on ? Qt::StrongFocus : Qt::ClickFocus); }

int TBmpBut::TopOffset() const { return groupOn_ ? TextHeightOf(TFont()) + 8 : 0; }

void TBmpBut::AutoSize() {
    const int across = collapse_ ? 1 : cols_, down = collapse_ ? 1 : rows_;
    const int w = across * CellWidth() + LeftOffset() + 1;
    const int h = down * CellHeight() + 1 + TopOffset();
    if (width() != w || height() != h)
        resize(w, h);
}

// Puts the size back to what the grid needs; the comparison in AutoSize ends the exchange once the
// two agree.
void TBmpBut::Resized() { AutoSize(); }

void TBmpBut::ComputeArea() {
    area_ = ClientRect();
    if (!groupOn_)
        return;
    // The group frame moves the grid's origin in to leave room for the caption and border. With a
    // text height of 16, area_ starts at left 0 + 4 + 2 = 6 and top 16 + 1 = 17.
    const int t = TextHeightOf(TFont());
    area_.top += t / 2;
    area_ = area_.Inflated(-4, -4);
    area_.left += 1 + 1;
    area_.top = t + 1;
}

TRect TBmpBut::CellBox(int c, int r) const {
    if (collapse_)
        c = r = 0;
    const int x = area_.left + c * CellWidth() + 1, y = area_.top + r * CellHeight() + 1;
    return {x, y, x + CellWidth() - 1, y + CellHeight() - 1};
}

void TBmpBut::Paint(TCanvas& c) {
    c.FillRect(ClientRect(), clBtnFace);
    label_->setText(CaptionMarkup(caption_));
    TRect frame = ClientRect();
    if (groupOn_) {
        const int t = TextHeightOf(TFont());
        frame.top += t / 2;
        frame = frame.Offset(1, 1);
        OutlineRect(c, {frame.left, frame.top, frame.right - 1, frame.bottom - 1}, clWhite);
        if (!caption_.empty()) {
            QPalette p = label_->palette();
            // The caption is blue while the control has the focus, which is why FocusIn and
            // FocusOut invalidate it.
            p.setColor(QPalette::WindowText, ToQColor(hasFocus() ? clBlue : clBlack));
            p.setColor(QPalette::Window, ToQColor(clBtnFace));
            label_->setPalette(p);
            label_->setAutoFillBackground(true);
            label_->adjustSize();
            label_->move(frame.left + 8, 0);
            label_->show();
        } else {
            label_->hide();
        }
    }
    ComputeArea();
    const int across = collapse_ ? 1 : cols_, down = collapse_ ? 1 : rows_;
    OutlinedRect(c, {area_.left, area_.top, area_.left + across * CellWidth() + 2, area_.top + down * CellHeight() + 2},
                 clBlack, clBtnFace);
    if (collapse_) {
        DrawButton(c, 0, 0, false);
        return;
    }
    for (int r = 0; r < rows_; ++r)
        for (int col = 0; col < cols_; ++col) {
            const int i = r * cols_ + col;
            // Toggle mode reads the mask, which has no bit for items from 31 on, so those are
            // drawn raised.
            const bool down = toggle_ ? (i < 31 && ((mask_ >> i) & 1)) : i == itemIndex_;
            DrawButton(c, col, r, down);
        }
}

void TBmpBut::DrawButton(TCanvas& c, int col, int row, bool pressed) {
    const TRect box = CellBox(col, row);
    const int cells = rows_ * cols_;
    int k = Wrap(row * cols_ + col, cells);
    // The single cell of a collapsed group shows the current item, or the first when none is
    // chosen.
    if (collapse_)
        k = itemIndex_ >= 0 ? itemIndex_ : 0;
    // Without sticky_ a chosen button keeps its raised look and only its label changes, to white.
    // MouseDown turns sticky_ on, so from the first left click in the grid a chosen button looks
    // sunk and its label is blue.
    const bool down = pressed && sticky_;
    c.FillRect(box.Inflated(-1, -1), down ? clGray : clSilver);
    EdgeLines(c, {box.left, box.top, box.right - 1, box.bottom - 1}, down ? clGray : clWhite,
              down ? clWhite : clGray);
    HLine(c, box.left, box.right, box.bottom - 1, clBlack);
    VLine(c, box.right - 1, box.top, box.bottom, clBlack);
    if (glyph_.width() > 1) {
        const int pw = glyph_.width() / bcols_, ph = glyph_.height();
        const int sx = (k % bcols_) * pw, sy = (k / bcols_) * ph;
        const int x = box.left + (box.Width() - pw) / 2, y = box.top + 2;
        c.SaveDC();
        // Keeps a picture larger than the cell off the edge lines just drawn.
        c.IntersectClipRect({box.left + 1, box.top + 1, box.right - 1, box.bottom - 2});
        c.TransparentBlt({x, y, x + pw, y + ph}, glyph_, {sx, sy, sx + pw, sy + ph}, clSilver);
        c.RestoreDC();
    }
    if (!labelOn_)
        return;
    // The grid may have more cells than there are items; the extra ones get an empty label.
    const std::string text = k < int(items_.size()) ? items_[size_t(k)].substr(0, MaxLabel) : std::string();
    c.SaveDC();
    c.SetBkMode(TBkMode::Transparent);
    c.SetTextColor(pressed ? (sticky_ ? clBlue : clWhite) : clBlack);
    TRect tr{box.left, box.bottom - 22, box.right, box.bottom - 2};
    unsigned fmt = DT_SINGLELINE | DT_BOTTOM;
    switch (alignment_) {
    case talign::ta_left:
        tr.left += 4;
        fmt |= DT_LEFT;
        break;
    case talign::ta_center: fmt |= DT_CENTER; break;
    case talign::ta_right: fmt |= DT_RIGHT; break;
    }
    c.DrawText(tr, text, fmt);
    c.RestoreDC();
}

void TBmpBut::RedrawButton(int index, bool pressed) {
    // A collapsed group has one cell that is no particular index, so it is left to Paint.
    if (index < 0 || index >= rows_ * cols_ || collapse_)
        return;
    ComputeArea();
    auto c = GetCanvas();
    DrawButton(*c, index % cols_, index / cols_, pressed);
}

int TBmpBut::HitTest(int x, int y) const {
    // Points outside the grid and cells without an item give the current index, which callers read
    // as no change. The left and top tests come first because dividing a small negative distance
    // would give 0 and so hit the first cell.
    if (x < area_.left || y < area_.top)
        return itemIndex_;
    const int col = (x - area_.left) / CellWidth(), row = (y - area_.top) / CellHeight();
    if (col >= (collapse_ ? 1 : cols_) || row >= (collapse_ ? 1 : rows_))
        return itemIndex_;
    const int i = row * cols_ + col;
    return i >= int(items_.size()) ? itemIndex_ : i;
}

void TBmpBut::MoveTo(int index) { SetItemindex(index); }

void TBmpBut::KeyDown(int& key, TShiftState shift) {
    const int n = int(items_.size());
    switch (key) {
    case VK_RETURN:
        key = 0;
        // Setting the current index again flips its bit, so Return switches the item without
        // moving.
        if (toggle_)
            SetItemindex(itemIndex_);
        if (OnEnterKey)
            OnEnterKey(*this);
        return;
    case VK_ESCAPE:
        if (OnEscKey)
            OnEscKey(*this);
        return;
    default: break;
    }
    // Moves wrap within the items; with none there is nowhere to go.
    if (n == 0)
        return;
    const int i = itemIndex_;
    switch (key) {
    case VK_SPACE:
    // Up and down move by a whole row. With 6 items in 3 columns, down from 4 gives 7 % 6 = 1, the
    // same column; with 5 items it gives 2, as the last row is short.
    case VK_DOWN: MoveTo(Wrap(i + cols_, n)); return;
    case VK_UP: MoveTo(Wrap(n + i - cols_, n)); return;
    case VK_LEFT: MoveTo(Wrap(i + n - 1, n)); return;
    case VK_RIGHT: MoveTo(Wrap(i + n + 1, n)); return;
    case VK_HOME: MoveTo(0); return;
    case VK_END: MoveTo(n - 1); return;
    default: break;
    }
    (void)shift;
}

// The accelerator is the character typed; every character beeps.
void TBmpBut::KeyPress(char& ch) {
    // Where items share an accelerator this finds the first one, while DialogChar steps through
    // them.
    const size_t p = items_.empty() ? std::string::npos
                                    : accels_.find(char(std::toupper(static_cast<unsigned char>(ch))));
    if (p != std::string::npos) {
        MoveTo(int(p));
        MessageBeep(BeepDefault);
    }
    MessageBeep(BeepDefault);
}


bool TBmpBut::CanFocusNow() const { return isVisible() && isEnabled(); }

bool TBmpBut::DialogChar(char c) {
    if (!CanFocusNow())
        return false;
    const char up = char(std::toupper(static_cast<unsigned char>(c)));
    // The caption's accelerator only brings the focus here. Once the control has it, the same
    // letter can reach an item.
    if (!hasFocus() && AccelOf(caption_, 0) == up) {
        setFocus(Qt::ShortcutFocusReason);
        return true;
    }
    const int n = int(items_.size());
    for (int step = 1; step <= n; ++step) {
        // The search starts after the current item and tries that one last, so repeated presses go
        // round items with the same letter. With 4 items and index 1 the order is 2, 3, 0, 1.
        const int i = Wrap((itemIndex_ < 0 ? -1 : itemIndex_) + step, n);
        if (AccelOf(items_[size_t(i)], 0) == up) {
            SetItemindex(i);
            setFocus(Qt::ShortcutFocusReason);
            return true;
        }
    }
    return false;
}

void TBmpBut::showEvent(QShowEvent* e) {
    TCustomControl::showEvent(e);
    QWidget* w = window();
    // The window is known only once the control is shown, and may differ at a later show; the old
    // filter is then removed so one window is watched at a time.
    if (w != filtered_ && w != this) {
        if (filtered_)
            filtered_->removeEventFilter(this);
        filtered_ = w;
        w->installEventFilter(this);
    }
}

bool TBmpBut::eventFilter(QObject* watched, QEvent* e) {
    if (watched == filtered_ && e->type() == QEvent::ShortcutOverride) {
        auto* k = static_cast<QKeyEvent*>(e);
        const QString t = k->text();
        // Alt plus a letter is caught at the window so that it works while another field has the
        // focus. Taking it at the override stage keeps it from also firing a shortcut.
        if ((k->modifiers() & Qt::AltModifier) && t.size() == 1 && t[0].unicode() < 128 && DialogChar(char(t[0].unicode()))) {
            e->accept();
            return true;
        }
    }
    return TCustomControl::eventFilter(watched, e);
}

void TBmpBut::MouseDown(TMouseButton b, TShiftState, int x, int y) {
    if (b != TMouseButton::Left)
        return;
    setFocus(Qt::MouseFocusReason);
    // Pressing a collapsed group opens it over its neighbours, dragging moves the choice in single
    // choice mode, and MouseUp closes it again. The size has changed by then, so the area is
    // computed afresh before the hit test.
    if (collapse_) {
        wasCollapsed_ = true;
        SetCollapse(false);
        raise();
        Update();
    }
    ComputeArea();
    const int across = cols_, down = rows_;
    const TRect grid{area_.left, area_.top, area_.left + across * CellWidth(), area_.top + down * CellHeight()};
    if (!grid.Contains(x, y))
        return;
    sticky_ = true;
    const int i = HitTest(x, y);
    if (i >= 0 && i < int(items_.size())) {
        MessageBeep(BeepDefault);
        pressed_ = true;
        Invalidate();
        SetItemindex(i);
    }
}

void TBmpBut::MouseMove(TShiftState, int x, int y) {
    // Dragging is ignored in toggle mode, where each button passed over would be flipped.
    if (!pressed_ || toggle_)
        return;
    const int i = HitTest(x, y);
    // Without this test Onchange would be called for each movement inside the same button.
    if (i != itemIndex_)
        SetItemindex(i);
}

void TBmpBut::MouseUp(TMouseButton b, TShiftState, int, int) {
    if (b != TMouseButton::Left)
        return;
    // Also closes the group when the press hit no item, since wasCollapsed_ is set before the grid
    // is tested.
    if (wasCollapsed_) {
        wasCollapsed_ = false;
        SetCollapse(true);
    }
    pressed_ = false;
}

void TBmpBut::FocusIn() {
    Invalidate();
    if (OnEnter)
        OnEnter(*this);
}

void TBmpBut::FocusOut() {
    Invalidate();
    if (OnExit)
        OnExit(*this);
}

} // namespace krv
