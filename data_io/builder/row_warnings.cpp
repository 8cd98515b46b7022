#include "data_io/builder/row_warnings.h"

#include <QRegularExpression>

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

}  // namespace varonite
