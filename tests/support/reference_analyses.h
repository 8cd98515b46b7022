/*
 * Builds a fixed table of named analyses and turns each row into a sample on every call. Whole
 * rocks pass through a helper that pairs a bare list of oxide values with their names by position,
 * while modes and the sandstone framework spell out their keys. The final loop treats both kinds
 * alike, copying the pairs into the chemistry map and using the name as the sample's id. Samples
 * come out in table order.
 */
#pragma once
// Fifteen analyses a geologist plots to check a figure: ten whole-rock reference
// materials and a mean (major oxides in wt %, traces in ppm, certificate values
// rounded), four granitoid modes (Q, A, P in volume %) and one sandstone's framework
// (Q, Fsp, R, Matrix). Between them they land in most fields of every family, often
// where the field names stand.

#include "core/sample.h"

#include <QString>

#include <utility>
#include <vector>

namespace varonite::testing_support {

inline std::vector<SamplePtr> reference_analyses()
{
    // One row before it becomes a sample: its name and its key and value pairs, in the order they
    // are written.
    struct Analysis {
        const char* name;
        std::vector<std::pair<const char*, double>> values;
    };
    // SiO2 TiO2 Al2O3 Fe2O3 FeO MnO MgO CaO Na2O K2O P2O5, then traces.
    auto rock = [](const char* name, std::vector<double> m, std::vector<std::pair<const char*, double>> traces) {
        // The order here gives the bare numbers below their meaning, so it must change together
        // with every rock row. In the JB-2 row, 53.25 is first and becomes SiO2, 9.95 is fifth and
        // becomes FeO, and 0.10 is last and becomes P2O5.
        static const char* const oxides[] = {"SiO2", "TiO2", "Al2O3", "Fe2O3", "FeO", "MnO",
                                             "MgO",  "CaO",  "Na2O",  "K2O",   "P2O5"};
        Analysis a{name, {}};
        // A row may hold at most eleven major values, since a twelfth would read past the name
        // table; a shorter row just leaves the last oxides out.
        for (std::size_t i = 0; i < m.size(); ++i) a.values.emplace_back(oxides[i], m[i]);
        for (const auto& t : traces) a.values.push_back(t);
        return a;
    };
    // Names double as sample ids, so each row needs its own. An element that a row does not list
    // is absent from the sample, not zero: Zn is given for the A-type mean alone. Q, A and P add
    // up to 100 in each mode, as in Q03 with 30 + 3 + 67, and the sandstone's Q, Fsp and R do too,
    // with Matrix counted apart from them.
    const std::vector<Analysis> analyses = {
        rock("JB-2", {53.25, 1.19, 14.64, 3.20, 9.95, 0.20, 4.62, 9.82, 2.04, 0.42, 0.10},
             {{"Zr", 51}, {"Y", 24.9}, {"Nb", 1.6}, {"Rb", 7.4}, {"Sr", 178}, {"Ba", 222}, {"La", 2.35},
              {"Ce", 6.8}, {"Yb", 2.5}, {"Th", 0.35}, {"Ta", 0.1}, {"Ga", 17}, {"Hf", 1.4}}),
        rock("BHVO-2", {49.90, 2.73, 13.50, 1.80, 9.45, 0.17, 7.23, 11.40, 2.22, 0.52, 0.27},
             {{"Zr", 172}, {"Y", 26}, {"Nb", 18.1}, {"Rb", 9.8}, {"Sr", 389}, {"Ba", 130}, {"La", 15.2},
              {"Ce", 37.5}, {"Yb", 2.0}, {"Th", 1.2}, {"Ta", 1.14}, {"Ga", 21.7}, {"Hf", 4.36}}),
        rock("BCR-2", {54.10, 2.26, 13.50, 3.30, 9.45, 0.20, 3.59, 7.12, 3.16, 1.79, 0.35},
             {{"Zr", 188}, {"Y", 37}, {"Nb", 12.6}, {"Rb", 46.9}, {"Sr", 346}, {"Ba", 683}, {"La", 25},
              {"Ce", 53}, {"Yb", 3.38}, {"Th", 5.9}, {"Ta", 0.74}, {"Ga", 23}, {"Hf", 4.8}}),
        rock("W-2", {52.68, 1.06, 15.45, 1.60, 8.30, 0.17, 6.37, 10.86, 2.14, 0.63, 0.13},
             {{"Zr", 94}, {"Y", 24}, {"Nb", 7.9}, {"Rb", 21}, {"Sr", 194}, {"Ba", 182}, {"La", 10},
              {"Ce", 23}, {"Yb", 2.1}, {"Th", 2.4}, {"Ta", 0.5}, {"Ga", 18}, {"Hf", 2.56}}),
        rock("JA-2", {56.40, 0.66, 15.40, 1.20, 4.50, 0.11, 7.60, 6.30, 3.10, 1.80, 0.15},
             {{"Zr", 116}, {"Y", 18}, {"Nb", 9.5}, {"Rb", 73}, {"Sr", 248}, {"Ba", 317}, {"La", 16},
              {"Ce", 33}, {"Yb", 1.7}, {"Th", 5}, {"Ta", 0.8}, {"Ga", 17}, {"Hf", 2.9}}),
        rock("AGV-2", {59.30, 1.05, 16.91, 2.60, 3.70, 0.10, 1.79, 5.20, 4.19, 2.88, 0.48},
             {{"Zr", 230}, {"Y", 20}, {"Nb", 15}, {"Rb", 68.6}, {"Sr", 658}, {"Ba", 1140}, {"La", 38},
              {"Ce", 68}, {"Yb", 1.6}, {"Th", 6.1}, {"Ta", 0.89}, {"Ga", 20}, {"Hf", 5.08}}),
        rock("GSP-2", {66.60, 0.66, 14.90, 2.00, 2.60, 0.04, 0.96, 2.10, 2.78, 5.38, 0.29},
             {{"Zr", 550}, {"Y", 28}, {"Nb", 27}, {"Rb", 245}, {"Sr", 240}, {"Ba", 1340}, {"La", 180},
              {"Ce", 410}, {"Yb", 1.6}, {"Th", 105}, {"Ta", 0.9}, {"Ga", 22}, {"Hf", 14}}),
        rock("G-2", {69.14, 0.48, 15.38, 1.08, 1.45, 0.03, 0.75, 1.96, 4.07, 4.48, 0.14},
             {{"Zr", 309}, {"Y", 11}, {"Nb", 12}, {"Rb", 170}, {"Sr", 478}, {"Ba", 1882}, {"La", 89},
              {"Ce", 160}, {"Yb", 0.8}, {"Th", 24.7}, {"Ta", 0.88}, {"Ga", 23}, {"Hf", 7.9}}),
        rock("JR-1", {75.45, 0.11, 12.83, 0.20, 0.62, 0.10, 0.12, 0.67, 4.02, 4.41, 0.02},
             {{"Zr", 101}, {"Y", 45}, {"Nb", 15.2}, {"Rb", 257}, {"Sr", 29}, {"Ba", 40}, {"La", 19.7},
              {"Ce", 47.2}, {"Yb", 4.55}, {"Th", 26.7}, {"Ta", 1.86}, {"Ga", 16}, {"Hf", 4.5}}),
        rock("A-type mean", {73.81, 0.26, 12.40, 1.24, 1.58, 0.06, 0.20, 0.75, 4.07, 4.65, 0.04},
             {{"Zr", 528}, {"Y", 75}, {"Nb", 37}, {"Rb", 169}, {"Sr", 48}, {"Ba", 352}, {"La", 70},
              {"Ce", 137}, {"Yb", 7.0}, {"Th", 23}, {"Ta", 4.0}, {"Ga", 24.6}, {"Hf", 13}, {"Zn", 120}}),
        {"Q03", {{"Q", 30}, {"A", 3}, {"P", 67}}},
        {"Q04", {{"Q", 28}, {"A", 22}, {"P", 50}}},
        {"Q07", {{"Q", 70}, {"A", 15}, {"P", 15}}},
        {"Q08", {{"Q", 12}, {"A", 45}, {"P", 43}}},
        {"S06", {{"Q", 55}, {"Fsp", 10}, {"R", 35}, {"Matrix", 5}}},
    };
    std::vector<SamplePtr> out;
    for (const Analysis& a : analyses) {
        Sample s;
        s.sample_id = QString::fromLatin1(a.name);
        s.name = s.sample_id;
        // If a row named the same key twice, the later value would replace the earlier one.
        for (const auto& [key, value] : a.values) s.chemistry.insert_or_assign(QString::fromLatin1(key), value);
        out.push_back(make_sample(std::move(s)));
    }
    return out;
}

}  // namespace varonite::testing_support
