// The rows of a table that are no sample: the header given again, a units row, rows
// numbering the columns, notes and summary statistics under the analyses, and a table
// pasted under this one.

#include "data_io/builder/dataset_builder_detail.h"

namespace varonite {

namespace detail {

void DatasetBuilder::read_units_row()
{
    // Every header that names a variable, in whichever unit it gives it.
    QStringList variable_headers;
    for (const auto& [canonical, header] : _column_map.chemistry) variable_headers.append(header);
    for (const auto& [canonical, headers] : _column_map.chemistry_alternatives) variable_headers += headers;
    for (const ColumnKeptApart& column : _column_map.kept_apart) variable_headers.append(column.header);
    if (variable_headers.isEmpty()) return;
    // An element's bare column under the same row takes its unit from it too.
    const auto bare_element = [&](const QString& header) {
        const auto element = _element_headers.constFind(header);
        return element != _element_headers.constEnd() && !element->unit;
    };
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
        OrderedMap<QString, QString> element_units;
        for (const int position : _imported_positions) {
            if (cell_is_empty(row, position)) continue;
            const QString text = trim_text(_table.cell(row, position, keys[position]));
            if (!std::isnan(parse_number(text))) return;
            const QString header = trimmed(keys[position]);
            if (bare_element(header) && reads_as_unit(text)) element_units.insert_or_assign(header, text);
            if (!variable_headers.contains(header)) continue;
            if (reads_as_unit(text)) {
                if (!unit_of_unit_form(header)) units.insert_or_assign(header, text);
            } else if (!reads_as_no_unit(text)) {
                return;
            }
        }
        if (!units.empty()) {
            _row_units = std::move(units);
            _element_row_units = std::move(element_units);
        }
        return;
    }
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
    // second label ("S-1" and "Avg"): it is a statistic all the same. A flag in a text
    // column ("min" beside "unmin") is no such mark.
    for (std::size_t label = 0; label < _label_positions.size(); ++label) {
        const int position = _label_positions[label];
        if (cell_is_empty(row, position)) continue;
        const QString text = _table.cell(row, position, _table.keys()[position]);
        if (reads_as_statistics(text) && marks_statistics(label)) return text.trimmed();
    }
    return {};
}

bool DatasetBuilder::marks_statistics(std::size_t label) const
{
    // Texts kept to find one given twice, at most: past them the labels are taken as
    // one a record.
    constexpr qsizetype kTextsKept = 65536;
    std::call_once(_label_once[label], [&] {
        const int position = _label_positions[label];
        const QString& key = _table.keys()[position];
        bool unmarked = false;  // a record the column marks with nothing: empty, a number or a label
        bool labels = true;
        QSet<QString> texts;
        for (std::size_t row = _data_from; row < _table.size() && labels; ++row) {
            if (cell_is_empty(row, position)) {
                unmarked = true;
                continue;
            }
            // Read in place where the table keeps the bytes: a column of spot numbers
            // makes no text.
            const std::optional<std::string_view> bytes = _table.trimmed_bytes(row, position);
            if (bytes && fast_plain_number_ascii(*bytes)) {
                unmarked = true;
                continue;
            }
            QString text = trim_text(_table.cell(row, position, key));
            if ((!bytes || may_read_as_statistics(*bytes)) && reads_as_statistics(text)) continue;
            unmarked = true;
            if (!std::isnan(parse_number(text)) || texts.size() >= kTextsKept) continue;
            // A text given again is a category of the records, not a label of one.
            if (texts.contains(text)) labels = false;
            else texts.insert(std::move(text));
        }
        _label_marks[label] = labels && unmarked;
    });
    return _label_marks[label] != 0;
}

bool DatasetBuilder::may_hold_statistics(std::size_t row, int first) const
{
    // An empty cell is no label: its cell is read once, by the label rule alone.
    const auto may = [&](int position) {
        if (const std::optional<std::string_view> bytes = _table.trimmed_bytes(row, position))
            return may_read_as_statistics(*bytes);
        return may_read_as_statistics(QStringView(_table.cell(row, position, _table.keys()[position])));
    };
    if (first >= 0 && may(first)) return true;
    return std::any_of(_label_positions.begin(), _label_positions.end(),
                       [&](int position) { return position != first && may(position); });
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
    _label_once = std::make_unique<std::once_flag[]>(_label_positions.size());
    _label_marks.assign(_label_positions.size(), 0);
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
        int besides_name = -1;  // the one value besides the identifier's
        for (const int position : _imported_positions) {
            if (cell_is_empty(row - 1, position)) continue;
            only = position;
            if (position != _identifier_index) besides_name = position;
            if (++values > 2) break;
        }
        if (values == 0) continue;
        // A label and its note under the table ("Model" beside the reference it names)
        // is a note as a lone text is: the label stands in the column of names.
        if (values == 2 && !_generated_names && _identifier_index >= 0 && besides_name >= 0
            && !cell_is_empty(row - 1, _identifier_index)) {
            const QString text = _table.cell(row - 1, besides_name, _table.keys()[besides_name]);
            if (std::isnan(parse_number(text)) && reads_as_note(text) && statistics_label(row - 1).isEmpty()) {
                first_note = row - 1;
                continue;
            }
        }
        if (values > 1) {
            if (statistics_label(row - 1).isEmpty()) break;
            statistics_rows.push_back(row - 1);
            continue;
        }
        const QString text = _table.cell(row - 1, only, _table.keys()[only]);
        if (!std::isnan(parse_number(text))) {
            // A lone number without a name under the table, blank rows apart from it (a
            // figure typed below the data), is a stray cell, not an analysis.
            // Apart: a blank row above it, or rows the reader passed over as blank (the
            // rows' numbers skip them).
            const std::size_t at = row - 1;
            const bool apart = at > _data_from
                               && (row_is_blank(at - 1)
                                   || row_number_of(static_cast<std::int64_t>(at) + 1)
                                          > row_number_of(static_cast<std::int64_t>(at)) + 1);
            if (only == _identifier_index || !apart) break;
            _stray_cells.push_back(row - 1);
            continue;
        }
        if (!_generated_names && only == _identifier_index && !reads_as_note(text)) break;
        first_note = row - 1;
    }
    // A table of single texts holds no analysis: its rows are samples, notes none. That
    // holds too when the rows above the last lone texts are single texts themselves (a
    // column of names, whose last entry reads like a note).
    if (row == _data_from || !holds_analysis_above(row)) {
        _stray_cells.clear();
        return;
    }
    _notes_from = row;
    _statistics_count = static_cast<std::int64_t>(statistics_rows.size());
    if (!statistics_rows.empty()) _first_statistics = statistics_label(statistics_rows.back());
    for (std::size_t r = row; r < row_count; ++r) {
        if (row_is_blank(r)) continue;
        // Gathered from the bottom up, so in falling order.
        if (std::binary_search(statistics_rows.begin(), statistics_rows.end(), r, std::greater<>())) continue;
        if (std::binary_search(_stray_cells.begin(), _stray_cells.end(), r, std::greater<>())) continue;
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
        {processor_count(), kMostBuilderThreads, std::max<std::size_t>(rows / 8192, 1)});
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
    // A mark of a statistic names a row of statistics only where it stands as such
    // marks do: at the end of a block of analyses (the row under it is blank, or there is
    // none), or beside other rows of statistics. A lone "Ave" among the analyses, with
    // analyses right under it, is a sample's name.
    if (statistics.size() == 1) {
        const std::size_t row = statistics.front();
        if (row + 1 < _tables_from && !row_is_blank(row + 1)) statistics.clear();
    }
    // Rows of statistics at the table's end are the notes' (find_notes); those among
    // the records are named here, once the notes are known.
    std::merge(statistics.begin(), statistics.end(), headers.begin(), headers.end(), std::back_inserter(_left_out_rows));
    for (const std::size_t row : headers) warn(repeated_header_row_warning(row_number(static_cast<std::int64_t>(row) + 1)));
    _statistics_between = std::move(statistics);
    if (_tables_from == row_count) return;
    const std::int64_t first_line = row_number_of(static_cast<std::int64_t>(_tables_from) + 1);
    const std::int64_t last_line = row_number_of(static_cast<std::int64_t>(row_count));
    // A road that reads the rest of its source as a table of its own is told where it
    // starts, and the rows are said to be read so.
    if (_arguments.another_table_at != nullptr) {
        *_arguments.another_table_at = first_line;
        warn((_sheet_name.isEmpty() ? QStringLiteral("Lines %1 to %2 hold another table under its own header: it was "
                                                     "read as a dataset of its own.")
                                    : QStringLiteral("Rows %1 to %2 hold another table under its own header: it was "
                                                     "read as a dataset of its own."))
                 .arg(first_line)
                 .arg(last_line));
        return;
    }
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

QStringList DatasetBuilder::limits_of_row(std::size_t row) const
{
    // Under each variable a limit with its unit or nothing, and no sample named; a word
    // that says what the row is ("LOD", "DL") may stand beside them.
    const QStringList& keys = _table.keys();
    QSet<int> chemistry;
    for (const ChemistryColumn& column : _chemistry_columns) chemistry.insert(column.index);
    QStringList limits;
    for (const int position : _imported_positions) {
        if (cell_is_empty(row, position)) continue;
        const QString text = trim_text(_table.cell(row, position, keys[position]));
        if (reads_as_limit_with_unit(text)) {
            if (!limits.contains(text)) limits.append(text);
            continue;
        }
        if (chemistry.contains(position) || !std::isnan(parse_number(text))) return {};
        static const QSet<QString> words{QStringLiteral("lod"), QStringLiteral("loq"), QStringLiteral("dl"),
                                         QStringLiteral("mdl"), QStringLiteral("detectionlimit"),
                                         QStringLiteral("detectionlimits")};
        if (position == _identifier_index && !words.contains(normalize_column(text))) return {};
    }
    return limits.size() >= 2 ? limits : QStringList();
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
        if (units.isEmpty()) {
            // A row of detection limits under the units ("0.05 mg/L", "0.08 ppb") is no
            // sample either.
            const QStringList limits = limits_of_row(row);
            if (limits.isEmpty()) break;
            constexpr qsizetype kLimitsNamed = 4;
            QString listed = limits.mid(0, kLimitsNamed).join(QStringLiteral(", "));
            if (limits.size() > kLimitsNamed) listed += QStringLiteral(", …");
            warn(QStringLiteral("Row %1 gives the columns' detection limits (%2) and was not read as a sample.")
                     .arg(row_number(data_index), listed));
            _data_from = row + 1;
            continue;
        }
        constexpr qsizetype kUnitsNamed = 6;
        QString listed = units.mid(0, kUnitsNamed).join(QStringLiteral(", "));
        if (units.size() > kUnitsNamed) listed += QStringLiteral(", …");
        ImportFinding units_row;
        units_row.code = FindingCode::UnitsRow;
        units_row.frame = QStringLiteral("Row %1 gives the columns' units (%2) and was not read as a sample.");
        units_row.values = {row_number(data_index), listed};
        units_row.row = row_number_of(data_index);
        warn(std::move(units_row));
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

}  // namespace detail

}  // namespace varonite
