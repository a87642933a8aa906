// dBase III tables: what the writer puts into the file, what a standard
// reader makes of it, tables other programs wrote, and damaged files.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "data/dbase/dbf_reader.h"
#include "data/dbase/dbf_writer.h"
#include "data/range_commands.h"
#include "data_tools_fixture.h"
#include "engine/store/little_endian.h"
#include "engine/values/date_time.h"
#include "engine/values/text_routines.h"
#include "engine/values/value_format.h"
#include "exchange_fixture.h"

namespace krv::test {

namespace {

struct Field {
    std::string name;
    char type;
    uint8_t width, decimals;
};

// A table byte by byte as the published layout has it: a 32-byte header
// (version 3, date YY MM DD, u32 records, u16 header length, u16 record
// length, 20 zero bytes), a 32-byte descriptor per field (name NUL-padded
// in bytes 0-10, type in byte 11, width in byte 16, decimals in byte 17),
// 0x0D, then each record: a deletion byte (' ' or '*') and the fields'
// bytes. Writers of other programs end the file with 0x1A.
Bytes Table(const std::vector<Field>& fields, const std::vector<std::string>& records, bool endMark = true) {
    Bytes b(32, 0);
    b[0] = 3;
    b[1] = 99;
    b[2] = 12;
    b[3] = 31;
    uint16_t length = 1;
    for (const Field& f : fields) length = uint16_t(length + f.width);
    PutLE32(&b[4], uint32_t(records.size()));
    PutLE16(&b[8], uint16_t(32 * fields.size() + 33));
    PutLE16(&b[10], length);
    for (const Field& f : fields) {
        Bytes d(32, 0);
        for (size_t i = 0; i < f.name.size(); ++i) d[i] = uint8_t(f.name[i]);
        d[11] = uint8_t(f.type);
        d[16] = f.width;
        d[17] = f.decimals;
        b.insert(b.end(), d.begin(), d.end());
    }
    b.push_back(0x0D);
    for (const std::string& r : records) b.insert(b.end(), r.begin(), r.end());
    if (endMark) b.push_back(0x1A);
    return b;
}

// One record: the deletion byte, then each value padded to its field, numbers
// right-aligned, everything else left-aligned.
std::string Rec(const std::vector<Field>& fields, char deletion, const std::vector<std::string>& values) {
    std::string r(1, deletion);
    for (size_t i = 0; i < fields.size(); ++i) {
        std::string v = values[i].substr(0, fields[i].width);
        const std::string pad(fields[i].width - v.size(), ' ');
        r += fields[i].type == 'N' ? pad + v : v + pad;
    }
    return r;
}

// The stored column widths, as the worksheet window answers them.
struct WidthHost : EngineHost {
    EngineHost* inner = nullptr;
    int ColumnWidthChars(int col) override {
        const uint16_t w = (*CurColSizes())[size_t(col)];
        return w == DefaultSizeMark ? 9 : w;
    }
    void ErrorBox(const std::string& text) override { inner->ErrorBox(text); }
    void Beep(int kind) override { inner->Beep(kind); }
};

class DbaseTest : public DataToolFixture {
protected:
    void SetUp() override {
        DataToolFixture::SetUp();
        widths.inner = &tools;
        SetEngineHost(&widths);
    }
    WidthHost widths;
    std::string Write(const std::string& file, const Bytes& b) {
        WriteBytes(Path(file), b);
        return Path(file);
    }
    void Import(const Bytes& b, int row = 0, int col = 0, int32_t count = 0, int32_t start = -1) {
        TRecordInput in(b.data(), b.size());
        DbfImportStream(in, b.size(), row, col, count, start);
    }
    Bytes Exported(const std::string& range) {
        Bytes out;
        {
            TRecordOutput o(out);
            EXPECT_TRUE(DbfExportStream(o, R(range)));
        }
        return out;
    }
    static std::string Text(const std::string& addr) {
        std::string s;
        CellTextValue(CellAt(addr), s);
        return s;
    }
    static TFormatCode Format(const std::string& addr) { return Cell(CellAt(addr))->format; }
    // The table laid out by the export tests: a text, a fixed-2 number, a
    // date and a general column.
    void PeopleSheet() {
        Block("A1", {{"'NAME", "'PRICE", "'BORN", "'NOTE"},
                     {"'Ann", "3.14159", "36525", "2.5"},
                     {"'Bob", "-12.5", "", "'seven"},
                     {"'", "1234567", "1", ".25"}});
        RangeSetFormat(R("B1"), 0x02);
        RangeSetFormat(R("C1..C4"), 0x79);
        RangeColWidths(R("A1"), 6);
        RangeColWidths(R("B1"), 8);
        RangeColWidths(R("C1"), 3); // a date field is 8 wide whatever the column
        RangeColWidths(R("D1"), 10);
    }
};

TEST_F(DbaseTest, WriterLayout) {
    PeopleSheet();
    const Bytes b = Exported("A1..D4");
    int y, m, d;
    TodayParts(y, m, d);
    ASSERT_GE(b.size(), 32u * 5 + 1);
    EXPECT_EQ(b[0], 3);
    EXPECT_EQ(b[1], y - 1900);
    EXPECT_EQ(b[2], m);
    EXPECT_EQ(b[3], d);
    EXPECT_EQ(GetLE32(&b[4]), 3u);
    EXPECT_EQ(GetLE16(&b[8]), 32 * 4 + 33);
    EXPECT_EQ(GetLE16(&b[10]), 1 + 6 + 8 + 8 + 10);
    // Byte 29 names the code page of the texts: 3 is Windows-1252.
    for (int i = 12; i < 32; ++i) EXPECT_EQ(b[size_t(i)], i == 29 ? 3 : 0) << i;
    struct Want {
        const char* name;
        char type;
        int width, decimals;
    } want[] = {{"NAME", 'C', 6, 0}, {"PRICE", 'N', 8, 2}, {"BORN", 'D', 8, 0}, {"NOTE", 'C', 10, 0}};
    for (int f = 0; f < 4; ++f) {
        const uint8_t* p = &b[size_t(32 + 32 * f)];
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(p)), want[f].name);
        EXPECT_EQ(p[11], want[f].type) << f;
        EXPECT_EQ(p[16], want[f].width) << f;
        EXPECT_EQ(p[17], want[f].decimals) << f;
    }
    EXPECT_EQ(b[32 * 5], 0x0D);
    const std::string records(b.begin() + 32 * 5 + 1, b.end());
    // Numbers in text fields in general form, an overflow as "*", dates 8
    // wide; no end-of-file byte after the last record.
    EXPECT_EQ(records, std::string(" Ann       3.1419991231") + "2.5       " +
                           " Bob     -12.50        " + "seven     " +
                           "       ********18991231" + "0.25      ");
}

TEST_F(DbaseTest, NumberTextOfNumericFields) {
    struct Case {
        double x;
        int width, decimals;
        const char* text;
    } cases[] = {
        {3.14159, 8, 2, "    3.14"}, {-1.5, 6, 1, "  -1.5"},  {42, 3, 0, " 42"},
        {123456, 5, 0, "*****"},     {99.99, 5, 2, "99.99"}, {99.999, 5, 2, "*****"},
        {-0.0, 4, 1, " 0.0"},        {1e300, 20, 2, "********************"},
        // Halves round away from zero on the digits as typed, as the display
        // does; what rounds to zero has no sign.
        {0.5, 1, 0, "1"},             {2.5, 3, 0, "  3"},     {2.675, 5, 2, " 2.68"},
        {-2.5, 3, 0, " -3"},          {1.005, 4, 2, "1.01"},  {-0.001, 5, 2, " 0.00"},
        {-0.4, 2, 0, " 0"},           {-1e-20, 3, 1, "0.0"},
    };
    for (const Case& c : cases) EXPECT_EQ(DbfNumberText(c.x, c.width, c.decimals), c.text) << c.x;
}

TEST_F(DbaseTest, NumericFieldsHoldWhatTheFixedFormatShows) {
    const double values[] = {0.5, 2.675, 1.005, -2.5, 0.125, -0.004, 1e-20, 123.455, -0.05, 99.995, 1234567.891};
    for (const double x : values)
        for (int decimals = 0; decimals <= 7; ++decimals) {
            std::string shown;
            FormatValue(30, TFormatCode(decimals), shown, x);
            TrimSpaces(shown);
            std::string field = DbfNumberText(x, 30, decimals);
            TrimSpaces(field);
            EXPECT_EQ(field, shown) << x << " in " << decimals;
        }
}

TEST_F(DbaseTest, FieldNamesAreDistinctAndValid) {
    // A name is at most 10 letters, digits and "_", upper case, and starts
    // with a letter; an empty one is named by its column.
    Block("A1", {{"100", "200", "'", "", "'ABCDEFGHIJKLMNOP", "'abcdefghijklmnop", "'first name", "'Zo\xEB", "'PRICE",
                  "'price", "'C", "-1.5", "'_x", "+\"NET\"&\"_2\""}});
    const char* want[] = {"F100", "F200", "C", "D", "ABCDEFGHIJ", "ABCDEFGH_2", "FIRST_NAME", "ZO_", "PRICE",
                          "PRICE_2", "C_2", "F_1_5", "F_X", "NET_2"};
    const std::vector<DbfFieldDescriptor> f = DbfExportFields(R("A1..N1"));
    ASSERT_EQ(f.size(), std::size(want));
    for (size_t i = 0; i < f.size(); ++i) EXPECT_EQ(f[i].name, want[i]) << i;
    EXPECT_EQ(f[3].type, 'C');
}

// A standard reader of a table whose header row holds numbers: one column
// each, none merged.
TEST_F(DbaseTest, NumberHeaderCellsGiveAColumnEachToAStandardReader) {
    Block("A1", {{"100", "200", "", "'x"}, {"1", "2", "3", "4"}});
    ASSERT_TRUE(DbfExport(R("A1..D2"), Path("n.dbf")));
    EXPECT_EQ(PythonOutput(Path("read.py"),
                           "import sys, dbfread\n"
                           "for r in dbfread.DBF(sys.argv[1]):\n"
                           "    print('|'.join('%s=%s' % kv for kv in r.items()))\n",
                           Path("n.dbf")),
              "F100=1|F200=2|C=3|X=4\n");
}

// The standard reader on a file the writer made: the same values in every
// field type the writer produces.
TEST_F(DbaseTest, AStandardReaderReadsTheSameValues) {
    PeopleSheet();
    Set("A5", "'Zo\xEB");
    Set("B5", "0.005");
    ASSERT_TRUE(DbfExport(R("A1..D5"), Path("people.dbf")));
    // No encoding is given: the reader takes it from the table's header.
    EXPECT_EQ(PythonOutput(Path("read.py"),
                           "import sys, dbfread\n"
                           "t = dbfread.DBF(sys.argv[1], char_decode_errors='strict')\n"
                           "print('|'.join('%s:%s:%d:%d' % (f.name, f.type, f.length, f.decimal_count) for f in t.fields))\n"
                           "for r in t:\n"
                           "    print('|'.join(repr(v) for v in r.values()))\n",
                           Path("people.dbf")),
              "NAME:C:6:0|PRICE:N:8:2|BORN:D:8:0|NOTE:C:10:0\n"
              "'Ann'|3.14|datetime.date(1999, 12, 31)|'2.5'\n"
              "'Bob'|-12.5|None|'seven'\n"
              "''|None|datetime.date(1899, 12, 31)|'0.25'\n"
              "'Zoë'|0.01|None|''\n");
}

TEST_F(DbaseTest, ForeignTableWithEveryFieldType) {
    const std::vector<Field> f = {{"NAME", 'C', 8, 0}, {"AMOUNT", 'N', 7, 2}, {"WHEN", 'D', 8, 0},
                                  {"OK", 'L', 1, 0},   {"MEMO", 'M', 10, 0},  {"COUNT", 'N', 4, 0}};
    const Bytes b = Table(f, {Rec(f, ' ', {"Ann", "12.50", "19991231", "T", "         1", "17"}),
                              Rec(f, '*', {"Gone", "99.99", "20000101", "F", "", "1"}),
                              Rec(f, ' ', {"Bob", ".", "", "?", "", "."}),
                              Rec(f, ' ', {"+A1*2", "*******", "00000000", "", "", "abc"}),
                              Rec(f, ' ', {std::string("Eve\0\0xx", 7), "-3.25", "2024022", "F", "12", "+A1"})});
    Import(b, 1, 1);
    EXPECT_TRUE(Boxes().empty()) << Boxes()[0];
    // The names, formatted by their field and protected, the columns as wide as the fields.
    const std::vector<std::pair<std::string, TFormatCode>> names = {
        {"B2", 0x75}, {"C2", 0x02}, {"D2", 0x79}, {"E2", 0x75}, {"F2", 0x75}, {"G2", 0x00}};
    const char* fieldNames[] = {"NAME", "AMOUNT", "WHEN", "OK", "MEMO", "COUNT"};
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(Text(names[i].first), fieldNames[i]);
        EXPECT_EQ(Format(names[i].first), names[i].second | 0x80) << names[i].first;
    }
    const int widths[] = {8, 7, 8, 1, 10, 4};
    for (int i = 0; i < 6; ++i) EXPECT_EQ((*CurColSizes())[size_t(1 + i)], widths[i]) << i;
    // The deleted record takes no row.
    EXPECT_EQ(Text("B3"), "Ann");
    EXPECT_EQ(Format("B3"), 0x75);
    EXPECT_DOUBLE_EQ(Num("C3"), 12.5);
    EXPECT_EQ(Format("C3"), 0x02);
    EXPECT_DOUBLE_EQ(Num("D3"), DateSerial(31, 12, 1999));
    EXPECT_EQ(Format("D3"), 0x79);
    EXPECT_EQ(Contents("E3"), "'T");
    EXPECT_EQ(Contents("F3"), "'         1");
    EXPECT_DOUBLE_EQ(Num("G3"), 17);
    // "." is 0; blank fields leave their cells alone.
    EXPECT_EQ(Text("B4"), "Bob");
    EXPECT_TRUE(IsValueCell(CellAt("C4")));
    EXPECT_DOUBLE_EQ(Num("C4"), 0);
    EXPECT_FALSE(Exists("D4"));
    EXPECT_EQ(Contents("E4"), "'?");
    EXPECT_FALSE(Exists("F4"));
    EXPECT_DOUBLE_EQ(Num("G4"), 0);
    // Text is never compiled: a formula text stays a label, an overflow and a
    // zero date are no value, a numeric field that is no number a label.
    EXPECT_EQ(Contents("B5"), "'+A1*2");
    EXPECT_FALSE(Exists("C5"));
    EXPECT_FALSE(Exists("D5"));
    EXPECT_FALSE(Exists("E5"));
    EXPECT_EQ(Contents("G5"), "'abc");
    // A NUL ends a text; a date that is no date stays as it was written.
    EXPECT_EQ(Text("B6"), "Eve");
    EXPECT_DOUBLE_EQ(Num("C6"), -3.25);
    EXPECT_EQ(Contents("D6"), "'2024022");
    EXPECT_EQ(Contents("F6"), "'12");
    EXPECT_EQ(Contents("G6"), "'+A1");
    EXPECT_FALSE(Exists("B7"));
}

TEST_F(DbaseTest, StartAndCountSelectTheRecords) {
    std::vector<std::string> recs;
    for (int i = 1; i <= 6; ++i) recs.push_back(" " + std::to_string(i));

    const Bytes b = Table({{"N", 'N', 1, 0}}, recs);
    struct Case {
        int32_t count, start;
        std::vector<double> got;
    } cases[] = {
        {0, -1, {1, 2, 3, 4, 5, 6}}, {2, 0, {1, 2}}, {3, 2, {3, 4, 5}}, {10, 4, {5, 6}}, {2, 6, {}}, {0, 1, {}},
    };
    for (const Case& c : cases) {
        FreeAllCells();
        Import(b, 0, 0, c.count, c.start);
        std::vector<double> got;
        for (int r = 1; FindCell(r, 0); ++r) got.push_back(Number(r, 0));
        EXPECT_EQ(got, c.got) << c.count << " from " << c.start;
    }
}

TEST_F(DbaseTest, DescriptorsEndAtTheirTerminatorAndCountsComeFromTheFile) {
    // A header longer than its descriptors, as later versions write it.
    Bytes b = Table({{"A", 'C', 2, 0}}, {" xy", " zw"}, false);
    b.insert(b.begin() + 32 + 32 + 1, 263, 0);
    PutLE16(&b[8], uint16_t(32 + 32 + 1 + 263));
    Import(b);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(Text("A2"), "xy");
    EXPECT_EQ(Text("A3"), "zw");
    int fields = 0, records = 0;
    DbfCounts(Write("t.dbf", b), fields, records);
    EXPECT_EQ(fields, 1);
    EXPECT_EQ(records, 2);
}

TEST_F(DbaseTest, DamagedHeadersAreRefusedWithAMessage) {
    const Bytes good = Table({{"A", 'C', 2, 0}, {"B", 'N', 3, 1}}, {" xy1.5", " zw2.5"});
    auto with16 = [&](size_t at, uint16_t v) {
        Bytes b = good;
        PutLE16(&b[at], v);
        return b;
    };
    auto withByte = [&](size_t at, uint8_t v) {
        Bytes b = good;
        b[at] = v;
        return b;
    };
    struct Case {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"shorter than a header", Bytes(good.begin(), good.begin() + 20)},
        {"header length past the file", with16(8, 60000)},
        {"header length below a header", with16(8, 16)},
        {"zero record length", with16(10, 0)},
        {"a field past the record", withByte(32 + 32 + 16, 200)},
        {"descriptors cut off", Bytes(good.begin(), good.begin() + 50)},
        // The header ends inside the descriptors, before their terminator.
        {"header length inside a descriptor", with16(8, 32 + 32 + 10)},
        {"header length at the second descriptor", with16(8, 32 + 32 + 1)},
        {"header length of no descriptor", with16(8, 33)},
    };
    for (const Case& c : cases) {
        FreeAllCells();
        tools.boxes.clear();
        Import(c.bytes);
        ASSERT_EQ(Boxes().size(), 1u) << c.name;
        EXPECT_NE(Boxes()[0].find("Unable to Read"), std::string::npos) << c.name;
        EXPECT_NE(CalcError, 0) << c.name;
        EXPECT_FALSE(Exists("A1")) << c.name;
    }
}

TEST_F(DbaseTest, ATruncatedFileKeepsTheRecordsItHolds) {
    Bytes b = Table({{"A", 'C', 2, 0}}, {" ab", " cd", " ef"}, false);
    PutLE32(&b[4], 4000000000u); // a hostile count
    b.resize(b.size() - 2);      // and the last record cut short
    Import(b);
    EXPECT_EQ(Text("A2"), "ab");
    EXPECT_EQ(Text("A3"), "cd");
    EXPECT_FALSE(Exists("A4"));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].find("File may be truncated"), std::string::npos);
}

TEST_F(DbaseTest, TooManyFieldsAndTooManyRecords) {
    std::vector<Field> many(257, Field{"F", 'C', 1, 0});
    Import(Table(many, {std::string(258, ' ')}));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].find("Field count Exceeds 256"), std::string::npos);
    EXPECT_FALSE(Exists("A1"));
    tools.boxes.clear();
    std::vector<std::string> recs(10000, " 7");
    Import(Table({{"N", 'N', 1, 0}}, recs), 0, 0);
    EXPECT_DOUBLE_EQ(Number(8191, 0), 7);
    EXPECT_FALSE(tools.progress.empty());
    EXPECT_EQ(tools.progress.back(), std::make_pair(0, 1));
}

TEST_F(DbaseTest, RecordsThatDoNotFitBelowTheTargetAreCountedInAMessage) {
    const std::vector<Field> number = {{"N", 'N', 1, 0}}, text = {{"N", 'N', 1, 0}, {"T", 'C', 1, 0}};
    auto records = [](int valid, int deleted, const std::string& fields) {
        std::vector<std::string> r(size_t(valid), " " + fields);
        r.insert(r.end(), size_t(deleted), "*" + fields);
        return r;
    };
    struct Case {
        const char* name;
        std::vector<Field> fields;
        std::vector<std::string> records;
        int row;
        int32_t count, start;
        int leftOut; // -1: no message
    } cases[] = {
        {"numbers only", number, records(10000, 0, "7"), 0, 0, -1, 1809},
        {"with a text field", text, records(10000, 0, "7t"), 0, 0, -1, 1809},
        {"deleted records are not missed", number, records(8191, 40, "7"), 0, 0, -1, -1},
        {"at the last row but one", number, records(10, 0, "7"), 8190, 0, -1, 9},
        {"a selection that fits", number, records(10000, 0, "7"), 0, 8191, 5, -1},
        {"a selection that does not", number, records(10000, 0, "7"), 0, 9000, 5, 809},
        {"one record left out", number, records(8192, 0, "7"), 0, 0, -1, 1},
    };
    for (const Case& c : cases) {
        FreeAllCells();
        tools.boxes.clear();
        tools.refreshes = 0;
        tools.refreshesBeforeBox.clear();
        Import(Table(c.fields, c.records), c.row, 0, c.count, c.start);
        if (c.leftOut < 0) {
            EXPECT_TRUE(Boxes().empty()) << c.name << ": " << Boxes()[0];
        } else {
            EXPECT_EQ(Boxes(), std::vector<std::string>{"Error:Import stopped at the last row: " + std::to_string(c.leftOut) +
                                                        (c.leftOut == 1 ? " record left out" : " records left out")})
                << c.name;
            // The records entered show before the box.
            EXPECT_EQ(tools.refreshesBeforeBox, std::vector<int>{1}) << c.name;
        }
        EXPECT_DOUBLE_EQ(Number(MaxRows - 1, 0), 7) << c.name;
    }
}

TEST_F(DbaseTest, AFullPoolEndsTheImportCountingTheRecordsLeftOut) {
    FreeAllSheetDocs();
    InitPool(40 * PoolBlockSize);
    NewDoc("SMALL.WKS");
    const std::vector<Field> f = {{"N", 'N', 1, 0}, {"T", 'C', 8, 0}};
    std::vector<std::string> recs(8000, " 7abcdefgh");
    recs.insert(recs.end(), 5, "*7abcdefgh"); // deleted: not missed
    Import(Table(f, recs));
    EXPECT_NE(CalcError, 0);
    ASSERT_EQ(Boxes().size(), 1u);
    const std::string prefix = "Error:Out of Memory: ";
    ASSERT_EQ(Boxes()[0].substr(0, prefix.size()), prefix) << Boxes()[0];
    const int leftOut = std::stoi(Boxes()[0].substr(prefix.size()));
    EXPECT_EQ(Boxes()[0], prefix + std::to_string(leftOut) + " records left out");
    // The records imported and those left out make the table.
    const int imported = 8000 - leftOut;
    EXPECT_GT(imported, 1000);
    EXPECT_EQ(Text(("B" + std::to_string(imported + 1))), "abcdefgh");
    EXPECT_FALSE(Exists("A" + std::to_string(imported + 2)));
}

TEST_F(DbaseTest, FilesThatAreNoTablesGiveUnableToRead) {
    std::filesystem::create_directories(dir / "folder.dbf");
    const std::string fifo = Path("pipe.dbf");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& name : {std::string(), Path("none.dbf"), Path("folder.dbf"), fifo}) {
        tools.boxes.clear();
        DbfImport(0, 0, name, 0, -1);
        ASSERT_EQ(Boxes().size(), 1u) << name;
        EXPECT_NE(Boxes()[0].find("Unable to Read"), std::string::npos) << name;
        tools.boxes.clear();
        int fields = 5, records = 5;
        DbfCounts(name, fields, records);
        EXPECT_EQ(fields, 0);
        EXPECT_EQ(records, 0);
        EXPECT_EQ(Boxes().size(), 1u);
    }
}

TEST_F(DbaseTest, ExportFailuresLeaveTheOldFileWhole) {
    PeopleSheet();
    const std::string path = Write("old.dbf", Bytes{'o', 'l', 'd'});
    std::filesystem::create_directories(dir / "taken.dbf");
    tools.boxes.clear();
    EXPECT_FALSE(DbfExport(R("A1..D4"), Path("taken.dbf")));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Error:Cannot write " + Path("taken.dbf") + ": is a folder"});
    for (int r = 4; r < 3000; ++r) Put("'" + std::string(20, 'q'), r, 0);
    tools.boxes.clear();
    {
        FileSizeLimit limit(8192);
        EXPECT_FALSE(DbfExport(R("A1..D3000"), path));
    }
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Error:Cannot write " + path + ": File too large; the old file was kept"});
    EXPECT_EQ(FileBytes(path), (Bytes{'o', 'l', 'd'}));
    for (const auto& e : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find(".~"), std::string::npos) << e.path();
    EXPECT_TRUE(DbfExport(R("A1..D4"), path));
    int fields = 0, records = 0;
    DbfCounts(path, fields, records);
    EXPECT_EQ(fields, 4);
    EXPECT_EQ(records, 3);
}

TEST_F(DbaseTest, ExportedTablesImportToTheSameCells) {
    PeopleSheet();
    ASSERT_TRUE(DbfExport(R("A1..D4"), Path("p.dbf")));
    const int other = NewDoc("OTHER.WKS");
    (void)other;
    DbfImport(0, 0, Path("p.dbf"), 0, -1);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(Text("A2"), "Ann");
    EXPECT_DOUBLE_EQ(Num("B2"), 3.14);
    EXPECT_DOUBLE_EQ(Num("C2"), 36525);
    EXPECT_EQ(Text("D2"), "2.5");
    EXPECT_DOUBLE_EQ(Num("B3"), -12.5);
    EXPECT_FALSE(Exists("C3"));
    EXPECT_FALSE(Exists("B4")); // the overflow
    EXPECT_DOUBLE_EQ(Num("C4"), 1);
}

} // namespace
} // namespace krv::test
