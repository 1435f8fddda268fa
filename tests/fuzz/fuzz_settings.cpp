// The settings reader over a Penwick.ini of any content: it never crashes, and every
// key gives its stored text or, when it has none, the default it was asked with; the
// text forms of the values give a value of their type or nothing.
#include "FuzzCheck.h"
#include "app/SettingsText.h"
#include "platform/SettingsStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// The settings go to a folder of the run's own, never to the user's.
const QString &settingsFile()
{
    static const auto folder = [] {
        // Qt's warnings about the values it cannot read say nothing the checks do not.
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
        auto made = std::make_unique<QTemporaryDir>();
        fuzzCheck(made->isValid(), "a temporary folder for the settings");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(made->path()));
        fuzzCheck(QDir(made->path()).mkpath(QStringLiteral("Penwick")), "the settings folder");
        return made;
    }();
    static const QString file = folder->filePath(QStringLiteral("Penwick/Penwick.ini"));
    return file;
}

const char *const keys[] = {"FontName", "FontBold", "FontItalic", "FontSize", "FontStrikethru",
                            "FontUnderline", "Forecolor", "Backcolor", "MainLeft", "MainTop",
                            "MainWidth", "MainHeight"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString &path = settingsFile();
    {
        QFile file(path);
        fuzzCheck(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "the settings file can be written");
        fuzzCheck(file.write(reinterpret_cast<const char *>(data), qint64(size)) == qint64(size), "the settings written");
        // QSettings reads a file again only when its size or time has changed: each
        // input gets a time of its own.
        static qint64 inputs = 0;
        fuzzCheck(file.setFileTime(QDateTime::fromSecsSinceEpoch(1'000'000'000 + ++inputs), QFileDevice::FileModificationTime),
                  "the settings file's time can be set");
    }

    platform::QtSettingsStore store;
    const QString application = QStringLiteral("Penwick");
    const QString section = QStringLiteral("Settings");
    for (const char *name : keys) {
        const QString key = QString::fromLatin1(name);
        const QString first = store.read(application, section, key, QStringLiteral("\x01one"));
        const QString second = store.read(application, section, key.toUpper(), QStringLiteral("\x01two"));
        fuzzCheck(first == second || (first == u"\x01one" && second == u"\x01two"),
                  "a key gives its stored text whatever the default and the letter case, or the default");

        SettingsText::toBool(first);
        if (const auto single = SettingsText::toSingle(first))
            fuzzCheck(std::isfinite(*single), "a number is finite");
        if (const auto color = SettingsText::toColor(first))
            fuzzCheck(SettingsText::toColor(SettingsText::fromColor(*color)) == color, "a colour reads back as itself");
    }
    return 0;
}
