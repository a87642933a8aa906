#pragma once
// The font picker: a typeface field over the sorted list of the screen's
// fonts (scalable ones marked), a size field over a list of sizes, bold,
// italic and underline toggles, a sample, and a 4 x 4 grid of the standard
// colours for the text colour. Every change is applied to the sample and
// reported through onchange, unless the host has set Ignore.
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "platform/control.h"

class QLabel;
class QLineEdit;
class QListWidget;

namespace krv {

class TBmpBut;

struct TFontFamily {
    QString name;
    bool trueType = false; // scalable
};
// The machine's font families, sorted without regard to case.
std::vector<TFontFamily> ScreenFonts();
// Where a typed or stored typeface name is in a list of faces: letter case
// aside, on the first 40 characters; -1 when it is not there.
int FindFontName(const std::vector<std::string>& faces, const std::string& name);

// The 4 x 4 grid of the 16 standard colours.
class Tcolorpanel : public TCustomControl {
public:
    explicit Tcolorpanel(QWidget* owner = nullptr);
    int Selected() const { return selected_; }
    void SetSelected(int i);
    void SetGridShown(bool on);
    bool ChangedFrame() const { return changed_; }
    void SetChangedFrame(bool on);
    int HitTest(int x, int y) const;
    TRect CellRect(int i) const;
    // A pick by the user: the colour index under the pointer.
    std::function<void(int index)> OnPick;

protected:
    void Paint(TCanvas& canvas) override;
    void MouseDown(TMouseButton b, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton b, TShiftState shift, int x, int y) override;

private:
    int selected_ = 0;
    bool shown_ = false;
    bool changed_ = false;
    bool tracking_ = false;
};

// The sample text in the chosen font.
class TFontSample : public TCustomControl {
public:
    explicit TFontSample(QWidget* owner) : TCustomControl(owner) {}
    TFont font;
    TColor textColor = clBlack;
    TColor backColor = clWhite;
    std::string caption;

protected:
    void Paint(TCanvas& canvas) override;
};

class Tfontmenu : public QWidget {
public:
    static constexpr int MaxName = 40;
    static constexpr char TrueTypeMark = 1, OtherMark = 2;

    explicit Tfontmenu(QWidget* owner = nullptr);
    // For hosts and benchmarks that supply the list themselves.
    Tfontmenu(QWidget* owner, const std::vector<TFontFamily>& families);

    const TFont& newfont() const { return sample_->font; }
    void Setnewfont(const TFont& f);
    int fontsize() const;
    int Fontindex() const;
    const std::string& Sample() const { return sample_->caption; }
    void SetSample(const std::string& s);
    TColor BackColor() const { return sample_->backColor; }
    void SetBackColor(TColor c);
    int Forecolor() const { return foreColor_; }
    void SetForecolor(int i);
    bool Chicklet() const { return chicklet_; }
    void SetChicklet(bool on);
    bool Ignore() const { return ignore_; }
    void SetIgnore(bool on);
    std::function<void(Tfontmenu& sender)> onchange;

    // Fills the font list: one entry per family, its marker first.
    void FillFontList(const std::vector<TFontFamily>& families);
    // The list entry's name without its marker, and whether it is scalable.
    QString EntryName(int i) const;
    bool EntryTrueType(int i) const;
    TColor SampleTextColor() const { return sample_->textColor; }

    QLabel* NameLabel;
    QLineEdit* NameField;
    QListWidget* FontList;
    QLabel* SizeLabel;
    QLineEdit* SizeField;
    QListWidget* SizeList;
    TBmpBut* Styles;
    Tcolorpanel* ColorGrid;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void Build();
    void Apply(int colour = -1);
    void SetLabelColor(QLabel* l, TColor c);
    void FieldTyped(QLineEdit* field);
    void ListClicked(QListWidget* list);

    TFontSample* sample_;
    int foreColor_ = 0;
    bool chicklet_ = false;
    bool ignore_ = false;
    bool quiet_ = false; // a field set from code: no search
    std::vector<std::string> names_; // the list's entries without their markers
    QString remembered_;
};

} // namespace krv
