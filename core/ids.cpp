#include "core/ids.h"
#include "core/ids_detail.h"

#include "core/text_utils.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <algorithm>
#include <iterator>

namespace varonite {

namespace {

// Writes the `digits` lowest hexadecimal digits of `value`, most significant first, in
// lower case; returns the end.
QChar* put_hex(QChar* out, quint32 value, int digits)
{
    static constexpr char16_t kDigits[] = u"0123456789abcdef";
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) *out++ = QChar(kDigits[(value >> shift) & 0xFu]);
    return out;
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
    // Field by field as QUuid::toString(QUuid::Id128) writes the UUID these words make:
    // 32 random bits, 16, the version nibble and 12, the variant bits and 62.
    out = put_hex(out, words[0], 8);
    out = put_hex(out, words[1] >> 16, 4);
    out = put_hex(out, (words[1] & 0x0FFFu) | 0x4000u, 4);
    out = put_hex(out, ((words[2] >> 24) & 0x3Fu) | 0x80u, 2);
    out = put_hex(out, words[2] & 0xFFFFFFu, 6);
    put_hex(out, words[3], 8);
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
