// Samples in columns under an instrument's labels, on every road: an optical emission
// spectrometer's block (its rows headed with the element and its emission line, its
// columns the replicates with their means and deviations, a limit column) beside the same
// turned table without labels; the emission line's forms as a table of cases; a
// portable XRF's reference values with an uncertainty column after each material.

#include "table_roads.h"

#include "core/sample.h"
#include "data_io/recognition/header_qualifiers.h"
#include "data_io/recognition/column_units.h"
#include "data_io/recognition/header_recognition.h"
#include "data_io/readers/workbook_fast_reader.h"
#include "data_io/review/review_proposal.h"
#include "qstring_printer.h"

#include <charconv>
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace varonite;
using namespace varonite::testing::table_roads;

namespace {

std::string figure(double value)
{
    // Locale-free: the suite runs under a decimal-comma locale too, where printf writes a comma.
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 4).ptr;
    return std::string(text, end);
}

struct Line {
    std::string label;  // as the instrument heads it
    std::string bare;   // the element's symbol alone
    double level;
    double limit;
};

const std::vector<Line> kLines{{"Ca 315.887-R*", "Ca", 7.6, 0.0064}, {"Mg 279.553-R", "Mg", 2.40, 0.0001},
                               {"Na 589.592-R", "Na", 3.78, 0.1345}, {"K 766.490-R", "K", 1.21, 0.0323},
                               {"Fe 238.204-A", "Fe", 0.0127, 0.0003}, {"S 180.669-A", "S", 4.15, 0.0276}};

// Two sites of two filtered replicates, each pair followed by its mean and deviation
// where `statistics`, under a limit column where `limits`; a second line of magnesium
// where `second_line`.
Rows spectrometer_block(bool labels, bool statistics, bool limits, bool second_line)
{
    Rows rows{{"measurement"}};
    if (limits) rows[0].push_back("dl_mg_l");
    for (const std::string site : {"ref", "tp"}) {
        rows[0].push_back(site + "_fa1");
        rows[0].push_back(site + "_fa2");
        if (statistics) {
            rows[0].push_back(site + "_avg_1");
            rows[0].push_back(site + "_stdev_1");
        }
    }
    std::vector<Line> lines = kLines;
    if (second_line) lines.insert(lines.begin() + 2, Line{"Mg 285.213-R", "Mg", 2.35, 0.0014});
    for (const Line& line : lines) {
        std::vector<std::string> row{labels ? line.label : line.bare};
        if (limits) row.push_back(figure(line.limit));
        for (const double site : {1.0, 3.0}) {
            const double a = line.level * site;
            const double b = line.level * site * 1.02;
            row.push_back(figure(a));
            row.push_back(figure(b));
            if (statistics) {
                row.push_back(figure((a + b) / 2));
                row.push_back(figure(0.014 * a));
            }
        }
        rows.push_back(row);
    }
    return rows;
}

}  // namespace

// A wavelength after an element names the element; means and deviations beside their
// replicates, and a limit column, are no samples; a second line of one element is kept
// apart and named. The same table without the labels, the statistics or the limits is
// read alike: its replicates are the samples.
TEST(InstrumentLabels, AnEmissionSpectrometersBlockGivesItsReplicatesAsSamples)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QStringList replicates{"ref_fa1", "ref_fa2", "tp_fa1", "tp_fa2"};
    for (const bool labels : {true, false})
        for (const bool statistics : {true, false})
            for (const bool limits : {true, false}) {
                const bool second_line = labels && statistics;
                const std::string stem = std::string("icp_") + (labels ? "l" : "b") + (statistics ? "s" : "n")
                                         + (limits ? "d" : "n");
                on_every_road(dir, stem, spectrometer_block(labels, statistics, limits, second_line),
                              [&](const FileRoad& road) {
                                  EXPECT_EQ(sample_names_of(road), replicates);
                                  const std::vector<const Sample*> samples = samples_of(road);
                                  ASSERT_EQ(samples.size(), 4u);
                                  EXPECT_EQ(stored(*samples[0], QStringLiteral("Ca")), std::optional<double>(7.6));
                                  EXPECT_EQ(stored(*samples[2], QStringLiteral("Na")), std::optional<double>(11.34));
                                  EXPECT_EQ(stored(*samples[1], QStringLiteral("Mg")), std::optional<double>(2.448));
                                  // An element no variable reads is kept under its symbol,
                                  // whether its label gives the line or not.
                                  EXPECT_EQ(kept(*samples[0], QStringLiteral("Fe")), std::optional<double>(0.0127));
                                  EXPECT_EQ(kept(*samples[2], QStringLiteral("S")), std::optional<double>(12.45));
                                  EXPECT_FALSE(stored(*samples[0], QStringLiteral("Fe 238.204-A")));
                                  if (statistics) {
                                      EXPECT_TRUE(says(road, QStringLiteral("2 rows give the means of the replicates")));
                                      EXPECT_TRUE(says(road, QStringLiteral("give the uncertainties")));
                                  }
                                  if (limits) {
                                      EXPECT_TRUE(says(road, QStringLiteral("detection limits ('dl_mg_l')")));
                                  }
                                  if (second_line) {
                                      EXPECT_EQ(kept(*samples[0], QStringLiteral("Mg 285.213-R")),
                                                std::optional<double>(2.35));
                                      EXPECT_TRUE(says(road, QStringLiteral("Mg is measured on more than one emission "
                                                                            "line")));
                                  }
                              });
            }
}

// A second line of one element fills no gap of the first, on the review as on every road:
// where the first line holds no figure the element is missing, and the second line's
// figure stays under its own header. Beside it, one line alone gives the element.
TEST(InstrumentLabels, ASecondEmissionLineFillsNoGapOfTheFirst)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const bool second : {true, false}) {
        Rows rows{{"measurement", "s1", "s2", "s3"},
                  {"Ca 315.887-R*", "7.6", "7.7", "7.8"},
                  {"Mg 279.553-R", "", "2.4", "2.5"},
                  {"Na 589.592-R", "3.7", "3.8", "3.9"},
                  {"K 766.490-R", "1.2", "1.3", "1.4"}};
        if (second) rows.insert(rows.begin() + 3, {"Mg 285.213-R", "2.35", "2.36", "2.37"});
        on_every_road(dir, second ? "gap_two_lines" : "gap_one_line", rows, [&](const FileRoad& road) {
            const std::vector<const Sample*> samples = samples_of(road);
            ASSERT_EQ(samples.size(), 3u);
            EXPECT_EQ(stored(*samples[0], QStringLiteral("Mg")), std::nullopt);
            EXPECT_EQ(stored(*samples[1], QStringLiteral("Mg")), std::optional<double>(2.4));
            EXPECT_EQ(stored(*samples[0], QStringLiteral("Ca")), std::optional<double>(7.6));
            if (!second) return;
            EXPECT_EQ(kept(*samples[0], QStringLiteral("Mg 285.213-R")), std::optional<double>(2.35));
            EXPECT_TRUE(says(road, QStringLiteral("Mg is measured on more than one emission line")));
            EXPECT_FALSE(says(road, QStringLiteral("each sample takes the first of them")));
        });
    }
}

// A mean is no sample only beside the replicates it averages: a mean whose figures are
// no mean of the rows above it, or a standard's measured mean alone, is an analysis.
TEST(InstrumentLabels, AMeanWithoutItsReplicatesIsAnAnalysis)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Rows rows{{"measurement", "ref_fa1", "ref_fa2", "ref_avg_1", "BHVO-2 mean"}};
    for (const Line& line : kLines)
        rows.push_back({line.label, figure(line.level), figure(line.level * 1.02), figure(line.level * 1.3),
                        figure(line.level * 2)});
    on_every_road(dir, "means", rows, [&](const FileRoad& road) {
        EXPECT_EQ(sample_names_of(road), (QStringList{"ref_fa1", "ref_fa2", "ref_avg_1", "BHVO-2 mean"}));
        EXPECT_FALSE(says(road, QStringLiteral("means of the replicates")));
    });
}

// The forms an emission line is written in, and what is none: a figure without its
// decimals or beyond the wavelengths, an unknown symbol. A water's ions on their lines
// are read as the ions; their counts never are.
TEST(InstrumentLabels, AWavelengthAfterAnElementNamesTheElementCountsNever)
{
    struct Case {
        const char* header;
        const char* symbol;  // empty: no emission line
        const char* rest;
    };
    const std::vector<Case> cases{
        {"Ca 315.887-R*", "Ca", ""},      {"Sn 189.927", "Sn", ""},           {"Mg 279.553 nm", "Mg", ""},
        {"Al308.215{Axial}", "Al", ""},   {"Na 589.592 (Radial)", "Na", ""},  {"Zn 213.857_A", "Zn", ""},
        {"Ca 315.887 cps", "Ca", "cps"},  {"K 766.490-R (mg/L)", "K", "(mg/L)"}, {"Ca 45.2", "", ""},
        // The shortest line's header, and the plasma's views written short and long.
        {"K766.5", "K", ""},              {"K766.", "", ""},                  {"Na 589.592 rad", "Na", ""},
        {"Na 589.592 (rad)", "Na", ""},   {"Na 589.592-ax", "Na", ""},        {"Na 589.592 (radial view)", "Na", ""},
        {"Ca 1315.887", "", ""},          {"Xy 315.887", "", ""},             {"Ca 2019", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        const std::optional<detail::EmissionLine> line = detail::emission_line(QString::fromUtf8(c.header));
        ASSERT_EQ(line.has_value(), *c.symbol != 0);
        if (!line) continue;
        EXPECT_EQ(line->symbol, QString::fromLatin1(c.symbol));
        EXPECT_EQ(line->rest, QString::fromLatin1(c.rest));
    }
    for (const char* header : {"Ca 315.887-R*", "Ca 315.887 (mg/L)", "Ca 315.887 cps", "Ca 315.887 Intensity"}) {
        SCOPED_TRACE(header);
        const QString text = QString::fromUtf8(header);
        const ColumnMap map = detect_columns({QStringLiteral("Sample"), text, QStringLiteral("Cl"), QStringLiteral("SO4")});
        const auto calcium = map.chemistry.find(QStringLiteral("Ca"));
        const bool counts = text.contains(QStringLiteral("cps")) || text.contains(QStringLiteral("Intensity"));
        EXPECT_EQ(calcium != map.chemistry.end() && calcium->second == text, !counts);
    }
}

// An ion chromatograph's block: the anions with their charge in brackets, each site's two
// replicates, their mean and their deviation; bromide, which no variable reads, is kept
// under its symbol as the bare "Br" is. A deviation beside the mean it is named after is
// no sample even where a figure near 0 spreads past half its mean ("rap_std": 0.11 of a
// mean of 0.21); the same block without means and deviations gives its replicates alike.
TEST(InstrumentLabels, AnIonChromatographsChargesNameTheIonsAndADeviationBesideItsMeanIsNoSample)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // As the instrument's sheet writes them, to two decimals: fu1, fu2, avg, std.
    struct Ion {
        std::string charged;
        std::string bare;
        std::vector<std::string> ref;
        std::vector<std::string> rap;
    };
    const std::vector<Ion> ions{
        {"F", "F", {"0.09", "0.09", "0.09", "0.0"}, {"0.13", "0.12", "0.13", "0.01"}},
        {"Cl", "Cl", {"8.45", "8.55", "8.5", "0.07"}, {"26.82", "27.48", "27.15", "0.47"}},
        {"Br(-)", "Br", {"0.0", "0.0", "0.0", "0.0"}, {"0.16", "0.0", "0.08", "0.11"}},
        {"NO3(-)", "NO3", {"0.23", "0.19", "0.21", "0.03"}, {"0.13", "0.28", "0.21", "0.11"}},
        {"SO4(2-)", "SO4", {"13.46", "13.66", "13.56", "0.14"}, {"56.01", "57.35", "56.68", "0.95"}},
    };
    for (const bool charged : {true, false})
        for (const bool statistics : {true, false}) {
            Rows rows{{"measurement"}};
            for (const std::string site : {"ref", "rap"}) {
                rows[0].push_back(site + "_fu1");
                rows[0].push_back(site + "_fu2");
                if (statistics) {
                    rows[0].push_back(site + "_avg");
                    rows[0].push_back(site + "_std");
                }
            }
            for (const Ion& ion : ions) {
                std::vector<std::string> row{charged ? ion.charged : ion.bare};
                for (const std::vector<std::string>* site : {&ion.ref, &ion.rap})
                    for (std::size_t i = 0; i < (statistics ? 4u : 2u); ++i) row.push_back((*site)[i]);
                rows.push_back(row);
            }
            const std::string stem = std::string("ic_") + (charged ? "c" : "b") + (statistics ? "s" : "n");
            on_every_road(dir, stem, rows, [&](const FileRoad& road) {
                EXPECT_EQ(sample_names_of(road), (QStringList{"ref_fu1", "ref_fu2", "rap_fu1", "rap_fu2"}));
                const std::vector<const Sample*> samples = samples_of(road);
                ASSERT_EQ(samples.size(), 4u);
                EXPECT_EQ(kept(*samples[2], QStringLiteral("Br")), std::optional<double>(0.16));
                EXPECT_EQ(kept(*samples[0], QStringLiteral("Br")), std::optional<double>(0.0));
                EXPECT_FALSE(stored(*samples[2], QStringLiteral("Br(-)")));
                EXPECT_EQ(stored(*samples[3], QStringLiteral("SO4")), std::optional<double>(57.35));
                EXPECT_EQ(stored(*samples[0], QStringLiteral("F-")), std::optional<double>(0.09));
                if (statistics) {
                    EXPECT_TRUE(says(road, QStringLiteral("2 rows give the uncertainties")));
                }
            });
        }
}

// The charge names the element only where the element has that one ion in a water: a
// species of an element of several ions ("Fe(2+)"), or a charge it never carries, is
// none.
TEST(InstrumentLabels, AChargeNamesAnElementOfOneIonOnly)
{
    struct Case {
        const char* header;
        const char* symbol;  // empty: no element
    };
    for (const Case& c : std::vector<Case>{{"Br(-)", "Br"}, {"I(-)", "I"}, {"Sr(2+)", "Sr"},
                                           {"Li(+)", "Li"}, {"Fe(2+)", ""}, {"Fe(3+)", ""}, {"Br(2-)", ""},
                                           {"Sr(+)", ""}, {"Br-", "Br"}, {"I-", "I"}, {"Sr2+", "Sr"},
                                           {"Li+", "Li"}, {"Al3+", "Al"}, {"Zn2+", "Zn"}, {"Fe3+", ""},
                                           {"As3+", ""}, {"Sr+", ""}, {"Al(3+)", "Al"}}) {
        SCOPED_TRACE(c.header);
        const std::optional<ElementHeader> element = element_header(QString::fromLatin1(c.header));
        ASSERT_EQ(element.has_value(), *c.symbol != 0);
        if (element) {
            EXPECT_EQ(element->symbol, QString::fromLatin1(c.symbol));
        }
    }
}

// A water laboratory heads bromide with its bare sign ("Br-"): read as "Br(-)" and the
// bare symbol are, on every road.
TEST(InstrumentLabels, ABromideWithItsBareSignIsTheElement)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const std::string header : {"Br-", "Br(-)", "Br"}) {
        SCOPED_TRACE(header);
        const Rows rows{{"Sample", "Ca", "Mg", "Na", "Cl", "SO4", header}, {"W1", "40", "12", "23", "35", "48", "0.16"}};
        on_every_road(dir, "bromide_" + std::to_string(header.size()), rows, [&](const FileRoad& road) {
            const std::vector<const Sample*> samples = samples_of(road);
            ASSERT_EQ(samples.size(), 1u);
            EXPECT_EQ(kept(*samples[0], QStringLiteral("Br")), std::optional<double>(0.16));
            EXPECT_EQ(stored(*samples[0], QStringLiteral("Cl")), std::optional<double>(35.0));
        });
    }
}

// A portable XRF's reference values name each uncertainty column after its material's
// initials ("Uncertainty_crs" after "Carbonate-Rich Shale"): no sample, whatever its
// figures; the same table without them gives its materials alike.
TEST(InstrumentLabels, AnUncertaintyNamedByItsMaterialsInitialsIsNoSample)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::vector<std::pair<std::string, std::string>> materials{
        {"Carbonate-Rich Shale", "crs"}, {"Marine Shale", "ms"}, {"Carbonatite", "c"}};
    const std::vector<std::pair<std::string, double>> elements{{"La", 20.0}, {"Ce", 36.0}, {"Nd", 16.0},
                                                               {"Sm", 3.1},  {"Y", 13.0},  {"Zr", 53.0}};
    for (const bool uncertainties : {true, false}) {
        Rows rows{{"Element"}};
        for (const auto& [name, initials] : materials) {
            rows[0].push_back(name);
            if (uncertainties) rows[0].push_back("Uncertainty_" + initials);
        }
        for (const auto& [element, level] : elements) {
            std::vector<std::string> row{element};
            for (std::size_t m = 0; m < materials.size(); ++m) {
                row.push_back(figure(level * (m + 1)));
                // Near its limit an element's uncertainty passes half its figure.
                if (uncertainties) row.push_back(figure(element == "Sm" ? level * 0.8 : level * 0.05));
            }
            rows.push_back(row);
        }
        on_every_road(dir, uncertainties ? "pxrf_u" : "pxrf", rows, [&](const FileRoad& road) {
            EXPECT_EQ(sample_names_of(road), (QStringList{"Carbonate-Rich Shale", "Marine Shale", "Carbonatite"}));
            if (uncertainties) {
                EXPECT_TRUE(says(road, QStringLiteral("3 rows give the uncertainties")));
            }
        });
    }
}

// An emission spectrometer's table with its samples in rows, headed by the lines: a
// short header and a radial view name their element, and a second line of one element
// is told as a line, never as a mass, on every road.
TEST(InstrumentLabels, AWideTablesLinesNameTheirElementsAndASecondLineIsToldAsALine)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ColumnKeptApart second_line{QStringLiteral("Mg 285.213"), QStringLiteral("Mg"), {}, QStringLiteral("Mg 279.553"),
                                QString()};
    second_line.another_mass = true;
    second_line.another_line = true;
    ColumnKeptApart second_mass = second_line;
    second_mass.another_line = false;
    const Rows rows{{"Sample", "Ca 315.887 rad", "Mg 279.553", "Mg 285.213", "K766.5", "Na 589.592 (rad)"},
                    {"W1", "40.1", "12.2", "12.4", "3.1", "20.5"},
                    {"W2", "41.3", "13.1", "13.0", "3.3", "21.7"}};
    on_every_road(dir, "lines_wide", rows, [&](const FileRoad& road) {
        SCOPED_TRACE(traced(road));
        const std::vector<const Sample*> samples = samples_of(road);
        ASSERT_EQ(samples.size(), 2u);
        EXPECT_EQ(stored(*samples[0], QStringLiteral("Ca")), std::optional<double>(40.1));
        EXPECT_EQ(stored(*samples[1], QStringLiteral("K")), std::optional<double>(3.3));
        EXPECT_EQ(stored(*samples[1], QStringLiteral("Na")), std::optional<double>(21.7));
        EXPECT_EQ(stored(*samples[0], QStringLiteral("Mg")), std::optional<double>(12.2));
        EXPECT_EQ(kept(*samples[0], QStringLiteral("Mg 285.213")), std::optional<double>(12.4));
        EXPECT_TRUE(says(road, kept_apart_warning(second_line)));
        EXPECT_FALSE(says(road, kept_apart_warning(second_mass)));
    });
}

// The review tells its field of a second line as a second line where the block is turned
// (the lines its rows), as the import's reading of the headers tells it on every road.
TEST(InstrumentLabels, TheReviewTellsATurnedBlocksSecondLineAsALine)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ColumnKeptApart second_line{QStringLiteral("Mg 285.213-R"), QStringLiteral("Mg"), {}, QStringLiteral("Mg 279.553-R"),
                                QString()};
    second_line.another_mass = true;
    second_line.another_line = true;
    ColumnKeptApart second_mass = second_line;
    second_mass.another_line = false;
    const Files files = write_table(dir, QStringLiteral("icp_turned"), spectrometer_block(true, true, false, true));
    const WorkbookGrid grid = read_workbook_grid_fast(files.workbook);
    ASSERT_EQ(grid.sheets.size(), 1u);
    const SheetProposal proposal = propose_sheet(grid.sheets.front(), grid.source_path);
    ASSERT_TRUE(proposal.schema.has_value());
    QStringList said;
    for (const ImportDiagnostic& diagnostic : proposal.schema->diagnostics) said.append(diagnostic.message);
    EXPECT_TRUE(said.contains(kept_apart_warning(second_line))) << said.join(u'\n').toStdString();
    EXPECT_FALSE(said.contains(kept_apart_warning(second_mass))) << said.join(u'\n').toStdString();
}
