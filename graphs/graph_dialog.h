#pragma once
// The graph settings dialog: nine pages that edit the current graph record
// (type, ranges, series options and grid, scales, names, headings, fonts,
// legends) and the named graphs of the active worksheet. Most controls store
// at once; ranges and scales are stored by OK; Cancel puts the record back.
#include <QDialog>
#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "engine/files/graph_record.h"

class QButtonGroup;
class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;

namespace krv {

class TBmpBut;
class TBmpCombo;
class TPEdit;
class TWformat;
class Tclrbox;
class Tfontmenu;
class tabbar;
class ttabmenu;
class TCustomControl;

// An entry field of the graph and print dialogs: its caption at the left,
// given the room it needs.
TPEdit* CaptionedField(QWidget* parent, const std::string& caption, int width);

// A range field's text as a range: empty for an empty text, and empty (with
// CalcError set) for a text that names no range.
TRangeRec ParseFieldRange(const std::string& text);

// The type buttons' captions; their accelerators are also the type letters
// of the macro language.
inline constexpr std::array<std::string_view, 12> GraphTypeItems2D = {
    "&Xy", "&Bar", "&Pie", "&Stack", "&Line", "Cu&m", "&Hilo", "&Radar", "&Area", "&Delta", "P&olar", "&Contour"};
inline constexpr std::array<std::string_view, 6> GraphTypeItems3D = {"&Strip", "&Pie", "&Donut",
                                                                     "&Wall",  "&Bar", "S&tack"};
// The GraphType of an item of the 2-D or the 3-D type buttons.
int GraphTypeOfItem(bool threeD, int item);

// A fixed-width text of the record: the text's first n characters, the rest zero.
void StoreFixed(char* field, int n, const std::string& text);

class TGrange : public QDialog {
public:
    explicit TGrange(QWidget* owner = nullptr);
    ~TGrange() override;

    QPushButton *Button1, *Button2;
    QStackedWidget* Notebook1;
    // Type.
    tabbar* tabbar4;
    QStackedWidget* Notebook5;
    TBmpBut *bmpBut1, *BmpBut2;
    // Ranges.
    tabbar* tabbar3;
    QStackedWidget* Notebook3;
    std::array<TPEdit*, 7> S{};   // S0 X, S1..S6
    std::array<TPEdit*, 7> R{};   // R1..R6 at 1..6
    QPushButton *ClearR, *ClearL;
    TBmpBut* BmpBut14;
    // Options.
    tabbar* tabbar2;
    QStackedWidget* Notebook4;
    TBmpCombo *BmpCombo1, *BmpCombo2, *BmpCombo3, *BmpCombo4;
    Tclrbox *clrbox1, *clrbox2, *clrbox3, *clrbox4;
    QLabel *Shape13, *Shape14, *Shape1, *Shape2;
    TCustomControl* pbox1;
    QButtonGroup* RadioGroup1;
    TBmpBut *BmpBut10, *BmpBut12;
    // Scales.
    tabbar* tabbar1;
    QStackedWidget* Notebook2;
    TPEdit *PEdit23, *PEdit24, *PEdit19, *PEdit20; // X lower, upper, step, div
    TPEdit *PEdit21, *PEdit22, *PEdit7, *PEdit8;   // Y
    TWformat *Wformat1, *Wformat2;
    TBmpBut *BmpBut8, *BmpBut9, *BmpBut7, *BmpBut6;
    // Names.
    TPEdit* Edit9;
    QListWidget* ListBox1;
    QPushButton *Bcreate, *Bdelete, *Button3, *Button5, *Button6;
    // Headings, fonts, legends.
    std::array<TPEdit*, 5> Pedt{}; // 1..4
    ttabmenu* ttabmenu2;
    Tfontmenu* fontmenu2;
    std::array<TPEdit*, 7> PedL{}; // 1..6
    QPushButton* Button4;
    TBmpBut* BmpBut5;

    int CurrentSeries = 1;
    bool Updating = false;
    bool Reload = true;
    bool Closed = true;
    TRangeRec DefaultRange;

    // The graph window, shown modally by Use and Merge.
    std::function<void()> ShowGraphModal;

    void ShowPage(int code);
    void FormActivate();
    void FillControls();
    void ShowSeries(int s);
    void BtOkClick();
    void Button2Click();
    void EscKey();
    void PointAt(TPEdit& field);
    void NewClick();
    void DeleteClick();
    void UseClick();
    void MergeClick();
    void ResetOverlayClick();
    void ListClick(int row);
    void ListDoubleClick(int row);
    void FontElementChosen();
    void FontChanged();
    // The series sample: the line and symbols of CurrentSeries.
    void PaintSample(class TCanvas& canvas, int width, int height);

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void Build();
    void ScalesPage();
    void StoreScales();
    void RefillNames();
    void ShowName();
    void ShowScaleCaption();
    void SetPattern(int hatch);
    void CloseForGraph();
    // The series of the label field last entered: Location stores there.
    int labelSeries_ = 1;
};

// The dialog kept for the run, made on first use.
TGrange& GraphDialog(QWidget* owner = nullptr);

} // namespace krv
