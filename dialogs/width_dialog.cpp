/*
 * Sets column widths and row heights over a range from a two-page dialog. Load fills the fields
 * from the grid selection, and an event filter records in ChangeMask which pages the user has
 * entered. On OK, Button1Click packs each page into a TSizeChoice, and ApplyWidthHeight checks and
 * writes only the axes in that mask, so an untouched page changes nothing. The Reload flag decides
 * whether showing the window starts afresh or keeps the entries.
 */
#include "dialogs/width_dialog.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <tuple>

#include "controls/labelled_entry.h"
#include "data/tool_host.h"
#include "dialogkit/dialog_kit.h"
#include "engine/host/error_box.h"
#include "engine/values/addresses.h"
#include "engine/store/cell_store.h"
#include "engine/store/little_endian.h"
#include "platform/typed_keys.h"
#include "sheetview/grid.h"
#include "sheetview/tab_bar.h"
#include "sheetview/worksheet_window.h"

namespace krv {

namespace {

// A plain reset ignores the value, so 0 passes there. With Global the value becomes the sheet's
// default and must be within limits even when Reset is on too.
bool InRange(const TSizeChoice& c) { return (c.reset && !c.global) || (c.value >= MinSizeValue && c.value <= MaxSizeValue); }

TPEdit* Field(QWidget* parent, const char* name, const char* caption, int maxLength) {
    auto* f = new TPEdit(parent);
    f->setObjectName(QString::fromLatin1(name));
    f->SetCaption(caption);
    f->SetMaxlength(maxLength);
    f->SetMargin(104);
    f->setFixedHeight(24);
    return f;
}

QCheckBox* Check(QWidget* parent, const char* name, const char* caption) {
    auto* b = new QCheckBox(QString::fromLatin1(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

} // namespace

// Both axes are checked before either is written, so a bad height cannot leave the widths half
// applied. An axis outside the mask is not checked at all. Without an active sheet or grid the
// result is false with no message.
bool ApplyWidthHeight(const TRangeRec& range, int mask, const TSizeChoice& width, const TSizeChoice& height) {
    if (!IsValidRange(range) || ((mask & 1) && !InRange(width)) || ((mask & 2) && !InRange(height))) {
        ShowError("Out of Range");
        return false;
    }
    TForm2* sheet = ActiveSheet();
    TGrid* pane = ActiveGrid();
    if (!sheet || !pane)
        return false;
    if (mask & 1) {
        int w = width.value;
        // The default is stored in characters but the grid takes pixels at 8 a character, so a
        // width of 9 gives 72. This must come before the reset below, which overwrites w.
        if (width.global) {
            PutLE16(LayoutDefaults[0].body + 6, uint16_t(w));
            pane->SetDefWidth(w * 8);
        }
        // 255 lies just above the largest width a user can enter, so it can mark a column that
        // follows the default.
        if (width.reset)
            w = 255;
        // A negative skip counts as 0, which keeps the divisor below at 1 or more. Columns are
        // counted from the sheet's first, not from the range's: skip 2 over columns 1 to 7 sets 3
        // and 6.
        const int skip = std::max(0, width.skip);
        for (int c = std::min(range.col1, range.col2); c <= std::max(range.col1, range.col2); ++c)
            if (c % (skip + 1) == 0)
                SetColWidthRaw(c, w);
    }
    if (mask & 2) {
        int h = height.value;
        // Heights are in pixels already, so the same number goes to the stored default and to the
        // grid.
        if (height.global) {
            LayoutDefaults[0].rowHeight = uint16_t(h);
            pane->SetDefHeight(h);
        }
        if (height.reset)
            h = 255;
        // Same counting as for columns: skip 1 over row indexes 3 to 6 sets 4 and 6.
        const int skip = std::max(0, height.skip);
        for (int r = std::min(range.row1, range.row2); r <= std::max(range.row1, range.row2); ++r)
            if (r % (skip + 1) == 0)
                SetRowHeightRaw(r, h);
    }
    sheet->SetModified();
    return true;
}

TWideform::TWideform(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("Wideform"));
    setWindowTitle(QStringLiteral("Set  Width or Height"));
    setModal(false);
    auto* column = new QVBoxLayout(this);
    tabbar1 = new tabbar(this);
    tabbar1->setObjectName(QStringLiteral("tabbar1"));
    tabbar1->SetItems({"&Column ", "&Row"});
    tabbar1->SetMax(2);
    tabbar1->setFixedHeight(26);
    // The clamp keeps the index on one of the two pages whatever the tab bar reports.
    tabbar1->OnChange = [this](tabbar& t) { Notebook1->setCurrentIndex(std::clamp(t.ItemIndex(), 0, 1)); };
    column->addWidget(tabbar1);
    Notebook1 = new QStackedWidget(this);
    Notebook1->setObjectName(QStringLiteral("Notebook1"));
    // The object name matters: eventFilter recognises a page by "Width" or "Height". Controls must
    // be put on a page before the filters are installed further down, since findChildren sees only
    // those that exist by then.
    auto page = [this](const char* name) {
        auto* p = new QWidget(Notebook1);
        p->setObjectName(QString::fromLatin1(name));
        Notebook1->addWidget(p);
        return p;
    };
    QWidget* widthPage = page("Width");
    auto* wl = new QGridLayout(widthPage);
    PEdit4 = Field(widthPage, "PEdit4", "&Width: ", 40);
    PEdit5 = Field(widthPage, "PEdit5", "&Skip Columns: ", 40);
    cb1 = Check(widthPage, "cb1", "&Global:");
    cbcolreset = Check(widthPage, "cbcolreset", "R&eset:");
    wl->addWidget(PEdit4, 0, 0);
    wl->addWidget(cb1, 0, 1);
    wl->addWidget(PEdit5, 1, 0);
    wl->addWidget(cbcolreset, 1, 1);
    QWidget* heightPage = page("Height");
    auto* hl = new QGridLayout(heightPage);
    PEdit2 = Field(heightPage, "PEdit2", "&Height: ", 40);
    PEdit3 = Field(heightPage, "PEdit3", "&Skip Rows: ", 40);
    cb2 = Check(heightPage, "cb2", "&Global:");
    cbrowht = Check(heightPage, "cbrowht", "&Reset:");
    hl->addWidget(PEdit2, 0, 0);
    hl->addWidget(cb2, 0, 1);
    hl->addWidget(PEdit3, 1, 0);
    hl->addWidget(cbrowht, 1, 1);
    column->addWidget(Notebook1);
    PEdit1 = Field(this, "PEdit1", "R&ange: ", 40);
    PEdit1->SetButton(true);
    // Pointing starts from the range typed in the field, with SavedRange as the fallback, and the
    // callback selects SavedRange in the grid again.
    PEdit1->OnDblClick = [this](TPEdit&) {
        PointField(*this, *PEdit1, "PROPERTY : Specify Range", FieldRange(*PEdit1, SavedRange),
                   [this] { SetGridSelection(SavedRange); });
    };
    column->addWidget(PEdit1);
    std::tie(Button1, Button2) = AddOkCancelRow(*this, *column, [this] { Button1Click(); });
    // PEdit1 is left out because it holds a range and not a number.
    for (TPEdit* f : {PEdit2, PEdit3, PEdit4, PEdit5})
        EvaluateOnExit(*f);
    // Any press on or focus into a page's control marks that page touched.
    for (QWidget* p : {widthPage, heightPage})
        for (QWidget* w : p->findChildren<QWidget*>())
            w->installEventFilter(this);
    Notebook1->setCurrentIndex(0);
    tabbar1->SetItemIndex(0);
    resize(340, 200);
}

// The event may reach a control nested inside a field, so the parents are climbed until a page is
// met: Width sets bit 1, Height bit 2. The event itself is passed on unchanged.
bool TWideform::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::FocusIn || e->type() == QEvent::MouseButtonPress)
        for (QObject* o = watched; o; o = o->parent())
            if (o->objectName() == QLatin1String("Width") || o->objectName() == QLatin1String("Height")) {
                MarkChanged(o->objectName() == QLatin1String("Width") ? 1 : 2);
                break;
            }
    return QDialog::eventFilter(watched, e);
}

// Reload has to be set before show, because showEvent reads it. Focusing the page's field comes
// last: the filter sees that focus and marks the page, which Load would otherwise clear again.
void WideformShowTab(TWideform& d, int tab) {
    d.tabbar1->SetItemIndex(tab);
    d.Notebook1->setCurrentIndex(tab);
    d.Reload = true;
    d.show();
    d.raise();
    GiveKeysTo(&d);
    // The page's first field, ready for the number.
    (tab ? d.PEdit2 : d.PEdit4)->Edit()->setFocus();
}

// With Reload off, the window comes back with the entries the user left in it.
void TWideform::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (Reload)
        Load();
}

// Clears the touched pages and remembers the selection. The sizes shown are those of the range's
// top row and leftmost column, or of index 0 when the selection is not a valid range, even if the
// rest of the range differs.
void TWideform::Load() {
    ChangeMask = 0;
    SavedRange = GetGridSelection();
    Reload = false;
    std::string s;
    RangeTextPlain(SavedRange, s);
    PEdit1->SetText(s);
    const int r = IsValidRange(SavedRange) ? std::min(SavedRange.row1, SavedRange.row2) : 0;
    const int c = IsValidRange(SavedRange) ? std::min(SavedRange.col1, SavedRange.col2) : 0;
    PEdit2->SetText(std::to_string(GetRowHeight(r)));
    PEdit4->SetText(std::to_string(ColWidthChars(c)));
    cb1->setChecked(false);
    cb2->setChecked(false);
}

// The fields are read after the window is hidden, and ChangeMask still holds the pages touched
// since the last Load. The view is refreshed only when something was applied.
void TWideform::Button1Click() {
    hide();
    QCoreApplication::processEvents();
    // Ok pressed from inside a field takes its value as leaving it would.
    for (TPEdit* f : {PEdit2, PEdit3, PEdit4, PEdit5})
        f->OnExit(*f);
    const TRangeRec range = FieldRange(*PEdit1, TRangeRec{});
    // The members are filled by position: value, skip, global, reset.
    const TSizeChoice width{PEdit4->Vali(), PEdit5->Vali(), cb1->isChecked(), cbcolreset->isChecked()};
    const TSizeChoice height{PEdit2->Vali(), PEdit3->Vali(), cb2->isChecked(), cbrowht->isChecked()};
    if (ApplyWidthHeight(range, ChangeMask, width, height))
        ToolHost().RefreshActiveView();
}

} // namespace krv
