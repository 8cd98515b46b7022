#include "data_io/numbers/missing_values.h"

#include "core/text_utils.h"
#include "data_io/vocabulary/missing_marks.h"

#include <QSet>
#include <QString>

namespace varonite {

namespace {

bool is_marker_key(const QString& key)
{
    static const QSet<QString> markers = [] {
        QSet<QString> out;
        for (const char16_t* mark : missing_marks()) out.insert(QString::fromUtf16(mark));
        return out;
    }();
    return key.isEmpty() || markers.contains(key);
}

// The letters and digits of a mark, lower-cased; none when the text holds a sign a mark
// never does.
bool mark_key(const QString& text, QString& key)
{
    for (QChar c : text) {
        if (c.isLetterOrNumber()) key.append(c.toLower());
        // Quotes around nothing (a field written `""`) mark no value too.
        else if (c != u'.' && c != u'/' && c != u'_' && c != u'-' && c != u' ' && c != u'(' && c != u')' && c != u'"'
                 && c != u'\'') return false;
    }
    return true;
}

}  // namespace

bool reads_as_missing_value(QStringView shown)
{
    const QString text = trim_text(shown.toString());
    if (text.isEmpty()) return false;
    for (const char16_t* element : element_spellings_of_marks())
        if (text == element) return false;
    if (text.startsWith(u'<')) {
        const QString rest = trim_text(text.mid(1));
        QString limit = rest;
        limit.replace(u',', u'.');
        bool ok = false;
        limit.toDouble(&ok);
        if (ok) return true;
        // "<LOD", "<DL": below a limit the laboratory names rather than gives.
        QString key;
        return !rest.isEmpty() && mark_key(rest, key) && !key.isEmpty() && is_marker_key(key);
    }
    QString key;
    return mark_key(text, key) && is_marker_key(key);
}

}  // namespace varonite
