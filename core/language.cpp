/*
 * Reduces any text or decoded value to one of the supported language codes and keeps the user's
 * choice in a settings store. Reading and writing go through the same normalisation, so a stored
 * text that names no supported language still comes out as the default.
 */
#include "core/language.h"

#include "core/text_utils.h"
#include "core/value_conversions.h"

namespace varonite {

const QStringList& supported_languages()
{
    static const QStringList codes{QStringLiteral("es"), QStringLiteral("en")};
    return codes;
}

const std::vector<std::pair<QString, QString>>& language_names()
{
    static const std::vector<std::pair<QString, QString>> names{
        {QStringLiteral("es"), QStringLiteral("Español")},
        {QStringLiteral("en"), QStringLiteral("English")},
    };
    return names;
}

QString normalize_language_code(QStringView value)
{
    // White space goes before "_" becomes "-", so "_en" keeps an empty first part.
    QString code = trim_text(value);
    code.replace(QLatin1Char('_'), QLatin1Char('-'));
    code = casefold(code);
    // After the steps above, " EN_us" is "en-us", and the dash at 2 cuts it to "en". A dash at 0
    // leaves an empty code, which is not in the list and so gives the default.
    const qsizetype dash = code.indexOf(QLatin1Char('-'));
    if (dash >= 0) code.truncate(dash);
    if (supported_languages().contains(code)) return code;
    return QString::fromLatin1(DEFAULT_LANGUAGE);
}

QString normalize_language_value(const Record& value)
{
    if (!truth_value(value)) return normalize_language_code(QStringView());
    return normalize_language_code(to_text(value));
}

LanguageSettings::LanguageSettings(SettingsBackendPtr store)
    : backend(store ? std::move(store) : default_settings_backend())
{
}

QString LanguageSettings::language() const
{
    return normalize_language_code(
        backend->value(QString::fromLatin1(LANGUAGE_SETTINGS_KEY), QString::fromLatin1(DEFAULT_LANGUAGE)));
}

QString LanguageSettings::set_language(const QString& language)
{
    const QString code = normalize_language_code(language);
    backend->setValue(QString::fromLatin1(LANGUAGE_SETTINGS_KEY), code);
    backend->sync();
    return code;
}

}  // namespace varonite
