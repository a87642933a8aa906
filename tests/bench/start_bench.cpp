// What the program does before it reads a file: the engine's start and a
// new document. Each round runs in a process of its own (a fork of one that
// has not used the engine), so the memory it touches is fresh, as at a real
// start; faults counts the pages the round faulted in.
#include <benchmark/benchmark.h>

#include <chrono>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/store/cell_store.h"
#include "engine/files/doc_globals.h"
#include "engine/functions/engine_start.h"
#include "engine/files/settings_file.h"

namespace {

using namespace krv;

struct TStartFigures {
    double seconds;
    long faults;
};

TStartFigures StartInChild() {
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    const auto t0 = std::chrono::steady_clock::now();
    InitEngine();
    InitDefaults();
    InitPool();
    int d = 0;
    OpenSheetDoc("START.WKS", d);
    MakeDocCurrent(d);
    InitWorksheetDefaults();
    const auto t1 = std::chrono::steady_clock::now();
    getrusage(RUSAGE_SELF, &after);
    return {std::chrono::duration<double>(t1 - t0).count(), after.ru_minflt - before.ru_minflt};
}

void BM_EngineStartAndNewDocument(benchmark::State& state) {
    long faults = 0;
    for (auto _ : state) {
        int pipeFds[2];
        if (pipe(pipeFds) != 0) {
            state.SkipWithError("no pipe");
            return;
        }
        const pid_t child = fork();
        if (child == 0) {
            const TStartFigures f = StartInChild();
            [[maybe_unused]] const ssize_t n = write(pipeFds[1], &f, sizeof f);
            _exit(0);
        }
        close(pipeFds[1]);
        TStartFigures f{};
        const ssize_t n = read(pipeFds[0], &f, sizeof f);
        close(pipeFds[0]);
        waitpid(child, nullptr, 0);
        if (n != ssize_t(sizeof f)) {
            state.SkipWithError("the child gave no figures");
            return;
        }
        state.SetIterationTime(f.seconds);
        faults += f.faults;
    }
    state.counters["faults"] = benchmark::Counter(double(faults), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_EngineStartAndNewDocument)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
