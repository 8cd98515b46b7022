// Reads files through every road of the import and writes what each road stored, one
// fact a line, so that two builds can be compared value by value (scripts/value_gate.sh).
//
//   varonite_road_values FILE...   > facts.tsv
//
// Lines (tab-separated; texts have tabs and line breaks written as \t and \n):
//   R file road datasets N                     a road's datasets, or
//   E file road message                        the error that stopped it
//   D file road dataset samples N              one dataset
//   W file road dataset warning                each of its warnings
//   V file road dataset sample key value       each finite chemistry value
//   T file road dataset sample field text      unit, lithology, group, reference, coordinates
//   S file road sheet state                    the review: a sheet left out, blocked, or read
//
// The roads, each with the answers the window proposes to its identifier questions
// taken: a CSV file through the window's quick import ("csv window"), the file
// import ("csv file") and its rows built apart ("csv rows"); a workbook through the
// quick import ("workbook quick"), its general road of header-keyed rows ("workbook
// rows") and the Excel review's first proposal of each sheet as the window ticks it
// ("review"). The program compiles against earlier versions of the import too, so that
// the gate can build it beside an older commit.

#if __has_include("data_io/data_io.h")
#include "data_io/data_io.h"
#endif
#if __has_include("data_io/geochem_import.h")
#include "data_io/geochem_import.h"
#include "data_io/recipe_import.h"
#include "data_io/recipe_validation.h"
#include "data_io/workbook_schema.h"
#else
#include "data_io/entry/geochem_import.h"
#include "data_io/review/recipe_import.h"
#include "data_io/review/recipe_validation.h"
#include "data_io/review/workbook_schema.h"
#endif

#include <QCoreApplication>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace gate_fallback {
// Older versions tick every sheet that has a reading; where the import can say a
// reading holds no analyses, the overload of the import is taken instead.
template <class... Args>
std::optional<QString> reading_without_analyses(Args&&...)
{
    return std::nullopt;
}
}  // namespace gate_fallback

namespace {

using namespace varonite;

std::string escaped(const QString& text)
{
    std::string out;
    const QByteArray bytes = text.toUtf8();
    out.reserve(static_cast<std::size_t>(bytes.size()));
    for (char c : bytes) {
        if (c == '\t') out += "\\t";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\\') out += "\\\\";
        else out += c;
    }
    return out;
}

std::string number_text(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

void line(const std::vector<std::string>& fields)
{
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) out += '\t';
        out += fields[i];
    }
    out += '\n';
    std::fwrite(out.data(), 1, out.size(), stdout);
}

void write_datasets(const std::string& file, const std::string& road, const std::vector<Dataset>& datasets)
{
    line({"R", file, road, "datasets", std::to_string(datasets.size())});
    for (const Dataset& dataset : datasets) {
        // A workbook's datasets are told apart by their sheets, a CSV file's by their names.
        const std::string name = escaped(dataset.source_sheet_name.isEmpty()
                                             ? dataset.name
                                             : dataset.source_sheet_name + QStringLiteral(" / ") + dataset.name);
        line({"D", file, road, name, "samples", std::to_string(dataset.samples.size())});
        for (const QString& warning : dataset.warnings) line({"W", file, road, name, escaped(warning)});
        for (const auto& sample_pointer : dataset.samples) {
            const Sample& sample = *sample_pointer;
            const std::string sample_name = escaped(sample.name);
            for (const auto& [key, value] : sample.chemistry)
                if (std::isfinite(value)) line({"V", file, road, name, sample_name, escaped(key), number_text(value)});
            const std::pair<const char*, const QString*> texts[] = {
                {"unit", &sample.unit}, {"lithology", &sample.lithology},
                {"group", &sample.group}, {"reference", &sample.reference}};
            for (const auto& [field, text] : texts)
                if (!text->isEmpty()) line({"T", file, road, name, sample_name, field, escaped(*text)});
            const std::pair<const char*, const std::optional<double>*> places[] = {
                {"latitude", &sample.latitude}, {"longitude", &sample.longitude}, {"elevation", &sample.elevation}};
            for (const auto& [field, place] : places)
                if (*place) line({"T", file, road, name, sample_name, field, number_text(**place)});
        }
    }
}

QString message_of(const std::exception& error)
{
    if (const auto* ours = dynamic_cast<const VaroniteError*>(&error)) return ours->message();
    return QString::fromUtf8(error.what());
}

template <class Read>
void road_with_messages(const std::string& file, const std::string& name, Read read)
{
    try {
        write_datasets(file, name, read());
    } catch (const std::exception& error) {
        line({"E", file, name, escaped(message_of(error))});
    }
}

// A table's schema, where the version read takes the workbook's path or not.
template <class Candidate>
NormalizedSheetSchema normalized(const SheetGrid& cells, const Candidate& table, const QString& path)
{
    if constexpr (requires { normalize_layout_candidate(cells, table, path); })
        return normalize_layout_candidate(cells, table, path);
    else
        return normalize_layout_candidate(cells, table);
}

// The tables stacked under a sheet's first, where the version read holds them.
template <class SheetAnalysis>
void add_stacked_tables(const SheetAnalysis& sheet, const SheetGrid& cells, const QString& path,
                        const std::string& file, std::vector<ImportRecipe>& recipes)
{
    if constexpr (requires { sheet.layout.stacked_tables; }) {
        for (const auto& table : sheet.layout.stacked_tables) {
            ImportRecipe stacked = import_recipe_from_schema(normalized(cells, table, path));
            const QStringList errors = validate_import_recipe(stacked, &cells);
            if (!errors.isEmpty()) {
                line({"S", file, "review", escaped(sheet.sheet_name),
                      "stacked table blocked: " + escaped(errors.join(QStringLiteral(" | ")))});
                continue;
            }
            recipes.push_back(std::move(stacked));
        }
    }
}

// The review as the window opens it: every sheet that is shown and has a reading is
// ticked unless its reading holds no analyses; each ticked sheet's first proposal, and
// the tables stacked under it, are imported as proposed.
std::vector<Dataset> review_datasets(const QString& path, const std::string& file)
{
    const WorkbookGrid grid = read_workbook_grid_fast(path);
    const WorkbookStructureAnalysis analysis = analyze_workbook_structure(grid);
    std::vector<ImportRecipe> recipes;
    for (std::size_t i = 0; i < analysis.sheets.size() && i < grid.sheets.size(); ++i) {
        const SheetStructureAnalysis& sheet = analysis.sheets[i];
        const SheetGrid& cells = grid.sheets[i];
        const std::string sheet_name = escaped(sheet.sheet_name);
        if (!sheet.schema) {
            line({"S", file, "review", sheet_name, "no reading"});
            continue;
        }
        if (cells.is_hidden()) {
            line({"S", file, "review", sheet_name, "hidden"});
            continue;
        }
        ImportRecipe recipe = import_recipe_from_schema(*sheet.schema);
        {
            using namespace gate_fallback;
            const std::optional<QString> without = reading_without_analyses(recipe, cells);
            if (without) {
                line({"S", file, "review", sheet_name, "left out: " + escaped(*without)});
                continue;
            }
        }
        const QStringList errors = validate_import_recipe(recipe, &cells);
        if (!errors.isEmpty()) {
            line({"S", file, "review", sheet_name, "blocked: " + escaped(errors.join(QStringLiteral(" | ")))});
            continue;
        }
        line({"S", file, "review", sheet_name,
              "read: " + std::string(recipe.orientation == u"samples_by_columns" ? "by columns" : "by rows") +
                  " header " + std::to_string(recipe.header_start) + "+" + std::to_string(recipe.header_depth)});
        recipes.push_back(std::move(recipe));
        add_stacked_tables(sheet, cells, path, file, recipes);
    }
    if (recipes.empty()) return {};
    ImportExcelWithRecipesOptions options;
    options.workbook = &grid;
    return import_excel_with_recipes(path, recipes, options);
}

// The answers the window proposes to its identifier questions, as a user who takes them:
// the first column offered, or generated names where those come first or nothing else
// is offered.
ImportOptions proposed_answers(const std::vector<IdentifierFallbackRequest>& requests)
{
    ImportOptions options;
    for (const IdentifierFallbackRequest& request : requests) {
        if (request.generated_names_first || request.candidate_columns.isEmpty())
            options.generate_automatic_names_by_sheet.insert(request.sheet_name);
        else
            options.sample_identifier_column_override_by_sheet[request.sheet_name] = request.candidate_columns.front();
    }
    return options;
}

std::optional<ImportOptions> answers_for(const QString& path)
{
    try {
        return proposed_answers(identifier_fallback_requests(path));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void read_file(const QString& path)
{
    const std::optional<ImportOptions> answers = answers_for(path);
    const std::string file = escaped(QFileInfo(path).fileName());
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"xlsx" || suffix == u"xlsm") {
        road_with_messages(file, "workbook quick", [&] { return datasets_from_xlsx(path, answers); });
        road_with_messages(file, "workbook rows", [&] { return detail::datasets_from_xlsx_rows(path, answers); });
        road_with_messages(file, "review", [&] { return review_datasets(path, file); });
        return;
    }
    road_with_messages(file, "csv window", [&] {
        QuickImportSource source(path);
        return source.datasets(proposed_answers(source.identifier_fallback_requests()));
    });
    road_with_messages(file, "csv file", [&] { return import_geochem_datasets(path, answers); });
    road_with_messages(file, "csv rows", [&] {
        const ReadTable table = read_csv_table(path);
        DatasetFromRowsArguments arguments;
        arguments.path = path;
        arguments.dataset_name = QFileInfo(path).completeBaseName();
        arguments.leading_warnings = table.warnings;
        arguments.row_numbers = table.row_numbers;
        arguments.options = answers;
        return std::vector<Dataset>{dataset_from_rows(table.rows, arguments)};
    });
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.isEmpty()) {
        std::fprintf(stderr, "usage: varonite_road_values FILE...\n");
        return 2;
    }
    for (const QString& path : arguments) {
        read_file(path);
        std::fflush(stdout);
    }
    return 0;
}
