#include "core/ids.h"
#include "core/ids_detail.h"

#include "core/text_utils.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <algorithm>
#include <iterator>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace varonite {

namespace {

// The eight lower-case hexadecimal digits of `value`, most significant first, as the
// bytes of a word from its lowest byte up. A table makes one id per row, and a digit
// looked up one at a time cost more than the rest of the id: here every digit of the
// word is made at once, its letter chosen by arithmetic rather than by a branch.
quint64 hex_digit_bytes(quint32 value)
{
    // The word's bytes most significant first, one to each 16-bit lane, then each lane's
    // high nibble to its low byte and its low nibble to its high byte.
    quint64 spread = ((value & 0xFFu) << 24) | ((value & 0xFF00u) << 8) | ((value >> 8) & 0xFF00u) | (value >> 24);
    spread = (spread | (spread << 16)) & 0x0000FFFF0000FFFFull;
    spread = (spread | (spread << 8)) & 0x00FF00FF00FF00FFull;
    const quint64 nibbles = ((spread >> 4) & 0x000F000F000F000Full) | ((spread & 0x000F000F000F000Full) << 8);
    // A nibble of 10 or more carries into bit 4 when 6 is added; no byte overflows.
    const quint64 letters = ((nibbles + 0x0606060606060606ull) >> 4) & 0x0101010101010101ull;
    return nibbles + 0x3030303030303030ull + letters * ('a' - '0' - 10);
}

// Writes the eight digits at `out` as UTF-16.
void put_hex_word(QChar* out, quint32 value)
{
    const quint64 digits = hex_digit_bytes(value);
#if defined(__SSE2__)
    const __m128i units = _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(digits)), _mm_setzero_si128());
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), units);
#else
    for (int i = 0; i < 8; ++i) out[i] = QChar(static_cast<char16_t>((digits >> (8 * i)) & 0xFFu));
#endif
}

// A version-4 UUID from a generator of the calling thread's own, which the system
// seeds once per thread. Asking the system source for every identifier costs
// microseconds on some machines, and importing a table makes one identifier per row;
// the global generator serialises every thread that builds rows behind one lock.
void random_words(quint32 (&words)[4])
{
    thread_local QRandomGenerator generator = [] {
        quint32 seed[16];
        QRandomGenerator::system()->fillRange(seed);
        return QRandomGenerator(seed, std::size(seed));
    }();
    generator.fillRange(words);
}

}  // namespace

namespace detail {

void write_uuid_hex(QChar* out, const quint32 (&words)[4])
{
    // As QUuid::toString(QUuid::Id128) writes the UUID these words make: the version
    // nibble over the second word's fifth digit, the variant bits over the third word's
    // top two, and otherwise each word's own eight digits in turn.
    put_hex_word(out, words[0]);
    put_hex_word(out + 8, (words[1] & 0xFFFF0FFFu) | 0x00004000u);
    put_hex_word(out + 16, (words[2] & 0x3FFFFFFFu) | 0x80000000u);
    put_hex_word(out + 24, words[3]);
}

}  // namespace detail

QString random_uuid_hex()
{
    quint32 words[4];
    random_words(words);
    QString hex(detail::UUID_HEX_DIGITS, Qt::Uninitialized);
    detail::write_uuid_hex(hex.data(), words);
    return hex;
}

QString prefixed_random_id(const QString& prefix)
{
    // Written in place at its exact length: a table makes one id per row, and a sample
    // holds its id for the life of the project, so no growth margin either.
    quint32 words[4];
    random_words(words);
    QString id(prefix.size() + detail::UUID_HEX_DIGITS, Qt::Uninitialized);
    std::copy(prefix.cbegin(), prefix.cend(), id.begin());
    detail::write_uuid_hex(id.data() + prefix.size(), words);
    return id;
}

QString next_sample_id() { return prefixed_random_id(QStringLiteral("sample-")); }

QString stable_project_id(const QString& prefix, const QStringList& parts)
{
    QStringList normalised;
    for (const QString& part : parts) {
        QString t = trim_text(part);
        if (!t.isEmpty()) normalised.append(t);
    }
    if (normalised.isEmpty()) return prefix;

    const QString folded = casefold(normalised.join(u'-'));
    QString slug;
    bool in_run = false;
    for (QChar c : folded) {
        const ushort u = c.unicode();
        const bool keep = (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9');
        if (keep) {
            slug.append(c);
            in_run = false;
        } else if (!in_run) {
            slug.append(u'-');
            in_run = true;
        }
    }
    while (slug.startsWith(u'-')) slug.remove(0, 1);
    while (slug.endsWith(u'-')) slug.chop(1);
    slug = slug.left(48);  // ASCII only, so units are code points

    const QByteArray digest =
        QCryptographicHash::hash(normalised.join(QChar(0x1F)).toUtf8(), QCryptographicHash::Sha1).toHex();
    const QString digits = QString::fromLatin1(digest.left(10));
    if (slug.isEmpty()) return prefix + u'-' + digits;
    return prefix + u'-' + slug + u'-' + digits;
}

}  // namespace varonite
