#pragma once
// The row painter: the cells of one worksheet row, for a span of columns,
// drawn onto any canvas (a pane's cell panel, the printer, the preview). It
// is the one place where a cell's look is decided: font, colours, alignment,
// value text, run-on labels, repeat labels, pictures, borders, grid lines,
// the selection and the cursor.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/store/memory_pool.h"
#include "engine/store/records.h"
#include "platform/canvas.h"

namespace krv {

class TGrid;

// Set by the print engine for monochrome output: black text on white.
extern bool MonoOutput;
// The typefaces of the cells by index (a copy of the main window's list).
extern std::vector<std::string> CellFontNames;
// Rows of a 16 x 8 one-bit checkerboard, two bytes a row: hatched grid lines.
extern const std::array<uint8_t, 16> HatchPattern;

constexpr TColor TitleRowColor = 0xFFFF80;
constexpr TColor SelectionColor = 0x0000FF;

// A cell font: height is the character height in pixels; style bits 0-2
// bold, italic, underline.
TFont MakeCellFont(const std::string& name, int height, int style);
// Black border lines around rect from the cell's border byte: two bits a
// side (left, bottom, right, top), the higher one thick.
void DrawCellBorders(TCanvas& canvas, const TRect& rect, int bits);
// The outline of a printed cell: black with PrintGridBlack, else grey.
void DrawPrintFrame(TCanvas& canvas, const TRect& rect);
// Copies of ch as many as fit width less 8 pixels in the canvas's font
// (0 .. 240 of them; one when a copy has no width).
std::string RepeatFill(TCanvas& dc, char ch, int width);
bool InRangeRC(int row, int col, const TRangeRec& range);

class TRowPainter {
public:
    TRowPainter();
    virtual ~TRowPainter() = default;

    // The window's state the painter reads. The sheet settings are
    // ActiveSettings: whoever calls makes the painted document current.
    bool TitleRow = false;   // frozen titles: tinted rows
    bool PrintFrame = false; // printing: frame every cell run
    std::string DefaultFontName = "Arial";
    int DefaultFontSize = 12; // for cells whose size byte is 0

    std::string CellFontName(int index) const;
    int CellFontSize(int size) const;
    // Fill and text colour of a cell (nullptr: no cell) on the row being painted.
    TColor CellBackColor(const TCellRec* cell) const;
    TColor CellTextColor(const TCellRec* cell) const;
    // No cell, a blank cell with attributes only, or a column past IV.
    bool CellIsFree(int col) const;
    // A one-pixel grid line in the hatch pattern.
    void HatchRect(TCanvas& dc, int x, int y, int h, int w);

    // Columns cols..cole of row, laid out from rect's left edge; zoom scales
    // font sizes, and when printing also the column widths.
    void DrawRowCells(TGrid& grid, TCanvas& canvas, int row, int cols, int cole, const TRect& rect, bool printing,
                      int zoom);

protected:
    // Every cell text reaches the canvas here, clipped to clip.
    virtual void CellText(TCanvas& canvas, int x, int y, const TRect& clip, const std::string& text);

private:
    struct CellLook;
    void PrepareCell(TCanvas& dc, const TCellRec* c, PoolRef p, int width, int zoom, CellLook& look);
    void ChooseFont(TCanvas& dc, const TCellRec* c, int zoom);
    bool DrawPicture(TCanvas& dc, PoolRef p, char mode, const std::string& name, const TRect& r, TColor fill);
    void GridLine(TCanvas& dc, int x1, int y1, int x2, int y2, int style);

    std::array<PoolRef, MaxCols + 1> cells_{};
    TColor rowBack_ = 0xFFFFFF;
    bool printing_ = false;
    TBrush hatch_;
    // The font of the cell drawn before: typeface, size, style (-1: none yet).
    int fontKey_ = -1;
};

} // namespace krv
