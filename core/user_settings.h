#pragma once
// Machine-local preferences live outside any project, in the per-user settings store
// of the platform. Every preference object talks to it through SettingsBackend, so
// tests can hand in an in-memory store instead.

#include <QHash>
#include <QString>

#include <memory>

namespace varonite {

inline constexpr char SETTINGS_ORGANIZATION[] = "Varonite";
inline constexpr char SETTINGS_APPLICATION[] = "Varonite";

class SettingsBackend {
public:
    virtual ~SettingsBackend() = default;
    // The value under the key, or the default when the key is absent.
    virtual QString value(const QString& key, const QString& default_value = QString()) const = 0;
    virtual void setValue(const QString& key, const QString& value) = 0;
    // Deletes the key; a missing key is no error.
    virtual void remove(const QString& key) = 0;
    // Writes pending changes to permanent storage.
    virtual void sync() = 0;
};

using SettingsBackendPtr = std::shared_ptr<SettingsBackend>;
// The name the architecture notes use for the same interface.
using SettingsStore = SettingsBackend;

// A store that needs no platform service; what setValue received is what value returns.
class MemorySettingsBackend : public SettingsBackend {
public:
    QHash<QString, QString> values;

    QString value(const QString& key, const QString& default_value = QString()) const override;
    void setValue(const QString& key, const QString& value) override;
    void remove(const QString& key) override;
    void sync() override {}
};

// Opens the per-user platform store of organisation and application "Varonite"
// (QSettings, native format). Every store opened this way addresses the same data.
SettingsBackendPtr default_settings_backend();

}  // namespace varonite
