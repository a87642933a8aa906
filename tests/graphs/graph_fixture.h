/*
 * Opens an empty sheet with a reset graph record for graph tests and gives them the means to fill
 * it and look at the result. Column, Label and Series write cells and point the global CurGraph at
 * them; Draw paints that record onto a bitmap. At then reads pixels, while Has and Count search
 * the global HitRegions that drawing leaves behind.
 */
#pragma once
// A document with a graph record to fill, and drawing onto a bitmap.
#include <QImage>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/sheet/cell_entry.h"
#include "engine/store/cell_store.h"
#include "engine/files/doc_globals.h"
#include "engine/functions/engine_start.h"
#include "engine/files/graph_record.h"
#include "engine/store/memory_pool.h"
#include "engine/formula/recalc.h"
#include "engine/files/settings_file.h"
#include "engine/values/value_format.h"
#include "graphs/graph_draw.h"
#include "graphs/graph_layout.h"
#include "graphs/graph_primitives.h"
#include "platform/canvas.h"
#include "sheetview/row_painter.h"
#include "sheetview/worksheet_window.h"

namespace krv::test {

// Corners are stored as given, neither ordered nor clamped, so tests can also build damaged
// ranges.
inline TRangeRec Range(int col1, int row1, int col2, int row2) {
    TRangeRec r;
    r.col1 = int16_t(col1);
    r.row1 = int16_t(row1);
    r.col2 = int16_t(col2);
    r.row2 = int16_t(row2);
    return r;
}

class GraphTest : public ::testing::Test {
protected:
    // Memory pool and engine are started before the document is opened. The drawing globals are
    // set by hand because they outlive a test and would carry its values into the next.
    void SetUp() override {
        InitDefaults();
        InitPool();
        InitEngine();
        int doc = 0;
        OpenSheetDoc("GRAPH.WKS", doc);
        MakeDocCurrent(doc);
        InitWorksheetDefaults();
        CalcError = 0;
        SheetZoom = 100;
        MonoOutput = false;
        PrintFrame = 0;
        OverlayDepth = 0;
        ClipOrigin = {0, 0};
        PieAngle = 0;
        ResetGraphSettings();
    }
    // Hit regions and documents are released while the pool still exists; it is closed last.
    void TearDown() override {
        FreeHitRegions();
        FreeAllSheetDocs();
        ClosePool();
    }

    // Numbers down a column from a row.
    static void Column(int col, int row, const std::vector<double>& values) {
        // PutCellNumber takes the row first, whereas these helpers take the column first.
        for (size_t i = 0; i < values.size(); ++i) PutCellNumber(row + int(i), col, values[i]);
    }
    static void Label(int col, int row, const std::string& text) { PutCellText(text, row, col); }

    // X in column A, series 1.. in B.. from row 0, n rows each.
    static void Series(const std::vector<double>& x, const std::vector<std::vector<double>>& series) {
        // copy writes five letters and adds no closing zero.
        std::string("Title").copy(CurGraph.Titles[0], 40);
        Column(0, 0, x);
        CurGraph.XRange = Range(0, 0, 0, int(x.size()) - 1);
        // Ranges past the given series are left alone, so a second call with fewer series keeps
        // the old ones.
        for (size_t s = 0; s < series.size(); ++s) {
            Column(int(s) + 1, 0, series[s]);
            CurGraph.SeriesRange[s] = Range(int(s) + 1, 0, int(s) + 1, int(series[s].size()) - 1);
        }
    }

    QImage Draw(int w, int h, int index = -1) {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(QColor(0x12, 0x34, 0x56)); // a colour no graph uses
        {
            // The inner block ends the canvas before the image is returned, so painting has
            // finished by then.
            TCanvas c(&img);
            DrawGraph(c, w, h, index);
        }
        return img;
    }
    static constexpr TColor Unpainted = RGBColor(0x12, 0x34, 0x56);
    static TColor At(const QImage& img, int x, int y) { return FromQRgb(img.pixel(x, y)); }
    static bool Has(int id) {
        for (const THitRegion& r : HitRegions)
            if (r.id == id) return true;
        return false;
    }
    static int Count(int id) {
        int n = 0;
        for (const THitRegion& r : HitRegions) n += r.id == id;
        return n;
    }
};

} // namespace krv::test
