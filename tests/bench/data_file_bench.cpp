// What users wait for with worksheet files: saving and opening a large sheet,
// and a whole run of opening, recalculating and saving.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include "bench_folder.h"
#include "bench_sheets.h"
#include "data/file_ops.h"
#include "engine/sheet/cell_entry.h"
#include "engine/store/cell_store.h"
#include "engine/files/doc_globals.h"
#include "engine/host/engine_host.h"
#include "engine/functions/engine_start.h"
#include "engine/formula/link_cache.h"
#include "engine/formula/recalc.h"
#include "engine/files/settings_file.h"

namespace {

using namespace krv;

using krv_bench::ManyCellsCols;
using krv_bench::ManyCellsRows;
using krv_bench::Mix;

std::string BenchFile() { return krv_bench::BenchPath("krv_bench_500k.wks"); }

int NewDoc(const std::string& name) {
    int d = 0;
    OpenSheetDoc(name, d);
    MakeDocCurrent(d);
    InitWorksheetDefaults();
    return d;
}

void ReleaseDoc(int d) {
    SheetDocs[size_t(d)].windows = 0;
    ReleaseSheetDoc(SheetDocs[size_t(d)].poolKey);
}

// Documents an earlier benchmark of this program left open go first: a new
// pool under them would leave their rows pointing at nothing.
void FreshPool() {
    FreeAllSheetDocs();
    InitDefaults();
    InitPool();
    InitEngine();
}

// A fresh pool with the file code set up as the program sets it, without backups.
void FreshFilePool() {
    FreshPool();
    InstallLinkFunctions();
    InitWorksheetFiles();
    MakeBackups = 0;
}

// The 500,032 cells in a fresh pool's new document.
int BuildSheet(Mix mix = Mix::Mixed) {
    FreshFilePool();
    const int d = NewDoc("BENCH.WKS");
    ActiveSettings.manualRecalc = 1;
    krv_bench::PutManyCells(mix);
    return d;
}

void BM_Save500kCells(benchmark::State& state) {
    const int d = BuildSheet();
    for (auto _ : state) WriteWorksheetFile(BenchFile(), false, TRangeRec{});
    state.counters["bytes"] = double(std::filesystem::file_size(BenchFile()));
    ReleaseDoc(d);
    FreeAllSheetDocs();
    ClosePool();
}
BENCHMARK(BM_Save500kCells)->Unit(benchmark::kMillisecond);

// Opening includes the recalculation a freshly read sheet needs.
void OpenAndRecalc(benchmark::State& state, Mix mix) {
    const int built = BuildSheet(mix);
    WriteWorksheetFile(BenchFile(), false, TRangeRec{});
    ReleaseDoc(built); // only the opened sheet stays in the pool
    int opened = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (opened) ReleaseDoc(opened);
        opened = NewDoc(BenchFile());
        state.ResumeTiming();
        ReadWorksheetFile(BenchFile(), 0, TRangeRec{0, 0, 0, 0}, "");
        RecalcWorksheet();
    }
    state.counters["cells"] = double(ManyCellsRows) * ManyCellsCols;
    FreeAllSheetDocs();
    ClosePool();
    std::filesystem::remove(BenchFile());
}

void BM_OpenAndRecalc500kCells(benchmark::State& state) { OpenAndRecalc(state, Mix::Mixed); }
BENCHMARK(BM_OpenAndRecalc500kCells)->Unit(benchmark::kMillisecond);

void BM_OpenAndRecalc500kNumbers(benchmark::State& state) { OpenAndRecalc(state, Mix::Numbers); }
BENCHMARK(BM_OpenAndRecalc500kNumbers)->Unit(benchmark::kMillisecond);

// The sheet built in a document of its own and saved at path, once.
template <class Build> void SaveGeneratedSheet(const std::string& path, Build build) {
    const int built = NewDoc(path);
    ActiveSettings.manualRecalc = 1;
    build();
    WriteWorksheetFile(path, false, TRangeRec{});
    ReleaseDoc(built);
}

// Opening a file whose formulas fan in: the time goes into registering the
// dependents. The sheet is built and saved once, then opened anew each time.
void OpenFanIn(benchmark::State& state, const std::string& file, int formulas, void (*build)()) {
    FreshPool();
    InitWorksheetFiles();
    MakeBackups = 0;
    const std::string path = krv_bench::BenchPath(file);
    SaveGeneratedSheet(path, build);
    int opened = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (opened) ReleaseDoc(opened);
        opened = NewDoc(path);
        state.ResumeTiming();
        ReadWorksheetFile(path, 0, TRangeRec{0, 0, 0, 0}, "");
    }
    if (CalcError) state.SkipWithError("the file did not open cleanly");
    state.counters["formulas"] = formulas;
    FreeAllSheetDocs();
    ClosePool();
    std::filesystem::remove(path);
}

// A column of running totals: row n sums A1..An.
void BM_Open2048RunningTotals(benchmark::State& state) {
    OpenFanIn(state, "krv_bench_totals.wks", 2048, [] {
        for (int r = 0; r < 2048; ++r) {
            PutCellText(std::to_string(r), r, 0);
            PutCellText("@SUM($A$1..A" + std::to_string(r + 1) + ")", r, 1);
        }
    });
}
BENCHMARK(BM_Open2048RunningTotals)->Unit(benchmark::kMillisecond);

// The whole block of 500,032 numbers and, beside it, formulas that each sum
// it all (the argument: how many; 0 gives the numbers alone). The pool is
// more than half full, so that registering a range asks what its cells
// take: the answer costs no walk over them.
int BigRangeSums = 0;
void BM_OpenBigRangeSums(benchmark::State& state) {
    BigRangeSums = int(state.range(0));
    OpenFanIn(state, "krv_bench_big_ranges.wks", BigRangeSums, [] { krv_bench::PutBigRangeSums(BigRangeSums); });
}
BENCHMARK(BM_OpenBigRangeSums)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond);

// Counts the messages a read shows: a file that did not open cleanly gives no figure.
struct MessageCounter : EngineHost {
    int boxes = 0;
    void ErrorBox(const std::string&) override { ++boxes; }
};

// Opening a generated file with the recalculation it needs, as the Open
// command does. The sheet is built and saved once, then opened anew each
// time; pool_MB is what the opened document holds in the pool.
void OpenAndRecalcGenerated(benchmark::State& state, const std::string& file, int formulas, void (*build)(int),
                            int size) {
    FreshPool();
    InitWorksheetFiles();
    MakeBackups = 0;
    MessageCounter messages;
    SetEngineHost(&messages);
    const std::string path = krv_bench::BenchPath(file);
    SaveGeneratedSheet(path, [&] { build(size); });
    messages.boxes = 0;
    int opened = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (opened) ReleaseDoc(opened);
        opened = NewDoc(path);
        state.ResumeTiming();
        ReadWorksheetFile(path, 0, TRangeRec{0, 0, 0, 0}, "");
        RecalcWorksheet();
    }
    if (messages.boxes) state.SkipWithError("the file did not open and recalculate cleanly");
    state.counters["formulas"] = formulas;
    state.counters["pool_MB"] = PoolKeyBytes(SheetDocs[size_t(opened)].poolKey) / 1e6;
    SetEngineHost(nullptr);
    FreeAllSheetDocs();
    ClosePool();
    std::filesystem::remove(path);
}

std::string Row(int r) { return std::to_string(r + 1); }

// A column of running totals: row n sums A1..An.
void BM_OpenAndRecalcRunningTotals(benchmark::State& state) {
    const int rows = int(state.range(0));
    OpenAndRecalcGenerated(state, "krv_bench_running.wks", rows, [](int n) {
        for (int r = 0; r < n; ++r) {
            PutCellText(std::to_string(r), r, 0);
            PutCellText("@SUM($A$1..A" + Row(r) + ")", r, 1);
        }
    }, rows);
}
BENCHMARK(BM_OpenAndRecalcRunningTotals)->Arg(2048)->Arg(8192)->Unit(benchmark::kMillisecond);

// 8,192 sums in a chain, each over the one above it and the number beside it.
void BM_OpenAndRecalcChainedSums(benchmark::State& state) {
    OpenAndRecalcGenerated(state, "krv_bench_chained.wks", 8192, [](int n) {
        krv_bench::PutChainedSums(n);
    }, 8192);
}
BENCHMARK(BM_OpenAndRecalcChainedSums)->Unit(benchmark::kMillisecond);

// Fan-in: 4,000 rows of 25 numbers, each row summed beside it, and the
// row sums summed once more.
void BM_OpenAndRecalcRowSums(benchmark::State& state) {
    OpenAndRecalcGenerated(state, "krv_bench_rowsums.wks", 4001, [](int n) {
        for (int r = 0; r < n; ++r) {
            for (int c = 0; c < 25; ++c) PutCellText(std::to_string(r + c), r, c);
            PutCellText("@SUM(A" + Row(r) + "..Y" + Row(r) + ")", r, 25);
        }
        PutCellText("@SUM(Z1..Z" + Row(n - 1) + ")", 0, 26);
    }, 4000);
}
BENCHMARK(BM_OpenAndRecalcRowSums)->Unit(benchmark::kMillisecond);

// Fan-out: 100,000 formulas that all read A1, recalculated after the open.
void BM_OpenAndRecalcFanOut(benchmark::State& state) {
    OpenAndRecalcGenerated(state, "krv_bench_fanout.wks", 100000, [](int n) {
        PutCellText("1", 0, 0);
        for (int i = 0; i < n; ++i) PutCellText("+$A$1*2", i % 8000, 1 + i / 8000);
    }, 100000);
}
BENCHMARK(BM_OpenAndRecalcFanOut)->Unit(benchmark::kMillisecond);

// A whole run over a file, as a user who opens a sheet, presses Calc and
// saves: the sheet is built and saved once; each round then opens it into a
// new document, recalculates it and saves it under another name.
void OpenRecalcSave(benchmark::State& state, const std::string& file, int formulas, void (*build)()) {
    FreeAllSheetDocs();
    InitDefaults();
    InitPool();
    InitEngine();
    InstallLinkFunctions();
    InitWorksheetFiles();
    MakeBackups = 0;
    MessageCounter messages;
    SetEngineHost(&messages);
    const std::string path = krv_bench::BenchPath(file), saved = krv_bench::BenchPath("S" + file);
    SaveGeneratedSheet(path, build);
    messages.boxes = 0;
    int opened = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (opened) ReleaseDoc(opened);
        state.ResumeTiming();
        opened = NewDoc(path);
        ReadWorksheetFile(path, 0, TRangeRec{0, 0, 0, 0}, "");
        RecalcWorksheet();
        WriteWorksheetFile(saved, false, TRangeRec{});
    }
    if (messages.boxes) state.SkipWithError("the file did not open, recalculate and save cleanly");
    state.counters["formulas"] = formulas;
    SetEngineHost(nullptr);
    FreeAllSheetDocs();
    ClosePool();
    std::filesystem::remove(path);
    std::filesystem::remove(saved);
}

void BM_OpenRecalcSaveMixedSheet(benchmark::State& state) {
    OpenRecalcSave(state, "krv_bench_mixed.wks", 65536, [] { krv_bench::PutMixedSheet(); });
}
BENCHMARK(BM_OpenRecalcSaveMixedSheet)->Unit(benchmark::kMillisecond);

// 8,192 sums in a chain, each over the one above it and the number beside it.
void BM_OpenRecalcSaveChainedSums(benchmark::State& state) {
    OpenRecalcSave(state, "krv_bench_chain.wks", 8192, [] { krv_bench::PutChainedSums(); });
}
BENCHMARK(BM_OpenRecalcSaveChainedSums)->Unit(benchmark::kMillisecond);

// 100,000 formulas that all read A1.
void BM_OpenRecalcSaveOneCellRead100k(benchmark::State& state) {
    OpenRecalcSave(state, "krv_bench_onecell.wks", 100000, [] {
        PutCellText("1", 0, 0);
        for (int i = 0; i < 100000; ++i) PutCellText("+$A$1*2", i % 8000, 1 + i / 8000);
    });
}
BENCHMARK(BM_OpenRecalcSaveOneCellRead100k)->Unit(benchmark::kMillisecond);

// A small sheet saved with backups into a folder of 2,000 other files, under
// its document's upper-case name while the disk has it in lower case: the
// names a save looks up (the file, its backup, its temporary files) are each
// searched for in the folder.
void BM_SaveIntoFolderOf2000Files(benchmark::State& state) {
    FreshPool();
    MakeBackups = 1;
    const auto dir = krv_bench::BenchFolder() / "folder";
    std::filesystem::create_directory(dir);
    for (int i = 0; i < 2000; ++i) std::ofstream(dir / ("file" + std::to_string(i) + ".wks")) << 'x';
    const int d = NewDoc((dir / "BUDGET.WKS").string());
    for (int r = 0; r < 20; ++r) {
        PutCellText(std::to_string(r), r, 0);
        PutCellText("+A" + Row(r) + "*2", r, 1);
    }
    // Saved twice, so that the backup is on disk in lower case too.
    for (int i = 0; i < 2; ++i) WriteWorksheetFile((dir / "budget.wks").string(), false, TRangeRec{});
    const std::string name = (dir / "BUDGET.WKS").string();
    for (auto _ : state)
        if (!WriteWorksheetFile(name, false, TRangeRec{})) state.SkipWithError("the save failed");
    if (std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()) != 2002)
        state.SkipWithError("the save did not keep to the file and its backup");
    ReleaseDoc(d);
    FreeAllSheetDocs();
    ClosePool();
    MakeBackups = 0;
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SaveIntoFolderOf2000Files)->Unit(benchmark::kMillisecond);

// --- An open beside the physical limit -------------------------------------
// Each sheet is opened into a fresh document (BM_Open<Shape>, the read alone,
// as the Open command does) and, beside it, the same file's bytes are read
// from the page cache into a buffer (BM_ReadFileOf<Shape>): the open's time
// over the read's is how far it stands from what the file itself costs.

struct TOpenShape {
    const char* name;
    // Writes the sheet to path; false when it could not.
    bool (*make)(const std::string& path);
};

// A sheet the whole-run tool makes, as typed (scripts/beside times it folded and alike).
template <const char* Shape> bool MadeByWholeRun(const std::string& path) {
    const std::string command = std::string("'") + KRV_WHOLE_RUN_EXE + "' make " + Shape + " 8192 '" + path + "'";
    return std::system(command.c_str()) == 0;
}
constexpr char Sliding[] = "sliding", Running[] = "running";

template <Mix M> bool Made500k(const std::string& path) {
    const int built = BuildSheet(M);
    const bool written = WriteWorksheetFile(path, false, TRangeRec{});
    ReleaseDoc(built);
    return written;
}

template <void (*Build)()> bool MadeBuilt(const std::string& path) {
    FreshFilePool();
    SaveGeneratedSheet(path, Build);
    return std::filesystem::exists(path);
}

void BuildFan() { krv_bench::PutFan(); }
void BuildChainedSums() { krv_bench::PutChainedSums(); }
void BuildMixedSheet() { krv_bench::PutMixedSheet(); }

const TOpenShape OpenShapes[] = {
    {"500kNumbers", Made500k<Mix::Numbers>},
    {"500kMixedCells", Made500k<Mix::Mixed>},
    {"100kFormulasOnOneCell", MadeBuilt<BuildFan>},
    {"8192ChainedSums", MadeBuilt<BuildChainedSums>},
    {"MixedSheet", MadeBuilt<BuildMixedSheet>},
    {"8192SlidingWindows", MadeByWholeRun<Sliding>},
    {"8192RunningTotals", MadeByWholeRun<Running>},
};

// The shape's file, made once a process; empty when it could not be made.
const std::string& ShapeFile(const TOpenShape& shape) {
    static std::map<std::string, std::string> files;
    auto [at, isNew] = files.try_emplace(shape.name);
    if (isNew) {
        const std::string path = krv_bench::BenchPath(std::string("krv_open_") + shape.name + ".wks");
        if (shape.make(path)) at->second = path;
        FreeAllSheetDocs();
        ClosePool();
    }
    return at->second;
}

void OpenShape(benchmark::State& state, const TOpenShape* shape) {
    const std::string& path = ShapeFile(*shape);
    if (path.empty()) return state.SkipWithError("the sheet was not made");
    FreshFilePool();
    MessageCounter messages;
    SetEngineHost(&messages);
    // faults: the pages an open faults in, on average.
    const auto faultsSoFar = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_minflt + usage.ru_majflt;
    };
    long faults = 0, before = 0;
    int opened = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (opened) {
            faults += faultsSoFar() - before;
            ReleaseDoc(opened);
        }
        opened = NewDoc(path);
        before = faultsSoFar();
        state.ResumeTiming();
        ReadWorksheetFile(path, 0, TRangeRec{0, 0, 0, 0}, "");
    }
    faults += faultsSoFar() - before;
    if (messages.boxes || CalcError) state.SkipWithError("the file did not open cleanly");
    state.counters["bytes"] = double(std::filesystem::file_size(path));
    state.counters["faults"] = benchmark::Counter(double(faults), benchmark::Counter::kAvgIterations);
    SetEngineHost(nullptr);
    FreeAllSheetDocs();
    ClosePool();
}

// The file read whole into a buffer of its size, its pages and the
// buffer's already in memory from a first read.
void ReadFileOfShape(benchmark::State& state, const TOpenShape* shape) {
    const std::string& path = ShapeFile(*shape);
    if (path.empty()) return state.SkipWithError("the sheet was not made");
    const size_t size = size_t(std::filesystem::file_size(path));
    const auto buffer = std::make_unique<char[]>(size);
    auto readAll = [&] {
        const int fd = ::open(path.c_str(), O_RDONLY);
        if (fd < 0) return false;
        size_t got = 0;
        for (ssize_t n; got < size && (n = ::read(fd, buffer.get() + got, size - got)) > 0;) got += size_t(n);
        ::close(fd);
        return got == size;
    };
    if (!readAll()) return state.SkipWithError("the file could not be read");
    for (auto _ : state) {
        readAll();
        benchmark::DoNotOptimize(buffer.get());
        benchmark::ClobberMemory();
    }
    state.counters["bytes"] = double(size);
}

const bool OpenShapesRegistered = [] {
    for (const TOpenShape& shape : OpenShapes) {
        benchmark::RegisterBenchmark((std::string("BM_Open") + shape.name).c_str(), OpenShape, &shape)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("BM_ReadFileOf") + shape.name).c_str(), ReadFileOfShape, &shape)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

} // namespace
