#pragma once
// A vertical menu of text rows drawn by the program (ttabmenu): an optional
// title bar, a highlighted current row, accelerator letters and "+" marks;
// and the small borderless "Macro Menu" form built on it (TMmenu), which
// closes with the chosen row's number as its result.
#include <QDialog>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/control.h"

class QRubberBand;

namespace krv {

class ttabmenu;
using TtabmenuNotify = std::function<void(ttabmenu& sender)>;

class ttabmenu : public TCustomControl {
public:
    static constexpr int RowHeight = 20;
    static constexpr int MarkCount = 21;
    static constexpr int MaxRowText = 80;

    explicit ttabmenu(QWidget* owner = nullptr);

    const std::vector<std::string>& Items() const { return items_; }
    void SetItems(const std::vector<std::string>& items);
    std::vector<std::string> Hints;
    int ItemIndex() const { return itemIndex_; }
    void SetItemIndex(int i);
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& s);
    int Margin() const { return margin_; }
    void SetMargin(int m);
    TColor Backcolor() const { return backColor_; }
    void SetBackcolor(TColor c);
    bool Border() const { return border_; }
    void SetBorder(bool on);
    bool Barfocus() const { return barFocus_; }
    void SetBarfocus(bool on);
    bool Noblue() const { return noBlue_; }
    void SetNoblue(bool on);
    bool Float = false;
    int Maxwidth();
    int Maxheight();
    // The hint of the current row (Hints[ItemIndex] when it exists).
    QString Hint() const { return toolTip(); }

    void MarkItem(int i);
    void ClearMarks();
    bool Marked(int i) const { return i >= 0 && i < MarkCount && marks_[size_t(i)]; }

    // Offset of the first row from the top, and the row at y (-1 none).
    int FirstRowOffset();
    int RowAt(int y);
    TRect RowBox(int i);
    const std::string& Accels() const { return accels_; }

    TtabmenuNotify OnEnterkey;
    TtabmenuNotify OnEsckey;
    TtabmenuNotify OnChange;
    TtabmenuNotify OnEnter;
    TtabmenuNotify OnExit;

protected:
    void Paint(TCanvas& canvas) override;
    void KeyDown(int& key, TShiftState shift) override;
    void KeyPress(char& ch) override;
    void MouseDown(TMouseButton b, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton b, TShiftState shift, int x, int y) override;
    void FocusIn() override;
    void FocusOut() override;

private:
    int TitleHeight();
    void MoveTo(int r);
    void DrawRow(TCanvas& c, int i);
    void BuildAccels();
    void Frame(TCanvas& c, const TRect& r, int style);

    std::vector<std::string> items_;
    std::string accels_;
    int itemIndex_ = -1;
    std::string caption_;
    int margin_ = 8;
    TColor backColor_ = clBtnFace;
    bool border_ = true;
    bool barFocus_ = false;
    bool noBlue_ = false;
    bool pressed_ = false;
    std::array<bool, MarkCount> marks_{};
    TFont font_;
};

// "Macro Menu": shown modally by the macro menu commands; the result is the
// chosen row + 1, or the row count + 1 for Esc.
class TMmenu : public QDialog {
public:
    explicit TMmenu(QWidget* parent = nullptr);
    ttabmenu* ttabmenu1;
    QWidget* Title;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QPoint dragStart_;
    QRect dragRect_;
    bool dragging_ = false;
    QRubberBand* band_ = nullptr;
};

} // namespace krv
