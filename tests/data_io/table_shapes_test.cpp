// Tables as files downloaded from rock and water databases shape them: oxide headers
// with units and a bracketed method, blank lines above the header, notes under the
// table, rows of separators, an empty and a full iron column. Each case goes through
// the quick import of a CSV file and of a workbook, and through the Excel review's
// road (layout, proposed recipe, validation, recipe import).

#include "core/errors.h"
#include "core/interface_text.h"
#include "data_io/entry/geochem_import.h"
#include "data_io/readers/workbook_fast_reader.h"
#include "data_io/review/import_recipe.h"
#include "data_io/review/recipe_import.h"
#include "data_io/review/recipe_validation.h"
#include "data_io/readers/workbook_grid.h"
#include "data_io/review/workbook_layout.h"
#include "data_io/review/workbook_schema.h"
#include "geochem/total_iron.h"
#include "csv_roads.h"
#include "package_builder.h"
#include "qstring_printer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <map>
#include <string>

using namespace varonite;
using namespace varonite::testing;

namespace {

// The dataset each road makes of one table.
struct Roads {
    Dataset csv;
    Dataset workbook;
    Dataset review;
    QStringList review_errors;
};

Roads through_every_road(const QTemporaryDir& dir, const QString& stem, const std::string& csv,
                         const std::optional<ImportOptions>& csv_options = {},
                         const std::optional<ImportOptions>& workbook_options = {})
{
    Roads roads;
    const QString csv_path = write_text(dir, stem + QStringLiteral(".csv"), QByteArray::fromStdString(csv));
    QuickImportSource source(csv_path);
    std::vector<Dataset> csv_datasets = source.datasets(csv_options);
    EXPECT_EQ(csv_datasets.size(), 1u);
    if (!csv_datasets.empty()) roads.csv = std::move(csv_datasets.front());

    const QString workbook_path = csv_as_workbook(dir, stem + QStringLiteral(".xlsx"), csv);
    std::vector<Dataset> sheets = datasets_from_xlsx(workbook_path, workbook_options);
    EXPECT_EQ(sheets.size(), 1u);
    if (!sheets.empty()) roads.workbook = std::move(sheets.front());

    varonite::testing::FirstProposalImport review = varonite::testing::import_first_proposal(workbook_path);
    roads.review = std::move(review.dataset);
    roads.review_errors = std::move(review.errors);
    return roads;
}

// A chemistry value of a sample, NaN when it has none.
double value_of(const Dataset& dataset, qsizetype sample, const char* key)
{
    if (sample >= static_cast<qsizetype>(dataset.samples.size())) return std::nan("");
    const auto& chemistry = dataset.samples[static_cast<std::size_t>(sample)]->chemistry;
    auto it = chemistry.find(QString::fromLatin1(key));
    return it == chemistry.end() ? std::nan("") : it->second;
}

}  // namespace

TEST(ColumnRecognition, NoMatchingKeyNamesTwoVariables)
{
    // Within a table and across the tables, the sample list included, every matching key
    // belongs to one name.
    std::map<QString, QString> owner;
    const auto claim = [&](const QString& key, const QString& name) {
        auto [it, added] = owner.emplace(key, name);
        EXPECT_EQ(it->second, name) << "key " << key.toStdString() << " names " << it->second.toStdString() << " and "
                                    << name.toStdString();
    };
    for (const QString& key : _normalized_alias_names(SAMPLE_COLUMN_ALIASES)) claim(key, QStringLiteral("<sample>"));
    for (const AliasTable* table : {&CHEMISTRY_ALIASES, &TEXT_ALIASES, &COORDINATE_ALIASES})
        for (const auto& [name, aliases] : *table)
            for (const QString& key : _normalized_alias_names(aliases)) claim(key, name);
}

TEST(ColumnRecognition, OxideHeaderFormsWithUnitsAndMethods)
{
    const char* oxides[] = {"SiO2", "TiO2", "Al2O3", "FeO", "Fe2O3", "MnO", "MgO", "CaO", "Na2O", "K2O", "P2O5", "Na2O + K2O"};
    const char* forms[] = {"%s", "%s wt%%", "%s(wt%%)", "%s (wt%%)", "%s %%", "%s wt.%%", "%s (wt. %%)"};
    const char* methods[] = {"", "[EMP (EPMA)]", " [XRF]"};
    for (const char* oxide : oxides) {
        for (const char* form : forms) {
            for (const char* method : methods) {
                for (const bool upper : {false, true}) {
                    QString header = QString::asprintf(form, oxide) + QString::fromLatin1(method);
                    if (upper) header = header.toUpper();
                    const ColumnMap map = detect_columns({header});
                    ASSERT_EQ(map.chemistry.size(), 1u) << header.toStdString();
                    EXPECT_EQ(map.chemistry.begin()->first, QString::fromLatin1(oxide)) << header.toStdString();
                    EXPECT_EQ(map.chemistry.begin()->second, header);
                }
            }
        }
    }
    // Trace elements lose their method alike.
    EXPECT_EQ(detect_columns({QStringLiteral("LA(PPM)[ICP-MS]")}).chemistry.at(QStringLiteral("La")),
              QStringLiteral("LA(PPM)[ICP-MS]"));
    // An element with the mass it was measured at is the element; a mineral is not.
    for (const char* header : {"La-139", "La139", "139La", "LA-139", "Ca_43", "U238"}) {
        const ColumnMap map = detect_columns({QString::fromLatin1(header)});
        EXPECT_EQ(map.chemistry.size(), 1u) << header;
    }
    EXPECT_TRUE(detect_columns({QStringLiteral("P31")}).chemistry.empty());
    const ColumnMap isotopes = detect_columns({QStringLiteral("Ca-43"), QStringLiteral("Ca-44")});
    EXPECT_EQ(isotopes.chemistry.at(QStringLiteral("Ca")), QStringLiteral("Ca-43"));
    EXPECT_EQ(isotopes.chemistry_alternatives.at(QStringLiteral("Ca")), QStringList{QStringLiteral("Ca-44")});
    // The total iron forms of the largest compilations: totals, apart from ferrous
    // FeO and ferric Fe2O3.
    const ColumnMap iron = detect_columns({QStringLiteral("FEO(WT%)"), QStringLiteral("FE2O3(WT%)"),
                                           QStringLiteral("FEOT(WT%)"), QStringLiteral("FE2O3T(WT%)")});
    EXPECT_EQ(iron.chemistry.at(QStringLiteral("FeO")), QStringLiteral("FEO(WT%)"));
    EXPECT_EQ(iron.chemistry.at(QStringLiteral("Fe2O3")), QStringLiteral("FE2O3(WT%)"));
    EXPECT_EQ(iron.chemistry.at(QStringLiteral("FeOT")), QStringLiteral("FEOT(WT%)"));
    EXPECT_EQ(iron.chemistry.at(QStringLiteral("Fe2O3T")), QStringLiteral("FE2O3T(WT%)"));
    EXPECT_TRUE(iron.chemistry_alternatives.empty());
    // An asterisk after an iron oxide marks the total: "FeO*" and "FeO" are two columns.
    const ColumnMap starred = detect_columns({QStringLiteral("FeO"), QStringLiteral("FeO*"), QStringLiteral("Fe2O3 *")});
    EXPECT_EQ(starred.chemistry.at(QStringLiteral("FeO")), QStringLiteral("FeO"));
    EXPECT_EQ(starred.chemistry.at(QStringLiteral("FeOT")), QStringLiteral("FeO*"));
    EXPECT_EQ(starred.chemistry.at(QStringLiteral("Fe2O3T")), QStringLiteral("Fe2O3 *"));
    EXPECT_EQ(normalize_column(QStringLiteral("FeO*")), QStringLiteral("feot"));
    EXPECT_EQ(normalize_column(QStringLiteral("MgO*")), QStringLiteral("mgo"));
}

TEST(ColumnRecognition, HeadersThatGiveOneVariableAreKeptInAliasOrder)
{
    // "FeO wt%" names FeO after "feo" among the aliases, whatever the header order; "feot"
    // names total iron, a variable of its own.
    ColumnMap map = detect_columns(
        {QStringLiteral("FeO wt%"), QStringLiteral("feot"), QStringLiteral("SiO2"), QStringLiteral("feo")});
    EXPECT_EQ(map.chemistry.at(QStringLiteral("FeO")), QStringLiteral("feo"));
    EXPECT_EQ(map.chemistry_alternatives.at(QStringLiteral("FeO")), QStringList{QStringLiteral("FeO wt%")});
    EXPECT_EQ(map.chemistry.at(QStringLiteral("FeOT")), QStringLiteral("feot"));
    EXPECT_EQ(map.chemistry_alternatives.count(QStringLiteral("SiO2")), 0u);
    // Two methods of one oxide: both kept, in header order.
    map = detect_columns({QStringLiteral("SIO2(WT%)[XRF]"), QStringLiteral("SIO2(WT%)[EMP]")});
    EXPECT_EQ(map.chemistry.at(QStringLiteral("SiO2")), QStringLiteral("SIO2(WT%)[XRF]"));
    EXPECT_EQ(map.chemistry_alternatives.at(QStringLiteral("SiO2")), QStringList{QStringLiteral("SIO2(WT%)[EMP]")});
    // Of headers that read alike, the first gives the variable; the later one is set
    // aside, to be kept apart.
    map = detect_columns({QStringLiteral("SiO2"), QStringLiteral("sio2")});
    EXPECT_EQ(map.chemistry.at(QStringLiteral("SiO2")), QStringLiteral("SiO2"));
    EXPECT_TRUE(map.chemistry_alternatives.empty());
    EXPECT_EQ(map.set_aside, (std::vector<std::pair<QString, QString>>{{QStringLiteral("sio2"), QStringLiteral("SiO2")}}));
}

// A download of the largest compilations: unit and method in every oxide header.
TEST(TableShapes, OxidesWithUnitsAndMethodsReachTheSamplesOnEveryRoad)
{
    QTemporaryDir dir;
    const std::string csv = "SAMPLE NAME,SIO2(WT%)[EMP (EPMA)],TIO2(WT%),NA2O(WT%),K2O(WT%),P2O5(WT%)\n"
                            "R-1,49.5,1.2,2.9,0.4,0.2\n"
                            "R-2,51.25,1.1,3.1,0.5,0.3\n";
    const Roads roads = through_every_road(dir, QStringLiteral("compilation"), csv);
    EXPECT_TRUE(roads.review_errors.isEmpty()) << roads.review_errors.join(u'\n').toStdString();
    for (const Dataset* dataset : {&roads.csv, &roads.workbook, &roads.review}) {
        ASSERT_EQ(names_of(*dataset), (QStringList{QStringLiteral("R-1"), QStringLiteral("R-2")}));
        EXPECT_EQ(value_of(*dataset, 1, "SiO2"), 51.25);
        EXPECT_EQ(value_of(*dataset, 1, "Na2O"), 3.1);
        EXPECT_EQ(value_of(*dataset, 1, "K2O"), 0.5);
        EXPECT_FALSE(has_warning_containing(*dataset, QStringLiteral("No column gives SiO2"))) << dataset->warnings.join(u'\n').toStdString();
    }
}

TEST(TableShapes, RowKindsOnEveryRoad)
{
    struct Case {
        const char* name;
        std::string csv;
        QStringList samples;
        QStringList csv_warnings;      // on the CSV road, in this order among the others
        QStringList shared_warnings;   // on every road
        QStringList absent_warnings;   // parts of warnings no road gives
    };
    const Case cases[] = {
        {"blank first lines",
         ",,,,\n,,,,\nSample,SiO2,Na2O,K2O\nA,50,3,1\nB,51,3,1\n",
         {"A", "B"},
         {"Lines 1 to 2 hold no values and were skipped; the header was read from line 3."},
         {},
         {"without a header", "No column gives SiO2"}},
        {"one blank first line",
         ",,,\nSample,SiO2,Na2O,K2O\nA,50,3,1\n",
         {"A"},
         {"Line 1 holds no values and was skipped; the header was read from line 2."},
         {},
         {"without a header", "No column gives SiO2"}},
        {"notes under the table",
         "Sample,SiO2,Na2O,K2O\nA,50,3,1\nB,51,3,1\n,,,\nNotes:,,,\nAll trace elements are listed in parts per million "
         "(ppm).,,,\n",
         {"A", "B"},
         {"1 row without any value was skipped."},
         {"2 rows below the last analysis hold a single text and were read as notes, not samples; the first: 'Notes:'."},
         {"missing sample name"}},
        {"one note",
         "Sample,SiO2,Na2O,K2O\nA,50,3,1\n,Values in wt%,,\n",
         {"A"},
         {},
         {"1 row below the last analysis holds a single text and was read as a note, not a sample: 'Values in wt%'."},
         {"invalid SiO2"}},
        {"separator rows",
         "Sample,SiO2,Na2O,K2O\nA,50,3,1\n,,,\nB,51,3,1\n,,,\n,,,\n,,,\n",
         {"A", "B"},
         {"4 rows without any value were skipped."},
         {},
         {"missing sample name", "notes"}},
        {"a name without values",
         "Sample,SiO2,Na2O,K2O\nA,50,3,1\nB,,,\nC,52,3,1\n",
         {"A", "B", "C"},
         {},
         {"Row 3: sample 'B' holds no values."},
         {"notes"}},
        {"a name alone at the end",
         "Sample,SiO2,Na2O,K2O\nA,50,3,1\nB,,,\nThe rare earth elements (REE) are listed at the right,,,\n",
         {"A", "B"},
         {},
         {"Row 3: sample 'B' holds no values.",
          "1 row below the last analysis holds a single text and was read as a note, not a sample: 'The rare earth "
          "elements (REE) are listed at the right'."},
         {}},
        {"a number alone ends no table",
         "Sample,SiO2,Na2O,K2O\nA,50,3,1\nB,52,,\n",
         {"A", "B"},
         {},
         {},
         {"notes"}},
    };
    QTemporaryDir dir;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Roads roads = through_every_road(dir, QStringLiteral("case%1").arg(++n), c.csv);
        EXPECT_TRUE(roads.review_errors.isEmpty()) << roads.review_errors.join(u'\n').toStdString();
        EXPECT_EQ(names_of(roads.csv), c.samples);
        EXPECT_EQ(names_of(roads.workbook), c.samples);
        EXPECT_EQ(names_of(roads.review), c.samples);
        qsizetype at = 0;
        for (const QString& warning : c.csv_warnings) {
            const qsizetype found = roads.csv.warnings.indexOf(warning, at);
            EXPECT_GE(found, 0) << warning.toStdString() << "\n in: " << roads.csv.warnings.join(u'\n').toStdString();
            if (found >= 0) at = found + 1;
        }
        for (const Dataset* dataset : {&roads.csv, &roads.workbook, &roads.review}) {
            for (const QString& warning : c.shared_warnings)
                EXPECT_TRUE(has_warning_containing(*dataset, warning))
                    << warning.toStdString() << "\n in: " << dataset->warnings.join(u'\n').toStdString();
            for (const QString& part : c.absent_warnings)
                EXPECT_FALSE(has_warning_containing(*dataset, part)) << dataset->warnings.join(u'\n').toStdString();
        }
    }
}

TEST(TableShapes, AnEmptyAndAFullIronColumnGiveEachSampleItsValue)
{
    // Database downloads carry both "feo" and "feot", FeO mostly empty. Ferrous FeO and
    // total FeOT stay two variables, so an empty FeO never hides the total; two headers
    // of FeO itself fill in for each other, the first in alias order that holds a value.
    QTemporaryDir dir;
    const std::string csv = "Sample,SiO2,Na2O,K2O,feo,FeO wt%,feot\n"
                            "A,50,3,1,,,9.5\n"
                            "B,51,3,1,7.25,,8.5\n"
                            "C,52,3,1,,6.5,n.d.\n"
                            "D,53,3,1,,,\n";
    const Roads roads = through_every_road(dir, QStringLiteral("iron"), csv);
    EXPECT_TRUE(roads.review_errors.isEmpty()) << roads.review_errors.join(u'\n').toStdString();
    for (const Dataset* dataset : {&roads.csv, &roads.workbook, &roads.review}) {
        ASSERT_EQ(dataset->samples.size(), 4u) << dataset->warnings.join(u'\n').toStdString();
        EXPECT_TRUE(std::isnan(value_of(*dataset, 0, "FeO")));
        EXPECT_EQ(value_of(*dataset, 0, "FeOT"), 9.5);
        EXPECT_EQ(value_of(*dataset, 1, "FeO"), 7.25);
        EXPECT_EQ(value_of(*dataset, 1, "FeOT"), 8.5);
        EXPECT_EQ(value_of(*dataset, 2, "FeO"), 6.5);
        EXPECT_TRUE(std::isnan(value_of(*dataset, 2, "FeOT")));
        EXPECT_TRUE(std::isnan(value_of(*dataset, 3, "FeO")));
        const std::optional<double> totals[] = {9.5, 8.5, 6.5, std::nullopt};
        for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(total_iron_as_feo(*dataset->samples[i]), totals[i]) << i;
        EXPECT_TRUE(has_warning_containing(*dataset, QStringLiteral("1 cell(s) written 'n.d.' say the value lies below")))
            << dataset->warnings.join(u'\n').toStdString();
        EXPECT_TRUE(has_warning_containing(*dataset, QStringLiteral("Total iron as FeO is taken, sample by sample")))
            << dataset->warnings.join(u'\n').toStdString();
    }
    const QString report = QStringLiteral(
        "FeO is given by more than one column; each sample takes the first of them that holds a value: 'feo' (1), "
        "'FeO wt%' (1).");
    EXPECT_TRUE(roads.csv.warnings.contains(report)) << roads.csv.warnings.join(u'\n').toStdString();
    EXPECT_TRUE(roads.csv.warnings.contains(QStringLiteral(
        "Total iron as FeO is taken, sample by sample, from the first of these that holds a value: 'feot' (FeOT); "
        "('feo' or 'FeO wt%') (FeO).")))
        << roads.csv.warnings.join(u'\n').toStdString();
    EXPECT_TRUE(has_warning_containing(roads.workbook, report));
    EXPECT_TRUE(has_warning_containing(roads.review, QStringLiteral("FeO is given by more than one column")))
        << roads.review.warnings.join(u'\n').toStdString();
    EXPECT_EQ(translate_text(report, u"es"),
              QString::fromUtf16(u"FeO viene de más de una columna; cada muestra toma la primera de ellas que tiene un "
                                 u"valor: 'feo' (1), 'FeO wt%' (1)."));
}

TEST(TableShapes, HeadersThatReadAlikeGiveOneTargetAndTheReviewNamesAnyClash)
{
    // "TA" (a laboratory's total alkalinity) reads as Ta, like the Ta column: the column
    // written "Ta" gives tantalum on every road, and "TA" is kept apart; the review does
    // not block.
    QTemporaryDir dir;
    const std::string csv = "Sample,TA,Ta,SiO2,Na2O,K2O\nW-1,12.5,0.1,50,3,1\nW-2,13.5,0.2,51,3,1\n";
    const Roads roads = through_every_road(dir, QStringLiteral("water"), csv);
    EXPECT_TRUE(roads.review_errors.isEmpty()) << roads.review_errors.join(u'\n').toStdString();
    for (const Dataset* dataset : {&roads.csv, &roads.workbook, &roads.review}) {
        EXPECT_EQ(value_of(*dataset, 1, "Ta"), 0.2) << dataset->warnings.join(u'\n').toStdString();
        EXPECT_EQ(value_of(*dataset, 1, "Ta (2)"), 13.5) << dataset->warnings.join(u'\n').toStdString();
    }
    // A clash the user makes in the review is named with the sheet, both fields and the
    // target, in either language.
    const QString expected = QString::fromUtf16(
        u"Imported target names must be unique: on sheet 'Datos', the fields 'TA' and 'Ta' are both imported as "
        u"'Ta'.");
    EXPECT_EQ(translate_text(expected, u"es"),
              QString::fromUtf16(u"Los nombres de destino importados no deben repetirse: en la hoja 'Datos', los campos "
                                 u"'TA' y 'Ta' se importan ambos como 'Ta'."));
    // A field without a header is named by its position, in either language.
    EXPECT_EQ(translate_text(QStringLiteral("Imported target names must be unique: on sheet 'Datos', the fields 'Ta' and "
                                            "at position 7 are both imported as 'Ta'."),
                             u"es"),
              QString::fromUtf16(u"Los nombres de destino importados no deben repetirse: en la hoja 'Datos', los campos "
                                 u"'Ta' y en la posición 7 se importan ambos como 'Ta'."));
}

TEST(TableShapes, ATemperatureWrittenTaIsNoTantalum)
{
    // "Tª" (temperatura) beside the Ta of the same table: the temperature stays a field
    // of its own on every road, Ta is tantalum, and nothing blocks.
    QTemporaryDir dir;
    const std::string csv = "Sample,T\xc2\xaa,Ta,SiO2,Na2O,K2O\nW-1,12.5,0.1,50,3,1\nW-2,13.5,0.2,51,3,1\n";
    const Roads roads = through_every_road(dir, QStringLiteral("wells"), csv);
    EXPECT_TRUE(roads.review_errors.isEmpty()) << roads.review_errors.join(u'\n').toStdString();
    EXPECT_FALSE(detect_columns({QString::fromUtf16(u"T\u00aa")}).chemistry.contains(QStringLiteral("Ta")));
    for (const Dataset* dataset : {&roads.csv, &roads.workbook, &roads.review}) {
        ASSERT_EQ(dataset->samples.size(), 2u);
        EXPECT_EQ(dataset->samples.front()->value(QStringLiteral("Ta")), 0.1);
    }
}

TEST(IdentifierQuestion, ProposesTextNamesBeforeNumbersAndGeneratedNamesWhenNoneIsUnique)
{
    struct Case {
        const char* name;
        std::string csv;
        QStringList candidates;
        bool generated_first;
    };
    const Case cases[] = {
        // A water table: the unique decimals of Al name no sample; the station does. A
        // column headed by an element is chemistry, never offered beside a column of texts.
        {"station and measurements",
         "Al,SiO2,Na2O,K2O,Station\n-0.0197,50,3,1,P-1\n0.0991,51,3,1,P-2\n0.5,52,3,1,P-3\n",
         {"Station"},
         false},
        // A basalt compilation: "Class" repeats, Al is a measurement.
        {"nothing unique",
         "Class,SiO2,Na2O,K2O,Al\nbasalt,50,3,1,0.1\nbasalt,51,3,1,0.2\nandesite,58,3,1,0.3\n",
         {"Class"},
         true},
        // A compilation's drill holes beside its trace elements, some of them codes of no
        // value ("NA"): the elements are chemistry, never offered, whatever their cells.
        {"drill holes beside elements",
         "HOLE,SiO2,MgO,Na2O,K2O,Ga,Co,LOI\nKD-1,45.9,30.7,0.4,0.01,NA,108,6\nKD-2,45.2,28.6,0.6,0.04,NA,107,6.4\n"
         "KD-3,47.1,25.2,0.9,0.05,17,98,5.1\n",
         {"HOLE"},
         false},
        // With no column of texts beside it, a column of figures is still offered, an
        // element's too, after the sample numbers.
        {"figures only",
         "Batch,SiO2,Na2O,K2O,Co\n1,50,3,1,108\n2,51,3,1,107\n",
         {"Batch", "Co"},
         true},
        // Numbers are offered after the texts, and name no sample before generated names:
        // a conductivity of 4061 is as distinct as a sample number.
        // Of the texts that repeat, the one of more distinct values first.
        {"numbers only distinct",
         "Campaign,Piezometer,SiO2,Na2O,K2O,EC\nc1,S1,50,3,1,4061\nc1,S2,51,3,1,11980\nc2,S3,52,3,1,3770\n"
         "c2,S1,53,3,1,738\n",
         {"Piezometer", "Campaign", "EC"},
         true},
        {"repeated numbers only",
         "Batch,SiO2,Na2O,K2O\n1,50,3,1\n1,51,3,1\n",
         {"Batch"},
         true},
    };
    QTemporaryDir dir;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString stem = QStringLiteral("question%1").arg(++n);
        const QString csv = write_text(dir, stem + QStringLiteral(".csv"), QByteArray::fromStdString(c.csv));
        const QString workbook = csv_as_workbook(dir, stem + QStringLiteral(".xlsx"), c.csv);
        for (const std::vector<IdentifierFallbackRequest>& requests :
             {QuickImportSource(csv).identifier_fallback_requests(), identifier_fallback_requests(csv),
              identifier_fallback_requests(workbook)}) {
            ASSERT_EQ(requests.size(), 1u);
            EXPECT_EQ(requests.front().candidate_columns, c.candidates);
            EXPECT_EQ(requests.front().generated_names_first, c.generated_first);
        }
        // A CSV file's question names a file, a workbook's a sheet.
        EXPECT_TRUE(identifier_fallback_requests(csv).front().csv_file);
        EXPECT_FALSE(identifier_fallback_requests(workbook).front().csv_file);
    }
    // The chemistry columns and the iron column beside them are never candidates.
    const QString iron = write_text(dir, QStringLiteral("iron.csv"), "SiO2,Na2O,feo,feot,Site\n50,3,,9,A\n51,3,,8,B\n");
    const std::vector<IdentifierFallbackRequest> asked = identifier_fallback_requests(iron);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked.front().candidate_columns, QStringList{QStringLiteral("Site")});
}

TEST(TableShapes, ARepeatedNameIsToldApartByTheRowTheWarningNames)
{
    // The header on line 3: the second "A" stands on line (row) 5, in the file and in
    // the worksheet alike.
    QTemporaryDir dir;
    const std::string csv = ",,,\n,,,\nSample,SiO2,Na2O,K2O\nA,50,3,1\nA,51,3,1\n";
    const Roads roads = through_every_road(dir, QStringLiteral("repeated"), csv);
    for (const Dataset* dataset : {&roads.csv, &roads.workbook, &roads.review}) {
        EXPECT_EQ(names_of(*dataset), (QStringList{QStringLiteral("A"), QStringLiteral("A__row_005")}));
        EXPECT_TRUE(has_warning_containing(*dataset, QStringLiteral("Row 5: duplicate identifier 'A' resolved as A__row_005.")))
            << dataset->warnings.join(u'\n').toStdString();
    }
    // Rows handed over as a table count from the row below a header on row 1.
    HeaderKeyedRows rows(3);
    for (HeaderKeyedRow& row : rows) row.insert_or_assign(QStringLiteral("Sample"), QStringLiteral("S"));
    const Dataset table = dataset_from_rows(rows);
    EXPECT_EQ(names_of(table), (QStringList{QStringLiteral("S"), QStringLiteral("S__row_003"), QStringLiteral("S__row_004")}));
    EXPECT_TRUE(table.warnings.contains(QStringLiteral("Row 3: duplicate identifier 'S' resolved as S__row_003.")));
}

TEST(TableShapes, TheNewWarningsReadInSpanish)
{
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"Lines 1 to 2 hold no values and were skipped; the header was read from line 3.",
         u"Las líneas 1 a 2 no tienen valores y se omitieron; el encabezado se leyó de la línea 3."},
        {u"Line 1 holds no values and was skipped; the header was read from line 2.",
         u"La línea 1 no tiene valores y se omitió; el encabezado se leyó de la línea 2."},
        {u"[Hoja1] 23 rows without any value were skipped.", u"[Hoja1] Se omitieron 23 filas sin ningún valor."},
        {u"1 row without any value was skipped.", u"Se omitió 1 fila sin ningún valor."},
        {u"4 rows below the last analysis hold a single text and were read as notes, not samples; the first: 'Notes:'.",
         u"4 filas bajo el último análisis tienen un solo texto y se leyeron como notas, no como muestras; la primera: "
         u"'Notes:'."},
        {u"Row 3: sample 'B' holds no values.", u"Fila 3: la muestra 'B' no tiene valores."},
        {u"… and 12 more samples without values, up to row 2001.", u"… y 12 muestras más sin valores, hasta la fila 2001."},
    };
    for (const auto& [english, spanish] : cases) {
        EXPECT_EQ(translate_text(QString::fromUtf16(english), u"es"), QString::fromUtf16(spanish));
        EXPECT_EQ(translate_text(QString::fromUtf16(spanish), u"en"), QString::fromUtf16(english));
    }
}


TEST(TableShapes, ATitleAboveTheHeaderAndStatisticsUnderTheTable)
{
    struct Case {
        const char* name;
        std::string csv;
        QStringList samples;
        QStringList warnings;         // on every CSV road
        QStringList absent_warnings;  // parts of warnings no road gives
    };
    const Case cases[] = {
        {"a title above the header",
         "Weight percent,Group : 20240101,Sample : 20240101_0001_QNT,Page,1,\n,,,\nSample,SiO2,Na2O,K2O\nA,50,3,1\nB,51,3,1\n",
         {"A", "B"},
         // A line of five cells may as well be a header the import cannot read: only what was done is said.
         {"Lines 1 to 2 name no column the import knows and were skipped; the header was read from line 3, which names "
          "4 column(s) the import knows."},
         {"hold no values", "missing sample name", "No column gives SiO2"}},
        {"a title on the first line",
         "Analyses of 2024\nSample,SiO2,Na2O,K2O\nA,50,3,1\n",
         {"A"},
         {"Line 1 names no columns (a title) and was skipped; the header was read from line 2."},
         {"No column gives SiO2"}},
        {"statistics under the table",
         "Sample,SiO2,Na2O,K2O\nA,50,3,1\nB,52,3,1\n,,,\nMinimum,50,3,1\nMax.,52,3,1\nAverage,51,3,1\nSigma,1.4,0,0\n"
         "No. of data 2,,,\n",
         {"A", "B"},
         {"1 row without any value was skipped.",
          "1 row below the last analysis holds a single text and was read as a note, not a sample: 'No. of data 2'.",
          "4 rows below the last analysis give summary statistics and were skipped; the first: 'Minimum'."},
         {"(a title)"}},
        {"one statistics row",
         "Sample,SiO2,Na2O,K2O\nA,50,3,1\nB,52,3,1\nstd,1.4,0,0\n",
         {"A", "B"},
         {"1 row below the last analysis gives a summary statistic and was skipped: 'std'."},
         {"notes"}},
        // Only rows under the last analysis are statistics: a sample may be an average.
        {"an average among the analyses",
         "Sample,SiO2,Na2O,K2O\nAverage,51,3,1\nA,50,3,1\n",
         {"Average", "A"},
         {},
         {"summary statistic"}},
        // Where the column naming the samples holds another name, the row is a sample.
        {"a label beside a name",
         "Label,Sample,SiO2,Na2O,K2O\n,A,50,3,1\nmean,B,51,3,1\nSD,C,52,3,1\n",
         {"A", "B", "C"},
         {},
         {"summary statistic"}},
    };
    QTemporaryDir dir;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = write_text(dir, QStringLiteral("titled%1.csv").arg(++n), QByteArray::fromStdString(c.csv));
        expect_every_csv_road_gives(through_csv_roads(path), c.samples, c.warnings, c.absent_warnings);
    }
}

TEST(TableShapes, AnInstrumentExportWithTitleAndStatisticsImportsItsAnalyses)
{
    // A microprobe's export: lines of one space, a title, the header on line 4 with
    // padded fields, the analyses, then statistics and a count under them. No column
    // names the samples: the user is asked, with the spot labels first (the statistics
    // under the analyses do not make the analysis numbers read as names).
    const std::string csv =
        " \n"
        "Weight percent  ,      Group : 20240101      ,  Sample : 20240101_0001_QNT  , Page ,  1 , \n"
        " \n"
        "   No. ,   SiO2  ,   Al2O3 ,   Na2O  ,   K2O   ,  Total  ,Comment  \n"
        "    1  , 48.8500 , 15.4000 ,  1.7500 ,  0.2062 , 66.2062 ,G1_qnt_1 \n"
        "    2  , 48.7600 , 15.2700 ,  1.7400 ,  0.2061 , 65.9761 ,G1_qnt_2 \n"
        " \n"
        "Minimum, 48.7600 , 15.2700 ,  1.7400 ,  0.2061 , 65.9761  \n"
        "Maximum, 48.8500 , 15.4000 ,  1.7500 ,  0.2062 , 66.2062  \n"
        "Average, 48.8050 , 15.3350 ,  1.7450 ,  0.2062 , 66.0912  \n"
        "Sigma  ,  0.0636 ,  0.0919 ,  0.0071 ,  0.0001 ,  0.1627  \n"
        "\"No. of data\"   2 \n";
    QTemporaryDir dir;
    const QString path = write_text(dir, QStringLiteral("probe.csv"), QByteArray::fromStdString(csv));
    for (const std::vector<IdentifierFallbackRequest>& requests :
         {QuickImportSource(path).identifier_fallback_requests(), identifier_fallback_requests(path)}) {
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests.front().candidate_columns.value(0), QStringLiteral("Comment"));
        EXPECT_TRUE(requests.front().candidate_columns.contains(QStringLiteral("No.")));
        EXPECT_FALSE(requests.front().generated_names_first);
    }
    // The export's title lines hold five cells: they may be a title or a header the import cannot read.
    const QString title = QStringLiteral("Lines 1 to 3 name no column the import knows and were skipped; the header was "
                                         "read from line 4, which names 4 column(s) the import knows.");
    const QString statistics =
        QStringLiteral("4 rows below the last analysis give summary statistics and were skipped; the first: 'Minimum'.");
    ImportOptions by_comment;
    by_comment.sample_identifier_column_override_by_sheet.insert_or_assign(QStringLiteral("probe"), QStringLiteral("Comment"));
    ImportOptions by_number;
    by_number.sample_identifier_column_override_by_sheet.insert_or_assign(QStringLiteral("probe"), QStringLiteral("No."));
    ImportOptions generated;
    generated.generate_automatic_names_by_sheet.insert(QStringLiteral("probe"));
    for (const auto& [options, names] :
         {std::pair{by_comment, QStringList{QStringLiteral("G1_qnt_1"), QStringLiteral("G1_qnt_2")}},
          std::pair{by_number, QStringList{QStringLiteral("1"), QStringLiteral("2")}},
          std::pair{generated, QStringList{QStringLiteral("probe_001"), QStringLiteral("probe_002")}}}) {
        const CsvRoads roads = through_csv_roads(path, options);
        EXPECT_EQ(roads.reading_warnings.value(0), title);
        EXPECT_EQ(roads.keys.value(1), QStringLiteral("SiO2"));
        ASSERT_EQ(roads.quick.size(), 1u);
        ASSERT_EQ(roads.import.size(), 1u);
        for (const Dataset* dataset : {&roads.quick.front(), &roads.import.front()}) {
            EXPECT_EQ(names_of(*dataset), names) << dataset->warnings.join(u'\n').toStdString();
            EXPECT_EQ(value_of(*dataset, 1, "SiO2"), 48.76);
            EXPECT_EQ(value_of(*dataset, 1, "Na2O"), 1.74);
            EXPECT_TRUE(dataset->warnings.contains(title)) << dataset->warnings.join(u'\n').toStdString();
            EXPECT_TRUE(dataset->warnings.contains(statistics)) << dataset->warnings.join(u'\n').toStdString();
            EXPECT_FALSE(has_warning_containing(*dataset, QStringLiteral("missing sample name")));
            EXPECT_FALSE(has_warning_containing(*dataset, QStringLiteral("empty identifier")));
        }
        EXPECT_EQ(roads.quick.front().warnings, roads.import.front().warnings);
    }
}

TEST(TableShapes, LinesAboveAHeaderTheDetectorCannotTellStayTheHeader)
{
    // A first line of unknown names stays the header when no later line above the
    // values names the columns below it better.
    const std::pair<const char*, QStringList> cases[] = {
        {"Station,Depth\nP-1,10\nP-2,12\n", {"Station", "Depth"}},
        {"Report,,\n1,2,3\n,,\n,,\n,,\n,,\n,,\n,,\n,,\n,,\nSample,SiO2,Na2O\n", {"Report", "Column 2", "Column 3"}},
    };
    QTemporaryDir dir;
    int n = 0;
    for (const auto& [csv, keys] : cases) {
        SCOPED_TRACE(csv);
        const QString path = write_text(dir, QStringLiteral("plain%1.csv").arg(++n), QByteArray(csv));
        const ReadTable table = read_csv_table(path);
        ASSERT_FALSE(table.rows.empty());
        QStringList read;
        for (const auto& [key, value] : table.rows.front()) read.append(key);
        EXPECT_EQ(read, keys);
        EXPECT_FALSE(table.warnings.join(u'\n').contains(QStringLiteral("(a title)"))) << table.warnings.join(u'\n').toStdString();
    }
}

TEST(TableShapes, TheTitleAndStatisticsWarningsReadInSpanish)
{
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"Lines 1 to 3 name no columns (a title) and were skipped; the header was read from line 4.",
         u"Las líneas 1 a 3 no nombran columnas (hay un título) y se omitieron; el encabezado se leyó de la línea 4."},
        {u"Line 1 names no columns (a title) and was skipped; the header was read from line 2.",
         u"La línea 1 no nombra columnas (es un título) y se omitió; el encabezado se leyó de la línea 2."},
        {u"4 rows below the last analysis give summary statistics and were skipped; the first: 'Minimum'.",
         u"4 filas bajo el último análisis dan estadísticas de resumen y se omitieron; la primera: 'Minimum'."},
        {u"1 row below the last analysis gives a summary statistic and was skipped: 'Sigma'.",
         u"1 fila bajo el último análisis da una estadística de resumen y se omitió: 'Sigma'."},
    };
    for (const auto& [english, spanish] : cases) {
        EXPECT_EQ(translate_text(QString::fromUtf16(english), u"es"), QString::fromUtf16(spanish));
        EXPECT_EQ(translate_text(QString::fromUtf16(spanish), u"en"), QString::fromUtf16(english));
    }
}

TEST(TableShapes, AHeaderBelowALongTitleIsFoundByTheIdentifierQuestionToo)
{
    // The question reads only the file's start for its header; a title longer than that
    // start still leaves the header where the import finds it.
    QTemporaryDir dir;
    const std::string csv = "Report " + std::string(70000, 'x') + ",,\nSpot,SiO2,Na2O\nA,50,3\nB,51,3\n";
    const QString path = write_text(dir, QStringLiteral("long.csv"), QByteArray::fromStdString(csv));
    for (const std::vector<IdentifierFallbackRequest>& requests :
         {identifier_fallback_requests(path), QuickImportSource(path).identifier_fallback_requests()}) {
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests.front().candidate_columns, QStringList{QStringLiteral("Spot")});
        EXPECT_TRUE(requests.front().chemistry_columns.contains(QStringLiteral("SiO2")));
    }
}

TEST(TableShapes, TitleRowsAboveTheHeaderAreSkippedOnEveryRoad)
{
    // Two title rows, a blank row, then the header and 20 analyses: every road finds
    // the header where the Excel review does.
    std::string csv = "Table 3. Melt inclusions of the 1257 eruption,,,\nAnalyses by electron microprobe,,,\n,,,\n"
                      "Sample,SiO2,Na2O,K2O\n";
    for (int i = 1; i <= 20; ++i) csv += "MI-" + std::to_string(i) + "," + std::to_string(45 + i) + ",3.1,0.8\n";
    QTemporaryDir dir;
    const Roads roads = through_every_road(dir, QStringLiteral("titled"), csv);
    EXPECT_TRUE(roads.review_errors.isEmpty()) << roads.review_errors.join(u'\n').toStdString();
    for (const Dataset* dataset : {&roads.csv, &roads.workbook, &roads.review}) {
        ASSERT_EQ(dataset->samples.size(), 20u) << dataset->warnings.join(u'\n').toStdString();
        EXPECT_EQ(names_of(*dataset).front(), QStringLiteral("MI-1"));
        EXPECT_EQ(value_of(*dataset, 19, "SiO2"), 65.0);
    }
    const QString told =
        QStringLiteral("Rows 1 to 2 hold no more than a title and were skipped; the header was read from row 4.");
    EXPECT_TRUE(has_warning_containing(roads.workbook, told)) << roads.workbook.warnings.join(u'\n').toStdString();
    EXPECT_EQ(translate_text(told, u"es"),
              QString::fromUtf16(u"Las filas 1 a 2 no tienen más que un título y se omitieron; el encabezado se leyó "
                                 u"de la fila 4."));
    // The light road reads the same rows.
    const QString workbook_path = dir.filePath(QStringLiteral("titled.xlsx"));
    std::vector<Dataset> light = detail::datasets_from_xlsx_rows(workbook_path, std::nullopt);
    ASSERT_EQ(light.size(), 1u);
    EXPECT_EQ(names_of(light.front()), names_of(roads.workbook));
    // A sheet of one column keeps its first row as the header, on both workbook roads: it
    // names the samples, and no variable, so the sheet holds no analyses.
    const QString single = csv_as_workbook(dir, QStringLiteral("single.xlsx"), "Sample\nA\nB\n");
    for (const std::vector<Dataset>& read : {datasets_from_xlsx(single), detail::datasets_from_xlsx_rows(single, std::nullopt)}) {
        ASSERT_EQ(read.size(), 1u);
        EXPECT_TRUE(read.front().warnings.contains(QStringLiteral("[Datos] Detected sample column: 'Sample'")))
            << read.front().warnings.join(u'\n').toStdString();
        EXPECT_TRUE(read.front().samples.empty());
    }
}

TEST(TableShapes, ACsvLaidOutSidewaysIsReadOneSamplePerRow)
{
    // Elements in rows, samples in columns: read turned, on the CSV roads, and said so.
    const std::string csv = "Sample,BAS-1,BAS-2,\"AND, 1\"\nSiO2,49.1,48.7,58.3\nTiO2,1.8,1.9,0.9\nNa2O,2.6,2.5,3.6\n"
                            "K2O,0.4,0.3,1.4\nRock,basalt,basalt,andesite\n";
    QTemporaryDir dir;
    const QString path = write_text(dir, QStringLiteral("sideways.csv"), QByteArray::fromStdString(csv));
    QuickImportSource source(path);
    const std::vector<Dataset> datasets = source.datasets();
    ASSERT_EQ(datasets.size(), 1u);
    const Dataset& dataset = datasets.front();
    EXPECT_EQ(names_of(dataset), (QStringList{QStringLiteral("BAS-1"), QStringLiteral("BAS-2"), QStringLiteral("AND, 1")}));
    EXPECT_EQ(value_of(dataset, 2, "SiO2"), 58.3);
    EXPECT_EQ(value_of(dataset, 0, "K2O"), 0.4);
    const QString told = QStringLiteral("The file holds one sample per column (its first column names the elements): it "
                                        "was read turned, one sample per row.");
    EXPECT_TRUE(dataset.warnings.contains(told)) << dataset.warnings.join(u'\n').toStdString();
    EXPECT_FALSE(has_warning_containing(dataset, QStringLiteral("No column gives SiO2")));
    EXPECT_TRUE(source.identifier_fallback_requests().empty());
    EXPECT_EQ(translate_text(told, u"es"),
              QString::fromUtf16(u"El archivo tiene una muestra por columna (su primera columna nombra los elementos): "
                                 u"se leyó girado, una muestra por fila."));
    // A table in rows whose first column holds element names as values stays as it is.
    const std::string rows = "Sample,SiO2,Na2O,K2O\nNa,40,0.1,0\nK,99,0,0\nNe,42,16,5\nCl,52,0.5,0\n";
    const QString rows_path = write_text(dir, QStringLiteral("rows.csv"), QByteArray::fromStdString(rows));
    QuickImportSource in_rows(rows_path);
    const std::vector<Dataset> read = in_rows.datasets();
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read.front().samples.size(), 4u);
    EXPECT_FALSE(read.front().warnings.contains(told));
}

TEST(TableShapes, AStackedTableIsNeverReadUnderTheFirstTablesHeader)
{
    // Blank rows, then a second table under its own header: the quick workbook roads
    // read each table as a dataset of its own and say where the second starts, as the
    // review reads both.
    const std::string csv = "Sample,SiO2,TiO2,Na2O,K2O\nA-1,50.1,1.1,3.1,0.4\nA-2,51.2,1.2,3.2,0.5\n,,,,\n,,,,\n"
                            "Sample,MgO,SiO2,Na2O,K2O\nB-1,8.06,50.5,2.8,0.4\nB-2,7.5,51.3,2.9,0.5\n";
    QTemporaryDir dir;
    const QString path = csv_as_workbook(dir, QStringLiteral("stacked.xlsx"), csv);
    const QString told =
        QStringLiteral("Rows 6 to 8 hold another table under its own header: it was read as a dataset of its own.");
    for (const std::vector<Dataset>& read : {datasets_from_xlsx(path), detail::datasets_from_xlsx_rows(path, std::nullopt)}) {
        ASSERT_EQ(read.size(), 2u);
        EXPECT_EQ(names_of(read.front()), (QStringList{QStringLiteral("A-1"), QStringLiteral("A-2")}));
        EXPECT_TRUE(has_warning_containing(read.front(), told)) << read.front().warnings.join(u'\n').toStdString();
        EXPECT_EQ(names_of(read.back()), (QStringList{QStringLiteral("B-1"), QStringLiteral("B-2")}));
        EXPECT_EQ(read.back().name, QStringLiteral("Datos (2)"));
    }
    const WorkbookGrid grid = read_workbook_grid_fast(path);
    const LayoutAnalysis analysis = detect_layout_candidates(grid.sheets.front());
    ASSERT_EQ(analysis.stacked_tables.size(), 1u);
    EXPECT_EQ(analysis.stacked_tables.front().header_start, 6);
    EXPECT_EQ(translate_text(told, u"es"),
              QStringLiteral("Las filas 6 a 8 tienen otra tabla bajo su propio encabezado: se leyó como un conjunto de "
                             "datos propio."));
}
