// The table of row and column kinds, on every road: each kind's case beside its
// neighbours, generated where a table of cases fits (with and without the kind's label or
// evidence, figures just over and under the rule's bounds, one row and many).

#include "table_roads.h"

#include "core/sample.h"
#include "data_io/kinds/record_kinds.h"
#include "qstring_printer.h"

#include <charconv>
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <set>
#include <tuple>
#include <string>
#include <vector>

using namespace varonite;
using namespace varonite::testing::table_roads;

namespace {

std::string figure(double value)
{
    // Locale-free: the suite runs under a decimal-comma locale too, where printf writes a comma.
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 4).ptr;
    return std::string(text, end);
}

qsizetype lines_holding(const FileRoad& road, const QString& words)
{
    const QStringList lines = lines_said(road);
    return std::count_if(lines.begin(), lines.end(), [&](const QString& line) { return line.contains(words); });
}

// A water's table of `records` analyses. `row_of(r)` may change a record's cells.
Rows waters(int records, const std::function<void(int, std::vector<std::string>&)>& row_of = {})
{
    Rows rows{{"Sample", "Ca", "Mg", "Na", "K", "Cl", "SO4", "HCO3", "NO3", "CO3"}};
    for (int r = 0; r < records; ++r) {
        std::vector<std::string> row{"W-" + std::to_string(r + 1), figure(40.0 + r), figure(12.0 + r % 5),
                                     figure(30.0 + r % 7), figure(3.1 + r % 3), figure(25.0 + r),
                                     figure(18.0 + r % 4), figure(200.0 + r), figure(2.5 + r % 3), "0"};
        if (row_of) row_of(r, row);
        rows.push_back(row);
    }
    return rows;
}

enum { kCa = 1, kMg, kNa, kK, kCl, kSO4, kHCO3, kNO3, kCO3 };

const char* kZeroCode = "The table writes 0 for a value it did not measure";

}  // namespace

// A 0 is a figure unless the file shows otherwise. A water's table shows it in rows of
// evidence (a 0 under an ion seldom 0 beside figures), two at least, where no other mark
// stands for a gap in its ions; the code then reaches every row where those rows are a
// tenth of the records, else only those rows; carbonate below pH 8.3, a reduced water's
// sulphate, nitrate keep their 0 in a row that measured the others; a 0 given in mg/L and
// in meq/L is a 0; a column of 0 alone shows nothing.
TEST(RecordKinds, AZeroIsAFigureUnlessTheFileShowsItsCode)
{
    struct Case {
        std::string what;
        Rows rows;
        // Per sample checked: its name, its key, whether its 0 stands as a figure.
        std::vector<std::tuple<std::string, std::string, bool>> zeros;
        bool said;
        std::optional<std::size_t> no_samples = 0;  // records that are no analysis; none: not asked
    };
    const auto k_zero_in = [](std::set<int> rows) {
        return [rows](int r, std::vector<std::string>& row) {
            if (rows.count(r)) {
                row[kK] = "0";
                row[kSO4] = "0";
                row[kNO3] = "0";
            }
        };
    };
    std::vector<Case> cases;
    // One reduced water, its K and SO4 0 (and its nitrate): one row is no evidence.
    cases.push_back({"one reduced water", waters(30, k_zero_in({5})),
                     {{"W-6", "K", true}, {"W-6", "SO4", true}, {"W-6", "NO3", true}, {"W-1", "CO3", true}},
                     false});
    // Two rows of evidence among 30 (under a tenth): the code reaches those rows alone;
    // the carbonate's 0 of the other waters is theirs.
    cases.push_back({"two rows of evidence of thirty", waters(30, k_zero_in({5, 17})),
                     {{"W-6", "K", false}, {"W-18", "NO3", false}, {"W-6", "CO3", false}, {"W-1", "CO3", true}},
                     true});
    // Three rows of evidence among 30 (a tenth): the code reaches every row.
    cases.push_back({"three rows of evidence of thirty", waters(30, k_zero_in({5, 17, 23})),
                     {{"W-6", "K", false}, {"W-1", "CO3", false}}, true});
    // The same evidence written with an exponent, as a program writes its 0s.
    cases.push_back({"three rows of evidence written 0.0E+00",
                     waters(30,
                            [&](int r, std::vector<std::string>& row) {
                                k_zero_in({5, 17, 23})(r, row);
                                if (row[kK] == "0") row[kK] = row[kSO4] = row[kNO3] = "0.0E+00";
                            }),
                     {{"W-6", "K", false}, {"W-1", "CO3", false}}, true});
    // The same table with a gap written otherwise: blank nitrate cells, or "n/a".
    for (const std::string gap : {"", "n/a"})
        cases.push_back({"three rows of evidence, nitrate's gaps written as '" + gap + "'",
                         waters(30,
                                [&](int r, std::vector<std::string>& row) {
                                    k_zero_in({5, 17, 23})(r, row);
                                    if (r % 4 == 1) row[kNO3] = gap;
                                }),
                         {{"W-6", "K", true}, {"W-6", "SO4", true}, {"W-1", "CO3", true}}, false});
    // Serpentinite fluids: Ca and Mg 0 in a few rows, the table's gaps blank elsewhere.
    cases.push_back({"serpentinite fluids beside blank gaps",
                     waters(30,
                            [](int r, std::vector<std::string>& row) {
                                if (r == 3 || r == 9 || r == 15) row[kCa] = row[kMg] = "0";
                                if (r % 5 == 2) row[kNO3] = "";
                            }),
                     {{"W-4", "Ca", true}, {"W-10", "Mg", true}}, false});
    // A gap written otherwise in one cell of a hundred is a slip; in two, the table's way.
    for (const int blanks : {1, 2})
        cases.push_back({std::to_string(blanks) + " blank nitrate cell(s) in a hundred",
                         waters(100,
                                [&](int r, std::vector<std::string>& row) {
                                    k_zero_in({5, 17, 23, 40, 52, 61, 77, 80, 91, 95})(r, row);
                                    if (r == 2 || (blanks == 2 && r == 3)) row[kNO3] = "";
                                }),
                         {{"W-6", "K", blanks == 2}, {"W-1", "CO3", blanks == 2}}, blanks == 1});
    // A column that measures its ion in a tenth of its rows shows the code where it
    // writes 0 beside figures; in fewer, it shows nothing.
    for (const int measured : {2, 3, 6})
        cases.push_back({"K measured in " + std::to_string(measured) + " rows of thirty",
                         waters(30,
                                [measured](int r, std::vector<std::string>& row) {
                                    if (r >= measured) row[kK] = "0";
                                }),
                         {{"W-11", "K", measured < 3}, {"W-1", "CO3", measured < 3}}, measured >= 3});
    // A sample's number is no figure the row measured, written plain or as a text a
    // figure is read from: rows of nothing but 0 beside it and a note (no analyses) show
    // nothing, and the carbonate's 0 of the other waters is theirs.
    for (const std::string form : {"1001", "#1001", "1,001", "1001E3"}) {
        Rows rows = waters(30, [&](int r, std::vector<std::string>& row) {
            const std::string n = std::to_string(1001 + r);
            row[0] = form == "1001E3" ? n + "E3" : form == "1,001" ? "1," + n.substr(1) : form == "#1001" ? "#" + n : n;
            if (r == 5 || r == 17 || r == 23)
                for (std::size_t c = kCa; c < row.size(); ++c) row[c] = "0";
        });
        rows[0].push_back("Note");
        for (std::size_t r = 1; r < rows.size(); ++r) rows[r].push_back(r % 2 ? "spring" : "well");
        cases.push_back({"rows of 0 alone beside samples' numbers written '" + form + "'", rows, {{form, "CO3", true}},
                         false,
                         // Only the other waters' carbonate is asked of the rows of 0 alone.
                         std::nullopt});
    }
    // A column of 0 alone (an ion a template never gave) shows nothing.
    cases.push_back({"a column of 0 alone", waters(30, [](int, std::vector<std::string>& row) { row[kK] = "0"; }),
                     {{"W-1", "K", true}, {"W-1", "CO3", true}}, false});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        on_every_road(dir, "zeros", c.rows, [&](const FileRoad& road) {
            ASSERT_EQ(road.datasets.size(), 1u);
            if (c.no_samples) {
                EXPECT_EQ(road.datasets.front().samples.size(), c.rows.size() - 1 - *c.no_samples);
            }
            for (const auto& [name, key, figure_kept] : c.zeros) {
                SCOPED_TRACE(name + " " + key);
                const Sample* sample = sample_named(road.datasets.front(), QString::fromStdString(name));
                ASSERT_NE(sample, nullptr);
                if (figure_kept) EXPECT_EQ(stored(*sample, QString::fromStdString(key)), 0.0);
                else EXPECT_FALSE(stored(*sample, QString::fromStdString(key)).has_value());
            }
            EXPECT_EQ(lines_holding(road, QString::fromUtf8(kZeroCode)), c.said ? 1 : 0);
        });
    }
}

// A 0 given both in mg/L and in meq/L is a 0: neither column reads it as the code.
TEST(RecordKinds, AZeroGivenInTwoUnitsIsAFigure)
{
    Rows rows{{"Sample", "Ca (mg/L)", "Ca (meq/L)", "Mg", "Na", "K", "Cl", "SO4", "HCO3"}};
    for (int r = 1; r <= 30; ++r) {
        const bool zero = r % 3 == 0;
        rows.push_back({"W-" + std::to_string(r), zero ? "0" : figure(40.0 + r), zero ? "0" : figure((40.0 + r) / 20.04),
                        "12", "30", "3", "25", "18", "200"});
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    on_every_road(dir, "twice", rows, [&](const FileRoad& road) {
        ASSERT_EQ(road.datasets.size(), 1u);
        const Sample* sample = sample_named(road.datasets.front(), QStringLiteral("W-3"));
        ASSERT_NE(sample, nullptr);
        EXPECT_EQ(stored(*sample, QStringLiteral("Ca")), 0.0);
        EXPECT_EQ(lines_holding(road, QString::fromUtf8(kZeroCode)), 0);
    });
}

// A series sorted by its silica with a running number (and R's row numbers before its
// names) is analyses; a model is told by a parameter stepping evenly, or by a quantity it
// computes along its path, beside smooth steps; never by a counter.
TEST(RecordKinds, AModelIsToldByItsParametersAndSmoothStepsNeverByACounter)
{
    const std::vector<double> silica{48.2, 49.1, 50.3, 51.8, 52.2, 53.9, 55.1, 56.0, 57.7, 59.2, 61.5, 63.0};
    // `computed`: a temperature worked out from each record's chemistry (a thermometer's),
    // as a model's sheet gives it beside its path; `held`: a column of one figure on every
    // record, headed so (a viscosity model's constant "A", a compilation's "Year").
    const auto lavas = [&](const std::string& first, const std::function<std::string(std::size_t)>& step,
                           const std::function<double(std::size_t)>& silica_of, bool computed = false,
                           const std::string& held = {}, const std::string& held_figure = {}) {
        Rows rows{{first, "Sample", "SiO2", "TiO2", "Al2O3", "FeOT", "MgO", "CaO", "Na2O", "K2O"}};
        if (computed) rows.front().push_back("Temp HT1987_K");
        if (!held.empty()) rows.front().push_back(held);
        for (std::size_t k = 0; k < silica.size(); ++k) {
            const double s = silica_of(k);
            const double d = s - 48.0;
            rows.push_back({step(k), "L-" + std::to_string(k + 1), figure(s), figure(1.8 - 0.05 * d),
                            figure(15.0 + 0.1 * d), figure(11.0 - 0.35 * d), figure(12.0 - 0.5 * d),
                            figure(10.0 - 0.4 * d), figure(2.5 + 0.1 * d), figure(0.4 + 0.12 * d)});
            if (computed) rows.back().push_back(figure(1420.0 - 8.0 * d - 0.05 * d * d));
            if (!held.empty()) rows.back().push_back(held_figure);
        }
        return rows;
    };
    const auto counter = [](std::size_t k) { return std::to_string(k + 1); };
    const auto temperature = [](std::size_t k) { return std::to_string(1200 - 10 * static_cast<int>(k)); };
    const auto sorted = [&](std::size_t k) { return silica[k]; };
    // Pairs of close analyses far apart: a series put in order jumps unevenly.
    const std::vector<double> jumping{48.2, 48.4, 50.9, 51.0, 53.8, 54.0, 56.9, 57.1, 60.0, 60.2, 63.3, 63.4};
    const auto jumps = [&](std::size_t k) { return jumping[k]; };
    const auto smooth = [](std::size_t k) { return 48.0 + 1.2 * static_cast<double>(k); };
    struct Case {
        const char* what;
        Rows rows;
        std::size_t samples;
    };
    const std::vector<Case> cases{
        {"lavas sorted by silica, numbered", lavas("No", counter, sorted), silica.size()},
        {"lavas jumping in silica beside a temperature", lavas("T (C)", temperature, jumps), silica.size()},
        {"smooth steps beside a counter", lavas("Step", counter, smooth), silica.size()},
        {"smooth steps beside a temperature", lavas("T (C)", temperature, smooth), 0},
        // A quantity worked out from the chemistry moves as the chemistry does, and a
        // figure on every row may be anything's: each alone tells no model, both beside
        // smooth steps do, with a counter or without.
        {"lavas sorted by silica, numbered, with a thermometer's temperature", lavas("No", counter, sorted, true),
         silica.size()},
        {"lavas sorted by silica, numbered, with a year on every row", lavas("No", counter, sorted, false, "Year", "2004"),
         silica.size()},
        {"smooth steps beside a counter and the model's temperature", lavas("Step", counter, smooth, true),
         silica.size()},
        {"smooth steps beside a counter, the model's temperature and its constant",
         lavas("Step", counter, smooth, true, "A", "-4.55"), 0},
        {"smooth steps beside the model's temperature and its constant, no counter",
         lavas("Run", [](std::size_t) { return std::string("path A"); }, smooth, true, "A", "-4.55"), 0}};
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        on_every_road(dir, "model_" + std::to_string(++n), c.rows, [&](const FileRoad& road) {
            EXPECT_EQ(static_cast<std::size_t>(sample_names_of(road).size()), c.samples);
            EXPECT_EQ(lines_holding(road, QStringLiteral("a model's output")), c.samples == 0 ? 1 : 0);
        });
    }
    // R's write.table: its row numbers stand before the names, one field short of the
    // records in the header line.
    QString text = QStringLiteral("\"Sample\" \"SiO2\" \"TiO2\" \"Al2O3\" \"FeOT\" \"MgO\" \"CaO\" \"Na2O\" \"K2O\"\n");
    const Rows numbered = lavas("No", counter, sorted);
    for (std::size_t r = 1; r < numbered.size(); ++r) {
        QStringList fields{QStringLiteral("\"%1\"").arg(r), QStringLiteral("\"%1\"").arg(QString::fromStdString(numbered[r][1]))};
        for (std::size_t c = 2; c < numbered[r].size(); ++c) fields.append(QString::fromStdString(numbered[r][c]));
        text += fields.join(u' ') + u'\n';
    }
    const QString path = dir.filePath(QStringLiteral("written_by_r.csv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
    file.close();
    for (const FileRoad& road : every_road_of_file(path)) {
        SCOPED_TRACE(traced(road));
        EXPECT_EQ(static_cast<std::size_t>(sample_names_of(road).size()), silica.size());
    }
}

// A viscosity model's sheet: each vent's whole-rock MgO beside the parameters A, B and C of
// the model's equation (log η = A + B / (T − C), T in kelvin), a temperature in °C and the
// viscosity they give there, as log η or as η. Its rows are no analyses on any road, and
// its B and C no boron and carbon. Beside it, columns so headed whose figures the equation
// does not give, and a table of boron and carbon, are analyses.
TEST(RecordKinds, AViscosityModelsParametersBesideTheViscosityTheyGiveAreNoAnalyses)
{
    const auto vents = [](const std::string& last, bool logarithm, bool follows) {
        Rows rows{{"Vent", "MgO", "A", "B", "C", "T", last}};
        for (int k = 0; k < 8; ++k) {
            const double a = -3.69 + 0.12 * k;
            const double b = 6737.9 - 380.0 * k;
            const double c = 456.1 + 31.0 * k;
            const double t = 1056.0 + 7.0 * k;
            const double log_eta = a + b / (t + 273.15 - c);
            const double given = follows ? (logarithm ? log_eta : std::pow(10.0, log_eta)) : 2.0 + 0.37 * ((k * 5) % 8);
            rows.push_back({"F17-" + std::string(1, static_cast<char>('A' + k)), figure(2.1 + 0.4 * k), figure(a),
                            figure(b), figure(c), figure(t), figure(given)});
        }
        return rows;
    };
    Rows boron{{"Sample", "B", "C", "SiO2", "MgO"}};
    for (int k = 0; k < 8; ++k)
        boron.push_back({"S-" + std::to_string(k + 1), figure(12.0 + k), figure(0.3 + 0.05 * k), figure(50.1 + 0.3 * k),
                         figure(7.2 - 0.2 * k)});
    struct Case {
        const char* what;
        Rows rows;
        std::size_t samples;
    };
    const std::vector<Case> cases{
        {"the model's log viscosity", vents("log eta", true, true), 0},
        {"the model's viscosity", vents("eta", false, true), 0},
        {"columns A, B and C beside figures the equation does not give", vents("log eta", true, false), 8},
        {"boron and carbon beside the oxides", boron, 8},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        on_every_road(dir, "viscosity_" + std::to_string(++n), c.rows, [&](const FileRoad& road) {
            EXPECT_EQ(static_cast<std::size_t>(sample_names_of(road).size()), c.samples);
            EXPECT_EQ(lines_holding(road, QStringLiteral("a viscosity model's figures")), c.samples == 0 ? 1 : 0);
        });
    }
}

// A standard's measured mean of n runs is the laboratory's analysis of it; its 1σ row
// and its published values are not, nor a row right under them of the mean's deviation
// from them, (A - R) / R as a fraction or in per cent, whatever it is labelled ("RD").
// With the mean's count in its name or in a label column beside the material's name; one
// material and three. A sample named "RD" under the published values, with figures of
// its own, is a sample.
TEST(RecordKinds, AStandardsMeasuredMeanIsTheAnalysisItsPublishedValuesAndDeviationAreNot)
{
    enum class Deviation { none, fraction, per_cent, sample };
    const std::vector<std::pair<std::string, std::vector<double>>> materials{
        {"BHVO-2", {49.9, 2.73, 13.5, 11.07, 7.23, 11.4, 2.22, 0.52}},
        {"BCR-2", {54.1, 2.26, 13.5, 12.4, 3.59, 7.12, 3.16, 1.79}},
        {"AGV-2", {59.3, 1.05, 16.9, 6.1, 1.79, 5.2, 4.19, 2.88}}};
    const std::vector<std::string> oxides{"SiO2", "TiO2", "Al2O3", "FeOT", "MgO", "CaO", "Na2O", "K2O"};
    for (const std::size_t count : {std::size_t{1}, materials.size()})
        for (const bool label_column : {false, true})
            for (const std::string published : {"Published", "Preferred", "GeoReM"})
            for (const Deviation deviation : {Deviation::none, Deviation::fraction, Deviation::per_cent, Deviation::sample}) {
                if (deviation != Deviation::none && (published != "Published" || label_column)) continue;
                SCOPED_TRACE(std::to_string(count) + (label_column ? " labelled beside" : " named") + ", " + published
                             + ", deviation " + std::to_string(static_cast<int>(deviation)));
                Rows rows{{"Sample"}};
                if (label_column) rows[0].push_back("Label");
                rows[0].insert(rows[0].end(), oxides.begin(), oxides.end());
                std::vector<std::string> expected;
                for (std::size_t m = 0; m < count; ++m) {
                    const auto& [name, values] = materials[m];
                    const auto row = [&](const std::string& first, const std::string& label, double factor) {
                        std::vector<std::string> out{first};
                        if (label_column) out.push_back(label);
                        for (const double v : values) out.push_back(figure(v * factor));
                        rows.push_back(out);
                    };
                    row(label_column ? name : name + " (n=6)", "Mean (n=6)", 1.004);
                    row(label_column ? "" : "1σ", "1σ", 0.01);
                    row(label_column ? "" : published, published, 1.0);
                    expected.push_back(label_column ? name : name + " (n=6)");
                    if (deviation == Deviation::sample && m == 0) {
                        row("RD", "", 0.97);
                        expected.push_back("RD");
                    } else if (deviation == Deviation::fraction || deviation == Deviation::per_cent) {
                        std::vector<std::string> out{"RD"};
                        // The mean is 1.004 times the published values.
                        for (std::size_t k = 0; k < values.size(); ++k)
                            out.push_back(figure(deviation == Deviation::fraction ? 0.004 : 0.4));
                        rows.push_back(out);
                    }
                }
                QTemporaryDir dir;
                ASSERT_TRUE(dir.isValid());
                on_every_road(dir, "standards", rows, [&](const FileRoad& road) {
                    QStringList names;
                    for (const std::string& name : expected) names.append(QString::fromStdString(name));
                    EXPECT_EQ(sample_names_of(road), names);
                });
            }
}

// A laboratory's table of its reference materials, one row the material's preferred values
// and one its own mean of them, the kind of each row in a column of its own: the preferred
// rows are no analyses, on every road and whichever marks the file uses. Its neighbours
// keep every row a sample: a table of preferred values alone, a column of many kinds (a
// comment that once says "Preferred"), a mark given to one row alone, and a column of
// figures.
TEST(RecordKinds, ARowsKindInAColumnOfItsOwnTellsReferenceValuesFromTheLaboratorysOwn)
{
    const std::vector<std::string> materials{"AGV-2", "BCR-2", "BHVO-2", "GSP-2"};
    const auto table = [&](const std::function<std::string(std::size_t material, bool reference)>& kind) {
        Rows rows{{"SortOrder", "GRM", "ValueType", "SiO2_pct", "Al2O3_pct", "MgO_pct", "Ba_ppm"}};
        int order = 0;
        for (std::size_t m = 0; m < materials.size(); ++m)
            for (const bool reference : {true, false}) {
                const double factor = reference ? 1.0 : 1.003;
                rows.push_back({std::to_string(++order), materials[m], kind(m, reference), figure(52.0 * factor + m),
                                figure(15.1 * factor), figure(3.2 * factor + 0.1 * m), figure(1130.0 * factor - 7.0 * m)});
            }
        return rows;
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    for (const std::pair<const char*, const char*> marks :
         {std::pair{"Preferred", "Mean"}, std::pair{"Certified", "Measured"}, std::pair{"Recommended", "Average"},
          std::pair{"Published values", "This study"}}) {
        SCOPED_TRACE(marks.first);
        on_every_road(dir, "reference_values_" + std::to_string(++n),
                      table([&](std::size_t, bool reference) { return reference ? marks.first : marks.second; }),
                      [&](const FileRoad& road) {
                          EXPECT_EQ(sample_names_of(road).size(), materials.size());
                          EXPECT_EQ(lines_holding(road, QStringLiteral("published or preferred values")), 1);
                          // The laboratory's own means, 1.003 times the preferred values.
                          for (const Sample* sample : samples_of(road))
                              EXPECT_GT(std::fmod(sample->value(QStringLiteral("SiO2")).value_or(0.0), 1.0), 0.1);
                      });
    }
    const auto kept_whole = [&](const std::string& stem, const Rows& rows) {
        SCOPED_TRACE(stem);
        on_every_road(dir, stem, rows, [&](const FileRoad& road) {
            EXPECT_EQ(sample_names_of(road).size(), 2 * materials.size());
            EXPECT_EQ(lines_holding(road, QStringLiteral("published or preferred values")), 0);
        });
    };
    kept_whole("preferred_alone", table([](std::size_t, bool) { return std::string("Preferred"); }));
    kept_whole("comments", table([](std::size_t m, bool reference) {
                   return m == 0 && reference ? std::string("Preferred") : "run " + std::to_string(2 * m + reference);
               }));
    kept_whole("one_mark", table([](std::size_t m, bool reference) {
                   return m == 0 && reference ? std::string("Preferred") : std::string("Unknown");
               }));
    kept_whole("figures", table([](std::size_t m, bool reference) {
                   return m == 0 && reference ? std::string("Preferred") : std::to_string(m + 1);
               }));
}

// A turned table's run averages each followed by its "1σ StDev": every deviation is one
// by its name, also where a trace element near its limit spreads past half its mean. Its
// neighbour: a sample named "SD-1" beside "B-1", with figures of their size, is a sample.
TEST(RecordKinds, AnUncertaintyIsOneByItsNameWhateverItsFigures)
{
    Rows turned{{"Element"}};
    for (int run = 1; run <= 4; ++run) {
        turned[0].push_back("Run " + std::to_string(run));
        turned[0].push_back("1σ StDev");
    }
    const std::vector<std::pair<std::string, double>> elements{{"Ba", 7.83}, {"Nb", 11.01}, {"La", 20.1},
                                                               {"Ce", 45.2}, {"Nd", 24.3}, {"Sm", 5.9}};
    for (const auto& [element, mean] : elements) {
        std::vector<std::string> row{element};
        for (int run = 1; run <= 4; ++run) {
            row.push_back(figure(mean * (1.0 + 0.01 * run)));
            // The first run's Ba and Nb spread past half their mean.
            const bool wide = run == 1 && (element == "Ba" || element == "Nb");
            row.push_back(figure(mean * (wide ? 0.55 : 0.05)));
        }
        turned.push_back(row);
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    on_every_road(dir, "runs", turned, [&](const FileRoad& road) {
        EXPECT_EQ(sample_names_of(road).size(), 4);
        EXPECT_EQ(lines_holding(road, QStringLiteral("4 rows give the uncertainties")), 1);
    });
    const Rows named{{"Sample", "SiO2", "TiO2", "Al2O3", "MgO", "CaO"},
                     {"B-1", "50.1", "1.9", "14.2", "7.1", "11.2"},
                     {"SD-1", "49.8", "1.8", "14.5", "6.9", "11.0"},
                     {"B-2", "51.0", "1.7", "14.0", "6.5", "10.8"},
                     {"SD-2", "50.4", "1.9", "14.1", "7.0", "11.1"}};
    on_every_road(dir, "codes", named, [&](const FileRoad& road) {
        EXPECT_EQ(sample_names_of(road).size(), 4);
    });
    // The words that may name a sample too ("SE" a place, "SEM" a microscope's spot, "3S"
    // of "2002/3S-1"): after an analysis, a row so named with figures of an analysis is a
    // sample; a word that says an uncertainty alone makes one of it whatever its figures.
    int n = 0;
    for (const auto& [word, uncertainty] : std::vector<std::pair<std::string, bool>>{
             {"SD", false}, {"SE", false}, {"SEM", false}, {"STD", false}, {"CV", false}, {"CI", false},
             {"DEV", false}, {"UNC", false}, {"ERR", false}, {"1S", false}, {"2S", false}, {"3S", false},
             {"StDev", true}, {"2SE", true}, {"RSD", true}}) {
        SCOPED_TRACE(word);
        const Rows rows{{"Sample", "SiO2", "TiO2", "Al2O3", "MgO", "CaO"},
                        {"B-1", "50.1", "1.9", "14.2", "7.1", "11.2"},
                        {word + "-1", "49.8", "1.8", "14.5", "6.9", "11.0"},
                        {"B-2", "51.0", "1.7", "14.0", "6.5", "10.8"},
                        {word + "-2", "50.4", "1.9", "14.1", "7.0", "11.1"}};
        on_every_road(dir, "weak_" + std::to_string(++n), rows, [&](const FileRoad& road) {
            SCOPED_TRACE(traced(road));
            EXPECT_EQ(sample_names_of(road).size(), uncertainty ? 2 : 4);
        });
    }
}

// A river survey writes `""` for what it did not measure: its records of a site, its
// river and its place and nothing else, among the analyses and after the last one, are no
// samples, said once; a record with one figure among its `""` is one.
TEST(RecordKinds, ARecordOfTheFilesMarkOfNoValueAloneIsNoSample)
{
    Rows rows{{"Site", "River", "Lat", "Long", "Ba", "Ca", "Mg", "Sr"}};
    const auto site = [&](const std::string& name, std::vector<std::string> chemistry) {
        std::vector<std::string> row{name, "Clarence River", "-28.6", "152.3"};
        row.insert(row.end(), chemistry.begin(), chemistry.end());
        rows.push_back(row);
    };
    for (int k = 1; k <= 6; ++k) site("S" + std::to_string(k), {figure(0.02 * k), figure(3.0 * k), figure(1.1 * k), "0.03"});
    site("Dry A", {"\"\"", "\"\"", "\"\"", "\"\""});
    site("S7", {"0.05", "\"\"", "2.2", "0.04"});
    site("Dry B", {"\"\"", "\"\"", "\"\"", "\"\""});
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    on_every_road(dir, "rivers", rows, [&](const FileRoad& road) {
        const QStringList names = sample_names_of(road);
        EXPECT_EQ(names.size(), 7);
        EXPECT_FALSE(names.contains(QStringLiteral("Dry A")));
        EXPECT_FALSE(names.contains(QStringLiteral("Dry B")));
        EXPECT_TRUE(names.contains(QStringLiteral("S7")));
        EXPECT_EQ(lines_holding(road, QStringLiteral("give no measured value")), 1);
    });
}

// The file's mark of no value beside figures is no value, whichever column holds it: a
// coordinate's too, told with the chemistry's marks once, never as a value that could not
// be read; beside it a real position is stored and a text that is no mark is still told.
TEST(RecordKinds, TheFilesMarkOfNoValueBesideFiguresIsNoValue)
{
    Rows rows{{"Site", "River", "Lat", "Long", "Ba", "Ca", "Mg", "Sr"}};
    for (int k = 1; k <= 6; ++k)
        rows.push_back({"S" + std::to_string(k), "Clarence River", "-28.6", "152.3", figure(0.02 * k), figure(3.0 * k),
                        figure(1.1 * k), "0.03"});
    rows.push_back({"S7", "Clarence River", "\"\"", "\"\"", "0.05", "\"\"", "2.2", "0.04"});
    rows.push_back({"S8", "Clarence River", "-29.1", "\"\"", "0.06", "4.1", "\"\"", "0.05"});
    rows.push_back({"S9", "Clarence River", "north bank", "152.9", "0.07", "4.4", "2.6", "0.05"});
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    on_every_road(dir, "marks", rows, [&](const FileRoad& road) {
        EXPECT_EQ(sample_names_of(road).size(), 9);
        EXPECT_EQ(lines_holding(road, QStringLiteral("invalid latitude value '\"\"'")), 0);
        EXPECT_EQ(lines_holding(road, QStringLiteral("invalid longitude value")), 0);
        EXPECT_EQ(lines_holding(road, QStringLiteral("invalid latitude value 'north bank'")), 1);
        EXPECT_EQ(lines_holding(road, QStringLiteral("written '\"\"' say the value was not measured")), 1);
        for (const Sample* sample : samples_of(road)) {
            if (sample->name == u"S7") {
                EXPECT_FALSE(sample->latitude.has_value());
                EXPECT_FALSE(stored(*sample, QStringLiteral("Ca")).has_value());
                EXPECT_EQ(stored(*sample, QStringLiteral("Mg")), 2.2);
            }
            if (sample->name == u"S8") {
                EXPECT_EQ(sample->latitude, -29.1);
                EXPECT_FALSE(sample->longitude.has_value());
            }
        }
    });
}

// A group's caption written as a sentence in the column beside the names is told once, as
// a caption, never as a sample that lacks its name; a short one too.
TEST(RecordKinds, AGroupsCaptionIsToldOnceAsACaption)
{
    Rows rows{{"No.", "Sample", "SiO2", "TiO2", "Al2O3", "MgO"}};
    int n = 0;
    for (const std::string caption :
         {"Group-1 basalts from Keping, Gudongshan and Central Tarim Uplift (CTU) -290 Ma", "Diabase dikes-270Ma"}) {
        rows.push_back({caption, "", "", "", "", ""});
        for (int k = 0; k < 4; ++k, ++n)
            rows.push_back({std::to_string(n + 1), "T-" + std::to_string(n + 1), figure(48.0 + n * 0.3), figure(2.1),
                            figure(14.0 + 0.1 * n), figure(7.0 - 0.1 * n)});
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    on_every_road(dir, "captions", rows, [&](const FileRoad& road) {
        EXPECT_EQ(sample_names_of(road).size(), 8);
        EXPECT_EQ(lines_holding(road, QStringLiteral("groups' titles")), 1);
        EXPECT_EQ(lines_holding(road, QStringLiteral("missing sample name")), 0);
    });
}

// The table of kinds: one row a rule, in the rule's order, each with its evidence, what
// the line is otherwise, and words for one row and for several.
TEST(RecordKinds, TheTableGivesEveryRuleItsKindAndWords)
{
    const std::vector<detail::RecordKindRow>& rows = detail::record_kinds();
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(detail::RecordRule::count));
    for (std::size_t k = 0; k < rows.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(static_cast<std::size_t>(rows[k].rule), k);
        EXPECT_NE(rows[k].kind, detail::RecordKind::analysis);
        EXPECT_GT(std::string(rows[k].evidence).size(), 10u);
        EXPECT_GT(std::string(rows[k].otherwise).size(), 5u);
        EXPECT_TRUE(QString::fromUtf16(rows[k].one).contains(QStringLiteral("%2")));
        EXPECT_TRUE(QString::fromUtf16(rows[k].many).contains(QStringLiteral("%3")));
    }
}

// A catchment's year of fluxes after each site's months ("Annual") is a statistic, after
// each site and after the last; one "Annual" among the analyses that sums nothing above it
// is a sample's name (a lone statistic's mark among analyses names one).
TEST(RecordKinds, AnAnnualRowAfterEachSitesMonthsIsAStatistic)
{
    const auto catchment = [](int sites) {
        Rows rows{{"Sample", "Ca", "Mg", "Na", "K", "Cl", "SO4", "HCO3"}};
        for (int site = 1; site <= sites; ++site) {
            for (int month = 1; month <= 12; ++month)
                rows.push_back({"C" + std::to_string(site) + "-" + std::to_string(month), figure(10.0 + month),
                                figure(3.0 + month % 3), figure(8.0 + month % 4), "1.2", figure(9.0 + month),
                                figure(5.0 + month % 2), figure(40.0 + month)});
            rows.push_back({"Annual", "150", "40", "120", "14", "180", "66", "560"});
        }
        return rows;
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const int sites : {1, 3}) {
        SCOPED_TRACE(sites);
        on_every_road(dir, "catchment_" + std::to_string(sites), catchment(sites), [&](const FileRoad& road) {
            const QStringList names = sample_names_of(road);
            EXPECT_EQ(names.size(), 12 * sites);
            EXPECT_FALSE(std::any_of(names.begin(), names.end(),
                                     [](const QString& name) { return name.startsWith(QStringLiteral("Annual")); }));
        });
    }
}
