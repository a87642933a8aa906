// The format bar's boxes, the two-way buttons and the macro toolbar in the
// running main window.
#include <QListWidget>
#include <QTest>
#include <string>
#include <vector>

#include "app/message_boxes.h"
#include "app_fixture.h"

namespace krv {
namespace {

// Sends real mouse events to the format bar's controls in a shown, active main window and checks
// what their callbacks report. SetUp starts the program before each test, so every test begins
// with fresh controls. A test puts a recording lambda into a control's callback, presses or clicks
// at a chosen point, and compares the record with the expected order. The last test instead closes
// the program and watches the error hook and the toolbar file.
class FormatBar : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        // The settings file must be there before Start() if start-up is to find it.
        WriteFile("KRV.INI", "[Flags]\nPREOPEN=TRUE\n");
        Start();
        form->show();
        form->activateWindow();
        // A fatal failure here makes the test framework skip the test body, so no mouse event goes
        // to an inactive window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    }
};

TEST_F(FormatBar, SizeBoxOpensAboveAndReportsTheChoice) {
    TCbox* box = form->Sizebox;
    std::vector<QString> chosen;
    box->Onchange = [&](TCbox& b) { chosen.push_back(b.Caption()); };
    QTest::mousePress(box, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(box->Popup()->isVisible());
    // QRect::bottom() is top + height - 1, so one is added: a popup at 100 with height 50 ends at
    // 149, and the box must start at 150.
    EXPECT_EQ(box->Popup()->geometry().bottom() + 1, box->mapToGlobal(QPoint(0, 0)).y());
    QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(5, 5));
    QListWidget* list = box->List();
    ASSERT_EQ(list->count(), 10);
    // visualItemRect() is in viewport coordinates, so the click goes to the viewport, not the
    // list. Row 5, counted from 0, is "18".
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(5)).center());
    EXPECT_EQ(chosen, std::vector<QString>{QStringLiteral("18")});
    EXPECT_FALSE(box->Popup()->isVisible());
}

// Nothing is chosen at start-up: the box shows its caption, with the list
// of the settings file (here the default one) behind it.
TEST_F(FormatBar, TheFormatBoxShowsItsCaptionUntilAnEntryIsChosen) {
    TCbox* box = form->Formatbox;
    EXPECT_EQ(box->Caption(), QStringLiteral("Format"));
    EXPECT_EQ(box->Itemindex(), -1);
    ASSERT_EQ(box->Items().size(), 9u);
    EXPECT_EQ(box->Items().front(), QStringLiteral("F2,Fixed"));
}

TEST_F(FormatBar, ColourBoxesAndTwoWayButtonsAreLive) {
    QTest::mousePress(form->clrcombo2, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(form->clrcombo2->Popup()->isVisible());
    QTest::mousePress(form->clrcombo2, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(form->clrcombo2->Popup()->isVisible());
    struct Case {
        Tspdbtn* button;
        // One point in each half: spdbtn3 is split left and right, so x changes; the others are
        // split top and bottom, so y changes.
        QPoint first, second;
    } cases[] = {{form->spdbtn2, {5, 3}, {5, 20}},
                 {form->spdbtn3, {3, 5}, {20, 5}},
                 {form->spdbtn4, {5, 3}, {5, 20}},
                 {form->spProper, {5, 3}, {5, 20}},
                 {form->spdbtn1, {5, 3}, {5, 19}}};
    for (const Case& c : cases) {
        std::vector<std::string> log;
        c.button->OnUpclick = [&](Tspdbtn&) { log.push_back("up"); };
        c.button->OnDnclick = [&](Tspdbtn&) { log.push_back("dn"); };
        for (QPoint p : {c.first, c.second}) {
            QTest::mousePress(c.button, Qt::LeftButton, {}, p);
            QTest::mouseRelease(c.button, Qt::LeftButton, {}, p);
        }
        EXPECT_EQ(log, (std::vector<std::string>{"up", "dn"})) << c.button->objectName().toStdString();
    }
    EXPECT_TRUE(form->spdbtn1->Rep());
}

TEST_F(FormatBar, MacroToolbarPicksAndFollowsTheViewSetting) {
    tbarmenu* bar = form->tbarmenu1;
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->Barheight(), 24);
    EXPECT_EQ(bar->toolTip(), QStringLiteral("Toolbar"));
    // The part after the second bar is the macro, which is what Onpick receives.
    bar->SetItems({"Su|Sum of column|{CALC}"});
    std::vector<std::string> picks;
    bar->Onpick = [&](tbarmenu&, const std::string& m) { picks.push_back(m); };
    const int y = bar->Margin() + 5;
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(5, y));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(5, y));
    EXPECT_EQ(picks, std::vector<std::string>{"{CALC}"});
    ShowBar(2, false);
    EXPECT_FALSE(bar->isVisible());
    ShowBar(2, true);
    EXPECT_TRUE(bar->isVisible());
}

TEST_F(FormatBar, AToolbarFileThatCannotBeWrittenIsReportedAndKeptWhole) {
    WriteFile("KRV.MAC", "Old|Line|{BEEP}\r\n");
    ToolbarMacroFile = dir + "missing/KRV.MAC";
    std::vector<std::string> errors;
    ErrorBoxHook = [&](const std::string& text) { errors.push_back(text); };
    Close();
    // Cleared before the assertions, since the hook refers to the local errors and a failed ASSERT
    // leaves the test at once.
    ErrorBoxHook = nullptr;
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("missing/KRV.MAC"), std::string::npos);
    EXPECT_EQ(ReadFile("KRV.MAC"), "Old|Line|{BEEP}\r\n");
}

} // namespace
} // namespace krv
