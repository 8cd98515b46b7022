/*
 * Times turning one double into text, over a value that changes each pass, and writing a JSON
 * array of 1,000 small records built once before the timing.
 */
#include <benchmark/benchmark.h>

#include "core/json_io.h"
#include "core/number_text.h"

using namespace varonite;

static void BM_repr_double(benchmark::State& state)
{
    double x = 0.1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(repr_double_std(x));
        // Varies the digits to format from pass to pass.
        x += 1.37;
    }
}
BENCHMARK(BM_repr_double);

static void BM_dump_json_samples(benchmark::State& state)
{
    Record doc = Record::array();
    for (int i = 0; i < 1000; ++i) {
        Record s = Record::object();
        s["name"] = "sample " + std::to_string(i);
        s["SiO2"] = 45.0 + i * 0.01;
        s["Na2O"] = 3.1;
        doc.push_back(s);
    }
    for (auto _ : state) benchmark::DoNotOptimize(dump_json(doc));
}
BENCHMARK(BM_dump_json_samples);
