// A CSV file's bytes made its text, as csv_text_check.h says.

#include "data_io/tables/csv_text_check.h"

#include "data_io/tables/csv_cells.h"
#include "data_io/tables/csv_file_bytes.h"
#include "data_io/tables/csv_header_lines.h"
#include "data_io/tables/csv_turned_tables.h"

#include "core/errors.h"
#include "core/file_errors.h"
#include "core/text_utils.h"
#include "platform/memory_allocator.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <utility>
#include <array>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <system_error>
#include <vector>

namespace varonite::detail::csv {

namespace {

// Whether every comma outside quotes of the sample's first lines is the decimal mark of
// a number standing between spaces ("45,00", "-0,5"), and none stands on its first line
// while that line divides three words or more by spaces: the commas of a table written
// with spaces between its fields and a decimal comma (R's write.table with dec=","),
// which divide no field.
bool commas_mark_decimals_between_spaces(const QString& sample)
{
    // A token standing between spaces (or a line's ends) that holds a comma must be a
    // number with that one comma as its mark: digits, the comma, digits.
    auto decimal_token = [](QStringView token) {
        if (token.startsWith(u'-') || token.startsWith(u'+')) token = token.mid(1);
        const qsizetype comma = token.indexOf(u',');
        if (comma < 0) return true;
        if (comma == 0 || comma == token.size() - 1 || token.indexOf(u',', comma + 1) >= 0) return false;
        for (qsizetype k = 0; k < token.size(); ++k)
            if (k != comma && !token[k].isDigit()) return false;
        return true;
    };
    bool any_comma = false;
    int lines = 0;
    qsizetype start = 0;
    while (start < sample.size() && lines < 50) {
        qsizetype end = start;
        while (end < sample.size() && sample[end] != u'\n' && sample[end] != u'\r') ++end;
        const QStringView line = QStringView(sample).mid(start, end - start);
        start = end + 1;
        if (line.trimmed().isEmpty()) continue;
        // The line's tokens between spaces outside quotes.
        bool quoted = false;
        qsizetype token = 0;
        int tokens = 0;
        for (qsizetype i = 0; i <= line.size(); ++i) {
            const QChar c = i < line.size() ? line[i] : QChar(u' ');
            if (c == u'"') quoted = !quoted;
            if (quoted || c != u' ') continue;
            if (i > token) {
                const QStringView word = line.mid(token, i - token);
                if (lines == 0 && word.contains(u',')) return false;
                if (!decimal_token(word)) return false;
                any_comma = any_comma || word.contains(u',');
                ++tokens;
            }
            token = i + 1;
        }
        if (lines == 0 && tokens < 3) return false;
        ++lines;
    }
    return any_comma;
}

std::optional<QChar> spaces_between_fields(const QString& sample);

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
    if (best == 0 && commas_mark_decimals_between_spaces(sample)) {
        if (std::optional<QChar> spaces = spaces_between_fields(sample)) return spaces;
        // Its lines are each one field then, as a table divided by spaces that the
        // import does not read is, and the header search says why: no delimiter that
        // stands in the text.
        for (int k = 1; k < 4; ++k)
            if (!sample.contains(candidates[k])) return candidates[k];
    }
    if (best >= 0) return candidates[best];
    return spaces_between_fields(sample);
}

// A table written with spaces between its fields (R's write.table, named .csv): only
// where no other delimiter divides its fields, its first line quotes its names as such a
// writer does, and its lines of three fields or more hold as many spaces outside quotes.
std::optional<QChar> spaces_between_fields(const QString& sample)
{
    {
        qsizetype start = 0;
        while (start < sample.size() && (sample[start] == u'\n' || sample[start] == u'\r')) ++start;
        qsizetype end = start;
        while (end < sample.size() && sample[end] != u'\n' && sample[end] != u'\r') ++end;
        if (!QStringView(sample).mid(start, end - start).trimmed().startsWith(u'"')) return std::nullopt;
    }
    std::map<int, int> spaces;
    int counted = 0;
    {
        bool in_quotes = false;
        int on_line = 0;
        bool filled = false;
        for (qsizetype i = 0; i <= sample.size() && counted < 50; ++i) {
            const QChar c = i < sample.size() ? sample[i] : QChar(u'\n');
            if (c == u'"') {
                in_quotes = !in_quotes;
                filled = true;
                continue;
            }
            if (!in_quotes && (c == u'\n' || c == u'\r')) {
                if (filled) {
                    ++spaces[on_line];
                    ++counted;
                }
                on_line = 0;
                filled = false;
                continue;
            }
            if (in_quotes) continue;
            if (c == u' ') ++on_line;
            else filled = true;
        }
    }
    if (counted < 2) return std::nullopt;
    const auto mode = std::max_element(spaces.begin(), spaces.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    // A header one field short (a table with its row names) holds one space fewer.
    const int fewer = spaces.count(mode->first - 1) ? spaces.at(mode->first - 1) : 0;
    if (mode->first >= 2 && (mode->second + fewer) * 10 >= counted * 9) return QChar(u' ');
    return std::nullopt;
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

// A CSV file may not be larger than this: cells keep 31-bit offsets into it.
constexpr qint64 CSV_MAX_BYTES = (qint64(1) << 31) - 1;

}  // namespace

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
    if (dialect.nul_in_numbers > 0)
        warnings.insert(1, QStringLiteral("%1 run(s) of NUL bytes stood inside a number, between its figures (the first on "
                                          "line %2): each was read as '?', so that the damaged cell is named as a "
                                          "value that cannot be read, not read as its figures joined.")
                               .arg(grouped_count(dialect.nul_in_numbers))
                               .arg(grouped_count(dialect.nul_in_number_line)));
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

namespace {

// A file that is no text at all is refused for what it is: a workbook saved or renamed
// with a .csv name, or UTF-16 text without a byte order mark (every other byte of its
// ASCII characters a NUL, which UTF-8 would take for text).
void refuse_other_kinds_of_file(const QString& path, const QByteArray& bytes)
{
    const QString file = quoted_text(QFileInfo(path).fileName());
    if (bytes.startsWith("PK\x03\x04"))
        throw InvalidValueError(QStringLiteral("File %1 is a workbook or another ZIP package, not CSV text, though its "
                                               "name ends in .csv. If it is an Excel workbook, give it the .xlsx "
                                               "ending and import it again.")
                                    .arg(file));
    if (bytes.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        throw InvalidValueError(QStringLiteral("File %1 is an older Excel workbook (.xls) or another Office document, "
                                               "not CSV text. Open it in a spreadsheet program, save it as \"CSV "
                                               "UTF-8\" or as an .xlsx workbook, and import that file.")
                                    .arg(file));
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
    while (!bytes.isEmpty() && std::as_const(bytes).back() == '\x1A') bytes.chop(1);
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
    // A run between two figures of a number ("4", NUL, "8.5") left out would join them
    // into another number (48.5): the cell is damaged, and is written so ("4?8.5"), for
    // its column to name it as a value it cannot read.
    const auto of_a_number = [](char c) { return (c >= '0' && c <= '9') || c == '.'; };
    std::int64_t nuls = 0;
    for (qsizetype i = at; i < before; ++i) {
        if (out[i] != '\0') {
            out[kept++] = out[i];
            continue;
        }
        ++nuls;
        if (i != at && out[i - 1] == '\0') continue;
        qsizetype next = i;
        while (next < before && out[next] == '\0') ++next;
        const char previous = kept > 0 ? out[kept - 1] : '\0';
        const char following = next < before ? out[next] : '\0';
        if (of_a_number(previous) && of_a_number(following) && (previous != '.' || following != '.')) {
            if (dialect.nul_in_numbers++ == 0)
                dialect.nul_in_number_line = static_cast<std::int64_t>(count_lines(out, out + kept)) + 1;
            nuls += next - i - 1;
            i = next - 1;
            out[kept++] = '?';
            continue;
        }
        if (dialect.nul_runs.size() < kRunsKept) dialect.nul_runs.push_back(kept);
    }
    bytes.truncate(kept);
    dialect.nul_bytes = nuls;
    while (!bytes.isEmpty() && std::as_const(bytes).back() == '\x1A') bytes.chop(1);
}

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

}  // namespace

// The file's bytes, checked to be UTF-8, without a leading byte order mark, and its
// delimiter.
std::pair<QByteArray, CsvDialect> read_csv_bytes(const QString& path, std::shared_ptr<const MappedText>* mapped)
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
    // A large file is mapped where the caller keeps the mapping: its pages are the
    // system's cache of the file, where a copy would fault in as many fresh ones (a
    // million analyses' 390 MB, 95,000 pages). A file that grew since its size was taken
    // is read on to its end either way.
    QByteArray bytes;
    std::optional<BytesLookedAt> looked;
    if (mapped) looked = map_in_parts(path, file.size(), bytes, *mapped);
    if (!looked) {
        // Read into a block of the file's size whose pages come in large: faulting tens of
        // megabytes in page by page costs more than copying them. The heap this thread
        // takes the text from is marked the same way, so that the block's first and last
        // large pages come in large as well.
        advise_large_pages_for_heap_growth(static_cast<std::size_t>(file.size()));
        bytes = QByteArray(file.size(), Qt::Uninitialized);
        advise_large_pages(bytes.data(), static_cast<std::size_t>(bytes.size()));
        looked = read_in_parts(path, bytes);
    }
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
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        // A view of the mapping starts past the mark instead of being copied without it.
        const bool view = mapped && *mapped && bytes.constData() == (*mapped)->view->data();
        if (view) bytes = QByteArray::fromRawData(bytes.constData() + 3, bytes.size() - 3);
        else bytes.remove(0, 3);
    }

    // The delimiter is judged on the first 65,536 characters, as read from the text.
    const QString sample = QString::fromUtf8(bytes.left(65536 * 4)).left(65536);
    if (std::optional<QChar> delimiter = detect_delimiter(sample)) dialect.delimiter = *delimiter;
    break_records_at_damage(bytes, dialect);
    join_grouped_header(bytes, dialect);
    turn_two_column_analysis(path, bytes, dialect);
    turn_sideways_table(path, bytes, dialect);
    return {std::move(bytes), dialect};
}

}  // namespace varonite::detail::csv
