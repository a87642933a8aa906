// Find and replace over cell contents: scopes, letter case, the order of
// search, stepping through hits, and replacements the cell entry could not take.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "data/find_replace.h"
#include "data/sheet_state_fixture.h"

namespace krv {
namespace {

// The tests watch a search from outside through this host: beeps counts the presses that found
// nothing, the inherited boxes collect the messages of refused replacements, and selection is what
// FindPrepare reads.
struct BeepingHost : test::ErrorRecorder {
    int beeps = 0;
    TRangeRec selection;
    void Beep(int) override { ++beeps; }
    TRangeRec GetSelection() override { return selection; }
};

// The search position lives in globals, not in the request, so SetUp raises NewSearch and a test
// raises it again before each further search from the start.
class FindReplace : public test::SheetStateFixture {
protected:
    void SetUp() override {
        SheetStateFixture::SetUp();
        SetEngineHost(&beeper);
        FindGotoHook = [this](int row, int col) {
            std::string a;
            CellAddrText(row, col, false, a, false);
            visits.push_back(a);
        };
        NewSearch = true;
    }
    void TearDown() override {
        // The hook captures this fixture, so it must not outlive the test.
        FindGotoHook = nullptr;
        SheetStateFixture::TearDown();
    }
    // The other fields keep their defaults, which the tests rely on: letter case counts and no
    // range limits the search.
    TFindRequest Q(const std::string& find, const std::string& replacement = "") {
        TFindRequest q;
        q.find = find;
        q.replacement = replacement;
        return q;
    }
    // Find Next pressed until it finds nothing: the cells visited.
    std::vector<std::string> AllHits(const TFindRequest& q) {
        visits.clear();
        // The cap keeps a search that never ends from hanging the test. A complete run includes
        // the failing last press, so it adds one beep.
        for (int i = 0; i < 50 && FindNextHit(q); ++i) {}
        return visits;
    }

    BeepingHost beeper;
    std::vector<std::string> visits;
};

TEST_F(FindReplace, MatchesContentsAsTheEditLineShowsThemRowByRow) {
    Put("C1", "+A1");
    Put("A2", "10");
    Put("B1", "'no match");
    Put("D1", "5");
    Put("A3", "@SUM(B1..B2)");
    Put("B3", "'1st");
    // C1 comes before A2 because row 1 is finished first. It matches on the 1 in its formula +A1,
    // and A3 is visited once although its text holds two 1s.
    EXPECT_EQ(AllHits(Q("1")), (std::vector<std::string>{"C1", "A2", "A3", "B3"}));
    EXPECT_EQ(beeper.beeps, 1); // the press that found nothing more
}

TEST_F(FindReplace, CaseRules) {
    Put("A1", "'total");
    Put("A2", "'TOTAL");
    Put("A3", "'Total");
    TFindRequest q = Q("Total");
    EXPECT_EQ(AllHits(q), (std::vector<std::string>{"A3"}));
    NewSearch = true;
    q.caseInsensitive = true;
    EXPECT_EQ(AllHits(q), (std::vector<std::string>{"A1", "A2", "A3"}));
}

TEST_F(FindReplace, RangeScopeSearchesOnlyTheRangeAndGlobalTheUsedArea) {
    for (const char* a : {"A1", "C2", "B3", "D4", "C5"}) Put(a, "'x");
    TFindRequest q = Q("x");
    q.rangeScope = true;
    q.range = R("B2..C4");
    // A1, D4 and C5 lie outside B2..C4. C2 precedes B3, since rows come before columns within a
    // range too.
    EXPECT_EQ(AllHits(q), (std::vector<std::string>{"C2", "B3"}));
    NewSearch = true;
    q.rangeScope = false;
    EXPECT_EQ(AllHits(q), (std::vector<std::string>{"A1", "C2", "B3", "D4", "C5"}));
}

TEST_F(FindReplace, EveryPressPastTheLastHitSaysNotFound) {
    Put("A1", "'x");
    Put("B5", "'y"); // the range's last cell holds no hit
    const TFindRequest q = Q("x");
    EXPECT_EQ(FindNextHit(q), 1);
    EXPECT_EQ(beeper.beeps, 0);
    for (int press = 1; press <= 3; ++press) {
        EXPECT_EQ(FindNextHit(q), 0);
        EXPECT_EQ(beeper.beeps, press);
    }
    NewSearch = true;
    EXPECT_EQ(FindNextHit(Q("absent")), 0);
    EXPECT_EQ(beeper.beeps, 4);
}

TEST_F(FindReplace, ReplacingReentersTheText) {
    Put("B2", "+A1*2");
    EXPECT_EQ(ReplaceAll(Q("A1", "B1")), 1);
    EXPECT_EQ(Text("B2"), "+B1*2");
    Put("B1", "4");
    EXPECT_EQ(Number("B2"), 8); // a formula again, not a label
}

TEST_F(FindReplace, CircularReplaceIsRefusedWhateverTheCase) {
    Put("A1", "'x");
    // The replacement may not contain the find text in either case, even though this request is
    // case-sensitive: aXb contains x. Ab occurs nowhere in the sheet, so the third pair is refused
    // on the two texts alone.
    for (auto [f, r] : {std::pair{"x", "xx"}, std::pair{"x", "aXb"}, std::pair{"Ab", "zaBz"}}) {
        beeper.boxes.clear();
        NewSearch = true;
        EXPECT_EQ(ReplaceAll(Q(f, r)), 0);
        EXPECT_EQ(beeper.boxes, (std::vector<std::string>{"Error:Circular Replace Detected"})) << f << " " << r;
    }
    EXPECT_EQ(Text("A1"), "'x");
}

TEST_F(FindReplace, ReplaceStepsOneOccurrenceAtATimeAndReplaceAllTakesBoth) {
    Put("A1", "'ab ab");
    Put("A2", "'ab");
    const TFindRequest q = Q("ab", "c");
    EXPECT_EQ(ReplaceAndFindNext(q), 1); // the first press finds
    EXPECT_EQ(Text("A1"), "'ab ab");
    EXPECT_EQ(ReplaceAndFindNext(q), 1);
    EXPECT_EQ(Text("A1"), "'c ab");
    EXPECT_EQ(visits.back(), "A1"); // the cell stays current
    EXPECT_EQ(ReplaceAndFindNext(q), 1);
    EXPECT_EQ(Text("A1"), "'c c");
    EXPECT_EQ(visits.back(), "A2");
    // The result tells whether another hit was found, not whether a replacement was made: this
    // press changes A2 and still returns 0.
    EXPECT_EQ(ReplaceAndFindNext(q), 0);
    EXPECT_EQ(Text("A2"), "'c");

    Put("B1", "'ab ab");
    NewSearch = true;
    // The count is of cells changed, not occurrences: B1 loses two and counts once, and A1 and A2
    // no longer hold ab.
    EXPECT_EQ(ReplaceAll(q), 1);
    EXPECT_EQ(Text("B1"), "'c c");
}

TEST_F(FindReplace, ReplaceKeepsTheCaseOfTheTextAroundTheOccurrence) {
    Put("A1", "'Total TOTAL");
    TFindRequest q = Q("total", "sum");
    q.caseInsensitive = true;
    EXPECT_EQ(ReplaceAll(q), 1);
    // The replacement goes in exactly as typed and does not take on the capitals of the text it
    // replaces.
    EXPECT_EQ(Text("A1"), "'sum sum");
    Put("A2", "'Big big");
    NewSearch = true;
    q = Q("ig", "ag");
    q.caseInsensitive = true;
    ReplaceAll(q);
    EXPECT_EQ(Text("A2"), "'Bag bag");
}

TEST_F(FindReplace, WhatTheEntryCouldNotTakeIsSkippedWithOneMessageAndTheSearchMovesOn) {
    Put("A1", "+B1+C1");
    // This label has 1 + 230 + 5 = 236 characters. Swapping the 5 of "short" for an 18-character
    // text would give 249.
    Put("A2", "'" + std::string(230, 'x') + "short");
    Put("A3", "+B1+C1");
    Put("A4", "'short");
    // "+" replaced by "*(" leaves formulas that no longer compile.
    EXPECT_EQ(ReplaceAll(Q("+", "*(")), 0);
    EXPECT_EQ(Text("A1"), "+B1+C1");
    EXPECT_EQ(Text("A3"), "+B1+C1");
    // One box covers the whole run: it names the first cell skipped and counts the others.
    EXPECT_EQ(beeper.boxes, (std::vector<std::string>{"Error:Formula Error: Not Replaced in A1 and 1 More"}));

    beeper.boxes.clear();
    NewSearch = true;
    EXPECT_EQ(ReplaceAll(Q("short", "a much longer text")), 1); // 249 characters would not fit
    EXPECT_EQ(Text("A2"), "'" + std::string(230, 'x') + "short");
    EXPECT_EQ(Text("A4"), "'a much longer text");
    EXPECT_EQ(beeper.boxes, (std::vector<std::string>{"Error:Text Too Long: Not Replaced in A2"}));
}

TEST_F(FindReplace, ASingleReplaceThatCannotBeEnteredStillMovesPastTheCell) {
    Put("A1", "+B1+C1");
    Put("A3", "+B1+C1");
    // The result, +B1+(1, has an unclosed parenthesis. A1 therefore keeps its +C, and a search
    // resuming at the same spot would find it forever.
    const TFindRequest q = Q("+C", "+(");
    EXPECT_EQ(ReplaceAndFindNext(q), 1);
    EXPECT_EQ(visits.back(), "A1");
    EXPECT_EQ(ReplaceAndFindNext(q), 1);
    EXPECT_EQ(visits.back(), "A3"); // not A1 again
    EXPECT_EQ(beeper.boxes, (std::vector<std::string>{"Error:Formula Error: Not Replaced in A1"}));
}

TEST_F(FindReplace, LockedCellsAreLeftAloneUnderProtection) {
    Put("A1", "'old");
    Put("A2", "'old");
    // The top bit of format marks a cell as locked. Setting it in A1 and clearing it in A2 leaves
    // their other bits alone.
    Cell(At("A1"))->format |= 0x80;
    Cell(At("A2"))->format &= 0x7F;
    ActiveSettings.protection = 1;
    EXPECT_EQ(ReplaceAll(Q("old", "new")), 1);
    EXPECT_EQ(Text("A1"), "'old");
    EXPECT_EQ(Text("A2"), "'new");
    EXPECT_EQ(beeper.boxes, (std::vector<std::string>{"Error:Protected Cell: Not Replaced in A1"}));
}

TEST_F(FindReplace, AFindTextOfTheLongestCellTextMatchesOnlyThatText) {
    const std::string body(239, 'q');
    Put("A1", "'" + body);
    Put("A2", "'" + body.substr(1));
    // The find text includes the label prefix, 240 characters in all. A2 is one q shorter, so it
    // cannot match.
    EXPECT_EQ(AllHits(Q("'" + body)), (std::vector<std::string>{"A1"}));
}

TEST_F(FindReplace, MovingTheCursorStartsANewSearchThereButTheSearchsOwnMovesDoNot) {
    Put("A1", "'x");
    Put("A5", "'x");
    FindNextHit(Q("x"));
    ASSERT_EQ(visits.back(), "A1");
    // This flag marks a cursor move as the search's own, so ResetSearchOnMove leaves the search
    // running. It must be lowered afterwards, or the user's moves would be ignored too.
    SearchMoving = true;
    ResetSearchOnMove(R("A1"));
    SearchMoving = false;
    EXPECT_FALSE(NewSearch);
    ResetSearchOnMove(R("A3"));
    EXPECT_TRUE(NewSearch);
    // Rows count from 0, so A3 is row 2.
    EXPECT_EQ(SearchRow, 2);
}

TEST_F(FindReplace, PrepareTakesTheSelection) {
    beeper.selection = R("B2..C3");
    // SetUp left this true, so without clearing it the check below would pass even if FindPrepare
    // did nothing.
    NewSearch = false;
    FindPrepare();
    EXPECT_TRUE(NewSearch);
    EXPECT_EQ(SearchRange, R("B2..C3"));
}

} // namespace
} // namespace krv
