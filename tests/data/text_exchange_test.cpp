// Text files in and out: lines as labels or values, directory listings, and
// ranges exported as quoted or bare comma-separated lines.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "data/dbase/dbf_writer.h"
#include "data/text_exchange/text_export.h"
#include "data/text_exchange/text_import.h"
#include "data/range_commands.h"
#include "data_tools_fixture.h"
#include "exchange_fixture.h"
#include "tests/unprivileged.h"
#include "engine/files/file_beside.h"
#include "engine/formula/formula_printer.h"
#include "engine/values/text_routines.h"
#include "engine/values/value_format.h"

namespace krv::test {

namespace {

// Adds ways to import from and export to a string in memory. Tests that are about files, their
// names or the messages shown go through ImportText and ExportDelimited with a path in the scratch
// folder instead.
class TextExchangeTest : public DataToolFixture {
protected:
    std::string WriteText(const std::string& file, const std::string& text) {
        WriteBytes(Path(file), Bytes(text.begin(), text.end()));
        return Path(file);
    }
    std::string ReadText(const std::string& file) {
        const Bytes b = FileBytes(Path(file));
        return std::string(b.begin(), b.end());
    }
    void ImportBytes(int mode, const std::string& text, int row = 0, int col = 0) {
        // The input reads straight from the string's own bytes, with an explicit length, so a NUL
        // inside the text does not end it.
        TRecordInput in(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        ImportTextStream(in, mode, row, col);
    }
    std::string Export(int mode, const std::string& range) {
        Bytes out;
        {
            TRecordOutput o(out);
            ExportDelimitedStream(o, mode, R(range));
        }
        return std::string(out.begin(), out.end());
    }
};

TEST_F(TextExchangeTest, LabelModeEntersEveryLineAsALabelWithTheDefaultPrefix) {
    // A prefix other than the usual apostrophe shows that the setting is used and not a fixed
    // character.
    ActiveSettings.labelPrefix = '^';
    // Four line endings make four rows: the last one closes the empty fourth line and does not
    // open a fifth. The second line looks like a formula and must still come in as text.
    ImportText(ImportLabels, 0, 0, WriteText("a.prn", "123\r\n+A1*2\nplain text\n\n"));
    EXPECT_EQ(Contents("A1"), "^123");
    EXPECT_EQ(Contents("A2"), "^+A1*2");
    EXPECT_EQ(Contents("A3"), "^plain text");
    EXPECT_EQ(Contents("A4"), "^"); // an empty line is an empty label
    EXPECT_FALSE(Exists("A5"));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(TextExchangeTest, LineEndingsLfCrLfAndLoneCr) {
    struct Case {
        const char* name;
        // CR LF has to count as one ending, or blank labels would appear between the lines. The LF
        // case has no ending after its last line, which must be entered all the same.
        std::string text;
    } cases[] = {
        {"LF", "one\ntwo\nthree"},
        {"CR LF", "one\r\ntwo\r\nthree\r\n"},
        {"lone CR", "one\rtwo\rthree\r"},
        {"mixed", "one\r\ntwo\rthree\n"},
    };
    for (const Case& c : cases) {
        // Without this, cells left by the previous case could satisfy the checks of this one.
        FreeAllCells();
        ImportBytes(ImportLabels, c.text);
        EXPECT_EQ(Contents("A1"), "'one") << c.name;
        EXPECT_EQ(Contents("A2"), "'two") << c.name;
        EXPECT_EQ(Contents("A3"), "'three") << c.name;
        EXPECT_FALSE(Exists("A4")) << c.name;
    }
}

TEST_F(TextExchangeTest, LinesAreCutTo240CharactersAndTheRestSkipped) {
    const std::string longLine = std::string(239, 'a') + "bcdef";
    ImportBytes(ImportLabels, longLine + "\nnext\n");
    // The prefix and the first 239 characters: 240 in all.
    EXPECT_EQ(Contents("A1"), "'" + std::string(239, 'a'));
    // The characters that were cut off are skipped up to the line end, so they do not turn up as a
    // line of their own in A2.
    EXPECT_EQ(Contents("A2"), "'next");
    FreeAllCells();
    // A number cut short is still a number: the run of 300 sevens becomes a real, and the next
    // line goes into the next row as usual.
    ImportBytes(ImportValues, std::string(300, '7') + "\n5\n");
    EXPECT_EQ(Kind(0, 0), KindReal);
    EXPECT_DOUBLE_EQ(Num("A2"), 5);
}

TEST_F(TextExchangeTest, ValueModeSplitsLinesIntoNumbersAndLabels) {
    // Row 2 and column 1 count from zero, so the import starts at B3. Blanks and the semicolon
    // part the fields, quotes hold a blank inside one, and the second line begins again in column
    // B.
    ImportText(ImportValues, 2, 1, WriteText("v.prn", "1.5 2;3 \"two words\" x\n-4 abc\n"));
    EXPECT_DOUBLE_EQ(Num("B3"), 1.5);
    EXPECT_DOUBLE_EQ(Num("C3"), 2);
    EXPECT_DOUBLE_EQ(Num("D3"), 3);
    std::string s;
    CellTextValue(CellAt("E3"), s);
    EXPECT_EQ(s, "two words");
    CellTextValue(CellAt("F3"), s);
    EXPECT_EQ(s, "x");
    EXPECT_DOUBLE_EQ(Num("B4"), -4);
    CellTextValue(CellAt("C4"), s);
    EXPECT_EQ(s, "abc");
}

TEST_F(TextExchangeTest, PastTheLastRowTheImportGoesOnInTheNextColumnAndStopsAfterIV) {
    std::string text;
    for (int i = 1; i <= 9000; ++i) text += std::to_string(i) + "\n";
    ImportBytes(ImportValues, text);
    EXPECT_DOUBLE_EQ(Number(8191, 0), 8192);
    EXPECT_DOUBLE_EQ(Number(0, 1), 8193);
    EXPECT_DOUBLE_EQ(Number(807, 1), 9000);
    FreeAllCells();
    // Starting at row index 8190 of IV leaves room for two lines. The third has no next column to
    // go to and ends the import with an error.
    ImportBytes(ImportLabels, text, 8190, 255);
    EXPECT_EQ(Label(8190, 255), "'1");
    EXPECT_EQ(Label(8191, 255), "'2");
    EXPECT_NE(CalcError, 0);
    EXPECT_EQ(FindCell(8190, 0), 0u); // never wraps round to column A
}

// Lines of fields fields each, the k-th field of line i holding i * 10 + k.
std::string NumberLines(int lines, int fields) {
    // NumberLines(2, 3) gives "10 11 12" and "20 21 22". With up to ten fields no value occurs
    // twice, so a misplaced or overwritten cell can be told by its number.
    std::string text;
    for (int i = 1; i <= lines; ++i) {
        for (int k = 0; k < fields; ++k) text += (k ? " " : "") + std::to_string(i * 10 + k);
        text += "\n";
    }
    return text;
}

TEST_F(TextExchangeTest, AnImportNeverWritesOverItsOwnCells) {
    struct Case {
        const char* name;
        int mode, lines, fields, row, col;
        int imported;    // lines entered before the import stops; -1 when all are
        int wrappedLine; // a line that went on in the next column, 0 for none
    } cases[] = {
        // Five fields a line: the next column holds the first lines' second fields.
        {"values, 5 fields", ImportValues, 10000, 5, 0, 0, 8192, 0},
        {"values from row 5", ImportValues, 10000, 5, 4, 2, 8188, 0},
        {"exactly a column full", ImportValues, 8192, 5, 0, 0, -1, 0},
        // One field a line overwrites nothing: the import goes on in the next column.
        {"values, 1 field", ImportValues, 9000, 1, 0, 0, -1, 8193},
        {"labels", ImportLabels, 9000, 1, 0, 0, -1, 8193},
        {"labels at IV", ImportLabels, 9000, 1, 8190, 255, 2, 0},
    };
    for (const Case& c : cases) {
        FreeAllCells();
        tools.boxes.clear();
        const std::string file = WriteText("n.prn", NumberLines(c.lines, c.fields));
        ImportText(c.mode, c.row, c.col, file);
        if (c.imported < 0) {
            EXPECT_TRUE(Boxes().empty()) << c.name;
        } else {
            // An early stop has to set CalcError and show one box with the count. From row index 4
            // the room is 8192 - 4 = 8188 lines.
            EXPECT_NE(CalcError, 0) << c.name;
            EXPECT_EQ(Boxes(), std::vector<std::string>{"Error:Import stopped at the last row: " +
                                                        std::to_string(c.imported) + " lines imported"})
                << c.name;
        }
        // The last line that went into the starting column: for a complete import of 9000 lines
        // from the top it is 8192, as the others went on in the next column.
        const int last = c.imported < 0 ? std::min(c.lines, MaxRows - c.row) : c.imported;
        // The last field of that line, for example 8192 * 10 + 4 = 81924 with five fields.
        std::string want = std::to_string(last * 10 + c.fields - 1);
        if (c.mode == ImportLabels) want.insert(0, "'");
        std::string got;
        CellContentsText(FindCell(c.row + last - 1, c.col + c.fields - 1), got);
        EXPECT_EQ(got, want) << c.name << ": the last line of the first column";
        for (int k = 0; k < c.fields; ++k) {
            CellContentsText(FindCell(c.row, c.col + k), got);
            EXPECT_EQ(got, (c.mode == ImportLabels ? "'" : "") + std::to_string(10 + k)) << c.name << ": field " << k;
        }
        if (c.wrappedLine) {
            CellContentsText(FindCell(c.row + c.wrappedLine - 1 - (MaxRows - c.row), c.col + 1), got);
            EXPECT_EQ(got, (c.mode == ImportLabels ? "'" : "") + std::to_string(c.wrappedLine * 10)) << c.name;
        }
    }
}

// Lines wider than the room up to column IV: the fields past it are left
// out and one message at the end counts the cut lines, however many there
// are; a stop at the last row says both in its one message.
TEST_F(TextExchangeTest, FieldsPastColumnIVAreLeftOutWithOneMessage) {
    // Counted from zero, IQ is 250 and IV is 255, so six fields fit from here and a line of ten
    // loses its last four.
    constexpr int IQ = 250;
    struct Case {
        const char* name;
        int lines, fields, col;
        std::string box; // empty for none
    } cases[] = {
        {"ten at IQ", 1000, 10, IQ, "Error:Fields past column IV left out: 1000 lines cut"},
        {"one line", 1, 10, IQ, "Error:Fields past column IV left out: 1 line cut"},
        {"six at IQ end at IV", 1000, 6, IQ, ""},
        {"past the last row too", 9000, 10, IQ,
         "Error:Import stopped at the last row: 8192 lines imported, 8192 lines cut at column IV"},
    };
    for (const Case& c : cases) {
        FreeAllCells();
        tools.boxes.clear();
        ImportText(ImportValues, 0, c.col, WriteText("wide.prn", NumberLines(c.lines, c.fields)));
        EXPECT_EQ(Boxes(), c.box.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.box}) << c.name;
        const int last = std::min(c.lines, MaxRows);
        // With a single line both entries are row 0, which is then checked twice.
        for (const int r : {0, last - 1}) {
            EXPECT_DOUBLE_EQ(Number(r, c.col), (r + 1) * 10) << c.name << " row " << r;
            // The field in column IV must be the sixth of its line: in row 0 it is 10 + 255 - 250
            // = 15. Another value would mean that fields past the edge were written over it.
            EXPECT_DOUBLE_EQ(Number(r, MaxCols - 1), (r + 1) * 10 + MaxCols - 1 - c.col) << c.name << " row " << r;
        }
    }
}

// A byte-order mark (as many Windows programs and Python's utf-8-sig write
// it) before the first line is skipped; anywhere else it is text.
TEST_F(TextExchangeTest, AByteOrderMarkAtTheStartIsSkipped) {
    const std::string bom = "\xEF\xBB\xBF";
    ImportBytes(ImportValues, bom + "1 2\n" + bom + "3\n");
    EXPECT_EQ(Kind(0, 0), KindInteger);
    EXPECT_DOUBLE_EQ(Num("A1"), 1);
    EXPECT_DOUBLE_EQ(Num("B1"), 2);
    // In the second line the mark belongs to the field, which is then no longer a number and comes
    // in as a label.
    EXPECT_EQ(Contents("A2"), "'" + bom + "3");
    FreeAllCells();
    ImportBytes(ImportLabels, bom + "first\rsecond");
    EXPECT_EQ(Contents("A1"), "'first");
    EXPECT_EQ(Contents("A2"), "'second");
    FreeAllCells();
    // A lone mark is an empty file; a part of one is text.
    ImportBytes(ImportLabels, bom);
    EXPECT_FALSE(Exists("A1"));
    // Two of the mark's three bytes are not a mark and must be kept as text.
    ImportBytes(ImportLabels, "\xEF\xBB");
    EXPECT_EQ(Contents("A1"), "'\xEF\xBB");
}

// Random labels (quotes, commas, blanks, signs, accents) exported as text:
// Python's csv reader reads each as one field, and the program's own values
// import reads them back as the same labels.
TEST_F(TextExchangeTest, LabelsRoundTripThroughExportCsvReadersAndImport) {
    const std::string alphabet = "ab Z09\"\",,;;+-@()E.'^\\|\xE9\xFC";
    // A fixed seed gives the same labels on each run, so a failure can be repeated. The
    // generator's low bits repeat after short periods, which is why the upper half is used.
    uint32_t seed = 12345;
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    constexpr int Rows = 40, Cols = 3;
    for (const int mode : {ExportQuoted, 3}) {
        FreeAllCells();
        std::string hexWant;
        std::vector<std::string> want;
        for (int r = 0; r < Rows; ++r) {
            for (int c = 0; c < Cols; ++c) {
                std::string text;
                for (uint32_t n = 1 + next() % 30; n > 0; --n) text += alphabet[next() % alphabet.size()];
                // Bare comma-delimited fields split at blanks: there only quoted ones must come back whole.
                if (mode == 3) text += '"';
                // The apostrophe makes the text a label even where it begins with a sign, an @ or
                // another prefix character.
                Put("'" + text, r, c);
                // The export trims blanks, so the expected text is trimmed in the same way before
                // it is compared.
                TrimSpaces(text);
                want.push_back(text);
                for (const char ch : text) {
                    char hex[3];
                    // Hexadecimal keeps quotes, bars and accents from being confused with the
                    // separators of the output. The cast matters where char is signed: without it
                    // 0xE9 would be widened to ffffffe9 and cut to "ff" by the three-byte buffer.
                    std::snprintf(hex, sizeof hex, "%02x", uint8_t(ch));
                    hexWant += hex;
                }
                hexWant += c + 1 < Cols ? "|" : "\n";
            }
        }
        const std::string file = Path("labels.csv");
        // The range lists columns before rows, the other way round from Put and FindCell.
        ASSERT_TRUE(ExportDelimited(file, mode, TRangeRec{0, 0, Cols - 1, Rows - 1}));
        EXPECT_EQ(PythonOutput(Path("hex.py"),
                               "import csv, sys\n"
                               "with open(sys.argv[1], newline='', encoding='cp1252') as f:\n"
                               "    for row in csv.reader(f):\n"
                               "        print('|'.join(v.encode('cp1252').hex() for v in row))\n",
                               file),
                  hexWant)
            << mode;
        // Column index 5 lies to the right of the exported columns 0 to 2, so the originals cannot
        // pass for imported cells.
        ImportText(ImportValues, 0, 5, file);
        for (int r = 0; r < Rows; ++r) {
            for (int c = 0; c < Cols; ++c) EXPECT_EQ(Label(r, 5 + c), "'" + want[size_t(r * Cols + c)]) << mode << " " << r << "," << c;
            // A label that was split at a comma or a blank would push a field into this column.
            EXPECT_EQ(FindCell(r, 5 + Cols), 0u) << mode << " row " << r;
        }
        EXPECT_TRUE(Boxes().empty()) << mode;
    }
}

// A full pool ends the import with one message, whatever the mode; every
// line it counts is in the sheet.
TEST_F(TextExchangeTest, AFullPoolEndsTheImportSayingHowManyLinesWentIn) {
    for (const int mode : {ImportLabels, ImportValues}) {
        // The documents have their cells in the old pool, so they are freed before a small one
        // takes its place. The lines below must fill it well before the sheet's last row, or the
        // message would be a different one.
        FreeAllSheetDocs();
        InitPool(40 * PoolBlockSize);
        NewDoc("SMALL.WKS");
        tools.boxes.clear();
        ImportText(mode, 0, 0, WriteText("many.prn", NumberLines(20000, 3)));
        EXPECT_NE(CalcError, 0) << mode;
        ASSERT_EQ(Boxes().size(), 1u) << mode;
        const std::string prefix = "Error:Out of Memory: ";
        ASSERT_EQ(Boxes()[0].substr(0, prefix.size()), prefix) << Boxes()[0];
        // How many lines fit depends on the size of the records, so the number is taken from the
        // message. The whole message is then built again from it, which also checks that nothing
        // follows.
        const int lines = std::stoi(Boxes()[0].substr(prefix.size()));
        EXPECT_EQ(Boxes()[0], prefix + std::to_string(lines) + " lines imported");
        EXPECT_GT(lines, 1000) << mode;
        // A label import puts the whole line into column A, while values spread its three fields
        // up to column C. Checking the last field shows that the last counted line went in
        // complete.
        const int lastCol = mode == ImportLabels ? 0 : 2;
        EXPECT_NE(FindCell(lines - 1, lastCol), 0u) << mode;
        // Row index lines belongs to the first line that was not counted, and no part of it may be
        // left behind.
        EXPECT_EQ(FindCell(lines, 0), 0u) << mode;
    }
}

TEST_F(TextExchangeTest, MissingFileDirectoryAndFifoShowFileNotFound) {
    std::filesystem::create_directories(dir / "folder.prn");
    const std::string fifo = Path("pipe.prn");
    // Opening a FIFO for reading normally waits for a writer, so an import that opened it like a
    // plain file would hang here instead of reporting.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& name : {Path("none.prn"), Path("folder.prn"), fifo}) {
        tools.boxes.clear();
        ImportText(ImportLabels, 0, 0, name);
        ASSERT_EQ(Boxes().size(), 1u) << name;
        EXPECT_NE(Boxes()[0].find("File Not Found"), std::string::npos) << name;
    }
    EXPECT_FALSE(Exists("A1"));
}

TEST_F(TextExchangeTest, BinaryBytesStayInTheirLabelsAndNulsBecomeBlanks) {
    // The length of 6 is given because the literal holds a NUL, at which the string would
    // otherwise end. The NUL arrives as a blank, while the bytes 01 and FF are kept.
    ImportBytes(ImportLabels, std::string("a\0b\x01\xff\n", 6) + "z");
    EXPECT_EQ(Contents("A1"), std::string("'a b\x01\xff"));
    EXPECT_EQ(Contents("A2"), "'z");
}

TEST_F(TextExchangeTest, TabsBecomeBlanksAsNulsDo) {
    // Two tabs in a row give two blanks, as a label keeps its runs.
    ImportBytes(ImportLabels, "a\tb\t\tc\n");
    EXPECT_EQ(Contents("A1"), "'a b  c");
    FreeAllCells();
    // In values a blank parts the fields.
    ImportBytes(ImportValues, "1\t2\tx\n");
    EXPECT_DOUBLE_EQ(Num("A1"), 1);
    EXPECT_DOUBLE_EQ(Num("B1"), 2);
    EXPECT_EQ(Contents("C1"), "'x");
}

TEST_F(TextExchangeTest, ValueImportMakesNumbersAndLabelsOnly) {
    // A5 holds a number so that a field taken for a formula would have something to refer to.
    Set("A5", "7");
    ImportBytes(ImportValues, "+A5*2 @SUM(A5..A5) -B2 (3) 12 1E3 -4.5 x\n");
    // Eight words make nine cells, because the bracket after @SUM begins a new field. A number in
    // brackets stays a label, and 1E3 is read as 1000.
    const char* want[] = {"'+A5*2", "'@SUM", "'(A5..A5)", "'-B2", "'(3)", "12", "1000", "-4.5", "'x"};
    for (int col = 0; col < 9; ++col) {
        std::string got;
        CellContentsText(FindCell(0, col), got);
        EXPECT_EQ(got, want[col]) << col;
        EXPECT_FALSE(IsFormulaCell(FindCell(0, col))) << col;
    }
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(TextExchangeTest, AProtectedCellEndsALabelImportButNotAValueImport) {
    Set("A2", "'keep");
    ActiveSettings.protection = 1;
    Cell(CellAt("A2"))->format |= FmtProtectedBit;
    // GetCell makes A1 and A3 so that their protection bit can be cleared, which leaves A2 as the
    // one cell in the way.
    for (const PoolRef p : {GetCell(0, 0), GetCell(2, 0)}) Cell(p)->format &= uint8_t(~FmtProtectedBit);
    ImportBytes(ImportLabels, "one\ntwo\nthree\n");
    EXPECT_EQ(Contents("A1"), "'one");
    EXPECT_EQ(Contents("A2"), "'keep");
    EXPECT_EQ(Contents("A3"), ""); // not reached
    tools.boxes.clear();
    ImportBytes(ImportValues, "1\n2\n3\n");
    // The value import gets past the protected row and reaches A3. What it does at A2 is not
    // checked here.
    EXPECT_DOUBLE_EQ(Num("A3"), 3);
}

TEST_F(TextExchangeTest, ListingEntersTheNamesWithTheExtensionOfTheGivenName) {
    struct Case {
        const char* entry;
        const char* ext;
        bool matches;
    } cases[] = {
        {"REPORT.TXT", "TXT", true}, {"notes.txt", "TXT", true}, {"a.b.TXT", "TXT", true},
        {"REPORT.PRN", "TXT", false}, {"TXT", "TXT", false},     {"anything", "*", true},
        {"plain", "", true},          {"x.y", "", false},
    };
    // What counts is the text after the last dot, in either case. A name without a dot has no
    // extension, so "TXT" does not match TXT but "plain" matches the empty one, and "*" takes any
    // name.
    for (const Case& c : cases) EXPECT_EQ(ListingMatches(c.entry, c.ext), c.matches) << c.entry << " " << c.ext;

    // The listing reads the working directory, which belongs to the whole process. It is put back
    // before the checks, so that later relative paths still hold.
    const auto here = std::filesystem::current_path();
    std::filesystem::create_directories(dir / "list" / "sub.TXT");
    for (const char* f : {"one.txt", "two.TXT", "three.prn"}) WriteText(std::string("list/") + f, "x");
    std::filesystem::current_path(dir / "list");
    // Only the extension counts: the directory named is not searched.
    ImportText(ImportListing, 0, 0, "/elsewhere/REPORT.TXT");
    std::filesystem::current_path(here);
    std::vector<std::string> names;
    // Three names match, the folder sub.TXT among them. The fourth row is read to show that
    // nothing else was entered, and its empty text sorts first. Sorting is needed because a
    // directory has no fixed order.
    for (int r = 0; r < 4; ++r) names.push_back(Label(r, 0));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"", "'one.txt", "'sub.TXT", "'two.TXT"}));
}

TEST_F(TextExchangeTest, ExportFieldsByCellKind) {
    Block("A1", {{"1.5", "", "'x"}});
    // The result is "a", two blanks, "b" and two more blanks, which the export reduces to "a b".
    Set("D1", "+\"a\"&\"  b  \"");
    Set("E1", "'");
    Set("F1", "'" + std::string(100, 'w'));
    Set("G1", "123456");
    // A cell that exists but is blank has to come out like B1, where nothing was entered.
    Cell(GetCell(0, 7))->kind = KindBlank;
    Set("I1", "^  spaced   out  ");
    // The label of 100 characters is cut to 80 in both modes.
    const std::string wide(80, 'w');
    // Quoted mode puts numbers and empty fields in quotes too, while the bare mode leaves nothing
    // between the commas. The label prefixes are dropped in both.
    EXPECT_EQ(Export(ExportQuoted, "A1..I1"),
              "\"1.5\",\"\",\"x\",\"a b\",\"\",\"" + wide + "\",\"123456\",\"\",\"spaced out\"\r\n");
    EXPECT_EQ(Export(3, "A1..I1"), "1.5,,x,a b,," + wide + ",123456,,spaced out\r\n");
}

TEST_F(TextExchangeTest, ExportIgnoresTheCellFormatAndDoublesInnerQuotes) {
    Set("A1", "1234.5678");
    RangeSetFormat(R("A1"), 0x02);
    Set("A2", "'say \"hi\"");
    EXPECT_EQ(Export(ExportQuoted, "A1..A2"), "\"1234.5678\"\r\n\"say \"\"hi\"\"\"\r\n");
}

TEST_F(TextExchangeTest, CsvReadersSeeEveryTextAsOneField) {
    Block("A1", {{"'a,b", "'say \"hi\"", "'plain", "1.5"}});
    // A line break inside a field must not end the row for the reader, so this field has to be
    // quoted in the bare mode as well.
    Set("E1", "+\"x\"&@CHR(10)&\"y\"");
    Set("F1", "'\"");
    Set("G1", "'caf\xE9, ok");
    // The file holds the accent as the single byte E9, and Python prints it as UTF-8, hence C3 A9
    // here.
    const std::string want = "'a,b'|'say \"hi\"'|'plain'|'1.5'|'x\\ny'|'\"'|'caf\xC3\xA9, ok'\n";
    for (const int mode : {ExportQuoted, 3}) {
        const std::string file = Path("q" + std::to_string(mode) + ".csv");
        ASSERT_TRUE(ExportDelimited(file, mode, R("A1..G1")));
        // Python's csv module: each row one line, its fields in repr form.
        EXPECT_EQ(PythonOutput(Path("read.py"),
                               "import csv, sys\n"
                               "with open(sys.argv[1], newline='', encoding='cp1252') as f:\n"
                               "    for row in csv.reader(f):\n"
                               "        print('|'.join(repr(v) for v in row))\n",
                               file),
                  want)
            << mode;
    }
    // Bare fields are quoted only where a reader needs it.
    EXPECT_EQ(Export(3, "A1..D1"), "\"a,b\",\"say \"\"hi\"\"\",plain,1.5\r\n");
}

TEST_F(TextExchangeTest, ExportedNumbersReadBackToTheSameDouble) {
    // The values cover both ends of the range, the smallest subnormal, a sum that is not quite 0.3
    // and integers too long for a short format. The literal 9007199254740993.0 is itself rounded
    // to an even neighbour, and that double is what must come back.
    const double values[] = {123456789.123, 123456789012.0, -DBL_MAX, DBL_MAX, 0.1 + 0.2, 1e-7, 5e-324,
                             -1.5, 1e20, 9007199254740993.0, 1234567.0, 2.5e-5, -0.001, 1e15 + 0.5};
    for (int r = 0; r < int(std::size(values)); ++r) PutCellNumber(r, 0, values[r]);
    const int rows = int(std::size(values));
    const std::string file = Path("n.csv");
    ASSERT_TRUE(ExportDelimited(file, 3, TRangeRec{0, 0, 0, rows - 1}));
    // Python reads each back as the very same double, given in hexadecimal.
    std::string hex;
    for (const double x : values) {
        char buf[64];
        // Hexadecimal digits give a double exactly, so the comparison does not rest on a second
        // decimal conversion. The function writes no 0x, and the sign is put in front by hand, as
        // fabs takes it off.
        const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::hex);
        hex += (x < 0 ? "-0x" : "0x") + std::string(buf, res.ptr) + "\n";
    }
    WriteText("want.txt", hex);
    std::string want;
    // Python's zip stops at the shorter list, so a missing row shows as a missing "same" line.
    for (int r = 0; r < rows; ++r) want += "same\n";
    EXPECT_EQ(PythonOutput(Path("same.py"),
                           "import csv, sys\n"
                           "want = [float.fromhex(h) for h in open(sys.argv[2]).read().split()]\n"
                           "with open(sys.argv[1], newline='') as f:\n"
                           "    for row, x in zip(csv.reader(f), want):\n"
                           "        print('same' if float(row[0]) == x else row[0])\n",
                           file + " " + Path("want.txt")),
              want);
    // And so does the program's own import.
    FreeAllCells();
    ImportText(ImportValues, 0, 0, file);
    // EXPECT_EQ asks for the identical double, where EXPECT_DOUBLE_EQ would let the last few bits
    // differ.
    for (int r = 0; r < rows; ++r) EXPECT_EQ(Number(r, 0), values[r]) << r;
}

TEST_F(TextExchangeTest, ExportReplacesTheFileOnlyWhenComplete) {
    Block("A1", {{"1", "2"}, {"3", "4"}});
    const std::string path = WriteText("out.prn", "old contents");
    EXPECT_TRUE(ExportDelimited(path, 3, R("A1..B2")));
    EXPECT_EQ(ReadText("out.prn"), "1,2\r\n3,4\r\n");
    EXPECT_TRUE(Boxes().empty());
    // A directory in its place, a folder that does not exist, a name too
    // long for the system, a device: each says which file and why.
    std::filesystem::create_directories(dir / "taken.prn");
    // 300 characters are more than common file systems allow in one name.
    const std::string tooLong = Path(std::string(300, 'x') + ".prn");
    const struct {
        std::string name, why;
    } failures[] = {
        {Path("taken.prn"), "is a folder"},
        {Path("no/such/dir.prn"), "No such file or directory; nothing was written"},
        {"/dev/full", "is not a regular file"},
    };
    for (const auto& f : failures) {
        tools.boxes.clear();
        CalcError = 0;
        EXPECT_FALSE(ExportDelimited(f.name, 3, R("A1..B2"))) << f.name;
        EXPECT_NE(CalcError, 0);
        EXPECT_EQ(Boxes(), std::vector<std::string>{"Error:Cannot write " + f.name + ": " + f.why});
    }
    tools.boxes.clear();
    EXPECT_FALSE(ExportDelimited(tooLong, 3, R("A1..B2")));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Error:" + WriteFailedText(tooLong, ENAMETOOLONG)});
    // The line above takes its expected text from the program's own function, so the wording
    // itself is checked here.
    EXPECT_NE(Boxes()[0].find("xxx.prn: File name too long; nothing was written"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "taken.prn"));
    // A write that fails half-way leaves the old file whole.
    for (int r = 0; r < 2000; ++r) Put("'" + std::string(60, 'q'), r, 0);
    {
        // 2000 rows of 60 characters and a line end make 124000 bytes, far past the limit, so the
        // write breaks off in the middle. The block lifts the limit again before the files are
        // looked at.
        FileSizeLimit limit(4096);
        tools.boxes.clear();
        EXPECT_FALSE(ExportDelimited(path, 3, R("A1..A2000")));
    }
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Error:Cannot write " + path + ": File too large; the old file was kept"});
    EXPECT_EQ(ReadText("out.prn"), "1,2\r\n3,4\r\n");
    // The name of a temporary file contains ".~", and none may be left after the successes and
    // failures above.
    for (const auto& e : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find(".~"), std::string::npos) << e.path();
}

TEST_F(TextExchangeTest, ExportsRefuseAReadOnlyFileAsSaveDoesAndLeaveIt) {
    Block("A1", {{"'NAME", "'N"}, {"'x", "1"}});
    struct Case {
        const char* name;
        // Plain function pointers are enough because the lambdas capture nothing. They also hide
        // that DbfExport takes the range first and the path second.
        bool (*exporter)(const std::string& path, const TRangeRec& range);
    } cases[] = {
        {"quoted text", [](const std::string& p, const TRangeRec& r) { return ExportDelimited(p, ExportQuoted, r); }},
        {"comma-delimited text", [](const std::string& p, const TRangeRec& r) { return ExportDelimited(p, 3, r); }},
        {"dBase table", [](const std::string& p, const TRangeRec& r) { return DbfExport(r, p); }},
    };
    for (const Case& c : cases) {
        const std::string path = WriteText("locked.out", "keep me");
        std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                               std::filesystem::perms::others_read);
        tools.boxes.clear();
        // Cleared for each case, so that the error checked below comes from this export.
        CalcError = 0;
        EXPECT_FALSE(c.exporter(path, R("A1..B2"))) << c.name;
        EXPECT_NE(CalcError, 0) << c.name;
        EXPECT_EQ(Boxes(), std::vector<std::string>{"Error:Cannot write " + path +
                                                    ": Permission denied; the old file was kept"})
            << c.name;
        EXPECT_EQ(ReadText("locked.out"), "keep me") << c.name;
        // The refusal must leave the permissions as they were, not just the contents.
        EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_read | std::filesystem::perms::group_read | std::filesystem::perms::others_read)
            << c.name;
        // The next case writes the same file again, which needs the write permission back.
        std::filesystem::permissions(path, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    }
    // Save refuses the same file with the same words.
    const std::string path = WriteText("locked.wks", "keep me");
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    tools.boxes.clear();
    EXPECT_FALSE(WriteWorksheetFile(path, false, R("A1..B2")));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Error:Cannot write " + path + ": Permission denied; the old file was kept"});
}

TEST_F(TextExchangeTest, ExportsIntoAFolderThatTakesNoNewFileWriteAWritableFileInPlaceAndSaySo) {
    Block("A1", {{"'NAME", "'N"}, {"'x", "1"}});
    struct Case {
        const char* name;
        bool (*exporter)(const std::string& path, const TRangeRec& range);
        const char* starts; // how the new file begins
    } cases[] = {
        {"quoted text", [](const std::string& p, const TRangeRec& r) { return ExportDelimited(p, ExportQuoted, r); },
         "\"NAME\",\"N\"\r\n"},
        {"comma-delimited text", [](const std::string& p, const TRangeRec& r) { return ExportDelimited(p, 3, r); },
         "NAME,N\r\n"},
        {"dBase table", [](const std::string& p, const TRangeRec& r) { return DbfExport(r, p); }, "\x03"},
    };
    for (const Case& c : cases) {
        // 5000 bytes are more than any of these exports writes, so an old file that was not
        // shortened would show in the size below.
        const std::string path = WriteText("open.out", std::string(5000, 'o'));
        // chmod sets the mode exactly, whereas the mode of a newly made file depends on the umask.
        ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
        tools.boxes.clear();
        CalcError = 0;
        bool exported;
        {
            // The block gives the folder back before the result is read and the directory
            // searched.
            NoNewFilesIn locked(dir.string());
            exported = c.exporter(path, R("A1..B2"));
        }
        EXPECT_TRUE(exported) << c.name;
        EXPECT_EQ(CalcError, 0) << c.name;
        // The export succeeds and CalcError stays 0, yet the user is told by a note that the file
        // was written in place.
        EXPECT_EQ(Boxes(), std::vector<std::string>{SavedInPlaceNote}) << c.name;
        const std::string written = ReadText("open.out");
        // rfind with position 0 compares at the start only, so this asks whether the file begins
        // with the text.
        EXPECT_EQ(written.rfind(c.starts, 0), 0u) << c.name;
        EXPECT_LT(written.size(), 5000u) << c.name << ": the old file's end is left";
        for (const auto& e : std::filesystem::directory_iterator(dir))
            EXPECT_EQ(e.path().filename().string().find(".~"), std::string::npos) << e.path();
    }
}

// In place, an export that the disk has no room for (here a limit on the
// size of the files the process writes) leaves the old file whole, as it
// does beside the file, and says so.
TEST_F(TextExchangeTest, AnExportInPlaceWithoutRoomLeavesTheOldFileWhole) {
    // As comma-delimited text this is 1000 * 62 = 62000 bytes, well over the limit of 4096 set
    // below.
    for (int r = 0; r < 1000; ++r) Put("'" + std::string(60, 'q'), r, 0);
    const std::string old(3000, 'o');
    const std::string path = WriteText("open.out", old);
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    for (const bool dbase : {false, true}) {
        tools.boxes.clear();
        CalcError = 0;
        bool exported;
        {
            // The two together leave no way out: no new file can be made beside the old one, and
            // the old one has no room to take the export.
            NoNewFilesIn locked(dir.string());
            FileSizeLimit limit(4096);
            exported = dbase ? DbfExport(R("A1..A1000"), path) : ExportDelimited(path, 3, R("A1..A1000"));
        }
        EXPECT_FALSE(exported) << dbase;
        EXPECT_NE(CalcError, 0) << dbase;
        EXPECT_EQ(Boxes(), std::vector<std::string>{"Error:Cannot write " + path + ": File too large; the old file was kept"})
            << dbase;
        // The 3000 old bytes must be there in full, so the failed write may neither shorten the
        // file nor leave its own beginning in it.
        EXPECT_EQ(ReadText("open.out"), old) << dbase;
    }
}

// The name of an export goes through the names rule: a folder found in its
// case, several files of the name refused with the message, no third made.
TEST_F(TextExchangeTest, AnExportFindsItsFileByTheNamesRule) {
    Block("A1", {{"1", "2"}});
    std::filesystem::create_directories(dir / "Z2");
    // The folder is Z2 on disk and is asked for as z2. The export has to land in it and not fail
    // for want of a folder.
    EXPECT_TRUE(ExportDelimited(Path("z2/out.csv"), 3, R("A1..B1")));
    EXPECT_EQ(ReadText("Z2/out.csv"), "1,2\r\n");
    WriteText("Z2/OUT.CSV", "upper");
    EXPECT_TRUE(Boxes().empty());
    for (const bool dbase : {false, true}) {
        tools.boxes.clear();
        CalcError = 0;
        // Out.csv is spelled like neither out.csv nor OUT.CSV, so there is no exact match to
        // prefer and both exporters must refuse.
        const std::string name = Path("Z2/Out.csv");
        EXPECT_FALSE(dbase ? DbfExport(R("A1..B1"), name) : ExportDelimited(name, 3, R("A1..B1")));
        EXPECT_NE(CalcError, 0);
        EXPECT_EQ(Boxes(), std::vector<std::string>{"Error:" + name + ": several files in " + Path("Z2") +
                                                    " differ from it only in case (OUT.CSV, out.csv)"});
    }
    std::vector<std::string> names;
    // The exact list shows that the refused exports added no file under the third spelling.
    for (const auto& e : std::filesystem::directory_iterator(dir / "Z2")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"OUT.CSV", "out.csv"}));
}

} // namespace
} // namespace krv::test
