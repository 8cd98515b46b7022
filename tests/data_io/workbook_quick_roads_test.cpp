// The workbook's quick roads (the quick import and the light rows) give the Excel
// review's answer on the cells they read differently before: formulas without a
// stored result, dates in a number column, a header of two merged lines, and which
// sheets hold analyses (a sheet of ratios derived from another's is left out).

#include "data_io/entry/geochem_import.h"
#include "data_io/layout/table_layout_rules.h"
#include "csv_roads.h"
#include "table_roads.h"
#include "package_builder.h"
#include "qstring_printer.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace varonite;
using varonite::testing::MiniWorkbook;
using varonite::testing::worksheet_xml;
using varonite::testing::write_mini_workbook;

namespace {

QString fixture(const char* name) { return QStringLiteral(VARONITE_FIXTURES_DIR "/workbooks/") + QString::fromUtf8(name); }

struct RoadAnswer {
    const char* road;
    Dataset dataset;
    QStringList errors;
};

std::vector<RoadAnswer> every_workbook_road(const QString& path)
{
    std::vector<RoadAnswer> out;
    std::vector<Dataset> quick = import_geochem_datasets(path);
    EXPECT_EQ(quick.size(), 1u);
    out.push_back({"quick import", quick.empty() ? Dataset{} : std::move(quick.front()), {}});
    std::vector<Dataset> light = detail::datasets_from_xlsx_rows(path, std::nullopt);
    EXPECT_EQ(light.size(), 1u);
    out.push_back({"light rows", light.empty() ? Dataset{} : std::move(light.front()), {}});
    varonite::testing::FirstProposalImport review = varonite::testing::import_first_proposal(path);
    out.push_back({"Excel review", std::move(review.dataset), review.errors});
    return out;
}

std::vector<std::optional<double>> values_of(const Dataset& dataset, const QString& key)
{
    std::vector<std::optional<double>> out;
    for (const auto& sample : dataset.samples) out.push_back(sample->value(key));
    return out;
}

// Every road gives the review's samples, the same values of `keys` and each of `warnings`.
void expect_review_answer(const std::vector<RoadAnswer>& answers, const QStringList& samples, const QStringList& keys,
                          const QStringList& warnings)
{
    const RoadAnswer& review = answers.back();
    ASSERT_TRUE(review.errors.isEmpty()) << review.errors.join(u'\n').toStdString();
    EXPECT_EQ(varonite::testing::names_of(review.dataset), samples);
    for (const RoadAnswer& answer : answers) {
        SCOPED_TRACE(answer.road);
        EXPECT_EQ(varonite::testing::names_of(answer.dataset), samples) << answer.dataset.warnings.join(u'\n').toStdString();
        for (const QString& key : keys) EXPECT_EQ(values_of(answer.dataset, key), values_of(review.dataset, key)) << key.toStdString();
        for (const QString& warning : warnings)
            EXPECT_TRUE(answer.dataset.warnings.contains(warning))
                << warning.toStdString() << "\n in: " << answer.dataset.warnings.join(u'\n').toStdString();
    }
}

std::string text_cell(const std::string& ref, const std::string& text)
{
    return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

std::string number_cell(const std::string& ref, const std::string& value, int style = 0)
{
    return "<c r=\"" + ref + "\"" + (style != 0 ? " s=\"" + std::to_string(style) + "\"" : std::string()) + "><v>" + value
           + "</v></c>";
}

TEST(WorkbookQuickRoads, FormulasWithoutAStoredResultAreToldAsTheReviewTellsThem)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::string rows = "<row r=\"1\">" + text_cell("A1", "Sample") + text_cell("B1", "SiO2") + text_cell("C1", "Na2O")
                       + text_cell("D1", "K2O") + text_cell("E1", "Total") + "</row>";
    for (int r = 2; r <= 4; ++r) {
        const std::string n = std::to_string(r);
        rows += "<row r=\"" + n + "\">" + text_cell("A" + n, "S" + std::to_string(r - 1)) + number_cell("B" + n, "50.5")
                + number_cell("C" + n, "3.1") + "<c r=\"D" + n + "\"><f>B" + n + "/20</f></c>" + "<c r=\"E" + n
                + "\"><f>B" + n + "+C" + n + "</f><v></v></c></row>";
    }
    const QString path = varonite::testing::write_any_reader_workbook(
        dir, QStringLiteral("uncached.xlsx"), {varonite::testing::AnyReaderSheet{"Data", worksheet_xml(rows)}});
    expect_review_answer(every_workbook_road(path), {QStringLiteral("S1"), QStringLiteral("S2"), QStringLiteral("S3")},
                         {QStringLiteral("SiO2"), QStringLiteral("K2O")},
                         {QStringLiteral("[Data] 3 formula(s) in field 'K2O' had no stored Excel result and were "
                                         "imported as missing values."),
                          QStringLiteral("[Data] 3 formula(s) in field 'Total' had no stored Excel result and were "
                                         "imported as missing values.")});
}

TEST(WorkbookQuickRoads, AHeaderOfTwoMergedLinesNamesTheColumnsOfItsLowerLine)
{
    // Written by a spreadsheet program: "Major elements" merged over SiO2 and TiO2.
    const std::vector<RoadAnswer> answers = every_workbook_road(fixture("merged_blank_header.xlsx"));
    expect_review_answer(answers, {QStringLiteral("A-1"), QStringLiteral("A-2")},
                         {QStringLiteral("SiO2"), QStringLiteral("TiO2")}, {});
    EXPECT_EQ(values_of(answers.front().dataset, QStringLiteral("TiO2")),
              (std::vector<std::optional<double>>{1.5, 1.25}));
    for (std::size_t k = 0; k + 1 < answers.size(); ++k)
        EXPECT_TRUE(answers[k].dataset.warnings.contains(
            QStringLiteral("[Data] Rows 1 and 2 are the header: a column is named by its text in row 2, or in row 1 "
                           "where row 2 has none.")))
            << answers[k].dataset.warnings.join(u'\n').toStdString();
}

// A water agency's sheet: a title's row (the sheet's name, "Anions" over its block), the
// cations' names in words over theirs, and the header under them. The third line names the
// columns on every road, whichever order the worksheet keeps its rows in.
TEST(WorkbookQuickRoads, AHeaderOfThreeLinesNamesTheColumnsOfItsLowestLine)
{
    std::vector<std::string> rows{
        "<row r=\"1\">" + text_cell("A1", "REF") + text_cell("C1", "Anions") + "</row>",
        "<row r=\"2\">" + text_cell("E2", "calcium") + text_cell("F2", "sodium") + "</row>",
        "<row r=\"3\">" + text_cell("A3", "Sample") + text_cell("B3", "pH") + text_cell("C3", "Cl (mg/L)")
            + text_cell("D3", "SO4 (mg/L)") + text_cell("E3", "Ca (mg/L)") + text_cell("F3", "Na (mg/L)") + "</row>"};
    const char* figures[][5] = {{"7.6", "188", "99.2", "158", "48.9"}, {"7.7", "179", "91", "150", "45.1"},
                                {"7.5", "133", "64.2", "121", "39.8"}};
    for (int r = 4; r <= 6; ++r) {
        const std::string n = std::to_string(r);
        std::string row = "<row r=\"" + n + "\">" + text_cell("A" + n, "W-" + std::to_string(r - 3));
        for (int c = 0; c < 5; ++c) row += number_cell(std::string(1, static_cast<char>('B' + c)) + n, figures[r - 4][c]);
        rows.push_back(row + "</row>");
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "rows stored last first" : "rows stored in order");
        std::string xml;
        for (std::size_t k = 0; k < rows.size(); ++k) xml += rows[reversed ? rows.size() - 1 - k : k];
        const QString path = varonite::testing::write_any_reader_workbook(
            dir, QStringLiteral("three_lines_%1.xlsx").arg(reversed), {varonite::testing::AnyReaderSheet{"Data", worksheet_xml(xml)}});
        const std::vector<RoadAnswer> answers = every_workbook_road(path);
        expect_review_answer(answers, {QStringLiteral("W-1"), QStringLiteral("W-2"), QStringLiteral("W-3")},
                             {QStringLiteral("Cl"), QStringLiteral("SO4"), QStringLiteral("Ca"), QStringLiteral("Na")}, {});
        EXPECT_EQ(values_of(answers.back().dataset, QStringLiteral("Ca")), (std::vector<std::optional<double>>{158, 150, 121}));
        for (std::size_t k = 0; k + 1 < answers.size(); ++k)
            EXPECT_TRUE(answers[k].dataset.warnings.contains(
                QStringLiteral("[Data] Rows 1 to 3 are the header: a column is named by its text in row 3, or in the rows "
                               "above where row 3 has none.")))
                << answers[k].dataset.warnings.join(u'\n').toStdString();
    }
}

TEST(WorkbookQuickRoads, ADateInANumberColumnIsNamedAndASmallNumberShownAsADateIsRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::string rows = "<row r=\"1\">" + text_cell("A1", "Sample") + text_cell("B1", "SiO2") + text_cell("C1", "TiO2")
                       + text_cell("D1", "Na2O") + text_cell("E1", "K2O") + text_cell("F1", "Date") + "</row>";
    // A date (17 May 2024) and 1.05 under a date format in the SiO2 column; a sampling
    // date with its time in a column of dates.
    const char* silica[] = {"45429", "1.05", "50.5", "51.5"};
    for (int r = 2; r <= 5; ++r) {
        const std::string n = std::to_string(r);
        rows += "<row r=\"" + n + "\">" + text_cell("A" + n, "S" + std::to_string(r - 1))
                + number_cell("B" + n, silica[r - 2], r <= 3 ? 1 : 0) + number_cell("C" + n, "1.2")
                + number_cell("D" + n, "3.1") + number_cell("E" + n, "1.1") + number_cell("F" + n, "45429.25", 2)
                + "</row>";
    }
    MiniWorkbook book;
    book.sheets_xml["sheet1.xml"] = worksheet_xml(rows);
    book.sheets_entries = "<sheet name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/>";
    book.styles = "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                  "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"yyyy-mm-dd hh:mm\"/></numFmts>"
                  "<cellXfs count=\"3\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\" applyNumberFormat=\"1\"/>"
                  "<xf numFmtId=\"164\" applyNumberFormat=\"1\"/></cellXfs></styleSheet>";
    const std::vector<RoadAnswer> answers = every_workbook_road(write_mini_workbook(dir, QStringLiteral("dates.xlsx"), book));
    expect_review_answer(answers, {QStringLiteral("S1"), QStringLiteral("S2"), QStringLiteral("S3"), QStringLiteral("S4")},
                         {QStringLiteral("SiO2"), QStringLiteral("TiO2")},
                         {QStringLiteral("[Data] Row 2: invalid SiO2 value '2024-05-17' for sample S1.")});
    for (const RoadAnswer& answer : answers) {
        SCOPED_TRACE(answer.road);
        EXPECT_EQ(values_of(answer.dataset, QStringLiteral("SiO2")),
                  (std::vector<std::optional<double>>{std::nullopt, 1.05, 50.5, 51.5}));
        EXPECT_FALSE(answer.dataset.warnings.join(u'\n').contains(QStringLiteral("1900-01-01")));
        const auto& extra = answer.dataset.samples.front()->extra_values;
        const auto date = extra.find(QStringLiteral("Date"));
        ASSERT_NE(date, extra.end());
        EXPECT_EQ(date->second, QStringLiteral("2024-05-17T06:00:00"));
    }
}

// A supplement's sheet of figures derived from its analyses, beside the sheet of those
// analyses, whose elements the ratios' headers name: a grain's Fe3+/∑Fe, a mineral pair's
// partition coefficients, ratios of elements. No field of it names a chemistry variable,
// and every road leaves it out; its neighbours that do name one are read as analyses.
TEST(WorkbookQuickRoads, ASheetOfDerivedRatiosBesideItsAnalysesIsLeftOutOnEveryRoad)
{
    using namespace varonite::testing::table_roads;
    const Rows analyses = {{"Sample", "SiO2", "FeO", "Fe2O3", "MgO", "Li (ppm)", "Sc (ppm)", "La (ppm)", "Yb (ppm)"},
                           {"X-1", "44.1", "7.9", "1.1", "39.2", "1.8", "14.1", "0.52", "0.31"},
                           {"X-2", "44.6", "8.1", "0.9", "38.5", "1.6", "15.2", "0.61", "0.29"},
                           {"X-3", "45.0", "7.7", "1.3", "37.9", "2.1", "13.8", "0.44", "0.35"},
                           {"X-4", "43.8", "8.3", "1.0", "40.1", "1.5", "16.0", "0.58", "0.27"},
                           {"X-5", "44.9", "8.0", "1.2", "38.8", "1.9", "14.6", "0.49", "0.33"}};
    // Five records under `header`, each figure its column's first figure times (1 + row/10).
    const auto five = [](const std::vector<std::string>& header, const std::vector<double>& first) {
        Rows rows{header};
        for (int r = 0; r < 5; ++r) {
            std::vector<std::string> row{"X-" + std::to_string(r + 1)};
            for (const double figure : first) {
                char text[32];
                std::snprintf(text, sizeof text, "%.4f", figure * (1.0 + 0.1 * r));
                row.emplace_back(text);
            }
            rows.push_back(row);
        }
        return rows;
    };
    struct Case {
        std::string what;
        Rows derived;
        bool analyses;  // whether the sheet's rows are analyses
    };
    const std::vector<Case> cases{
        {"Fe3+ and Fe2+ per formula unit and Fe3+/∑Fe", five({"Sample", "Fe3+", "Fe2+", "Fe3+/∑Fe"}, {0.0377, 0.1841, 0.17}),
         false},
        {"partition coefficients between two minerals",
         five({"Sample", "DLiOpx/Ol", "DScOpx/Ol", "DLaOpx/Ol", "DYbOpx/Ol"}, {0.86, 8.0, 36.0, 11.8}), false},
        {"ratios of the elements", five({"Sample", "La/Yb", "(La/Yb)N", "Sc/Li"}, {1.68, 1.13, 7.8}), false},
        // The neighbours.
        {"isotope ratios with their errors",
         five({"Sample", "87Sr/86Sr", "±2se", "143Nd/144Nd", "±2se (2)"}, {0.70312, 0.000011, 0.51301, 0.000008}), true},
        {"a ratio beside the elements it names", five({"Sample", "La/Yb", "La (ppm)", "Yb (ppm)"}, {1.68, 0.52, 0.31}),
         true},
        {"bare element symbols of a mineral's spots", five({"Sample", "Fe", "V", "Cr"}, {1021.0, 35.0, 480.0}), true},
        {"oxides as fractions of one", five({"Sample", "SiO2", "Al2O3", "FeO", "MgO", "CaO", "Na2O"},
                                            {0.491, 0.152, 0.101, 0.081, 0.112, 0.031}),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = write_sheets(dir, QStringLiteral("supplement.xlsx"), {{"Analyses", analyses}, {"Derived", c.derived}});
        for (const FileRoad& road : every_road_of_file(path)) {
            SCOPED_TRACE(traced(road));
            std::size_t derived = 0;
            std::size_t measured = 0;
            for (const Dataset& dataset : road.datasets)
                (dataset.source_sheet_name == u"Derived" ? derived : measured) += dataset.samples.size();
            EXPECT_EQ(measured, 5u);
            EXPECT_EQ(derived, c.analyses ? 5u : 0u);
            if (!c.analyses && road.name == "review") {
                EXPECT_TRUE(says(road, QStringLiteral("No field of this worksheet names a chemistry variable")));
            } else if (!c.analyses) {
                EXPECT_TRUE(says(road, QStringLiteral("it holds no analyses, and its rows were not imported as samples")));
            }
        }
    }
}

// Which headers are an isotope analysis's ratios: two of one element's isotopes found in
// nature, never their uncertainty nor a ratio of two elements or of a phase's coefficients.
TEST(WorkbookQuickRoads, AnIsotopeRatioIsTwoOfOneElementsIsotopes)
{
    const std::vector<std::pair<const char*, bool>> cases{
        {"87Sr/86Sr", true},        {"143Nd/144Nd", true},   {"(206Pb/204Pb)i", true}, {"Sr87/Sr86", true},
        {" 176Hf/177Hf ", true},    {"87Sr/86Sr(t)", true},  {"87Sr/86Sr 2SE", false}, {"±2se", false},
        {"La/Yb", false},           {"143Nd/144Sm", false},  {"87Sr/87Sr", false},     {"90Sr/86Sr", false},
        {"Fe3+/∑Fe", false},        {"DLiOpx/Ol", false},    {"87SR/86SR", false},     {"87Sr/86Sr ± 2σ", false},
    };
    for (const auto& [header, ratio] : cases)
        EXPECT_EQ(detail::names_an_isotope_ratio(QString::fromUtf8(header)), ratio) << header;
}

}  // namespace

// A water agency's sheet of visits: each visit's sampling time under a time-of-day
// format ("h:mm"), which the workbook stores as a fraction of a day, and one chemistry
// figure that the same format was laid on by a slip. Every workbook road reads the time
// as the time it shows, not a number (0.3611 plotted as a variable) nor a time on the
// date system's first day; the chemistry figure stays its number.
TEST(WorkbookQuickRoads, ATimeOfDayIsThatTimeOnEveryRoadAndAFigureUnderItsFormatStaysItsNumber)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::string rows = "<row r=\"1\">" + text_cell("A1", "Sample") + text_cell("B1", "Date") + text_cell("C1", "Time")
                       + text_cell("D1", "Na") + text_cell("E1", "Cl") + text_cell("F1", "K") + "</row>";
    // The last is a figure the format was laid on by a slip (no time of day, no date from
    // 1901 on): its number.
    const char* times[] = {"0.3611111111111111", "0", "45429.75", "14.5"};
    for (int r = 2; r <= 5; ++r) {
        const std::string n = std::to_string(r);
        rows += "<row r=\"" + n + "\">" + text_cell("A" + n, "W" + std::to_string(r - 1))
                + number_cell("B" + n, "45429", 1) + number_cell("C" + n, times[r - 2], 2)
                + number_cell("D" + n, "73.2") + number_cell("E" + n, "144")
                + number_cell("F" + n, r == 3 ? "0.52" : "4.1", r == 3 ? 2 : 0) + "</row>";
    }
    MiniWorkbook book;
    book.sheets_xml["sheet1.xml"] = worksheet_xml(rows);
    book.sheets_entries = "<sheet name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/>";
    book.styles = "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                  "<cellXfs count=\"3\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\" applyNumberFormat=\"1\"/>"
                  "<xf numFmtId=\"20\" applyNumberFormat=\"1\"/></cellXfs></styleSheet>";
    const std::vector<RoadAnswer> answers = every_workbook_road(write_mini_workbook(dir, QStringLiteral("times.xlsx"), book));
    ASSERT_EQ(answers.size(), 3u);
    for (const RoadAnswer& answer : answers) {
        SCOPED_TRACE(answer.road);
        ASSERT_EQ(answer.dataset.samples.size(), 4u);
        const QString expected[] = {QStringLiteral("08:40:00"), QStringLiteral("00:00:00"),
                                    QStringLiteral("2024-05-17T18:00:00"), QStringLiteral("14.5")};
        for (std::size_t s = 0; s < 4; ++s) {
            const Sample& sample = *answer.dataset.samples[s];
            const auto time = sample.extra_values.find(QStringLiteral("Time"));
            ASSERT_NE(time, sample.extra_values.end());
            EXPECT_EQ(time->second, expected[s]);
            if (s < 3) EXPECT_EQ(sample.value(QStringLiteral("Time")), std::nullopt);
        }
        EXPECT_EQ(values_of(answer.dataset, QStringLiteral("K")),
                  (std::vector<std::optional<double>>{4.1, 0.52, 4.1, 4.1}));
        EXPECT_FALSE(answer.dataset.warnings.join(u'\n').contains(QStringLiteral("invalid K value")))
            << answer.dataset.warnings.join(u'\n').toStdString();
    }
}
