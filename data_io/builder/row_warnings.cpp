#include "data_io/builder/row_warnings.h"

#include "core/interface_text.h"
#include "core/number_text.h"
#include "core/text_frames.h"
#include "core/text_utils.h"
#include "data_io/numbers/value_net.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace varonite {

namespace {

// The cells of one dataset that hold one text and give no number.
struct TextGroup {
    std::size_t first = 0;  // the finding in whose place the group's line stands
    QString sheet;
    QString text;
    std::int64_t cells = 0;
    QStringList columns;
    QSet<QString> named;
    std::int64_t first_row = 0;
    std::int64_t last_row = 0;
    bool counted = false;  // some of its cells were counted, not named a line each

    bool one_line() const { return counted || cells > ROW_WARNINGS_LISTED_APART; }
    void add(std::size_t at, const QString& column, std::int64_t count, std::int64_t first, std::int64_t last)
    {
        first_row = cells == 0 ? first : std::min(first_row, first);
        last_row = std::max(last_row, last);
        cells += count;
        this->first = std::min(this->first, at);
        if (!named.contains(column)) {
            named.insert(column);
            columns.append(column);
        }
    }
};

// The rows of one dataset whose major oxides add up to more than any analysis.
struct SumGroup {
    std::size_t first = 0;
    std::int64_t rows = 0;
    std::int64_t first_row = 0;
    std::int64_t last_row = 0;
};

QString prefixed(const QString& sheet, const QString& sentence)
{
    return sheet.isEmpty() ? sentence : u'[' + sheet + QStringLiteral("] ") + sentence;
}

// A column as a line names it: a coordinate field by its word in the language.
QString column_shown(const ImportFinding& finding, QStringView language)
{
    return finding.frame.contains(QStringLiteral("%~2")) ? translate_text(finding.column, language) : finding.column;
}

QString text_group_line(const TextGroup& group, QStringView language)
{
    constexpr qsizetype kColumnsNamed = 12;
    const QString text = quoted_text(group.text);
    const QString first = QString::number(group.first_row);
    const QString last = QString::number(group.last_row);
    if (group.cells == 1)
        return prefixed(group.sheet, translate_frame(QStringLiteral("%1 in 1 cell of column %2; read as no value (row %3)."),
                                                     {text, group.columns.front(), last}, language));
    if (group.columns.size() == 1)
        return prefixed(group.sheet,
                        translate_frame(QStringLiteral("%1 in %#2 cells of column %3; read as no value (rows %4 to %5)."),
                                        {text, QString::number(group.cells), group.columns.front(), first, last},
                                        language));
    QString columns = group.columns.mid(0, kColumnsNamed).join(QStringLiteral(", "));
    if (group.columns.size() > kColumnsNamed) columns += QStringLiteral(", \u2026");
    return prefixed(group.sheet,
                    translate_frame(QStringLiteral("%1 in %#2 cells of %#3 columns: %4; read as no value (rows %5 to %6)."),
                                    {text, QString::number(group.cells), QString::number(group.columns.size()), columns,
                                     first, last},
                                    language));
}

}  // namespace

QStringList report_lines(const std::vector<ImportFinding>& findings, QStringView language)
{
    std::vector<TextGroup> groups;
    QHash<QString, std::size_t> group_of;  // sheet and text
    QHash<QString, SumGroup> sums;          // by sheet
    const auto group_for = [&](std::size_t at, const QString& sheet, const QString& text) -> TextGroup& {
        const QString key = sheet + u'\n' + text;
        auto found = group_of.constFind(key);
        if (found == group_of.constEnd()) {
            found = group_of.insert(key, groups.size());
            TextGroup group;
            group.first = at;
            group.sheet = sheet;
            group.text = text;
            groups.push_back(std::move(group));
        }
        return groups[*found];
    };
    for (std::size_t i = 0; i < findings.size(); ++i) {
        const ImportFinding& finding = findings[i];
        switch (finding.code) {
        case FindingCode::InvalidValue:
            group_for(i, finding.sheet, finding.text).add(i, column_shown(finding, language), 1, finding.row, finding.row);
            break;
        case FindingCode::RowsNotNamed:
            for (const ImportFinding::TextCells& cells : finding.texts) {
                if (cells.text.isEmpty()) continue;
                TextGroup& group = group_for(i, finding.sheet, cells.text);
                group.add(i, column_shown(finding, language), cells.count, cells.first_row, cells.last_row);
                group.counted = true;
            }
            break;
        case FindingCode::RowSumKept:
        case FindingCode::RowSumsNotNamed: {
            auto it = sums.find(finding.sheet);
            if (it == sums.end()) it = sums.insert(finding.sheet, {i, 0, finding.row, 0});
            const std::int64_t first = finding.code == FindingCode::RowSumKept ? finding.row : finding.last_row;
            it->rows += std::max<std::int64_t>(finding.count, 1);
            it->first_row = std::min(it->first_row, first);
            it->last_row = std::max(it->last_row, finding.code == FindingCode::RowSumKept ? finding.row : finding.last_row);
            break;
        }
        default:
            break;
        }
    }
    QStringList out;
    out.reserve(static_cast<qsizetype>(findings.size()));
    for (std::size_t i = 0; i < findings.size(); ++i) {
        const ImportFinding& finding = findings[i];
        switch (finding.code) {
        case FindingCode::InvalidValue: {
            const TextGroup& group = groups[group_of.value(finding.sheet + u'\n' + finding.text)];
            if (!group.one_line()) out.append(finding.sentence(language));
            else if (group.first == i) out.append(text_group_line(group, language));
            continue;
        }
        case FindingCode::RowsNotNamed: {
            if (finding.texts.empty()) break;
            // The groups whose line stands here, then the rows no group holds.
            std::int64_t rest = 0;
            std::int64_t rest_last = 0;
            for (const ImportFinding::TextCells& cells : finding.texts) {
                if (cells.text.isEmpty()) {
                    rest += cells.count;
                    rest_last = std::max(rest_last, cells.last_row);
                    continue;
                }
                const TextGroup& group = groups[group_of.value(finding.sheet + u'\n' + cells.text)];
                if (group.first == i) out.append(text_group_line(group, language));
            }
            if (rest > 0) {
                ImportFinding others = finding;
                others.count = rest;
                others.last_row = rest_last;
                others.values[0] = QString::number(rest);
                others.values.back() = QString::number(rest_last);
                out.append(others.sentence(language));
            }
            continue;
        }
        case FindingCode::RowSumKept:
        case FindingCode::RowSumsNotNamed: {
            const SumGroup& sum = sums[finding.sheet];
            if (sum.rows <= ROW_WARNINGS_LISTED_APART) break;
            if (sum.first == i)
                out.append(prefixed(finding.sheet,
                                    translate_frame(QStringLiteral("The major oxides of %#1 rows add up to more than %2 "
                                                                   "wt.%, which no analysis does; they were kept as "
                                                                   "written (rows %3 to %4)."),
                                                    {QString::number(sum.rows), format_general(detail::MAJOR_OXIDES_MOST, 12),
                                                     QString::number(sum.first_row), QString::number(sum.last_row)},
                                                    language)));
            continue;
        }
        default:
            break;
        }
        out.append(finding.sentence(language));
    }
    return out;
}

}  // namespace varonite
