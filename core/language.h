#pragma once
// The interface-language preference: the supported codes, the one normalisation rule
// every language code passes through, and the stored choice.

#include "core/record.h"
#include "core/user_settings.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace varonite {

inline constexpr char LANGUAGE_SETTINGS_KEY[] = "interface/language";
inline constexpr char DEFAULT_LANGUAGE[] = "es";

// "es", "en", in the order the language menu offers them.
const QStringList& supported_languages();
// ("es", "Español"), ("en", "English").
const std::vector<std::pair<QString, QString>>& language_names();

// Trimmed, "_" read as "-", case-folded, the part before the first "-"; anything
// that is not a supported code gives "es".
QString normalize_language_code(QStringView value);
// Any stored or decoded value: a value that counts as false (null, false, 0, "",
// empty list or map) gives "es", any other its text form, normalised.
QString normalize_language_value(const Record& value);

class LanguageSettings {
public:
    // Uses the given store; without one, opens the platform store now.
    explicit LanguageSettings(SettingsBackendPtr backend = nullptr);

    // The stored code, normalised; reading never rewrites the store.
    QString language() const;
    // Stores the normalised code (on every call), syncs, and returns it.
    QString set_language(const QString& language);

    SettingsBackendPtr backend;
};

}  // namespace varonite
