// A supplement's layouts of analyses, on every road: a sideways table's phase blocks one
// under the other (the orthopyroxene's spots of each sample, then its olivine's, each a
// column's analysis of its own), and a header that gives its columns again side by side
// under the titles of a probe's routines (each an analysis of each row's sample), each
// beside its neighbour read as before.

#include "table_roads.h"

#include "core/sample.h"
#include "qstring_printer.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iomanip>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace varonite;
using namespace varonite::testing::table_roads;

namespace {

qsizetype lines_holding(const FileRoad& road, const QString& words)
{
    const QStringList lines = lines_said(road);
    return std::count_if(lines.begin(), lines.end(), [&](const QString& line) { return line.contains(words); });
}

// The samples of a road that hold a value of `key`, and whether any holds a numbered copy
// of it ("Ni60 (2)").
std::size_t holding(const FileRoad& road, const QString& key)
{
    std::size_t n = 0;
    for (const Sample* sample : samples_of(road))
        if (kept(*sample, key).has_value()) ++n;
    return n;
}

bool any_numbered_copy(const FileRoad& road, const QString& key)
{
    for (const Sample* sample : samples_of(road)) {
        for (const auto& [name, value] : sample->chemistry)
            if (name.startsWith(key + QStringLiteral(" ("))) return true;
        for (const auto& [name, value] : sample->extra_values)
            if (name.startsWith(key + QStringLiteral(" ("))) return true;
    }
    return false;
}

// A laser's spots in columns: a sample's name over the first of its spots, each spot's
// name under it, the detection limits beside the element labels (written with their
// isotope's mass, as a laser's software writes them); a block of each phase.
Rows spots_in_columns(bool olivine, const std::string& second_title = {})
{
    const std::vector<std::string> elements{"Li7",  "Sc45", "Ti49", "V51",   "Cr53",  "Mn55", "Co59",
                                            "Ni60", "Zn66", "Y89",  "La139", "Ce140", "Yb172"};
    const std::vector<double> opx{2.1, 15.7, 840.0, 96.0, 1790.0, 1270.0, 66.0, 815.0, 31.0, 0.92, 0.0011, 0.0086, 0.234};
    const std::vector<double> ol{2.4, 3.3, 24.1, 2.8, 42.0, 1250.0, 150.0, 3090.0, 48.8, 0.031, 0.0004, 0.0007, 0.0227};
    const std::vector<double> sigma{0.1, 0.4, 9.0, 2.0, 30.0, 9.0, 1.0, 9.0, 0.5, 0.02, 0.0002, 0.0003, 0.004};
    const auto figure = [](double v, int spot) {
        std::ostringstream text;
        text << std::setprecision(6) << v * (1.0 + 0.01 * spot);
        return text.str();
    };
    const auto block = [&](const std::string& phase, const std::vector<double>& base, Rows& rows) {
        rows.push_back({"Sample", "", "", "S1", "", "", "", "S2", "", ""});
        std::vector<std::string> spots{"Analysis", "DL", ""};
        for (int s = 0; s < 2; ++s) {
            for (int k = 1; k <= 3; ++k) spots.push_back(phase + "1-" + std::to_string(k));
            if (s == 0) spots.push_back("");
        }
        rows.push_back(spots);
        for (std::size_t e = 0; e < elements.size(); ++e) {
            std::vector<std::string> row{elements[e], "0.0001", ""};
            for (int s = 0; s < 2; ++s) {
                for (int k = 1; k <= 3; ++k) row.push_back(figure(base[e], 3 * s + k));
                if (s == 0) row.push_back("");
            }
            rows.push_back(row);
        }
    };
    Rows rows;
    block("Opx", opx, rows);
    if (olivine || !second_title.empty()) {
        rows.push_back({});
        if (!second_title.empty()) rows.push_back({second_title});
        block(second_title.empty() ? "Ol" : "Opx", second_title.empty() ? ol : sigma, rows);
    }
    return rows;
}

// Reference materials measured at two resolutions, each run a block of its own under its
// title, one under the other in the same columns: each material's mean, its spread, the
// accepted values, their deviation and the limits, its count of measurements in its name.
// The medium resolution's isotopes are written with their mode ("NaMR23").
Rows reference_runs(bool medium)
{
    struct Line {
        std::string label;
        double basalt;
        double olivine;
    };
    const auto figure = [](double v) {
        std::ostringstream text;
        text << std::setprecision(8) << v;
        return text.str();
    };
    const auto block = [&](const std::string& title, const std::string& basalt, const std::string& olivine,
                           const std::vector<Line>& elements, Rows& rows) {
        rows.push_back({title});
        rows.push_back({"Element", "Unit", basalt, "", "", "", "", "", olivine, "", ""});
        rows.push_back({"", "", "Measured value (Averaged)", "1 RSD", "Reference Values", "RD", "DL", "",
                        "Measured value (Averaged)", "1 RSD", "DL"});
        for (const Line& e : elements)
            rows.push_back({e.label, "\u00b5g/g", figure(e.basalt), "0.031", figure(e.basalt * 0.97), "0.031", "0.0615", "",
                            figure(e.olivine), "0.045", "0.0147"});
    };
    Rows rows{{"Table S2a Average values of replicate analyses of reference materials"}};
    block("Low resolution", "BIR-1G (N=12)", "SCOl (N=18)",
          {{"Li7", 3.0933, 1.8955}, {"Sc45", 40.688, 5.325}, {"Ti49", 6280.8, 58.907}, {"V51", 329.12, 5.4228},
           {"Cr53", 392.19, 125.77}, {"Mn55", 1611.8, 1398.9}, {"Co59", 53.723, 150.35}, {"Ni60", 178.53, 2768.8},
           {"Zn66", 81.129, 85.077}, {"La139", 0.54133, 0.00041}},
          rows);
    if (medium) {
        rows.push_back({});
        block("Medium resolution", "BIR-1G (N=8)", "SCOl (N=12)",
              {{"NaMR23", 13344.6, 71.194}, {"AlMR27", 82663.8, 110.24}, {"ScMR45", 43.739, 4.6933},
               {"TiMR49", 5985.96, 54.535}, {"VMR51", 317.76, 5.0233}, {"CrMR53", 362.20, 113.04},
               {"NiMR60", 182.89, 2893.5}},
              rows);
    }
    rows.push_back({"N, number of measurements; RSD, relative standard deviation; RD, relative deviation; DL, detection limit."});
    return rows;
}

// Each material's analysis is named by its column's name on the quick roads; the review
// names the analyses of a sideways table by names of its own.
void expect_named_by_their_columns(const FileRoad& road, std::initializer_list<std::pair<const Sample*, const char*>> named)
{
    if (road.workbook && road.name == "review") return;
    for (const auto& [sample, name] : named) EXPECT_EQ(sample, sample_named(road, QString::fromUtf8(name))) << name;
}

}  // namespace

// One block of spots: six analyses, each named by its sample and its spot. Two blocks of
// two phases under the same samples: twelve, the olivine's Ni its own, never a numbered
// copy inside the orthopyroxene's analysis. A second block under a title of its
// uncertainties is no analysis.
TEST(SupplementLayouts, APhaseBlockUnderAnotherGivesAnalysesOfItsOwn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    on_every_road(dir, "one_phase", spots_in_columns(false), [](const FileRoad& road) {
        EXPECT_EQ(holding(road, QStringLiteral("Ni")), 6u);
        if (!road.workbook || road.name != "review") {
            EXPECT_NE(sample_named(road, QStringLiteral("S1 Opx1-2")), nullptr);
            EXPECT_NE(sample_named(road, QStringLiteral("S2 Opx1-3")), nullptr);
        }
    });
    on_every_road(dir, "two_phases", spots_in_columns(true), [](const FileRoad& road) {
        EXPECT_EQ(holding(road, QStringLiteral("Ni")), 12u);
        EXPECT_FALSE(any_numbered_copy(road, QStringLiteral("Ni60")));
        EXPECT_FALSE(any_numbered_copy(road, QStringLiteral("Ni")));
        EXPECT_EQ(lines_holding(road, QStringLiteral("blocks of analyses one under the other")), 1);
        if (!road.workbook || road.name != "review") {
            const Sample* olivine = sample_named(road, QStringLiteral("S2 Ol1-1"));
            ASSERT_NE(olivine, nullptr);
            EXPECT_NEAR(kept(*olivine, QStringLiteral("Ni")).value_or(0.0), 3090.0 * 1.04, 0.1);
        }
    });
    on_every_road(dir, "phase_and_sigma", spots_in_columns(false, "2 sigma error"), [](const FileRoad& road) {
        EXPECT_EQ(holding(road, QStringLiteral("Ni")), 6u);
        EXPECT_EQ(lines_holding(road, QStringLiteral("blocks of analyses one under the other")), 0);
    });
}

// A probe's routines side by side, each under its title in the row under the header,
// each repeating the oxides, over each sample's title and its grain means: each mean gives
// an analysis of each routine, named with its title; one routine alone, and copies titled
// as their uncertainties, read as before (the copies kept under their numbered names).
TEST(SupplementLayouts, RoutinesSideBySideAreAnalysesOfTheirOwn)
{
    const std::vector<std::string> oxides{"Al2O3", "Cr2O3", "FeO", "MgO", "NiO", "Total"};
    const auto table = [&](const std::vector<std::string>& titles) {
        Rows rows;
        std::vector<std::string> header{"Sample"};
        std::vector<std::string> title_row{""};
        for (std::size_t g = 0; g < titles.size(); ++g) {
            if (g > 0) {
                header.push_back("");
                title_row.push_back("");
            }
            for (std::size_t k = 0; k < oxides.size(); ++k) {
                header.push_back(oxides[k]);
                title_row.push_back(k == 0 ? titles[g] : "");
            }
        }
        rows.push_back(header);
        rows.push_back(title_row);
        int i = 0;
        for (const std::string name :
             {"S02 (lherzolite)", "S02_1 avg (n=5)", "S02_2 avg (n=5)", "S04 (harzburgite)", "S04_1 avg (n=4)", "S04_2 avg (n=5)"}) {
            ++i;
            std::vector<std::string> row{name};
            if (name.find("(n=") == std::string::npos) {
                rows.push_back(row);
                continue;
            }
            for (std::size_t g = 0; g < titles.size(); ++g) {
                if (g > 0) row.push_back("");
                const double shift = 0.4 * static_cast<double>(g) + 0.3 * i;
                for (const double v : {58.9, 8.52, 10.65, 20.65, 0.375, 99.1}) {
                    std::ostringstream text;
                    text << std::fixed << std::setprecision(2) << v + shift;
                    row.push_back(text.str());
                }
            }
            rows.push_back(row);
        }
        return rows;
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    on_every_road(dir, "four_routines",
                  table({"(1) Al-spinel std (XPP)", "(2) Cr-spinel std (XPP)", "(3) Cr-spinel std (Armstrong)",
                         "(4) Cr-spinel std (ZAF)"}),
                  [](const FileRoad& road) {
                      EXPECT_EQ(sample_names_of(road).size(), 16);
                      EXPECT_FALSE(any_numbered_copy(road, QStringLiteral("Al2O3")));
                      const Sample* third = sample_named(road, QStringLiteral("S02_2 avg (n=5) (3) Cr-spinel std (Armstrong)"));
                      ASSERT_NE(third, nullptr);
                      // 58.9 + 0.4 * 2 + 0.3 * 3
                      EXPECT_NEAR(kept(*third, QStringLiteral("Al2O3")).value_or(0.0), 60.6, 0.01);
                      EXPECT_EQ(lines_holding(road, QStringLiteral("again side by side, 4 copies in all")), 1);
                  });
    on_every_road(dir, "one_routine", table({"(1) Al-spinel std (XPP)"}), [](const FileRoad& road) {
        for (const char* name : {"S02_1 avg (n=5)", "S02_2 avg (n=5)", "S04_1 avg (n=4)", "S04_2 avg (n=5)"})
            EXPECT_NE(sample_named(road, QString::fromLatin1(name)), nullptr) << name;
        EXPECT_EQ(holding(road, QStringLiteral("Al2O3")), 4u);
        EXPECT_EQ(lines_holding(road, QStringLiteral("again side by side")), 0);
    });
    on_every_road(dir, "values_and_sigma", table({"Mean", "2 sigma"}), [](const FileRoad& road) {
        EXPECT_EQ(lines_holding(road, QStringLiteral("again side by side,")), 0);
        const Sample* mean = sample_named(road, QStringLiteral("S04_1 avg (n=4)"));
        ASSERT_NE(mean, nullptr);
        EXPECT_NEAR(kept(*mean, QStringLiteral("Al2O3")).value_or(0.0), 58.9 + 1.5, 0.01);
    });
}

// Two runs of the same reference materials, one block under the other under its title and
// its own header line (the materials named again with the run's count): each run's means
// are analyses of their own, the second's elements, read through the resolution written
// in their labels, its own values and never numbered copies inside the first's analyses.
// The first block alone holds no blocks.
TEST(SupplementLayouts, ARunUnderItsOwnTitleAndHeaderGivesAnalysesOfItsOwn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto with = [](const FileRoad& road, const QString& key, double value) -> const Sample* {
        for (const Sample* sample : samples_of(road))
            if (const std::optional<double> v = kept(*sample, key); v && std::abs(*v - value) < 1e-6 * value) return sample;
        return nullptr;
    };
    on_every_road(dir, "two_runs", reference_runs(true), [&](const FileRoad& road) {
        EXPECT_FALSE(any_numbered_copy(road, QStringLiteral("Sc")));
        EXPECT_FALSE(any_numbered_copy(road, QStringLiteral("Ni")));
        const Sample* basalt_low = with(road, QStringLiteral("Sc"), 40.688);
        ASSERT_NE(basalt_low, nullptr);
        EXPECT_FALSE(kept(*basalt_low, QStringLiteral("Na")).has_value());
        EXPECT_NEAR(kept(*basalt_low, QStringLiteral("Ni")).value_or(0.0), 178.53, 1e-6);
        const Sample* basalt_medium = with(road, QStringLiteral("Na"), 13344.6);
        ASSERT_NE(basalt_medium, nullptr);
        EXPECT_NEAR(kept(*basalt_medium, QStringLiteral("Sc")).value_or(0.0), 43.739, 1e-6);
        EXPECT_FALSE(kept(*basalt_medium, QStringLiteral("Li")).has_value());
        const Sample* olivine_medium = with(road, QStringLiteral("Ni"), 2893.5);
        ASSERT_NE(olivine_medium, nullptr);
        EXPECT_NEAR(kept(*olivine_medium, QStringLiteral("Al")).value_or(0.0), 110.24, 1e-6);
        expect_named_by_their_columns(road, {{basalt_medium, "BIR-1G (N=8)"}, {olivine_medium, "SCOl (N=12)"}});
    });
    // The first run alone, its isotopes the only names of its elements, is the same
    // sideways table: each material's mean an analysis, never a table of one result a
    // line whose uncertainty column names the samples.
    on_every_road(dir, "one_run", reference_runs(false), [&](const FileRoad& road) {
        EXPECT_EQ(lines_holding(road, QStringLiteral("blocks of analyses one under the other")), 0);
        EXPECT_EQ(lines_holding(road, QStringLiteral("one result per row")), 0);
        EXPECT_EQ(samples_of(road).size(), 2u);
        const Sample* basalt = with(road, QStringLiteral("Sc"), 40.688);
        ASSERT_NE(basalt, nullptr);
        EXPECT_NEAR(kept(*basalt, QStringLiteral("Ni")).value_or(0.0), 178.53, 1e-6);
        const Sample* olivine = with(road, QStringLiteral("Ni"), 2768.8);
        ASSERT_NE(olivine, nullptr);
        EXPECT_NEAR(kept(*olivine, QStringLiteral("Cr")).value_or(0.0), 125.77, 1e-6);
        expect_named_by_their_columns(road, {{basalt, "BIR-1G (N=12)"}, {olivine, "SCOl (N=18)"}});
    });
}
