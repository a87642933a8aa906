// What a run over a file costs from end to end: opening it, recalculating
// it and saving it, as a user who opens a sheet, presses Calc and saves.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "data/file_ops.h"
#include "engine/values/cell_entry.h"
#include "engine/store/cell_store.h"
#include "engine/host/engine_host.h"
#include "engine/formula/link_cache.h"
#include "engine/formula/recalc.h"
#include "engine/files/settings_file.h"

namespace {

using namespace krv;

std::string Row(int r) { return std::to_string(r + 1); }
std::string Above(int r, int n) { return Row(r < n ? 0 : r - n); }

// Counts the messages a run shows: a file that did not open cleanly gives no figure.
struct MessageCounter : EngineHost {
    int boxes = 0;
    void ErrorBox(const std::string&) override { ++boxes; }
};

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

// Builds the sheet and saves it once; each round then opens it into a new
// document, recalculates it and saves it under another name.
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
    const auto dir = std::filesystem::temp_directory_path();
    const std::string path = (dir / file).string(), saved = (dir / ("S" + file)).string();
    const int built = NewDoc(path);
    ActiveSettings.manualRecalc = 1;
    build();
    WriteWorksheetFile(path, false, TRangeRec{});
    ReleaseDoc(built);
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

// 8,192 rows of a number and eight formulas over short ranges of their row
// and of the rows just above: 65,536 formulas over 8192 x 9 cells.
void BuildMixedSheet() {
    for (int r = 0; r < 8192; ++r) {
        const std::string n = Row(r);
        PutCellText(std::to_string(r % 97 + 1), r, 0);
        PutCellText("+A" + n + "*2", r, 1);
        PutCellText("@SUM(A" + n + "..B" + n + ")", r, 2);
        PutCellText("@SUM(A" + Above(r, 2) + "..A" + n + ")", r, 3);
        PutCellText("+C" + n + "-D" + n, r, 4);
        PutCellText("@AVG(B" + n + "..E" + n + ")", r, 5);
        PutCellText("@MAX(F" + Above(r, 3) + "..F" + n + ")", r, 6);
        PutCellText("+G" + n + "/2+A" + n, r, 7);
        PutCellText("@SUM(F" + n + "..H" + n + ")", r, 8);
    }
}

void BM_OpenRecalcSaveMixedSheet(benchmark::State& state) {
    OpenRecalcSave(state, "krv_bench_mixed.wks", 65536, BuildMixedSheet);
}
BENCHMARK(BM_OpenRecalcSaveMixedSheet)->Unit(benchmark::kMillisecond);

// 8,192 sums in a chain, each over the one above it and the number beside it.
void BM_OpenRecalcSaveChainedSums(benchmark::State& state) {
    OpenRecalcSave(state, "krv_bench_chain.wks", 8192, [] {
        for (int r = 0; r < 8192; ++r) {
            PutCellText(std::to_string(r), r, 0);
            PutCellText(r ? "@SUM(B" + Row(r - 1) + "..B" + Row(r - 1) + ",A" + Row(r) + ")" : "@SUM(A1)", r, 1);
        }
    });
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

} // namespace
