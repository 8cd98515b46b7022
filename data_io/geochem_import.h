#pragma once
// Quick import: tables of analyses (a CSV file, the worksheets of a simple workbook,
// or rows that an import recipe builds) become datasets of samples.
//
// - Column recognition through fixed alias tables and one matching key per header.
// - Cell texts become numbers, or below-detection records substituted under one of
//   five rules ("half_limit", "sqrt2", "missing", "custom_fraction", "legacy_offset").
// - dataset_from_rows names and de-duplicates samples and records every problem of a
//   table as a warning of its dataset; only invalid below-detection settings raise.
// - Entry points for CSV files and workbooks, the CSV reader, the identifier fallback
//   requests and the light workbook reader (cell texts straight from the package).

#include "core/ordered_map.h"
#include "core/sample.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace varonite {

class ZipPackage;

// ---------------------------------------------------------------------------------
// Header-keyed rows: a table as rows in file order, each a map from header text to
// cell text; none stands for a missing field (a CSV record shorter than its header).
using HeaderKeyedRow = OrderedMap<QString, std::optional<QString>>;
using HeaderKeyedRows = std::vector<HeaderKeyedRow>;

// The one rule for reading a cell: the value under exactly `column`, trimmed of white
// space; a missing column, a none column name or a none value read as empty text.
QString row_value(const HeaderKeyedRow& row, const std::optional<QString>& column);

// ---------------------------------------------------------------------------------
// Column recognition

// Canonical name -> accepted header aliases, both in matching order.
using AliasTable = std::vector<std::pair<QString, QStringList>>;

extern const QStringList SAMPLE_COLUMN_ALIASES;
extern const AliasTable CHEMISTRY_ALIASES;
extern const AliasTable TEXT_ALIASES;
extern const AliasTable COORDINATE_ALIASES;
extern const QStringList REQUIRED_CHEMISTRY;

struct ColumnMap {
    std::optional<QString> sample;
    OrderedMap<QString, QString> chemistry;    // canonical name -> trimmed header
    OrderedMap<QString, QString> text;         // "Unit", "Lithology", "Group", "Reference"
    OrderedMap<QString, QString> coordinates;  // "latitude", "longitude", "elevation"
    // Further headers that give a chemistry variable ("feot" beside "feo"), in the order
    // of the variable's aliases: a sample takes its value from the first of the
    // variable's columns that holds one.
    OrderedMap<QString, QStringList> chemistry_alternatives;
    bool operator==(const ColumnMap&) const = default;
};

// Matching key of a header: NFKD, combining marks dropped, only letters and numbers
// kept, lower-cased ("SiO₂" -> "sio2", "Sample ID" -> "sampleid"). Memoised.
QString normalize_column(const QString& text);
QStringList _normalized_alias_names(const QStringList& aliases);
OrderedMap<QString, QString> detect_alias_columns(const OrderedMap<QString, QString>& normalized_columns,
                                                  const AliasTable& aliases);
// The key a header is recognised by: its matching key, leaving out a trailing method
// in square brackets ("SIO2(WT%)[EMP (EPMA)]" is recognised as "SIO2(WT%)").
QString recognition_key(const QString& header);
// Recognises the sample, chemistry, text and coordinate columns of one header.
ColumnMap detect_columns(const QStringList& columns);

// Columns that could name the samples when no identifier header is recognised, best
// first. `rows` must not be empty.
QStringList identifier_candidate_columns(const HeaderKeyedRows& rows, const ColumnMap& column_map);
bool column_values_are_unique(const HeaderKeyedRows& rows, const QString& column);
std::int64_t non_empty_value_count(const HeaderKeyedRows& rows, const QString& column);

// ---------------------------------------------------------------------------------
// Below-detection values and number parsing

// Rule names ("half_limit", "sqrt2", "missing", "custom_fraction", "legacy_offset").
using CensoredValueHandling = QString;
extern const QString DEFAULT_CENSORED_VALUE_HANDLING;
inline constexpr double DEFAULT_CENSORED_CUSTOM_FRACTION = 0.5;
const QStringList& _censored_value_handlings();

struct ParsedCensoredValue {
    QString raw_text;
    QString qualifier;
    double limit = 0.0;
    CensoredValueHandling handling;
    std::optional<double> effective_value;
    bool operator==(const ParsedCensoredValue&) const = default;
};

struct CensoringOptions {
    CensoredValueHandling handling = DEFAULT_CENSORED_VALUE_HANDLING;
    double custom_fraction = DEFAULT_CENSORED_CUSTOM_FRACTION;
};

// A number (decimal comma or point), a below-detection text ("<0.5") with its
// substituted value and record, or NaN. Raises InvalidValueError for an unknown rule
// or a fraction outside (0, 1], but only for a non-empty text.
std::pair<double, std::optional<ParsedCensoredValue>> parse_number_with_censoring(const QString& value,
                                                                                  const CensoringOptions& options = {});
double parse_number(const QString& value, const CensoringOptions& options = {});
std::pair<double, bool> parse_number_with_detection_status(const QString& value, const CensoringOptions& options = {});
// A plain number only (comma as decimal point); NaN for anything else, below-detection
// texts included. Coordinates are read this way.
double parse_plain_number(const QString& value);
QString _censored_handling_label(const CensoredValueHandling& handling);

// ---------------------------------------------------------------------------------
// Dataset builder

// Per-table choices, keyed by the table's sheet key (the worksheet name, or for a CSV
// file its name without the last suffix).
struct ImportOptions {
    OrderedMap<QString, QString> sample_identifier_column_override_by_sheet;
    QSet<QString> generate_automatic_names_by_sheet;
    QSet<QString> skip_sheets;
    OrderedMap<QString, CensoredValueHandling> censored_value_handling_by_sheet;
    OrderedMap<QString, double> censored_custom_fraction_by_sheet;
    // Sheets whose samples get generated names even where an identifier column is
    // recognised; that column is then kept as an ordinary field.
    QSet<QString> always_generate_names_by_sheet;
};

struct DatasetFromRowsArguments {
    std::optional<QString> path;
    QString dataset_name = QStringLiteral("Imported dataset");
    QString sheet_name;
    std::optional<ImportOptions> options;
    // Warnings that open the dataset's list, before any the table gives (a reader's,
    // already worded): placed first rather than prepended to a list of millions.
    QStringList leading_warnings = {};
    // The row number a user sees for the first row of the table (the header's, plus
    // one), by which every warning names a row and a repeated name is told apart.
    std::int64_t first_row_number = 2;
    // Or, when given, the row number of each row (a worksheet's rows, where blank rows
    // between the records are no rows of the table).
    std::vector<std::int64_t> row_numbers = {};
};

// Builds one dataset from a table. Raises InvalidValueError only for an unknown
// below-detection rule or a fraction outside (0, 1] of the table.
//
// Each kind of row warning (a missing name, an empty identifier replaced, a duplicate
// identifier, an invalid value of one column) names its first ROW_WARNINGS_NAMED_PER_KIND
// rows; past those, one line after the row warnings counts the rest of that kind and
// gives the last row ("… and 1,200 more rows with invalid SiO2 values, up to row 2201.").
// No value is lost: only the messages are left out.
inline constexpr std::int64_t ROW_WARNINGS_NAMED_PER_KIND = 1000;
Dataset dataset_from_rows(const HeaderKeyedRows& rows, const DatasetFromRowsArguments& arguments = {});

// A table whose rows all hold the same columns, as one block of cell texts row after
// row: what dataset_from_rows makes of the same rows as header-keyed rows, without a
// map a row (a million records cost tens of MB here, not hundreds).
struct TextTable {
    QStringList columns;
    std::vector<QString> cells;  // columns.size() a row
    std::size_t rows = 0;
};
Dataset dataset_from_text_table(const TextTable& table, const DatasetFromRowsArguments& arguments = {});

// The rows one of those counting lines stands for; nothing for any other warning.
std::optional<std::int64_t> rows_counted_by_warning_summary(const QString& warning);
// How many warnings a list gives: one a line, and as many as its rows for a counting line.
std::int64_t warnings_given(const QStringList& warnings);

// "Hoja 1", 5 -> "Hoja_1_005".
QString generated_sample_name(const QString& sheet_name, std::int64_t row_index);

// Names already handed out in one table, so that a resolved name is never handed out
// twice. A base name asked for again is always among them already.
struct UsedSampleNames {
    QSet<QString> taken;
};
QString unique_sample_name(const QString& name, std::int64_t row_index, UsedSampleNames& used);

// ---------------------------------------------------------------------------------
// Quick import entry points

struct IdentifierFallbackRequest {
    QString sheet_name;
    QStringList columns;
    QStringList chemistry_columns;
    QStringList candidate_columns;
    OrderedMap<QString, QStringList> candidate_preview;
    // No candidate names every row apart with a text (the columns repeat values or
    // hold numbers): generated row names are the better answer to propose.
    bool generated_names_first = false;
    bool operator==(const IdentifierFallbackRequest&) const = default;
};

// One table as read from a file: its rows, and the warnings of the reading (a header
// that occurs twice and was renamed).
struct ReadTable {
    QString sheet_name;
    HeaderKeyedRows rows;
    QStringList warnings;
    // A worksheet's row number of each row, by which warnings name rows; empty for a
    // CSV file.
    std::vector<std::int64_t> row_numbers = {};
};

std::vector<Dataset> import_geochem_datasets(const QString& path, const std::optional<ImportOptions>& options = {});
Dataset import_geochem_file(const QString& path, const std::optional<ImportOptions>& options = {});
std::vector<Dataset> datasets_from_xlsx(const QString& path, const std::optional<ImportOptions>& options = {});
// Rows of a CSV file (UTF-8, optional byte-order mark, delimiter "," ";" tab or "|").
HeaderKeyedRows read_csv_rows(const QString& path);
ReadTable read_csv_table(const QString& path);
std::vector<IdentifierFallbackRequest> identifier_fallback_requests(const QString& path);

namespace detail {
struct CsvReading;
}

// A file the quick import reads once for both of its steps: which column names the
// samples, and then the datasets. A CSV file is read on construction, which raises what
// identifier_fallback_requests raises; a fault past its header (an unclosed quote, too
// many cells) is raised by datasets(), as import_geochem_datasets raises it. Any other
// file is read at each step, as those two functions read it.
class QuickImportSource {
public:
    explicit QuickImportSource(const QString& path);
    ~QuickImportSource();
    QuickImportSource(QuickImportSource&&) noexcept;
    QuickImportSource& operator=(QuickImportSource&&) noexcept;

    const QString& path() const { return _path; }
    std::vector<IdentifierFallbackRequest> identifier_fallback_requests() const;
    // The datasets import_geochem_datasets makes of the file as read. A CSV file's
    // reading is given up on the way, so a source gives its datasets once.
    std::vector<Dataset> datasets(const std::optional<ImportOptions>& options = {});

private:
    QString _path;
    std::unique_ptr<detail::CsvReading> _csv;
};
std::optional<IdentifierFallbackRequest> identifier_fallback_request_for_rows(const HeaderKeyedRows& rows,
                                                                               const QString& sheet_name);
std::vector<Dataset> parse_selected_excel_sheets(const QString& path, const QStringList& selected_sheet_names,
                                                 const std::optional<ImportOptions>& options = {});

// Header texts of a table, renamed so that each is unique: a later "Ba" becomes
// "Ba (2)". Returns the new names and fills `warnings` with one text per rename.
QStringList unique_header_names(const QStringList& trimmed_headers, QStringList& warnings);

// ---------------------------------------------------------------------------------
// Light workbook reader

struct ExcelSheetSummary {
    QString name;
    std::int64_t row_count = 0;
    QStringList columns;
    std::vector<std::pair<QString, std::int64_t>> uncached_formula_counts;
    // Worksheet row number of the header and of each data row, in order (one more
    // entry than row_count when the sheet has rows). Automatic recipes point at these
    // rows, so a header below row 1 or blank rows between records stay right.
    std::vector<std::int64_t> row_numbers;
    bool operator==(const ExcelSheetSummary&) const = default;
};

using TextMatrix = std::vector<QStringList>;
using FormulaCountMap = std::map<std::int64_t, std::int64_t>;

std::vector<std::pair<QString, HeaderKeyedRows>> read_xlsx_sheets(const QString& path);
// The same, with the reading warnings of each sheet.
std::vector<ReadTable> read_xlsx_tables(const QString& path);
std::vector<ExcelSheetSummary> inspect_excel_workbook(const QString& path);
HeaderKeyedRows read_xlsx_sheet_rows(ZipPackage& archive, const QString& sheet_path,
                                     const std::vector<QString>& shared_strings, QStringList* warnings = nullptr);
TextMatrix read_xlsx_sheet_matrix(ZipPackage& archive, const QString& sheet_path,
                                  const std::vector<QString>& shared_strings,
                                  FormulaCountMap* uncached_formula_columns = nullptr);
std::vector<QString> read_shared_strings(ZipPackage& archive);
std::vector<std::pair<QString, QString>> workbook_sheets(ZipPackage& archive);
QString workbook_target_path(const QString& target);
std::int64_t xlsx_column_index(const QString& cell_ref);

// Header-keyed rows from a text matrix: the first row is the header.
HeaderKeyedRows rows_from_matrix(const TextMatrix& matrix, QStringList* warnings = nullptr);

}  // namespace varonite
