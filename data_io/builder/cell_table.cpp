#include "data_io/builder/cell_table.h"

#include "core/errors.h"
#include "core/number_text.h"
#include "core/text_utils.h"
#include "platform/thread_parts.h"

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

namespace {

// [begin, end) of the text, the letter after a "k" at its end read past it.
bool stretch_may_mention_km(std::string_view text, std::size_t begin, std::size_t end)
{
    std::size_t i = begin;
    for (; i + 8 <= end; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        if (word & 0x8080808080808080ull) return true;
    }
    for (; i < end; ++i)
        if (static_cast<unsigned char>(text[i]) >= 0x80) return true;
    for (const char letter : {'k', 'K'}) {
        const char* at = text.data() + begin;
        const char* const stop = text.data() + end;
        const char* const text_end = text.data() + text.size();
        while ((at = static_cast<const char*>(std::memchr(at, letter, static_cast<std::size_t>(stop - at))))) {
            ++at;
            if (at < text_end && (*at | 0x20) == 'm') return true;
        }
    }
    return false;
}

}  // namespace

bool text_may_mention_km(std::string_view text)
{
    // Below a few stretches' worth, threads cost more than they save.
    return any_stretch(text.size(), std::size_t(1) << 20,
                       [&](std::size_t begin, std::size_t end) { return stretch_may_mention_km(text, begin, end); });
}

QString CellTable::row_value(const HeaderKeyedRow& row, const std::optional<QString>& column)
{
    return varonite::row_value(row, column);
}

}  // namespace detail

}  // namespace varonite
