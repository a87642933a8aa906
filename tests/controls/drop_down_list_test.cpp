// The drop-down list box: the popup above the box, choosing, closing.
#include <QListWidget>
#include <QTest>
#include <string>
#include <vector>

#include "control_fixture.h"
#include "controls/drop_down_list.h"

namespace krv {
namespace {

// Opens the box with real mouse presses and checks where the popup lies, what a choice reports and
// how it closes. Both callbacks write to one log, so a test sees which ran, in what order, and
// with which caption already set. The box stands at y 300 in a 400 pixel window, which leaves room
// for the popup above it. The window is shown and active before any test body runs.
class DropDown : public ControlTest {
protected:
    DropDown() {
        box = new TCbox(&window);
        box->move(50, 300);
        box->onclick = [this](TCbox& b) { log.push_back("click " + b.Caption().toStdString()); };
        box->Onchange = [this](TCbox& b) { log.push_back("change " + b.Caption().toStdString()); };
        Show();
    }
    // Deleting the box takes it off the window's child list. This runs before the base class
    // destroys the window, which would otherwise delete the box itself.
    ~DropDown() override { delete box; }
    void Items(int n) {
        std::vector<QString> items;
        for (int i = 0; i < n; ++i)
            items.push_back(QStringLiteral("Item %1").arg(i));
        box->SetItems(items);
    }
    // A press without a release. On a closed box it opens the popup, on an open one it closes it,
    // so calling this twice is a toggle.
    void Open() { QTest::mousePress(box, Qt::LeftButton, {}, QPoint(10, 10)); }
    // A press delivered the way Qt delivers presses while a popup is open.
    void PressAt(const QPoint& global) {
        QTest::mousePress(box->Popup(), Qt::LeftButton, {}, box->Popup()->mapFromGlobal(global));
    }
    // The point is in viewport coordinates, so events using it must go to List()->viewport(). The
    // row must exist, as item() returns null otherwise.
    QPoint RowCentre(int row) {
        return box->List()->visualItemRect(box->List()->item(row)).center();
    }
    TCbox* box;
    std::vector<std::string> log;
};

TEST_F(DropDown, OpensDirectlyAboveTheBox) {
    Items(5);
    Open();
    ASSERT_TRUE(box->Popup()->isVisible());
    const QPoint boxTop = box->mapToGlobal(QPoint(0, 0));
    const QRect g = box->Popup()->geometry();
    EXPECT_EQ(g.left(), boxTop.x());
    // QRect's bottom() is the last row inside the rectangle, so one more is the first row below
    // the popup: the box's top edge.
    EXPECT_EQ(g.bottom() + 1, boxTop.y());
    EXPECT_EQ(g.width(), 100);
    EXPECT_EQ(g.height(), box->List()->sizeHintForRow(0) * 5 + 4);
    EXPECT_TRUE(box->Pressed());
    QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(box->Pressed());
}

TEST_F(DropDown, LongListsShowTwentyRowsAndWidenForTheirItems) {
    std::vector<QString> items;
    for (int i = 0; i < 30; ++i)
        items.push_back(i == 7 ? QStringLiteral("A rather long typeface name, wider than the box") : QString::number(i));
    box->SetItems(items);
    Open();
    // Measured in the box's own font, so the expected width follows whatever font the machine
    // supplies.
    const int widest = QFontMetrics(MakeQFont(box->Font())).horizontalAdvance(items[7]);
    EXPECT_EQ(box->Popup()->width(), widest + 20);
    EXPECT_EQ(box->Popup()->height(), box->List()->sizeHintForRow(0) * 20 + 4);
    // The remembered width never shrinks.
    box->SetItems({QStringLiteral("x")});
    EXPECT_EQ(box->WidestWidth(), widest);
}

TEST_F(DropDown, PointerHighlightsAndAClickChooses) {
    Items(6);
    Open();
    QTest::mouseMove(box->List()->viewport(), RowCentre(3));
    // Hovering alone moves the current row; nothing has been clicked yet.
    EXPECT_EQ(box->List()->currentRow(), 3);
    QTest::mouseClick(box->List()->viewport(), Qt::LeftButton, {}, RowCentre(3));
    EXPECT_FALSE(box->Popup()->isVisible());
    EXPECT_EQ(box->Itemindex(), 3);
    // The caption already names the new item when onclick runs, and Onchange follows it.
    EXPECT_EQ(log, (std::vector<std::string>{"click Item 3", "change Item 3"}));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    // A popup or grab left behind would swallow the mouse input meant for other widgets.
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

TEST_F(DropDown, PressOnTheBoxOrOutsideClosesWithoutAChoice) {
    Items(6);
    Open();
    Open(); // the box again
    EXPECT_FALSE(box->Popup()->isVisible());
    Open();
    PressAt(box->mapToGlobal(QPoint(5, 5)));
    EXPECT_FALSE(box->Popup()->isVisible());
    // Qt can replay the press that closed a popup to the widget under it. Here that is the box,
    // which would open again at once.
    EXPECT_TRUE(box->Popup()->testAttribute(Qt::WA_NoMouseReplay));
    Open();
    PressAt(window.mapToGlobal(QPoint(400, 20)));
    EXPECT_FALSE(box->Popup()->isVisible());
    // A press elsewhere reaches what it was aimed at.
    EXPECT_FALSE(box->Popup()->testAttribute(Qt::WA_NoMouseReplay));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(DropDown, ItemindexFromCodeSetsTheCaptionOnly) {
    Items(4);
    box->SetItemindex(2);
    EXPECT_EQ(box->Caption(), QStringLiteral("Item 2"));
    box->SetItemindex(9);
    // Four items end at index 3, so 9 selects none, yet the caption keeps the last valid choice.
    EXPECT_EQ(box->Itemindex(), -1);
    EXPECT_EQ(box->Caption(), QStringLiteral("Item 2"));
    EXPECT_TRUE(log.empty());
}

TEST_F(DropDown, EmptyListOpensAndClosesQuietly) {
    Open();
    EXPECT_TRUE(box->Popup()->isVisible());
    QTest::mouseClick(box->List()->viewport(), Qt::LeftButton, {}, QPoint(5, 2));
    EXPECT_TRUE(log.empty());
    // This press closes the popup only if the click on the empty list left it open; otherwise it
    // would open it and the next check would fail.
    Open();
    EXPECT_FALSE(box->Popup()->isVisible());
}

TEST_F(DropDown, PaintsFlatFaceAndCaption) {
    box->SetCaption(QStringLiteral("Arial"));
    box->SetColor(clSilver);
    EXPECT_EQ(Pixel(box, 0, 10), clWhite);
    EXPECT_EQ(Pixel(box, 98, 10), clGray);
    EXPECT_EQ(Pixel(box, 99, 10), clBlack);
    EXPECT_GT(CountInk(box, {8, 4, 60, 18}, clSilver), 10);
    // The strip to the left of the caption stays blank.
    EXPECT_EQ(CountInk(box, {1, 0, 8, 20}, clSilver), 0);
    QTest::mousePress(box, Qt::LeftButton, {}, QPoint(10, 10));
    // The button is still held, so the light left edge and the grey right edge have changed
    // places.
    EXPECT_EQ(Pixel(box, 0, 10), clGray);
    EXPECT_EQ(Pixel(box, 98, 10), clWhite);
}

} // namespace
} // namespace krv
