#include "table_roads.h"

#include "csv_roads.h"
#include "data_io/entry/geochem_import.h"
#include "data_io/review/recipe_import.h"
#include "package_builder.h"
#include "qstring_printer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace varonite::testing::table_roads {

namespace {


std::string csv_field(const std::string& field)
{
    if (field.find_first_of(",\"\n") == std::string::npos) return field;
    std::string out = "\"";
    for (char c : field) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + '"';
}

// Whether a cell is written as a number: plain ASCII digits with one point at most,
// read without any locale.
bool plain_number(const std::string& text)
{
    if (text.empty()) return false;
    int points = 0;
    for (char c : text) {
        if (c == '.') ++points;
        else if (c < '0' || c > '9') return false;
    }
    return points <= 1 && text != ".";
}

std::string column_letter(std::size_t index) { return std::string(1, static_cast<char>('A' + index)); }

}  // namespace

Files write_table(const QTemporaryDir& dir, const QString& stem, const Rows& rows, const QString& sheet)
{
    std::string csv;
    std::string sheet_data;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::string cells;
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            const std::string& field = rows[r][c];
            csv += (c == 0 ? "" : ",") + csv_field(field);
            const std::string ref = column_letter(c) + std::to_string(r + 1);
            if (plain_number(field)) cells += "<c r=\"" + ref + "\"><v>" + field + "</v></c>";
            else cells += "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + varonite::testing::xml_escaped(field) + "</t></is></c>";
        }
        csv += '\n';
        sheet_data += "<row r=\"" + std::to_string(r + 1) + "\">" + cells + "</row>";
    }
    Files files;
    files.csv = write_csv(dir, stem + QStringLiteral(".csv"), csv);
    files.workbook = write_any_reader_workbook(dir, stem + QStringLiteral(".xlsx"),
                                               {AnyReaderSheet{xml_escaped(sheet.toStdString()), worksheet_xml(sheet_data)}});
    files.sheet = sheet;
    return files;
}

// The window's CSV import, the file import, the rows built apart, the workbook's quick
// import and its general road, and the Excel review's first proposal taken as it is.
std::vector<Road> every_road(const Files& files)
{
    std::vector<Road> roads;
    CsvRoads csv = through_csv_roads(files.csv);
    EXPECT_EQ(csv.quick.size(), 1u);
    EXPECT_EQ(csv.import.size(), 1u);
    if (csv.quick.empty() || csv.import.empty()) return roads;
    roads.push_back({"csv window", std::move(csv.quick.front())});
    roads.push_back({"csv file", std::move(csv.import.front())});
    roads.push_back({"csv rows", std::move(csv.rows)});
    std::vector<Dataset> quick = datasets_from_xlsx(files.workbook);
    std::vector<Dataset> general = detail::datasets_from_xlsx_rows(files.workbook, std::nullopt);
    EXPECT_EQ(quick.size(), 1u);
    EXPECT_EQ(general.size(), 1u);
    if (!quick.empty()) roads.push_back({"workbook quick", std::move(quick.front()), true, files.sheet});
    if (!general.empty()) roads.push_back({"workbook rows", std::move(general.front()), true, files.sheet});
    FirstProposalImport review = import_first_proposal(files.workbook);
    // The review never asks where the other roads settle the table themselves.
    EXPECT_TRUE(review.errors.isEmpty()) << review.errors.join(u'\n').toStdString();
    if (review.errors.isEmpty()) roads.push_back({"review", std::move(review.dataset), true, files.sheet});
    return roads;
}

std::optional<double> stored(const Sample& sample, const QString& key)
{
    const auto it = sample.chemistry.find(key);
    if (it == sample.chemistry.end() || std::isnan(it->second)) return std::nullopt;
    return it->second;
}

QString all_warnings(const Dataset& dataset) { return dataset.warnings.join(u'\n'); }

bool says(const Road& road, const QString& words)
{
    return road.dataset.warnings.contains(road.workbook ? u'[' + road.sheet + QStringLiteral("] ") + words : words);
}

}  // namespace varonite::testing::table_roads
