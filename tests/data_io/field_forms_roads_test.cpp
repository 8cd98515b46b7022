// Forms the field's files take, on every road, each beside its sound neighbour: a turned
// water table with a column of each row's unit and its ions named in Spanish with their
// fraction ("Potasio disuelto"); a handheld XRF's export whose sample column is headed
// with a slip of the keyboard ("Sampe-ID") and whose concentrations state no unit; a
// French total alkalinity with no basis; a soil survey that gives only its carbon and
// nitrogen, headed as R writes names ("C.pct"), its samples named by their profile; a
// handheld XRF's readings headed with their bare symbols beside their errors, no unit
// written, whose figures may all be per cent.

#include "qstring_printer.h"
#include "table_roads.h"

#include "data_io/review/review_proposal.h"
#include "data_io/readers/workbook_fast_reader.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

using namespace varonite;
using namespace varonite::testing::table_roads;

namespace {

std::string listed(const std::map<QString, double>& values)
{
    std::string out;
    for (const auto& [key, value] : values) out += key.toStdString() + "=" + std::to_string(value) + " ";
    return out;
}

std::optional<double> value_of(const std::map<QString, double>& values, const char* key)
{
    const auto it = values.find(QString::fromUtf8(key));
    return it == values.end() ? std::nullopt : std::optional<double>(it->second);
}

bool close(std::optional<double> a, double b) { return a && std::abs(*a - b) <= 1e-6 * std::max(1.0, std::abs(b)); }

// A water's analyses turned (a parameter a row, a sampling a column), its ions named in
// Spanish with the fraction measured; where `units_column`, the unit of each row in a
// column after the names, iron's in µg/l; where `describe`, the sampling's field readings
// above them.
Rows turned_water(bool units_column, bool describe)
{
    struct Line {
        const char* name;
        const char* unit;
        std::vector<std::string> figures;
    };
    const std::vector<Line> lines{
        {"Calcio disuelto", "mg/l", {"46", "50", "38"}},    {"Magnesio disuelto", "mg/l", {"15", "17", "12"}},
        {"Sodio disuelto", "mg/l", {"25", "22", "30"}},     {"Potasio disuelto", "mg/l", {"4", "5", "3"}},
        {"Potasio total", "mg/l", {"4.5", "5.6", "3.4"}},   {"Bicarbonatos", "mg/l", {"180", "190", "170"}},
        {"Cloruros", "mg/l", {"30", "28", "35"}},           {"Sulfatos", "mg/l", {"40", "45", "38"}},
        {"Hierro disuelto", "\u00b5g/l", {"120", "80", "95"}},
    };
    Rows rows{{"Parametro"}};
    if (units_column) rows[0].push_back("Unidad");
    for (const char* site : {"E-1", "E-2", "E-3"}) rows[0].push_back(site);
    // The sampling's field readings above the ions, a section's title alone on its row,
    // as a monitoring commission's export writes them.
    if (describe) {
        const auto line = [&](const char* name, const char* unit, std::vector<std::string> figures) {
            std::vector<std::string> row{name};
            if (units_column) row.push_back(unit);
            else if (*unit != '\0' && std::string(unit) != "-") row.front() += std::string(" (") + unit + ")";
            row.insert(row.end(), figures.begin(), figures.end());
            rows.push_back(row);
        };
        line("pH", "-", {"7.8", "7.9", "8.1"});
        line("Temperatura", "\u00b0C", {"22.5", "23.1", "24.0"});
        line("Iones mayoritarios - Sales disueltas", "", {"", "", ""});
    }
    for (const Line& line : lines) {
        // Without the units column the unit stands in the name, as the neighbour writes it.
        std::vector<std::string> row{units_column ? std::string(line.name) : std::string(line.name) + " (" + line.unit + ")"};
        if (units_column) row.push_back(line.unit);
        row.insert(row.end(), line.figures.begin(), line.figures.end());
        rows.push_back(row);
    }
    return rows;
}

}  // namespace

// The units column of a turned table is the unit of each row, no sample; the dissolved
// potassium is K and its total kept apart, as the other ions' names are read.
TEST(FieldFormsRoads, ATurnedTablesUnitsColumnIsItsRowsUnitsAndItsSpanishIonsAreRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const bool units_column : {true, false})
      for (const bool describe : {false, true}) {
        SCOPED_TRACE(std::string(units_column ? "units column" : "units in the names") + (describe ? ", described" : ""));
        on_every_road(dir, std::string(units_column ? "turned_units" : "turned_named") + (describe ? "_described" : ""),
                      turned_water(units_column, describe),
                      [&](const FileRoad& road) {
                          EXPECT_EQ(sample_names_of(road), QStringList({"E-1", "E-2", "E-3"})) << traced(road);
                          const std::vector<const Sample*> samples = samples_of(road);
                          ASSERT_EQ(samples.size(), 3u) << traced(road);
                          EXPECT_EQ(stored(*samples[0], QStringLiteral("K")), std::optional<double>(4.0)) << traced(road);
                          EXPECT_EQ(stored(*samples[2], QStringLiteral("Ca")), std::optional<double>(38.0)) << traced(road);
                          EXPECT_EQ(stored(*samples[1], QStringLiteral("HCO3")), std::optional<double>(190.0)) << traced(road);
                          // Iron's µg/l in mg/L, from its own row's unit.
                          EXPECT_TRUE(close(stored(*samples[0], QStringLiteral("Fe")), 0.12)) << traced(road);
                          // The total is another measurement of potassium, never its value.
                          EXPECT_NE(stored(*samples[0], QStringLiteral("K")), std::optional<double>(4.5)) << traced(road);
                      });
    }
}

// The same turned table headed by its stations' names, its units column without a header
// under the first line's empty cell, the sampling's description above its chemistry and
// a section's title alone on its line: the units column is no station.
TEST(FieldFormsRoads, ATurnedTablesUnheadedUnitsColumnIsNoSample)
{
    const Rows rows{{"Estaci\u00f3n", "", "Villamontes", "Misi\u00f3n La Paz", "Ibibobo"},
                    {"C\u00f3digo", "", "PC-1", "PC-2", "PC-3"},
                    {"Latitud Decimal", "", "-21.26", "-22.01", "-21.55"},
                    {"Longitud Decimal", "", "-63.47", "-62.63", "-62.96"},
                    {"Caudal", "m3/s", "120", "95", "110"},
                    {"pH", "", "7.8", "7.9", "8.1"},
                    {"Iones mayoritarios - Sales disueltas", "", "", "", ""},
                    {"Cloruros", "mg/l", "30", "28", "35"},
                    {"Sulfatos", "mg/l", "40", "45", "38"},
                    {"Bicarbonatos", "mg/l", "180", "190", "170"},
                    {"Calcio disuelto", "mg/l", "46", "50", "38"},
                    {"Magnesio disuelto", "mg/l", "15", "17", "12"},
                    {"Sodio disuelto", "mg/l", "25", "22", "30"},
                    {"Potasio disuelto", "mg/l", "4", "5", "3"},
                    {"Potasio total", "mg/l", "4.5", "5.5", "3.5"},
                    {"Hierro disuelto", "\u00b5g/l", "120", "80", "95"}};
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    on_every_road(dir, "turned_stations", rows, [&](const FileRoad& road) {
        const std::vector<const Sample*> samples = samples_of(road);
        ASSERT_EQ(samples.size(), 3u) << traced(road);
        for (const Sample* sample : samples) EXPECT_TRUE(stored(*sample, QStringLiteral("Cl")).has_value()) << traced(road);
        EXPECT_EQ(stored(*samples[1], QStringLiteral("K")), std::optional<double>(5.0)) << traced(road);
        EXPECT_TRUE(close(stored(*samples[2], QStringLiteral("Fe")), 0.095)) << traced(road);
    });
}

// A monitoring network's units column writes each ion's species after its unit, and its
// charge too, apart or not ("mg/l Cl -", "mg/l SO4="): the column still gives the rows'
// units, so the metals' µg/l are read as such and the column is no station.
TEST(FieldFormsRoads, ATurnedTablesUnitsWithTheIonsChargeAreItsRowsUnits)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* chloride : {"mg/l Cl", "mg/l Cl-", "mg/l Cl -"})
      for (const char* sulfate : {"mg/l SO4", "mg/l SO4="}) {
        SCOPED_TRACE(std::string(chloride) + " / " + sulfate);
        const Rows rows{{"Estaci\u00f3n", "", "Villamontes", "Misi\u00f3n La Paz", "Ibibobo"},
                        {"C\u00f3digo", "", "PC-1", "PC-2", "PC-3"},
                        {"Temperatura", "C", "21", "23", "22"},
                        {"Color", "u PtCo", "5", "10", "5"},
                        {"Cloruros", chloride, "30", "28", "35"},
                        {"Sulfatos", sulfate, "40", "45", "38"},
                        {"Calcio disuelto", "mg/l Ca", "46", "50", "38"},
                        {"Sodio disuelto", "mg/l Na", "25", "22", "30"},
                        {"Plomo disuelto", "ug/l Pb", "27", "<1", "9"}};
        on_every_road(dir, "turned_charges", rows, [&](const FileRoad& road) {
            EXPECT_EQ(sample_names_of(road), QStringList({"PC-1", "PC-2", "PC-3"})) << traced(road);
            const std::vector<const Sample*> samples = samples_of(road);
            ASSERT_EQ(samples.size(), 3u) << traced(road);
            EXPECT_EQ(stored(*samples[0], QStringLiteral("Cl")), std::optional<double>(30.0)) << traced(road);
            EXPECT_EQ(stored(*samples[1], QStringLiteral("SO4")), std::optional<double>(45.0)) << traced(road);
            EXPECT_TRUE(close(stored(*samples[0], QStringLiteral("Pb")), 0.027)) << traced(road);
            EXPECT_TRUE(close(stored(*samples[2], QStringLiteral("Pb")), 0.009)) << traced(road);
        });
    }
}

// A handheld XRF's export: each element's concentration beside its one-sigma error, no
// unit written. A header that misspells the sample column's name by one slip names the
// samples where no other header does; its figures, some far over 100, are ppm.
TEST(FieldFormsRoads, AHandheldXrfsReadingsAreNamedByAMisspelledSampleHeaderAndReadInPpm)
{
    const auto readings = [](const std::vector<std::string>& names, bool trace_only) {
        Rows rows{names};
        const std::vector<std::string> elements =
            trace_only ? std::vector<std::string>{"Zr", "Rb", "Sr"} : std::vector<std::string>{"Ca", "Fe", "Zr", "Rb"};
        for (const std::string& element : elements) {
            rows[0].push_back(element + " Concentration");
            rows[0].push_back(element + " Error 1s");
        }
        const std::map<std::string, std::pair<std::string, std::string>> figures{
            {"Ca", {"272792", "887"}}, {"Fe", {"16723", "91"}}, {"Zr", {"72", "2"}}, {"Rb", {"24", "1"}}, {"Sr", {"95", "3"}}};
        for (const char* name : {"IN_KC07_0cm", "IN_KC07_2cm"}) {
            std::vector<std::string> row{name};
            for (std::size_t extra = 1; extra < names.size(); ++extra) row.push_back(std::string("S-") + name);
            for (const std::string& element : elements) {
                row.push_back(figures.at(element).first);
                row.push_back(figures.at(element).second);
            }
            rows.push_back(row);
        }
        return rows;
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    for (const char* header : {"Sampe-ID", "Sample-ID", "SampleID", "Sample ID", "Smaple"}) {
        SCOPED_TRACE(header);
        on_every_road(dir, "pxrf_" + std::to_string(++n), readings({header}, false), [&](const FileRoad& road) {
            EXPECT_EQ(sample_names_of(road), QStringList({"IN_KC07_0cm", "IN_KC07_2cm"})) << traced(road);
            const std::vector<const Sample*> samples = samples_of(road);
            ASSERT_EQ(samples.size(), 2u) << traced(road);
            EXPECT_EQ(stored(*samples[0], QStringLiteral("Ca")), std::optional<double>(272792.0)) << traced(road);
            EXPECT_EQ(stored(*samples[0], QStringLiteral("Zr")), std::optional<double>(72.0)) << traced(road);
            EXPECT_EQ(stored(*samples[0], QStringLiteral("Fe")), std::optional<double>(16723.0)) << traced(road);
            EXPECT_NE(stored(*samples[0], QStringLiteral("Zr")), std::optional<double>(2.0)) << traced(road);
        });
    }
    // The same export under its title line: the header is read below it, as the
    // workbook's roads and the review read it.
    {
        Rows titled = readings({"Sampe-ID"}, false);
        titled.insert(titled.begin(), std::vector<std::string>{"pXRF export, soil mode"});
        on_every_road(dir, "pxrf_titled", titled, [&](const FileRoad& road) {
            EXPECT_EQ(sample_names_of(road), QStringList({"IN_KC07_0cm", "IN_KC07_2cm"})) << traced(road);
            const std::vector<const Sample*> samples = samples_of(road);
            ASSERT_EQ(samples.size(), 2u) << traced(road);
            EXPECT_EQ(stored(*samples[0], QStringLiteral("Ca")), std::optional<double>(272792.0)) << traced(road);
            EXPECT_EQ(stored(*samples[1], QStringLiteral("Zr")), std::optional<double>(72.0)) << traced(road);
        });
    }
    // A sample measured twice (one name on two readings) is still named by the
    // misspelled header.
    {
        Rows twice = readings({"Sampe-ID"}, false);
        twice[2][0] = twice[1][0];
        on_every_road(dir, "pxrf_twice", twice, [&](const FileRoad& road) {
            ASSERT_EQ(samples_of(road).size(), 2u) << traced(road);
            EXPECT_TRUE(sample_names_of(road).front().startsWith(QStringLiteral("IN_KC07_0cm"))) << traced(road);
            EXPECT_EQ(stored(*samples_of(road)[1], QStringLiteral("Ca")), std::optional<double>(272792.0)) << traced(road);
        });
        // The review proposes the field as the samples' names, and the concentrations as
        // the sheet's chemistry: the header row is a known one, not a guess to confirm.
        const Files files = write_table(dir, QStringLiteral("pxrf_twice_review"), twice);
        const WorkbookGrid grid = read_workbook_grid_fast(files.workbook);
        ASSERT_EQ(grid.sheets.size(), 1u);
        const SheetProposal proposal = propose_sheet(grid.sheets.front(), grid.source_path);
        ASSERT_TRUE(proposal.schema.has_value());
        EXPECT_FALSE(proposal.without_analyses.has_value());
        EXPECT_FALSE(proposal.analysis.diagnostics.contains(
            QStringLiteral("No known scientific or metadata headers were recognized.")));
        const auto sample = std::find_if(proposal.schema->fields.begin(), proposal.schema->fields.end(),
                                         [](const NormalizedField& f) { return f.role == u"sample_identifier"; });
        ASSERT_NE(sample, proposal.schema->fields.end());
        EXPECT_EQ(sample->display_name, QStringLiteral("Sampe-ID"));
    }
    // A header that names the sample comes before one that only misspells it.
    on_every_road(dir, "pxrf_both", readings({"Sampe-ID", "Sample"}, false), [&](const FileRoad& road) {
        EXPECT_EQ(sample_names_of(road), QStringList({"S-IN_KC07_0cm", "S-IN_KC07_2cm"})) << traced(road);
    });
    // Figures that may all be per cent state no unit: kept under their own headers.
    on_every_road(dir, "pxrf_small", readings({"Sampe-ID"}, true), [&](const FileRoad& road) {
        EXPECT_EQ(sample_names_of(road), QStringList({"IN_KC07_0cm", "IN_KC07_2cm"})) << traced(road);
        for (const Sample* sample : samples_of(road)) {
            EXPECT_EQ(stored(*sample, QStringLiteral("Zr")), std::nullopt) << traced(road);
            EXPECT_EQ(kept(*sample, QStringLiteral("Zr Concentration")), std::optional<double>(72.0)) << traced(road);
        }
    });
}

// A handheld XRF's readings headed with each element's bare symbol, its error under it
// ("Mg", "Mg Err"), turned (a sample a column) or not, no unit written anywhere: figures
// that may all be per cent (a leaf's calcium of 1.7) are ppm or per cent, which nothing
// says, and are kept apart under their own names with "(unit not given)", the errors
// under theirs. Figures over 100 are the table's ppm, read as their elements; two
// elements with an error each (a probe's halogens) are no instrument's family.
TEST(FieldFormsRoads, AHandheldXrfsReadingsHeadedByTheirSymbolsWithErrorsBesideKeepFiguresOfNoUnitApart)
{
    struct Line {
        const char* element;
        std::vector<std::string> figures;
        std::vector<std::string> errors;
    };
    const std::vector<Line> leaves{
        {"Mg", {"0.3142", "< LOD", "0.559"}, {"0.181", "0.1778", "0.1881"}},
        {"Si", {"0.0435", "5.6411", "0.0146"}, {"0.0134", "0.0556", "0.0119"}},
        {"K", {"1.3653", "1.3889", "0.8215"}, {"0.0064", "0.0068", "0.0051"}},
        {"Ca", {"0.9225", "0.5272", "1.5444"}, {"0.0038", "0.003", "0.0046"}},
        {"Fe", {"0.0128", "0.0221", "0.0094"}, {"0.0006", "0.0007", "0.0006"}},
    };
    const std::vector<std::string> names{"L-BFA1", "L-PFA1", "Apple-Leaves-Standard"};
    // One element a line and a sample a column, as the export writes them, or turned.
    const auto written = [&](const std::vector<Line>& lines, bool by_column, const char* error) {
        Rows rows;
        if (by_column) {
            rows.push_back({"ID"});
            rows[0].insert(rows[0].end(), names.begin(), names.end());
            for (const Line& line : lines) {
                std::vector<std::string> value{line.element}, err{std::string(line.element) + error};
                value.insert(value.end(), line.figures.begin(), line.figures.end());
                err.insert(err.end(), line.errors.begin(), line.errors.end());
                rows.push_back(value);
                rows.push_back(err);
            }
            return rows;
        }
        rows.push_back({"ID"});
        for (const Line& line : lines) {
            rows[0].push_back(line.element);
            rows[0].push_back(std::string(line.element) + error);
        }
        for (std::size_t s = 0; s < names.size(); ++s) {
            std::vector<std::string> row{names[s]};
            for (const Line& line : lines) {
                row.push_back(line.figures[s]);
                row.push_back(line.errors[s]);
            }
            rows.push_back(row);
        }
        return rows;
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    for (const bool by_column : {true, false}) {
        for (const char* error : {" Err", " +/-", "_LOD"}) {
            SCOPED_TRACE(std::string(by_column ? "by column, " : "by row, ") + error);
            on_every_road(dir, "leaves_" + std::to_string(++n), written(leaves, by_column, error), [&](const FileRoad& road) {
                EXPECT_EQ(sample_names_of(road), QStringList({"L-BFA1", "L-PFA1", "Apple-Leaves-Standard"})) << traced(road);
                const std::vector<const Sample*> samples = samples_of(road);
                ASSERT_EQ(samples.size(), 3u) << traced(road);
                for (const char* element : {"Mg", "Si", "K", "Ca", "Fe"})
                    for (const Sample* sample : samples)
                        EXPECT_EQ(stored(*sample, QString::fromLatin1(element)), std::nullopt) << element << traced(road);
                EXPECT_EQ(kept(*samples[0], QStringLiteral("Mg (unit not given)")), std::optional<double>(0.3142))
                    << traced(road);
                EXPECT_EQ(kept(*samples[1], QStringLiteral("Si (unit not given)")), std::optional<double>(5.6411))
                    << traced(road);
                EXPECT_EQ(kept(*samples[2], QStringLiteral("Ca (unit not given)")), std::optional<double>(1.5444))
                    << traced(road);
                EXPECT_EQ(kept(*samples[0], QString::fromLatin1("K") + QString::fromLatin1(error)),
                          std::optional<double>(0.0064))
                    << traced(road);
                EXPECT_TRUE(says(road, QStringLiteral("may be ppm or per cent"))) << traced(road);
            });
        }
    }
    // The same export in ppm: its calcium of 15,444 is no per cent, and every element is read.
    std::vector<Line> in_ppm = leaves;
    for (Line& line : in_ppm)
        for (std::string& figure : line.figures)
            if (figure.front() != '<') figure = std::to_string(static_cast<long>(std::stod(figure) * 1e4 + 0.5));
    on_every_road(dir, "leaves_ppm", written(in_ppm, true, " Err"), [&](const FileRoad& road) {
        const std::vector<const Sample*> samples = samples_of(road);
        ASSERT_EQ(samples.size(), 3u) << traced(road);
        EXPECT_TRUE(stored(*samples[2], QStringLiteral("Ca")).has_value()) << traced(road);
        EXPECT_TRUE(stored(*samples[0], QStringLiteral("K")).has_value()) << traced(road);
        EXPECT_EQ(kept(*samples[2], QStringLiteral("Ca (unit not given)")), std::nullopt) << traced(road);
        EXPECT_FALSE(says(road, QStringLiteral("may be ppm or per cent"))) << traced(road);
    });
    // Two elements with an error each are read as the table reads its bare symbols.
    const std::vector<Line> two(leaves.begin() + 2, leaves.begin() + 4);
    on_every_road(dir, "leaves_two", written(two, false, " Err"), [&](const FileRoad& road) {
        const std::vector<const Sample*> samples = samples_of(road);
        ASSERT_EQ(samples.size(), 3u) << traced(road);
        EXPECT_EQ(kept(*samples[0], QStringLiteral("K (unit not given)")), std::nullopt) << traced(road);
        EXPECT_TRUE(kept(*samples[0], QStringLiteral("K")).has_value()) << traced(road);
        EXPECT_FALSE(says(road, QStringLiteral("may be ppm or per cent"))) << traced(road);
    });
}

// A French total alkalinity without its basis may be given in French degrees: no
// bicarbonate is read from it, while its neighbour with the basis is.
TEST(FieldFormsRoads, AFrenchTotalAlkalinityIsReadOnlyWithItsBasis)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Rows rows{{"Sample", "Ca (mg/L)", "Mg (mg/L)", "Na (mg/L)", "K (mg/L)", "TAC", "SO4 (mg/L)", "Cl (mg/L)"},
                    {"W1", "46", "15", "25", "4", "15", "40", "30"},
                    {"W2", "48", "16", "24", "4", "16", "41", "31"}};
    for (const FirstSample& road : first_samples(dir, "tac alone", rows)) {
        EXPECT_EQ(road.samples, 2u) << road.road << "\n" << road.words.toStdString();
        EXPECT_EQ(value_of(road.chemistry, "HCO3"), std::nullopt) << road.road << " stores " << listed(road.chemistry);
        EXPECT_TRUE(close(value_of(road.chemistry, "Ca"), 46.0)) << road.road;
    }
}

// A soil survey whose only chemistry is its carbon and nitrogen in per cent, headed as R
// writes a name ("C.pct") over a units row for its exchange capacity: the profile names
// the samples, and carbon and nitrogen are read as their neighbours headed "C (%)" are.
// A ratio of the two ("C.N.ratio") is neither.
TEST(FieldFormsRoads, ASoilsCarbonAndNitrogenInPerCentAreReadWithItsProfilesAsSamples)
{
    const auto survey = [](const char* carbon, const char* nitrogen, const char* zinc) {
        return Rows{{"Profile", "Latitude", "Longitude", "Horizon", "Depth.upper", "Clay.pct", carbon, nitrogen, "C.N.ratio",
                     "pH.H2O", "CEC", zinc},
                    {"", "", "", "", "", "", "", "", "", "", "mequiv/100g", ""},
                    {"P-1", "-32.47", "116.95", "A1", "0", "12", "2.1", "0.15", "14", "6.1", "8.2", "31"},
                    {"P-2", "-32.48", "116.96", "B2", "15", "30", "0.6", "0.05", "12", "6.5", "10.1", "28"},
                    {"P-3", "-32.49", "116.97", "A1", "0", "10", "1.8", "0.12", "15", "5.9", "7.7", "35"}};
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    for (const auto& [carbon, nitrogen, zinc] : std::vector<std::tuple<const char*, const char*, const char*>>{
             {"C (%)", "N (%)", "Zn (ppm)"}, {"C.pct", "N.pct", "Zn.ppm"}, {"C.pct", "N.pct", "Zn"}}) {
        SCOPED_TRACE(carbon);
        on_every_road(dir, "soil_" + std::to_string(++n), survey(carbon, nitrogen, zinc), [&](const FileRoad& road) {
            EXPECT_EQ(sample_names_of(road), QStringList({"P-1", "P-2", "P-3"})) << traced(road);
            const std::vector<const Sample*> samples = samples_of(road);
            ASSERT_EQ(samples.size(), 3u) << traced(road);
            EXPECT_TRUE(close(stored(*samples[0], QStringLiteral("C")), 21000.0)) << traced(road);
            EXPECT_TRUE(close(stored(*samples[1], QStringLiteral("N")), 500.0)) << traced(road);
            EXPECT_TRUE(close(stored(*samples[2], QStringLiteral("Zn")), 35.0)) << traced(road);
            EXPECT_TRUE(kept(*samples[0], QStringLiteral("C.N.ratio")).has_value()) << traced(road);
        });
    }
}
