// Whole processes, as a user or a script starts them: the program that opens
// a one-cell file, recalculates it and saves it, beside the same program
// started without arguments, which does nothing but start and end. faults
// counts the pages each process faulted in.
#include <benchmark/benchmark.h>

#include <chrono>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

#include "bench_folder.h"

extern char** environ;

namespace {

// Runs the program with the arguments; false when it could not start or
// did not end with 0 (want).
bool RunOnce(const std::vector<std::string>& args, int want, double& seconds, long& faults) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto t0 = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) return false;
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    faults = usage.ru_minflt + usage.ru_majflt;
    return WIFEXITED(status) && WEXITSTATUS(status) == want;
}

void TimeRuns(benchmark::State& state, const std::vector<std::string>& args, int want) {
    long faults = 0;
    for (auto _ : state) {
        double seconds = 0;
        if (!RunOnce(args, want, seconds, faults)) {
            state.SkipWithError("the program did not run as it should");
            return;
        }
        state.SetIterationTime(seconds);
    }
    state.counters["faults"] = double(faults);
}

void BM_WholeRunOfAOneCellFile(benchmark::State& state) {
    const std::string in = krv_bench::BenchPath("one.wks"), out = krv_bench::BenchPath("one-out.wks");
    double seconds = 0;
    long faults = 0;
    if (!RunOnce({KRV_WHOLE_RUN_EXE, "make", "onecell", "1", in}, 0, seconds, faults)) {
        state.SkipWithError("the file was not made");
        return;
    }
    TimeRuns(state, {KRV_WHOLE_RUN_EXE, in, out}, 0);
}
BENCHMARK(BM_WholeRunOfAOneCellFile)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same program's start and end alone (without arguments it ends with 2).
void BM_WholeRunProgramStartAlone(benchmark::State& state) { TimeRuns(state, {KRV_WHOLE_RUN_EXE}, 2); }
BENCHMARK(BM_WholeRunProgramStartAlone)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
