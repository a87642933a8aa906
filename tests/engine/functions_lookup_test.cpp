/*
 * Tests the functions that read cells, ranges, the host program and the file system. Helpers write
 * numbers, labels and error results into the current document, then Expect evaluates a formula in
 * a test cell and compares the kind and value left there. FactsHost supplies fixed answers for
 * what the engine asks of its host. FileInfoTest builds on the same fixture and adds a temporary
 * directory with one small file.
 */
#include <gtest/gtest.h>

#include "formula_test_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include "engine/store/cell_store.h"
#include "engine/files/doc_globals.h"
#include "engine/host/engine_host.h"
#include "engine/functions/engine_start.h"
#include "engine/formula/evaluator.h"
#include "engine/formula/formula_code.h"
#include "engine/formula/formula_compiler.h"
#include "engine/functions/functions_lookup.h"
#include "engine/store/memory_pool.h"
#include "engine/values/text_routines.h"
#include "engine/values/value_format.h"

namespace krv {
namespace {

namespace fs = std::filesystem;

enum Kind { Num, Txt, Err };

// Kind decides what is compared: Num uses number, Txt uses text, and Err uses neither.
struct Case {
    const char* formula;
    Kind kind;
    double number;
    std::string text;
};

// The answers are fixed except for the cursor, which a test moves through the two public fields.
class FactsHost : public EngineHost {
public:
    void GetCursor(int& row, int& col) override {
        row = cursorRow;
        col = cursorCol;
    }
    // Column C differs from the others, so a width of 17 proves that the right column was asked
    // for.
    int ColumnWidthChars(int col) override { return col == 2 ? 17 : 9; }
    std::string ActiveCaption() override { return "C:\\SHEETS\\BUDGET.WKS"; }
    int SheetWindowCount() override { return 3; }
    void OsVersion(int& major, int& minor) override {
        major = 4;
        minor = 10;
    }
    // Both count from 0: row 40 and column 7 is cell H41.
    int cursorRow = 0, cursorCol = 0;
};

// No Install call is made here, so the lookup functions must work after InitEngine alone.
class LookupFunctionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitPool();
        InitEngine();
        OpenSheetDoc("T", doc);
        MakeDocCurrent(doc);
        InitWorksheetDefaults();
        // The engine is handed the address of a member, so TearDown has to take it back before the
        // fixture is destroyed.
        SetEngineHost(&host);
    }
    void TearDown() override {
        SetEngineHost(nullptr);
        // This is global and one test sets it; without the reset a failed run could carry its
        // value into the next test.
        LastIOResult = 0;
        FreeAllSheetDocs();
        ClosePool();
    }

    // Rows and columns count from 0 here, while the formulas count rows from 1: Number(2, 1, x)
    // fills B3.
    static void Number(int row, int col, double x) { PutTestNumber(row, col, x); }
    static void Label(int row, int col, const std::string& withPrefix) { PutTestLabel(row, col, withPrefix); }
    static void ErrorResult(int row, int col) {
        PoolRef p = GetCell(row, col);
        Cell(p)->kind = KindFormulaNumber | KindErrorBit;
        // A function that overlooks the error bit would return this -1 as an ordinary number.
        Cell(p)->value.number = -1;
    }
    // A1..A4 = 1, 3, 5, 7 and B1..B4 = 10, 30, 50, 70.
    static void OddTable() {
        for (int i = 0; i < 4; ++i) {
            Number(i, 0, 2 * i + 1);
            Number(i, 1, 20 * i + 10);
        }
    }

    // Evaluates the formula in Z100 and checks what the cell holds.
    static void Expect(const Case& c) {
        const PoolRef p = EvaluateInTestCell(c.formula);
        // A PoolRef of 0 means there is no cell to read.
        ASSERT_NE(p, 0u) << c.formula;
        const TCellRec* r = Cell(p);
        if (c.kind == Err) {
            EXPECT_TRUE(KindHasError(r->kind)) << c.formula << " gave " << r->value.number;
            return;
        }
        // The kind tells which member of value holds the result, so error and kind are asserted
        // before the value is compared. When the kind is wrong, the message prints the other
        // member.
        ASSERT_FALSE(KindHasError(r->kind)) << c.formula;
        if (c.kind == Txt) {
            ASSERT_EQ(CellKind(r->kind), KindFormulaText) << c.formula << " gave " << r->value.number;
            EXPECT_EQ(HeapString(r->value.strResult), c.text) << c.formula;
        } else {
            ASSERT_EQ(CellKind(r->kind), KindFormulaNumber) << c.formula << " gave " << HeapString(r->value.strResult);
            EXPECT_DOUBLE_EQ(r->value.number, c.number) << c.formula;
        }
    }
    static void ExpectAll(std::initializer_list<Case> cases) {
        for (const Case& c : cases) Expect(c);
    }

    FactsHost host;
    int doc = 0;
};

// @VTABLE takes the last key not above the one sought: 6 finds 5, and 9 finds 7, but 0 finds
// nothing. The column is an offset from the key column, so 0 returns the key itself. @VTERP
// interpolates: 6.5 lies three quarters of the way from 5 to 7, giving 50 + 0.75 * 20 = 65. It
// does not extrapolate, so 9 is an error there.
TEST_F(LookupFunctionsTest, VerticalLookupsTakeTheMatchingRow) {
    OddTable();
    Label(2, 2, "'five");
    ErrorResult(3, 2);
    ExpectAll({
        {"@VTABLE(5,A1..B4,1)", Num, 50, ""},
        {"@VTABLE(6,A1..B4,1)", Num, 50, ""},
        {"@VTABLE(1,A1..B4,1)", Num, 10, ""},
        {"@VTABLE(9,A1..B4,1)", Num, 70, ""},
        {"@VTABLE(6,A1..B4,0)", Num, 5, ""},
        {"@VTABLE(0,A1..B4,1)", Err, 0, ""},
        {"@VTABLE(5,A1..B4,2)", Err, 0, ""},
        {"@VTABLE(5,A1..B4,-1)", Err, 0, ""},
        {"@VTABLE(5,A1..C4,2)", Txt, 0, "five"},
        {"@VTABLE(7,A1..C4,2)", Err, 0, ""},
        {"@VTABLE(1,A1..C4,2)", Num, 0, ""}, // C1 does not exist
        {"@VTABLE(5,3,1)", Err, 0, ""},
        {"@VTERP(4,A1..B4,1)", Num, 40, ""},
        {"@VTERP(3,A1..B4,1)", Num, 30, ""},
        {"@VTERP(6.5,A1..B4,1)", Num, 65, ""},
        {"@VTERP(7,A1..B4,1)", Num, 70, ""},
        {"@VTERP(9,A1..B4,1)", Err, 0, ""},
        {"@VTERP(0,A1..B4,1)", Err, 0, ""},
    });
}

TEST_F(LookupFunctionsTest, VerticalLookupsIgnoreBlankAndTextRowsOfTheKeyColumn) {
    // Blank key cells below the data: the match is the last number, not the
    // row above the end of the range.
    for (int i = 0; i < 4; ++i) {
        Number(9 + i, 0, 2 * i + 1);
        Number(9 + i, 1, 20 * i + 10);
    }
    // This is B15, beside a blank key in the last row of the range; a match that ran on to the end
    // would return 999.
    Number(14, 1, 999);
    // A label between two keys: the row of the match, not the label's row.
    Number(19, 0, 1);
    // The label sits between keys 1 and 5. @VTABLE(3) must give 10 from the row of key 1, not 20,
    // and @VTERP(3) must bridge the label: 10 + 2/4 * 40 = 30.
    Label(20, 0, "'x");
    Number(21, 0, 5);
    Number(19, 1, 10);
    Number(20, 1, 20);
    Number(21, 1, 50);
    ExpectAll({
        {"@VTABLE(9,A10..B15,1)", Num, 70, ""},
        {"@VTERP(7,A10..B15,1)", Num, 70, ""},
        {"@VTABLE(3,A20..B22,1)", Num, 10, ""},
        {"@VTERP(3,A20..B22,1)", Num, 30, ""},
    });
}

// Text keys follow the same rule as numbers, in byte order: "b" sorts after "apple" and before
// "banana", so it finds the first row, while "aa" comes before every key and fails. Interpolating
// between texts is refused even on an exact match.
TEST_F(LookupFunctionsTest, HorizontalLookupsAndTextKeys) {
    for (int i = 0; i < 4; ++i) {
        Number(29, i, 2 * i + 1);
        Number(30, i, 20 * i + 10);
    }
    Label(39, 0, "'apple");
    Label(40, 0, "'banana");
    Label(41, 0, "^cherry");
    Number(39, 1, 1);
    Number(40, 1, 2);
    Number(41, 1, 3);
    ExpectAll({
        {"@HTABLE(5,A30..D31,1)", Num, 50, ""},
        {"@HTABLE(9,A30..D31,1)", Num, 70, ""},
        {"@HTABLE(0,A30..D31,1)", Err, 0, ""},
        {"@HTABLE(5,A30..D31,2)", Err, 0, ""},
        {"@HTERP(4,A30..D31,1)", Num, 40, ""},
        {"@HTERP(9,A30..D31,1)", Err, 0, ""},
        {"@VTABLE(\"banana\",A40..B42,1)", Num, 2, ""},
        {"@VTABLE(\"b\",A40..B42,1)", Num, 1, ""},
        {"@VTABLE(\"zebra\",A40..B42,1)", Num, 3, ""},
        {"@VTABLE(\"aa\",A40..B42,1)", Err, 0, ""},
        {"@VTABLE(\"Banana\",A40..B42,1)", Err, 0, ""}, // byte order: upper case first
        {"@VTERP(\"banana\",A40..B42,1)", Err, 0, ""},
    });
}

// @INDEX takes the column before the row, both from 1, so 2,3 in A1..C3 is B3. @S and @N look at
// the first cell of the range and give an empty text or 0 when its type does not fit. @@ reads the
// missing J50 as empty text but refuses A9999 and IW1, which would be column 257.
TEST_F(LookupFunctionsTest, CellsByPositionAndAddress) {
    OddTable();
    Label(0, 2, "'text");
    ErrorResult(2, 2);
    // E1 lies outside A1..C3, yet @INDEX with column 5 must reach it.
    Number(0, 4, 42);
    ExpectAll({
        {"@INDEX(A1..C3,2,3)", Num, 50, ""},
        {"@INDEX(A1..C3,3,1)", Txt, 0, "text"},
        {"@INDEX(A1..C3,5,1)", Num, 42, ""}, // outside the range: not checked
        {"@INDEX(A1..C3,4,4)", Num, 0, ""},
        {"@INDEX(A1..C3,1,-9000)", Num, 0, ""},
        {"@INDEX(7,1,1)", Err, 0, ""},
        {"@COLS(A1..C3)", Num, 3, ""},
        {"@ROWS(A1..C3)", Num, 3, ""},
        {"@ROWS(C3..A1)", Num, 3, ""},
        {"@COLS(B2)", Num, 1, ""},
        {"@COLS(5)", Err, 0, ""},
        {"@S(C1..D2)", Txt, 0, "text"},
        {"@S(A1)", Txt, 0, ""},
        {"@N(A2)", Num, 3, ""},
        {"@N(C1)", Num, 0, ""},
        {"@S(C3)", Err, 0, ""},
        {"@@(\"b3\")", Num, 50, ""},
        {"@@(\"C1\")", Txt, 0, "text"},
        {"@@(\"J50\")", Txt, 0, ""},
        {"@@(\"C3\")", Err, 0, ""},
        {"@@(\"zz\")", Err, 0, ""},
        {"@@(\"A9999\")", Err, 0, ""},
        {"@@(\"IW1\")", Err, 0, ""},
    });
}

TEST_F(LookupFunctionsTest, TheCornerCellOfARangeArgumentIsNoValue) {
    // The range slot holds the value of a corner; an error there is no error
    // of the range.
    OddTable();
    // C3 is the lower right corner of the range used below.
    ErrorResult(2, 2);
    ExpectAll({
        {"@COLS(A1..C3)", Num, 3, ""},
        {"@INDEX(A1..C3,1,1)", Num, 1, ""},
    });
}

// A blank cell is neither number nor text, so both tests give 0 for C1. An error in the argument
// is passed on, not answered with 0.
TEST_F(LookupFunctionsTest, IsNumAndIsStrTestTheReferencedCellOrTheValue) {
    Number(0, 0, 1);
    Label(0, 1, "'a");
    // Calling GetCell is enough to create the blank cell; its result is not needed.
    GetCell(0, 2); // blank
    ExpectAll({
        {"@ISNUM(A1)", Num, 1, ""},
        {"@ISNUM(B1)", Num, 0, ""},
        {"@ISNUM(C1)", Num, 0, ""},
        {"@ISSTR(B1)", Num, 1, ""},
        {"@ISSTR(A1)", Num, 0, ""},
        {"@ISSTR(C1)", Num, 0, ""},
        {"@ISSTR((B1))", Num, 1, ""},
        {"@ISNUM(5)", Num, 1, ""},
        {"@ISNUM(B1&\"\")", Num, 0, ""},
        {"@ISSTR(A1+1)", Num, 0, ""},
        {"@ISSTR(\"x\")", Num, 1, ""},
        {"@ISNUM(@@(\"A1\"))", Num, 1, ""},
        {"@ISNUM(1/0)", Err, 0, ""},
    });
}

// Attribute names ignore case but must be complete, so "ro" and "dro" fail. The contents come back
// as text and ignore the display format: 2.5 stays "2.5" although the cell is set to F2. For a
// label they include the alignment mark.
TEST_F(LookupFunctionsTest, CellAttributes) {
    Number(4, 2, 2.5);
    Cell(FindCell(4, 2))->format = 0x02; // F2
    Label(0, 0, "^mid");
    ExpectAll({
        {"@CELL(\"row\",C5)", Num, 5, ""},
        {"@CELL(\"ROWS\",C5..D9)", Num, 5, ""},
        {"@CELL(\"col\",C5)", Num, 3, ""},
        {"@CELL(\"address\",C5)", Txt, 0, "C5"},
        {"@CELL(\"contents\",C5)", Txt, 0, "2.5"},
        {"@CELL(\"contents\",A1)", Txt, 0, "^mid"},
        {"@CELL(\"prefix\",A1)", Txt, 0, "^"},
        {"@CELL(\"type\",C5)", Num, KindReal, ""},
        {"@CELL(\"type\",A1)", Num, KindLabel, ""},
        {"@CELL(\"width\",C5)", Num, 17, ""},
        {"@CELL(\"format\",C5)", Txt, 0, "F2"},
        {"@CELL(\"xyz\",C5)", Err, 0, ""},
        {"@CELL(\"ro\",C5)", Err, 0, ""},
        {"@CELL(\"dro\",C5)", Err, 0, ""},
        {"@CELL(\"row\",5)", Err, 0, ""},
    });
    // A missing cell: type 6, format 255.
    std::string missingFormat;
    // The expected text comes from the formatter itself, so the test checks the code 255 and not
    // its wording.
    FormatCodeText(255, missingFormat);
    host.cursorRow = 40;
    host.cursorCol = 7;
    ExpectAll({
        {"@CELLPT(\"type\")", Num, 6, ""},
        {"@CELLPT(\"format\")", Txt, 0, missingFormat},
        {"@CELLPT(\"address\")", Txt, 0, "H41"},
        {"@CELLPT(\"contents\")", Txt, 0, ""},
    });
    // The cursor moves to C5, which exists; @CELLPT must ask the host again and not reuse the
    // earlier position.
    host.cursorRow = 4;
    host.cursorCol = 2;
    ExpectAll({{"@CELLPT(\"contents\")", Txt, 0, "2.5"}, {"@CELLPT(\"width\")", Num, 17, ""}});
}

TEST_F(LookupFunctionsTest, ProgramAndDocumentFacts) {
    std::error_code ec;
    // @PATH is expected to be cut at 240 characters, so the comparison cuts the directory the same
    // way.
    const std::string cwd = fs::current_path(ec).string().substr(0, 240);
    // The host's version 4 and 10 becomes 4.010, the minor number counting in thousandths.
    // @MEMAVAIL hands back an argument it has no answer for, here 7.5, while @QVIEW(2) is an
    // error.
    ExpectAll({
        {"@MEMAVAIL(0)", Num, double(PoolCapacity()), ""},
        {"@MEMAVAIL(7.5)", Num, 7.5, ""},
        {"@DOSVER", Txt, 0, "N/A"},
        {"@VERSION", Num, 1.601, ""},
        {"@OSVER", Num, 4.010, ""},
        {"@AUTO", Num, 1, ""},
        {"@PROTECT", Num, 0, ""},
        {"@QVIEW(0)", Num, double(SheetDocs[size_t(doc)].poolKey), ""},
        {"@QVIEW(1)", Num, 3, ""},
        {"@QVIEW(2)", Err, 0, ""},
        {"@PATH", Txt, 0, cwd},
        {"@FILENAME", Txt, 0, "C:\\SHEETS\\BUDGET.WKS"},
    });
    // Free and used bytes of the same moment add up to the total.
    Expect({"@MEMAVAIL(1)+@MEMAVAIL(2)", Num, double(PoolTotal()), ""});
    // @AUTO is the inverse of manualRecalc, so setting the flag turns it to 0; @PROTECT follows
    // its flag directly.
    ActiveSettings.manualRecalc = 1;
    ActiveSettings.protection = 1;
    ExpectAll({{"@AUTO", Num, 0, ""}, {"@PROTECT", Num, 1, ""}});
    // Reading @IORESULT clears it. The second case gives 0 only because the cases run in order,
    // and the first gives 5 only if the formula is evaluated once.
    LastIOResult = 5;
    ExpectAll({{"@IORESULT", Num, 5, ""}, {"@IORESULT", Num, 0, ""}});
}

// SetUp calls the base first and TearDown calls it last, so the engine is there for as long as the
// directory is.
class FileInfoTest : public LookupFunctionsTest {
protected:
    void SetUp() override {
        LookupFunctionsTest::SetUp();
        // The process id keeps test processes that run at the same time out of each other's
        // directory.
        dir = fs::temp_directory_path() / ("krv_fileinfo_" + std::to_string(::getpid()));
        fs::create_directories(dir / "Sub");
        // The stream is a temporary and closes at the end of this statement, so all 10 bytes are
        // in the file before a formula asks for its size.
        std::ofstream(dir / "Sub" / "Data.Txt", std::ios::binary) << "0123456789";
    }
    void TearDown() override {
        // With an error code remove_all does not throw, so the base TearDown still runs when the
        // removal fails.
        std::error_code ec;
        fs::remove_all(dir, ec);
        LookupFunctionsTest::TearDown();
    }
    std::string Quoted(const std::string& name) const { return "\"" + (dir / name).string() + "\""; }
    fs::path dir;
};

TEST_F(FileInfoTest, SizeOpeningAndAttributesOfRegularFiles) {
    const std::string data = Quoted("Sub/Data.Txt");
    // Backslashes and different letter case must still lead to Sub/Data.Txt, even where the file
    // system tells case apart.
    const std::string otherCase = "\"" + dir.string() + "\\sub\\DATA.TXT\"";
    const std::string missing = Quoted("Sub/none.txt");
    // Case keeps only a pointer to the formula, so these strings must outlive the tables that use
    // their c_str().
    const std::string f[] = {
        "@FILEINFO(" + data + ",1)",      "@FILEINFO(" + otherCase + ",1)", "@FILEINFO(" + data + ",2)",
        "@FILEINFO(" + data + ",3)",      "@FILEINFO(" + data + ",4)",      "@FILEINFO(" + missing + ",2)",
        "@FILEINFO(" + missing + ",1)",   "@FILEINFO(" + missing + ",3)",   "@FILEINFO(" + data + ",5)",
        "@FILEINFO(" + Quoted("Sub") + ",2)",
    };
    // For a missing file query 2 answers 0, but queries 1 and 3 are errors. Query 5 is an error
    // even for a file that exists.
    ExpectAll({
        {f[0].c_str(), Num, 10, ""},
        {f[1].c_str(), Num, 10, ""},
        {f[2].c_str(), Num, 1, ""},
        {f[3].c_str(), Num, 0, ""},
        {f[4].c_str(), Txt, 0, ""},
        {f[5].c_str(), Num, 0, ""},
        {f[6].c_str(), Err, 0, ""},
        {f[7].c_str(), Err, 0, ""},
        {f[8].c_str(), Err, 0, ""},
        {f[9].c_str(), Num, 0, ""}, // a directory is no file
    });
    // Query 3 changes from 0 to 1 once the owner may no longer write. TearDown can still delete
    // the file, since that depends on the rights of the directory.
    fs::permissions(dir / "Sub" / "Data.Txt", fs::perms::owner_write, fs::perm_options::remove);
    ExpectAll({{f[3].c_str(), Num, 1, ""}});
}

TEST_F(FileInfoTest, ANamedPipeIsNeverOpened) {
    const fs::path fifo = dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string f2 = "@FILEINFO(" + Quoted("pipe") + ",2)";
    const std::string f1 = "@FILEINFO(" + Quoted("pipe") + ",1)";
    // Opening a pipe with no writer would block: the evaluation must not.
    auto done = std::async(std::launch::async, [&] {
        Expect({f2.c_str(), Num, 0, ""});
        Expect({f1.c_str(), Err, 0, ""});
    });
    // The future's destructor waits for its task, so a blocked evaluation would hang the whole
    // test run. Opening the write end releases the reader, and O_NONBLOCK makes this open fail
    // instead of blocking when nobody is reading.
    if (done.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "the evaluation blocked on the pipe";
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK); // lets a blocked reader go
        if (fd >= 0) ::close(fd);
    }
}

} // namespace
} // namespace krv
