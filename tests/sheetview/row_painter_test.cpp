// The row painter on an image canvas: texts as they reach the canvas, and
// pixels at computed cell positions.
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/sheet/cell_entry.h"
#include "engine/store/cell_store.h"
#include "engine/files/doc_globals.h"
#include "engine/functions/engine_start.h"
#include "engine/store/memory_pool.h"
#include "engine/sheet/row_text.h"
#include "engine/files/settings_file.h"
#include "engine/values/value_format.h"
#include "platform/control.h"
#include "sheetview/grid.h"
#include "sheetview/row_painter.h"
#include "sheetview/sheet_host.h"
#include "tests/fifo_watchdog.h"

namespace krv {
namespace {

// SetUp fills the image with this once and Paint does not repeat it, so within a test a later
// paint lands on the pixels of the earlier one.
constexpr TColor Unpainted = 0x123456;
// Serves both as the height of the rectangles handed to the painter and as the y expected of a
// text, which stands on the bottom edge.
constexpr int RowH = 16;

// One CellText call. Colour and font are not arguments of that call; they are read from the canvas
// at that moment, before the next cell can change them.
struct DrawnText {
    int x, y;
    TRect clip;
    std::string text;
    TColor color;
    TFont font;
};

// Listens at the CellText hook, through which DrawRowCells sends its texts. It passes each call on
// to the base class, so the same paint can be checked by its texts and by its pixels.
class RecordingPainter : public TRowPainter {
public:
    std::vector<DrawnText> texts;

protected:
    void CellText(TCanvas& canvas, int x, int y, const TRect& clip, const std::string& text) override {
        // Recorded before the base class draws, so colour and font are the ones the painter chose
        // for this text.
        texts.push_back({x, y, clip, text, canvas.TextColor(), canvas.Font()});
        TRowPainter::CellText(canvas, x, y, clip, text);
    }
};

// A test fills cells with Put, adjusts records through At, and calls Paint for one row. Then it
// reads the calls kept by the painter, or the pixels of the image through Px and Middle. Engine,
// settings and fonts are globals, so SetUp and TearDown bring them to a known state around each
// test.
class RowPainterTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitDefaults();
        InitPool();
        InitEngine();
        OpenSheetDoc("PAINT.WKS", doc);
        MakeDocCurrent(doc);
        InitWorksheetDefaults();
        // Put asserts on this global after its entry; a value left from earlier work would fail
        // the first Put.
        CalcError = 0;
        GridZoom = 100;
        MonoOutput = false;
        CellFontNames.clear();
        grid.resize(700, 300);
        grid.show();
        TCustomControl::UpdateAll(&grid);
        image.fill(Unpainted);
    }
    void TearDown() override {
        MonoOutput = false;
        CellFontNames.clear();
        // The sheets are freed while the pool is still open.
        FreeAllSheetDocs();
        ClosePool();
    }

    // Takes the row first, unlike TRangeRec, which begins with the column. The assertion leaves
    // this helper but not the test, which goes on after a failed entry.
    static void Put(const std::string& text, int row, int col) {
        PutCellText(text, row, col);
        ASSERT_EQ(CalcError, 0) << text;
    }
    static TCellRec* At(int row, int col) { return Cell(GetCell(row, col)); }

    // Columns cols..cole of the row laid out from x = 0 at y = 0.
    TRect SpanRect(int cols, int cole, int zoom = 100, bool printing = false) const {
        int w = 0;
        // In print each width is scaled and cut to whole pixels before it is added: two columns of
        // 75 at 50 percent give 37 + 37 = 74, not 75. On screen the zoom leaves the widths alone.
        for (int c = cols; c <= cole; ++c) w += printing ? grid.ColWidth(c) * zoom / 100 : grid.ColWidth(c);
        return {0, 0, w, RowH};
    }
    // Counts unscaled widths from column 0, so it matches a paint that starts at column 0 and
    // whose columns are not scaled. A paint starting further right must be shifted, as the
    // alignment test does.
    TRect CellAt(int col) const {
        int x = 0;
        for (int c = 0; c < col; ++c) x += grid.ColWidth(c);
        return {x, 0, x + grid.ColWidth(col), RowH};
    }
    // Empties the recorded texts but not the image. Whatever cols is, the first painted column
    // begins at x = 0.
    void Paint(int row, int cols = 0, int cole = 5, bool printing = false, int zoom = 100) {
        painter.texts.clear();
        TCanvas dc(&image);
        painter.DrawRowCells(grid, dc, row, cols, cole, SpanRect(cols, cole, zoom, printing), printing, zoom);
    }
    TColor Px(int x, int y) const { return FromQRgb(image.pixel(x, y)); }
    // Samples near the top left corner, not the centre: below the grid line on the top pixel row,
    // and left of a left-aligned text, which starts 4 pixels in.
    TColor Middle(int col) const {
        const TRect r = CellAt(col);
        return Px(r.left + 2, r.top + 3);
    }
    // Width of a text in the font a text was drawn with.
    int WidthIn(const TFont& f, const std::string& s) {
        // The size does not matter, since the text is measured and not drawn.
        QImage scratch(10, 10, QImage::Format_RGB32);
        TCanvas c(&scratch);
        c.SetFont(f);
        return c.TextWidth(s);
    }
    // Finds texts by their exact clip. A label running over its neighbours is drawn once per
    // column, so each column reports its own piece; a text clipped to several columns at once is
    // not found here.
    std::vector<DrawnText> TextsIn(int col) const {
        std::vector<DrawnText> out;
        for (const DrawnText& t : painter.texts)
            if (t.clip == CellAt(col)) out.push_back(t);
        return out;
    }
    // The cursor and the selection far from the painted cells.
    void ParkCursor() {
        // The cursor cell and selected cells have backgrounds of their own, which would hide the
        // colours under test.
        grid.MoveTo(200, 100);
        grid.ClearSelection();
    }

    int doc = 0;
    TGrid grid;
    // Px must stay inside these 800 by 40 pixels; a row paints the top 16 lines.
    QImage image{800, 40, QImage::Format_RGB32};
    RecordingPainter painter;
};

TEST_F(RowPainterTest, ValuesAreRightAlignedOneCharacterShortOfTheEdge) {
    ParkCursor();
    Put("123", 1, 0);
    Put("-4.5", 1, 1);
    At(1, 1)->format = 0x02; // fixed, 2 decimals
    Paint(1);
    ASSERT_EQ(painter.texts.size(), 2u);
    const DrawnText& a = painter.texts[0];
    EXPECT_EQ(a.text, "123 ");
    EXPECT_EQ(a.clip, CellAt(0));
    EXPECT_EQ(a.y, RowH); // text stands on the row's bottom edge
    // The trailing blank is part of the measured text. With a right edge at 72 and a text 28 wide,
    // x is 72 - 28 - 4 = 40.
    EXPECT_EQ(a.x, CellAt(0).right - WidthIn(a.font, "123 ") - 4);
    const DrawnText& b = painter.texts[1];
    EXPECT_EQ(b.text, "-4.50 ");
    EXPECT_EQ(b.x, CellAt(1).right - WidthIn(b.font, "-4.50 ") - 4);
}

// The first four cases have no alignment in the style, so the prefix decides. In the others the
// style bits win over the prefix: 0x10 left, 0x20 right, 0x30 centred.
TEST_F(RowPainterTest, LabelPrefixesAndCellAlignmentPlaceTheText) {
    ParkCursor();
    struct Case {
        std::string entry;
        int style;
        char where; // l, r, c
        std::string shown;
    } cases[] = {
        {"'left", 0, 'l', "left"},      {"\"right", 0, 'r', "right"}, {"^mid", 0, 'c', "mid"},
        {"|bar", 0, 'l', "bar"},        {"'own", 0x20, 'r', "own"},   {"\"own", 0x10, 'l', "own"},
        {"'centred", 0x30, 'c', "centred"},
    };
    for (const Case& k : cases) {
        Put(k.entry, 1, 1);
        At(1, 1)->style = uint8_t(k.style);
        Paint(1, 1, 1);
        ASSERT_EQ(painter.texts.size(), 1u) << k.entry;
        const DrawnText& t = painter.texts[0];
        EXPECT_EQ(t.text, k.shown) << k.entry;
        // Column 1 is painted alone and therefore starts at x = 0, so its rectangle is moved
        // there.
        const TRect r = CellAt(1).Offset(-CellAt(1).left, 0);
        const int w = WidthIn(t.font, k.shown);
        // For a cell 64 wide and a text 20 wide: left gives 4, right gives 64 - 20 - 4 = 40,
        // centred gives (64 - 20) / 2 = 22. Centring uses no margin.
        const int want = k.where == 'l' ? r.left + 4 : k.where == 'r' ? r.right - w - 4 : (r.left + r.right - w) / 2;
        EXPECT_EQ(t.x, want) << k.entry;
    }
}

TEST_F(RowPainterTest, LongLabelRunsOverFreeNeighboursAndStopsAtAFilledOne) {
    ParkCursor();
    Put("'a label far too long for one column of the sheet", 1, 0);
    Put("7", 1, 2);
    Paint(1);
    ASSERT_EQ(TextsIn(0).size(), 1u);
    ASSERT_EQ(TextsIn(1).size(), 1u);
    EXPECT_EQ(TextsIn(1)[0].x, TextsIn(0)[0].x); // the same text, clipped to B1
    ASSERT_EQ(TextsIn(2).size(), 1u);
    EXPECT_EQ(TextsIn(2)[0].text, "7 ");
    // B1 takes A1's fill even when it holds a colour of its own.
    ApplyAttrString(1, 1, "C$00FF00");
    Paint(1);
    // A cell holding attributes but no entry still counts as free, so the label keeps running
    // through it.
    EXPECT_EQ(TextsIn(1).size(), 1u);
    EXPECT_EQ(Middle(1), Middle(0));
}

TEST_F(RowPainterTest, ATooWideNumberShowsXsAndALabelOfThatWidthRunsOn) {
    ParkCursor();
    Put("123456789012", 1, 0);
    At(1, 0)->format = 0x02;
    Put("'123456789012.00", 2, 0);
    Paint(1);
    // A single text also shows that the number did not spill into the free cell beside it.
    ASSERT_EQ(painter.texts.size(), 1u);
    const DrawnText& t = painter.texts[0];
    // Averaged over a long run, because the width of a single character may be rounded
    // differently.
    const int one = WidthIn(t.font, std::string(240, 'x')) / 240;
    // Four pixels stay free on either side and a partial character is dropped: 72 wide with
    // characters of 7 gives 64 / 7 = 9.
    EXPECT_EQ(t.text, std::string(size_t((grid.ColWidth(0) - 8) / one), 'x'));
    EXPECT_EQ(t.x, 4);
    Paint(2);
    EXPECT_EQ(TextsIn(1).size(), 1u);
}

TEST_F(RowPainterTest, RepeatLabelFillsItsCellOnly) {
    ParkCursor();
    // The entry is a backslash and a minus; the second backslash is C++ escaping. The repeat count
    // follows the same rule as the x's of a too wide number.
    Put("\\-", 1, 0);
    Paint(1);
    ASSERT_EQ(painter.texts.size(), 1u);
    const DrawnText& t = painter.texts[0];
    const int one = WidthIn(t.font, std::string(240, '-')) / 240;
    EXPECT_EQ(t.text, std::string(size_t((grid.ColWidth(0) - 8) / one), '-'));
    EXPECT_EQ(t.x, 4);
}

TEST_F(RowPainterTest, SelectionIsRedWithWhiteTextAndTheCursorCellShowsTheCursorColour) {
    Put("'one", 0, 0);
    Put("'two", 0, 1);
    Put("'far", 0, 4);
    grid.MoveTo(0, 0);
    // The order is column, row, column, row: columns 0 to 2, rows 0 to 3. Column 0 is also the
    // cursor cell, whose colour wins over the red; columns 3 and 4 lie outside.
    grid.SetSelection(TRangeRec{0, 0, 2, 3});
    Paint(0);
    EXPECT_EQ(Middle(0), clBlue); // the default cursor colour's background
    EXPECT_EQ(Middle(1), clRed);
    EXPECT_EQ(Middle(2), clRed);
    EXPECT_EQ(Middle(3), TColor(ActiveSettings.colours[ClrBand] & 0xFFFFFF));
    ASSERT_EQ(TextsIn(1).size(), 1u);
    EXPECT_EQ(TextsIn(1)[0].color, clWhite);
    ASSERT_EQ(TextsIn(4).size(), 1u);
    EXPECT_EQ(TextsIn(4)[0].color, Palette16[2]); // the sheet's label colour
}

TEST_F(RowPainterTest, RowBackgrounds) {
    ParkCursor();
    // The low 24 bits are the background; the top byte carries the text colour and flags.
    const TColor band = ActiveSettings.colours[ClrBand] & 0xFFFFFF;
    const TColor back = ActiveSettings.colours[ClrBackground] & 0xFFFFFF;
    // With equal colours the banding cases could not tell one row from another.
    ASSERT_NE(band, back);
    struct Case {
        int row;
        bool banding, title, printing;
        TColor want;
    } cases[] = {
        {0, true, false, false, band},     {1, true, false, false, back},  {2, true, false, false, band},
        {0, false, false, false, back},    {1, true, true, false, 0xFFFF80}, {0, true, false, true, clWhite},
    };
    for (const Case& k : cases) {
        // Settings and painter outlive a pass, so both switches are set for each case; otherwise
        // the title row would carry over into the printing case.
        ActiveSettings.banding = k.banding;
        painter.TitleRow = k.title;
        Paint(k.row, 0, 3, k.printing);
        EXPECT_EQ(Middle(2), k.want) << "row " << k.row;
    }
}

TEST_F(RowPainterTest, HiddenFormatShowsNothingAndNoBordersButKeepsItsBackground) {
    ParkCursor();
    Put("5", 1, 1);
    TCellRec* c = At(1, 1);
    c->format = 0x76;
    // All eight border bits, so the left line checked below would be there if the format did not
    // hide it.
    c->border = 0xFF;
    c->colour = 0x0000FF00; // green background, black text
    Paint(1);
    EXPECT_TRUE(TextsIn(1).empty());
    EXPECT_EQ(Middle(1), clLime);
    const TRect r = CellAt(1);
    // The left border lies one pixel outside the cell, on the last pixel column of its left
    // neighbour.
    EXPECT_NE(Px(r.left - 1, 5), clBlack);
    // Visible again, the borders appear.
    c->format = 0x71;
    Paint(1);
    EXPECT_EQ(Px(r.left - 1, 5), clBlack);
}

TEST_F(RowPainterTest, GridLinesSolidHatchedOrNone) {
    ParkCursor();
    // Without banding row 1 and its neighbours have the plain background, against which the white
    // pixels are checked.
    ActiveSettings.banding = 0;
    const TRect b = CellAt(1);
    grid.Grid = 3;
    Paint(1);
    EXPECT_EQ(Px(b.left + 10, 0), TColor(GridLineColor));
    EXPECT_EQ(Px(b.right - 1, 8), TColor(GridLineColor));
    // One pixel below the line is background again: the line is a single pixel thick.
    EXPECT_EQ(Px(b.left + 10, 1), clWhite);
    grid.Grid = 7;
    Paint(1);
    // The checkerboard: neighbouring pixels alternate grey and white.
    const TColor h0 = Px(b.left + 10, 0), h1 = Px(b.left + 11, 0);
    EXPECT_NE(h0, h1);
    // Either phase of the pattern passes; what counts is that the two pixels differ.
    EXPECT_TRUE((h0 == clGray && h1 == clWhite) || (h0 == clWhite && h1 == clGray));
    const TColor v0 = Px(b.right - 1, 8), v1 = Px(b.right - 1, 9);
    EXPECT_TRUE((v0 == clGray && v1 == clWhite) || (v0 == clWhite && v1 == clGray));
    grid.Grid = 0;
    Paint(1);
    EXPECT_EQ(Px(b.left + 10, 0), clWhite);
    EXPECT_EQ(Px(b.right - 1, 8), clWhite);
}

// Cursor and selection are left on the printed cells on purpose, to show that print ignores them.
// The long label arrives as one call whose clip spans the columns it covers, where the screen gets
// one call per column.
TEST_F(RowPainterTest, PrintingHighlightsNothingDrawsNoGridAndTextsOnceOverTheRun) {
    Put("'a label far too long for one column of the sheet", 0, 0);
    grid.MoveTo(0, 0);
    grid.SetSelection(TRangeRec{0, 0, 3, 0});
    Paint(0, 0, 3, true);
    ASSERT_EQ(painter.texts.size(), 1u);
    EXPECT_EQ(painter.texts[0].clip.left, 0);
    EXPECT_GE(painter.texts[0].clip.right, CellAt(1).right);
    EXPECT_EQ(Middle(0), clWhite);
    EXPECT_EQ(Middle(1), clWhite);
    EXPECT_EQ(Px(10, 0), clWhite); // no grid line
    // A print frame when the print engine asks for one.
    painter.PrintFrame = true;
    Paint(0, 0, 3, true);
    EXPECT_EQ(Px(10, 0), clGray);
    PrintGridBlack = 1;
    Paint(0, 0, 3, true);
    EXPECT_EQ(Px(10, 0), clBlack);
    // TearDown does not reset this global, so the test puts it back itself.
    PrintGridBlack = 0;
}

TEST_F(RowPainterTest, PrintingScalesColumnWidthsByTheZoom) {
    ParkCursor();
    Put("1", 0, 0);
    Put("2", 0, 1);
    Paint(0, 0, 1, true, 50);
    ASSERT_EQ(painter.texts.size(), 2u);
    // The halved width is in whole pixels, and the second column starts exactly where the first
    // ends.
    EXPECT_EQ(painter.texts[0].clip, (TRect{0, 0, grid.ColWidth(0) / 2, RowH}));
    EXPECT_EQ(painter.texts[1].clip.left, grid.ColWidth(0) / 2);
}

// The bits come in pairs, thin then thick: left 0x01 and 0x02, bottom 0x04 and 0x08, right 0x10
// and 0x20, top 0x40 and 0x80. A thick border adds a second line beside the thin one, at 8, 27, 38
// and 8 here. The thick right border ends at y 27, while the thin one reaches 28.
TEST_F(RowPainterTest, CellBordersThinAndThick) {
    QImage img(60, 60, QImage::Format_RGB32);
    auto px = [&](int x, int y) { return FromQRgb(img.pixel(x, y)); };
    // The rectangle keeps a distance from the image edges, because left and top lines fall outside
    // it and must still be readable.
    const TRect r{10, 10, 40, 30}; // L 9, T 9, R 39, B 28
    struct Case {
        int bits;
        std::vector<std::pair<int, int>> black, white;
    } cases[] = {
        {0x01, {{9, 9}, {9, 28}}, {{8, 15}, {9, 29}}},
        {0x02, {{9, 15}, {8, 15}}, {{7, 15}}},
        {0x04, {{9, 28}, {39, 28}}, {{20, 27}, {20, 29}}},
        {0x08, {{20, 28}, {20, 27}}, {{20, 26}}},
        {0x10, {{39, 9}, {39, 28}}, {{38, 15}, {40, 15}}},
        {0x20, {{39, 15}, {38, 15}, {39, 27}}, {{39, 28}, {37, 15}}},
        {0x40, {{9, 9}, {39, 9}}, {{20, 8}, {20, 10}}},
        {0x80, {{20, 9}, {20, 8}}, {{20, 7}}},
    };
    for (const Case& k : cases) {
        // Wipes the lines of the previous case, which would break the white checks.
        img.fill(clWhite);
        TCanvas dc(&img);
        DrawCellBorders(dc, r, k.bits);
        for (auto [x, y] : k.black) EXPECT_EQ(px(x, y), clBlack) << k.bits << " at " << x << "," << y;
        for (auto [x, y] : k.white) EXPECT_EQ(px(x, y), clWhite) << k.bits << " at " << x << "," << y;
    }
}

// Walks the order of precedence: sheet colour by kind, the cell's own colour, the unlocked colour
// of a protected sheet, then monochrome output. The steps share the records and settings, so each
// builds on the values left by the one before.
TEST_F(RowPainterTest, CellColours) {
    Put("'text", 0, 0);
    Put("5", 0, 1);
    Put("-5", 0, 2);
    TCellRec* label = At(0, 0);
    TCellRec* pos = At(0, 1);
    TCellRec* neg = At(0, 2);
    TCellRec* blank = At(0, 3); // attributes only
    TSheetSettings& s = ActiveSettings;
    // Low 24 bits: background. Low four bits of the top byte: index into Palette16. In the top
    // byte 0x40 means no own background and 0x80 default text, so 0x02112233 is background
    // 0x112233 with text Palette16[2].
    s.colours[ClrLabels] = 0x02112233;
    s.colours[ClrValues] = 0x03445566;
    s.colours[ClrNegative] = 0x0C778899;
    s.colours[ClrUnlocked] = 0x0E0A0B0C;
    ParkCursor();
    ActiveSettings.banding = 0;
    Paint(0); // sets the row background the colours fall back on
    const TColor row = s.colours[ClrBackground] & 0xFFFFFF;

    // Sheet colours by kind.
    for (TCellRec* c : {label, pos, neg, blank}) c->colour = 0xC0000000u;
    // The cells now hold 0xC0000000, both default flags set, so the sheet's colours show through.
    EXPECT_EQ(painter.CellBackColor(label), 0x112233u);
    EXPECT_EQ(painter.CellTextColor(label), Palette16[2]);
    EXPECT_EQ(painter.CellBackColor(pos), 0x445566u);
    s.colourNegative = 0;
    // With the switch off, -5 is coloured like any other value.
    EXPECT_EQ(painter.CellBackColor(neg), 0x445566u);
    s.colourNegative = 1;
    EXPECT_EQ(painter.CellBackColor(neg), 0x778899u);
    EXPECT_EQ(painter.CellTextColor(neg), Palette16[12]);
    EXPECT_EQ(painter.CellBackColor(blank), row);
    EXPECT_EQ(painter.CellTextColor(blank), Palette16[3]); // others: the value colour
    EXPECT_EQ(painter.CellBackColor(nullptr), row);
    // A sheet colour without a background of its own.
    s.colours[ClrLabels] = 0x42112233;
    EXPECT_EQ(painter.CellBackColor(label), row);
    // A sheet text colour marked default gives black text.
    s.colours[ClrLabels] = 0x82112233;
    EXPECT_EQ(painter.CellTextColor(label), clBlack);
    // The cell's own colours.
    label->colour = 0x0D00FF00;
    EXPECT_EQ(painter.CellBackColor(label), 0x00FF00u);
    EXPECT_EQ(painter.CellTextColor(label), Palette16[13]);
    // Unprotected cells of a protected sheet.
    s.protection = 1;
    // Bit 0x80 of the format is the cell's protection. With it clear on a protected sheet, the
    // unlocked colours win even over the cell's own green.
    label->format &= 0x7F;
    EXPECT_EQ(painter.CellBackColor(label), 0x0A0B0Cu);
    EXPECT_EQ(painter.CellTextColor(label), Palette16[14]);
    label->format |= 0x80;
    EXPECT_EQ(painter.CellBackColor(label), 0x00FF00u);
    // Monochrome output: black text, and a white background when printing.
    MonoOutput = true;
    EXPECT_EQ(painter.CellTextColor(label), clBlack);
    EXPECT_EQ(painter.CellBackColor(label), 0x00FF00u);
    // CellBackColor has no printing argument; it goes by the state the last Paint left in the
    // painter, so a printing paint must come first.
    Paint(0, 0, 3, true);
    EXPECT_EQ(painter.CellBackColor(label), clWhite);
}

TEST_F(RowPainterTest, FontsComeFromTheCellOrTheWindowDefaultsScaledByTheZoom) {
    ParkCursor();
    CellFontNames = {"Courier New", "Times New Roman"};
    painter.DefaultFontName = "DejaVu Sans";
    painter.DefaultFontSize = 12;
    Put("'plain", 0, 0);
    Put("'own", 0, 1);
    TCellRec* c = At(0, 1);
    // A zero-based index into CellFontNames: 1 picks Times New Roman.
    c->typeface = 1;
    c->fontSize = 20;
    c->style = 1 | 2;
    Put("'nostyle", 0, 2);
    // Bit 0x80 switches the cell's style off: bold is set beside it, yet the expected weight is
    // 400.
    At(0, 2)->style = 0x80 | 1;
    // Zoom 200 doubles the font sizes, 12 to 24 and 20 to 40, while the column widths stay as the
    // grid gives them.
    Paint(0, 0, 2, false, 200);
    ASSERT_EQ(painter.texts.size(), 3u);
    EXPECT_EQ(painter.texts[0].font, MakeCellFont("DejaVu Sans", 24, 0));
    EXPECT_EQ(painter.texts[1].font, MakeCellFont("Times New Roman", 40, 3));
    EXPECT_EQ(painter.texts[1].font.weight, 700);
    EXPECT_TRUE(painter.texts[1].font.italic);
    EXPECT_EQ(painter.texts[2].font.weight, 400);
}

TEST_F(RowPainterTest, FormulasAsTextErrorsAndTheSheetDefaultFormat) {
    ParkCursor();
    Put("+1+2", 0, 0);
    // Shows the formula instead of its result 3, placed like a left-aligned label.
    At(0, 0)->format = 0x75;
    Put("@ERR", 0, 1);
    Put("0.5", 0, 2);
    ActiveSettings.defaultFormat = 0x32; // percent, 2 decimals
    Paint(0);
    ASSERT_GE(painter.texts.size(), 3u);
    EXPECT_EQ(TextsIn(0)[0].text, "+1+2");
    EXPECT_EQ(TextsIn(0)[0].x, 4);
    // Neither ERR nor the percentage below ends in the blank that plain numbers carry.
    EXPECT_EQ(TextsIn(1)[0].text, "ERR");
    EXPECT_EQ(TextsIn(2)[0].text, "50.00%");
    // Hidden zeros follow the sheet.
    Put("0", 0, 3);
    ActiveSettings.hideZeros = 1;
    Paint(0);
    EXPECT_TRUE(TextsIn(3).empty());
}

TEST_F(RowPainterTest, PicturesAreStretchedOrCopiedAndSelectedOnesInverted) {
    TSheetHost host;
    SetEngineHost(&host);
    QTemporaryDir tmp;
    // Much smaller than a cell, so that stretching and copying at its own size give different
    // pixels.
    QImage pic(6, 4, QImage::Format_RGB32);
    pic.fill(ToQColor(clRed));
    const std::string file = tmp.filePath("PIC.PNG").toStdString();
    ASSERT_TRUE(pic.save(QString::fromStdString(file)));
    ParkCursor();
    ActiveSettings.banding = 0;
    Put("|<" + file, 0, 1);
    Put("|>" + file, 0, 2);
    // No file has this name.
    Put("|<" + file + ".none", 0, 3);
    Paint(0);
    EXPECT_TRUE(painter.texts.empty());
    const TRect b = CellAt(1), c = CellAt(2), d = CellAt(3);
    EXPECT_EQ(Px(b.left + 2, b.top + 3), clRed);
    EXPECT_EQ(Px(b.right - 3, b.bottom - 3), clRed); // stretched over the whole cell
    EXPECT_EQ(Px(c.left + 2, c.top + 2), clRed);
    // The point 20, 10 lies beyond the 6 by 4 picture.
    EXPECT_EQ(Px(c.left + 20, c.top + 10), clWhite); // its own size, the rest filled
    EXPECT_EQ(Px(d.left + 20, d.top + 10), clWhite); // nothing to load: a plain cell
    const PoolRef cached = Cell(FindCell(0, 1))->value.picture;
    EXPECT_NE(cached, 0u); // cached in the cell
    // Selected, the picture is inverted inside a one-pixel margin.
    grid.SetSelection(TRangeRec{1, 0, 1, 0});
    Paint(0);
    // Aqua is red inverted, FF0000 to 00FFFF; the point two pixels in is past the margin.
    EXPECT_EQ(Px(b.left + 2, b.top + 3), clAqua);
    FreeBitmapCache();
    // The host is a local of this test, so the engine must let go of it before the test returns.
    SetEngineHost(nullptr);
}

// Opening a FIFO for reading blocks until a writer comes, and /dev/zero never ends. Such paths
// must be turned down without waiting or reading on, and the cell painted as if it had no picture.
TEST_F(RowPainterTest, APictureThatIsNoRegularFilePaintsAPlainCellAtOnce) {
    TSheetHost host;
    SetEngineHost(&host);
    QTemporaryDir tmp;
    const std::string dir = tmp.path().toStdString();
    test::TFifoWatchdog fifo(dir + "/pic.fifo");
    // The folder has a picture's extension, so its name alone does not give it away.
    ASSERT_TRUE(QDir().mkdir(tmp.filePath("folder.bmp")));
    ParkCursor();
    ActiveSettings.banding = 0;
    const std::string names[] = {fifo.Path(), dir + "/folder.bmp", "/dev/zero"};
    for (int col = 0; col < 3; ++col) Put("|<" + names[col], 0, col);
    // The same FIFO under the other prefix, so both ways of drawing a picture are covered.
    Put("|>" + fifo.Path(), 0, 3);
    Paint(0);
    EXPECT_FALSE(fifo.Fired()) << "the painter waited on the FIFO";
    for (int col = 0; col < 4; ++col) {
        const TRect r = CellAt(col);
        EXPECT_EQ(Px(r.left + 20, r.top + 10), clWhite) << col;
    }
    FreeBitmapCache();
    SetEngineHost(nullptr);
}

} // namespace
} // namespace krv
