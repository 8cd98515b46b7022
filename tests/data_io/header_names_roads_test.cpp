// Header names through every import road: the total-iron forms laboratories and
// compilations write, one variable given twice in other letters or marks, derived
// quantities beside their element, and the columns of a water table that read like
// elements. Each road must store the same variables and say the same words.

#include "csv_roads.h"
#include "data_io/entry/geochem_import.h"
#include "package_builder.h"
#include "qstring_printer.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace varonite;
using namespace varonite::testing;

namespace {

// The dataset of one table on each road: the window's CSV import, the file import, the
// rows read and built apart, the workbook's quick import and its general road, and the
// Excel review's first proposal.
struct Road {
    const char* name;
    Dataset dataset;
    bool workbook = false;
    bool review = false;
};

std::vector<Road> every_road(const QTemporaryDir& dir, const QString& stem, const std::string& csv)
{
    std::vector<Road> roads;
    const QString csv_path = write_csv(dir, stem + QStringLiteral(".csv"), csv);
    CsvRoads csv_roads = through_csv_roads(csv_path);
    EXPECT_EQ(csv_roads.quick.size(), 1u) << stem.toStdString();
    EXPECT_EQ(csv_roads.import.size(), 1u) << stem.toStdString();
    if (csv_roads.quick.empty() || csv_roads.import.empty()) return roads;
    roads.push_back({"csv window", std::move(csv_roads.quick.front())});
    roads.push_back({"csv file", std::move(csv_roads.import.front())});
    roads.push_back({"csv rows", std::move(csv_roads.rows)});
    const QString workbook = csv_as_workbook(dir, stem + QStringLiteral(".xlsx"), csv);
    for (auto [name, read] : {std::pair{"workbook quick", &datasets_from_xlsx},
                              std::pair{"workbook rows", &detail::datasets_from_xlsx_rows}}) {
        std::vector<Dataset> sheets = read(workbook, std::nullopt);
        EXPECT_EQ(sheets.size(), 1u) << name;
        if (!sheets.empty()) roads.push_back({name, std::move(sheets.front()), true});
    }
    FirstProposalImport review = import_first_proposal(workbook);
    EXPECT_TRUE(review.errors.isEmpty()) << stem.toStdString() << ": " << review.errors.join(u'\n').toStdString();
    if (review.errors.isEmpty()) roads.push_back({"review", std::move(review.dataset), true, true});
    return roads;
}

std::optional<double> stored(const Dataset& dataset, const char* key, std::size_t sample = 0)
{
    if (sample >= dataset.samples.size()) return std::nullopt;
    const auto& chemistry = dataset.samples[sample]->chemistry;
    const auto it = chemistry.find(QString::fromUtf8(key));
    if (it == chemistry.end() || std::isnan(it->second)) return std::nullopt;
    return it->second;
}

QString all_warnings(const Dataset& dataset) { return dataset.warnings.join(u'\n'); }

// A worksheet's warnings carry its name; a CSV file's stand alone.
QString said(const Road& road, const QString& words)
{
    return road.workbook ? QStringLiteral("[Datos] ") + words : words;
}

QString extra(const Sample& sample, const char* key)
{
    const auto it = sample.extra_values.find(QString::fromLatin1(key));
    return it == sample.extra_values.end() ? QString() : it->second;
}

struct Stored {
    const char* key;
    std::optional<double> value;  // none: the key must hold nothing
};

struct HeaderCase {
    const char* stem;
    std::string csv;
    std::vector<Stored> stored;
    // The report's words (on the quick roads; the review names each column by its target).
    QString words;
    QString review_words;
};

void check_cases(const std::vector<HeaderCase>& cases)
{
    QTemporaryDir dir;
    for (const HeaderCase& c : cases) {
        const QString stem = QString::fromLatin1(c.stem);
        const std::vector<Road> roads = every_road(dir, stem, c.csv);
        EXPECT_EQ(roads.size(), 6u) << c.stem;
        for (const Road& road : roads) {
            const std::string what = std::string(c.stem) + " / " + road.name + "\n" + all_warnings(road.dataset).toStdString();
            ASSERT_EQ(road.dataset.samples.size(), 1u) << what;
            for (const Stored& s : c.stored) {
                const std::optional<double> value = stored(road.dataset, s.key);
                if (s.value) {
                    ASSERT_TRUE(value.has_value()) << what << "\n key " << s.key;
                    EXPECT_DOUBLE_EQ(*value, *s.value) << what << "\n key " << s.key;
                } else {
                    EXPECT_FALSE(value.has_value()) << what << "\n key " << s.key;
                }
            }
            const QString& words = road.review && !c.review_words.isEmpty() ? c.review_words : c.words;
            if (!words.isEmpty()) {
                EXPECT_TRUE(road.dataset.warnings.contains(said(road, words))) << what << "\n wanted: "
                                                                                      << words.toStdString();
            }
        }
    }
}

QString iron_report(const QString& sources)
{
    return QStringLiteral("Total iron as FeO is taken, sample by sample, from the first of these that holds a value: ")
           + sources + u'.';
}

}  // namespace

// The forms of total iron in the literature and the large compilations, each beside
// the other oxide of iron so that it keeps the total's own name.
TEST(HeaderNamesRoads, TotalIronFormsAreTheTotalOnEveryRoad)
{
    const QString feo = QStringLiteral("'FeO' (FeO)");
    const QString fe2o3 = QString::fromUtf16(u"0.8998 \u00d7 'Fe2O3' (Fe2O3)");
    auto total = [](const char16_t* header, const char* variable) {
        const bool ferric = std::string(variable) == "Fe2O3T";
        return (ferric ? QString::fromUtf16(u"0.8998 \u00d7 ") : QString()) + u'\'' + QString::fromUtf16(header)
               + QStringLiteral("' (") + QString::fromLatin1(variable) + u')';
    };
    std::vector<HeaderCase> cases;
    for (const char16_t* form : {u"TFe2O3", u"Fe2O3tot", u"Fe2O3_tot", u"\u03a3Fe2O3", u"T-Fe2O3", u"Total Fe2O3",
                                 u"TFe2O3 (wt%)"}) {
        const std::string header = QString::fromUtf16(form).toStdString();
        cases.push_back({"ferric_total",
                         "Sample,SiO2,MgO,FeO," + header + ",Na2O,K2O\nS1,50,7,6,4,3,1\n",
                         {{"FeO", 6.0}, {"Fe2O3T", 4.0}, {"Fe2O3", std::nullopt}},
                         iron_report(total(form, "Fe2O3T") + QStringLiteral("; ") + feo),
                         iron_report(total(u"Fe2O3T", "Fe2O3T") + QStringLiteral("; ") + feo)});
    }
    for (const char16_t* form : {u"TFeO", u"\u03a3FeO", u"\u2211FeO", u"FeOtot", u"FeO-T", u"Total FeO"}) {
        const std::string header = QString::fromUtf16(form).toStdString();
        cases.push_back({"ferrous_total",
                         "Sample,SiO2,MgO," + header + ",Fe2O3,Na2O,K2O\nS1,50,7,9.7,3,3,1\n",
                         {{"FeOT", 9.7}, {"Fe2O3", 3.0}, {"FeO", std::nullopt}},
                         iron_report(total(form, "FeOT") + QStringLiteral("; ") + fe2o3),
                         iron_report(total(u"FeOT", "FeOT") + QStringLiteral("; ") + fe2o3)});
    }
    // Alone, a total is the samples' iron, as such tables have always been read.
    cases.push_back({"lone_total", "Sample,SiO2,MgO,TFe2O3,Na2O,K2O\nS1,50,7,11,3,1\n",
                     {{"Fe2O3", 11.0}, {"Fe2O3T", std::nullopt}, {"FeO", std::nullopt}}, {}, {}});
    check_cases(cases);
}

// One quantity given twice, by an exact header or another letter case: one column is
// the variable (the one written as the variable is named, else the first), the other
// is kept apart under the variable's numbered name, with a warning, on every road. Two
// spellings of a total of iron are one total: the second fills the first, sample by
// sample (a compilation merges tables that wrote it either way).
TEST(HeaderNamesRoads, AVariableGivenTwiceKeepsTheFirstColumn)
{
    const QString words = QStringLiteral("Column %1 names the same variable as %2 (%3); it was imported as %4.");
    const QString fills = QStringLiteral("%1 is given by more than one column; each sample takes the first of them that "
                                         "holds a value: 'FeOT' (1), 'FeO*' (0).");
    check_cases({
        {"star_beside_total", "Sample,SiO2,MgO,FeOT,FeO*,Fe2O3,Na2O,K2O\nS1,50,7,9.7,9.1,3,3,1\n",
         {{"FeOT", 9.7}, {"FeOT (2)", std::nullopt}, {"Fe2O3", 3.0}, {"FeO", std::nullopt}}, fills.arg("FeOT"), {}},
        // Beside no other iron column the total is the samples' FeO.
        {"star_beside_lone_total", "Sample,SiO2,MgO,FeOT,FeO*,Na2O,K2O\nS1,50,7,9.7,9.1,3,1\n",
         {{"FeO", 9.7}, {"FeOT (2)", std::nullopt}, {"FeOT", std::nullopt}}, fills.arg("FeO"), {}},
        {"capitals_after", "Sample,SiO2,SIO2,MgO,Na2O,K2O\nS1,50,51,7,3,1\n",
         {{"SiO2", 50.0}, {"SiO2 (2)", 51.0}, {"SIO2", std::nullopt}},
         words.arg("'SIO2'", "'SiO2'", "SiO2", "'SiO2 (2)'"), {}},
        // The column written as the variable is named gives it, wherever it stands:
        // a water laboratory's "TA" (total alkalinity) is no stand-in for "Ta".
        {"lower_case_first", "Sample,sio2,SiO2,MgO,Na2O,K2O\nS1,50,51,7,3,1\n",
         {{"SiO2", 51.0}, {"SiO2 (2)", 50.0}, {"sio2", std::nullopt}},
         words.arg("'sio2'", "'SiO2'", "SiO2", "'SiO2 (2)'"), {}},
        {"alkalinity_beside_tantalum", "Sample,TA,Ta,SiO2,Na2O,K2O\nS1,12.5,0.1,50,3,1\n",
         {{"Ta", 0.1}, {"Ta (2)", 12.5}, {"TA", std::nullopt}},
         words.arg("'TA'", "'Ta'", "Ta", "'Ta (2)'"), {}},
        {"star_before_total", "Sample,SiO2,MgO,FeO*,FeOT,Fe2O3,Na2O,K2O\nS1,50,7,9.1,9.7,3,3,1\n",
         {{"FeOT", 9.7}, {"FeOT (2)", std::nullopt}, {"Fe2O3", 3.0}}, fills.arg("FeOT"), {}},
        {"exact_twice", "Sample,SiO2,SiO2,MgO,Na2O,K2O\nS1,50,51,7,3,1\n",
         {{"SiO2", 50.0}, {"SiO2 (2)", 51.0}},
         QStringLiteral("Column 'SiO2' appears more than once; the later column was imported as 'SiO2 (2)'."), {}},
    });
}

// A derived quantity is never stored as its element, and a water table's conductivity
// and northing are no elements.
TEST(HeaderNamesRoads, DerivedQuantitiesAndWaterColumnsAreNoElements)
{
    check_cases({
        {"mg_number", "Sample,SiO2,MgO,Mg#,Eu*,Na2O,K2O\nS1,50,7,62.5,1.1,3,1\n",
         {{"Mg", std::nullopt}, {"Mg#", 62.5}, {"Eu", std::nullopt}, {"MgO", 7.0}}, {}, {}},
        {"water", "Sample,Ca,Mg,Na,K,Cl,SO4,HCO3,CE,X,Y\nW1,40,12,20,2,30,25,180,850,452100,4612300\n",
         {{"Ca", 40.0}, {"Cl", 30.0}, {"Ce", std::nullopt}, {"CE", std::nullopt}, {"Y", std::nullopt}}, {}, {}},
        {"water_lower_case_y", "Sample,Ca,Mg,Na,Cl,SO4,HCO3,x,y\nW1,40,12,20,30,25,180,452100,4612300\n",
         {{"Ca", 40.0}, {"Y", std::nullopt}, {"y", std::nullopt}}, {}, {}},
    });
    QTemporaryDir dir;
    for (const Road& road : every_road(dir, QStringLiteral("water_words"),
                                       "Sample,Ca,Mg,Na,K,Cl,SO4,HCO3,SiO2,CE,X,Y\nW1,40,12,20,2,30,25,180,12,850,1,2\n")) {
        const std::string what = std::string(road.name) + "\n" + all_warnings(road.dataset).toStdString();
        // A water table is not asked for a rock's oxides, dissolved silica or not.
        EXPECT_FALSE(has_warning_containing(road.dataset, QStringLiteral("No column gives Na2O"))) << what;
        // Its conductivity and coordinates are kept, as text values of their own.
        ASSERT_EQ(road.dataset.samples.size(), 1u) << what;
        const Sample& sample = *road.dataset.samples.front();
        EXPECT_EQ(extra(sample, "CE"), QStringLiteral("850")) << what;
        EXPECT_EQ(extra(sample, "Y"), QStringLiteral("2")) << what;
        EXPECT_FALSE(sample.value(QStringLiteral("X"))) << what;
    }
    // In a rock table, "Y" is yttrium and "CE" cerium, as ever.
    check_cases({{"rock_y", "Sample,SiO2,MgO,Y,CE,Na2O,K2O\nS1,50,7,25,40,3,1\n", {{"Y", 25.0}, {"Ce", 40.0}}, {}, {}}});
}

// Many spellings of one variable: each is kept apart under its numbered name, the first
// twenty are named and one line counts the rest, on every road.
TEST(HeaderNamesRoads, ManySpellingsOfOneVariableAreNamedThenCounted)
{
    std::string header = "Sample,Na2O,K2O,SiO2";
    std::string row = "S1,3,1,50";
    const char* separators[] = {".", "..", "_", "-", " ", ". ", "__", "--", ":", ";"};
    int spellings = 0;
    for (const char* first : {"si", "SI", "sI"})
        for (const char* separator : separators) {
            if (spellings == 24) break;
            header += std::string(",") + first + separator + "o2";
            row += "," + std::to_string(51 + spellings);
            ++spellings;
        }
    QTemporaryDir dir;
    for (const Road& road : every_road(dir, QStringLiteral("spellings"), header + "\n" + row + "\n")) {
        const std::string what = std::string(road.name) + "\n" + all_warnings(road.dataset).toStdString();
        EXPECT_EQ(stored(road.dataset, "SiO2"), 50.0) << what;
        EXPECT_EQ(stored(road.dataset, "SiO2 (2)"), 51.0) << what;
        EXPECT_EQ(stored(road.dataset, "SiO2 (25)"), 74.0) << what;
        EXPECT_EQ(road.dataset.warnings.filter(QStringLiteral("names the same variable as 'SiO2'")).size(), 20) << what;
        EXPECT_TRUE(road.dataset.warnings.contains(said(
            road, QStringLiteral("\u2026 and 4 more columns that name a variable another column gives, each imported "
                                 "under the variable's numbered name."))))
            << what;
    }
}
