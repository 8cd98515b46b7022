#include "core/ids.h"

#include "core/text_utils.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QUuid>

namespace varonite {

QString random_uuid_hex()
{
    // A version-4 UUID from the global generator, which the system seeds once. Asking
    // the system source for every identifier costs microseconds on some machines, and
    // importing a table makes one identifier per row.
    quint32 words[4];
    QRandomGenerator::global()->fillRange(words);
    const QUuid uuid(words[0], static_cast<ushort>(words[1] >> 16),
                     static_cast<ushort>((words[1] & 0x0FFFu) | 0x4000u),  // version 4
                     static_cast<uchar>(((words[2] >> 24) & 0x3Fu) | 0x80u),  // RFC 4122 variant
                     static_cast<uchar>(words[2] >> 16), static_cast<uchar>(words[2] >> 8),
                     static_cast<uchar>(words[2]), static_cast<uchar>(words[3] >> 24),
                     static_cast<uchar>(words[3] >> 16), static_cast<uchar>(words[3] >> 8),
                     static_cast<uchar>(words[3]));
    return uuid.toString(QUuid::Id128);
}

QString prefixed_random_id(const QString& prefix)
{
    // Built at its exact length: a sample holds its id for the life of the project, and
    // appending to the prefix would leave the text a growth margin of some 40 bytes.
    const QString hex = random_uuid_hex();
    QString id;
    id.reserve(prefix.size() + hex.size());
    id.append(prefix);
    id.append(hex);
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
