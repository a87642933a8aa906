// The properties dialog in the running program: loaded from the selection's
// first cell, the changed pages marked and applied, Undo, the compact form.
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <QPushButton>
#include <QStackedWidget>

#include "controls/font_picker.h"
#include "controls/format_picker.h"
#include "controls/labelled_entry.h"
#include "controls/list_menu.h"
#include "controls/option_buttons.h"
#include "controls/palette_box.h"
#include "controls/rgb_picker.h"
#include "data/cell_properties.h"
#include "tests/app/shown_sheet_fixture.h"
#include "dialogs/properties_dialog.h"
#include "engine/formula/formula_printer.h"
#include "engine/sheet/undo.h"
#include "engine/values/value_format.h"
#include "platform/text.h"
#include "sheetview/row_painter.h"
#include "sheetview/worksheet_window.h"
#include "sheetview/worksheet_window_input.h"

namespace krv {
namespace {

class PropertiesDialog_ : public ShownSheetFixture {
protected:
    TPropty* Open(const std::string& selection, int page = 16) {
        Select(selection);
        ShowPropertiesPage(page);
        QCoreApplication::processEvents();
        return PropertiesDialog();
    }
    static std::string Contents(const std::string& a) {
        std::string s;
        const TRangeRec r = R(a);
        CellContentsText(FindCell(r.row1, r.col1), s);
        return s;
    }
};

TEST_F(PropertiesDialog_, LoadsFromTheFirstCellOfTheSelection) {
    Put("B2", "'x");
    TCellRec* c = At("B2");
    c->format = 0x80 | 0x22;
    c->colour = 0x05000000 | ClrboxPalette[9]; // a swatch: the picker keeps it as it is
    TPropty* d = Open("B2..C4");
    EXPECT_EQ(d->PEdit1->Text(), "B2..C4");
    EXPECT_EQ(d->Wformat1->Format(), 0x22);
    EXPECT_EQ(d->BmpBut4->Itemindex(), 0); // locked: Enable
    EXPECT_EQ(d->cformat1->Color(), ClrboxPalette[9]);
    EXPECT_EQ(d->fontmenu1->Forecolor(), 5);
    EXPECT_FALSE(d->Button1->isEnabled());
    EXPECT_EQ(d->ChangeMask(), 0);
    d->BitBtn2Click();
}

// The font page's sample shows the cell as the sheet does: an underlined cell
// that shows nothing (a number in the Hidden format) gives an empty sample in
// an underlined font.
TEST_F(PropertiesDialog_, ACellThatShowsNothingInAFontWithLinesOpens) {
    for (const int style : {4, 1 | 2 | 4}) {
        Put("B2", "12");
        At("B2")->format = FmtHidden;
        At("B2")->style = uint8_t(style);
        TPropty* d = Open("B2");
        EXPECT_TRUE(d->isVisible()) << style;
        EXPECT_EQ(d->fontmenu1->Sample(), "") << style;
        EXPECT_TRUE(d->fontmenu1->newfont().underline) << style;
        d->BitBtn2Click();
    }
}

TEST_F(PropertiesDialog_, ChangedPagesAreMarkedAndOnlyTheyApply) {
    Put("A1", "'left");
    Put("A2", "12");
    At("A1")->border = 0x55;
    TPropty* d = Open("A1..A2");
    d->BmpBut3->SetItemindex(2); // Right
    d->MarkPage(4);
    d->cformat1->SetColor(RGBColor(0, 255, 0));
    d->MarkPage(2);
    EXPECT_EQ(d->ChangeMask(), PropPrefix | PropShade);
    EXPECT_TRUE(d->ttabmenu1->Marked(3));
    EXPECT_TRUE(d->ttabmenu1->Marked(1));
    EXPECT_FALSE(d->ttabmenu1->Marked(0));
    EXPECT_TRUE(d->Button1->isEnabled());
    const std::string before = Contents("A1");
    d->BitBtn1Click();
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(Contents("A1"), "\"left");
    EXPECT_EQ(At("A2")->style & 0x70, 0x20);
    EXPECT_EQ(At("A1")->colour & 0xFFFFFF, RGBColor(0, 255, 0));
    EXPECT_EQ(At("A1")->border, 0x55); // the border page was not touched
    EXPECT_TRUE(ActiveSheet()->Modified());
    EXPECT_EQ(GetGridSelection(), R("A1..A2"));
    // One undoable step.
    ASSERT_TRUE(UndoAvailable());
    RestoreUndo(true);
    EXPECT_EQ(Contents("A1"), before);
}

// A typeface typed in any letter case is the list's face, and a cell in a face the
// list lacks hands its own name on, not the previous cell's.
TEST_F(PropertiesDialog_, ATypedTypefaceIsFoundWhateverItsCase) {
    Put("A1", "'hello");
    Put("B1", "'other");
    const auto serif = std::find(CellFontNames.begin(), CellFontNames.end(), std::string("Liberation Serif"));
    ASSERT_NE(serif, CellFontNames.end());
    TPropty* d = Open("A1");
    d->ttabmenu1->SetItemIndex(2);
    QLineEdit* name = d->fontmenu1->NameField;
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, "liberation serif");
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(d->fontmenu1->EntryName(d->fontmenu1->Fontindex()), QStringLiteral("Liberation Serif"));
    d->BitBtn1Click();
    EXPECT_EQ(At("A1")->typeface, int(serif - CellFontNames.begin()));
    // B1 keeps the sheet's face: a bold change applies no other typeface.
    d = Open("B1");
    EXPECT_EQ(d->fontmenu1->NameField->text(), ToQString(ActiveSheet()->Painter.CellFontName(255)));
    d->fontmenu1->Styles->SetItemindex(0);
    d->BitBtn1Click();
    EXPECT_EQ(At("B1")->style & 1, 1);
    EXPECT_EQ(At("B1")->typeface, 255);
}

// Whatever the Format page makes, the address panel names it (all but Reset,
// the sheet's own format, which shows no tag).
TEST_F(PropertiesDialog_, EveryFormatThePickerMakesHasItsTag) {
    TPropty* d = Open("A1");
    TWformat* w = d->Wformat1;
    for (int item = TWformat::Fixed; item < TWformat::Reset; ++item) {
        for (int digits = 0; digits <= 20; ++digits) {
            w->FormatList->SetItemindex(item);
            w->Digits->SetVali(digits);
            std::string tag;
            FormatCodeText(w->Format(), tag);
            EXPECT_FALSE(tag.empty()) << item << " " << digits << " " << std::hex << int(w->Format());
        }
    }
    d->BitBtn2Click();
}

TEST_F(PropertiesDialog_, TheRangeFieldDecidesWhereItApplies) {
    TPropty* d = Open("A1");
    d->PEdit1->SetText("C3..D4");
    d->BmpBut1->SetItemindex(2); // Thick
    d->BmpBut2->SetItemindex(2); // All
    d->MarkPage(6);
    d->BitBtn1Click();
    EXPECT_EQ(At("C3")->border, 0xAA);
    EXPECT_EQ(At("D4")->border, 0xAA);
    EXPECT_EQ(At("A1"), nullptr);
    // A field that does not parse applies nowhere.
    d = Open("A1");
    d->PEdit1->SetText("nonsense!");
    d->MarkPage(6);
    d->BitBtn1Click();
    EXPECT_EQ(At("A1"), nullptr);
}

TEST_F(PropertiesDialog_, DefaultShadeGivesTheSheetBackgroundBack) {
    Put("A1", "1");
    At("A1")->colour = 0x00112233;
    TPropty* d = Open("A1");
    d->CheckBox1->setChecked(true);
    d->MarkPage(2);
    d->BitBtn1Click();
    EXPECT_EQ(At("A1")->colour, 0x80000000u);
}

TEST_F(PropertiesDialog_, ASelectionThePoolCannotHoldSaysOutOfMemory) {
    TPropty* d = Open("A1..IV8192");
    d->MarkPage(1);
    d->BitBtn1Click();
    EXPECT_EQ(errors, (std::vector<std::string>{"Error:Out of Memory"}));
    EXPECT_EQ(At("A1"), nullptr);
}

TEST_F(PropertiesDialog_, TheSheetsPropertiesCallOpensTheFullDialogOnTheSelection) {
    Select("B2..C3");
    SheetCommands().ShowProperties();
    QCoreApplication::processEvents();
    TPropty* d = PropertiesDialog();
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(d->Compact());
    EXPECT_EQ(d->PEdit1->Text(), "B2..C3");
    d->BitBtn2Click();
}

TEST_F(PropertiesDialog_, FullAndCompactForms) {
    TPropty* d = Open("A1");
    EXPECT_FALSE(d->Compact());
    EXPECT_EQ(d->size(), QSize(304, 296));
    const char* names[6] = {"format", "shade", "typeface", "prefix", "lock", "border"};
    for (int page = 0; page < 6; ++page) {
        d->ttabmenu1->SetItemIndex(page);
        EXPECT_EQ(d->Notebook1->currentIndex(), page);
        Shot(d, std::string("properties_") + names[page]);
    }
    d->BitBtn2Click();
    const QSize compact[6] = {{200, 290}, {220, 290}, {230, 298}, {226, 152}, {231, 152}, {242, 265}};
    for (int page = 0; page < 6; ++page) {
        d = Open("A1", -(page + 1));
        EXPECT_TRUE(d->Compact());
        EXPECT_EQ(d->Notebook1->currentIndex(), page);
        EXPECT_EQ(d->size(), compact[page]) << page;
        Shot(d, std::string("properties_compact_") + names[page]);
        d->BitBtn2Click();
    }
}

} // namespace
} // namespace krv
