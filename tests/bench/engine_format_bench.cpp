// Formatting a screenful of values is cheap; a million of them is what a
// large sheet costs when it is printed, exported or shown in full.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "engine/values/value_format.h"

namespace {

// Times krv::FormatValue over a million doubles that are made before the timed loop starts. Both
// benchmarks run through FormatAll and differ only in the list of format codes they hand it.
constexpr size_t ValueCount = 1'000'000;

std::vector<double> MakeValues() {
    std::mt19937_64 random(7);
    // The generator's fixed seed gives the same values on every run. Magnitudes spread from tiny
    // fractions up to 10^12, with either sign.
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-8, 12);
    std::vector<double> values(ValueCount);
    for (double& x : values) x = mantissa(random) * std::pow(10.0, exponent(random));
    return values;
}

void FormatAll(benchmark::State& state, const std::vector<krv::TFormatCode>& formats) {
    const std::vector<double> values = MakeValues();
    std::string s;
    for (auto _ : state) {
        for (size_t i = 0; i < values.size(); ++i) {
            // The codes take turns by index, so with the ten mixed codes value 13 gets formats[3],
            // 0x22. The list must not be empty, as its size is the divisor.
            krv::FormatValue(12, formats[i % formats.size()], s, values[i]);
            benchmark::DoNotOptimize(s.data());
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(values.size()));
}

void BM_FormatValueGeneral(benchmark::State& state) { FormatAll(state, {krv::FmtGeneral}); }

void BM_FormatValueMixedFormats(benchmark::State& state) {
    FormatAll(state, {0x02, 0x71, 0x42, 0x22, 0x31, 0x12, 0x52, 0x2B, 0x72, 0x77});
}

} // namespace

BENCHMARK(BM_FormatValueGeneral)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormatValueMixedFormats)->Unit(benchmark::kMillisecond);
