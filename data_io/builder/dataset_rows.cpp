// The rows of a table that are no sample: the header given again, a units row, rows
// numbering the columns, notes and summary statistics under the analyses, and a table
// pasted under this one.

#include "data_io/builder/dataset_builder_detail.h"
#include "data_io/kinds/record_kinds.h"
#include "data_io/layout/table_layout_rules.h"
#include "data_io/numbers/missing_values.h"
#include "data_io/vocabulary/aliases.h"
#include "data_io/vocabulary/qualifiers.h"
#include "data_io/vocabulary/record_marks.h"
#include "data_io/vocabulary/statistics_marks.h"
#include "data_io/recognition/field_normalization.h"

namespace varonite {

namespace detail {

void DatasetBuilder::read_units_row()
{
    // Every header that names a variable, in whichever unit it gives it.
    QStringList variable_headers;
    for (const auto& [canonical, header] : _column_map.chemistry) variable_headers.append(header);
    for (const auto& [canonical, headers] : _column_map.chemistry_alternatives) variable_headers += headers;
    for (const ColumnKeptApart& column : _column_map.kept_apart) variable_headers.append(column.header);
    if (variable_headers.isEmpty() && _element_headers.isEmpty()) return;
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
        if (heads_above_units(row)) continue;
        // No number anywhere; under each variable a unit, a no-unit mark or nothing, and
        // one unit at least.
        OrderedMap<QString, QString> units;
        OrderedMap<QString, QString> element_units;
        OrderedMap<QString, QString> normalised;
        for (const int position : _imported_positions) {
            if (cell_is_empty(row, position)) continue;
            QString text = trim_text(_table.cell(row, position, keys[position]));
            if (!std::isnan(parse_number(text))) return;
            if (std::optional<QString> unit_first = species_first_unit(text)) text = std::move(*unit_first);
            const QString header = trimmed(keys[position]);
            if (bare_element(header) && reads_as_unit(text)) element_units.insert_or_assign(header, text);
            if (!variable_headers.contains(header)) continue;
            if (const std::optional<QString> unit = units_row_unit_of(text)) {
                if (!unit_of_unit_form(header)) units.insert_or_assign(header, *unit);
            } else if (reads_as_normalisation(text)) {
                normalised.insert_or_assign(header, text);
            } else if (!reads_as_no_unit(text)) {
                return;
            }
        }
        // A sulphide's spots give nothing but elements no variable reads ("Fe", "S", "Co"
        // under "wt%"): their units alone make the row one of units.
        if (!units.empty() || !element_units.empty() || !normalised.empty()) {
            _row_units = std::move(units);
            _element_row_units = std::move(element_units);
            _normalised_row_headers = std::move(normalised);
        }
        return;
    }
}

void DatasetBuilder::keep_normalised_columns_apart()
{
    if (_normalised_row_headers.empty()) return;
    QStringList quoted;
    QStringList words;
    const auto apart = [&](const QString& header) {
        const auto row = _normalised_row_headers.find(header);
        if (row == _normalised_row_headers.end()) return false;
        _oxide_apart_names.insert_or_assign(header, shown_header(header) + QStringLiteral(" (normalised)"));
        _element_headers.remove(header);
        quoted.append(quoted_text(shown_header(header)));
        if (!words.contains(quoted_text(row->second))) words.append(quoted_text(row->second));
        return true;
    };
    // A trace element's figures divided by a reference are ratios; a major oxide's
    // normalised copy is its analysis recalculated, read as the phases read it.
    OrderedMap<QString, QString> chemistry;
    OrderedMap<QString, QStringList> alternatives;
    for (const auto& [canonical, header] : _column_map.chemistry) {
        QStringList headers{header};
        if (auto more = _column_map.chemistry_alternatives.find(canonical); more != _column_map.chemistry_alternatives.end())
            headers += more->second;
        if (!detail::is_oxide(canonical)) headers.erase(std::remove_if(headers.begin(), headers.end(), apart), headers.end());
        if (headers.isEmpty()) continue;
        chemistry.insert_or_assign(canonical, headers.front());
        if (headers.size() > 1) alternatives.insert_or_assign(canonical, headers.mid(1));
    }
    for (const auto& [canonical, headers] : _column_map.chemistry_alternatives)
        if (chemistry.find(canonical) == chemistry.end() && !detail::is_oxide(canonical))
            for (const QString& header : headers) apart(header);
    _column_map.chemistry = std::move(chemistry);
    _column_map.chemistry_alternatives = std::move(alternatives);
    if (quoted.isEmpty()) return;
    constexpr qsizetype kNamed = 6;
    const QString listed =
        quoted.mid(0, kNamed).join(QStringLiteral(", ")) + (quoted.size() > kNamed ? QStringLiteral(", \u2026") : QString());
    warn(QStringLiteral("The columns %1 are given divided by a reference (their units row writes %2): they are ratios, "
                        "not concentrations, and were kept under their own headers with \"(normalised)\", not read as "
                        "the elements.")
             .arg(listed, words.join(QStringLiteral(", "))));
}

namespace {

// The columns a note's sentence gives a unit ("F, Cl, and SO3 are reported in weight
// percent while Br and As are listed in parts per million"): each clause that names
// headers and then says they are reported, given or listed in a unit.
std::vector<std::pair<QStringList, QString>> units_a_note_gives(const QString& note)
{
    static const QRegularExpression clauses(QStringLiteral("[.;]\\s|[.;]$|\\s(?:while|whereas|but)\\s"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression given(
        QStringLiteral("^(.+?)\\s+(?:is|are)\\s+(?:reported|given|listed|expressed|presented|shown)\\s+in\\s+(.+?)\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression list(QStringLiteral("\\s*(?:,\\s*(?:and\\s+)?|\\s+and\\s+)\\s*"),
                                         QRegularExpression::CaseInsensitiveOption);
    std::vector<std::pair<QString, QString>> none;
    std::vector<std::pair<QStringList, QString>> out;
    for (const QString& clause : note.split(clauses, Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = given.match(clause.trimmed());
        if (!match.hasMatch()) continue;
        const QString unit = match.captured(2);
        if (!reads_as_unit(unit) && !is_unit_text(unit)) continue;
        out.emplace_back(match.captured(1).split(list, Qt::SkipEmptyParts), canonical_unit(unit));
    }
    return out;
}

}  // namespace

void DatasetBuilder::read_note_units()
{
    // The single texts under the table, from its last row up.
    constexpr int kNotesLooked = 30;
    QStringList notes;
    const QStringList& keys = _table.keys();
    int looked = 0;
    for (std::size_t row = _table.size(); row > 0 && looked < kNotesLooked; --row) {
        QString text;
        int values = 0;
        for (const int position : _imported_positions) {
            if (cell_is_empty(row - 1, position)) continue;
            if (++values > 1) break;
            text = trim_text(_table.cell(row - 1, position, keys[position]));
        }
        if (values == 0) continue;
        if (values > 1 || !std::isnan(parse_number(text)) || !reads_as_note(text)) break;
        ++looked;
        notes.append(text);
    }
    if (notes.isEmpty()) return;
    QHash<QString, QString> variable_headers;
    for (const auto& [canonical, header] : _column_map.chemistry) variable_headers.insert(header, header);
    for (const ColumnKeptApart& column : _column_map.kept_apart) variable_headers.insert(column.header, column.header);
    for (const QString& note : notes)
        for (const auto& [headers, unit] : units_a_note_gives(note)) {
            QStringList took;
            for (const QString& named : headers) {
                const QString header = variable_headers.value(named.trimmed());
                // Only a column whose header and units row give no unit of its own.
                if (header.isEmpty() || _row_units.find(header) != _row_units.end() || unit_of_unit_form(header)) continue;
                _note_units.insert_or_assign(header, unit);
                took.append(quoted_text(header));
            }
            if (!took.isEmpty())
                _note_unit_words.append(QStringLiteral("A note under the table (%1) gives the unit of %2: %3.")
                                            .arg(quoted_text(note), took.join(QStringLiteral(", ")), unit));
        }
}

bool DatasetBuilder::may_hold_statistics(std::size_t row, int first, std::optional<std::string_view> first_bytes) const
{
    // An empty cell is no label: its cell is read once, by the label rule alone.
    const auto may = [&](int position) {
        if (const std::optional<std::string_view> bytes = _table.trimmed_bytes(row, position))
            return may_read_as_statistics(*bytes);
        return may_read_as_statistics(QStringView(_table.cell(row, position, _table.keys()[position])));
    };
    if (first >= 0 && (first_bytes ? may_read_as_statistics(*first_bytes) : may(first))) return true;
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

bool DatasetBuilder::starts_another_table(std::size_t row) const
{
    const QStringList& keys = _table.keys();
    const auto number_at = [&](std::size_t r, int position) {
        return !cell_is_empty(r, position)
               && !std::isnan(parse_plain_number(trim_text(_table.cell(r, position, keys[position]))));
    };
    // Whether a row holds a number in a column the table imports.
    const auto holds_a_number = [&](std::size_t r) {
        return std::any_of(_imported_positions.begin(), _imported_positions.end(),
                           [&](int position) { return number_at(r, position); });
    };
    // The nearest row above that holds a number tells which columns hold numbers.
    std::size_t last_numbers = row;
    bool numbers_above = false;
    while (last_numbers > _data_from && !numbers_above) numbers_above = holds_a_number(--last_numbers);
    if (!numbers_above) return false;
    // A model's coefficients under the analyses (a regression's terms down the first
    // column under a row naming each term's estimate, its error and its t or p value)
    // are a table of their own, which holds no sample.
    {
        QStringList across;
        for (int position = 0; position < static_cast<int>(keys.size()); ++position)
            if (!cell_is_empty(row, position)) across.append(trim_text(_table.cell(row, position, keys[position])));
        if (detail::reads_as_model_coefficients(across)) return true;
    }
    int filled = 0;
    int known = 0;
    int over_numbers = 0;
    // The same judged at the nearest row above that holds a number and fills each column:
    // a row between that fills other columns only (a formula's stray 0 at the table's
    // edge), or a title or group row of texts, says nothing of a column.
    int known_by_column = 0;
    int over_numbers_by_column = 0;
    for (const int position : _imported_positions) {
        if (cell_is_empty(row, position)) continue;
        ++filled;
        const QString text = trim_text(_table.cell(row, position, keys[position]));
        // A record of missing values ("NA", "n.d.") is a sample without results.
        if (reads_as_missing_value(text)) return false;
        // An element no variable reads ("Si", "Al", "O" of a probe's export) is a
        // column's name as a variable is.
        const bool element = element_header(text).has_value();
        if (!element && !names_a_column(text)) continue;
        const ColumnMap map = detect_columns({text});
        if (!element && !map.sample && map.chemistry.empty() && map.text.empty() && map.coordinates.empty()) continue;
        // A name where the records hold names ("Ca" in a column of cations) is a value.
        const bool over_number = number_at(last_numbers, position);
        if (over_number || map.sample) ++known;
        if (over_number) ++over_numbers;
        std::size_t filled_above = row;
        while (filled_above > _data_from && (cell_is_empty(filled_above - 1, position) || !holds_a_number(filled_above - 1)))
            --filled_above;
        const bool over_column_numbers = filled_above > _data_from && number_at(filled_above - 1, position);
        if (over_column_numbers || map.sample) ++known_by_column;
        if (over_column_numbers) ++over_numbers_by_column;
    }
    if (known >= 2 && over_numbers >= 1 && 3 * known >= filled) return true;
    if (known_by_column < 2 || over_numbers_by_column < 1 || 3 * known_by_column < filled) return false;
    // A row of texts given again from above (each campaign's block under the same
    // header) is no other table's.
    const auto same_texts = [&](std::size_t a, std::size_t b) {
        for (const int position : _imported_positions) {
            const bool empty = cell_is_empty(a, position);
            if (empty != cell_is_empty(b, position)) return false;
            if (!empty
                && !casefold_equal(trim_text(_table.cell(a, position, keys[position])),
                                   trim_text(_table.cell(b, position, keys[position]))))
                return false;
        }
        return true;
    };
    for (std::size_t above = _data_from; above < row; ++above)
        if (!holds_a_number(above) && same_texts(above, row)) return false;
    // Judged so, a header of its own names the columns of its records' figures: the first
    // record under it (a units row may come first) holds its figures under its names,
    // two thirds of them at least. A row naming only its volumes and wells over a
    // block whose ions the header above names is no header of its own.
    for (std::size_t below = row + 1; below < _table.size() && below <= row + 3; ++below) {
        int figures = 0;
        int named = 0;
        for (const int position : _imported_positions)
            if (number_at(below, position)) {
                ++figures;
                if (!cell_is_empty(row, position)) ++named;
            }
        if (figures > 0) return 3 * named >= 2 * figures;
    }
    return false;
}

bool DatasetBuilder::gives_a_unit_above(std::size_t from, std::size_t header) const
{
    const QStringList& keys = _table.keys();
    for (std::size_t r = from; r < header; ++r)
        for (const int position : _imported_positions)
            if (!cell_is_empty(r, position) && unit_of_header_text(trim_text(_table.cell(r, position, keys[position]))))
                return true;
    return false;
}

DatasetBuilder::UnitsRowBelow DatasetBuilder::units_row_below(std::size_t header) const
{
    const std::size_t below = header + 1;
    if (below >= _table.size() || row_is_blank(below)
        || row_number_of(static_cast<std::int64_t>(below) + 1) > row_number_of(static_cast<std::int64_t>(below)) + 1)
        return UnitsRowBelow::none;
    const QStringList& keys = _table.keys();
    bool units = false;
    bool other = false;
    for (const int position : _imported_positions) {
        if (cell_is_empty(below, position)) continue;
        const QString text = trim_text(_table.cell(below, position, keys[position]));
        if (reads_as_no_unit(text)) continue;
        if (!std::isnan(parse_number(text)) || !reads_as_unit(text)) return UnitsRowBelow::none;
        units = true;
        // The unit the first table gives the column: its units row's, or the review's.
        const auto first = _row_units.find(trimmed(keys[position]));
        const auto given = _arguments.column_units.find(keys[position]);
        if (!(first != _row_units.end() && casefold_equal(first->second, text))
            && !(given != _arguments.column_units.end() && casefold_equal(given->second, text)))
            other = true;
    }
    if (!units) return UnitsRowBelow::none;
    return other ? UnitsRowBelow::its_own : UnitsRowBelow::the_first_tables;
}

std::size_t DatasetBuilder::first_row_of_table_at(std::size_t header) const
{
    // The rows right above another table's header that hold no number, parted from the
    // first table's records by a blank row (the next table's title, its group row over
    // its blocks), are that table's, never records of the first: read with it, a group
    // row gives its block its unit, as the review reads it.
    const QStringList& keys = _table.keys();
    const auto holds_a_number = [&](std::size_t r) {
        return std::any_of(_imported_positions.begin(), _imported_positions.end(), [&](int position) {
            return !cell_is_empty(r, position)
                   && !std::isnan(parse_plain_number(trim_text(_table.cell(r, position, keys[position]))));
        });
    };
    const auto parted = [&](std::size_t r) {
        return row_is_blank(r - 1)
               || row_number_of(static_cast<std::int64_t>(r) + 1) > row_number_of(static_cast<std::int64_t>(r)) + 1;
    };
    std::size_t from = header;
    while (from > _data_from + 1 && !parted(from) && !row_is_blank(from - 1) && !holds_a_number(from - 1)) --from;
    return from < header && from > _data_from && parted(from) ? from : header;
}

void DatasetBuilder::find_rows_among_records()
{
    // Far enough for a row's memory to come while the rows before it are read.
    constexpr std::size_t kRowsFetchedAhead = 8;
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
        // Rows no analysis by their label or their cells, and rows of zeros.
        std::vector<std::pair<std::size_t, NoAnalysis>> no_analysis;
        std::vector<std::size_t> zeros;
        // Rows of figures named by a formula ("Sum*0.5"), judged by their figures below.
        std::vector<std::size_t> formulas;
        // Rows with numbers, none of them a chemistry figure (a station's code, route and
        // time beside the analyses).
        std::vector<std::size_t> figureless;
        // Rows named by a publication ("Lin et al. (2023)"), judged by how many there are.
        std::vector<std::size_t> citations;
        std::size_t named = 0;
        std::size_t cited = 0;  // names that hold a publication beside other words
    };
    const bool named_rows = !_generated_names && _identifier_index >= 0;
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
            // The label columns stand far from the first cells (a mode's or a note's
            // column at the end of a wide row), and every row's are read below.
            if (row + kRowsFetchedAhead < to) _table.fetch_ahead(row + kRowsFetchedAhead, _label_positions);
            // The first filled cell of a row of statistics holds its label.
            int first = -1;
            std::optional<std::string_view> first_bytes;
            bool number = false;
            // Whether the row's first number is a chemistry figure other than 0 or a
            // code: the row is then no row of zeros.
            bool measured = false;
            const auto measures = [&](int position, double value) {
                return value != 0.0 && !is_missing_code(value) && position < static_cast<int>(_chemistry_at.size())
                       && _chemistry_at[static_cast<std::size_t>(position)];
            };
            for (const int position : _imported_positions) {
                // Read in place where the table keeps the bytes: most rows settle on
                // their first cells without a text made.
                if (const std::optional<std::string_view> bytes = _table.trimmed_bytes(row, position)) {
                    if (bytes->empty()) continue;
                    if (first < 0) {
                        first = position;
                        first_bytes = bytes;
                    }
                    const char c = bytes->front();
                    // Text that starts with a letter is no number.
                    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) continue;
                    if (const std::optional<double> value = fast_plain_number_ascii(*bytes);
                        value && std::isfinite(*value)) {
                        number = true;
                        measured = measures(position, *value);
                        break;
                    }
                } else {
                    if (cell_is_empty(row, position)) continue;
                    if (first < 0) first = position;
                }
                if (const double value = parse_number(_table.cell(row, position, keys[position])); !std::isnan(value)) {
                    number = true;
                    measured = measures(position, value);
                    break;
                }
            }
            if (first < 0) continue;
            // A publication in the sample column: the published analysis beside the
            // laboratory's, where the column names other analyses more often.
            if (named_rows && first == _identifier_index) {
                ++stretch.named;
                if (first_bytes ? may_read_as_citation(*first_bytes)
                                : may_read_as_citation(_table.cell(row, first, keys[first]).toStdString())) {
                    const QString name = _table.cell(row, first, keys[first]);
                    // A reference written out under the table ("Lin, X., et al. (2023) ..."), or
                    // a note beside a figure of no analysis, holds no chemistry figure: only a
                    // run named by its source is a compilation's.
                    if (reads_as_citation(name)) stretch.citations.push_back(row);
                    else if (number && holds_a_citation(name) && !holds_no_chemistry_figure(row)) ++stretch.cited;
                }
            }
            // A row whose label says what it holds instead (limits, methods, settings).
            if (const std::optional<NoAnalysis> kind = label_kind(row, first, first_bytes);
                kind && (*kind != NoAnalysis::methods || !number)) {
                // A name with a multiplication sign in it may be a sample's ("K*4"): a
                // row of figures so named is a calculation only where its figures are
                // those of other rows combined, which is judged once every row is known.
                if (*kind != NoAnalysis::calculations || !number || !names_a_formula(row, first)) {
                    stretch.no_analysis.emplace_back(row, *kind);
                    continue;
                }
                stretch.formulas.push_back(row);
            }
            if (!number) {
                stretch.without_number.push_back(row);
                continue;
            }
            if (!_unheaded_positions.empty() && holds_only_unheaded_figures(row)) {
                stretch.no_analysis.emplace_back(row, NoAnalysis::unheaded);
                continue;
            }
            // A row of a table without names that holds no chemistry value at all
            // (a pore water's leg, site and depth alone) is told of with those of zeros.
            // One that holds no chemistry figure at all is judged beside the analyses too.
            if (!measured && !_chemistry_positions.empty() && holds_only_zeros(row, _generated_names))
                stretch.zeros.push_back(row);
            if (!measured && holds_no_chemistry_figure(row)) stretch.figureless.push_back(row);
            if (may_hold_statistics(row, first, first_bytes) && !statistics_label(row).isEmpty())
                stretch.statistics.push_back(row);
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
        std::size_t skip_to = 0;
        for (const std::size_t row : stretch.without_number) {
            for (; s < stretch.statistics.size() && stretch.statistics[s] < row; ++s)
                if (stretch.statistics[s] > first_number) statistics.push_back(stretch.statistics[s]);
            if (row < first_number || (skip_to != 0 && row <= skip_to)) continue;
            if (repeats_header(row)) {
                // The header given again under its own title and a row that gives its
                // block a unit, parted from the records above by a blank row ("Low water
                // level", then "Molar concentration (mol/l)"), starts another table, as
                // the review reads it: read under the first header, the title and group
                // rows would be samples, and the block would take the first table's
                // units. Under a title alone (a run's name) the header given again only
                // goes on with the first table.
                if (const std::size_t from = first_row_of_table_at(row); from < row && gives_a_unit_above(from, row)) {
                    _tables_from = from;
                    break;
                }
                // So does the header given again over a row of units of its own.
                const UnitsRowBelow units_below = units_row_below(row);
                if (units_below == UnitsRowBelow::its_own) {
                    _tables_from = first_row_of_table_at(row);
                    break;
                }
                headers.push_back(row);
                // The first table's units row given again with it is the header's too.
                if (units_below == UnitsRowBelow::the_first_tables) {
                    headers.push_back(row + 1);
                    skip_to = row + 1;
                }
                continue;
            }
            if (starts_another_table(row)) {
                _tables_from = first_row_of_table_at(row);
                break;
            }
        }
        if (_tables_from != row_count) break;
        for (; s < stretch.statistics.size(); ++s)
            if (stretch.statistics[s] > first_number) statistics.push_back(stretch.statistics[s]);
    }
    // The rows no analysis by their labels or their cells, in row order. A column that
    // names publications as often as analyses is a column of references, and one whose
    // names hold their sources ("Andujar and Scaillet (2012)-MB-111") a compilation's,
    // where a run named by its source alone is an analysis of it: neither names the
    // published analysis beside the laboratory's, which stands alone among them.
    std::size_t citations = 0;
    std::size_t named = 0;
    std::size_t cited = 0;
    std::vector<std::size_t> citation_rows;
    for (const Stretch& stretch : surveyed) {
        citations += stretch.citations.size();
        named += stretch.named;
        cited += stretch.cited;
        citation_rows.insert(citation_rows.end(), stretch.citations.begin(), stretch.citations.end());
    }
    const bool publications = citations > 0 && citations * 2 < named && cited == 0;
    const auto alone = [&](std::size_t row) {
        const auto at = std::lower_bound(citation_rows.begin(), citation_rows.end(), row);
        return !(at != citation_rows.begin() && *std::prev(at) + 1 == row)
               && !(std::next(at) != citation_rows.end() && *std::next(at) == row + 1);
    };
    for (const Stretch& stretch : surveyed) {
        std::size_t c = 0;
        for (const auto& entry : stretch.no_analysis) {
            for (; publications && c < stretch.citations.size() && stretch.citations[c] < entry.first; ++c)
                if (stretch.citations[c] < _tables_from && alone(stretch.citations[c]))
                    _no_analysis.emplace_back(stretch.citations[c], NoAnalysis::citations);
            if (entry.first < _tables_from) _no_analysis.push_back(entry);
        }
        for (; publications && c < stretch.citations.size(); ++c)
            if (stretch.citations[c] < _tables_from && alone(stretch.citations[c]))
                _no_analysis.emplace_back(stretch.citations[c], NoAnalysis::citations);
    }
    {
        std::vector<std::size_t> zeros;
        for (const Stretch& stretch : surveyed)
            for (const std::size_t row : stretch.zeros)
                if (row < _tables_from) zeros.push_back(row);
        keep_zero_rows_that_measure_nothing(zeros);
        // A row that holds no chemistry figure is no analysis beside rows that hold some,
        // named or not, unless it measured something else (a soil's pH and exchangeable
        // cations). The rule of zeros may have told so already.
        std::vector<std::size_t> figureless;
        std::vector<std::size_t> without_figures;
        for (const Stretch& stretch : surveyed) {
            for (const std::size_t row : stretch.figureless)
                if (row < _tables_from) figureless.push_back(row);
            for (const std::size_t row : stretch.without_number)
                if (row < _tables_from && !std::binary_search(headers.begin(), headers.end(), row)
                    && holds_no_chemistry_figure(row) && !reads_as_group_title(row))
                    without_figures.push_back(row);
        }
        figureless.insert(figureless.end(), without_figures.begin(), without_figures.end());
        if (!figureless.empty() && holds_any_chemistry_figure()) {
            std::sort(figureless.begin(), figureless.end());
            keep_rows_short_of_the_analyses(figureless);
            std::vector<std::size_t> merged;
            std::set_union(zeros.begin(), zeros.end(), figureless.begin(), figureless.end(), std::back_inserter(merged));
            zeros = std::move(merged);
        }
        std::vector<std::pair<std::size_t, NoAnalysis>> rows;
        // A formula's row is told of as a calculation, its zeros too.
        std::vector<std::size_t> calculations;
        for (const Stretch& stretch : surveyed)
            for (const std::size_t row : stretch.formulas)
                if (row < _tables_from && (std::binary_search(zeros.begin(), zeros.end(), row) || combines_other_rows(row)))
                    calculations.push_back(row);
        for (const std::size_t row : calculations) rows.emplace_back(row, NoAnalysis::calculations);
        for (const std::size_t row : zeros)
            if (!std::binary_search(calculations.begin(), calculations.end(), row)) rows.emplace_back(row, NoAnalysis::zeros);
        // A group's title above its records, wherever it stands; and a name without
        // values that opens each of two blocks or more, right under the header or a blank
        // row, over records ("AZKS052" over its runs "D3", "D6", "AZKS003" after a blank
        // row over "F1091"), however like the runs' names it is written.
        std::vector<std::size_t> openers;
        if (!_generated_names && _identifier_index >= 0) {
            std::size_t first_filled = _data_from;
            while (first_filled < _tables_from && row_is_blank(first_filled)) ++first_filled;
            for (const Stretch& stretch : surveyed)
                for (const std::size_t row : stretch.without_number) {
                    if (row >= _tables_from || cell_is_empty(row, _identifier_index)) continue;
                    // Apart from the row above: a blank row between, or rows the reader
                    // passed over as blank (the rows' numbers skip them).
                    const bool apart = row > 0
                                       && (row_is_blank(row - 1)
                                           || row_number_of(static_cast<std::int64_t>(row) + 1)
                                                  > row_number_of(static_cast<std::int64_t>(row)) + 1);
                    if (row != first_filled && !apart) continue;
                    bool alone = true;
                    for (const int position : _imported_positions)
                        if (position != _identifier_index && !cell_is_empty(row, position)) alone = false;
                    if (!alone || row + 1 >= _tables_from) continue;
                    bool number = false;
                    for (const int position : _imported_positions)
                        if (!cell_is_empty(row + 1, position) && std::isfinite(cell_number(row + 1, position))) number = true;
                    if (number) openers.push_back(row);
                }
            if (openers.size() < 2) openers.clear();
        }
        for (const Stretch& stretch : surveyed)
            for (const std::size_t row : stretch.without_number)
                if (row < _tables_from && !std::binary_search(headers.begin(), headers.end(), row)
                    && (std::find(openers.begin(), openers.end(), row) != openers.end() || reads_as_group_title(row)))
                    rows.emplace_back(row, reads_as_session_label(first_text_of(row)) ? NoAnalysis::session_label
                                                                                      : NoAnalysis::group_title);
        // The lines without a figure right over the header given again, up to a blank
        // row, are the next block's title (a session's label, an export's "Oxide" line).
        if (!headers.empty()) {
            std::vector<std::size_t> bare;
            for (const Stretch& stretch : surveyed)
                for (const std::size_t row : stretch.without_number)
                    if (row < _tables_from) bare.push_back(row);
            const auto told = [&](std::size_t row) {
                return std::any_of(rows.begin(), rows.end(), [&](const auto& entry) { return entry.first == row; });
            };
            for (const std::size_t header : headers)
                for (std::size_t row = header; row > _data_from; --row) {
                    const std::size_t above = row - 1;
                    if (!std::binary_search(bare.begin(), bare.end(), above)
                        || std::binary_search(headers.begin(), headers.end(), above) || row_is_blank(above)
                        || row_number_of(static_cast<std::int64_t>(row) + 1)
                               > row_number_of(static_cast<std::int64_t>(row)) + 1)
                        break;
                    if (!told(above))
                        rows.emplace_back(above, reads_as_session_label(first_text_of(above)) ? NoAnalysis::session_label
                                                                                              : NoAnalysis::group_title);
                }
        }
        std::sort(rows.begin(), rows.end());
        std::vector<std::pair<std::size_t, NoAnalysis>> merged;
        std::merge(_no_analysis.begin(), _no_analysis.end(), rows.begin(), rows.end(), std::back_inserter(merged),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
        _no_analysis = std::move(merged);
    }
    find_sums_and_group_statistics(statistics);
    find_uncertainty_rows(statistics);
    find_replicate_means(statistics);
    find_deviation_rows(statistics);
    // Rows of zeros among the statistics are the statistics'.
    if (!_no_analysis.empty())
        statistics.erase(std::remove_if(statistics.begin(), statistics.end(),
                                        [&](std::size_t row) { return holds_no_analysis(row); }),
                         statistics.end());
    // A mark of a statistic names a row of statistics only where it stands as such
    // marks do: at the end of a block of analyses (the row under it is blank, or there is
    // none), beside other rows of statistics, or where its figures are a statistic of
    // the rows above it. A lone "Ave" among the analyses, with analyses right under it
    // and figures of its own, is a sample's name.
    {
        // A period's or a group's total given after each of its runs ("Annual" after each
        // site's months, "Total" after each group): a label of a sum that stands in two
        // rows or more names no sample.
        static const QSet<QString> sums = [] {
            QSet<QString> out;
            for (const char16_t* mark : sum_marks()) out.insert(QString::fromUtf16(mark));
            return out;
        }();
        QHash<QString, int> sum_labels;
        for (const std::size_t row : statistics) {
            QString key;
            for (const QChar c : casefold(statistics_label(row)))
                if (c.isLetterOrNumber()) key.append(c);
            if (sums.contains(key)) ++sum_labels[key];
        }
        const auto repeated_sum = [&](std::size_t row) {
            if (sum_labels.isEmpty()) return false;
            QString key;
            for (const QChar c : casefold(statistics_label(row)))
                if (c.isLetterOrNumber()) key.append(c);
            return sum_labels.value(key) >= 2;
        };
        static const QSet<QString> recoveries = [] {
            QSet<QString> out;
            for (const char16_t* mark : recovery_marks()) out.insert(QString::fromUtf16(mark));
            return out;
        }();
        std::vector<std::size_t> kept;
        for (std::size_t i = 0; i < statistics.size(); ++i) {
            const std::size_t row = statistics[i];
            const bool in_run = (i > 0 && statistics[i - 1] + 1 == row) || (i + 1 < statistics.size() && statistics[i + 1] == row + 1);
            // A standard's recoveries under each session's runs end the session's block
            // over a blank row the reader passed over too (the rows' numbers skip it).
            const bool ends_block = row + 1 >= _tables_from || row_is_blank(row + 1) || holds_no_analysis(row + 1)
                                    || (row_number_of(static_cast<std::int64_t>(row) + 2)
                                            > row_number_of(static_cast<std::int64_t>(row) + 1) + 1
                                        && recoveries.contains(normalize_column(statistics_label(row))));
            if (in_run || ends_block || summarises_rows_above(row) || repeated_sum(row)) kept.push_back(row);
        }
        statistics = std::move(kept);
    }
    find_reference_rows(statistics);
    // Rows of statistics at the table's end are the notes' (find_notes); those among
    // the records are named here, once the notes are known.
    std::merge(statistics.begin(), statistics.end(), headers.begin(), headers.end(), std::back_inserter(_left_out_rows));
    for (const std::size_t row : headers) warn(repeated_header_row_warning(row_number(static_cast<std::int64_t>(row) + 1)));
    _statistics_between = std::move(statistics);
    if (_tables_from == row_count) return;
    const std::int64_t first_line = row_number_of(static_cast<std::int64_t>(_tables_from) + 1);
    const std::int64_t last_line = row_number_of(static_cast<std::int64_t>(row_count));
    // A model's coefficients under the analyses (a regression's terms under a row naming
    // each term's estimate, its error and its t or p value, a title above it maybe) hold
    // no sample: every road says so of their rows, and none reads them as a table.
    const auto holds_model_coefficients = [&] {
        // The rows of the other table down to its first number: its title and its header.
        for (std::size_t r = _tables_from; r < row_count; ++r) {
            if (row_is_blank(r)) continue;
            QStringList across;
            bool number = false;
            for (int position = 0; position < static_cast<int>(keys.size()); ++position) {
                if (cell_is_empty(r, position)) continue;
                const QString text = trim_text(_table.cell(r, position, keys[position]));
                across.append(text);
                number = number || !std::isnan(parse_plain_number(text));
            }
            if (detail::reads_as_model_coefficients(across)) return true;
            if (number) return false;
        }
        return false;
    };
    if (holds_model_coefficients()) {
        const bool lines = _sheet_name.isEmpty();
        warn(first_line == last_line
                 ? (lines ? QStringLiteral("Line %1 names a model's coefficients (each term's estimate, its standard "
                                           "error and its t or p value), not samples: it was not imported.")
                          : QStringLiteral("Row %1 names a model's coefficients (each term's estimate, its standard "
                                           "error and its t or p value), not samples: it was not imported."))
                       .arg(first_line)
                 : (lines ? QStringLiteral("Lines %1 to %2 hold a model's coefficients (each term's estimate, its "
                                           "standard error and its t or p value), not samples: they were not imported.")
                          : QStringLiteral("Rows %1 to %2 hold a model's coefficients (each term's estimate, its "
                                           "standard error and its t or p value), not samples: they were not imported."))
                       .arg(first_line)
                       .arg(last_line));
        return;
    }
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
        // A normalisation's words stand where a unit would ("chondrite-normalized").
        const bool normalised = !_normalised_row_headers.empty()
                                && _normalised_row_headers.find(trimmed(keys[position])) != _normalised_row_headers.end();
        if (reads_as_unit(text) || (normalised && reads_as_normalisation(text))) {
            ++unit_cells;
            if (chemistry.contains(position) || normalised) ++chemistry_units;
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

bool DatasetBuilder::labels_limits_or_methods(std::size_t row) const
{
    const QString label = first_text_of(row);
    return reads_as_limit_label(label) || reads_as_method_label(label);
}

void DatasetBuilder::find_head_rows()
{
    // Only the first few filled rows: the header given again, a row of units, or both.
    const std::size_t row_count = _table.size();
    int filled = 0;
    // Lines labelled as the limits or the methods passed over above a units line: told
    // here, as the label's rule tells them, once the units line leaves them above the
    // records.
    std::vector<std::size_t> labelled;
    const auto tell_labelled = [&] {
        for (const std::size_t at : labelled) {
            const QString label = first_text_of(at);
            const NoAnalysis kind = reads_as_limit_label(label) ? NoAnalysis::limits : NoAnalysis::methods;
            for (const RecordKindRow& rule : record_kinds())
                if (rule.rule == kind)
                    warn(QString::fromUtf16(rule.one).arg(row_number(static_cast<std::int64_t>(at) + 1), quoted_text(label)));
        }
        labelled.clear();
    };
    for (std::size_t row = 0; row < row_count && filled < 3; ++row) {
        if (row_is_blank(row)) continue;
        ++filled;
        const std::int64_t data_index = static_cast<std::int64_t>(row) + 1;
        if (repeats_header(row)) {
            tell_labelled();
            warn(repeated_header_row_warning(row_number(data_index)));
            _data_from = row + 1;
            continue;
        }
        if (numbers_columns(row)) {
            tell_labelled();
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
            // A line labelled as the limits or the methods, left out by its label, may
            // stand above the units as well as under them.
            if (limits.isEmpty() && labels_limits_or_methods(row)) {
                labelled.push_back(row);
                continue;
            }
            if (limits.isEmpty()) break;
            constexpr qsizetype kLimitsNamed = 4;
            QString listed = limits.mid(0, kLimitsNamed).join(QStringLiteral(", "));
            if (limits.size() > kLimitsNamed) listed += QStringLiteral(", …");
            tell_labelled();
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
        tell_labelled();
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

namespace varonite {

namespace detail {

namespace {

// The longest key a label may have.
constexpr std::size_t kLongestLabelKey = 48;

// A label's key from ASCII bytes (letters and digits, lower-cased) written into `key`,
// its size; -1 where the text holds a character beyond ASCII, 0 where it runs too long to
// be a label or holds a figure and no multiplication sign (a sample's name, "B-12"; a
// label names no number, a formula of names "Spec1*Constant" aside).
long ascii_label_key(const unsigned char* text, std::size_t length, char (&key)[kLongestLabelKey])
{
    std::size_t size = 0;
    bool digit = false;
    bool star = false;
    for (std::size_t at = 0; at < length; ++at) {
        const unsigned char c = text[at];
        if (c >= 0x80) return -1;
        if (c >= 'A' && c <= 'Z') {
            if (size == kLongestLabelKey) return 0;
            key[size++] = static_cast<char>(c + 32);
        } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            if (size == kLongestLabelKey) return 0;
            digit = digit || c <= '9';
            key[size++] = static_cast<char>(c);
        } else if (c == '*') {
            star = true;
        }
    }
    return digit && !star ? 0 : static_cast<long>(size);
}

}  // namespace

std::optional<DatasetBuilder::NoAnalysis> DatasetBuilder::label_kind(std::size_t row, int first,
                                                                     std::optional<std::string_view> bytes) const
{
    if (first < 0) return std::nullopt;
    // A label starts with a letter; most first cells (a name "B-12", a figure) are told
    // apart by their bytes, and an ASCII text by its key, without a text made.
    if (!bytes) bytes = _table.trimmed_bytes(row, first);
    QString text;
    if (bytes) {
        if (bytes->empty()) return std::nullopt;
        // "#" before a word is "number of" ("# Cations").
        const std::size_t letter = bytes->front() != '#' ? 0 : bytes->size() > 2 && (*bytes)[1] == ' ' ? 2 : 1;
        if (letter >= bytes->size()) return std::nullopt;
        const char c = (*bytes)[letter];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) && static_cast<unsigned char>(c) < 0x80) return std::nullopt;
        // A figure and no multiplication sign: a sample's name, found by its first
        // figure ("S-12", "NIST612 - 1").
        if (std::memchr(bytes->data(), '*', bytes->size()) == nullptr
            && std::any_of(bytes->begin(), bytes->end(), [](char b) { return b >= '0' && b <= '9'; }))
            return std::nullopt;
        char key[kLongestLabelKey];
        const long size = ascii_label_key(reinterpret_cast<const unsigned char*>(bytes->data()), bytes->size(), key);
        if (size == 0) return std::nullopt;
        if (size > 0) {
            switch (label_kind_of_ascii_key(std::string_view(key, static_cast<std::size_t>(size)))) {
            case RecordLabel::limits: return NoAnalysis::limits;
            case RecordLabel::methods: return NoAnalysis::methods;
            case RecordLabel::settings: return NoAnalysis::settings;
            case RecordLabel::calculations: return NoAnalysis::calculations;
            case RecordLabel::references: return NoAnalysis::references;
            case RecordLabel::none:
                // A formula of names holds its multiplication sign.
                if (bytes->find('*') == std::string_view::npos) return std::nullopt;
                return reads_as_calculation_label(QString::fromLatin1(bytes->data(), static_cast<qsizetype>(bytes->size())))
                           ? std::optional<NoAnalysis>(NoAnalysis::calculations)
                           : std::nullopt;
            }
        }
        text = QString::fromUtf8(bytes->data(), static_cast<qsizetype>(bytes->size()));
    } else {
        text = trim_text(_table.cell(row, first, _table.keys()[first]));
        const qsizetype letter = text.startsWith(u'#') ? (text.size() > 2 && text[1] == u' ' ? 2 : 1) : 0;
        if (text.size() <= letter || !text[letter].isLetter()) return std::nullopt;
        // A figure in it and no multiplication sign: a sample's name, no label.
        if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); }) && !text.contains(u'*'))
            return std::nullopt;
    }
    if (reads_as_limit_label(text)) return NoAnalysis::limits;
    if (reads_as_method_label(text)) return NoAnalysis::methods;
    if (reads_as_setting_label(text)) return NoAnalysis::settings;
    if (reads_as_calculation_label(text)) return NoAnalysis::calculations;
    if (reads_as_reference_row_label(text)) return NoAnalysis::references;
    return std::nullopt;
}

bool DatasetBuilder::holds_only_zeros(std::size_t row, bool blank) const
{
    bool zero = blank;
    for (const int position : _chemistry_positions) {
        if (cell_is_empty(row, position)) continue;
        const double value = cell_number(row, position);
        if (value != 0.0 && !is_missing_code(value)) return false;
        zero = true;
    }
    return zero;
}

namespace {

// Whether a chemistry cell's text is a figure: a number, 0 and codes too (the zero rule
// judges those), or a value below detection ("<0,1"), whatever rule substitutes it.
bool text_is_chemistry_figure(const QString& text)
{
    if (text.startsWith(u'<') || text.startsWith(u'\u2264')) return true;
    const auto [value, censored] = parse_number_with_censoring(text);
    return !std::isnan(value) || censored.has_value();
}

}  // namespace

bool DatasetBuilder::holds_no_chemistry_figure(std::size_t row) const
{
    if (_chemistry_positions.empty()) return false;
    // A chemistry cell that holds a figure, one below detection or one written wrong
    // (told of as such) makes the row a record; a mark of a value not measured ("NA",
    // "-") does not.
    for (const int position : _chemistry_positions) {
        if (cell_is_empty(row, position)) continue;
        if (!std::isnan(cell_number(row, position))) return false;
        const QString text = trim_text(_table.cell(row, position, _table.keys()[position]));
        if (text_is_chemistry_figure(text) || !marks_no_value(text)) return false;
    }
    // A lone text is a note's, a title's or a name's, which their own rules tell.
    int filled = 0;
    for (const int position : _imported_positions)
        if (!cell_is_empty(row, position) && ++filled > 1) break;
    if (filled < 2) return false;
    const int name = _generated_names ? -1 : _identifier_index;
    return row_holds_value_besides(row, name);
}

void DatasetBuilder::keep_rows_short_of_the_analyses(std::vector<std::size_t>& rows) const
{
    if (rows.empty()) return;
    const QStringList& keys = _table.keys();
    const auto figure_at = [&](std::size_t row, int position) {
        if (cell_is_empty(row, position)) return false;
        return !std::isnan(cell_number(row, position))
               || text_is_chemistry_figure(trim_text(_table.cell(row, position, keys[position])));
    };
    // The columns besides the chemistry and the names; a sample's place is no figure of
    // what it holds.
    QSet<int> apart{_identifier_index};
    for (const FieldColumn& field : _coordinate_fields) apart.insert(field.index);
    std::vector<int> others;
    for (const int position : _imported_positions)
        if (!apart.contains(position) && !_chemistry_at[static_cast<std::size_t>(position)]) others.push_back(position);
    // The columns the analyses fill with a figure, in half of them at least, and those
    // whose figures are a time of day or a date and time as a workbook keeps them (from
    // 0 to 1; days since 1900, from 1954 to 2119), which a road that reads the cell's
    // style gives as text: the first analyses tell, a few thousand being as good as all.
    constexpr std::size_t kMostAnalyses = 4096;
    constexpr double kFirstDay = 20000.0;
    constexpr double kLastDay = 80000.0;
    std::vector<std::size_t> filled(others.size(), 0);
    std::vector<std::size_t> cells;  // how many cells each analysis fills
    std::vector<char> below_one(others.size(), 1);
    std::vector<char> days(others.size(), 1);
    std::size_t analyses = 0;
    for (std::size_t row = _data_from; row < _tables_from && analyses < kMostAnalyses; ++row) {
        if (std::binary_search(rows.begin(), rows.end(), row) || row_is_blank(row)) continue;
        bool analysis = false;
        for (const int position : _chemistry_positions)
            if (figure_at(row, position)) {
                analysis = true;
                break;
            }
        if (!analysis) continue;
        ++analyses;
        std::size_t written = 0;
        for (const int position : _imported_positions)
            if (!cell_is_empty(row, position)) ++written;
        cells.push_back(written);
        for (std::size_t k = 0; k < others.size(); ++k) {
            if (!figure_at(row, others[k])) continue;
            ++filled[k];
            const double value = cell_number(row, others[k]);
            if (!(value >= 0.0 && value < 1.0)) below_one[k] = 0;
            if (!(value >= kFirstDay && value < kLastDay)) days[k] = 0;
        }
    }
    std::vector<int> usual;
    for (std::size_t k = 0; k < others.size(); ++k)
        if (analyses > 0 && filled[k] * 2 >= analyses) usual.push_back(others[k]);
    // A row is a record of its own, whatever its chemistry lacks, where it gives a
    // measurement: a figure outside a time or a date with a fractional part (a pH, a
    // temperature) or in a column fewer than half the analyses fill (a size, an isotope
    // ratio), or figures in half the columns the analyses fill or more. One that gives
    // whole numbers alone where nearly every analysis gives them (a station's code, its
    // route) measured nothing.
    const auto time_or_day = [&](double value) {
        return (value >= 0.0 && value < 1.0) || (value >= kFirstDay && value < kLastDay);
    };
    const std::optional<std::size_t> last = last_row_with_chemistry_figure();
    std::size_t typical_cells = 0;
    if (!cells.empty()) {
        std::nth_element(cells.begin(), cells.begin() + static_cast<std::ptrdiff_t>(cells.size() / 2), cells.end());
        typical_cells = cells[cells.size() / 2];
    }
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [&](std::size_t row) {
                                  std::size_t given = 0;
                                  for (const int position : usual)
                                      if (figure_at(row, position)) ++given;
                                  if (given > 0 && given * 2 >= usual.size()) return true;
                                  bool number = false;
                                  for (std::size_t k = 0; k < others.size(); ++k) {
                                      if (cell_is_empty(row, others[k])) continue;
                                      const double value = cell_number(row, others[k]);
                                      if (!std::isfinite(value)) continue;
                                      number = true;
                                      // A 0 is the rule of zeros' to judge, with the row's
                                      // chemistry (a total of 0 beside a failed spot).
                                      if (value == 0.0) return true;
                                      if (filled[k] > 0 ? below_one[k] || days[k] : time_or_day(value)) continue;
                                      if (value != std::floor(value) || filled[k] * 2 < analyses) return true;
                                  }
                                  // Texts alone beside a place among the analyses are a
                                  // record of what they name, unless its chemistry cells
                                  // say nothing was measured ("NA"); below the last
                                  // analysis, a legend or a note, unless it fills half as
                                  // many cells as an analysis does, as a record would.
                                  if (number) return false;
                                  if (!last || row <= *last) return !marks_chemistry_unmeasured(row);
                                  // Under it too, a record whose chemistry cells all say so
                                  // (a site's `""` in each) measured nothing.
                                  if (marks_chemistry_unmeasured(row)) return false;
                                  std::size_t written = 0;
                                  for (const int position : _imported_positions)
                                      if (!cell_is_empty(row, position)) ++written;
                                  return written * 2 >= typical_cells;
                              }),
               rows.end());
}

bool DatasetBuilder::marks_chemistry_unmeasured(std::size_t row) const
{
    for (const int position : _chemistry_positions)
        if (!cell_is_empty(row, position)) return true;
    return false;
}

std::optional<std::size_t> DatasetBuilder::last_row_with_chemistry_figure() const
{
    for (std::size_t row = _tables_from; row > _data_from; --row)
        for (const int position : _chemistry_positions)
            if (!cell_is_empty(row - 1, position)
                && (!std::isnan(cell_number(row - 1, position))
                    || text_is_chemistry_figure(trim_text(_table.cell(row - 1, position, _table.keys()[position])))))
                return row - 1;
    return std::nullopt;
}

bool DatasetBuilder::holds_any_chemistry_figure() const
{
    for (std::size_t row = _data_from; row < _tables_from; ++row)
        for (const int position : _chemistry_positions)
            if (!cell_is_empty(row, position)
                && (!std::isnan(cell_number(row, position))
                    || text_is_chemistry_figure(trim_text(_table.cell(row, position, _table.keys()[position])))))
                return true;
    return false;
}

bool DatasetBuilder::holds_only_unheaded_figures(std::size_t row) const
{
    bool figure = false;
    std::size_t u = 0;
    for (const int position : _imported_positions) {
        const bool unheaded = u < _unheaded_positions.size() && _unheaded_positions[u] == position;
        if (unheaded) ++u;
        if (cell_is_empty(row, position)) continue;
        if (!unheaded || std::isnan(cell_number(row, position))) return false;
        figure = true;
    }
    return figure;
}

void DatasetBuilder::keep_zero_rows_that_measure_nothing(std::vector<std::size_t>& rows) const
{
    if (rows.empty()) return;
    // Only the columns of numbers that are no chemistry, no name and no field.
    QSet<int> named(_chemistry_positions.begin(), _chemistry_positions.end());
    named.insert(_identifier_index);
    for (const FieldColumn& field : _text_fields) named.insert(field.index);
    for (const FieldColumn& field : _coordinate_fields) named.insert(field.index);
    std::vector<int> others;
    for (const int position : _imported_positions)
        if (!named.contains(position)) others.push_back(position);
    // Whether a column gives a number in every row: a sample's place, not a measurement.
    // A cell of the table's code for no value gives none (a compilation writing 0 for a
    // water temperature not taken measured it in the rows that give one), except under
    // a header of a place, whose 0 is one (a section's top at 0 cm).
    QHash<int, bool> every_row;
    const auto fills_every_row = [&](int position) {
        auto known = every_row.constFind(position);
        if (known != every_row.constEnd()) return *known;
        const bool place = names_a_place(_table.keys()[position]);
        bool filled = true;
        for (std::size_t r = _data_from; r < _tables_from && filled; ++r)
            if (!row_is_blank(r)
                && (cell_is_empty(r, position)
                    || (!place && (is_missing_code_at(cell_number(r, position), position, r)
                                   || (_zero_code_everywhere && cell_number(r, position) == 0.0)))))
                filled = false;
        every_row.insert(position, filled);
        return filled;
    };
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [&](std::size_t row) {
                                  // A row of failed formulas ("#NUM!" beside zeros) is
                                  // told of as such; a name that starts with '#' ("#1006")
                                  // is judged as any other name.
                                  for (const int position : _imported_positions)
                                      if (!cell_is_empty(row, position)
                                          && is_spreadsheet_error(trim_text(_table.cell(row, position, _table.keys()[position]))))
                                          return true;
                                  for (const int position : others) {
                                      const double value = cell_number(row, position);
                                      if (std::isnan(value) || value == 0.0 || is_missing_code(value)) continue;
                                      if (!fills_every_row(position)) return true;
                                  }
                                  return false;
                              }),
               rows.end());
    keep_zero_rows_where_zero_is_the_code(rows);
}

namespace {

// The variables no analysis of a table's kind lacks: a rock's main oxides, a water's
// major ions. A 0 under one of them is no measured figure where the table writes it
// nowhere else.
bool never_zero_in_an_analysis(const QString& variable, bool water_table)
{
    static const QSet<QString> rock{QStringLiteral("SiO2"), QStringLiteral("Al2O3"), QStringLiteral("FeO"),
                                    QStringLiteral("Fe2O3"), QStringLiteral("FeOT"),  QStringLiteral("Fe2O3T"),
                                    QStringLiteral("MgO"),  QStringLiteral("CaO"),   QStringLiteral("Na2O"),
                                    QStringLiteral("K2O")};
    static const QSet<QString> water{QStringLiteral("Ca"), QStringLiteral("Mg"),  QStringLiteral("Na"),
                                     QStringLiteral("K"),  QStringLiteral("Cl"),  QStringLiteral("SO4"),
                                     QStringLiteral("HCO3")};
    return water_table ? water.contains(variable) : rock.contains(variable);
}

}  // namespace

void DatasetBuilder::keep_zero_rows_where_zero_is_the_code(std::vector<std::size_t>& rows) const
{
    if (rows.empty()) return;
    // A 0 is a figure (an assay at 0.00, a lone column's 0 or -0, a barren interval's
    // 0 under Au, Ag and Cu): a row of zeros is an analysis unless the table shows 0 is
    // its code for a value not measured. It does where the row has no name of its own,
    // or where the row writes 0 in two columns or more of variables no analysis lacks
    // (a water's calcium and chloride) that no row measuring something writes 0 in. A
    // row that holds the table's negative code and no 0 stays no analysis.
    if (_generated_names || _identifier_index < 0) return;
    // Where 0 is the table's code, a row of zeros holds codes alone.
    if (is_missing_code(0.0) || _zero_code_everywhere) return;
    const std::vector<std::size_t> zero_rows(rows.begin(), rows.end());  // sorted, as found
    const auto measures = [&](std::size_t row) {
        for (const int position : _chemistry_positions) {
            const double value = cell_number(row, position);
            if (!std::isnan(value) && value != 0.0 && !is_missing_code(value)) return true;
        }
        return false;
    };
    // The columns that cannot be 0 in an analysis and hold 0 only in rows of zeros.
    std::vector<int> coded;
    for (const ChemistryColumn& column : _chemistry_columns) {
        if (column.index < 0 || !never_zero_in_an_analysis(column.canonical, _water_table)) continue;
        bool zero_as_figure = false;
        for (std::size_t r = _data_from; r < _tables_from && !zero_as_figure; ++r) {
            if (std::binary_search(zero_rows.begin(), zero_rows.end(), r) || cell_is_empty(r, column.index)) continue;
            if (cell_number(r, column.index) == 0.0 && measures(r)) zero_as_figure = true;
        }
        if (!zero_as_figure) coded.push_back(column.index);
    }
    // A figure in the sample column where the analyses are named by texts ("-1", "8" of a
    // diagram's helper line under "AZ18 WHT01"): no name of its own.
    const auto name_is_a_figure = [&](std::size_t row) {
        return !std::isnan(parse_plain_number(trim_text(_table.cell(row, _identifier_index, _identifier_column))));
    };
    std::optional<bool> analyses_named_by_figures;
    const auto figures_name_analyses = [&] {
        if (!analyses_named_by_figures) {
            analyses_named_by_figures = false;
            for (std::size_t r = _data_from; r < _tables_from; ++r)
                if (!cell_is_empty(r, _identifier_index) && measures(r) && name_is_a_figure(r)) {
                    analyses_named_by_figures = true;
                    break;
                }
        }
        return *analyses_named_by_figures;
    };
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [&](std::size_t row) {
                                  if (cell_is_empty(row, _identifier_index)) return false;
                                  if (name_is_a_figure(row) && !figures_name_analyses()) return false;
                                  // A row of the table's negative code alone measured nothing.
                                  bool zero = false;
                                  for (const int position : _chemistry_positions)
                                      if (!cell_is_empty(row, position) && cell_number(row, position) == 0.0) zero = true;
                                  if (!zero) return false;
                                  int zeros = 0;
                                  for (const int position : coded)
                                      if (!cell_is_empty(row, position) && cell_number(row, position) == 0.0) ++zeros;
                                  return zeros < 2;
                              }),
               rows.end());
}

void DatasetBuilder::find_positions_of_rows()
{
    // Each imported column's place, for the columns kept apart and the elements' only.
    QHash<QString, int> position_of;
    if (!_column_map.kept_apart.empty() || !_element_headers.isEmpty())
        for (std::size_t k = 0; k < _imported_positions.size(); ++k)
            position_of.insert(_dataset.imported_columns[static_cast<qsizetype>(k)], _imported_positions[k]);
    QSet<int> chemistry;
    for (const ChemistryColumn& column : _chemistry_columns) {
        chemistry.insert(column.index);
        for (const ChemistrySource& source : column.alternatives) chemistry.insert(source.index);
    }
    for (const ColumnKeptApart& column : _column_map.kept_apart)
        if (const auto at = position_of.constFind(column.header); at != position_of.constEnd()) chemistry.insert(*at);
    for (auto element = _element_headers.constBegin(); element != _element_headers.constEnd(); ++element)
        if (const auto at = position_of.constFind(element.key()); at != position_of.constEnd()) chemistry.insert(*at);
    // The figures of a row whose units cell names no unit they convert from, kept apart
    // under "(unit not given)", are still that row's measured figures: the row is a sample.
    if (_arguments.rows_in_one_unit)
        for (const auto& [key, of] : _arguments.rows_in_one_unit->apart) chemistry.insert(_table.column(key));
    chemistry.remove(-1);
    _chemistry_positions.assign(chemistry.begin(), chemistry.end());
    std::sort(_chemistry_positions.begin(), _chemistry_positions.end());
    _chemistry_at.assign(static_cast<std::size_t>(_table.keys().size()), 0);
    for (const int position : _chemistry_positions) _chemistry_at[static_cast<std::size_t>(position)] = 1;
    // A reader names a column under a blank header cell by its place ("Column 3").
    static const QRegularExpression place(QStringLiteral("^Column [1-9][0-9]*$"));
    for (std::size_t k = 0; k < _imported_positions.size(); ++k) {
        const QString& column = _dataset.imported_columns[static_cast<qsizetype>(k)];
        const QString shown = shown_header(column);
        if (shown.startsWith(u"Column ") && place.match(shown).hasMatch()) _unheaded_positions.push_back(_imported_positions[k]);
    }
}

void DatasetBuilder::warn_rows_of_no_analysis()
{
    struct Kind {
        std::int64_t rows = 0;
        std::size_t first = 0;
    };
    std::array<Kind, static_cast<std::size_t>(NoAnalysis::count)> kinds{};
    for (const auto& [row, kind] : _no_analysis) {
        if (row < _data_from || row >= _tables_from) continue;
        Kind& k = kinds[static_cast<std::size_t>(kind)];
        if (k.rows++ == 0) k.first = row;
    }
    // Each rule's words from the table of kinds, in its order.
    for (const RecordKindRow& rule : record_kinds()) {
        const NoAnalysis kind = rule.rule;
        const Kind& k = kinds[static_cast<std::size_t>(kind)];
        if (k.rows == 0) continue;
        const QString row = row_number(static_cast<std::int64_t>(k.first) + 1);
        QString label = first_text_of(k.first);
        if ((kind == NoAnalysis::sums || kind == NoAnalysis::limits || kind == NoAnalysis::recoveries)
            && label.isEmpty()) {
            // A row of figures alone is told by its first: "Cl 76.8045".
            for (const int position : _chemistry_positions)
                if (!cell_is_empty(k.first, position)) {
                    label = trimmed(shown_header(_table.keys()[position])) + u' '
                            + QString::number(cell_number(k.first, position));
                    break;
                }
        }
        if (kind == NoAnalysis::unheaded || kind == NoAnalysis::zeros) {
            for (const int position : _imported_positions)
                if (!cell_is_empty(k.first, position)) {
                    label = trim_text(_table.cell(k.first, position, _table.keys()[position]));
                    if (kind == NoAnalysis::unheaded) label = trimmed(_table.keys()[position]) + QStringLiteral(": ") + label;
                    break;
                }
        }
        if (k.rows == 1) {
            warn(QString::fromUtf16(rule.one).arg(row, quoted_text(label)));
        } else if (rule.names_each_row) {
            // Each row, by its number, the first ones where they are many.
            QStringList numbers;
            for (const auto& [at, of] : _no_analysis) {
                if (of != kind || at < _data_from || at >= _tables_from) continue;
                if (numbers.size() == static_cast<qsizetype>(ROWS_NAMED_MOST)) {
                    numbers.append(QStringLiteral("…"));
                    break;
                }
                numbers.append(row_number(static_cast<std::int64_t>(at) + 1));
            }
            warn(QString::fromUtf16(rule.many).arg(grouped_digits(k.rows), numbers.join(QStringLiteral(", ")),
                                                   quoted_text(label)));
        } else {
            warn(QString::fromUtf16(rule.many).arg(grouped_digits(k.rows), row, quoted_text(label)));
        }
    }
}

}  // namespace detail

}  // namespace varonite
