#include "data_io/builder/dataset_builder.h"

#include "core/errors.h"
#include "core/number_text.h"
#include "core/text_utils.h"
#include "core/measurements.h"
#include "data_io/builder/cell_table.h"
#include "data_io/numbers/censored_values.h"
#include "data_io/recognition/header_recognition.h"
#include "data_io/numbers/missing_values.h"
#include "data_io/builder/row_rules.h"
#include "data_io/builder/row_warnings.h"
#include "data_io/rows/sample_naming.h"
#include "data_io/readers/workbook_grid.h"
#include "platform/memory_allocator.h"
#include "platform/thread_parts.h"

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
using detail::check_censoring_options;
using detail::fast_plain_number_ascii;
using detail::trimmed;
using detail::mentions_km;
using detail::reads_as_note;
using detail::reads_as_statistics;
using detail::may_read_as_statistics;
using detail::reads_as_unit;
using detail::is_major_oxide;
using detail::OxideSumScale;
using detail::reads_as_no_unit;
using detail::RowWarning;
using detail::RowWarningBudget;
using detail::RowWarningTally;
using detail::kNamedWarning;
using detail::read_lone_iron_total_as_iron;

namespace {

QString last_component(const QString& path) { return QFileInfo(path).fileName(); }

using detail::kFeO;
using detail::kFeOT;
using detail::kFe2O3;
using detail::kFe2O3T;

}  // namespace

namespace {

// A number stored in a sample's chemistry: under `key`, replacing (`assign`) or keeping
// an earlier value.
struct ChemistryStep {
    QString key;
    bool assign = false;
};

// The chemistry map of the rows that hold values for the same steps: its keys in
// order, and where each step's value lands in it (-1: overruled by another step).
struct PresencePattern {
    std::vector<char> present;
    SmallOrderedMap<QString, double> map;
    std::vector<int> slots;
    std::uint32_t prepaid = 0;  // copies of `map` whose key references are taken
};

// A text field or coordinate column of the samples and where it is read.
struct FieldColumn {
    QString field;
    QString header;
    int index = -1;
    QString Sample::*text = nullptr;
    std::optional<double> Sample::*coordinate = nullptr;
};

// A further column that gives a recognised chemistry variable, and where it is read.
struct ChemistrySource {
    QString column;
    int index;
    int extra_slot;  // -1 when the header is the canonical name itself
    std::optional<ColumnUnit> unit = std::nullopt;  // when its values convert
};

// A value, and a below-detection record's limit and value, in the variable's unit.
double in_variable_unit(const std::optional<ColumnUnit>& unit, double value)
{
    return unit && !std::isnan(value) ? unit->apply(value) : value;
}
void convert_record(const std::optional<ColumnUnit>& unit, std::optional<ParsedCensoredValue>& record)
{
    if (!unit || !record) return;
    record->limit = unit->apply(record->limit);
    if (record->effective_value) record->effective_value = unit->apply(*record->effective_value);
}

// A recognised chemistry column and where it is read.
struct ChemistryColumn {
    QString canonical;
    QString column;
    int index;
    int extra_slot;  // -1 when the header is the canonical name itself
    // Columns that fill in where this one holds no value, in order; and the first of
    // the counts, per thread, of the samples each of the variable's columns supplied.
    std::vector<ChemistrySource> alternatives = {};
    std::size_t supplied_slot = 0;
    std::optional<ColumnUnit> unit = std::nullopt;  // when its values convert
};

bool censored_key_less(const QString& a, const QString& b) { return code_point_less(a, b); }
using CensoredCounts = std::map<QString, std::int64_t, bool (*)(const QString&, const QString&)>;

// What one thread keeps while it builds the samples of its blocks of rows: the values
// of the row at hand, the patterns it has met, its own pool, text caches and counts,
// and the warnings of the block being built.
struct RowWork {
    RowWork(std::size_t steps, std::size_t text_fields, std::size_t chemistry_columns, std::size_t other_columns,
            std::size_t warning_kinds)
        : step_values(steps, 0.0),
          step_present(steps, 0),
          step_keys(steps),
          text_caches(text_fields),
          chemistry_populated(chemistry_columns, 0),
          other_populated(other_columns, 0),
          censored_counts(censored_key_less),
          unwritten_warnings(warning_kinds, 0),
          last_unwritten_row(warning_kinds, 0)
    {
    }
    RowWork(const RowWork&) = delete;
    RowWork& operator=(const RowWork&) = delete;
    // What the patterns took for copies never made goes back, however the rows end.
    ~RowWork()
    {
        for (PresencePattern& pattern : patterns) pattern.map.give_back_key_references(std::exchange(pattern.prepaid, 0));
    }

    std::vector<double> step_values;
    std::vector<char> step_present;
    // Taken from the shared names when a row first holds a value for the step: a
    // table of a million columns with few values takes few.
    std::vector<SharedKey> step_keys;
    std::vector<PresencePattern> patterns;          // the most recently used first
    std::vector<CellTable::TextCache> text_caches;  // per text field
    std::vector<std::int64_t> chemistry_populated;
    std::vector<std::int64_t> other_populated;
    // The last text kept among a row's other columns: a wide table whose cells repeat
    // one value across its columns keeps one copy of it, not one a cell.
    QString last_other_text;
    CensoredCounts censored_counts;
    std::optional<detail::BlockPool> pool;
    // The current block's warnings, and whether it writes out each kind.
    std::vector<RowWarning>* warnings = nullptr;
    std::size_t block = 0;
    const RowWarningBudget* budget = nullptr;
    // By kind: the warnings not written out, and the last row of those.
    std::vector<std::int64_t> unwritten_warnings;
    std::vector<std::size_t> last_unwritten_row;
    // Rows that hold no value at all, left out.
    std::int64_t blank_rows = 0;
    // Rows whose chemistry is nothing but the output of formulas that had no input.
    std::vector<std::size_t> formula_rows;
    // Per column of a variable given by several columns: the samples it supplied.
    std::vector<std::int64_t> supplied;
};

// Whether the non-empty names differ from each other; `hashes` are their qHash values.
bool names_are_distinct(const std::vector<QString>& names, const std::vector<std::size_t>& hashes)
{
    std::size_t slots = 16;
    while (slots < 2 * names.size()) slots *= 2;
    const std::size_t mask = slots - 1;
    std::vector<std::uint32_t> table(slots, 0);  // row + 1; 0 is free
    for (std::size_t row = 0; row < names.size(); ++row) {
        if (names[row].isEmpty()) continue;
        std::size_t slot = hashes[row] & mask;
        for (; table[slot] != 0; slot = (slot + 1) & mask) {
            const std::size_t other = table[slot] - 1;
            if (hashes[other] == hashes[row] && names[other] == names[row]) return false;
        }
        table[slot] = static_cast<std::uint32_t>(row + 1);
    }
    return true;
}

// Builds one dataset from a table in named steps: the dataset's own fields, the
// below-detection rule, the identifier, the distance columns, the plan of the values
// every sample stores, one sample per row, then the below-detection summary.
class DatasetBuilder {
public:
    DatasetBuilder(CellTable& table, const DatasetFromRowsArguments& arguments);

    Dataset build();

private:
    void warn(const QString& message);
    // A warning as the dataset lists it.
    QString warning_text(const QString& message) const;

    void read_censoring_options();

    // The column that names the samples, or generated names; false when the sheet has
    // neither and gives no samples.
    bool choose_identifier();
    // Which of the variables a rock's analysis needs no header names; or, when none
    // names a variable at all, which headers were not recognised.
    void warn_missing_chemistry();
    // The units a recipe gives its columns and the columns it keeps apart, over what
    // the headers say; then what was converted and what kept apart, column by column.
    void settle_column_units();
    void keep_oxide_fractions_apart();
    // The units a row under the header gives the variables' columns ("meq/L" under
    // "Ca"), header -> unit: the same row find_head_rows later passes over. A header's
    // own unit form comes first.
    void read_units_row();
    // A column as the report names it: by the header it had in the worksheet.
    QString shown_header(const QString& column) const
    {
        auto it = _arguments.column_sources.find(column);
        return it == _arguments.column_sources.end() ? column : it->second;
    }
    // The warning for each other column whose header names the samples.
    void warn_other_sample_columns();
    // What the report says of the columns read in the unit the file's name gives.
    void warn_file_name_units();

    // A distance column needs "km" in its header or in one of its values; without it
    // the full test cannot answer yes, so it is skipped for speed. The values are
    // scanned row by row, in the order they lie in memory.
    QSet<QString> distance_columns();

    // The columns kept as extra values, with their positions, found once for all rows.
    void plan_other_columns(const QSet<QString>& distance_columns);

    int extra_slot(const QString& key);

    void add_step(const QString& key, bool assign);

    // Every sample stores the same keys in the same order: the recognised chemistry,
    // then the identifier, then the other columns. Rows that hold values for the same
    // steps get the same map, so it is built once per such pattern with its keys,
    // copied per sample and filled in by position, which spares hashing each key of
    // each row.
    void plan_stored_values();

    // The text fields and coordinates with the positions they are read at.
    void plan_fields();

    // The names in row order, as each is unique among those of the rows before it;
    // then the samples, blocks of rows at a time on a few threads, each block's
    // warnings kept apart and given out in the order of the rows.
    void build_samples();

    // The number a user sees for the row of a data index: the table's own row number.
    std::int64_t row_number_of(std::int64_t data_index) const
    {
        const std::vector<std::int64_t>& numbers = _arguments.row_numbers;
        if (data_index >= 1 && static_cast<std::size_t>(data_index) <= numbers.size())
            return numbers[static_cast<std::size_t>(data_index - 1)];
        return data_index - 1 + _arguments.first_row_number;
    }
    QString row_number(std::int64_t data_index) const { return QString::number(row_number_of(data_index)); }

    // Rows below the last analysis that hold nothing but one text are notes; the first
    // of them (the table's size when there are none) and what they say.
    void find_notes();
    // Rows at the top of the table that are no sample: the header given again, or a row
    // of the columns' units ("mg/L", "µS/cm", "-"). Each is warned about.
    void find_head_rows();
    // Rows among the records that are no sample: a summary statistic between groups of
    // analyses, the header given again, and a table pasted under this one (its header and
    // every row below it), each warned about by its row.
    void find_rows_among_records();
    // Whether a row that holds no number names the columns of another table: known
    // names (two at least, a third of its cells) where the rows above hold numbers.
    bool starts_another_table(std::size_t row) const;
    // Whether every filled cell of a row repeats its column's header (two at least).
    bool repeats_header(std::size_t row) const;
    // The units of a row that gives the columns' units, in column order; empty for any
    // other row.
    QStringList units_of_row(std::size_t row) const;
    // Whether a row numbers the columns it stands in ("1, 2, 3 …").
    bool numbers_columns(std::size_t row) const;
    // The label of a row of summary statistics under the table ("Average", "Sigma"):
    // its first text, when that is such a label and the column naming the samples holds
    // it or nothing; or else a second label after the name (a "Spot" or "Split" column
    // holding "Avg") that is such a label. Empty for any other row.
    QString statistics_label(std::size_t row) const;
    // Whether the bytes of a row's first filled cell or of its second labels may name a
    // statistic: false settles that the row is no row of statistics.
    bool may_hold_statistics(std::size_t row, int first) const;
    // The columns that may hold a second label: the first few imported columns after
    // the one naming the samples that are neither a variable nor a coordinate.
    void find_label_positions();
    // Whether a row among the first `rows` holds more than one value, or a number.
    bool holds_analysis_above(std::size_t rows) const;
    // Whether a row holds no value in any imported column.
    bool row_is_blank(std::size_t row) const;
    // Whether a row holds a value in an imported column other than `except`.
    bool row_holds_value_besides(std::size_t row, int except) const;
    bool cell_is_empty(std::size_t row, int column) const;
    // The lines that count the rows left out: blank rows and notes.
    void warn_left_out_rows(std::int64_t blank_rows);
    // Whether a row's chemistry is only what failed formulas left: error values, or
    // zeros beside error values in the same row (formulas that had no input).
    bool holds_only_failed_formulas(const RowWork& work, std::size_t row) const;
    void warn_failed_formula_rows(const std::vector<std::unique_ptr<RowWork>>& works);
    // Which columns supplied the variables that several columns give.
    void warn_supplying_columns();
    // Which columns give total iron, when more than one column gives iron.
    void warn_total_iron_columns();

    // The row's sample name before it is made unique; none for a row without one.
    // `identifier_text`: the identifier cell when the name is read from it.
    std::optional<QString> row_name(RowWork& work, std::size_t row, std::int64_t data_index, QString& identifier_text);

    // The kinds of row warnings: three about names, then one for each chemistry column
    // and one for each coordinate field.
    static constexpr std::size_t kMissingNameWarning = 0;
    static constexpr std::size_t kReplacedIdentifierWarning = 1;
    static constexpr std::size_t kDuplicateIdentifierWarning = 2;
    static constexpr std::size_t kNoValuesWarning = 3;
    static constexpr std::size_t kNameWarningKinds = 4;
    std::size_t chemistry_warning(std::size_t column) const { return kNameWarningKinds + column; }
    std::size_t coordinate_warning(std::size_t field) const
    {
        return kNameWarningKinds + _chemistry_columns.size() + field;
    }
    std::size_t warning_kinds() const { return kNameWarningKinds + _chemistry_columns.size() + _coordinate_fields.size(); }

    // Whether the block at hand writes out a warning of `kind` about `row`; one it does
    // not write is counted.
    static bool writes_warning(RowWork& work, std::size_t kind, std::size_t row);

    // The line that counts the warnings of a kind past the named ones.
    QString row_warning_summary(std::size_t kind, std::int64_t more, std::size_t last_row) const;

    SamplePtr build_sample(RowWork& work, std::size_t row, std::int64_t data_index, const QString& name,
                           const QString& identifier_text);

    QString& extra_at(Sample& sample, int slot) { return (sample.extra_values.begin() + slot)->second; }

    void count_censored(RowWork& work, Sample& sample, const QString& key, const ParsedCensoredValue& record,
                        const QString& column);

    void read_chemistry(RowWork& work, std::size_t row, std::int64_t data_index, Sample& sample);
    // A variable that several columns give.
    void read_chemistry_of_columns(RowWork& work, std::size_t row, std::int64_t data_index, Sample& sample,
                                   std::size_t column);

    // The text fields and the coordinates.
    void read_fields(RowWork& work, std::size_t row, std::int64_t data_index, Sample& sample);

    void read_other_columns(RowWork& work, std::size_t row, Sample& sample);

    // The pattern of the steps present in the row at hand, learnt when new.
    PresencePattern& presence_pattern(RowWork& work);

    void store_chemistry(RowWork& work, Sample& sample);

    void summarize_censored_values();

    // A chemistry or extra cell as a number under its column's decimal mark. The mark
    // is gathered from the column's cells, and failing them the table's, the first time
    // a cell's reading depends on it; the threads that build the samples share it.
    ColumnNumberReading read_number(const QString& raw, int column);
    // A plain number read in place, when the column's mark leaves its reading as a
    // decimal ("12.345" in a column of decimal points); NaN sends the caller to the text.
    double plain_number(std::size_t row, int column);
    DecimalMark decimal_mark(int column);
    const DecimalMarkEvidence& column_evidence(int column);
    // The warning of a chemistry cell that gave no number.
    QString unread_value_warning(std::int64_t data_index, const QString& canonical, const QString& raw,
                                 const Sample& sample, const ColumnNumberReading& reading) const;

    CellTable& _table;
    const DatasetFromRowsArguments& _arguments;
    const QString& _sheet_name;
    const QString _sheet_key;
    const QString _generated_base;  // of the names made for rows without one
    const QString _path_text;
    const QString _file_name;
    const ImportOptions _options;
    CensoringOptions _censoring;
    Dataset _dataset;

    ColumnMap _column_map;
    std::optional<QString> _identifier_column;
    bool _generated_names = false;
    bool _identifier_is_override = false;

    QSet<QString> _chemistry_headers;
    std::vector<std::pair<QString, int>> _other_columns;
    // The name each other column is stored under: its header, or for a column set
    // aside beside a variable's column the variable's numbered name ("FeOT (2)").
    std::vector<QString> _other_names;
    std::vector<bool> _other_distance;
    std::vector<std::int64_t> _other_populated;  // summed over the threads
    std::vector<char> _other_takes;
    std::vector<int> _imported_positions;  // of each imported column in the table

    SmallOrderedMap<QString, QString> _extra_template;
    std::vector<ChemistryStep> _steps;
    int _identifier_index = -1;
    std::vector<int> _label_positions;  // of find_label_positions
    std::vector<FieldColumn> _text_fields;
    std::vector<std::unique_ptr<CellTable::SharedTextCache>> _shared_texts;  // per text field
    std::vector<FieldColumn> _coordinate_fields;
    std::vector<std::int64_t> _chemistry_populated;  // summed over the threads
    std::vector<ChemistryColumn> _chemistry_columns;
    bool _identifier_number_stored = false;
    std::size_t _identifier_step = 0;
    std::size_t _other_step = 0;
    std::vector<int> _other_extra_slots;

    std::size_t _supplied_slots = 0;
    std::vector<std::int64_t> _supplied;  // summed over the threads
    std::size_t _notes_from = 0;
    std::size_t _data_from = 0;  // rows above it repeat the header or give units
    OrderedMap<QString, QString> _row_units;  // of read_units_row
    // Headers that give no unit and were read in the unit the file's name gives.
    QSet<QString> _file_unit_headers;
    // Bare major-oxide headers whose rows add up to about 1: fractions, kept apart.
    QStringList _oxide_fraction_headers;
    std::size_t _tables_from = 0;  // another table starts here: no row from it on is read
    std::vector<std::size_t> _left_out_rows;  // among the records, ascending
    std::vector<std::size_t> _statistics_between;  // rows of statistics among the records
    std::int64_t _note_count = 0;
    QString _first_note;
    std::int64_t _statistics_count = 0;
    QString _first_statistics;

    UsedSampleNames _used;
    OrderedMap<QString, std::int64_t> _populated;
    CensoredCounts _censored_counts;  // summed over the threads

    std::unique_ptr<std::once_flag[]> _evidence_once;  // per table column
    std::vector<DecimalMarkEvidence> _evidence;
    std::unique_ptr<std::once_flag[]> _mark_once;
    std::vector<DecimalMark> _marks;
    std::once_flag _table_evidence_once;
    DecimalMarkEvidence _table_evidence;
};

DatasetBuilder::DatasetBuilder(CellTable& table, const DatasetFromRowsArguments& arguments)
    : _table(table),
      _arguments(arguments),
      _sheet_name(arguments.sheet_name),
      _sheet_key(arguments.sheet_name.isEmpty() ? arguments.dataset_name : arguments.sheet_name),
      _generated_base(arguments.generated_names_base.isEmpty() ? _sheet_key : arguments.generated_names_base),
      _path_text(arguments.path ? *arguments.path : QString()),
      _file_name(arguments.path ? last_component(*arguments.path) : QString()),
      _options(arguments.options.value_or(ImportOptions{})),
      _censored_counts(censored_key_less)
{
    const auto columns = static_cast<std::size_t>(_table.keys().size());
    _evidence_once = std::make_unique<std::once_flag[]>(columns);
    _evidence.resize(columns);
    _mark_once = std::make_unique<std::once_flag[]>(columns);
    _marks.resize(columns, DecimalMark::unknown);
}

const DecimalMarkEvidence& DatasetBuilder::column_evidence(int column)
{
    const auto c = static_cast<std::size_t>(column);
    std::call_once(_evidence_once[c], [&] {
        DecimalMarkEvidence& evidence = _evidence[c];
        const std::optional<QString> header = _table.keys()[column];
        for (std::size_t r = 0; r < _table.size() && !(evidence.point && evidence.comma); ++r) {
            const std::optional<std::string_view> bytes = _table.trimmed_bytes(r, column);
            const bool ascii = bytes && std::all_of(bytes->begin(), bytes->end(), [](char b) {
                return static_cast<unsigned char>(b) < 0x80;
            });
            if (ascii) evidence.add(*bytes);
            else evidence.add(_table.cell(r, column, header));
        }
    });
    return _evidence[c];
}

DecimalMark DatasetBuilder::decimal_mark(int column)
{
    const auto c = static_cast<std::size_t>(column);
    std::call_once(_mark_once[c], [&] {
        const DecimalMarkEvidence& own = column_evidence(column);
        if (own.mark() != DecimalMark::unknown) {
            _marks[c] = own.mark();
            return;
        }
        std::call_once(_table_evidence_once, [&] {
            for (int k = 0; k < static_cast<int>(_table.keys().size()); ++k) _table_evidence |= column_evidence(k);
        });
        _marks[c] = column_decimal_mark(own, _table_evidence);
    });
    return _marks[c];
}

double DatasetBuilder::plain_number(std::size_t row, int column)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    char separator = 0;
    const std::optional<double> number = _table.plain_number(row, column, &separator);
    if (!number) return nan;
    if (separator == 0) return *number;
    // Three decimals after a point are the common case ("12.345"): a decimal unless the
    // column writes decimal commas.
    const DecimalMark mark = decimal_mark(column);
    const bool decimal = separator == '.' ? mark == DecimalMark::point || mark == DecimalMark::unknown
                                          : mark == DecimalMark::comma;
    return decimal ? *number : nan;
}

ColumnNumberReading DatasetBuilder::read_number(const QString& raw, int column)
{
    const DecimalMark mark =
        column >= 0 && reading_depends_on_decimal_mark(raw) ? decimal_mark(column) : DecimalMark::unknown;
    return read_column_number(raw, _censoring, mark);
}

namespace {

// A spreadsheet's error values: a formula that failed left one in its cell.
bool is_spreadsheet_error(const QString& text)
{
    static const QSet<QString> errors{QStringLiteral("#NUM!"),  QStringLiteral("#DIV/0!"), QStringLiteral("#VALUE!"),
                                      QStringLiteral("#N/A"),   QStringLiteral("#REF!"),   QStringLiteral("#NAME?"),
                                      QStringLiteral("#NULL!"), QStringLiteral("#SPILL!"), QStringLiteral("#CALC!")};
    return text.startsWith(u'#') && errors.contains(text.trimmed().toUpper());
}

// A cell that gives no number: an error value is named as the failed formula it is.
QString invalid_value_warning(const QString& row, const QString& variable, const QString& raw, const QString& sample)
{
    if (is_spreadsheet_error(raw))
        return QStringLiteral("Row %1: the %2 cell holds the error value %3 of a failed formula, which is no number, "
                              "for sample %4.")
            .arg(row, variable, quoted_text(raw), sample);
    return QStringLiteral("Row ") + row + QStringLiteral(": invalid ") + variable + QStringLiteral(" value ")
           + quoted_text(raw) + QStringLiteral(" for sample ") + sample + u'.';
}

}  // namespace

QString DatasetBuilder::unread_value_warning(std::int64_t data_index, const QString& canonical, const QString& raw,
                                             const Sample& sample, const ColumnNumberReading& reading) const
{
    if (reading.ambiguous) {
        const QChar separator = raw.contains(u',') ? u',' : u'.';
        return warning_text(QStringLiteral("Row ") + row_number(data_index) + QStringLiteral(": ") + canonical
                            + QStringLiteral(" value ") + quoted_text(raw) + QStringLiteral(" for sample ")
                            + sample.name + QStringLiteral(" reads as ") + reading.ambiguous->first
                            + QStringLiteral(" or as ") + reading.ambiguous->second
                            + QStringLiteral(", and no other number of its column or the file shows whether ")
                            + quoted_text(QString(separator))
                            + QStringLiteral(" marks decimals or thousands; it is left missing."));
    }
    return warning_text(invalid_value_warning(row_number(data_index), canonical, raw, sample.name));
}

Dataset DatasetBuilder::build()
{
    _dataset.warnings = _arguments.leading_warnings;
    _dataset.name = _arguments.dataset_name;
    _dataset.id = _arguments.dataset_name;
    _dataset.complete_id();
    _dataset.source_path = _path_text;
    _dataset.source_file_name = _file_name;
    _dataset.source_sheet_name = _sheet_name;
    if (_table.size() == 0) {
        warn(QStringLiteral("No rows found in imported file."));
        return std::move(_dataset);
    }
    // Keys are unique, so a key that trimming leaves as it is stands at its own position;
    // only a trimmed one is looked up by its text.
    const QStringList& keys = _table.keys();
    _dataset.imported_columns.reserve(keys.size());
    _imported_positions.reserve(static_cast<std::size_t>(keys.size()));
    for (qsizetype k = 0; k < keys.size(); ++k) {
        const QString column = trimmed(keys[k]);
        if (column.isEmpty()) continue;
        _dataset.imported_columns.append(column);
        _imported_positions.push_back(column.size() == keys[k].size() ? static_cast<int>(k) : _table.column(column));
    }
    read_censoring_options();
    if (_options.skip_sheets.contains(_sheet_key)) {
        warn(QStringLiteral("Sheet skipped by user."));
        return std::move(_dataset);
    }
    if (!choose_identifier()) return std::move(_dataset);
    plan_other_columns(distance_columns());
    plan_stored_values();
    plan_fields();
    build_samples();
    summarize_censored_values();
    return std::move(_dataset);
}

void DatasetBuilder::warn(const QString& message) { _dataset.warnings.append(warning_text(message)); }

QString DatasetBuilder::warning_text(const QString& message) const
{
    // Built to its exact size: a table of a million doubtful rows keeps a warning or two
    // per row, and the slack that growing by appends leaves would double their cost.
    QString text;
    text.reserve(_sheet_name.isEmpty() ? message.size() : _sheet_name.size() + 3 + message.size());
    if (!_sheet_name.isEmpty()) {
        text += u'[';
        text += _sheet_name;
        text += QLatin1StringView("] ");
    }
    text += message;
    return text;
}

void DatasetBuilder::read_censoring_options()
{
    if (auto it = _options.censored_value_handling_by_sheet.find(_sheet_key);
        it != _options.censored_value_handling_by_sheet.end())
        _censoring.handling = it->second;
    if (auto it = _options.censored_custom_fraction_by_sheet.find(_sheet_key);
        it != _options.censored_custom_fraction_by_sheet.end())
        _censoring.custom_fraction = it->second;
    check_censoring_options(_censoring);
}

bool DatasetBuilder::choose_identifier()
{
    _column_map = detect_columns(_table.keys());
    read_lone_iron_total_as_iron(_column_map);
    const bool always_generate = _options.always_generate_names_by_sheet.contains(_sheet_key);
    const std::optional<QString> displaced_identifier = always_generate ? _column_map.sample : std::nullopt;
    if (always_generate) _column_map.sample.reset();
    if (std::optional<LongTableColumns> long_table = long_table_columns(_table.keys()))
        warn(long_table_warning(*long_table));
    read_units_row();
    settle_column_units();
    keep_oxide_fractions_apart();
    if (_column_map.sample) warn(QStringLiteral("Detected sample column: ") + *_column_map.sample);
    if (_column_map.sample) warn_other_sample_columns();
    for (const QString& note : _column_map.notes) warn(note);
    warn_missing_chemistry();
    for (const auto& [canonical, header] : _column_map.chemistry) {
        QStringList headers{header};
        if (auto more = _column_map.chemistry_alternatives.find(canonical); more != _column_map.chemistry_alternatives.end())
            headers += more->second;
        for (const QString& column : headers)
            if (auto unit = _column_map.units.find(column); unit != _column_map.units.end()
                && !_file_unit_headers.contains(column))
                warn(converted_column_warning(shown_header(column), canonical, unit->second));
    }
    warn_file_name_units();
    for (ColumnKeptApart column : _column_map.kept_apart) {
        if (_file_unit_headers.contains(column.header) && column.variable_header.isEmpty()) continue;
        column.header = shown_header(column.header);
        if (!column.variable_header.isEmpty()) column.variable_header = shown_header(column.variable_header);
        warn(kept_apart_warning(column));
    }

    _identifier_column = _column_map.sample;
    if (displaced_identifier) {
        _generated_names = true;
        warn(QStringLiteral("Generated automatic row names as requested; identifier column ")
             + quoted_text(*displaced_identifier) + QStringLiteral(" kept as a field."));
    } else if (always_generate) {
        _generated_names = true;
        warn(QStringLiteral("No identifier column detected; generated automatic row names."));
    } else if (!_identifier_column) {
        auto override_it = _options.sample_identifier_column_override_by_sheet.find(_sheet_key);
        if (override_it != _options.sample_identifier_column_override_by_sheet.end()
            && !override_it->second.isEmpty()) {
            _identifier_column = override_it->second;
            _identifier_is_override = true;
            warn(QStringLiteral("No identifier column detected; user selected ") + quoted_text(override_it->second)
                 + QStringLiteral(" as row identifier."));
        } else if (_options.generate_automatic_names_by_sheet.contains(_sheet_key)) {
            _generated_names = true;
            warn(QStringLiteral("No identifier column detected; generated automatic row names."));
        } else {
            warn(QStringLiteral("Missing sample name column."));
            return false;
        }
    }
    return true;
}

void DatasetBuilder::settle_column_units()
{
    const QSet<QString>& apart = _arguments.columns_kept_apart;
    OrderedMap<QString, QString> given_units = _arguments.column_units;
    for (const auto& [header, unit] : _row_units)
        if (given_units.find(header) == given_units.end()) given_units.insert_or_assign(header, unit);
    // A unit the file's name gives is the unit of the variables' columns that give none
    // of their own (in their header, a units row or a recipe). A confirmed recipe gives
    // each field's unit itself, the review having proposed the file name's: its fields
    // in that unit are only told of in the words the quick roads use.
    // The units the file's own headers and units row write, of any column: a sibling's
    // "[pmol/kg]" says what the name's bare "pmol" is per.
    const auto header_units = [&] {
        QStringList units = _table.keys();
        for (const auto& [header, unit] : given_units) units.append(unit);
        return units;
    };
    const QStringList file_units = _file_name.isEmpty() ? QStringList() : units_of_file_name(_file_name, header_units);
    if (_arguments.read_file_name_units && !file_units.isEmpty()) {
        for (const auto& [canonical, header] : _column_map.chemistry) {
            QStringList headers{header};
            if (auto more = _column_map.chemistry_alternatives.find(canonical);
                more != _column_map.chemistry_alternatives.end())
                headers += more->second;
            const std::optional<QString> unit = file_name_unit_for(canonical, file_units);
            if (!unit) continue;
            for (const QString& column : headers) {
                if (given_units.find(column) != given_units.end() || unit_of_unit_form(column)) continue;
                given_units.insert_or_assign(column, *unit);
                _file_unit_headers.insert(column);
            }
        }
    }
    const auto recipe_field_in_file_unit = [&](const QString& variable, const QString& column) {
        if (_arguments.read_file_name_units || file_units.isEmpty()) return false;
        const auto given = _arguments.column_units.find(column);
        if (given == _arguments.column_units.end() || unit_of_unit_form(shown_header(column))) return false;
        return file_name_unit_for(variable, file_units) == std::optional<QString>(canonical_unit(given->second));
    };
    if (apart.isEmpty() && given_units.empty()) return;
    // Each variable's headers, those kept apart for their unit form included, are
    // settled again by the recipe's units, by the same rule as the headers alone.
    OrderedMap<QString, QStringList> headers_of;
    for (const auto& [canonical, header] : _column_map.chemistry) {
        QStringList headers{header};
        if (auto more = _column_map.chemistry_alternatives.find(canonical); more != _column_map.chemistry_alternatives.end())
            headers += more->second;
        headers_of.insert_or_assign(canonical, headers);
    }
    for (const ColumnKeptApart& column : _column_map.kept_apart) headers_of[column.variable].append(column.header);
    // A recipe's field of a variable in a unit that does not convert comes as
    // "Ca (ppmv)", which no header form may name.
    for (const auto& [column, unit] : given_units) {
        const QString ending = QStringLiteral(" (") + unit + u')';
        if (!column.endsWith(ending)) continue;
        const QString variable = column.chopped(ending.size());
        const bool named = std::any_of(CHEMISTRY_ALIASES.begin(), CHEMISTRY_ALIASES.end(),
                                       [&](const auto& entry) { return entry.first == variable; });
        if (!named) continue;
        QStringList& headers = headers_of[variable];
        if (!headers.contains(column)) headers.append(column);
    }
    QHash<QString, qsizetype> position;
    for (qsizetype k = 0; k < _table.keys().size(); ++k) position.insert(trimmed(_table.keys()[k]), k);
    ColumnMap settled = _column_map;
    settled.chemistry.clear();
    settled.chemistry_alternatives.clear();
    settled.units.clear();
    settled.kept_apart.clear();
    for (const auto& [canonical, aliases] : CHEMISTRY_ALIASES) {
        auto of = headers_of.find(canonical);
        if (of == headers_of.end()) continue;
        const QStringList& headers = of->second;
        std::vector<detail::VariableHeader> given;
        for (const QString& header : headers) {
            if (recipe_field_in_file_unit(canonical, header)) _file_unit_headers.insert(header);
            auto unit = given_units.find(header);
            given.push_back({header,
                             unit != given_units.end() && !trimmed(unit->second).isEmpty()
                                 ? std::optional<QString>(unit->second)
                                 : unit_of_unit_form(header),
                             position.value(header)});
        }
        // The review's auxiliary fields are never the variable's: one the rule would read
        // leaves the choice to the others, and one it keeps apart is told of as such.
        detail::UnitSplit split;
        for (;;) {
            split = detail::split_by_unit(canonical, given);
            const auto before = given.size();
            for (auto i = split.read.rbegin(); i != split.read.rend(); ++i)
                if (apart.contains(given[*i].header)) given.erase(given.begin() + static_cast<std::ptrdiff_t>(*i));
            if (given.size() == before) break;
        }
        QStringList read;
        for (std::size_t i : split.read) {
            read.append(given[i].header);
            if (!given[i].unit) continue;
            ColumnUnit unit = column_unit(canonical, *given[i].unit);
            if (unit.named_apart() || !unit.same_as_variable()) settled.units.insert_or_assign(given[i].header, std::move(unit));
        }
        for (const auto& [i, column] : split.kept_apart) settled.kept_apart.push_back(column);
        if (read.isEmpty()) continue;
        settled.chemistry.insert_or_assign(canonical, read.front());
        if (read.size() > 1) settled.chemistry_alternatives.insert_or_assign(canonical, read.mid(1));
    }
    _column_map = std::move(settled);
}

void DatasetBuilder::keep_oxide_fractions_apart()
{
    // A confirmed recipe has said what each field is: the review proposed the fractions
    // apart, and a user who made them the variables again is taken at their word.
    if (!_arguments.read_file_name_units) return;
    // Only headers that state no unit: one that says wt.% (or a units row, or the file
    // name) is taken at its word.
    QStringList headers;
    std::vector<int> summed;
    bool iron_summed = false;
    for (const auto& [canonical, header] : _column_map.chemistry) {
        if (!is_major_oxide(canonical) || _column_map.units.find(header) != _column_map.units.end()
            || _file_unit_headers.contains(header) || unit_of_unit_form(header))
            continue;
        headers.append(header);
        if (canonical.startsWith(u"Fe")) {
            if (iron_summed) continue;
            iron_summed = true;
        }
        summed.push_back(_table.column(header));
    }
    if (summed.size() < static_cast<std::size_t>(OxideSumScale::kMinOxidesPerRow)) return;
    const QStringList& keys = _table.keys();
    OxideSumScale scale;
    for (std::size_t row = 0; row < _table.size() && !scale.done(); ++row) {
        double sum = 0.0;
        int given = 0;
        for (const int position : summed) {
            if (position < 0 || cell_is_empty(row, position)) continue;
            // Read as the column's values are ("0,487" in a file of decimal commas).
            const double value = read_number(trim_text(_table.cell(row, position, keys[position])), position).number;
            if (std::isnan(value)) continue;
            sum += value;
            ++given;
        }
        scale.add_row(sum, given);
    }
    if (!scale.fractions()) return;
    // Read without those columns, the table's other oxide columns (a liquid's wt.% as
    // "SiO2_Liq") give the variables, as they would had the fractions not been there.
    // Named in the table's order.
    const QSet<QString> apart(headers.begin(), headers.end());
    headers.clear();
    QStringList rest;
    for (const QString& key : keys) {
        const QString header = trimmed(key);
        if (!apart.contains(header)) rest.append(key);
        else if (!headers.contains(header)) headers.append(header);
    }
    _oxide_fraction_headers = headers;
    const std::optional<QString> sample = _column_map.sample;
    _column_map = detect_columns(rest);
    read_lone_iron_total_as_iron(_column_map);
    _column_map.sample = sample;
    settle_column_units();
    QStringList quoted;
    QStringList renamed;
    for (const QString& header : headers) {
        quoted.append(quoted_text(shown_header(header)));
        renamed.append(quoted_text(shown_header(header) + QStringLiteral(" (fraction)")));
    }
    warn(QStringLiteral("The major oxides %1 add up to about 1 in each row: they are fractions, not wt.%, and are "
                        "kept under their own headers as %2 instead of being read as the variables.")
             .arg(quoted.join(QStringLiteral(", ")), renamed.join(QStringLiteral(", "))));
}

void DatasetBuilder::warn_file_name_units()
{
    if (_file_unit_headers.isEmpty()) return;
    // One line per way the file name's unit was taken: read and converted, or kept apart;
    // columns read in their variable's own unit need no word.
    std::vector<std::pair<ColumnUnit, QStringList>> groups;
    const auto add = [&](const ColumnUnit& unit, const QString& header) {
        for (auto& [known, headers] : groups)
            if (known.unit == unit.unit && known.variable_unit == unit.variable_unit
                && known.converts() == unit.converts()) {
                headers.append(shown_header(header));
                return;
            }
        groups.emplace_back(unit, QStringList{shown_header(header)});
    };
    for (const QString& key : _table.keys()) {
        const QString header = trimmed(key);
        if (!_file_unit_headers.contains(header)) continue;
        if (auto unit = _column_map.units.find(header); unit != _column_map.units.end()) {
            if (unit->second.named_apart() || !unit->second.same_as_variable()) add(unit->second, header);
            continue;
        }
        for (const ColumnKeptApart& column : _column_map.kept_apart)
            if (column.header == header && column.variable_header.isEmpty()) {
                add(column.unit, header);
                break;
            }
    }
    for (const auto& [unit, headers] : groups) warn(file_name_unit_warning(_file_name, unit, headers));
}

void DatasetBuilder::read_units_row()
{
    // Every header that names a variable, in whichever unit it gives it.
    QStringList variable_headers;
    for (const auto& [canonical, header] : _column_map.chemistry) variable_headers.append(header);
    for (const auto& [canonical, headers] : _column_map.chemistry_alternatives) variable_headers += headers;
    for (const ColumnKeptApart& column : _column_map.kept_apart) variable_headers.append(column.header);
    if (variable_headers.isEmpty()) return;
    const QStringList& keys = _table.keys();
    const std::size_t row_count = _table.size();
    int filled = 0;
    for (std::size_t row = 0; row < row_count && filled < 3; ++row) {
        if (row_is_blank(row)) continue;
        ++filled;
        if (repeats_header(row) || numbers_columns(row)) continue;
        // No number anywhere; under each variable a unit, a no-unit mark or nothing, and
        // one unit at least.
        OrderedMap<QString, QString> units;
        for (const int position : _imported_positions) {
            if (cell_is_empty(row, position)) continue;
            const QString text = trim_text(_table.cell(row, position, keys[position]));
            if (!std::isnan(parse_number(text))) return;
            const QString header = trimmed(keys[position]);
            if (!variable_headers.contains(header)) continue;
            if (reads_as_unit(text)) {
                if (!unit_of_unit_form(header)) units.insert_or_assign(header, text);
            } else if (!reads_as_no_unit(text)) {
                return;
            }
        }
        if (!units.empty()) _row_units = std::move(units);
        return;
    }
}

void DatasetBuilder::warn_other_sample_columns()
{
    // Another header that names the samples too (a well beside its laboratory number,
    // "Sample" beside "Sample Name"): the first names them, the others are kept as
    // text columns, as a variable given twice keeps its first column.
    for (const QString& key : _table.keys()) {
        const QString column = trimmed(key);
        if (column.isEmpty() || column == *_column_map.sample || !names_a_column(column)) continue;
        const ColumnMap map = detect_columns({column});
        if (!map.sample || !map.chemistry.empty() || !map.text.empty() || !map.coordinates.empty()) continue;
        warn(QStringLiteral("Column %1 also names the samples: it was kept as a text column, and the names were read "
                            "from %2.")
                 .arg(quoted_text(column), quoted_text(*_column_map.sample)));
    }
}

void DatasetBuilder::warn_missing_chemistry()
{
    // The oxides a rock's analysis gives; a table of waters or of trace elements holds
    // none of them, and is not asked for them.
    static const QStringList rock_oxides{QStringLiteral("SiO2"), QStringLiteral("TiO2"), QStringLiteral("Al2O3"),
                                         QStringLiteral("FeO"),  QStringLiteral("Fe2O3"), QStringLiteral("MnO"),
                                         QStringLiteral("MgO"),  QStringLiteral("CaO"),   QStringLiteral("Na2O"),
                                         QStringLiteral("K2O"),  QStringLiteral("P2O5"),  QStringLiteral("Na2O + K2O")};
    if (_column_map.chemistry.empty()) {
        // Nothing to plot: say which headers were read, so a user sees what was not
        // recognised.
        QSet<QString> known;
        if (_column_map.sample) known.insert(*_column_map.sample);
        // A column kept apart for its unit is told of on its own.
        for (const ColumnKeptApart& column : _column_map.kept_apart) known.insert(column.header);
        for (const auto* part : {&_column_map.text, &_column_map.coordinates})
            for (const auto& [name, header] : *part) known.insert(header);
        QStringList unknown;
        qsizetype more = 0;
        constexpr qsizetype kHeadersNamed = 12;
        for (const QString& column : _dataset.imported_columns) {
            if (known.contains(column)) continue;
            if (unknown.size() < kHeadersNamed) unknown.append(quoted_text(column));
            else ++more;
        }
        if (unknown.isEmpty()) return;
        const QString listed = unknown.join(QStringLiteral(", "));
        if (more == 0)
            warn(QStringLiteral("No header names a chemistry variable (an oxide, an element or an ion); the headers not "
                                "recognised: %1.")
                     .arg(listed));
        else
            warn(QStringLiteral("No header names a chemistry variable (an oxide, an element or an ion); the headers not "
                                "recognised: %1 and %2 more.")
                     .arg(listed, grouped_digits(more)));
        return;
    }
    const bool rock = std::any_of(rock_oxides.begin(), rock_oxides.end(), [&](const QString& oxide) {
        return _column_map.chemistry.find(oxide) != _column_map.chemistry.end();
    });
    // A water laboratory's dissolved silica or iron is no rock analysis either.
    if (!rock || is_water_table(_column_map)) return;
    for (const QString& name : REQUIRED_CHEMISTRY)
        if (_column_map.chemistry.find(name) == _column_map.chemistry.end())
            warn(QStringLiteral("Missing ") + name + QStringLiteral(" column."));
}

QSet<QString> DatasetBuilder::distance_columns()
{
    const std::size_t row_count = _table.size();
    const qsizetype imported_count = _dataset.imported_columns.size();
    std::vector<char> km(static_cast<std::size_t>(imported_count), 0);
    std::vector<int> km_index(static_cast<std::size_t>(imported_count), -1);
    std::vector<std::size_t> unseen;
    for (qsizetype c = 0; c < imported_count; ++c) {
        const QString& column = _dataset.imported_columns[c];
        km_index[static_cast<std::size_t>(c)] = _imported_positions[static_cast<std::size_t>(c)];
        km[static_cast<std::size_t>(c)] = mentions_km(column);
        if (!km[static_cast<std::size_t>(c)]) unseen.push_back(static_cast<std::size_t>(c));
    }
    if (!_table.may_mention_km()) unseen.clear();
    for (std::size_t r = 0; r < row_count && !unseen.empty(); ++r) {
        for (std::size_t u = 0; u < unseen.size();) {
            const std::size_t c = unseen[u];
            if (_table.cell_mentions_km(r, km_index[c], _dataset.imported_columns[static_cast<qsizetype>(c)])) {
                km[c] = 1;
                // Order plays no part here: the last entry takes the found one's place.
                unseen[u] = unseen.back();
                unseen.pop_back();
            } else {
                ++u;
            }
        }
    }
    QSet<QString> distance;
    for (qsizetype c = 0; c < imported_count; ++c) {
        if (!km[static_cast<std::size_t>(c)]) continue;
        const QString& column = _dataset.imported_columns[c];
        const int index = km_index[static_cast<std::size_t>(c)];
        QStringList values;
        values.reserve(static_cast<qsizetype>(row_count));
        for (std::size_t r = 0; r < row_count; ++r) values.append(_table.cell(r, index, column));
        if (is_km_distance_column(column, values)) distance.insert(column);
    }
    return distance;
}

// Columns set aside beside a variable's column are named one by one up to this many;
// one line counts the rest.
constexpr qsizetype kSetAsideColumnsNamed = 20;

void DatasetBuilder::plan_other_columns(const QSet<QString>& distance_columns)
{
    QSet<QString> represented;
    if (_column_map.sample) represented.insert(*_column_map.sample);
    if (_identifier_column) represented.insert(*_identifier_column);
    for (const auto& [name, h] : _column_map.text) represented.insert(h);
    for (const auto& [name, h] : _column_map.chemistry) {
        represented.insert(h);
        _chemistry_headers.insert(h);
    }
    for (const auto& [name, headers] : _column_map.chemistry_alternatives)
        for (const QString& h : headers) {
            represented.insert(h);
            _chemistry_headers.insert(h);
        }
    for (const auto& [name, h] : _column_map.coordinates) represented.insert(h);

    // A column set aside beside the one that gives its variable is kept under that
    // variable's numbered name, as a header given twice is; the variable stays the
    // first column's.
    QHash<QString, QString> set_aside_names;
    if (!_column_map.set_aside.empty()) {
        QSet<QString> taken(_dataset.imported_columns.begin(), _dataset.imported_columns.end());
        // The search for a free number goes on where it stopped for each variable: a
        // million spellings of one name cost a step each.
        QHash<QString, qsizetype> next_number;
        QHash<QString, QString> variable_of_key;
        for (const auto& [later, first] : _column_map.set_aside) {
            if (set_aside_names.contains(later)) continue;
            // Named by what its own header names ("FeO*" is FeOT), whatever name a lone
            // total is then stored under; headers of one key name one variable.
            const QString key = normalize_column(later);
            auto known = variable_of_key.constFind(key);
            if (known == variable_of_key.constEnd()) {
                const ColumnMap own = detect_columns({later});
                known = variable_of_key.insert(key, own.chemistry.empty() ? QString() : own.chemistry.begin()->first);
            }
            if (known->isEmpty()) continue;
            const QString* variable = &*known;
            QString renamed;
            qsizetype& n = next_number[*variable];
            if (n < 2) n = 2;
            for (;; ++n) {
                renamed = *variable + QStringLiteral(" (") + QString::number(n) + u')';
                if (!taken.contains(renamed)) break;
            }
            taken.insert(renamed);
            set_aside_names.insert(later, renamed);
            if (set_aside_names.size() <= kSetAsideColumnsNamed)
                warn(QStringLiteral("Column %1 names the same variable as %2 (%3); it was imported as %4.")
                         .arg(quoted_text(later), quoted_text(first), *variable, quoted_text(renamed)));
        }
        if (set_aside_names.size() > kSetAsideColumnsNamed)
            warn(QStringLiteral("… and %1 more columns that name a variable another column gives, each imported under "
                                "the variable's numbered name.")
                     .arg(grouped_digits(set_aside_names.size() - kSetAsideColumnsNamed)));
    }
    // A column kept apart for its unit whose header is its variable's name (a units row's
    // "Ca" in mg/kg) is kept as the variable in that unit, "Ca (mg/kg)": under its
    // header it would be read as the variable.
    // So is one that gives no unit and is kept apart for the file name's unit, whatever
    // its header: nothing else would show the unit its figures are in.
    for (const ColumnKeptApart& kept : _column_map.kept_apart)
        if (!kept.unit.unit.isEmpty() && (kept.header == kept.variable || _file_unit_headers.contains(kept.header))
            && !kept.header.endsWith(QStringLiteral(" (") + kept.unit.unit + u')'))
            set_aside_names.insert(kept.header, kept.header + QStringLiteral(" (") + kept.unit.unit + u')');
    // Under its bare header a fraction would be read as its variable again.
    for (const QString& header : _oxide_fraction_headers)
        set_aside_names.insert(header, header + QStringLiteral(" (fraction)"));
    const QSet<QString> not_variables(_column_map.not_variables.begin(), _column_map.not_variables.end());
    for (qsizetype c = 0; c < _dataset.imported_columns.size(); ++c) {
        const QString& column = _dataset.imported_columns[c];
        if (column.isEmpty() || represented.contains(column)) continue;
        _other_columns.emplace_back(column, _imported_positions[static_cast<std::size_t>(c)]);
        _other_names.push_back(set_aside_names.value(column, column));
        // A northing or a conductivity stays a text value: stored among the chemistry
        // under its header it would read as the element its header spells.
        _other_distance.push_back(distance_columns.contains(column) || not_variables.contains(column));
    }
    _other_populated.assign(_other_columns.size(), 0);
    // A cell may move on into the sample only when no other kept column reads it too
    // (two headers that differ only in surrounding spaces name the same position).
    // Positions are counted in one pass, so a table of many columns costs no pairwise comparison.
    _other_takes.assign(_other_columns.size(), 1);
    // Counted by position + 1: a header the table cannot find (-1) counts too.
    std::vector<std::uint32_t> readers(static_cast<std::size_t>(_table.keys().size()) + 1, 0);
    for (const auto& [column, position] : _other_columns) ++readers[static_cast<std::size_t>(position + 1)];
    for (std::size_t k = 0; k < _other_columns.size(); ++k)
        if (readers[static_cast<std::size_t>(_other_columns[k].second + 1)] > 1) _other_takes[k] = 0;
}

int DatasetBuilder::extra_slot(const QString& key)
{
    auto [it, inserted] = _extra_template.insert_or_assign(key, QString());
    return static_cast<int>(it - _extra_template.begin());
}

void DatasetBuilder::add_step(const QString& key, bool assign)
{
    _steps.push_back({key, assign});
}

void DatasetBuilder::plan_stored_values()
{
    _extra_template.reserve(static_cast<std::size_t>(_dataset.imported_columns.size()));
    for (const auto& [canonical, column] : _column_map.chemistry) {
        const auto unit_of = [&](const QString& header) -> std::optional<ColumnUnit> {
            auto it = _column_map.units.find(header);
            if (it == _column_map.units.end() || it->second.same_as_variable()) return std::nullopt;
            return it->second;
        };
        add_step(canonical, true);
        _chemistry_columns.push_back(
            {canonical, column, _table.column(column), column != canonical ? extra_slot(column) : -1});
        _chemistry_columns.back().unit = unit_of(column);
        auto alternatives = _column_map.chemistry_alternatives.find(canonical);
        if (alternatives == _column_map.chemistry_alternatives.end()) continue;
        ChemistryColumn& chemistry = _chemistry_columns.back();
        for (const QString& header : alternatives->second)
            chemistry.alternatives.push_back(
                {header, _table.column(header), header != canonical ? extra_slot(header) : -1, unit_of(header)});
        chemistry.supplied_slot = _supplied_slots;
        _supplied_slots += 1 + chemistry.alternatives.size();
    }
    _chemistry_populated.assign(_chemistry_columns.size(), 0);
    const bool identifier_number = _identifier_column && !_identifier_column->isEmpty()
                                   && !_chemistry_headers.contains(*_identifier_column);
    // The identifier's number is stored only under a key the chemistry does not hold yet.
    _identifier_number_stored = identifier_number && _column_map.chemistry.find(*_identifier_column) == _column_map.chemistry.end();
    _identifier_step = _steps.size();
    if (_identifier_number_stored) add_step(*_identifier_column, false);
    _other_step = _steps.size();
    for (std::size_t k = 0; k < _other_columns.size(); ++k) {
        _other_extra_slots.push_back(extra_slot(_other_names[k]));
        add_step(_other_names[k], false);
    }
}

// Where each recognised field of a sample is stored.
const std::pair<const char16_t*, QString Sample::*> TEXT_FIELD_TARGETS[] = {
    {u"Unit", &Sample::unit}, {u"Lithology", &Sample::lithology}, {u"Group", &Sample::group}, {u"Reference", &Sample::reference}};
const std::pair<const char16_t*, std::optional<double> Sample::*> COORDINATE_TARGETS[] = {
    {u"latitude", &Sample::latitude}, {u"longitude", &Sample::longitude}, {u"elevation", &Sample::elevation}};

template <typename Member, std::size_t N>
Member field_target(const QString& field, const std::pair<const char16_t*, Member> (&targets)[N])
{
    for (const auto& [name, member] : targets)
        if (field == name) return member;
    return nullptr;
}

void DatasetBuilder::plan_fields()
{
    _identifier_index = _table.column(_identifier_column);
    for (const auto& [field, column] : _column_map.text) {
        _text_fields.push_back({field, column, _table.column(column), field_target(field, TEXT_FIELD_TARGETS), nullptr});
        _shared_texts.push_back(std::make_unique<CellTable::SharedTextCache>());
    }
    for (const auto& [field, column] : _column_map.coordinates)
        _coordinate_fields.push_back(
            {field, column, _table.column(column), nullptr, field_target(field, COORDINATE_TARGETS)});
}

// Rows are built a block at a time: a block's samples and warnings are one thread's.
constexpr std::size_t kRowsPerBlock = 512;
// The threads' pools each leave their last chunk partly filled: small chunks keep
// that room small.
constexpr std::size_t kThreadPoolChunk = std::size_t(2) << 20;

void DatasetBuilder::build_samples()
{
    const std::size_t row_count = _table.size();
    const std::size_t blocks = (row_count + kRowsPerBlock - 1) / kRowsPerBlock;
    const std::size_t workers =
        std::min<std::size_t>({std::max(1u, std::thread::hardware_concurrency()), 8, std::max<std::size_t>(blocks, 1)});
    // The samples and their maps are made together and kept together: they come from
    // pools of large chunks faulted in at once (in large pages where those pay off),
    // rather than from the heap a page at a time as they are filled. A sample with
    // its maps takes about 450 bytes plus 16 per value and 48 per kept text; the texts
    // themselves (name, id, kept texts) come from each thread's heap, which is one
    // large growth when it is the main one.
    const std::size_t pool_bytes = row_count * (450 + 16 * _steps.size() + 48 * _extra_template.size());
    std::vector<std::unique_ptr<RowWork>> works;
    works.reserve(workers);
    for (std::size_t w = 0; w < workers; ++w) {
        works.push_back(std::make_unique<RowWork>(_steps.size(), _text_fields.size(), _chemistry_columns.size(),
                                                  _other_columns.size(), warning_kinds()));
        works.back()->pool.emplace(pool_bytes / workers, workers > 1 ? kThreadPoolChunk : detail::BlockPool::kLargestChunk);
        works.back()->supplied.assign(_supplied_slots, 0);
    }
    _supplied.assign(_supplied_slots, 0);
    find_label_positions();
    find_head_rows();
    find_rows_among_records();
    find_notes();
    // Statistics below the last analysis are counted with the notes.
    while (!_left_out_rows.empty() && _left_out_rows.back() >= _notes_from) _left_out_rows.pop_back();
    advise_large_pages_for_heap_growth(row_count * (200 + 48 * _extra_template.size()) / workers, true);
    // Each block of rows goes to the next thread free, and writes its warnings into its
    // own list of `lists`; the first failure is raised here once every thread has stopped.
    const auto in_blocks = [&](std::vector<std::vector<RowWarning>>& lists, const auto& work_on) {
        RowWarningBudget budget(blocks, warning_kinds());
        std::atomic<std::size_t> next_block{0};
        std::atomic<bool> failed{false};
        std::vector<std::exception_ptr> failures(workers);
        run_parts_on_threads(workers, [&](std::size_t w) {
            RowWork& work = *works[w];
            work.budget = &budget;
            try {
                for (std::size_t block = next_block++; block < blocks && !failed.load(std::memory_order_relaxed);
                     block = next_block++) {
                    work.block = block;
                    work.warnings = &lists[block];
                    work_on(work, block * kRowsPerBlock, std::min(row_count, (block + 1) * kRowsPerBlock));
                    budget.block_done(block, lists[block]);
                }
            } catch (...) {
                failures[w] = std::current_exception();
                failed.store(true, std::memory_order_relaxed);
            }
            work.budget = nullptr;
            work.warnings = nullptr;
        });
        for (const std::exception_ptr& failure : failures)
            if (failure) std::rethrow_exception(failure);
    };
    RowWarningTally tally(warning_kinds());

    // The rows' names, read side by side.
    std::vector<QString> names(row_count);  // empty for a row that gives no sample
    std::vector<QString> identifier_texts(_identifier_number_stored ? row_count : 0);
    std::vector<std::size_t> hashes(row_count);
    std::vector<std::vector<RowWarning>> block_warnings(blocks);
    in_blocks(block_warnings, [&](RowWork& work, std::size_t first, std::size_t last) {
        for (std::size_t row = first; row < last; ++row) {
            QString identifier_text;
            std::optional<QString> name = row_name(work, row, static_cast<std::int64_t>(row) + 1, identifier_text);
            if (!name) continue;
            hashes[row] = qHash(*name);
            names[row] = *std::move(name);
            if (_identifier_number_stored) identifier_texts[row] = std::move(identifier_text);
        }
    });
    // The names' warnings in row order, each kind's first named.
    std::vector<RowWarning> name_warnings;
    for (std::vector<RowWarning>& warnings : block_warnings) {
        for (RowWarning& warning : warnings)
            if (tally.names(warning.kind, warning.row))
                name_warnings.push_back({warning.row, kNamedWarning, std::move(warning.text)});
        std::vector<RowWarning>().swap(warnings);
    }
    // Then made unique, in row order. Nearly always every name differs, which one pass
    // over their hashes shows; otherwise each name is made unique among those of the
    // rows before it.
    if (!names_are_distinct(names, hashes)) {
        _used.taken.reserve(static_cast<qsizetype>(row_count));
        std::vector<RowWarning> duplicates;
        for (std::size_t row = 0; row < row_count; ++row) {
            if (names[row].isEmpty()) continue;
            const std::int64_t data_index = static_cast<std::int64_t>(row) + 1;
            // The suffix names the row as the warning does.
            QString unique = unique_sample_name(names[row], row_number_of(data_index), _used);
            if (unique != names[row] && tally.names(kDuplicateIdentifierWarning, row))
                duplicates.push_back({row, kNamedWarning,
                                      warning_text(QStringLiteral("Row ") + row_number(data_index)
                                                   + QStringLiteral(": duplicate identifier ") + quoted_text(names[row])
                                                   + QStringLiteral(" resolved as ") + unique + u'.')});
            names[row] = std::move(unique);
        }
        // The names handed out are needed no further: a million of them are let go
        // before the samples are made.
        _used = UsedSampleNames{};
        // A row's own warnings about its name come before the duplicate's.
        std::vector<RowWarning> merged;
        merged.reserve(name_warnings.size() + duplicates.size());
        std::merge(std::make_move_iterator(name_warnings.begin()), std::make_move_iterator(name_warnings.end()),
                   std::make_move_iterator(duplicates.begin()), std::make_move_iterator(duplicates.end()),
                   std::back_inserter(merged), [](const RowWarning& a, const RowWarning& b) { return a.row < b.row; });
        name_warnings = std::move(merged);
    }
    hashes = {};

    // Then the samples.
    std::vector<SamplePtr> built(row_count);
    in_blocks(block_warnings, [&](RowWork& work, std::size_t first, std::size_t last) {
        auto said = std::lower_bound(name_warnings.begin(), name_warnings.end(), first,
                                     [](const RowWarning& warning, std::size_t row) { return warning.row < row; });
        for (std::size_t row = first; row < last; ++row) {
            for (; said != name_warnings.end() && said->row == row; ++said) work.warnings->push_back(*said);
            if (names[row].isEmpty()) continue;
            built[row] = build_sample(work, row, static_cast<std::int64_t>(row) + 1, names[row],
                                      _identifier_number_stored ? identifier_texts[row] : QString());
        }
    });

    // The rows' names and name warnings now live in the samples and the block lists.
    std::vector<QString>().swap(names);
    std::vector<QString>().swap(identifier_texts);
    std::vector<RowWarning>().swap(name_warnings);
    _dataset.samples.reserve(row_count);
    for (SamplePtr& sample : built)
        if (sample) _dataset.samples.push_back(std::move(sample));
    std::vector<SamplePtr>().swap(built);
    qsizetype warning_count = _dataset.warnings.size();
    for (const std::vector<RowWarning>& warnings : block_warnings) warning_count += static_cast<qsizetype>(warnings.size());
    _dataset.warnings.reserve(warning_count);
    // Each block's list is let go once its warnings are moved on, so that the texts'
    // handles are not held twice over.
    for (std::vector<RowWarning>& warnings : block_warnings) {
        for (RowWarning& warning : warnings)
            if (tally.names(warning.kind, warning.row)) _dataset.warnings.append(std::move(warning.text));
        std::vector<RowWarning>().swap(warnings);
    }
    for (const std::unique_ptr<RowWork>& work : works)
        for (std::size_t kind = 0; kind < tally.kinds(); ++kind)
            if (work->unwritten_warnings[kind] > 0)
                tally.count(kind, work->unwritten_warnings[kind], work->last_unwritten_row[kind]);
    for (std::size_t kind = 0; kind < tally.kinds(); ++kind)
        if (tally.more(kind) > 0) _dataset.warnings.append(row_warning_summary(kind, tally.more(kind), tally.last_row(kind)));
    std::int64_t blank_rows = 0;
    for (const std::unique_ptr<RowWork>& work : works) blank_rows += work->blank_rows;
    warn_left_out_rows(blank_rows);
    warn_failed_formula_rows(works);
    for (const std::unique_ptr<RowWork>& work : works)
        for (std::size_t slot = 0; slot < _supplied.size(); ++slot) _supplied[slot] += work->supplied[slot];
    warn_supplying_columns();
    warn_total_iron_columns();
    for (const std::unique_ptr<RowWork>& work : works) {
        for (std::size_t c = 0; c < _chemistry_columns.size(); ++c) _chemistry_populated[c] += work->chemistry_populated[c];
        for (std::size_t k = 0; k < _other_columns.size(); ++k) _other_populated[k] += work->other_populated[k];
        for (const auto& [key, count] : work->censored_counts) _censored_counts[key] += count;
    }
}

std::optional<QString> DatasetBuilder::row_name(RowWork& work, std::size_t row, std::int64_t data_index,
                                                QString& identifier_text)
{
    // Notes under the table and rows of nothing but separators give no sample, and are
    // counted rather than warned about one by one.
    if (row >= _notes_from || row < _data_from) return std::nullopt;
    if (!_left_out_rows.empty() && std::binary_search(_left_out_rows.begin(), _left_out_rows.end(), row))
        return std::nullopt;
    if (_generated_names) {
        if (row_is_blank(row)) {
            ++work.blank_rows;
            return std::nullopt;
        }
        return generated_sample_name(_generated_base, data_index);
    }
    identifier_text = _table.cell(row, _identifier_index, _identifier_column);
    if (!identifier_text.isEmpty()) {
        if (!row_holds_value_besides(row, _identifier_index) && writes_warning(work, kNoValuesWarning, row))
            work.warnings->push_back({row, kNoValuesWarning,
                                      warning_text(QStringLiteral("Row ") + row_number(data_index)
                                                   + QStringLiteral(": sample ") + quoted_text(identifier_text)
                                                   + QStringLiteral(" holds no values."))});
        return identifier_text;
    }
    if (row_is_blank(row)) {
        ++work.blank_rows;
        return std::nullopt;
    }
    if (!_identifier_is_override) {
        if (writes_warning(work, kMissingNameWarning, row))
            work.warnings->push_back({row, kMissingNameWarning,
                                      warning_text(QStringLiteral("Row ") + row_number(data_index)
                                                   + QStringLiteral(": missing sample name."))});
        return std::nullopt;
    }
    QString name = generated_sample_name(_generated_base, data_index);
    if (writes_warning(work, kReplacedIdentifierWarning, row))
        work.warnings->push_back({row, kReplacedIdentifierWarning,
                                  warning_text(QStringLiteral("Row ") + row_number(data_index)
                                               + QStringLiteral(": empty row identifier replaced with ") + name + u'.')});
    return name;
}

bool DatasetBuilder::writes_warning(RowWork& work, std::size_t kind, std::size_t row)
{
    if (work.budget->writes(work.block, kind)) return true;
    ++work.unwritten_warnings[kind];
    work.last_unwritten_row[kind] = std::max(work.last_unwritten_row[kind], row);
    return false;
}

QString DatasetBuilder::row_warning_summary(std::size_t kind, std::int64_t more, std::size_t last_row) const
{
    const QString rows = grouped_digits(more);
    const QString last = row_number(static_cast<std::int64_t>(last_row) + 1);
    QString message;
    if (kind == kMissingNameWarning)
        message = QStringLiteral("… and %1 more rows missing a sample name, up to row %2.").arg(rows, last);
    else if (kind == kReplacedIdentifierWarning)
        message = QStringLiteral("… and %1 more empty row identifiers replaced, up to row %2.").arg(rows, last);
    else if (kind == kDuplicateIdentifierWarning)
        message = QStringLiteral("… and %1 more duplicate identifiers resolved, up to row %2.").arg(rows, last);
    else if (kind == kNoValuesWarning)
        message = QStringLiteral("… and %1 more samples without values, up to row %2.").arg(rows, last);
    else {
        const std::size_t column = kind - chemistry_warning(0);
        const QString& name = column < _chemistry_columns.size()
                                  ? _chemistry_columns[column].canonical
                                  : _coordinate_fields[column - _chemistry_columns.size()].field;
        message = QStringLiteral("… and %1 more rows with invalid %2 values, up to row %3.").arg(rows, name, last);
    }
    return warning_text(message);
}

bool DatasetBuilder::cell_is_empty(std::size_t row, int column) const
{
    if (column < 0) return true;
    if (const std::optional<std::string_view> bytes = _table.trimmed_bytes(row, column)) return bytes->empty();
    return _table.cell(row, column, _table.keys()[column]).isEmpty();
}

bool DatasetBuilder::row_is_blank(std::size_t row) const { return !row_holds_value_besides(row, -1); }

bool DatasetBuilder::row_holds_value_besides(std::size_t row, int except) const
{
    for (const int position : _imported_positions)
        if (position != except && !cell_is_empty(row, position)) return true;
    return false;
}

QString DatasetBuilder::statistics_label(std::size_t row) const
{
    for (const int position : _imported_positions) {
        if (cell_is_empty(row, position)) continue;
        const QString text = _table.cell(row, position, _table.keys()[position]);
        if (!reads_as_statistics(text)) break;
        if (!_generated_names && _identifier_index >= 0 && position != _identifier_index
            && !cell_is_empty(row, _identifier_index))
            break;
        return text.trimmed();
    }
    // An average of a sample's spots is named after the sample, with the mark in a
    // second label ("S-1" and "Avg"): it is a statistic all the same.
    for (const int position : _label_positions) {
        if (cell_is_empty(row, position)) continue;
        const QString text = _table.cell(row, position, _table.keys()[position]);
        if (reads_as_statistics(text)) return text.trimmed();
    }
    return {};
}

bool DatasetBuilder::may_hold_statistics(std::size_t row, int first) const
{
    const auto may = [&](int position) {
        if (const std::optional<std::string_view> bytes = _table.trimmed_bytes(row, position))
            return may_read_as_statistics(*bytes);
        return may_read_as_statistics(QStringView(_table.cell(row, position, _table.keys()[position])));
    };
    if (first >= 0 && may(first)) return true;
    return std::any_of(_label_positions.begin(), _label_positions.end(),
                       [&](int position) { return position != first && !cell_is_empty(row, position) && may(position); });
}

void DatasetBuilder::find_label_positions()
{
    // A label stands near the name: a few columns are enough, and a table of a million
    // unknown columns is not read across for them.
    constexpr std::size_t kLabelColumns = 8;
    // A second label follows the name; a label before it ("mean" beside the name "B")
    // is told by the first-cell rule, which leaves a named row a sample. A row without
    // a name of its own has labels only.
    const bool named = !_generated_names && _identifier_index >= 0;
    QSet<int> coordinates;
    for (const FieldColumn& field : _coordinate_fields) coordinates.insert(field.index);
    const QStringList& keys = _table.keys();
    bool after_name = !named;
    for (const int position : _imported_positions) {
        if (_label_positions.size() >= kLabelColumns) break;
        if (position == _identifier_index) after_name = true;
        if (!after_name || position == _identifier_index || coordinates.contains(position)) continue;
        if (_chemistry_headers.contains(keys[position])) continue;
        _label_positions.push_back(position);
    }
}

void DatasetBuilder::find_notes()
{
    // From the last row up: rows that hold nothing, or one text that reads as no number,
    // until a row that holds more (the last analysis). A lone text in the column that
    // names the samples is a note only when it reads as one: a name without values is a
    // sample still. Rows of summary statistics ("Average", "Sigma") among them are
    // passed over too, and counted apart.
    const std::size_t row_count = _tables_from;
    _notes_from = row_count;
    std::size_t row = row_count;
    std::size_t first_note = row_count;
    std::vector<std::size_t> statistics_rows;
    for (; row > _data_from; --row) {
        int values = 0;
        int only = -1;
        for (const int position : _imported_positions) {
            if (cell_is_empty(row - 1, position)) continue;
            only = position;
            if (++values > 1) break;
        }
        if (values == 0) continue;
        if (values > 1) {
            if (statistics_label(row - 1).isEmpty()) break;
            statistics_rows.push_back(row - 1);
            continue;
        }
        const QString text = _table.cell(row - 1, only, _table.keys()[only]);
        if (!std::isnan(parse_number(text))) break;
        if (!_generated_names && only == _identifier_index && !reads_as_note(text)) break;
        first_note = row - 1;
    }
    // A table of single texts holds no analysis: its rows are samples, notes none. That
    // holds too when the rows above the last lone texts are single texts themselves (a
    // column of names, whose last entry reads like a note).
    if (row == _data_from || !holds_analysis_above(row)) return;
    _notes_from = row;
    _statistics_count = static_cast<std::int64_t>(statistics_rows.size());
    if (!statistics_rows.empty()) _first_statistics = statistics_label(statistics_rows.back());
    for (std::size_t r = row; r < row_count; ++r) {
        if (row_is_blank(r)) continue;
        // Gathered from the bottom up, so in falling order.
        if (std::binary_search(statistics_rows.begin(), statistics_rows.end(), r, std::greater<>())) continue;
        ++_note_count;
        if (r == first_note) {
            for (const int position : _imported_positions)
                if (!cell_is_empty(r, position)) _first_note = _table.cell(r, position, _table.keys()[position]);
        }
    }
}

bool DatasetBuilder::starts_another_table(std::size_t row) const
{
    const QStringList& keys = _table.keys();
    // The nearest row above that holds a number tells which columns hold numbers.
    std::size_t above = row;
    bool numbers_above = false;
    while (above > _data_from && !numbers_above) {
        --above;
        for (const int position : _imported_positions)
            if (!cell_is_empty(above, position)
                && !std::isnan(parse_plain_number(trim_text(_table.cell(above, position, keys[position]))))) {
                numbers_above = true;
                break;
            }
    }
    if (!numbers_above) return false;
    int filled = 0;
    int known = 0;
    int over_numbers = 0;
    for (const int position : _imported_positions) {
        if (cell_is_empty(row, position)) continue;
        ++filled;
        const QString text = trim_text(_table.cell(row, position, keys[position]));
        // A record of missing values ("NA", "n.d.") is a sample without results.
        if (reads_as_missing_value(text)) return false;
        if (!names_a_column(text)) continue;
        const ColumnMap map = detect_columns({text});
        if (!map.sample && map.chemistry.empty() && map.text.empty() && map.coordinates.empty()) continue;
        // A name where the records hold names ("Ca" in a column of cations) is a value.
        const bool over_number =
            !cell_is_empty(above, position)
            && !std::isnan(parse_plain_number(trim_text(_table.cell(above, position, keys[position]))));
        if (!over_number && !map.sample) continue;
        ++known;
        if (over_number) ++over_numbers;
    }
    return known >= 2 && over_numbers >= 1 && 3 * known >= filled;
}

void DatasetBuilder::find_rows_among_records()
{
    const std::size_t row_count = _table.size();
    _tables_from = row_count;
    std::vector<std::size_t> statistics;
    std::vector<std::size_t> headers;
    const QStringList& keys = _table.keys();
    // Each stretch of rows is surveyed on its own thread: its first row with a number
    // that is no statistic, its rows of statistics, and its rows that hold no number
    // (a header given again, another table's header, or a record of texts). Those are
    // few, and are judged in row order below.
    struct Stretch {
        std::size_t first_number = std::numeric_limits<std::size_t>::max();
        std::vector<std::size_t> statistics;
        std::vector<std::size_t> without_number;
    };
    const std::size_t first_row = _data_from;
    const std::size_t rows = row_count > first_row ? row_count - first_row : 0;
    const std::size_t stretches = std::min<std::size_t>(
        {std::max(1u, std::thread::hardware_concurrency()), 8, std::max<std::size_t>(rows / 65536, 1)});
    std::vector<Stretch> surveyed(stretches);
    run_parts_on_threads(stretches, [&](std::size_t part) {
        Stretch& stretch = surveyed[part];
        const std::size_t from = first_row + rows * part / stretches;
        const std::size_t to = first_row + rows * (part + 1) / stretches;
        for (std::size_t row = from; row < to; ++row) {
            // The first filled cell of a row of statistics holds its label.
            int first = -1;
            bool number = false;
            for (const int position : _imported_positions) {
                // Read in place where the table keeps the bytes: most rows settle on
                // their first cells without a text made.
                if (const std::optional<std::string_view> bytes = _table.trimmed_bytes(row, position)) {
                    if (bytes->empty()) continue;
                    if (first < 0) first = position;
                    const char c = bytes->front();
                    // Text that starts with a letter is no number.
                    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) continue;
                    if (const std::optional<double> value = fast_plain_number_ascii(*bytes);
                        value && std::isfinite(*value)) {
                        number = true;
                        break;
                    }
                } else {
                    if (cell_is_empty(row, position)) continue;
                    if (first < 0) first = position;
                }
                if (!std::isnan(parse_number(_table.cell(row, position, keys[position])))) {
                    number = true;
                    break;
                }
            }
            if (first < 0) continue;
            if (!number) {
                stretch.without_number.push_back(row);
                continue;
            }
            if (may_hold_statistics(row, first) && !statistics_label(row).isEmpty()) stretch.statistics.push_back(row);
            else if (stretch.first_number > row) stretch.first_number = row;
        }
    });
    // A statistic sums up the analyses above it: a first row named "Average" is a
    // sample. A row without a number below the first analysis may start another table.
    std::size_t first_number = std::numeric_limits<std::size_t>::max();
    for (const Stretch& stretch : surveyed) first_number = std::min(first_number, stretch.first_number);
    for (const Stretch& stretch : surveyed) {
        if (_tables_from != row_count) break;
        std::size_t s = 0;
        for (const std::size_t row : stretch.without_number) {
            for (; s < stretch.statistics.size() && stretch.statistics[s] < row; ++s)
                if (stretch.statistics[s] > first_number) statistics.push_back(stretch.statistics[s]);
            if (row < first_number) continue;
            if (repeats_header(row)) {
                headers.push_back(row);
                continue;
            }
            if (starts_another_table(row)) {
                _tables_from = row;
                break;
            }
        }
        if (_tables_from != row_count) break;
        for (; s < stretch.statistics.size(); ++s)
            if (stretch.statistics[s] > first_number) statistics.push_back(stretch.statistics[s]);
    }
    // Rows of statistics at the table's end are the notes' (find_notes); those among
    // the records are named here, once the notes are known.
    std::merge(statistics.begin(), statistics.end(), headers.begin(), headers.end(), std::back_inserter(_left_out_rows));
    for (const std::size_t row : headers) warn(repeated_header_row_warning(row_number(static_cast<std::int64_t>(row) + 1)));
    _statistics_between = std::move(statistics);
    if (_tables_from == row_count) return;
    const std::int64_t first_line = row_number_of(static_cast<std::int64_t>(_tables_from) + 1);
    const std::int64_t last_line = row_number_of(static_cast<std::int64_t>(row_count));
    if (_sheet_name.isEmpty()) {
        warn(first_line == last_line
                 ? QStringLiteral("Line %1 holds another table's header and was not read under the first table's "
                                  "header.")
                       .arg(first_line)
                 : QStringLiteral("Lines %1 to %2 hold another table under its own header and were not read under "
                                  "the first table's header.")
                       .arg(first_line)
                       .arg(last_line));
    } else {
        warn(first_line == last_line
                 ? QStringLiteral("Row %1 holds another table's header and was not read under this table's header.")
                       .arg(first_line)
                 : QStringLiteral("Rows %1 to %2 hold another table under its own header and were not read under "
                                  "this table's header.")
                       .arg(first_line)
                       .arg(last_line));
    }
}

bool DatasetBuilder::repeats_header(std::size_t row) const
{
    const QStringList& keys = _table.keys();
    int repeated = 0;
    for (const int position : _imported_positions) {
        if (cell_is_empty(row, position)) continue;
        const QString text = trim_text(_table.cell(row, position, keys[position]));
        if (!casefold_equal(text, trimmed(keys[position]))) return false;
        ++repeated;
    }
    return repeated >= 2;
}

bool DatasetBuilder::numbers_columns(std::size_t row) const
{
    // Every filled cell a whole number one more than the filled cell before it, and
    // each at or past its column's place ("1, 2, 3" from the first column, or "3, 4, 5"
    // past two columns of names left blank): the columns' numbers, not an analysis.
    const QStringList& keys = _table.keys();
    std::optional<long long> previous;
    int counted = 0;
    for (qsizetype k = 0; k < static_cast<qsizetype>(_imported_positions.size()); ++k) {
        const int position = _imported_positions[static_cast<std::size_t>(k)];
        if (cell_is_empty(row, position)) continue;
        const std::optional<long long> number =
            parse_integer_text(trim_text(_table.cell(row, position, keys[position])));
        if (!number || *number != position + 1 || (previous && *number != *previous + 1)) return false;
        previous = number;
        ++counted;
    }
    return counted >= 3;
}

QStringList DatasetBuilder::units_of_row(std::size_t row) const
{
    const QStringList& keys = _table.keys();
    QSet<int> chemistry;
    for (const ChemistryColumn& column : _chemistry_columns) chemistry.insert(column.index);
    QStringList units;
    int unit_cells = 0;
    int other_cells = 0;
    int chemistry_units = 0;
    for (const int position : _imported_positions) {
        if (cell_is_empty(row, position) || position == _identifier_index) continue;
        const QString text = trim_text(_table.cell(row, position, keys[position]));
        if (!std::isnan(parse_number(text))) return {};
        if (reads_as_unit(text)) {
            ++unit_cells;
            if (chemistry.contains(position)) ++chemistry_units;
            if (!units.contains(text)) units.append(text);
        } else if (reads_as_no_unit(text)) {
            ++unit_cells;
        } else {
            // A variable's column holds its unit or nothing in such a row; another
            // column may hold a word ("Units", "Date").
            if (chemistry.contains(position)) return {};
            ++other_cells;
        }
    }
    if (units.isEmpty()) return {};
    // Where the variables' cells give units, the row gives units whatever its other
    // columns hold ("m" under the coordinates, a word under a text column).
    if (chemistry_units == 0 && unit_cells < other_cells) return {};
    return units;
}

void DatasetBuilder::find_head_rows()
{
    // Only the first few filled rows: the header given again, a row of units, or both.
    const std::size_t row_count = _table.size();
    int filled = 0;
    for (std::size_t row = 0; row < row_count && filled < 3; ++row) {
        if (row_is_blank(row)) continue;
        ++filled;
        const std::int64_t data_index = static_cast<std::int64_t>(row) + 1;
        if (repeats_header(row)) {
            warn(repeated_header_row_warning(row_number(data_index)));
            _data_from = row + 1;
            continue;
        }
        if (numbers_columns(row)) {
            warn(QStringLiteral("Row %1 numbers the columns (1, 2, 3 …) and was not read as a sample.")
                     .arg(row_number(data_index)));
            _data_from = row + 1;
            continue;
        }
        const QStringList units = units_of_row(row);
        if (units.isEmpty()) break;
        constexpr qsizetype kUnitsNamed = 6;
        QString listed = units.mid(0, kUnitsNamed).join(QStringLiteral(", "));
        if (units.size() > kUnitsNamed) listed += QStringLiteral(", …");
        warn(QStringLiteral("Row %1 gives the columns' units (%2) and was not read as a sample.")
                 .arg(row_number(data_index), listed));
        _data_from = row + 1;
    }
}

bool DatasetBuilder::holds_analysis_above(std::size_t rows) const
{
    for (std::size_t r = _data_from; r < rows; ++r) {
        int values = 0;
        int only = -1;
        for (const int position : _imported_positions) {
            if (cell_is_empty(r, position)) continue;
            if (++values > 1) return true;
            only = position;
        }
        if (values == 1 && !std::isnan(parse_number(_table.cell(r, only, _table.keys()[only])))) return true;
    }
    return false;
}

bool DatasetBuilder::holds_only_failed_formulas(const RowWork& work, std::size_t row) const
{
    // A measured 0 stays a 0: only a row whose chemistry gives no number other than 0,
    // and which holds an error value of a failed formula, is read as formulas without
    // input. Nearly every row gives a number other than 0, which settles it at once.
    bool any_zero = false;
    for (std::size_t c = 0; c < _chemistry_columns.size(); ++c) {
        const double value = work.step_values[c];
        if (std::isnan(value)) continue;
        if (value != 0.0) return false;
        any_zero = true;
    }
    bool error_in_chemistry = false;
    for (const ChemistryColumn& chemistry : _chemistry_columns)
        if (is_spreadsheet_error(_table.cell(row, chemistry.index, chemistry.column))) {
            error_in_chemistry = true;
            break;
        }
    // No chemistry value left: every chemistry cell empty or an error, one at least.
    if (!any_zero || error_in_chemistry) return error_in_chemistry;
    for (const int position : _imported_positions)
        if (!cell_is_empty(row, position) && is_spreadsheet_error(_table.cell(row, position, _table.keys()[position])))
            return true;
    return false;
}

void DatasetBuilder::warn_failed_formula_rows(const std::vector<std::unique_ptr<RowWork>>& works)
{
    std::vector<std::size_t> rows;
    for (const std::unique_ptr<RowWork>& work : works)
        rows.insert(rows.end(), work->formula_rows.begin(), work->formula_rows.end());
    if (rows.empty()) return;
    std::sort(rows.begin(), rows.end());
    const QString first = row_number(static_cast<std::int64_t>(rows.front()) + 1);
    const QString last = row_number(static_cast<std::int64_t>(rows.back()) + 1);
    if (rows.size() == 1)
        warn(QStringLiteral("Row %1 holds no analysis: its chemistry is only error values of failed formulas, or "
                            "zeros beside them, and it was not read as a sample.")
                 .arg(first));
    else
        warn(QStringLiteral("%1 rows hold no analysis: their chemistry is only error values of failed formulas, or "
                            "zeros beside them (rows %2 to %3), and they were not read as samples.")
                 .arg(grouped_digits(static_cast<std::int64_t>(rows.size())), first, last));
}

void DatasetBuilder::warn_left_out_rows(std::int64_t blank_rows)
{
    // Blank rows among the notes are blank rows too.
    const std::size_t row_count = _tables_from;
    for (std::size_t r = _notes_from; r < row_count; ++r)
        if (row_is_blank(r)) ++blank_rows;
    if (blank_rows == 1)
        warn(QStringLiteral("1 row without any value was skipped."));
    else if (blank_rows > 1)
        warn(QStringLiteral("%1 rows without any value were skipped.").arg(grouped_digits(blank_rows)));
    if (_note_count == 1)
        warn(QStringLiteral("1 row below the last analysis holds a single text and was read as a note, not a sample: %1.")
                 .arg(quoted_text(_first_note)));
    else if (_note_count > 1)
        warn(QStringLiteral("%1 rows below the last analysis hold a single text and were read as notes, not samples; the "
                            "first: %2.")
                 .arg(grouped_digits(_note_count), quoted_text(_first_note)));
    // Statistics among the analyses (an average under each group), named by their rows.
    constexpr std::size_t kStatisticsNamed = 5;
    std::size_t named = 0;
    std::int64_t more = 0;
    std::size_t last_more = 0;
    for (const std::size_t r : _statistics_between) {
        if (r >= _notes_from) break;
        if (named < kStatisticsNamed) {
            ++named;
            warn(QStringLiteral("Row %1 gives a summary statistic (%2) and was not read as a sample.")
                     .arg(row_number(static_cast<std::int64_t>(r) + 1), quoted_text(statistics_label(r))));
        } else {
            ++more;
            last_more = r;
        }
    }
    if (more > 0)
        warn(QStringLiteral("… and %1 more rows of summary statistics among the analyses were not read as samples, up "
                            "to row %2.")
                 .arg(grouped_digits(more), row_number(static_cast<std::int64_t>(last_more) + 1)));
    if (_statistics_count == 1)
        warn(QStringLiteral("1 row below the last analysis gives a summary statistic and was skipped: %1.")
                 .arg(quoted_text(_first_statistics)));
    else if (_statistics_count > 1)
        warn(QStringLiteral("%1 rows below the last analysis give summary statistics and were skipped; the first: %2.")
                 .arg(grouped_digits(_statistics_count), quoted_text(_first_statistics)));
}

void DatasetBuilder::warn_supplying_columns()
{
    for (const ChemistryColumn& chemistry : _chemistry_columns) {
        if (chemistry.alternatives.empty()) continue;
        QStringList supplied;
        for (std::size_t s = 0; s <= chemistry.alternatives.size(); ++s) {
            const QString& column = s == 0 ? chemistry.column : chemistry.alternatives[s - 1].column;
            supplied.append(quoted_text(column) + QStringLiteral(" (")
                            + grouped_digits(_supplied[chemistry.supplied_slot + s]) + u')');
        }
        warn(chemistry.canonical
             + QStringLiteral(" is given by more than one column; each sample takes the first of them that holds a "
                              "value: ")
             + supplied.join(QStringLiteral(", ")) + u'.');
    }
}

void DatasetBuilder::warn_total_iron_columns()
{
    int headers = 0;
    auto columns_of = [&](const QString& name) -> std::optional<QString> {
        auto it = _column_map.chemistry.find(name);
        if (it == _column_map.chemistry.end()) return std::nullopt;
        QStringList quoted{quoted_text(it->second)};
        if (auto more = _column_map.chemistry_alternatives.find(name); more != _column_map.chemistry_alternatives.end())
            for (const QString& header : more->second) quoted.append(quoted_text(header));
        headers += static_cast<int>(quoted.size());
        return quoted.size() == 1 ? quoted.front() : u'(' + quoted.join(QStringLiteral(" or ")) + u')';
    };
    const std::optional<QString> feot = columns_of(kFeOT);
    const std::optional<QString> fe2o3t = columns_of(kFe2O3T);
    const std::optional<QString> feo = columns_of(kFeO);
    const std::optional<QString> fe2o3 = columns_of(kFe2O3);
    if (headers < 2) return;
    const QString as_feo = QStringLiteral("0.8998 \u00d7 ");
    QStringList sources;
    if (feot) sources.append(*feot + QStringLiteral(" (FeOT)"));
    if (fe2o3t) sources.append(as_feo + *fe2o3t + QStringLiteral(" (Fe2O3T)"));
    if (feo && fe2o3)
        sources.append(*feo + QStringLiteral(" (FeO) + ") + as_feo + *fe2o3 + QStringLiteral(" (Fe2O3)"));
    else if (feo)
        sources.append(*feo + QStringLiteral(" (FeO)"));
    else if (fe2o3)
        sources.append(as_feo + *fe2o3 + QStringLiteral(" (Fe2O3)"));
    // FeO and Fe2O3 add up, either counting 0 where the other holds no value.
    warn(QStringLiteral("Total iron as FeO is taken, sample by sample, from the first of these that holds a value: ")
         + sources.join(QStringLiteral("; ")) + u'.');
}

SamplePtr DatasetBuilder::build_sample(RowWork& work, std::size_t row, std::int64_t data_index, const QString& name,
                                       const QString& identifier_text)
{
    // Default-initialised: every member of a sample has its own initialiser, and the
    // zeroing that value-initialisation adds first is a second write of each new sample.
    auto sample = std::allocate_shared_for_overwrite<Sample>(detail::PoolAllocator<Sample>(*work.pool));
    sample->name = name;
    // Copy-constructed: assigning into the empty map would grow it one entry at a time.
    sample->extra_values = SmallOrderedMap<QString, QString>(_extra_template, &*work.pool);
    read_chemistry(work, row, data_index, *sample);
    if (holds_only_failed_formulas(work, row)) {
        work.formula_rows.push_back(row);
        return nullptr;
    }
    if (_identifier_number_stored) {
        // Identifiers are mostly names: a text that starts with a letter is no finite
        // number ("nan" and "inf" read as unusable too), so it skips the general road.
        // Stored identifiers come from a column, never generated: row_name read it.
        const double number = identifier_text.isEmpty() || identifier_text.front().isLetter()
                                  ? std::numeric_limits<double>::quiet_NaN()
                                  : parse_number(identifier_text);
        work.step_values[_identifier_step] = number;
        work.step_present[_identifier_step] = !std::isnan(number);
    }
    read_fields(work, row, data_index, *sample);
    read_other_columns(work, row, *sample);
    store_chemistry(work, *sample);
    sample->dataset_id = _dataset.id;
    sample->source_sheet_name = _sheet_name;
    sample->source_file_path = _path_text;
    sample->source_file_name = _file_name;
    sample->coordinate_source = _column_map.coordinates.empty() ? QString() : QStringLiteral("imported");
    return sample;
}

void DatasetBuilder::count_censored(RowWork& work, Sample& sample, const QString& key,
                                    const ParsedCensoredValue& record, const QString& column)
{
    ++work.censored_counts[key];
    sample.censored_values.insert_or_assign(
        key, CensoredMeasurement{record.raw_text, record.qualifier, record.limit, record.handling,
                                 record.effective_value, column});
}

void DatasetBuilder::read_chemistry(RowWork& work, std::size_t row, std::int64_t data_index, Sample& sample)
{
    for (std::size_t c = 0; c < _chemistry_columns.size(); ++c) {
        const ChemistryColumn& chemistry = _chemistry_columns[c];
        if (!chemistry.alternatives.empty()) {
            read_chemistry_of_columns(work, row, data_index, sample, c);
            continue;
        }
        // A plain number under its canonical name keeps no text: read it in place.
        if (chemistry.extra_slot < 0) {
            const double number = plain_number(row, chemistry.index);
            if (!std::isnan(number)) {
                ++work.chemistry_populated[c];
                work.step_values[c] = in_variable_unit(chemistry.unit, number);
                work.step_present[c] = 1;
                continue;
            }
        }
        const QString raw = _table.cell(row, chemistry.index, chemistry.column);
        if (!raw.isEmpty()) ++work.chemistry_populated[c];
        ColumnNumberReading reading = read_number(raw, chemistry.index);
        convert_record(chemistry.unit, reading.record);
        const double value = reading.number;
        work.step_values[c] = in_variable_unit(chemistry.unit, value);
        work.step_present[c] = 1;
        if (chemistry.extra_slot >= 0) extra_at(sample, chemistry.extra_slot) = raw;
        if (reading.record) {
            count_censored(work, sample, chemistry.canonical, *reading.record, chemistry.column);
        } else if (!raw.isEmpty() && std::isnan(value) && writes_warning(work, chemistry_warning(c), row)) {
            work.warnings->push_back(
                {row, chemistry_warning(c), unread_value_warning(data_index, chemistry.canonical, raw, sample, reading)});
        }
    }
}

void DatasetBuilder::read_chemistry_of_columns(RowWork& work, std::size_t row, std::int64_t data_index, Sample& sample,
                                               std::size_t c)
{
    // The first column, in the order of the aliases, that holds a number or a
    // below-detection value supplies the sample's value; failing that, the first that
    // holds any text, which is then warned about as invalid.
    const ChemistryColumn& chemistry = _chemistry_columns[c];
    const std::size_t sources = 1 + chemistry.alternatives.size();
    std::optional<std::size_t> chosen;
    std::optional<std::size_t> first_text;
    QString chosen_raw;
    QString first_raw;
    double value = std::numeric_limits<double>::quiet_NaN();
    std::optional<ParsedCensoredValue> record;
    ColumnNumberReading first_reading;
    for (std::size_t s = 0; s < sources; ++s) {
        const QString& column = s == 0 ? chemistry.column : chemistry.alternatives[s - 1].column;
        const int index = s == 0 ? chemistry.index : chemistry.alternatives[s - 1].index;
        const int slot = s == 0 ? chemistry.extra_slot : chemistry.alternatives[s - 1].extra_slot;
        QString raw = _table.cell(row, index, column);
        if (slot >= 0) extra_at(sample, slot) = raw;
        if (raw.isEmpty() || chosen) continue;
        ColumnNumberReading reading = read_number(raw, index);
        if (!std::isnan(reading.number) || reading.record) {
            const std::optional<ColumnUnit>& unit = s == 0 ? chemistry.unit : chemistry.alternatives[s - 1].unit;
            chosen = s;
            value = in_variable_unit(unit, reading.number);
            convert_record(unit, reading.record);
            record = std::move(reading.record);
            chosen_raw = std::move(raw);
        } else if (!first_text) {
            first_text = s;
            first_raw = std::move(raw);
            first_reading = std::move(reading);
        }
    }
    if (!chosen && first_text) {
        chosen = first_text;
        chosen_raw = std::move(first_raw);
    }
    work.step_values[c] = value;
    work.step_present[c] = 1;
    if (!chosen) return;
    ++work.chemistry_populated[c];
    ++work.supplied[chemistry.supplied_slot + *chosen];
    const QString& column = *chosen == 0 ? chemistry.column : chemistry.alternatives[*chosen - 1].column;
    if (record) {
        count_censored(work, sample, chemistry.canonical, *record, column);
    } else if (std::isnan(value) && writes_warning(work, chemistry_warning(c), row)) {
        work.warnings->push_back({row, chemistry_warning(c),
                                  unread_value_warning(data_index, chemistry.canonical, chosen_raw, sample, first_reading)});
    }
}

void DatasetBuilder::read_fields(RowWork& work, std::size_t row, std::int64_t data_index, Sample& sample)
{
    for (std::size_t f = 0; f < _text_fields.size(); ++f) {
        const FieldColumn& text = _text_fields[f];
        QString value = _table.cell_shared(row, text.index, text.header, work.text_caches[f], *_shared_texts[f]);
        if (text.text) sample.*text.text = std::move(value);
    }
    for (std::size_t f = 0; f < _coordinate_fields.size(); ++f) {
        const FieldColumn& coordinate_column = _coordinate_fields[f];
        const QString& field = coordinate_column.field;
        const QString raw = _table.cell(row, coordinate_column.index, coordinate_column.header);
        // Coordinates are plain numbers: a below-detection text is no position.
        const double number = parse_plain_number(raw);
        const std::optional<double> coordinate = std::isnan(number) ? std::nullopt : std::optional<double>(number);
        if (!raw.isEmpty() && std::isnan(number) && writes_warning(work, coordinate_warning(f), row))
            work.warnings->push_back({row, coordinate_warning(f),
                                      warning_text(QStringLiteral("Row ") + row_number(data_index)
                                                   + QStringLiteral(": invalid ") + field + QStringLiteral(" value ")
                                                   + quoted_text(raw) + QStringLiteral(" for sample ") + sample.name
                                                   + u'.')});
        if (coordinate_column.coordinate) sample.*coordinate_column.coordinate = coordinate;
    }
}

void DatasetBuilder::read_other_columns(RowWork& work, std::size_t row, Sample& sample)
{
    for (std::size_t k = 0; k < _other_columns.size(); ++k) {
        const QString& column = _other_names[k];
        // The last reading of this cell: it moves on into the sample's extra values.
        QString raw = _other_takes[k] ? _table.take(row, _other_columns[k].second, _other_columns[k].first)
                                      : _table.cell(row, _other_columns[k].second, _other_columns[k].first);
        if (!raw.isEmpty()) ++work.other_populated[k];
        // A plain number read in place is what the text reads as, and no below-detection
        // record.
        double value = plain_number(row, _other_columns[k].second);
        if (std::isnan(value)) {
            ColumnNumberReading reading = read_number(raw, _other_columns[k].second);
            value = reading.number;
            if (reading.record) count_censored(work, sample, column, *reading.record, column);
        }
        work.step_values[_other_step + k] = value;
        work.step_present[_other_step + k] = !raw.isEmpty() && !std::isnan(value) && !_other_distance[k];
        if (!raw.isEmpty() && raw.size() <= 32 && raw == work.last_other_text) raw = work.last_other_text;
        else if (!raw.isEmpty() && raw.size() <= 32) work.last_other_text = raw;
        extra_at(sample, _other_extra_slots[k]) = std::move(raw);
    }
}

PresencePattern& DatasetBuilder::presence_pattern(RowWork& work)
{
    std::vector<PresencePattern>& patterns = work.patterns;
    for (std::size_t p = 0; p < patterns.size(); ++p) {
        if (patterns[p].present != work.step_present) continue;
        if (p != 0) std::rotate(patterns.begin(), patterns.begin() + static_cast<std::ptrdiff_t>(p),
                                patterns.begin() + static_cast<std::ptrdiff_t>(p) + 1);
        return patterns.front();
    }
    // The stores of the present steps replayed once: an assigning step replaces the
    // value, any other keeps an earlier one (a recognised canonical name is never
    // overwritten), so each key's value comes from its last assigning step, or else
    // from its first.
    PresencePattern pattern;
    pattern.present = work.step_present;
    pattern.slots.assign(_steps.size(), -1);
    SmallOrderedMap<QString, double> map;
    map.reserve(static_cast<std::size_t>(std::count(work.step_present.begin(), work.step_present.end(), char(1))));
    std::vector<std::size_t> deciding_step;
    for (std::size_t s = 0; s < _steps.size(); ++s) {
        if (!work.step_present[s]) continue;
        if (work.step_keys[s].is_null()) work.step_keys[s] = SharedKey(_steps[s].key);
        const auto [it, inserted] = map.try_emplace(work.step_keys[s], 0.0);
        const auto position = static_cast<std::size_t>(it - map.begin());
        if (inserted) deciding_step.push_back(s);
        else if (_steps[s].assign) deciding_step[position] = s;
    }
    for (std::size_t position = 0; position < deciding_step.size(); ++position)
        pattern.slots[deciding_step[position]] = static_cast<int>(position);
    // Copied to the exact size: every sample of the pattern copies this block.
    pattern.map = SmallOrderedMap<QString, double>(map);
    // A few patterns are kept: files mostly repeat one or two.
    constexpr std::size_t kKeptPatterns = 8;
    if (patterns.size() == kKeptPatterns) {
        PresencePattern& oldest = patterns.back();
        oldest.map.give_back_key_references(std::exchange(oldest.prepaid, 0));
        patterns.pop_back();
    }
    patterns.insert(patterns.begin(), std::move(pattern));
    return patterns.front();
}

void DatasetBuilder::store_chemistry(RowWork& work, Sample& sample)
{
    PresencePattern& pattern = presence_pattern(work);
    // The key references of a sample's copy are taken a few thousand copies at a time:
    // one shared count per key per copy would be most of the copying.
    constexpr std::uint32_t kPrepaidCopies = 4096;
    if (pattern.prepaid == 0) {
        pattern.map.take_key_references(kPrepaidCopies);
        pattern.prepaid = kPrepaidCopies;
    }
    sample.chemistry =
        SmallOrderedMap<QString, double>(pattern.map, &*work.pool, SmallOrderedMap<QString, double>::Prepaid{});
    --pattern.prepaid;
    if (sample.chemistry.empty()) return;
    const auto first = sample.chemistry.begin();
    for (std::size_t s = 0; s < _steps.size(); ++s)
        if (pattern.slots[s] >= 0) (first + pattern.slots[s])->second = work.step_values[s];
}

void DatasetBuilder::summarize_censored_values()
{
    for (std::size_t c = 0; c < _chemistry_columns.size(); ++c)
        if (_chemistry_populated[c] > 0) _populated.insert_or_assign(_chemistry_columns[c].canonical, _chemistry_populated[c]);
    for (std::size_t k = 0; k < _other_columns.size(); ++k)
        if (_other_populated[k] > 0) _populated.insert_or_assign(_other_names[k], _other_populated[k]);
    const QString label = _censored_handling_label(_censoring.handling);
    for (const auto& [key, count] : _censored_counts) {
        auto p = _populated.find(key);
        const std::int64_t populated_count = std::max<std::int64_t>(1, p == _populated.end() ? count : p->second);
        const double percentage = static_cast<double>(count) / static_cast<double>(populated_count) * 100.0;
        warn(key + QStringLiteral(": ") + QString::number(count) + QStringLiteral(" of ")
             + QString::number(populated_count) + QStringLiteral(" populated value(s) (")
             + format_fixed(percentage, 1)
             + QStringLiteral("%) were reported below detection limits and handled as ") + label
             + QStringLiteral("; original qualifiers and limits were preserved."));
        if (percentage > 15.0)
            warn(key + QStringLiteral(
                           ": censored values exceed 15% of populated results; simple substitution can bias "
                           "statistics and ratios."));
    }
}

}  // namespace

Dataset detail::dataset_from_table(CellTable& table, const DatasetFromRowsArguments& arguments)
{
    return DatasetBuilder(table, arguments).build();
}

Dataset dataset_from_rows(const HeaderKeyedRows& rows, const DatasetFromRowsArguments& arguments)
{
    CellTable table(rows);
    return detail::dataset_from_table(table, arguments);
}

Dataset dataset_from_text_table(const TextTable& table, const DatasetFromRowsArguments& arguments)
{
    CellTable cells(table);
    return detail::dataset_from_table(cells, arguments);
}

}  // namespace varonite
