#pragma once
// What the import benchmarks share: synthetic CSVs of rock analyses (a 40-column
// one and a 57-column compilation that feeds every diagram family), the timing of
// a CSV file's import up to the datasets in hand, and a wait for the event loop to
// fall idle after a step.

#include "data_io/entry/geochem_import.h"

#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QFile>
#include <QString>
#include <QThread>

#include <benchmark/benchmark.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace varonite::bench {

// ",value" written with a point whatever the locale (printf's %f follows LC_NUMERIC, and
// the program under measure sets the user's locale).
inline void append_number(std::string& line, double value, std::chars_format format, int precision)
{
    char number[64];
    const auto [end, error] = std::to_chars(number, number + sizeof number, value, format, precision);
    line += ',';
    if (error == std::errc()) line.append(number, end);
}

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

// The first `count` of SiO2, TiO2, Al2O3, Fe2O3, FeO, MnO, MgO, CaO, Na2O, K2O, P2O5 and
// LOI in wt%, drawn in that order, each from a range typical of igneous rocks.
inline std::vector<double> major_oxide_values(std::mt19937& random, std::uniform_real_distribution<double>& unit,
                                              int count)
{
    static const double ranges[][2] = {{42.0, 33.0}, {0.2, 2.5},  {12.0, 6.0}, {1.0, 4.0}, {1.0, 9.0},  {0.05, 0.2},
                                       {0.5, 10.0},  {1.0, 11.0}, {1.5, 4.5},  {0.1, 5.0}, {0.05, 0.6}, {0.1, 3.0}};
    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) values.push_back(ranges[i][0] + ranges[i][1] * unit(random));
    return values;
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
    for (int row = 0; row < rows; ++row) {
        line = "R-" + std::to_string(row) + ",G" + std::to_string(row % 9) + ",basalto";
        for (double value : major_oxide_values(random, unit, 12)) {
            append_number(line, value, std::chars_format::fixed, 3);
        }
        for (int t = 0; t < 25; ++t) {
            append_number(line, 0.5 + 200.0 * unit(random) / (1 + t % 7), std::chars_format::fixed, 3);
        }
        line += '\n';
        file.write(line.data(), static_cast<qint64>(line.size()));
    }
    return path;
}

// The compilation geochemists hold, 57 columns that feed every diagram family:
// sample, group, 11 major oxides (TAS, AFM, Harker, the alkalinity and Frost
// indices), 15 traces (the spider's large-ion and high-field elements, Ti for the
// Pearce–Cann and Pearce templates; Sc and V stay columns of their own), the 14 REE,
// the QAPF modes (Q, A, P, Foid) and the QFR ones (Fsp, R, Matrix, with Q shared),
// and 8 water ions (Piper, Stiff). With `empty_fraction` above 0, that share of the
// trace and REE cells is left empty at random, as in compilations from many sources.
inline QString write_compilation_csv(const QString& path, int rows, double empty_fraction = 0.0)
{
    static const char* majors[] = {"SiO2", "TiO2", "Al2O3", "Fe2O3", "FeO", "MnO", "MgO", "CaO", "Na2O", "K2O", "P2O5"};
    static const char* traces[] = {"Rb", "Cs", "Ba", "Th", "U", "Nb", "Ta", "Pb", "Sr", "Zr", "Hf", "Y", "Ti", "Sc", "V"};
    // Typical MORB-to-arc ranges in ppm: lower end and spread.
    static const double trace_ranges[][2] = {{2, 150},  {0.05, 5}, {10, 900}, {0.1, 15}, {0.05, 4},
                                             {1, 60},   {0.05, 4}, {0.5, 30}, {80, 700}, {40, 400},
                                             {1, 10},   {10, 50},  {3000, 12000}, {10, 50}, {100, 350}};
    static const char* rees[] = {"La", "Ce", "Pr", "Nd", "Sm", "Eu", "Gd", "Tb", "Dy", "Ho", "Er", "Tm", "Yb", "Lu"};
    // Chondrite-like pattern scaled by an enrichment factor: light REE enriched.
    static const double ree_base[] = {0.237, 0.613, 0.0928, 0.457, 0.148, 0.0563, 0.199,
                                      0.0361, 0.246, 0.0546, 0.16, 0.0247, 0.161, 0.0246};
    static const char* modes[] = {"Q", "A", "P", "Foid", "Fsp", "R", "Matrix"};
    static const char* ions[] = {"Na", "K", "Ca", "Mg", "Cl", "SO4", "HCO3", "CO3"};
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    std::string header = "Sample,Group";
    for (const char* name : majors) header += std::string(",") + name;
    for (const char* name : traces) header += std::string(",") + name;
    for (const char* name : rees) header += std::string(",") + name;
    for (const char* name : modes) header += std::string(",") + name;
    for (const char* name : ions) header += std::string(",") + name;
    header += '\n';
    file.write(header.c_str());
    std::mt19937 random(57);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::string line;
    const auto put = [&](double value, bool may_be_empty) {
        if (may_be_empty && empty_fraction > 0.0 && unit(random) < empty_fraction) {
            line += ',';
            return;
        }
        append_number(line, value, std::chars_format::general, 5);
    };
    for (int row = 0; row < rows; ++row) {
        line = "C-" + std::to_string(row) + ",G" + std::to_string(row % 12);
        for (double value : major_oxide_values(random, unit, 11)) put(value, false);
        for (const auto& range : trace_ranges) put(range[0] + range[1] * unit(random), true);
        const double enrichment = 10.0 + 190.0 * unit(random);
        const double slope = 0.4 + 0.6 * unit(random);
        for (int r = 0; r < 14; ++r)
            put(ree_base[r] * enrichment * (slope + (1.0 - slope) * (13 - r) / 13.0) * (0.9 + 0.2 * unit(random)), true);
        // Q and Foid exclude each other in a rock: one of them is zero.
        const bool undersaturated = unit(random) < 0.2;
        const double q = undersaturated ? 0.0 : 5.0 + 55.0 * unit(random);
        const double a = 5.0 + 40.0 * unit(random);
        const double p = 5.0 + 50.0 * unit(random);
        const double foid = undersaturated ? 5.0 + 40.0 * unit(random) : 0.0;
        const double mode_values[] = {q, a, p, foid, 5.0 + 45.0 * unit(random), 5.0 + 40.0 * unit(random),
                                      2.0 + 30.0 * unit(random)};
        for (double value : mode_values) put(value, false);
        const double ion_values[] = {5.0 + 200.0 * unit(random),  0.5 + 20.0 * unit(random), 5.0 + 150.0 * unit(random),
                                     1.0 + 60.0 * unit(random),   5.0 + 300.0 * unit(random), 5.0 + 250.0 * unit(random),
                                     20.0 + 400.0 * unit(random), 0.1 + 10.0 * unit(random)};
        for (double value : ion_values) put(value, false);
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
