/*
 * Sends Qt key clicks and direct drawing calls to a small control and checks what its overrides
 * and its backing image receive. Keys are noted as strings, and where form and control share one
 * log the order between them can be compared as well as the content. Painting is judged by pixel
 * colours and by the clip seen in the last Paint, after a first Update has given the image a known
 * colour. The caret test works through calls on the control alone.
 */
#include "platform/control.h"

#include <QDialog>
#include <QTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace krv {
namespace {

// Records what reaches it; paints its invalid area in one colour.
class Probe : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    std::vector<std::string> log;
    TColor fill = clRed;
    int paints = 0;
    QRegion lastClip;
    int swallow = 0;

protected:
    void Paint(TCanvas& c) override {
        ++paints;
        lastClip = c.ClipRegion();
        // Asks for the whole client area although less may be invalid. The clip decides which
        // pixels change, so a pixel that keeps the old colour shows that it was outside the
        // repaint.
        c.FillRect(ClientRect(), fill);
    }
    void KeyDown(int& key, TShiftState shift) override {
        log.push_back("down " + std::to_string(key) + "/" + std::to_string(shift));
        if (key == swallow)
            key = 0;
    }
    void KeyPress(char& ch) override { log.push_back(std::string("press ") + ch); }
    void KeyUp(int& key, TShiftState) override { log.push_back("up " + std::to_string(key)); }
};

class Form : public QWidget, public TKeyPreview {
public:
    // Not owned, and written to without a null check, so it must be set before the first key is
    // sent.
    std::vector<std::string>* log = nullptr;
    int eat = 0;
    void PreviewKeyDown(int& key, TShiftState) override {
        log->push_back("form down " + std::to_string(key));
        // Cleared after logging, so the log still shows that the form saw the key.
        if (key == eat)
            key = 0;
    }
    void PreviewKeyPress(char& ch) override { log->push_back(std::string("form press ") + ch); }
    void PreviewKeyUp(int& key, TShiftState) override { log->push_back("form up " + std::to_string(key)); }
};

TEST(CustomControl, KeysArriveDownPressUpAfterTheFormsPreview) {
    Form form;
    Probe* p = new Probe(&form);
    // Form and control append to the same vector, which turns their order into something a single
    // comparison can check.
    form.log = &p->log;
    p->resize(20, 20);
    QTest::keyClick(p, 'X', Qt::ShiftModifier);
    QTest::keyClick(p, Qt::Key_Left);
    // The Shift key itself comes first and counts as held while it goes down.
    EXPECT_EQ(p->log, (std::vector<std::string>{"form down 16", "down 16/1", "form down 88", "down 88/1",
                                                "form press X", "press X", "form up 88", "up 88", "form up 16",
                                                "up 16", "form down 37", "down 37/0", "form up 37", "up 37"}));
}

TEST(CustomControl, AKeyTheFormClearsNeverReachesTheControlButItsCharacterDoes) {
    Form form;
    Probe* p = new Probe(&form);
    form.log = &p->log;
    form.eat = 'A';
    // 'a' arrives as key code 65, the value of 'A' in eat. The log then lacks "down 65" but has
    // both presses and both ups: clearing the code holds back KeyDown alone.
    QTest::keyClick(p, 'a');
    EXPECT_EQ(p->log, (std::vector<std::string>{"form down 65", "form press a", "press a", "form up 65", "up 65"}));
}

// A dialog is a window of its own: the form it belongs to does not preview
// the keys typed into it, while a control deep inside the form's own widgets does.
TEST(CustomControl, OnlyTheControlsOwnWindowPreviewsItsKeys) {
    Form form;
    std::vector<std::string> formLog;
    form.log = &formLog;
    QWidget* panel = new QWidget(&form);
    // Two plain widgets lie between form and control, so looking at the direct parent would not
    // find the preview.
    Probe* inside = new Probe(new QWidget(panel));
    QDialog* dialog = new QDialog(&form);
    Probe* inDialog = new Probe(new QWidget(dialog));
    QTest::keyClick(inside, '/');
    EXPECT_EQ(formLog, (std::vector<std::string>{"form down 191", "form press /", "form up 191"}));
    formLog.clear();
    QTest::keyClick(inDialog, '/');
    EXPECT_TRUE(formLog.empty());
    EXPECT_EQ(inDialog->log, (std::vector<std::string>{"down 191/0", "press /", "up 191"}));
}

TEST(CustomControl, TabReachesKeyDownWhenWanted) {
    QWidget top;
    Probe* p = new Probe(&top);
    // A second widget that accepts focus gives Tab somewhere to go; without it the key might reach
    // the control merely for want of a target.
    auto* other = new Probe(&top);
    p->setFocusPolicy(Qt::StrongFocus);
    other->setFocusPolicy(Qt::StrongFocus);
    p->SetWantTabs(true);
    top.show();
    p->setFocus();
    QTest::keyClick(p, Qt::Key_Tab);
    // Must stop the test here, since front() on an empty vector is undefined.
    ASSERT_FALSE(p->log.empty());
    EXPECT_EQ(p->log.front(), "down 9/0");
}

TEST(CustomControl, PaintCoversOnlyTheInvalidArea) {
    Probe p;
    p.resize(40, 30);
    p.Update();
    EXPECT_EQ(p.paints, 1);
    EXPECT_EQ(FromQRgb(p.Backing().pixel(39, 29)), clRed);
    p.fill = clBlue;
    // The rectangle is left, top, right, bottom with the last two exclusive: pixel (5, 5) turns
    // blue, (15, 5) stays red.
    p.Invalidate({0, 0, 10, 10});
    p.Update();
    EXPECT_EQ(p.paints, 2);
    EXPECT_EQ(p.lastClip, QRegion(0, 0, 10, 10));
    EXPECT_EQ(FromQRgb(p.Backing().pixel(5, 5)), clBlue);
    EXPECT_EQ(FromQRgb(p.Backing().pixel(15, 5)), clRed);
    p.Update();
    EXPECT_EQ(p.paints, 2); // nothing pending
}

TEST(CustomControl, CanvasDrawsAnyTimeAndScrollingMovesPendingRepaints) {
    Probe p;
    p.resize(40, 30);
    p.Update();
    {
        // The block ends the canvas's life before the pixels are read.
        auto c = p.GetCanvas();
        c->FillRect({0, 20, 40, 22}, clGreen);
    }
    EXPECT_EQ(FromQRgb(p.Backing().pixel(0, 21)), clGreen);
    p.Invalidate({0, 24, 40, 26});
    // Rows 10 to 29 move up by ten: green rows 20 and 21 land on 10 and 11, and red row 22 lands
    // on 12. Row 20 would have to come from row 30, outside the area, so it keeps its green.
    p.ScrollBacking({0, 10, 40, 30}, 0, -10);
    EXPECT_EQ(FromQRgb(p.Backing().pixel(3, 11)), clGreen);
    EXPECT_EQ(FromQRgb(p.Backing().pixel(3, 12)), clRed);
    EXPECT_EQ(FromQRgb(p.Backing().pixel(3, 20)), clGreen); // the uncovered strip is the caller's to draw
    p.fill = clBlue;
    p.Update();
    // The pending rows 24 and 25 moved with the picture to 14 and 15, hence a clip 2 high starting
    // at 14.
    EXPECT_EQ(p.lastClip, QRegion(0, 14, 40, 2));
}

TEST(CustomControl, CaretHidesNestedAndShowsWhenUndone) {
    Probe p;
    // A new caret starts with one hide outstanding. Show brings that to 0, two hides make 2, one
    // show leaves 1 and the next reaches 0, where a further show changes nothing; a single hide is
    // then enough to hide it again.
    p.CreateCaret(7, 2);
    EXPECT_FALSE(p.CaretVisible());
    p.ShowCaret();
    EXPECT_TRUE(p.CaretVisible());
    p.HideCaret();
    p.HideCaret();
    p.ShowCaret();
    EXPECT_FALSE(p.CaretVisible());
    p.ShowCaret();
    p.ShowCaret(); // extra shows do not bank
    EXPECT_TRUE(p.CaretVisible());
    p.HideCaret();
    EXPECT_FALSE(p.CaretVisible());
    p.SetCaretPos(4, 5);
    EXPECT_EQ(p.CaretPos(), (TPoint{4, 5}));
    p.DestroyCaret();
    EXPECT_FALSE(p.HasCaret());
}

} // namespace
} // namespace krv
