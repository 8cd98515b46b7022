#include "data_io/rows/sample_naming.h"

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

using detail::trimmed;

QString generated_sample_name(const QString& sheet_name, std::int64_t row_index)
{
    const QString trimmed = trim_text(sheet_name);
    QString collapsed;
    bool in_run = false;
    CodePointReader reader(trimmed);
    while (reader.has_next()) {
        const char32_t c = reader.next();
        const bool word = c == U'_' || QChar::isLetterOrNumber(c);
        if (word) {
            if (QChar::requiresSurrogates(c)) {
                collapsed.append(QChar(QChar::highSurrogate(c)));
                collapsed.append(QChar(QChar::lowSurrogate(c)));
            } else {
                collapsed.append(QChar(static_cast<char16_t>(c)));
            }
            in_run = false;
        } else if (!in_run) {
            collapsed.append(u'_');
            in_run = true;
        }
    }
    qsizetype start = 0, end = collapsed.size();
    while (start < end && collapsed[start] == u'_') ++start;
    while (end > start && collapsed[end - 1] == u'_') --end;
    QString base = collapsed.mid(start, end - start);
    if (base.isEmpty()) base = QStringLiteral("Sheet");
    return base + u'_' + QString::number(row_index).rightJustified(3, u'0');
}

QString unique_sample_name(const QString& name, std::int64_t row_index, UsedSampleNames& used)
{
    QString base = trimmed(name);
    if (base.isEmpty()) base = generated_sample_name(QStringLiteral("Sheet"), row_index);
    // The usual case, a name not seen before: one insertion tells whether it is free.
    // A base asked for before was taken then, by itself or by an earlier name.
    const qsizetype before = used.taken.size();
    used.taken.insert(base);
    if (used.taken.size() != before) return base;
    // A later row may literally carry a name handed out before; a further suffix keeps
    // every sample name of the table distinct.
    const QString suffixed = base + QStringLiteral("__row_") + QString::number(row_index).rightJustified(3, u'0');
    QString resolved = suffixed;
    for (int n = 2; used.taken.contains(resolved); ++n) resolved = suffixed + u'_' + QString::number(n);
    used.taken.insert(resolved);
    return resolved;
}

}  // namespace varonite
