// The format bar and the alignment, case and protection buttons: styles,
// typefaces, sizes, number formats and colours over the selection.
#include "app/format_commands.h"

#include <QGuiApplication>
#include <algorithm>
#include <functional>

#include "app/main_window.h"
#include "data/range_commands.h"
#include "engine/files/settings_file.h"
#include "engine/host/error_box.h"
#include "engine/store/addresses.h"
#include "engine/store/cell_store.h"
#include "engine/store/undo.h"
#include "engine/values/value_format.h"
#include "platform/text.h"
#include "sheetview/grid.h"
#include "sheetview/worksheet_window.h"

namespace krv {

namespace {

// Gives every position of the range a cell, row by row, and hands it to
// set; false after the pool refused a cell ("Out of Memory" shown) or a
// position lay outside the sheet ("Out of Range").
bool ForEachPosition(const TRangeRec& range, const std::function<void(int row, TCellRec& cell)>& set) {
    if (!IsValidRange(range))
        return true;
    const int r1 = std::min(range.row1, range.row2), r2 = std::max(range.row1, range.row2);
    const int c1 = std::min(range.col1, range.col2), c2 = std::max(range.col1, range.col2);
    CalcError = 0;
    for (int r = r1; r <= r2; ++r) {
        const bool whole = GetCellRun(r, c1, c2, [&](PoolRef p, bool) {
            set(r, *Cell(p));
            return true;
        });
        if (!whole) {
            ShowError(CalcError ? ErrorText : std::string("Out of Memory"));
            return false;
        }
    }
    return true;
}

void Modified() {
    if (TForm2* f = ActiveSheet())
        f->SetModified();
}

} // namespace

void SetRangeStyle(const TRangeRec& range, int row, int col, uint8_t style) {
    if (row >= 0) {
        const PoolRef at = GetCell(row, col);
        if (!at) {
            ShowError(CalcError ? ErrorText : std::string("Out of Memory"));
            return;
        }
        style ^= Cell(at)->style;
    }
    ForEachPosition(range, [style](int, TCellRec& c) { c.style = style; });
    Modified();
}

void SetRangeTypeface(const TRangeRec& range, int index) {
    ForEachPosition(range, [index](int, TCellRec& c) { c.typeface = uint8_t(index); });
}

void SetRangeFontSize(const TRangeRec& range, int size) {
    SaveUndo();
    ForEachPosition(range, [size](int, TCellRec& c) { c.fontSize = uint8_t(size); });
    Modified();
}

void StepRangeFontSize(const TRangeRec& range, int step) {
    int row = -1, largest = 0;
    auto raise = [&] {
        if (row >= 0)
            SetRowHeightMin(row, largest);
    };
    ForEachPosition(range, [&](int r, TCellRec& c) {
        if (r != row) {
            raise();
            row = r;
            largest = 0;
        }
        const int g = c.fontSize ? c.fontSize : 16;
        const int next = g + step;
        c.fontSize = uint8_t(next < 50 && next > 4 ? next : g);
        largest = std::max<int>(largest, c.fontSize);
    });
    raise();
    Modified();
}

// ---------------------------------------------------------------- the format bar

void TForm1::BoldClick() {
    TSpeedButton* b = CommandTag == 1 ? Bold : CommandTag == 2 ? Italic : Under;
    if (!ActiveSheet())
        return;
    StyleBits = b->Down() ? uint8_t(StyleBits | CommandTag) : uint8_t(StyleBits & ~CommandTag);
    SetRangeStyle(GetSelection(), -1, -1, StyleBits);
    RefreshActiveView();
}

void TForm1::SetStyleAtCursor(int bit) {
    TGrid* pane = ActiveGrid();
    if (!pane)
        return;
    SetRangeStyle(GetSelection(), pane->CursorRow(), pane->CursorCol(), uint8_t(bit));
    CalcError = 0;
    RefreshActiveView();
}

void TForm1::FontBoxChange() {
    if (!ActiveSheet() || fontbox->Itemindex() < 0)
        return;
    SaveUndo();
    SetRangeTypeface(GetSelection(), fontbox->Itemindex());
    Modified();
    FocusGrid();
    RefreshActiveView();
}

void TForm1::SizeboxChange() {
    const int i = Sizebox->Itemindex();
    if (!ActiveSheet() || i < 0 || i >= int(Sizebox->Items().size()))
        return;
    bool ok = false;
    const int size = Sizebox->Items()[size_t(i)].toInt(&ok);
    SetRangeFontSize(GetSelection(), ok && size > 0 && size < 256 ? size : 0);
    UpdateStatusAtCursor();
    FocusGrid();
    RefreshActiveView();
}

void TForm1::SizeUpClick() {
    if (!ActiveSheet())
        return;
    StepRangeFontSize(GetSelection(), 1);
    RefreshActiveView();
}

void TForm1::SizeDownClick() {
    if (!ActiveSheet())
        return;
    StepRangeFontSize(GetSelection(), -1);
    RefreshActiveView();
}

void TForm1::FormatBoxChange() {
    const int i = Formatbox->Itemindex();
    if (!ActiveSheet() || i < 0 || i >= int(Formatbox->Items().size()))
        return;
    std::string code = FromQString(Formatbox->Items()[size_t(i)]).substr(0, 2);
    code = code.substr(0, code.find(','));
    RangeSetFormat(GetSelection(), ParseFormatCode(code));
    Modified();
    Formatbox->SetCaption(QStringLiteral("Format"));
    RefreshActiveView();
}

void TForm1::clrcombo1change() { SetRangeColour(clrcombo1->Clr(), false); }

void TForm1::clrcombo2change() {
    // The screen shows 24-bit colour: the nearest device colour is the colour itself.
    const TColor chosen = clrcombo2->Clr();
    // Shift may be held over the palette, where the frame does not see the key.
    if (ShiftDown || (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier))
        GridLineColor = chosen;
    SetRangeColour(uint32_t(NearestPaletteIndex(chosen)), true);
}

void TForm1::SetRangeColour(uint32_t value, bool foreground) {
    if (!ActiveSheet())
        return;
    SaveUndo();
    ForEachPosition(GetSelection(), [&](int, TCellRec& c) {
        const TCellColor was = c.colour;
        c.colour = foreground ? (value << 24) | (was & 0xB0FFFFFFu) : (value & 0x00FFFFFFu) | (was & 0x4F000000u);
    });
    Modified();
    RefreshActiveView();
}

// ---------------------------------------------------------------- alignment, case, protection

void TForm1::SpJustify() {
    if (!ActiveSheet() || CommandTag < 1 || CommandTag > 3)
        return;
    ActiveSettings.labelPrefix = AlignPrefixChars[CommandTag];
    RangeJustify(GetSelection(), CommandTag);
    Modified();
    RefreshActiveView();
}

namespace {

void ChangeCase(TForm1& form, int mode) {
    if (!ActiveSheet())
        return;
    RangeChangeCase(form.GetSelection(), mode);
    // The labels changed: a close must offer to save them.
    Modified();
    form.RefreshActiveView();
}

} // namespace

void TForm1::spProperUpclick() { ChangeCase(*this, CaseUpper); }

void TForm1::spProperDnclick() { ChangeCase(*this, CaseProper); }

void TForm1::SpLockClick() {
    TForm2* f = ActiveSheet();
    if (!f) {
        SpLock->SetDown(false);
        return;
    }
    ActiveSettings.protection = !ActiveSettings.protection;
    SpLock->SetDown(ActiveSettings.protection);
    f->SetModified();
    f->StoreSettings();
    RefreshActiveView();
}

} // namespace krv
