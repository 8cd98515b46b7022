#include "data_io/builder/dataset_builder.h"
#include "data_io/builder/dataset_builder_detail.h"
#include "data_io/layout/side_by_side_groups.h"
#include "data_io/layout/csv_header_search.h"
#include "data_io/builder/identifier_proposal.h"
#include "data_io/builder/long_table.h"
#include "data_io/layout/table_layout_rules.h"

#include "data_io/recognition/field_normalization.h"
#include "data_io/vocabulary/bases.h"

namespace varonite {

namespace detail {

namespace {

QString last_component(const QString& path) { return QFileInfo(path).fileName(); }

// A list of one entry a row, taken and given back within one build: of a million rows,
// tens of megabytes that are faulted in at once, on several threads, rather than a page
// at a time on the one thread that fills them.
template <class T>
using RowList = std::vector<T, LargeBlockAllocator<T>>;

// Whether the non-empty names differ from each other; `hashes` are their qHash values.
bool names_are_distinct(std::span<const QString> names, std::span<const std::size_t> hashes)
{
    std::size_t slots = 16;
    while (slots < 2 * names.size()) slots *= 2;
    const std::size_t mask = slots - 1;
    RowList<std::uint32_t> table(slots, 0);  // row + 1; 0 is free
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

}  // namespace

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
        // A user's choice, which the window tells apart from a fault by its code; a CSV
        // file has no sheets.
        ImportFinding skipped;
        skipped.code = FindingCode::SkippedByUser;
        skipped.frame = _sheet_name.isEmpty() ? QStringLiteral("File skipped by user.")
                                              : QStringLiteral("Sheet skipped by user.");
        warn(std::move(skipped));
        return std::move(_dataset);
    }
    // A file whose lines were each read as one field, for its fields are divided by
    // spaces, was told so: its one column is no table, and what a reading of it would
    // say (no variable named, no sample column) is not true of the file.
    if (_arguments.leading_warnings.contains(space_separated_fields_warning())) return std::move(_dataset);
    if (!_arguments.reads_correlation_matrices && holds_correlation_matrix()) {
        warn(QStringLiteral("The table is a matrix of the correlations between its variables (its rows name the "
                            "variables its columns name, its values lie between -1 and 1, with ones on the diagonal), "
                            "not a table of samples: it was not imported."));
        return std::move(_dataset);
    }
    {
        QStringList across;
        for (const QString& column : _dataset.imported_columns) across.append(shown_header(column));
        if (detail::reads_as_model_coefficients(across)) {
            warn(QStringLiteral("The table holds a model's coefficients (its columns name each term's estimate, its "
                                "standard error and its t or p value), not samples: it was not imported."));
            return std::move(_dataset);
        }
    }
    // A table of one result per line is read as one analysis per sample, or not at all.
    _long_table = long_table_of(_table, [&](const QString& column) { return shown_header(column); });
    if (const std::optional<LongTableColumns>& long_table = _long_table) {
        QString why;
        std::optional<LongTablePivot> pivot = pivot_long_table(
            _table, *long_table, [&](std::size_t row) { return row_number_of(static_cast<std::int64_t>(row) + 1); },
            [&](const QString& column) { return shown_header(column); }, why);
        if (pivot) {
            DatasetFromRowsArguments arguments = _arguments;
            arguments.leading_warnings = _dataset.warnings;
            for (const QString& warning : pivot->warnings) arguments.leading_warnings.append(warning_text(warning));
            arguments.row_numbers = std::move(pivot->row_numbers);
            arguments.name_indices.clear();
            // A recipe's fields are the lines' columns, not the analyses' parameters.
            arguments.columns_kept_apart.clear();
            arguments.column_units = {};
            arguments.column_sources = {};
            arguments.sample_column = pivot->table.columns.front();
            arguments.samples_named_by = pivot->samples_named_by;
            return dataset_from_text_table(pivot->table, arguments);
        }
        if (!why.isEmpty()) {
            warn(why);
            return std::move(_dataset);
        }
    }
    if (!choose_identifier()) return _read_in_one_unit ? std::move(*_read_in_one_unit) : std::move(_dataset);
    if (_arguments.leaves_out_tables_naming_no_chemistry && names_no_chemistry()) {
        warn(QStringLiteral("No column of the table names a chemistry variable (an element, an oxide, an ion, an "
                            "isotope ratio): it holds no analyses, and its rows were not imported as samples."));
        return std::move(_dataset);
    }
    plan_other_columns(distance_columns());
    plan_stored_values();
    plan_fields();
    if (!_arguments.reads_correlation_matrices && holds_model_output()) {
        warn(QStringLiteral("The table holds a model's output rather than analyses: its chemistry moves one way from "
                            "record to record, without the scatter of measured figures, while a column beside it steps "
                            "by one amount, or moves with it as a quantity the model computes beside a parameter it "
                            "holds on every record (a temperature, a pressure, a viscosity or the model's step). It "
                            "was not imported."));
        return std::move(_dataset);
    }
    if (!_arguments.reads_correlation_matrices && holds_viscosity_model()) {
        warn(QStringLiteral("The table holds a viscosity model's figures rather than analyses: its columns A, B and C "
                            "are the model's parameters, and a column beside them is the viscosity they give at the "
                            "temperature beside it. It was not imported."));
        return std::move(_dataset);
    }
    build_samples();
    summarize_censored_values();
    return std::move(_dataset);
}

bool DatasetBuilder::holds_model_output() const
{
    // The first records tell: a model's path runs on as it starts; so do its first
    // columns (a table of a hundred thousand columns is read across no further).
    constexpr std::size_t kRecordsLooked = 2048;
    constexpr std::size_t kColumnsLooked = 256;
    const std::size_t rows = std::min(_table.size(), kRecordsLooked);
    // A few records are no model's path, whatever their columns: told before the columns
    // are looked up (a record of a million columns).
    if (rows < 10) return false;
    // Every column of chemistry: the variables', those kept apart, the elements'.
    QHash<QString, int> position_of;
    if (!_column_map.kept_apart.empty() || !_element_headers.isEmpty())
        for (std::size_t k = 0; k < _imported_positions.size(); ++k)
            position_of.insert(_dataset.imported_columns[static_cast<qsizetype>(k)], _imported_positions[k]);
    std::vector<int> chemistry;
    const auto add = [&](int position) {
        if (position >= 0 && chemistry.size() < kColumnsLooked
            && std::find(chemistry.begin(), chemistry.end(), position) == chemistry.end())
            chemistry.push_back(position);
    };
    for (const ChemistryColumn& column : _chemistry_columns) add(column.index);
    for (const ColumnKeptApart& column : _column_map.kept_apart) add(position_of.value(column.header, -1));
    for (auto element = _element_headers.constBegin(); element != _element_headers.constEnd(); ++element)
        add(position_of.value(element.key(), -1));
    if (chemistry.size() < 3) return false;
    std::vector<std::size_t> records;
    for (std::size_t row = 0; row < rows; ++row)
        if (!row_is_blank(row)) records.push_back(row);
    const auto figures_of = [&](int position) {
        std::vector<double> figures;
        figures.reserve(records.size());
        for (const std::size_t row : records) figures.push_back(cell_number(row, position));
        return figures;
    };
    std::vector<std::vector<double>> chemistry_figures;
    for (const int position : chemistry) chemistry_figures.push_back(figures_of(position));
    std::vector<std::vector<double>> others;
    for (const int position : _imported_positions) {
        if (others.size() >= kColumnsLooked) break;
        if (std::find(chemistry.begin(), chemistry.end(), position) == chemistry.end() && position != _identifier_index)
            others.push_back(figures_of(position));
    }
    return detail::reads_as_model_path(chemistry_figures, others);
}

bool DatasetBuilder::holds_viscosity_model() const
{
    constexpr std::size_t kRecordsLooked = 64;
    constexpr std::size_t kColumnsLooked = 256;
    QStringList headers;
    for (const QString& column : _dataset.imported_columns) {
        if (headers.size() >= static_cast<qsizetype>(kColumnsLooked)) break;
        headers.append(shown_header(column));
    }
    if (!detail::heads_viscosity_parameters(headers)) return false;
    std::vector<std::size_t> records;
    for (std::size_t row = 0; row < _table.size() && records.size() < kRecordsLooked; ++row)
        if (!row_is_blank(row)) records.push_back(row);
    std::vector<std::vector<double>> columns;
    for (qsizetype k = 0; k < headers.size(); ++k) {
        std::vector<double> figures;
        figures.reserve(records.size());
        for (const std::size_t row : records) figures.push_back(cell_number(row, _imported_positions[static_cast<std::size_t>(k)]));
        columns.push_back(std::move(figures));
    }
    return detail::reads_as_viscosity_model(headers, columns);
}

bool DatasetBuilder::names_no_chemistry() const
{
    // As the table reads them: a variable's column (one kept apart for its unit too), an
    // element's the table reads by its symbol.
    QSet<QString> variables;
    for (const auto& [canonical, header] : _column_map.chemistry) variables.insert(header);
    for (const auto& [canonical, headers] : _column_map.chemistry_alternatives)
        for (const QString& header : headers) variables.insert(header);
    for (const ColumnKeptApart& column : _column_map.kept_apart) variables.insert(column.header);
    for (auto element = _element_headers.constBegin(); element != _element_headers.constEnd(); ++element)
        variables.insert(element.key());
    const RowUnit units = units_row_unit();
    std::vector<detail::FieldNaming> fields;
    fields.reserve(_imported_positions.size());
    for (std::size_t k = 0; k < _imported_positions.size(); ++k) {
        const QString& column = _dataset.imported_columns[static_cast<qsizetype>(k)];
        // A column no header names, named by its place ("Column 3", a sheet without a
        // header row): nothing says what it holds, and the table is not judged.
        if (column != _column_map.sample && column == QStringLiteral("Column %1").arg(_imported_positions[k] + 1))
            return false;
        fields.push_back({.header = shown_header(column),
                          .unit = units(_imported_positions[k]),
                          .variable = variables.contains(column),
                          .names_samples = _column_map.sample == column});
        // The first field that names chemistry decides: a wide table is read no further.
        if (fields.back().variable && !fields.back().names_samples) return false;
    }
    return detail::chemistry_fields(fields).empty();
}

bool DatasetBuilder::holds_correlation_matrix() const
{
    const std::size_t rows = _table.size();
    if (rows < 3 || rows > detail::CORRELATION_MATRIX_MOST
        || _imported_positions.size() > 2 * detail::CORRELATION_MATRIX_MOST + 2)
        return false;
    const QStringList& keys = _table.keys();
    std::vector<QStringList> records;
    records.reserve(rows);
    for (std::size_t row = 0; row < rows; ++row) {
        if (row_is_blank(row)) continue;
        QStringList cells;
        for (const int position : _imported_positions) cells.append(_table.cell(row, position, keys[position]));
        // A table whose first record holds a figure no coefficient can be is read no
        // further.
        if (records.empty())
            for (const QString& text : cells)
                if (const std::optional<double> value = parse_number_text(trim_text(text)); value && std::abs(*value) > 1.0 + 1e-9)
                    return false;
        records.push_back(std::move(cells));
    }
    return detail::reads_as_correlation_matrix(records);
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

RowUnit DatasetBuilder::units_row_unit() const
{
    // The first filled row, when it holds no number: what stands under a header there
    // is its unit where it reads as one. Looked at only when a rule asks.
    auto row = std::make_shared<std::optional<std::optional<std::size_t>>>();
    return [this, row](qsizetype column) -> std::optional<QString> {
        if (!*row) {
            *row = std::optional<std::size_t>();
            const QStringList& keys = _table.keys();
            int filled = 0;
            for (std::size_t r = 0; r < _table.size() && filled < 3; ++r) {
                if (row_is_blank(r)) continue;
                ++filled;
                if (heads_above_units(r)) continue;
                bool numbers = false;
                for (const int position : _imported_positions)
                    if (!cell_is_empty(r, position)
                        && !std::isnan(parse_number(trim_text(_table.cell(r, position, keys[position]))))) {
                        numbers = true;
                        break;
                    }
                if (!numbers) **row = r;
                break;
            }
        }
        if (!**row || column < 0 || column >= _table.keys().size() || cell_is_empty(***row, static_cast<int>(column)))
            return std::nullopt;
        const QString text = trim_text(_table.cell(***row, static_cast<int>(column), _table.keys()[column]));
        return reads_as_unit(text) ? unit_of_header_text(text) : std::nullopt;
    };
}

void DatasetBuilder::take_the_tables_reading_of_kept_columns()
{
    const QStringList& keys = _table.keys();
    if (_arguments.columns_kept_apart.isEmpty()) {
        _column_map = detect_named_columns(keys);
        return;
    }
    QStringList shown;
    shown.reserve(keys.size());
    for (const QString& key : keys) shown.append(shown_header(trimmed(key)));
    const RowUnit given = [&](qsizetype column) -> std::optional<QString> {
        const auto unit = _arguments.column_units.find(trimmed(keys[column]));
        if (unit == _arguments.column_units.end() || trimmed(unit->second).isEmpty()) return std::nullopt;
        return unit->second;
    };
    const ColumnMap table = detect_columns(shown, given);
    // An element the table reads by its symbol is left to the element columns.
    QSet<QString> elements;
    for (qsizetype c = 0; c < keys.size(); ++c)
        if (const QString column = trimmed(keys[c]);
            _arguments.columns_kept_apart.contains(column) && table.elements.contains(trimmed(shown[c])))
            elements.insert(column);
    _column_map = detect_named_columns(keys, elements);
    for (qsizetype c = 0; c < keys.size(); ++c) {
        const QString column = trimmed(keys[c]);
        if (!_arguments.columns_kept_apart.contains(column)) continue;
        const QString header = trimmed(shown[c]);
        if (table.hardness.contains(header)) _column_map.hardness.append(column);
        if (table.not_variables.contains(header) && !_column_map.not_variables.contains(column))
            _column_map.not_variables.append(column);
        for (const QString& note : table.letter_notes)
            if (note.contains(quoted_text(header)) && !_column_map.letter_notes.contains(note))
                _column_map.letter_notes.append(note);
    }
}

bool DatasetBuilder::choose_identifier()
{
    _warnings_before_columns = _dataset.warnings;
    if (_arguments.column_sources.empty()) {
        _column_map = detect_columns_and_sample_headers(_table.keys(), units_row_unit());
        if (const QSet<QString> texts = variables_columns_of_texts(); !texts.isEmpty()) {
            _column_map = detect_columns_and_sample_headers(_table.keys(), units_row_unit(), texts);
            for (const QString& header : _table.keys())
                if (texts.contains(trimmed(header))) warn(_texts_apart_words.value(trimmed(header)));
        }
    } else {
        // A confirmed recipe's columns bear the names its review gave them, read as they
        // spell; what the table's neighbours made of the headers the worksheet shows
        // holds for the columns the review kept apart, as on the quick roads.
        take_the_tables_reading_of_kept_columns();
    }
    if (_arguments.sample_column && _table.keys().contains(*_arguments.sample_column)) {
        _column_map.sample = _arguments.sample_column;
        for (auto field = _column_map.text.begin(); field != _column_map.text.end();) {
            if (field->second == *_arguments.sample_column) field = _column_map.text.erase(field);
            else ++field;
        }
    }
    _sample_headers = std::move(_column_map.sample_headers);
    _column_map.sample_headers.clear();
    read_lone_iron_total_as_iron(_column_map);
    // A column without a header whose texts all differ names the samples where no header
    // does (a table written by R keeps its row names there).
    if (!_column_map.sample)
        if (std::optional<QString> names = detail::unheaded_name_column(_table, _column_map)) {
            _column_map.sample = names;
            warn(detail::unheaded_names_warning(*names));
        }
    // Nor, where none does, a column that names a different site in every row (a
    // survey of one analyte by its wells).
    if (!_column_map.sample)
        if (std::optional<QString> names = detail::site_name_column(_table, _column_map)) {
            _column_map.sample = names;
            for (auto field = _column_map.text.begin(); field != _column_map.text.end();) {
                if (field->second == *names) field = _column_map.text.erase(field);
                else ++field;
            }
            warn(detail::site_names_warning(*names));
        }
    const bool always_generate = _options.always_generate_names_by_sheet.contains(_sheet_key);
    const std::optional<QString> displaced_identifier = always_generate ? _column_map.sample : std::nullopt;
    if (always_generate) _column_map.sample.reset();
    if (_long_table) warn(long_table_warning(*_long_table));
    find_element_columns();
    read_units_row();
    read_unit_columns();
    if (read_row_units_column()) {
        DatasetFromRowsArguments arguments = _arguments;
        arguments.leading_warnings = _warnings_before_columns;
        arguments.row_numbers.resize(_table.size());
        for (std::size_t row = 0; row < _table.size(); ++row)
            arguments.row_numbers[row] = row_number_of(static_cast<std::int64_t>(row) + 1);
        arguments.rows_in_one_unit = std::move(_table_in_one_unit->second);
        _read_in_one_unit = dataset_from_text_table(_table_in_one_unit->first, arguments);
        return false;
    }
    keep_normalised_columns_apart();
    keep_other_method_rare_earths_apart();
    read_note_units();
    keep_spectrum_channels_apart();
    read_element_mode();
    keep_water_beside_a_sulphide_apart();
    read_oxides_under_symbols();
    read_units_by_the_total();
    read_units_of_written_sums();
    keep_family_readings_of_no_unit_apart();
    settle_column_units();
    keep_elements_below_their_oxides();
    judge_major_oxides();
    read_chlorine_in_percent_beside_oxides();
    judge_iron_given_twice();
    choose_alkalinity_by_balance();
    settle_alkalinity_basis();
    settle_element_units();
    keep_columns_of_texts_apart();
    // An identifier the user chose by hand names the samples as chosen.
    if (_column_map.sample && !_arguments.keeps_its_identifier) {
        name_from_a_column_filled_on_every_row();
        name_from_a_column_distinct_in_every_row();
    }
    // Quoted, so that a column the import named by its place reads in the window's language.
    // A table of one result per line whose samples are its sites' visits names them by
    // columns of its own, no column of this table's, and its line of how it was read
    // says which: a second line would tell the same.
    if (_column_map.sample && !_arguments.samples_named_by.isEmpty() && _arguments.sample_column == _column_map.sample) {
    } else if (_column_map.sample)
        warn(QStringLiteral("Detected sample column: ") + quoted_text(shown_header(*_column_map.sample)));
    if (_column_map.sample) warn_other_sample_columns();
    // A recipe's columns bear their variables' names: which phase gave them is told by
    // the headers the worksheet shows, as the quick roads tell it.
    if (!_arguments.column_sources.empty()) {
        // As the review read the phases, of the fields that give variables: a bare column
        // the recipe keeps apart (no amounts of its oxide, a unit not read) is no
        // measured column beside the phases.
        QStringList shown;
        QStringList phased;
        for (const QString& key : _table.keys()) {
            const QString column = trimmed(key);
            const QString header = shown_header(column);
            shown.append(header);
            if (!_arguments.columns_kept_apart.contains(column) || phase_form(header)) phased.append(header);
        }
        _column_map.notes.clear();
        const PhaseReading phases = read_phases(phased);
        for (const QString& note : {phases.note, phases.ratio_note})
            if (!note.isEmpty()) _column_map.notes.append(note);
        _column_map.phase_columns = phases.note.isEmpty() ? QStringList() : phases.set_aside;
        if (!_column_map.hardness.isEmpty()) {
            QStringList hardness;
            for (const QString& column : _column_map.hardness) hardness.append(shown_header(column));
            _column_map.notes.append(total_hardness_note(hardness));
        }
        _column_map.notes += _column_map.letter_notes;
    }
    for (const QString& note : _column_map.notes) warn(note);
    for (const QString& words : _note_unit_words) warn(words);
    warn_missing_chemistry();
    for (const auto& [canonical, header] : _column_map.chemistry) {
        QStringList headers{header};
        if (auto more = _column_map.chemistry_alternatives.find(canonical); more != _column_map.chemistry_alternatives.end())
            headers += more->second;
        for (const QString& column : headers)
            if (auto unit = _column_map.units.find(column); unit != _column_map.units.end()
                && !_file_unit_headers.contains(column)
                && !(unit->second.by_density && unit->second.same_as_variable()))
                warn_converted_column(shown_header(column), canonical, unit->second);
    }
    warn_file_name_units();
    warn_element_units();
    warn_phase_columns_kept();
    warn_chemistry_words_kept();
    warn_instrument_families();
    warn_unread_water_species();
    for (ColumnKeptApart column : _column_map.kept_apart) {
        if (_file_unit_headers.contains(column.header) && column.variable_header.isEmpty()) continue;
        column.header = shown_header(column.header);
        if (!column.variable_header.isEmpty()) column.variable_header = shown_header(column.variable_header);
        warn_kept_apart(column);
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

std::vector<int> DatasetBuilder::chemistry_positions() const
{
    std::vector<int> out;
    for (const auto& [canonical, header] : _column_map.chemistry)
        if (const int position = _table.column(header); position >= 0) out.push_back(position);
    return out;
}

bool DatasetBuilder::gives_a_figure_in(std::size_t row, const std::vector<int>& positions) const
{
    if (row_is_blank(row)) return false;
    return std::any_of(positions.begin(), positions.end(), [&](int position) {
        return !cell_is_empty(row, position) && std::isfinite(cell_number(row, position));
    });
}

void DatasetBuilder::name_from_a_column_filled_on_every_row()
{
    // Two headers name the samples ("Sample" over an instrument's block, "Sample Name"
    // under it), and the first names few of the analyses (its cells blank, or sentences:
    // the run's warnings, "Cr52 : CPS RSD value = 6.25 is over the allowed maximum"): the
    // other, which names nine in ten or more, names them.
    const QStringList others = other_sample_columns();
    if (others.isEmpty()) return;
    const int chosen = _table.column(*_column_map.sample);
    if (chosen < 0) return;
    const std::vector<int> chemistry = chemistry_positions();
    if (chemistry.empty()) return;
    // A name has no "=" and fewer than eight words; the text is trimmed as cell() reads
    // it, the words parted by spaces.
    const auto reads_as_a_name = [](const auto& text) {
        if (text.empty()) return false;
        int words = 0;
        bool in_word = false;
        for (const auto c : text) {
            if (c == '=') return false;
            const bool space = c == ' ';
            if (!space && !in_word) ++words;
            in_word = !space;
        }
        return words < 8;
    };
    const auto names = [&](std::size_t row, int position) {
        if (cell_is_empty(row, position)) return false;
        // A file's cell whose ends are plain ASCII is its trimmed text as it stands: read
        // in place, since every analysis of a large table is asked.
        const auto plain = [](char c) { return static_cast<unsigned char>(c) > 0x20 && static_cast<unsigned char>(c) < 0x80; };
        if (const std::optional<std::string_view> bytes = _table.trimmed_bytes(row, position);
            bytes && !bytes->empty() && plain(bytes->front()) && plain(bytes->back()))
            return reads_as_a_name(*bytes);
        const QString text = trim_text(_table.cell(row, position, _table.keys()[position]));
        return reads_as_a_name(QStringView(text));
    };
    // The analyses' rows, and how many of them the chosen column names: once it names
    // half of those the rows left could make, it stands.
    std::vector<std::size_t> records;
    std::size_t chosen_names = 0;
    for (std::size_t row = _data_from; row < _table.size(); ++row) {
        if (!gives_a_figure_in(row, chemistry)) continue;
        records.push_back(row);
        if (names(row, chosen)) ++chosen_names;
        if (chosen_names * 2 >= records.size() + (_table.size() - row - 1)) return;
    }
    if (records.empty() || chosen_names * 2 >= records.size()) return;
    const auto named = [&](int position) {
        return static_cast<std::size_t>(
            std::count_if(records.begin(), records.end(), [&](std::size_t row) { return names(row, position); }));
    };
    std::optional<QString> best;
    std::size_t best_names = 0;
    for (const QString& header : others) {
        const int position = _table.column(header);
        if (position < 0) continue;
        const std::size_t names = named(position);
        if (names * 10 >= records.size() * 9 && names > best_names) {
            best = header;
            best_names = names;
        }
    }
    if (!best) return;
    const QString before = *_column_map.sample;
    _column_map.sample = *best;
    _sample_headers.removeAll(before);
    warn(QStringLiteral("Column %1 gives a name to %2 of the %3 analyses (its other cells are blank or sentences), and "
                        "column %4 to %5: the samples were named from %4, and %1 kept as a text column.")
             .arg(quoted_text(shown_header(before)), grouped_digits(static_cast<std::int64_t>(chosen_names)),
                  grouped_digits(static_cast<std::int64_t>(records.size())), quoted_text(shown_header(*best)),
                  grouped_digits(static_cast<std::int64_t>(best_names))));
}

void DatasetBuilder::name_from_a_column_distinct_in_every_row()
{
    const QStringList& keys = _table.keys();
    const int chosen = _table.column(*_column_map.sample);
    if (chosen < 0) return;
    const std::vector<int> chemistry = chemistry_positions();
    if (chemistry.empty()) return;
    // The records: the rows under the header that give a chemistry figure, with their
    // names. A column that repeats its names shows it in its first records: one whose
    // first sixteen all differ is read no further.
    std::vector<std::size_t> records;
    std::vector<QString> names;
    const std::size_t most = _table.size() > _data_from ? _table.size() - _data_from : 0;
    std::size_t changes = 0;
    for (std::size_t row = _data_from; row < _table.size(); ++row) {
        if (!gives_a_figure_in(row, chemistry)) continue;
        QString name = cell_is_empty(row, chosen) ? QString() : trim_text(_table.cell(row, chosen, keys[chosen]));
        if (!names.empty() && (name.isEmpty() || name != names.back())) ++changes;
        if (changes * 2 > most || (names.size() == 16 && changes == 16)) return;
        records.push_back(row);
        names.push_back(std::move(name));
    }
    const auto texts_of = [&](int position) {
        std::vector<QString> texts;
        texts.reserve(records.size());
        for (const std::size_t row : records)
            texts.push_back(cell_is_empty(row, position) ? QString() : trim_text(_table.cell(row, position, keys[position])));
        return texts;
    };
    if (!names_repeat(names)) return;
    // The columns that may name every analysis: by their header, or by their first text
    // holding the first record's name.
    std::vector<NameColumnTexts> columns{{*_column_map.sample, names}};
    for (const int position : _imported_positions) {
        if (position == chosen || std::find(chemistry.begin(), chemistry.end(), position) != chemistry.end()) continue;
        const QString header = trimmed(keys[position]);
        const QString first = cell_is_empty(records.front(), position)
                                  ? QString()
                                  : trim_text(_table.cell(records.front(), position, keys[position]));
        if (first.isEmpty() || (!header_names_analyses(header) && !text_holds_name(first, names.front()))) continue;
        columns.push_back({header, texts_of(position)});
    }
    const std::optional<std::size_t> distinct = distinct_name_column(columns, 0);
    if (!distinct) return;
    const bool one_value = std::all_of(names.begin(), names.end(), [&](const QString& n) { return n == names.front(); });
    const QString before = *_column_map.sample;
    _column_map.sample = columns[*distinct].header;
    // The column set aside is a text column now, not a second column of names.
    _sample_headers.removeAll(before);
    warn(distinct_name_column_warning(shown_header(before), shown_header(*_column_map.sample), one_value));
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

namespace {

// Columns set aside beside a variable's column are named one by one up to this many;
// one line counts the rest.
constexpr qsizetype kSetAsideColumnsNamed = 20;

}  // namespace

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
    // An alkalinity beside a bicarbonate column is another quantity (it counts the
    // carbonate too): it fills the bicarbonate where that is empty, and is kept under its
    // own name besides, as the file gives it.
    const auto names_alkalinity = [&](const QString& header) {
        return unit_of_column(shown_header(header), QStringLiteral("HCO3"), std::nullopt).has_value();
    };
    const auto bicarbonate = _column_map.chemistry.find(QStringLiteral("HCO3"));
    const bool beside_bicarbonate = bicarbonate != _column_map.chemistry.end() && !names_alkalinity(bicarbonate->second);
    for (const auto& [name, headers] : _column_map.chemistry_alternatives)
        for (const QString& h : headers) {
            if (!(beside_bicarbonate && name == u"HCO3" && names_alkalinity(h))) represented.insert(h);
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
        qsizetype kept_apart_told = 0;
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
            if (known->isEmpty()) {
                // Kept apart for its unit, as the header it repeats is: said alike.
                if (kept_apart_told < kSetAsideColumnsNamed)
                    for (const ColumnKeptApart& kept : detect_columns({later}).kept_apart) {
                        if (kept.header != later || ++kept_apart_told > kSetAsideColumnsNamed) continue;
                        // Alone it has no neighbours to tell a water by: in this table its
                        // unit may convert, and it is then the other column's variable again.
                        if (column_unit(kept.variable, kept.unit.unit, _water_table, _rock_table).converts())
                            warn(QStringLiteral("Column %1 names the same variable as %2 (%3); it was imported as %4.")
                                     .arg(quoted_text(later), quoted_text(first), kept.variable, quoted_text(later)));
                        else
                            warn_kept_apart(kept);
                    }
                continue;
            }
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
    for (const auto& [header, name] : _oxide_apart_names) set_aside_names.insert(header, name);
    // A hardness headed with thorium's letters is a number under a name no reading takes
    // for thorium ("TH (hardness)").
    QSet<QString> not_variables(_column_map.not_variables.begin(), _column_map.not_variables.end());
    for (const QString& header : _column_map.hardness) {
        not_variables.remove(header);
        set_aside_names.insert(header, header + QStringLiteral(" (hardness)"));
    }
    // At most one entry a column: room for them all at once, not grown by half again.
    const auto columns = static_cast<std::size_t>(_dataset.imported_columns.size());
    _other_columns.reserve(columns);
    _other_names.reserve(columns);
    _other_sources.reserve(columns);
    _other_distance.reserve(columns);
    _other_unit_of.reserve(columns);
    if (!_families.empty()) _other_family.reserve(columns);
    for (qsizetype c = 0; c < _dataset.imported_columns.size(); ++c) {
        const QString& column = _dataset.imported_columns[c];
        if (column.isEmpty() || represented.contains(column)) continue;
        _other_columns.emplace_back(column, _imported_positions[static_cast<std::size_t>(c)]);
        _other_names.push_back(set_aside_names.value(column, column));
        _other_sources.push_back(_other_names.back());
        // A northing or a conductivity stays a text value: stored among the chemistry
        // under its header it would read as the element its header spells.
        _other_distance.push_back(distance_columns.contains(column) || not_variables.contains(column));
        // An element's converted figures, under its symbol (settle_element_units).
        const auto element = _element_units.find(column);
        if (!_families.empty()) {
            // The limit and the uncertainty beside a family's concentration that is read.
            std::pair<int, int> beside{-1, -1};
            if (element != _element_units.end()) {
                const QString shown = shown_header(column);
                const auto position_of = [&](const QHash<QString, QString>& of) {
                    const auto it = of.constFind(shown);
                    if (it == of.constEnd()) return -1;
                    for (qsizetype d = 0; d < _dataset.imported_columns.size(); ++d)
                        if (shown_header(_dataset.imported_columns[d]) == *it)
                            return _imported_positions[static_cast<std::size_t>(d)];
                    return -1;
                };
                beside = {position_of(_families.limit_of), position_of(_families.uncertainty_of)};
            }
            _other_family.push_back(beside);
        }
        if (element == _element_units.end() || _other_distance.back()) {
            _other_unit_of.push_back(0);
            continue;
        }
        _other_unit_of.push_back(static_cast<std::uint32_t>(_other_unit_list.size()));
        _other_unit_list.emplace_back(element->second.unit);
        _other_names.back() = element->second.symbol;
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
    // Named references, not a structured binding: the lambdas below capture them, which
    // the compilers the fuzzers build with (clang 14) refuse of a binding.
    for (const auto& entry : _column_map.chemistry) {
        const QString& canonical = entry.first;
        const QString& column = entry.second;
        const auto unit_of = [&](const QString& header) -> std::optional<ColumnUnit> {
            auto it = _column_map.units.find(header);
            if (it == _column_map.units.end() || it->second.same_as_variable()) return std::nullopt;
            return it->second;
        };
        // A column's figures as its file wrote them are kept under its header where that
        // is not the variable's name, so that what was converted can be told later (the
        // water pages, an earlier project's values). A recipe's columns bear their
        // variable's name: a converted one keeps them under the header the sheet shows.
        const auto source_slot = [&](const QString& header) {
            if (header != canonical) return extra_slot(header);
            const QString shown = shown_header(header);
            return shown != canonical && unit_of(header) ? extra_slot(shown) : -1;
        };
        add_step(canonical, true);
        _chemistry_columns.push_back({canonical, column, _table.column(column), source_slot(column)});
        _chemistry_columns.back().unit = unit_of(column);
        _chemistry_columns.back().net = column_net(canonical, unit_of(column), _water_table);
        if (is_major_oxide(canonical) && summed_as_rock_oxide(canonical, _water_table)) {
            const bool total = canonical == kFeOT || canonical == kFe2O3T;
            const bool part = canonical == kFeO || canonical == kFe2O3;
            _chemistry_columns.back().major = total ? 3 : part ? 2 : 1;
            _major_oxide_columns.push_back(_chemistry_columns.size() - 1);
            if (_chemistry_columns.back().net.conversion.converts()) _converts_major_oxides = true;
        }
        auto alternatives = _column_map.chemistry_alternatives.find(canonical);
        if (alternatives == _column_map.chemistry_alternatives.end()) continue;
        ChemistryColumn& chemistry = _chemistry_columns.back();
        for (const QString& header : alternatives->second)
            chemistry.alternatives.push_back(
                {header, _table.column(header), source_slot(header), unit_of(header),
                 column_net(canonical, unit_of(header), _water_table)});
        for (const ChemistrySource& source : chemistry.alternatives)
            if (chemistry.major != 0 && source.net.conversion.converts()) _converts_major_oxides = true;
        rank_isotopes_by_their_measurements(chemistry);
        chemistry.supplied_slot = _supplied_slots;
        _supplied_slots += 1 + chemistry.alternatives.size();
    }
    _chemistry_populated.assign(_chemistry_columns.size(), 0);
    const bool identifier_number = _identifier_column && !_identifier_column->isEmpty()
                                   && !_chemistry_headers.contains(*_identifier_column);
    // The identifier's number is stored only under a key the chemistry does not hold yet,
    // the header the sheet shows (a recipe names the column "Sample").
    const QString identifier_key = identifier_number ? shown_header(*_identifier_column) : QString();
    _identifier_number_stored = identifier_number && !identifier_key.isEmpty()
                                && _column_map.chemistry.find(identifier_key) == _column_map.chemistry.end();
    _identifier_step = _steps.size();
    if (_identifier_number_stored) add_step(identifier_key, false);
    _other_step = _steps.size();
    _other_extra_slots.reserve(_other_columns.size());
    _steps.reserve(_steps.size() + _other_columns.size());
    for (std::size_t k = 0; k < _other_columns.size(); ++k) {
        _other_extra_slots.push_back(extra_slot(_other_sources[k]));
        add_step(_other_names[k], false);
    }
    // Only the slots are read from here on.
    std::vector<QString>().swap(_other_sources);
}

namespace {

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

}  // namespace

void DatasetBuilder::plan_fields()
{
    _identifier_index = _table.column(_identifier_column);
    if (_identifier_column && !_generated_names && !_identifier_is_override)
        for (const QString& column : other_sample_columns()) _name_columns.emplace_back(column, _table.column(column));
    for (const auto& [field, column] : _column_map.text) {
        _text_fields.push_back({field, column, _table.column(column), field_target(field, TEXT_FIELD_TARGETS), nullptr});
        _shared_texts.push_back(std::make_unique<CellTable::SharedTextCache>());
    }
    for (const auto& [field, column] : _column_map.coordinates)
        _coordinate_fields.push_back(
            {field, column, _table.column(column), nullptr, field_target(field, COORDINATE_TARGETS)});
}

namespace {

// Rows are built a block at a time: a block's samples and warnings are one thread's.
constexpr std::size_t kRowsPerBlock = 512;
// The threads' pools each leave their last chunk partly filled: small chunks keep
// that room small.
constexpr std::size_t kThreadPoolChunk = std::size_t(2) << 20;

}  // namespace

void DatasetBuilder::plan_header_units()
{
    // The unit each chemistry column's header gives, and each element's no variable
    // reads, for a cell that writes its figure with a unit: the variables' own unit too
    // ("Ca (mg/L)"), which converts nothing.
    const auto add = [&](const QString& column, int position, const std::optional<ColumnUnit>& settled) {
        if (position < 0) return;
        QString unit;
        if (const auto given = _column_map.units.find(column); given != _column_map.units.end()) unit = given->second.unit;
        else if (settled) unit = settled->unit;
        else if (const auto recipe = _arguments.column_units.find(column); recipe != _arguments.column_units.end())
            unit = recipe->second;  // a confirmed recipe's unit of the field
        else if (const std::optional<QString> form = unit_of_unit_form(shown_header(column))) unit = *form;
        if (!unit.isEmpty()) _header_unit_at.insert(position, canonical_unit(unit));
    };
    for (const ChemistryColumn& chemistry : _chemistry_columns) {
        add(chemistry.column, chemistry.index, chemistry.unit);
        for (const ChemistrySource& source : chemistry.alternatives) add(source.column, source.index, source.unit);
    }
    for (std::size_t k = 0; k < _other_columns.size(); ++k)
        if (const auto element = _element_units.find(_other_columns[k].first); element != _element_units.end())
            add(_other_columns[k].first, _other_columns[k].second, element->second.unit);
}

void DatasetBuilder::build_samples()
{
    plan_header_units();
    const std::size_t row_count = _table.size();
    const std::size_t blocks = (row_count + kRowsPerBlock - 1) / kRowsPerBlock;
    const std::size_t workers =
        std::min<std::size_t>({processor_count(), detail::kMostBuilderThreads,
                               std::max<std::size_t>(blocks, 1)});
    // Every sample copies the kept texts' names from this map, and with them its stamp,
    // which tells the project's lists of columns that they hold the same names.
    _extra_template.stamp_keys();
    // The samples and their maps are made together and kept together: they come from
    // pools of large chunks (in large pages where those pay off; see
    // allocate_pool_block for when they are faulted in at once) rather than from the
    // heap, a gap of which would be faulted in a small page at a time. A sample with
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
        works.back()->missing_codes.assign(_chemistry_columns.size(), 0);
        works.back()->other_missing_codes.assign(_other_columns.size(), 0);
        if (!_other_family.empty()) {
            works.back()->family_limits.assign(_other_columns.size(), 0);
            works.back()->family_zeros.assign(_other_columns.size(), 0);
        }
        works.back()->named_from.resize(_name_columns.size());
        works.back()->dataset_id = TextCopies(_dataset.id);
        works.back()->sheet_name = TextCopies(_sheet_name);
        works.back()->path_text = TextCopies(_path_text);
        works.back()->file_name = TextCopies(_file_name);
    }
    _supplied.assign(_supplied_slots, 0);
    // The threads below read the marks side by side: settled here, once.
    if (!_marks_settled) settle_marks();
    plan_plain_chemistry();
    find_label_positions();
    find_positions_of_rows();
    find_missing_codes();
    find_head_rows();
    find_rows_among_records();
    find_quality_control_rows();
    find_notes();
    // Statistics below the last analysis are counted with the notes.
    while (!_left_out_rows.empty() && _left_out_rows.back() >= _notes_from) _left_out_rows.pop_back();
    // The samples' texts are carved from the heap of whichever thread builds them: each
    // thread readies its own, once a build, for its share of the rows.
    const std::size_t heap_share = row_count * (200 + 48 * _extra_template.size()) / workers;
    static std::atomic<std::uint64_t> builds{0};
    const std::uint64_t this_build = ++builds;
    // Each block of rows goes to the next thread free, and writes its warnings into its
    // own list of `lists`; the first failure is raised here once every thread has stopped.
    const auto in_blocks = [&](std::vector<std::vector<RowWarning>>& lists, const auto& work_on) {
        RowWarningBudget budget(blocks, warning_kinds());
        std::atomic<std::size_t> next_block{0};
        std::atomic<bool> failed{false};
        std::vector<std::exception_ptr> failures(workers);
        run_parts_on_threads(workers, [&](std::size_t w) {
            thread_local std::uint64_t readied_for = 0;
            if (readied_for != this_build) {
                readied_for = this_build;
                advise_large_pages_for_heap_growth(heap_share, true);
            }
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
    RowList<QString> names(row_count);  // empty for a row that gives no sample
    RowList<QString> identifier_texts(_identifier_number_stored ? row_count : 0);
    RowList<std::size_t> hashes(row_count);
    std::vector<std::vector<RowWarning>> block_warnings(blocks);
    // Far enough for a row's cells and bytes to come while the rows before it are read,
    // in each of the two passes over the rows below.
    constexpr std::size_t kRowsFetchedAhead = 4;
    in_blocks(block_warnings, [&](RowWork& work, std::size_t first, std::size_t last) {
        for (std::size_t row = first; row < last; ++row) {
            if (row + kRowsFetchedAhead < last) _table.fetch_row_ahead(row + kRowsFetchedAhead);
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
            if (tally.names(warning)) name_warnings.push_back({warning.row, kNamedWarning, std::move(warning.finding)});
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
            if (unique != names[row] && tally.names({row, kDuplicateIdentifierWarning, {}}))
                duplicates.push_back({row, kNamedWarning,
                                      row_finding(FindingCode::DuplicateIdentifier,
                                                  QStringLiteral("Row %1: duplicate identifier %2 resolved as %3."),
                                                  {row_number(data_index), quoted_text(names[row]), unique},
                                                  data_index, unique)});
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
    RowList<std::size_t>().swap(hashes);

    // Then the samples.
    RowList<SamplePtr> built(row_count);
    in_blocks(block_warnings, [&](RowWork& work, std::size_t first, std::size_t last) {
        auto said = std::lower_bound(name_warnings.begin(), name_warnings.end(), first,
                                     [](const RowWarning& warning, std::size_t row) { return warning.row < row; });
        for (std::size_t row = first; row < last; ++row) {
            if (row + kRowsFetchedAhead < last) _table.fetch_row_ahead(row + kRowsFetchedAhead);
            for (; said != name_warnings.end() && said->row == row; ++said) work.warnings->push_back(*said);
            if (names[row].isEmpty()) continue;
            built[row] = build_sample(work, row, static_cast<std::int64_t>(row) + 1, std::move(names[row]),
                                      _identifier_number_stored ? identifier_texts[row] : QString());
        }
    });

    // The rows' names and name warnings now live in the samples and the block lists.
    RowList<QString>().swap(names);
    RowList<QString>().swap(identifier_texts);
    std::vector<RowWarning>().swap(name_warnings);
    _dataset.samples.reserve(row_count);
    for (SamplePtr& sample : built)
        if (sample) _dataset.samples.push_back(std::move(sample));
    RowList<SamplePtr>().swap(built);
    qsizetype warning_count = _dataset.warnings.size();
    for (const std::vector<RowWarning>& warnings : block_warnings) warning_count += static_cast<qsizetype>(warnings.size());
    _dataset.warnings.reserve(warning_count);
    // Each block's list is let go once its warnings are moved on, so that the texts'
    // handles are not held twice over.
    for (std::vector<RowWarning>& warnings : block_warnings) {
        for (RowWarning& warning : warnings)
            if (tally.names(warning)) add_row_warning(std::move(warning.finding));
        std::vector<RowWarning>().swap(warnings);
    }
    for (const std::unique_ptr<RowWork>& work : works) tally.count_unwritten(work->unwritten);
    for (std::size_t kind = 0; !tally.none_counted() && kind < tally.kinds(); ++kind)
        if (tally.more(kind) > 0)
            for (ImportFinding& summary : row_warning_summary(kind, tally.more(kind), tally.last_row(kind), tally.cells(kind)))
                add_row_warning(std::move(summary));
    std::int64_t blank_rows = 0;
    for (const std::unique_ptr<RowWork>& work : works) blank_rows += work->blank_rows;
    warn_named_from_other_columns(works);
    warn_unnamed_rows(works);
    warn_left_out_rows(blank_rows);
    warn_rows_of_no_analysis();
    // The lines of cells that name their columns, which tell no column's reading.
    _cell_lines_from = _dataset.warnings.size();
    warn_missing_codes(works);
    warn_instrument_family_cells(works);
    warn_laboratory_codes(works);
    _cell_lines_to = _dataset.warnings.size();
    warn_failed_formula_rows(works);
    for (const std::unique_ptr<RowWork>& work : works)
        for (std::size_t slot = 0; slot < _supplied.size(); ++slot) _supplied[slot] += work->supplied[slot];
    warn_supplying_columns();
    warn_total_iron_columns();
    warn_element_columns_kept_as_written();
    record_column_headers();
    for (const std::unique_ptr<RowWork>& work : works) {
        work->count_plain_runs();
        for (std::size_t c = 0; c < _chemistry_columns.size(); ++c) _chemistry_populated[c] += work->chemistry_populated[c];
        for (std::size_t k = 0; k < _other_columns.size(); ++k) _other_populated[k] += work->other_populated[k];
        for (const auto& [key, count] : work->censored_counts) _censored_counts[key] += count;
    }
}

void DatasetBuilder::record_column_headers()
{
    // A variable read from one column, and a column kept under a name the file did not
    // write, are shown under the file's header. A variable of several columns, each
    // sample taking the first that holds a value, has no one header of the file.
    for (const ChemistryColumn& chemistry : _chemistry_columns) {
        if (!chemistry.alternatives.empty()) continue;
        const QString header = shown_header(chemistry.column);
        if (!header.isEmpty() && header != chemistry.canonical) _dataset.column_headers.insert(chemistry.canonical, header);
    }
    // Of the columns kept beside the variables: an element's figures converted under its
    // symbol ("Al" of "Al_pct"), and a column the review named ("Ca (%)" of "Ca_pct"). A
    // name the import gave a file's own header to say why it was set apart
    // ("SiO2 (fraction)") says more than the header, and stays.
    for (std::size_t k = 0; k < _other_columns.size(); ++k) {
        const QString& column = _other_columns[k].first;
        const QString header = shown_header(column);
        const bool converted = _element_units.find(column) != _element_units.end() && !_other_distance[k];
        if (!converted && _other_names[k] != column && header == column) continue;
        if (!header.isEmpty() && header != _other_names[k]) _dataset.column_headers.insert(_other_names[k], header);
    }
    // The columns as the table held them, each cell's text kept under its name.
    if (!_arguments.column_sources.empty())
        for (const QString& column : _dataset.imported_columns)
            if (const QString header = shown_header(column); !header.isEmpty() && header != column)
                _dataset.column_headers.insert(column, header);
}

std::optional<QString> DatasetBuilder::row_name(RowWork& work, std::size_t row, std::int64_t data_index,
                                                QString& identifier_text)
{
    // Notes under the table and rows of nothing but separators give no sample, and are
    // counted rather than warned about one by one.
    if (row >= _notes_from || row < _data_from) return std::nullopt;
    if (!_left_out_rows.empty() && std::binary_search(_left_out_rows.begin(), _left_out_rows.end(), row))
        return std::nullopt;
    if (!_no_analysis.empty() && holds_no_analysis(row)) return std::nullopt;
    if (_generated_names) {
        if (row_is_blank(row)) {
            ++work.blank_rows;
            return std::nullopt;
        }
        return generated_name(data_index);
    }
    identifier_text = _table.cell(row, _identifier_index, _identifier_column);
    if (!identifier_text.isEmpty()) {
        // A workbook stores the number it shows as 1.1 as "1.1000000000000001": a number
        // cell names its sample by the shortest text that reads back as that number, as
        // the sheet shows it and the review names it.
        if (identifier_text.size() > 15 && _table.number_cell(row, _identifier_index))
            if (const double value = parse_number(identifier_text); std::isfinite(value))
                if (QString shortest = repr_double(value); shortest.size() < identifier_text.size())
                    identifier_text = std::move(shortest);
        if (!row_holds_value_besides(row, _identifier_index) && writes_warning(work, kNoValuesWarning, row))
            work.warnings->push_back({row, kNoValuesWarning,
                                      row_finding(FindingCode::NoValues, QStringLiteral("Row %1: sample %2 holds no values."),
                                                  {row_number(data_index), quoted_text(identifier_text)}, data_index,
                                                  identifier_text)});
        return identifier_text;
    }
    if (row_is_blank(row)) {
        ++work.blank_rows;
        return std::nullopt;
    }
    // Names split over two columns (a run's reference materials named in one, its
    // samples in another): a row without a name in the identifier column takes the one
    // a further column of names gives it.
    for (std::size_t c = 0; c < _name_columns.size(); ++c) {
        QString name = _table.cell(row, _name_columns[c].second, _name_columns[c].first);
        if (name.isEmpty()) continue;
        RowWork::NamedFrom& named = work.named_from[c];
        ++named.rows;
        named.first = std::min(named.first, row);
        named.last = std::max(named.last, row);
        return name;
    }
    if (!_identifier_is_override) {
        // A measured row without a name is an analysis all the same (a microprobe's
        // spots under their sample's first): it takes the name a row of a table without
        // a name column takes, and the rows so named are told once.
        if (holds_chemistry_value(row)) {
            ++work.unnamed_rows;
            work.first_unnamed_row = std::min(work.first_unnamed_row, row);
            work.last_unnamed_row = std::max(work.last_unnamed_row, row);
            return generated_name(data_index);
        }
        if (writes_warning(work, kMissingNameWarning, row))
            work.warnings->push_back({row, kMissingNameWarning,
                                      row_finding(FindingCode::MissingName, QStringLiteral("Row %1: missing sample name."),
                                                  {row_number(data_index)}, data_index)});
        return std::nullopt;
    }
    QString name = generated_name(data_index);
    if (writes_warning(work, kReplacedIdentifierWarning, row))
        work.warnings->push_back({row, kReplacedIdentifierWarning,
                                  row_finding(FindingCode::ReplacedIdentifier,
                                              QStringLiteral("Row %1: empty row identifier replaced with %2."),
                                              {row_number(data_index), name}, data_index, name)});
    return name;
}

}  // namespace detail

namespace {

using namespace detail;

// A table whose header gives its columns again side by side, each copy under a title of
// its own (layout/side_by_side_groups: a probe's routines): each copy is read as a table
// of its own beside the names, as the first copy's columns, and its samples are named
// with its title; the rows that hold none of a copy's figures give it no sample, and the
// rows of no copy (a title, a note) are read with the first. One dataset holds them all.
std::optional<Dataset> dataset_of_copies(CellTable& table, const DatasetFromRowsArguments& arguments)
{
    const QStringList& keys = table.keys();
    const auto cell = [&](std::size_t row, int position) { return table.cell(row, position, keys[position]); };
    const std::optional<SideBySideGroups> groups = side_by_side_groups(keys, table.size(), cell);
    if (!groups) return std::nullopt;
    const auto number_of_row = [&](std::size_t r) {
        return r < arguments.row_numbers.size() ? arguments.row_numbers[r]
                                                 : static_cast<std::int64_t>(r) + arguments.first_row_number;
    };
    std::vector<int> first_copy_at(static_cast<std::size_t>(keys.size()), -1);
    for (std::size_t j = 0; j < groups->groups.front().size(); ++j)
        first_copy_at[static_cast<std::size_t>(groups->groups.front()[j])] = static_cast<int>(j);
    std::vector<char> shared(static_cast<std::size_t>(keys.size()), 0);
    for (const int p : groups->shared) shared[static_cast<std::size_t>(p)] = 1;
    std::vector<Dataset> parts;
    for (std::size_t g = 0; g < groups->groups.size(); ++g) {
        std::vector<std::pair<QString, int>> columns;
        for (int p = 0; p < static_cast<int>(keys.size()); ++p) {
            if (const int j = first_copy_at[static_cast<std::size_t>(p)]; j >= 0)
                columns.emplace_back(groups->names[j], groups->groups[g][static_cast<std::size_t>(j)]);
            else if (shared[static_cast<std::size_t>(p)])
                columns.emplace_back(keys[p], p);
        }
        HeaderKeyedRows rows;
        DatasetFromRowsArguments part = arguments;
        part.row_numbers.clear();
        part.name_indices.clear();
        if (g > 0) {
            part.leading_warnings.clear();
            part.another_table_at = nullptr;
        }
        for (std::size_t r = 0; r < table.size(); ++r) {
            if (r == groups->title_row) continue;
            if (g > 0 && std::all_of(groups->groups[g].begin(), groups->groups[g].end(),
                                     [&](int p) { return trim_text(cell(r, p)).isEmpty(); }))
                continue;
            HeaderKeyedRow row;
            row.reserve(columns.size());
            for (const auto& [key, p] : columns) row.insert({key, cell(r, p)});
            rows.push_back(std::move(row));
            part.row_numbers.push_back(number_of_row(r));
            if (r < arguments.name_indices.size()) part.name_indices.push_back(arguments.name_indices[r]);
        }
        if (rows.empty()) continue;
        CellTable copy(rows);
        parts.push_back(DatasetBuilder(copy, part).build());
    }
    if (parts.empty()) return std::nullopt;
    // Each copy's samples named with its title: the first copy's where they hold one of
    // its figures (a title's or a note's row holds none).
    const auto holds_a_copys_value = [&](const Sample& sample) {
        for (const QString& name : groups->names)
            if (sample.chemistry.contains(name)) return true;
            else if (const auto extra = sample.extra_values.find(name);
                     extra != sample.extra_values.end() && !extra->second.isEmpty())
                return true;
        return false;
    };
    Dataset merged = std::move(parts.front());
    for (SamplePtr& sample : merged.samples)
        if (holds_a_copys_value(*sample)) sample->name += u' ' + groups->titles.front();
    QSet<QString> said(merged.warnings.begin(), merged.warnings.end());
    for (std::size_t g = 1; g < parts.size(); ++g) {
        for (SamplePtr& sample : parts[g].samples) {
            sample->name += u' ' + groups->titles[static_cast<qsizetype>(g)];
            merged.samples.push_back(std::move(sample));
        }
        for (qsizetype w = 0; w < parts[g].warnings.size(); ++w)
            if (!said.contains(parts[g].warnings[w])) {
                said.insert(parts[g].warnings[w]);
                merged.warnings.append(parts[g].warnings[w]);
            }
        for (ImportFinding& finding : parts[g].findings)
            if (std::none_of(merged.findings.begin(), merged.findings.end(),
                             [&](const ImportFinding& other) { return other.said == finding.said; }))
                merged.findings.push_back(std::move(finding));
        for (auto it = parts[g].column_headers.cbegin(); it != parts[g].column_headers.cend(); ++it)
            if (!merged.column_headers.contains(it.key())) merged.column_headers.insert(it.key(), it.value());
    }
    const QString prefix = arguments.sheet_name.isEmpty() ? QString() : u'[' + arguments.sheet_name + QStringLiteral("] ");
    merged.warnings.append(prefix + side_by_side_groups_warning(*groups));
    return merged;
}

}  // namespace

Dataset detail::dataset_from_table(CellTable& table, const DatasetFromRowsArguments& arguments)
{
    if (std::optional<Dataset> copies = dataset_of_copies(table, arguments)) return std::move(*copies);
    return DatasetBuilder(table, arguments).build();
}

Dataset dataset_from_rows(const HeaderKeyedRows& rows, const DatasetFromRowsArguments& arguments)
{
    CellTable table(rows);
    return detail::dataset_from_table(table, arguments);
}

Dataset dataset_from_rows(const HeaderKeyedRows& rows, const std::vector<char>& number_cells,
                          const DatasetFromRowsArguments& arguments)
{
    CellTable table(rows, &number_cells);
    return detail::dataset_from_table(table, arguments);
}

Dataset dataset_from_text_table(const TextTable& table, const DatasetFromRowsArguments& arguments)
{
    CellTable cells(table);
    return detail::dataset_from_table(cells, arguments);
}

}  // namespace varonite
