// The frame: mode panel colours, menus and their enabling, the recent-file
// items, the progress gauge, lock panels, hints in the caption, the "/" key.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include "app/edit_line.h"
#include "app/frame_controls.h"
#include "graphs/graph_dialog.h"
#include "graphs/print_dialog.h"
#include "engine/store/cell_store.h"
#include "engine/values/value_format.h"
#include "platform/vkeys.h"
#include "tests/app/app_fixture.h"
#include "tests/app/run_row.h"

namespace krv {
namespace {

// Each test here starts with no worksheet open, so a test that needs the sheet menus on switches
// them on itself. The tests also write program-wide values such as HistSize and ActiveSettings
// directly, and set the value they depend on first.
class Frame : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        // No start worksheet and no empty one: only File and Help work.
        WriteFile("KRV.INI", "[Flags]\nPREOPEN=FALSE\nTIPS=FALSE\n");
        // Comes after WriteFile, since the flags only count if KRV.INI is in place when the
        // program starts.
        Start();
    }

    // The item found is used unchecked, so the name must be one the form has.
    bool Enabled(const char* name) { return form->Item(name)->isEnabled(); }
};

TEST_F(Frame, ModePanelShowsEachModeInItsColours) {
    struct Case {
        const char* text;
        int attr;
        TColor panel, textColour;
    } cases[] = {
        {"READY", ModeReadyAttr, clNavy, clWhite},   {"EDIT", ModeEditAttr, clTeal, clWhite},
        {" WAIT! ", ModeWaitAttr, clMaroon, clWhite}, {"POINT", ModePointAttr, clSilver, clBlack},
        {"VALUE", ModeValueAttr, clAqua, clMaroon},  {"LABEL", ModeLabelAttr, clAqua, clNavy},
        {"?", ModeEmptyAttr, clAqua, clMaroon},      {"RANGE", RangeModeAttr, clAqua, clNavy},
    };
    for (const Case& c : cases) {
        // One call sets text and colours together: the text goes to the panel unchanged, spaces
        // included, and the attribute alone picks both colours. LABEL and RANGE carry different
        // attributes but look the same.
        SetMode(c.text, c.attr);
        EXPECT_EQ(form->PnMode->Caption().toStdString(), c.text);
        EXPECT_EQ(form->PnMode->Color(), c.panel) << c.text;
        EXPECT_EQ(form->PnMode->FontColor(), c.textColour) << c.text;
    }
    SetModeWait();
    EXPECT_EQ(form->PnMode->Caption(), QStringLiteral(" WAIT! "));
    SetModeReady();
    EXPECT_EQ(form->PnMode->Caption(), QStringLiteral("READY"));
    EXPECT_EQ(form->PnMode->Color(), clNavy);
}

TEST_F(Frame, WithoutAWorksheetOnlyFileAndHelpWork) {
    EXPECT_TRUE(form->isEnabled());
    EXPECT_TRUE(form->File1->menuAction()->isEnabled());
    EXPECT_TRUE(form->Help1->menuAction()->isEnabled());
    for (QMenu* m : {form->Edit2, form->View2, form->Sheet1, form->Range2, form->Data1, form->Array1, form->Graph1,
                     form->Window1})
        EXPECT_FALSE(m->menuAction()->isEnabled()) << m->objectName().toStdString();
    EXPECT_FALSE(form->Copy2->isEnabled());
    // A menu that is on can still hold items that are off, so items are asked for by name and not
    // judged by their menu.
    for (const char* name : {"Close1", "Save2", "SaveAs1", "Uplink1", "Print", "Comments1", "Merge1", "Transfer1", "Import1"})
        EXPECT_FALSE(Enabled(name)) << name;
    EXPECT_TRUE(Enabled("Exit1"));
    EXPECT_TRUE(Enabled("Contents1"));
    EXPECT_EQ(form->Panel3->Caption(), QStringLiteral("Empty"));
    EXPECT_FALSE(form->pnbar1->isVisible());
    EXPECT_FALSE(form->Panel2->isEnabled());
}

TEST_F(Frame, ItemsOfCommandsAreOnWhenTheirMenuIsOn) {
    form->EnableSheetMenus(true);
    EXPECT_TRUE(form->Data1->menuAction()->isEnabled());
    for (const char* name : {"Fill1", "Sort1", "Add1", "Type1", "Cut1", "Horizontal1", "FindReplace1", "Properties1",
                             "Name1", "Format1", "Border1", "Justify2", "Audit1", "Word1"})
        EXPECT_TRUE(Enabled(name)) << name;
    // Copy2 is off at the start, and it is checked only after this second call, unlike the items
    // above, which need only EnableSheetMenus.
    form->EnableAllMenus(true);
    EXPECT_TRUE(form->Copy2->isEnabled());
    EXPECT_TRUE(form->Move2->isEnabled());
}

TEST_F(Frame, GraphItemsOpenTheSettingsDialogAtTheirPageAndPrintOpensThePrintDialog) {
    // Each item is paired with the notebook page it must open. The pages do not follow the order
    // of the items: Legends1 opens page 8 and Scale1 page 3.
    const std::pair<const char*, int> items[] = {{"Type1", 0}, {"Ranges1", 1}, {"Legends1", 8}, {"Scale1", 3},
                                                 {"Options1", 2}, {"Names1", 4}, {"Headings1", 5}, {"Fonts1", 7}};
    for (const auto& [name, page] : items) {
        // trigger() does nothing on a disabled action, so this also relies on the items themselves
        // being on while no worksheet is open.
        form->Item(name)->trigger();
        QApplication::processEvents();
        TGrange& dialog = GraphDialog();
        EXPECT_TRUE(dialog.isVisible()) << name;
        EXPECT_EQ(dialog.Notebook1->currentIndex(), page) << name;
        dialog.Button2->click();
    }
    RunRow(*form, "spPrt"); // the Print item waits for a worksheet
    QApplication::processEvents();
    Tmyprint* print = nullptr;
    // The dialog is looked for among the frame's children, so it must have the frame as an
    // ancestor. The dynamic_cast picks it out by its C++ type.
    for (QDialog* d : form->findChildren<QDialog*>())
        if (auto* p = dynamic_cast<Tmyprint*>(d)) print = p;
    ASSERT_NE(print, nullptr);
    EXPECT_TRUE(print->isVisible());
    print->hide();
}

TEST_F(Frame, ThePrintDialogIsKeptWithItsFrameAndMadeAgainForTheNext) {
    // Runs the Print row and returns the dialog found under the current frame, or null if there is
    // none. It reads form at each call, so after Close and Start it searches the new frame.
    const auto printDialog = [this] {
        RunRow(*form, "Print");
        QApplication::processEvents();
        Tmyprint* print = nullptr;
        for (QDialog* d : form->findChildren<QDialog*>())
            if (auto* p = dynamic_cast<Tmyprint*>(d)) print = p;
        return print;
    };
    // A QPointer turns null when its object is destroyed, which is how the test sees below that
    // Close took the dialog with the frame.
    const QPointer<Tmyprint> first = printDialog();
    ASSERT_TRUE(first);
    EXPECT_EQ(printDialog(), first.data());
    Close();
    EXPECT_FALSE(first);
    Start();
    // The new address is not compared with the old one: memory can be reused, so equal addresses
    // would prove nothing.
    Tmyprint* next = printDialog();
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(next->isVisible());
    next->hide();
}

TEST_F(Frame, EditingSwitchesOffTheFirstEightMenusOnly) {
    // Without this, Array1, Graph1 and Window1 would still be off from the start, and the check
    // that editing leaves them on would fail.
    form->EnableSheetMenus(true);
    form->EnableAllMenus(false);
    for (QMenu* m : {form->File1, form->Edit2, form->View2, form->Sheet1, form->Range2, form->Data1})
        EXPECT_FALSE(m->menuAction()->isEnabled()) << m->objectName().toStdString();
    for (QMenu* m : {form->Array1, form->Graph1, form->Window1, form->Help1})
        EXPECT_TRUE(m->menuAction()->isEnabled()) << m->objectName().toStdString();
    EXPECT_FALSE(form->pnbar1->isEnabled());
    EXPECT_FALSE(form->pnbar3->isEnabled());
    form->EnableAllMenus(true);
    EXPECT_TRUE(form->File1->menuAction()->isEnabled());
    EXPECT_TRUE(form->pnbar1->isEnabled());
}

// The recent-file items as the File menu shows them: (caption, hint) of NM0..NM9.
std::vector<std::pair<std::string, std::string>> Shown(TForm1* form) {
    // The items are brought up to date before they are read, so a caller may change HistSize or
    // RecentFiles directly and then call this. Items under Mhist are counted too, as only the
    // action's own visible flag is asked.
    form->UpdateRecentMenu();
    std::vector<std::pair<std::string, std::string>> out;
    for (QAction* a : form->RecentItems)
        if (a->isVisible())
            out.emplace_back(a->text().toStdString(), a->statusTip().toStdString());
    return out;
}

TEST_F(Frame, RecentFilesKeepHistSizeNewestFirst) {
    HistSize = 5;
    for (const char* f : {"/D/A.WKS", "/D/B.WKS", "/D/C.WKS", "/D/D.WKS", "/D/E.WKS", "/D/F.WKS"})
        form->AddRecentFile(f);
    const auto shown = Shown(form);
    ASSERT_EQ(shown.size(), 5u);
    // Six files were added with room for five, so A dropped out: F, the newest, is at 0 and B at
    // 4. The caption holds the place and the bare file name, the hint the full path.
    EXPECT_EQ(shown[0], (std::pair<std::string, std::string>{"&0 F.WKS", "/D/F.WKS"}));
    EXPECT_EQ(shown[4], (std::pair<std::string, std::string>{"&4 B.WKS", "/D/B.WKS"}));
    EXPECT_FALSE(form->Mhist->menuAction()->isVisible());

    // A file already in the list moves to the newest place, once.
    form->AddRecentFile("/D/C.WKS");
    const auto again = Shown(form);
    ASSERT_EQ(again.size(), 5u);
    // The order goes from F E D C B to C F E D B: the list keeps its length, and no file drops out
    // for the one that moved.
    EXPECT_EQ(again[0].second, "/D/C.WKS");
    EXPECT_EQ(std::count_if(again.begin(), again.end(), [](auto& p) { return p.second == "/D/C.WKS"; }), 1);
}

TEST_F(Frame, RecentFilesBeyondFiveGoToMore) {
    HistSize = 10;
    for (int i = 0; i < 8; ++i)
        form->AddRecentFile("/D/F" + std::to_string(i) + ".WKS");
    const auto shown = Shown(form);
    ASSERT_EQ(shown.size(), 8u);
    EXPECT_TRUE(form->Mhist->menuAction()->isVisible());
    // NM0..NM4 in the File menu hold the five newest, the rest are under More.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(form->File1->actions().contains(form->RecentItems[size_t(i)]));
    EXPECT_TRUE(form->Mhist->actions().contains(form->RecentItems[5]));
    // F7 was added last and so has place 0; F0, the first, has place 7. Place 8 has no file and
    // stays hidden although HistSize allows ten.
    EXPECT_EQ(form->RecentItems[0]->statusTip(), QStringLiteral("/D/F7.WKS"));
    EXPECT_EQ(form->RecentItems[7]->text(), QStringLiteral("&7 F0.WKS"));
    EXPECT_FALSE(form->RecentItems[8]->isVisible());
}

TEST_F(Frame, HistSizeOutsideTheTenPlacesIsClamped) {
    HistSize = 25;
    for (int i = 0; i < 12; ++i)
        form->AddRecentFile("/D/F" + std::to_string(i) + ".WKS");
    // A size of 25 counts as ten, so two of the twelve files are not shown.
    EXPECT_EQ(Shown(form).size(), 10u);
    HistSize = 0;
    // Starting from an empty list, a size of 0 keeps even a file just added from showing: zero is
    // not raised to one.
    RecentFiles.clear();
    form->AddRecentFile("/D/X.WKS");
    EXPECT_TRUE(Shown(form).empty());
}

TEST_F(Frame, ProgressGaugeShowsAndHides) {
    // A total of 0 gives no percentage to show, so the gauge stays hidden.
    ShowProgress(5, 0);
    EXPECT_FALSE(form->Gauge1->isVisible());
    // Panel2 is disabled while no worksheet is open, so it is switched on before the gauge is
    // expected.
    form->Panel2->setEnabled(true);
    ShowProgress(50, 200);
    EXPECT_TRUE(form->Gauge1->isVisible());
    // 50 of 200 is 25 percent. Below, a position of 0 hides the gauge again though the total is
    // still 200.
    EXPECT_EQ(form->Gauge1->Progress(), 25);
    ShowProgress(0, 200);
    EXPECT_FALSE(form->Gauge1->isVisible());
}

TEST_F(Frame, LockPanelsFollowTheToggles) {
    EXPECT_EQ(form->PNINS->Color(), clBlack); // Insert starts on
    EXPECT_EQ(form->PNINS->FontColor(), clWhite);
    // The click has to change both the key's toggle and the panel's colours, so both are checked.
    form->PNINSClick(*form->PNINS);
    EXPECT_FALSE(KeyToggled(VK_INSERT));
    EXPECT_EQ(form->PNINS->Color(), clSilver);
    EXPECT_EQ(form->PNINS->FontColor(), clBlack);
    SetKeyToggled(VK_CAPITAL, true);
    form->UpdateLockPanels(VK_CAPITAL);
    EXPECT_EQ(form->PnCap->Color(), clBlack);
    SetKeyToggled(VK_CAPITAL, false);
    // Here 0 is passed instead of a key code, and the Caps panel must still follow its toggle.
    form->UpdateLockPanels(0);
    EXPECT_EQ(form->PnCap->Color(), clSilver);
    // Insert is still off from the click above, so this call has something to change.
    form->ForceInsertOn();
    EXPECT_TRUE(KeyToggled(VK_INSERT));
}

TEST_F(Frame, RecalcPanelFlipsTheSettingAndShowsItAtOnce) {
    // Set by hand so that the first click is known to go from 0, Auto, to 1, Manual.
    ActiveSettings.manualRecalc = 0;
    form->Panel7Click();
    EXPECT_EQ(ActiveSettings.manualRecalc, 1);
    EXPECT_EQ(form->Panel7->Caption(), QStringLiteral("Manual"));
    form->Panel7Click();
    EXPECT_EQ(ActiveSettings.manualRecalc, 0);
    EXPECT_EQ(form->Panel7->Caption(), QStringLiteral("Auto"));
}

TEST_F(Frame, HintsShowInTheCaptionAndTheNameComesBack) {
    // With a bar in the hint, only the part after it goes to the caption; a hint without one is
    // shown whole.
    form->DoHint(QStringLiteral("MAIN|Create New Worksheet"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Create New Worksheet"));
    form->DoHint(QStringLiteral("Exit KORVEL"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Exit KORVEL"));
    form->DoHint(QString());
    // Pending events are run before the title is read, so the name may also come back through the
    // event loop.
    QCoreApplication::processEvents();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("KORVEL"));
}

TEST_F(Frame, SlashOpensTheMenuBarUnlessTheEditLineHasTheFocus) {
    char ch = '/';
    // The key is passed by reference and set to 0 when it has been used up, so the slash is not
    // typed anywhere as well.
    form->PreviewKeyPress(ch);
    EXPECT_EQ(ch, 0);
    QCoreApplication::processEvents();
    // As Alt pressed and released: the bar has the keys, no menu is open yet.
    EXPECT_EQ(QApplication::focusWidget(), form->menuBar());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_FALSE(form->File1->isVisible());
    // Escape takes the keyboard away from the menu bar again before the test ends.
    QTest::keyClick(form->menuBar(), Qt::Key_Escape);
}

} // namespace
} // namespace krv
