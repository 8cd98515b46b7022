// Tables of one result per line known by what their columns hold, on every road (the CSV
// window, file and rows; the workbook's quick import, its rows and the review): every role
// word of the vocabulary, in every language, heading its column, and the same tables
// under headers no table knows, read by their cells alone; the chemistry's names in the
// languages agencies publish in; the agencies' exports the reading once missed; each
// beside its sound neighbours (a wide water table with its sites and dates, a wide table
// with a text column headed "Parameter", a long table whose sample column names its
// visits, a result written "<0.5").

#include "data_io/vocabulary/long_table_columns.h"
#include "qstring_printer.h"
#include "table_roads.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

using namespace varonite;
using namespace varonite::testing::table_roads;

namespace {

std::string utf8(const char16_t* word) { return QString::fromUtf16(word).toStdString(); }

// The vocabulary's words of one role, each once.
std::vector<std::string> words_of(const std::vector<const char16_t*>& words)
{
    std::vector<std::string> out;
    for (const char16_t* word : words)
        if (std::find(out.begin(), out.end(), utf8(word)) == out.end()) out.push_back(utf8(word));
    return out;
}

// Headers no table knows, one a column.
std::vector<std::string> unknown_headers(std::size_t columns)
{
    std::vector<std::string> out;
    for (std::size_t c = 0; c < columns; ++c) out.push_back("zz" + std::to_string(c + 1));
    return out;
}

// Two analyses of one result per line: calcium and magnesium of each, a lead below its
// limit (a "<" beside its figure, the limit given beside it too) and an iron in µg/L.
Rows analyses_under(const std::vector<std::string>& header)
{
    return {header,
            {"S1", "Calcium", "40", "mg/L", "", "0.1"},
            {"S1", "Magnesium", "12", "mg/L", "", "0.1"},
            {"S1", "Lead", "0.5", "ug/L", "<", "0.5"},
            {"S2", "Calcium", "44", "mg/L", "", "0.1"},
            {"S2", "Magnesium", "13", "mg/L", "", "0.1"},
            {"S2", "Iron", "120", "ug/L", "", "5"}};
}

const std::vector<StoredValue> kAnalyses{
    {"S1", "Ca", 40.0}, {"S1", "Mg", 12.0}, {"S1", "Pb", 0.00025}, {"S2", "Ca", 44.0}, {"S2", "Mg", 13.0}, {"S2", "Fe", 0.12}};

// One site visited on two days, twice on the first and at two depths then, and another
// once: each visit is an analysis, named by what tells it apart.
Rows visits_under(const std::vector<std::string>& header, bool depth = true)
{
    Rows rows{header,
              {"A", "2021-05-01", "09:00", "0", "Calcium", "40", "mg/L"},
              {"A", "2021-05-01", "09:00", "0", "Sodium", "10", "mg/L"},
              {"A", "2021-05-01", "09:00", "10", "Calcium", "41", "mg/L"},
              {"A", "2021-05-01", "15:00", "0", "Calcium", "42", "mg/L"},
              {"A", "2021-08-01", "09:00", "0", "Calcium", "44", "mg/L"},
              {"B", "2021-05-01", "09:00", "0", "Calcium", "30", "mg/L"}};
    if (!depth)
        for (Rows::iterator row = rows.begin(); row != rows.end();) {
            if (row != rows.begin() && (*row)[3] == "10") {
                row = rows.erase(row);
                continue;
            }
            row->erase(row->begin() + 3);
            ++row;
        }
    return rows;
}

TEST(LongTableCells, EveryRoleWordOfEveryLanguageNamesItsRoleOnEveryRoad)
{
    const LongTableVocabulary& v = long_table_vocabulary();
    std::vector<std::string> samples = words_of(v.sample);
    for (const std::string& word : words_of(v.activity)) samples.push_back(word);
    const std::vector<std::string> parameters = words_of(v.analyte);
    const std::vector<std::string> results = words_of(v.result);
    const std::vector<std::string> units = words_of(v.unit);
    const std::vector<std::string> qualifiers = words_of(v.qualifier);
    const std::vector<std::string> limits = words_of(v.detection_limit);
    std::size_t most = 0;
    for (const std::vector<std::string>* words :
         std::initializer_list<const std::vector<std::string>*>{&samples, &parameters, &results, &units, &qualifiers, &limits})
        most = std::max(most, words->size());
    std::vector<RoadCase> cases;
    for (std::size_t i = 0; i < most; ++i) {
        const std::vector<std::string> header{samples[i % samples.size()],       parameters[i % parameters.size()],
                                              results[i % results.size()],       units[i % units.size()],
                                              qualifiers[i % qualifiers.size()], limits[i % limits.size()]};
        std::string name;
        for (const std::string& word : header) name += "'" + word + "' ";
        cases.push_back({name, analyses_under(header), kAnalyses, "one result per row", "no column names the sample"});
    }
    cases.push_back({"headers no table knows", analyses_under(unknown_headers(6)), kAnalyses,
                     "what their cells hold tells it"});
    check_every_road(cases, QStringLiteral("roles"), kept);
}

TEST(LongTableCells, EverySiteDateTimeAndDepthWordNamesTheVisitsOnEveryRoad)
{
    const LongTableVocabulary& v = long_table_vocabulary();
    const std::vector<std::string> sites = words_of(v.site);
    const std::vector<std::string> dates = words_of(v.date);
    const std::vector<std::string> times = words_of(v.time);
    const std::vector<std::string> depths = words_of(v.depth);
    std::size_t most = 0;
    for (const std::vector<std::string>* words : {&sites, &dates, &times, &depths}) most = std::max(most, words->size());
    const std::vector<StoredValue> visits{{"A 2021-05-01 09:00 0", "Ca", 40.0},  {"A 2021-05-01 09:00 0", "Na", 10.0},
                                          {"A 2021-05-01 09:00 10", "Ca", 41.0}, {"A 2021-05-01 15:00 0", "Ca", 42.0},
                                          {"A 2021-08-01 09:00 0", "Ca", 44.0},  {"B 2021-05-01 09:00 0", "Ca", 30.0}};
    std::vector<RoadCase> cases;
    for (std::size_t i = 0; i < most; ++i) {
        const std::vector<std::string> header{sites[i % sites.size()], dates[i % dates.size()], times[i % times.size()],
                                              depths[i % depths.size()], "Parameter", "Result", "Unit"};
        std::string name;
        for (std::size_t c = 0; c < 4; ++c) name += "'" + header[c] + "' ";
        cases.push_back({name, visits_under(header), visits, "one result per row"});
    }
    // Without a word of any role (and no depth, which only its header names), the cells
    // alone: the site's codes repeated across the dates, the dates, the times.
    const std::vector<StoredValue> by_cells{{"A 2021-05-01 09:00", "Ca", 40.0}, {"A 2021-05-01 09:00", "Na", 10.0},
                                            {"A 2021-05-01 15:00", "Ca", 42.0}, {"A 2021-08-01 09:00", "Ca", 44.0},
                                            {"B 2021-05-01 09:00", "Ca", 30.0}};
    cases.push_back({"headers no table knows", visits_under(unknown_headers(6), false), by_cells,
                     "what their cells hold tells it"});
    check_every_road(cases, QStringLiteral("visits"), kept);
}

TEST(LongTableCells, EveryFractionWordKeepsTwoFractionsApartOnlyWhereOneSampleGivesBoth)
{
    std::vector<RoadCase> cases;
    for (const std::string& word : words_of(long_table_vocabulary().fraction)) {
        // A1 gives zinc dissolved and total: two columns, the dissolved read as Zn. A2 and
        // A3 give aluminium each in one fraction: one column, read in both.
        Rows rows{{"Sample ID", "Parameter", word, "Result", "Unit"},
                  {"A1", "Zinc", "Dissolved", "0.2", "mg/L"},
                  {"A1", "Zinc", "Total", "0.3", "mg/L"},
                  {"A2", "Aluminum", "Dissolved", "0.05", "mg/L"},
                  {"A3", "Aluminum", "Total", "0.4", "mg/L"}};
        cases.push_back({"'" + word + "'", rows,
                         {{"A1", "Zinc Dissolved (mg/L)", 0.2},
                          {"A1", "Zinc Total (mg/L)", 0.3},
                          {"A2", "Al", 0.05},
                          {"A3", "Al", 0.4}},
                         "one result per row"});
    }
    check_every_road(cases, QStringLiteral("fractions"), kept);
}

// Every code a qualifier's cell writes, in a column of its own beside the figure: below
// the limit the figure is (stored as half of it, as any value below detection), past the
// range (no value), or the figure itself (equal, estimated, a flag).
TEST(LongTableCells, EveryQualifierCodeSaysWhatItsLinesFigureIs)
{
    const LongTableVocabulary& v = long_table_vocabulary();
    std::vector<RoadCase> cases;
    const auto add = [&](const std::vector<const char16_t*>& codes, std::optional<double> lead) {
        for (const std::string& code : words_of(codes))
            cases.push_back({"'" + code + "'",
                             {{"Sample", "Parameter", "Result", "Unit", "Qualifier"},
                              {"S1", "Calcium", "40", "mg/L", ""},
                              {"S1", "Lead", "0.5", "ug/L", code},
                              {"S2", "Calcium", "44", "mg/L", ""},
                              {"S2", "Lead", "1.5", "ug/L", ""}},
                             {{"S1", "Ca", 40.0}, {"S1", "Pb", lead}, {"S2", "Pb", 0.0015}},
                             "one result per row"});
    };
    add(v.below_codes, 0.00025);
    add(v.above_codes, std::nullopt);
    for (const std::vector<const char16_t*>* codes : {&v.equal_codes, &v.estimated_codes, &v.flag_codes})
        add(*codes, 0.0005);
    check_every_road(cases, QStringLiteral("qualifiers"), kept);
}

// A water's major ions, a metal with the part measured after its name and bromide, as each
// language's agencies name them in a parameter's column.
TEST(LongTableCells, TheChemistrysNamesInEveryLanguageAreRead)
{
    struct Language {
        const char* name;
        std::vector<std::string> parameters;  // Ca, Mg, Na, K, Cl, SO4, HCO3, Fe, Br
    };
    const std::vector<Language> languages{
        {"English", {"Calcium", "Magnesium", "Sodium", "Potassium", "Chloride", "Sulfate", "Bicarbonate", "Iron total", "Bromide"}},
        {"Spanish", {"Calcio", "Magnesio", "Sodio", "Potasio", "Cloruro", "Sulfato", "Bicarbonato", "Hierro total", "Bromuro"}},
        {"Portuguese",
         {"C\u00e1lcio Total", "Magn\u00e9sio Total", "S\u00f3dio", "Pot\u00e1ssio", "Cloreto Total", "Sulfato Total",
          "Bicarbonato", "Ferro Total", "Brometo Total"}},
        {"French",
         {"Calcium", "Magnesium", "Sodium", "Potassium", "Chlorures", "Sulfates", "Hydrog\u00e9nocarbonates", "Fer total", "Bromures"}},
        {"German", {"Kalzium", "Magnesium", "Natrium", "Kalium", "Chlorid", "Sulfat", "Hydrogencarbonat", "Eisen gesamt", "Bromid"}},
        {"Italian", {"Calcio", "Magnesio", "Sodio", "Potassio", "Cloruri", "Solfati", "Bicarbonati", "Ferro totale", "Bromuri"}},
        {"Dutch", {"Calcium", "Magnesium", "Natrium", "Kalium", "Chloride", "Sulfaat", "Waterstofcarbonaat", "IJzer totaal", "Bromide"}},
        {"Swedish", {"Kalcium", "Magnesium", "Natrium", "Kalium", "Klorid", "Sulfat", "V\u00e4tekarbonat", "J\u00e4rn totalt", "Bromid"}},
        {"Norwegian", {"Kalsium", "Magnesium", "Natrium", "Kalium", "Klorid", "Sulfat", "Hydrogenkarbonat", "Jern totalt", "Bromid"}},
        {"Danish", {"Calcium", "Magnesium", "Natrium", "Kalium", "Klorid", "Sulfat", "Hydrogenkarbonat", "Jern total", "Bromid"}},
    };
    const std::vector<std::string> figures{"40", "12", "20", "3", "30", "45", "150", "0.12", "0.2"};
    // The same figures as numbers (std::stod reads by the process's locale, a decimal comma
    // in some).
    const std::vector<double> numbers{40, 12, 20, 3, 30, 45, 150, 0.12, 0.2};
    const std::vector<std::string> keys{"Ca", "Mg", "Na", "K", "Cl", "SO4", "HCO3", "Fe", "Br"};
    std::vector<RoadCase> cases;
    for (const Language& language : languages) {
        Rows rows{{"Sample", "Parameter", "Value", "Unit"}};
        std::vector<StoredValue> expected;
        for (const char* sample : {"W1", "W2"})
            for (std::size_t p = 0; p < keys.size(); ++p) {
                rows.push_back({sample, language.parameters[p], figures[p], "mg/L"});
                if (std::string(sample) == "W1") expected.push_back({sample, keys[p], numbers[p]});
            }
        cases.push_back({language.name, rows, expected, "one result per row"});
    }
    check_every_road(cases, QStringLiteral("names"), kept);
}

// The agencies' and laboratories' exports the reading once missed, each in a few lines of
// its own form.
TEST(LongTableCells, TheAgenciesExportsAreReadByTheirCells)
{
    const std::vector<RoadCase> cases{
        // A state agency's export in Portuguese: the point and its sampling day are the
        // sample, the sign "<" the qualifier of its line's figure, a decimal comma.
        {"a Portuguese agency's export",
         {{"C\u00f3digo Ponto", "Data Coleta", "Hora Coleta", "Parametro", "Sinal", "Valor", "Unidade"},
          {"SABO22500", "02/06/2022", "10:49", "C\u00e1lcio Total", "", "27,3", "mg/L"},
          {"SABO22500", "02/06/2022", "10:49", "Magn\u00e9sio Total", "", "8,1", "mg/L"},
          {"SABO22500", "02/06/2022", "10:49", "Sulfato Total", "", "41,0", "mg/L"},
          {"SABO22500", "02/06/2022", "10:49", "Chumbo Total", "<", "0,01", "mg/L"},
          {"SABO22500", "29/09/2022", "09:35", "C\u00e1lcio Total", "", "23,3", "mg/L"},
          {"SABO22500", "29/09/2022", "09:35", "Magn\u00e9sio Total", "", "7,2", "mg/L"},
          {"SABO22500", "29/09/2022", "09:35", "Chumbo Total", "", "0,02", "mg/L"}},
         {{"SABO22500 02/06/2022", "Ca", 27.3},
          {"SABO22500 02/06/2022", "Mg", 8.1},
          {"SABO22500 02/06/2022", "SO4", 41.0},
          {"SABO22500 02/06/2022", "Pb", 0.005},
          {"SABO22500 29/09/2022", "Ca", 23.3},
          {"SABO22500 29/09/2022", "Pb", 0.02}},
         "one result per row"},
        // A German laboratory's export: the iron in µg/l on its own line, in its unit.
        {"a German laboratory's export",
         {{"Probe", "Parameter", "Messwert", "Einheit"},
          {"P1", "Calcium", "45.2", "mg/l"},
          {"P1", "Eisen", "120", "\u00b5g/l"},
          {"P1", "Chlorid", "20.5", "mg/l"},
          {"P2", "Calcium", "50.1", "mg/l"},
          {"P2", "Eisen", "80", "\u00b5g/l"}},
         {{"P1", "Ca", 45.2}, {"P1", "Fe", 0.12}, {"P1", "Cl", 20.5}, {"P2", "Fe", 0.08}},
         "one result per row"},
        // A Spanish laboratory's units column.
        {"a Spanish units column",
         {{"Muestra", "Par\u00e1metro", "Resultado", "Unidad"},
          {"M1", "Hierro", "120", "\u00b5g/L"},
          {"M1", "Calcio", "40", "mg/L"},
          {"M1", "Sodio", "10", "mg/L"},
          {"M2", "Hierro", "90", "\u00b5g/L"},
          {"M2", "Calcio", "42", "mg/L"}},
         {{"M1", "Fe", 0.12}, {"M1", "Ca", 40.0}, {"M2", "Fe", 0.09}},
         "one result per row"},
        // A lake survey: its visit identifier names the samples; a sample column of "NA"
        // on every line names none; a non-detect is below the limit beside it.
        {"a lake survey's visits",
         {{"UID", "SITE_ID", "DATE_COL", "ANALYTE", "RESULT", "RESULT_UNITS", "MDL", "NARS_FLAG", "SAMPLE_ID"},
          {"10001", "NLA_1", "09May2022", "CALCIUM", "6.3", "mg/L", "0.01", "NA", "NA"},
          {"10001", "NLA_1", "09May2022", "NITRATE_N", "NA", "NA", "0.0006", "ND", "NA"},
          {"10001", "NLA_1", "09May2022", "SODIUM", "2.1", "mg/L", "0.01", "NA", "NA"},
          // The same unit in other capitals on some lines: one column.
          {"10001", "NLA_1", "09May2022", "ANC", "300", "ueq/L", "NA", "NA", "NA"},
          {"10002", "NLA_1", "20Jul2022", "CALCIUM", "7.1", "mg/L", "0.01", "NA", "NA"},
          {"10002", "NLA_1", "20Jul2022", "NITRATE_N", "0.02", "mg N/L", "0.0006", "S", "NA"},
          {"10003", "NLA_2", "09May2022", "CALCIUM", "3.3", "mg/L", "0.01", "NA", "NA"},
          {"10003", "NLA_2", "09May2022", "MAGNESIUM", "1.1", "mg/L", "0.01", "NA", "NA"},
          {"10003", "NLA_2", "09May2022", "POTASSIUM", "0.5", "mg/L", "0.01", "NA", "NA"},
          {"10003", "NLA_2", "09May2022", "CHLORIDE", "3.0", "mg/L", "0.01", "NA", "NA"},
          {"10003", "NLA_2", "09May2022", "SULFATE", "2.5", "mg/L", "0.01", "NA", "NA"},
          {"10003", "NLA_2", "09May2022", "ANC", "400", "UEQ/L", "NA", "NA", "NA"}},
         {{"10001", "Ca", 6.3},
          {"10001", "NO3", 0.0003 * 4.4266, 1e-3},
          {"10002", "NO3", 0.02 * 4.4266, 1e-3},
          {"10003", "Ca", 3.3},
          {"10001", "HCO3", 18.30504},
          {"10003", "HCO3", 24.40672}},
         "one result per row",
         "already had"},
        // A database export by sampling activity, each of one fraction: the dissolved
        // aluminium of one and the total of another are each the activity's aluminium; the
        // nutrients are read with their basis.
        {"a database export by activity",
         {{"ACT_ID", "SAMPLE_FRACTION", "CHARACTERISTIC_NAME", "MEASUREMENT", "UNITS"},
          {"2567267", "Dissolved", "Aluminum", "0.05", "mg/l"},
          {"2567267", "Dissolved", "Calcium", "40", "mg/l"},
          {"2567268", "Total", "Aluminum", "0.4", "mg/l"},
          {"2567268", "Total", "Nitrogen, ammonia as N", "0.1", "mg/l"},
          {"2567269", "Dissolved", "Aluminum", "0.06", "mg/l"}},
         {{"2567267", "Al", 0.05}, {"2567268", "Al", 0.4}, {"2567268", "NH4", 0.1 * 1.2879, 1e-3}, {"2567269", "Al", 0.06}},
         "one result per row",
         "given by more than one column"},
        // A column of dates headed "Sampled" gives the visit's date; the station beside it
        // its site.
        {"a column of dates headed Sampled",
         {{"Station", "Sampled", "Analyte", "Result", "Units"},
          {"ST-1", "2021-05-01", "Calcium", "40", "mg/L"},
          {"ST-1", "2021-05-01", "Sodium", "10", "mg/L"},
          {"ST-1", "2021-08-01", "Calcium", "44", "mg/L"},
          {"ST-2", "2021-05-01", "Calcium", "30", "mg/L"}},
         {{"ST-1 2021-05-01", "Na", 10.0}, {"ST-1 2021-08-01", "Ca", 44.0}, {"ST-2 2021-05-01", "Ca", 30.0}},
         "one result per row"},
        // A survey of one analyte by its wells, and by its stations: each a sample.
        {"a survey of one analyte by its wells",
         {{"Well", "Nitrate (mg/L)"}, {"W-1", "4.1"}, {"W-2", "2.2"}, {"W-3", "7.5"}},
         {{"W-1", "NO3", 4.1}, {"W-3", "NO3", 7.5}}},
        {"a survey of one analyte by its stations",
         {{"Station", "Arsenic (ug/L)"}, {"S-A", "3.2"}, {"S-B", "1.1"}},
         {{"S-A", "As", 0.0032}, {"S-B", "As", 0.0011}}},
        // A laboratory's batch codes, each across the sites of a day, and a sample column of
        // one text on every line: neither names the samples; the visits do.
        {"a column of batch codes across sites",
         {{"Site", "Date", "Lab batch", "Parameter", "Result", "Unit"},
          {"A", "2021-05-01", "B-101", "Calcium", "40", "mg/L"},
          {"A", "2021-05-01", "B-101", "Sodium", "10", "mg/L"},
          {"B", "2021-05-01", "B-101", "Calcium", "30", "mg/L"},
          {"A", "2021-08-01", "B-102", "Calcium", "44", "mg/L"},
          {"B", "2021-08-01", "B-102", "Calcium", "33", "mg/L"}},
         {{"A 2021-05-01", "Na", 10.0}, {"B 2021-05-01", "Ca", 30.0}, {"A 2021-08-01", "Ca", 44.0}, {"B 2021-08-01", "Ca", 33.0}},
         "one result per row"},
        {"a sample column of one text on every line",
         {{"Sample", "Site", "Date", "Parameter", "Result", "Unit"},
          {"RIVER", "A", "2021-05-01", "Calcium", "40", "mg/L"},
          {"RIVER", "A", "2021-05-01", "Sodium", "10", "mg/L"},
          {"RIVER", "B", "2021-05-01", "Calcium", "30", "mg/L"},
          {"RIVER", "A", "2021-08-01", "Calcium", "44", "mg/L"}},
         {{"A 2021-05-01", "Na", 10.0}, {"B 2021-05-01", "Ca", 30.0}, {"A 2021-08-01", "Ca", 44.0}},
         "one result per row",
         "already had"},
        // A title above: the header is the line right above the records, never one of them.
        {"under a title",
         {{"Water quality results"},
          {"Sample", "Parameter", "Result", "Unit"},
          {"S1", "Calcium", "40", "mg/L"},
          {"S1", "Magnesium", "12", "mg/L"},
          {"S2", "Calcium", "44", "mg/L"}},
         {{"S1", "Ca", 40.0}, {"S1", "Mg", 12.0}, {"S2", "Ca", 44.0}},
         "one result per row"},
    };
    check_every_road(cases, QStringLiteral("exports"), kept);
}

TEST(LongTableCells, ItsSoundNeighboursKeepTheirReading)
{
    const std::vector<RoadCase> cases{
        // A wide water table with its site and date columns, several samples a site.
        {"a wide water table with sites and dates",
         {{"Sample", "Site", "Date", "Ca", "Mg", "Na", "Cl"},
          {"S1", "A", "2021-05-01", "40", "12", "20", "30"},
          {"S2", "A", "2021-08-01", "44", "13", "21", "31"},
          {"S3", "B", "2021-05-01", "30", "9", "15", "22"},
          {"S4", "B", "2021-08-01", "33", "10", "16", "25"}},
         {{"S1", "Ca", 40.0}, {"S2", "Mg", 13.0}, {"S4", "Cl", 25.0}},
         "",
         "one result per row"},
        // A wide table with a column of texts headed "Parameter".
        {"a wide table with a text Parameter column",
         {{"Sample", "Parameter", "SiO2", "Na2O", "K2O"},
          {"R1", "routine", "50.1", "3.1", "1.2"},
          {"R2", "duplicate", "50.3", "3.0", "1.2"},
          {"R3", "routine", "48.7", "2.8", "0.9"}},
         {{"R1", "SiO2", 50.1}, {"R2", "SiO2", 50.3}, {"R3", "K2O", 0.9}},
         "",
         "one result per row"},
        // A long table whose sample column names its visits keeps it, whatever its sites
        // and dates say.
        {"a long table whose samples name the visits",
         {{"Sample", "Site", "Date", "Parameter", "Result", "Unit"},
          {"V-1", "A", "2021-05-01", "Calcium", "40", "mg/L"},
          {"V-1", "A", "2021-05-01", "Sodium", "10", "mg/L"},
          {"V-2", "A", "2021-08-01", "Calcium", "44", "mg/L"},
          {"V-3", "B", "2021-05-01", "Calcium", "30", "mg/L"}},
         {{"V-1", "Na", 10.0}, {"V-2", "Ca", 44.0}, {"V-3", "Ca", 30.0}},
         "one result per row"},
        // A laboratory's report of one sample, named on every line: the one sample.
        {"a long table of one sample",
         {{"Sample", "Parameter", "Result", "Unit"},
          {"W-7", "Calcium", "40", "mg/L"},
          {"W-7", "Sodium", "10", "mg/L"},
          {"W-7", "Chloride", "12", "mg/L"}},
         {{"W-7", "Ca", 40.0}, {"W-7", "Na", 10.0}, {"W-7", "Cl", 12.0}},
         "one result per row"},
        // A result written below its limit in its own cell, no qualifier beside it.
        {"a result written <0.5",
         {{"Sample", "Parameter", "Result", "Unit"},
          {"S1", "Calcium", "40", "mg/L"},
          {"S1", "Lead", "<0.5", "ug/L"},
          {"S2", "Calcium", "44", "mg/L"},
          {"S2", "Lead", "1.5", "ug/L"}},
         {{"S1", "Pb", 0.00025}, {"S2", "Pb", 0.0015}},
         "one result per row"},
    };
    check_every_road(cases, QStringLiteral("neighbours"), kept);
}

}  // namespace
