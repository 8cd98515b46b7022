#include "data_io/entry/geochem_import.h"

#include "core/background_disposal.h"
#include "core/errors.h"
#include "core/number_text.h"
#include "core/text_utils.h"
#include "data_io/builder/cell_table.h"
#include "data_io/rows/csv_grid.h"
#include "data_io/tables/csv_file_bytes.h"
#include "data_io/rows/quick_sheet_table.h"
#include "data_io/rows/sample_naming.h"
#include "data_io/layout/two_column_analysis.h"
#include "data_io/kinds/sheet_copies.h"
#include "data_io/readers/workbook_grid.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QStringDecoder>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <map>
#include <charconv>
#include <deque>
#include <cmath>
#include <exception>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>

namespace varonite {

using detail::CellTable;
using detail::CsvGrid;
using detail::read_csv_grid;
using detail::release_grid;
using detail::read_csv_header_keys;
using detail::dataset_from_table;
using detail::identifier_request_of;
using detail::may_need_identifier;

namespace {

// The last hold on a file's grid: dropping it gives the cells and the file's text back,
// the cells' pieces side by side.
struct GridRelease {
    CsvGrid grid;
    explicit GridRelease(CsvGrid&& read) : grid(std::move(read)) {}
    GridRelease(const GridRelease&) = delete;
    GridRelease& operator=(const GridRelease&) = delete;
    ~GridRelease() { release_grid(grid); }
};

// The grid is given back beside what follows the import rather than before it: a
// million rows' cells and text are hundreds of megabytes, whose unmapping the window
// would otherwise wait for, while its own work after an import leaves the other
// processors idle.
void release_grid_later(CsvGrid& grid)
{
    dispose_in_background(std::make_shared<GridRelease>(std::move(grid)));
}

QString last_component(const QString& path) { return QFileInfo(path).fileName(); }

}  // namespace

namespace {

// Python-like suffix: from the last dot of the last component, unless that dot leads.
QString path_suffix(const QString& path)
{
    const QString name = last_component(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0 || dot == name.size() - 1) return {};
    return name.mid(dot);
}

QString path_stem(const QString& path)
{
    const QString name = last_component(path);
    const QString suffix = path_suffix(path);
    return suffix.isEmpty() ? name : name.left(name.size() - suffix.size());
}

// A reader's warnings as a dataset of the sheet opens its list with them.
QStringList sheet_warnings(const QStringList& warnings, const QString& sheet_prefix)
{
    QStringList prefixed;
    for (const QString& w : warnings) prefixed.append(sheet_prefix.isEmpty() ? w : u'[' + sheet_prefix + QStringLiteral("] ") + w);
    return prefixed;
}

}  // namespace

namespace {

// The name of the n-th table of a file or sheet (counted from 1): "Datos", "Datos (2)".
QString table_name(const QString& name, std::size_t n)
{
    return n == 1 ? name : name + QStringLiteral(" (") + QString::number(n) + u')';
}

// Options for a table stacked under another: the first table's, and generated names
// where no column names its samples, as no question was asked of it.
std::optional<ImportOptions> stacked_table_options(const std::optional<ImportOptions>& options, const QString& key)
{
    ImportOptions own = options.value_or(ImportOptions{});
    own.generate_automatic_names_by_sheet.insert(key);
    return own;
}

// At most this many tables are read from one file or sheet.
constexpr std::size_t kMostStackedTables = 64;

// The datasets of one CSV grid: one dataset named after the file, and one for each
// table stacked under it, read from its own header on ("rocas (2)").
std::vector<Dataset> datasets_of_grid(const QString& path, const CsvGrid& first, const std::optional<ImportOptions>& options)
{
    std::vector<Dataset> out;
    const CsvGrid* grid = &first;
    std::optional<CsvGrid> stacked;
    for (std::size_t n = 1; grid != nullptr && n <= kMostStackedTables; ++n) {
        std::int64_t another = 0;
        const QString name = table_name(path_stem(path), n);
        {
            CellTable cells(*grid);
            out.push_back(dataset_from_table(cells, {.path = path,
                                                     .dataset_name = name,
                                                     .sheet_name = QString(),
                                                     .options = n == 1 ? options : stacked_table_options(options, name),
                                                     .leading_warnings = grid->warnings,
                                                     .first_row_number = grid->header_line + 1,
                                                     .row_numbers = grid->row_numbers,
                                                     .another_table_at = &another}));
        }
        grid = nullptr;
        if (another > 0 && (stacked = detail::read_csv_grid_from_line(path, another))) grid = &*stacked;
    }
    detail::refuse_text_cut_short(first, path);
    return out;
}

}  // namespace

std::vector<Dataset> import_geochem_datasets(const QString& path, const std::optional<ImportOptions>& options)
{
    const QString suffix = path_suffix(path);
    const QString lower = suffix.toLower();
    if (lower == u".csv") {
        CsvGrid grid = read_csv_grid(path);
        std::vector<Dataset> datasets = datasets_of_grid(path, grid, options);
        release_grid_later(grid);
        return datasets;
    }
    if (lower == u".xlsx" || lower == u".xlsm") return datasets_from_xlsx(path, options);
    throw InvalidValueError(QStringLiteral("Unsupported geochemical data format: ") + suffix);
}

Dataset import_geochem_file(const QString& path, const std::optional<ImportOptions>& options)
{
    std::vector<Dataset> datasets = import_geochem_datasets(path, options);
    if (datasets.empty()) {
        Dataset empty;
        empty.name = path_stem(path);
        empty.complete_id();
        empty.source_path = path;
        empty.source_file_name = last_component(path);
        return empty;
    }
    return std::move(datasets.front());
}

namespace {

// Formulas without a stored result hold no value: their cells were read as empty, in
// the words the Excel review uses.
void warn_uncached_formulas(Dataset& dataset, const QString& sheet_name,
                            const std::vector<std::pair<QString, std::int64_t>>& counts)
{
    for (const auto& [field, count] : counts)
        dataset.warnings.append(u'[' + sheet_name + QStringLiteral("] ") + QString::number(count)
                                + QStringLiteral(" formula(s) in field ") + quoted_text(field)
                                + QStringLiteral(" had no stored Excel result and were imported as missing values."));
}

Dataset empty_sheet_dataset(const QString& path, const QString& sheet_name)
{
    Dataset empty;
    empty.name = sheet_name;
    empty.complete_id();
    empty.source_path = path;
    empty.source_file_name = last_component(path);
    empty.source_sheet_name = sheet_name;
    empty.warnings.append(u'[' + sheet_name + QStringLiteral("] Empty sheet skipped."));
    return empty;
}

}  // namespace

namespace {

QString two_column_analysis_warning()
{
    return QStringLiteral("The sheet holds one analysis down two columns (a variable and its value on each row): it was "
                          "read as one sample.");
}

// A sheet of one analysis written down two columns ("Element | Concentration" over
// "La | 37.5"), or three with the values' units ("Element | Value | Unit"), as one
// sample, named by the head of its values or after the sheet, as the review reads it;
// none for any other sheet. `lines`: the header's names, then each row's cells.
std::optional<TextTable> two_column_analysis_table(const QString& sheet_name,
                                                   const std::vector<std::array<QString, 3>>& lines, bool units)
{
    std::optional<TwoColumnAnalysis> analysis;
    if (units) {
        analysis = two_column_analysis(lines);
    } else {
        std::vector<std::pair<QString, QString>> pairs;
        for (const auto& line : lines) pairs.emplace_back(line[0], line[1]);
        analysis = two_column_analysis(pairs);
    }
    if (!analysis) return std::nullopt;
    TextTable table;
    table.columns.append(QStringLiteral("Sample"));
    table.cells.push_back(analysis->sample_name.value_or(generated_sample_name(sheet_name, 1)));
    QStringList warnings;
    QStringList names;
    for (std::size_t i = analysis->first_value_line(); i < lines.size(); ++i) {
        names.append(analysis->header_of_line(i, lines[i][0]));
        table.cells.push_back(lines[i][1]);
    }
    table.columns += unique_header_names(names, warnings);
    table.rows = 1;
    return table;
}

Dataset two_column_analysis_dataset(const QString& path, const QString& sheet_name, const TextTable& table,
                                    const std::optional<ImportOptions>& options, const QStringList& warnings)
{
    QStringList leading = sheet_warnings(warnings, sheet_name);
    leading.append(u'[' + sheet_name + QStringLiteral("] ") + two_column_analysis_warning());
    return dataset_from_text_table(table, {.path = path,
                                           .dataset_name = sheet_name,
                                           .sheet_name = sheet_name,
                                           .options = options,
                                           .leading_warnings = std::move(leading)});
}

std::optional<TextTable> two_column_analysis_table(const QuickSheetTable& table)
{
    const std::size_t width = table.width();
    if (width < 2 || width > 3 || table.rows > 4096) return std::nullopt;
    const auto key = [&](std::size_t c) { return c < width ? trim_text(table.keys[static_cast<qsizetype>(c)]) : QString(); };
    std::vector<std::array<QString, 3>> lines{{key(0), key(1), key(2)}};
    for (std::size_t r = 0; r < table.rows; ++r) {
        const auto cell = [&](std::size_t c) { return c < width ? trim_text(table.text(table.at(r, c))) : QString(); };
        lines.push_back({cell(0), cell(1), cell(2)});
    }
    return two_column_analysis_table(table.sheet_name, lines, width == 3);
}

std::optional<TextTable> two_column_analysis_table(const ReadTable& table)
{
    if (table.rows.empty() || table.rows.size() > 4096) return std::nullopt;
    const std::size_t width = table.rows.front().size();
    if (width < 2 || width > 3) return std::nullopt;
    QStringList keys;
    for (const auto& [key, value] : table.rows.front()) keys.append(key);
    const auto key = [&](std::size_t c) { return c < width ? trim_text(keys[static_cast<qsizetype>(c)]) : QString(); };
    std::vector<std::array<QString, 3>> lines{{key(0), key(1), key(2)}};
    for (const HeaderKeyedRow& row : table.rows) {
        const auto cell = [&](std::size_t c) { return c < width ? row_value(row, keys[static_cast<qsizetype>(c)]) : QString(); };
        lines.push_back({cell(0), cell(1), cell(2)});
    }
    return two_column_analysis_table(table.sheet_name, lines, width == 3);
}

// The tables stacked under a sheet's first, from worksheet row `row` on, each a dataset
// of its own ("Datos (2)"), read as the rows road reads a sheet.
void append_stacked_sheet_tables(const QString& path, const QString& sheet, std::int64_t row,
                                 const std::optional<ImportOptions>& options, std::vector<Dataset>& out)
{
    for (std::size_t n = 2; row > 0 && n <= kMostStackedTables; ++n) {
        const std::optional<ReadTable> table = read_xlsx_sheet_table_from_row(path, sheet, row);
        if (!table || table->rows.empty()) return;
        std::int64_t another = 0;
        const QString name = table_name(sheet, n);
        Dataset dataset = dataset_from_rows(table->rows, table->number_cells, {.path = path,
                                                          .dataset_name = name,
                                                          .sheet_name = sheet,
                                                          .options = stacked_table_options(options, sheet),
                                                          .leading_warnings = sheet_warnings(table->warnings, sheet),
                                                          .row_numbers = table->row_numbers,
                                                          .generated_names_base = name,
                                                          .leaves_out_tables_naming_no_chemistry = true,
                                                          .another_table_at = &another});
        warn_uncached_formulas(dataset, sheet, table->uncached_formula_counts);
        out.push_back(std::move(dataset));
        row = another > 0 ? another : table->stacked_from;
    }
}

// A sheet that repeats another's analyses, each on several rows, keeps its dataset with its
// word and no samples: its analyses are those of the other sheet, imported there.
void leave_out_sheet_copies(std::vector<Dataset>& datasets)
{
    std::vector<detail::SheetFigures> tables;
    tables.reserve(datasets.size());
    for (const Dataset& dataset : datasets) {
        detail::SheetFigures table{dataset.source_sheet_name, {}};
        table.analyses.reserve(dataset.samples.size());
        for (const SamplePtr& sample : dataset.samples) {
            std::vector<std::pair<QString, double>> figures;
            for (const auto& [key, value] : sample->chemistry)
                if (std::isfinite(value)) figures.emplace_back(key, value);
            table.analyses.push_back(std::move(figures));
        }
        tables.push_back(std::move(table));
    }
    const std::vector<std::optional<detail::SheetCopy>> copies = detail::tables_repeating_others(tables);
    for (std::size_t i = 0; i < datasets.size(); ++i) {
        if (!copies[i]) continue;
        Dataset& copy = datasets[i];
        ImportFinding finding = detail::sheet_copy_finding(copy.source_sheet_name,
                                                           datasets[copies[i]->of].source_sheet_name, *copies[i], false);
        finding.sheet = copy.source_sheet_name;
        finding.said = finding.sentence(u"en");
        copy.samples.clear();
        add_finding(copy, std::move(finding));
    }
}

}  // namespace

namespace {

// Every sheet's datasets, copies and all.
std::vector<Dataset> every_sheet_of_xlsx(const QString& path, const std::optional<ImportOptions>& options)
{
    // Every sheet is read before any dataset is built, so a damaged sheet anywhere
    // refuses the file before a table's own settings are judged.
    std::vector<QuickSheetTable> tables = read_quick_sheet_tables(path);
    std::vector<Dataset> out;
    for (QuickSheetTable& table : tables) {
        if (table.rows == 0) {
            out.push_back(empty_sheet_dataset(path, table.sheet_name));
        } else if (const std::optional<TextTable> one = two_column_analysis_table(table)) {
            out.push_back(two_column_analysis_dataset(path, table.sheet_name, *one, options, table.warnings));
        } else {
            CellTable cells(table);
            std::int64_t another = 0;
            Dataset dataset = dataset_from_table(cells, {.path = path,
                                                         .dataset_name = table.sheet_name,
                                                         .sheet_name = table.sheet_name,
                                                         .options = options,
                                                         .leading_warnings = sheet_warnings(table.warnings, table.sheet_name),
                                                         .row_numbers = table.row_numbers,
                                                         .leaves_out_tables_naming_no_chemistry = true,
                                                         .another_table_at = &another});
            warn_uncached_formulas(dataset, table.sheet_name, table.uncached_formula_counts);
            out.push_back(std::move(dataset));
            append_stacked_sheet_tables(path, table.sheet_name, another > 0 ? another : table.stacked_from, options, out);
        }
        table = QuickSheetTable{};  // its cells are no longer needed
    }
    return out;
}

}  // namespace

std::vector<Dataset> datasets_from_xlsx(const QString& path, const std::optional<ImportOptions>& options)
{
    std::vector<Dataset> out = every_sheet_of_xlsx(path, options);
    leave_out_sheet_copies(out);
    return out;
}

std::vector<Dataset> detail::datasets_from_xlsx_rows(const QString& path, const std::optional<ImportOptions>& options)
{
    std::vector<Dataset> out;
    for (const ReadTable& table : read_xlsx_tables(path)) {
        if (table.rows.empty()) {
            out.push_back(empty_sheet_dataset(path, table.sheet_name));
            continue;
        }
        if (const std::optional<TextTable> one = two_column_analysis_table(table)) {
            out.push_back(two_column_analysis_dataset(path, table.sheet_name, *one, options, table.warnings));
            continue;
        }
        std::int64_t another = 0;
        Dataset dataset = dataset_from_rows(table.rows, table.number_cells, {.path = path,
                                                         .dataset_name = table.sheet_name,
                                                         .sheet_name = table.sheet_name,
                                                         .options = options,
                                                         .leading_warnings = sheet_warnings(table.warnings, table.sheet_name),
                                                         .row_numbers = table.row_numbers,
                                                         .leaves_out_tables_naming_no_chemistry = true,
                                                         .another_table_at = &another});
        warn_uncached_formulas(dataset, table.sheet_name, table.uncached_formula_counts);
        out.push_back(std::move(dataset));
        append_stacked_sheet_tables(path, table.sheet_name, another > 0 ? another : table.stacked_from, options, out);
    }
    leave_out_sheet_copies(out);
    return out;
}

std::vector<Dataset> parse_selected_excel_sheets(const QString& path, const QStringList& selected_sheet_names,
                                                 const std::optional<ImportOptions>& options)
{
    const QSet<QString> selected(selected_sheet_names.begin(), selected_sheet_names.end());
    // A copy is judged among the sheets chosen: a sheet chosen without the one it repeats
    // is imported.
    const QString lower = path_suffix(path).toLower();
    const bool workbook = lower == u".xlsx" || lower == u".xlsm";
    std::vector<Dataset> out;
    for (Dataset& dataset : workbook ? every_sheet_of_xlsx(path, options) : import_geochem_datasets(path, options))
        if (selected.contains(dataset.source_sheet_name)) out.push_back(std::move(dataset));
    if (workbook) leave_out_sheet_copies(out);
    return out;
}

namespace {

// The request of a CSV file whose header keys are known; `grid` is the file as read,
// when it was read whole.
std::vector<IdentifierFallbackRequest> csv_identifier_requests(const QString& path, const QStringList& keys,
                                                               const CsvGrid* grid)
{
    std::vector<IdentifierFallbackRequest> out;
    // Most files name their samples in a column the header shows: their cells are read
    // only when the header leaves the question open.
    if (!may_need_identifier(keys)) return out;
    std::optional<CsvGrid> read;
    if (grid == nullptr) {
        read = read_csv_grid(path);
        grid = &*read;
    }
    const CellTable table(*grid);
    if (auto request = identifier_request_of(table, path_stem(path))) {
        request->csv_file = true;
        out.push_back(std::move(*request));
    }
    return out;
}

bool is_csv_path(const QString& path) { return path_suffix(path).toLower() == u".csv"; }

}  // namespace

QuickImportSource::QuickImportSource(const QString& path) : _path(path)
{
    if (is_csv_path(path)) _csv = std::make_unique<detail::CsvReading>(detail::read_csv_once(path));
}

QuickImportSource::~QuickImportSource() = default;
QuickImportSource::QuickImportSource(QuickImportSource&&) noexcept = default;
QuickImportSource& QuickImportSource::operator=(QuickImportSource&&) noexcept = default;

std::vector<IdentifierFallbackRequest> QuickImportSource::identifier_fallback_requests() const
{
    if (!_csv) return varonite::identifier_fallback_requests(_path);
    // A file whose cells could not be read whole raises its fault here, as a second
    // reading would.
    if (!_csv->grid) return csv_identifier_requests(_path, _csv->keys, nullptr);
    return csv_identifier_requests(_path, _csv->keys, &*_csv->grid);
}

std::vector<Dataset> QuickImportSource::datasets(const std::optional<ImportOptions>& options)
{
    if (!_csv) return import_geochem_datasets(_path, options);
    const std::unique_ptr<detail::CsvReading> reading = std::move(_csv);
    if (reading->grid_error) std::rethrow_exception(reading->grid_error);
    std::vector<Dataset> datasets = datasets_of_grid(_path, *reading->grid, options);
    release_grid_later(*reading->grid);
    return datasets;
}

std::vector<IdentifierFallbackRequest> identifier_fallback_requests(const QString& path)
{
    const QString lower = path_suffix(path).toLower();
    std::vector<IdentifierFallbackRequest> out;
    if (lower == u".csv") {
        return csv_identifier_requests(path, read_csv_header_keys(path), nullptr);
    } else if (lower == u".xlsx" || lower == u".xlsm") {
        for (const QuickSheetTable& table : read_quick_sheet_tables(path)) {
            // Most sheets name their samples: their rows are made only when one does not.
            if (table.rows == 0 || !may_need_identifier(table.keys)) continue;
            const CellTable cells(table);
            if (auto request = identifier_request_of(cells, table.sheet_name)) out.push_back(std::move(*request));
        }
    }
    return out;
}


}  // namespace varonite
