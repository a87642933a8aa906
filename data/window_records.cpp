/*
 * Holds the file's window records in memory, one state per document slot, and turns sheet-button
 * and window-state records into little-endian bytes and back. The per-document calls act on
 * whatever CurrentDoc() names, so the wanted document must be current first. Widths, heights, rows
 * per page and file name go to the document's own data; the rest sits in the state that State()
 * finds or makes.
 */
#include "data/window_records.h"

#include <array>
#include <cstring>

#include "engine/store/little_endian.h"
#include "engine/values/addresses.h"
#include "engine/store/cell_store.h"

namespace krv {

// The page tabs of a new window: "A" .. "BL".
std::vector<std::string> DefaultTabNames() {
    std::vector<std::string> tabs;
    for (int i = 0; i < 64; ++i) {
        std::string s;
        // Indexes count from 0: 26 gives AA, and 63 = 2 * 26 + 11 gives BL.
        ColumnLetters(i, s);
        tabs.push_back(s);
    }
    return tabs;
}

namespace {

TStoredWindowRecords& Stored() {
    static TStoredWindowRecords stored;
    return stored;
}

// Borrowed and never deleted here: an installed object must stay alive until another pointer
// replaces it.
TWorksheetWindowRecords* Installed = nullptr;

} // namespace

TPaneView TStoredWindowRecords::PaneView(int pane) {
    // The active pane's cursor is the one the cursor globals hold.
    const TStoredState& s = State();
    // Changes a copy, so the stored cursor stays as it was; the scroll position is the stored one
    // for either pane.
    TPaneView v = s.panes[pane & 1];
    if ((pane & 1) == s.window.activePane) {
        v.cursorCol = uint16_t(CursorCol);
        v.cursorRow = uint16_t(CursorRow);
    }
    return v;
}

int TStoredWindowRecords::ColWidth(int col) {
    const TColSizes* s = CurColSizes();
    // A missing size array or a column off the sheet gives the default mark instead of being
    // indexed.
    return s && col >= 0 && col < MaxCols ? (*s)[size_t(col)] : DefaultSizeMark;
}

int TStoredWindowRecords::RowHeight(int row) {
    const TRowSizes* s = CurRowSizes();
    return s && row >= 0 && row < MaxRows ? (*s)[size_t(row)] : DefaultSizeMark;
}

std::vector<std::string> TStoredWindowRecords::TabNames() { return State().tabs; }
std::vector<TSheetButtonRec> TStoredWindowRecords::SheetButtons() { return State().buttons; }

TWindowStateRec TStoredWindowRecords::WindowState() {
    // Must be a copy: with no current document every State() call replaces the state, and a
    // reference would dangle once PaneView() asks again.
    TWindowStateRec w = State().window;
    const int rows = ActiveSettings.rowsPerPage;
    // Reverses the division in SetWindowState: with MaxRows / 4 rows a page, an evenly divisible
    // MaxRows gives 4. Zero, negative or whole-sheet values count as one page.
    w.pageCount = uint16_t(rows > 0 && rows < MaxRows ? MaxRows / rows : 1);
    w.pane1 = PaneView(0);
    w.pane2 = PaneView(1);
    return w;
}

TSheetFontRec TStoredWindowRecords::SheetFont() { return State().font; }

void TStoredWindowRecords::WindowNumbers(int& windows, int& document) {
    windows = 1;
    document = CurrentDoc();
}

// Leaves CursorCol and CursorRow alone, and PaneView() still takes the active pane's cursor from
// those.
void TStoredWindowRecords::SetPaneView(int pane, const TPaneView& view) { State().panes[pane & 1] = view; }
void TStoredWindowRecords::FocusActivePane() {}

void TStoredWindowRecords::SetColWidth(int col, int width) {
    if (TColSizes* s = CurColSizes(); s && col >= 0 && col < MaxCols) (*s)[size_t(col)] = uint16_t(width);
}

void TStoredWindowRecords::SetRowHeight(int row, int height) {
    if (TRowSizes* s = CurRowSizes(); s && row >= 0 && row < MaxRows) (*s)[size_t(row)] = uint16_t(height);
}

// A fresh state already holds the 64 default tabs, so names read from a file need this first or
// they land behind them.
void TStoredWindowRecords::ClearTabNames() { State().tabs.clear(); }
void TStoredWindowRecords::AddTabName(const std::string& text) { State().tabs.push_back(text); }
void TStoredWindowRecords::AddSheetButton(const TSheetButtonRec& button) { State().buttons.push_back(button); }

void TStoredWindowRecords::SetWindowState(const TWindowStateRec& state, bool withFrozen) {
    TStoredState& s = State();
    // Copied before the overwrite, so that a record without the frozen area keeps the frozen
    // titles already set.
    const TWindowStateRec old = s.window;
    s.window = state;
    if (!withFrozen) {
        s.window.fixColFirst = old.fixColFirst;
        s.window.fixColLast = old.fixColLast;
        s.window.fixRowFirst = old.fixRowFirst;
        s.window.fixRowLast = old.fixRowLast;
    }
    // PaneView() reads these entries, not the panes inside the window record, so both must be
    // updated.
    s.panes[0] = state.pane1;
    s.panes[1] = state.pane2;
    // A page count of 0 is taken as 1 to avoid dividing by zero.
    const int16_t rows = int16_t(MaxRows / (state.pageCount ? state.pageCount : 1));
    ActiveSettings.rowsPerPage = rows;
    // The document's own settings get the same value as the active ones, so the two agree.
    if (const int d = CurrentDoc()) SheetDocs[size_t(d)].settings.rowsPerPage = rows;
}

void TStoredWindowRecords::SetSheetFont(const TSheetFontRec& font) { State().font = font; }

void TStoredWindowRecords::ClearTitle() {
    if (const int d = CurrentDoc()) SheetDocs[size_t(d)].fileName.clear();
}

const std::vector<std::string>& TStoredWindowRecords::Typefaces() { return faces_; }
void TStoredWindowRecords::SetTypefaces(const std::vector<std::string>& faces) { faces_ = faces; }

TStoredWindowRecords::TStoredState& TStoredWindowRecords::State() {
    // A slot that changed hands starts afresh.
    const int d = CurrentDoc();
    std::unique_ptr<TStoredState>& s = states_[size_t(d)];
    const uint16_t key = d ? SheetDocs[size_t(d)].poolKey : 0;
    // Slot 0, meaning no document, is rebuilt on every call, so nothing set there lasts.
    // Rebuilding frees the old state and any reference to it.
    if (!s || s->poolKey != key || !d) {
        s = std::make_unique<TStoredState>();
        s->poolKey = key;
    }
    return *s;
}

void SheetButtonToBytes(const TSheetButtonRec& b, uint8_t* out) {
    std::memcpy(out, &b.caption, sizeof b.caption);
    // The caption takes a length byte and 20 characters, the macro 256 bytes, so the numbers start
    // at 21 + 256 = 277; out needs 297 bytes.
    std::memcpy(out + 21, &b.macro, sizeof b.macro);
    PutLE16(out + 277, uint16_t(b.anchorRow));
    PutLE16(out + 279, uint16_t(b.anchorCol));
    PutLE32(out + 281, uint32_t(b.dx));
    PutLE32(out + 285, uint32_t(b.dy));
    PutLE32(out + 289, uint32_t(b.width));
    PutLE32(out + 293, uint32_t(b.height));
}

void SheetButtonFromBytes(const uint8_t* in, TSheetButtonRec& b) {
    std::memcpy(&b.caption, in, sizeof b.caption);
    // The macro needs no such cut: its length byte cannot exceed its 255 characters.
    if (b.caption.len > 20) b.caption.len = 20;
    std::memcpy(&b.macro, in + 21, sizeof b.macro);
    b.anchorRow = int16_t(GetLE16(in + 277));
    b.anchorCol = int16_t(GetLE16(in + 279));
    b.dx = int32_t(GetLE32(in + 281));
    b.dy = int32_t(GetLE32(in + 285));
    b.width = int32_t(GetLE32(in + 289));
    b.height = int32_t(GetLE32(in + 293));
}

void WindowStateToBytes(const TWindowStateRec& w, uint8_t* out) {
    PutLE16(out, w.pageCount);
    out[2] = w.splitStacked;
    out[3] = w.splitSideBySide;
    out[4] = w.synced;
    out[5] = w.activePane;
    const uint16_t words[] = {w.pane1.leftCol,   w.pane1.topRow,    w.pane1.cursorCol, w.pane1.cursorRow,
                              w.height1,         w.width1,          w.pane2.leftCol,   w.pane2.topRow,
                              w.pane2.cursorCol, w.pane2.cursorRow, w.fixColFirst,     w.fixColLast,
                              w.fixRowFirst,     w.fixRowLast};
    // Fourteen words from byte 6 end at 6 + 28 = 34, the full record size.
    for (size_t i = 0; i < std::size(words); ++i) PutLE16(out + 6 + 2 * i, words[i]);
}

void WindowStateFromBytes(const uint8_t* in, TWindowStateRec& w, bool withFrozen) {
    w.pageCount = GetLE16(in);
    w.splitStacked = in[2];
    w.splitSideBySide = in[3];
    w.synced = in[4];
    w.activePane = in[5];
    auto word = [&](int i) { return GetLE16(in + 6 + 2 * i); };
    // TPaneView lists the cursor first but the file lists left and top first, hence words 2 and 3
    // before 0 and 1.
    w.pane1 = TPaneView{word(2), word(3), word(0), word(1)};
    w.height1 = word(4);
    w.width1 = word(5);
    w.pane2 = TPaneView{word(8), word(9), word(6), word(7)};
    // Words 0 to 9 end at byte 26, the short record's size; reading further would overrun it, so w
    // keeps its frozen fields.
    if (withFrozen) {
        w.fixColFirst = word(10);
        w.fixColLast = word(11);
        w.fixRowFirst = word(12);
        w.fixRowLast = word(13);
    }
}

TWorksheetWindowRecords& WindowRecords() { return Installed ? *Installed : Stored(); }
void SetWorksheetWindowRecords(TWorksheetWindowRecords* records) { Installed = records; }

} // namespace krv
