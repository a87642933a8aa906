// The query: criteria rows, label patterns, formula criteria and the output rows.
#include "data/query.h"
#include "data_tools_fixture.h"

namespace krv::test {
namespace {

// Runs DataQuery over a small database and checks which records reach the output rows and what is
// copied into them. Database fills A1..C8, a test adds criteria at E1 and output headers at H1,
// and Extract runs the query. Names then reads the extracted records back in order. Most tests
// vary the criteria; the later ones look at the output fields, a second run, undo and the last row
// of the sheet.
class QueryTest : public DataToolFixture {
protected:
    // The database A1..C8: Name, Value, City.
    void Database() {
        // Row 1 holds the field names and rows 2 to 8 the records. An empty string leaves no cell,
        // so axc has no City and abcde no Value. Smith and smith differ just in case, and three
        // records share the value 10; the expected lists below depend on all of this.
        Block("A1", {{"'Name", "'Value", "'City"},
                     {"'Smith", "10", "'x"},
                     {"'Sand", "150", "'y"},
                     {"'smith", "10", "'y"},
                     {"'Mint", "200", "'x"},
                     {"'abc", "10", "'x"},
                     {"'axc", "5", ""},
                     {"'abcde", "", "'z"}});
    }
    // Extracts with the criteria at E1 and the output headers at H1.
    void Extract(const std::string& criteria, const std::string& output = "H1..J1") {
        DataQuery(R("A1..C8"), R(criteria), R(output), QueryExtract);
    }
    std::vector<std::string> Names(const std::string& col = "H") {
        std::vector<std::string> out;
        // Stops at the first missing cell, so the result counts rows without a gap, and anything
        // left in the column from before would be counted too.
        for (int r = 2; Exists(col + std::to_string(r)); ++r) out.push_back(Contents(col + std::to_string(r)));
        return out;
    }
};

TEST_F(QueryTest, LabelPatterns) {
    struct Case {
        const char* criterion;
        std::vector<std::string> names;
    };
    // A plain pattern minds the case: S* leaves out smith. The leading dots look for the text
    // anywhere and ignore case, which is how mi finds Mint. The ? stands for one character, so a?c
    // does not take abcde, while * may stand for none, so abc* takes abc itself. A leading ~ turns
    // the pattern round.
    const std::vector<Case> cases = {
        {"'S*", {"'Smith", "'Sand"}},
        {"'...mi", {"'Smith", "'smith", "'Mint"}},
        {"'a?c", {"'abc", "'axc"}},
        {"'abc*", {"'abc", "'abcde"}},
        {"'~S*", {"'smith", "'Mint", "'abc", "'axc", "'abcde"}},
        {"'Nobody", {}},
    };
    for (const Case& c : cases) {
        FreeAllCells();
        Database();
        Block("E1", {{"'Name"}, {c.criterion}});
        Set("H1", "'Name");
        Extract("E1..E2");
        EXPECT_EQ(Names(), c.names) << c.criterion;
    }
}

TEST_F(QueryTest, NegatedPatternMatchesBlanksButNotAbsentCells) {
    Database();
    Set("C7", "'");      // axc's City: a label holding only its prefix
    Block("E1", {{"'City"}, {"'~x*"}});
    Block("H1", {{"'Name"}});
    Extract("E1..E2");
    EXPECT_EQ(Names(), (std::vector<std::string>{"'Sand", "'smith", "'axc", "'abcde"}));
}

TEST_F(QueryTest, EveryCriterionOfARowMustHold) {
    Database();
    // Two criteria in one row: smith has the value 10 but City y, and Mint has City x but the
    // value 200, so both drop out.
    Block("E1", {{"'Value", "'City"}, {"10", "'x"}});
    Set("H1", "'Name");
    Extract("E1..F2");
    EXPECT_EQ(Names(), (std::vector<std::string>{"'Smith", "'abc"}));
}

TEST_F(QueryTest, BlankCriterionUnderFirstHeaderSelectsNothingUnderLaterOnesAll) {
    Database();
    Block("E1", {{"'City", "'Value"}});
    Cell(GetCell(1, 4))->kind = KindBlank; // E2, blank
    Set("H1", "'Name");
    Extract("E1..F2");
    EXPECT_TRUE(Names().empty());
    // Under the second header the blank matches every record with a Value cell.
    FreeAllCells();
    Database();
    Block("E1", {{"'Name", "'Value"}, {"'*"}});
    Cell(GetCell(1, 5))->kind = KindBlank; // F2
    Set("H1", "'Name");
    Extract("E1..F2");
    EXPECT_EQ(Names().size(), 6u); // abcde has no Value cell
}

TEST_F(QueryTest, FormulaCriterionIsShiftedToEachRecord) {
    Database();
    Set("B8", "500");
    // The formula is written for the first record, row 2. For Sand it is judged as B3 > 100, that
    // is 150 > 100, and for abcde it reads the 500 set above.
    Block("E1", {{"'Value"}, {"+B2>100"}});
    Set("H1", "'Name");
    Extract("E1..E2");
    EXPECT_EQ(Names(), (std::vector<std::string>{"'Sand", "'Mint", "'abcde"}));
    EXPECT_EQ(Contents("E2"), "+B2>100"); // its own code is put back
    EXPECT_EQ(Num("E2"), 0);               // and its own value
}

TEST_F(QueryTest, CriteriaRowsAreAlternativesGroupedByRow) {
    Database();
    Block("E1", {{"'Name"}, {"'Mint"}, {"'S*"}, {"'Mint"}});
    Set("H1", "'Name");
    Extract("E1..E4");
    // The output goes through the criteria rows in order and through the records within each. Mint
    // meets two rows and is written twice; duplicates are not removed.
    EXPECT_EQ(Names(), (std::vector<std::string>{"'Mint", "'Smith", "'Sand", "'Mint"}));
}

TEST_F(QueryTest, OutputFieldsByNameInTheirOwnColumns) {
    Database();
    Block("E1", {{"'Name"}, {"'Sand"}});
    // City is copied under H although it is the third field of the database. The empty header and
    // the name that matches no field get nothing.
    Block("H1", {{"'City", "", "'Value", "'Nothing"}});
    Extract("E1..E2", "H1..K1");
    EXPECT_EQ(Contents("H2"), "'y");
    EXPECT_FALSE(Exists("I2"));
    EXPECT_EQ(Num("J2"), 150);
    EXPECT_FALSE(Exists("K2"));
}

TEST_F(QueryTest, SecondRunRewritesAndEmptyFieldsKeepOldValues) {
    Database();
    Block("E1", {{"'Name"}, {"'abcde"}});
    // Row 2 of the output is already filled. The record's name replaces 'old, but abcde has no
    // Value cell, so the 99 stays.
    Block("H1", {{"'Name", "'Value"}, {"'old", "99"}});
    Extract("E1..E2");
    EXPECT_EQ(Contents("H2"), "'abcde");
    EXPECT_EQ(Num("I2"), 99);
    // Starts again under the headers instead of adding rows, so there is still one name.
    Extract("E1..E2");
    EXPECT_EQ(Names(), (std::vector<std::string>{"'abcde"}));
}

TEST_F(QueryTest, TextFormulaResultsAreCopiedAsTyped) {
    Database();
    // Sand's City becomes a formula with a text result; the output receives that text as a label,
    // not the formula.
    Set("C3", "+\"Paris\"");
    Block("E1", {{"'Name"}, {"'Sand"}});
    Block("H1", {{"'City"}});
    Extract("E1..E2");
    EXPECT_EQ(Contents("H2"), "'Paris");
}

TEST_F(QueryTest, EmptyCriteriaBeepsOtherActionsOnlyRefresh) {
    Database();
    Set("H1", "'Name");
    // An empty criteria range brings a beep and no refresh, as the count of 1 after the next call
    // shows.
    DataQuery(R("A1..C8"), TRangeRec{}, R("H1"), QueryExtract);
    EXPECT_EQ(tools.beeps, 1);
    Block("E1", {{"'Name"}, {"'S*"}});
    DataQuery(R("A1..C8"), R("E1..E2"), R("H1"), 1);
    EXPECT_FALSE(Exists("H2"));
    EXPECT_EQ(tools.refreshes, 1);
    Extract("E1..E2", "H1");
    EXPECT_TRUE(Exists("H2"));
    RestoreUndo(true);
    EXPECT_FALSE(Exists("H2"));
}

TEST_F(QueryTest, OutputPastTheSheetStops) {
    Database();
    Block("E1", {{"'Name"}, {"'S*"}});
    // Row index 8190 is row 8191, so there is one row left below the header.
    Put("'Name", 8190, 7);
    DataQuery(R("A1..C8"), R("E1..E2"), R("H8191"), QueryExtract);
    // S* finds Smith and Sand; Smith fills the last row and stays there, and Sand brings the
    // message.
    EXPECT_EQ(Contents("H8192"), "'Smith");
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Error:Out of Range"});
}

} // namespace
} // namespace krv::test
