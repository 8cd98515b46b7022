#include "data_io/numbers/missing_values.h"

#include "core/text_utils.h"
#include "data_io/numbers/censored_values.h"
#include "data_io/vocabulary/missing_marks.h"

#include <QHash>
#include <QString>

#include <cmath>

namespace varonite {

namespace {

// The marks by their keys: what each says, and whether it is one only after "<".
const QHash<QString, const MissingMark*>& marks_by_key()
{
    static const QHash<QString, const MissingMark*> markers = [] {
        QHash<QString, const MissingMark*> out;
        for (const MissingMark& mark : missing_marks()) out.insert(QString::fromUtf16(mark.key), &mark);
        return out;
    }();
    return markers;
}

const MissingMark* mark_of_key(const QString& key, bool after_sign)
{
    const auto found = marks_by_key().constFind(key);
    if (found == marks_by_key().constEnd()) return nullptr;
    return !(*found)->after_sign_only || after_sign ? *found : nullptr;
}

bool is_marker_key(const QString& key, bool after_sign = false)
{
    return key.isEmpty() || mark_of_key(key, after_sign) != nullptr;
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

bool is_element_spelling(const QString& text)
{
    for (const char16_t* element : element_spellings_of_marks())
        if (text == element) return true;
    return false;
}

// Whether a text is a figure, in either decimal mark.
bool is_figure(const QString& text)
{
    if (text.isEmpty()) return false;
    const QChar first = text.front() == u'-' && text.size() > 1 ? text[1] : text.front();
    if (!first.isDigit() && first != u'.' && first != u',') return false;
    return !std::isnan(parse_plain_number(text));
}

}  // namespace

bool reads_as_missing_value(QStringView shown)
{
    const QString text = trim_text(shown.toString());
    if (text.isEmpty()) return false;
    if (is_element_spelling(text)) return false;
    if (text.startsWith(u'<')) {
        const QString rest = trim_text(text.mid(1));
        QString limit = rest;
        limit.replace(u',', u'.');
        bool ok = false;
        limit.toDouble(&ok);
        if (ok) return true;
        // "<LOD", "<DL": below a limit the laboratory names rather than gives.
        QString key;
        return !rest.isEmpty() && mark_key(rest, key) && !key.isEmpty() && is_marker_key(key, true);
    }
    QString key;
    return mark_key(text, key) && is_marker_key(key);
}

std::optional<LaboratoryCodeReading> read_laboratory_code(QStringView shown)
{
    const QString text = trim_text(shown.toString());
    if (text.isEmpty() || is_element_spelling(text)) return std::nullopt;
    using enum LaboratoryCodeMeaning;
    if (text.startsWith(u'<') || text.startsWith(u'\u2264')) {
        // A figure after the sign is a below-detection value, read by its own rule.
        const QString rest = trim_text(text.mid(1));
        QString key;
        if (rest.isEmpty() || !mark_key(rest, key) || key.isEmpty()) return std::nullopt;
        if (!mark_of_key(key, true)) return std::nullopt;
        return LaboratoryCodeReading{below_limit, QString(), text};
    }
    QString key;
    if (mark_key(text, key)) {
        if (key.isEmpty()) {
            // Dashes alone: three or more stand for a sample not taken, fewer for a value
            // not given.
            const bool dashes = text.count(u'-') >= 3 && text.count(u'-') == text.size();
            return LaboratoryCodeReading{dashes ? not_sampled : not_measured, QString(), text};
        }
        // "nan" is a program's not-a-number, a figure that is none, told as such.
        if (const MissingMark* mark = mark_of_key(key, false); mark && key != u"nan")
            return LaboratoryCodeReading{mark->meaning, QString(), text};
    }
    for (const FigureSign& sign : figure_signs()) {
        if (text.front() != QChar(sign.sign)) continue;
        const QString figure = trim_text(text.mid(1));
        if (is_figure(figure)) return LaboratoryCodeReading{sign.meaning, figure, QString(QChar(sign.sign))};
    }
    for (const ResultFlag& flag : result_flags()) {
        const QString written = QString::fromUtf16(flag.flag);
        if (text.size() <= written.size()) continue;
        const QString end = text.right(written.size());
        const QChar before = text[text.size() - written.size() - 1];
        const bool spaced = before.isSpace();
        if (spaced ? end.compare(written, Qt::CaseInsensitive) != 0 : end != written) continue;
        if (!spaced && !flag.joined) continue;
        const QString figure = trim_text(text.left(text.size() - written.size()));
        if (is_figure(figure)) return LaboratoryCodeReading{flag.meaning, figure, written};
    }
    return std::nullopt;
}

QString laboratory_code_meaning_words(LaboratoryCodeMeaning meaning)
{
    switch (meaning) {
    case LaboratoryCodeMeaning::below_limit:
        return QStringLiteral("say the value lies below a limit the laboratory names without its figure: read as "
                              "below detection, without a value");
    case LaboratoryCodeMeaning::not_measured:
        return QStringLiteral("say the value was not measured: read as no value");
    case LaboratoryCodeMeaning::not_sampled:
        return QStringLiteral("say no sample was taken: read as no value");
    case LaboratoryCodeMeaning::over_range:
        return QStringLiteral("say the value lies over the range of the method, the figure a floor: read as no value");
    case LaboratoryCodeMeaning::estimated:
        return QStringLiteral("give a figure the laboratory flags as estimated: read as their figures");
    case LaboratoryCodeMeaning::marked:
        return QStringLiteral("give a figure with a mark: read as their figures");
    }
    return QString();
}

}  // namespace varonite
