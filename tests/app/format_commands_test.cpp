// The format bar's buttons and boxes and the alignment, case and protection
// buttons, over the selection of the running program.
#include <QListWidget>
#include <set>
#include <vector>

#include "app/format_commands.h"
#include "app/message_boxes.h"
#include "data/range_commands.h"
#include "engine/files/settings_file.h"
#include "engine/formula/evaluator.h"
#include "engine/store/memory_pool.h"
#include "engine/values/value_format.h"
#include "tests/app/command_fixture.h"
#include "tests/app/run_row.h"

namespace krv {
namespace {

// Runs the formatting commands on selected cells and checks the cell records, the active settings
// and the status texts. Select sets the range, then Press or a direct call of a control's callback
// runs the command, and At or Text reads the cell back. The mouse is not involved. Some tests
// write cell fields or settings directly to reach a state, and then must evaluate or refresh by
// hand whatever depends on them.
class FormatCommands : public CommandFixture {
protected:
    // The index is set first because the callback gets nothing but the box and has to find the
    // choice there.
    void Choose(TCbox* box, int index) {
        box->SetItemindex(index);
        box->Onchange(*box);
    }
};

TEST_F(FormatCommands, StyleButtonsSetTheStyleByteOfEverySelectedCell) {
    PutCellText("'a", 0, 0);
    Select(0, 0, 1, 1);
    form->UpdateStatusAtCursor();
    Press("Bold");
    Press("Italic");
    // Only one of the four cells held text, so the command must also create the three empty ones.
    // Bold is 1 and italic 2, together 3.
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ(At(r, c)->style, 3) << r << "," << c;
    Press("Bold");
    // A second Bold takes its bit away again and leaves italic: 3 - 1 = 2.
    EXPECT_EQ(At(1, 1)->style, 2);
    EXPECT_TRUE(ActiveSheet()->Modified());
}

TEST_F(FormatCommands, SizeStepsStopAt49And5FromAnEmptyCellsSixteen) {
    Select(0, 0, 0, 0);
    form->spdbtn1->OnUpclick(*form->spdbtn1);
    EXPECT_EQ(At(0, 0)->fontSize, 17);
    // Unbounded, 40 more steps from 17 would reach 57, and the 60 steps down from 49 would reach
    // -11. The limits must hold at 49 and 5.
    for (int i = 0; i < 40; ++i)
        form->spdbtn1->OnUpclick(*form->spdbtn1);
    EXPECT_EQ(At(0, 0)->fontSize, 49);
    EXPECT_GE(GetRowHeight(0), 49);
    for (int i = 0; i < 60; ++i)
        form->spdbtn1->OnDnclick(*form->spdbtn1);
    EXPECT_EQ(At(0, 0)->fontSize, 5);
}

TEST_F(FormatCommands, FormatBoxTakesTheCodeBeforeTheCommaAndShowsFormatAgain) {
    struct Case {
        const char* entry;
        const char* code;
    } cases[] = {{"G,General", "G"}, {"F2,Fixed", "F2"}, {"C2,Currency", "C2"}, {"P2,Percent", "P2"}};
    PutCellText("1.5", 0, 0);
    Select(0, 0, 0, 0);
    for (const Case& c : cases) {
        const auto& items = form->Formatbox->Items();
        // Looked up by text, so the order of the list does not matter; a missing entry ends the
        // test before its index is used.
        const auto it = std::find(items.begin(), items.end(), QString::fromLatin1(c.entry));
        ASSERT_NE(it, items.end()) << c.entry;
        Choose(form->Formatbox, int(it - items.begin()));
        // Only the low seven bits are compared, so higher bits of the cell's format have no say
        // here.
        EXPECT_EQ(At(0, 0)->format & 0x7F, ParseFormatCode(c.code) & 0x7F) << c.entry;
        EXPECT_EQ(form->Formatbox->Caption(), QStringLiteral("Format"));
    }
}

TEST_F(FormatCommands, ColourBoxesSetTextIndexOrBackgroundAndShiftRecoloursTheGrid) {
    PutCellText("'a", 0, 0);
    Cell(FindCell(0, 0))->colour = 0xC0123456u; // both from the sheet
    Select(0, 0, 0, 0);
    form->clrcombo2->SetClr(RGBColor(255, 0, 0));
    form->clrcombo2->Onchange(*form->clrcombo2);
    // The low 24 bits hold the background and the text index starts at bit 24. Red is index 12, so
    // 0xC0123456 becomes 0x8C123456: bit 31 and the background stay.
    EXPECT_EQ(At(0, 0)->colour, (12u << 24) | 0x80123456u); // red, bit 30 cleared
    form->clrcombo1->SetClr(RGBColor(0, 255, 0));
    form->clrcombo1->Onchange(*form->clrcombo1);
    EXPECT_EQ(At(0, 0)->colour, (12u << 24) | 0x0000FF00u); // bit 31 cleared, text kept
    const uint32_t grid = GridLineColor;
    form->ShiftDown = true;
    form->clrcombo2->SetClr(RGBColor(0, 0, 255));
    form->clrcombo2->Onchange(*form->clrcombo2);
    form->ShiftDown = false;
    EXPECT_EQ(GridLineColor, uint32_t(RGBColor(0, 0, 255)));
    EXPECT_NE(GridLineColor, grid);
    // With Shift held the cell is recoloured too: its text index goes from red's 12 to blue's 9.
    EXPECT_EQ(CellColorTextIndex(At(0, 0)->colour), 9);
}

TEST_F(FormatCommands, TypefaceAndSizeBoxesSetTheirByteAndUndoTakesThemBack) {
    Select(0, 0, 1, 0);
    Choose(form->fontbox, 2);
    // Select and At order their coordinates differently: the second selected cell is 1,0 in Select
    // and 0,1 in At.
    EXPECT_EQ(At(0, 1)->typeface, 2);
    Choose(form->Sizebox, 5); // "18"
    EXPECT_EQ(At(0, 0)->fontSize, 18);
    EXPECT_EQ(At(0, 1)->fontSize, 18);
    RunRow(*form, "UndoRedo1");
    // The cell was empty before, so undo may remove it altogether or leave it with another size;
    // either counts.
    EXPECT_TRUE(!At(0, 0) || At(0, 0)->fontSize != 18);
}

TEST_F(FormatCommands, AlignmentButtonsSetTheDefaultPrefixAndCaseButtonsChangeLabels) {
    struct Case {
        const char* button;
        // SpLeft comes last so that the label starts with an apostrophe again, as the case checks
        // below expect.
        char prefix;
    } cases[] = {{"SpRight", '"'}, {"SpCenter", '^'}, {"SpLeft", '\''}};
    PutCellText("'hello world", 0, 0);
    Select(0, 0, 0, 0);
    for (const Case& c : cases) {
        Press(c.button);
        EXPECT_EQ(ActiveSettings.labelPrefix, c.prefix) << c.button;
        EXPECT_EQ(Text(0, 0)[0], c.prefix) << c.button;
    }
    form->spProper->OnUpclick(*form->spProper);
    EXPECT_EQ(Text(0, 0), "'HELLO WORLD");
    form->spProper->OnDnclick(*form->spProper);
    EXPECT_EQ(Text(0, 0), "'Hello World");
}

TEST_F(FormatCommands, TheLockButtonFlipsProtectionAndStaysDownWhileOn) {
    ASSERT_EQ(ActiveSettings.protection, 0);
    Press("SpLock");
    EXPECT_EQ(ActiveSettings.protection, 1);
    EXPECT_TRUE(form->SpLock->Down());
    // The document keeps its own copy of the settings, which must follow the active ones.
    EXPECT_EQ(ActiveSheet()->Document()->settings.protection, 1);
    Press("SpLock");
    EXPECT_EQ(ActiveSettings.protection, 0);
    EXPECT_FALSE(form->SpLock->Down());
}

// Every format the format letters make shows one tag, whole, in the address
// panel, the status tag and @CELL("format"), with protection off and on, on
// a locked and an unlocked cell. Under protection a locked cell's status
// says only "Pr ": it cannot be edited.
TEST_F(FormatCommands, TheAddressPanelTheStatusTagAndCellFormatShowOneTag) {
    // A set, because different letters and digits can give the same code; each code is then tried
    // once.
    std::set<TFormatCode> made;
    for (char letter : std::string("FSECPMAGDTHXL+")) {
        made.insert(ParseFormatCode(std::string(1, letter)));
        for (int n = 0; n <= 15; ++n)
            made.insert(ParseFormatCode(letter + std::to_string(n)));
    }
    made.erase(FmtDefault); // the sheet's own format shows no tag
    PutCellText("1.5", 0, 0);
    PutCellText("@CELL(\"format\",A1)", 0, 1);
    Select(0, 0, 0, 0);
    for (int protection : {0, 1}) {
        ActiveSettings.protection = uint8_t(protection);
        for (TFormatCode code : made) {
            for (TFormatCode locked : {TFormatCode(0), FmtProtectedBit}) {
                const auto format = TFormatCode(code | locked);
                Cell(FindCell(0, 0))->format = format;
                // The format was written straight into the cell, so the formula that reads it is
                // evaluated by hand.
                EvaluateCell(FindCell(0, 1));
                std::string tag, byCell;
                FormatCodeText(format, tag);
                CellStringValue(FindCell(0, 1), byCell);
                EXPECT_EQ(byCell, tag) << std::hex << int(format);
                std::string status, edit;
                CellStatusText(0, 0, status, edit);
                EXPECT_EQ(status, " [" + (protection && locked ? std::string("Pr ") : tag) + "]") << std::hex << int(format);
                form->UpdateStatusAtCursor();
                EXPECT_EQ(form->Panel3->Caption(), QString::fromStdString("A1" + status)) << std::hex << int(format);
            }
        }
    }
    // Twelve decimals read as twelve, not one.
    Cell(FindCell(0, 0))->format = ParseFormatCode("F12");
    form->UpdateStatusAtCursor();
    // Protection is still 1 here, left by the last round of the loop, and the cell's format has no
    // locked bit added.
    EXPECT_EQ(form->Panel3->Caption(), QStringLiteral("A1 [Un F12]"));
}

TEST_F(FormatCommands, APoolRefusalStopsTheStyleWalkWithOutOfMemory) {
    std::vector<std::string> errors;
    ErrorBoxHook = [&](const std::string& t) { errors.push_back(t); };
    // Every block of the pool taken: the next cell cannot be made.
    std::vector<PoolRef> taken;
    for (;;) {
        PoolRef p = 0;
        PoolGetMem(p, PoolLargestRequest);
        if (!p)
            break;
        taken.push_back(p);
    }
    // When the largest request is refused, smaller gaps may remain, so they are used up four bytes
    // at a time. The comma makes p, not the call, the loop's condition. The top bit marks these
    // small blocks in the list.
    for (PoolRef p = 0; PoolGetMem(p, 4), p; p = 0)
        taken.push_back(p | 0x80000000u);
    // The range covers 256 by 8192 cells, yet one message is expected: the walk must end at the
    // first refusal, not report each cell.
    Select(0, 0, 255, 8191);
    SetRangeStyle(GetGridSelection(), -1, -1, 1);
    // Each block goes back with the size it was taken with, after the mark is masked off its
    // reference.
    for (PoolRef p : taken)
        PoolFreeMem(p & 0x7FFFFFFFu, (p & 0x80000000u) ? 4 : PoolLargestRequest);
    ErrorBoxHook = nullptr;
    EXPECT_EQ(errors, std::vector<std::string>{"Error:Out of Memory"});
}

} // namespace
} // namespace krv
