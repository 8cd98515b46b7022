// The workbook's quick roads (the quick import and the light rows) give the Excel
// review's answer on the cells they read differently before: formulas without a
// stored result, dates in a number column, a header of two merged lines.

#include "data_io/entry/geochem_import.h"
#include "csv_roads.h"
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

}  // namespace
