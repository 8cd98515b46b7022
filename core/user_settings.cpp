/*
 * Implements the preference stores behind SettingsBackend: one keeps texts in a hash, the other
 * passes each call on to QSettings. The second class is local to this source and is reached
 * through default_settings_backend, so callers depend on the interface alone.
 */
#include "core/user_settings.h"

#include <QSettings>

namespace varonite {

QString MemorySettingsBackend::value(const QString& key, const QString& default_value) const
{
    const auto it = values.constFind(key);
    return it == values.constEnd() ? default_value : *it;
}

void MemorySettingsBackend::setValue(const QString& key, const QString& value) { values.insert(key, value); }

void MemorySettingsBackend::remove(const QString& key) { values.remove(key); }

namespace {

class PlatformSettingsBackend final : public SettingsBackend {
public:
    PlatformSettingsBackend()
        : _settings(QSettings::NativeFormat, QSettings::UserScope, QString::fromLatin1(SETTINGS_ORGANIZATION),
                    QString::fromLatin1(SETTINGS_APPLICATION))
    {
    }

    QString value(const QString& key, const QString& default_value) const override
    {
        // QSettings keeps what other programs may have written in other types; the
        // preferences read everything as text.
        const QVariant stored = _settings.value(key);
        // Only an absent key yields the default; a stored empty text is returned as it is.
        if (!stored.isValid()) return default_value;
        return stored.toString();
    }
    void setValue(const QString& key, const QString& value) override { _settings.setValue(key, value); }
    void remove(const QString& key) override { _settings.remove(key); }
    void sync() override { _settings.sync(); }

private:
    QSettings _settings;
};

}  // namespace

// Each call makes a new QSettings object, owned by the returned shared pointer, over the same
// organisation and application names.
SettingsBackendPtr default_settings_backend() { return std::make_shared<PlatformSettingsBackend>(); }

}  // namespace varonite
