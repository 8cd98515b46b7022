#pragma once
// The size of the file an export benchmark wrote, reported beside its time so that
// the comparison scripts can set it against matplotlib's file of the same plot.

#include <benchmark/benchmark.h>

#include <QFileInfo>
#include <QString>

namespace varonite::bench {

inline void report_file_size(benchmark::State& state, const QString& path)
{
    state.counters["file_bytes"] = benchmark::Counter(static_cast<double>(QFileInfo(path).size()));
}

}  // namespace varonite::bench
