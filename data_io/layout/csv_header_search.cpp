#include "data_io/layout/csv_header_search.h"

#include "data_io/layout/long_table_layout.h"
#include "data_io/layout/table_layout_rules.h"
#include "data_io/numbers/missing_values.h"
#include "data_io/recognition/field_normalization.h"
#include "data_io/recognition/header_recognition.h"
#include "data_io/recognition/instrument_families.h"

#include "core/number_text.h"

#include <QHash>

#include <algorithm>

namespace varonite::detail {

namespace {

// What kind of column a header text names: none (0), the samples, a variable, a text
// field or a coordinate. Kept per text: a wide header repeats a few texts many times.
using ColumnKinds = QHash<QString, int>;
int column_kind(const QString& text, ColumnKinds& kinds)
{
    if (text.isEmpty()) return 0;
    auto it = kinds.constFind(text);
    if (it != kinds.constEnd()) return *it;
    int kind = 0;
    if (names_a_column(text)) {
        const ColumnMap map = detect_columns({text});
        kind = map.sample ? 1 : !map.chemistry.empty() ? 2 : !map.text.empty() ? 3 : map.coordinates.empty() ? 0 : 4;
    }
    // An element no variable reads names its column as a variable does: a sulphide's
    // "S", "Co", "Ni" under a title are its header.
    if (kind == 0 && text.size() <= 24 && element_header(text)) kind = 2;
    kinds.insert(text, kind);
    return kind;
}

// Whether `below` gives the unit (and basis) of the variable `header` names: a unit
// written with that variable's name or basis alone ("mg/L SO4-S" under "SO4").
bool gives_the_unit_of(const QString& header, const QString& below)
{
    if (!unit_of_header_text(below)) return false;
    const ColumnMap upper = detect_columns({header});
    const ColumnMap lower = detect_columns({below});
    if (upper.chemistry.empty() || lower.chemistry.empty()) return false;
    return upper.chemistry.begin()->first == lower.chemistry.begin()->first;
}

// The kinds of the cells of a line that are known only among the others of their line,
// as every road reads a header row: an instrument's concentration beside another member
// of its family ("Mg Concentration" beside "Mg Error 1s") is a variable, and where no
// cell names the samples, one that misspells a name of them ("Sampe-ID") beside the
// chemistry names them. Empty for a line whose cells are each known, or unknown, alone.
QHash<QString, int> kinds_read_together(const QStringList& line, ColumnKinds& kinds)
{
    QHash<QString, int> together;
    QStringList texts;
    bool sample = false;
    bool chemistry = false;
    for (const QString& text : line) {
        if (text.isEmpty() || parse_number_text(text) || reads_as_missing_value(text)) continue;
        const int kind = column_kind(text, kinds);
        sample = sample || kind == 1;
        chemistry = chemistry || kind == 2;
        texts.append(text);
    }
    if (texts.size() < 2) return together;
    const InstrumentFamilies families = instrument_families(texts);
    if (!families.empty())
        for (const QString& text : texts)
            if (column_kind(text, kinds) == 0 && families.member(text) == FamilyMember::concentration) {
                together.insert(text, 2);
                chemistry = true;
            }
    if (sample || !chemistry) return together;
    if (const std::optional<QString> name = detect_columns(texts).sample; name && column_kind(*name, kinds) == 0)
        together.insert(*name, 1);
    return together;
}

// How many cells of line `k` name the column below them (see above). What stands below
// a cell is the next filled cell of its column, on a line that does not repeat line
// `k`: an empty cell of one record says nothing about the column. A variable's name over
// another variable's name or a word is a value among names ("Ca" over "Mg"); a missing-value mark
// below ("NA", "n.d.") is a value, whatever element it also spells; a sample's name that
// reads like a mineral ("A") still stands under its header.
std::size_t columns_named(const std::vector<QStringList>& records, std::size_t k, ColumnKinds& kinds)
{
    const QStringList& line = records[k];
    // A mark of no value given in several cells of the line ("NA" under a limit, a
    // flag, a guideline of each result) is a record's, never a header naming sodium
    // more than once.
    QHash<QString, int> marks;
    for (const QString& text : line)
        if (!text.isEmpty() && reads_as_missing_value(text)) ++marks[text];
    const QHash<QString, int> together = kinds_read_together(line, kinds);
    std::size_t named = 0;
    for (qsizetype c = 0; c < line.size(); ++c) {
        const int kind = together.isEmpty() ? column_kind(line[c], kinds) : together.value(line[c], column_kind(line[c], kinds));
        if (kind == 0) continue;
        if (marks.value(line[c]) > 1) continue;
        const QString* below = nullptr;
        for (std::size_t b = k + 1; b < records.size() && below == nullptr; ++b) {
            const QStringList& next = records[b];
            if (next.isEmpty() || next == line || c >= next.size() || next[c].isEmpty()) continue;
            below = &next[c];
        }
        if (below != nullptr && !reads_as_missing_value(*below)) {
            // A variable's name stands over its values, or over its unit: over a name or
            // a word it is a value among names itself ("A" over "B").
            if (kind == 2 && !parse_number_text(*below) && !unit_of_header_text(*below)) continue;
            // A unit and basis under the variable it gives ("mg/L SO4-S" under "SO4") is its
            // column's unit line, not another name.
            if (column_kind(*below, kinds) == kind && !(kind == 2 && gives_the_unit_of(line[c], *below))) continue;
        }
        ++named;
    }
    return named;
}

// Whether `line` is the units line of `above`: two cells at least, and most of those that
// name a variable, give the unit of the variable above them ("mg/l Na" under "Na"), as
// a turned water table's units column reads once turned. Such a line is the header's
// units, never the header, however many variables its units name.
bool gives_the_units_of_line(const QStringList& above, const QStringList& line, ColumnKinds& kinds)
{
    qsizetype variables = 0;
    qsizetype units = 0;
    for (qsizetype c = 0; c < line.size(); ++c) {
        if (column_kind(line[c], kinds) != 2) continue;
        ++variables;
        if (c < above.size() && gives_the_unit_of(above[c], line[c])) ++units;
    }
    return units >= 2 && 2 * units >= variables;
}

// Whether line `k` holds values of the columns that an earlier line names: under the
// variables that line names (two at least), only numbers, below-detection values and
// missing-value marks ("NA", "n.d.", "-", "<LOD"), one at least. Such a line is a
// record, however many of its cells spell a known name ("NA" is sodium's symbol too),
// and the header is never at or below it.
bool reads_as_record_below(const std::vector<QStringList>& records, std::size_t first, std::size_t k,
                           ColumnKinds& kinds)
{
    const QStringList& line = records[k];
    for (std::size_t h = first; h < k; ++h) {
        const QStringList& above = records[h];
        if (above.isEmpty()) continue;
        int variables = 0;
        int values = 0;
        bool other = false;
        for (qsizetype c = 0; c < above.size() && !other; ++c) {
            if (column_kind(above[c], kinds) != 2) continue;
            ++variables;
            if (c >= line.size() || line[c].isEmpty()) continue;
            if (parse_number_text(line[c]) || reads_as_missing_value(line[c])) ++values;
            else other = true;
        }
        if (!other && variables >= 2 && values >= 1) return true;
    }
    return false;
}

// Whether the first filled line is a record rather than a header (a file written
// without its header row), judged against the next filled line.
bool reads_as_headerless(const std::vector<QStringList>& records, std::size_t first, ColumnKinds& kinds)
{
    for (std::size_t b = first + 1; b < records.size(); ++b) {
        if (records[b].isEmpty()) continue;
        return detail::reads_as_headerless(records[first], records[b],
                                           [&](const QString& text) { return column_kind(text, kinds) != 0; });
    }
    return false;
}

// Whether the next filled line after `first` names two columns the detector knows and
// holds no more numbers than texts.
bool names_below(const std::vector<QStringList>& records, std::size_t first, ColumnKinds& kinds)
{
    for (std::size_t b = first + 1; b < records.size(); ++b) {
        if (records[b].isEmpty()) continue;
        if (detail::reads_as_values(records[b])) return false;
        const auto known = std::count_if(records[b].begin(), records[b].end(),
                                         [&](const QString& text) { return column_kind(text, kinds) != 0; });
        return known >= 2;
    }
    return false;
}

// The words or figures of a field divided by white space.
qsizetype space_divided_parts(const QString& field)
{
    qsizetype parts = 0;
    bool in_part = false;
    for (const QChar c : field) {
        const bool space = c.isSpace();
        if (!space && !in_part) ++parts;
        in_part = !space;
    }
    return parts;
}

// Whether the first filled line and the next are each one field of as many parts between
// spaces (three at least, one fewer on the header where it names no row names): a table
// written with spaces between its fields ("\"SampleCode\" \"Li\" \"Be\"").
bool reads_as_space_separated(const std::vector<QStringList>& records, std::size_t first)
{
    if (records[first].size() != 1) return false;
    for (std::size_t b = first + 1; b < records.size(); ++b) {
        if (records[b].isEmpty()) continue;
        if (records[b].size() != 1) return false;
        // A quoted header word may hold a space of its own ("upstream_area km2"), and a
        // line of values may start with a row's name the header does not name.
        const qsizetype header = space_divided_parts(records[first].front());
        const qsizetype below = space_divided_parts(records[b].front());
        return header >= 3 && below >= 3 && std::abs(header - below) <= std::max<qsizetype>(2, header / 10);
    }
    return false;
}

}  // namespace

HeaderPlace header_place_in_lines(const std::vector<QStringList>& records)
{
    // The lines read: those searched and the one under the last.
    constexpr std::size_t kRead = kTitleSearchRecords + 1;
    std::size_t first = 0;
    while (first < records.size() && records[first].isEmpty()) ++first;
    if (first >= records.size()) return {};
    std::size_t best = first;
    std::size_t best_named = 0;
    std::vector<std::size_t> named_by_line(records.size(), 0);
    ColumnKinds kinds;
    bool values_seen = false;
    for (std::size_t k = first; k < records.size() && k < kTitleSearchRecords; ++k) {
        const QStringList& line = records[k];
        if (line.isEmpty()) continue;
        // A first line of numbers over a line of names (years over the columns they
        // group) is a title's line; over values it is the first record.
        const bool numbers_over_names = k == first && detail::reads_as_values(line)
                                        && !reads_as_headerless(records, first, kinds) && names_below(records, first, kinds);
        if (!numbers_over_names
            && (detail::reads_as_values(line) || (k > first && reads_as_record_below(records, first, k, kinds)))) {
            values_seen = true;
            break;
        }
        bool below = false;
        for (std::size_t b = k + 1; b < records.size() && !below; ++b) below = !records[b].isEmpty() && records[b] != line;
        // A line with nothing under it names no column of values.
        if (!below) break;
        // A line that names a model's coefficients' columns (estimate, error, t and p
        // values): under a title it is still the table's header, as a sheet's.
        if (reads_as_model_coefficients(line)) {
            best = k;
            break;
        }
        if (k > first) {
            std::size_t above = k - 1;
            while (above > first && records[above].isEmpty()) --above;
            if (gives_the_units_of_line(records[above], line, kinds)) continue;
        }
        const std::size_t named = columns_named(records, k, kinds);
        named_by_line[k] = named;
        if (named > best_named) {
            best = k;
            best_named = named;
        }
    }
    // A line that names the columns of a table of one result per line is its header:
    // the parameters down its lines name variables, and no line under it is a header,
    // however many of them a line of them names. Asked only where a line below the
    // first would be the header.
    for (std::size_t k = first; k < best; ++k)
        if (!records[k].isEmpty() && long_table_layout_of_lines(records, k)) {
            best = k;
            best_named = named_by_line[k];
            break;
        }
    // The header line and the lines under it, for a block beside the table.
    const auto block_under = [&](std::size_t header) {
        std::vector<QStringList> lines;
        for (std::size_t k = header; k < records.size(); ++k)
            if (!records[k].isEmpty()) lines.push_back(records[k]);
        return detail::side_block(lines);
    };
    if (best == first) {
        HeaderPlace none;
        none.headerless = reads_as_headerless(records, first, kinds);
        // A title that runs past the search: its first line would be read as the header.
        none.past_search = !none.headerless && !values_seen && records.size() == kRead
                           && std::none_of(records[first].begin(), records[first].end(),
                                           [&](const QString& text) { return column_kind(text, kinds) != 0; });
        none.named = best_named;
        none.space_separated = reads_as_space_separated(records, first);
        if (!none.headerless) none.block = block_under(first);
        return none;
    }
    HeaderPlace place;
    place.records_before = static_cast<std::int64_t>(best);
    place.below_title = true;
    place.named = best_named;
    // A title's lines hold a caption, or a label and its value: at most two cells each,
    // as a sideways table's title is judged. Wider lines that name no column may as well
    // be a header in words the import does not know over its records.
    constexpr qsizetype kTitleCells = 2;
    place.title_above = true;
    for (std::size_t k = first; k < best; ++k) {
        place.named_above = std::max(place.named_above, named_by_line[k]);
        const auto filled = std::count_if(records[k].begin(), records[k].end(),
                                          [](const QString& cell) { return !cell.isEmpty(); });
        if (filled > kTitleCells) place.title_above = false;
    }
    place.block = block_under(best);
    return place;
}

void warn_block(const HeaderPlace& place, QStringList& warnings)
{
    if (!place.block) return;
    warnings.append(detail::side_block_warning(QString::number(place.block->first_column + 1),
                                               QString::number(place.block->last_column + 1), place.block->first_text));
}

// The warning of a search in which no line names a column the import knows. Where the
// lines are each one field of words between spaces, that is why; otherwise nothing shows
// whether a title runs past the search or the file names its columns in words the import
// does not know, and the warning says only what was done.
QString space_separated_fields_warning()
{
    return QStringLiteral("The file's fields are divided by spaces, which the import does not read as a separator: "
                          "each line was read as one field. Save the file with commas, semicolons or tabs between its "
                          "fields and import it again.");
}

void warn_header_past_search(const HeaderPlace& place, QStringList& warnings)
{
    if (place.space_separated) {
        warnings.prepend(space_separated_fields_warning());
        return;
    }
    if (!place.past_search) return;
    warnings.prepend(QStringLiteral("None of the first %1 lines names a column the import knows, so the first line was "
                                    "read as the header (the header is looked for in the first %1 lines).")
                         .arg(kTitleSearchRecords));
}

bool header_short_by_one(const QStringList& header, const std::vector<QStringList>& below)
{
    if (header.size() < 2 || header.front().isEmpty()) return false;
    constexpr int kLinesJudged = 8;
    int judged = 0;
    for (const QStringList& line : below) {
        if (line.isEmpty()) continue;
        if (line.size() != header.size() + 1 || line.back().isEmpty() || line.front().isEmpty()) return false;
        if (++judged == kLinesJudged) break;
    }
    return judged > 0;
}

}  // namespace varonite::detail
