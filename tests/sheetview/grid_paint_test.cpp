// Row-by-row painting, one-row scrolls, zoom and the scroller.
#include <QTest>
#include <gtest/gtest.h>

#include <vector>

#include "platform/clock.h"
#include "sheetview/grid.h"

namespace krv {
namespace {

// Red and green hold the row and column modulo 250. Cells share a colour only 250 rows or columns
// apart, more than one view shows, and the fixed 77 keeps each colour different from the white,
// red and black used as background below.
TColor CellColour(int row, int col) { return RGBColor(row % 250, col % 250, 77); }

// Fills every cell it is asked for in a colour naming the cell.
struct FakePainter {
    struct Call {
        int row, cols, cole;
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> calls;
    void Attach(TGrid& g) {
        // The callback keeps this painter's address, so the painter must live as long as the pane
        // can paint.
        g.OnDrawRow = [this](TGrid* s, TCanvas& c, int row, int cols, int cole, bool flag) {
            EXPECT_FALSE(flag);
            calls.push_back({row, cols, cole});
            // Title rows arrive as the bitwise not of their index; the colour needs the plain row,
            // while CellRect must get the row as it came in.
            const int r = row < 0 ? ~row : row;
            // For title columns the raw values run downwards, ~3 being -4 and ~4 being -5. The
            // loop therefore counts over the decoded columns and encodes each one again for
            // CellRect.
            if (cols < 0)
                for (int k = ~cols; k <= ~cole; ++k)
                    c.FillRect(s->CellRect(row, ~k), CellColour(r, k));
            else
                for (int k = cols; k <= cole; ++k)
                    c.FillRect(s->CellRect(row, k), CellColour(r, k));
        };
    }
};

class GridPaint : public ::testing::Test {
protected:
    // The painter is attached before the first paint, so the panel starts out with cell colours.
    // The calls of that paint are dropped so that tests count just their own.
    GridPaint() {
        GridZoom = 100;
        painter.Attach(g);
        g.resize(700, 400);
        g.show();
        TCustomControl::UpdateAll(&g);
        painter.calls.clear();
    }
    ~GridPaint() override { GridZoom = 100; }
    // Pixels are read from the panel's backing image, so the result does not depend on what the
    // desktop shows.
    TColor PanelAt(int x, int y) const { return FromQRgb(g.GetCellPanel()->Backing().pixel(x, y)); }
    // Every fully visible cell shows its own colour.
    void ExpectCellsInPlace() {
        // The last counted column is left out. Ncols is taken from 700 - 40 = 660 pixels, but the
        // panel has 644, so that column may be cut off.
        for (int r = g.Toprow(); r < g.Toprow() + g.Nrows(); ++r)
            for (int c = g.Leftcol(); c < g.Leftcol() + g.Ncols() - 1; ++c) {
                TRect rc = g.CellRect(r, c);
                ASSERT_EQ(PanelAt((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2), CellColour(r, c))
                    << "row " << r << " col " << c;
            }
    }
    // Declared before the pane and so destroyed after it, because the pane's callback points here.
    FakePainter painter;
    TGrid g;
};

// A paint asks for Nrows + 2 rows and for columns up to Ncols + 1 past the first, which covers the
// partly shown cells at the edges. With 23 whole rows that is rows 30 to 54, one call each.
TEST_F(GridPaint, APaintDrawsEveryVisibleRowOnce) {
    g.SetToprow(30);
    g.SetLeftcol(4);
    g.GetCellPanel()->Repaint();
    ASSERT_EQ(g.Nrows(), 382 / 16);
    ASSERT_EQ(g.Ncols(), (700 - 40) / 64);
    std::vector<FakePainter::Call> want;
    for (int r = 30; r <= 30 + g.Nrows() + 1; ++r)
        want.push_back({r, 4, 4 + g.Ncols() + 1});
    EXPECT_EQ(painter.calls, want);
    ExpectCellsInPlace();
}

// With a title column each row takes two calls, first the title part and then the scrolling part,
// and the title rows come before the others.
TEST_F(GridPaint, TitleRowsAndColumnsArePassedAsBitwiseNot) {
    g.SetToprow(10);
    g.SetLeftcol(3);
    g.SetTitles(3, 12, 4); // rows 10..11 and column D frozen
    painter.calls.clear();
    g.GetCellPanel()->Repaint();
    ASSERT_GE(painter.calls.size(), 4u);
    EXPECT_EQ(painter.calls[0], (FakePainter::Call{~10, ~3, ~3}));
    EXPECT_EQ(painter.calls[1], (FakePainter::Call{~10, 4, 4 + g.Ncols() + 1}));
    EXPECT_EQ(painter.calls[2], (FakePainter::Call{~11, ~3, ~3}));
    EXPECT_EQ(painter.calls[4], (FakePainter::Call{12, ~3, ~3}));
    EXPECT_EQ(painter.calls[5], (FakePainter::Call{12, 4, 4 + g.Ncols() + 1}));
    // Two calls for each of the 2 title rows and the Nrows + 2 scrolling rows.
    EXPECT_EQ(painter.calls.size(), size_t(2 * (2 + g.Nrows() + 2)));
    // Frozen cells sit at the top left, the scrolling ones after them.
    EXPECT_EQ(PanelAt(10, 5), CellColour(10, 3));
    EXPECT_EQ(PanelAt(10, 16 + 5), CellColour(11, 3));
    EXPECT_EQ(PanelAt(64 + 10, 5), CellColour(10, 4));
    EXPECT_EQ(PanelAt(64 + 10, 32 + 5), CellColour(12, 4));
    EXPECT_EQ(PanelAt(10, 32 + 5), CellColour(12, 3));
}

TEST_F(GridPaint, WithoutAPainterRowsAreWhite) {
    // The panel is first filled with red, so a pixel the repaint leaves out cannot pass for white.
    // The inner block gives up the canvas before the repaint.
    g.OnDrawRow = nullptr;
    {
        auto dc = g.GetPanelCanvas();
        dc->FillRect({0, 0, 2000, 2000}, clRed);
    }
    g.GetCellPanel()->Repaint();
    EXPECT_EQ(PanelAt(5, 5), clWhite);
    EXPECT_EQ(PanelAt(g.GetCellPanel()->width() - 1, g.GetCellPanel()->height() - 1), clWhite);
}

// Whatever the panel showed before, past row 8192 and column IV it is blank,
// and the painter is never asked for a row or a column beyond them.
TEST_F(GridPaint, PastTheLastRowAndColumnThePanelIsBlank) {
    // With 23 whole rows of 16 in 382 pixels, 14 pixels are left below. A view starting at
    // GridMaxRow - nr + 1 shows the last row whole with that strip empty under it.
    const int nr = g.Nrows();
    const struct {
        const char* name;
        int top, left;
        bool scrollOnto; // the last step onto the view is a one-row scroll
    } cases[] = {
        {"last row", GridMaxRow - nr + 1, 0, false},
        {"scrolled onto the last row", GridMaxRow - nr, 0, true},
        {"last column", 0, GridMaxCol, false},
        {"corner", GridMaxRow - nr + 1, GridMaxCol, false},
    };
    for (const auto& c : cases) {
        g.SetToprow(c.top);
        g.SetLeftcol(c.left);
        {
            auto dc = g.GetPanelCanvas();
            dc->FillRect({0, 0, 2000, 2000}, clRed);
        }
        painter.calls.clear();
        g.GetCellPanel()->Repaint();
        // Before this step the strip at the bottom shows part of the last row. The scroll moves
        // those pixels up, and the strip they leave must be blanked although there is no row to
        // paint there.
        if (c.scrollOnto)
            g.ScrollUpOneRow(g.Toprow() + nr, false);
        for (const FakePainter::Call& call : painter.calls) {
            EXPECT_LE(call.row, GridMaxRow) << c.name;
            EXPECT_LE(call.cole, GridMaxCol) << c.name;
        }
        const int w = g.GetCellPanel()->width(), h = g.GetCellPanel()->height();
        // Where the sheet ends decides which sides are tested. The second half of each condition
        // requires that the view really reaches the last row or column.
        const TRect last = g.CellRect(GridMaxRow, GridMaxCol);
        const bool bottom = last.bottom < h && g.Toprow() + nr >= GridMaxRow;
        const bool right = last.right < w && g.Leftcol() + g.Ncols() >= GridMaxCol;
        // Without this a view that stops short of the edge would skip both blocks and pass without
        // testing anything.
        ASSERT_TRUE(bottom || right) << c.name << ": nothing lies past the sheet";
        if (bottom) {
            for (int x : {0, w / 2, w - 1})
                EXPECT_EQ(PanelAt(x, h - 1), clWhite) << c.name << " x " << x;
        }
        if (right) {
            for (int y : {0, h / 2, h - 1})
                EXPECT_EQ(PanelAt(w - 1, y), clWhite) << c.name << " y " << y;
        }
        ExpectCellsInPlace();
    }
}

// A one-row scroll copies the pixels that stay visible and asks the painter for the rest.
// Scrolling up uncovers row 123, which was cut before, and the part of row 124 below it.
TEST_F(GridPaint, ScrollingOneRowMovesPixelsAndPaintsOnlyTheNewRows) {
    g.SetToprow(100);
    g.GetCellPanel()->Repaint();
    painter.calls.clear();
    // The argument is the row that is to become whole at the bottom, the first one after the Nrows
    // whole rows.
    g.ScrollUpOneRow(100 + g.Nrows(), false);
    EXPECT_EQ(g.Toprow(), 101);
    ASSERT_EQ(painter.calls.size(), 2u); // the row that became whole and the new partial one
    EXPECT_EQ(painter.calls[0].row, 100 + g.Nrows());
    ExpectCellsInPlace();
    painter.calls.clear();
    // In this direction the argument is the row that appears at the top. The copied pixels already
    // hold what the bottom needs, so one call is enough.
    g.ScrollDownOneRow(100, false);
    EXPECT_EQ(g.Toprow(), 100);
    ASSERT_EQ(painter.calls.size(), 1u);
    EXPECT_EQ(painter.calls[0].row, 100);
    ExpectCellsInPlace();
}

// Rows 0 and 1 are frozen and the scrolling part starts at row 2. The copy must leave out the top
// 32 pixels, after which row 3 follows directly below the titles.
TEST_F(GridPaint, FrozenRowsStayPutWhenTheRestScrolls) {
    g.SetTitles(1, 2, 0);
    g.GetCellPanel()->Repaint();
    // Nrows includes the two frozen rows, so they are subtracted to find the first row that is not
    // whole.
    g.ScrollUpOneRow(2 + g.Nrows() - 2, false);
    EXPECT_EQ(PanelAt(5, 5), CellColour(0, 0));
    EXPECT_EQ(PanelAt(5, 16 + 5), CellColour(1, 0));
    EXPECT_EQ(PanelAt(5, 32 + 5), CellColour(3, 0));
}

// A step of one position scrolls by copying, so two rows are painted. A jump to 500 has nothing to
// reuse and paints all Nrows + 2.
TEST_F(GridPaint, TheScrollerMovesTheView) {
    std::vector<int> tops;
    g.OnChangeTop = [&](TGrid*, int top, int) { tops.push_back(top); };
    int vchanges = 0;
    g.OnVchange = [&](Twscroll*) { ++vchanges; };
    g.VScroll()->SetPosition(1);
    EXPECT_EQ(g.Toprow(), 1);
    EXPECT_EQ(painter.calls.size(), 2u); // a one-row blit
    painter.calls.clear();
    g.VScroll()->SetPosition(500);
    EXPECT_EQ(g.Toprow(), 500);
    EXPECT_EQ(painter.calls.size(), size_t(g.Nrows() + 2));
    ExpectCellsInPlace();
    g.VScroll()->SetPosition(8190);
    // The view stops at 8191 - Nrows, which is 8168 for 23 rows, even though the scroller was sent
    // further.
    EXPECT_EQ(g.Toprow(), 8191 - g.Nrows());
    EXPECT_EQ(tops, (std::vector<int>{1, 500, 8191 - g.Nrows()}));
    EXPECT_EQ(vchanges, 3);
    // The pane's own scrolling moves the scroller without coming back.
    g.SetToprow(42);
    EXPECT_EQ(g.VScroll()->Position(), 42);
    EXPECT_EQ(vchanges, 3);
}

// The line is combined with the pixels by exclusive or, so drawing it again at the same place
// restores them without a repaint. Erasing it needs the same position and unchanged cells
// underneath.
TEST_F(GridPaint, SplitLinesAreXorAndVanishWhenDrawnTwice) {
    // QImage shares its data until one side is written, so this copy keeps the old pixels while
    // the pane draws.
    const QImage before = g.GetCellPanel()->Backing();
    g.DrawSplitLineH(50);
    EXPECT_EQ(PanelAt(10, 50), CellColour(3, 0) ^ clRed);
    g.DrawSplitLineH(50);
    g.DrawSplitLineV(70);
    g.DrawSplitLineV(70);
    EXPECT_EQ(g.GetCellPanel()->Backing(), before);
}

// Black left under the button shows that its area was cut out of the paint. The second point was
// black too but lies outside the button, so its cell colour proves that the paint took place.
TEST_F(GridPaint, ChildWindowsAreLeftOutOfThePaint) {
    auto* button = new QWidget(g.GetCellPanel());
    button->setGeometry(0, 0, 30, 30);
    button->show();
    {
        auto dc = g.GetPanelCanvas();
        dc->FillRect({0, 0, 100, 100}, clBlack);
    }
    g.GetCellPanel()->Repaint();
    EXPECT_EQ(PanelAt(5, 5), clBlack);
    EXPECT_EQ(PanelAt(40, 5), CellColour(0, 0));
}

// These sizes leave 2 pixels below the header, less than the header's height, less than the row
// header's width, and nothing. Moving, scrolling and painting must all cope with a view that holds
// no whole row or column.
TEST_F(GridPaint, VeryShortPanesStillPaintAndMove) {
    for (QSize size : {QSize(100, 20), QSize(60, 5), QSize(10, 400), QSize(0, 0)}) {
        g.resize(size);
        TCustomControl::UpdateAll(&g);
        g.MoveTo(5, 5);
        g.MoveTo(8191, 255);
        g.VScroll()->SetPosition(100);
        QTest::keyClick(&g, Qt::Key_Up);
        TCustomControl::UpdateAll(&g);
        EXPECT_GE(g.Nrows(), 0);
        EXPECT_GE(g.Ncols(), 0);
    }
}

// ---- the scroller

class Scroller : public GridPaint {
protected:
    Twscroll& s() { return *g.VScroll(); }
    // The scroller is 16 pixels wide, so x = 8 is its middle and the tests vary just the position
    // along it.
    void Press(int y) { QTest::mousePress(&s(), Qt::LeftButton, {}, QPoint(8, y)); }
    void Move(int y) { QTest::mouseMove(&s(), QPoint(8, y)); }
    void Release(int y) { QTest::mouseRelease(&s(), Qt::LeftButton, {}, QPoint(8, y)); }
    // The clock is not handed to the scroller; while it exists, Advance is what makes the repeats
    // of a held button happen.
    TFakeClock clock;
};

// The track lies between two arrows of 14 pixels and a border of 1 at each end. The thumb and the
// free length together fill it.
TEST_F(Scroller, GeometryFollowsMidAndBand) {
    ASSERT_TRUE(s().Vertical());
    EXPECT_EQ(s().TrackStart(), 1 + 14);
    EXPECT_EQ(s().TrackLength(), s().height() - 2 - 28);
    EXPECT_EQ(s().ThumbLength() + s().FreeLength(), s().TrackLength());
    // The thumb stands for Band positions out of Mid - Min + Band.
    EXPECT_NEAR(s().ThumbLength(), 20.0 * s().TrackLength() / (60 + 20), 2);
    const int before = s().ThumbLength();
    g.SetMid(600);
    EXPECT_LT(s().ThumbLength(), before);
    g.SetMid(50); // values up to 60 are ignored
    EXPECT_EQ(s().Mid(), 600);
    s().SetPosition(300);
    // Position 300 of 600 puts the thumb halfway along the free length, not halfway along the
    // track.
    EXPECT_EQ(s().ThumbStart(), s().TrackStart() + 300 * s().FreeLength() / 600);
    s().SetPosition(5000); // past Mid the thumb stays at the end
    EXPECT_EQ(s().ThumbStart() + s().ThumbLength(), s().TrackStart() + s().TrackLength());
}

// The thumb's travel covers positions 0 to Mid, so half the free length gives 30. A drag far past
// the end stops at 60, whereas SetPosition and the arrows can go beyond it.
TEST_F(Scroller, DraggingTheThumbToTheEndReachesMid) {
    const int y = s().ThumbStart() + s().ThumbLength() / 2;
    Press(y);
    Move(y + s().FreeLength() / 2);
    EXPECT_NEAR(g.Toprow(), 30, 1);
    Move(y + 5000);
    Release(y + 5000);
    EXPECT_EQ(s().Position(), 60);
    EXPECT_EQ(g.Toprow(), 60); // row 61 at the top
}

// The press itself makes the first step. Stopping one millisecond short and then adding it pins
// both delays exactly, and advancing 100 at once must deliver two repeats.
TEST_F(Scroller, ArrowsRepeatAfterFourHundredThenEveryFiftyMilliseconds) {
    const int down = s().height() - 5;
    Press(down);
    EXPECT_EQ(s().Position(), 1);
    clock.Advance(399);
    EXPECT_EQ(s().Position(), 1);
    clock.Advance(1);
    EXPECT_EQ(s().Position(), 2);
    clock.Advance(49);
    EXPECT_EQ(s().Position(), 2);
    clock.Advance(1);
    EXPECT_EQ(s().Position(), 3);
    clock.Advance(100);
    EXPECT_EQ(s().Position(), 5);
    Release(down);
    // Releasing the button has to end the repeats, or this second would add twenty more steps.
    clock.Advance(1000);
    EXPECT_EQ(s().Position(), 5);
    EXPECT_EQ(g.Toprow(), 5);
    Press(5); // the up arrow
    EXPECT_EQ(s().Position(), 4);
    Release(5);
}

// Holding for 3000 milliseconds gives 53 repeats, far more than the two steps left, so the
// position must stop by itself at 8191. The view reached its own limit earlier and stays there.
TEST_F(Scroller, TheDownArrowStepsPastMidUpToTheLastRow) {
    s().SetPosition(8189);
    EXPECT_EQ(g.Toprow(), 8191 - g.Nrows());
    const int down = s().height() - 5;
    Press(down);
    clock.Advance(3000);
    Release(down);
    EXPECT_EQ(s().Position(), 8191);
    EXPECT_EQ(g.Toprow(), 8191 - g.Nrows());
}

// A press on the track below the thumb moves by Band, 20 positions, and repeats while held. It
// must stop once the thumb covers the pointer; otherwise 3000 milliseconds would add 53 more
// pages.
TEST_F(Scroller, PageStepsStopOnceTheThumbReachesThePointer) {
    const int y = s().TrackStart() + s().TrackLength() * 3 / 4;
    Press(y);
    EXPECT_EQ(s().Position(), 20);
    clock.Advance(3000);
    const int stopped = s().Position();
    EXPECT_LT(stopped, 200);
    EXPECT_LE(s().ThumbStart(), y);
    EXPECT_GT(s().ThumbStart() + s().ThumbLength(), y);
    // The button is still down here, so the stop has to last and not just skip a repeat.
    clock.Advance(3000);
    EXPECT_EQ(s().Position(), stopped);
    Release(y);
    EXPECT_EQ(g.Toprow(), stopped);
}

// Of 36 pixels, 30 go to the arrows and border. With no free length, pointer movement cannot be
// divided by it to get a position, and the position has to stay at 0.
TEST_F(Scroller, AThumbFillingTheTrackCannotBeDragged) {
    Twscroll small;
    small.resize(16, 36); // a track of 6 pixels: the thumb fills it
    small.show();
    ASSERT_EQ(small.FreeLength(), 0);
    ASSERT_EQ(small.ThumbLength(), small.TrackLength());
    const int y = small.ThumbStart() + 1;
    QTest::mousePress(&small, Qt::LeftButton, {}, QPoint(8, y));
    QTest::mouseMove(&small, QPoint(8, y + 40));
    QTest::mouseRelease(&small, Qt::LeftButton, {}, QPoint(8, y + 40));
    EXPECT_EQ(small.Position(), 0);
    small.SetMid(0); // no range at all
    QTest::mousePress(&small, Qt::LeftButton, {}, QPoint(8, y));
    QTest::mouseMove(&small, QPoint(8, y + 40));
    QTest::mouseRelease(&small, Qt::LeftButton, {}, QPoint(8, y + 40));
    EXPECT_EQ(small.Position(), 0);
}

// Arrows and border need 30 pixels, so at these heights the plain subtraction gives zero or less
// and the lengths must be held at zero.
TEST_F(Scroller, VeryShortScrollersKeepSaneGeometry) {
    for (int h : {0, 3, 10, 20, 28, 30}) {
        Twscroll tiny;
        tiny.resize(16, h);
        tiny.show();
        EXPECT_GE(tiny.TrackLength(), 0) << h;
        EXPECT_GE(tiny.ThumbLength(), 0) << h;
        EXPECT_LE(tiny.ThumbLength(), tiny.TrackLength()) << h;
        EXPECT_GE(tiny.FreeLength(), 0) << h;
        // A scroller wider than it is high may count as horizontal, so the limit is taken along
        // whichever direction it reports.
        const int along = tiny.Vertical() ? h : tiny.width();
        EXPECT_LE(tiny.TrackStart() + tiny.TrackLength(), std::max(1, along - 1)) << h;
        // Presses every 3 pixels reach whatever arrow, thumb or track is left at this size, each
        // followed by a short drag.
        for (int y = 0; y < h; y += 3) {
            QTest::mousePress(&tiny, Qt::LeftButton, {}, QPoint(8, y));
            QTest::mouseMove(&tiny, QPoint(8, y + 7));
            QTest::mouseRelease(&tiny, Qt::LeftButton, {}, QPoint(8, y + 7));
        }
        tiny.Repaint();
    }
}

// Position 0 keeps the thumb at the top, so the row 3 pixels before the end is bare track. Pixels
// with an odd x + y take Color and the even ones Backcolor; three neighbours cover both.
TEST_F(Scroller, TheTrackIsACheckerboardOfColorAndBackcolor) {
    s().SetPosition(0);
    s().Repaint();
    const int y = s().TrackStart() + s().TrackLength() - 3;
    for (int x = 3; x < 6; ++x) {
        TColor want = (x + y) % 2 == 1 ? s().Color() : s().Backcolor();
        EXPECT_EQ(FromQRgb(s().Backing().pixel(x, y)), want) << x;
    }
    // Without dithering the track is plain Color. Two neighbouring pixels are read because one of
    // them would be Backcolor in the pattern.
    s().SetDither(false);
    s().Repaint();
    EXPECT_EQ(FromQRgb(s().Backing().pixel(4, y)), s().Color());
    EXPECT_EQ(FromQRgb(s().Backing().pixel(5, y)), s().Color());
}

} // namespace
} // namespace krv
