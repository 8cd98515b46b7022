#include "data_io/rows/import_rows.h"

#include "core/errors.h"
#include "core/number_text.h"
#include "core/text_utils.h"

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

namespace detail {

// Trimming that hands back the same (shared) text when there is nothing to trim, so
// reading a clean cell allocates nothing.
QString trimmed(const QString& text)
{
    if (text.isEmpty()) return text;
    if (!is_white_space(text.front().unicode()) && !is_white_space(text.back().unicode())) return text;
    return trim_text(text);
}

QString trimmed_text_of_bytes(std::string_view bytes)
{
    if (bytes.empty()) return {};
    // Most cells are short ASCII texts with nothing to trim: their bytes are their
    // characters, made into the text at once without decoding or a second look at
    // their ends. A byte beyond ASCII at an end sends the text to the decoding either
    // way.
    const auto blank = [](unsigned char c) { return is_white_space(static_cast<char32_t>(c)); };
    if (!blank(static_cast<unsigned char>(bytes.front())) && !blank(static_cast<unsigned char>(bytes.back()))
        && std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return trimmed(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

}  // namespace detail

QString row_value(const HeaderKeyedRow& row, const std::optional<QString>& column)
{
    if (!column) return {};
    auto it = row.find(*column);
    if (it == row.end() || !it->second) return {};
    return detail::trimmed(*it->second);
}

namespace {

// Whether a non-empty name stands twice in the list: one pass over the names' hashes in
// an open table, comparing texts only when their hashes meet.
bool has_repeated_name(const QStringList& names)
{
    int bits = 4;
    while ((std::size_t{1} << bits) < static_cast<std::size_t>(names.size()) * 2) ++bits;
    const std::size_t slots = std::size_t{1} << bits;
    struct Slot {
        std::size_t hash = 0;
        qsizetype index = -1;
    };
    std::vector<Slot> table(slots);
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString& name = names[i];
        if (name.isEmpty()) continue;
        const std::size_t hash = qHash(name);
        // A multiplicative mix spreads the slots over the whole table, so that names
        // alike do not crowd one run of it.
        const std::size_t start = static_cast<std::size_t>((std::uint64_t{hash} * 0x9E3779B97F4A7C15ull) >> (64 - bits));
        for (std::size_t at = start;; at = (at + 1) & (slots - 1)) {
            Slot& slot = table[at];
            if (slot.index < 0) {
                slot = {hash, i};
                break;
            }
            if (slot.hash == hash && names[slot.index] == name) return true;
        }
    }
    return false;
}

}  // namespace

QStringList unique_header_names(const QStringList& trimmed_headers, QStringList& warnings)
{
    // Most headers name each column once: one pass tells, and the names come back as
    // they are.
    if (!has_repeated_name(trimmed_headers)) return trimmed_headers;
    QSet<QString> taken;
    taken.reserve(trimmed_headers.size());
    for (const QString& h : trimmed_headers)
        if (!h.isEmpty()) taken.insert(h);
    QSet<QString> seen;
    seen.reserve(taken.size());
    QHash<QString, qsizetype> next_number;
    QStringList out;
    for (const QString& header : trimmed_headers) {
        if (header.isEmpty()) {
            out.append(header);
            continue;
        }
        if (!seen.contains(header)) {
            seen.insert(header);
            out.append(header);
            continue;
        }
        // The search for a free number goes on from where it stopped for this header,
        // so many repeats of one header cost one step each, not a fresh search.
        QString renamed;
        qsizetype& n = next_number[header];
        if (n < 2) n = 2;
        for (;; ++n) {
            renamed = header + QStringLiteral(" (") + QString::number(n) + u')';
            if (!taken.contains(renamed)) break;
        }
        taken.insert(renamed);
        seen.insert(renamed);
        out.append(renamed);
        warnings.append(repeated_column_warning(header, renamed));
    }
    return out;
}

QString repeated_column_warning(const QString& header, const QString& renamed)
{
    return QStringLiteral("Column ") + quoted_text(header)
           + QStringLiteral(" appears more than once; the later column was imported as ") + quoted_text(renamed) + u'.';
}

QString repeated_header_row_warning(const QString& row)
{
    return QStringLiteral("Row %1 repeats the header and was not read as a sample.").arg(row);
}

}  // namespace varonite
