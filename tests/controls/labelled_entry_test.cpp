// The labelled entry field: caption fitting, numbers, spin, keys, focus.
#include <QDialog>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "control_fixture.h"
#include "controls/labelled_entry.h"
#include "controls/number_text.h"
#include "platform/text.h"

namespace krv {
namespace {

class EntryField : public ControlTest {
protected:
    EntryField() {
        field = new TPEdit(&window);
        field->setGeometry(10, 10, 150, 22);
        field->SetCaption("Rows:");
        field->SetMargin(40);
        field->OnEnter = [this](TPEdit&) { log.push_back("enter"); };
        field->OnExit = [this](TPEdit&) { log.push_back("exit"); };
    }
    ~EntryField() override { delete field; }
    void Key(Qt::Key k) { QTest::keyClick(field->Edit(), k); }
    // A press at (x, y) of the field, over its right area.
    void Press(int x, int y) { QTest::mousePress(field, Qt::LeftButton, {}, QPoint(x, y)); }
    void Release(int x, int y) { QTest::mouseRelease(field, Qt::LeftButton, {}, QPoint(x, y)); }
    TPEdit* field;
    std::vector<std::string> log;
};

TEST_F(EntryField, LayoutPlacesLabelEditAndRightArea) {
    EXPECT_EQ(field->Label()->geometry(), QRect(0, 2, 40, 22));
    EXPECT_EQ(field->Edit()->geometry(), QRect(40, 0, 110, 22));
    field->SetButton(true);
    EXPECT_EQ(field->Edit()->geometry(), QRect(40, 0, 90, 22));
    EXPECT_EQ(field->AreaRect(), (TRect{130, 0, 150, 22}));
    field->resize(200, 22);
    EXPECT_EQ(field->AreaRect(), (TRect{180, 0, 200, 22}));
}

// A field placed by a layout gets the room of its caption, its text box and
// its right area (set after it was placed too), and shows.
TEST_F(EntryField, ALayoutGivesTheFieldItsRoomAndShowsIt) {
    struct Case {
        bool button, updn;
    } cases[] = {{false, false}, {true, false}, {false, true}};
    for (const Case& c : cases) {
        QWidget form;
        auto* rows = new QFormLayout(&form);
        auto* f = new TPEdit;
        f->SetCaption("Range:");
        rows->addRow(f);
        f->SetMargin(50);
        f->SetButton(c.button);
        f->SetUpdn(c.updn);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        const QSize edit = f->Edit()->sizeHint();
        EXPECT_TRUE(f->isVisible()) << c.button << c.updn;
        EXPECT_EQ(f->height(), edit.height() + 2) << c.button << c.updn;
        EXPECT_EQ(f->Edit()->x(), 50) << c.button << c.updn;
        EXPECT_GE(f->Edit()->width(), edit.width()) << c.button << c.updn;
        EXPECT_GE(f->width() - f->Edit()->geometry().right() - 1, c.button || c.updn ? TPEdit::AreaWidth : 0)
            << c.button << c.updn;
    }
}

// The right area takes the last 20 pixels for a push button and for a spin
// alike, and the text box ends where it begins.
TEST_F(EntryField, RightAreaSitsBesideTheTextForButtonAndSpin) {
    struct Case {
        bool button, updn;
        int editWidth;
        bool area;
        TColor areaEdge; // the area's left column
    } cases[] = {{false, false, 110, false, 0}, {true, false, 90, true, clBlack}, {false, true, 90, true, clGray},
                 {true, true, 90, true, clGray}};
    for (const Case& c : cases) {
        field->SetButton(c.button);
        field->SetUpdn(c.updn);
        const QRect edit = field->Edit()->geometry();
        EXPECT_EQ(edit, QRect(40, 0, c.editWidth, 22)) << c.button << c.updn;
        if (!c.area)
            continue;
        const TRect a = field->AreaRect();
        EXPECT_EQ(a, (TRect{130, 0, 150, 22})) << c.button << c.updn;
        EXPECT_FALSE(edit.intersects(QRect(a.left, a.top, a.Width(), a.Height()))) << c.button << c.updn;
        EXPECT_EQ(Pixel(field, a.left, 10), c.areaEdge) << c.button << c.updn;
    }
    // A spin without Button steps from its upper half.
    field->SetButton(false);
    field->SetUpdn(true);
    field->Inc = 1;
    field->SetText("1");
    const TRect a = field->AreaRect();
    Press(a.left + 3, 2);
    Release(a.left + 3, 2);
    EXPECT_EQ(field->Text(), "2");
}

TEST_F(EntryField, EllipseShortensTheCaptionToTheMargin) {
    const QFontMetrics fm(field->Label()->font());
    field->SetEllipse(true);
    field->SetCaption("Interest rate per period");
    const QString shown = ToQString(field->ShownCaption());
    EXPECT_TRUE(shown.endsWith("...")) << shown.toStdString();
    EXPECT_LE(fm.horizontalAdvance(shown), 40);
    // One character more would not have fitted.
    const QString longer = shown.left(shown.size() - 3) + "Interest rate per period"[shown.size() - 3] + "...";
    EXPECT_GT(fm.horizontalAdvance(longer), 40);
    EXPECT_EQ(field->Caption(), "Interest rate per period");

    // Too narrow for even one character: only "...".
    field->SetMargin(fm.horizontalAdvance("...") + 1);
    EXPECT_EQ(field->ShownCaption(), "...");
    // Without Ellipse the whole caption is shown (clipped by the label).
    field->SetEllipse(false);
    field->SetMargin(30);
    EXPECT_EQ(field->ShownCaption(), "Interest rate per period");
}

TEST_F(EntryField, CaptionEqualToTheShownTextChangesNothing) {
    field->SetEllipse(true);
    field->SetMargin(20);
    field->SetCaption("Interest rate");
    const std::string shown = field->ShownCaption();
    ASSERT_NE(shown, "Interest rate");
    field->SetCaption(shown);
    EXPECT_EQ(field->Caption(), "Interest rate");
}

TEST_F(EntryField, ValrWritesShortestFormAndIntRounds) {
    struct Case {
        double x;
        bool integer;
        const char* text;
    } cases[] = {
        {2.5, false, "2.5"}, {3.0, false, "3"},   {2.5, true, "3"},     {-0.125, false, "-0.125"},
        {1e20, false, "1e+20"}, {100, false, "100"}, {1.0 / 3, false, "0.333333333333333"}, {-2.5, true, "-3"},
    };
    field->SetMaxlength(0);
    for (const Case& c : cases) {
        field->Int = c.integer;
        field->SetValr(c.x);
        EXPECT_EQ(field->Text(), c.text) << c.x;
    }
}

TEST_F(EntryField, NumbersReadFromTextAndBadTextReadsItsNumericStart) {
    struct Case {
        const char* text;
        double r;
        int i;
    } cases[] = {
        {"12.5", 12.5, 12}, {"  -3e2", -300, -3}, {"+7", 7, 7},      {"", 0, 0},     {"abc", 0, 0},
        {"12abc", 12, 12},  {"1e999", 0, 1},      {"inf", 0, 0},     {"nan", 0, 0},  {".5", 0.5, 0},
        {"99999999999", 99999999999.0, 2147483647}, {"-99999999999", -99999999999.0, -2147483647 - 1},
    };
    for (const Case& c : cases) {
        field->SetMaxlength(0);
        field->SetText(c.text);
        EXPECT_DOUBLE_EQ(field->Valr(), c.r) << c.text;
        EXPECT_EQ(field->Vali(), c.i) << c.text;
    }
    // The host may answer instead of the text.
    field->Onval = [](TPEdit&, double& r) { r = 42; };
    field->SetText("1");
    EXPECT_EQ(field->Valr(), 42);
}

TEST_F(EntryField, DecimalSeparatorIsUsedBothWays) {
    const char saved = TPEdit::DecimalSeparator;
    TPEdit::DecimalSeparator = ',';
    field->SetValr(2.5);
    EXPECT_EQ(field->Text(), "2,5");
    field->SetText("1,25");
    EXPECT_DOUBLE_EQ(field->Valr(), 1.25);
    TPEdit::DecimalSeparator = saved;
    EXPECT_EQ(GeneralNumberText(0.1 + 0.2), "0.3");
}

TEST_F(EntryField, SpinHalvesStepWithRepeatAndStayWithinLimits) {
    Show();
    field->SetButton(true);
    field->SetUpdn(true);
    field->Inc = 1;
    field->MaxVal = 3;
    field->SetText("0");
    const int left = field->AreaRect().left;
    // d = 5 from the area's left: upper half when y < 11, lower half when y > 11.
    Press(left + 5, 4);
    EXPECT_EQ(field->AreaState(), 1);
    EXPECT_EQ(field->Text(), "1");
    EXPECT_EQ(BeepCount(BeepDefault), 1);
    clock.Advance(399);
    EXPECT_EQ(field->Text(), "1");
    clock.Advance(1);
    EXPECT_EQ(field->Text(), "2");
    clock.Advance(100);
    EXPECT_EQ(field->Text(), "3");
    clock.Advance(100); // held at the upper bound
    EXPECT_EQ(field->Text(), "3");
    Release(left + 5, 4);
    EXPECT_EQ(field->AreaState(), 0);
    clock.Advance(1000);
    EXPECT_EQ(field->Text(), "3");

    // The lower half steps down and stops at MinVal (0).
    Press(left + 12, 15);
    EXPECT_EQ(field->AreaState(), 2);
    EXPECT_EQ(field->Text(), "2");
    clock.Advance(400 + 100 + 100 + 100);
    EXPECT_EQ(field->Text(), "0");
    Release(left + 12, 15);

    // On the diagonal (d == 16 - y) or outside 1 < d < 16 nothing happens.
    const int before = BeepCount();
    Press(left + 8, 8);
    Release(left + 8, 8);
    Press(left + 1, 4);
    Release(left + 1, 4);
    Press(left + 17, 4);
    Release(left + 17, 4);
    EXPECT_EQ(field->Text(), "0");
    EXPECT_EQ(BeepCount(), before + 1); // only the diagonal press is inside the beeping band
}

TEST_F(EntryField, StepFiresExitAndHandlesHugeValues) {
    field->SetButton(true);
    field->SetUpdn(true);
    field->Inc = 1e308;
    field->SetText("1e308");
    log.clear();
    field->Step(true);
    EXPECT_EQ(log, std::vector<std::string>{"exit"});
    EXPECT_TRUE(std::isfinite(field->Valr()));
    field->Inc = 0.1;
    field->SetText("-5");
    field->Step(false);
    EXPECT_EQ(field->Text(), "0");
}

TEST_F(EntryField, PageKeysStepOnlyWithSpin) {
    Show();
    field->SetText("1");
    field->Edit()->setFocus();
    field->Inc = 0.5;
    Key(Qt::Key_PageUp);
    EXPECT_EQ(field->Text(), "1");
    field->SetButton(true);
    field->SetUpdn(true);
    Key(Qt::Key_PageUp);
    EXPECT_EQ(field->Text(), "1.5");
    Key(Qt::Key_PageDown);
    Key(Qt::Key_PageDown);
    EXPECT_EQ(field->Text(), "0.5");
}

TEST_F(EntryField, PushButtonReleaseInsideFiresDblClick) {
    Show();
    field->SetButton(true);
    int clicks = 0;
    field->OnDblClick = [&](TPEdit&) { ++clicks; };
    const TRect a = field->AreaRect();
    Press(a.left + 5, 5);
    EXPECT_EQ(field->AreaState(), 1);
    QTest::mouseMove(field, QPoint(a.left - 10, 5));
    Release(a.left - 10, 5);
    EXPECT_EQ(clicks, 0);
    Press(a.left + 5, 5);
    Release(a.left + 5, 5);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(Focus(), field->Edit());
}

TEST_F(EntryField, RightAreaPaintsButtonAndSpinFaces) {
    field->SetButton(true);
    const TRect a = field->AreaRect();
    // Push button: black outline, white bevel one pixel in, the glyph inside.
    EXPECT_EQ(Pixel(field, a.left, 10), clBlack);
    EXPECT_EQ(Pixel(field, a.left + 1, 10), clWhite);
    EXPECT_EQ(Pixel(field, a.left + 2, 2), FromQRgb(TPEdit::ButtonGlyph().pixel(1, 1)));
    field->SetUpdn(true);
    // Spin: grey outer edge, black one pixel in, the normal image at +2.
    EXPECT_EQ(Pixel(field, a.left, 10), clGray);
    EXPECT_EQ(Pixel(field, a.left + 1, 10), clBlack);
    for (auto [x, y] : {std::pair{3, 5}, std::pair{12, 12}, std::pair{0, 15}})
        EXPECT_EQ(Pixel(field, a.left + 2 + x, 2 + y), FromQRgb(TPEdit::SpinGlyph().pixel(x, y))) << x << "," << y;
    EXPECT_EQ(TPEdit::SpinGlyph().size(), QSize(48, 16));
    EXPECT_EQ(TPEdit::ButtonGlyph().size(), QSize(20, 20));
    // The pressed halves are drawn darker than the normal image.
    EXPECT_EQ(FromQRgb(TPEdit::SpinGlyph().pixel(16 + 1, 1)), clGray);
    EXPECT_EQ(FromQRgb(TPEdit::SpinGlyph().pixel(32 + 1, 1)), clSilver);
    EXPECT_EQ(FromQRgb(TPEdit::SpinGlyph().pixel(32 + 14, 14)), clGray);
}

TEST_F(EntryField, KeysF9EnterEscAndHostKeyHandler) {
    Show();
    QLineEdit other(&window);
    other.move(0, 100);
    other.show();
    other.setFocus();
    field->setFocus();
    ASSERT_EQ(Focus(), field->Edit());
    EXPECT_EQ(field->LabelColor(), clBlue);
    field->oncalc = [](TPEdit&, std::string& t) { t = "=" + t; };
    field->SetText("2+3");
    Key(Qt::Key_F9);
    EXPECT_EQ(field->Text(), "=2+3");
    EXPECT_EQ(BeepCount(BeepDefault), 1);
    // Esc clears, a second Esc gives the focus back.
    Key(Qt::Key_Escape);
    EXPECT_EQ(field->Text(), "");
    Key(Qt::Key_Escape);
    EXPECT_EQ(Focus(), &other);
    EXPECT_EQ(field->LabelColor(), clBlack);
    // Enter takes the focus away altogether.
    field->setFocus();
    Key(Qt::Key_Return);
    EXPECT_EQ(Focus(), nullptr);
    // The host sees keys first and may drop them.
    field->setFocus();
    field->OnKeyDown = [](TPEdit&, int& key, TShiftState) {
        if (key == 'X')
            key = 0;
    };
    QTest::keyClicks(field->Edit(), "axb");
    EXPECT_EQ(field->Text(), "ab");
    EXPECT_EQ(log.front(), "enter");
}

TEST(EntryFieldOwner, UpAndDownWrapAmongTheOwnersComponents) {
    QWidget form;
    auto* first = new TPEdit(&form);
    auto* label = new QLabel(&form);
    auto* second = new TPEdit(&form);
    auto* last = new TPEdit(&form);
    second->move(0, 30);
    last->move(0, 60);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    second->setFocus();
    QTest::keyClick(second->Edit(), Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), last->Edit());
    QTest::keyClick(last->Edit(), Qt::Key_Down); // wraps to the first
    EXPECT_EQ(QApplication::focusWidget(), first->Edit());
    QTest::keyClick(first->Edit(), Qt::Key_Up); // wraps to the last
    EXPECT_EQ(QApplication::focusWidget(), last->Edit());
    // A neighbour that is not an entry field takes nothing.
    second->setFocus();
    QTest::keyClick(second->Edit(), Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), second->Edit());
    (void)label;
}

// The window's own Esc comes first (a dialog cancels, the field keeps its
// text); the field clears only in a window that leaves the key.
TEST(EntryFieldWindow, EscIsTheDialogsBeforeTheFields) {
    class LeavesEsc : public QDialog {
    protected:
        void keyPressEvent(QKeyEvent* e) override { e->ignore(); }
    };
    struct Case {
        const char* window;
        std::function<QWidget*()> make;
        bool staysOpen;
        const char* textAfter;
    } cases[] = {
        {"dialog", [] { return new QDialog; }, false, "A1..B2"},
        {"dialog that leaves Esc", [] { return new LeavesEsc; }, true, ""},
        {"plain window", [] { return new QWidget; }, true, ""},
    };
    for (const Case& c : cases) {
        std::unique_ptr<QWidget> w(c.make());
        auto* field = new TPEdit(w.get());
        field->SetText("A1..B2");
        w->show();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get())) << c.window;
        field->setFocus();
        QTest::keyClick(field->Edit(), Qt::Key_Escape);
        EXPECT_EQ(w->isVisible(), c.staysOpen) << c.window;
        EXPECT_EQ(field->Text(), c.textAfter) << c.window;
    }
}

TEST_F(EntryField, RightPressClearsAndModReportsChanges) {
    int mods = 0;
    field->OnMod = [&](TPEdit&) { ++mods; };
    field->SetButton(true);
    field->SetText("A1..B2");
    EXPECT_EQ(mods, 1);
    QTest::mousePress(field, Qt::RightButton, {}, QPoint(field->AreaRect().left + 5, 5));
    EXPECT_EQ(field->Text(), "");
    EXPECT_EQ(mods, 2);
    field->SetMaxlength(4);
    field->SetText("ABCDEFG");
    EXPECT_EQ(field->Text(), "ABCD");
}

} // namespace
} // namespace krv

