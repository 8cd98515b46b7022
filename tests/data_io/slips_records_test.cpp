// Which rows of a table are its analyses, on every road: a limits row, a reference
// block's values and deviations and an average are none; a sample whose name begins with
// a limit's short label ("Lodgepole") or that has no values yet is one. And which
// tables hold no samples at all: a model's coefficients, a matrix of correlations.

#include "qstring_printer.h"
#include "table_roads.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <string>
#include <vector>

using namespace varonite;
using namespace varonite::testing::table_roads;

TEST(SlipsRecords, WhichRowsAreAnalysesOnEveryRoad)
{
    struct Case {
        const char* name;
        Rows rows;
        QStringList samples;
    };
    const std::vector<Case> cases{
        {"a row of limits labelled DL",
         {{"Sample", "Ca (mg/L)", "Mg (mg/L)", "Na (mg/L)", "Cl (mg/L)"},
          {"DL", "0.01", "0.01", "0.05", "0.1"},
          {"W-1", "40", "12", "23", "35"},
          {"W-2", "41", "11", "22", "36"}},
         {"W-1", "W-2"}},
        {"a row of limits with their units labelled DL",
         {{"Sample", "Ca", "Mg", "Na", "Cl"},
          {"DL", "0.01 mg/L", "0.01 mg/L", "0.05 mg/L", "0.1 mg/L"},
          {"W-1", "40", "12", "23", "35"},
          {"W-2", "41", "11", "22", "36"}},
         {"W-1", "W-2"}},
        // A reference material's runs, their statistics, and the values it is known by with
        // their deviations on the unnamed row under them.
        {"a reference block under the statistics",
         {{"Sample", "SiO2", "TiO2", "Al2O3", "MgO"},
          {"BHVO-2 a", "49.9", "2.73", "13.5", "7.23"},
          {"BHVO-2 b", "50.0", "2.74", "13.4", "7.25"},
          {"Average", "49.95", "2.735", "13.45", "7.24"},
          {"SD", "0.07", "0.007", "0.07", "0.014"},
          {"Recommended", "49.9", "2.73", "13.5", "7.23"},
          {"", "0.6", "0.04", "0.2", "0.08"}},
         {"BHVO-2 a", "BHVO-2 b"}},
        // A reference material's traces (no rock's majors to sum): the unnamed rows
        // under the values it is known by are their deviations, however many.
        {"a reference block's traces with two rows of deviations",
         {{"Sample", "La", "Ce", "Nd", "Sm"},
          {"BCR-2 a", "24.9", "53.1", "28.7", "6.57"},
          {"BCR-2 b", "25.2", "53.5", "28.9", "6.61"},
          {"Average", "25.05", "53.3", "28.8", "6.59"},
          {"SD", "0.21", "0.28", "0.14", "0.03"},
          {"Recommended", "25", "53", "28", "6.5"},
          {"", "1", "2", "2", "0.3"},
          {"", "0.5", "1", "1", "0.15"}},
         {"BCR-2 a", "BCR-2 b"}},
        {"a lone average under the samples",
         {{"Sample", "SiO2", "TiO2", "Al2O3", "MgO"},
          {"B-1", "49.9", "2.73", "13.5", "7.23"},
          {"B-2", "50.3", "2.64", "13.9", "7.05"},
          {"Average", "50.1", "2.685", "13.7", "7.14"}},
         {"B-1", "B-2"}},
        {"an average of the rows above among the samples",
         {{"Sample", "SiO2", "TiO2", "Al2O3", "MgO"},
          {"B-1", "49.9", "2.73", "13.5", "7.23"},
          {"B-2", "50.3", "2.64", "13.9", "7.05"},
          {"Average", "50.1", "2.685", "13.7", "7.14"},
          {"B-3", "48.2", "2.11", "14.1", "8.02"},
          {"B-4", "47.9", "2.05", "14.4", "8.31"}},
         {"B-1", "B-2", "B-3", "B-4"}},
        // Its figures the rows' mean in four columns of five: a statistic still; in
        // three of five, a sample of that name.
        {"an average of the rows above in four columns of five",
         {{"Sample", "SiO2", "TiO2", "Al2O3", "MgO", "CaO"},
          {"B-1", "49.9", "2.73", "13.5", "7.23", "11.2"},
          {"B-2", "50.3", "2.64", "13.9", "7.05", "10.8"},
          {"Average", "50.1", "2.685", "13.7", "7.14", "12.5"},
          {"B-3", "48.2", "2.11", "14.1", "8.02", "11.9"},
          {"B-4", "47.9", "2.05", "14.4", "8.31", "12.1"}},
         {"B-1", "B-2", "B-3", "B-4"}},
        {"a sample named Average matching the rows above in three columns of five",
         {{"Sample", "SiO2", "TiO2", "Al2O3", "MgO", "CaO"},
          {"B-1", "49.9", "2.73", "13.5", "7.23", "11.2"},
          {"B-2", "50.3", "2.64", "13.9", "7.05", "10.8"},
          {"Average", "50.1", "2.685", "13.7", "9.0", "12.5"},
          {"B-3", "48.2", "2.11", "14.1", "8.02", "11.9"},
          {"B-4", "47.9", "2.05", "14.4", "8.31", "12.1"}},
         {"B-1", "B-2", "Average", "B-3", "B-4"}},
        {"an average before the limits' row",
         {{"Sample", "SiO2", "TiO2", "Al2O3", "MgO"},
          {"B-1", "49.9", "2.73", "13.5", "7.23"},
          {"B-2", "50.3", "2.64", "13.9", "7.05"},
          {"Average", "49.0", "2.4", "13.8", "7.6"},
          {"Detection limit", "0.01", "0.01", "0.01", "0.01"},
          {"B-3", "48.2", "2.11", "14.1", "8.02"},
          {"B-4", "47.9", "2.05", "14.4", "8.31"}},
         {"B-1", "B-2", "B-3", "B-4"}},
        // A sample not measured yet, named as those around it, is no title of a group.
        {"a sample without values among its kind",
         {{"Sample", "SiO2", "TiO2", "Al2O3", "MgO"},
          {"B-1", "49.9", "2.73", "13.5", "7.23"},
          {"B-2", "50.3", "2.64", "13.9", "7.05"},
          {"B-3", "", "", "", ""},
          {"B-4", "47.9", "2.05", "14.4", "8.31"}},
         {"B-1", "B-2", "B-3", "B-4"}},
        {"a sample without values named as those above it",
         {{"Sample", "SiO2", "TiO2", "Al2O3", "MgO"},
          {"B-1", "49.9", "2.73", "13.5", "7.23"},
          {"B-2", "50.3", "2.64", "13.9", "7.05"},
          {"B-3", "", "", "", ""},
          {"C12", "47.9", "2.05", "14.4", "8.31"},
          {"C13", "48.1", "2.01", "14.2", "8.12"}},
         {"B-1", "B-2", "B-3", "C12", "C13"}},
        {"samples named from a limit's short labels",
         {{"Sample", "Ca (mg/L)", "Mg (mg/L)", "Na (mg/L)", "Cl (mg/L)"},
          {"Lodgepole", "40", "12", "23", "35"},
          {"Mdlcreek", "41", "11", "22", "36"},
          {"Dlugie", "39", "13", "21", "34"}},
         {"Lodgepole", "Mdlcreek", "Dlugie"}},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const Files files = write_table(dir, QStringLiteral("records"), c.rows);
        for (const Road& road : every_road(files)) {
            SCOPED_TRACE(std::string(c.name) + ", " + road.name + "\n" + all_warnings(road.dataset).toStdString());
            QStringList names;
            for (const auto& sample : road.dataset.samples) names.append(sample->name);
            EXPECT_EQ(names.join(QStringLiteral(", ")).toStdString(), c.samples.join(QStringLiteral(", ")).toStdString());
        }
    }
}

// A model's coefficients with its p values and no t, and a matrix of rank correlations
// whose diagonal is below 1 but which is symmetric, are no samples; a table whose
// figures lie between -1 and 1 under the variables it names down its rows, but not
// symmetrically, is one of samples.
TEST(SlipsRecords, CoefficientsAndCorrelationsAreNoSamplesWhereTheirShapeHolds)
{
    struct Case {
        const char* name;
        Rows rows;
        int samples;
    };
    const std::vector<Case> cases{
        {"estimate, standard error and p",
         {{"Term", "Estimate", "Std. Error", "Pr(>|t|)"},
          {"(Intercept)", "2.31", "0.41", "0.001"},
          {"SiO2", "0.61", "0.05", "0.0005"},
          {"TiO2", "-1.2", "0.3", "0.002"},
          {"MgO", "0.33", "0.1", "0.01"}},
         0},
        {"ranks' coefficients, symmetric",
         {{"", "SiO2", "TiO2", "Al2O3"},
          {"SiO2", "0.98", "0.41", "0.12"},
          {"TiO2", "0.41", "0.99", "0.30"},
          {"Al2O3", "0.12", "0.30", "0.97"}},
         0},
        // Mirrored within a few hundredths only: no coefficients, which mirror exactly.
        {"figures below one, mirrored within a few hundredths",
         {{"", "SiO2", "TiO2", "Al2O3"},
          {"SiO2", "0.98", "0.41", "0.12"},
          {"TiO2", "0.44", "0.99", "0.30"},
          {"Al2O3", "0.14", "0.33", "0.97"}},
         3},
        {"figures below one, not symmetric",
         {{"", "SiO2", "TiO2", "Al2O3"},
          {"SiO2", "0.98", "0.41", "0.12"},
          {"TiO2", "0.45", "0.99", "0.30"},
          {"Al2O3", "0.12", "0.36", "0.97"}},
         3},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const Files files = write_table(dir, QStringLiteral("shapes"), c.rows);
        for (const QString& path : {files.csv, files.workbook})
            for (const FileRoad& road : every_road_of_file(path)) {
                SCOPED_TRACE(std::string(c.name) + ", " + traced(road));
                EXPECT_EQ(static_cast<int>(samples_of(road).size()), c.samples);
            }
    }
}
