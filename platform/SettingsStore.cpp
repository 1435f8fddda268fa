#include "SettingsStore.h"

#include "Error.h"

#include <QCoreApplication>
#include <QSettings>

namespace platform {

namespace {

// QSettings keys are case-sensitive on Linux, so the store finds a key itself.
QString storedKey(QSettings &settings, const QString &key)
{
    const QStringList keys = settings.childKeys();
    for (const QString &candidate : keys) {
        if (candidate.compare(key, Qt::CaseInsensitive) == 0)
            return candidate;
    }
    return {};
}

} // namespace

QString QtSettingsStore::read(const QString &application, const QString &section, const QString &key,
                              const QString &defaultValue)
{
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, application, application);
    settings.beginGroup(section);
    const QString found = storedKey(settings, key);
    if (found.isEmpty())
        return defaultValue;
    return settings.value(found).toString();
}

void QtSettingsStore::write(const QString &application, const QString &section, const QString &key,
                            const QString &text)
{
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, application, application);
    settings.beginGroup(section);
    const QString found = storedKey(settings, key);
    if (!found.isEmpty() && found != key)
        settings.remove(found);
    settings.setValue(key, text);
    settings.endGroup();
    settings.sync();
    if (settings.status() != QSettings::NoError)
        throw Error(QCoreApplication::translate("platform::SettingsStore", "The settings could not be written to %1.")
                        .arg(settings.fileName()));
}

} // namespace platform
