/*
 * Edits format, shade, typeface, prefix, protection and borders of a cell range, and applies only
 * the pages the user touched. Showing the dialog loads the controls from the selection's upper
 * left cell, or from the sheet's defaults when there is none. Callbacks from the controls go
 * through MarkPage, which sets the page's bit in a mask and enables Ok. Ok collects the values of
 * all pages and passes them on with that mask. The tab menu and the stacked pages share one index;
 * a tab menu of zero width means the compact, single-page form.
 */
#include "dialogs/properties_dialog.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <algorithm>

#include "controls/font_picker.h"
#include "controls/format_picker.h"
#include "controls/labelled_entry.h"
#include "controls/list_menu.h"
#include "controls/option_buttons.h"
#include "controls/rgb_picker.h"
#include "data/cell_properties.h"
#include "data/tool_host.h"
#include "dialogs/dialog_host.h"
#include "dialogkit/dialog_kit.h"
#include "engine/values/addresses.h"
#include "engine/store/cell_store.h"
#include "engine/values/value_format.h"
#include "platform/text.h"
#include "platform/typed_keys.h"
#include "sheetview/grid.h"
#include "sheetview/range_prompt.h"
#include "sheetview/row_painter.h"
#include "sheetview/worksheet_window.h"

namespace krv {

namespace {

constexpr int TabWidth = 64;
constexpr int FullSize[2] = {304, 296};
// Width and height for each page in tab order, so index 2 sizes the Typeface page at 230 by 298.
constexpr int CompactSizes[6][2] = {{200, 290}, {220, 290}, {230, 298}, {226, 152}, {231, 152}, {242, 265}};
// Indexed by the Types choice on the border page: None, Single, Thick.
constexpr uint8_t BorderPatterns[3] = {0x00, 0x55, 0xAA};
// Prefix choices: Left, Center, Right.
constexpr char Prefixes[3] = {'\'', '^', '"'};
// Runs parallel to Prefixes, so the two must be changed together: Right is index 2 and gives the
// double quote with alignment 2.
constexpr uint8_t Alignments[3] = {1, 3, 2};

// The first item is chosen here, before the caller attaches its handlers, so setting up a group
// cannot mark its page.
TBmpBut* Options(QWidget* page, const char* caption, std::vector<std::string> items, int rows, int cols) {
    auto* b = new TBmpBut(page);
    b->SetGroupon(true);
    b->SetCaption(caption);
    b->SetItems(items);
    b->SetRows(rows);
    b->SetCols(cols);
    b->SetBw(70);
    b->SetBh(16);
    b->SetAlignment(talign::ta_left);
    b->SetItemindex(0);
    return b;
}

// Unknown names and indexes that reach 255 both become 255, so the result fits the one byte Ok
// stores it in.
int TypefaceIndex(const QString& name) {
    const int i = FindFontName(CellFontNames, FromQString(name));
    return i < 0 || i >= 255 ? 255 : i;
}

} // namespace

TPropty::TPropty(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Properties"));
    setWindowModality(Qt::ApplicationModal);
    ttabmenu1 = new ttabmenu(this);
    ttabmenu1->SetItems({"&Format", "&Shade", "&Typeface", "&Prefix", "&Lock", "&Border"});
    ttabmenu1->SetItemIndex(0);
    ttabmenu1->setFocusPolicy(Qt::ClickFocus);
    Notebook1 = new QStackedWidget(this);
    ttabmenu1->OnChange = [this](ttabmenu& t) {
        // A negative item index, meaning no row chosen, falls back to the first page.
        Notebook1->setCurrentIndex(std::max(t.ItemIndex(), 0));
        t.Invalidate(); // the menu does not repaint a row chosen from code
    };
    // Esc is the dialog's before any page's control keeps it: off the tab
    // menu it goes back to the menu, on the menu (or in the compact form) it closes.
    OnEscInDialog(*this, [this] {
        if (Compact() || ttabmenu1->hasFocus())
            hide();
        else
            ttabmenu1->setFocus();
    });

    // The order of these calls fixes each page's index. It must match the tab items, and the
    // numbers given to MarkPage are that index plus one.
    auto page = [this] {
        auto* w = new QWidget;
        Notebook1->addWidget(w);
        return w;
    };
    QWidget* format = page();
    Wformat1 = new TWformat(format);
    Wformat1->setGeometry(2, 2, 196, 228);
    Wformat1->Onclick = [this](QWidget&) { MarkPage(1); };

    QWidget* shade = page();
    cformat1 = new Tcformat(shade);
    cformat1->SetCaption(" Background Shade ");
    cformat1->setGeometry(2, 2, 214, 200);
    cformat1->Onclick = [this](QWidget&) { MarkPage(2); };
    cformat1->Onchange = [this](Tcformat&) { MarkPage(2); };
    CheckBox1 = new QCheckBox(QStringLiteral("&Default"), shade);
    CheckBox1->setGeometry(8, 206, 100, 18);
    // Qt emits clicked only for the user's action, not for setChecked, so the reset in
    // FormActivate does not mark the page.
    connect(CheckBox1, &QCheckBox::clicked, this, [this] { MarkPage(2); });

    QWidget* typeface = page();
    fontmenu1 = new Tfontmenu(typeface);
    fontmenu1->setGeometry(2, 2, 226, 236);
    fontmenu1->onchange = [this](Tfontmenu&) { MarkPage(3); };

    BmpBut3 = Options(page(), " Label Prefix ", {"&Left", "&Center", "&Right"}, 1, 3);
    BmpBut3->SetBounds(4, 4, 218, 60);
    BmpBut3->Onchange = [this](TBmpBut&) { MarkPage(4); };
    BmpBut4 = Options(page(), " Cell Protection ", {"&Enable", "&Disable"}, 1, 2);
    BmpBut4->SetBounds(4, 4, 200, 60);
    // This page is marked from OnEnter where the other option groups use Onchange, so its bit does
    // not depend on choosing a different item.
    BmpBut4->OnEnter = [this](TBmpBut&) { MarkPage(5); };
    QWidget* border = page();
    BmpBut1 = Options(border, " Types ", {"&None", "&Single", "&Thick"}, 1, 3);
    BmpBut1->SetBounds(4, 4, 234, 60);
    BmpBut2 = Options(border, " Apply ", {"&In", "&Out", "&All", "&Clear"}, 2, 2);
    BmpBut2->SetBounds(4, 70, 170, 84);
    BmpBut1->Onchange = [this](TBmpBut&) { MarkPage(6); };
    BmpBut2->Onchange = [this](TBmpBut&) { MarkPage(6); };

    PEdit1 = new TPEdit(this);
    PEdit1->SetMargin(50);
    PEdit1->SetCaption("&Range: ");
    PEdit1->SetButton(true);
    PEdit1->SetMaxlength(40);
    PEdit1->OnDblClick = [this](TPEdit&) { Edit1DblClick(); };
    Button1 = DialogButton(this, "&Ok", [this] { BitBtn1Click(); });
    Button2 = DialogButton(this, "Ca&ncel", [this] { BitBtn2Click(); });
}

bool TPropty::Compact() const { return ttabmenu1->width() < 2; }

// A negative page opens the compact form on page -(page + 1), clamped to 0..5: -1 is Format and -3
// is Typeface. Zero or above opens the full form on whichever page is current. The tab width and
// index must be set before Layout, which reads both, and Reload before show, whose showEvent loads
// the controls.
void TPropty::ProptyShowPage(int page) {
    if (page < 0) {
        ttabmenu1->setFixedWidth(0);
        ttabmenu1->hide();
        ttabmenu1->SetItemIndex(std::clamp(-(page + 1), 0, 5));
        Notebook1->setCurrentIndex(ttabmenu1->ItemIndex());
    } else {
        ttabmenu1->setFixedWidth(TabWidth);
        ttabmenu1->show();
    }
    Layout();
    Reload = true;
    show();
    raise();
    GiveKeysTo(this);
    Notebook1->setFocus();
}

void TPropty::Layout() {
    const int shown = Notebook1->currentIndex();
    const bool compact = ttabmenu1->width() < 2;
    const int w = compact ? CompactSizes[shown][0] : FullSize[0];
    const int h = compact ? CompactSizes[shown][1] : FullSize[1];
    setFixedSize(w, h);
    const int left = compact ? 0 : TabWidth;
    ttabmenu1->setGeometry(0, 0, compact ? 0 : TabWidth, h);
    // The lowest 60 pixels hold the range field and the buttons. The compact Format page, 200 by
    // 290, thus has 230 for its controls, the range field at 232 and the buttons at 260.
    const int bottom = 60;
    Notebook1->setGeometry(left, 0, w - left, h - bottom);
    PEdit1->SetBounds(left + 4, h - bottom + 2, w - left - 8, 22);
    Button1->setGeometry(w - 160, h - 30, 76, 26);
    Button2->setGeometry(w - 80, h - 30, 76, 26);
}

void TPropty::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    FormActivate();
}

// Loads the controls only when Reload is set. When the dialog returns from pointing the flag is
// clear, so edits already made and their marks are kept.
void TPropty::FormActivate() {
    if (!Reload) return;
    Button1->setEnabled(false);
    cformat1->SetIgnore(true);
    fontmenu1->SetIgnore(true);
    saved_ = GetGridSelection();
    Reload = false;
    std::string text;
    RangeTextPlain(saved_, text);
    PEdit1->SetText(text);

    int textColour = 0;
    TColor background = 0xFFFFFF;
    int lock = 0;
    TFont font;
    const TForm2* sheet = ActiveSheet();
    // The range is packed: its corners are read as values, never bound to a reference.
    const int row1 = saved_.row1, row2 = saved_.row2, col1 = saved_.col1, col2 = saved_.col2;
    // Reference 0 stands for no cell, so an invalid range takes the branch that loads the sheet's
    // defaults.
    const PoolRef cell = IsValidRange(saved_) ? FindCell(std::min(row1, row2), std::min(col1, col2)) : 0;
    if (const TCellRec* c = Cell(cell)) {
        textColour = CellColorTextIndex(c->colour);
        // A cell carrying the default-background bit has no shade of its own and is shown as
        // white.
        background = (c->colour & CellColorDefaultBackgroundBit) ? 0xFFFFFF : CellColorBackground(c->colour);
        // Index 0 is Enable, so a set protection bit gives 0; Ok makes the reverse translation.
        lock = (c->format & FmtProtectedBit) ? 0 : 1;
        Wformat1->SetFormat(c->format & 0x7F);
        if (sheet) {
            font.name = ToQString(sheet->Painter.CellFontName(c->typeface));
            font.height = -sheet->Painter.CellFontSize(c->fontSize);
        }
        // Style holds bold in bit 1, italic in bit 2 and underline in bit 4: a style of 5 loads as
        // weight 700 with underline. Ok packs the bits the same way.
        font.weight = (c->style & 1) ? 700 : 400;
        font.italic = c->style & 2;
        font.underline = c->style & 4;
        fontmenu1->Setnewfont(font);
        std::string shown;
        CellDisplayText(cell, shown);
        fontmenu1->SetSample(shown);
    } else {
        if (sheet) {
            font.name = ToQString(sheet->DefaultFont.face);
            font.height = -int(sheet->DefaultFont.height);
        }
        fontmenu1->Setnewfont(font);
        Wformat1->SetFormat(FmtDefault);
    }
    cformat1->SetColor(background);
    fontmenu1->SetForecolor(textColour);
    fontmenu1->SetBackColor(background);
    // These controls start at fixed choices and do not show the cell's own state: borders at None
    // and Clear, prefix at Left. They reach the cells only if their page gets marked.
    CheckBox1->setChecked(false);
    BmpBut1->SetItemindex(0);
    BmpBut2->SetItemindex(3);
    BmpBut3->SetItemindex(0);
    BmpBut4->SetItemindex(lock);
    for (TBmpBut* b : {BmpBut1, BmpBut2, BmpBut3, BmpBut4}) b->SetSticky(false);
    Wformat1->SetSticky(false);
    cformat1->SetIgnore(false);
    fontmenu1->SetIgnore(false);
    // The mask, the Ok button and the tab marks are reset together after the loading, so nothing
    // the setters triggered counts as an edit.
    mask_ = 0;
    Button1->setEnabled(false);
    ttabmenu1->ClearMarks();
    if (!Compact()) ttabmenu1->setFocus();
}

// Takes a page number from 1 to 6 and sets bit p - 1: touching Format and Border gives 1 + 32 =
// 33. A new shade is also passed to the typeface page, so its sample shows the text on that
// background.
void TPropty::MarkPage(int p) {
    if (p == 2) fontmenu1->SetBackColor(cformat1->Color());
    ttabmenu1->MarkItem(p - 1);
    mask_ |= 1 << (p - 1);
    Button1->setEnabled(true);
}

void TPropty::Edit1DblClick() {
    // The selection is the starting range, and a non-empty field is parsed over it. CalcError is
    // shared state: it is cleared before parsing and again afterwards, so that bad text leaves no
    // error behind.
    TRangeRec start = saved_;
    if (!PEdit1->Text().empty()) {
        CalcError = 0;
        ParseRange(PEdit1->Text(), start);
        CalcError = 0;
    }
    // Must be set before pointing starts: hideEvent checks it and then leaves the focus alone.
    pointing_ = true;
    PointField(*this, *PEdit1, "PROPERTY : Specify Range", start, [this] { pointing_ = false; });
}

// Reads the controls of all pages, touched or not; mask_ tells ApplyCellProperties which values
// count. The clamps keep an index of -1, no choice, inside the tables by taking the first entry.
void TPropty::BitBtn1Click() {
    TCellProperties p;
    p.format = Wformat1->Format();
    const int prefix = std::clamp(BmpBut3->Itemindex(), 0, 2);
    p.prefix = Prefixes[prefix];
    p.alignment = Alignments[prefix];
    p.borderPattern = BorderPatterns[std::clamp(BmpBut1->Itemindex(), 0, 2)];
    p.borderApply = std::clamp(BmpBut2->Itemindex(), 0, 3);
    p.lockBit = BmpBut4->Itemindex() == 0 ? FmtProtectedBit : 0;
    const TFont& f = fontmenu1->newfont();
    p.typeface = uint8_t(TypefaceIndex(f.name));
    p.fontSize = uint8_t(std::clamp(fontmenu1->fontsize(), 0, 255));
    p.style = uint8_t((f.weight >= 700 ? 1 : 0) | (f.italic ? 2 : 0) | (f.underline ? 4 : 0));
    // Default overrides both pickers: the text colour becomes 0 and the shade is just the
    // default-background bit.
    if (CheckBox1->isChecked()) {
        p.textColour = 0;
        p.shade = CellColorDefaultBackgroundBit;
    } else {
        p.textColour = uint8_t(std::clamp(fontmenu1->Forecolor(), 0, 15));
        p.shade = cformat1->Color() & 0xFFFFFF;
    }
    const TRangeRec range = FieldRangeOrEmpty(*PEdit1);
    hide();
    // Lets the repaint caused by hiding run before the cells change. The properties and the range
    // were copied beforehand, so events handled here cannot alter them.
    QCoreApplication::processEvents();
    ApplyCellProperties(range, p, mask_);
    // Goes back to the selection held when the dialog was loaded, even if another range was typed
    // in the field.
    if (TGrid* g = ActiveGrid()) g->SetSelection(saved_);
    if (TForm2* sheet = ActiveSheet()) sheet->SetModified();
    ToolHost().RefreshActiveView();
}

void TPropty::BitBtn2Click() { hide(); }

void TPropty::closeEvent(QCloseEvent* e) {
    QDialog::closeEvent(e);
    PromptHost().EnableMainForm();
}

// Ok, Cancel and Esc all end in hide, so this one place returns the keyboard to the grid.
void TPropty::hideEvent(QHideEvent* e) {
    QDialog::hideEvent(e);
    if (!pointing_) PromptHost().FocusGrid();
}

TPropty* PropertiesDialog() {
    // The static pointer lets later calls find the same dialog again, and it goes null if Qt
    // destroys the dialog.
    static QPointer<TPropty> dialog;
    return &KeptDialog(dialog, DialogHost().Owner());
}

void ShowPropertiesPage(int page) {
    TPropty* d = PropertiesDialog();
    d->Reload = true;
    d->ProptyShowPage(page);
    // The dialog is shown without a loop of its own, so this refresh runs while it is still open.
    ToolHost().RefreshActiveView();
}

} // namespace krv
