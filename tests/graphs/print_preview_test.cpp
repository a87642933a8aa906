// The print preview: the page box, the same pages the printer gets, zoom by
// buttons and by dragging, the text-scale field and Fit.
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "controls/labelled_entry.h"
#include "graphs/print_preview.h"
#include "platform/beep.h"
#include "print_fixture.h"

namespace krv::test {
namespace {

// Adds the preview dialog to the engine and worksheet of PrintTest. The dialog is built in SetUp
// but stays hidden until Show, so a test can fill its cells and choose a range first.
class PrintPreviewTest : public PrintTest {
protected:
    void SetUp() override {
        PrintTest::SetUp();
        preview = std::make_unique<TPviewdlg>();
        // Cleared before the resize, since a maximized window would not keep the fixed size the
        // tests measure in.
        preview->setWindowState(Qt::WindowNoState);
        preview->resize(1000, 700);
    }
    void TearDown() override {
        // The dialog goes before the base fixture takes away the printer and the sheet.
        preview.reset();
        PrintTest::TearDown();
    }
    // The preview shows the stored print range: the used area unless a test set one.
    void Show() {
        // A negative first column means no range is stored. LastCol and LastRow are read here, so
        // cells have to be entered before Show.
        if (ActiveSettings.ranges[RngPrint].col1 < 0) ActiveSettings.ranges[RngPrint] = Rng(0, 0, LastCol, LastRow);
        preview->show();
        QApplication::processEvents();
        TCustomControl::UpdateAll(preview.get());
    }
    // Ink (not white) pixels inside the page box.
    int Ink() const {
        // Looks at every second pixel both ways, so the result tells ink from none but is not a
        // full count. The box is clipped to the image because a zoomed page can reach beyond it.
        const QImage& img = preview->PaintBox1->Backing();
        const TRect b = preview->PageBox;
        int n = 0;
        for (int y = std::max(b.top, 0); y < std::min(b.bottom, img.height()); y += 2)
            for (int x = std::max(b.left, 0); x < std::min(b.right, img.width()); x += 2)
                if (FromQRgb(img.pixel(x, y)) != clWhite) ++n;
        return n;
    }
    std::unique_ptr<TPviewdlg> preview;
};

TEST_F(PrintPreviewTest, ThePageBoxIsALetterPageCentredInTheArea) {
    Block(10, 3);
    Show();
    const int w = preview->PaintBox1->width(), h = preview->PaintBox1->height();
    ASSERT_GT(w, h); // a wide area
    EXPECT_EQ(preview->PageH, h - 32);
    // Letter is 8.5 by 11 inches, hence 85/110 in whole numbers. An area 632 high gives a page 600
    // high and 51000 / 110 = 463 wide.
    EXPECT_EQ(preview->PageW, (h - 32) * 85 / 110);
    // Both halves round down separately, so this can differ from w / 2: with w 900 and a page 463
    // wide it is 218 + 231 = 449, not 450.
    EXPECT_EQ(preview->Home.x, (w - preview->PageW) / 2 + preview->PageW / 2);
    EXPECT_EQ(preview->PageBox.Width(), preview->PageW);
    EXPECT_EQ(preview->PageBox.Height(), preview->PageH);
    EXPECT_EQ(preview->Label3->text(), QStringLiteral("    1.00x"));
    // The page's shadow is black, beside the box.
    const QImage& img = preview->PaintBox1->Backing();
    EXPECT_EQ(FromQRgb(img.pixel(preview->PageBox.right + 3, preview->PageBox.top + 20)), clBlack);
    EXPECT_GT(Ink(), 0);
    // Landscape turns the box.
    printer->setPageOrientation(QPageLayout::Landscape);
    // The orientation was changed on the printer itself, so the dialog is asked to measure again.
    preview->PreviewLayout();
    EXPECT_EQ(preview->PageW * 85 / 110, preview->PageH);
}

TEST_F(PrintPreviewTest, ThePreviewShowsThePagesThePrinterGets) {
    Block(150, 30);
    ActiveSettings.ranges[RngPrint] = Rng(0, 0, 29, 149);
    Show();
    const int printed = PrintSheetRange(true);
    // Copied because PageSpans is shared: showing pages in the preview fills it anew.
    const std::vector<TPageSpan> printerPages = PageSpans;
    EXPECT_EQ(preview->PageCount, printed);
    EXPECT_EQ(preview->L2->text(), QString::number(printed));
    EXPECT_EQ(PdfPages("out.pdf"), printed);
    for (int p = 1; p <= printed; ++p) {
        // Setting the value is enough to turn the page; no Enter is needed.
        preview->PEdit1->SetVali(p);
        TCustomControl::UpdateAll(preview.get());
        EXPECT_EQ(preview->CurPage, p);
        // Must stop the test on a mismatch, since the loop below indexes both lists with one
        // counter.
        ASSERT_EQ(PageSpans.size(), printerPages.size());
        for (size_t i = 0; i < PageSpans.size(); ++i) {
            EXPECT_EQ(PageSpans[i].firstRow, printerPages[i].firstRow);
            EXPECT_EQ(PageSpans[i].lastCol, printerPages[i].lastCol);
        }
        EXPECT_GT(Ink(), 0) << p;
    }
}

TEST_F(PrintPreviewTest, ZoomButtonsAndTheRightButton) {
    Block(10, 3);
    Show();
    // Zoom is already at its lowest, so this step changes nothing.
    preview->ZoomOut();
    EXPECT_DOUBLE_EQ(preview->Zoom, 1.0);
    preview->ZoomIn();
    EXPECT_DOUBLE_EQ(preview->Zoom, 1.25);
    TCustomControl::UpdateAll(preview.get());
    // PageW stays the size at zoom 1 and PageBox carries the zoom: 463 * 1.25 = 578.75, rounded to
    // 579.
    EXPECT_EQ(preview->PageBox.Width(), int(std::lround(1.25 * preview->PageW)));
    EXPECT_EQ(preview->Label3->text(), QStringLiteral("    1.25x"));
    // The right button at zoom 1 does nothing; from 1.2 it returns to 1 with a beep.
    preview->Zoom = 1.0;
    ResetBeeps();
    preview->BoxDown(TMouseButton::Right, 100, 100);
    preview->BoxUp(TMouseButton::Right, 100, 100);
    EXPECT_DOUBLE_EQ(preview->Zoom, 1.0);
    EXPECT_EQ(BeepCount(), 0);
    preview->Zoom = 1.2;
    preview->BoxDown(TMouseButton::Right, 300, 100);
    preview->BoxUp(TMouseButton::Right, 300, 100);
    EXPECT_DOUBLE_EQ(preview->Zoom, 1.0);
    EXPECT_EQ(BeepCount(), 1);
    // The page is centred again too, wherever the click was.
    EXPECT_EQ(preview->Centre, preview->Home);
}

TEST_F(PrintPreviewTest, DraggingARectangleZoomsAroundItsMiddle) {
    Block(10, 3);
    Show();
    const int quarter = preview->PaintBox1->width() / 4;
    const TPoint home = preview->Home;
    const int x1 = home.x - 40, y1 = home.y - 20;
    preview->BoxDown(TMouseButton::Left, x1, y1);
    preview->BoxMove(x1 + quarter, y1 + 10);
    preview->BoxUp(TMouseButton::Left, x1 + quarter, y1 + 10);
    // The share of the area's width that was dragged sets the zoom. With an area 1000 wide,
    // quarter is 250, f is 0.25 and the zoom is 4.
    const double f = double(quarter) / preview->PaintBox1->width();
    EXPECT_NEAR(preview->Zoom, 1.0 / f, 1e-9);
    // Distance from Home to the middle of the rectangle. In the same example dx is -40 + 125 = 85
    // and dy is -20 + 5 = -15, so Centre moves by -340 and +60: the page shifts against the drag,
    // scaled by the zoom.
    const double dx = (x1 + x1 + quarter) / 2.0 - home.x, dy = (y1 + y1 + 10) / 2.0 - home.y;
    EXPECT_EQ(preview->Centre.x, home.x - int(std::round(dx / f)));
    EXPECT_EQ(preview->Centre.y, home.y - int(std::round(dy / f)));
    // A click only brings its point towards the middle.
    preview->Zoom = 1.0;
    // The drag moved both values, so the click starts from the resting position.
    preview->Centre = home;
    preview->BoxDown(TMouseButton::Left, home.x + 30, home.y);
    preview->BoxUp(TMouseButton::Left, home.x + 30, home.y);
    EXPECT_DOUBLE_EQ(preview->Zoom, 1.0);
    EXPECT_EQ(preview->Centre.x, home.x - 30);
}

TEST_F(PrintPreviewTest, TheScaleFieldRecountsAndClamps) {
    Block(300, 3);
    Show();
    const int at100 = preview->PageCount;
    // Fresh after activation: the first entry only counts again.
    preview->PEdit2->SetText("50");
    preview->ScaleEntered();
    // The unary plus hands the macro a plain int value instead of a reference to the field.
    EXPECT_EQ(+ActiveSettings.printScale, 100);
    EXPECT_EQ(preview->PageCount, at100);
    // The same text again: this second entry is the one that is applied.
    preview->PEdit2->SetText("50");
    preview->ScaleEntered();
    EXPECT_EQ(+ActiveSettings.printScale, 50);
    EXPECT_LT(preview->PageCount, at100);
    // A new scale changes the page count, so the preview starts again at page 1.
    EXPECT_EQ(preview->PEdit1->Vali(), 1);
    // Scales are held between 50 and 300, and both the field and the stored setting show the
    // corrected value.
    for (const auto& [typed, kept] : {std::pair{"400", 300}, std::pair{"5", 50}}) {
        preview->PEdit2->SetText(typed);
        preview->ScaleEntered();
        EXPECT_EQ(preview->PEdit2->Vali(), kept) << typed;
        EXPECT_EQ(+ActiveSettings.printScale, kept) << typed;
    }
}

// Enter in the page field shows the page and keeps the focus there; no
// Enter presses Fit; the field holds only pages that exist.
TEST_F(PrintPreviewTest, ThePageFieldTakesItsEnterAndOnlyPagesThatExist) {
    Block(300, 3);
    Show();
    preview->activateWindow();
    QApplication::processEvents();
    const int pages = preview->PageCount;
    ASSERT_GT(pages, 3);
    QLineEdit* page = preview->PEdit1->Edit();
    page->setFocus();
    // Selected so that typing replaces the old number; otherwise "2" could join a "1" already
    // there.
    page->selectAll();
    QTest::keyClicks(page, "2");
    QTest::keyClick(page, Qt::Key_Return);
    EXPECT_EQ(preview->CurPage, 2);
    EXPECT_EQ(QApplication::focusWidget(), page);
    // A second Enter with nothing new typed. Had it reached Fit, the scale and the page count
    // would no longer match the values below.
    QTest::keyClick(page, Qt::Key_Return);
    EXPECT_EQ(+ActiveSettings.printScale, 100);
    EXPECT_EQ(preview->PageCount, pages);
    EXPECT_EQ(preview->CurPage, 2);
    page->selectAll();
    // Clamping happens while typing, without Enter: with 6 pages, "11" passes through page 1 and
    // ends at 6.
    QTest::keyClicks(page, std::to_string(pages + 5).c_str());
    EXPECT_EQ(preview->CurPage, pages);
    EXPECT_EQ(preview->PEdit1->Vali(), pages);
    // The scale field's Enter applies its scale and stays too.
    QLineEdit* scale = preview->PEdit2->Edit();
    scale->setFocus();
    // Two rounds, because the first Enter after activation just recounts and the second applies
    // the scale.
    for (const char* typed : {"100", "100"}) {
        scale->selectAll();
        QTest::keyClicks(scale, typed);
        QTest::keyClick(scale, Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), scale);
    }
    EXPECT_EQ(+ActiveSettings.printScale, 100);
    EXPECT_EQ(preview->PageCount, pages);
}

TEST_F(PrintPreviewTest, FitFindsTheLargestScaleThatPrintsOnOnePage) {
    Block(90, 4);
    Show();
    ASSERT_GT(preview->PageCount, 1);
    preview->FitClick();
    // Kept in a local because the setting is overwritten below.
    const int s = ActiveSettings.printScale;
    EXPECT_EQ(preview->PageCount, 1);
    EXPECT_EQ(preview->PEdit2->Vali(), s);
    // Asks the print engine directly, so the result doesn't rest on the dialog's own count.
    EXPECT_EQ(Count(), 1);
    // Two above the found scale must spill over. One above is not tested, which leaves Fit a point
    // of slack.
    ActiveSettings.printScale = int16_t(s + 2);
    EXPECT_GT(Count(), 1);
    // A small range grows to fill its page, up to the search's ceiling.
    ActiveSettings.ranges[RngPrint] = Rng(0, 0, 3, 9);
    ActiveSettings.printScale = 100;
    // Called by hand because the range and scale were changed behind the open dialog.
    preview->FormActivate();
    preview->FitClick();
    EXPECT_GT(+ActiveSettings.printScale, 100);
    EXPECT_EQ(preview->PageCount, 1);
}

TEST_F(PrintPreviewTest, FitOfARangeTooLargeForAnyScaleStopsAtTheFloor) {
    Block(2000, 2);
    Show();
    preview->FitClick();
    // Fit ends at 50, the same lower limit as the scale field, and leaves several pages rather
    // than going smaller.
    EXPECT_EQ(+ActiveSettings.printScale, 50);
    EXPECT_GT(preview->PageCount, 1);
}

} // namespace
} // namespace krv::test
