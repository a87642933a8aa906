/*
 * Gives a test a started engine, one current empty document and a scratch folder of its own, and
 * takes them down again afterwards. Streams are made with StreamBuilder or written by StreamOf and
 * Save, read in through OpenBytes and Open, and taken apart with SplitStream. The engine keeps its
 * state in globals, so the cell helpers act on whichever document is current, and NewDoc, Open and
 * OpenBytes change that for the calls after them. SetUp hands the engine pointers to members of
 * the fixture, which TearDown clears before those members are destroyed.
 */
#pragma once
// A document, a scratch folder and helpers to build, save, read and take
// apart worksheet files.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "data/file_ops.h"
#include "data/window_records.h"
#include "data/worksheet/worksheet_reader.h"
#include "data/worksheet/worksheet_writer.h"
#include "data/worksheet/wks_records.h"
#include "engine/sheet/cell_entry.h"
#include "engine/store/cell_store.h"
#include "engine/files/doc_globals.h"
#include "engine/host/engine_host.h"
#include "engine/functions/engine_start.h"
#include "engine/formula/evaluator.h"
#include "engine/formula/formula_code.h"
#include "engine/formula/function_catalogue.h"
#include "engine/files/graph_record.h"
#include "engine/formula/link_cache.h"
#include "engine/store/memory_pool.h"
#include "engine/formula/recalc.h"
#include "engine/files/settings_file.h"
#include "engine/functions/user_functions.h"

namespace krv::test {

// Errors and notices go into one list in the order they came, so a test that compares boxes also
// sees an unexpected notice. The cursor the engine asks for is whatever the test stored in the two
// fields.
struct RecordingHost : EngineHost {
    std::vector<std::string> boxes;
    int cursorRow = 0, cursorCol = 0;
    void ErrorBox(const std::string& text) override { boxes.push_back(text); }
    void NoticeBox(const std::string& text) override { boxes.push_back(text); }
    void GetCursor(int& row, int& col) override {
        row = cursorRow;
        col = cursorCol;
    }
};

using Bytes = std::vector<uint8_t>;

// One record of a stream.
struct Rec {
    uint16_t op;
    Bytes data;
};

// Builds record streams byte by byte.
class StreamBuilder {
public:
    StreamBuilder& Raw(const Bytes& b) {
        bytes.insert(bytes.end(), b.begin(), b.end());
        return *this;
    }
    StreamBuilder& Record(uint16_t op, const Bytes& data) {
        // Opcode and length are written low byte first, so Record(0, {4, 4}) gives 00 00 02 00 04
        // 04. The length field has 16 bits, so data must stay below 65536 bytes to be described
        // rightly.
        return Raw({uint8_t(op), uint8_t(op >> 8), uint8_t(data.size()), uint8_t(data.size() >> 8)}).Raw(data);
    }
    StreamBuilder& Bof() { return Record(0, {4, 4}); }
    StreamBuilder& Eof() { return Record(1, {}); }
    // The section 1 EOF and the tail mark.
    StreamBuilder& TailStart() { return Eof().Raw({0x1A, 0}); }
    // Closes the tail. SplitStream stops at this second EOF, so the two bytes after it are not
    // taken for a record header.
    StreamBuilder& End() { return Eof().Raw({0x1A, 0x1A}); }
    Bytes bytes;
};

inline Bytes U16(uint16_t v) { return {uint8_t(v), uint8_t(v >> 8)}; }
inline Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
inline Bytes Text0(const std::string& s) {
    Bytes b(s.begin(), s.end());
    b.push_back(0);
    return b;
}
// The 5-byte header of a cell record.
inline Bytes CellHead(uint8_t format, int col, int row) { return Cat({{format}, U16(uint16_t(col)), U16(uint16_t(row))}); }

// Splits a stream into its records: section 1 up to its EOF, then the tail
// (after the two mark bytes) up to its EOF.
inline void SplitStream(const Bytes& b, std::vector<Rec>& part1, std::vector<Rec>& tail) {
    // Records are appended to both lists without clearing them first, and the EOF records are kept
    // in their part. For Bof().TailStart().End() the first EOF starts at 6 and the tail at 12,
    // which gives two records in part1 and one in tail.
    size_t pos = 0;
    std::vector<Rec>* into = &part1;
    while (pos + 4 <= b.size()) {
        const uint16_t op = uint16_t(b[pos] | (b[pos + 1] << 8));
        const size_t len = size_t(b[pos + 2] | (b[pos + 3] << 8));
        // A record whose data would run past the end is dropped and ends the split, so a truncated
        // stream gives its whole records and nothing is read out of bounds.
        if (pos + 4 + len > b.size()) break;
        into->push_back(Rec{op, Bytes(b.begin() + long(pos + 4), b.begin() + long(pos + 4 + len))});
        pos += 4 + len;
        // An opcode 1 that carries data counts as an ordinary record and does not end the part.
        if (op == 1 && len == 0) {
            if (into == &tail) break;
            into = &tail;
            pos += 2;
        }
    }
}

class SheetFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The process number keeps test processes running side by side out of each other's
        // folders. The test name alone can repeat between suites, so leftovers are removed before
        // the folder is made.
        dir = std::filesystem::temp_directory_path() /
              ("krv_data_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        ::setenv("KRV_HOME", dir.c_str(), 1);
        InitDefaults();
        InitPool();
        InitEngine();
        InstallLinkFunctions();
        InitWorksheetFiles();
        SetEngineHost(&host);
        records = std::make_unique<TStoredWindowRecords>();
        SetWorksheetWindowRecords(records.get());
        // These globals outlive a test, so they are put back here to keep one test's settings out
        // of the next one in the same process.
        WksSplitMode = 0;
        WksSyncFlag = false;
        WksDefaultWidth = 0;
        WksTableType = 1;
        LinkFiles.clear();
        LoadFoundLinks = false;
        CursorRow = CursorCol = 0;
        doc = NewDoc("SHEET1.WKS");
    }
    void TearDown() override {
        // The documents go before the pool that holds their cells is closed.
        SetEngineHost(nullptr);
        SetWorksheetWindowRecords(nullptr);
        FreeAllSheetDocs();
        ClosePool();
        LinkFiles.clear();
        std::error_code ec;
        // The files the tests wrote seed the reader's fuzzing (scripts/fuzz).
        if (const char* corpus = std::getenv("KRV_CORPUS_DIR"))
            for (const auto& e : std::filesystem::recursive_directory_iterator(dir, ec))
                if (e.is_regular_file())
                    std::filesystem::copy_file(e.path(), std::filesystem::path(corpus) /
                                                             (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" + e.path().filename().string()),
                                               std::filesystem::copy_options::overwrite_existing, ec);
        std::filesystem::remove_all(dir, ec);
    }

    // A new empty document, made current.
    static int NewDoc(const std::string& name) {
        // Documents opened earlier stay open until TearDown. CalcError is cleared last, so that a
        // later check does not see an error from the setting up.
        int d = 0;
        EXPECT_TRUE(OpenSheetDoc(name, d));
        MakeDocCurrent(d);
        InitWorksheetDefaults();
        CalcError = 0;
        return d;
    }
    std::string Path(const std::string& file) const { return (dir / file).string(); }

    // Entered as typed.
    void Put(const std::string& text, int row, int col) {
        PutCellText(text, row, col);
        // A failed ASSERT leaves Put but not the test that called it.
        ASSERT_EQ(CalcError, 0) << text;
    }
    bool Save(const std::string& file) { return WriteWorksheetFile(Path(file), false, TRangeRec{}); }
    // Opens the file into a new document, as the Open command does.
    int Open(const std::string& file) {
        const int d = NewDoc(Path(file));
        ReadWorksheetFile(Path(file), 0, TRangeRec{0, 0, 0, 0}, "");
        return d;
    }
    int OpenBytes(const Bytes& b) {
        // The counter gives two streams opened in one test different names, MEM1.WKS and MEM2.WKS.
        const std::string name = "MEM" + std::to_string(++memoryDocs) + ".WKS";
        if (std::getenv("KRV_CORPUS_DIR")) WriteBytes(Path(name), b); // a fuzzing seed
        const int d = NewDoc(name);
        ReadWorksheetBytes(b.data(), b.size(), 0, TRangeRec{0, 0, 0, 0}, "");
        return d;
    }
    static Bytes FileBytes(const std::string& path) {
        // A file that cannot be opened gives an empty vector, just as an empty file does.
        std::ifstream f(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    static void WriteBytes(const std::string& path, const Bytes& b) {
        std::ofstream f(path, std::ios::binary);
        f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    }
    // The stream of the current document, written to memory.
    static Bytes StreamOf(bool extract = false, const TRangeRec& range = TRangeRec{}) {
        Bytes out;
        {
            // The inner block destroys the output object before out is returned, so the bytes are
            // handed on only when the writer is finished with them.
            TRecordOutput o(out);
            WriteWorksheetStream(o, extract, range);
        }
        return out;
    }
    static std::string Label(int row, int col) {
        std::string s;
        CellRawText(FindCell(row, col), s);
        return s;
    }
    // A formula whose code takes all 240 bytes (END at 239): 1+1+...+1.5.
    static TFormulaCode LongestCode() {
        TFormulaCode code(240, '\0');
        uint8_t* c = CodeBytes(code);
        // Byte 0 holds the position of END, and the code itself starts at byte 2.
        c[0] = 239;
        int pos = 2;
        auto integer = [&] {
            c[pos] = OpInteger;
            PutCodeInt16(c, pos + 1, 1);
            pos += 3;
        };
        integer();
        // The code is postfix: one integer goes first, then each round pushes another and adds it,
        // so at most two values wait at a time. The positions run 2 + 3 + 56 * 4 = 229, then 9 for
        // the double and 1 for the add make 239. The result is 57 + 1.5 = 58.5.
        for (int i = 0; i < 56; ++i) {
            integer();
            c[pos++] = OpAdd;
        }
        c[pos] = OpNumber;
        PutCodeDouble(c, pos + 1, 1.5);
        pos += 9;
        c[pos++] = OpAdd;
        c[pos] = OpEnd;
        EXPECT_EQ(pos, 239);
        return code;
    }
    static void PutLongestFormula(int row, int col) {
        // Stores the code directly, without going through text entry, so the kind, the
        // registration of references and the first evaluation have to be done by hand here.
        const PoolRef p = GetCell(row, col);
        EmptyCell(p);
        Cell(p)->text = NewFormulaCode(LongestCode());
        Cell(p)->kind = KindFormulaNumber;
        RegisterFormulaRefs(p, true);
        EvaluateCell(p);
    }
    static double Number(int row, int col) { return CellNumber(FindCell(row, col)); }
    static uint8_t Kind(int row, int col) {
        const PoolRef p = FindCell(row, col);
        // 255 stands for no cell, so a missing cell shows up as a wrong kind and a null reference
        // is not followed.
        return p ? Cell(p)->kind : 255;
    }

    std::filesystem::path dir;
    RecordingHost host;
    std::unique_ptr<TStoredWindowRecords> records;
    // The document SetUp opened. Open and OpenBytes return the number of theirs and leave this one
    // as it is.
    int doc = 0;
    int memoryDocs = 0;
};

} // namespace krv::test
