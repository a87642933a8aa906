/*
 * Draws a strip of tabs and turns mouse, keyboard and Alt shortcuts into a selected tab. Each item
 * is one line of text, a caption and a value parted by a colon. Every way of selecting goes
 * through SetItemIndex, which reports changes by OnChange, while Onpick delivers the value once
 * the mouse button is released. Painting and hit testing share the tab positions that Measure
 * computes, so it must run again whenever the items or the font change.
 */
#include "sheetview/tab_bar.h"

#include <QChar>
#include <QEvent>
#include <QKeySequence>
#include <QShortcutEvent>
#include <algorithm>

#include "engine/values/text_routines.h"
#include "platform/beep.h"
#include "platform/text.h"
#include "sheetview/define_tabs_dialog.h"

namespace krv {

// The line is cut to MaxCaption before the colon is looked for, so a colon further on has no
// effect. "Sales:B2:C3" gives "Sales".
std::string TTabItem::Caption(std::string_view line) {
    std::string_view head = line.substr(0, MaxCaption);
    return std::string(head.substr(0, head.find(':')));
}

// Only the first colon separates: "Sales:B2:C3" gives "B2:C3". A line without a colon is its own
// value.
std::string TTabItem::Value(std::string_view line) {
    size_t colon = line.find(':');
    return std::string(colon == std::string_view::npos ? line : line.substr(colon + 1));
}

namespace {

// The key-down accelerator of an item: the character after its first "&".
char KeyAccel(const std::string& line) {
    size_t amp = line.find('&');
    // The blank stands for no accelerator; KeyChar does not return it, so such an item matches no
    // key.
    if (amp == std::string::npos || amp + 1 >= line.size())
        return ' ';
    return UpperChar(line[amp + 1]);
}

// The Alt accelerator of a caption, as labels and buttons see it: "&&" is a
// plain "&". 0 when it has none.
char32_t HotKey(const std::string& caption) {
    for (size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&')
            continue;
        // Both characters of the pair are skipped, so that the second "&" does not start an
        // accelerator: "a&&b&c" gives C.
        if (caption[i + 1] == '&') {
            ++i;
            continue;
        }
        // Captions hold Windows-1252 bytes; the upper-case Unicode value is what Qt key codes use
        // for letters.
        return QChar(char16_t(Cp1252ToChar(static_cast<unsigned char>(caption[i + 1])))).toUpper().unicode();
    }
    return 0;
}

// Keys that only modify others are no request to the bar.
bool IsModifierKey(int vk) {
    return vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU || vk == VK_CAPITAL || vk == VK_NUMLOCK ||
           vk == VK_SCROLL;
}

// Letter and digit keys are their own characters; no other key has one to match.
int KeyChar(int vk) { return (vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z') ? vk : -1; }

} // namespace

tabbar::tabbar(QWidget* owner) : TCustomControl(owner), pattern_(TBrush::Checker(backcolor_, clSilver)) {
    for (int i = 0; i < 9; ++i)
        items_.push_back(DefaultTabName(i));
    scroll_ = new QScrollBar(Qt::Horizontal, this);
    scroll_->setRange(0, 7);
    scroll_->hide();
    // The filter lets the bar take back the keyboard focus when the scroll bar receives it.
    scroll_->installEventFilter(this);
    QObject::connect(scroll_, &QScrollBar::valueChanged, this, [this](int pos) { ScrollChanged(pos); });
    resize(20, 20);
    scroll_->setGeometry(4, height() - 16, 25, 12);
    Measure();
    GrabAccelerators();
}

tabbar::~tabbar() = default;

// Names run like column letters: 0 is A, 25 is Z, 26 is AA and 52 is BA.
std::string tabbar::DefaultTabName(int i) {
    std::string name;
    if (i >= 26)
        name += char(64 + i / 26);
    name += char(65 + i % 26);
    return name;
}

// ---- properties

void tabbar::SetItems(const std::vector<std::string>& items) {
    const size_t n = std::min(items.size(), size_t(MaxItems));
    items_.clear();
    items_.reserve(n);
    for (size_t i = 0; i < n; ++i)
        items_.push_back(items[i].substr(0, TTabItem::MaxLength));
    Measure();
    GrabAccelerators();
    // This must follow the replacement, because the index is clamped to the new count: selection 8
    // with five tabs left becomes 4, and OnChange is called.
    SetItemIndex(itemIndex_); // a selection past the new end moves onto it
    Invalidate();
}

void tabbar::SetMax(int n) {
    if (n == max_)
        return;
    max_ = n;
    SetScrollRange();
    Invalidate();
}

void tabbar::SetItemIndex(int i) {
    const int count = int(items_.size());
    // Index -1 means that no tab is selected, and it is the only result for an empty bar.
    i = std::clamp(i, -1, count - 1);
    // Setting the same tab again stays silent, so dragging within one tab does not repeat
    // OnChange.
    if (i == itemIndex_)
        return;
    itemIndex_ = i;
    Invalidate();
    if (OnChange)
        OnChange(*this);
}

void tabbar::SetMargin(int m) {
    if (m == margin_)
        return;
    margin_ = m;
    Invalidate();
}

void tabbar::SetBody(int b) {
    if (b == body_)
        return;
    body_ = b;
    Invalidate();
}

// Sets the colour of the selected tab and of the rule above the tabs; keyboard focus is not
// affected.
void tabbar::SetFocus(TColor c) {
    if (c == focus_)
        return;
    focus_ = c;
    Invalidate();
}

void tabbar::SetUnfocus(TColor c) {
    if (c == unfocus_)
        return;
    unfocus_ = c;
    Invalidate();
}

void tabbar::SetBackcolor(TColor c) {
    if (c == backcolor_)
        return;
    backcolor_ = c;
    // The checker brush is built from the background colour, so it has to be made anew with it.
    pattern_ = TBrush::Checker(backcolor_, clSilver);
    Invalidate();
}

void tabbar::SetBorder(int b) {
    if (b == border_)
        return;
    border_ = b;
    Invalidate();
}

void tabbar::SetRtmargin(int m) {
    if (m == rtmargin_)
        return;
    rtmargin_ = m;
    Invalidate();
}

void tabbar::SetBarwidth(int w) {
    if (w == barwidth_)
        return;
    barwidth_ = w;
    Invalidate();
}

void tabbar::SetFont(const TFont& f) {
    if (f == font_)
        return;
    font_ = f;
    Measure();
    Invalidate();
}

// ---- geometry

void tabbar::Measure() {
    // A one-pixel image supplies a canvas, so that text can be measured outside painting.
    QImage scratch(1, 1, QImage::Format_RGB32);
    TCanvas c(&scratch);
    c.SetFont(font_);
    // Tab i spans pos_[i] to pos_[i + 1], hence one entry more than there are items. Text widths
    // of 20 and 30 give 0, 36 and 82.
    pos_.assign(items_.size() + 1, 0);
    for (size_t i = 0; i < items_.size(); ++i)
        pos_[i + 1] = pos_[i] + c.TextWidth(items_[i]) + 16;
}

int tabbar::TabLimit() const { return std::max(0, std::min(max_, int(items_.size()))); }

int tabbar::HitTest(int x) const {
    const int left = margin_ + 12;
    if (x < left || x > left + body_)
        return -1;
    // The count itself is still a valid index into pos_, which has the extra end entry.
    const int fv = std::min(firstVisible_, int(items_.size()));
    // Turns a window position into one on the unscrolled strip. With left at 32 and the first
    // visible tab starting at 36, x = 42 becomes 46.
    const int u = x - left + pos_[fv];
    for (int i = fv; i < TabLimit(); ++i) {
        // A tab that would run past the body width cannot be hit, and neither can those after it.
        if (pos_[i + 1] - pos_[fv] > body_)
            return -1;
        if (pos_[i] <= u && u < pos_[i + 1])
            return i;
    }
    return -1;
}

void tabbar::SetScrollRange() {
    // If the scroll position lies beyond the new maximum, Qt pulls it back, and the change arrives
    // through ScrollChanged.
    scroll_->setMaximum(std::max(0, std::max(int(items_.size()), max_) - 1));
    Invalidate();
}

void tabbar::ScrollChanged(int pos) {
    // Stops one short of the last place, so with nine tabs and max_ no larger, the first visible
    // index is at most 7.
    firstVisible_ = std::clamp(pos, 0, std::max(0, std::max(int(items_.size()), max_) - 2));
    Invalidate();
}

// ---- painting

void tabbar::Paint(TCanvas& c) {
    const int w = width(), h = height();
    c.SetFont(font_);
    // DrawTab sizes the tabs by this height, so it is set before the first one is drawn.
    captionHeight_ = c.TextHeight(QStringLiteral("Ag"));

    c.SetPen(TPen{clBlack});
    c.SetBrush(pattern_);
    c.Rectangle({0, 0, w, h});
    const TRect in = TRect{0, 0, w, h}.Inflated(-(border_ + 1), -(border_ + 1));
    c.SetPenColor(clWhite);
    c.MoveTo(in.left, in.bottom - 1);
    c.LineTo(in.right - 1, in.bottom - 1);
    c.LineTo(in.right - 1, in.top);

    const int fv = std::min(firstVisible_, int(items_.size()));
    int i = fv;
    while (i < TabLimit() && pos_[i + 1] - pos_[fv] < body_)
        DrawTab(c, i++);
    // The scroll bar shows when tabs are scrolled off to the left or when the loop stopped before
    // max_.
    scroll_->setVisible(firstVisible_ != 0 || i < max_);

    c.SetPen(TPen{clBlack});
    c.SetBrush(TBrush::Solid(focus_));
    c.Rectangle({margin_, 0, w, 3});
    c.Rectangle({margin_ + 4, 2, w, 5});

    DrawTab(c, itemIndex_); // again, over its neighbours and the rule

    if (hasFocus())
        c.FillRect({1, 1, 4, 4}, clBlack);
}

void tabbar::DrawTab(TCanvas& c, int i) {
    const int fv = std::min(firstVisible_, int(items_.size()));
    // Paint passes the selected index unchecked, so -1 and tabs scrolled off to the left are
    // dropped here.
    if (i < fv || i > max_ || i >= int(items_.size()))
        return;
    const int x = pos_[i] - pos_[fv] + margin_ + 12;
    const TRect t{x, 0, x + (pos_[i + 1] - pos_[i]) - 1, height() - 2};
    const int b = captionHeight_ + 6;
    const bool selected = i == itemIndex_;
    // A trapezoid hanging from the top edge. The upper corners reach five pixels beyond the tab on
    // either side, so neighbours overlap.
    const std::vector<TPoint> pts{{t.left - 5, 0}, {t.left + 5, b}, {t.right - 5, b}, {t.right + 5, 0}};
    c.SetBrush(TBrush::Solid(selected ? focus_ : unfocus_));
    c.SetPen(TPen{selected ? focus_ : clBlack});
    c.Polygon(pts);
    c.SetPen(TPen{clBlack});
    c.Polyline(pts); // the top stays open: the selected tab merges with the rule
    if (selected) {
        c.SetPenColor(clWhite);
        c.Line(t.left - 4, 0, t.left + 6, b);
    }
    c.SetTextColor(clBlack);
    c.SetBkMode(TBkMode::Transparent);
    const TRect text{t.left + 2, t.top + 1 + 4, t.right - 2, t.bottom - 1 + 4};
    c.DrawText(text, TTabItem::Caption(items_[size_t(i)]), DT_CENTER);
}

// ---- input

void tabbar::KeyDown(int& key, TShiftState shift) {
    (void)shift;
    if (IsModifierKey(key))
        return;
    const int n = int(items_.size());
    if (n == 0) {
        MessageBeep(BeepDefault);
        return;
    }
    if (key == VK_SPACE) {
        // Space steps on and wraps after the last tab; with nothing selected, -1 leads to tab 0.
        SetItemIndex((itemIndex_ + 1) % n);
        return;
    }
    const int ch = KeyChar(key);
    const int s = std::max(itemIndex_, 0);
    if (ch >= 0)
        for (int k = 1; k <= n; ++k) {
            // The search starts after the selected tab and comes to it last, so repeated presses
            // cycle through tabs that share a letter. With four tabs and tab 2 selected the order
            // is 3, 0, 1, 2.
            const int i = (s + k) % n;
            if (KeyAccel(items_[size_t(i)]) == ch) {
                SetItemIndex(i);
                return;
            }
        }
    MessageBeep(BeepDefault);
}

void tabbar::DialogChar(char32_t ch) {
    const int n = int(items_.size());
    const int s = std::max(itemIndex_, 0);
    for (int k = 1; k <= n; ++k) {
        const int i = (s + k) % n;
        if (HotKey(TTabItem::Caption(items_[size_t(i)])) == ch) {
            SetItemIndex(i);
            return;
        }
    }
}

// Alt+accelerator works from anywhere in the bar's window, as on a label.
void tabbar::GrabAccelerators() {
    for (int id : shortcutIds_)
        releaseShortcut(id);
    shortcutIds_.clear();
    std::vector<char32_t> keys;
    // Each key is grabbed once, since Qt treats a key held by two shortcuts as ambiguous;
    // DialogChar chooses among tabs that share it.
    for (const std::string& line : items_)
        if (char32_t k = HotKey(TTabItem::Caption(line)); k > ' ' && std::find(keys.begin(), keys.end(), k) == keys.end())
            keys.push_back(k);
    for (char32_t k : keys)
        shortcutIds_.push_back(grabShortcut(QKeySequence(QKeyCombination(Qt::AltModifier, Qt::Key(k)))));
}

bool tabbar::event(QEvent* e) {
    if (e->type() == QEvent::Shortcut) {
        auto* se = static_cast<QShortcutEvent*>(e);
        if (std::find(shortcutIds_.begin(), shortcutIds_.end(), se->shortcutId()) != shortcutIds_.end()) {
            // The key code was made from the tab's accelerator in GrabAccelerators, so it compares
            // directly with HotKey.
            DialogChar(char32_t(se->key()[0].key()));
            return true;
        }
    }
    return TCustomControl::event(e);
}

bool tabbar::eventFilter(QObject* watched, QEvent* e) {
    if (watched == scroll_ && e->type() == QEvent::FocusIn)
        QWidget::setFocus(Qt::OtherFocusReason);
    return TCustomControl::eventFilter(watched, e);
}

void tabbar::MouseDown(TMouseButton b, TShiftState shift, int x, int y) {
    (void)shift;
    (void)y;
    if (b == TMouseButton::Right) {
        if (!lockTab_)
            if (int t = HitTest(x); t >= 0)
                DefineTabs(t);
        return;
    }
    // A further button pressed during a drag changes nothing.
    if (pressed_)
        return;
    const int t = HitTest(x);
    if (t < 0)
        return;
    pressed_ = true; // the button holds the pointer until it is released
    SetItemIndex(t);
}

void tabbar::MouseMove(TShiftState shift, int x, int y) {
    (void)shift;
    (void)y;
    // Dragging off the tabs gives -1 and clears the selection, so a release there picks nothing.
    if (pressed_)
        SetItemIndex(HitTest(x));
}

void tabbar::MouseUp(TMouseButton b, TShiftState shift, int x, int y) {
    (void)b;
    (void)shift;
    (void)x;
    (void)y;
    if (!pressed_)
        return;
    // Cleared before the callback, so the bar already counts as released while the handler runs.
    pressed_ = false;
    if (itemIndex_ >= 0 && itemIndex_ < int(items_.size()) && Onpick) {
        // The value is a copy, so it stays valid even if the handler replaces the items.
        const std::string value = TTabItem::Value(items_[size_t(itemIndex_)]);
        Onpick(*this, value);
    }
}

void tabbar::DefineTabs(int tab) {
    TTabdlg dlg(this);
    // The clicked tab is selected before the dialog opens and stays selected if the dialog is
    // cancelled.
    SetItemIndex(tab);
    dlg.SetLines(items_);
    if (dlg.exec() == TTabdlg::ResultOk) {
        SetItems(dlg.Lines());
        // SetItems leaves the scroll range alone, so it is fitted to the new count here.
        SetScrollRange();
    }
}

// ---- window events

void tabbar::Resized() {
    Invalidate();
    scroll_->setGeometry(4, height() - 16, 25, 12);
    if (OnResize)
        OnResize(*this);
}

// Repaints because Paint shows the focus as a small black square in the corner.
void tabbar::FocusIn() { Invalidate(); }

void tabbar::FocusOut() { Invalidate(); }

} // namespace krv
