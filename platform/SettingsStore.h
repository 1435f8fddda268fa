#pragma once

#include <QString>

namespace platform {

// The per-user settings store: texts addressed by application, section and key.
// Key names compare without regard to letter case.
class SettingsStore
{
public:
    virtual ~SettingsStore() = default;
    /// The stored text, or `defaultValue` when the key is absent.
    virtual QString read(const QString &application, const QString &section, const QString &key,
                         const QString &defaultValue) = 0;
    /// Stores `text`, creating section and key as needed; an error when the store cannot be written.
    /// A store that cannot be read whole is replaced by one that keeps what this section held.
    virtual void write(const QString &application, const QString &section, const QString &key,
                       const QString &text) = 0;
};

// INI files under the user's XDG config folder: application "Penwick" is
// $XDG_CONFIG_HOME/Penwick/Penwick.ini, a section is an INI group.
class QtSettingsStore : public SettingsStore
{
public:
    QString read(const QString &application, const QString &section, const QString &key,
                 const QString &defaultValue) override;
    void write(const QString &application, const QString &section, const QString &key,
               const QString &text) override;
};

} // namespace platform
