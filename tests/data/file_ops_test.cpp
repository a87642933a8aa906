/*
 * Saves worksheets to real files, opens or merges them again, and compares what comes back with
 * what was put in. The usual path is to fill the current document with Put or direct field writes,
 * call Save, then Open or ReadWorksheetFile, and read the result through Number, Label, Kind or
 * whole snapshots. NewDoc and Open change which document those helpers see, so the order of the
 * calls matters. Messages gather in host.boxes, which a test clears before the step whose message
 * it checks. The failure tests also look at the bytes on disk and at the directory listing, so
 * that a refused save can be told from a half-done one.
 */
#include <algorithm>
#include <cerrno>
#include <bit>
#include <cstring>
#include <random>
#include <tuple>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "engine/files/disk_path.h"
#include "engine/files/file_beside.h"
#include <sys/stat.h>

#include "data/tool_state.h"
#include "data/worksheet/wks_records.h"
#include "engine/formula/dependents.h"
#include "engine/values/addresses.h"
#include "engine/formula/formula_printer.h"
#include "engine/store/range_names.h"
#include "engine/values/text_routines.h"
#include "tests/data/exchange_fixture.h"
#include "tests/data/sheet_fixture.h"
#include "tests/unprivileged.h"

namespace krv::test {
namespace {

namespace fs = std::filesystem;

// The base of the other fixtures here. BuildRichDocument gives a document with a value other than
// the usual one in many places, and Comparable makes two saved files fit for a byte-by-byte
// comparison.
class FileOpsTest : public SheetFixture {
protected:
    // A document that uses every record of the file.
    void BuildRichDocument() {
        records->SetTypefaces({"Arial", "Courier New", "Times New Roman"});
        Put("5", 0, 0);
        Put("-2.75", 1, 0);
        Put("'" + std::string(239, 'L'), 2, 0);
        Put("+A1*2+$A$2", 0, 1);
        Put("+A3", 1, 1);
        Put("+1/0", 2, 1);
        PutLongestFormula(3, 1);
        // Row 8191 and column 255 are the last ones of the sheet, so this cell checks the far
        // corner of the address range.
        Put("^centre", 8191, 255);
        TCellRec* c = Cell(FindCell(0, 0));
        c->typeface = 2;
        c->fontSize = 18;
        c->style = 0x21;
        c->border = 0x44;
        c->colour = 0x0C00FF00;
        c->format = 0x02;
        // GetCell makes the cell when it is not there, while FindCell gives 0. Nothing is typed at
        // 5,5, so only the border gives the file a reason to carry this blank.
        Cell(GetCell(5, 5))->border = 1; // a blank with a border
        // Both names go in at place 1, so the second pushes the first to place 2 and the table
        // ends in name order: B, then TWELVECHARSX. The check after opening relies on that 2.
        InsertRangeName("TWELVECHARSX", TRangeRec{0, 0, 1, 2}, 1, RangeNameCount);
        InsertRangeName("B", TRangeRec{1, 1, 1, 1}, 1, RangeNameCount);
        TSheetSettings& s = ActiveSettings;
        s.protection = 1;
        s.manualRecalc = 1;
        s.labelPrefix = '"';
        s.hideZeros = 1;
        s.colourNegative = 1;
        s.colours[ClrCursor] = 0x00123456;
        // Each range gets its own corners, so that two swapped or shifted ones show. Range 3, for
        // example, runs from column 3, row 3 to column 4, row 5.
        for (int i = 0; i < 16; ++i) MakeRange(s.ranges[i], i, i, i + 1, i + 2);
        s.header.set("head");
        s.footer.set("foot");
        s.title.set("Budget");
        s.comments.set("Second draft");
        s.createdTime = 0.5;
        s.createdDate = 36000;
        s.margins[4] = 0.25;
        WksSplitMode = 1;
        WksSyncFlag = true;
        WksDefaultWidth = 12;
        WksTableType = 2;
        SortAscending[3] = false;
        SortAscending[4] = false;
        // The values run 7, 6, 5 down to 1 and start again at 7. None is 0, so after the array is
        // filled with 0 a term that the file did not bring back is seen.
        for (int i = 0; i < RegressionTermCount; ++i) RegressionTerms[size_t(i)] = uint8_t(7 - i % 7);
        CurGraph.GraphType = 4;
        CurGraph.Divisions = 3; // a tail byte
        std::strcpy(CurGraph.Titles[0], "Sales");
        ASSERT_EQ(SaveGraphAs("PIE"), 1);
        CurGraph.GraphType = 5;
        CurGraph.TextStyle[2] = 9;
        // CurGraph is the working copy and SaveGraphAs stores it under a name. PIE keeps type 4,
        // while the working copy goes on as type 5, so the file must carry the two stored graphs
        // and the current one separately.
        ASSERT_EQ(SaveGraphAs("BARS"), 2);
        (*CurColSizes())[0] = 20;
        (*CurColSizes())[255] = 3;
        (*CurRowSizes())[8191] = 40;
        TWorksheetWindowRecords& w = WindowRecords();
        w.ClearTabNames();
        w.AddTabName("Summary");
        w.AddTabName(std::string(80, 'T'));
        TSheetButtonRec b{};
        b.caption.set("Run");
        b.macro.set("{Beep}{Calc}");
        b.anchorRow = 3;
        b.anchorCol = 2;
        b.dx = -4;
        b.dy = 7;
        b.width = 60;
        b.height = 22;
        w.AddSheetButton(b);
        TWindowStateRec st;
        st.pageCount = 4;
        st.splitSideBySide = 1;
        st.synced = 1;
        st.activePane = 1;
        st.pane1 = TPaneView{4, 100, 2, 90};
        st.height1 = 300;
        st.width1 = 400;
        // The second pane is the active one, and its first two numbers, 9 and 2050, are the
        // cursor's column and row. CursorCol and CursorRow are set to the same place below, so
        // that both agree when the file is written.
        st.pane2 = TPaneView{9, 2050, 8, 2048};
        st.fixColFirst = 0;
        st.fixColLast = 2;
        st.fixRowFirst = 0;
        st.fixRowLast = 1;
        w.SetWindowState(st, true);
        w.SetSheetFont(TSheetFontRec{14, 3, "Times New Roman"});
        CursorRow = 2050;
        CursorCol = 9;
        PoolRef uf = 0;
        PoolGetMem(uf, UserFuncRecSize);
        TUserFunc* u = PoolAs<TUserFunc>(uf);
        *u = TUserFunc{};
        u->name.set("TAX");
        u->formula.set("@A(1)*0.2");
        const int32_t one = 1;
        // The count is copied in as four bytes at the field's offset, which works whatever the
        // alignment of the field is.
        std::memcpy(reinterpret_cast<uint8_t*>(u) + offsetof(TUserFunc, argCount), &one, 4);
        SheetFuncs[0] = uf;
        SheetFuncCount = 1;
    }
    // The file's records with the document number (which differs by
    // document) blanked.
    static Bytes Comparable(Bytes b) {
        // Walks the records by their headers: two bytes of opcode and two of length, low byte
        // first, then the data. A record with opcode 1 and no data ends a section. The first one
        // is followed by two bytes that belong to no record and are stepped over; the second one
        // ends the walk. Without that step of two, every header in the tail would be read from the
        // wrong place.
        size_t pos = 0;
        bool inTail = false;
        while (pos + 4 <= b.size()) {
            const int op = b[pos] | (b[pos + 1] << 8), len = b[pos + 2] | (b[pos + 3] << 8);
            // The data starts at pos + 4, so pos + 5 is the second of the record's two data bytes.
            // In a record 07 00 02 00 aa bb, only bb becomes 0. The test on inTail leaves a record
            // of the same opcode in the first section untouched.
            if (inTail && op == 7 && len == 2) b[pos + 5] = 0;
            pos += 4 + size_t(len);
            if (op == 1 && len == 0) {
                if (inTail) break;
                inTail = true;
                pos += 2;
            }
        }
        return b;
    }
};

// Saves the rich document, resets the process-wide values, opens the file and checks field by
// field. The reset matters: those globals outlive the document, so without it a value that the
// file never carried would still look right. At the end the opened document is saved again and
// compared with the first file, which also covers fields that have no check of their own.
TEST_F(FileOpsTest, SaveAndOpenKeepEverythingTheFormatCarries) {
    BuildRichDocument();
    ASSERT_TRUE(Save("RICH.WKS"));
    EXPECT_EQ(ActiveSettings.modified, 0);
    const Bytes first = FileBytes(Path("RICH.WKS"));

    // The process-wide values come from the file again.
    WksSplitMode = 0;
    WksSyncFlag = false;
    WksDefaultWidth = 0;
    WksTableType = 1;
    SortAscending[3] = SortAscending[4] = true;
    RegressionTerms.fill(0);
    CursorRow = CursorCol = 0;
    Open("RICH.WKS");
    ASSERT_TRUE(host.boxes.empty()) << host.boxes[0];

    EXPECT_EQ(Number(0, 0), 5);
    EXPECT_EQ(Kind(0, 0), KindInteger);
    EXPECT_EQ(Number(1, 0), -2.75);
    EXPECT_EQ(Label(2, 0), "'" + std::string(239, 'L'));
    EXPECT_EQ(Label(8191, 255), "^centre");
    std::string text;
    FormulaText(FormulaCodeBytes(FindCell(0, 1)), text);
    EXPECT_EQ(text, "+A:A1*2+A:$A$2"); // four pages now
    // A1 is 5 and A2 is -2.75, so +A1*2+$A$2 gives 10 - 2.75 = 7.25.
    EXPECT_EQ(Number(0, 1), 7.25);
    std::string result;
    CellStringValue(FindCell(1, 1), result);
    // The formula takes the label's text without its prefix: the cell holds an apostrophe and 239
    // letters, the result only the 239 letters.
    EXPECT_EQ(result, std::string(239, 'L'));
    EXPECT_EQ(Kind(2, 1), KindFormulaNumber | KindErrorBit);
    EXPECT_EQ(FormulaCodeOf(Cell(FindCell(3, 1))->text), LongestCode());
    const TCellRec* c = Cell(FindCell(0, 0));
    EXPECT_EQ(c->typeface, 2);
    EXPECT_EQ(c->fontSize, 18);
    EXPECT_EQ(c->style, 0x21);
    EXPECT_EQ(c->border, 0x44);
    EXPECT_EQ(c->colour, 0x0C00FF00u);
    EXPECT_EQ(c->format, 0x02);
    EXPECT_EQ(Cell(FindCell(5, 5))->border, 1);
    ASSERT_EQ(RangeNameCount, 2);
    EXPECT_EQ(FindRangeName("TWELVECHARSX"), 2);
    EXPECT_EQ(PoolAs<TRangeName>(RangeNames[2])->range, (TRangeRec{0, 0, 1, 2}));
    EXPECT_EQ(ActiveSettings.protection, 1);
    EXPECT_EQ(ActiveSettings.manualRecalc, 1);
    EXPECT_EQ(ActiveSettings.labelPrefix, '"');
    EXPECT_EQ(ActiveSettings.hideZeros, 1);
    EXPECT_EQ(ActiveSettings.colourNegative, 1);
    EXPECT_EQ(uint32_t(ActiveSettings.colours[ClrCursor]), 0x00123456u);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(ActiveSettings.ranges[i], (TRangeRec{int16_t(i), int16_t(i), int16_t(i + 1), int16_t(i + 2)})) << i;
    EXPECT_EQ(ActiveSettings.title.str(), "Budget");
    EXPECT_EQ(ActiveSettings.comments.str(), "Second draft");
    EXPECT_EQ(double(ActiveSettings.createdDate), 36000);
    EXPECT_EQ(double(ActiveSettings.margins[4]), 0.25);
    EXPECT_EQ(WksSplitMode, 1);
    EXPECT_TRUE(WksSyncFlag);
    EXPECT_EQ(WksDefaultWidth, 12);
    EXPECT_EQ(WksTableType, 2);
    EXPECT_FALSE(SortAscending[3]);
    EXPECT_FALSE(SortAscending[4]);
    EXPECT_EQ(RegressionTerms[0], 7);
    // The working graph comes back as it was at the save, type 5, apart from the stored graphs
    // checked next.
    EXPECT_EQ(CurGraph.GraphType, 5);
    ASSERT_EQ(GraphCount, 2);
    TGraphRec g;
    LoadGraphRec(GraphTable[1], g);
    EXPECT_EQ(g.Name.str(), "PIE");
    EXPECT_EQ(g.Divisions, 3);
    EXPECT_STREQ(g.Titles[0], "Sales");
    LoadGraphRec(GraphTable[2], g);
    EXPECT_EQ(g.TextStyle[2], 9);
    EXPECT_EQ(CurColSizes()->at(0), 20);
    EXPECT_EQ(CurColSizes()->at(255), 3);
    EXPECT_EQ(CurRowSizes()->at(8191), 40);
    TWorksheetWindowRecords& w = WindowRecords();
    EXPECT_EQ(w.TabNames(), (std::vector<std::string>{"Summary", std::string(80, 'T')}));
    ASSERT_EQ(w.SheetButtons().size(), 1u);
    EXPECT_EQ(w.SheetButtons()[0].macro.str(), "{Beep}{Calc}");
    EXPECT_EQ(int32_t(w.SheetButtons()[0].dx), -4);
    EXPECT_EQ(w.WindowState().pageCount, 4);
    // The page size follows from the page count: 8192 rows on 4 pages make 2048 rows a page.
    EXPECT_EQ(int(ActiveSettings.rowsPerPage), 2048);
    EXPECT_EQ(w.WindowState().fixColLast, 2);
    EXPECT_EQ(CursorRow, 2050); // the active (second) pane's cursor
    EXPECT_EQ(w.SheetFont().face, "Times New Roman");
    ASSERT_EQ(SheetFuncCount, 1);
    EXPECT_EQ(PoolAs<TUserFunc>(SheetFuncs[0])->formula.str(), "@A(1)*0.2");

    // Saving the opened document writes the same file again.
    ASSERT_TRUE(Save("AGAIN.WKS"));
    // Only the document number may differ between the two files, and Comparable blanks it in both.
    EXPECT_EQ(Comparable(FileBytes(Path("AGAIN.WKS"))), Comparable(first));
    }

TEST_F(FileOpsTest, EveryFiniteNumberSurvivesSaveAndOpen) {
    // The ends of the range of a double: the most negative finite value, the smallest normal one,
    // and subnormals down to 4.9e-324. 0.1 stands for values with no exact binary form.
    const double numbers[] = {-1.7976931348623157e308, 8e305, 2e-39, 3e-308, 1e-320, 4.9e-324, 2.2250738585072014e-308, 0.1};
    int row = 0;
    for (double x : numbers) {
        // The number is stored directly, so no reading of typed text can change it before it
        // reaches the file.
        PutCellNumber(row, 0, x);
        Put("+A" + std::to_string(row + 1), row, 1); // a formula's stored value
        ++row;
    }
    ASSERT_TRUE(Save("NUMBERS.WKS"));
    Open("NUMBERS.WKS");
    row = 0;
    for (double x : numbers) {
        // The bit patterns are compared, so nothing is rounded away in the check. A subnormal
        // flushed to zero, or a last bit lost on the way through the file, fails here.
        EXPECT_EQ(std::bit_cast<uint64_t>(Number(row, 0)), std::bit_cast<uint64_t>(x)) << x;
        EXPECT_EQ(std::bit_cast<uint64_t>(Number(row, 1)), std::bit_cast<uint64_t>(x)) << x;
        ++row;
    }
}

TEST_F(FileOpsTest, TabTextsBeyondEightyCharactersComeBackCut) {
    WindowRecords().ClearTabNames();
    // One character more than the file keeps: 81 go in and the first 80 come back. The save itself
    // succeeds and only the reopened document shows the cut.
    WindowRecords().AddTabName(std::string(81, 'x'));
    ASSERT_TRUE(Save("TABS.WKS"));
    Open("TABS.WKS");
    EXPECT_EQ(WindowRecords().TabNames(), std::vector<std::string>{std::string(80, 'x')});
}

TEST_F(FileOpsTest, SavingTwiceKeepsTheFirstSaveAsTheBackup) {
    MakeBackups = 1;
    Put("1", 0, 0);
    ASSERT_TRUE(Save("X.WKS"));
    const Bytes first = FileBytes(Path("X.WKS"));
    WriteBytes(Path("X.WKB"), {1, 2, 3}); // an older backup goes
    Put("2", 0, 0);
    ASSERT_TRUE(Save("X.WKS"));
    // The backup must be the bytes of the first save, neither the three bytes put there by hand
    // nor a copy of the new version.
    EXPECT_EQ(FileBytes(Path("X.WKB")), first);
    EXPECT_NE(FileBytes(Path("X.WKS")), first);

    MakeBackups = 0;
    ASSERT_TRUE(Save("Y.WKS"));
    ASSERT_TRUE(Save("Y.WKS"));
    EXPECT_FALSE(fs::exists(Path("Y.WKB")));
    // The directory now holds X.WKS, X.WKB and Y.WKS, which makes the count of 3 below.
    MakeBackups = 1;
    // Only the two files: no temporary is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3);
}

// A file of some megabytes passes many times through every buffer between
// the records and the disk; the saves over it hand the replaced files to the
// background.
TEST_F(FileOpsTest, ALargeSaveComesBackWhole) {
    MakeBackups = 1;
    // With manual recalculation a later change in column A leaves the formulas at their old
    // values, which the last check of this test relies on.
    ActiveSettings.manualRecalc = 1;
    constexpr int rows = 3000, cols = 30;
    // Text lengths run from 1 to 40 and change from cell to cell, so the records do not line up
    // with the buffers in one fixed way.
    auto label = [](int r, int c) { return std::string(size_t(1 + (r + c) % 40), char('a' + c % 26)); };
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            // Values are whole numbers or halves, which a double holds exactly. That is why they
            // can be compared with != after the round trip.
            if (c % 3 == 0) Put(std::to_string(r * 0.5 + c), r, c);
            if (c % 3 == 1) Put("'" + label(r, c), r, c);
            if (c % 3 == 2) Put("+A" + std::to_string(r + 1) + "*2", r, c);
        }
    ASSERT_TRUE(Save("BIG.WKS"));
    const Bytes first = FileBytes(Path("BIG.WKS"));
    ASSERT_GT(first.size(), size_t(2) << 20);
    EXPECT_EQ(first, StreamOf());
    Put("7", 0, 0);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(Save("BIG.WKS")); // each replaces the one before
    // Three saves follow the change of A1, so the backup is the output of the second of them and
    // already holds the 7. Its bytes therefore differ from the first file, and only its size can
    // be compared.
    EXPECT_EQ(FileBytes(Path("BIG.WKB")).size(), first.size());
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);

    Open("BIG.WKS");
    ASSERT_EQ(CalcError, 0);
    // Mismatches are counted and checked once, since a check for each of the 90,000 cells would
    // bury the log if something went wrong everywhere.
    int wrong = 0;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const double number = r == 0 && c == 0 ? 7 : r * 0.5 + c;
            if (c % 3 == 0) wrong += Number(r, c) != number;
            if (c % 3 == 1) wrong += Label(r, c) != "'" + label(r, c);
            // Column A holds r * 0.5, so the formula gives r: row 5 has 2.5 and the result 5. In
            // row 0 the result stays 0 although A1 is now 7, because nothing recalculates it.
            if (c % 3 == 2) wrong += Cell(FindCell(r, c))->value.number != r; // manual: as first calculated
        }
    EXPECT_EQ(wrong, 0);
}

// The replaced versions are closed in the background, one save's at a time:
// however many saves follow, no more than the last one's stay open.
TEST_F(FileOpsTest, SavesOverAFileNeverKeepItsOldVersionsOpen) {
    // Counts the entries of /proc/self/fd, one for each descriptor this process has open. The
    // listing itself opens one too, but it does so in both counts, so it drops out of the
    // comparison.
    auto openFiles = [] { return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()); };
    MakeBackups = 1;
    Put("1", 0, 0);
    ASSERT_TRUE(Save("MANY.WKS"));
    const auto before = openFiles();
    for (int i = 0; i < 40; ++i) {
        Put(std::to_string(i), 0, 0);
        ASSERT_TRUE(Save("MANY.WKS"));
    }
    EXPECT_LE(openFiles(), before + 2); // the file and its backup
    Open("MANY.WKS");
    // The loop's last value is 39, so the newest save is the one under the name.
    EXPECT_EQ(Number(0, 0), 39);
}

TEST_F(FileOpsTest, FailedSaveKeepsTheOldFileAndTheModifiedFlag) {
    MakeBackups = 1;
    Put("1", 0, 0);
    ASSERT_TRUE(Save("KEEP.WKS"));
    const Bytes before = FileBytes(Path("KEEP.WKS"));
    Put("2", 0, 0);
    host.boxes.clear();
    {
        // The disk fills up half-way through the new version.
        const FileSizeLimit full(64);
        EXPECT_FALSE(Save("KEEP.WKS"));
    }
    EXPECT_EQ(host.boxes, std::vector<std::string>{"Error:Cannot write " + Path("KEEP.WKS") +
                                                   ": File too large; the old file was kept"});
    EXPECT_EQ(FileBytes(Path("KEEP.WKS")), before);
    // Backups are on, yet there is none: a save that fails must not leave a backup behind as if
    // the version had been replaced.
    EXPECT_FALSE(fs::exists(Path("KEEP.WKB")));
    EXPECT_EQ(ActiveSettings.modified, 1);

    // Each failure says which file and why.
    fs::create_directory(Path("FOLDER.WKS"));
    // Opening a FIFO for writing can wait for a reader that never comes, so the save has to refuse
    // it by its kind instead of trying.
    ASSERT_EQ(::mkfifo(Path("FIFO.WKS").c_str(), 0666), 0);
    const struct {
        std::string name, why;
    } failures[] = {
        {Path("NO/SUCH/DIR/A.WKS"), "No such file or directory; nothing was written"},
        {Path("FOLDER.WKS"), "is a folder"},
        {Path("FIFO.WKS"), "is not a regular file"},
    };
    for (const auto& f : failures) {
        host.boxes.clear();
        EXPECT_FALSE(WriteWorksheetFile(f.name, false, TRangeRec{})) << f.name;
        EXPECT_EQ(host.boxes, std::vector<std::string>{"Error:Cannot write " + f.name + ": " + f.why});
    }
    // A name too long for the system: its middle gives way to the reason.
    host.boxes.clear();
    // The name has 304 characters, and Linux allows 255 in one part of a path, so the system
    // answers ENAMETOOLONG.
    const std::string tooLong = Path(std::string(300, 'L') + ".WKS");
    EXPECT_FALSE(WriteWorksheetFile(tooLong, false, TRangeRec{}));
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0], "Error:" + WriteFailedText(tooLong, ENAMETOOLONG));
    // Checks both ends of what must survive the shortening: the tail of the file name and the
    // whole reason after it.
    EXPECT_NE(host.boxes[0].find("LLL.WKS: File name too long; nothing was written"), std::string::npos);
    EXPECT_TRUE(fs::is_directory(Path("FOLDER.WKS")));
    EXPECT_TRUE(fs::is_fifo(Path("FIFO.WKS")));
}

TEST_F(FileOpsTest, SavesKilledHalfWayNeverStopALaterSave) {
    MakeBackups = 0;
    Put("1", 0, 0);
    ASSERT_TRUE(Save("KEEP.WKS"));
    // A killed save leaves its temporary file, and no one holds it any more.
    for (int i = 0; i < 100; ++i) WriteBytes(Path("KEEP.WKS.~" + std::to_string(i)), {1, 2, 3});
    // A save going on in another program holds its file; other names are not the program's.
    WriteBytes(Path("KEEP.WKS.~100"), {4});
    // A flock lock belongs to the open file description, not to the process. A save that opens the
    // same file in this very process therefore meets the lock as one from another program would.
    const int held = ::open(Path("KEEP.WKS.~100").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // A directory that bears the name of a temporary file: the saves must neither fail on it nor
    // remove it.
    fs::create_directory(Path("KEEP.WKS.~101"));
    // Near misses of the temporary name: no digits, a letter after the digits, no dot before the
    // tilde, and another worksheet's temporary. Each must still be there at the end.
    for (const char* other : {"KEEP.WKS.~", "KEEP.WKS.~1a", "KEEP.WKS~2", "OTHER.WKS.~3"}) WriteBytes(Path(other), {5});
    // Two rounds, because the first meets the hundred leftovers and the second meets the directory
    // as the first left it.
    for (int round = 2; round <= 3; ++round) {
        Put(std::to_string(round), 0, 0);
        host.boxes.clear();
        EXPECT_TRUE(Save("KEEP.WKS")) << round;
        EXPECT_TRUE(host.boxes.empty()) << round;
    }
    ::close(held);
    Open("KEEP.WKS");
    EXPECT_EQ(Number(0, 0), 3);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    // The temporaries 0 to 99 are gone, while the locked one, the directory and the near misses
    // are kept.
    EXPECT_EQ(left, (std::vector<std::string>{"KEEP.WKS", "KEEP.WKS.~", "KEEP.WKS.~100", "KEEP.WKS.~101",
                                              "KEEP.WKS.~1a", "KEEP.WKS~2", "OTHER.WKS.~3"}));
}

TEST_F(FileOpsTest, ASaveThatCannotKeepThePreviousVersionFails) {
    MakeBackups = 1;
    struct Obstacle {
        const char* file;
        int kind; // 0 an empty directory as the backup, 1 a full one, 2 the file read-only
    };
    // An empty directory can be removed by the same call that removes a file, a full one cannot.
    // Both are tried, and both must still be there afterwards.
    const Obstacle obstacles[] = {{"EMPTY.WKS", 0}, {"FULL.WKS", 1}, {"LOCKED.WKS", 2}};
    for (const Obstacle& o : obstacles) {
        SCOPED_TRACE(o.file);
        Put("1", 0, 0);
        ASSERT_TRUE(Save(o.file));
        const std::string path = Path(o.file), backup = BackupFileName(path);
        fs::remove(backup);
        if (o.kind == 0 || o.kind == 1) fs::create_directory(backup);
        if (o.kind == 1) WriteBytes(backup + "/inside", {1});
        // Replaces all the permission bits, so nobody may write the file. The directory stays
        // writable, so a new file could still be renamed over this one; the save has to look at
        // the file's own permission to refuse.
        if (o.kind == 2) fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        const Bytes before = FileBytes(path);
        Put("2", 0, 0);
        host.boxes.clear();
        EXPECT_FALSE(Save(o.file));
        // The message names what stands in the way: the worksheet itself when it is read-only, the
        // backup when a directory has its name.
        EXPECT_EQ(host.boxes, std::vector<std::string>{o.kind == 2 ? "Error:Cannot write " + path +
                                                                         ": Permission denied; the old file was kept"
                                                                   : "Error:Cannot write " + backup + ": is a folder"});
        EXPECT_EQ(FileBytes(path), before);
        EXPECT_EQ(fs::is_directory(backup), o.kind != 2);
        EXPECT_EQ(fs::exists(backup + "/inside"), o.kind == 1);
        EXPECT_EQ(ActiveSettings.modified, 1);
    }
    // No temporary file is left behind.
    for (const auto& e : fs::directory_iterator(dir)) EXPECT_EQ(e.path().string().find(".~"), std::string::npos);
}

TEST_F(FileOpsTest, AFolderThatTakesNoNewFileGetsAWritableFileSavedInPlace) {
    MakeBackups = 1;
    Put("1", 0, 0);
    ASSERT_TRUE(Save("T.WKS"));
    Put("2", 0, 0);
    ASSERT_TRUE(Save("T.WKS"));
    // Everybody may write the file, so in the locked folder only the making of new files is
    // barred, not the writing of this one.
    ASSERT_EQ(::chmod(Path("T.WKS").c_str(), 0666), 0);
    // The whole document, then an extract, each over the last version.
    Put("3", 0, 0);
    Put("4", 1, 0);
    host.boxes.clear();
    bool whole, extract;
    {
        NoNewFilesIn locked(dir.string());
        whole = Save("T.WKS");
        EXPECT_EQ(ActiveSettings.modified, 0);
        Put("5", 1, 0);
        // With true as the second argument only the given range is written. The range is A2 alone,
        // since a TRangeRec lists column, row, column, row.
        extract = WriteWorksheetFile(Path("T.WKS"), true, TRangeRec{0, 1, 0, 1});
    }
    EXPECT_TRUE(whole);
    EXPECT_TRUE(extract);
    const std::string note = SavedInPlaceNote;
    EXPECT_EQ(host.boxes, (std::vector<std::string>{note, note}));
    // The first save cleared the flag and typing 5 set it again; the extract must not clear it,
    // since the document as a whole is still unsaved.
    EXPECT_EQ(ActiveSettings.modified, 1); // an extract leaves the document as it was
    Open("T.WKS");
    // The extract is moved to the top left corner: A2's 5 comes back as A1, and A2 itself is
    // empty.
    EXPECT_EQ(Number(0, 0), 5);
    EXPECT_EQ(FindCell(1, 0), PoolRef(0));
    // The backup is the one the last save beside the file kept.
    Open("T.WKB");
    // A save in place makes no backup. The two saves before the folder was locked wrote 1 and then
    // 2, so the backup still holds 1.
    EXPECT_EQ(Number(0, 0), 1);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"T.WKB", "T.WKS"}));

    // A read-only file there is still refused and kept.
    ASSERT_EQ(::chmod(Path("T.WKS").c_str(), 0444), 0);
    const Bytes before = FileBytes(Path("T.WKS"));
    // The current document is now the one opened from T.WKB; saving it as T.WKS is what the
    // read-only file must refuse.
    Put("6", 0, 0);
    host.boxes.clear();
    {
        NoNewFilesIn locked(dir.string());
        EXPECT_FALSE(Save("T.WKS"));
    }
    EXPECT_EQ(host.boxes, std::vector<std::string>{"Error:Cannot write " + Path("T.WKS") +
                                                   ": Permission denied; the old file was kept"});
    EXPECT_EQ(FileBytes(Path("T.WKS")), before);
    EXPECT_EQ(ActiveSettings.modified, 1);
}

// A save in place takes the room the new version needs before it touches the
// old one: a full disk (here a limit on the size of the files the process
// writes) leaves the old file whole and says so; a write that fails after
// it began says the file is now incomplete.
TEST_F(FileOpsTest, ASaveInPlaceWithoutRoomLeavesTheOldFileWhole) {
    for (int r = 0; r < 50; ++r) Put("'short", r, 0);
    ASSERT_TRUE(Save("T.WKS"));
    ASSERT_EQ(::chmod(Path("T.WKS").c_str(), 0666), 0);
    const Bytes before = FileBytes(Path("T.WKS"));
    // Each of the 50 labels grows from 5 letters to 200, about 9,750 bytes in all.
    for (int r = 0; r < 50; ++r) Put("'" + std::string(200, 'l'), r, 0);
    host.boxes.clear();
    {
        NoNewFilesIn locked(dir.string());
        // The limit leaves 1024 bytes beyond the old file, far less than the new version needs. A
        // save that simply began to write would get some way over the old contents before it
        // failed, and the comparison of the bytes below would show it.
        const FileSizeLimit full(before.size() + 1024);
        EXPECT_FALSE(Save("T.WKS"));
    }
    EXPECT_EQ(host.boxes, std::vector<std::string>{"Error:Cannot write " + Path("T.WKS") +
                                                   ": File too large; the old file was kept"});
    EXPECT_EQ(FileBytes(Path("T.WKS")), before);
    EXPECT_EQ(ActiveSettings.modified, 1);

    InPlaceWrite = [](int, const void*, size_t, off_t) -> ssize_t {
        errno = EIO;
        return -1;
    };
    host.boxes.clear();
    {
        NoNewFilesIn locked(dir.string());
        EXPECT_FALSE(Save("T.WKS"));
    }
    // The real call has to be back before the next save, as the pointer outlives this test.
    InPlaceWrite = ::pwrite;
    EXPECT_EQ(host.boxes, std::vector<std::string>{"Error:Cannot write " + Path("T.WKS") +
                                                   ": Input/output error; the file on disk is now incomplete"});
    host.boxes.clear();
    {
        NoNewFilesIn locked(dir.string());
        // A file that the failed write left in doubt can still be saved over, and then holds the
        // whole new version.
        EXPECT_TRUE(Save("T.WKS"));
    }
    EXPECT_EQ(host.boxes, std::vector<std::string>{SavedInPlaceNote});
    Open("T.WKS");
    EXPECT_EQ(Label(49, 0), "'" + std::string(200, 'l'));
}

TEST_F(FileOpsTest, SavingThroughALinkWritesTheFileItNames) {
    MakeBackups = 1;
    fs::create_directory(dir / "real");
    Put("1", 0, 0);
    ASSERT_TRUE(WriteWorksheetFile((dir / "real" / "T.WKS").string(), false, TRangeRec{}));
    const Bytes first = FileBytes((dir / "real" / "T.WKS").string());
    // The target of a relative link is looked up from the link's own directory, so this names the
    // file under real, whatever the current directory is.
    fs::create_symlink("real/T.WKS", dir / "L.WKS");
    fs::create_symlink("real/NEW.WKS", dir / "D.WKS"); // names a file still to come
    Put("2", 0, 0);
    ASSERT_TRUE(Save("L.WKS"));
    ASSERT_TRUE(Save("D.WKS"));
    EXPECT_TRUE(fs::is_symlink(dir / "L.WKS"));
    EXPECT_TRUE(fs::is_symlink(dir / "D.WKS"));
    // The backup lies beside the file the link names, not beside the link; the next check makes
    // sure that no L.WKB appears.
    EXPECT_EQ(FileBytes((dir / "real" / "T.WKB").string()), first);
    EXPECT_FALSE(fs::exists(dir / "L.WKB"));
    for (const char* file : {"real/T.WKS", "real/NEW.WKS", "L.WKS"}) {
        Open(file);
        EXPECT_EQ(Number(0, 0), 2) << file;
    }
    // T.WKS, T.WKB and NEW.WKS. The last one had no earlier version, so it has no backup.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "real"), fs::directory_iterator()), 3);
}

TEST_F(FileOpsTest, OnlyRegularFilesAreOpened) {
    // Opening a FIFO for reading waits until someone opens it for writing, and nobody does here.
    // If a reader of worksheet files opened it blindly, the test would hang instead of failing.
    ASSERT_EQ(::mkfifo(Path("FIFO.WKS").c_str(), 0600), 0);
    fs::create_directory(Path("DIR.WKS"));
    for (const char* file : {"FIFO.WKS", "DIR.WKS"}) {
        SCOPED_TRACE(file);
        EXPECT_FALSE(IsWorksheetFile(Path(file)));
        host.boxes.clear();
        Open(file);
        EXPECT_EQ(host.boxes, std::vector<std::string>{"Error:Invalid WKS File!"});
        host.boxes.clear();
        ReadWorksheetFile(Path(file), ReadMerge, TRangeRec{0, 0, 0, 0}, "");
        EXPECT_EQ(host.boxes, std::vector<std::string>{"Error:Invalid WKS File!"});
        std::vector<std::string> names;
        ListFileNames(Path(file), names);
        EXPECT_TRUE(names.empty());
    }
}

TEST_F(FileOpsTest, NamesReachTheDiskCaseInsensitively) {
    Put("3", 0, 0);
    fs::create_directory(dir / "Sub");
    // Saved as given, found again through any case and "\" separators.
    ASSERT_TRUE(WriteWorksheetFile((dir / "Sub" / "budget.wks").string(), false, TRangeRec{}));
    EXPECT_TRUE(fs::exists(dir / "Sub" / "budget.wks"));
    // The upper case goes over the whole path, the test directory's own name included, so each
    // part of it has to be matched without regard to case.
    std::string upper = (dir / "SUB").string() + "\\BUDGET";
    UpperStr(upper);
    EXPECT_TRUE(IsWorksheetFile(upper + ".WKS"));
    NewDoc(upper + ".WKS");
    ReadWorksheetFile(upper, 0, TRangeRec{0, 0, 0, 0}, ""); // ".WKS" added
    EXPECT_EQ(Number(0, 0), 3);
    // Saving over it keeps the case the disk has; the backup finds its case too.
    ASSERT_TRUE(WriteWorksheetFile(upper + ".WKS", false, TRangeRec{}));
    EXPECT_TRUE(fs::exists(dir / "Sub" / "budget.wks"));
    // The backup's name is derived from the name found on disk, so it comes out in lower case too,
    // not as the BUDGET.WKB of the call.
    EXPECT_TRUE(fs::exists(dir / "Sub" / "budget.wkb"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "Sub"), fs::directory_iterator()), 2);
    EXPECT_EQ(DiskPath("rel\\x.wks"), fs::current_path().string() + "/rel/x.wks");
}

TEST_F(FileOpsTest, OpeningAMissingFileSaysSoAndClearsTheTitle) {
    const int d = NewDoc(Path("GONE.WKS"));
    host.boxes.clear();
    // The name is given without an ending, so the reader has to add .WKS before it finds that the
    // file is missing.
    ReadWorksheetFile(Path("GONE"), 0, TRangeRec{0, 0, 0, 0}, "");
    EXPECT_EQ(host.boxes, std::vector<std::string>{"Error:Unable to Open File"});
    // The document keeps no name, so that a later save cannot go to a file that was never read.
    EXPECT_TRUE(SheetDocs[size_t(d)].fileName.empty());
    EXPECT_FALSE(IsWorksheetFile(Path("GONE.WKS")));
    WriteBytes(Path("TEXT.WKS"), {'h', 'e', 'l', 'l', 'o'});
    EXPECT_FALSE(IsWorksheetFile(Path("TEXT.WKS")));
    WriteBytes(Path("EMPTY.WKS"), {});
    EXPECT_FALSE(IsWorksheetFile(Path("EMPTY.WKS")));
    host.boxes.clear();
    NewDoc(Path("EMPTY.WKS"));
    ReadWorksheetFile(Path("EMPTY.WKS"), 0, TRangeRec{0, 0, 0, 0}, "");
    // An empty file is not recognised as a worksheet, but reading one gives an empty document and
    // no message.
    EXPECT_TRUE(host.boxes.empty());
}

// Each test starts with SOURCE.WKS on disk and the empty TARGET.WKS as the current document, so
// whatever it finds there came from its own entries or from the merge.
class MergeTest : public FileOpsTest {
protected:
    // SOURCE.WKS: A1 5, A2 the formula +A1*3, A3 the text formula +A4, A4 'x,
    // C1 10; names HEAD (A1..A2) and FAR (C1).
    void SetUp() override {
        FileOpsTest::SetUp();
        Put("5", 0, 0);
        Put("+A1*3", 1, 0);
        Put("+A4", 2, 0);
        Put("'x", 3, 0);
        Put("10", 0, 2);
        InsertRangeName("FAR", TRangeRec{2, 0, 2, 0}, 1, RangeNameCount);
        InsertRangeName("HEAD", TRangeRec{0, 0, 0, 1}, 2, RangeNameCount);
        ActiveSettings.hideZeros = 1;
        ASSERT_TRUE(Save("SOURCE.WKS"));
        target = NewDoc(Path("TARGET.WKS"));
        // Cleared last, so that the tests see the merge's messages only.
        host.boxes.clear();
    }
    // The target is a single cell, the one where the top left corner of the source lands. Row and
    // column change places here, because TRangeRec takes the column first. An empty source means
    // the whole file.
    void Merge(int32_t flags, int row, int col, const std::string& source = "") {
        ReadWorksheetFile(Path("SOURCE.WKS"), flags | ReadMerge, TRangeRec{int16_t(col), int16_t(row), int16_t(col), int16_t(row)}, source);
    }
    int target = 0;
};

TEST_F(MergeTest, AddAndSubtractMakeRealNumbers) {
    Put("7", 1, 1); // B2
    Merge(ReadAdd, 1, 1, "A1..A1");
    // The target was typed as the integer 7, but adding makes it a real even when the sum is
    // whole: 7 + 5 = 12.
    EXPECT_EQ(Kind(1, 1), KindReal);
    EXPECT_EQ(Number(1, 1), 12);
    Merge(ReadSubtract, 1, 1, "A1..A1");
    EXPECT_EQ(Number(1, 1), 7);
    // Types an integer again, so that subtracting is tried from that kind too; the subtraction
    // above started from a real.
    Put("7", 1, 1);
    Merge(ReadSubtract, 1, 1, "A1..A1");
    EXPECT_EQ(Number(1, 1), 2);
    // A merge brings in cells but leaves the document its own name, unlike opening a file.
    EXPECT_EQ(SheetDocs[size_t(target)].fileName, Path("TARGET.WKS"));
}

TEST_F(MergeTest, ValuesOnlyTurnsFormulasIntoNumbersAndTextsIntoLabels) {
    ActiveSettings.labelPrefix = '^';
    // The whole file lands at E1, so A2 goes to E2 with its value 5 * 3 = 15, and C1 goes to G1.
    Merge(ReadValuesOnly, 0, 4);
    EXPECT_EQ(Kind(1, 4), KindReal);
    EXPECT_EQ(Number(1, 4), 15);
    // The text result x becomes a label with the target's own prefix, not the one the source cell
    // had.
    EXPECT_EQ(Label(2, 4), "^x");
    EXPECT_EQ(Number(0, 6), 10);
    // Names come along (offset), the hidden entry sets the zero flag.
    ASSERT_EQ(RangeNameCount, 2);
    // HEAD covered A1..A2 and moves four columns to the right, to E1..E2.
    EXPECT_EQ(PoolAs<TRangeName>(RangeNames[2])->range, (TRangeRec{4, 0, 4, 1}));
    EXPECT_EQ(ActiveSettings.hideZeros, 1);
}

TEST_F(MergeTest, FormulasAreMergedAndRecalculated) {
    host.cursorRow = 0;
    host.cursorCol = 0;
    Merge(0, 10, 3); // D11
    std::string text;
    FormulaText(FormulaCodeBytes(FindCell(11, 3)), text);
    // The relative reference moves with its cell: +A1*3 in A2 becomes +D11*3 in D12. Typing 2 into
    // D11 then gives 6, which shows that the link to the new cell works, not only the text.
    EXPECT_EQ(text, "+D11*3");
    Put("2", 10, 3);
    EXPECT_EQ(Number(11, 3), 6);
    // Without values only the text result comes from recalculation.
    std::string s;
    CellStringValue(FindCell(12, 3), s);
    EXPECT_EQ(s, "x");
}

TEST_F(MergeTest, UnresolvedFlagNeverLeavesFileFormReferences) {
    Merge(ReadUnresolved, 10, 3);
    EXPECT_EQ(Kind(11, 3), KindFormulaNumber);
    // The reference in the code must point at the cell D11 itself. A reference left in the form
    // the file uses would not be the pool reference that evaluation follows.
    EXPECT_EQ(RefPointer(CodeRef(FormulaCodeBytes(FindCell(11, 3)), 3)), FindCell(10, 3));
}

TEST_F(MergeTest, SourceNameSetsTheWindowAndAMissingNameLoadsNothing) {
    Merge(0, 5, 5, "far");
    EXPECT_EQ(Number(5, 5), 10);
    // C1 lands in F6, so A1 would lie two columns to the left, in D6. That this cell does not
    // exist shows that cells outside the named range are left out.
    EXPECT_EQ(FindCell(5, 3), 0u);
    EXPECT_EQ(RangeNameCount, 0); // names are only compared
    EXPECT_EQ(host.boxes.size(), 0u);
    // A name the file lacks merges nothing, and the read says which name and file.
    Merge(0, 7, 7, "no such");
    // The merge aimed at row 7, yet the last row is still 5, so no cell was made there.
    EXPECT_EQ(LastRow, 5);
    // The name is reported in the form it is compared in, in capitals and without the space, and
    // the file without its folder.
    EXPECT_EQ(host.boxes, std::vector<std::string>{"Error:Range name NOSUCH not found in SOURCE.WKS"});
}

TEST_F(MergeTest, AnySourceKeepsTheFileNamesAndHiddenFlagsOut) {
    // A range, a single cell, a name and a name the file lacks. Whatever the source, giving one at
    // all keeps the file's names and its zero setting out.
    const char* sources[] = {"A2..A3", "A1", "far", "NOSUCH"};
    for (const char* source : sources) {
        SCOPED_TRACE(source);
        Merge(0, 20, 0, source);
        EXPECT_EQ(RangeNameCount, 0);
        EXPECT_EQ(ActiveSettings.hideZeros, 0);
    }
    // All four merges aim at A21: first A2's formula, then A1's 5, then FAR's 10. The unknown name
    // merges nothing, so the 10 stays.
    EXPECT_EQ(Number(20, 0), 10); // far
    Merge(0, 30, 0);
    EXPECT_EQ(RangeNameCount, 2);
    EXPECT_EQ(ActiveSettings.hideZeros, 1);
}

// Functions of the user-function file: TAX and DOUBLE.
class UserFunctionMergeTest : public FileOpsTest {
protected:
    void SetUp() override {
        FileOpsTest::SetUp();
        // These definitions play the part of the user-function file; a call typed into a sheet
        // takes its function into that sheet's own table. The entries are counted from 1.
        UserFuncs[1] = Definition("TAX", "@A(1)*0.2", 1);
        UserFuncs[2] = Definition("DOUBLE", "@A(1)*2", 1);
        UserFuncCount = 2;
        Put("@TAX(100)", 0, 0); // TAX is the source's function 1
        ASSERT_TRUE(Save("TAXES.WKS"));
        NewDoc(Path("TARGET.WKS"));
        host.boxes.clear();
    }
    void TearDown() override {
        // The table belongs to the process, so it is emptied for the tests that come after.
        UserFuncCount = 0;
        FileOpsTest::TearDown();
    }
    static TUserFunc Definition(const std::string& name, const std::string& formula, int args) {
        TUserFunc f{};
        f.name.set(name);
        f.formula.set(formula);
        const int32_t n = args;
        std::memcpy(reinterpret_cast<uint8_t*>(&f) + offsetof(TUserFunc, argCount), &n, 4);
        return f;
    }
    void Merge() { ReadWorksheetFile(Path("TAXES.WKS"), ReadMerge, TRangeRec{0, 4, 0, 4}, ""); }
    static std::string Formula(int row, int col) {
        std::string text;
        FormulaText(FormulaCodeBytes(FindCell(row, col)), text);
        return text;
    }
};

TEST_F(UserFunctionMergeTest, CallsAreBoundByNameAndMissingFunctionsTakenIn) {
    // The source's call refers to its function 1, TAX, but function 1 here is DOUBLE. Bound by
    // number, the call would become @DOUBLE(100) and give 200; bound by name it gives 20.
    Put("@DOUBLE(1)", 0, 0); // the target's function 1
    Merge();
    EXPECT_EQ(Formula(4, 0), "@TAX(100)");
    EXPECT_EQ(Number(4, 0), 20);
    ASSERT_EQ(SheetFuncCount, 2);
    EXPECT_EQ(FindSheetFunction("TAX"), 2);
    // Merged once more, the call finds the copy the first merge took in.
    Merge();
    EXPECT_EQ(Number(4, 0), 20);
    // The second merge must not append TAX again; the count stays at DOUBLE and the one TAX.
    EXPECT_EQ(SheetFuncCount, 2);
    EXPECT_TRUE(host.boxes.empty());
}

TEST_F(UserFunctionMergeTest, ACallTheTargetCannotTakeDropsItsFormula) {
    struct Setup {
        const char* what;
        int fill;           // functions of other names in the target's table
        int taxArgs;        // the target's own TAX with this many arguments; -1: none
    };
    const Setup setups[] = {{"table full", MaxSheetFuncs, -1}, {"TAX with two arguments", 0, 2}};
    for (const Setup& setup : setups) {
        SCOPED_TRACE(setup.what);
        // Each case has a document of its own, since the full table of the first would leave no
        // room for the TAX of the second.
        NewDoc(Path(std::string(setup.what) + ".WKS"));
        for (int i = 0; i < setup.fill; ++i) ASSERT_NE(AppendSheetFunction(Definition("F" + std::to_string(i), "1", 0)), 0);
        if (setup.taxArgs >= 0) AppendSheetFunction(Definition("TAX", "@A(1)+@A(2)", setup.taxArgs));
        const int count = SheetFuncCount;
        // Something to overwrite: the 7 shows that the dropped formula leaves its target cell
        // blank and does not spare what was there.
        Put("7", 4, 0);
        host.boxes.clear();
        Merge();
        EXPECT_EQ(Kind(4, 0), KindBlank);
        EXPECT_EQ(SheetFuncCount, count);
        EXPECT_EQ(host.boxes, std::vector<std::string>{"Error:Invalid Formula was deleted!"});
    }
}

TEST_F(MergeTest, MergePastTheLastRowStopsAtTheFirstSuchCell) {
    // A1 goes to row 8190 and A2 to 8191, the last row. A3 would need row 8192, so the merge stops
    // there, with one message for everything left over.
    Merge(0, 8190, 0);
    EXPECT_EQ(Number(8190, 0), 5);
    EXPECT_NE(FindCell(8191, 0), 0u);
    EXPECT_EQ(host.boxes, std::vector<std::string>{"Error:Out of Range"});
    EXPECT_EQ(Number(8190, 2), 10); // C1 comes before A2 in the file
    EXPECT_FALSE(SheetDocs[size_t(target)].fileName.empty());
}

TEST_F(FileOpsTest, ListFileNamesLeavesOutTheHiddenEntry) {
    InsertRangeName("ALPHA", TRangeRec{0, 0, 1, 1}, 1, RangeNameCount);
    InsertRangeName("LONGNAME1234", TRangeRec{0, 100, 25, 200}, 2, RangeNameCount);
    ASSERT_TRUE(Save("NAMES.WKS"));
    // The list already has an entry, which shows that the names are added to it and do not replace
    // it.
    std::vector<std::string> list{"kept"};
    ListFileNames(Path("NAMES.WKS"), list);
    // LONGNAME1234 covers A101..Z201, but its line ends after 16 characters, so just the A1 of
    // A101 is left.
    EXPECT_EQ(list, (std::vector<std::string>{"kept", "ALPHA: A1..B2", "LONGNAME1234: A1"}));
    ListFileNames(Path("NONE.WKS"), list);
    EXPECT_EQ(list.size(), 3u);
}

TEST_F(FileOpsTest, OpeningAFileWithLinksSetsLoadFoundLinks) {
    Put("@LINK(\"other>A1\")", 0, 0);
    ASSERT_TRUE(Save("L.WKS"));
    // Typing the link may already have touched both, so they are cleared to make sure that the
    // opening alone sets them.
    LoadFoundLinks = false;
    LinkFiles.clear();
    Open("L.WKS");
    EXPECT_TRUE(LoadFoundLinks);
    ASSERT_EQ(LinkFiles.size(), 1u);
    EXPECT_EQ(LinkFiles[0].name, "other");
}

// Random sheets: numbers, labels and formulas whose references go in every
// direction (to constants anywhere, to formulas of earlier rows only, so that
// no value depends on the order of evaluation), with ranges and references
// to empty cells, several cells a row entered out of column order.
class RandomOpenedSheetTest : public FileOpsTest {
protected:
    // A cell as plain values, without pool references, so that snapshots of different documents
    // can be compared even when their cells lie in different places of the pool.
    struct TCellState {
        int row, col;
        uint8_t kind;
        uint64_t raw; // the value; 0 for text results (their text is in value)
        std::string text, value;
        std::vector<std::pair<int, int>> dependents; // sorted
        auto Key() const { return std::tie(row, col, kind, raw, text, value, dependents); }
        bool operator==(const TCellState& o) const { return Key() == o.Key(); }
        // GoogleTest finds this by its name and uses it to print a cell when a comparison fails.
        friend void PrintTo(const TCellState& c, std::ostream* os) {
            *os << c.row << "," << c.col << " kind " << int(c.kind) << " raw " << c.raw << " \"" << c.text << "\" = \""
                << c.value << "\" dependents";
            for (const auto& [r, col] : c.dependents) *os << " " << r << "," << col;
        }
    };

    // Entries for one sheet: (row, col, text), in the order to type them.
    // Without integers a merge keeps the kinds (it makes integers reals).
    static std::vector<std::tuple<int, int, std::string>> RandomEntries(std::mt19937& rng, int rows, bool integers = true) {
        auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
        auto addr = [&](int r, int c) {
            std::string s;
            if (pick(3) == 0) s += '$';
            std::string letters;
            ColumnLetters(c, letters);
            s += letters;
            if (pick(3) == 0) s += '$';
            return s + std::to_string(r + 1);
        };
        auto ref = [&](int row, bool formulasToo) {
            // A constant (even column) anywhere, or a formula (odd column) of an earlier row.
            const bool formula = formulasToo && row > 0 && pick(3) == 0;
            // A formula is taken from rows 0 to row - 1 only, which rules out cycles. Constants
            // come from even columns up to 12 and rows up to rows + 5, while entries stop at
            // column 11 and row rows - 1, so some references hit cells that nobody typed.
            return formula ? addr(pick(row), 1 + 2 * pick(5)) : addr(pick(rows + 6), 2 * pick(7));
        };
        // Down or up one column of constants.
        auto range = [&] {
            const int c = 2 * pick(7);
            // The two ends are drawn apart from each other, so a range may run downwards or
            // upwards.
            return addr(pick(rows + 6), c) + ".." + addr(pick(rows + 6), c);
        };
        std::vector<std::tuple<int, int, std::string>> out;
        for (int row = 0; row < rows; ++row) {
            std::vector<int> cols;
            for (int c = 0; c < 12; ++c)
                if (pick(3)) cols.push_back(c);
            // The columns of a row are typed in mixed order, so that cells also have to be put in
            // before and between others.
            std::shuffle(cols.begin(), cols.end(), rng);
            for (int c : cols) {
                std::string t;
                if (c % 2 == 0) {
                    switch (pick(4)) {
                    case 0: t = integers ? std::to_string(pick(30000) - 15000) : std::to_string(pick(30000) - 15000) + ".25"; break;
                    case 1: t = std::to_string(pick(1000)) + "." + std::to_string(1 + pick(999)); break; // never whole
                    case 2: t = "'label" + std::to_string(pick(100)); break;
                    default: t = "^" + std::string(size_t(1 + pick(20)), char('a' + pick(26))); break;
                    }
                } else {
                    switch (pick(4)) {
                    case 0: t = "+" + ref(row, true) + "*2"; break;
                    case 1: t = "+" + ref(row, true) + "+" + ref(row, true) + "-" + ref(row, false); break;
                    case 2: t = "@SUM(" + range() + ")"; break;
                    default: t = "@MAX(" + ref(row, true) + "," + range() + ")+1"; break;
                    }
                }
                out.emplace_back(row, c, t);
            }
        }
        return out;
    }
    // The files' first sections (the tail tells the documents' windows apart).
    void ExpectSameCellSection(const std::string& a, const std::string& b) const {
        std::vector<Rec> partA, tailA, partB, tailB;
        SplitStream(FileBytes(Path(a)), partA, tailA);
        SplitStream(FileBytes(Path(b)), partB, tailB);
        ASSERT_EQ(partA.size(), partB.size());
        // Two sections with hardly a record in them would agree too easily, so some content is
        // asked for first.
        ASSERT_GT(partA.size(), 10u);
        for (size_t i = 0; i < partA.size(); ++i) {
            EXPECT_EQ(partA[i].op, partB[i].op) << "record " << i;
            EXPECT_EQ(partA[i].data, partB[i].data) << "record " << i;
        }
    }
    void Enter(const std::vector<std::tuple<int, int, std::string>>& entries) {
        for (const auto& [r, c, t] : entries) Put(t, r, c);
    }

    // The current document's cells row by row, and each row's list checked
    // against the look-up: every cell and every gap is found where a walk
    // along the row finds it.
    // The two sheets' cells agree one by one; the first that differs is named.
    static ::testing::AssertionResult SameCells(const std::vector<TCellState>& got,
                                                const std::vector<TCellState>& want) {
        if (got.size() != want.size())
            return ::testing::AssertionFailure() << got.size() << " cells where " << want.size() << " were wanted";
        for (size_t i = 0; i < got.size(); ++i)
            if (!(got[i] == want[i]))
                return ::testing::AssertionFailure() << "cell " << want[i].row << "," << want[i].col << ": "
                                                     << ::testing::PrintToString(got[i]) << ", wanted "
                                                     << ::testing::PrintToString(want[i]);
        return ::testing::AssertionSuccess();
    }
    // Walks each row's list from its head, checks FindCellPos against that walk, and turns each
    // cell into a TCellState. The row after the last is visited as well, where the list is empty
    // and each look-up must find nothing. It reads the current document, so call it before another
    // one is made or opened.
    static std::vector<TCellState> State() {
        std::vector<TCellState> out;
        for (int row = 0; row <= LastRow + 1 && row < MaxRows; ++row) {
            std::vector<PoolRef> list;
            for (PoolRef p = RowHead(row); p; p = Cell(p)->next) list.push_back(p);
            // Finds the first cell at or after the column by plain walking. FindCellPos must give
            // the same cell and leave the one before it in CellPrev, which is why CellPrev is
            // checked right after the call.
            auto check = [&](int col) {
                size_t at = 0;
                while (at < list.size() && Cell(list[at])->column < col) ++at;
                const PoolRef want = at < list.size() ? list[at] : 0;
                const PoolRef before = at > 0 ? list[at - 1] : 0;
                EXPECT_EQ(FindCellPos(row, col), want) << row << "," << col;
                EXPECT_EQ(CellPrev, before) << row << "," << col;
            };
            // Along the row, back, and each place twice, so that look-ups
            // from a hint before, at and after the place are all checked.
            const int cols = std::min(LastCol + 2, int(MaxCols));
            for (int col = 0; col < cols; ++col) check(col), check(col);
            for (int col = cols - 1; col >= 0; --col) check(col);
            for (size_t i = 0; i < list.size(); ++i) {
                const TCellRec* c = Cell(list[i]);
                if (i > 0) {
                    EXPECT_LT(Cell(list[i - 1])->column, c->column);
                }
                EXPECT_EQ(c->row, row);
                const uint8_t k = CellKind(c->kind);
                // An integer uses only 16 bits of the value, so the others are left out of the
                // comparison; -1 is kept as 65535. For a text result the raw value would not
                // compare between documents, so 0 stands in and the text itself is compared.
                const uint64_t raw = k == KindFormulaText ? 0 : k == KindInteger ? uint16_t(c->value.integer) : c->value.raw;
                TCellState st{row, c->column, c->kind, raw, "", "", {}};
                if (CellKind(c->kind) <= KindFormulaNumber)
                    FormulaText(FormulaCodeBytes(list[i]), st.text);
                else
                    CellRawText(list[i], st.text);
                CellStringValue(list[i], st.value);
                for (PoolRef d = c->dependents; d; d = PoolAs<TDependent>(d)->next) {
                    const TCellRec* f = Cell(PoolAs<TDependent>(d)->formula);
                    st.dependents.emplace_back(f->row, f->column);
                }
                // Sorted, because the order in which dependents hang on a cell may differ between
                // two sheets that are otherwise equal.
                std::sort(st.dependents.begin(), st.dependents.end());
                out.push_back(std::move(st));
            }
        }
        return out;
    }
};

TEST_F(RandomOpenedSheetTest, OpenedSheetsAreTheSheetsAsEnteredAndSaveToTheSameBytes) {
    std::mt19937 rng(4711);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string n = std::to_string(round);
        NewDoc(Path("ENTERED" + n + ".WKS"));
        // The sheets grow from 10 rows in the first round to 76 in the last.
        Enter(RandomEntries(rng, 10 + round * 6));
        const std::vector<TCellState> entered = State();
        const int lastRow = LastRow, lastCol = LastCol;
        ASSERT_TRUE(Save("A" + n + ".WKS"));

        Open("A" + n + ".WKS");
        EXPECT_TRUE(host.boxes.empty());
        EXPECT_EQ(LastRow, lastRow);
        EXPECT_EQ(LastCol, lastCol);
        const std::vector<TCellState> opened = State();
        // Compared before the second save, so that a wrong reading is reported as a cell and not
        // as a differing record.
        ASSERT_TRUE(SameCells(opened, entered));
        ASSERT_TRUE(Save("B" + n + ".WKS"));
        ExpectSameCellSection("A" + n + ".WKS", "B" + n + ".WKS");
    }
}

// A sheet merged over a document that holds cells and formulas of its own
// ends as the document with the sheet's entries typed over it.
TEST_F(RandomOpenedSheetTest, MergedSheetsAreTheSheetsTypedOverTheDocument) {
    std::mt19937 rng(815);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // No integers, because the merge would turn them into reals while typing would not, and
        // the two documents could never agree.
        const auto sheet = RandomEntries(rng, 12 + round * 5, false);
        const auto below = RandomEntries(rng, 16 + round * 5);
        const std::string n = std::to_string(round);
        NewDoc(Path("SOURCE" + n + ".WKS"));
        Enter(sheet);
        ASSERT_TRUE(Save("SOURCE" + n + ".WKS"));
        // The cells the formulas made where nothing was typed go in blank.
        std::vector<std::pair<int, int>> blanks;
        for (const TCellState& c : State())
            if (CellKind(c.kind) == KindBlank) blanks.emplace_back(c.row, c.col);

        NewDoc(Path("TYPED" + n + ".WKS"));
        Enter(below);
        Enter(sheet);
        // The merge brings these blanks in from the file, and they wipe out whatever the document
        // had in their place. Typing alone would not do that, so it is done by hand here.
        for (const auto& [r, c] : blanks) EmptyCell(GetCell(r, c));
        RecalcWorksheet();
        const std::vector<TCellState> typed = State();
        ASSERT_TRUE(Save("TYPED" + n + ".WKS"));

        NewDoc(Path("MERGED" + n + ".WKS"));
        Enter(below);
        ReadWorksheetFile(Path("SOURCE" + n + ".WKS"), ReadMerge, TRangeRec{0, 0, 0, 0}, "");
        // Both documents are recalculated before they are compared, so that a value still waiting
        // for recalculation does not count as a difference.
        RecalcWorksheet();
        const std::vector<TCellState> merged = State();
        ASSERT_TRUE(SameCells(merged, typed));
        ASSERT_TRUE(Save("MERGED" + n + ".WKS"));
        ExpectSameCellSection("TYPED" + n + ".WKS", "MERGED" + n + ".WKS");
    }
}

// A file may hold its cells in any order: with the cell records shuffled
// (a text result kept after its formula), it opens to the sheet the ordered
// file gives, down to the order in which every cell's readers come.
TEST_F(RandomOpenedSheetTest, ShuffledCellRecordsOpenAsTheOrderedFile) {
    std::mt19937 rng(2612);
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string n = std::to_string(round);
        NewDoc(Path("TYPED" + n + ".WKS"));
        Enter(RandomEntries(rng, 8 + round * 7));
        // Column 13 lies beyond the columns that entries and references use, so this formula
        // disturbs nothing.
        Put("+\"text\"", 2, 13); // a formula with a text result, and its STRING record
        ASSERT_TRUE(Save("ORDERED" + n + ".WKS"));

        const Bytes ordered = FileBytes(Path("ORDERED" + n + ".WKS"));
        std::vector<Rec> part1, tail;
        SplitStream(ordered, part1, tail);
        // slots holds the places of the cell records in the first section, and cells the records
        // themselves, each with the STRING record that follows it. Shuffling cells and filling the
        // slots in order mixes the cells but leaves all other records where they were.
        std::vector<size_t> slots;
        std::vector<std::vector<Rec>> cells;
        for (size_t i = 0; i < part1.size(); ++i) {
            const uint8_t op = uint8_t(part1[i].op);
            // A text result belongs to the formula just before it, so it joins that group and
            // moves with it.
            if (op == WksString && !cells.empty()) {
                cells.back().push_back(part1[i]);
            } else if (op >= WksBlank && op <= WksFormula) {
                slots.push_back(i);
                cells.push_back({part1[i]});
            }
        }
        ASSERT_GT(cells.size(), 20u);
        std::shuffle(cells.begin(), cells.end(), rng);
        StreamBuilder shuffled;
        size_t part1Bytes = 0, next = 0;
        for (size_t i = 0; i < part1.size(); ++i) {
            // Adds up the length of the first section, four bytes of header and the data for each
            // record; a record with 10 data bytes counts 14. What follows in the file is then
            // copied as it stands.
            part1Bytes += 4 + part1[i].data.size();
            if (next < slots.size() && slots[next] == i) {
                for (const Rec& r : cells[next++]) shuffled.Record(r.op, r.data);
            } else if (uint8_t(part1[i].op) != WksString) {
                // STRING records are skipped at their old places, as each has already been written
                // with its formula.
                shuffled.Record(part1[i].op, part1[i].data);
            }
        }
        shuffled.Raw(Bytes(ordered.begin() + std::ptrdiff_t(part1Bytes), ordered.end()));
        WriteBytes(Path("SHUFFLED" + n + ".WKS"), shuffled.bytes);

        Open("ORDERED" + n + ".WKS");
        const std::vector<TCellState> fromOrdered = State();
        const std::string readersFromOrdered = Dependencies().Dump();
        Open("SHUFFLED" + n + ".WKS");
        EXPECT_TRUE(host.boxes.empty());
        const std::vector<TCellState> fromShuffled = State();
        ASSERT_TRUE(SameCells(fromShuffled, fromOrdered));
        // State sorts the dependents, so a different order among a cell's readers would not show
        // there. The dump keeps that order and has to agree as well.
        EXPECT_EQ(Dependencies().Dump(), readersFromOrdered);
        ASSERT_TRUE(Save("RESAVED" + n + ".WKS"));
        ExpectSameCellSection("ORDERED" + n + ".WKS", "RESAVED" + n + ".WKS");
    }
}

} // namespace
} // namespace krv::test
