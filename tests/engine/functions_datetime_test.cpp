/*
 * Runs date and time formulas from text to result and compares the serial numbers, in days with
 * the time as a fraction, against fixed values. The fixture builds a pool, an engine and a current
 * document for each test; ExpectAll walks a table and hands each formula to Eval. USDates is
 * global, so both SetUp and TearDown put it back to 1.
 */
#include <gtest/gtest.h>

#include "formula_test_support.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/store/cell_store.h"
#include "engine/values/date_time.h"
#include "engine/files/doc_globals.h"
#include "engine/functions/engine_start.h"
#include "engine/formula/evaluator.h"
#include "engine/formula/formula_compiler.h"
#include "engine/functions/functions_datetime.h"
#include "engine/store/memory_pool.h"
#include "engine/files/settings_file.h"

namespace krv {
namespace {

struct Case {
    const char* formula;
    double number;
    double tolerance = 1e-12;
};

class DateTimeFunctionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitPool();
        InitEngine();
        InstallDateTimeFunctions();
        OpenSheetDoc("T", doc);
        MakeDocCurrent(doc);
        InitWorksheetDefaults();
        USDates = 1;
    }
    void TearDown() override {
        USDates = 1;
        FillOpHandlers();
        FreeAllSheetDocs();
        ClosePool();
    }

    // The number means something only when error comes back false. EXPECT is used here since the
    // fatal ASSERT macros need a function that returns void.
    static double Eval(const char* formula, bool& error) {
        double x = 0;
        std::string s;
        EXPECT_TRUE(EvaluateTestFormula(formula, x, s, error)) << "does not compile: " << formula;
        EXPECT_TRUE(s.empty()) << formula;
        return x;
    }
    static void ExpectAll(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            bool error;
            const double x = Eval(c.formula, error);
            EXPECT_FALSE(error) << c.formula;
            // The margin is relative above 1 and absolute below: about 3.5e-8 days for 35064, but
            // 1e-12 for 0.52.
            EXPECT_NEAR(x, c.number, std::max(std::fabs(c.number), 1.0) * c.tolerance) << c.formula;
        }
    }

    int doc = 0;
};

// Serial 2 is 1 January 1900. Months count on from the year, so month 0 of 95 is December 1994 and
// month -9 is March 1994. Two-digit years mean 19xx, but 100 is taken literally, and borrowing
// from it gives year 99, not 1999.
TEST_F(DateTimeFunctionsTest, DatesFromAndToParts) {
    ExpectAll({
        {"@DATE(95,12,31)", 35064},
        {"@DATE(1995,12,31)", 35064},
        {"@DATE(95,13,1)", 35065},
        {"@DATE(95,12,40)", 35073},
        {"@DATE(95,0,1)", 34669},
        {"@DATE(95,-9,1)", 34394},
        // Months further out carry whole years first.
        {"@DATE(95,25,1)", 35431},
        {"@DATE(95,-12,1)", 34304},
        {"@DATE(2000,-23,1)", 35796},
        {"@DATE(99,13,1)", 36526},
        {"@DATE(1900,1,1)", 2},
        {"@DATE(1899,13,1)", 2},
        {"@YEAR(35064)", 1995},
        {"@MONTH(35064)", 12},
        {"@DAY(35064)", 31},
        {"@DAY(@DATE(95,14,29))", 29},
        {"@MONTH(@DATE(1996,2,30))", 3},
        {"@YEAR(@DATE(100,-1,1))", 99},
        {"@MONTH(@DATE(100,-1,1))", 11},
    });
}

// Hours past 24 carry into whole days: 25 hours is 1 + 1/24.
TEST_F(DateTimeFunctionsTest, TimesFromAndToParts) {
    ExpectAll({
        {"@TIME(25,0,0)", 1.0416666666666667},
        {"@TIME(12,30,0)", 0.5208333333333334},
        {"@TIME(0,0,30)", 30.0 / 86400},
        {"@HOUR(0.99999)", 23},
        {"@MINUTE(0.99999)", 59},
        {"@SECOND(0.99999)", 59},
        {"@SECOND(@TIME(0,0,30))", 30},
        {"@MINUTE(@TIME(13,45,10))", 45},
        {"@HOUR(35064.75)", 18},
    });
}

TEST_F(DateTimeFunctionsTest, DateAndTimeTexts) {
    ExpectAll({
        {"@DATEVAL(\"12/31/95\")", 35064},
        {"@DATEVAL(\"12/31/1995\")", 35064},
        // Dashes do not separate the parts: the whole text is one piece.
        {"@DATEVAL(\"12-31-95\")", -30},
        {"@TIMEVAL(\"2:30 PM\")", 0.6041666666666666},
        {"@TIMEVAL(\"2:30\")", 0.10416666666666667},
        {"@TIMEVAL(\"-1:00\")", -0.041666666666666664},
        {"@TIMEVAL(\"12:30 AM\")", 0.020833333333333332},
        {"@TIMEVAL(\"12:30 PM\")", 0.5208333333333334},
        {"@TIMEVAL(\"12:30:15 am\")", (30 * 60 + 15) / 86400.0},
    });
    // With USDates 0 the day comes first, so the swapped text must reach the same serial 35064.
    USDates = 0;
    ExpectAll({
        {"@DATEVAL(\"31/12/95\")", 35064},
        {"@TIMEVAL(\"2:30 PM\")", 0.6041666666666666},
    });
    EXPECT_FALSE(DateDayFirst);
}

TEST_F(DateTimeFunctionsTest, TodayIsTodaysSerialWithTheTimeOfDay) {
    int y, m, d;
    TodayParts(y, m, d);
    bool error;
    const double today = Eval("@TODAY", error);
    EXPECT_FALSE(error);
    // TodayParts fills year, month, day, while DateSerial takes day, month, year.
    const double serial = DateSerial(d, m, y);
    // A run across midnight may see the next day.
    EXPECT_GE(today, serial);
    EXPECT_LT(today, serial + 2);
    const double fraction = today - std::floor(today);
    EXPECT_GE(fraction, 0.0);
    EXPECT_LT(fraction, 1.0);
}

} // namespace
} // namespace krv
