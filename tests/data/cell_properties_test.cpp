// The attributes the properties dialog applies to a range: only the changed
// pages, edges for borders, protection, the pool's limits, and Undo.
#include <gtest/gtest.h>

#include <string>

#include "data/cell_properties.h"
#include "data/sheet_state_fixture.h"
#include "engine/sheet/undo.h"

namespace krv {
namespace {

class CellProperties : public test::SheetStateFixture {
protected:
    static const TCellRec* C(const std::string& a) { return Cell(At(a)); }
};

TEST_F(CellProperties, OnlyTheChangedPagesApply) {
    Put("B2", "'label");
    Put("B3", "12");
    TCellRec* b2 = Cell(At("B2"));
    b2->format = 0x12;
    b2->typeface = 3;
    b2->fontSize = 14;
    b2->style = 0x21;
    b2->border = 0x55;
    b2->colour = 0x05123456;
    TCellProperties p;
    p.shade = 0x00FF0000;
    p.format = 0x05;
    ASSERT_TRUE(ApplyCellProperties(R("B2..B3"), p, PropShade));
    EXPECT_EQ(C("B2")->colour, 0x05FF0000u); // text colour kept, background replaced
    EXPECT_EQ(C("B2")->format, 0x12);
    EXPECT_EQ(C("B2")->typeface, 3);
    EXPECT_EQ(C("B2")->fontSize, 14);
    EXPECT_EQ(C("B2")->style, 0x21);
    EXPECT_EQ(C("B2")->border, 0x55);
    EXPECT_EQ(Text("B2"), "'label");
    // The default shade gives the sheet's background back.
    p.shade = 0x80000000u;
    ApplyCellProperties(R("B2"), p, PropShade);
    EXPECT_EQ(C("B2")->colour, 0x85000000u);
}

TEST_F(CellProperties, EachPageSetsItsFields) {
    Put("A1", "'abc");
    Put("A2", "7");
    Cell(At("A1"))->format = 0x80 | 0x12;
    Cell(At("A2"))->style = 0x07;
    TCellProperties p;
    p.format = 0x23;
    p.typeface = 2;
    p.fontSize = 18;
    p.style = 0x05;
    p.textColour = 12;
    p.prefix = '"';
    p.alignment = 2;
    p.lockBit = 0;
    ASSERT_TRUE(ApplyCellProperties(R("A1..A2"), p, PropFormat | PropTypeface | PropPrefix | PropLock));
    EXPECT_EQ(C("A1")->format, 0x23); // format kept the lock until the lock page cleared it
    EXPECT_EQ(C("A1")->typeface, 2);
    EXPECT_EQ(C("A1")->fontSize, 18);
    EXPECT_EQ(C("A1")->style & 0x0F, 0x05);
    EXPECT_EQ(C("A1")->colour >> 24 & 0x7F, 12u);
    EXPECT_EQ(Text("A1"), "\"abc"); // a label takes the prefix
    EXPECT_EQ(C("A2")->style, 0x20 | 0x05); // a number takes the alignment
    EXPECT_EQ(Text("A2"), "7");
}

TEST_F(CellProperties, BordersGoToTheSidesTheApplyModeNames) {
    struct Case {
        int apply;
        uint8_t b2, c3, d4, c2;
    } cases[] = {
        // Thick: 2 on each side; left bits 0-1, bottom 2-3, right 4-5, top 6-7.
        {BorderOut, 0x82, 0x00, 0x28, 0x80},
        {BorderIn, 0x28, 0xAA, 0x82, 0x2A},
        {BorderAll, 0xAA, 0xAA, 0xAA, 0xAA},
        {BorderClear, 0x00, 0x00, 0x00, 0x00},
    };
    for (const Case& c : cases) {
        TCellProperties p;
        p.borderPattern = 0xAA;
        p.borderApply = c.apply;
        ASSERT_TRUE(ApplyCellProperties(R("B2..D4"), p, PropBorder));
        EXPECT_EQ(C("B2")->border, c.b2) << c.apply;
        EXPECT_EQ(C("C3")->border, c.c3) << c.apply;
        EXPECT_EQ(C("D4")->border, c.d4) << c.apply;
        EXPECT_EQ(C("C2")->border, c.c2) << c.apply;
    }
}

TEST_F(CellProperties, UnderProtectionOnlyUnlockedCellsChange) {
    Put("A1", "1");
    Put("A2", "2");
    Cell(At("A1"))->format |= 0x80;
    Cell(At("A2"))->format &= 0x7F;
    ActiveSettings.protection = 1;
    TCellProperties p;
    p.lockBit = 0;
    p.shade = 0x000000FF;
    ASSERT_TRUE(ApplyCellProperties(R("A1..A3"), p, PropLock | PropShade));
    EXPECT_EQ(C("A1")->format & 0x80, 0x80);
    EXPECT_EQ(C("A1")->colour & 0xFFFFFF, 0u);
    EXPECT_EQ(C("A2")->colour & 0xFFFFFF, 0xFFu);
    EXPECT_EQ(At("A3"), 0u); // a missing cell counts as locked: none is made
}

TEST_F(CellProperties, MissingCellsAreMadeAndOkIsUndoable) {
    Put("B2", "5");
    const std::string before = State();
    TCellProperties p;
    p.format = 0x02;
    ASSERT_TRUE(ApplyCellProperties(R("A1..C3"), p, PropFormat));
    EXPECT_EQ(C("C3")->format & 0x7F, 0x02); // a new cell keeps its lock
    EXPECT_EQ(C("B2")->format & 0x7F, 0x02);
    ASSERT_TRUE(UndoAvailable());
    RestoreUndo(true);
    EXPECT_EQ(State(), before);
}

TEST_F(CellProperties, ASelectionThePoolCannotHoldIsRefusedWholeWithOutOfMemory) {
    Put("A1", "'keep");
    const std::string before = State();
    TCellProperties p;
    p.format = 0x02;
    EXPECT_FALSE(ApplyCellProperties(R("A1..IV8192"), p, PropFormat));
    EXPECT_EQ(host.boxes, (std::vector<std::string>{"Error:Out of Memory"}));
    EXPECT_EQ(State(), before); // nothing half-applied
}

} // namespace
} // namespace krv
