// Copying a range of 10,000 cells to the clipboard: the undo snapshot and both blocks.
#include <benchmark/benchmark.h>

#include <string>

#include "data/range_commands.h"
#include "engine/sheet/cell_entry.h"
#include "engine/store/cell_store.h"
#include "engine/files/doc_globals.h"
#include "engine/functions/engine_start.h"
#include "engine/files/settings_file.h"

namespace {

using namespace krv;

// Takes the blocks and keeps nothing.
struct NullClipboard : TClipboardPort {
    size_t bytes = 0;
    bool Put(uint16_t, const std::string& p, const std::string& t) override {
        bytes = p.size() + t.size();
        return true;
    }
};

void NewSheet() {
    InitDefaults();
    InitPool();
    InitEngine();
    int d = 0;
    OpenSheetDoc("CLIP.WKS", d);
    MakeDocCurrent(d);
    InitWorksheetDefaults();
    ActiveSettings.manualRecalc = 1;
    UndoEnabled = 1;
}

void CloseSheet() {
    SetClipboardPort(nullptr);
    FreeAllSheetDocs();
    ClosePool();
}

// Numbers and labels in every `every`-th cell of 100 x 100.
void Fill(int every) {
    for (int r = 0; r < 100; ++r)
        for (int c = 0; c < 100; ++c) {
            if ((r * 100 + c) % every) continue;
            if (c % 4 == 3)
                PutCellText("'text " + std::to_string(r), r, c);
            else
                PutCellText(std::to_string(r * 1.5 + c), r, c);
        }
}

// A 10,000-cell range whose blocks fit into 64,000 bytes: one cell in eight
// holds something (each stored cell carries its attribute group).
void BM_ClipboardCopy10kCellRange(benchmark::State& state) {
    NewSheet();
    Fill(8);
    NullClipboard clip;
    SetClipboardPort(&clip);
    for (auto _ : state) ClipboardCopy(TRangeRec{0, 0, 99, 99}, false);
    state.counters["bytes"] = double(clip.bytes);
    CloseSheet();
}
BENCHMARK(BM_ClipboardCopy10kCellRange)->Unit(benchmark::kMillisecond);

// Every cell filled: the private block passes 64,000 bytes and the copy is
// refused; this is how long the refusal takes.
void BM_ClipboardCopyFull10kRefused(benchmark::State& state) {
    NewSheet();
    Fill(1);
    NullClipboard clip;
    SetClipboardPort(&clip);
    for (auto _ : state) ClipboardCopy(TRangeRec{0, 0, 99, 99}, false);
    state.counters["bytes"] = double(clip.bytes);
    CloseSheet();
}
BENCHMARK(BM_ClipboardCopyFull10kRefused)->Unit(benchmark::kMillisecond);

} // namespace
