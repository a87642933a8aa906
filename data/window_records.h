#pragma once
// The worksheet file's records that belong to the window showing the
// document: pane positions, column widths and row heights, page tabs, sheet
// buttons, split and frozen state, the sheet font and the typeface list.
// The file code reaches them only through TWorksheetWindowRecords; the
// worksheet window implements it, and until one is installed the stored
// state of each document serves.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/store/cell_store.h"
#include "engine/store/records.h"

namespace krv {

#pragma pack(push, 1)
// A sheet button as the file stores it (297 bytes).
struct TSheetButtonRec {
    PStr<20> caption;
    PStr<255> macro;
    int16_t anchorRow;
    int16_t anchorCol;
    int32_t dx;
    int32_t dy;
    int32_t width;
    int32_t height;
};
#pragma pack(pop)
static_assert(sizeof(TSheetButtonRec) == 297);
static_assert(offsetof(TSheetButtonRec, macro) == 21);
static_assert(offsetof(TSheetButtonRec, anchorRow) == 277);
static_assert(offsetof(TSheetButtonRec, anchorCol) == 279);
static_assert(offsetof(TSheetButtonRec, dx) == 281);
static_assert(offsetof(TSheetButtonRec, height) == 293);
constexpr int SheetButtonRecSize = 297;

void SheetButtonToBytes(const TSheetButtonRec& b, uint8_t* out);
// A caption length above 20 is cut to 20.
void SheetButtonFromBytes(const uint8_t* in, TSheetButtonRec& b);

// Cursor and scroll position of one pane.
struct TPaneView {
    uint16_t cursorCol = 0;
    uint16_t cursorRow = 0;
    uint16_t leftCol = 0;
    uint16_t topRow = 0;
};

// The window-state record, in file order.
struct TWindowStateRec {
    uint16_t pageCount = 1;
    uint8_t splitStacked = 0;
    uint8_t splitSideBySide = 0;
    uint8_t synced = 0;
    uint8_t activePane = 0; // 0 first, 1 second
    TPaneView pane1{};      // file order: left, top, cursor column, cursor row
    uint16_t height1 = 0;   // pixels
    uint16_t width1 = 0;
    TPaneView pane2{};
    // The first pane's frozen titles: entries first .. last - 1.
    uint16_t fixColFirst = 0;
    uint16_t fixColLast = 0;
    uint16_t fixRowFirst = 0;
    uint16_t fixRowLast = 0;
};
constexpr int WindowStateRecSize = 34;
constexpr int WindowStateShortSize = 26; // without the frozen area

void WindowStateToBytes(const TWindowStateRec& w, uint8_t* out);
void WindowStateFromBytes(const uint8_t* in, TWindowStateRec& w, bool withFrozen);

// The sheet's default cell font.
struct TSheetFontRec {
    uint16_t height = 12; // also the default row height
    uint16_t style = 0;   // bold 1, italic 2, underline 4, strike-out 8
    std::string face = "Arial";
};

class TWorksheetWindowRecords {
public:
    virtual ~TWorksheetWindowRecords() = default;

    // Writing: the state of the active window.
    virtual TPaneView PaneView(int pane) = 0; // pane 0 or 1
    // Stored units, 255 = default.
    virtual int ColWidth(int col) = 0;
    virtual int RowHeight(int row) = 0;
    virtual std::vector<std::string> TabNames() = 0;
    virtual std::vector<TSheetButtonRec> SheetButtons() = 0;
    virtual TWindowStateRec WindowState() = 0;
    virtual TSheetFontRec SheetFont() = 0;
    virtual void WindowNumbers(int& windows, int& document) = 0;

    // Reading, in record order.
    virtual void SetPaneView(int pane, const TPaneView& view) = 0;
    virtual void FocusActivePane() = 0;
    virtual void SetColWidth(int col, int width) = 0;
    virtual void SetRowHeight(int row, int height) = 0;
    virtual void ClearTabNames() = 0;
    virtual void AddTabName(const std::string& text) = 0;
    virtual void AddSheetButton(const TSheetButtonRec& button) = 0;
    // Values already checked: page count 1, 2, 4 .. 64, panes on the sheet.
    virtual void SetWindowState(const TWindowStateRec& state, bool withFrozen) = 0;
    virtual void SetSheetFont(const TSheetFontRec& font) = 0;
    // A failed read: the window must not be saved over its file unasked.
    virtual void ClearTitle() = 0;

    // The main window's typeface list (the list CellFontNames copies).
    virtual const std::vector<std::string>& Typefaces() = 0;
};

// The page tabs of a new window: "A" .. "BL".
std::vector<std::string> DefaultTabNames();

// The records kept with each document while no window stands for it:
// widths and heights in the document's own arrays, the rest here, per
// document slot (a slot that changed hands starts afresh).
class TStoredWindowRecords final : public TWorksheetWindowRecords {
public:
    TPaneView PaneView(int pane) override;
    int ColWidth(int col) override;
    int RowHeight(int row) override;
    std::vector<std::string> TabNames() override;
    std::vector<TSheetButtonRec> SheetButtons() override;
    TWindowStateRec WindowState() override;
    TSheetFontRec SheetFont() override;
    void WindowNumbers(int& windows, int& document) override;
    void SetPaneView(int pane, const TPaneView& view) override;
    void FocusActivePane() override;
    void SetColWidth(int col, int width) override;
    void SetRowHeight(int row, int height) override;
    void ClearTabNames() override;
    void AddTabName(const std::string& text) override;
    void AddSheetButton(const TSheetButtonRec& button) override;
    void SetWindowState(const TWindowStateRec& state, bool withFrozen) override;
    void SetSheetFont(const TSheetFontRec& font) override;
    void ClearTitle() override;
    const std::vector<std::string>& Typefaces() override;
    void SetTypefaces(const std::vector<std::string>& faces);

private:
    struct TStoredState {
        uint16_t poolKey = 0; // the document the entry belongs to
        TPaneView panes[2]{};
        std::vector<std::string> tabs = DefaultTabNames();
        std::vector<TSheetButtonRec> buttons;
        TWindowStateRec window{};
        TSheetFontRec font{};
    };
    TStoredState& State();
    // Made when a record of the slot's document is first read or written.
    std::array<std::unique_ptr<TStoredState>, MaxSheetDocs + 1> states_;
    std::vector<std::string> faces_;
};

// The interface the file code uses now: the installed one, else a stored
// state kept for the run.
TWorksheetWindowRecords& WindowRecords();
// nullptr puts the stored state back.
void SetWorksheetWindowRecords(TWorksheetWindowRecords* records);

} // namespace krv
