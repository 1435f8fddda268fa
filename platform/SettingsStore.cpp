#include "SettingsStore.h"

#include "Error.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>

#include <memory>
#include <utility>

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
    const auto unwritable = [](const QString &path) {
        return Error(QCoreApplication::translate("platform::SettingsStore", "The settings could not be written to %1.")
                         .arg(path));
    };
    auto settings = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, application, application);
    // Qt reads the sections of a file as they are first used: all of them are read
    // here, so that a fault anywhere in the file shows before the write.
    settings->allKeys();
    if (settings->status() == QSettings::FormatError) {
        // A file Qt cannot read whole (a byte-order mark, another encoding, a damaged
        // line) stays flagged through every write, which then reads as failed. It
        // makes way for a fresh file that keeps what this section's keys were read as.
        QList<std::pair<QString, QVariant>> kept;
        settings->beginGroup(section);
        for (const QString &name : settings->childKeys())
            kept.append({name, settings->value(name)});
        const QString path = settings->fileName();
        settings.reset();
        if (!QFile::remove(path))
            throw unwritable(path);
        settings = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, application, application);
        settings->beginGroup(section);
        for (const auto &[name, value] : kept)
            settings->setValue(name, value);
        settings->endGroup();
    }
    settings->beginGroup(section);
    // One value per key whatever its letter case: every other spelling goes.
    for (const QString &candidate : settings->childKeys()) {
        if (candidate != key && candidate.compare(key, Qt::CaseInsensitive) == 0)
            settings->remove(candidate);
    }
    settings->setValue(key, text);
    settings->endGroup();
    settings->sync();
    if (settings->status() != QSettings::NoError)
        throw unwritable(settings->fileName());
}

} // namespace platform
