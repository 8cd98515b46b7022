#include "data_io/layout/side_by_side_groups.h"

#include "core/number_text.h"
#include "core/text_utils.h"
#include "data_io/layout/table_layout_rules.h"
#include "data_io/recognition/header_recognition.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <map>

namespace varonite::detail {

std::optional<SideBySideGroups> side_by_side_groups(const QStringList& keys, std::size_t rows,
                                                   const std::function<QString(std::size_t, int)>& cell)
{
    // Most tables repeat no header: a look at each key's last character tells.
    if (std::none_of(keys.begin(), keys.end(), [](const QString& k) { return k.endsWith(u')'); })) return std::nullopt;
    static const QRegularExpression numbered(QStringLiteral("^(.+) \\(([0-9]+)\\)$"));
    QHash<QString, int> position_of;
    for (int p = 0; p < static_cast<int>(keys.size()); ++p)
        if (!keys[p].isEmpty() && !position_of.contains(keys[p])) position_of.insert(keys[p], p);
    // Each copy's keys by its number, in column order: (position, the first's position).
    std::map<int, std::vector<std::pair<int, int>>> copies;
    for (int p = 0; p < static_cast<int>(keys.size()); ++p) {
        const QRegularExpressionMatch match = numbered.match(keys[p]);
        if (!match.hasMatch()) continue;
        const auto first = position_of.constFind(match.captured(1));
        if (first == position_of.constEnd() || *first >= p) continue;
        copies[match.captured(2).toInt()].emplace_back(p, *first);
    }
    const auto second = copies.find(2);
    if (second == copies.end() || second->second.size() < 3) return std::nullopt;
    SideBySideGroups out;
    std::vector<int> first_positions;
    for (const auto& [p, first] : second->second) first_positions.push_back(first);
    if (!std::is_sorted(first_positions.begin(), first_positions.end())) return std::nullopt;
    for (const int p : first_positions) out.names.append(keys[p]);
    if (detect_columns(out.names).chemistry.size() < 2) return std::nullopt;
    out.groups.push_back(first_positions);
    // Each later copy gives every name of the first, in its order, after the copy before.
    for (int n = 2;; ++n) {
        const auto copy = copies.find(n);
        if (copy == copies.end()) break;
        std::vector<int> positions;
        for (const int first : first_positions) {
            const auto at = std::find_if(copy->second.begin(), copy->second.end(),
                                         [&](const std::pair<int, int>& entry) { return entry.second == first; });
            if (at == copy->second.end()) break;
            positions.push_back(at->first);
        }
        if (positions.size() != first_positions.size() || !std::is_sorted(positions.begin(), positions.end())
            || positions.front() <= out.groups.back().back())
            break;
        out.groups.push_back(std::move(positions));
    }
    if (out.groups.size() < 2) return std::nullopt;
    std::vector<char> in_a_copy(keys.size(), 0);
    for (const std::vector<int>& group : out.groups)
        for (const int p : group) in_a_copy[static_cast<std::size_t>(p)] = 1;
    for (int p = 0; p < static_cast<int>(keys.size()); ++p)
        if (!in_a_copy[static_cast<std::size_t>(p)]) out.shared.push_back(p);
    // The copies' titles: a row of the first few that holds no figure over the copies, and
    // a text over each, from the copy's first column to the next copy's.
    constexpr std::size_t kRowsLooked = 3;
    for (std::size_t r = 0; r < std::min(rows, kRowsLooked) && out.titles.isEmpty(); ++r) {
        QStringList titles;
        bool figure = false;
        for (std::size_t g = 0; g < out.groups.size() && !figure; ++g) {
            const int from = out.groups[g].front();
            const int to = g + 1 < out.groups.size() ? out.groups[g + 1].front() : out.groups[g].back() + 1;
            QString title;
            for (int p = from; p < to; ++p) {
                const QString text = trim_text(cell(r, p));
                if (text.isEmpty()) continue;
                if (parse_number_text(text)) {
                    figure = true;
                    break;
                }
                if (title.isEmpty()) title = text;
            }
            if (title.isEmpty()) break;
            titles.append(title);
        }
        if (!figure && titles.size() == static_cast<qsizetype>(out.groups.size())) {
            out.title_row = r;
            out.titles = titles;
        }
    }
    // Copies without titles, or under titles of no analyses ("2 sigma", "Detection limits"),
    // are a table of their own beside the analyses, kept under their numbered names.
    if (out.titles.isEmpty()) return std::nullopt;
    for (const QString& title : out.titles)
        if (kind_of_block(title) != SidewaysBlock::Kind::Analyses) return std::nullopt;
    return out;
}

QString side_by_side_groups_warning(const SideBySideGroups& groups)
{
    QStringList quoted;
    for (const QString& title : groups.titles) quoted.append(quoted_text(title));
    return QStringLiteral("The header gives columns %1 to %2 again side by side, %3 copies in all, each under a title "
                          "of its own (%4): each row was read as an analysis of each copy, named with its title.")
        .arg(quoted_text(groups.names.front()), quoted_text(groups.names.back()))
        .arg(groups.groups.size())
        .arg(quoted.join(QStringLiteral(", ")));
}

}  // namespace varonite::detail
