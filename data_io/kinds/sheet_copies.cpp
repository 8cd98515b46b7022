#include "data_io/kinds/sheet_copies.h"

#include "core/text_utils.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace varonite::detail {

namespace {

// Figures agree to nine digits: a sheet written out again by another program keeps fifteen
// or sixteen digits of the same double, never the last one alike.
QString figure_key(double value) { return QString::number(value, 'g', 9); }

// An analysis's figures under `keys`, in their order, as one text; none where fewer than
// three of them hold a figure.
std::optional<QString> projected(const std::vector<std::pair<QString, double>>& analysis, const QStringList& keys)
{
    QHash<QString, double> by_key;
    for (const auto& [key, value] : analysis)
        if (std::isfinite(value)) by_key.insert(key, value);
    QString out;
    int figures = 0;
    for (const QString& key : keys) {
        const auto found = by_key.constFind(key);
        if (found != by_key.constEnd()) {
            out += figure_key(*found);
            ++figures;
        }
        out += u'|';
    }
    if (figures < 3) return std::nullopt;
    return out;
}

QSet<QString> keys_of(const SheetFigures& table)
{
    QSet<QString> keys;
    for (const auto& analysis : table.analyses)
        for (const auto& [key, value] : analysis)
            if (std::isfinite(value)) keys.insert(key);
    return keys;
}

}  // namespace

std::vector<std::optional<SheetCopy>> tables_repeating_others(const std::vector<SheetFigures>& tables)
{
    std::vector<std::optional<SheetCopy>> out(tables.size());
    std::vector<QSet<QString>> keys;
    keys.reserve(tables.size());
    for (const SheetFigures& table : tables) keys.push_back(keys_of(table));
    // Whether table `a` repeats the analyses of table `b`, and how.
    const auto repeats = [&](std::size_t a, std::size_t b) -> std::optional<SheetCopy> {
        const SheetFigures& copy = tables[a];
        // Repeats need two rows at least for each analysis they give, two analyses at least.
        if (copy.analyses.size() < 4 || b == a || tables[b].sheet == copy.sheet || tables[b].analyses.empty())
            return std::nullopt;
        QSet<QString> shared_set = keys[a];
        shared_set.intersect(keys[b]);
        if (shared_set.size() < 3) return std::nullopt;
        QStringList shared(shared_set.begin(), shared_set.end());
        std::sort(shared.begin(), shared.end());
        QSet<QString> theirs;
        for (const auto& analysis : tables[b].analyses)
            if (std::optional<QString> key = projected(analysis, shared)) theirs.insert(*key);
        QSet<QString> given;
        std::int64_t judged = 0;
        for (const auto& analysis : copy.analyses) {
            // A line of nothing but empty cells and 0 under the keys both give (a row index
            // beside them, a line of zeros: the builder reads no analysis of it) gives none to
            // repeat; any other must be one of theirs.
            if (std::none_of(analysis.begin(), analysis.end(), [&](const auto& figure) {
                    return std::isfinite(figure.second) && figure.second != 0.0 && shared_set.contains(figure.first);
                }))
                continue;
            ++judged;
            const std::optional<QString> key = projected(analysis, shared);
            if (!key || !theirs.contains(*key)) return std::nullopt;
            given.insert(*key);
        }
        // Each analysis on two rows or more, on the whole.
        const auto distinct = static_cast<std::int64_t>(given.size());
        if (judged < 4 || distinct * 2 > judged) return std::nullopt;
        return SheetCopy{b, judged, distinct};
    };
    for (std::size_t a = 0; a < tables.size(); ++a)
        for (std::size_t b = 0; b < tables.size() && !out[a]; ++b) {
            // The sheet repeated is imported: never one already left out as a copy, nor a
            // later one that repeats this one (of two that repeat each other, the first
            // stays).
            if (b == a || out[b] || (b > a && repeats(b, a))) continue;
            out[a] = repeats(a, b);
        }
    return out;
}

ImportFinding sheet_copy_finding(const QString& sheet, const QString& of, const SheetCopy& copy, bool in_the_review)
{
    ImportFinding finding;
    finding.code = FindingCode::SheetCopy;
    finding.frame = in_the_review
                        ? QStringLiteral("Worksheet %1 repeats the analyses of worksheet %2 (its %#3 rows give %#4 of "
                                         "them, each on several rows): a copy, left out of this import. Include it to "
                                         "import it again.")
                        : QStringLiteral("Worksheet %1 repeats the analyses of worksheet %2 (its %#3 rows give %#4 of "
                                         "them, each on several rows): a copy, not imported again.");
    finding.values = {quoted_text(sheet), quoted_text(of), QString::number(copy.rows), QString::number(copy.distinct)};
    finding.count = copy.rows;
    finding.said = finding.english();
    return finding;
}

}  // namespace varonite::detail
