// Where a CSV file's header is, what its headers name, and the rows that are no
// sample: each case goes through every CSV road (the quick import, the import entry
// point, the rows read and built apart, the header keys the identifier question reads).

#include "core/interface_text.h"
#include "data_io/rows/csv_grid.h"
#include "data_io/tables/csv_reader.h"
#include "data_io/builder/dataset_builder.h"
#include "data_io/entry/geochem_import.h"
#include "data_io/recognition/header_recognition.h"
#include "data_io/review/import_recipe.h"
#include "data_io/review/recipe_import.h"
#include "data_io/review/recipe_validation.h"
#include "data_io/readers/workbook_fast_reader.h"
#include "data_io/readers/workbook_grid.h"
#include "data_io/review/workbook_schema.h"
#include "csv_roads.h"
#include "package_builder.h"
#include "qstring_printer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <string>

using namespace varonite;
using namespace varonite::testing;

namespace {

// Gives NaN when the sample or the key is missing, so a lookup that finds nothing makes the
// caller's EXPECT_EQ fail instead of reading past the end. NaN equals no number, so EXPECT_EQ(NaN,
// 50.0) is a failure with a message.
double value_of(const Dataset& dataset, qsizetype sample, const QString& key)
{
    // The size is cast to the signed type of the index, so the comparison is signed on both sides.
    // The index must be zero or more; the tests here pass 0.
    if (sample >= static_cast<qsizetype>(dataset.samples.size())) return std::nan("");
    const auto& chemistry = dataset.samples[static_cast<std::size_t>(sample)]->chemistry;
    // find leaves the map as it is, so asking for a variable the file never gave adds no entry
    // that a later check could mistake for data.
    auto it = chemistry.find(key);
    return it == chemistry.end() ? std::nan("") : it->second;
}

// What the workbook roads make of the same table: the light quick import, and the
// Excel import action with its first proposal taken as it is.
struct WorkbookRoads {
    Dataset light;
    Dataset review;
    // Kept beside the dataset, not checked while the roads are run, so that the test can print the
    // errors with the name of its case.
    QStringList review_errors;
};

// Reads the workbook at the path twice, once for each road, and moves the results out. The sheet
// count is checked with EXPECT because the ASSERT macros return without a value and so cannot
// stand in a function that returns one.
WorkbookRoads through_workbook_roads(const QString& path)
{
    WorkbookRoads roads;
    std::vector<Dataset> sheets = datasets_from_xlsx(path);
    EXPECT_EQ(sheets.size(), 1u);
    // EXPECT lets the function go on after a wrong count, so front() needs its own guard. With no
    // sheet, light stays a default Dataset and the caller's comparisons report it.
    if (!sheets.empty()) roads.light = std::move(sheets.front());
    varonite::testing::FirstProposalImport review = varonite::testing::import_first_proposal(path);
    roads.review = std::move(review.dataset);
    roads.review_errors = std::move(review.errors);
    return roads;
}

QStringList texts(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* item : items) out.append(QString::fromUtf8(item));
    return out;
}

}  // namespace

// Each case is written to a file, read on every road and compared in three steps: the keys of the
// chosen header, the sample names, then the warnings. Keys come first because a wrong header line
// upsets everything after it.
TEST(CsvHeaderSearch, TheHeaderIsTheLineThatBestNamesTheColumnsBelowIt)
{
    struct Case {
        const char* name;
        std::string csv;
        // In column order and as trimmed: the laboratory report writes "Mg " and its key is
        // expected as "Mg". A column whose header cell is blank but which holds values is listed
        // by its place, such as "Column 2".
        QStringList keys;     // of the header read, on every road
        // An empty list is compared like the others, so such a case fails if names_of gives any
        // name.
        QStringList samples;  // on the quick import and the import; empty: none asked for
        // Whole texts that must be among the dataset's warnings. An empty list asks for none in
        // particular; it does not say that the file is read without a warning.
        QStringList warnings;
    };
    std::string ten_titles;
    for (const char* line : {"Instrument export", "Operator,J. Doe", "Date,2024-05-17", "Method,Fusion XRF",
                             "Page,1", "", "Requested by,Lab", "Batch,B-17", "Comment,none", "Calibration,std set 4"})
        ten_titles += std::string(line) + "\n";
    const Case cases[] = {
        {"ten title lines put the header on line 11",
         ten_titles + "Sample,SiO2,Na2O,K2O\nA,50,3,1\nB,51,3,1\n",
         texts({"Sample", "SiO2", "Na2O", "K2O"}),
         texts({"A", "B"}),
         texts({"Lines 1 to 10 name no columns (a title) and were skipped; the header was read from line 11."})},
        {"a title with the delimiter and one known word",
         "Table 2 major elements,Group\nSample,SiO2,Na2O,K2O\nA,50,3,1\n",
         texts({"Sample", "SiO2", "Na2O", "K2O"}),
         texts({"A"}),
         texts({"The header was read from line 2, which names 4 columns the import knows, more than line 1 (1); line 1 "
                "was skipped."})},
        // A line that names a column, under fewer than the header: what decided is said.
        {"a report line naming a sample and a date",
         "Microprobe report,Sample,2024-05-17\nName,SiO2,Na2O,K2O\nS1,46.0,3,1\nS2,47.5,3,1\n",
         texts({"Name", "SiO2", "Na2O", "K2O"}),
         texts({"S1", "S2"}),
         texts({"The header was read from line 2, which names 4 columns the import knows, more than line 1 (1); line 1 "
                "was skipped."})},
        {"a known word over a line that repeats it is a title",
         "Sample,Notes\nSample,SiO2,Na2O\nA,50,3\n",
         texts({"Sample", "SiO2", "Na2O"}),
         texts({"A"}),
         {}},
        {"a laboratory report: title block, methods row, header, units row",
         ",Requester: N. Reid,,,\n,,,,\n,Date reported: 7/08/19,,,\n,,,,\n,,|--Ion Chromatography--|,,ICP Majors\n"
         "Sample,Cl-,SO4=,Mg ,Ca\n,mg/L,mg/l,mg/L,mg/L\n,,,,\nW1,968,240,97,94\nW2,454,73,88,58\n",
         texts({"Sample", "Cl-", "SO4=", "Mg", "Ca"}),
         texts({"W1", "W2"}),
         texts({"Lines 1 to 5 name no columns (a title) and were skipped; the header was read from line 6."})},
        // One known word over a column of names outweighs a title of none.
        {"a header naming only the sample column below a title",
         "Report,,\nSample,Foo,Bar\nA,1,2\n",
         texts({"Sample", "Foo", "Bar"}),
         texts({"A"}),
         texts({"Line 1 names no columns (a title) and was skipped; the header was read from line 2."})},
        // A header of unknown words over records of element symbols keeps its header
        // and its first record.
        {"unknown words over records of element symbols",
         "Station,Cation,Anion\nW1,Ca,HCO3\nW2,Mg,SO4\nW3,Na,Cl\n",
         texts({"Station", "Cation", "Anion"}),
         {},
         {}},
        // A line of values ends the search: a later line is no header of the table. The
        // values under its blank cells are columns named by their places.
        {"a later header below values",
         "Report,,\n1,2,3\n,,\n,,\nSample,SiO2,Na2O\n",
         texts({"Report", "Column 2", "Column 3"}),
         {},
         {}},
        // Elements in rows, samples in columns: read turned, one sample per row, on
        // every road (its first column then names the samples once the window asks).
        {"a sideways table",
         "Element,S1,S2\nSiO2,50,51\nNa2O,3,3\nK2O,1,1\n",
         texts({"Element", "SiO2", "Na2O", "K2O"}),
         {},
         texts({"The file holds one sample per column (its first column names the elements): it was read turned, one "
                "sample per row."})},
    };
    // Stands outside the loop so that one directory serves all the cases. It is removed with its
    // files when the test returns, also when an ASSERT ends it early.
    QTemporaryDir dir;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter gives each case a file of its own (header1.csv, header2.csv and so on), so
        // no case can read what another one wrote.
        const QString path = write_csv(dir, QStringLiteral("header%1.csv").arg(++n), c.csv);
        const CsvRoads roads = through_csv_roads(path);
        EXPECT_EQ(roads.keys, c.keys);
        // The header alone cannot tell which of its blank cells stand over values: its
        // keys are those the header's own texts give.
        QStringList named_by_header = c.keys;
        // For the keys "Report", "Column 2" and "Column 3" this leaves "Report" alone, which is
        // what a road that sees only the header line can know.
        named_by_header.removeIf([](const QString& key) { return key.startsWith(u"Column "); });
        EXPECT_EQ(roads.header_keys, named_by_header);
        // The two size checks must come before the front() calls below, which are undefined on an
        // empty vector. A failure here ends the whole test, so the later cases are then not run.
        ASSERT_EQ(roads.quick.size(), 1u);
        ASSERT_EQ(roads.import.size(), 1u);
        // The list holds pointers so that no Dataset is copied. quick and import are vectors, of
        // which the one dataset is taken; rows is a single Dataset already.
        for (const Dataset* dataset : {&roads.quick.front(), &roads.import.front(), &roads.rows}) {
            EXPECT_EQ(names_of(*dataset), c.samples) << dataset->warnings.join(u'\n').toStdString();
            // QStringList::contains compares whole strings, so a warning with another line number
            // or another count does not pass.
            for (const QString& warning : c.warnings)
                EXPECT_TRUE(dataset->warnings.contains(warning))
                    << warning.toStdString() << "\n in: " << dataset->warnings.join(u'\n').toStdString();
            // Asked of every case: a title, a units row or a text cell taken for a sample's value
            // would show up as a complaint about an invalid value.
            EXPECT_FALSE(has_warning_containing(*dataset, QStringLiteral("invalid")))
                << dataset->warnings.join(u'\n').toStdString();
        }
        // List equality also compares order and number, so the two import roads must give the same
        // warnings in the same sequence, including those that the case does not list. The rows
        // road is not held to this.
        EXPECT_EQ(roads.quick.front().warnings, roads.import.front().warnings);
    }
}

// A header of unknown words over element symbols is where a search for known words could take
// "W1,Ca,HCO3" for the header. The count would then be 1 and the first cell "W2"; both are checked
// because a count alone would not say which record was lost.
TEST(CsvHeaderSearch, RecordsUnderUnknownWordsKeepTheirFirstRecord)
{
    QTemporaryDir dir;
    const QString path = write_csv(dir, QStringLiteral("ions.csv"), "Station,Cation,Anion\nW1,Ca,HCO3\nW2,Mg,SO4\n");
    const CsvRoads roads = through_csv_roads(path);
    EXPECT_EQ(roads.row_count, 2u);
    EXPECT_EQ(roads.first_cell, QStringLiteral("W1"));
}

// Joins every canonical name of CHEMISTRY_ALIASES to every suffix and detects each header by
// itself, so a variable added to the table is tested without a change here. One that takes no unit
// has to be added to the modal list, or its headers are expected to be recognised.
TEST(ColumnRecognition, EverySymbolWithEachUnitSuffix)
{
    // The modal minerals take no unit: "P_ppm" is phosphorus.
    // Nor do the numbers derived from an analysis ("Mg#").
    const QStringList modal = texts({"Q", "A", "P", "F", "Fsp", "R", "Matrix", "Lc", "Ne", "Kp", "Mg#", "Fe#"});
    // The same units in several spellings: after an underscore, in round or square brackets, with
    // or without a space, between points and in capitals.
    const char* suffixes[] = {"_ppm", "_ppb", "_mg_l", "_meq_l", "_pct", "_wt_pct", " (mg/L)", " [ppm]", "(ppm)",
                              " ppm",  ".PPM.", "_mmol_l", " (ug/L)", " (%)", " (meq)", "_ng_g"};
    for (const auto& [canonical, aliases] : CHEMISTRY_ALIASES) {
        if (modal.contains(canonical)) continue;
        for (const char* suffix : suffixes) {
            const QString header = canonical + QString::fromLatin1(suffix);
            // Read as the variable, or kept apart where its unit does not convert
            // ("La_mg_l": a trace element is read in ppm): named either way.
            const ColumnMap map = detect_columns({header});
            // The header was passed alone, so it must turn up in exactly one of two places. This
            // branch takes the headers kept apart and ends with continue, because begin() of the
            // empty chemistry map must not be read below.
            if (map.chemistry.empty()) {
                // A header that was not recognised at all is in neither place and stops the test
                // here.
                ASSERT_EQ(map.kept_apart.size(), 1u) << header.toStdString();
                EXPECT_EQ(map.kept_apart.front().variable, canonical) << header.toStdString();
                // A unit that does not convert is the one accepted reason for keeping a column
                // apart; a convertible one here means that usable values would be left out of the
                // chemistry.
                EXPECT_FALSE(map.kept_apart.front().unit.converts()) << header.toStdString();
                continue;
            }
            ASSERT_EQ(map.chemistry.size(), 1u) << header.toStdString();
            EXPECT_EQ(map.chemistry.begin()->first, canonical) << header.toStdString();
            // The map goes from the variable to the header as written, suffix included. That text
            // is what finds the column again, so it must come back unchanged.
            EXPECT_EQ(map.chemistry.begin()->second, header);
        }
    }
}

// Names in English, Spanish, Portuguese and some exported spellings must lead to the canonical
// key, with or without a unit. Fluoride is expected under "F-", not "F", which the test above
// lists among the modal names.
TEST(ColumnRecognition, WrittenOutNamesOfElementsAndIons)
{
    const std::pair<const char*, const char*> recognised[] = {
        {"Sodium (mg/L)", "Na"},     {"Bicarbonate (mg/L)", "HCO3"}, {"calcium_mg_l", "Ca"},
        {"sulphate_mg_l", "SO4"},    {"Sodio", "Na"},                {"Bicarbonatos", "HCO3"},
        {"S\u00f3dio", "Na"},        {"Pot\u00e1ssio", "K"},         {"Potasio", "K"},
        {"Magn\u00e9sio (mg/L)", "Mg"}, {"Cloretos", "Cl"},          {"Cloruros", "Cl"},
        {"Chlorides", "Cl"},         {"Sulfatos", "SO4"},            {"Sulfates", "SO4"},
        {"Carbonatos", "CO3"},       {"Fluoreto", "F-"},             {"Chumbo", "Pb"},
        {"Lant\u00e2nio", "La"},     {"Magnesium (mg/L)", "Mg"},     {"Chloride (mg/L)", "Cl"},
        {"Sulfate (mg/L)", "SO4"},   {"Carbonate (mg/L)", "CO3"},    {"Potassium (mg/L)", "K"},
        {"Strontium (mg/L)", "Sr"},  {"Barium (mg/L)", "Ba"},        {"Fluoride (mg/L)", "F-"},
        {"SiO2_pct", "SiO2"},        {"Na2O_pct", "Na2O"},           {"CE.PPM.", "Ce"},
        {"SIO2.WT..", "SiO2"},       {"Cl [mg/L]", "Cl"},            {"na_meq_l", "Na"},
        {"FLUORETO_TOTAL", "F-"},    {"Fluoreto Total (mg/L de F)", "F-"}, {"Fluoruro total", "F-"},
        {"Cloreto Total (mg/L de Cl)", "Cl"}, {"Bromide (mg/L)", "Br"}, {"Brometo", "Br"},
        {"BROMETO_TOTAL", "Br"},     {"Bromuro", "Br"},              {"Bromid", "Br"},
    };
    for (const auto& [header, canonical] : recognised) {
        // One header per call, so that a name cannot be hidden by another column that claims the
        // same variable.
        const ColumnMap map = detect_columns({QString::fromUtf8(header)});
        // A trace element in mg/L ("Strontium (mg/L)") is named but kept apart.
        if (map.chemistry.empty() && map.kept_apart.size() == 1u) {
            EXPECT_EQ(map.kept_apart.front().variable, QString::fromUtf8(canonical)) << header;
            continue;
        }
        // Reached also when the header was found in neither place, and then fails with the header
        // in the message.
        ASSERT_EQ(map.chemistry.size(), 1u) << header;
        EXPECT_EQ(map.chemistry.begin()->first, QString::fromUtf8(canonical)) << header;
    }
    // Headers that must put nothing in the chemistry map although they carry a unit or look like a
    // symbol: a unit suffix does not turn "Sample" into a variable, and "Total_pct" is a sum. Only
    // the chemistry map is asked here, not kept_apart.
    for (const char* header : {"P_ppm", "Q_pct", "Ne_pct", "Total_pct", "Fe2_apfu", "Cr_apfu", "Sumox", "Depth_m",
                               "Hydroxide (mg/L)", "Conductivity (uS/cm)", "Sample_ppm"})
        EXPECT_TRUE(detect_columns({QString::fromUtf8(header)}).chemistry.empty()) << header;
}

// Covers rows that must be left out with a warning and, beside them, lookalikes that must be kept.
// The second kind matters as much: a rule widened to catch more junk rows would start to drop real
// samples.
TEST(CarelessCsvFiles, RowsThatAreNoSampleGiveOneAnswerOnEveryRoad)
{
    struct Case {
        const char* name;
        std::string csv;
        QStringList samples;
        QStringList warnings;         // on every road
        // Matched as parts, so a short word such as "invalid" rules out every warning that holds
        // it, whatever row or column it names.
        QStringList absent_warnings;  // parts of warnings no road gives
    };
    // Row numbers count the header as row 1, so a repeated header is row 2 and the units under it
    // row 3. "1,2,3,4" is left out because it counts on through the columns, while "1,50,3,1"
    // stays the sample "1". A units warning names each unit once and leaves out dashes:
    // "wt%,wt%,[ppm],-" is reported as "wt%, [ppm]".
    const Case cases[] = {
        {"a column of names only",
         "Sample\nS1\nS2\n\"Notes: see below\"\n",
         texts({"S1", "S2", "Notes: see below"}),
         {},
         texts({"note"})},
        {"the header given again on line 2",
         "Sample,SiO2,Na2O,K2O\nSample,SiO2,Na2O,K2O\nA,50,3,1\nB,51,3,1\n",
         texts({"A", "B"}),
         texts({"Row 2 repeats the header and was not read as a sample."}),
         texts({"invalid"})},
        {"a units row under the header",
         "Sample,Na,Ca,Cl,EC\n,mg/L,mg/L,mg/L,\u00b5S/cm\nW1,10,20,30,400\nW2,11,21,31,410\n",
         texts({"W1", "W2"}),
         texts({"Row 2 gives the columns' units (mg/L, \u00b5S/cm) and was not read as a sample."}),
         texts({"invalid", "missing sample name", "No column gives SiO2"})},
        {"a units row with dashes and a label",
         "Sample,SiO2,Na2O,K2O,Comment\nUnits,wt%,wt%,[ppm],-\nA,50,3,1,ok\n",
         texts({"A"}),
         texts({"Row 2 gives the columns' units (wt%, [ppm]) and was not read as a sample."}),
         texts({"invalid"})},
        {"the header again and a units row",
         "Sample,Na,Cl\nSample,Na,Cl\n-,ppm,ppm\nW1,1,2\n",
         texts({"W1"}),
         texts({"Row 2 repeats the header and was not read as a sample.",
                "Row 3 gives the columns' units (ppm) and was not read as a sample."}),
         texts({"invalid"})},
        {"a row numbering the columns under the header",
         "Sample,SiO2,Na2O,K2O\n1,2,3,4\nA,50,3,1\n",
         texts({"A"}),
         texts({"Row 2 numbers the columns (1, 2, 3 \u2026) and was not read as a sample."}),
         texts({"invalid"})},
        // A sample named by a number is a sample.
        {"a first sample named by its number",
         "Sample,SiO2,Na2O,K2O\n1,50,3,1\n2,51,3,1\n",
         texts({"1", "2"}),
         {},
         texts({"numbers the columns"})},
        // A row of dashes alone names no unit: a row that says nothing was measured,
        // beside an analysis.
        {"dashes are no units row",
         "Sample,Na,Cl\nW0,-,-\nW1,1,2\n",
         texts({"W1"}),
         texts({"Row 2 gives no measured value ('W0'; its chemistry cells hold 0, the code for no value, or nothing) and "
                "was not read as a sample."}),
         texts({"units"})},
        {"summary statistics of one list",
         "Sample,SiO2,Na2O,K2O\nA,50,3,1\nB,52,3,1\nMean,51,3,1\nStd. dev.,1.4,0,0\n2\u03c3,2.8,0,0\nRSD (%),2.7,0,0\n"
         "Median,51,3,1\nTotal,103,6,2\n",
         texts({"A", "B"}),
         texts({"6 rows below the last analysis give summary statistics and were skipped; the first: 'Mean'."}),
         {}},
        {"a water table is not asked for SiO2",
         "Sample,Na,Ca,Cl,SO4,HCO3\nW1,10,20,30,5,100\n",
         texts({"W1"}),
         {},
         texts({"No column gives SiO2", "No column gives Na2O"})},
        {"headers naming no chemistry are listed",
         "Sample,Depth,Colour\nP1,10,clear\n",
         texts({"P1"}),
         texts({"No header names a chemistry variable (an oxide, an element or an ion); the headers not recognised: "
                "'Depth', 'Colour'."}),
         texts({"No column gives SiO2"})},
        // A file of one variable is imported for it alone: nothing is asked of the others.
        {"a file of one variable is not asked for the others",
         "Sample,SiO2\nA,50\nB,52\n",
         texts({"A", "B"}),
         {},
         texts({"No column gives"})},
        {"a rock table still misses its alkalis",
         "Sample,SiO2,MgO\nA,50,8\n",
         texts({"A"}),
         texts({"No column gives Na2O or K2O: the diagrams that need them (such as TAS) show none of these samples."}),
         texts({"No column gives SiO2"})},
    };
    QTemporaryDir dir;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = write_csv(dir, QStringLiteral("careless%1.csv").arg(++n), c.csv);
        // The helper takes the roads and the three lists and does all the checking, so a new kind
        // of row needs only an entry in the table above.
        expect_every_csv_road_gives(through_csv_roads(path), c.samples, c.warnings, c.absent_warnings);
    }
}

// Follows four ways of writing a header in mg/L through to the stored numbers, where the
// recognition tests stop at the name of the column.
TEST(CarelessCsvFiles, AWaterTableWithUnitsReadsItsValues)
{
    QTemporaryDir dir;
    const QString path = write_csv(dir, QStringLiteral("water.csv"),
                                   "Sample,Sodium (mg/L),calcium_mg_l,Bicarbonate (mg/L),sulphate_mg_l\n"
                                   "W1,14665,3503,646,61\n");
    const CsvRoads roads = through_csv_roads(path);
    ASSERT_EQ(roads.quick.size(), 1u);
    for (const Dataset* dataset : {&roads.quick.front(), &roads.import.front(), &roads.rows}) {
        EXPECT_EQ(names_of(*dataset), texts({"W1"})) << dataset->warnings.join(u'\n').toStdString();
        // Exact equality holds because whole numbers of this size have an exact double and the
        // values are expected as the file gives them: 14665 in, 14665.0 out. A column that was not
        // recognised gives NaN and fails here too.
        EXPECT_EQ(value_of(*dataset, 0, QStringLiteral("Na")), 14665.0);
        EXPECT_EQ(value_of(*dataset, 0, QStringLiteral("Ca")), 3503.0);
        EXPECT_EQ(value_of(*dataset, 0, QStringLiteral("HCO3")), 646.0);
        EXPECT_EQ(value_of(*dataset, 0, QStringLiteral("SO4")), 61.0);
        // The table holds only ions, so it must not be told that it lacks SiO2.
        EXPECT_FALSE(has_warning_containing(*dataset, QStringLiteral("No column gives SiO2")));
    }
}

// Checks the translation in both directions, since a text already shown in one language may have
// to be turned into the other. The quoted headers, the row numbers and the units must pass through
// as they are.
TEST(CarelessCsvFiles, TheNewRowWarningsReadInSpanish)
{
    // UTF-16 literals let the accented letters and the no-break space be compared as characters.
    // In the last pair the number changes form too: "12,040" in English is "12", a no-break space
    // and "040" in Spanish, and has to turn back.
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"Row 2 repeats the header and was not read as a sample.",
         u"La fila 2 repite el encabezado y no se leyó como muestra."},
        {u"Row 2 numbers the columns (1, 2, 3 …) and was not read as a sample.",
         u"La fila 2 numera las columnas (1, 2, 3 …) y no se leyó como muestra."},
        {u"Row 3 gives the columns' units (mg/L, µS/cm) and was not read as a sample.",
         u"La fila 3 da las unidades de las columnas (mg/L, µS/cm) y no se leyó como muestra."},
        {u"No header names a chemistry variable (an oxide, an element or an ion); the headers not recognised: "
         u"'Depth', 'Colour'.",
         u"Ningún encabezado nombra una variable química (un óxido, un elemento o un ion); los encabezados no "
         u"reconocidos: 'Depth', 'Colour'."},
        {u"No header names a chemistry variable (an oxide, an element or an ion); the headers not recognised: "
         u"'A', 'B' and 12,040 more.",
         u"Ningún encabezado nombra una variable química (un óxido, un elemento o un ion); los encabezados no "
         u"reconocidos: 'A', 'B' y 12\u00a0040 más."},
    };
    for (const auto& [english, spanish] : cases) {
        EXPECT_EQ(translate_text(QString::fromUtf16(english), u"es"), QString::fromUtf16(spanish))
            << translate_text(QString::fromUtf16(english), u"es").toStdString();
        // The way back starts from the expected Spanish text, not from the result above, so a
        // failure in one direction does not cause one in the other.
        EXPECT_EQ(translate_text(QString::fromUtf16(spanish), u"en"), QString::fromUtf16(english))
            << translate_text(QString::fromUtf16(spanish), u"en").toStdString();
    }
}

// Gives the same table to the CSV roads and, as a workbook, to the two workbook roads, and asks
// all of them for the same names, first value and warnings.
TEST(CarelessFiles, OneAnswerFromEveryRoad)
{
    struct Case {
        const char* name;
        std::string csv;
        QStringList samples;
        // Only the part after the row is given for a repeated header, so how a road begins that
        // warning is not compared here.
        QStringList warnings;  // parts of warnings every road gives
        QStringList absent_warnings;
    };
    // Where SiO2 is given twice, the first column keeps the key and the later one becomes 'SiO2
    // (2)'. Sample A holds 50 and 51, so a road that let the later column win would give 51 where
    // 50 is expected below.
    const Case cases[] = {
        {"the header given again on line 2",
         "Sample,SiO2,Na2O,K2O\nSample,SiO2,Na2O,K2O\nA,50,3,1\nB,51,3,1\n",
         texts({"A", "B"}),
         texts({"repeats the header and was not read as a sample."}),
         texts({"invalid"})},
        {"SiO2 given twice",
         "Sample,SiO2,Na2O,K2O,SiO2\nA,50,3,1,51\nB,52,3,1,53\n",
         texts({"A", "B"}),
         texts({"Column 'SiO2' appears more than once; the later column was imported as 'SiO2 (2)'."}),
         {}},
    };
    QTemporaryDir dir;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Raised on its own line because two file names use it: road1.csv and road1.xlsx belong to
        // the same case.
        ++n;
        const QString csv_path = write_csv(dir, QStringLiteral("road%1.csv").arg(n), c.csv);
        const CsvRoads csv = through_csv_roads(csv_path);
        // Made from the same text as the CSV file, so a difference between the results comes from
        // the roads and not from the data.
        const QString xlsx_path = csv_as_workbook(dir, QStringLiteral("road%1.xlsx").arg(n), c.csv);
        const WorkbookRoads workbook = through_workbook_roads(xlsx_path);
        EXPECT_TRUE(workbook.review_errors.isEmpty()) << workbook.review_errors.join(u'\n').toStdString();
        // Only quick is a vector in the list below, so only it needs a size check before front();
        // through_workbook_roads has already checked its own sheet count.
        ASSERT_EQ(csv.quick.size(), 1u);
        for (const Dataset* dataset : {&csv.quick.front(), &csv.rows, &workbook.light, &workbook.review}) {
            EXPECT_EQ(names_of(*dataset), c.samples) << dataset->warnings.join(u'\n').toStdString();
            // The first sample of each case has SiO2 50, so this one value serves both and a new
            // case must keep to it. It also shows that the right columns were read, which the
            // sample names alone would not.
            EXPECT_EQ(value_of(*dataset, 0, QStringLiteral("SiO2")), 50.0);
            for (const QString& part : c.warnings)
                EXPECT_TRUE(has_warning_containing(*dataset, part))
                    << part.toStdString() << "\n in: " << dataset->warnings.join(u'\n').toStdString();
            for (const QString& part : c.absent_warnings)
                EXPECT_FALSE(has_warning_containing(*dataset, part)) << dataset->warnings.join(u'\n').toStdString();
        }
    }
}
