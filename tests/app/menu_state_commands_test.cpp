// The enabled states of the items and bars at every moment: no sheet, a
// sheet, an entry being pointed, a range prompt, the clipboard's contents.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "tests/app/command_fixture.h"
#include "tests/app/run_row.h"

namespace krv {
namespace {

using MenuState = CommandFixture;

// The id is looked up as a string at run time and the result is dereferenced unchecked, so it must
// name an existing item.
bool On(TForm1* f, const char* id) { return f->Item(id)->isEnabled(); }

TEST_F(MenuState, WithoutASheetOnlyFileAndHelpAndTheirSheetlessItems) {
    RunRow(*form, "CloseAll1");
    // Called directly because no menu is opened here; the states below are read after it.
    form->WMInitMenu();
    for (QMenu* m : {form->Edit2, form->View2, form->Sheet1, form->Range2, form->Data1, form->Graph1})
        EXPECT_FALSE(m->menuAction()->isEnabled()) << m->objectName().toStdString();
    for (const char* id : {"Save2", "Comments1", "Copy2", "Move2"})
        EXPECT_FALSE(On(form, id)) << id;
    for (const char* id : {"New", "Retr1", "Status1", "Exit1", "About1", "Tips1"})
        EXPECT_TRUE(On(form, id)) << id;
    // isVisibleTo asks whether the bar would show if the form did, so the answer does not depend
    // on the form being on screen.
    EXPECT_FALSE(form->pnbar1->isVisibleTo(form));
    EXPECT_EQ(form->Panel3->Caption(), QStringLiteral("Empty"));
}

TEST_F(MenuState, ARangePromptSwitchesOffTheFirstMenusAndTheBarsUntilItEnds) {
    Run("Erase1");
    ASSERT_TRUE(RangePromptActive);
    // No WMInitMenu comes first: these states must already hold once the prompt has started.
    for (QMenu* m : {form->File1, form->Edit2, form->Sheet1, form->Range2})
        EXPECT_FALSE(m->menuAction()->isEnabled()) << m->objectName().toStdString();
    EXPECT_FALSE(form->Copy2->isEnabled());
    EXPECT_FALSE(form->pnbar1->isEnabled());
    EXPECT_TRUE(form->Graph1->menuAction()->isEnabled());
    // A second command cannot start meanwhile.
    Run("Copy2");
    // The text is still the one Erase1 put up, so Copy2 did not take the prompt over.
    EXPECT_EQ(Prompt(form), " ERASE: Specify Range");
    Cancel();
    form->WMInitMenu();
    EXPECT_TRUE(form->Range2->menuAction()->isEnabled());
    EXPECT_TRUE(form->pnbar1->isEnabled());
}

TEST_F(MenuState, AnEntryBeingTypedOrPointedIsTheSame) {
    form->EditEnter();
    form->BeginPoint("+");
    EXPECT_EQ(form->PnMode->Caption(), QStringLiteral("POINT"));
    EXPECT_FALSE(form->Edit2->menuAction()->isEnabled());
    EXPECT_FALSE(form->Copy2->isEnabled());
    EXPECT_FALSE(form->pnbar3->isEnabled());
    // Undone in reverse order, the pointing before the entry it belongs to; the states must then
    // be back without a WMInitMenu.
    form->CancelPoint();
    form->EditExit();
    EXPECT_TRUE(form->Edit2->menuAction()->isEnabled());
    EXPECT_TRUE(form->pnbar3->isEnabled());
}

TEST_F(MenuState, PasteFollowsTheClipboardAndUndoTheSnapshot) {
    QGuiApplication::clipboard()->clear();
    form->WMInitMenu();
    EXPECT_FALSE(On(form, "Paste1"));
    auto* cells = new QMimeData;
    // One byte is enough: Paste1 has to follow the presence of the format, not a readable block of
    // cells.
    cells->setData(QStringLiteral("KRV32D"), QByteArray("x"));
    // The clipboard takes ownership of the object, so the test must not delete it.
    QGuiApplication::clipboard()->setMimeData(cells);
    form->WMInitMenu();
    EXPECT_TRUE(On(form, "Paste1"));
    // Replaces the cell data, so the popup's paste item is judged on plain text alone.
    QGuiApplication::clipboard()->setText(QStringLiteral("1"));
    form->PopupMenu1Popup();
    EXPECT_TRUE(On(form, "PopPaste1"));
    form->WMInitMenu();
    EXPECT_FALSE(On(form, "UndoRedo1"));
    // Gives Delete1 something to remove at A1.
    PutCellText("1", 0, 0);
    Select(0, 0, 0, 0);
    Run("Delete1");
    form->WMInitMenu();
    EXPECT_TRUE(On(form, "UndoRedo1"));
}

TEST_F(MenuState, AcrossRowItemsNeedPages) {
    form->WMInitMenu();
    EXPECT_FALSE(On(form, "Across1"));
    ASSERT_TRUE(ActiveSheet()->SetPageCount(4));
    // The item states are refreshed again after the page count changes, before they are read.
    form->WMInitMenu();
    EXPECT_TRUE(On(form, "Across1"));
    EXPECT_TRUE(On(form, "Across2"));
}

} // namespace
} // namespace krv
