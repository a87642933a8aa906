/*
 * Runs the graph settings dialog, one kept window whose nine pages edit the global record
 * CurGraph. Build makes the pages and their handlers, ShowPage opens one of them, and FormActivate
 * copies the record to GraphTable[0] and fills the controls from it. Most choices go straight into
 * CurGraph through the handlers, while ranges and scales wait in their fields until BtOkClick
 * reads them; Button2Click loads the copy back. Updating is raised while code sets controls, so
 * that their handlers do not write to the record. Both ways of leaving close the window before
 * they touch the record, because fields act on their text when they lose the focus.
 */
#include "graphs/graph_dialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <algorithm>

#include "controls/bitmap_combo.h"
#include "controls/font_picker.h"
#include "controls/format_picker.h"
#include "controls/labelled_entry.h"
#include "controls/list_menu.h"
#include "controls/option_buttons.h"
#include "controls/palette_box.h"
#include "dialogkit/dialog_kit.h"
#include "engine/formula/recalc.h"
#include "engine/values/addresses.h"
#include "engine/store/cell_store.h"
#include "engine/values/text_routines.h"
#include "engine/values/value_format.h"
#include "graphs/graph_primitives.h"
#include "platform/beep.h"
#include "platform/text.h"
#include "platform/typed_keys.h"
#include "sheetview/range_prompt.h"
#include "sheetview/tab_bar.h"
#include "sheetview/worksheet_window.h"

namespace krv {

// The margin leaves room for the caption inside the field. It is measured without the "&" signs,
// which mark the shortcut letter and are not drawn, and 6 pixels are added as a gap; an empty
// caption gets no margin.
TPEdit* CaptionedField(QWidget* parent, const std::string& caption, int width) {
    auto* e = new TPEdit(parent);
    e->SetCaption(caption);
    e->SetMaxlength(TPEdit::MaxText);
    QString shown = ToQString(caption);
    shown.remove(QLatin1Char('&'));
    e->SetMargin(caption.empty() ? 0 : e->fontMetrics().horizontalAdvance(shown) + 6);
    e->setFixedSize(width, 24);
    return e;
}

// Empty or unreadable text gives a default TRangeRec. CalcError is a shared flag, so it is cleared
// to see whether this parse fails and then joined with its earlier value: an error that was
// pending before the call is still pending after it, and a new one is added to it.
TRangeRec ParseFieldRange(const std::string& text) {
    TRangeRec r;
    if (text.empty()) return r;
    const uint8_t before = CalcError;
    CalcError = 0;
    ParseRange(text, r);
    if (CalcError) r = TRangeRec{};
    CalcError = uint8_t(CalcError | before);
    return r;
}

// The series sample box.
class TSampleBox : public TCustomControl {
public:
    // One pointer serves as both the parent widget and the dialog that paints. Build later moves
    // the box into its page, so dlg_ is kept separately and does not depend on the parent.
    explicit TSampleBox(TGrange* dlg) : TCustomControl(dlg), dlg_(dlg) {}

protected:
    // The drawing is left to the dialog, which knows the current series.
    void Paint(TCanvas& canvas) override { dlg_->PaintSample(canvas, width(), height()); }

private:
    TGrange* dlg_;
};

namespace {

// A QPointer turns null by itself when the dialog is destroyed, for instance together with its
// owner, so no dangling pointer stays here.
QPointer<TGrange> Kept;

// The 3-D buttons' items by graph type.
constexpr int ThreeDTypes[6] = {11, 14, 15, 12, 16, 17};
// The series arrays of the record run from 0 to 5, while the control arrays S, R and PedL are
// indexed by series number 1 to 6. This is why i - 1 stands beside i in the loops below.
constexpr int SeriesCount = 6;
constexpr int ContourType = 13, ContourItem = 11;
constexpr int PageCount = 9;
// Sizes of the fixed character fields in the record. The edit fields get the title and legend
// sizes as their maximum length, and StoreFixed cuts to them again.
constexpr int TitleLen = 40, LegendLen = 20, FontNameLen = 20;

// The order must match the order in which Build creates the pages, since ShowPage uses one number
// for both.
const char* const PageTitles[PageCount] = {"Select Type", "Specify Ranges", "Options", "Scales", "Names",
                                           "Headings",    "Colors",         "Fonts",   "Legends"};

constexpr int GlyphW = 60, GlyphH = 20;

// One picture a row, drawn by draw (index, canvas, cell).
QImage GlyphStrip(int rows, const std::function<void(int, TCanvas&, const TRect&)>& draw) {
    QImage img(GlyphW, GlyphH * rows, QImage::Format_RGB32);
    img.fill(ToQColor(clWhite));
    TCanvas c(&img);
    // Row i takes the 20 pixels from i * 20 down, so row 2 covers 40 to 60. The cell is passed in
    // strip coordinates and draw must stay inside it, or it would mark the neighbouring rows.
    for (int i = 0; i < rows; ++i) draw(i, c, {0, i * GlyphH, GlyphW, (i + 1) * GlyphH});
    return img;
}

// The number of rows given here is also the range of values the combo can store, because row i
// stands for the value i + 1 in the record.
TBmpCombo* Combo(QWidget* parent, int rows, const std::function<void(int, TCanvas&, const TRect&)>& draw) {
    auto* b = new TBmpCombo(parent);
    b->SetGlyph(GlyphStrip(rows, draw));
    b->SetRows(rows);
    b->Loaded();
    b->setFixedWidth(90);
    return b;
}

// Makes a group of buttons where the chosen item stays pressed. The frame is drawn only if there
// is a caption.
TBmpBut* Options(QWidget* parent, const std::string& caption, const std::vector<std::string>& items, int cols,
                 int bw = 56) {
    auto* b = new TBmpBut(parent);
    b->SetGroupon(!caption.empty());
    b->SetCaption(caption);
    b->SetBw(bw);
    b->SetBh(18);
    b->SetItems(items);
    b->SetCols(cols);
    // Rounds up, so that a last row that is not full still counts: 5 items in 2 columns give (5 +
    // 1) / 2 = 3 rows.
    b->SetRows(int((items.size() + size_t(cols) - 1) / size_t(cols)));
    b->SetSticky(true);
    return b;
}

TPEdit* Edit(QWidget* parent, const std::string& caption, int tag, int width = 300) {
    TPEdit* e = CaptionedField(parent, caption, width);
    // PointAt reads this property back to name the series in its prompt.
    e->setProperty("Tag", tag);
    return e;
}

tabbar* Tabs(QWidget* parent, const std::vector<std::string>& items) {
    auto* t = new tabbar(parent);
    t->SetItems(items);
    t->SetMax(int(items.size()));
    t->SetItemIndex(0);
    t->setFixedHeight(24);
    return t;
}

Tclrbox* ColourBox(QWidget* parent) {
    auto* b = new Tclrbox(parent);
    b->SetBig(false);
    b->setFixedSize(8 * b->CellWidth() + 4, 2 * b->CellHeight() + 4);
    return b;
}

QWidget* Titled(QWidget* parent, const char* title, QWidget* inner) {
    auto* box = new QGroupBox(QString::fromLatin1(title), parent);
    auto* l = new QVBoxLayout(box);
    // The control was created with another parent and moves into the group box, which then owns it
    // and deletes it.
    inner->setParent(box);
    l->addWidget(inner);
    return box;
}

// The length is passed along because a full field has no closing zero; see StoreFixed.
std::string FixedText(const char* field, int n) {
    std::string s;
    NulText(field, n, s);
    return s;
}

// The text for a graph in the list and in the Names field: its name, then the overlay's name in
// parentheses if there is one. NamePart undoes this by cutting at the first "(", so "sales(costs)"
// gives "sales" back.
std::string GraphLine(const TGraphRec& g) {
    std::string s = g.Name.str();
    if (g.OverlayName.len) s += "(" + g.OverlayName.str() + ")";
    ProperStr(s);
    return s;
}

// A name typed in the Names field: up to its first "(".
std::string NamePart(const std::string& s) { return s.substr(0, s.find('(')); }

void SetNumber(TPEdit* e, double v) {
    std::string s;
    GeneralNumberText(s, v);
    e->SetText(s);
}

// The field's text evaluated as a formula, its result shown in its place.
void EvaluateField(TPEdit& e) {
    // An empty field stays empty; it is not turned into a number.
    if (e.Text().empty()) return;
    std::string s;
    const double v = EvaluateText(e.Text(), s);
    SetNumber(&e, v);
}

} // namespace

// The 3-D items go through the table, so item 1 gives type 14. A 2-D item is its own type code,
// except item 11, which gives 13 because code 11 belongs to the first 3-D item. FillControls does
// the reverse.
int GraphTypeOfItem(bool threeD, int item) {
    if (threeD) return ThreeDTypes[std::clamp(item, 0, 5)];
    return item == ContourItem ? ContourType : item;
}

void StoreFixed(char* field, int n, const std::string& text) {
    // The whole field is zeroed first, so that a shorter text leaves no rest of the old one behind
    // it. A text of n or more characters fills the field and leaves no zero at its end.
    std::fill(field, field + n, '\0');
    std::copy_n(text.begin(), std::min<size_t>(text.size(), size_t(n)), field);
}

TGrange& GraphDialog(QWidget* owner) {
    return KeptDialog(Kept, owner);
}

TGrange::TGrange(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("Grange"));
    setWindowTitle(QStringLiteral("Graph"));
    Build();
    Updating = false;
    // The first showing fills the controls from the record, so the empty texts set below only last
    // until then.
    Reload = true;
    // LabelPlace counts from 1 and the items from 0: a stored 3 shows item 2, and a stored 0 is
    // clamped to item 0.
    BmpBut14->SetItemindex(std::clamp<int>(CurGraph.LabelPlace[0] - 1, 0, 4));
    tabbar1->SetItemIndex(0);
    tabbar2->SetItemIndex(0);
    CurrentSeries = 1;
    Notebook1->setCurrentIndex(0);
    for (TPEdit* e : S) e->SetText("");
    for (int i = 1; i <= SeriesCount; ++i) R[size_t(i)]->SetText(""), PedL[size_t(i)]->SetText("");
    for (int i = 1; i <= 4; ++i) Pedt[size_t(i)]->SetText("");
    for (TPEdit* e : {PEdit23, PEdit24, PEdit19, PEdit20, PEdit21, PEdit22, PEdit7, PEdit8, Edit9}) e->SetText("");
}

// Its fields store what they hold when they lose the focus, as a shown
// dialog goes: it goes while it is still whole.
TGrange::~TGrange() { hide(); }

// Creates the controls and connects them. The pages must be made in the order of their numbers,
// because ShowPage, EscKey and PageTitles rely on it. Handlers that check Updating return at once
// while the code itself fills the controls.
void TGrange::Build() {
    auto* outer = new QVBoxLayout(this);
    Notebook1 = new QStackedWidget(this);
    outer->addWidget(Notebook1, 1);
    auto* buttons = new QHBoxLayout;
    Button1 = DialogButton(this, "&Ok", [this] { BtOkClick(); });
    Button2 = DialogButton(this, "&Cancel", [this] { Button2Click(); });
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    outer->addLayout(buttons);

    // A page's number is its place in the stack, so it follows from the order of these calls.
    auto page = [this] {
        auto* w = new QWidget(Notebook1);
        Notebook1->addWidget(w);
        return w;
    };
    // Puts a tab bar above a stack of its own and hands both back through the reference
    // parameters. The caller adds the sheets and connects the tabs to them.
    auto tabbed = [](QWidget* p, tabbar*& t, QStackedWidget*& book, const std::vector<std::string>& items) {
        auto* l = new QVBoxLayout(p);
        t = Tabs(p, items);
        book = new QStackedWidget(p);
        l->addWidget(t);
        l->addWidget(book, 1);
        return l;
    };

    // 0 Type.
    {
        QWidget* p = page();
        tabbed(p, tabbar4, Notebook5, {"&2D", "&3D"});
        bmpBut1 = Options(Notebook5, "", {GraphTypeItems2D.begin(), GraphTypeItems2D.end()}, 4);
        BmpBut2 = Options(Notebook5, "", {GraphTypeItems3D.begin(), GraphTypeItems3D.end()}, 3);
        Notebook5->addWidget(bmpBut1);
        Notebook5->addWidget(BmpBut2);
        tabbar4->OnChange = [this](tabbar& t) { Notebook5->setCurrentIndex(std::max(t.ItemIndex(), 0)); };
        // The 2-D and 3-D groups together hold one choice, so a click in one clears the other. The
        // cleared group has index -1, and the test for a negative index keeps that from storing a
        // type.
        bmpBut1->Onchange = [this](TBmpBut& b) {
            if (Updating || b.Itemindex() < 0) return;
            CurGraph.GraphType = uint8_t(GraphTypeOfItem(false, b.Itemindex()));
            BmpBut2->SetItemindex(-1);
        };
        BmpBut2->Onchange = [this](TBmpBut& b) {
            if (Updating || b.Itemindex() < 0) return;
            CurGraph.GraphType = uint8_t(GraphTypeOfItem(true, b.Itemindex()));
            bmpBut1->SetItemindex(-1);
        };
    }
    // 1 Ranges.
    {
        QWidget* p = page();
        tabbed(p, tabbar3, Notebook3, {"&Series", "&Labels"});
        auto* series = new QWidget(Notebook3);
        auto* sl = new QVBoxLayout(series);
        // Field 0 is the X range and fields 1 to 6 are the series. Typed ranges are not stored on
        // leaving the field; BtOkClick parses them.
        for (int i = 0; i <= SeriesCount; ++i) {
            const std::string cap = i == 0 ? "&X: " : "&" + std::to_string(i) + ": ";
            S[size_t(i)] = Edit(series, cap, i);
            S[size_t(i)]->SetButton(true);
            sl->addWidget(S[size_t(i)]);
        }
        // Clears the fields as well as the record, because BtOkClick fills the record from the
        // fields again and would bring old texts back.
        ClearR = DialogButton(series, "&Reset Ranges", [this] {
            for (TPEdit* e : S) e->SetText("");
            CurGraph.XRange = TRangeRec{};
            for (TRangeRec& r : CurGraph.SeriesRange) r = TRangeRec{};
        });
        sl->addWidget(ClearR);
        auto* labels = new QWidget(Notebook3);
        auto* ll = new QGridLayout(labels);
        for (int i = 1; i <= SeriesCount; ++i) {
            R[size_t(i)] = Edit(labels, "&" + std::to_string(i) + ": ", i);
            R[size_t(i)]->SetButton(true);
            ll->addWidget(R[size_t(i)], i - 1, 0);
        }
        ClearL = DialogButton(labels, "&Reset Labels", [this] {
            for (int i = 1; i <= SeriesCount; ++i) R[size_t(i)]->SetText("");
            for (TRangeRec& r : CurGraph.LabelRange) r = TRangeRec{};
        });
        ll->addWidget(ClearL, SeriesCount, 0);
        BmpBut14 = Options(labels, " Location ", {"&Above", "&Below", "&Left", "&Right", "&None"}, 1);
        ll->addWidget(BmpBut14, 0, 1, SeriesCount, 1);
        Notebook3->addWidget(series);
        Notebook3->addWidget(labels);
        tabbar3->OnChange = [this](tabbar& t) { Notebook3->setCurrentIndex(std::max(t.ItemIndex(), 0)); };
        for (int i = 0; i <= SeriesCount; ++i) S[size_t(i)]->OnDblClick = [this](TPEdit& e) { PointAt(e); };
        for (int i = 1; i <= SeriesCount; ++i) {
            TPEdit* e = R[size_t(i)];
            e->OnDblClick = [this](TPEdit& f) { PointAt(f); };
            // One Location group serves all six label fields. Entering a field makes its series
            // the current one and shows its place, with Updating raised so that showing it stores
            // nothing.
            e->OnEnter = [this, i](TPEdit&) {
                labelSeries_ = i;
                Updating = true;
                BmpBut14->SetItemindex(std::clamp<int>(CurGraph.LabelPlace[i - 1] - 1, 0, 4));
                Updating = false;
            };
            // Stores the shown place for the series being left. Items count from 0 and stored
            // places from 1, so "None", item 4, is stored as 5; no choice at all counts as item 0.
            e->OnExit = [this, i](TPEdit&) {
                CurGraph.LabelPlace[i - 1] = uint8_t(std::max(BmpBut14->Itemindex(), 0) + 1);
            };
        }
        BmpBut14->Onchange = [this](TBmpBut& b) {
            if (!Updating) CurGraph.LabelPlace[labelSeries_ - 1] = uint8_t(std::max(b.Itemindex(), 0) + 1);
        };
    }
    // 2 Options.
    {
        QWidget* p = page();
        tabbed(p, tabbar2, Notebook4, {"&1", "&2", "&3", "&4", "&5", "&6", "&Other"});
        auto* format = new QWidget(Notebook4);
        auto* fl = new QGridLayout(format);
        BmpCombo1 = Combo(format, 16, [](int i, TCanvas& c, const TRect& r) {
            DrawMarker(c, -(i + 1), (r.left + r.right) / 2, (r.top + r.bottom) / 2);
        });
        BmpCombo2 = Combo(format, 8, [](int i, TCanvas& c, const TRect& r) {
            c.SetBrush(BrushFill(i + 1, clBlack, clWhite));
            c.SetPen({clBlack, 1, TPenStyle::Solid});
            c.Rectangle(r.Inflated(-4, -3));
        });
        // Draws a bar as thick as the value the row stands for, centred in the cell. Row 4 covers
        // 80 to 100, so its middle is 90 and the bar runs from 90 - 2 = 88 to 93, which is 5
        // pixels.
        BmpCombo3 = Combo(format, 5, [](int i, TCanvas& c, const TRect& r) {
            c.FillRect({r.left + 6, (r.top + r.bottom) / 2 - (i + 1) / 2, r.right - 6,
                        (r.top + r.bottom) / 2 - (i + 1) / 2 + i + 1},
                       clBlack);
        });
        BmpCombo4 = Combo(format, 6, [](int i, TCanvas& c, const TRect& r) {
            c.SetPen({clBlack, 1, LineStylePen(i + 1)});
            c.Line(r.left + 6, (r.top + r.bottom) / 2, r.right - 6, (r.top + r.bottom) / 2);
        });
        const std::pair<const char*, TBmpCombo*> combos[] = {
            {"&Marks:", BmpCombo1}, {"&Hatchs:", BmpCombo2}, {"&Thickness:", BmpCombo3}, {"&Style:", BmpCombo4}};
        for (int i = 0; i < 4; ++i) {
            auto* label = new QLabel(QString::fromLatin1(combos[i].first), format);
            label->setBuddy(combos[i].second);
            fl->addWidget(label, i, 0);
            fl->addWidget(combos[i].second, i, 1);
        }
        clrbox1 = ColourBox(format);
        clrbox2 = ColourBox(format);
        fl->addWidget(Titled(format, "&Fore ", clrbox1), 0, 2, 2, 1);
        fl->addWidget(Titled(format, " &Back ", clrbox2), 2, 2, 2, 1);
        // Shape13 shows the back colour of the series and Shape14 its hatch in the fore colour.
        Shape13 = new QLabel(format);
        Shape14 = new QLabel(format);
        for (QLabel* s : {Shape13, Shape14}) {
            s->setFixedSize(40, 24);
            s->setFrameShape(QFrame::Box);
        }
        fl->addWidget(Shape13, 2, 3);
        fl->addWidget(Shape14, 0, 3);
        // The constructor needs the dialog itself, so the box is made with it as parent and moved
        // into the page afterwards.
        pbox1 = new TSampleBox(this);
        pbox1->setParent(format);
        pbox1->setFixedSize(160, 30);
        fl->addWidget(pbox1, 4, 0, 1, 2);
        auto* radio = new QGroupBox(QStringLiteral("&Options"), format);
        auto* rl = new QHBoxLayout(radio);
        // The button numbers 0 to 3 are stored as they are and read as two bits: 1 draws the line,
        // 2 the symbols, and 3 both.
        RadioGroup1 = new QButtonGroup(radio);
        int id = 0;
        for (const char* t : {"&None", "&Lines", "&Symbols", "&Both"}) {
            auto* b = new QRadioButton(QString::fromLatin1(t), radio);
            RadioGroup1->addButton(b, id++);
            rl->addWidget(b);
        }
        fl->addWidget(radio, 5, 0, 1, 4);
        auto* grid = new QWidget(Notebook4);
        auto* gl = new QGridLayout(grid);
        BmpBut10 = Options(grid, " &Style", {"&Solid", "&Dots"}, 2);
        BmpBut12 = Options(grid, " &Grid ", {"&None", "&Horiz", "&Vert", "&Both"}, 4);
        clrbox3 = ColourBox(grid);
        clrbox4 = ColourBox(grid);
        Shape1 = new QLabel(grid);
        Shape2 = new QLabel(grid);
        for (QLabel* s : {Shape1, Shape2}) {
            s->setFixedSize(40, 24);
            s->setFrameShape(QFrame::Box);
        }
        gl->addWidget(BmpBut10, 0, 0);
        gl->addWidget(BmpBut12, 0, 1);
        gl->addWidget(Titled(grid, " Inside ", clrbox3), 1, 0);
        gl->addWidget(Shape2, 1, 1);
        gl->addWidget(Titled(grid, " Outside ", clrbox4), 2, 0);
        gl->addWidget(Shape1, 2, 1);
        Notebook4->addWidget(format);
        Notebook4->addWidget(grid);
        // Tabs 0 to 5 share one sheet, which ShowSeries fills for the series; tab 6 shows the grid
        // sheet instead.
        tabbar2->OnChange = [this](tabbar& t) {
            const int i = std::max(t.ItemIndex(), 0);
            Notebook4->setCurrentIndex(i == SeriesCount ? 1 : 0);
            if (i < SeriesCount) ShowSeries(i + 1);
        };
        // Connects a combo to one of the record's series arrays. The pointer stays good because it
        // points into the global record, and CurrentSeries is read when the choice is made, so the
        // same handler serves all six series.
        auto store = [this](TBmpCombo* box, uint8_t* field, const std::function<void()>& after) {
            connect(box, &QComboBox::currentIndexChanged, this, [this, box, field, after](int i) {
                if (Updating || i < 0) return;
                field[CurrentSeries - 1] = uint8_t(i + 1);
                (void)box;
                after();
            });
        };
        store(BmpCombo1, CurGraph.Marker, [this] { pbox1->Repaint(); });
        store(BmpCombo2, CurGraph.Hatch, [this] { SetPattern(CurGraph.Hatch[CurrentSeries - 1]); });
        store(BmpCombo3, CurGraph.Thickness, [this] {
            const QSignalBlocker quiet(BmpCombo4);
            BmpCombo4->setCurrentIndex(0);
            pbox1->Repaint();
        });
        store(BmpCombo4, CurGraph.LineStyle, [this] {
            const QSignalBlocker quiet(BmpCombo3);
            BmpCombo3->setCurrentIndex(0);
            pbox1->Repaint();
        });
        clrbox1->Onchange = [this](Tclrbox& b) {
            if (Updating) return;
            // The box counts colours from 1 and the record from 0, so box colour 5 is stored as 4.
            // The clamp also turns a value below 1 into colour 0.
            CurGraph.ColourIndex[CurrentSeries - 1] = uint8_t(std::clamp(b.Cindex() - 1, 0, 15));
            SetPattern(CurGraph.Hatch[CurrentSeries - 1]);
            pbox1->Repaint();
        };
        clrbox2->Onchange = [this](Tclrbox& b) {
            if (Updating) return;
            CurGraph.BackColour[CurrentSeries - 1] = uint8_t(std::clamp(b.Cindex() - 1, 0, 15));
            Shape13->setStyleSheet(QStringLiteral("background:%1").arg(ToQColor(BackColourOf(CurrentSeries)).name()));
        };
        connect(RadioGroup1, &QButtonGroup::idClicked, this, [this](int i) {
            if (Updating) return;
            CurGraph.Show[CurrentSeries - 1] = uint8_t(i);
            pbox1->Repaint();
        });
        // ColourIndex holds more than the series: 0 to 5 are the series, 6 is the outside, 7 the
        // inside, and 8 to 14 are the text elements of the Fonts page. FillColour counts from 1,
        // hence 8 for slot 7.
        clrbox3->Onchange = [this](Tclrbox& b) {
            if (Updating) return;
            CurGraph.ColourIndex[7] = uint8_t(std::clamp(b.Cindex() - 1, 0, 15));
            Shape2->setStyleSheet(QStringLiteral("background:%1").arg(ToQColor(FillColour(8)).name()));
        };
        clrbox4->Onchange = [this](Tclrbox& b) {
            if (Updating) return;
            CurGraph.ColourIndex[6] = uint8_t(std::clamp(b.Cindex() - 1, 0, 15));
            Shape1->setStyleSheet(QStringLiteral("background:%1").arg(ToQColor(FillColour(7)).name()));
        };
        // The two low bits of Options hold the grid: 1 horizontal, 2 vertical, 3 both. The other
        // bits must survive: with Options at 13, choosing "Vert" gives 12 | 2 = 14.
        BmpBut12->Onchange = [this](TBmpBut& b) {
            if (!Updating) CurGraph.Options = uint8_t((CurGraph.Options & ~3) | (std::max(b.Itemindex(), 0) & 3));
        };
        // Bit 4 set means solid lines, which is the first item, so the test runs opposite to the
        // item number.
        BmpBut10->Onchange = [this](TBmpBut& b) {
            if (Updating) return;
            if (b.Itemindex() == 0)
                CurGraph.Options |= 4;
            else
                CurGraph.Options &= uint8_t(~4);
        };
    }
    // 3 Scales.
    {
        QWidget* p = page();
        tabbed(p, tabbar1, Notebook2, {"&X-Axis", "&Y-Axis"});
        // Builds the sheet for one axis and hands its controls back through the parameters. The
        // first call makes the X sheet and the second the Y sheet, which must match the tab order.
        auto axis = [this](TPEdit*& lower, TPEdit*& upper, TWformat*& format, TPEdit*& step, TPEdit*& div,
                           TBmpBut*& type, TBmpBut*& scaling) {
            auto* w = new QWidget(Notebook2);
            auto* l = new QGridLayout(w);
            lower = Edit(w, "&Lower: ", 0, 180);
            upper = Edit(w, "&Upper: ", 0, 180);
            step = Edit(w, "&Step: ", 0, 180);
            div = Edit(w, "&Div: ", 0, 180);
            for (TPEdit* e : {lower, upper}) e->Inc = 0.1;
            // Steps and divisions are whole numbers of at most 255, because StoreScales keeps each
            // in one byte.
            for (TPEdit* e : {step, div}) {
                e->SetUpdn(true);
                e->Inc = 1;
                e->Int = true;
                e->MaxVal = 255;
            }
            // A scale field may hold a formula; on leaving it the text is replaced by its value.
            // StoreScales therefore has to run after the last field has lost the focus.
            for (TPEdit* e : {lower, upper, step, div}) e->OnExit = [](TPEdit& f) { EvaluateField(f); };
            format = new TWformat(w);
            type = Options(w, " Axis", {"&Normal", "&Exp"}, 2);
            scaling = Options(w, " Scaling ", {"&Manual", "&Auto"}, 2);
            l->addWidget(lower, 0, 0);
            l->addWidget(upper, 1, 0);
            l->addWidget(step, 2, 0);
            l->addWidget(div, 3, 0);
            l->addWidget(type, 4, 0);
            l->addWidget(scaling, 5, 0);
            l->addWidget(format, 0, 1, 6, 1);
            Notebook2->addWidget(w);
        };
        axis(PEdit23, PEdit24, Wformat1, PEdit19, PEdit20, BmpBut8, BmpBut9);
        axis(PEdit21, PEdit22, Wformat2, PEdit7, PEdit8, BmpBut7, BmpBut6);
        tabbar1->OnChange = [this](tabbar&) { ShowScaleCaption(); };
        // Bit 0x80 of AxisFlags marks an exponential X axis and bit 0x40 an exponential Y axis.
        // The masks 0x7F and 0xBF clear one of them and keep the rest.
        BmpBut8->Onchange = [this](TBmpBut& b) {
            if (Updating) return;
            CurGraph.AxisFlags = uint8_t(b.Itemindex() == 1 ? CurGraph.AxisFlags | 0x80 : CurGraph.AxisFlags & 0x7F);
        };
        BmpBut7->Onchange = [this](TBmpBut& b) {
            if (Updating) return;
            CurGraph.AxisFlags = uint8_t(b.Itemindex() == 1 ? CurGraph.AxisFlags | 0x40 : CurGraph.AxisFlags & 0xBF);
        };
        // "Manual" is item 0 but is stored as 1, so the value is the reverse of the item number.
        BmpBut9->Onchange = [this](TBmpBut& b) {
            if (!Updating) CurGraph.XManual = b.Itemindex() == 0 ? 1 : 0;
        };
        BmpBut6->Onchange = [this](TBmpBut& b) {
            if (!Updating) CurGraph.YManual = b.Itemindex() == 0 ? 1 : 0;
        };
    }
    // 4 Names.
    {
        QWidget* p = page();
        auto* box = new QGroupBox(QStringLiteral(" Graph Names "), p);
        auto* outerNames = new QVBoxLayout(p);
        outerNames->addWidget(box);
        auto* l = new QGridLayout(box);
        Edit9 = Edit(box, "N&ame:", 0, 260);
        ListBox1 = new QListWidget(box);
        Bcreate = DialogButton(box, "&New", [this] { NewClick(); });
        Bdelete = DialogButton(box, "&Delete", [this] { DeleteClick(); });
        Button3 = DialogButton(box, "&Use", [this] { UseClick(); });
        Button5 = DialogButton(box, "&Merge", [this] { MergeClick(); });
        Button6 = DialogButton(box, "&Reset", [this] { ResetOverlayClick(); });
        l->addWidget(Edit9, 0, 0);
        l->addWidget(ListBox1, 1, 0, 5, 1);
        int row = 0;
        for (QPushButton* b : {Bcreate, Bdelete, Button3, Button5, Button6}) l->addWidget(b, row++, 1);
        connect(ListBox1, &QListWidget::currentRowChanged, this, [this](int r) { ListClick(r); });
        connect(ListBox1, &QListWidget::itemDoubleClicked, this,
                [this](QListWidgetItem* it) { ListDoubleClick(ListBox1->row(it)); });
    }
    // 5 Headings.
    {
        QWidget* p = page();
        auto* l = new QVBoxLayout(p);
        const char* caps[] = {"", "&Main: ", "&Second: ", "&X-Axis: ", "&Y-Axis: "};
        for (int i = 1; i <= 4; ++i) {
            Pedt[size_t(i)] = Edit(p, caps[i], i, 420);
            Pedt[size_t(i)]->SetMaxlength(TitleLen);
            // The title goes into the record when the field is left. Cancel can still undo this,
            // since the copy in GraphTable[0] is not changed here.
            Pedt[size_t(i)]->OnExit = [i](TPEdit& e) { StoreFixed(CurGraph.Titles[i - 1], TitleLen, e.Text()); };
            l->addWidget(Pedt[size_t(i)]);
        }
        l->addStretch(1);
    }
    // 6 Colors.
    page();
    // 7 Fonts.
    {
        // This page must be number 7, which EscKey tests for. The empty Colors page before it
        // keeps the numbering in step.
        QWidget* p = page();
        auto* l = new QHBoxLayout(p);
        ttabmenu2 = new ttabmenu(p);
        // The item number is the index into the font arrays of the record, and 8 more gives the
        // element's colour slot, so the order of these items must not change.
        ttabmenu2->SetItems({"&Main", "&Second", "&X-axis", "&Y-Axis", "&Values", "&Labels", "L&egend"});
        ttabmenu2->setFixedSize(120, ttabmenu2->Maxheight());
        fontmenu2 = new Tfontmenu(p);
        fontmenu2->SetChicklet(true);
        l->addWidget(ttabmenu2, 0, Qt::AlignTop);
        l->addWidget(fontmenu2, 1);
        ttabmenu2->OnChange = [this](ttabmenu&) { FontElementChosen(); };
        fontmenu2->onchange = [this](Tfontmenu&) { FontChanged(); };
    }
    // 8 Legends.
    {
        QWidget* p = page();
        auto* l = new QGridLayout(p);
        auto* box = new QGroupBox(QStringLiteral(" L&egend "), p);
        auto* bl = new QVBoxLayout(box);
        for (int i = 1; i <= SeriesCount; ++i) {
            PedL[size_t(i)] = Edit(box, "&" + std::to_string(i) + ": ", i, 320);
            PedL[size_t(i)]->SetMaxlength(LegendLen);
            PedL[size_t(i)]->OnExit = [i](TPEdit& e) { StoreFixed(CurGraph.Legends[i - 1], LegendLen, e.Text()); };
            bl->addWidget(PedL[size_t(i)]);
        }
        // The legend fields store on losing the focus, so the button empties the record itself as
        // well as the fields.
        Button4 = DialogButton(p, "&Clear", [this] {
            for (int i = 1; i <= SeriesCount; ++i) {
                PedL[size_t(i)]->SetText("");
                StoreFixed(CurGraph.Legends[i - 1], LegendLen, "");
            }
        });
        BmpBut5 = Options(p, " Type ", {"&Row", "&Table"}, 2);
        l->addWidget(box, 0, 0, 3, 1);
        l->addWidget(BmpBut5, 0, 1);
        l->addWidget(Button4, 1, 1);
        // Bit 8 of Options chooses the table form of the legend; FillControls's counterpart in
        // FormActivate reads it back with a shift by 3.
        BmpBut5->Onchange = [this](TBmpBut& b) {
            if (Updating) return;
            if (b.Itemindex() == 1)
                CurGraph.Options |= 8;
            else
                CurGraph.Options &= uint8_t(~8);
        };
    }
    resize(640, 460);
    // Esc leaves from any control, also from those that keep the key to themselves.
    OnEscInDialog(*this, [this] { EscKey(); });
}

// The low four bits of code are the page and the bits above them the tab. Code 19 is 0x13: page 3,
// tab 1, the Y scale. A negative code is the complement of such a number and makes the call wait
// until the dialog is closed: -20 opens the same page as 19.
void TGrange::ShowPage(int code) {
    const int b = code < 0 ? ~code : code;
    // Page numbers past the last one are brought back to it, and the tab numbers below are limited
    // in the same way.
    const int pageNo = std::min(b & 15, PageCount - 1);
    Notebook1->setCurrentIndex(pageNo);
    if (pageNo == 2) tabbar2->SetItemIndex(std::min(b >> 4, SeriesCount));
    if (pageNo == 3) tabbar1->SetItemIndex(std::min(b >> 4, 1));
    fontmenu2->SetBackColor(Palette16[CurGraph.ColourIndex[6] & 15]);
    setWindowTitle(QString::fromLatin1(PageTitles[pageNo]));
    if (pageNo == 3) ShowScaleCaption();
    // Both flags must be set before show, because showing runs FormActivate, which looks at
    // Reload, and the wait at the end tests Closed.
    Reload = true;
    Closed = false;
    show();
    // Without a window manager nobody else gives the shown dialog the keys.
    raise();
    GiveKeysTo(this);
    // From here on the call waits and handles events itself until closeEvent sets Closed.
    // WaitForMoreEvents lets it sleep between events.
    if (code >= 0) return;
    while (!Closed) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void TGrange::ShowScaleCaption() {
    const int axis = std::max(tabbar1->ItemIndex(), 0);
    Notebook2->setCurrentIndex(axis);
    // The tab can also be set while another page is in front, as the constructor does, and then
    // the title must stay as it is.
    if (Notebook1->currentIndex() == 3)
        setWindowTitle(axis == 0 ? QStringLiteral("Scale: Set X-Axis") : QStringLiteral("Scale: Set Y-Axis"));
}

void TGrange::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    FormActivate();
}

// Runs whenever the dialog is shown. Only with Reload set does it take a new copy and refill the
// controls; a dialog that is merely shown again keeps what was typed and keeps its old copy for
// Cancel.
void TGrange::FormActivate() {
    // Disabling a widget in Qt reaches its children too, and the dialog is a child of its owner,
    // so it is enabled again right after. closeEvent enables the owner.
    if (QWidget* main = parentWidget()) main->setEnabled(false);
    setEnabled(true);
    if (Reload) {
        // This copy is what Cancel loads back, so it must be taken before any control can change
        // the record.
        StoreGraphRec(GraphTable[0], CurGraph);
        // The selection of the active pane is what PointAt offers for a field without a usable
        // range.
        if (TForm2* sheet = ActiveSheet()) DefaultRange = sheet->ActivePane()->GetSelection();
        FillControls();
        RefillNames();
        Reload = false;
        Updating = true;
        BmpBut5->SetItemindex((CurGraph.Options >> 3) & 1);
        BmpBut10->SetItemindex((CurGraph.Options & 4) ? 0 : 1);
        BmpBut12->SetItemindex(CurGraph.Options & 3);
        Updating = false;
        ShowSeries(CurrentSeries);
    }
    Button6->setEnabled(CurGraph.OverlayName.len != 0);
    ShowName();
}

// A graph without a name shows as "* Default *", followed by its overlay in parentheses if it has
// one. NewClick recognises the leading "*" and does not save under it.
void TGrange::ShowName() {
    if (CurGraph.Name.len == 0) {
        std::string s = "* Default *";
        if (CurGraph.OverlayName.len) {
            std::string o = "(" + CurGraph.OverlayName.str() + ")";
            ProperStr(o);
            s += o;
        }
        Edit9->SetText(s);
    } else {
        Edit9->SetText(GraphLine(CurGraph));
    }
}

// List row r belongs to GraphTable[r + 1], since entry 0 is the dialog's copy; DeleteClick relies
// on this. Signals are blocked because clearing and filling the list could change the current row
// and so overwrite the Names field through ListClick.
void TGrange::RefillNames() {
    const QSignalBlocker quiet(ListBox1);
    ListBox1->clear();
    for (int i = 1; i <= GraphCount; ++i) {
        TGraphRec g;
        LoadGraphRec(GraphTable[i], g);
        ListBox1->addItem(ToQString(GraphLine(g)));
    }
}

// Copies the record into the controls, apart from the series options, which ShowSeries shows.
// Updating is raised meanwhile and must be lowered again before returning, or the handlers would
// ignore the user.
void TGrange::FillControls() {
    Updating = true;
    TGraphRec& g = CurGraph;
    auto text = [](const TRangeRec& r) {
        std::string s;
        // A negative first column means that there is no range, and the field stays empty.
        if (r.col1 >= 0) RangeText(r, s);
        return s;
    };
    S[0]->SetText(text(g.XRange));
    for (int i = 1; i <= SeriesCount; ++i) {
        S[size_t(i)]->SetText(text(g.SeriesRange[i - 1]));
        R[size_t(i)]->SetText(text(g.LabelRange[i - 1]));
        PedL[size_t(i)]->SetText(FixedText(g.Legends[i - 1], LegendLen));
    }
    for (int i = 1; i <= 4; ++i) Pedt[size_t(i)]->SetText(FixedText(g.Titles[i - 1], TitleLen));
    SetNumber(PEdit22, g.YHigh);
    SetNumber(PEdit21, g.YLow);
    PEdit7->SetVali(g.YStep);
    // Divisions packs two bytes, Y above X: 0x0502 gives 5 divisions for Y here and 2 for X below.
    PEdit8->SetVali(g.Divisions >> 8);
    BmpBut6->SetItemindex(g.YManual ? 0 : 1);
    BmpBut7->SetItemindex((g.AxisFlags & 0x40) ? 1 : 0);
    Wformat2->SetFormat(uint8_t(g.YFormat));
    SetNumber(PEdit24, g.XHigh);
    SetNumber(PEdit23, g.XLow);
    PEdit19->SetVali(g.XStep);
    PEdit20->SetVali(g.Divisions & 255);
    BmpBut9->SetItemindex(g.XManual ? 0 : 1);
    BmpBut8->SetItemindex((g.AxisFlags & 0x80) ? 1 : 0);
    Wformat1->SetFormat(uint8_t(g.XFormat));
    // A type from the 3-D table selects its place there, so type 12 shows item 3 on the 3-D tab.
    // The other types belong to the 2-D tab.
    const auto three = std::find(std::begin(ThreeDTypes), std::end(ThreeDTypes), int(g.GraphType));
    if (three != std::end(ThreeDTypes)) {
        bmpBut1->SetItemindex(-1);
        BmpBut2->SetItemindex(int(three - std::begin(ThreeDTypes)));
        tabbar4->SetItemIndex(1);
    } else {
        // A code no list has (a damaged record) shows as the first type.
        const int item = g.GraphType == ContourType ? ContourItem : (g.GraphType <= 10 ? g.GraphType : 0);
        BmpBut2->SetItemindex(-1);
        bmpBut1->SetItemindex(item);
        tabbar4->SetItemIndex(0);
    }
    clrbox3->SetCindex((g.ColourIndex[7] & 15) + 1);
    clrbox4->SetCindex((g.ColourIndex[6] & 15) + 1);
    Shape2->setStyleSheet(QStringLiteral("background:%1").arg(ToQColor(FillColour(8)).name()));
    Shape1->setStyleSheet(QStringLiteral("background:%1").arg(ToQColor(FillColour(7)).name()));
    Updating = false;
    // If an element is already chosen its number does not change, so its font is shown again by a
    // direct call, as the record may be a different one now.
    if (ttabmenu2->ItemIndex() < 0)
        ttabmenu2->SetItemIndex(0);
    else
        FontElementChosen();
}

// Makes s the current series and shows its options. CurrentSeries is set first because SetPattern,
// PaintSample and the handlers all go by it.
void TGrange::ShowSeries(int s) {
    CurrentSeries = std::clamp(s, 1, SeriesCount);
    const int k = CurrentSeries - 1;
    const TGraphRec& g = CurGraph;
    Updating = true;
    // Stored values count from 1 and rows from 0. A value outside the list shows the nearest row,
    // so a stored 0 shows row 0.
    auto pick = [](TBmpCombo* box, int value) { box->setCurrentIndex(std::clamp(value - 1, 0, box->count() - 1)); };
    pick(BmpCombo3, g.Thickness[k]);
    pick(BmpCombo4, g.LineStyle[k]);
    clrbox1->SetCindex((g.ColourIndex[k] & 15) + 1);
    clrbox2->SetCindex((g.BackColour[k] & 15) + 1);
    pick(BmpCombo2, g.Hatch[k]);
    pick(BmpCombo1, g.Marker[k]);
    if (QAbstractButton* b = RadioGroup1->button(std::clamp<int>(g.Show[k], 0, 3))) b->setChecked(true);
    Updating = false;
    Shape13->setStyleSheet(QStringLiteral("background:%1").arg(ToQColor(BackColourOf(CurrentSeries)).name()));
    SetPattern(g.Hatch[k]);
    pbox1->Repaint();
}

// Draws the hatch into an image for Shape14, using the fore colour of the current series on white.
void TGrange::SetPattern(int hatch) {
    QImage img(Shape14->size(), QImage::Format_RGB32);
    img.fill(ToQColor(clWhite));
    {
        // The canvas lives only in this block, so it is finished with the image before the image
        // becomes a pixmap.
        TCanvas c(&img);
        c.SetBrush(BrushFill(std::clamp(hatch, 1, 8), FillColour(CurrentSeries), clWhite));
        c.FillRect({0, 0, img.width(), img.height()});
    }
    Shape14->setPixmap(QPixmap::fromImage(img));
}

// Paints the current series as its options stand: a line if bit 1 of Show is set and four markers
// if bit 2 is. The markers sit at the fifths of the width, so at 160 they are at 32, 64, 96 and
// 128.
void TGrange::PaintSample(TCanvas& c, int width, int height) {
    c.FillRect({0, 0, width, height}, clWhite);
    const int k = CurrentSeries - 1;
    const TGraphRec& g = CurGraph;
    c.SetBrush(TBrush::Clear());
    // A stored thickness of 0 is drawn as 1.
    c.SetPen({FillColour(CurrentSeries), std::max<int>(g.Thickness[k], 1), LineStylePen(g.LineStyle[k])});
    if (g.Show[k] & 1) c.Line(12, height / 2, width - 12, height / 2);
    if (g.Show[k] & 2)
        for (int i = 1; i <= 4; ++i) DrawMarker(c, -std::clamp<int>(g.Marker[k], 1, 16), i * width / 5, height / 2);
}

// Reads both scale sheets into the record, whether or not they were visited. FillControls must
// have filled them before, or empty fields would replace the stored scales.
void TGrange::StoreScales() {
    TGraphRec& g = CurGraph;
    g.YHigh = PEdit22->Valr();
    g.YLow = PEdit21->Valr();
    g.YStep = uint8_t(std::clamp(PEdit7->Vali(), 0, 255));
    g.XHigh = PEdit24->Valr();
    g.XLow = PEdit23->Valr();
    g.XStep = uint8_t(std::clamp(PEdit19->Vali(), 0, 255));
    // Both numbers are limited to a byte before packing, so a large X value cannot spill into the
    // Y half. With Y at 5 and X at 2 the result is 5 * 256 + 2 = 1282.
    g.Divisions = uint16_t((std::clamp(PEdit8->Vali(), 0, 255) << 8) | std::clamp(PEdit20->Vali(), 0, 255));
    g.YManual = BmpBut6->Itemindex() == 0 ? 1 : 0;
    g.XManual = BmpBut9->Itemindex() == 0 ? 1 : 0;
    // The six low bits are kept; the two axis bits are set anew from the buttons.
    g.AxisFlags = uint8_t((g.AxisFlags & 0x3F) | (BmpBut8->Itemindex() == 1 ? 0x80 : 0) |
                          (BmpBut7->Itemindex() == 1 ? 0x40 : 0));
    g.YFormat = Wformat2->Format();
    g.XFormat = Wformat1->Format();
}

// Closing comes first, so that the field with the focus is left and evaluates or stores its text.
// Only then are the scales and ranges read, from controls that still exist in the closed dialog.
// Text that is no range stores a default range.
void TGrange::BtOkClick() {
    close();
    QCoreApplication::processEvents();
    if (TForm2* sheet = ActiveSheet()) sheet->SetModified();
    StoreScales();
    for (int i = 1; i <= SeriesCount; ++i) CurGraph.LabelRange[i - 1] = ParseFieldRange(R[size_t(i)]->Text());
    CurGraph.XRange = ParseFieldRange(S[0]->Text());
    for (int i = 1; i <= SeriesCount; ++i) CurGraph.SeriesRange[i - 1] = ParseFieldRange(S[size_t(i)]->Text());
}

void TGrange::Button2Click() {
    // Closing takes the focus from the field that has it, and a field stores
    // what it holds when it loses the focus: the record is put back after that.
    close();
    QCoreApplication::processEvents();
    LoadGraphRec(GraphTable[0], CurGraph);
}

// Lets the user point out a range on the sheet for this field, starting from the range it holds,
// or from DefaultRange if it is empty or cannot be read.
void TGrange::PointAt(TPEdit& field) {
    TRangeRec r = field.Text().empty() ? DefaultRange : ParseFieldRange(field.Text());
    if (r.col1 < 0) r = DefaultRange;
    const int tag = field.property("Tag").toInt();
    // The tags 1 to 6 occur in both the series and the label fields, so the field itself is looked
    // up in S to tell them apart. Tag 3 gives "3-Data" there and "3-Label" otherwise, while tag 0
    // gives "X-Data".
    const bool series = std::find(S.begin(), S.end(), &field) != S.end();
    const std::string prompt = series ? std::string(1, tag == 0 ? 'X' : char('0' + tag)) + "-Data: Specify Range"
                                      : std::string(1, char('0' + tag)) + "-Label : Specify Range";
    PointField(*this, field, prompt, r, [this] {
        if (QWidget* main = parentWidget()) main->setEnabled(false);
    });
}

// Saves the record under the typed name, without an overlay part and without spaces: "q1
// sales(costs)" becomes "q1sales". The text of an unnamed graph is ignored, and a name with
// nothing left only beeps.
void TGrange::NewClick() {
    const std::string typed = Edit9->Text();
    if (!typed.empty() && typed[0] == '*') return;
    std::string name = NamePart(typed);
    name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
    if (name.empty()) {
        MessageBeep(0);
        return;
    }
    const int before = GraphCount;
    // A row is added only if the number of graphs grew; a save that adds no graph must not add a
    // second row, or the rows would no longer match GraphTable.
    if (SaveGraphAs(name) && GraphCount > before) ListBox1->addItem(ToQString(GraphLine(CurGraph)));
}

// DeleteGraph's result is used as a table index counted from 1, so the row is one less. takeItem
// hands the item over to the caller, which has to delete it.
void TGrange::DeleteClick() {
    const int i = DeleteGraph(NamePart(Edit9->Text()));
    if (i > 0 && i <= ListBox1->count()) delete ListBox1->takeItem(i - 1);
}

// Closes the dialog and lets the pending events run, so that the owner is enabled again before a
// graph is shown.
void TGrange::CloseForGraph() {
    close();
    QCoreApplication::processEvents();
}

// The Names field is read after closing, which is possible because the dialog is kept and its
// controls still hold their texts.
void TGrange::UseClick() {
    CloseForGraph();
    UseGraph(NamePart(Edit9->Text()));
    // The hook is called only if one is set.
    if (ShowGraphModal) ShowGraphModal();
}

// Makes the named graph the overlay of the current one and shows the result. Index 0 stands for
// "not found", since entry 0 is the dialog's copy; in that case the overlay name stays as it was,
// but the graph is still shown.
void TGrange::MergeClick() {
    CloseForGraph();
    std::string name = NamePart(Edit9->Text());
    UpperStr(name);
    MergeGraphIndex = uint16_t(FindGraph(name));
    if (MergeGraphIndex) {
        TGraphRec g;
        LoadGraphRec(GraphTable[MergeGraphIndex], g);
        CurGraph.OverlayName.set(g.Name.str());
    }
    Button6->setEnabled(MergeGraphIndex != 0);
    if (ShowGraphModal) ShowGraphModal();
}

void TGrange::ResetOverlayClick() {
    CurGraph.OverlayName.set("");
    Button6->setEnabled(false);
}

void TGrange::ListClick(int row) {
    // Qt reports row -1 when the list has no current row, and there is no item to read then.
    if (row < 0) return;
    std::string s = FromQString(ListBox1->item(row)->text());
    s = s.substr(0, s.find(':'));
    ProperStr(s);
    Edit9->SetText(s);
}

// Uses the graph at once. The overlay part may stay in the field, because UseClick cuts it off at
// the "(".
void TGrange::ListDoubleClick(int row) {
    if (row < 0) return;
    std::string s = FromQString(ListBox1->item(row)->text()).substr(0, 16);
    UpperStr(s);
    Edit9->SetText(s);
    UseClick();
}

// Shows the font of the chosen element in the picker. Updating keeps FontChanged from storing the
// half-set picker back; without it, the first setter could overwrite the values that are still to
// be shown.
void TGrange::FontElementChosen() {
    const int e = std::clamp(ttabmenu2->ItemIndex(), 0, 6);
    const TGraphRec& g = CurGraph;
    Updating = true;
    fontmenu2->SetIgnore(true);
    TFont f;
    const std::string name = g.FontName[e].str();
    f.name = ToQString(name.empty() ? std::string("ARIAL") : name);
    f.height = -g.TextSize[e];
    // TextStyle holds bit 1 for bold, 2 for italic and 4 for underline, so 5 is bold and
    // underlined.
    f.weight = (g.TextStyle[e] & 1) ? 700 : 400;
    f.italic = (g.TextStyle[e] & 2) != 0;
    f.underline = (g.TextStyle[e] & 4) != 0;
    fontmenu2->SetBackColor(Palette16[g.ColourIndex[6] & 15]);
    fontmenu2->SetForecolor(g.ColourIndex[8 + e] & 15);
    fontmenu2->Setnewfont(f);
    fontmenu2->SetIgnore(false);
    Updating = false;
}

// The way back from the picker to the record, for the element chosen in the list. It must use the
// same bits and colour slots as FontElementChosen.
void TGrange::FontChanged() {
    if (Updating) return;
    const int e = std::clamp(ttabmenu2->ItemIndex(), 0, 6);
    const TFont& f = fontmenu2->newfont();
    TGraphRec& g = CurGraph;
    g.FontName[e].set(FromQString(f.name).substr(0, FontNameLen));
    g.TextSize[e] = uint8_t(std::clamp(fontmenu2->fontsize(), 0, 255));
    // Weights from 700 up count as bold; a lighter one is stored as normal and comes back as 400.
    g.TextStyle[e] = uint8_t((f.weight >= 700 ? 1 : 0) | (f.italic ? 2 : 0) | (f.underline ? 4 : 0));
    g.ColourIndex[8 + e] = uint8_t(std::clamp(fontmenu2->Forecolor(), 0, 15));
}

void TGrange::EscKey() {
    // Esc leaves as Cancel does; from inside the Fonts page's picker it
    // first goes to the element list.
    const QWidget* focus = QApplication::focusWidget();
    if (Notebook1->currentIndex() == 7 && focus && (focus == fontmenu2 || fontmenu2->isAncestorOf(focus)))
        ttabmenu2->setFocus();
    else
        Button2Click();
}

// Undoes what FormActivate did to the owner and ends the wait in ShowPage. The owner is enabled
// before the window goes away, so that it can take the focus again.
void TGrange::closeEvent(QCloseEvent* e) {
    if (QWidget* main = parentWidget()) main->setEnabled(true);
    Closed = true;
    QDialog::closeEvent(e);
}

} // namespace krv
