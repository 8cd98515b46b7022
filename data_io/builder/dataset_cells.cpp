// A row's cells as every row rule reads them, below the rules themselves: a cell's
// number, the header given again, the label of a summary statistic.

#include "data_io/builder/dataset_builder_detail.h"
#include "data_io/builder/row_rules.h"

#include <limits>

namespace varonite {

namespace detail {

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

bool DatasetBuilder::names_the_column_as_the_sheet_did(const QString& text, const QString& column) const
{
    if (_arguments.column_sources.empty()) return false;
    // A header of several lines is shown with its lines joined ("Cl | mg/L"): the header
    // given again writes its name line.
    const QString shown = shown_header(column);
    if (casefold_equal(text, trimmed(shown))) return true;
    const QStringList lines = shown.split(QStringLiteral(" | "));
    return lines.size() > 1
           && std::any_of(lines.begin(), lines.end(), [&](const QString& line) { return casefold_equal(text, trimmed(line)); });
}

bool DatasetBuilder::repeats_header(std::size_t row) const
{
    const QStringList& keys = _table.keys();
    int repeated = 0;
    for (const int position : _imported_positions) {
        if (cell_is_empty(row, position)) continue;
        const QString text = trim_text(_table.cell(row, position, keys[position]));
        // A review names a column by its role ("Sample" for the sheet's "Name"): the
        // header given again is the one the worksheet wrote.
        if (!casefold_equal(text, trimmed(keys[position])) && !names_the_column_as_the_sheet_did(text, keys[position]))
            return false;
        ++repeated;
    }
    return repeated >= 2;
}

double DatasetBuilder::cell_number(std::size_t row, int column) const
{
    if (cell_is_empty(row, column)) return std::numeric_limits<double>::quiet_NaN();
    // A figure whose reading the column's decimal mark decides ("52.123") is read as a
    // decimal: the rules that ask here tell only a figure from none, and zero or a code
    // from any other figure, which either reading does alike.
    char separator = 0;
    if (const std::optional<double> value = _table.plain_number(row, column, &separator)) return *value;
    return parse_number(trim_text(_table.cell(row, column, _table.keys()[column])));
}

}  // namespace detail

}  // namespace varonite
