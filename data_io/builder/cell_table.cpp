#include "data_io/builder/cell_table.h"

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

// Whether the text holds "km" in any case. Plain ASCII text is scanned directly; any
// other text takes Qt's case folding, which also folds the Kelvin sign to "k".
bool mentions_km(const QString& text)
{
    const qsizetype n = text.size();
    const char16_t* data = reinterpret_cast<const char16_t*>(text.constData());
    for (qsizetype i = 0; i < n; ++i)
        if (data[i] >= 0x80) return text.contains(QStringLiteral("km"), Qt::CaseInsensitive);
    for (qsizetype i = 0; i + 1 < n; ++i)
        if ((data[i] | 0x20) == u'k' && (data[i + 1] | 0x20) == u'm') return true;
    return false;
}


QString CellTable::row_value(const HeaderKeyedRow& row, const std::optional<QString>& column)
{
    return varonite::row_value(row, column);
}

}  // namespace detail

}  // namespace varonite
