#pragma once
// The vertical toolbar of user-defined macro buttons. Each line of Items
// defines one button as Name|Hint|Macro; button i shows glyph i of the
// strip kept in "MACROS.BTN" with the first two characters of its name.
// A click hands the macro to the host (Onpick); a right click opens the
// "Define Button" dialog; arrow zones above and below scroll the column.
#include <QImage>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/control.h"

namespace krv {

class TBardlg;

// The fields of one toolbar line.
struct TToolbarItem {
    std::string Name;
    std::string Hint;
    std::string Macro;
};
// The line of a button without a definition.
inline constexpr const char* UndefinedItem = " ";
TToolbarItem SplitToolbarItem(const std::string& line);
// The line as the Define Button dialog splits it: a line with one bar has
// an empty hint and the rest as its macro; a button without a definition
// offers empty fields.
TToolbarItem SplitForDialog(const std::string& line);
// Empty when name, hint and macro make a line the file can hold; otherwise
// the reason for refusing them.
std::string CheckToolbarDefinition(const TToolbarItem& item);

class tbarmenu;
using TbarmenuNotify = std::function<void(tbarmenu& sender)>;

class tbarmenu : public TCustomControl {
public:
    using Tpickevent = std::function<void(tbarmenu& sender, const std::string& mac)>;
    static constexpr int MaxLine = 255;
    static constexpr int GlyphSize = 20;
    static constexpr int GlyphCount = 50;
    static constexpr int RepeatDelay = 400;
    static constexpr int RepeatInterval = 100;
    static constexpr const char* Unassigned = "Unassigned Macro";
    static constexpr int InitialMargin = 8;
    static constexpr const char* StripFileName = "MACROS.BTN";
    // Milliseconds between the steps of the dialog's opening outline.
    static inline int ExplodeDelay = 5;

    // stripPath: the glyph strip file, read here if it exists.
    explicit tbarmenu(QWidget* owner, const std::string& stripPath);
    ~tbarmenu() override;

    const std::vector<std::string>& Items() const { return items_; }
    void SetItems(const std::vector<std::string>& items);
    int Barheight() const { return barHeight_; }
    void SetBarheight(int h);
    int Border() const { return border_; }
    void SetBorder(int b);
    // The top arrow zone's height, recomputed from the size at every paint.
    int Margin() const;
    void SetMargin(int m);
    TColor Backcolor() const { return backColor_; }
    void SetBackcolor(TColor c);
    int ItemIndex() const { return itemIndex_; }
    void SetItemIndex(int i);

    Tpickevent Onpick;
    TbarmenuNotify OnChange;
    // Shows the Define Button dialog and returns its modal result (1 Ok).
    std::function<int(TBardlg&)> RunDefineDialog;

    const QImage& Strip() const { return strip_; }
    // Why the strip file could not be read (empty when it was, or is absent).
    const std::string& StripLoadError() const { return stripError_; }
    // Writes the strip back to its file; false with a message on failure.
    bool SaveGlyphStrip(std::string& error) const;

    int FirstVisible() const { return first_; }
    int VisibleCount() const;
    int HitTest(int y) const;
    TRect ButtonBox(int i) const;
    // The hint the pointer shows over (x, y).
    QString HintAt(int y) const;

    // Opens the Define Button dialog for button i, as a right click does.
    void DefineButton(int i);
    // Animates an outline from one screen rectangle to another.
    static void ExplodeRect(const QRect& from, const QRect& to);

protected:
    void Paint(TCanvas& canvas) override;
    void MouseDown(TMouseButton b, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton b, TShiftState shift, int x, int y) override;

private:
    void LoadStrip();
    void DrawButton(TCanvas& c, int i, bool pressed);
    void DrawZone(TCanvas& c, const TRect& zone, bool up);
    void ScrollStep();
    void DrawPressed(bool pressed);

    std::vector<std::string> items_;
    int barHeight_ = 20;
    int border_ = 0;
    TColor backColor_ = clBtnFace;
    int itemIndex_ = -1;
    int first_ = 0;
    bool pressed_ = false;
    bool repeating_ = false;
    TRect pressedRect_;
    std::unique_ptr<TTimer> timer_;
    QImage strip_;
    std::string stripPath_;
    std::string stripError_;
};

} // namespace krv
