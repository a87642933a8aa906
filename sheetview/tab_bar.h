#pragma once
// A strip of trapezoid tabs along the bottom of a window: the page tabs of a
// worksheet window and the tab selector of several dialogs. Each tab is one
// line of Items, "Caption:Value"; picking a tab hands its value to the host.
#include <QScrollBar>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/canvas.h"
#include "platform/control.h"

namespace krv {

// One line of a tab bar's Items.
struct TTabItem {
    static constexpr int MaxLength = 255;
    static constexpr int MaxCaption = 30;
    // The first 30 characters, cut before the first ":" among them.
    static std::string Caption(std::string_view line);
    // The text after the first ":" of the line; the whole line without one.
    static std::string Value(std::string_view line);
};

class tabbar;
using Tpickevent = std::function<void(tabbar& sender, const std::string& mac)>;
using TTabNotify = std::function<void(tabbar& sender)>;

class tabbar : public TCustomControl {
public:
    // The positions array has room for 256 entries, so 255 tabs.
    static constexpr int MaxItems = 255;

    explicit tabbar(QWidget* owner = nullptr);
    ~tabbar() override;

    // Name of the i-th default tab: "A".."Z", then "AA", "AB", ...
    static std::string DefaultTabName(int i);

    // Copies at most MaxItems lines, each cut to TTabItem::MaxLength.
    void SetItems(const std::vector<std::string>& items);
    const std::vector<std::string>& Items() const { return items_; }

    int Max() const { return max_; }
    void SetMax(int n);
    // -1 none; otherwise an index of Items.
    int ItemIndex() const { return itemIndex_; }
    void SetItemIndex(int i);
    int Margin() const { return margin_; }
    void SetMargin(int m);
    int Body() const { return body_; }
    void SetBody(int b);
    // Fill of the selected tab and of the top rule.
    TColor Focus() const { return focus_; }
    void SetFocus(TColor c);
    TColor Unfocus() const { return unfocus_; }
    void SetUnfocus(TColor c);
    TColor Backcolor() const { return backcolor_; }
    void SetBackcolor(TColor c);
    int Border() const { return border_; }
    void SetBorder(int b);
    int Rtmargin() const { return rtmargin_; }
    void SetRtmargin(int m);
    int Barwidth() const { return barwidth_; }
    void SetBarwidth(int w);
    bool LockTab() const { return lockTab_; }
    void SetLockTab(bool on) { lockTab_ = on; }
    const TFont& Font() const { return font_; }
    void SetFont(const TFont& f);

    // The tab under client x; -1 off the tabs.
    int HitTest(int x) const;
    int FirstVisible() const { return firstVisible_; }

    Tpickevent Onpick;
    TTabNotify OnChange;
    TTabNotify OnResize;

protected:
    void Paint(TCanvas& canvas) override;
    void KeyDown(int& key, TShiftState shift) override;
    void MouseDown(TMouseButton b, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton b, TShiftState shift, int x, int y) override;
    void Resized() override;
    void FocusIn() override;
    void FocusOut() override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void Measure();
    void DrawTab(TCanvas& c, int i);
    void SetScrollRange();
    void ScrollChanged(int pos);
    int TabLimit() const; // tabs that can be drawn and hit
    void GrabAccelerators();
    void DialogChar(char32_t ch);
    void DefineTabs(int tab);

    std::vector<std::string> items_;
    std::vector<int> pos_; // P[i]: left of tab i from the first tab; one more than items
    int max_ = 1;
    int itemIndex_ = -1;
    int margin_ = 16;
    int body_ = 200;
    TColor focus_ = clWhite;
    TColor unfocus_ = clSilver;
    TColor backcolor_ = clBtnFace;
    int border_ = 0;
    int rtmargin_ = 16;
    int barwidth_ = 20;
    bool lockTab_ = false;
    TFont font_;
    int firstVisible_ = 0;
    bool pressed_ = false;
    int captionHeight_ = 0; // of the caption font, taken at each paint
    TBrush pattern_;
    QScrollBar* scroll_;
    std::vector<int> shortcutIds_;
};

} // namespace krv
