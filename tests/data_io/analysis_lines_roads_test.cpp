// Which lines of a table are analyses, on every road: a field survey's table of one
// variable without a column of names, a standard's recoveries under its runs with the
// blank row and the session's label a microprobe's export writes between blocks, and
// a water's ion given by two columns, one written as the variable is named. Each case
// beside its sound neighbour.

#include "table_roads.h"

#include "core/sample.h"
#include "qstring_printer.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <string>
#include <vector>

using namespace varonite;
using namespace varonite::testing::table_roads;

namespace {

// How many samples a road stored over all its datasets.
qsizetype sample_count(const FileRoad& road)
{
    return static_cast<qsizetype>(samples_of(road).size());
}

}  // namespace

// A field survey of one variable (sulphate) beside its pH, conductance and discharge,
// its sites named by a column no header reads as the samples' and given twice (a dry
// and a wet season): every road takes each row, as the review does. Beside it the same
// survey with a second variable, and a table of one
// variable with a column of names.
TEST(AnalysisLines, AFieldSurveyOfOneVariableWithoutANameColumnKeepsEveryRow)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        std::string what;
        Rows rows;
        qsizetype samples;
    };
    const std::vector<Case> cases{
        {"one variable, sites given twice",
         {{"Site", "pH", "DO_mg_L", "SC_uS_cm", "sulfate_mg_L", "Q_L_s", "season"},
          {"1C", "3.0", "3.5", "10440", "5100", "0.03", "dry"},
          {"1C", "3.2", "3.6", "6370", "6480", "0.05", "wet"},
          {"2C", "3.3", "0.8", "9470", "17000", "0.01", "dry"},
          {"2C", "3.1", "2.5", "6800", "19300", "0.1", "wet"}},
         4},
        {"two variables, sites given twice",
         {{"Site", "pH", "Cl_mg_L", "sulfate_mg_L", "season"},
          {"1C", "3.0", "12", "5100", "dry"},
          {"1C", "3.2", "14", "6480", "wet"},
          {"2C", "3.3", "9", "17000", "dry"},
          {"2C", "3.1", "11", "19300", "wet"}},
         4},
        {"one variable with a column of names",
         {{"Sample", "pH", "sulfate_mg_L"}, {"W-1", "3.0", "5100"}, {"W-2", "3.2", "6480"}, {"W-3", "6.4", "322"}},
         3},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        on_every_road(dir, "survey_" + std::to_string(++n), c.rows, [&](const FileRoad& road) {
            EXPECT_EQ(sample_count(road), c.samples);
            EXPECT_FALSE(says(road, QStringLiteral("Missing sample name column")));
        });
    }
}

// A water's cations given by an ion chromatograph's columns ("Ca_IC") and again by a
// column written as the variable is named ("Ca") that fills the first's gaps: every
// road reads the first where it gives a value and the second elsewhere, the review too,
// which proposes the sheet and imports it rather than blocking on two fields of one
// name. Beside it the same water with only the chromatograph's columns, and with only
// the plain ones.
TEST(AnalysisLines, AnIonGivenByItsMethodsColumnAndItsPlainNameIsReadOnEveryRoad)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        std::string what;
        Rows rows;
        std::vector<double> calcium;  // of each sample, in order
    };
    const std::vector<Case> cases{
        {"both columns",
         {{"ID", "Date", "Ca_IC", "Mg_IC", "Cl", "SO4", "Ca", "Mg"},
          {"CR-1", "2019-06-01", "12.5", "3.1", "4.2", "8.8", "", ""},
          {"CR-2", "2019-06-02", "14.0", "3.4", "4.9", "9.1", "", ""},
          {"CR-3", "2019-06-03", "", "", "5.1", "9.9", "13.2", "3.3"},
          {"CR-4", "2019-06-04", "11.8", "2.9", "3.8", "7.6", "", ""}},
         {12.5, 14.0, 13.2, 11.8}},
        {"the chromatograph's columns alone",
         {{"ID", "Date", "Ca_IC", "Mg_IC", "Cl", "SO4"},
          {"CR-1", "2019-06-01", "12.5", "3.1", "4.2", "8.8"},
          {"CR-2", "2019-06-02", "14.0", "3.4", "4.9", "9.1"}},
         {12.5, 14.0}},
        {"the plain columns alone",
         {{"ID", "Date", "Ca", "Mg", "Cl", "SO4"},
          {"CR-1", "2019-06-01", "12.5", "3.1", "4.2", "8.8"},
          {"CR-2", "2019-06-02", "14.0", "3.4", "4.9", "9.1"}},
         {12.5, 14.0}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        on_every_road(dir, "ions_" + std::to_string(++n), c.rows, [&](const FileRoad& road) {
            EXPECT_TRUE(road.blocked.isEmpty()) << road.blocked.join(u'\n').toStdString();
            const std::vector<const Sample*> samples = samples_of(road);
            ASSERT_EQ(samples.size(), c.calcium.size());
            for (std::size_t k = 0; k < samples.size(); ++k)
                EXPECT_EQ(stored(*samples[k], QStringLiteral("Ca")), c.calcium[k]) << k;
        });
    }
}

namespace {

// A microprobe's export of a secondary standard pasted session by session: each
// session's label, the export's "Oxide" line, its header, its runs, and the session's
// recoveries under them (per cent of the preferred values; the total's cell an error
// of the sheet), a blank row between sessions.
Rows standard_sessions(bool recoveries, const std::string& label, const std::vector<std::string>& recoveries_total)
{
    const std::vector<std::string> header{"DataSet/Point", "Na2O", "Al2O3", "SiO2", "MgO", "FeO", "CaO", "Total", "Comment"};
    const std::vector<std::vector<std::string>> runs{
        {"1 / 1 . ", "2.68", "13.51", "50.08", "6.69", "11.48", "10.98", "95.42", "VG2_1"},
        {"2 / 1 . ", "2.78", "13.59", "50.15", "6.64", "11.57", "10.85", "95.58", "VG2_2"},
        {"3 / 1 . ", "2.62", "13.37", "50.26", "6.58", "11.70", "10.75", "95.28", "VG2_3"},
        {"4 / 1 . ", "2.65", "13.32", "49.59", "6.51", "11.85", "10.88", "94.80", "VG2_4"},
        {"5 / 1 . ", "2.63", "13.17", "49.17", "6.62", "11.92", "10.86", "94.37", "VG2_5"},
        {"6 / 1 . ", "2.67", "13.24", "49.56", "6.45", "11.54", "10.92", "94.38", "VG2_6"}};
    // A minor oxide near its limit recovers far from 100 (MgO's 261).
    std::vector<std::string> recovery{label, "101.7", "98.9", "99.8", "261.3", "98.6", "100.1"};
    recovery.insert(recovery.end(), recoveries_total.begin(), recoveries_total.end());
    Rows rows{{"MonMorning", "Oxide"}, header, runs[0], runs[1], runs[2]};
    if (recoveries) rows.push_back(recovery);
    rows.push_back({});
    rows.push_back({"Mon Evening"});
    rows.push_back({"", "Oxide"});
    rows.push_back(header);
    rows.push_back(runs[3]);
    rows.push_back(runs[4]);
    rows.push_back(runs[5]);
    if (recoveries) {
        recovery[1] = "100.1";
        rows.push_back(recovery);
        // The standard's summary under the last session.
        rows.push_back({});
        rows.push_back({"Overall std dev", "0.06", "0.16", "0.41", "0.07", "0.19", "0.08"});
        rows.push_back({"Mean", "2.67", "13.37", "49.80", "6.58", "11.68", "10.87"});
    }
    return rows;
}

}  // namespace

// Each session's recoveries under its runs, the blank row the export leaves under them
// and the next session's label: the recoveries are no samples on any road, whether
// labelled "Recovery" or "rec", or without a label (its major oxides each near 100, the
// total's cell "#DIV/0!"). Beside them the same sessions without their recoveries keep
// their six runs.
TEST(AnalysisLines, AStandardsRecoveriesUnderEachSessionAreNoSamples)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        std::string what;
        Rows rows;
    };
    const std::vector<Case> cases{
        {"Recovery", standard_sessions(true, "Recovery", {"#DIV/0!"})},
        {"rec", standard_sessions(true, "rec", {})},
        {"recoveries without a label", standard_sessions(true, "", {"#DIV/0!"})},
        {"no recoveries", standard_sessions(false, "", {})},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        on_every_road(dir, "sessions_" + std::to_string(++n), c.rows, [&](const FileRoad& road) {
            EXPECT_EQ(sample_count(road), 6) << sample_names_of(road).join(QStringLiteral(" | ")).toStdString();
            for (const Sample* sample : samples_of(road)) {
                if (const std::optional<double> sio2 = stored(*sample, QStringLiteral("SiO2"))) {
                    EXPECT_LT(*sio2, 60.0) << sample->name.toStdString();
                }
            }
        });
    }
}
