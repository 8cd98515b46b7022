#pragma once
// Many analyses of a kind a compilation holds: an igneous suite from basalt to rhyolite
// (major oxides in wt %, traces in ppm that follow the silica and scatter by a factor
// of about two), with granitoid modes (Q, A, P), sandstone frameworks (Q, Fsp, R,
// Matrix) and waters (major ions in meq/L) among them. Drawn from a fixed seed: the
// same count gives the same analyses on every machine, and they crowd where most real
// data plot, the middle of every family's fields.

#include "core/sample.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace varonite::testing_support {

inline std::vector<SamplePtr> generated_analyses(int count, std::uint64_t seed = 1)
{
    // A small generator of our own: std::uniform_real_distribution is not the same on
    // every standard library.
    std::uint64_t state = seed * 0x9E3779B97F4A7C15ULL + 1;
    auto unit = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<double>(state >> 11) * (1.0 / 9007199254740992.0);
    };
    auto normal = [&] {
        const double u = std::max(unit(), 1e-12);
        return std::sqrt(-2.0 * std::log(u)) * std::cos(6.283185307179586 * unit());
    };
    auto scatter = [&](double value, double spread) { return value * std::exp(spread * normal()); };
    std::vector<SamplePtr> out;
    out.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        Sample s;
        s.sample_id = QStringLiteral("g%1").arg(i);
        s.name = s.sample_id;
        // How evolved the rock is, 0 (primitive basalt) to 1 (rhyolite), and how alkaline.
        const double t = std::clamp(0.45 + 0.28 * normal(), 0.0, 1.0);
        const double alkali = 0.5 + 0.25 * normal();
        const std::pair<const char*, double> majors[] = {
            {"SiO2", 46.0 + 30.0 * t + 1.5 * normal()},
            {"TiO2", std::max(0.05, 1.8 - 1.6 * t + 0.3 * normal())},
            {"Al2O3", 15.5 - 2.5 * t + 1.0 * normal()},
            {"Fe2O3", std::max(0.1, 2.5 - 1.8 * t + 0.5 * normal())},
            {"FeO", std::max(0.1, 9.0 - 8.0 * t + 1.2 * normal())},
            {"MnO", std::max(0.01, 0.18 - 0.12 * t + 0.03 * normal())},
            {"MgO", std::max(0.05, 8.5 * std::pow(1.0 - t, 1.6) + 0.3 + 1.0 * normal())},
            {"CaO", std::max(0.2, 11.0 - 10.0 * t + 1.0 * normal())},
            {"Na2O", std::max(0.5, 2.3 + 1.6 * t + 1.2 * (alkali - 0.5) + 0.4 * normal())},
            {"K2O", std::max(0.05, 0.3 + 4.2 * t * (0.5 + alkali) + 0.4 * normal())},
            {"P2O5", std::max(0.01, 0.25 - 0.15 * t + 0.06 * normal())}};
        for (const auto& [key, value] : majors) s.chemistry.insert_or_assign(QString::fromLatin1(key), value);
        // Incompatible elements rise with silica and with alkalinity; the compatible
        // ones fall.
        const double enriched = std::exp(1.6 * t + 0.8 * (alkali - 0.5));
        const std::pair<const char*, double> traces[] = {
            {"Rb", 8.0 * enriched * enriched}, {"Sr", 400.0 / std::sqrt(enriched)}, {"Ba", 150.0 * enriched},
            {"Zr", 90.0 * enriched},           {"Y", 25.0 * std::sqrt(enriched)},    {"Nb", 6.0 * enriched},
            {"Ta", 0.4 * enriched},            {"Hf", 2.4 * enriched},               {"Th", 1.2 * enriched * enriched},
            {"U", 0.4 * enriched * enriched},  {"La", 9.0 * enriched},               {"Ce", 20.0 * enriched},
            {"Nd", 12.0 * enriched},           {"Sm", 3.2 * std::sqrt(enriched)},    {"Eu", 1.1},
            {"Yb", 2.2 * std::sqrt(std::sqrt(enriched))},
            {"Lu", 0.33},                      {"Ga", 18.0 * std::sqrt(std::sqrt(enriched))},
            {"Zn", 80.0},                      {"Sc", 35.0 * (1.0 - 0.8 * t)},       {"V", 250.0 * (1.0 - 0.9 * t)},
            {"Cr", 200.0 * (1.0 - t) * (1.0 - t) + 2.0},
            {"Ni", 90.0 * (1.0 - t) * (1.0 - t) + 1.0}};
        for (const auto& [key, value] : traces)
            s.chemistry.insert_or_assign(QString::fromLatin1(key), scatter(value, 0.5));
        // Modes, frameworks and waters, spread over their triangles with a crowd in
        // the middle.
        auto closed = [&](double a, double b, double c) {
            const double sum = a + b + c;
            return std::array<double, 3>{100.0 * a / sum, 100.0 * b / sum, 100.0 * c / sum};
        };
        const auto qap = closed(scatter(30.0, 0.6), scatter(35.0, 0.6), scatter(35.0, 0.6));
        s.chemistry.insert_or_assign(QStringLiteral("Q"), qap[0]);
        s.chemistry.insert_or_assign(QStringLiteral("A"), qap[1]);
        s.chemistry.insert_or_assign(QStringLiteral("P"), qap[2]);
        const auto qfr = closed(scatter(60.0, 0.5), scatter(20.0, 0.7), scatter(20.0, 0.7));
        s.chemistry.insert_or_assign(QStringLiteral("Fsp"), qfr[1]);
        s.chemistry.insert_or_assign(QStringLiteral("R"), qfr[2]);
        s.chemistry.insert_or_assign(QStringLiteral("Matrix"), std::clamp(12.0 + 10.0 * normal(), 0.0, 60.0));
        const std::pair<const char*, double> ions[] = {
            {"Ca", scatter(3.0, 0.6)},  {"Mg", scatter(1.5, 0.6)},   {"Na", scatter(2.0, 0.7)},
            {"K", scatter(0.1, 0.5)},   {"HCO3", scatter(3.0, 0.6)}, {"Cl", scatter(1.5, 0.8)},
            {"SO4", scatter(1.0, 0.7)}, {"CO3", 0.0}};
        for (const auto& [key, value] : ions) s.chemistry.insert_or_assign(QString::fromLatin1(key), value);
        out.push_back(make_sample(std::move(s)));
    }
    return out;
}

}  // namespace varonite::testing_support
