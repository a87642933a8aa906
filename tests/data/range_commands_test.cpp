// The range commands, the special copy and the clipboard exchange through a
// clipboard that keeps what it was given.
#include <gtest/gtest.h>

#include <string>

#include "data/clipboard_block.h"
#include "data/range_commands.h"
#include "data/sheet_state_fixture.h"
#include "engine/values/value_format.h"

namespace krv {
namespace {

using namespace std::string_literals;

// Checks the range commands (erase, format, colours, locks, justify, case, special copy and sizes)
// and the clipboard exchange against a clipboard held in memory. This struct takes the place of
// the system clipboard behind the TClipboardPort interface: it stores the private block and the
// plain text that a copy puts, hands them back to a paste and counts puts and repaints. The
// fixture below installs it for each test. Tests then compare cell texts, attributes and the
// host's messages, often with a State snapshot taken before the command.
struct MemoryClipboard : TClipboardPort {
    bool hasPrivate = false, hasText = false;
    std::string privateBlock, text;
    int textReplaced = 0; // characters of text another program had, that became "?"
    int puts = 0, refreshes = 0;
    // Any other name gets 0, and a block put under that would fail the check in Put.
    uint16_t RegisterFormat(const std::string& name) override { return name == "KRV32D" ? 0xC000 : 0; }
    // Both forms are replaced together, as one copy supplies them both.
    bool Put(uint16_t format, const std::string& p, const std::string& t) override {
        EXPECT_EQ(format, 0xC000);
        ++puts;
        hasPrivate = hasText = true;
        privateBlock = p;
        text = t;
        return true;
    }
    bool Get(uint16_t format, std::string& bytes) override {
        // Failing here is what sends a paste on to the plain text.
        if (format != 0xC000 || !hasPrivate) return false;
        bytes = privateBlock;
        return true;
    }
    bool GetText(std::string& bytes, int& replaced) override {
        // Cleared before the first return, so a caller never reads a count left from an earlier
        // call.
        replaced = 0;
        if (!hasText) return false;
        bytes = text;
        replaced = textReplaced;
        return true;
    }
    void RefreshView() override {
        ++refreshes;
        // Writing the repaint into the list of messages lets a test check that the message comes
        // after it.
        if (log) log->push_back("<refresh>");
    }
    // Where a repaint is noted among the messages, when set.
    std::vector<std::string>* log = nullptr;
    // Plays another program's copy: there is text but no private block, and replaced is the number
    // of characters already turned into "?".
    void Text(const std::string& t, int replaced = 0) {
        hasPrivate = false;
        hasText = true;
        text = t;
        textReplaced = replaced;
    }
};

class RangeCommands : public test::SheetStateFixture {
protected:
    void SetUp() override {
        SheetStateFixture::SetUp();
        // A new object clears the contents, the counters and the log pointer. The port is set
        // before the format is registered, so that the registration reaches this clipboard.
        clip = MemoryClipboard{};
        SetClipboardPort(&clip);
        RegisterSheetClipboardFormat();
    }
    void TearDown() override {
        // Takes the pointer out while clip still exists; the port would otherwise point to a
        // destroyed object after the test.
        SetClipboardPort(nullptr);
        SheetStateFixture::TearDown();
    }
    void PasteText(const std::string& text, const std::string& at) {
        clip.Text(text);
        ClipboardPaste(R(at));
    }
    // Clears the top bit of the format, which is the cell's lock: 0xFF becomes 0x7F and the other
    // bits stay.
    static void Unlock(const std::string& addr) { Cell(At(addr))->format &= 0x7F; }

    MemoryClipboard clip;
};

// The attribute group that follows a cell with default attributes in the private block. F255 is
// the format 0xFF, and the colour is printed as a signed 32-bit number, so 0xC0000000 appears as
// -1073741824.
constexpr const char* Fresh = ";F255,C-1073741824,T255,H0,S0";

TEST_F(RangeCommands, CopyPutsBothBlocksLaidOutFieldByField) {
    Put("A1", "'lbl");
    Put("A2", "12");
    GetCell(1, 1); // B2: a blank cell with attributes
    Cell(At("B2"))->colour = 0x00FF00;
    Cell(At("B2"))->style = 0x11;
    ClipboardCopy(R("A1..B2"), false);
    ASSERT_EQ(clip.puts, 1);
    // Fields are parted by TAB, lines end in CR LF and a NUL closes the block. B1 does not exist
    // and leaves an empty field, while the blank B2 leaves its attributes alone: C65280 is the
    // colour 0x00FF00 and S17 the style 0x11.
    EXPECT_EQ(clip.privateBlock,
              "'lbl"s + Fresh + "\t\r\n12" + Fresh + "\t;F255,C65280,T255,H0,S17\r\n" + '\0');
    // The plain text has neither attributes nor the label prefix, so B1 and B2 look the same in
    // it.
    EXPECT_EQ(clip.text, "lbl\t\r\n12\t\r\n"s + '\0');
    EXPECT_EQ(clip.refreshes, 0);
}

TEST_F(RangeCommands, CutErasesUnlockedCellsAndRefreshes) {
    Put("A1", "1");
    Put("A2", "2");
    // With protection on, cutting erases the unlocked A1 and passes over A2.
    ActiveSettings.protection = 1;
    Unlock("A1");
    ClipboardCopy(R("A1..A2"), true);
    EXPECT_EQ(Text("A1"), "");
    EXPECT_EQ(Text("A2"), "2");
    EXPECT_EQ(clip.refreshes, 1);
}

TEST_F(RangeCommands, PrivateBlockPastesBackExactlyElsewhere) {
    // The semicolons belong to the label, and the attribute group starts with one as well, so the
    // paste must not split at the first it meets.
    Put("A1", "'semi;colon;");
    Put("B1", "+A2*2");
    Put("A2", "7");
    Cell(At("A2"))->format = 0x02;
    Cell(At("A2"))->colour = 0x00FF0000;
    Cell(At("B1"))->style = 0x01;
    Put("C5", "'x");
    // Row index 10 is row 11. Twenty fields in one line test a wide row, and the paste 19 rows
    // lower puts the last of them at T30.
    for (int c = 0; c < 20; ++c) PutCellText(std::to_string(c), 10, c);
    ClipboardCopy(R("A1..T11"), false);
    ClipboardPaste(R("A20"));
    EXPECT_EQ(Text("A20"), "'semi;colon;");
    // Formulas travel as their text, as typed.
    EXPECT_EQ(Text("B20"), "+A2*2");
    EXPECT_EQ(Cell(At("B20"))->style, 0x01);
    EXPECT_EQ(Cell(At("A21"))->format, 0x02);
    EXPECT_EQ(Cell(At("A21"))->colour, 0x00FF0000u);
    // A2 and its copy A21 both hold 7, so 14 would come out either way; it is the text check above
    // that shows the formula was not relocated.
    EXPECT_EQ(Number("B20"), 14);
    EXPECT_EQ(Text("T30"), "19");
    EXPECT_EQ(Text("C24"), "'x");
    EXPECT_EQ(clip.refreshes, 1);
}

TEST_F(RangeCommands, PlainTextPastesAsTypedLineByLine) {
    struct Case {
        std::string text;
        std::vector<std::pair<const char*, const char*>> cells; // address, contents ("-" none)
    };
    const Case cases[] = {
        {"a\tb\r\n1\t2\r\n", {{"C3", "'a"}, {"D3", "'b"}, {"C4", "1"}, {"D4", "2"}, {"C5", "-"}}},
        // Empty lines keep their rows, whatever ends them.
        {"a\r\n\r\n\nb\n", {{"C3", "'a"}, {"C4", "-"}, {"C5", "-"}, {"C6", "'b"}, {"C7", "-"}}},
        {"top\n\nbottom", {{"C3", "'top"}, {"C4", "-"}, {"C5", "'bottom"}}},
        {"top\r\rbottom\r", {{"C3", "'top"}, {"C4", "-"}, {"C5", "'bottom"}, {"C6", "-"}}},
        // A lone CR ends a line; a NUL ends the text.
        {"a\rb\0c\r\nd"s, {{"C3", "'a"}, {"C4", "'b"}, {"C5", "-"}}},
        // An empty field between TABs is entered, one after the last TAB is not.
        {"\tx\t\t", {{"C3", "-"}, {"D3", "'x"}, {"E3", "-"}}},
        // A ";" in plain text is part of the text, not an attribute group.
        {"a;F2,C5\tb;S1", {{"C3", "'a;F2,C5"}, {"D3", "'b;S1"}}},
    };
    for (const Case& c : cases) {
        // Calling TearDown and SetUp by hand gives each case a fresh sheet and clipboard within
        // one test.
        TearDown();
        SetUp();
        PasteText(c.text, "C3");
        for (const auto& [addr, contents] : c.cells) EXPECT_EQ(Text(addr), contents) << addr << " of " << c.text;
        // Plain text brings no attributes, so a pasted cell keeps the default format, even where
        // the text reads like an attribute group. The condition covers the case whose first field
        // is empty.
        if (At("C3")) { EXPECT_EQ(Cell(At("C3"))->format, 0xFF); }
    }
}

TEST_F(RangeCommands, AFieldThatIsNoNumberOrFormulaPastesAsALabelAndUndoRestores) {
    Put("A1", "old");
    Put("B2", "5");
    const std::string before = State();
    // The lines have different numbers of fields. "+@@(" cannot be read as a formula, and neither
    // "1,234" nor "-" is a number, so these three become labels, while +A1*2 is entered and gives
    // 2 from the pasted 1.
    PasteText("1\t2\r\n3\t+@@(\t4\r\n1,234\t+A1*2\t-\r\n5", "A1");
    const std::pair<const char*, const char*> cells[] = {
        {"A1", "1"}, {"B1", "2"}, {"A2", "3"}, {"B2", "'+@@("}, {"C2", "4"},
        {"A3", "'1,234"}, {"B3", "+A1*2"}, {"C3", "'-"}, {"A4", "5"},
    };
    for (const auto& [addr, contents] : cells) EXPECT_EQ(Text(addr), contents) << addr;
    EXPECT_EQ(Number("B3"), 2);
    // Turning a field into a label is silent.
    EXPECT_TRUE(host.boxes.empty());
    RestoreUndo(true);
    EXPECT_EQ(State(), before);
}

TEST_F(RangeCommands, EmptyRowsKeepTheirPlaceInCopyAndPaste) {
    Put("A1", "'top");
    Put("A2", "1");
    Put("A4", "'bottom");
    for (const bool privateForm : {true, false}) {
        ClipboardCopy(R("A1..A4"), false);
        // The copy supplies both forms; clearing the flag in the second round makes the paste use
        // the text.
        clip.hasPrivate = privateForm;
        ClipboardPaste(R("F1"));
        EXPECT_EQ(Text("F1"), "'top") << privateForm;
        EXPECT_EQ(Text("F2"), "1") << privateForm;
        EXPECT_EQ(Text("F3"), "-") << privateForm;
        EXPECT_EQ(Text("F4"), "'bottom") << privateForm;
        EXPECT_EQ(Text("F5"), "-") << privateForm;
        // Removes the pasted cells, so the second form cannot pass on what the first one left.
        RestoreUndo(true);
    }
}

// What does not fit the sheet is left out: the fields past column IV of
// each line (the lines after go on), the lines past the last row and, of a
// text over 64,000 bytes, the lines past the last whole line within them.
// One message after the repaint counts every line of the text that did not
// arrive.
TEST_F(RangeCommands, PasteLeavesOutWhatPassesTheSheetsEdgeAndSaysHowMuch) {
    std::string many;
    // About 49,000 bytes, below the text limit, so the last row of the sheet alone cuts this one:
    // 10000 - 8192 = 1808 lines.
    for (int i = 1; i <= 10000; ++i) many += std::to_string(i) + "\n";
    auto lines = [](int n, const std::string& line) {
        std::string text;
        for (int i = 0; i < n; ++i) text += line;
        return text;
    };
    // 93,400 bytes: 10,000 lines, every hundredth of 17 fields, one more than
    // IG..IV holds. 3193 lines reach rows 5000..8192 (32 of them wide).
    std::string wide;
    // Every hundredth line is 43 bytes long and the others 9: 100 * 43 + 9900 * 9 = 93,400. Of the
    // lines that fit, numbers 0, 100 and so on up to 3100 are wide, which makes the 32 that are
    // cut.
    for (int i = 0; i < 10000; ++i)
        wide += i % 100 ? "abcdefg\r\n" : "1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t11\t12\t13\t14\t15\t16\t17\r\n";
    struct Case {
        const char* name;
        std::string text, at;
        std::vector<std::pair<const char*, const char*>> cells;
        std::string box;
    } cases[] = {
        {"a wide line", "1\t2\t3\r\n4\t5", "IU1", {{"IV1", "2"}, {"IU2", "4"}, {"IV2", "5"}},
         "Error:Fields past column IV left out: 1 line cut"},
        {"past the last row", "1\r\n2\r\n3", "A8191", {{"A8192", "2"}},
         "Error:Paste stopped at the last row: 1 line left out"},
        {"10,000 lines", many, "A1", {{"A1", "1"}, {"A8192", "8192"}},
         "Error:Paste stopped at the last row: 1808 lines left out"},
        {"both", "1\t2\t3\n4\t5\t6\n7\n", "IU8191", {{"IV8191", "2"}, {"IV8192", "5"}},
         "Error:Paste stopped at the last row: 1 line left out, 2 lines cut at column IV"},
        // 72,000 bytes: 5333 whole lines in the first 64,000.
        {"over 64,000 bytes", lines(6000, "abcdefghij\r\n"), "A1", {{"A5333", "'abcdefghij"}, {"A5334", "-"}},
         "Error:Clipboard over 64,000 bytes: 667 lines left out"},
        // 70,000 bytes, the 64,000th a CR whose LF is past them: 9143 lines
        // within, of which 951 pass the last row, and 857 past the limit.
        {"over 64,000 bytes and the last row", lines(10000, "abcde\r\n"), "A1", {{"A8192", "'abcde"}},
         "Error:Paste stopped at the last row: 1808 lines left out"},
        {"over 64,000 bytes, the last row and column IV", wide, "IG5000",
         {{"IG5000", "1"}, {"IV5000", "16"}, {"IG5001", "'abcdefg"}, {"IG8192", "'abcdefg"}, {"IV8100", "16"}},
         "Error:Paste stopped at the last row: 6807 lines left out, 32 lines cut at column IV"},
    };
    // Repaints now go into the same list as the messages.
    clip.log = &host.boxes;
    for (const Case& c : cases) {
        FreeAllCells();
        host.boxes.clear();
        PasteText(c.text, c.at);
        for (const auto& [addr, text] : c.cells) EXPECT_EQ(Text(addr), text) << c.name << " " << addr;
        // The whole list is compared, so there must be one repaint, then one message that covers
        // all that was left out.
        EXPECT_EQ(host.boxes, (std::vector<std::string>{"<refresh>", c.box})) << c.name;
    }
}

// Text from another program with characters the sheet cannot hold pastes
// with "?" in their place, and a message after the repaint says how many.
TEST_F(RangeCommands, APasteSaysHowManyCharactersTheSheetCannotHoldItReplaced) {
    const struct {
        std::string text, at;
        int replaced;
        std::vector<std::string> boxes;
    } cases[] = {
        {"caf?", "A1", 1, {"<refresh>", "Error:1 character the sheet cannot hold was replaced by ?"}},
        {"what?", "A1", 0, {"<refresh>"}},
        {"1\t2\t?", "IU1", 1,
         {"<refresh>", "Error:Fields past column IV left out: 1 line cut; 1 character the sheet cannot hold was "
                       "replaced by ?"}},
        {"caf?\t?+1\r\n??", "A1", 4, {"<refresh>", "Error:4 characters the sheet cannot hold were replaced by ?"}},
    };
    clip.log = &host.boxes;
    for (const auto& c : cases) {
        FreeAllCells();
        host.boxes.clear();
        clip.Text(c.text, c.replaced);
        // The box for IU1 also shows that a cut line and replaced characters share one message.
        ClipboardPaste(R(c.at));
        EXPECT_EQ(host.boxes, c.boxes) << c.text;
    }
    EXPECT_EQ(Text("A1"), "'caf?");
    EXPECT_EQ(Text("B1"), "'?+1");
    EXPECT_EQ(Text("A2"), "'??");
    // The sheet's own block holds only what the sheet held.
    ClipboardCopy(R("A1..B2"), false);
    // The private block is still there and is preferred, so this count, which goes with the plain
    // text, must not be reported.
    clip.textReplaced = 3;
    host.boxes.clear();
    ClipboardPaste(R("D1"));
    EXPECT_EQ(Text("E1"), "'?+1");
    EXPECT_EQ(host.boxes, std::vector<std::string>{"<refresh>"});
}

TEST_F(RangeCommands, OverlongClipboardTextPastesOnlyItsWholeFirstLines) {
    std::string text;
    while (text.size() < ClipboardBlockMax + 500) text += "abcdefghij\r\n";
    PasteText(text, "A1");
    // Each line takes 12 bytes, so this is the number of lines that lie completely within the
    // limit; the one cut by it is dropped whole, not pasted in part.
    const int whole = int(ClipboardBlockMax / 12);
    EXPECT_EQ(Text("A" + std::to_string(whole)), "'abcdefghij");
    EXPECT_EQ(Text("A" + std::to_string(whole + 1)), "-");
    ASSERT_EQ(host.boxes.size(), 1u);
}

TEST_F(RangeCommands, BlockOverTheLimitIsRefusedAndNothingIsPut) {
    const std::string wide(200, 'w');
    // The text and its line end alone take 202 bytes a row, 80,800 for 400 rows and so over
    // 64,000. With prefix and default attributes a row takes 232 bytes, and the 250 rows tried
    // below still fit with about 58,000.
    for (int r = 0; r < 400; ++r) PutCellText("'" + wide, r, 0);
    std::string block;
    EXPECT_FALSE(BuildClipboardBlock(R("A1..A400"), false, block));
    // A refused block is handed back empty, not half built.
    EXPECT_TRUE(block.empty());
    // A cut, so the cells may be erased only once the block is on the clipboard; here it never
    // gets there.
    ClipboardCopy(R("A1..A400"), true);
    EXPECT_EQ(clip.puts, 0);
    EXPECT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(Text("A1"), "'" + wide); // the cut did not erase
    EXPECT_TRUE(BuildClipboardBlock(R("A1..A250"), false, block));
    EXPECT_LE(block.size(), ClipboardBlockMax);
}

TEST_F(RangeCommands, EraseFormatAndColoursRespectLocks) {
    Put("A1", "1");
    Put("A2", "2");
    Put("B1", "+A1+A2");
    ActiveSettings.protection = 1;
    Unlock("A1");
    RangeErase(R("A1..A2"));
    EXPECT_EQ(Text("A1"), "");
    EXPECT_EQ(Text("A2"), "2");
    // A1 counts as 0 after the erase, and the formula has been worked out again: 0 + 2.
    EXPECT_EQ(Number("B1"), 2);
    // 0x82 is the format 0x02 with the lock bit set. The command changes the lower bits and leaves
    // the lock to RangeProtect and RangeUnprotect.
    RangeSetFormat(R("A1..A3"), 0x82);
    EXPECT_EQ(Cell(At("A1"))->format, 0x02); // its own lock bit kept
    EXPECT_EQ(Cell(At("A2"))->format, 0xFF); // locked: unchanged
    EXPECT_EQ(Cell(At("A3"))->format, 0xFF); // created, locked from the template
    ActiveSettings.protection = 0;
    // With protection off the locked A2 takes the colour.
    RangeSetColors(R("A1..A2"), 0x0000FF);
    EXPECT_EQ(Cell(At("A2"))->colour, 0x0000FFu);
    RangeUnprotect(R("A2"));
    EXPECT_EQ(Cell(At("A2"))->format, 0x7F);
    // Sets just the lock bit, so A1 goes from 0x02 to 0x82.
    RangeProtect(R("A1..A2"));
    EXPECT_EQ(Cell(At("A1"))->format, 0x82);
}

TEST_F(RangeCommands, LabelPrefixAndChangeCase) {
    Put("A1", "'hello world");
    Put("A2", "'");
    Put("A3", "5");
    Put("A4", "'  tidy   me ");
    // The range mixes a label, a label with nothing after its prefix and a number; the last two
    // must come through unchanged.
    RangeChangeCase(R("A1..A3"), CaseProper);
    EXPECT_EQ(Text("A1"), "'Hello World");
    EXPECT_EQ(Text("A2"), "'");
    EXPECT_EQ(Text("A3"), "5");
    // Spaces at both ends go, and a run of them between words shrinks to one.
    RangeChangeCase(R("A4"), CaseTidySpaces);
    EXPECT_EQ(Text("A4"), "'tidy me");
    // A code that stands for no case change leaves the label as it is.
    RangeChangeCase(R("A1"), 9);
    EXPECT_EQ(Text("A1"), "'Hello World");
    // Exchanges the first character of the labels and leaves the number in A3 alone.
    RangeLabelPrefix(R("A1..A4"), '^');
    EXPECT_EQ(Text("A1"), "^Hello World");
    EXPECT_EQ(Text("A3"), "5");
}

TEST_F(RangeCommands, JustifySetsAlignmentAndPrefixesAndRefusesOtherCodes) {
    Put("B1", "'left");
    Put("B3", "7");
    Put("B4", "'/cmd");
    { // a label whose prefix is "/"
        const PoolRef p = GetCell(1, 1);
        // The text is set directly, since typing "/cmd" is not a sure way to get a label that
        // begins with "/".
        Cell(p)->text = NewHeapString("/cmd");
        Cell(p)->kind = KindLabel;
    }
    // Code 3 centres. A1 did not exist and becomes a label with just a prefix, the labels change
    // to ^, the number in B3 gets the style alone, and the "/" label keeps its prefix.
    RangeJustify(R("A1..B3"), 3);
    EXPECT_EQ(Text("A1"), "^");
    // The code sits in bits 4 to 6 of the style: 3 shifted left by 4 is 0x30.
    EXPECT_EQ(Cell(At("A1"))->style & 0x70, 0x30);
    EXPECT_EQ(Text("B1"), "^left");
    EXPECT_EQ(Text("B2"), "/cmd");
    EXPECT_EQ(Text("B4"), "'/cmd"); // outside the range
    EXPECT_EQ(Cell(At("B3"))->style & 0x70, 0x30);
    // 6 & 3 = 2, which gives the prefix for right alignment.
    RangeJustify(R("B1"), 6); // only the low two bits count
    EXPECT_EQ(Text("B1"), "\"left");
    const std::string before = State();
    // The low two bits of 0, 4 and 8 are all 0, which names no alignment. Each call brings a
    // message and changes nothing.
    for (int code : {0, 4, 8}) RangeJustify(R("B1"), code);
    EXPECT_EQ(State(), before);
    EXPECT_EQ(host.boxes.size(), 3u);
}

TEST_F(RangeCommands, SpecialCopyModes) {
    Put("A1", "4");
    Put("B1", "0");
    Put("C1", "'lbl");
    Put("D1", "+A1*2");
    GetCell(0, 4); // E1: attributes only
    // A single source cell fills the whole 2x2 output with its value, 4*2 = 8, not with the
    // formula.
    RangeCopySpecial(CopyValue, R("D1"), R("G1..H2"), 1);
    for (const char* a : {"G1", "H1", "G2", "H2"}) EXPECT_EQ(Text(a), "8") << a;
    // Numbers become 1/x, so 4 gives 0.25 and the formula's 8 gives 0.125. Zero has no inverse and
    // gives @ERR, and the label is copied as it is.
    RangeCopySpecial(CopyInvert, R("A1..E1"), R("A3"), 1);
    EXPECT_EQ(Text("A3"), "0.25");
    EXPECT_EQ(Text("B3"), "@ERR");
    EXPECT_EQ(Text("C3"), "'lbl");
    EXPECT_EQ(Text("D3"), "0.125");
    // A cell with attributes but no contents counts as 0 when its value is copied.
    RangeCopySpecial(CopyValue, R("E1"), R("E5"), 1);
    EXPECT_EQ(Text("E5"), "0");
    RangeCopySpecial(CopyScale, R("A1..B1"), R("A6"), 2.5);
    EXPECT_EQ(Text("A6"), "10");
    // The row A1..C1 becomes the column J1..J3.
    RangeCopySpecial(CopyTranspose, R("A1..C1"), R("J1"), 1);
    EXPECT_EQ(Text("J1"), "4");
    EXPECT_EQ(Text("J2"), "0");
    EXPECT_EQ(Text("J3"), "'lbl");
    RangeCopySpecial(CopyFormula, R("D1"), R("K5"), 1);
    EXPECT_EQ(Text("K5"), "+A1*2"); // entered as it reads, not relocated
}

TEST_F(RangeCommands, TransposeOntoItsOwnSourceReadsItAllFirst) {
    const char* cells[3][3] = {{"1", "2", "3"}, {"4", "5", "6"}, {"7", "8", "9"}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) PutCellText(cells[r][c], r, c);
    RangeCopySpecial(CopyTranspose, R("A1..C3"), R("A1"), 1);
    // Cell (r, c) must hold what stood at (c, r), which was c*3 + r + 1. A2 needs the 2 from B1;
    // if the copy wrote as it read, B1 would already hold 4.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(CellNumber(FindCell(r, c)), (c * 3 + r) + 1) << r << "," << c;
}

TEST_F(RangeCommands, SpecialCopyPastTheEdgeIsRefusedWhole) {
    Put("A1", "1");
    Put("A2", "2");
    const std::string before = State();
    // Two rows become two columns, but IV is the last one. The next call needs a row below 8192.
    // In both the first cell would fit, and still nothing is written.
    RangeCopySpecial(CopyTranspose, R("A1..A2"), R("IV1"), 1);
    RangeCopySpecial(CopyValue, R("A1..A2"), R("B8192"), 1);
    EXPECT_EQ(State(), before);
    EXPECT_EQ(host.boxes.size(), 2u);
}

TEST_F(RangeCommands, RowHeightsAndColumnWidthsGoToTheStoredSizes) {
    RangeRowHeights(R("A2..B4"), 30);
    RangeColWidths(R("B1..C1"), 12);
    // The size arrays count from 0, so rows 2 to 4 are the indexes 1 to 3 and columns B and C are
    // 1 and 2. Checking the neighbours shows that the sizes stop at the edges of the range.
    EXPECT_EQ((*CurRowSizes())[0], DefaultSizeMark);
    EXPECT_EQ((*CurRowSizes())[3], 30);
    EXPECT_EQ((*CurColSizes())[2], 12);
    EXPECT_EQ((*CurColSizes())[3], DefaultSizeMark);
}

TEST_F(RangeCommands, RangesOutsideTheSheetAreRefusedWithAMessage) {
    Put("A1", "1");
    const std::string before = State();
    // 9000 lies past the last row; the paste below gets a negative corner instead. Five calls must
    // bring five messages and change no cell.
    const TRangeRec bad{0, 0, 3, 9000};
    RangeErase(bad);
    RangeSetFormat(bad, 2);
    ClipboardCopy(bad, true);
    ClipboardPaste(TRangeRec{-2, 0, 0, 0});
    RangeCopySpecial(CopyValue, R("A1"), bad, 1);
    EXPECT_EQ(State(), before);
    EXPECT_EQ(host.boxes.size(), 5u);
    // The empty range does nothing, silently.
    RangeErase(TRangeRec{});
    EXPECT_EQ(host.boxes.size(), 5u);
}

} // namespace
} // namespace krv
