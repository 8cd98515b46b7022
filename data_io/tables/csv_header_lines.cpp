// The header search's use in a CSV text, as csv_header_lines.h says.

#include "data_io/tables/csv_header_lines.h"

#include "data_io/layout/table_layout_rules.h"
#include "data_io/rows/import_rows.h"

#include <QByteArrayView>

#include <cstring>
#include <optional>
#include <utility>

namespace varonite::detail::csv {

namespace {

// The warning for the blank lines a file opens with, which are passed over to the
// header below them.
void warn_leading_blank_lines(std::int64_t lines, QStringList& warnings)
{
    if (lines <= 0) return;
    const QString warning =
        lines == 1 ? QStringLiteral("Line 1 holds no values and was skipped; the header was read from line 2.")
                   : QStringLiteral("Lines 1 to %1 hold no values and were skipped; the header was read from line %2.")
                         .arg(grouped_count(lines))
                         .arg(grouped_count(lines + 1));
    warnings.prepend(warning);
}

}  // namespace

// The warning for the lines above the header that were passed over: blank lines
// alone, a title among them, or lines that name fewer of the columns than the header.
void warn_lines_above_header(std::int64_t lines, const HeaderPlace& place, QStringList& warnings)
{
    if (!place.below_title) {
        warn_leading_blank_lines(lines, warnings);
        return;
    }
    QString warning;
    const QString named = grouped_count(static_cast<std::int64_t>(place.named));
    if (place.named_above == 0 && !place.title_above)
        // Lines of several cells that name no column the import knows: whether they are a
        // title or a header in words it does not know, nothing shows.
        warning = lines == 1 ? QStringLiteral("Line 1 names no column the import knows and was skipped; the header was "
                                              "read from line 2, which names %1 column(s) the import knows.")
                                   .arg(named)
                             : QStringLiteral("Lines 1 to %1 name no column the import knows and were skipped; the "
                                              "header was read from line %2, which names %3 column(s) the import knows.")
                                   .arg(grouped_count(lines), grouped_count(lines + 1), named);
    else if (place.named_above == 0)
        warning = lines == 1
                      ? QStringLiteral("Line 1 names no columns (a title) and was skipped; the header was read from line 2.")
                      : QStringLiteral("Lines 1 to %1 name no columns (a title) and were skipped; the header was read "
                                       "from line %2.")
                            .arg(grouped_count(lines))
                            .arg(grouped_count(lines + 1));
    else
        // The lines above name columns too: what decided is only that the header names more.
        warning = lines == 1
                      ? QStringLiteral("The header was read from line 2, which names %1 columns the import knows, "
                                       "more than line 1 (%2); line 1 was skipped.")
                            .arg(grouped_count(static_cast<std::int64_t>(place.named)))
                            .arg(grouped_count(static_cast<std::int64_t>(place.named_above)))
                      : QStringLiteral("The header was read from line %1, which names %2 columns the import knows, "
                                       "more than any line above it (%3 at most); lines 1 to %4 were skipped.")
                            .arg(grouped_count(lines + 1))
                            .arg(grouped_count(static_cast<std::int64_t>(place.named)))
                            .arg(grouped_count(static_cast<std::int64_t>(place.named_above)))
                            .arg(grouped_count(lines));
    warnings.prepend(warning);
}

namespace {

// The lines the header search reads, each as its trimmed cells (a blank line an empty
// list), with the span of each record's cells in the bytes. A title block of lines of
// one cell at most that reaches past the search (a laboratory report's front matter)
// is passed over, however long, to detail::TITLE_LINES_PASSED_OVER lines: the search
// starts at the first wider line, and `title_lines` counts the lines passed over.
struct SearchedLines {
    std::vector<QStringList> records;
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    std::size_t title_lines = 0;
    bool quoted = false;  // a quote stands among the lines read
};

std::optional<SearchedLines> searched_lines(const QByteArray& bytes, const CsvDialect& dialect)
{
    const char* data = bytes.constData();
    const std::size_t size = static_cast<std::size_t>(bytes.size());
    // The line under the last one searched is read too: a header is judged by what
    // lies under it.
    constexpr std::size_t kRead = kTitleSearchRecords + 1;
    const auto end_after = [&](std::size_t from, std::size_t count) {
        std::size_t end = from;
        for (std::size_t lines = 0; lines < count && end < size; ++lines) {
            const char* lf = static_cast<const char*>(std::memchr(data + end, '\n', size - end));
            end = lf ? static_cast<std::size_t>(lf - data) + 1 : size;
        }
        return end;
    };
    std::size_t end = end_after(0, kRead);
    if (end > kTitleSearchBytes) return std::nullopt;
    SearchedLines out;
    const auto read = [&](std::size_t limit) {
        out.records.clear();
        out.spans.clear();
        std::string unescaped;
        parse_csv(bytes, 0, limit, dialect, unescaped, [&](const std::vector<CsvGrid::Cell>& record) {
            QStringList cells;
            if (!record_is_blank(bytes, unescaped, record))
                for (const CsvGrid::Cell& cell : record) cells.append(detail::trimmed(cell_text(bytes, unescaped, cell)));
            out.records.push_back(std::move(cells));
            out.spans.emplace_back(record.empty() ? 0 : record.front().offset,
                                   record.empty() ? 0 : record.back().offset + record.back().size);
        });
        out.quoted = std::memchr(data, static_cast<char>(dialect.quote.unicode()), limit) != nullptr;
    };
    try {
        read(end);
        const auto title_count = [&] {
            std::size_t k = 0;
            while (k < out.records.size() && detail::reads_as_title_line(out.records[k])) ++k;
            return k;
        };
        std::size_t titles = title_count();
        if (titles >= kTitleSearchRecords) {
            // The title reaches past the search: the lines under it are read too.
            end = end_after(0, detail::TITLE_LINES_PASSED_OVER + kRead);
            if (end > kTitleSearchBytes) end = kTitleSearchBytes;
            read(end);
            titles = title_count();
            if (titles < out.records.size() && titles >= kTitleSearchRecords) {
                out.title_lines = titles;
                out.records.erase(out.records.begin(), out.records.begin() + static_cast<std::ptrdiff_t>(titles));
                out.spans.erase(out.spans.begin(), out.spans.begin() + static_cast<std::ptrdiff_t>(titles));
            }
        }
        if (out.records.size() > kRead) {
            out.records.resize(kRead);
            out.spans.resize(kRead);
        }
    } catch (const UnclosedQuote&) {
        return std::nullopt;
    }
    return out;
}

}  // namespace

HeaderPlace header_place(const QByteArray& bytes, const CsvDialect& dialect)
{
    // Only the first lines are parsed; a quoted field that runs past them leaves the
    // header where the first filled line is.
    const std::optional<SearchedLines> lines = searched_lines(bytes, dialect);
    if (!lines) return {};
    HeaderPlace place = header_place_in_lines(lines->records);
    if (!place.headerless && !place.block) {
        const auto at = static_cast<std::size_t>(place.records_before);
        if (at < lines->records.size())
            place.short_by_one = detail::header_short_by_one(
                lines->records[at], std::vector<QStringList>(lines->records.begin() + static_cast<std::ptrdiff_t>(at) + 1,
                                                             lines->records.end()));
    }
    if (!place.headerless && place.records_before > 0
        && static_cast<std::size_t>(place.records_before) <= lines->records.size())
        place.line_above = lines->records[static_cast<std::size_t>(place.records_before) - 1];
    if (lines->title_lines > 0) {
        // Lines passed over as a title's: with none read under them, they are all the
        // lines above the header.
        if (place.records_before == 0) place.title_above = true;
        place.records_before += static_cast<std::int64_t>(lines->title_lines);
        place.below_title = true;
    }
    return place;
}

void name_fields_by_the_line_above(const HeaderPlace& place, QStringList& trimmed_header)
{
    if (!place.line_above.isEmpty()) detail::take_the_unit_of_a_line_above(place.line_above, trimmed_header);
}

void name_fields_of_short_header(const HeaderPlace& place, QStringList& trimmed_header)
{
    if (place.short_by_one) trimmed_header.prepend(QString());
}

void warn_short_header(const HeaderPlace& place, std::int64_t header_line, QStringList& warnings)
{
    if (!place.short_by_one) return;
    warnings.append(QStringLiteral("Line %1 names one field fewer than the records under it, as a table written with "
                                   "its row names does: the first field of each record was read as a column without a "
                                   "header.")
                        .arg(grouped_count(header_line)));
}

// An instrument's export names its isotopes over groups of columns on one line and
// what each column holds on the next (grouped_two_line_header): the two lines are
// written again as one header line over an empty line, so that the columns are named
// by their group's variable and every line keeps its number. A file whose first lines
// hold a quote is left as it is.
void join_grouped_header(QByteArray& bytes, CsvDialect& dialect)
{
    const std::optional<SearchedLines> lines = searched_lines(bytes, dialect);
    if (!lines || lines->quoted) return;
    const std::vector<QStringList>& records = lines->records;
    // Only the header line and the next can be joined: where no two lines could be such
    // a header, the header is not looked for.
    bool may_join = false;
    for (std::size_t k = 0; k + 1 < records.size() && !may_join; ++k)
        may_join = !records[k].isEmpty() && !records[k + 1].isEmpty()
                   && detail::may_be_grouped_two_line_header(records[k], records[k + 1]);
    if (!may_join) return;
    const HeaderPlace place = header_place_in_lines(records);
    const auto k = static_cast<std::size_t>(place.records_before);
    if (place.headerless || k + 1 >= records.size() || records[k].isEmpty() || records[k + 1].isEmpty()) return;
    const std::optional<QStringList> names = detail::grouped_two_line_header(records[k], records[k + 1]);
    if (!names) return;
    const char* data = bytes.constData();
    const std::size_t size = static_cast<std::size_t>(bytes.size());
    std::size_t rest = lines->spans[k + 1].second;
    if (rest < size && data[rest] == '\r') ++rest;
    if (rest < size && data[rest] == '\n') ++rest;
    const QString delimiter(dialect.delimiter);
    QStringList cells;
    for (QString name : *names) {
        if (name.contains(dialect.delimiter)) name = dialect.quote + name.replace(dialect.quote, QString(2, dialect.quote)) + dialect.quote;
        cells.append(name);
    }
    QByteArray joined = bytes.left(static_cast<qsizetype>(lines->spans[k].first));
    joined += cells.join(delimiter).toUtf8();
    joined += "\n\n";
    joined += QByteArrayView(data + rest, static_cast<qsizetype>(size - rest));
    bytes = std::move(joined);
    dialect.grouped_header_line = static_cast<std::int64_t>(k + lines->title_lines) + 1;
}

// The header cut before a block beside the table.
void cut_before_block(const HeaderPlace& place, QStringList& trimmed_header)
{
    if (place.block && trimmed_header.size() > place.block->first_column) trimmed_header.resize(place.block->first_column);
}

// The names of the columns of a file without a header row: their places.
QStringList place_names(qsizetype width)
{
    QStringList names;
    for (qsizetype k = 0; k < width; ++k) names.append(QStringLiteral("Column %1").arg(k + 1));
    return names;
}

// The warning for a file whose first filled line is a record: no line was taken for
// the header.
QString headerless_warning(std::int64_t line, qsizetype width)
{
    return QStringLiteral("Line %1 names no columns and holds values like the lines below it: the file has no header "
                          "row, so no record was taken for one. Its columns were named 'Column 1' to 'Column %2'.")
        .arg(grouped_count(line))
        .arg(grouped_count(width));
}

}  // namespace varonite::detail::csv
