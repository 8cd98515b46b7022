#include "data_io/builder/identifier_proposal.h"

#include "data_io/layout/long_table_layout.h"

#include "core/errors.h"
#include "core/number_text.h"
#include "core/text_utils.h"
#include "data_io/builder/cell_table.h"
#include "data_io/builder/row_rules.h"
#include "data_io/readers/workbook_rules.h"
#include "data_io/recognition/column_units.h"
#include "data_io/recognition/field_normalization.h"
#include "data_io/recognition/header_recognition.h"
#include "data_io/vocabulary/aliases.h"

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
using detail::trimmed;
using detail::rows_above_statistics;

bool column_values_are_unique(const HeaderKeyedRows& rows, const QString& column)
{
    QSet<QString> seen;
    for (const HeaderKeyedRow& row : rows) {
        const QString value = row_value(row, column);
        if (value.isEmpty()) continue;
        if (seen.contains(value)) return false;
        seen.insert(value);
    }
    return true;
}

std::int64_t non_empty_value_count(const HeaderKeyedRows& rows, const QString& column)
{
    std::int64_t count = 0;
    for (const HeaderKeyedRow& row : rows)
        if (!row_value(row, column).isEmpty()) ++count;
    return count;
}

namespace {

// What one column would make of the samples' names, read in one pass over its cells:
// how many hold a value, whether those values all differ, and whether they read as
// numbers. Uniqueness is told by an open table of the rows' hashes (8 bytes a slot,
// reused for every column), so no text and no map is made per cell of a file of a
// million rows.
class ColumnSurvey {
public:
    struct Result {
        std::int64_t count = 0;
        bool unique = true;
        std::int64_t distinct = 0;  // values that differ
        std::int64_t sampled = 0;  // values tested for being numbers
        std::int64_t numbers = 0;
    };

    explicit ColumnSurvey(std::size_t rows)
    {
        std::size_t slots = 16;
        while (slots < 2 * rows) slots *= 2;
        _slots.resize(slots);
    }

    // Of the table's first `rows` rows.
    Result survey(const CellTable& table, int column, const QString& header, std::size_t rows)
    {
        Result result;
        std::fill(_slots.begin(), _slots.end(), 0);
        const std::size_t mask = _slots.size() - 1;
        QByteArray own;
        QByteArray other;
        // A spread's label repeated leaves the names unique; judged until some other text
        // repeats.
        detail::RepeatedSpreadLabels labels;
        for (std::size_t row = 0; row < rows; ++row) {
            const std::string_view bytes = cell_bytes(table, row, column, header, own);
            if (bytes.empty()) continue;
            ++result.count;
            if (result.sampled < kSampledValues) {
                ++result.sampled;
                std::optional<double> number = detail::fast_plain_number_ascii(bytes);
                if (!number) {
                    const double parsed = parse_number(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())));
                    if (!std::isnan(parsed)) number = parsed;
                }
                // A time of day is a clock's reading, as a number is a measure: no name.
                const bool clock = !number && (bytes.size() == 8 || bytes.size() == 15) && bytes[2] == ':'
                                   && fraction_of_day(QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size())));
                if (number || clock) ++result.numbers;
            }
            const std::uint32_t hash = static_cast<std::uint32_t>(qHash(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size()))));
            std::size_t slot = (static_cast<std::uint64_t>(hash) * 0x9E3779B97F4A7C15ull >> 20) & mask;
            for (;; slot = (slot + 1) & mask) {
                const std::uint64_t entry = _slots[slot];
                if (entry == 0) {
                    _slots[slot] = (static_cast<std::uint64_t>(hash) << 32) | static_cast<std::uint64_t>(row + 1);
                    ++result.distinct;
                    break;
                }
                if (static_cast<std::uint32_t>(entry >> 32) != hash) continue;
                const std::size_t earlier = static_cast<std::size_t>(entry & 0xFFFFFFFFu) - 1;
                if (cell_bytes(table, earlier, column, header, other) == bytes) {
                    if (result.unique && !labels.label(bytes)) result.unique = false;
                    break;
                }
            }
        }
        if (!labels.names_left(result.distinct)) result.unique = false;
        return result;
    }

private:
    // Whether a column holds numbers is judged on its first values.
    static constexpr std::int64_t kSampledValues = 10000;

    // The cell's text as UTF-8, in place where it can be; `own` holds it otherwise.
    static std::string_view cell_bytes(const CellTable& table, std::size_t row, int column, const QString& header,
                                       QByteArray& own)
    {
        if (const std::optional<std::string_view> bytes = table.trimmed_bytes(row, column)) return *bytes;
        own = table.cell(row, column, header).toUtf8();
        return std::string_view(own.constData(), static_cast<std::size_t>(own.size()));
    }

    std::vector<std::uint64_t> _slots;
};

struct IdentifierCandidates {
    QStringList columns;
    // No column names every sample apart with a text: generated names are the better
    // proposal.
    bool generated_names_first = true;
    // A column of texts that repeat is offered (a site's name given once a season).
    bool repeated_texts = false;
};

// Columns that could name the samples, best first: those whose values are distinct
// texts, then texts that repeat, then numbers (a conductivity of 4061 or an Al of
// -0.0197 names no sample; a column of sample numbers is still offered). Within each,
// the columns of more distinct values come first, then the fuller ones, then by
// case-folded name.
IdentifierCandidates identifier_candidates_of(const CellTable& table, const ColumnMap& column_map)
{
    IdentifierCandidates out;
    QSet<QString> known;
    for (const auto& [name, header] : column_map.chemistry) known.insert(header);
    for (const auto& [name, headers] : column_map.chemistry_alternatives)
        for (const QString& header : headers) known.insert(header);
    for (const auto& [name, header] : column_map.text) known.insert(header);
    // A variable's column kept apart for its unit holds figures, never names.
    for (const ColumnKeptApart& column : column_map.kept_apart) known.insert(column.header);
    if (column_map.sample) known.insert(*column_map.sample);
    struct Candidate {
        QString name;
        int group;
        bool unique;
        std::int64_t distinct;
        std::int64_t count;
        QString folded;
    };
    std::vector<Candidate> candidates;
    if (table.size() == 0) return out;
    ColumnSurvey survey(table.size());
    // Statistics under the analyses name no sample: "Minimum" and "Sigma" would make a
    // column of sample numbers read as distinct texts.
    const std::size_t rows = rows_above_statistics(table);
    const QStringList& keys = table.keys();
    for (qsizetype k = 0; k < keys.size(); ++k) {
        const QString column = trim_text(keys[k]);
        if (column.isEmpty() || known.contains(column)) continue;
        const int index = column.size() == keys[k].size() ? static_cast<int>(k) : table.column(column);
        const ColumnSurvey::Result read = survey.survey(table, index, column, rows);
        if (read.count == 0) continue;
        const bool numbers = read.numbers * 2 > read.sampled;
        const int group = numbers ? 2 : read.unique ? 0 : 1;
        candidates.push_back({column, group, read.unique, read.distinct, read.count, casefold(column)});
    }
    // A column headed by an element, an oxide or a volatile that no variable reads (Co,
    // Cr, LOI, CO2; its cells figures, or codes such as "NA" or "<0.01") is chemistry:
    // while a column of texts under another header could name the samples, it is not
    // offered as their names.
    std::vector<bool> chemistry(candidates.size());
    for (std::size_t c = 0; c < candidates.size(); ++c) chemistry[c] = element_header(candidates[c].name).has_value();
    bool texts_offered = false;
    for (std::size_t c = 0; c < candidates.size(); ++c) texts_offered = texts_offered || (candidates[c].group < 2 && !chemistry[c]);
    if (texts_offered) {
        std::vector<Candidate> kept;
        for (std::size_t c = 0; c < candidates.size(); ++c)
            if (!chemistry[c]) kept.push_back(std::move(candidates[c]));
        candidates = std::move(kept);
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.group != b.group) return a.group < b.group;
        if (a.unique != b.unique) return a.unique;
        if (a.distinct != b.distinct) return a.distinct > b.distinct;
        if (a.count != b.count) return a.count > b.count;
        return code_point_less(a.folded, b.folded);
    });
    for (const Candidate& c : candidates) {
        out.columns.append(c.name);
        if (c.group == 0) out.generated_names_first = false;
        if (c.group == 1) out.repeated_texts = true;
    }
    return out;
}

}  // namespace

QStringList identifier_candidate_columns(const HeaderKeyedRows& rows, const ColumnMap& column_map)
{
    if (rows.empty()) return {};
    const CellTable table(rows);
    return identifier_candidates_of(table, column_map).columns;
}

namespace {

QStringList trimmed_columns(const QStringList& keys)
{
    QStringList columns;
    for (const QString& key : keys) {
        const QString column = trimmed(key);
        if (!column.isEmpty()) columns.append(column);
    }
    return columns;
}

// The columns of elements and oxides no variable reads ("Fe", "V" of a magnetite's
// spots), beside the variables' columns.
QStringList element_columns(const QStringList& columns, const ColumnMap& column_map)
{
    QSet<QString> named;
    for (const auto& [name, header] : column_map.chemistry) named.insert(header);
    QStringList out;
    for (const QString& column : columns)
        if (!named.contains(column) && element_header(column)) out.append(column);
    return out;
}

// Whether a table with these header keys asks which column names its samples: a table
// of analyses, whether its columns are the variables' or elements no variable reads.
bool needs_identifier(const QStringList& columns, const ColumnMap& column_map)
{
    if (column_map.sample) return false;
    if (column_map.chemistry.size() >= 2) return true;
    return column_map.chemistry.size() + static_cast<std::size_t>(element_columns(columns, column_map).size()) >= 2;
}

// A table of one variable without a column of names, the variable's header writing its
// unit ("sulfate_mg_L"): it asks only where its cells show its rows named by a column
// that repeats its names (a field survey's sites, each given for a dry and a wet
// season), with no column naming every row apart. Its records are then read with
// generated names, as the review reads them. A lone variable's header without a unit
// ("N" over a summary's counts, a fluoride beside a catalogue's coverage) asks nothing.
bool gives_one_variable(const QStringList& columns, const ColumnMap& column_map)
{
    if (column_map.sample || column_map.chemistry.size() != 1 || !element_columns(columns, column_map).isEmpty())
        return false;
    const QString& header = column_map.chemistry.begin()->second;
    return unit_of_header_text(header).has_value() || unit_of_unit_form(header).has_value();
}

// The first column the header test takes whose texts name a row each, unique and not
// figures, over at least half of the rows above the table's statistics.
template <typename TakesHeader>
std::optional<QString> first_column_of_unique_names(const CellTable& table, TakesHeader&& takes_header)
{
    const QStringList& keys = table.keys();
    std::optional<ColumnSurvey> survey;
    const std::size_t rows = rows_above_statistics(table);
    for (qsizetype k = 0; k < keys.size(); ++k) {
        if (!takes_header(k)) continue;
        if (!survey) survey.emplace(table.size());
        const ColumnSurvey::Result read = survey->survey(table, static_cast<int>(k), keys[k], rows);
        const bool numbers = read.numbers * 2 > read.sampled;
        if (read.unique && !numbers && read.count > 0 && static_cast<std::size_t>(read.count) * 2 >= rows)
            return keys[k];
    }
    return std::nullopt;
}

}  // namespace

std::optional<QString> detail::unheaded_name_column(const CellTable& table, const ColumnMap& column_map)
{
    // Only a table of analyses has samples to name.
    if (column_map.sample || column_map.chemistry.empty() || table.size() == 0) return std::nullopt;
    const QStringList& keys = table.keys();
    // A reader names a column under a blank header cell by its place.
    return first_column_of_unique_names(
        table, [&](qsizetype k) { return keys[k] == QStringLiteral("Column %1").arg(k + 1); });
}

std::optional<QString> detail::site_name_column(const CellTable& table, const ColumnMap& column_map)
{
    if (column_map.sample || table.size() == 0) return std::nullopt;
    const QStringList& keys = table.keys();
    // A table of two variables or more asks which column names its samples, the site's
    // first: only a survey of one analyte (a variable, or an element no variable reads),
    // which asks nothing, is named so.
    const QStringList columns = trimmed_columns(keys);
    if (needs_identifier(columns, column_map)) return std::nullopt;
    if (column_map.chemistry.empty() && element_columns(columns, column_map).isEmpty()) return std::nullopt;
    return first_column_of_unique_names(
        table, [&](qsizetype k) { return keys[k].size() <= 64 && header_names_a_site(keys[k]); });
}

QString detail::site_names_warning(const QString& column)
{
    return QStringLiteral("No header names the samples; column %1 names a site in every row, a different one in each: "
                          "it gives the sample names.")
        .arg(quoted_text(column));
}

QString detail::unheaded_names_warning(const QString& column)
{
    return QStringLiteral("No header names the samples; column %1, which has no header, holds a different text in every "
                          "row and gives the sample names.")
        .arg(quoted_text(column));
}

bool detail::may_need_identifier(const QStringList& keys)
{
    const QStringList columns = trimmed_columns(keys);
    const ColumnMap column_map = detect_columns(columns);
    return needs_identifier(columns, column_map) || gives_one_variable(columns, column_map);
}

std::optional<IdentifierFallbackRequest> detail::identifier_request_of(const CellTable& table, const QString& sheet_name)
{
    if (table.size() == 0) return std::nullopt;
    const QStringList columns = trimmed_columns(table.keys());
    const ColumnMap column_map = detect_columns(columns);
    const bool one_variable = !needs_identifier(columns, column_map);
    if (one_variable && !gives_one_variable(columns, column_map)) return std::nullopt;
    // A column without a header whose texts all differ names the samples (the row names
    // a table written by R keeps there): nothing is left to ask.
    if (unheaded_name_column(table, column_map)) return std::nullopt;
    IdentifierFallbackRequest request;
    request.sheet_name = sheet_name;
    request.columns = columns;
    for (const auto& [name, header] : column_map.chemistry) request.chemistry_columns.append(header);
    request.chemistry_columns += element_columns(columns, column_map);
    IdentifierCandidates candidates = identifier_candidates_of(table, column_map);
    if (one_variable && !(candidates.generated_names_first && candidates.repeated_texts)) return std::nullopt;
    request.candidate_columns = std::move(candidates.columns);
    request.generated_names_first = candidates.generated_names_first;
    for (const QString& candidate : request.candidate_columns) {
        QStringList preview;
        const int index = table.column(candidate);
        for (std::size_t i = 0; i < table.size() && i < 5; ++i) preview.append(table.cell(i, index, candidate));
        request.candidate_preview.insert_or_assign(candidate, preview);
    }
    return request;
}

std::optional<IdentifierFallbackRequest> identifier_fallback_request_for_rows(const HeaderKeyedRows& rows,
                                                                               const QString& sheet_name)
{
    if (rows.empty()) return std::nullopt;
    const CellTable table(rows);
    return detail::identifier_request_of(table, sheet_name);
}

namespace {

// A text's letters and digits, case-folded: how a name is compared with another.
QString name_key(const QString& text)
{
    QString key;
    for (const QChar c : casefold(text))
        if (c.isLetterOrNumber()) key.append(c);
    return key;
}

}  // namespace

bool detail::header_names_analyses(const QString& header)
{
    static const QSet<QString> keys = [] {
        QSet<QString> out;
        for (const QString& key : ANALYSIS_NAME_HEADERS) out.insert(key);
        return out;
    }();
    const QString key = name_key(header);
    if (key.isEmpty()) return false;
    if (keys.contains(key)) return true;
    const ColumnMap map = detect_columns(QStringList{header.trimmed()});
    return map.sample.has_value() && map.chemistry.empty();
}

bool detail::text_holds_name(const QString& text, const QString& name)
{
    const QString name_letters = name_key(name);
    const QString text_letters = name_key(text);
    return !name_letters.isEmpty() && text_letters.size() > name_letters.size() && text_letters.contains(name_letters);
}

bool detail::names_repeat(const std::vector<QString>& names)
{
    if (names.size() < 3) return false;
    std::size_t repeats = 0;
    for (std::size_t r = 1; r < names.size(); ++r)
        if (!names[r].isEmpty() && names[r] == names[r - 1]) ++repeats;
    return repeats * 2 >= names.size();
}

std::optional<std::size_t> detail::distinct_name_column(const std::vector<NameColumnTexts>& columns, std::size_t chosen)
{
    if (chosen >= columns.size()) return std::nullopt;
    const std::vector<QString>& names = columns[chosen].texts;
    if (!names_repeat(names)) return std::nullopt;
    std::optional<std::size_t> by_texts;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (c == chosen || columns[c].texts.size() != names.size()) continue;
        const std::vector<QString>& texts = columns[c].texts;
        QSet<QString> seen;
        bool apart = true;
        bool holds_names = true;
        for (std::size_t r = 0; r < texts.size() && apart; ++r) {
            const QString& text = texts[r];
            if (text.isEmpty() || text.size() > 64 || reads_as_note(text) || seen.contains(text)) apart = false;
            seen.insert(text);
            holds_names = holds_names && text_holds_name(text, names[r]);
        }
        if (!apart) continue;
        if (header_names_analyses(columns[c].header)) return c;
        if (holds_names && !by_texts) by_texts = c;
    }
    return by_texts;
}

QString detail::distinct_name_column_warning(const QString& chosen, const QString& distinct, bool one_value)
{
    return (one_value ? QStringLiteral("Column %1 holds one name for every analysis, and column %2 a different one in "
                                       "each: the samples were named from %2, and %1 kept as a text column.")
                      : QStringLiteral("Column %1 repeats its names, and column %2 holds a different one for each "
                                       "analysis: the samples were named from %2, and %1 kept as a text column."))
        .arg(quoted_text(chosen), quoted_text(distinct));
}

}  // namespace varonite
