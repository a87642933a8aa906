// The command table: sound as a table, and the frame built from it.
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <set>
#include <string>

#include "app/commands/command_table.h"
#include "app/file_commands.h"
#include "app/frame_controls.h"
#include "controls/two_way_button.h"
#include "tests/app/app_fixture.h"

namespace krv {
namespace {

TEST(CommandTable, HasNoRepeatedNameAndNoUnknownParent) {
    EXPECT_EQ(CommandTableFault(), "");
    EXPECT_EQ(FindCommand("Save2")->handler, &Save2Click);
    EXPECT_EQ(FindCommand("Svae2"), nullptr);
}

class CommandFrame : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        WriteFile("KRV.INI", "[Flags]\nPREOPEN=FALSE\nTIPS=FALSE\n");
        Start();
    }
};

TEST_F(CommandFrame, EveryRowBecomesAnItemMenuOrButtonInTableOrder) {
    std::string bar;
    for (QAction* a : form->menuBar()->actions())
        bar += a->objectName().toStdString() + " ";
    EXPECT_EQ(bar, "File1 Edit2 View2 Sheet1 Range2 Copy2 Move2 Data1 Array1 Graph1 Window1 Help1 ");
    for (const TCommand& c : CommandTable()) {
        switch (c.kind) {
        case TCommandKind::Item:
            EXPECT_EQ(form->Item(c.id)->objectName().toStdString(), c.id);
            EXPECT_EQ(form->Item(c.id)->statusTip().toStdString(), c.hint) << c.id;
            EXPECT_EQ(form->Item(c.id)->data().toInt(), c.tag) << c.id;
            break;
        case TCommandKind::Menu:
        case TCommandKind::Submenu:
        case TCommandKind::Popup: EXPECT_EQ(form->Menu(c.id)->objectName().toStdString(), c.id); break;
        case TCommandKind::Button:
            // Two-way buttons are controls of their own; the rest are speed buttons.
            if (auto* two = dynamic_cast<Tspdbtn*>(form->findChild<QWidget*>(QString::fromLatin1(c.id)))) {
                EXPECT_EQ(two->objectName().toStdString(), c.id);
                break;
            }
            EXPECT_EQ(form->Button(c.id)->objectName().toStdString(), c.id);
            EXPECT_EQ(form->Button(c.id)->Tag, c.tag) << c.id;
            break;
        default: break;
        }
    }
    // Captions carry their shortcut after a tab; separators stand where the rows put them.
    EXPECT_EQ(form->Item("UndoRedo1")->text(), QStringLiteral("&Undo\tCtrl+Z"));
    EXPECT_EQ(form->Item("View1")->text(), QStringLiteral("&View...\tShift+F10"));
    QList<QAction*> edit = form->Edit2->actions();
    ASSERT_GE(edit.size(), 2);
    EXPECT_TRUE(edit[1]->isSeparator());
}

// With a sheet open and text on the clipboard every rule allows: every item
// and speed button is on but for the pick buttons, which wait for an entry.
TEST_F(CommandFrame, EveryItemAndButtonIsOnWhenItsRuleAllows) {
    QGuiApplication::clipboard()->setText(QStringLiteral("x"));
    form->EnableSheetMenus(true);
    for (const TCommand& c : CommandTable()) {
        if (c.kind == TCommandKind::Item) {
            EXPECT_TRUE(form->Item(c.id)->isEnabled()) << c.id;
        }
        const bool pick = std::string_view(c.id) == "spAT" || std::string_view(c.id) == "SpMc";
        if (c.kind == TCommandKind::Button && !dynamic_cast<Tspdbtn*>(form->findChild<QWidget*>(QString::fromLatin1(c.id)))) {
            EXPECT_EQ(form->Button(c.id)->isEnabledTo(form->Button(c.id)->parentWidget()), !pick) << c.id;
        }
    }
}

TEST_F(CommandFrame, ZoomItemsAreOneRadioGroupAndViewChecksStartTicked) {
    int ticked = 0;
    for (QAction* a : form->Menu("Zoom1")->actions()) {
        EXPECT_NE(a->actionGroup(), nullptr);
        ticked += a->isChecked();
    }
    EXPECT_EQ(ticked, 1);
    EXPECT_TRUE(form->Item("N1001")->isChecked());
    for (const char* id : {"Buttonbar1", "MacroBar1", "Statusbar1"})
        EXPECT_TRUE(form->Item(id)->isCheckable()) << id;
}

TEST_F(CommandFrame, AnUnknownNameStopsTheProgram) {
    EXPECT_DEATH(form->Item("Svae2"), "no command named Svae2");
}

} // namespace
} // namespace krv
