// The tables a CSV text holds turned, as csv_turned_tables.h says.

#include "data_io/tables/csv_turned_tables.h"

#include "data_io/layout/long_table_layout.h"
#include "data_io/layout/sideways_phases.h"

#include "data_io/layout/table_layout_rules.h"
#include "data_io/layout/two_column_analysis.h"
#include "data_io/rows/import_rows.h"
#include "data_io/rows/sample_naming.h"
#include "data_io/tables/csv_cells.h"

#include "core/errors.h"
#include "core/text_utils.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace varonite::detail::csv {

namespace {

// The largest file a sideways table is looked for in: such tables hold a line per
// element, so they are small.
constexpr qsizetype kSidewaysMaxBytes = qsizetype(8) << 20;

}  // namespace

QString sideways_warning()
{
    return QStringLiteral("The file holds one sample per column (its first column names the elements): it was read "
                          "turned, one sample per row.");
}

namespace {

// Lines of at most this many filled cells above a sideways table's first line are its title.
constexpr std::size_t kSidewaysTitleCells = 2;
// The first line's names judged, at most.
constexpr std::size_t kSidewaysHeaderCells = 256;
// At most this many title lines, as the header search reaches.
constexpr std::size_t kSidewaysTitleLines = 32;

// A table laid out sideways (elements in rows, samples in columns: "Sample,BAS-1,BAS-2"
// over "SiO2,49.1,48.7") is turned into one sample per row before it is read, so every
// road reads it as the table it is. A table is sideways when its first line names no
// two chemistry columns, while its first column names at least three and more columns
// than its first line does. The text is written again with the same delimiter, quoting
// the cells that need it.
QStringList trimmed_texts_of(const QStringList& cells)
{
    QStringList out;
    out.reserve(cells.size());
    for (const QString& cell : cells) out.append(detail::trimmed(cell));
    return out;
}

}  // namespace

void turn_sideways_table(const QString& path, QByteArray& bytes, CsvDialect& dialect)
{
    // The first record and the first column are judged before any other cell is read.
    std::string unescaped;
    QStringList header;
    // The first line's cells as they stand, blanks kept: a table of one result per line
    // is judged by the cells under each of its names.
    QStringList header_line;
    QStringList first_column;
    bool have_header = false;
    std::size_t records = 0;
    std::size_t title_lines = 0;  // filled lines above the first line
    std::int64_t title_line_number = 0;  // of the last of them, counted as lines
    const auto filled = [&](const std::vector<CsvGrid::Cell>& record) {
        return std::any_of(record.begin(), record.end(), [&](const CsvGrid::Cell& cell) {
            return !blank_trimmed(cell_view(bytes, unescaped, cell)).empty();
        });
    };
    // Most files name their columns across their first record: the rest is not read.
    struct NamedAcross {};
    std::size_t lines_seen = 0;
    // The records under the first line, for a table of one result per line.
    std::vector<QStringList> opening;
    // A line of two cells above the table, a title unless variables and values follow.
    std::optional<QStringList> held;
    std::int64_t held_line = 0;
    const auto take_held_as_title = [&] {
        held.reset();
        if (++title_lines > kSidewaysTitleLines) throw NamedAcross{};
        title_line_number = held_line;
    };
    // A line of a sideways table of one sample: a known variable, then a number.
    const auto gives_variable_and_value = [&](const std::vector<CsvGrid::Cell>& record) {
        return record.size() >= 2
               && detail::gives_variable_and_value(detail::trimmed(cell_text(bytes, unescaped, record[0])),
                                                   detail::trimmed(cell_text(bytes, unescaped, record[1])));
    };
    try {
        parse_csv(bytes, dialect, unescaped, [&](const std::vector<CsvGrid::Cell>& record) {
            ++lines_seen;
            if (record.empty() || !filled(record)) return;
            if (++records > detail::SIDEWAYS_MAX_LINES) throw NamedAcross{};
            if (!have_header) {
                // A sideways table's first line names samples, which name no variable:
                // the first of a wide line's names tell it (a line of a million names
                // is not read as texts for this).
                std::size_t filled_cells = 0;
                for (const CsvGrid::Cell& cell : record) {
                    if (blank_trimmed(cell_view(bytes, unescaped, cell)).empty()) continue;
                    if (++filled_cells > kSidewaysHeaderCells) continue;
                    header.append(detail::trimmed(cell_text(bytes, unescaped, cell)));
                }
                // A title's line or two above the table are passed over, as the header
                // search passes over them. A sideways table of one sample is two cells
                // wide too: its lines give a variable and its value ("SiO2,50.1"), and
                // the line of two cells right above them names the sample. Whether a
                // line of two cells is a title is known only from the line after it.
                if (filled_cells <= kSidewaysTitleCells) {
                    // A line that names the samples' column and a variable ("Sample,La")
                    // is the header of a table of one variable, never a title: its lines
                    // below are records, whatever their names read as.
                    if (detail::names_variables_across(header)) throw NamedAcross{};
                    if (gives_variable_and_value(record)) {
                        have_header = true;
                        first_column.append(header.front());
                        if (held) {
                            // The line above names the sample: it is the table's first line.
                            header = *held;
                            held.reset();
                            ++records;
                        } else {
                            // No line names the sample: the table starts with its values.
                            header.clear();
                        }
                        return;
                    }
                    if (held) take_held_as_title();
                    if (filled_cells == kSidewaysTitleCells && !blank_trimmed(cell_view(bytes, unescaped, record.front())).empty()) {
                        held = header;
                        held_line = static_cast<std::int64_t>(lines_seen);
                    } else {
                        held_line = static_cast<std::int64_t>(lines_seen);
                        take_held_as_title();
                    }
                    header.clear();
                    --records;
                    return;
                }
                if (held) take_held_as_title();
                have_header = true;
                if (record.size() <= 256)
                    for (const CsvGrid::Cell& cell : record) header_line.append(detail::trimmed(cell_text(bytes, unescaped, cell)));
                // A table of one result per line names its analytes down a column too,
                // but each line is a result, not a variable: it is never turned.
                if (detail::names_variables_across(header)) throw NamedAcross{};
                return;
            }
            const QString first = detail::trimmed(cell_text(bytes, unescaped, record.front()));
            if (!first.isEmpty()) first_column.append(first);
            // A record wider than any table of one result per line is read for none.
            if (opening.size() <= LONG_TABLE_HEADER_RECORDS && record.size() <= 256) {
                QStringList texts;
                for (const CsvGrid::Cell& cell : record) texts.append(detail::trimmed(cell_text(bytes, unescaped, cell)));
                opening.push_back(std::move(texts));
            }
        });
    } catch (const NamedAcross&) {
        return;
    } catch (const UnclosedQuote&) {
        return;  // the reading that follows says so
    }
    if (records < 4 || !detail::lies_sideways(header, first_column)) return;
    // A table of one result per line names its parameters down a column too, each line a
    // result: by what its cells hold, it is never turned.
    opening.insert(opening.begin(), header_line.isEmpty() ? header : header_line);
    if (long_table_layout_of_lines(opening, 0)) return;
    // Turned, the text would be held several times over: a large file is refused for
    // what it is rather than read as samples named "SiO2", "TiO2", ...
    if (bytes.size() > kSidewaysMaxBytes)
        throw InvalidValueError(
            QStringLiteral("File ") + quoted_text(QFileInfo(path).fileName())
            + QStringLiteral(" holds one sample per column (its first column names the elements), and at %1 MB it is "
                             "too large to be turned into one sample per row (%2 MB at most). Save it with one "
                             "sample per row (transposed) and import that file.")
                  .arg(megabytes_text(bytes.size(), Rounding::up))
                  .arg(megabytes_text(kSidewaysMaxBytes, Rounding::down)));

    // The lines from the table's first on, blank lines kept: an export may hold further
    // tables under the first (their uncertainties, limits, normalised values), which are
    // no values of its samples.
    std::vector<QStringList> lines;
    std::vector<std::int64_t> line_numbers;
    unescaped.clear();
    std::size_t titles_left = title_lines;
    std::int64_t line_number = 0;
    parse_csv(bytes, dialect, unescaped, [&](const std::vector<CsvGrid::Cell>& record) {
        ++line_number;
        const bool is_filled = !record.empty() && filled(record);
        if (is_filled && titles_left > 0) {
            --titles_left;
            return;
        }
        if (titles_left > 0 || (!is_filled && lines.empty())) return;
        QStringList cells;
        if (is_filled)
            for (const CsvGrid::Cell& cell : record) cells.append(cell_text(bytes, unescaped, cell));
        lines.push_back(std::move(cells));
        line_numbers.push_back(line_number);
    });
    std::vector<QStringList> trimmed_lines;
    trimmed_lines.reserve(lines.size());
    for (const QStringList& line : lines) trimmed_lines.push_back(trimmed_texts_of(line));
    // Read by its cells, a table whose columns give words of its lines is no table of samples.
    if (!trimmed_lines.empty()
        && !detail::sideways_columns_hold_figures({trimmed_lines.begin() + 1, trimmed_lines.end()}))
        return;
    const detail::SidewaysPhases phases = detail::sideways_phases(trimmed_lines);
    const std::vector<detail::SidewaysBlock>& blocks = phases.left_out;
    const std::size_t end = phases.phases.size() > 1 ? phases.phases[1].lines.front()
                            : blocks.empty()        ? lines.size()
                                                    : blocks.front().first_line;
    for (const detail::SidewaysBlock& block : blocks)
        dialect.sideways_notes.append(
            detail::sideways_block_warning(block, line_numbers[block.first_line], line_numbers[block.last_line], false));
    const QString delimiter(dialect.delimiter);
    const QString quote(dialect.quote);
    const auto quoted = [&](QString cell) {
        if (cell.contains(dialect.delimiter) || cell.contains(dialect.quote) || cell.contains(u'\n') || cell.contains(u'\r'))
            cell = quote + cell.replace(quote, quote + quote) + quote;
        return cell;
    };
    if (phases.reads_phases() && !detail::last_column_gives_units(trimmed_lines)) {
        // Each phase's column an analysis of its own, named as the phases name it.
        dialect.sideways_notes += detail::sideways_phases_warnings(phases, line_numbers, false);
        const detail::TurnedSideways turned_phases = detail::turn_sideways_phases(trimmed_lines, phases);
        QStringList head;
        for (const std::size_t line : turned_phases.header_lines)
            head.append(quoted(lines[line].isEmpty() ? QString() : lines[line].front()));
        QString turned = head.join(delimiter) + u'\n';
        for (const detail::TurnedSideways::Record& record : turned_phases.records) {
            QStringList cells;
            for (std::size_t f = 0; f < record.lines.size(); ++f) {
                QString cell;
                if (const std::size_t line = record.lines[f]; line != detail::NO_LINE && record.column < lines[line].size())
                    cell = lines[line][record.column];
                if (f == turned_phases.name_field && !record.name.isEmpty()) cell = record.name;
                cells.append(quoted(cell));
            }
            turned += cells.join(delimiter) + u'\n';
        }
        bytes = turned.toUtf8();
        dialect.turned = true;
        dialect.title_lines_turned = title_lines > 0 ? title_line_number : 0;
        return;
    }
    std::vector<QStringList> rows;
    for (std::size_t i = 0; i < end; ++i)
        if (!lines[i].isEmpty()) rows.push_back(std::move(lines[i]));
    detail::move_last_units_column_beside_the_names(rows, 0, rows.size());
    qsizetype width = 0;
    for (const QStringList& record : rows) width = std::max(width, record.size());
    QString turned;
    for (qsizetype c = 0; c < width; ++c) {
        QStringList line;
        for (const QStringList& record : rows) line.append(quoted(c < record.size() ? record[c] : QString()));
        turned += line.join(delimiter) + u'\n';
    }
    bytes = turned.toUtf8();
    dialect.turned = true;
    dialect.title_lines_turned = title_lines > 0 ? title_line_number : 0;
}

// One analysis written down two columns (a variable and its value on each line, under
// a head such as "Element,Concentration" or none), or three with the values' units, is
// one sample: its text is written again as a header of its variables (with their
// units) over one record. The sample is named by the head
// of the column of values, or where that says what the values are (or there is no
// head), after the file, as the workbook review names it after its sheet.
void turn_two_column_analysis(const QString& path, QByteArray& bytes, CsvDialect& dialect)
{
    if (bytes.size() > kSidewaysMaxBytes) return;
    constexpr std::size_t kMostLines = 4096;
    std::string unescaped;
    std::vector<std::array<QString, 3>> lines;
    bool third_column = false;  // a column of units beside the values
    std::vector<std::int64_t> line_numbers;  // of each filled line, counted as lines
    std::int64_t lines_seen = 0;
    struct NoTwoColumnAnalysis {};
    try {
        parse_csv(bytes, dialect, unescaped, [&](const std::vector<CsvGrid::Cell>& record) {
            ++lines_seen;
            bool filled = false;
            for (std::size_t i = 0; i < record.size(); ++i) {
                if (blank_trimmed(cell_view(bytes, unescaped, record[i])).empty()) continue;
                if (i >= 3) throw NoTwoColumnAnalysis{};
                third_column = third_column || i == 2;
                filled = true;
            }
            if (!filled) return;
            if (lines.size() >= kMostLines) throw NoTwoColumnAnalysis{};
            line_numbers.push_back(lines_seen);
            const auto cell = [&](std::size_t i) {
                return record.size() > i ? detail::trimmed(cell_text(bytes, unescaped, record[i])) : QString();
            };
            lines.push_back({cell(0), cell(1), cell(2)});
        });
    } catch (const NoTwoColumnAnalysis&) {
        return;
    } catch (const UnclosedQuote&) {
        return;  // the reading that follows says so
    }
    std::optional<TwoColumnAnalysis> analysis;
    if (third_column) {
        analysis = two_column_analysis(lines);
    } else {
        std::vector<std::pair<QString, QString>> pairs;
        for (const auto& line : lines) pairs.emplace_back(line[0], line[1]);
        analysis = two_column_analysis(pairs);
    }
    if (!analysis) return;
    const QString quote(dialect.quote);
    const auto quoted = [&](QString cell) {
        if (cell.contains(dialect.delimiter) || cell.contains(dialect.quote) || cell.contains(u'\n')
            || cell.contains(u'\r'))
            cell = quote + cell.replace(quote, quote + quote) + quote;
        return cell;
    };
    QStringList header{QStringLiteral("Sample")};
    // Named as the rows of a table without names are: after the file, numbered.
    QStringList record{
        quoted(analysis->sample_name.value_or(generated_sample_name(QFileInfo(path).completeBaseName(), 1)))};
    for (std::size_t i = analysis->first_value_line(); i < lines.size(); ++i) {
        header.append(quoted(analysis->header_of_line(i, lines[i][0])));
        record.append(quoted(lines[i][1]));
    }
    const QString delimiter(dialect.delimiter);
    bytes = (header.join(delimiter) + u'\n' + record.join(delimiter) + u'\n').toUtf8();
    dialect.turned = true;
    // The title above the head is told as above a sideways table.
    dialect.title_lines_turned = analysis->title_lines > 0 ? line_numbers[analysis->title_lines - 1] : 0;
}

}  // namespace varonite::detail::csv
