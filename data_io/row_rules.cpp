#include "data_io/row_rules.h"

#include "core/errors.h"
#include "core/number_text.h"
#include "core/text_utils.h"
#include "data_io/cell_table.h"
#include "data_io/header_recognition.h"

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

// Whether a text reads as a note rather than a sample's name: a heading ("Notes:"), or
// words of a sentence ("All trace elements are listed in ppm.").
bool reads_as_note(const QString& text)
{
    if (text.endsWith(u':')) return true;
    if (text.endsWith(u'.') && text.contains(u' ')) return true;
    int words = 0;
    int letters = 0;
    for (const QChar c : text) {
        if (c.isLetter()) {
            ++letters;
            continue;
        }
        if (c.isSpace()) {
            if (letters >= 2) ++words;
            letters = 0;
        }
    }
    if (letters >= 2) ++words;
    return words >= 3;
}

// Whether a text names a summary statistic an instrument's export writes under its
// analyses ("Minimum", "Average", "Sigma", "Std").
bool reads_as_statistics(const QString& text)
{
    static const QSet<QString> labels{QStringLiteral("minimum"), QStringLiteral("maximum"), QStringLiteral("average"),
                                      QStringLiteral("sigma"),   QStringLiteral("avg"),     QStringLiteral("min"),
                                      QStringLiteral("max"),     QStringLiteral("std"),     QStringLiteral("sd")};
    QString key = text.trimmed().toLower();
    if (key.endsWith(u'.')) key.chop(1);
    return labels.contains(key);
}

// The rows above the summary statistics under a table ("Average", "Sigma"), with the
// notes and blank rows among them: the table's size when it ends with no statistics.
std::size_t rows_above_statistics(const CellTable& table)
{
    const QStringList& keys = table.keys();
    std::size_t row = table.size();
    bool statistics = false;
    for (; row > 0; --row) {
        QString first;
        int values = 0;
        for (qsizetype k = 0; k < keys.size() && values < 2; ++k) {
            QString text = trim_text(table.cell(row - 1, static_cast<int>(k), keys[k]));
            if (text.isEmpty()) continue;
            if (values++ == 0) first = std::move(text);
        }
        if (values == 0) continue;
        if (reads_as_statistics(first)) {
            statistics = true;
            continue;
        }
        if (values == 1 && std::isnan(parse_number(first)) && reads_as_note(first)) continue;
        break;
    }
    return statistics && row > 0 ? row : table.size();
}

}  // namespace detail

}  // namespace varonite
