/*
 * Drives PutCellText, PutCellNumber, PutDelimitedLine and CellStatusText against a real cell pool
 * and reads the outcome back from the stored cells. An entry is classed as number, label, date or
 * formula, stored in its cell, and then passed on to the formulas that depend on it. Failure shows
 * in the globals CalcError and ErrorText, and for some failures in the message boxes that
 * RecordingHost collects. Two derived fixtures reopen the engine with a pool of chosen size to see
 * what is left after memory is refused.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "pool_test_support.h"
#include "engine/sheet/cell_entry.h"
#include "engine/store/cell_store.h"
#include "engine/values/date_time.h"
#include "engine/files/doc_globals.h"
#include "engine/host/engine_host.h"
#include "engine/functions/engine_start.h"
#include "engine/host/error_box.h"
#include "engine/formula/formula_printer.h"
#include "engine/store/memory_pool.h"
#include "engine/formula/formula_code.h"
#include "engine/formula/dependents.h"
#include "engine/formula/formula_compiler.h"
#include "engine/formula/recalc.h"
#include "engine/values/value_format.h"
#include "engine/values/char_sets.h"
#include "engine/values/text_routines.h"

namespace krv {
namespace {

// Keeps the box texts in order and counts change notices, so a test can tell a failure shown to
// the user from one that is left to the caller.
struct RecordingHost : EngineHost {
    std::vector<std::string> boxes;
    int modified = 0;
    void ErrorBox(const std::string& text) override { boxes.push_back(text); }
    void SheetModified() override { ++modified; }
};

class CellEntryTest : public ::testing::Test {
protected:
    void SetUp() override { Open(0); }
    void TearDown() override { Close(); }

    // The order matters: the pool comes first, since the cells are stored in it, then the engine,
    // then a current document for the defaults to apply to. The globals set afterwards could carry
    // values over from an earlier test, so they are reset here. The derived fixtures pass a pool
    // size.
    void Open(uint64_t physicalMemory) {
        InitPool(physicalMemory);
        InitEngine();
        OpenSheetDoc("T", doc);
        MakeDocCurrent(doc);
        InitWorksheetDefaults();
        ActiveSettings.labelPrefix = '\'';
        RefreshAfterEntry = 0;
        NoEntryRecalc = 0;
        CalcError = 0;
        SetEngineHost(&host);
    }
    // The documents are freed while the pool that holds their cells still exists.
    void Close() {
        SetEngineHost(nullptr);
        FreeAllSheetDocs();
        ClosePool();
    }

    static uint8_t Kind(int row, int col) { return CellKindOf(FindCell(row, col)); }
    static double Number(int row, int col) { return CellNumber(FindCell(row, col)); }
    static std::string Text(int row, int col) {
        std::string s;
        CellRawText(FindCell(row, col), s);
        return s;
    }
    // GetCell makes the cell when it is missing, unlike FindCell, which returns 0, so a format can
    // be set before the first entry.
    static void SetFormat(int row, int col, TFormatCode f) { Cell(GetCell(row, col))->format = f; }

    int doc = 0;
    RecordingHost host;
};

struct Typed {
    const char* text;
    uint8_t kind;
    double value;      // numbers and formulas; NaN: not checked
    const char* label; // labels: the stored text
};

TEST_F(CellEntryTest, TypedTextsBecomeTheirKind) {
    // Cut to 240 characters before it is read: 1, not 12.
    static const std::string longNumber = std::string(239, '0') + "12";
    // A whole value becomes KindInteger up to 32766 and KindReal from 32767; the spelling does not
    // matter, so 1E3 is an integer. Without a date format 3/4/97 is two divisions. A label typed
    // without a prefix gets the default one set in Open.
    const Typed cases[] = {
        {longNumber.c_str(), KindInteger, 1, nullptr},
        {"12", KindInteger, 12, nullptr},
        {"-7", KindInteger, -7, nullptr},
        {"32766", KindInteger, 32766, nullptr},
        {"32767", KindReal, 32767, nullptr},
        {"-32767", KindReal, -32767, nullptr},
        {"40000", KindReal, 40000, nullptr},
        {"12.5", KindReal, 12.5, nullptr},
        {".5", KindReal, 0.5, nullptr},
        {"1E3", KindInteger, 1000, nullptr},
        {"2.5E-1", KindReal, 0.25, nullptr},
        {"+A1", KindFormulaNumber, 4, nullptr},
        {"-B2", KindFormulaNumber, -6, nullptr},
        {"3/4/97", KindFormulaNumber, 3.0 / 4.0 / 97.0, nullptr},
        {"@SUM(1,2)", KindFormulaNumber, std::nan(""), nullptr},
        {"(\"a\"&\"b\")", KindFormulaText, 0, nullptr},
        {"(2+3)*4", KindFormulaNumber, 20, nullptr},
        {"5%", KindFormulaNumber, 0.05, nullptr},
        {"abc", KindLabel, 0, "'abc"},
        {"'abc", KindLabel, 0, "'abc"},
        {"\"right", KindLabel, 0, "\"right"},
        {"^centre", KindLabel, 0, "^centre"},
        {"\\-", KindLabel, 0, "\\-"},
        {"|hidden", KindLabel, 0, "|hidden"},
        {" 12", KindLabel, 0, "' 12"},
        {"Total 12", KindLabel, 0, "'Total 12"},
    };
    PutCellText("4", 0, 0);
    PutCellText("6", 1, 1);
    int row = 10;
    for (const Typed& t : cases) {
        SCOPED_TRACE(t.text);
        PutCellText(t.text, row, 3);
        EXPECT_EQ(CalcError, 0);
        EXPECT_EQ(Kind(row, 3), t.kind);
        if (t.label) {
            EXPECT_EQ(Text(row, 3), t.label);
        } else if (!std::isnan(t.value)) {
            EXPECT_DOUBLE_EQ(Number(row, 3), t.value);
        }
        ++row;
    }
    EXPECT_TRUE(host.boxes.empty());
}

TEST_F(CellEntryTest, LabelsAreCutTo240CharactersWithTheirPrefix) {
    PutCellText(std::string(300, 'x'), 0, 0);
    EXPECT_EQ(Text(0, 0), "'" + std::string(239, 'x'));
    PutCellText("^" + std::string(300, 'y'), 1, 0);
    EXPECT_EQ(Text(1, 0), "^" + std::string(239, 'y'));
}

struct DatedEntry {
    TFormatCode format;
    const char* text;
    uint8_t kind;
    double value;
};

TEST_F(CellEntryTest, DateAndTimeFormatsReadDatesAndTimes) {
    ActiveSettings.rowsPerPage = 2048; // A:Z1 is a page address
    // Serial 35493 is 4 March 1997 and 35523 is 3 April, 30 days later, from the same text. Times
    // are fractions of a day: 12:30 is 12.5 / 24 = 0.5 + 1/48. A colon alone does not make a time,
    // since the address A:Z1 has one too; after a sign, the rest of the text decides between time
    // and formula.
    const DatedEntry cases[] = {
        {0x79, "3/4/97", KindReal, 35493},         // D4: month first
        {0x79, " 3 / 4 / 97 ", KindReal, 35493},   // blanks do not count
        {0x79 | FmtProtectedBit, "3/4/97", KindReal, 35493},
        {0x7A, "3/4/97", KindReal, 35523},         // D5: day first
        {0x79, "+3/4", KindFormulaNumber, 0.75},   // a sign makes it a formula
        {0x79, "(3/4)", KindFormulaNumber, 0.75},
        {0x79, "12", KindInteger, 12},             // no "/": a number
        {0x7B, "12:30", KindReal, 0.5 + 1.0 / 48}, // T3
        {0x7C, "6:00 pm", KindReal, 0.75},         // T4
        {0x7B, "1/2", KindFormulaNumber, 0.5},     // a time needs ":"
        {0x7B, "(\"a:b\")", KindFormulaText, 0},
        {0x7B, "*1:2", KindLabel, 0},
        {0x7B, "-1:00", KindReal, -1.0 / 24},      // a negative time
        {0x7C, "+1:30 pm", KindReal, 13.5 / 24},
        {0x7C, "+A:Z1*4", KindFormulaNumber, 0},   // a formula, whatever it holds
        {0x7B, "-1+A:Z1", KindFormulaNumber, -1},
        {0x79, "'3/4/97", KindLabel, 0},           // a label prefix makes it a label
        {0x7B, "^12:30", KindLabel, 0},
        {0x71, "3/4/97", KindFormulaNumber, 3.0 / 4.0 / 97.0},
        {0x7E, "12", KindLabel, 0},                // label-only format
        {0x7E, "+A1", KindLabel, 0},
    };
    int row = 0;
    for (const DatedEntry& d : cases) {
        SCOPED_TRACE(d.text);
        // The format has to be in place first, because PutCellText reads the text according to the
        // format the cell already has.
        SetFormat(row, 0, d.format);
        PutCellText(d.text, row, 0);
        EXPECT_EQ(CalcError, 0);
        EXPECT_EQ(Kind(row, 0), d.kind);
        if (d.kind == KindLabel)
            EXPECT_EQ(Text(row, 0), IsLabelPrefix(d.text[0]) ? std::string(d.text) : std::string("'") + d.text);
        else
            EXPECT_NEAR(Number(row, 0), d.value, 1e-9);
        ++row;
    }
}

TEST_F(CellEntryTest, DateOrderComesFromTheFormatAlone) {
    // The global is set against the format in both halves: the format has to win, and the global
    // must be found unchanged afterwards.
    DateDayFirst = true;
    SetFormat(0, 0, 0x79);
    PutCellText("3/4/97", 0, 0);
    EXPECT_EQ(Number(0, 0), 35493);
    EXPECT_TRUE(DateDayFirst);
    DateDayFirst = false;
    SetFormat(1, 0, 0x7A);
    PutCellText("3/4/97", 1, 0);
    EXPECT_EQ(Number(1, 0), 35523);
    EXPECT_FALSE(DateDayFirst);
}

TEST_F(CellEntryTest, ProtectionRefusesLockedCellsAndEmptyPositions) {
    PutCellText("5", 0, 0);                        // locked by default
    PutCellText("6", 0, 1);
    Cell(FindCell(0, 1))->format = FmtDefault;     // unlocked
    // Protection goes on last, since the entries that prepare the cells would be refused under it.
    ActiveSettings.protection = 1;

    PutCellText("9", 0, 0);
    EXPECT_EQ(CalcError, 1);
    EXPECT_EQ(Number(0, 0), 5);
    PutCellText("9", 5, 5);
    EXPECT_EQ(CalcError, 1);
    // The refusal comes without a cell being left behind, so the empty position stays empty.
    EXPECT_EQ(FindCell(5, 5), 0u);
    ASSERT_EQ(host.boxes.size(), 2u);
    EXPECT_EQ(host.boxes[0], "Error:Protected Cell");
    EXPECT_EQ(host.boxes[1], "Error:Protected Cell");

    PutCellText("7", 0, 1);
    EXPECT_EQ(CalcError, 0);
    EXPECT_EQ(Number(0, 1), 7);

    // Numbers from tools skip protected places without a word.
    PutCellNumber(0, 0, 1);
    PutCellNumber(6, 6, 1);
    EXPECT_EQ(CalcError, 0);
    EXPECT_EQ(Number(0, 0), 5);
    EXPECT_EQ(FindCell(6, 6), 0u);
    PutCellNumber(0, 1, 8);
    EXPECT_EQ(Number(0, 1), 8);
    EXPECT_EQ(host.boxes.size(), 2u);
}

TEST_F(CellEntryTest, PositionsOutsideTheSheetAreOutOfRange) {
    PutCellText("1", MaxRows, 0);
    EXPECT_EQ(CalcError, 1);
    PutCellText("abc", 0, MaxCols);
    EXPECT_EQ(CalcError, 1);
    ASSERT_EQ(host.boxes.size(), 2u);
    EXPECT_EQ(host.boxes[0], "Error:Out of Range");
    EXPECT_EQ(host.boxes[1], "Error:Out of Range");

    // Cleared by hand, so that the 1 below comes from PutCellNumber. It leaves the message in
    // ErrorText and shows no box, unlike PutCellText above.
    CalcError = 0;
    PutCellNumber(-1, 0, 3);
    EXPECT_EQ(CalcError, 1);
    EXPECT_EQ(ErrorText, "Out of Range");
    EXPECT_EQ(host.boxes.size(), 2u); // the caller reports
}

TEST_F(CellEntryTest, EmptyEntries) {
    PutCellText("", 3, 3);
    EXPECT_EQ(FindCell(3, 3), 0u);
    EXPECT_EQ(CalcError, 0);
    EXPECT_EQ(host.modified, 0);

    PutCellText("42", 3, 3);
    Cell(FindCell(3, 3))->format = ParseFormatCode("F2");
    // An empty entry depends on what is there: at an empty position it made nothing and reported
    // no change, while an existing cell becomes a label that holds just the prefix, keeps its
    // format and counts as the second change.
    PutCellText("", 3, 3);
    EXPECT_EQ(Kind(3, 3), KindLabel);
    EXPECT_EQ(Text(3, 3), "'");
    EXPECT_EQ(Cell(FindCell(3, 3))->format, ParseFormatCode("F2"));
    std::string shown;
    CellDisplayText(FindCell(3, 3), shown);
    EXPECT_EQ(shown, "'");
    EXPECT_EQ(host.modified, 2);
}

TEST_F(CellEntryTest, FormulaThatDoesNotCompileLeavesABlankCell) {
    PutCellText("5", 0, 0);
    PutCellText("+A1*2", 0, 1);
    Cell(FindCell(0, 0))->format = ParseFormatCode("C2");
    const char* broken[] = {"+(", "12abc", "@NOSUCH(1)", "+A1..A3", "1+"};
    for (const char* text : broken) {
        SCOPED_TRACE(text);
        // Restores A1 after the previous broken text, so that B1 goes to 10 and then to 0 in each
        // round and the zero cannot be left over.
        PutCellText("5", 0, 0);
        EXPECT_EQ(Number(0, 1), 10);
        PutCellText(text, 0, 0);
        EXPECT_EQ(CalcError, 1);
        EXPECT_EQ(Kind(0, 0), KindBlank);
        EXPECT_EQ(Cell(FindCell(0, 0))->format, ParseFormatCode("C2"));
        // The old value is gone, so its dependents do not keep it.
        EXPECT_EQ(Number(0, 1), 0);
    }
    // A text that does not compile raises CalcError but shows no box, whereas protection, range
    // and memory failures of PutCellText show one.
    EXPECT_TRUE(host.boxes.empty());
}

TEST_F(CellEntryTest, TheEntryRuleDecidesWhatBecomesOfFormulas) {
    // 1,234 begins like a number but is neither number nor formula, so it separates the rules:
    // AsTyped fails and leaves a blank cell, LabelWhenNoFormula keeps the text as a label.
    // NoFormulas turns even +2*3 into a label, while -7.5 is still read as a number.
    struct Case {
        const char* text;
        EntryRule rule;
        uint8_t kind;
        const char* contents; // "" for a blank cell
        bool failed;
    } cases[] = {
        {"+2*3", EntryRule::AsTyped, KindFormulaNumber, "+2*3", false},
        {"+2*3", EntryRule::LabelWhenNoFormula, KindFormulaNumber, "+2*3", false},
        {"+2*3", EntryRule::NoFormulas, KindLabel, "'+2*3", false},
        {"1,234", EntryRule::AsTyped, KindBlank, "", true},
        {"1,234", EntryRule::LabelWhenNoFormula, KindLabel, "'1,234", false},
        {"1,234", EntryRule::NoFormulas, KindLabel, "'1,234", false},
        {"-7.5", EntryRule::NoFormulas, KindReal, "-7.5", false},
        {"abc", EntryRule::NoFormulas, KindLabel, "'abc", false},
    };
    int row = 0;
    for (const Case& c : cases) {
        PutCellText(c.text, row, 0, c.rule);
        EXPECT_EQ(CalcError != 0, c.failed) << c.text << " " << int(c.rule);
        EXPECT_EQ(Kind(row, 0), c.kind) << c.text << " " << int(c.rule);
        std::string s;
        CellContentsText(FindCell(row, 0), s);
        EXPECT_EQ(s, c.contents) << c.text << " " << int(c.rule);
        ++row;
    }
    EXPECT_TRUE(host.boxes.empty());
}

TEST_F(CellEntryTest, EntriesRecalculateTheirDependents) {
    PutCellText("1", 0, 0);
    PutCellText("+A1*2", 0, 1);
    PutCellText("+B1+A1", 0, 2);
    EXPECT_EQ(RefreshAfterEntry, 0); // nothing depended on C1
    EXPECT_EQ(Number(0, 2), 3);

    // B1 has to be computed before C1: B1 = 5 * 2 = 10, then C1 = 10 + 5 = 15. Taken the other way
    // round, C1 would use the old B1 and give 2 + 5 = 7.
    PutCellText("5", 0, 0);
    EXPECT_EQ(RefreshAfterEntry, 1);
    EXPECT_EQ(Number(0, 1), 10);
    EXPECT_EQ(Number(0, 2), 15);

    // A formula replacing a number keeps the dependents and feeds them.
    PutCellText("(2+4)", 0, 0);
    EXPECT_EQ(Number(0, 2), 18);
    // A label counts as 0 in arithmetic, so both terms of C1 vanish.
    PutCellText("x", 0, 0);
    EXPECT_EQ(Number(0, 2), 0);

    // Replacing a formula unregisters its references.
    PutCellText("7", 0, 1);
    PutCellText("3", 0, 0);
    // B1 no longer follows A1, which would have made it 6, and C1 is 7 + 3.
    EXPECT_EQ(Number(0, 1), 7);
    EXPECT_EQ(Number(0, 2), 10);
}

TEST_F(CellEntryTest, ManualRecalculationEvaluatesOnlyTheEntry) {
    PutCellText("1", 0, 0);
    PutCellText("+A1*2", 0, 1);
    ActiveSettings.manualRecalc = 1;
    PutCellText("5", 0, 0);
    EXPECT_EQ(RefreshAfterEntry, 0);
    EXPECT_EQ(Number(0, 1), 2);
    PutCellText("+A1+1", 0, 2);
    EXPECT_EQ(Number(0, 2), 6);
    // A formula others depend on waits for the recalculation too.
    PutCellText("+A1*3", 0, 1);
    PutCellText("+B1", 0, 3);
    PutCellText("+A1*4", 0, 1);
    // D1 read B1 when it was 5 * 3 = 15. The new formula in B1 amounts to 20, and D1 must not have
    // followed it.
    EXPECT_EQ(Number(0, 3), 15);
    // Numbers from tools recalculate whatever the mode, unless a fill runs.
    PutCellNumber(0, 0, 10);
    EXPECT_EQ(Number(0, 1), 40);
    // With this set, 20 is stored in A1 but B1 keeps 40 instead of going to 80.
    NoEntryRecalc = 1;
    PutCellNumber(0, 0, 20);
    EXPECT_EQ(Number(0, 1), 40);
    EXPECT_EQ(Number(0, 0), 20);
}

TEST_F(CellEntryTest, AnErrorResultIsNoFailedEntry) {
    PutCellText("0", 0, 0);
    PutCellText("1/A1", 0, 1);
    // CalcError speaks of the entry, not of its result: the formula compiled and was stored, and
    // the division by zero is recorded in the kind of the cell, from where C1 takes it over.
    EXPECT_EQ(CalcError, 0);
    EXPECT_TRUE(KindHasError(Cell(FindCell(0, 1))->kind));
    PutCellText("+B1+1", 0, 2);
    PutCellText("1/0", 0, 1);
    EXPECT_EQ(CalcError, 0);
    EXPECT_TRUE(KindHasError(Cell(FindCell(0, 2))->kind));
}

TEST_F(CellEntryTest, PutCellNumberStoresIntegersAndReals) {
    // The same limits as for typed texts: 32766 is still an integer, 32767 is real. -0.0 counts as
    // the integer 0, which compares equal to it.
    const struct {
        double x;
        uint8_t kind;
    } cases[] = {{0, KindInteger}, {-0.0, KindInteger}, {32766, KindInteger}, {-32766, KindInteger},
                 {32767, KindReal}, {1.5, KindReal},    {1e300, KindReal},    {-40000, KindReal}};
    int row = 0;
    for (const auto& c : cases) {
        PutCellNumber(row, 0, c.x);
        EXPECT_EQ(Kind(row, 0), c.kind) << c.x;
        EXPECT_EQ(Number(row, 0), c.x);
        ++row;
    }
    // Replacing a label and a formula.
    PutCellText("abc", 20, 0);
    PutCellNumber(20, 0, 2);
    EXPECT_EQ(Kind(20, 0), KindInteger);
    EXPECT_EQ(Text(20, 0), "");
    PutCellText("+A21*2", 21, 0);
    PutCellNumber(20, 0, 4);
    EXPECT_EQ(Number(21, 0), 8);
}

// A text result replaced by another text result gives its pool copy back.
TEST_F(CellEntryTest, TextResultsDoNotLeakOnRecalculation) {
    PutCellText("'ab", 0, 0);
    PutCellText("+A1&\"-x\"", 0, 1);
    PutCellText("'abcd", 0, 0);
    // Taken while A1 holds abcd, the state in which every round below ends, so growth would be
    // memory that was not given back. In the even rounds the result changes length, from six
    // characters to ab-x and back, so copies are also replaced by ones of another size.
    const uint32_t used = PoolUsedBytes();
    for (int i = 0; i < 200; ++i) {
        PutCellText(i % 2 ? "'abcd" : "'wxyz", 0, 0);
        PutCellText(i % 2 ? "'abcd" : "'ab", 0, 0);
        PutCellText("'abcd", 0, 0);
        RecalcWorksheet();
    }
    EXPECT_EQ(PoolUsedBytes(), used);
    std::string s;
    CellStringValue(FindCell(0, 1), s);
    EXPECT_EQ(s, "abcd-x");
}

// Works with a pool small enough to fill cell by cell until a new cell is refused. TearDown is
// inherited, so this pool is closed after the test like the ordinary one.
class CellEntryPoolTest : public CellEntryTest {
protected:
    // A pool of three blocks: a few hundred cells.
    void SetUp() override {
        Close();
        Open(3 * PoolBlockSize);
    }
    // Returns the first row of column A that could not be stored, or -1 if the whole column
    // fitted. After a refusal CalcError is still 1 and the box has been shown, which the tests
    // check or clear.
    int FillUntilRefused() {
        for (int r = 0; r < MaxRows; ++r) {
            PutCellText("1", r, 0);
            if (CalcError) return r;
        }
        return -1;
    }
};

TEST_F(CellEntryPoolTest, ARefusedCellIsAnOutOfMemoryFailure) {
    ErrorText = "Out of Range"; // a stale text must not be shown
    const int refusedRow = FillUntilRefused();
    ASSERT_GT(refusedRow, 10);
    EXPECT_EQ(CalcError, 1);
    EXPECT_EQ(ErrorText, "Out of Memory");
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0], "Error:Out of Memory");
    EXPECT_EQ(FindCell(refusedRow, 0), 0u);
    EXPECT_EQ(Number(refusedRow - 1, 0), 1);

    CalcError = 0;
    PutCellNumber(refusedRow, 0, 5);
    EXPECT_EQ(CalcError, 1);
    EXPECT_EQ(ErrorText, "Out of Memory");
    // Still the one box from the fill: PutCellNumber leaves the message to its caller.
    EXPECT_EQ(host.boxes.size(), 1u);
}

TEST_F(CellEntryPoolTest, ALabelOrCodeWithoutRoomLeavesTheCellBlank) {
    ASSERT_GT(FillUntilRefused(), 10);
    host.boxes.clear();
    // A1 to A3 exist already, so it is the label's text or the formula's code that finds no room,
    // not the cell record. The old number is gone by then and the cell stays blank.
    PutCellText("hello", 0, 0);
    EXPECT_EQ(CalcError, 1);
    EXPECT_EQ(Kind(0, 0), KindBlank);
    PutCellText("+2*3", 1, 0);
    EXPECT_EQ(CalcError, 1);
    EXPECT_EQ(Kind(1, 0), KindBlank);
    ASSERT_EQ(host.boxes.size(), 2u);
    EXPECT_EQ(host.boxes[1], "Error:Out of Memory");
    // Numbers need no room of their own.
    PutCellText("3", 2, 0);
    EXPECT_EQ(CalcError, 0);
    EXPECT_EQ(Number(2, 0), 3);
}

// The pool takes ranges of tens of thousands of cells, yet is far too small for a whole sheet of
// 256 * 8192 = 2,097,152.
class CellEntryRangeTest : public CellEntryTest {
protected:
    // 200 blocks: room for some 40,000 cells.
    void SetUp() override {
        Close();
        Open(200 * PoolBlockSize);
    }
    // Collects the formula cells registered as readers of one cell, so that a test can compare the
    // list exactly and notice a leftover or doubled entry.
    static std::vector<PoolRef> DependentsOf(int row, int col) {
        std::vector<PoolRef> out;
        Dependencies().ReadersOf(FindCell(row, col), [&](PoolRef f) { out.push_back(f); });
        return out;
    }
};

// A range the pool cannot hold is weighed before anything is made: the
// entry fails and every other document's entries still find room.
TEST_F(CellEntryRangeTest, RangeThePoolCannotHoldIsRefusedBeforeItTakesAnything) {
    PutCellText("5", 0, 0);
    PutCellText("+A1", 2, 2);
    PutCellText("'old", 3, 3);
    // The corners are cells before the formula is registered.
    for (auto [row, col] : {std::pair{8191, 25}, {8191, 255}, {8191, 1}, {0, 2}}) GetCell(row, col);
    const uint32_t counter = PoolFreeCounter();
    const int16_t lastRow = LastRow, lastCol = LastCol;
    // A1..Z8192 alone is 26 * 8192 = 212,992 cells. In the third text A1..B8192, with 16,384
    // cells, would fit by itself, so it must not be built before the other range is weighed.
    for (const char* text : {"@SUM(A1..Z8192)", "@SUM(A1..IV8192)", "+A1+@AVG(A1..B8192,C1..IV8192)"}) {
        host.boxes.clear();
        PutCellText(text, 3, 3);
        EXPECT_EQ(CalcError, 1) << text;
        EXPECT_EQ(host.boxes, std::vector<std::string>{"Error:Out of Memory"}) << text;
        EXPECT_EQ(Kind(3, 3), KindBlank) << text;
        EXPECT_EQ(FindCell(4000, 7), 0u) << text;
        EXPECT_EQ(DependentsOf(0, 0), std::vector<PoolRef>{FindCell(2, 2)}) << text;
        EXPECT_EQ(LastRow, lastRow) << text;
        EXPECT_EQ(LastCol, lastCol) << text;
        // 'old has four characters and its chunk is counted for five bytes. The first round gives
        // it back; later rounds find the cell blank, so the same sum holds for them.
        EXPECT_EQ(PoolFreeCounter(), counter + ChunkBytes(5)) << text; // the old label is gone
    }
    PutCellText("7", 0, 0);
    EXPECT_EQ(CalcError, 0);
    EXPECT_EQ(Number(2, 2), 7);
}

// Cells that exist cost nothing more: a range over them takes no room of
// the pool, only the formula's code does.
TEST_F(CellEntryRangeTest, ExistingCellsOfARangeCostNothingMore) {
    for (int r = 0; r < 6500; ++r)
        for (int c = 0; c < 4; ++c) PutCellNumber(r, c, 1);
    const std::string text = "@SUM(A1..D6500)+@SUM(A1..D6500)";
    // CompileFormula replaces the text by its code, whose size is needed to predict the growth:
    // that code plus one record for the new cell K1.
    std::string code = text;
    CompileFormula(code);
    const uint32_t used = PoolUsedBytes();
    PutCellText(text, 0, 10);
    EXPECT_EQ(CalcError, 0);
    EXPECT_EQ(PoolUsedBytes() - used, ChunkBytes(uint32_t(code.size())) + ChunkBytes(sizeof(TCellRec)));
    EXPECT_EQ(Number(0, 10), 52000);
    // Both sums read this cell, yet the formula is registered as its reader once.
    EXPECT_EQ(DependentsOf(3000, 2), std::vector<PoolRef>{FindCell(0, 10)});
    PutCellText("3", 6499, 3);
    // D6500 rises by 2 and is counted in both sums, which adds 4.
    EXPECT_EQ(Number(0, 10), 52004);
}

// The estimate counts free bytes that may lie scattered in holes too small
// for a cell: when the pool refuses on the way, nothing of the formula
// stays behind.
TEST_F(CellEntryRangeTest, RangeRefusedOnTheWayLeavesNothingBehind) {
    PutCellText("1", 0, 0);
    PutCellText("2", 999, 0);
    PutCellText("3", 5, 5);
    const std::vector<PoolRef> crumbs = TakeEveryChunk();
    // Holes of four bytes everywhere, and one run that holds the code and a
    // few cells.
    for (size_t i = 0; i < crumbs.size(); i += 2) PoolFreeMem(crumbs[i], 1);
    for (size_t i = 1; i < 80; i += 2) PoolFreeMem(crumbs[i], 1);
    const uint32_t counter = PoolFreeCounter();
    const int16_t lastRow = LastRow, lastCol = LastCol;
    // More than 48,000 bytes are free in sum, so the estimate lets the formula through and the
    // refusal has to come while the cells are being made.
    ASSERT_GT(PoolRoomBytes(), 1000u * (36 + 12));
    host.boxes.clear();
    PutCellText("@SUM(A1..A1000)", 5, 5);
    EXPECT_EQ(CalcError, 1);
    EXPECT_EQ(host.boxes, std::vector<std::string>{"Error:Out of Memory"});
    EXPECT_EQ(Kind(5, 5), KindBlank);
    // The corners A1 and A1000 existed before the entry. Cells made between them before the
    // refusal must have been taken back.
    for (int r = 1; r < 999; ++r) ASSERT_EQ(FindCell(r, 0), 0u) << r;
    EXPECT_TRUE(DependentsOf(0, 0).empty());
    EXPECT_TRUE(DependentsOf(999, 0).empty());
    // F5 is not involved: the entry goes to F6, which held a number and so had no pool room of its
    // own to give back. The counter has to return to exactly its old value.
    EXPECT_EQ(PoolFreeCounter(), counter);
    EXPECT_EQ(LastRow, lastRow);
    EXPECT_EQ(LastCol, lastCol);
}

struct StatusCase {
    const char* name;
    bool protection;
    int setup; // 0 none, 1 F2 number, 2 style 17, 3 F2 + style, 4 unlocked F2, 5 formula, 6 label
    int width; // own width of the column, 255 = default
    const char* status;
    const char* edit;
    bool editable;
};

TEST_F(CellEntryTest, StatusTexts) {
    // A protected cell shows Pr in place of its format, so the F2 of that case does not appear,
    // while an unlocked one shows Un and the format. A protected position without a cell is not
    // editable either, which agrees with PutCellText refusing new cells there.
    const StatusCase cases[] = {
        {"empty", false, 0, 255, "", "", true},
        {"empty, own width", false, 0, 12, " [w12]", "", true},
        {"format", false, 1, 255, " [F2]", "1.5", true},
        {"style", false, 2, 255, " [,17]", "1.5", true},
        {"format and style", false, 3, 255, " [F2,17]", "1.5", true},
        {"format and width", false, 1, 9, " [F2 w9]", "1.5", true},
        {"formula", false, 5, 255, "", "+A1*2", true},
        {"label", false, 6, 255, "", "^mid", true},
        {"protected", true, 1, 255, " [Pr ]", "* Protected *", false},
        {"protected, no cell", true, 0, 12, " [Pr  w12]", "* Protected *", false},
        {"unlocked", true, 4, 255, " [Un F2]", "1.5", true},
    };
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with an empty sheet and protection off, since the setup entries would
        // be refused with it on.
        FreeAllCells();
        ActiveSettings.protection = 0;
        (*CurColSizes())[4] = uint16_t(c.width);
        if (c.setup == 5)
            PutCellText("+A1*2", 2, 4);
        else if (c.setup == 6)
            PutCellText("^mid", 2, 4);
        else if (c.setup != 0)
            PutCellText("1.5", 2, 4);
        if (PoolRef p = FindCell(2, 4)) {
            if (c.setup == 1 || c.setup == 3) Cell(p)->format = ParseFormatCode("F2") | FmtProtectedBit;
            if (c.setup == 4) Cell(p)->format = ParseFormatCode("F2");
            if (c.setup == 2 || c.setup == 3) Cell(p)->style = 17;
        }
        ActiveSettings.protection = uint8_t(c.protection);
        std::string status = "stale", edit = "stale";
        EXPECT_EQ(CellStatusText(2, 4, status, edit), c.editable);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(edit, c.edit);
    }
}

TEST_F(CellEntryTest, ReenteringTheEditTextKeepsTheValue) {
    const double values[] = {0.1, 1.0 / 3.0, 123456.789, 1e-7, 2.5e20, -0.000123456789012345};
    for (double x : values) {
        PutCellNumber(0, 0, x);
        std::string status, edit;
        CellStatusText(0, 0, status, edit);
        PutCellText(edit, 0, 1);
        // Compared without tolerance: for 1/3 the edit text must carry enough digits to read back
        // as the very same double.
        EXPECT_EQ(Number(0, 1), x) << edit;
    }
}

TEST_F(CellEntryTest, TheEditTextEntersBackAsTheSameCell) {
    ActiveSettings.rowsPerPage = 2048; // addresses carry pages: A:A1
    PutCellText("3", 0, 0);
    const TFormatCode formats[] = {0x71, 0x79, 0x7A, 0x7B, 0x7C};
    const char* typed[] = {
        "+A:A1*4", "-A:A1", "-1+A:A1", "+A:A1/2", "1+A:A1/4", "3/4/97", "@SUM(A:A1..A:A2)/2", "(A:A1)/2",
        "'3/4/97", "^12:30", "+-4", "+-1.5E+30", "\\1:2", "1/2", "-1:2", "12:30", "abc", "\"x:y",
    };
    int row = 10;
    for (const TFormatCode f : formats) {
        for (const char* t : typed) {
            SCOPED_TRACE(std::string(t) + " in format " + std::to_string(f));
            // Typed while the cell was General, then formatted.
            PutCellText(t, row, 1);
            if (CalcError) { // no cell: the edit line keeps the text
                CalcError = 0;
                continue;
            }
            // Typed as General, 3/4/97 is two divisions; once the cell has format 0x79 the same
            // characters would be read as the date 35493. The edit text therefore has to take a
            // form that stays a formula under the new format.
            SetFormat(row, 1, f);
            std::string status, edit;
            CellStatusText(row, 1, status, edit);
            const uint8_t kind = Kind(row, 1);
            const double x = Number(row, 1);
            PutCellText(edit, row, 1);
            std::string again;
            CellStatusText(row, 1, status, again);
            EXPECT_EQ(again, edit);
            EXPECT_EQ(Kind(row, 1), kind);
            EXPECT_EQ(Number(row, 1), x);
            ++row;
        }
    }
}

// A line split as typed; whether fields past column IV were left out.
bool SplitLine(const std::string& text, int row, int col) {
    bool cut = false;
    PutDelimitedLine(text, row, col, EntryRule::AsTyped, cut);
    return cut;
}

TEST_F(CellEntryTest, DelimitedLinesSplitIntoCells) {
    SplitLine("a;\"b c\";-5", 0, 0);
    EXPECT_EQ(Text(0, 0), "'a");
    EXPECT_EQ(Text(0, 1), "'b c");
    EXPECT_EQ(Kind(0, 2), KindInteger);
    EXPECT_EQ(Number(0, 2), -5);
    EXPECT_EQ(FindCell(0, 3), 0u);

    // Runs of blanks count as one delimiter, and blanks at either end make no field. The signs in
    // 1E-5 and 2e+3 belong to the exponent and start no new field.
    SplitLine("  1E-5 2e+3,7   8 ", 1, 0);
    EXPECT_DOUBLE_EQ(Number(1, 0), 1e-5);
    EXPECT_EQ(Number(1, 1), 2000);
    EXPECT_EQ(Number(1, 2), 7);
    EXPECT_EQ(Number(1, 3), 8);
    EXPECT_EQ(FindCell(1, 4), 0u);

    // Signs ("(" among them) start fields; quotes keep delimiters and signs;
    // "" is an empty label.
    SplitLine("2-3+4 \"x-1;y\" \"\" @SUM(1)", 2, 0);
    // 2-3+4 becomes the fields 2, -3 and 4: a sign ends the field before it and stays with the
    // digits after it.
    EXPECT_EQ(Number(2, 0), 2);
    EXPECT_EQ(Number(2, 1), -3);
    EXPECT_EQ(Number(2, 2), 4);
    EXPECT_EQ(Text(2, 3), "'x-1;y");
    EXPECT_EQ(Text(2, 4), "'");
    EXPECT_EQ(Kind(2, 5), KindBlank); // "@SUM" alone does not compile
    EXPECT_EQ(Kind(2, 6), KindFormulaNumber);
    EXPECT_EQ(Number(2, 6), 1);
}

TEST_F(CellEntryTest, DelimitedLineEndsWithTheErrorFlagClear) {
    // The sign starts a field and the blank ends it, so the line gives x, + and 5. The middle one
    // fails, yet the line as a whole ends without an error.
    SplitLine("x+ 5", 0, 0);
    EXPECT_EQ(Text(0, 0), "'x");
    EXPECT_EQ(Kind(0, 1), KindBlank); // "+" alone does not compile
    EXPECT_EQ(Number(0, 2), 5);
    EXPECT_EQ(CalcError, 0);
    // An unclosed quote runs to the end and is taken as typed.
    SplitLine("\"open end", 1, 0);
    EXPECT_EQ(Text(1, 0), "\"open end");
}

// A quoted field as CSV writes it: its doubled quotes stand for one, and the
// delimiters inside stay; quotes elsewhere split as they always did.
TEST_F(CellEntryTest, DelimitedLineUndoesDoubledQuotesInAQuotedField) {
    // Inside a quoted field two quotes stand for one: """x""" opens, gives a quote, x and a quote,
    // and closes. A quote in the middle of a field, as in ab"c d"e, is dropped but protects the
    // blank, and the closing one ends the field, so e lands in the next cell.
    struct Case {
        const char* line;
        std::vector<std::string> cells;
    } cases[] = {
        {"\"say \"\"hi\"\"\",x", {"'say \"hi\"", "'x"}},
        {"\"a,b\" \"\"\"\"", {"'a,b", "'\""}},
        {"\"\"\"x\"\"\";\"\"", {"'\"x\"", "'"}},
        {"ab\"c d\"e", {"'abc d", "'e"}},
        {"\"1,5\",\"\"", {"'1,5", "'"}},
        {"\"a\"\"b", {"\"a\"\"b"}}, // never closed: as typed
    };
    int row = 0;
    for (const Case& c : cases) {
        SplitLine(c.line, row, 0);
        for (size_t k = 0; k < c.cells.size(); ++k) EXPECT_EQ(Text(row, int(k)), c.cells[k]) << c.line << " " << k;
        EXPECT_EQ(FindCell(row, int(c.cells.size())), 0u) << c.line;
        ++row;
    }
}

// Fields that would go past column IV are left out without a message; the
// caller is told.
TEST_F(CellEntryTest, DelimitedLineStopsAtColumnIV) {
    // The line starts in column IU, so 1 and 2 fill IU and IV, and 3, 4 and 5 are left out.
    EXPECT_TRUE(SplitLine("1 2 3 4 5", 0, MaxCols - 2));
    EXPECT_EQ(Number(0, MaxCols - 2), 1);
    EXPECT_EQ(Number(0, MaxCols - 1), 2);
    // The blanks at the end hold no field, so nothing counts as left out.
    EXPECT_FALSE(SplitLine("1 2  ", 1, MaxCols - 2)); // exactly up to IV
    EXPECT_EQ(Number(1, MaxCols - 1), 2);
    EXPECT_TRUE(host.boxes.empty());
    EXPECT_EQ(CalcError, 0);
}

} // namespace
} // namespace krv
