#pragma once
// The flat drop-down box of the format bar (typeface, size, number format):
// it shows its choice as a caption; a press opens a list directly above it,
// the item under the pointer follows the pointer, and a click chooses.
#include <QString>
#include <functional>
#include <vector>

#include "controls/drop_popup.h"
#include "platform/control.h"

class QListWidget;

namespace krv {

class TCbox;
using TCboxNotify = std::function<void(TCbox& sender)>;

// The popup of a TCbox: a borderless window holding the list.
class tmlist : public TDropPopup {
public:
    explicit tmlist(QWidget* box) : TDropPopup(box) {}
};

class TCbox : public TCustomControl {
public:
    static constexpr int MaxRows = 20;
    static constexpr int ScrollAllowance = 20;

    explicit TCbox(QWidget* owner = nullptr);
    ~TCbox() override;

    const std::vector<QString>& Items() const { return items_; }
    // Copies the items; the remembered widest width only grows.
    void SetItems(const std::vector<QString>& items);
    int Itemindex() const { return itemIndex_; }
    // Selects from code: the caption follows a valid item; no event fires.
    void SetItemindex(int i);
    const QString& Caption() const { return caption_; }
    void SetCaption(const QString& s);
    TColor Color() const { return color_; }
    void SetColor(TColor c);
    const TFont& Font() const { return font_; }
    void SetFont(const TFont& f);

    TCboxNotify Onchange;
    TCboxNotify onclick;

    tmlist* Popup() const { return popup_; }
    QListWidget* List() const { return list_; }
    bool Pressed() const { return pressed_; }
    int WidestWidth() const { return widest_; }

protected:
    void Paint(TCanvas& canvas) override;
    void MouseDown(TMouseButton b, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton b, TShiftState shift, int x, int y) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void DropDown();
    void Choose();
    void FillList();

    std::vector<QString> items_;
    int itemIndex_ = -1;
    QString caption_;
    TColor color_ = clBtnFace;
    TFont font_;
    int widest_ = 0;
    int allowance_ = 0;
    int popupHeight_ = 0;
    bool pressed_ = false;
    bool firstDrop_ = true;
    tmlist* popup_;
    QListWidget* list_;
};

} // namespace krv
