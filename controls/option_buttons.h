#pragma once
// A grid of picture buttons with labels used as a group of options: one
// selected button, or independent on/off buttons (Toggle, a bit mask),
// optionally framed with a caption, optionally collapsed to the selected
// button and unfolding while the mouse is pressed on it.
#include <QImage>
#include <QPointer>
#include <functional>
#include <string>
#include <vector>

#include "platform/control.h"

class QLabel;

namespace krv {

enum class talign { ta_left, ta_center, ta_right };

class TBmpBut;
using TBmpButNotify = std::function<void(TBmpBut& sender)>;

class TBmpBut : public TCustomControl {
public:
    static constexpr int MaxAccels = 40;
    static constexpr int MaxLabel = 40;

    explicit TBmpBut(QWidget* owner = nullptr);
    ~TBmpBut() override;

    const std::vector<std::string>& Items() const { return items_; }
    void SetItems(const std::vector<std::string>& items);
    int Rows() const { return rows_; }
    void SetRows(int n);
    int Cols() const { return cols_; }
    void SetCols(int n);
    int Bw() const { return bw_; }
    void SetBw(int w);
    int Bh() const { return bh_; }
    void SetBh(int h);
    const QImage& Glyph() const { return glyph_; }
    void SetGlyph(const QImage& g);
    int Bcols() const { return bcols_; }
    void SetBcols(int n);
    int Itemindex() const { return itemIndex_; }
    void SetItemindex(int i);
    int32_t Mask() const { return mask_; }
    void SetMask(int32_t m);
    bool Toggle() const { return toggle_; }
    void SetToggle(bool on);
    bool Sticky() const { return sticky_; }
    void SetSticky(bool on);
    bool LabelOn() const { return labelOn_; }
    void SetLabelOn(bool on);
    bool Groupon() const { return groupOn_; }
    void SetGroupon(bool on);
    bool Collapse() const { return collapse_; }
    void SetCollapse(bool on);
    talign Alignment() const { return alignment_; }
    void SetAlignment(talign a);
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& s);
    void SetTabstop(bool on);

    // One upper-cased character per item: the one after its first "&", or
    // "*" for an item without one.
    const std::string& Accels() const { return accels_; }
    // Alt+c: true when the group took it.
    bool DialogChar(char c);
    // The button at (x, y), or Itemindex outside the buttons.
    int HitTest(int x, int y) const;
    int CellWidth() const { return BwOr8() + 4; }
    int CellHeight() const { return BhOr8() + 4; }
    // The box of button (column c, row r) as painted.
    TRect CellBox(int c, int r) const;

    TBmpButNotify Onchange;
    TBmpButNotify OnEnterKey;
    TBmpButNotify OnEscKey;
    TBmpButNotify OnEnter;
    TBmpButNotify OnExit;

protected:
    void Paint(TCanvas& canvas) override;
    void Resized() override;
    void KeyDown(int& key, TShiftState shift) override;
    void KeyPress(char& ch) override;
    void MouseDown(TMouseButton b, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton b, TShiftState shift, int x, int y) override;
    void FocusIn() override;
    void FocusOut() override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    int BwOr8() const { return bw_ ? bw_ : 8; }
    int BhOr8() const { return bh_ ? bh_ : 8; }
    int TopOffset() const;
    int LeftOffset() const { return groupOn_ ? 12 : 0; }
    void AutoSize();
    void ComputeArea();
    void BuildAccels();
    void DrawButton(TCanvas& c, int col, int row, bool pressed);
    void RedrawButton(int index, bool pressed);
    bool CanFocusNow() const;
    void MoveTo(int index);

    std::vector<std::string> items_;
    std::string accels_;
    int rows_ = 1, cols_ = 1;
    int bw_ = 40, bh_ = 40;
    QImage glyph_;
    int bcols_ = 1;
    int itemIndex_ = -1;
    int32_t mask_ = 0;
    bool toggle_ = false;
    bool sticky_ = false;
    bool labelOn_ = true;
    bool groupOn_ = false;
    bool collapse_ = false;
    bool wasCollapsed_ = false;
    bool pressed_ = false;
    talign alignment_ = talign::ta_center;
    std::string caption_;
    TRect area_;
    QLabel* label_;
    QPointer<QWidget> filtered_;
};

} // namespace krv
