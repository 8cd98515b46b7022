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

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <bit>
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
#if defined(__SSE2__)
    // One look at each 16 bytes for both: a byte past ASCII, and a "k" of either case
    // (the byte with its case bit set), whose next letter is then read.
    const char* const data = text.data();
    const __m128i case_bit = _mm_set1_epi8(0x20);
    const __m128i k = _mm_set1_epi8('k');
    for (; i + 16 <= end; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        if (_mm_movemask_epi8(v) != 0) return true;
        for (auto ks = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(v, case_bit), k))); ks != 0;
             ks &= ks - 1) {
            const std::size_t next = i + static_cast<std::size_t>(std::countr_zero(ks)) + 1;
            if (next < text.size() && (data[next] | 0x20) == 'm') return true;
        }
    }
    if (i >= end) return false;
    // The last few bytes as below, from a stretch of their own.
    begin = i;
#endif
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
