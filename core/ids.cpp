#include "core/ids.h"

#include "core/text_utils.h"

#include <QCryptographicHash>
#include <QUuid>

namespace varonite {

QString random_uuid_hex() { return QUuid::createUuid().toString(QUuid::Id128); }

QString prefixed_random_id(const QString& prefix) { return prefix + random_uuid_hex(); }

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
