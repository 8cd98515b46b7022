#pragma once
// What the import benchmarks share: a synthetic CSV of rock analyses, the timing of
// a CSV file's import up to the datasets in hand, and a wait for the event loop to
// fall idle after a step.

#include "data_io/geochem_import.h"

#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QFile>
#include <QString>
#include <QThread>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace varonite::bench {

inline double ms_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Runs the event loop until nothing happened for `quiet_ms`; the time of the last
// event handled, or a negative value when it was still busy at `cap_ms`.
inline double run_until_idle(double quiet_ms = 50.0, double cap_ms = 3000.0)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    Clock::time_point last = start;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    while (std::chrono::duration<double, std::milli>(Clock::now() - last).count() < quiet_ms) {
        if (ms_since(start) > cap_ms) return -1.0;
        if (dispatcher->processEvents(QEventLoop::AllEvents)) last = Clock::now();
        else QThread::msleep(1);
    }
    return std::chrono::duration<double, std::milli>(last - start).count();
}

// 40 columns: name, group, lithology, 12 major oxides, 25 trace elements; nine groups.
inline QString write_rock_csv(const QString& path, int rows)
{
    static const char* majors[] = {"SiO2", "TiO2", "Al2O3", "Fe2O3", "FeO", "MnO", "MgO", "CaO", "Na2O", "K2O", "P2O5", "LOI"};
    static const char* traces[] = {"Rb", "Sr", "Ba", "Y",  "Zr", "Nb", "Th", "U",  "La", "Ce", "Pr", "Nd", "Sm",
                                   "Eu", "Gd", "Tb", "Dy", "Ho", "Er", "Tm", "Yb", "Lu", "Hf", "Ta", "Pb"};
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    std::string header = "Sample,Group,Lithology";
    for (const char* name : majors) header += std::string(",") + name;
    for (const char* name : traces) header += std::string(",") + name;
    header += '\n';
    file.write(header.c_str());
    std::mt19937 random(47);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::string line;
    char number[32];
    for (int row = 0; row < rows; ++row) {
        line = "R-" + std::to_string(row) + ",G" + std::to_string(row % 9) + ",basalto";
        const double silica = 42.0 + 33.0 * unit(random);
        const double major_values[] = {silica,
                                       0.2 + 2.5 * unit(random),
                                       12.0 + 6.0 * unit(random),
                                       1.0 + 4.0 * unit(random),
                                       1.0 + 9.0 * unit(random),
                                       0.05 + 0.2 * unit(random),
                                       0.5 + 10.0 * unit(random),
                                       1.0 + 11.0 * unit(random),
                                       1.5 + 4.5 * unit(random),
                                       0.1 + 5.0 * unit(random),
                                       0.05 + 0.6 * unit(random),
                                       0.1 + 3.0 * unit(random)};
        for (double value : major_values) {
            std::snprintf(number, sizeof number, ",%.3f", value);
            line += number;
        }
        for (int t = 0; t < 25; ++t) {
            std::snprintf(number, sizeof number, ",%.3f", 0.5 + 200.0 * unit(random) / (1 + t % 7));
            line += number;
        }
        line += '\n';
        file.write(line.data(), static_cast<qint64>(line.size()));
    }
    return path;
}

// Imports `path` once per round; freeing the previous round's samples is left out of
// the timing.
inline void time_csv_to_datasets(benchmark::State& state, const QString& path)
{
    std::vector<Dataset> previous;
    for (auto _ : state) {
        std::vector<Dataset> datasets = import_geochem_datasets(path);
        benchmark::DoNotOptimize(datasets.front().samples.size());
        state.PauseTiming();
        previous = std::move(datasets);
        previous.clear();
        state.ResumeTiming();
    }
}

}  // namespace varonite::bench
