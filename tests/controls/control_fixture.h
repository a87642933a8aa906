#pragma once
// A shown, active window for control tests, a fake clock for repeats and
// pixel reads of a control's backing image.
#include <QApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include "platform/beep.h"
#include "platform/clock.h"
#include "platform/control.h"

namespace krv {

class ControlTest : public ::testing::Test {
protected:
    ControlTest() : clock(1000) {
        window.resize(500, 400);
        ResetBeeps();
    }
    void Show() {
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    static TColor Pixel(TCustomControl* c, int x, int y) {
        TCustomControl::UpdateAll(c);
        return FromQRgb(c->Backing().pixel(x, y));
    }
    static int CountColor(TCustomControl* c, const TRect& r, TColor col) {
        TCustomControl::UpdateAll(c);
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += FromQRgb(c->Backing().pixel(x, y)) == col;
        return n;
    }
    // Pixels of r that differ from the background: text ink, which may be smoothed.
    static int CountInk(TCustomControl* c, const TRect& r, TColor background) {
        return (r.Width() * r.Height()) - CountColor(c, r, background);
    }
    static QWidget* Focus() { return QApplication::focusWidget(); }

    TFakeClock clock;
    QWidget window;
};

} // namespace krv
