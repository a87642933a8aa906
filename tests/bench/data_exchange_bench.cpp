// What users wait for with text and dBase files: importing a long text file
// of values, exporting the values again as comma-delimited text, and writing
// and reading a full dBase table.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench_folder.h"
#include "data/dbase/dbf_reader.h"
#include "data/dbase/dbf_writer.h"
#include "data/text_exchange/text_export.h"
#include "data/text_exchange/text_import.h"
#include "engine/files/doc_globals.h"
#include "engine/functions/engine_start.h"
#include "engine/files/settings_file.h"
#include "engine/store/cell_store.h"
#include "engine/sheet/cell_entry.h"

namespace {

using namespace krv;

constexpr int TextLines = 100000;
// The sheet has 8192 rows: the 100,000 values fill 13 columns of 7693 rows.
constexpr int ExportRows = 7693, ExportCols = 13;
constexpr int DbfRecords = 8191, DbfFields = 10; // with the name row, 8,192 rows

std::string TempFile(const char* name) { return krv_bench::BenchPath(name); }

// The engine is set up on the first call only, and its pool then serves every benchmark here. Each
// call drops all open documents and makes a new one current, so nothing from an earlier round
// remains in the sheet.
void FreshDoc() {
    static bool ready = false;
    if (!ready) {
        InitDefaults();
        InitPool();
        InitEngine();
        ready = true;
    }
    FreeAllSheetDocs();
    int d = 0;
    OpenSheetDoc("BENCH.WKS", d);
    MakeDocCurrent(d);
    InitWorksheetDefaults();
    // CalcError is global and would otherwise carry over from the previous document.
    CalcError = 0;
}

void FillValues(int rows, int cols) {
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) PutCellNumber(r, c, r * 1.25 + c);
}

void BM_ImportTextValues(benchmark::State& state) {
    const std::string file = TempFile("krv_bench_import.prn");
    {
        // The inner block closes the stream, so the whole file is written out before the import
        // reads it. The largest value, 49999.5, just fits the stream's default six digits.
        std::ofstream out(file, std::ios::binary);
        for (int i = 0; i < TextLines; ++i) out << (i * 0.5) << "\r\n";
    }
    for (auto _ : state) {
        // Replacing the document is kept out of the timing, and each import starts from an empty
        // sheet.
        state.PauseTiming();
        FreshDoc();
        state.ResumeTiming();
        ImportText(ImportValues, 0, 0, file);
    }
    std::filesystem::remove(file);
}
BENCHMARK(BM_ImportTextValues)->Unit(benchmark::kMillisecond);

void BM_ExportCommaDelimited(benchmark::State& state) {
    FreshDoc();
    // 7,693 x 13 is 100,009 cells, close to the 100,000 lines of the import.
    FillValues(ExportRows, ExportCols);
    const std::string file = TempFile("krv_bench_export.prn");
    // TRangeRec takes the column before the row, the reverse of PutCellNumber, and its end is
    // inclusive: here 12, 7692.
    const TRangeRec range{0, 0, ExportCols - 1, ExportRows - 1};
    for (auto _ : state) ExportDelimited(file, 3, range);
    std::filesystem::remove(file);
}
BENCHMARK(BM_ExportCommaDelimited)->Unit(benchmark::kMillisecond);

// Row 0 holds the field names F0 to F9 and rows 1 to 8191 the records; row 1, column 2 gets 2.25.
void DbfSheet() {
    FreshDoc();
    for (int c = 0; c < DbfFields; ++c) {
        PutCellText("'F" + std::to_string(c), 0, c);
        // The name must be stored first, so that FindCell has a cell whose format can be set.
        Cell(FindCell(0, c))->format = 0x82; // fixed 2: numeric fields
    }
    for (int r = 1; r <= DbfRecords; ++r)
        for (int c = 0; c < DbfFields; ++c) PutCellNumber(r, c, r * 0.25 + c);
}

void BM_DbaseWrite(benchmark::State& state) {
    DbfSheet();
    const std::string file = TempFile("krv_bench_write.dbf");
    // The last row is DbfRecords, without a minus 1, because the name row is part of the range.
    const TRangeRec range{0, 0, DbfFields - 1, DbfRecords};
    for (auto _ : state) DbfExport(range, file);
    std::filesystem::remove(file);
}
BENCHMARK(BM_DbaseWrite)->Unit(benchmark::kMillisecond);

void BM_DbaseRead(benchmark::State& state) {
    DbfSheet();
    const std::string file = TempFile("krv_bench_read.dbf");
    // Written once, untimed, as input for the reads; the first FreshDoc then discards the source
    // sheet.
    DbfExport(TRangeRec{0, 0, DbfFields - 1, DbfRecords}, file);
    for (auto _ : state) {
        state.PauseTiming();
        FreshDoc();
        state.ResumeTiming();
        DbfImport(0, 0, file, 0, -1);
    }
    std::filesystem::remove(file);
}
BENCHMARK(BM_DbaseRead)->Unit(benchmark::kMillisecond);

} // namespace
