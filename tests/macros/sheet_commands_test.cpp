// The cell, range, data and settings commands: each changes the sheet as the
// routine its menu or dialog calls does; bad ranges and protected targets stop
// the macro before anything changes; the cursor, view and settings commands.
#include <QTimer>

#include <algorithm>
#include <functional>
#include <sstream>

#include "data/fill_parse.h"
#include "data/find_replace.h"
#include "data/matrix_math.h"
#include "data/range_commands.h"
#include "data/range_names_ops.h"
#include "data/regression.h"
#include "data/sort.h"
#include "data/tool_state.h"
#include "data/what_if.h"
#include "dialogs/data_form.h"
#include "engine/files/settings_file.h"
#include "engine/values/char_sets.h"
#include "engine/formula/recalc.h"
#include "engine/store/cell_store.h"
#include "engine/values/value_format.h"
#include "macros/macro_keywords.h"
#include "sheetview/sheet_operations.h"
#include "tests/macros/macro_fixture.h"

namespace krv {
namespace {

// Runs macro commands on a live sheet and checks what they leave behind in cells, settings,
// selection and view. Most of the cell tests call Fill for a known sheet, run a macro through
// RunText or from cell Z100, and compare Snapshot texts taken before and after. Macros kept in
// Z100 and Z101 lie outside the area Snapshot reads, so they never count as a change. Messages
// collect in the fixture's errors list, which has to be cleared between cases that check it.
// Several tests also change application-wide settings, which they set to known values first or put
// back afterwards.
class SheetCommandsTest : public MacroFixture {
protected:
    // ParseRange reports failure through the global CalcError, so that is cleared first. A bad
    // text fails the test with its wording but does not stop it, and the range is returned all the
    // same.
    static TRangeRec R(const std::string& text) {
        TRangeRec r;
        CalcError = 0;
        ParseRange(text, r);
        EXPECT_EQ(CalcError, 0) << text;
        return r;
    }
    // An empty sheet: no cells, names, sizes or protection.
    void Wipe() {
        // The protection tests end each case with this at 1. Left on, it would still be in force
        // when Fill enters its cells.
        ActiveSettings.protection = 0;
        // Deleting every column from the first one on empties the sheet in one step.
        InsDelColumns(0, MaxCols, false);
        ResetRangeNames();
        // Either size table may be absent, in which case there is nothing to reset.
        if (TColSizes* c = CurColSizes()) c->fill(DefaultSizeMark);
        if (TRowSizes* r = CurRowSizes()) r->fill(DefaultSizeMark);
        CalcError = 0;
    }
    // Numbers in A and B, labels in C, a formula in D, bins in F.
    void Fill() {
        // Wiping first makes each call start from the same sheet, whatever the last case wrote,
        // named, resized or locked.
        Wipe();
        const char* cells[][2] = {{"A1", "3"},      {"A2", "1"},      {"A3", "2"},   {"B1", "6"},
                                  {"B2", "4"},      {"B3", "5"},      {"C1", "x a"}, {"C2", "b x"},
                                  {"C3", "c"},      {"D1", "+A1*2"},  {"F1", "1"},   {"F2", "2.5"}};
        for (const auto& c : cells) Put(c[0], c[1]);
    }
    // Every cell of A1..T60 with its attributes, the sizes there and the names.
    static std::string Snapshot() {
        // The text is compared as a whole, so a difference in any attribute written here fails a
        // test. Cells, sizes and names outside these bounds are not seen.
        std::ostringstream o;
        // The walk along a row ends at the first cell in column 20 or later, which counts on each
        // row's list being in column order. A row with no cells has a null head and adds nothing.
        for (int r = 0; r <= std::min<int>(LastRow, 59); ++r)
            for (PoolRef p = RowHead(r); p && Cell(p)->column < 20; p = Cell(p)->next) {
                const TCellRec* c = Cell(p);
                std::string s;
                CellContentsText(p, s);
                // Value and contents are both written, so a formula replaced by its own result
                // shows as a change even though the number is the same.
                o << r << ',' << int(c->column) << " k" << int(CellKind(c->kind)) << " f" << int(c->format) << " c"
                  << c->colour << " s" << int(c->style) << " v" << CellNumber(p) << " [" << s << "]\n";
            }
        if (const TColSizes* cs = CurColSizes())
            for (int i = 0; i < 20; ++i) o << 'w' << (*cs)[size_t(i)];
        if (const TRowSizes* rs = CurRowSizes())
            for (int i = 0; i < 60; ++i) o << 'h' << (*rs)[size_t(i)];
        // Range names are numbered from 1, and RangeNameCount itself is a valid index.
        for (int i = 1; i <= RangeNameCount; ++i) {
            const TRangeName* n = PoolAs<TRangeName>(RangeNames[i]);
            std::string at;
            RangeText(n->range, at);
            o << "\nn " << n->name.str() << ' ' << at;
        }
        return o.str();
    }
    // Settle comes after the macro so that callers look at the sheet only once pending work is
    // done.
    void RunText(const std::string& macro) {
        RunMacroString(macro);
        Settle();
    }
    TGrid* Pane() { return ActiveSheet()->ActivePane(); }
};

// One macro text and the direct call that must leave an identical sheet. The routine runs after a
// fresh Fill, so it must not count on anything the macro did.
struct MirrorCase {
    const char* macro;
    std::function<void()> routine;
};

// The macro and the routine each start from the same filled sheet and their snapshots must match.
// A new command is covered by adding a pair to the table.
TEST_F(SheetCommandsTest, EachCommandChangesTheSheetAsTheRoutineItsMenuCalls) {
    auto R = SheetCommandsTest::R;
    const MirrorCase cases[] = {
        {"{COPY A1..B3,H2}", [&] { CopyMove(false, R("A1..B3"), R("H2")); }},
        {"{COPY A1,H1..H4}", [&] { CopyMove(false, R("A1"), R("H1..H4")); }},
        {"{MOVE A1..B2,B5}", [&] { CopyMove(true, R("A1..B2"), R("B5")); }},
        {"{BLANK A2..C2}", [&] { RangeErase(R("A2..C2")); }},
        {"{INSERTCOL B1}", [&] { InsertDelete(0, R("B1"), InsDelKindColumns, true); }},
        {"{DELETECOL A1..B1}", [&] { InsertDelete(0, R("A1..B1"), InsDelKindColumns, false); }},
        {"{INSERTROW A2..A3}", [&] { InsertDelete(0, R("A2..A3"), InsDelKindRows, true); }},
        {"{DELETEROW A1}", [&] { InsertDelete(0, R("A1"), InsDelKindRows, false); }},
        {"{COLWIDTH B1..C1,12}", [&] { RangeColWidths(R("B1..C1"), 12); }},
        {"{ROWHEIGHT A2,30}", [&] { RangeRowHeights(R("A2"), 30); }},
        {"{RANGECOLOR A1..B2,255,4}", [&] { RangeSetColors(R("A1..B2"), (4u << 24) + 255); }},
        {"{BLOCKCASE C1..C3,1}", [&] { RangeChangeCase(R("C1..C3"), CaseUpper); }},
        {"{RANGEFORMAT A1..B3,\"C2\"}", [&] { RangeSetFormat(R("A1..B3"), ParseFormatCode("C2")); }},
        {"{RANGEJUSTIFY C1..C3,2}", [&] { RangeJustify(R("C1..C3"), 2); }},
        {"{RANGELOCK A1..A3,0}", [&] { RangeUnprotect(R("A1..A3")); }},
        {"{RANGEPREFIX C1..C3,\"^\"}", [&] { RangeLabelPrefix(R("C1..C3"), '^'); }},
        {"{RANGECREATE \"TOTALCOST1\",A1..B2}", [&] { SetRangeName("TOTALCOS", R("A1..B2")); }},
        {"{RANGECREATE \"T\",A1}{RANGETABLE H1}", [&] {
             // The table written at H1 lists the names, so the name has to exist before it is
             // written.
             SetRangeName("T", R("A1"));
             WriteRangeNameTable(R("H1"));
         }},
        {"{REPLACE 0,A1..C3,\"X\",\"yz\"}", [&] {
             // Mode 0 ignores case, so the capital X finds the small x in C1 and C2, and "x a"
             // becomes "yz a".
             FindPrepare();
             ReplaceAll({"X", "yz", true, true, R("A1..C3")});
         }},
        {"{COPYFORM D1,H1..H3}", [&] { RangeCopySpecial(CopyFormula, R("D1"), R("H1..H3"), 0); }},
        {"{COPYVAL D1,H1}", [&] { RangeCopySpecial(CopyValue, R("D1"), R("H1"), 0); }},
        {"{COPYTRANS A1..B3,H1}", [&] { RangeCopySpecial(CopyTranspose, R("A1..B3"), R("H1"), 0); }},
        {"{COPYSCALE A1..A3,H1,2.5}", [&] { RangeCopySpecial(CopyScale, R("A1..A3"), R("H1"), 2.5); }},
        {"{COPYINV A1..B3,H1}", [&] { RangeCopySpecial(CopyInvert, R("A1..B3"), R("H1"), 0); }},
        {"{MATADD A1..B2,A2..B3,H1}", [&] { ArrayAddSub(ArrayAdd, R("A1..B2"), R("A2..B3"), R("H1")); }},
        {"{MATSUB A1..B2,A2..B3,H1}", [&] { ArrayAddSub(ArraySubtract, R("A1..B2"), R("A2..B3"), R("H1")); }},
        {"{MATMLT A1..B2,A2..B3,H1}", [&] { ArrayMultiply(R("A1..B2"), R("A2..B3"), R("H1")); }},
        {"{MATDET A1..B2,H1}", [&] { ArrayDeterminant(R("A1..B2"), R("H1")); }},
        {"{MATINV A1..B2,H1}", [&] { ArraySolve(ArrayInvert, R("A1..B2"), R("H1")); }},
        {"{MATSLV A1..B1,H1}", [&] { ArraySolve(ArrayESolve, R("A1..B1"), R("H1")); }},
        {"{EDITCUT A1..B1}{EDITPASTE H5}", [&] {
             // The paste takes what the cut put on the clipboard, so the order matters, just as in
             // the macro's two commands.
             ClipboardCopy(R("A1..B1"), true);
             ClipboardPaste(R("H5"));
         }},
        {"{DATABIN A1..B3,F1..F2}", [&] { DataBin(R("A1..B3"), R("F1..F2")); }},
        {"{DATAFILL H1..I3,5,2,1,1}", [&] { DataFill(R("H1..I3"), FillLinear, true, 5, 2); }},
        {"{DATAFILL H1..I3,1,3,2,0}", [&] { DataFill(R("H1..I3"), FillMultiply, false, 1, 3); }},
        {"{DATAGOAL A1,D1,10,0.001}", [&] { GoalSeek(R("A1"), R("D1"), 10, 0.001); }},
        {"{DATAREGRESS A1..A3,B1..B3,H1}", [&] { DataRegression(R("A1..A3"), R("B1..B3"), R("H1")); }},
        {"{DATAMULREG A1..A3,B1..B3,H1,\"A01\"}", [&] {
             // The fit takes no arguments: its two input ranges come from the settings, its output
             // from CurRange and its terms from RegressionTerms. "A01" stands for bit 1 in terms 0
             // and 1, hence the two leading ones.
             ActiveSettings.ranges[RngRegression1] = R("A1..A3");
             ActiveSettings.ranges[RngRegression2] = R("B1..B3");
             CurRange = R("H1");
             RegressionTerms = {1, 1, 0, 0, 0, 0, 0, 0, 0};
             DataRegressionFit();
         }},
        {"{DATASORT A1..D3,B1,0,NUL,1,NUL,1,NUL,1}", [&] {
             // The sort also reads its block, keys and directions from shared state. Keys 2 to 4
             // are NUL in the macro, so they are emptied here, or keys kept from an earlier sort
             // could take part. The 0 after B1 is the descending flag for key 1.
             ActiveSettings.ranges[RngSort] = R("A1..D3");
             ActiveSettings.ranges[RngSortKey1] = R("B1");
             for (int k = RngSortKey2; k <= RngSortKey4; ++k) ActiveSettings.ranges[k] = TRangeRec{};
             SortAscending[1] = false;
             DataSort();
         }},
    };
    for (const MirrorCase& c : cases) {
        // Names the macro in any failure below, as all cases share the same checks.
        SCOPED_TRACE(c.macro);
        Fill();
        const std::string before = Snapshot();
        RunText(c.macro);
        const std::string byMacro = Snapshot();
        // Without this check a macro that did nothing would pass whenever its routine did nothing
        // either.
        EXPECT_NE(byMacro, before);
        Fill();
        c.routine();
        EXPECT_EQ(Snapshot(), byMacro);
        // The first message is read only when the check fails, which is when the list has one.
        EXPECT_TRUE(errors.empty()) << errors.front();
        errors.clear();
    }
}

TEST_F(SheetCommandsTest, EveryWordOfTheMatrixAndClipboardFamiliesRunsItsOwnCase) {
    // These families read ranges only: every word of theirs given ranges runs
    // a routine; a word whose family has no case for it stops the macro.
    const auto familyOf = [](std::string_view word) {
        // The second character of a keyword's code is its family, so one known word is enough to
        // find the family's letter.
        return MacroKeywords[size_t(FindMacroKeyword(word, 1, MainKeywordCount))].code[1];
    };
    const char families[] = {familyOf("MATADD"), familyOf("EDITCOPY")};
    int words = 0;
    for (int i = 1; i <= MainKeywordCount; ++i) {
        const TMacroKeyword& k = MacroKeywords[size_t(i)];
        // Only three-character command codes of the two families go on. The bounds start at 1 and
        // include MainKeywordCount, the same span the lookup above searches.
        if (k.code.size() != 3 || k.code[0] != MacroCommandChar || std::ranges::find(families, k.code[1]) == std::end(families))
            continue;
        std::string macro = "{" + std::string(k.name);
        // The rule gives the number of arguments. The last one is H1 and those before it are
        // A1..B2, so a rule of 3 gives A1..B2,A1..B2,H1, a rule of 1 gives H1 alone, and 0 gives
        // the bare word.
        for (int arg = 0; arg < k.rule; ++arg) macro += (arg ? "," : " ") + std::string(arg + 1 < k.rule ? "A1..B2" : "H1");
        macro += "}";
        SCOPED_TRACE(macro);
        Fill();
        RunText(macro);
        // Only a syntax error means that the word had no case to run. Other messages are let
        // through, since these ranges need not suit every routine.
        for (const std::string& e : errors) EXPECT_EQ(e.find("Syntax Error"), std::string::npos) << e;
        errors.clear();
        ++words;
    }
    // Guards against a filter that matches no keyword, with which the loop would pass without
    // testing anything.
    EXPECT_GT(words, 0);
}

TEST_F(SheetCommandsTest, TheDataToolsKeepTheirRangesInTheSettings) {
    Fill();
    // All three tools run in one macro, so each must also leave the ranges of the others in place.
    RunText("{DATASORT A1..D3,A1,1,B1,0,NUL,1,NUL,1}{DATAQUERY A1..B3,H1..H2,J1..J1}{DATATABLE A1,NUL,K1..L3}");
    // The ranges are read from the document's own settings, not from ActiveSettings, to show that
    // they reach the sheet they belong to.
    TSheetDoc* doc = ActiveSheet()->Document();
    EXPECT_EQ(doc->settings.ranges[RngSort], R("A1..D3"));
    EXPECT_EQ(doc->settings.ranges[RngSortKey2], R("B1"));
    // A NUL key is stored as an invalid range, which marks it as unused.
    EXPECT_FALSE(IsValidRange(doc->settings.ranges[RngSortKey3]));
    // The directions are indexed by key number from 1: A1 was given 1, ascending, and B1 was given
    // 0, descending.
    EXPECT_TRUE(SortAscending[1]);
    EXPECT_FALSE(SortAscending[2]);
    EXPECT_EQ(doc->settings.ranges[RngQueryCriteria], R("H1..H2"));
    EXPECT_EQ(doc->settings.ranges[RngQueryOutput], R("J1..J1"));
    EXPECT_EQ(doc->settings.ranges[RngTableOutput], R("K1..L3"));
    // The simple regression leaves the settings' ranges alone.
    const TRangeRec before = ActiveSettings.ranges[RngRegression1];
    RunText("{DATAREGRESS A1..A3,B1..B3,H1}");
    EXPECT_EQ(ActiveSettings.ranges[RngRegression1], before);
    EXPECT_TRUE(errors.empty());
}

TEST_F(SheetCommandsTest, DataFormShowsTheFormOnItsRangeAndTheMacroGoesOn) {
    Fill();
    bool shown = false;
    // The macro answers messages before the form opens: look until it is there.
    QTimer poll;
    // The form is modal and holds up RunText until it closes, so it has to be closed from a timer
    // that fires while the form's event loop runs.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // At a tick the active modal widget may be null or some other dialog; the cast turns both
        // into no action and the next tick looks again.
        if (auto* d = dynamic_cast<TFdlg*>(QApplication::activeModalWidget())) {
            shown = true;
            d->done(0);
        }
    });
    poll.start(5);
    RunText("{DATAFORM A1..B3}{LET H1,1}");
    poll.stop();
    EXPECT_TRUE(shown);
    // The LET stands after the form's command, so a 1 in H1 shows that the macro resumed once the
    // form was closed.
    EXPECT_EQ(Num("H1"), 1);
    EXPECT_TRUE(errors.empty());
}

TEST_F(SheetCommandsTest, RegressionTermsComeFromTheTermsText) {
    struct {
        const char* terms;
        // One mask per term: the letters A, B and C are bits 1, 2 and 4, and each digit after a
        // letter picks a term from 0 to 8. In "A01,B1" term 1 gets both A and B, 1 + 2 = 3. In
        // "A,X12,B9x3" only the 3 after B counts, giving 2 in term 3.
        std::array<uint8_t, RegressionTermCount> masks;
    } cases[] = {
        {"A01,B1", {1, 3, 0, 0, 0, 0, 0, 0, 0}},
        {"C678,A2", {0, 0, 1, 0, 0, 0, 4, 4, 4}},
        // Short items, other letters and other characters select nothing.
        {"A,X12,B9x3", {0, 0, 0, 2, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.terms);
        Fill();
        // Every bit starts set, so a term the command fails to clear shows up in the comparison.
        RegressionTerms.fill(0xFF);
        RunText(std::string("{DATAMULREG A1..C3,B1..B3,H1,\"") + c.terms + "\"}");
        EXPECT_EQ(RegressionTerms, c.masks);
    }
}

TEST_F(SheetCommandsTest, ABadRangeStopsTheMacroAtItsCellAndChangesNothing) {
    // NOSUCH is a name that Fill never defines and NUL is the empty range. Some macros have the
    // bad range after a good one, which shows that nothing is changed before all of them are read.
    const char* macros[] = {
        "{COPY NOSUCH,H1}",       "{MOVE A1..B2,NUL}",          "{BLANK NUL}",
        "{INSERTROW NOSUCH}",     "{COLWIDTH NUL,3}",           "{GOTO NOSUCH}",
        "{BORDER 1,NUL}",         "{RANGEFORMAT NOSUCH,\"C2\"}", "{RANGECREATE \"N\",NOSUCH}",
        "{REPLACE 0,NUL,\"x\",\"y\"}", "{COPYVAL A1,NOSUCH}",   "{MATADD A1..B2,NOSUCH,H1}",
        "{EDITPASTE NUL}",        "{DATAFILL NUL,1,1,1,1}",     "{DATASORT A1..D3,NOSUCH,1,NUL,1,NUL,1,NUL,1}",
        "{DATAQUERY A1..B3,NUL,J1}", "{DATAFORM NUL}",
    };
    for (const char* m : macros) {
        SCOPED_TRACE(m);
        Fill();
        const std::string before = Snapshot();
        const int row = Pane()->CursorRow();
        // If the macro went on, this LET or the one in the cell below would write to A10 or A11,
        // both inside the snapshot.
        Put("Z100", std::string(m) + "{LET A10,1}");
        Put("Z101", "{LET A11,1}");
        errors.clear();
        Run("Z100");
        // The list must hold exactly one message before its first element is read; a failure here
        // ends the whole test.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], "Error:\rSyntax Error:Z100");
        EXPECT_EQ(Snapshot(), before);
        EXPECT_EQ(Pane()->CursorRow(), row);
        EXPECT_EQ(MacroRunning, 0);
    }
}

TEST_F(SheetCommandsTest, AProtectedTargetStopsTheMacroWhereTheMenuWouldChangeWhatIsUnlocked) {
    // Targets here can be larger than the range that is written out: {COPY B1..B3,A1} lands on
    // A1..A3, where A3 is locked although A1 and A2 are not. The H1..H3 fill has only empty cells,
    // which count as locked too.
    const char* macros[] = {
        "{BLANK A1..A3}",          "{COPY B1..B3,A1}",            "{COPY B1,A1..A3}",
        "{MOVE A1..A2,A2}",        "{RANGECOLOR A1..A3,1,1}",     "{RANGEFORMAT A1..A3,\"C2\"}",
        "{RANGEJUSTIFY A1..C1,1}", "{BLOCKCASE A1..C3,1}",        "{REPLACE 0,A1..C3,\"x\",\"y\"}",
        "{COPYVAL B1,A1..A3}",     "{COPYTRANS B1..B3,A1}",       "{MATADD A1..B2,A1..B2,A2}",
        "{MATDET A1..B2,A3}",      "{EDITCUT A1..A3}",            "{EDITPASTE A3}",
        "{DATAFILL A1..A3,1,1,1,1}", "{DATAFILL H1..H3,1,1,1,1}", "{DATABIN A1..A2,A1..A2}",
        "{DATAGOAL A3,D1,10,0.1}", "{DATAREGRESS A1..A2,B1..B2,A2}", "{DATASORT A1..B3,A1,1,NUL,1,NUL,1,NUL,1}",
        "{RANGETABLE A1}",
    };
    for (const char* m : macros) {
        SCOPED_TRACE(m);
        Fill();
        Put("Z100", std::string(m) + "{LET A11,1}");
        // A1 and A2 are unlocked, everything else locked (new cells too).
        RangeUnprotect(R("A1..A2"));
        // Switched on only after the cells and the macro text are entered, since those cells are
        // locked as well.
        ActiveSettings.protection = 1;
        const std::string before = Snapshot();
        errors.clear();
        Run("Z100");
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], "Error:\rProtected Cell:Z100");
        // A1 and A2 are unlocked and could have been changed, so an equal snapshot shows that the
        // command is refused as a whole and not applied in part.
        EXPECT_EQ(Snapshot(), before);
    }
    // Unlocked targets go ahead.
    Fill();
    RangeUnprotect(R("A1..A3"));
    ActiveSettings.protection = 1;
    errors.clear();
    RunText("{BLANK A1..A3}");
    EXPECT_TRUE(errors.empty());
    // A blanked cell may be gone or may remain with no contents; both count as empty here.
    EXPECT_TRUE(Empty("A1") || Contents("A1").empty());
}

// The commands that enter one cell do so as typing does: a number stored
// into a locked cell is dropped unsaid and the macro goes on; a text is
// refused with "Protected Cell", which stops the macro.
TEST_F(SheetCommandsTest, AProtectedCellDropsANumberSilentlyAndRefusesAText) {
    const struct {
        const char* macro;
        // True when the refusal is reported, which also means that the macro stops there.
        bool told;
    } cases[] = {
        {"{LET A1,5}", false},
        {"{LET A1,2+3}", false},
        {"{FOR A1,1,2,1}{NEXT}", false},
        {"{LET A1,\"five\"}", true},
        {"{LET A1,five}", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.macro);
        Fill();
        Put("Z100", std::string(c.macro) + "{LET B1,9}");
        // The second LET needs an unlocked target; otherwise its own store would be dropped and B1
        // could not show whether the macro went on.
        RangeUnprotect(R("B1"));
        ActiveSettings.protection = 1;
        errors.clear();
        Run("Z100");
        // This message names no macro cell, unlike the refusals of the range commands, which end
        // in the address of the macro.
        EXPECT_EQ(errors, c.told ? std::vector<std::string>{"Error:Protected Cell"} : std::vector<std::string>{});
        EXPECT_DOUBLE_EQ(Num("A1"), 3);
        // The macro went on past a silent drop, and stopped at a refusal.
        EXPECT_DOUBLE_EQ(Num("B1"), c.told ? 6 : 9);
    }
}

TEST_F(SheetCommandsTest, GotoAnchorAndXdnMoveTheCursorAndTheSelection) {
    auto Selection = [this] {
        std::string s;
        // The selection is put in order first, so the text does not depend on which end the cursor
        // is at.
        RangeText(Normalised(Pane()->GetSelection()), s);
        return s;
    };
    RunText("{GOTO C5}");
    // Rows and columns count from 0, so C5 is row 4 and column 2.
    EXPECT_EQ(Pane()->CursorRow(), 4);
    EXPECT_EQ(Pane()->CursorCol(), 2);
    EXPECT_EQ(Selection(), "C5");
    // XDN keeps an extended selection; GOTO ends it.
    RunText("{ANCHOR 1}{XDN 2}");
    // Two down from row 4 is row 6, and the anchor stays at C5.
    EXPECT_EQ(Pane()->CursorRow(), 6);
    EXPECT_EQ(Selection(), "C5..C7");
    RunText("{GOTO D2}");
    EXPECT_EQ(Selection(), "D2");
    // XDN without a number moves one row, from D2 to D3. Releasing the anchor then shrinks the
    // selection to the cursor's cell.
    RunText("{ANCHOR 1}{XDN}{ANCHOR 0}");
    EXPECT_FALSE(Pane()->Anchored());
    EXPECT_EQ(Pane()->CursorRow(), 2);
    EXPECT_EQ(Selection(), "D3");
    EXPECT_TRUE(errors.empty());
}

TEST_F(SheetCommandsTest, BorderFreezesTitlesAboveAndLeftOfItsCell) {
    struct {
        const char* macro;
        // The first row and column that are not frozen. With mode 3 at B3, rows 0 and 1 and column
        // 0 are titles, which gives 2 and 1. Mode 1 freezes only rows and mode 2 only columns,
        // while 7 and -1 freeze nothing.
        int firstRow, firstCol;
    } cases[] = {
        {"{BORDER 3,B3}", 2, 1},
        {"{BORDER 1,B3}", 2, 0},
        {"{BORDER 2,C1}", 0, 2},
        {"{BORDER 7,B3}", 0, 0},
        {"{BORDER -1,B3}", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.macro);
        // Mode 0 removes the titles of the case before, and the cursor returns to the corner, so
        // no case starts from a view that is already shifted.
        RunText("{GOTO A1}{BORDER 0}");
        EXPECT_FALSE(Pane()->HasTitles());
        RunText(c.macro);
        EXPECT_EQ(Pane()->FirstRow(), c.firstRow);
        EXPECT_EQ(Pane()->FirstCol(), c.firstCol);
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(SheetCommandsTest, UndoTakesBackTheLastCommandAsTheEditMenuDoes) {
    Fill();
    const std::string before = Snapshot();
    RunText("{BLANK A1..C3}");
    EXPECT_NE(Snapshot(), before);
    // The undo runs as a macro of its own, so what the first macro did must still be undoable
    // after that macro has ended.
    RunText("{UNDO}");
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(SheetCommandsTest, ViewShowsAndHidesTheBarsAndViewZoomIsClamped) {
    RunText("{VIEW \"Q1M1S1\"}");
    ASSERT_TRUE(ShowQuickBar && ShowMacroBar && ShowStatusBar);
    // The bars carry over from one case to the next, so each row depends on those above it. A
    // capital letter shows its bar if a 1 follows and hides it otherwise: in "SQ1M1S0" the first S
    // is followed by Q, which hides the status bar. Small letters do nothing, so "q1s0" leaves the
    // row before it unchanged.
    struct {
        const char* flags;
        bool quick, macro, status;
    } cases[] = {
        {"Q0S1", false, true, true},
        {"M0", false, false, true},
        {"q1s0", false, false, true},
        // The first occurrence decides.
        {"SQ1M1S0", true, true, false},
        {"S0Q1", true, true, false},
        {"QMS1", false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        RunText(std::string("{VIEW \"") + c.flags + "\"}");
        EXPECT_EQ(bool(ShowQuickBar), c.quick);
        EXPECT_EQ(bool(ShowMacroBar), c.macro);
        EXPECT_EQ(bool(ShowStatusBar), c.status);
        EXPECT_EQ(form->Panel4->isVisible(), c.quick);
    }
    // Zoom is held between 20 and 200: 500 becomes 200, 5 becomes 20, and 75 passes unchanged.
    for (auto [percent, zoom] : {std::pair{500, 200}, {5, 20}, {75, 75}}) {
        RunText("{VIEWZOOM " + std::to_string(percent) + "}");
        EXPECT_EQ(GridZoom, zoom);
        EXPECT_EQ(SheetZoom, zoom);
    }
    // Puts the zoom back to 100 after the last case left it at 75.
    RunText("{VIEWZOOM 100}");
    EXPECT_TRUE(errors.empty());
}

TEST_F(SheetCommandsTest, GenAdvChangesOneSeparatorOrCurrencySetting) {
    // These are global and affect how later texts are read, so they are saved here and restored at
    // the end.
    const char arg = ArgSeparator, dec = DecimalChar, thou = ThousandsChar;
    const std::string prefix = CurrencyPrefix, suffix = CurrencySuffix;
    struct {
        // A, D and T take the next character as their separator, and CP and CS take the currency
        // prefix and suffix, in either case of letter. Currency texts are cut to two characters,
        // so "CPEUR" gives "EU", and a bare "CP" empties the prefix. A bare "A" and unknown
        // letters change nothing.
        const char* text;
        char arg, dec, thou;
        const char *prefix, *suffix;
    } cases[] = {
        {"A;", ';', '.', ',', "$", " "},   {"d,", ',', ',', ',', "$", " "}, {"T.", ',', '.', '.', "$", " "},
        {"CPEUR", ',', '.', ',', "EU", " "}, {"cskr", ',', '.', ',', "$", "kr"}, {"CP", ',', '.', ',', "", " "},
        {"A", ',', '.', ',', "$", " "},    {"X;", ',', '.', ',', "$", " "}, {"CX1", ',', '.', ',', "$", " "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ArgSeparator = ',';
        DecimalChar = '.';
        ThousandsChar = ',';
        // The character sets are rebuilt after every direct change of the separators, here and
        // when they are restored below.
        BuildCharSets();
        CurrencyPrefix = "$";
        CurrencySuffix = " ";
        RunText(std::string("{GENADV \"") + c.text + "\"}");
        EXPECT_EQ(ArgSeparator, c.arg);
        EXPECT_EQ(DecimalChar, c.dec);
        EXPECT_EQ(ThousandsChar, c.thou);
        EXPECT_EQ(CurrencyPrefix, c.prefix);
        EXPECT_EQ(CurrencySuffix, c.suffix);
    }
    // The new separator divides the arguments that follow.
    ArgSeparator = ',';
    BuildCharSets();
    RunText("{GENADV \"A;\"}");
    // Run as a separate macro, which shows that the new separator stays in force after the macro
    // that set it.
    RunText("{LET A1;7}");
    EXPECT_EQ(Num("A1"), 7);
    ArgSeparator = arg;
    DecimalChar = dec;
    ThousandsChar = thou;
    BuildCharSets();
    CurrencyPrefix = prefix;
    CurrencySuffix = suffix;
    EXPECT_TRUE(errors.empty());
}

TEST_F(SheetCommandsTest, GenColorSetsOneSheetColourWithItsDefaultBits) {
    struct {
        const char* args;
        int colour;
        // The colour fills the low 24 bits and the third argument goes into the top byte. The last
        // argument adds bit 31 for 1, bit 30 for 2 and both for 3: 255,4,1 gives 0x84 above
        // 0x0000FF.
        uint32_t word;
    } cases[] = {
        {"6,16777215,0,0", ClrBackground, 0x00FFFFFF},
        {"0,255,4,1", ClrLabels, 0x840000FF},
        {"1,65280,2,2", ClrValues, 0x4200FF00},
        {"2,0,12,3", ClrNegative, 0xCC000000},
        {"3,1,1,0", ClrUnlocked, 0x01000001},
        {"4,2,1,0", ClrCursor, 0x01000002},
        {"5,3,1,0", ClrBand, 0x01000003},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        RunText(std::string("{GENCOLOR ") + c.args + "}");
        // The unary plus makes a plain value of the packed field, because the check takes its
        // arguments by reference and a packed field cannot be bound to one.
        EXPECT_EQ(+ActiveSettings.colours[c.colour], c.word);
        EXPECT_EQ(+ActiveSheet()->Document()->settings.colours[c.colour], c.word);
    }
    // The settings are packed: their colours are compared as copies.
    TCellColor all[7];
    for (int i = 0; i < 7; ++i) all[i] = ActiveSettings.colours[i];
    // Items 7 and -1 are outside the range 0 to 6, and a last argument of 4 is above the highest
    // accepted value, 3. None of them may change a colour.
    RunText("{GENCOLOR 7,0,0,0}{GENCOLOR -1,0,0,0}{GENCOLOR 0,0,0,4}");
    for (int i = 0; i < 7; ++i) EXPECT_EQ(+ActiveSettings.colours[i], all[i]) << i;
}

TEST_F(SheetCommandsTest, GenOptionSetsTheOptionsOfItsItems) {
    TForm2* sheet = ActiveSheet();
    // AN turns automatic recalculation off, so manualRecalc becomes 1. D2 asks for 2 to the power
    // 2, which is 4 pages.
    RunText("{GENOPTION \"PY,AN,D2\"}");
    EXPECT_EQ(ActiveSettings.protection, 1);
    EXPECT_EQ(ActiveSettings.manualRecalc, 1);
    EXPECT_EQ(sheet->PageCount(), 4);
    EXPECT_EQ(sheet->Document()->settings.protection, 1);
    EXPECT_EQ(Mode(), "READY");
    // Only 1, 2, 4 .. 64 pages: the digits 0..6.
    for (auto [item, pages] : {std::pair{"D9", 4}, {"D7", 4}, {"D6", 64}, {"D0", 1}, {"D", 1}, {"D12", 1}}) {
        SCOPED_TRACE(item);
        RunText(std::string("{GENOPTION \"") + item + "\"}");
        // The count carries over from item to item: D9 and D7 are refused and keep the 4 set
        // above, and D12 keeps the 1 left by D0 where reading only its first digit would give 2.
        EXPECT_EQ(sheet->PageCount(), pages);
    }
    // Small letters work here as well. ZN sets hideZeros, the reverse of its letter, and HN clears
    // bit 1 of Grid, so the pane is left with bits 2 and 4.
    RunText("{GENOPTION \"pn,ay,NY,BY,ZN,C,HN,VY,SY,3N,UN,IN,W20,O100\"}");
    EXPECT_EQ(ActiveSettings.protection, 0);
    EXPECT_EQ(ActiveSettings.manualRecalc, 0);
    EXPECT_EQ(ActiveSettings.colourNegative, 1);
    EXPECT_EQ(ActiveSettings.banding, 1);
    EXPECT_EQ(ActiveSettings.hideZeros, 1);
    EXPECT_EQ(ActiveSettings.labelPrefix, '^');
    EXPECT_EQ(Pane()->Grid, 2 | 4);
    EXPECT_EQ(ActiveSettings.look3D, 0);
    EXPECT_EQ(USDates, 0);
    EXPECT_EQ(WinCtrl, 0);
    EXPECT_EQ(sheet->Grid1->DefHeight(), 20);
    EXPECT_EQ(sheet->Grid1->DefWidth(), 100);
    EXPECT_EQ(sheet->Grid2->DefWidth(), 100);
    // Switches are exactly two characters; unknown letters are ignored.
    RunText("{GENOPTION \"R,HY,NYES,BNO,Q1,ZY,UY,IY\"}");
    EXPECT_EQ(ActiveSettings.labelPrefix, '"');
    EXPECT_EQ(Pane()->Grid, 1 | 2 | 4);
    EXPECT_EQ(ActiveSettings.colourNegative, 1);
    // BNO is three characters long and is ignored, so the banding that BY turned on stays.
    EXPECT_EQ(ActiveSettings.banding, 1);
    EXPECT_EQ(ActiveSettings.hideZeros, 0);
    // A size of 0 and a number too long for an integer are both refused, so the height of 20 and
    // the width of 100 from before still stand.
    RunText("{GENOPTION \"L,W0,O99999999999999999999\"}");
    EXPECT_EQ(ActiveSettings.labelPrefix, '\'');
    EXPECT_EQ(sheet->Grid1->DefHeight(), 20);
    EXPECT_EQ(sheet->Grid1->DefWidth(), 100);
    EXPECT_TRUE(errors.empty());
}

TEST_F(SheetCommandsTest, GenFormatTakesAFormatTextOrTheTextOfACell) {
    RunText("{GENFORMAT \"C2\"}");
    EXPECT_EQ(ActiveSettings.defaultFormat, ParseFormatCode("C2"));
    EXPECT_EQ(ActiveSheet()->Document()->settings.defaultFormat, ParseFormatCode("C2"));
    Put("C2", "F3");
    // Without quotes C2 is a cell address, not the format of the same spelling, so the format
    // comes from the cell's text, F3.
    RunText("{GENFORMAT C2}");
    EXPECT_EQ(ActiveSettings.defaultFormat, ParseFormatCode("F3"));
    // GENFONT reads its text and changes nothing.
    const TSheetSettings before = ActiveSettings;
    RunText("{GENFONT \"Arial,12,B\"}{LET A1,1}");
    EXPECT_EQ(Num("A1"), 1);
    EXPECT_EQ(ActiveSettings.defaultFormat, before.defaultFormat);
    EXPECT_TRUE(errors.empty());
}

TEST_F(SheetCommandsTest, RangeNamesAreCutToEightCharactersAndUnquotedNamesEvaluate) {
    Fill();
    RunText("{RANGECREATE \"TOTALCOST1\",A1..B2}");
    EXPECT_GT(FindRangeName("TOTALCOS"), 0);
    // The lookup does not shorten its argument, so only the stored eight-character name is found;
    // 0 means no such name.
    EXPECT_EQ(FindRangeName("TOTALCOST1"), 0);
    // Unquoted, an existing name reads as its cell's text: C1 holds "x a", not a name.
    Put("H1", "NEWNAME");
    RunText("{RANGECREATE H1,C1}");
    EXPECT_GT(FindRangeName("NEWNAME"), 0);
    // The name to delete is cut in the same way, so TOTALCOST9 also becomes TOTALCOS and removes
    // the name created as TOTALCOST1.
    RunText("{RANGEDELETE \"TOTALCOST9\"}");
    EXPECT_EQ(FindRangeName("TOTALCOS"), 0);
    RunText("{RANGERESET}");
    EXPECT_EQ(RangeNameCount, 0);
    EXPECT_TRUE(errors.empty());
}

TEST_F(SheetCommandsTest, ReplaceIsCaseSensitiveWithBitZeroOfItsMode) {
    // C1 holds a capital X and the search text is a small x. Only mode 1 has bit 0 set, so only
    // there is C1 left alone; mode 2 behaves like 0. C2 holds a small x and changes in every mode.
    for (auto [mode, c1] : {std::pair{0, "'y a"}, {1, "'X a"}, {2, "'y a"}}) {
        SCOPED_TRACE(mode);
        Fill();
        Put("C1", "X a");
        RunText("{REPLACE " + std::to_string(mode) + ",C1..C3,\"x\",\"y\"}");
        EXPECT_EQ(Contents("C1"), c1);
        EXPECT_EQ(Contents("C2"), "'b y");
    }
    Fill();
    // The new text contains the text searched for, so each replacement would produce another
    // match. The command is refused before C1 changes.
    RunText("{REPLACE 0,C1..C3,\"x\",\"xx\"}");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Error:Circular Replace Detected");
    EXPECT_EQ(Contents("C1"), "'x a");
}

} // namespace
} // namespace krv
