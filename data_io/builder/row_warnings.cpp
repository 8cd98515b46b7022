#include "data_io/builder/row_warnings.h"

#include "data_io/readers/workbook_grid.h"

#include <QHash>
#include <QSet>
#include <QRegularExpression>

#include <algorithm>

namespace varonite {

std::optional<std::int64_t> rows_counted_by_warning_summary(const QString& warning)
{
    // A worksheet's name holds no "]", so the prefix ends at the first one.
    static const QRegularExpression summary(QStringLiteral("^(?:\\[[^\\]]*\\] )?… and ([0-9,]+) more [^\\n]*, up to row [0-9]+\\.$"));
    if (!warning.contains(QStringLiteral("… and "))) return std::nullopt;
    const QRegularExpressionMatch match = summary.match(warning);
    if (!match.hasMatch()) return std::nullopt;
    return match.captured(1).remove(u',').toLongLong();
}

std::int64_t warnings_given(const QStringList& warnings)
{
    std::int64_t given = 0;
    for (const QString& warning : warnings) given += rows_counted_by_warning_summary(warning).value_or(1);
    return given;
}

QStringList grouped_warning_lines(const QStringList& warnings)
{
    // As the builder writes an unread cell: its dataset's prefix (a worksheet's name holds
    // no "]"), the row, the variable, the cell's text quoted, the sample.
    static const QRegularExpression invalid(
        QStringLiteral("^(\\[[^\\]]*\\] )?Row ([0-9]+): invalid (.+?) value ('(?:[^'\\\\]|\\\\.)*'|\"(?:[^\"\\\\]|\\\\.)*\") "
                       "for sample .*\\.$"));
    struct Group {
        qsizetype first_line = 0;
        qsizetype cells = 0;
        QString prefix;
        QString text;
        QStringList columns;
        QSet<QString> named;
        qint64 first_row = 0;
        qint64 last_row = 0;
    };
    std::vector<Group> groups;
    QHash<QString, std::size_t> group_of;  // prefix and quoted text
    std::vector<qsizetype> line_group(static_cast<std::size_t>(warnings.size()), -1);
    for (qsizetype i = 0; i < warnings.size(); ++i) {
        const QString& warning = warnings[i];
        if (!warning.contains(QStringLiteral(": invalid "))) continue;
        const QRegularExpressionMatch m = invalid.match(warning);
        if (!m.hasMatch()) continue;
        const QString key = m.captured(1) + u'\n' + m.captured(4);
        auto found = group_of.constFind(key);
        if (found == group_of.constEnd()) {
            found = group_of.insert(key, groups.size());
            Group group;
            group.first_line = i;
            group.prefix = m.captured(1);
            group.text = m.captured(4);
            groups.push_back(std::move(group));
        }
        Group& group = groups[*found];
        const qint64 row = m.captured(2).toLongLong();
        group.first_row = group.cells == 0 ? row : std::min(group.first_row, row);
        group.last_row = std::max(group.last_row, row);
        ++group.cells;
        if (const QString column = m.captured(3); !group.named.contains(column)) {
            group.named.insert(column);
            group.columns.append(column);
        }
        line_group[static_cast<std::size_t>(i)] = static_cast<qsizetype>(*found);
    }
    QStringList out;
    out.reserve(warnings.size());
    constexpr qsizetype kColumnsNamed = 12;
    for (qsizetype i = 0; i < warnings.size(); ++i) {
        const qsizetype index = line_group[static_cast<std::size_t>(i)];
        const Group* group = index < 0 ? nullptr : &groups[static_cast<std::size_t>(index)];
        if (!group || group->cells <= ROW_WARNINGS_LISTED_APART) {
            out.append(warnings[i]);
            continue;
        }
        if (group->first_line != i) continue;
        const QString cells = grouped_digits(group->cells);
        const QString first = QString::number(group->first_row);
        const QString last = QString::number(group->last_row);
        if (group->columns.size() == 1) {
            out.append(group->prefix + QStringLiteral("%1 in %2 cells of column %3; read as no value (rows %4 to %5).")
                                           .arg(group->text, cells, group->columns.front(), first, last));
            continue;
        }
        QString columns = group->columns.mid(0, kColumnsNamed).join(QStringLiteral(", "));
        if (group->columns.size() > kColumnsNamed) columns += QStringLiteral(", \u2026");
        out.append(group->prefix + QStringLiteral("%1 in %2 cells of %3 columns: %4; read as no value (rows %5 to %6).")
                                       .arg(group->text, cells, grouped_digits(group->columns.size()), columns, first,
                                            last));
    }
    return out;
}

}  // namespace varonite
