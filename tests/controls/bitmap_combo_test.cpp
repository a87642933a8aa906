// The bitmap combo box: items from the glyph's cells and their drawing.
#include <QImage>
#include <gtest/gtest.h>

#include "controls/bitmap_combo.h"

namespace krv {
namespace {

// A glyph of cols x rows cells of size cw x ch, cell i filled with colours[i]
// and a silver border of one pixel.
QImage Cells(int cols, int rows, int cw, int ch, const std::vector<TColor>& colours) {
    QImage g(cols * cw, rows * ch, QImage::Format_RGB32);
    g.fill(ToQColor(clSilver));
    for (int i = 0; i < cols * rows; ++i)
        for (int y = 1; y < ch - 1; ++y)
            for (int x = 1; x < cw - 1; ++x)
                g.setPixel((i % cols) * cw + x, (i / cols) * ch + y, ToQColor(colours[size_t(i) % colours.size()]).rgb());
    return g;
}

TColor At(const QImage& img, int x, int y) { return FromQRgb(img.pixel(x, y)); }

TEST(BitmapCombo, RowsAndColsMakeTheItemsAndTheHeight) {
    TBmpCombo box;
    EXPECT_EQ(box.count(), -1);
    box.SetGlyph(Cells(4, 4, 16, 16, {clRed}));
    box.SetRows(4);
    box.SetCols(4);
    EXPECT_EQ(box.count(), 16);
    EXPECT_EQ(box.QComboBox::count(), 16);
    EXPECT_EQ(box.itemText(5), QStringLiteral(" "));
    EXPECT_EQ(box.ItemHeight(), 18);
    box.Loaded();
    EXPECT_EQ(box.ItemHeight(), 24);
    // Small cells: 16 after Rows, 24 after loading.
    TBmpCombo small;
    small.SetGlyph(Cells(1, 8, 10, 10, {clRed}));
    small.SetRows(8);
    EXPECT_EQ(small.ItemHeight(), 16);
    small.Loaded();
    EXPECT_EQ(small.ItemHeight(), 24);
}

TEST(BitmapCombo, ItemsShowTheirCellCentredWithSilverTakingTheFill) {
    TBmpCombo box;
    box.SetGlyph(Cells(2, 2, 10, 10, {clRed, clLime, clBlue, clYellow}));
    box.SetRows(2);
    box.SetCols(2);
    QImage img(40, 20, QImage::Format_RGB32);
    {
        TCanvas c(&img);
        box.DrawItem(c, 2, {0, 0, 40, 20}, false, false);
    }
    // The 10 x 10 cell sits in the middle: (15, 5) .. (25, 15).
    EXPECT_EQ(At(img, 20, 10), clBlue);
    EXPECT_EQ(At(img, 15, 5), clWhite); // the cell's silver border shows the fill
    EXPECT_EQ(At(img, 2, 2), clWhite);
    {
        TCanvas c(&img);
        box.DrawItem(c, 1, {0, 0, 40, 20}, true, false);
    }
    EXPECT_EQ(At(img, 20, 10), clLime);
    EXPECT_EQ(At(img, 15, 5), clGray); // silver shows the selection's grey
    EXPECT_EQ(At(img, 1, 10), clWhite); // raised frame inside the item
    EXPECT_EQ(At(img, 38, 10), clGray);
    EXPECT_EQ(At(img, 2, 10), clBlack);
}

TEST(BitmapCombo, CellsLargerThanTheItemShowTheirCentre) {
    TBmpCombo box;
    QImage g(40, 40, QImage::Format_RGB32);
    g.fill(ToQColor(clRed));
    for (int y = 15; y < 25; ++y)
        for (int x = 15; x < 25; ++x)
            g.setPixel(x, y, ToQColor(clBlue).rgb());
    box.SetGlyph(g);
    box.SetRows(1);
    QImage img(10, 10, QImage::Format_RGB32);
    {
        TCanvas c(&img);
        box.DrawItem(c, 0, {0, 0, 10, 10}, false, false);
    }
    EXPECT_EQ(At(img, 0, 0), clBlue);
    EXPECT_EQ(At(img, 9, 9), clBlue);
    // No glyph: only the fill.
    TBmpCombo none;
    {
        TCanvas c(&img);
        none.DrawItem(c, 0, {0, 0, 10, 10}, false, false);
    }
    EXPECT_EQ(At(img, 5, 5), clWhite);
}

} // namespace
} // namespace krv
