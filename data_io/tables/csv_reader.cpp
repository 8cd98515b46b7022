// The CSV reader: the file's bytes checked and its dialect found, records parsed
// as they are read, and the table or grid built from them.

#include "data_io/rows/csv_grid.h"
#include "data_io/layout/csv_header_search.h"
#include "data_io/tables/csv_file_bytes.h"
#include "data_io/tables/csv_tokenizer.h"
#include "data_io/recognition/field_normalization.h"
#include "data_io/tables/csv_reader.h"
#include "data_io/recognition/header_recognition.h"
#include "data_io/rows/import_rows.h"
#include "data_io/numbers/censored_values.h"
#include "data_io/numbers/missing_values.h"
#include "data_io/layout/table_layout_rules.h"
#include "data_io/rows/sample_naming.h"
#include "data_io/layout/two_column_analysis.h"
#include "data_io/rows/unheaded_columns.h"

#include "core/errors.h"
#include "core/file_errors.h"
#include "core/number_text.h"
#include "core/text_utils.h"
#include "platform/memory_allocator.h"
#include "platform/thread_parts.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

namespace varonite {

using detail::CsvDialect;
using detail::CsvGrid;
using detail::BytesLookedAt;
using detail::LargeFileCuts;
using detail::HeaderPlace;
using detail::first_wide_byte;
using detail::read_in_parts;
using detail::valid_utf8_from;
using detail::RowsInQuotes;
using detail::UnclosedQuote;
using detail::blank_trimmed;
using detail::header_place_in_lines;
using detail::kTitleSearchBytes;
using detail::kTitleSearchRecords;
using detail::parse_csv;
using detail::warn_block;
using detail::warn_header_past_search;

// ---------------------------------------------------------------------------------
// CSV reader

namespace {

// Counts the candidate delimiters outside double quotes on each of the first lines of
// the sample and picks the one whose count is the same, and not zero, on most lines.
std::optional<QChar> detect_delimiter(const QString& sample)
{
    const QChar candidates[] = {u',', u';', u'\t', u'|'};
    std::vector<std::vector<int>> counts(4);
    int lines = 0;
    bool quoted = false;
    std::array<int, 4> current{};
    bool line_has_content = false;
    auto end_line = [&]() {
        if (line_has_content) {
            for (int k = 0; k < 4; ++k) counts[k].push_back(current[k]);
            ++lines;
        }
        current.fill(0);
        line_has_content = false;
    };
    for (qsizetype i = 0; i < sample.size() && lines < 50; ++i) {
        const QChar c = sample[i];
        if (c == u'"') {
            quoted = !quoted;
            line_has_content = true;
            continue;
        }
        if (!quoted && (c == u'\n' || c == u'\r')) {
            end_line();
            continue;
        }
        line_has_content = true;
        if (quoted) continue;
        for (int k = 0; k < 4; ++k)
            if (c == candidates[k]) ++current[k];
    }
    end_line();
    if (lines == 0) return std::nullopt;
    int best = -1;
    double best_score = 0.0;
    for (int k = 0; k < 4; ++k) {
        // The most frequent non-zero count and how many lines share it.
        std::map<int, int> frequency;
        for (int n : counts[k])
            if (n > 0) ++frequency[n];
        int mode_lines = 0;
        int mode_count = 0;
        for (const auto& [n, f] : frequency)
            if (f > mode_lines || (f == mode_lines && n > mode_count)) {
                mode_lines = f;
                mode_count = n;
            }
        if (mode_lines == 0) continue;
        const double score = static_cast<double>(mode_lines) / lines + mode_count * 1e-6;
        if (score > best_score) {
            best_score = score;
            best = k;
        }
    }
    if (best < 0) return std::nullopt;
    return candidates[best];
}

// Hands each record to `on_record` as soon as it is read, so the table is never held
// twice. Records end at LF, CR LF or CR outside quotes; a quoted field may hold them
// and writes its quote character twice. A blank line gives an empty record. The text
// is UTF-8: delimiters, quotes and line ends are ASCII, which no byte of a multi-byte
// character can be, so the bytes are split as they are. A field is a span of `bytes`,

}  // namespace

namespace {

// The empty cells that may pad the short lines of one CSV file.
constexpr std::int64_t CSV_MIN_CELL_LIMIT = 2000000;

// A size in megabytes of 1,000,000 bytes, as file managers show a file's size, to one
// decimal: a file's own size rounded up and a limit rounded down, so that a file over
// the limit never reads as within it ("8.4 MB ... 8.3 MB at most").
enum class Rounding { up, down };
QString megabytes_text(qsizetype bytes, Rounding rounding)
{
    const qsizetype tenths = rounding == Rounding::up ? (bytes + 99'999) / 100'000 : bytes / 100'000;
    return QString::number(tenths / 10) + u'.' + QString::number(tenths % 10);
}

QString grouped_count(std::int64_t value)
{
    QString digits = QString::number(value);
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, u',');
    return digits;
}

// What the bytes of a text that is no UTF-8 most likely are, for the message.
QString encoding_hint(const QByteArray& bytes)
{
    const bool utf16_mark = bytes.startsWith("\xff\xfe") || bytes.startsWith("\xfe\xff");
    qsizetype zeros = 0;
    for (qsizetype i = 0; i < std::min<qsizetype>(bytes.size(), 4096); ++i)
        if (bytes[i] == '\0') ++zeros;
    if (utf16_mark || zeros > 0)
        return QStringLiteral(" It looks like UTF-16 (\"Unicode\") text. Save it again as \"CSV UTF-8\" and import that file.");
    return QStringLiteral(" It looks like text in an older encoding (such as Latin-1 or Windows-1252). Save it again as "
                          "\"CSV UTF-8\" and import that file.");
}

// The LF bytes from `first` to `last`. Lines run to hundreds of bytes, which the
// library's memchr passes over many at a time; a byte-by-byte count is several times
// slower on a file of tens of megabytes.
std::size_t count_line_ends(const char* first, const char* last)
{
    std::size_t lines = 0;
    while (first < last) {
        const void* found = std::memchr(first, '\n', static_cast<std::size_t>(last - first));
        if (!found) break;
        ++lines;
        first = static_cast<const char*>(found) + 1;
    }
    return lines;
}

// The lines that end from `first` to `last`, counted as records end: at LF, CR LF or
// a lone CR (an old Macintosh text has no LF at all). For the lines that messages name.
std::size_t count_lines(const char* first, const char* last)
{
    std::size_t lines = count_line_ends(first, last);
    for (const char* at = first; at < last;) {
        const void* found = std::memchr(at, '\r', static_cast<std::size_t>(last - at));
        if (!found) break;
        const char* cr = static_cast<const char*>(found);
        if (cr + 1 >= last || cr[1] != '\n') ++lines;
        at = cr + 1;
    }
    return lines;
}

// A CSV file may not be larger than this: cells keep 31-bit offsets into it.
constexpr qint64 CSV_MAX_BYTES = (qint64(1) << 31) - 1;

// The largest file a sideways table is looked for in: such tables hold a line per
// element, so they are small.
constexpr qsizetype kSidewaysMaxBytes = qsizetype(8) << 20;

QString cell_text(const QByteArray& bytes, const std::string& unescaped, const CsvGrid::Cell& cell);
std::string_view cell_view(const QByteArray& bytes, const std::string& unescaped, const CsvGrid::Cell& cell);

QString sideways_warning()
{
    return QStringLiteral("The file holds one sample per column (its first column names the elements): it was read "
                          "turned, one sample per row.");
}

// What the reading of the bytes changed before any record was read: a sideways table
// turned (and a title above it left out), NUL bytes left out.
void warn_reading_notes(const CsvDialect& dialect, QStringList& warnings)
{
    if (dialect.grouped_header_line > 0)
        warnings.prepend(QStringLiteral("Lines %1 and %2 are the header: line %1 names the variables over groups of "
                                        "columns, and line %2 what each column of a group holds.")
                             .arg(grouped_count(dialect.grouped_header_line))
                             .arg(grouped_count(dialect.grouped_header_line + 1)));
    if (dialect.nul_bytes > 0)
        warnings.prepend(QStringLiteral("The file holds %1 NUL byte(s), the first on line %2: such bytes are damage (a "
                                        "save or a copy cut short), not text, and were left out. Check the values "
                                        "around them.")
                             .arg(grouped_count(dialect.nul_bytes))
                             .arg(grouped_count(dialect.nul_line)));
    if (dialect.nul_breaks > 0)
        warnings.insert(1, QStringLiteral("%1 run(s) of NUL bytes stood where a line ended (their line held more fields "
                                          "than the header): each was read as a line end, so that no record's values "
                                          "pass into another's columns.")
                               .arg(grouped_count(dialect.nul_breaks)));
    if (!dialect.turned) return;
    for (auto note = dialect.sideways_notes.crbegin(); note != dialect.sideways_notes.crend(); ++note)
        warnings.prepend(*note);
    QString warning = sideways_warning();
    if (dialect.title_lines_turned == 1)
        warning += QStringLiteral(" Line 1 above the table names no columns (a title) and was skipped.");
    else if (dialect.title_lines_turned > 1)
        warning += QStringLiteral(" Lines 1 to %1 above the table name no columns (a title) and were skipped.")
                       .arg(grouped_count(dialect.title_lines_turned));
    warnings.prepend(warning);
}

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

void turn_sideways_table(const QString& path, QByteArray& bytes, CsvDialect& dialect)
{
    // The first record and the first column are judged before any other cell is read.
    std::string unescaped;
    QStringList header;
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
                // A table of one result per line names its analytes down a column too,
                // but each line is a result, not a variable: it is never turned.
                if (detail::names_variables_across(header)) throw NamedAcross{};
                return;
            }
            const QString first = detail::trimmed(cell_text(bytes, unescaped, record.front()));
            if (!first.isEmpty()) first_column.append(first);
        });
    } catch (const NamedAcross&) {
        return;
    } catch (const UnclosedQuote&) {
        return;  // the reading that follows says so
    }
    if (records < 4 || !detail::lies_sideways(header, first_column)) return;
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
    const std::vector<detail::SidewaysBlock> blocks = detail::sideways_blocks_after_the_first(trimmed_lines);
    const std::size_t end = blocks.empty() ? lines.size() : blocks.front().first_line;
    for (const detail::SidewaysBlock& block : blocks)
        dialect.sideways_notes.append(
            detail::sideways_block_warning(block, line_numbers[block.first_line], line_numbers[block.last_line], false));
    std::vector<QStringList> rows;
    for (std::size_t i = 0; i < end; ++i)
        if (!lines[i].isEmpty()) rows.push_back(std::move(lines[i]));
    qsizetype width = 0;
    for (const QStringList& record : rows) width = std::max(width, record.size());
    const QString delimiter(dialect.delimiter);
    const QString quote(dialect.quote);
    QString turned;
    for (qsizetype c = 0; c < width; ++c) {
        QStringList line;
        for (const QStringList& record : rows) {
            QString cell = c < record.size() ? record[c] : QString();
            if (cell.contains(dialect.delimiter) || cell.contains(dialect.quote) || cell.contains(u'\n')
                || cell.contains(u'\r'))
                cell = quote + cell.replace(quote, quote + quote) + quote;
            line.append(cell);
        }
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

// A file that is no text at all is refused for what it is: a workbook saved or renamed
// with a .csv name, or UTF-16 text without a byte order mark (every other byte of its
// ASCII characters a NUL, which UTF-8 would take for text).
void refuse_other_kinds_of_file(const QString& path, const QByteArray& bytes)
{
    const QString file = quoted_text(QFileInfo(path).fileName());
    if (bytes.startsWith("PK\x03\x04"))
        throw InvalidValueError(QStringLiteral("File ") + file
                                + QStringLiteral(" is a workbook or another ZIP package, not CSV text, though its name "
                                                 "ends in .csv. If it is an Excel workbook, give it the .xlsx ending "
                                                 "and import it again."));
    if (bytes.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        throw InvalidValueError(QStringLiteral("File ") + file
                                + QStringLiteral(" is an older Excel workbook (.xls) or another Office document, not "
                                                 "CSV text. Open it in a spreadsheet program, save it as \"CSV "
                                                 "UTF-8\" or as an .xlsx workbook, and import that file."));
    const qsizetype sample = std::min<qsizetype>(bytes.size() & ~qsizetype(1), 4096);
    qsizetype even = 0;
    qsizetype odd = 0;
    for (qsizetype i = 0; i < sample; ++i)
        if (bytes[i] == '\0') ++((i & 1) ? odd : even);
    // Text in UTF-16 has a NUL in one byte of nearly every ASCII character, all on one
    // side; damage leaves runs of NULs on both.
    if (sample >= 4 && std::max(even, odd) * 4 >= sample && std::min(even, odd) * 8 <= std::max(even, odd))
        throw InvalidValueError(QStringLiteral("File ") + file + QStringLiteral(" is not valid UTF-8 text.")
                                + encoding_hint(bytes));
}

// NUL bytes are no text: a save or a copy cut short leaves them, before a record or
// filling the end of the file. They are left out (and counted for the warning); an
// end-of-file mark (Ctrl-Z) that old programs write is left out without a word.
// `first_nul`: where the first NUL of the bytes as read lies (-1 for none), when the
// read already looked.
void leave_out_damage(QByteArray& bytes, CsvDialect& dialect, std::optional<qsizetype> first_nul)
{
    while (!bytes.isEmpty() && bytes.back() == '\x1A') bytes.chop(1);
    const char* data = bytes.constData();
    qsizetype at = -1;
    if (first_nul) {
        at = *first_nul < bytes.size() ? *first_nul : -1;
    } else if (const void* first = std::memchr(data, '\0', static_cast<std::size_t>(bytes.size()))) {
        at = static_cast<const char*>(first) - data;
    }
    if (at < 0) return;
    dialect.nul_line = static_cast<std::int64_t>(count_lines(data, data + at)) + 1;
    const qsizetype before = bytes.size();
    qsizetype kept = at;
    char* out = bytes.data();
    constexpr std::size_t kRunsKept = 4096;
    for (qsizetype i = at; i < before; ++i) {
        if (out[i] != '\0') {
            out[kept++] = out[i];
            continue;
        }
        if ((i == at || out[i - 1] != '\0') && dialect.nul_runs.size() < kRunsKept) dialect.nul_runs.push_back(kept);
    }
    bytes.truncate(kept);
    dialect.nul_bytes = before - kept;
    while (!bytes.isEmpty() && bytes.back() == '\x1A') bytes.chop(1);
}

void join_grouped_header(QByteArray& bytes, CsvDialect& dialect);

// A run of NUL bytes may stand where a line ended and the next began (a record's end
// and the next one's name overwritten): left out, it would join two records, and the
// second's values would pass into the first's columns and past its header. Where the
// line it stood in holds more fields than the header line and the run stands within
// the header's width, it is read as a line end: each record keeps its own values.
void break_records_at_damage(QByteArray& bytes, CsvDialect& dialect)
{
    if (dialect.nul_runs.empty() || bytes.contains('"')) return;
    const char delimiter = static_cast<char>(dialect.delimiter.unicode());
    const char* data = bytes.constData();
    const qsizetype size = bytes.size();
    // The header's width: the first line that holds anything.
    qsizetype start = 0;
    while (start < size && (data[start] == '\n' || data[start] == '\r')) ++start;
    const qsizetype header_end = bytes.indexOf('\n', start) < 0 ? size : bytes.indexOf('\n', start);
    const auto fields_in = [&](qsizetype from, qsizetype to) {
        return std::count(data + from, data + to, delimiter) + 1;
    };
    const auto width = fields_in(start, header_end);
    std::vector<qsizetype> breaks;
    for (const qsizetype run : dialect.nul_runs) {
        if (run <= header_end || run >= size) continue;
        const qsizetype line_start = bytes.lastIndexOf('\n', run - 1) + 1;
        qsizetype line_end = bytes.indexOf('\n', run);
        if (line_end < 0) line_end = size;
        if (run == line_start || run == line_end) continue;
        if (fields_in(line_start, line_end) > width && fields_in(line_start, run) <= width) breaks.push_back(run);
    }
    // A lone CR ends a record, as old Macintosh text writes its line ends.
    for (auto run = breaks.rbegin(); run != breaks.rend(); ++run) bytes.insert(*run, '\r');
    dialect.nul_breaks = static_cast<std::int64_t>(breaks.size());
}

// The file's bytes, checked to be UTF-8, without a leading byte order mark, and its
// delimiter.
std::pair<QByteArray, CsvDialect> read_csv_bytes(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir())
        throw OsError(QStringLiteral("Cannot open ") + quoted_text(path)
                      + QStringLiteral(": it is a folder, not a file. Choose the CSV file itself."));
    // A device or a pipe reports no size and may never end: only a regular file is read.
    std::error_code status_error;
    const std::filesystem::file_status status = std::filesystem::status(QFile::encodeName(path).toStdString(), status_error);
    if (!status_error && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        throw OsError(QStringLiteral("Cannot open ") + quoted_text(path)
                      + QStringLiteral(": it is a device or a pipe, not a file. Choose the CSV file itself."));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw OsError(QStringLiteral("Cannot open ") + quoted_text(path) + QStringLiteral(": ") + file_error_reason(file));
    if (file.size() > CSV_MAX_BYTES)
        throw InvalidValueError(QStringLiteral("File ") + quoted_text(QFileInfo(path).fileName())
                                + QStringLiteral(" is larger than 2 GB; split it into smaller files and import those."));
    // Read into a block of the file's size whose pages come in large: faulting tens of
    // megabytes in page by page costs more than copying them. A file that grew since
    // its size was taken is read on to its end.
    // The heap this thread takes the text from is marked the same way, so that the
    // block's first and last large pages come in large as well.
    advise_large_pages_for_heap_growth(static_cast<std::size_t>(file.size()));
    QByteArray bytes(file.size(), Qt::Uninitialized);
    advise_large_pages(bytes.data(), static_cast<std::size_t>(bytes.size()));
    std::optional<BytesLookedAt> looked = read_in_parts(path, bytes);
    if (!looked) {
        populate_pages(bytes.data(), static_cast<std::size_t>(bytes.size()));
        qint64 got = 0;
        while (got < bytes.size()) {
            const qint64 read = file.read(bytes.data() + got, bytes.size() - got);
            if (read < 0)
                throw OsError(QStringLiteral("Cannot read ") + quoted_text(path) + QStringLiteral(": ")
                              + file_error_reason(file));
            if (read == 0) break;
            got += read;
        }
        bytes.truncate(got);
    } else if (!file.seek(bytes.size())) {
        throw OsError(QStringLiteral("Cannot read ") + quoted_text(path) + QStringLiteral(": ") + file_error_reason(file));
    }
    const QByteArray grown = file.readAll();
    // What the file grew by since was not looked at.
    if (!grown.isEmpty()) looked.reset();
    bytes += grown;
    file.close();
    CsvDialect dialect;
    if (bytes.size() > CSV_MAX_BYTES)
        throw InvalidValueError(QStringLiteral("File ") + quoted_text(QFileInfo(path).fileName())
                                + QStringLiteral(" is larger than 2 GB; split it into smaller files and import those."));
    refuse_other_kinds_of_file(path, bytes);
    const bool nul_free = looked && looked->first_nul < 0;
    leave_out_damage(bytes, dialect, looked ? std::optional<qsizetype>(looked->first_nul) : std::nullopt);
    // ASCII needs no decoding; any other text is run through the decoder piece by
    // piece, only to learn whether it is valid UTF-8.
    const char* data = bytes.constData();
    const qsizetype size = bytes.size();
    // Where the read looked, and nothing was left out, its answer stands: the end
    // marks cut off are ASCII.
    qsizetype first_wide = nul_free ? std::min(looked->first_wide, size) : first_wide_byte(data, 0, size);
    if (first_wide < size) {
        // Everything before the first wide byte is ASCII, so the decoder starts there.
        if (!valid_utf8_from(data, first_wide, size))
            throw InvalidValueError(QStringLiteral("File ") + quoted_text(QFileInfo(path).fileName())
                                    + QStringLiteral(" is not valid UTF-8 text.") + encoding_hint(bytes));
    }
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);

    // The delimiter is judged on the first 65,536 characters, as read from the text.
    const QString sample = QString::fromUtf8(bytes.left(65536 * 4)).left(65536);
    if (std::optional<QChar> delimiter = detect_delimiter(sample)) dialect.delimiter = *delimiter;
    break_records_at_damage(bytes, dialect);
    join_grouped_header(bytes, dialect);
    turn_two_column_analysis(path, bytes, dialect);
    turn_sideways_table(path, bytes, dialect);
    return {std::move(bytes), dialect};
}

// The warnings of the quoted fields that hold what reads as rows of their own.
void warn_rows_in_quotes(const QString& path, const QByteArray& bytes, const RowsInQuotes& rows, QStringList& warnings)
{
    const char* data = bytes.constData();
    const QString file = quoted_text(QFileInfo(path).fileName());
    for (const RowsInQuotes::Field& field : rows.joined) {
        const std::size_t first_line = count_lines(data, data + field.opening) + 1;
        const std::size_t joined_line = first_line + count_lines(data + field.opening, data + field.closing);
        warnings.append(QStringLiteral("File ") + file
                        + QStringLiteral(": the quoted field that opens on line %1 is closed only by the quote that "
                                         "opens a field on line %2, so the record of line %2 was joined to the one of "
                                         "line %1 and is no sample of its own. Close the quote (\") where the field on "
                                         "line %1 ends and import the file again.")
                              .arg(grouped_count(static_cast<std::int64_t>(first_line)))
                              .arg(grouped_count(static_cast<std::int64_t>(joined_line))));
    }
    if (rows.joined_count > rows.joined.size())
        warnings.append(QStringLiteral("File ") + file
                        + QStringLiteral(": %1 more records were joined to the one before them by a quote left open.")
                              .arg(grouped_count(static_cast<std::int64_t>(rows.joined_count - rows.joined.size()))));
    const std::size_t total = rows.count;
    const std::size_t noted = rows.fields.size();
    for (std::size_t k = 0; k < noted; ++k) {
        const RowsInQuotes::Field& field = rows.fields[k];
        const std::size_t first_line = count_lines(data, data + field.opening) + 1;
        const std::size_t last_line = first_line + count_lines(data + field.opening, data + field.closing);
        warnings.append(QStringLiteral("File ") + quoted_text(QFileInfo(path).fileName())
                        + QStringLiteral(": the quoted field that opens on line %1 closes only on line %2, so every line "
                                         "between them is read into that one field. If those lines are rows of their "
                                         "own, close the quote (\") where the field ends and import the file again.")
                              .arg(grouped_count(static_cast<std::int64_t>(first_line)))
                              .arg(grouped_count(static_cast<std::int64_t>(last_line))));
    }
    if (total > noted)
        warnings.append(QStringLiteral("File ") + quoted_text(QFileInfo(path).fileName())
                        + QStringLiteral(": %1 more quoted fields hold what reads as rows of their own.")
                              .arg(grouped_count(static_cast<std::int64_t>(total - noted))));
}

// The refusal of a quoted field that is never closed, naming the line it opens on.
[[noreturn]] void throw_unclosed_quote(const QString& path, const QByteArray& bytes, const UnclosedQuote& unclosed)
{
    const char* data = bytes.constData();
    const std::size_t line = count_lines(data, data + unclosed.opening) + 1;
    throw InvalidValueError(QStringLiteral("File ") + quoted_text(QFileInfo(path).fileName())
                            + QStringLiteral(" has a quote (\") that opens a field on line %1 and is never closed, so "
                                             "every line after it would be read into that one field. Close or remove "
                                             "the quote and import the file again.")
                                  .arg(grouped_count(static_cast<std::int64_t>(line))));
}

[[noreturn]] void throw_too_many_cells(const QString& path, std::int64_t cell_limit, std::int64_t columns)
{
    throw InvalidValueError(QStringLiteral("File ") + quoted_text(QFileInfo(path).fileName())
                            + QStringLiteral(" would make more than %1 table cells (%2 columns in its header); "
                                             "split it into smaller files and import those.")
                                  .arg(grouped_count(cell_limit))
                                  .arg(grouped_count(columns)));
}

std::string_view cell_view(const QByteArray& bytes, const std::string& unescaped, const CsvGrid::Cell& cell)
{
    if (cell.offset == CsvGrid::kMissing) return {};
    return (cell.size & CsvGrid::kUnescaped) ? std::string_view(unescaped).substr(cell.offset, cell.size & ~CsvGrid::kUnescaped)
                                             : std::string_view(bytes.constData() + cell.offset, cell.size);
}

QString cell_text(const QByteArray& bytes, const std::string& unescaped, const CsvGrid::Cell& cell)
{
    const std::string_view v = cell_view(bytes, unescaped, cell);
    return QString::fromUtf8(v.data(), static_cast<qsizetype>(v.size()));
}

// Whether a record holds nothing but separators and white space (",,,," of a
// spreadsheet's empty row, or a blank line).
bool record_is_blank(const QByteArray& bytes, const std::string& unescaped, const std::vector<CsvGrid::Cell>& record)
{
    for (const CsvGrid::Cell& cell : record)
        for (const char c : cell_view(bytes, unescaped, cell))
            if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
    return true;
}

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

HeaderPlace header_place(const QByteArray& bytes, const CsvDialect& dialect)
{
    // Only the first lines are parsed; a quoted field that runs past them leaves the
    // header where the first filled line is.
    const std::optional<SearchedLines> lines = searched_lines(bytes, dialect);
    if (!lines) return {};
    HeaderPlace place = header_place_in_lines(lines->records);
    if (lines->title_lines > 0) {
        // Lines passed over as a title's: with none read under them, they are all the
        // lines above the header.
        if (place.records_before == 0) place.title_above = true;
        place.records_before += static_cast<std::int64_t>(lines->title_lines);
        place.below_title = true;
    }
    return place;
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

// Whether a record holds nothing before the block beside the table: a line of the
// block alone, which is no sample.
bool holds_only_the_block(const HeaderPlace& place, const QByteArray& bytes, const std::string& unescaped,
                          const std::vector<CsvGrid::Cell>& record)
{
    if (!place.block || record.empty()) return false;
    const std::size_t end = std::min(record.size(), static_cast<std::size_t>(place.block->first_column));
    for (std::size_t k = 0; k < end; ++k)
        if (!blank_trimmed(cell_view(bytes, unescaped, record[k])).empty()) return false;
    return true;
}

// Where the first line that holds more than separators and white space ends (the
// text's end when none does), in a text without quotes, whose lines are its records.
std::size_t end_of_first_filled_line(const char* data, std::size_t size, char delimiter)
{
    std::size_t start = 0;
    while (start < size) {
        const void* found = std::memchr(data + start, '\n', size - start);
        const std::size_t end = found ? static_cast<std::size_t>(static_cast<const char*>(found) - data) + 1 : size;
        for (std::size_t k = start; k < end; ++k) {
            const char c = data[k];
            if (c != delimiter && c != ' ' && c != '\t' && c != '\r' && c != '\n') return end;
        }
        start = end;
    }
    return size;
}

// Notes the columns of a data record that hold a value where the header names none.
class UnheadedRecordColumns {
public:
    // Columns from `ignored_from` on (a block beside the table, told apart) are not noted.
    explicit UnheadedRecordColumns(const QStringList& header, qsizetype ignored_from = -1)
        : _width(header.size()), _ignored_from(ignored_from)
    {
        for (qsizetype k = 0; k < header.size(); ++k)
            if (header[k].isEmpty()) _blank.push_back(k);
    }
    void note(const QByteArray& bytes, const std::string& unescaped, const std::vector<CsvGrid::Cell>& record)
    {
        const auto size = static_cast<qsizetype>(record.size());
        for (qsizetype k : _blank) {
            if (k >= size) break;
            if (holds_value(cell_view(bytes, unescaped, record[static_cast<std::size_t>(k)]))) {
                columns.add(k);
                under_blank_cells.add(k);
            }
        }
        const qsizetype end = _ignored_from >= 0 ? std::min(size, _ignored_from) : size;
        for (qsizetype k = _width; k < end; ++k)
            if (holds_value(cell_view(bytes, unescaped, record[static_cast<std::size_t>(k)]))) columns.add(k);
    }

    detail::UnheadedColumns columns;
    // Of those, the columns under a blank cell of the header (not past its end).
    detail::UnheadedColumns under_blank_cells;

private:
    static bool holds_value(std::string_view text)
    {
        return std::any_of(text.begin(), text.end(), [](char c) { return c != ' ' && c != '\t' && c != '\r'; });
    }
    qsizetype _width;
    qsizetype _ignored_from;
    std::vector<qsizetype> _blank;
};

// Points each row of the grid at its first cell: the rows of `cells` come first, then
// those of each piece in order.
void point_rows_at_cells(CsvGrid& grid)
{
    const std::size_t width = static_cast<std::size_t>(grid.keys.size());
    grid.row_cells.clear();
    grid.row_cells.reserve(grid.rows);
    const auto add_rows = [&](const CsvGrid::Cells& cells) {
        if (width == 0) return;
        for (std::size_t at = 0; at + width <= cells.size(); at += width) grid.row_cells.push_back(cells.data() + at);
    };
    add_rows(grid.cells);
    for (const CsvGrid::Cells& piece : grid.pieces) add_rows(piece);
    // A grid without keys has rows but no cells to point at.
    grid.row_cells.resize(grid.rows, nullptr);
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

// The line of each row, from the rows read between blank lines: `blanks` holds, for
// each blank line below the header, how many rows came before it. Empty when no blank
// line lies between two rows, so the rows' lines follow the header's.
std::vector<std::int64_t> row_lines_around_blanks(std::int64_t first_line, std::size_t rows,
                                                  const std::vector<std::size_t>& blanks)
{
    if (blanks.empty() || blanks.front() >= rows) return {};
    std::vector<std::int64_t> lines;
    lines.reserve(rows);
    std::size_t blank = 0;
    std::int64_t line = first_line;
    for (std::size_t row = 0; row < rows; ++row) {
        while (blank < blanks.size() && blanks[blank] <= row) {
            ++line;
            ++blank;
        }
        lines.push_back(line++);
    }
    return lines;
}

// A last line without its line end that stops short of the header's width, under
// complete records, was cut short (a copy or a download ended early): its last figure
// may be cut too ("1.0" of "1.03"), and it is no record. The fields it held, or none
// where it is a record.
std::optional<std::size_t> cut_last_record(const CsvGrid::Cell* cells, std::size_t rows, std::size_t width,
                                           const QByteArray& bytes)
{
    if (rows < 2 || width < 2 || bytes.isEmpty() || bytes.back() == '\n' || bytes.back() == '\r') return std::nullopt;
    const CsvGrid::Cell* last = cells + (rows - 1) * width;
    // An empty last field is a field: only a line that ends before the header's does.
    if (last[width - 1].offset != CsvGrid::kMissing) return std::nullopt;
    // A writer that leaves out the empty fields at a line's end writes other short lines
    // too: only below lines that all reach the header's width is a short one cut.
    for (const CsvGrid::Cell* cell = cells; cell != last; ++cell)
        if (cell->offset == CsvGrid::kMissing) return std::nullopt;
    std::size_t held = 0;
    while (held < width && last[held].offset != CsvGrid::kMissing) ++held;
    return held;
}

QString cut_last_record_warning(std::size_t held, std::size_t width)
{
    return QStringLiteral("The file's last line ends without a line end and holds %1 of the header's %2 fields: it was "
                          "cut short (a copy or a download that ended early), and was not read as a record.")
        .arg(held)
        .arg(width);
}

// The grid of a file's checked text. The columns of `named` (record positions), whose
// header cells are blank, are read under the names of their places ("Column 1").
CsvGrid grid_of_text(const QString& path, QByteArray bytes, const CsvDialect& dialect,
                     const std::vector<std::int64_t>& named = {})
{
    using Cell = CsvGrid::Cell;
    CsvGrid grid;
    grid.bytes = std::move(bytes);
    // Without quotes every LF ends a record, so a large file is read in pieces that
    // start after one, at once, and their cells are joined in order: the same grid.
    const std::size_t size = static_cast<std::size_t>(grid.bytes.size());
    const char* data = grid.bytes.constData();
    const std::size_t header_end =
        end_of_first_filled_line(data, size, static_cast<char>(dialect.delimiter.unicode()));
    const LargeFileCuts cuts = detail::large_file_cuts();
    const std::size_t pieces = std::min<std::size_t>(cuts.most_parts, (size - header_end) / cuts.smallest_piece);
    const char quote = static_cast<char>(dialect.quote.unicode());
    // A header below a title is found by parsing the file's start; such files are an
    // instrument's short exports, read in one run.
    const HeaderPlace place = header_place(grid.bytes, dialect);
    const bool in_one_run = pieces < 2 || place.below_title || detail::holds_byte(data, static_cast<qsizetype>(size), quote);
    // Stored cells cost at least their delimiter each, so the text bounds them; the
    // empty cells that pad short lines cost nothing in the text and have a budget,
    // shared by the pieces read at once.
    const std::int64_t cell_limit = CSV_MIN_CELL_LIMIT;
    std::atomic<std::int64_t> cells_left{cell_limit};
    bool have_header = false;
    QStringList header;
    std::vector<qsizetype> positions;  // record position of each key
    UnheadedRecordColumns unheaded{QStringList()};
    // A data record's cells under the keys, after `cells`.
    std::vector<std::size_t> blanks;  // of the rows read in one run (see row_lines_around_blanks)
    const auto add_record = [&](CsvGrid::Cells& cells, std::size_t& rows, UnheadedRecordColumns& left_out,
                                const std::string& unescaped, const std::vector<Cell>& record,
                                std::vector<std::size_t>& blank_lines_seen, std::vector<DecimalMarkEvidence>& marks) {
        // A blank line, or a line of the block beside the table alone.
        if (record.empty() || holds_only_the_block(place, grid.bytes, unescaped, record)) {
            blank_lines_seen.push_back(rows);
            return;
        }
        left_out.note(grid.bytes, unescaped, record);
        const qsizetype record_size = static_cast<qsizetype>(record.size());
        // Short records are padded to the header's width; the padding is what a
        // hostile file multiplies, so the cells held are bounded before they are made.
        const auto padding = static_cast<std::int64_t>(positions.end()
                                                       - std::lower_bound(positions.begin(), positions.end(), record_size));
        if (padding > 0 && cells_left.fetch_sub(padding, std::memory_order_relaxed) - padding < 0)
            throw_too_many_cells(path, cell_limit, static_cast<std::int64_t>(positions.size()));
        // Each cell shows its column what it can of the decimal mark while it is at hand.
        const std::size_t width = positions.size();
        const char* const file_bytes = grid.bytes.constData();
        const char* const file_end = file_bytes + grid.bytes.size();
        for (std::size_t j = 0; j < width; ++j) {
            const qsizetype k = positions[j];
            if (k >= record_size) {
                cells.push_back(Cell{CsvGrid::kMissing, 0});
                continue;
            }
            const Cell cell = record[static_cast<std::size_t>(k)];
            cells.push_back(cell);
            if (cell.size == 0) continue;
            DecimalMarkEvidence& shown = marks[j];
            if (shown.point && shown.comma) continue;  // nothing more to learn
            if (cell.size & CsvGrid::kUnescaped) show_decimal_mark(shown, cell_view(grid.bytes, unescaped, cell));
            else show_decimal_mark(shown, file_bytes + cell.offset, cell.size, file_end);
        }
        ++rows;
    };
    std::int64_t blank_lines = 0;  // before the header: blank, or a title's
    const auto on_record = [&](const std::vector<Cell>& record) {
        if (!have_header) {
            if (blank_lines < place.records_before || record_is_blank(grid.bytes, grid.unescaped, record)) {
                ++blank_lines;
                return;
            }
            have_header = true;
            QStringList trimmed_header;
            if (place.headerless) {
                trimmed_header = place_names(static_cast<qsizetype>(record.size()));
            } else {
                for (const CsvGrid::Cell& h : record)
                    trimmed_header.append(detail::trimmed(cell_text(grid.bytes, grid.unescaped, h)));
                cut_before_block(place, trimmed_header);
            }
            detail::name_unheaded_columns(trimmed_header, named, grid.warnings);
            header = unique_header_names(trimmed_header, grid.warnings);
            for (qsizetype k = 0; k < header.size(); ++k) {
                if (header[k].isEmpty()) continue;
                grid.keys.append(header[k]);
                positions.push_back(k);
            }
            unheaded = UnheadedRecordColumns(header, place.block ? place.block->first_column : -1);
            grid.marks.assign(positions.size(), DecimalMarkEvidence{});
            // A file without a header row keeps its first record as a row.
            if (place.headerless) add_record(grid.cells, grid.rows, unheaded, grid.unescaped, record, blanks, grid.marks);
            // A file read in pieces keeps only its header's line here: each piece takes
            // room of its own below.
            if (!in_one_run) return;
            // Room for a cell under every key of each line at once: grown by doubling,
            // the list would fault in and copy about twice its size. Only while that
            // room stays within a few times the text: a file of short lines under a
            // wide header grows its list as it goes instead.
            const std::size_t lines = count_line_ends(grid.bytes.constData(), grid.bytes.constData() + grid.bytes.size()) + 1;
            const std::size_t width = positions.size();
            const std::size_t room_bound = (static_cast<std::size_t>(grid.bytes.size()) + 1) * 4 / sizeof(Cell);
            if (width > 0 && lines <= room_bound / width) grid.cells.reserve(lines * width);
            return;
        }
        add_record(grid.cells, grid.rows, unheaded, grid.unescaped, record, blanks, grid.marks);
    };
    // The warnings about the lines above the first row, and the rows' lines.
    const auto finish = [&]() {
        if (place.headerless) grid.warnings.prepend(headerless_warning(blank_lines + 1, header.size()));
        else warn_lines_above_header(blank_lines, place, grid.warnings);
        warn_header_past_search(place, grid.warnings);
        warn_block(place, grid.warnings);
        warn_reading_notes(dialect, grid.warnings);
        grid.header_line = place.headerless ? blank_lines : blank_lines + 1;
        grid.row_numbers = row_lines_around_blanks(grid.header_line + 1, grid.rows, blanks);
    };
    if (in_one_run) {
        RowsInQuotes rows_in_quotes;
        try {
            parse_csv(grid.bytes, dialect, grid.unescaped, on_record, &rows_in_quotes);
        } catch (const UnclosedQuote& unclosed) {
            throw_unclosed_quote(path, grid.bytes, unclosed);
        }
        if (!place.headerless && named.empty() && !unheaded.under_blank_cells.empty())
            return grid_of_text(path, std::move(grid.bytes), dialect, unheaded.under_blank_cells.listed());
        if (const std::optional<std::size_t> held = cut_last_record(grid.cells.data(), grid.rows, positions.size(), grid.bytes)) {
            grid.cells.resize((grid.rows - 1) * positions.size());
            --grid.rows;
            grid.warnings.append(cut_last_record_warning(*held, positions.size()));
        }
        point_rows_at_cells(grid);
        warn_rows_in_quotes(path, grid.bytes, rows_in_quotes, grid.warnings);
        unheaded.columns.warn(grid.warnings);
        finish();
        return grid;
    }
    parse_csv(grid.bytes, 0, header_end, dialect, grid.unescaped, on_record);
    std::vector<std::size_t> starts{header_end};
    for (std::size_t p = 1; p < pieces; ++p) {
        const std::size_t at = std::max(starts.back(), header_end + (size - header_end) * p / pieces);
        const void* line_end = std::memchr(data + at, '\n', size - at);
        if (!line_end) break;
        starts.push_back(static_cast<std::size_t>(static_cast<const char*>(line_end) - data) + 1);
    }
    starts.push_back(size);
    struct Piece {
        CsvGrid::Cells cells;
        std::size_t rows = 0;
        UnheadedRecordColumns left_out;
        std::exception_ptr error;
        std::vector<std::size_t> blanks = {};
        std::vector<DecimalMarkEvidence> marks = {};
    };
    std::vector<Piece> read;
    read.reserve(starts.size() - 1);
    for (std::size_t p = 0; p + 1 < starts.size(); ++p)
        read.push_back(Piece{{}, 0, unheaded, nullptr, {}, std::vector<DecimalMarkEvidence>(positions.size())});
    // Each piece takes room at once for a cell under every key of each of its lines:
    // a helper that grew its list would leave the memory with its own thread's heap.
    // Cells beyond the padding cost a byte of text each, which bounds the room. Each
    // piece takes its room on its own thread as it starts, so that the pieces' pages
    // come in side by side, not one piece after another (a fifth of the reading of a
    // large file): a room of 2 MB or more is a block mapped apart from every heap, and
    // a smaller one (long lines of few cells) is one block of the thread's heap, never
    // grown. A last line without its line end is a record too: the room counts it, or
    // the piece's whole list would be copied into one twice its size for its cells.
    const auto take_room = [&](std::size_t p) {
        const std::size_t lines = count_line_ends(data + starts[p], data + starts[p + 1]) + 1;
        const std::size_t text_bound = starts[p + 1] - starts[p] + 1;
        const std::size_t width = positions.size();
        read[p].cells.reserve(width > 0 && lines > text_bound / width ? text_bound : lines * width);
    };
    const auto read_piece = [&](std::size_t p) {
        std::optional<SideBySide> marked;
        if (read.size() > 1) marked.emplace();
        try {
            take_room(p);
            std::string unused;  // no quotes, so nothing is unescaped
            parse_csv(grid.bytes, starts[p], starts[p + 1], dialect, unused,
                      [&](const std::vector<Cell>& record) {
                          add_record(read[p].cells, read[p].rows, read[p].left_out, unused, record, read[p].blanks,
                                     read[p].marks);
                      });
        } catch (...) {
            read[p].error = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(read.size());  // only starting a thread may fail below
    std::size_t first_own = 0;  // pieces without a helper are read here
    for (std::size_t p = 1; p < read.size(); ++p) {
        try {
            helpers.emplace_back(read_piece, p);
        } catch (const std::system_error&) {
            first_own = p;
            break;
        }
    }
    read_piece(0);
    if (first_own > 0)
        for (std::size_t p = first_own; p < read.size(); ++p) read_piece(p);
    for (std::thread& helper : helpers) helper.join();
    for (const Piece& piece : read)
        if (piece.error) std::rethrow_exception(piece.error);
    // The pieces are kept as read: joining them would fault in and fill a second copy
    // of every cell.
    if (!read.empty())
        if (const std::optional<std::size_t> held =
                cut_last_record(read.back().cells.data(), read.back().rows, positions.size(), grid.bytes)) {
            read.back().cells.resize((read.back().rows - 1) * positions.size());
            --read.back().rows;
            grid.warnings.append(cut_last_record_warning(*held, positions.size()));
        }
    for (Piece& piece : read) {
        for (const std::size_t before : piece.blanks) blanks.push_back(grid.rows + before);
        grid.rows += piece.rows;
        unheaded.columns.merge(piece.left_out.columns);
        unheaded.under_blank_cells.merge(piece.left_out.under_blank_cells);
        grid.pieces.push_back(std::move(piece.cells));
        for (std::size_t j = 0; j < grid.marks.size() && j < piece.marks.size(); ++j) grid.marks[j] |= piece.marks[j];
    }
    // Values under a blank header cell are a column all the same: the file is read once
    // more with that column named by its place. Only such files pay for it.
    if (!place.headerless && named.empty() && !unheaded.under_blank_cells.empty()) {
        read.clear();
        grid.pieces.clear();
        return grid_of_text(path, std::move(grid.bytes), dialect, unheaded.under_blank_cells.listed());
    }
    point_rows_at_cells(grid);
    unheaded.columns.warn(grid.warnings);
    finish();
    return grid;
}

// The header's keys of a file's checked text: only its first record is parsed, from
// the start of the text up to a line end past 64 KiB, or all of it when the header runs
// on beyond that.
QStringList header_keys_of_text(const QString& path, const QByteArray& bytes, const CsvDialect& dialect)
{
    constexpr qsizetype kPrefix = 1 << 16;
    qsizetype end = bytes.size();
    if (end > kPrefix) {
        // A record may end at CR alone, as in an old Macintosh text without any LF.
        const char* data = bytes.constData();
        const char* from = data + kPrefix;
        const std::size_t rest = static_cast<std::size_t>(bytes.size() - kPrefix);
        const void* lf = std::memchr(from, '\n', rest);
        const void* cr = std::memchr(from, '\r', lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - from) : rest);
        if (const void* line_end = cr ? cr : lf) end = static_cast<const char*>(line_end) - data + 1;
    }
    // Judged on the whole text, as the grid judges it, whatever start is parsed below.
    const HeaderPlace place = header_place(bytes, dialect);
    const auto header_of = [&dialect, &place](const QByteArray& text, bool* complete) {
        std::string unescaped;
        QStringList header;
        int records = 0;  // from the header on; blank lines and a title before it are passed over
        std::int64_t passed = 0;
        parse_csv(text, dialect, unescaped, [&](const std::vector<CsvGrid::Cell>& record) {
            if (records == 0 && (passed < place.records_before || record_is_blank(text, unescaped, record))) {
                ++passed;
                return;
            }
            if (records++ != 0) return;
            QStringList trimmed;
            if (place.headerless) {
                trimmed = place_names(static_cast<qsizetype>(record.size()));
            } else {
                for (const CsvGrid::Cell& cell : record) trimmed.append(detail::trimmed(cell_text(text, unescaped, cell)));
                cut_before_block(place, trimmed);
            }
            QStringList warnings;
            for (const QString& key : unique_header_names(trimmed, warnings))
                if (!key.isEmpty()) header.append(key);
        });
        // A start that ends with a line end outside quotes (else the parse throws)
        // holds the whole first record, however long it is.
        *complete = records > 1 || (records == 1 && (text.endsWith('\n') || text.endsWith('\r')));
        return header;
    };
    bool complete = false;
    if (end < bytes.size()) {
        try {
            QStringList header = header_of(bytes.left(end), &complete);
            if (complete) return header;
        } catch (const UnclosedQuote&) {
            // The start may end inside a quoted field: judged on the whole text below.
        }
    }
    try {
        return header_of(bytes, &complete);
    } catch (const UnclosedQuote& unclosed) {
        throw_unclosed_quote(path, bytes, unclosed);
    }
}

}  // namespace

namespace detail {

void release_grid(CsvGrid& grid)
{
    grid.row_cells = {};
    grid.rows = 0;
    if (grid.pieces.size() > 1)
        run_parts_on_threads(grid.pieces.size(), [&](std::size_t piece) { CsvGrid::Cells().swap(grid.pieces[piece]); });
    grid = CsvGrid();
}

CsvGrid read_csv_grid(const QString& path)
{
    auto [bytes, dialect] = read_csv_bytes(path);
    return grid_of_text(path, std::move(bytes), dialect);
}

std::optional<CsvGrid> read_csv_grid_from_line(const QString& path, std::int64_t line)
{
    auto [bytes, dialect] = read_csv_bytes(path);
    if (line < 2) return std::nullopt;
    // The record the line starts, counted as the reader counts lines: one a record.
    struct Found {};
    std::int64_t records = 0;
    std::optional<std::size_t> start;
    std::size_t previous_end = 0;
    std::string unescaped;
    try {
        parse_csv(bytes, dialect, unescaped, [&](const std::vector<CsvGrid::Cell>& record) {
            if (++records < line) {
                if (!record.empty() && (record.back().size & CsvGrid::kUnescaped) == 0)
                    previous_end = record.back().offset + record.back().size;
                else
                    previous_end = 0;
                return;
            }
            if (!record.empty() && (record.front().size & CsvGrid::kUnescaped) == 0) start = record.front().offset;
            else if (previous_end > 0) start = previous_end;
            throw Found{};
        });
    } catch (const Found&) {
    } catch (const UnclosedQuote&) {
        return std::nullopt;
    }
    if (!start) return std::nullopt;
    // From the end of the line above, past its line break.
    std::size_t at = *start;
    const char* data = bytes.constData();
    const auto size = static_cast<std::size_t>(bytes.size());
    if (at == previous_end) {
        if (at < size && data[at] == '\r') ++at;
        if (at < size && data[at] == '\n') ++at;
    }
    QByteArray rest = bytes.mid(static_cast<qsizetype>(at));
    CsvDialect own;
    own.delimiter = dialect.delimiter;
    own.quote = dialect.quote;
    join_grouped_header(rest, own);
    CsvGrid grid = grid_of_text(path, std::move(rest), own);
    grid.header_line += line - 1;
    for (std::int64_t& number : grid.row_numbers) number += line - 1;
    return grid;
}

// The header's keys as read_csv_table names them. The whole file is still read and
// checked (size, encoding), but only its first record is parsed.
QStringList read_csv_header_keys(const QString& path)
{
    const auto read = read_csv_bytes(path);
    return header_keys_of_text(path, read.first, read.second);
}

CsvReading read_csv_once(const QString& path)
{
    auto [bytes, dialect] = read_csv_bytes(path);
    CsvReading reading;
    try {
        reading.grid = grid_of_text(path, bytes, dialect);
        reading.keys = reading.grid->keys;
    } catch (...) {
        // A fault past the header belongs to the datasets, as a second reading would
        // find it there; the header is read on its own, and its faults raise here.
        reading.grid.reset();
        reading.grid_error = std::current_exception();
        reading.keys = header_keys_of_text(path, bytes, dialect);
    }
    return reading;
}

}  // namespace detail

namespace {

// The rows of a file's checked text; the columns of `named` as grid_of_text names them.
ReadTable csv_table_of_text(const QString& path, const QByteArray& bytes, const CsvDialect& dialect,
                            const std::vector<std::int64_t>& named)
{
    std::string unescaped;
    ReadTable table;
    // The records' cells under the keys are gathered first, eight bytes a cell, and the
    // rows' maps (several hundred bytes each) are made only once the whole file has
    // passed the padding budget: a file of bare separator lines is refused before it
    // takes any room of its own, as the grid refuses it.
    std::vector<CsvGrid::Cell> cells;
    std::size_t rows = 0;
    const std::int64_t cell_limit = CSV_MIN_CELL_LIMIT;  // empty cells that pad short lines
    std::int64_t cells_left = cell_limit;
    bool have_header = false;
    QStringList header;
    std::vector<qsizetype> positions;  // record position of each key
    UnheadedRecordColumns unheaded{QStringList()};
    RowsInQuotes rows_in_quotes;
    std::int64_t blank_lines = 0;  // before the header: blank, or a title's
    std::int64_t line = 0;         // of the record at hand, from the header on
    const HeaderPlace place = header_place(bytes, dialect);
    try {
        parse_csv(bytes, dialect, unescaped, [&](const std::vector<CsvGrid::Cell>& record) {
            const qsizetype record_size = static_cast<qsizetype>(record.size());
            if (!have_header) {
                if (blank_lines < place.records_before || record_is_blank(bytes, unescaped, record)) {
                    ++blank_lines;
                    return;
                }
                have_header = true;
                QStringList trimmed_header;
                if (place.headerless) {
                    trimmed_header = place_names(record_size);
                } else {
                    for (const CsvGrid::Cell& h : record)
                        trimmed_header.append(detail::trimmed(cell_text(bytes, unescaped, h)));
                    cut_before_block(place, trimmed_header);
                }
                detail::name_unheaded_columns(trimmed_header, named, table.warnings);
                header = unique_header_names(trimmed_header, table.warnings);
                for (qsizetype k = 0; k < header.size(); ++k)
                    if (!header[k].isEmpty()) positions.push_back(k);
                unheaded = UnheadedRecordColumns(header, place.block ? place.block->first_column : -1);
                line = place.headerless ? blank_lines : blank_lines + 1;
                if (!place.headerless) return;
            }
            ++line;
            // A blank line, or a line of the block beside the table alone.
            if (record.empty() || holds_only_the_block(place, bytes, unescaped, record)) return;
            unheaded.note(bytes, unescaped, record);
            // The padding counted as the grid counts it: the keys a short record leaves empty.
            cells_left -= positions.end() - std::lower_bound(positions.begin(), positions.end(), record_size);
            if (cells_left < 0) throw_too_many_cells(path, cell_limit, static_cast<std::int64_t>(positions.size()));
            for (qsizetype k : positions)
                cells.push_back(k < record_size ? record[static_cast<std::size_t>(k)] : CsvGrid::Cell{CsvGrid::kMissing, 0});
            ++rows;
            table.row_numbers.push_back(line);
        }, &rows_in_quotes);
    } catch (const UnclosedQuote& unclosed) {
        throw_unclosed_quote(path, bytes, unclosed);
    }
    if (!place.headerless && named.empty() && !unheaded.under_blank_cells.empty())
        return csv_table_of_text(path, bytes, dialect, unheaded.under_blank_cells.listed());
    if (const std::optional<std::size_t> held = cut_last_record(cells.data(), rows, positions.size(), bytes)) {
        cells.resize((rows - 1) * positions.size());
        --rows;
        table.row_numbers.pop_back();
        table.warnings.append(cut_last_record_warning(*held, positions.size()));
    }
    warn_rows_in_quotes(path, bytes, rows_in_quotes, table.warnings);
    unheaded.columns.warn(table.warnings);
    if (place.headerless) table.warnings.prepend(headerless_warning(blank_lines + 1, header.size()));
    else warn_lines_above_header(blank_lines, place, table.warnings);
    warn_header_past_search(place, table.warnings);
    warn_block(place, table.warnings);
    warn_reading_notes(dialect, table.warnings);
    table.rows.reserve(rows);
    const std::size_t width = positions.size();
    for (std::size_t r = 0; r < rows; ++r) {
        HeaderKeyedRow row;
        row.reserve(width);
        for (std::size_t i = 0; i < width; ++i) {
            const CsvGrid::Cell& cell = cells[r * width + i];
            row.insert_or_assign(header[positions[i]], cell.offset == CsvGrid::kMissing
                                                           ? std::nullopt
                                                           : std::optional<QString>(cell_text(bytes, unescaped, cell)));
        }
        table.rows.push_back(std::move(row));
    }
    return table;
}

}  // namespace

ReadTable read_csv_table(const QString& path)
{
    const auto read = read_csv_bytes(path);
    return csv_table_of_text(path, read.first, read.second, {});
}

HeaderKeyedRows read_csv_rows(const QString& path) { return std::move(read_csv_table(path).rows); }

}  // namespace varonite
