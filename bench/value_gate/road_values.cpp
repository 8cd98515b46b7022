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
//   N file road dataset sample                 each sample, by name
//   K file road dataset key kind count         each key a dataset holds: a variable the import
//                                              knows ("variable"), a column of numbers kept
//                                              under its own header ("chemistry"), a column
//                                              kept as text ("text"); with the number of
//                                              samples that give it
//   S file road sheet state                    the review: a sheet left out, blocked, or read
//
// The roads, each with the answers the window proposes to its identifier questions
// taken: a CSV file through the window's quick import ("csv window"), the file
// import ("csv file") and its rows built apart ("csv rows"); a workbook through the
// quick import ("workbook quick"), its general road of header-keyed rows ("workbook
// rows") and the Excel review's first proposal of each sheet as the window ticks it
// ("review"). The review road imports what the window imports as proposed: nothing when
// a ticked sheet blocks, since the window then offers no import. The program compiles
// against earlier versions of the import too, so that the gate can build it beside an
// older commit; where such a version decided the review in its window, the gate follows
// that window's rule (VALUE_GATE_PAGE_RULE, set by scripts/value_gate.sh).

#if __has_include("data_io/data_io.h")
#include "data_io/data_io.h"
#endif
#if __has_include("data_io/geochem_import.h")
#include "data_io/geochem_import.h"
#include "data_io/header_recognition.h"
#include "data_io/recipe_import.h"
#include "data_io/recipe_validation.h"
#include "data_io/workbook_schema.h"
#else
#include "data_io/entry/geochem_import.h"
#include "data_io/recognition/header_recognition.h"
#include "data_io/review/recipe_import.h"
#include "data_io/review/recipe_validation.h"
#include "data_io/review/workbook_schema.h"
#endif
#if __has_include("data_io/review/review_proposal.h")
#include "data_io/review/review_proposal.h"
#define GATE_REVIEW_PROPOSAL 1
#endif

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace gate_fallback {
// Older versions tick every sheet that has a reading; where the import can say a
// reading holds no analyses, the overload of the import is taken instead (called with
// const arguments, which it takes as they are and this stand-in only by a conversion).
template <class... Args>
std::optional<QString> reading_without_analyses(const Args&...)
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
        // The variables and text columns the dataset holds, in the order first met.
        std::vector<std::pair<std::string, std::string>> keys;
        std::map<std::pair<std::string, std::string>, long long> counts;
        // Whether a chemistry key is a variable the import knows by that very name.
        QHash<QString, bool> known;
        const auto kind_of = [&](const QString& key) {
            auto it = known.find(key);
            if (it == known.end()) {
                const ColumnMap map = detect_columns(QStringList{key});
                bool variable = false;
                for (const auto& [name, header] : map.chemistry) variable = variable || name == key;
                it = known.insert(key, variable);
            }
            return *it ? "variable" : "chemistry";
        };
        const auto count = [&](const char* kind, const QString& key) {
            const std::pair<std::string, std::string> entry{kind, escaped(key)};
            if (counts.emplace(entry, 0).second) keys.push_back(entry);
            ++counts[entry];
        };
        for (const auto& sample_pointer : dataset.samples) {
            const Sample& sample = *sample_pointer;
            const std::string sample_name = escaped(sample.name);
            line({"N", file, road, name, sample_name});
            for (const auto& [key, value] : sample.chemistry)
                if (std::isfinite(value)) count(kind_of(key), key);
            for (const auto& [key, text] : sample.extra_values)
                if (!text.isEmpty()) count("text", key);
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
        for (const auto& entry : keys)
            line({"K", file, road, name, entry.second, entry.first, std::to_string(counts[entry])});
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

void sheet_state(const std::string& file, const QString& sheet, const std::string& state)
{
    line({"S", file, "review", escaped(sheet), state});
}

std::string reading_text(const ImportRecipe& recipe)
{
    return "read: " + std::string(recipe.orientation == u"samples_by_columns" ? "by columns" : "by rows") + " header " +
           std::to_string(recipe.header_start) + "+" + std::to_string(recipe.header_depth);
}

std::vector<Dataset> import_or_nothing(const QString& path, const std::string& file, const WorkbookGrid& grid,
                                       const std::vector<ImportRecipe>& recipes, bool importable)
{
    // The window offers no import while a ticked sheet blocks: nothing is imported.
    if (!importable) {
        line({"S", file, "review", "*", "no import: a ticked sheet blocks"});
        return {};
    }
    if (recipes.empty()) return {};
    ImportExcelWithRecipesOptions options;
    options.workbook = &grid;
    return import_excel_with_recipes(path, recipes, options);
}

#ifdef GATE_REVIEW_PROPOSAL
// The review as the window opens it, decided where the window takes its decision.
std::vector<Dataset> review_datasets(const QString& path, const std::string& file)
{
    const WorkbookGrid grid = read_workbook_grid_fast(path);
    const WorkbookProposal proposal = propose_workbook(grid);
    for (std::size_t i = 0; i < proposal.sheets.size() && i < grid.sheets.size(); ++i) {
        const SheetProposal& sheet = proposal.sheets[i];
        const SheetReviewState& state = proposal.states[i];
        const QString& name = grid.sheets[i].name();
        if (!sheet.recipe) sheet_state(file, name, "no reading");
        else if (grid.sheets[i].is_hidden()) sheet_state(file, name, "hidden");
        else if (sheet.without_analyses) sheet_state(file, name, "left out: " + escaped(*sheet.without_analyses));
        else if (!state.included) {
            QString reason;
            for (const auto& [index, why] : proposal.left_out_for_their_fields)
                if (index == i) reason = why;
            sheet_state(file, name, "left out for its fields: " + escaped(reason));
        } else if (!state.errors.isEmpty())
            sheet_state(file, name, "blocked: " + escaped(state.errors.join(QStringLiteral(" | "))));
        else
            sheet_state(file, name, reading_text(*sheet.recipe));
    }
    return import_or_nothing(path, file, grid, proposal.recipes(), proposal.importable());
}
#else
// An earlier version, whose window decided the review itself: its pages' rule, as that
// window applied it to each sheet's first proposal. Every sheet shown with a reading is
// ticked unless its reading holds no analyses; a ticked sheet blocks on its recipe's
// errors, on a header line that is a record, and (where the page rule says so) on the
// schema's other errors but a variable given twice; a sheet blocked only by how its
// fields are named is left out where another is ready.
bool page_blocks_on_schema_errors()
{
    const char* rule = std::getenv("VALUE_GATE_PAGE_RULE");
    return rule && std::string(rule) == "schema";
}

std::vector<Dataset> review_datasets(const QString& path, const std::string& file)
{
    const WorkbookGrid grid = read_workbook_grid_fast(path);
    const WorkbookStructureAnalysis analysis = analyze_workbook_structure(grid);
    struct Ticked {
        std::size_t sheet;
        ImportRecipe recipe;
        std::vector<ImportRecipe> stacked;
        QStringList errors;
    };
    std::vector<Ticked> ticked;
    for (std::size_t i = 0; i < analysis.sheets.size() && i < grid.sheets.size(); ++i) {
        const SheetStructureAnalysis& sheet = analysis.sheets[i];
        const SheetGrid& cells = grid.sheets[i];
        if (!sheet.schema) {
            sheet_state(file, cells.name(), "no reading");
            continue;
        }
        if (cells.is_hidden()) {
            sheet_state(file, cells.name(), "hidden");
            continue;
        }
        const ImportRecipe recipe = import_recipe_from_schema(*sheet.schema);
        {
            // Both arguments const, so that the import's own function, where it has one,
            // is a better match than the stand-in.
            using namespace gate_fallback;
            std::optional<QString> without = reading_without_analyses(recipe, cells);
            if (without) {
                for (const ImportDiagnostic& diagnostic : sheet.schema->diagnostics)
                    if (diagnostic.code == u"headerless_sheet") without = diagnostic.message;
                sheet_state(file, cells.name(), "left out: " + escaped(*without));
                continue;
            }
        }
        Ticked entry{i, recipe, {}, validate_import_recipe(recipe, &cells)};
        const bool validated = entry.errors.isEmpty();
        for (const ImportDiagnostic& diagnostic : sheet.schema->diagnostics) {
            if (diagnostic.severity != u"error" || entry.errors.contains(diagnostic.message)) continue;
            if (diagnostic.code == u"headerless_sheet" ||
                (page_blocks_on_schema_errors() && validated && diagnostic.code != u"duplicate_canonical_mapping"))
                entry.errors.append(diagnostic.message);
        }
        if (recipe.orientation == u"samples_by_rows") {
            if constexpr (requires { sheet.layout.stacked_tables; }) {
                for (const auto& table : sheet.layout.stacked_tables) {
                    ImportRecipe stacked = import_recipe_from_schema(normalized(cells, table, path));
                    const QString rows = QStringLiteral("Table of rows %1 to %2: ")
                                             .arg(table.header_start)
                                             .arg(table.record_positions.empty() ? table.header_end()
                                                                                 : table.record_positions.back());
                    for (const QString& error : validate_import_recipe(stacked, &cells)) entry.errors.append(rows + error);
                    entry.stacked.push_back(std::move(stacked));
                }
            }
        }
        ticked.push_back(std::move(entry));
    }
    // The dialog's rule: sheets blocked only by how their fields are named are left out
    // where another ticked sheet is ready.
    const auto of_the_proposal = [](const QString& error) {
        return error.startsWith(u"Imported target names must be unique") ||
               error == u"Only one sample identifier field may be selected." || error.startsWith(u"\u2026 and ");
    };
    bool others_ready = false;
    for (const Ticked& entry : ticked)
        if (entry.errors.isEmpty() && !entry.recipe.record_positions.empty()) others_ready = true;
    std::vector<ImportRecipe> recipes;
    bool importable = false;
    bool blocked = false;
    for (Ticked& entry : ticked) {
        const QString& name = grid.sheets[entry.sheet].name();
        if (!entry.errors.isEmpty()) {
            if (others_ready && std::all_of(entry.errors.begin(), entry.errors.end(), of_the_proposal)) {
                sheet_state(file, name, "left out for its fields: " + escaped(entry.errors.front()));
                continue;
            }
            sheet_state(file, name, "blocked: " + escaped(entry.errors.join(QStringLiteral(" | "))));
            blocked = true;
            continue;
        }
        sheet_state(file, name, reading_text(entry.recipe));
        importable = true;
        recipes.push_back(std::move(entry.recipe));
        for (ImportRecipe& stacked : entry.stacked) recipes.push_back(std::move(stacked));
    }
    return import_or_nothing(path, file, grid, recipes, importable && !blocked);
}
#endif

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
