// The format bar and the alignment, case and protection buttons: styles,
// typefaces, sizes, number formats and colours over the selection.
#include "app/format_commands.h"

#include <QGuiApplication>
#include <algorithm>
#include <functional>

#include "app/commands/command_context.h"
#include "app/frame_controls.h"
#include "controls/drop_down_list.h"
#include "controls/palette_box.h"
#include "data/range_commands.h"
#include "engine/files/settings_file.h"
#include "engine/host/error_box.h"
#include "engine/values/addresses.h"
#include "engine/store/cell_store.h"
#include "engine/sheet/undo.h"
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
    // An invalid range counts as success: nothing is changed and no error is shown.
    if (!IsValidRange(range))
        return true;
    // The corners may come in any order, so they are sorted first.
    const int r1 = std::min(range.row1, range.row2), r2 = std::max(range.row1, range.row2);
    const int c1 = std::min(range.col1, range.col2), c2 = std::max(range.col1, range.col2);
    // Cleared so that a value found after a failure belongs to this run and decides which message
    // is shown.
    CalcError = 0;
    for (int r = r1; r <= r2; ++r) {
        // Cells handled before a failure keep their change, as nothing here takes it back.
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

// With a row of 0 or more, style holds the bits to flip in the cell at row and col, and the result
// goes to the whole range. If that cell has 1, then 2 gives every cell 3, and 1 gives every cell
// 0. With a negative row, style is written as it is.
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

// Leaves both undo and the modified mark to the caller, unlike SetRangeFontSize.
void SetRangeTypeface(const TRangeRec& range, int index) {
    ForEachPosition(range, [index](int, TCellRec& c) { c.typeface = uint8_t(index); });
}

void SetRangeFontSize(const TRangeRec& range, int size) {
    SaveUndo();
    ForEachPosition(range, [size](int, TCellRec& c) { c.fontSize = uint8_t(size); });
    Modified();
}

// Positions arrive row by row, so a new row number means the row before is complete and its
// largest size is known.
void StepRangeFontSize(const TRangeRec& range, int step) {
    int row = -1, largest = 0;
    // Row is -1 until the first cell arrives, and then there is no finished row to adjust.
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
        // A stored size of 0 counts as 16, so one step up gives 17.
        const int g = c.fontSize ? c.fontSize : 16;
        const int next = g + step;
        // Steps end at 5 and 49: a step that would leave this span keeps the old size.
        c.fontSize = uint8_t(next < 50 && next > 4 ? next : g);
        largest = std::max<int>(largest, c.fontSize);
    });
    // No new row follows the last one, so its height is set here.
    raise();
    Modified();
}

// ---------------------------------------------------------------- the format bar

namespace {

void SetRangeColour(TCommandContext& frame, uint32_t value, bool foreground) {
    if (!ActiveSheet())
        return;
    SaveUndo();
    ForEachPosition(frame.GetSelection(), [&](int, TCellRec& c) {
        const TCellColor was = c.colour;
        // The foreground goes into the top byte, the background into the lower 24 bits, and each
        // keeps the other. Foreground 5 on 0x0000FF00 gives 0x0500FF00; background 0xFF0000 on
        // that gives 0x05FF0000.
        c.colour = foreground ? (value << 24) | (was & 0xB0FFFFFFu) : (value & 0x00FFFFFFu) | (was & 0x4F000000u);
    });
    Modified();
    frame.RefreshActiveView();
}

} // namespace

void BoldClick(TCommandContext& frame) {
    const int bit = frame.CommandTag;
    TSpeedButton* b = frame.Button(bit == 1 ? "Bold" : bit == 2 ? "Italic" : "Under");
    if (!ActiveSheet())
        return;
    // The tag is both the style bit and the choice of button. With StyleBits at 1, pressing Italic
    // gives 3, and that value replaces the whole style of each cell in the selection.
    frame.StyleBits = b->Down() ? uint8_t(frame.StyleBits | bit) : uint8_t(frame.StyleBits & ~bit);
    SetRangeStyle(frame.GetSelection(), -1, -1, frame.StyleBits);
    frame.RefreshActiveView();
}

void SetStyleAtCursor(TCommandContext& frame, int bit) {
    TGrid* pane = ActiveGrid();
    if (!pane)
        return;
    SetRangeStyle(frame.GetSelection(), pane->CursorRow(), pane->CursorCol(), uint8_t(bit));
    // Leaves no error behind from a cell that was refused.
    CalcError = 0;
    frame.RefreshActiveView();
}

void FontBoxChange(TCommandContext& frame) {
    const int typeface = frame.Box("fontbox")->Itemindex();
    if (!ActiveSheet() || typeface < 0)
        return;
    SaveUndo();
    SetRangeTypeface(frame.GetSelection(), typeface);
    Modified();
    frame.RefreshActiveView();
}

void SizeboxChange(TCommandContext& frame) {
    const TCbox& box = *frame.Box("Sizebox");
    const int i = box.Itemindex();
    if (!ActiveSheet() || i < 0 || i >= int(box.Items().size()))
        return;
    bool ok = false;
    const int size = box.Items()[size_t(i)].toInt(&ok);
    // The size is stored in one byte. Text that is no number from 1 to 255 becomes 0, which
    // StepRangeFontSize reads as 16.
    SetRangeFontSize(frame.GetSelection(), ok && size > 0 && size < 256 ? size : 0);
    frame.UpdateStatusAtCursor();
    frame.RefreshActiveView();
}

void SizeUpClick(TCommandContext& frame) {
    if (!ActiveSheet())
        return;
    StepRangeFontSize(frame.GetSelection(), 1);
    frame.RefreshActiveView();
}

void SizeDownClick(TCommandContext& frame) {
    if (!ActiveSheet())
        return;
    StepRangeFontSize(frame.GetSelection(), -1);
    frame.RefreshActiveView();
}

void FormatBoxChange(TCommandContext& frame) {
    TCbox& box = *frame.Box("Formatbox");
    const int i = box.Itemindex();
    if (!ActiveSheet() || i < 0 || i >= int(box.Items().size()))
        return;
    // The code is at most two characters and ends before a comma: an entry starting "ab," gives
    // "ab", one starting "a," gives "a".
    std::string code = FromQString(box.Items()[size_t(i)]).substr(0, 2);
    code = code.substr(0, code.find(','));
    RangeSetFormat(frame.GetSelection(), ParseFormatCode(code));
    Modified();
    // The box shows its title again instead of the entry just applied.
    box.SetCaption(QStringLiteral("Format"));
    frame.RefreshActiveView();
}

void clrcombo1change(TCommandContext& frame) { SetRangeColour(frame, frame.ColourBox("clrcombo1")->Clr(), false); }

void clrcombo2change(TCommandContext& frame) {
    // The screen shows 24-bit colour: the nearest device colour is the colour itself.
    const TColor chosen = frame.ColourBox("clrcombo2")->Clr();
    // Shift may be held over the palette, where the frame does not see the key.
    if (frame.ShiftHeld() || (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier))
        GridLineColor = chosen;
    SetRangeColour(frame, uint32_t(NearestPaletteIndex(chosen)), true);
}

// ---------------------------------------------------------------- alignment, case, protection

void SpJustify(TCommandContext& frame) {
    // The tag subscripts the prefix table below, so other values are turned away first.
    if (!ActiveSheet() || frame.CommandTag < 1 || frame.CommandTag > 3)
        return;
    ActiveSettings.labelPrefix = AlignPrefixChars[frame.CommandTag];
    RangeJustify(frame.GetSelection(), frame.CommandTag);
    Modified();
    frame.RefreshActiveView();
}

namespace {

void ChangeCase(TCommandContext& frame, int mode) {
    if (!ActiveSheet())
        return;
    RangeChangeCase(frame.GetSelection(), mode);
    // The labels changed: a close must offer to save them.
    Modified();
    frame.RefreshActiveView();
}

} // namespace

void spProperUpclick(TCommandContext& frame) { ChangeCase(frame, CaseUpper); }

void spProperDnclick(TCommandContext& frame) { ChangeCase(frame, CaseProper); }

void SpLockClick(TCommandContext& frame) {
    TSpeedButton* lock = frame.Button("SpLock");
    TForm2* f = ActiveSheet();
    if (!f) {
        // The click may have pressed the button; with no sheet to protect it is released again.
        lock->SetDown(false);
        return;
    }
    // The setting is what toggles, and the button is then made to match it. StoreSettings follows
    // so that the change does not live in the active settings alone.
    ActiveSettings.protection = !ActiveSettings.protection;
    lock->SetDown(ActiveSettings.protection);
    f->SetModified();
    f->StoreSettings();
    frame.RefreshActiveView();
}

} // namespace krv
