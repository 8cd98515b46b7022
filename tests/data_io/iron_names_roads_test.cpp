// Every name a table gives total iron by ("FeO*", "FeOT", "Fe2O3 [total]", "FeO (total
// iron)") is a total on every road, and a second spelling of one total beside the first
// fills it sample by sample. Each table goes through the six roads and each sample's
// iron through the pages that read it (AFM's F, FeO(t) of the major oxides and of the
// variable grammar, the Fe-number of both iron modes, Whalen's FeO(t)/MgO); the test
// counts every figure that differs from the petrologist's and holds the count at zero.

#include "geochem/afm.h"
#include "geochem/frost.h"
#include "geochem/generic_xy.h"
#include "geochem/major_oxides.h"
#include "geochem/whalen.h"
#include "qstring_printer.h"
#include "table_roads.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

using namespace varonite;
using namespace varonite::testing::table_roads;

namespace {

constexpr double kFe2O3ToFeO = 0.8998;

struct IronSample {
    const char* name;
    double total;                   // all iron as FeO
    std::optional<double> ferrous;  // the sample's FeO, where it gives ferrous iron
};

struct IronNames {
    const char* name;
    Rows rows;  // MgO 7 and Na2O + K2O 4 in every sample
    std::vector<IronSample> samples;
};

Rows iron_table(const std::vector<std::string>& iron_headers, const std::vector<std::vector<std::string>>& iron_cells)
{
    Rows rows{{"Sample", "SiO2", "Na2O", "K2O", "MgO"}};
    rows[0].insert(rows[0].end(), iron_headers.begin(), iron_headers.end());
    for (std::size_t i = 0; i < iron_cells.size(); ++i) {
        std::vector<std::string> row{"S" + std::to_string(i + 1), "50", "2", "2", "7"};
        row.insert(row.end(), iron_cells[i].begin(), iron_cells[i].end());
        rows.push_back(std::move(row));
    }
    return rows;
}

const std::vector<IronNames>& iron_names()
{
    const double ferric_total = kFe2O3ToFeO * 10.78;
    static const std::vector<IronNames> cases{
        // A merged compilation: one source wrote FeOT, the other FeO*. Its only iron is
        // that total, read as its samples' iron as a lone total always is.
        {"FeOT beside FeO*", iron_table({"FeOT", "FeO*"}, {{"9.7", ""}, {"", "9.7"}}),
         {{"S1", 9.7, 9.7}, {"S2", 9.7, 9.7}}},
        {"FeO* beside FeOT", iron_table({"FeO*", "FeOT"}, {{"9.7", ""}, {"", "9.7"}}),
         {{"S1", 9.7, 9.7}, {"S2", 9.7, 9.7}}},
        {"FeO total beside FeOt", iron_table({"FeO total", "FeOt"}, {{"", "9.7"}, {"9.7", ""}}),
         {{"S1", 9.7, 9.7}, {"S2", 9.7, 9.7}}},
        {"Fe2O3T beside Fe2O3 [total]", iron_table({"Fe2O3T", "Fe2O3 [total]"}, {{"10.78", ""}, {"", "10.78"}}),
         {{"S1", ferric_total, std::nullopt}, {"S2", ferric_total, std::nullopt}}},
        // A total named in brackets or in words beside the other oxide of iron.
        {"Fe2O3 [total] beside FeO", iron_table({"FeO", "Fe2O3 [total]"}, {{"7", "10.78"}}),
         {{"S1", ferric_total, 7.0}}},
        {"FeO [total] beside Fe2O3", iron_table({"FeO [total]", "Fe2O3"}, {{"9.7", "3"}}), {{"S1", 9.7, std::nullopt}}},
        {"FeO (total iron)", iron_table({"FeO (total iron)"}, {{"9.7"}}), {{"S1", 9.7, 9.7}}},
        {"Fe2O3 (total iron)", iron_table({"Fe2O3 (total iron)"}, {{"10.78"}}), {{"S1", ferric_total, std::nullopt}}},
        {"FeO (total iron) beside Fe2O3 (total iron)",
         iron_table({"FeO (total iron)", "Fe2O3 (total iron)"}, {{"9.7", ""}, {"", "10.78"}}),
         {{"S1", 9.7, std::nullopt}, {"S2", ferric_total, std::nullopt}}},
        {"FeO (total iron) beside FeO", iron_table({"FeO", "FeO (total iron)"}, {{"7", "9.7"}}), {{"S1", 9.7, 7.0}}},
        // A lone total in the other spellings laboratories and compilations write.
        {"Fe2O3T alone", iron_table({"Fe2O3T"}, {{"10.78"}}), {{"S1", ferric_total, std::nullopt}}},
        {"Fe2O3* alone", iron_table({"Fe2O3*"}, {{"10.78"}}), {{"S1", ferric_total, std::nullopt}}},
        {"Fe2O3(t) alone", iron_table({"Fe2O3(t)"}, {{"10.78"}}), {{"S1", ferric_total, std::nullopt}}},
        {"Fe2O3tot alone", iron_table({"Fe2O3tot"}, {{"10.78"}}), {{"S1", ferric_total, std::nullopt}}},
        {"FeO(T) alone", iron_table({"FeO(T)"}, {{"9.7"}}), {{"S1", 9.7, 9.7}}},
        {"FeOtot alone", iron_table({"FeOtot"}, {{"9.7"}}), {{"S1", 9.7, 9.7}}},
        {"FEOT(WT%) alone", iron_table({"FEOT(WT%)"}, {{"9.7"}}), {{"S1", 9.7, 9.7}}},
        {"Fe2O3 total (wt%) beside FeO (wt%)", iron_table({"FeO (wt%)", "Fe2O3 total (wt%)"}, {{"7", "10.78"}}),
         {{"S1", ferric_total, 7.0}}},
        // The forms read before, still read.
        {"FeO* beside FeO", iron_table({"FeO", "FeO*"}, {{"7", "9.7"}}), {{"S1", 9.7, 7.0}}},
        {"FeO and Fe2O3", iron_table({"FeO", "Fe2O3"}, {{"7", "3"}}), {{"S1", 7.0 + kFe2O3ToFeO * 3.0, 7.0}}},
        {"FeO* alone", iron_table({"FeO*"}, {{"9.7"}}), {{"S1", 9.7, 9.7}}},
    };
    return cases;
}

bool close(std::optional<double> value, double expected)
{
    return value.has_value() && std::abs(*value - expected) <= 1e-9 * std::max(1.0, std::abs(expected));
}

}  // namespace

TEST(IronNames, EveryNameOfATotalIsATotalOnEveryRoadAndPage)
{
    QTemporaryDir dir;
    int n = 0;
    int figures = 0;
    QStringList wrong;
    for (const IronNames& c : iron_names()) {
        const Files files = write_table(dir, QStringLiteral("iron%1").arg(++n), c.rows);
        for (const Road& road : every_road(files)) {
            for (const IronSample& expected : c.samples) {
                const QString where = QStringLiteral("%1, %2, %3: ").arg(QString::fromUtf8(c.name),
                                                                          QString::fromStdString(road.name),
                                                                          QString::fromUtf8(expected.name));
                const Sample* sample = nullptr;
                for (const SamplePtr& s : road.dataset.samples)
                    if (s->name == QString::fromUtf8(expected.name)) sample = s.get();
                if (sample == nullptr) {
                    wrong.append(where + QStringLiteral("no sample\n") + all_warnings(road.dataset));
                    continue;
                }
                const double total = expected.total;
                const std::optional<AfmComponents> afm = afm_components(*sample);
                const std::pair<const char*, bool> pages[] = {
                    {"AFM F", afm.has_value() && close(afm->f, total)},
                    {"FeO(t)", close(major_oxide_value(*sample, QStringLiteral("FeO(t)")), total)},
                    {"FeO(t) of a formula", close(resolve_variable(*sample, QStringLiteral("FeO(t)")).value, total)},
                    {"Fe-number", close(frost_variable_value(*sample, QStringLiteral("Fe-number")), total / (total + 7.0))},
                    {"Whalen FeO(t)/MgO", close(whalen_variable_value(*sample, QStringLiteral("FeO(t)/MgO")), total / 7.0)},
                };
                for (const auto& [page, right] : pages) {
                    ++figures;
                    if (!right) wrong.append(where + QString::fromLatin1(page) + u'\n' + all_warnings(road.dataset));
                }
                // The Fe-number of ferrous iron reads the sample's FeO alone, and no total.
                ++figures;
                const std::optional<double> ferrous =
                    frost_variable_value(*sample, QStringLiteral("Fe-number"), {.iron_mode = FROST_IRON_FERROUS});
                const bool ferrous_right = expected.ferrous ? close(ferrous, *expected.ferrous / (*expected.ferrous + 7.0))
                                                            : !ferrous.has_value();
                if (!ferrous_right) wrong.append(where + QStringLiteral("ferrous Fe-number\n") + all_warnings(road.dataset));
            }
        }
    }
    EXPECT_GT(figures, 0);
    RecordProperty("figures", figures);
    RecordProperty("wrong", static_cast<int>(wrong.size()));
    EXPECT_EQ(wrong.size(), 0) << wrong.size() << " of " << figures << " figures wrong:\n"
                               << wrong.join(QStringLiteral("\n\n")).toStdString();
}

TEST(IronNames, ASecondSpellingOfATotalIsToldAsFillingTheFirst)
{
    QTemporaryDir dir;
    const Files files = write_table(dir, QStringLiteral("merged"), iron_table({"FeOT", "FeO*"}, {{"9.7", ""}, {"", "9.7"}}));
    for (const Road& road : every_road(files)) {
        const std::string what = road.name + "\n" + all_warnings(road.dataset).toStdString();
        for (const SamplePtr& sample : road.dataset.samples) {
            // One variable, not a second kept under its own name.
            EXPECT_TRUE(close(sample->value(QStringLiteral("FeOT")).has_value() ? sample->value(QStringLiteral("FeOT"))
                                                                                  : sample->value(QStringLiteral("FeO")),
                              9.7))
                << what;
            for (const auto& [key, value] : sample->chemistry) EXPECT_FALSE(key.contains(u"(2)")) << what;
        }
        bool told = false;
        for (const QString& warning : road.dataset.warnings)
            told = told || (warning.contains(u"'FeO*'") && warning.contains(u"'FeOT'") && warning.contains(u"first"));
        EXPECT_TRUE(told) << what;
    }
}
