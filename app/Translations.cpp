#include "Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

using namespace Qt::StringLiterals;

bool installTranslations(QCoreApplication &app, const QStringList &languages, const QString &folder)
{
    for (const QString &language : languages) {
        const QLocale locale(language);
        if (locale.language() == QLocale::English)
            return false;
        auto program = std::make_unique<QTranslator>(&app);
        if (!program->load(locale, u"penwick"_s, u"_"_s, folder))
            continue;
        QCoreApplication::installTranslator(program.release());
        // Qt's own texts (dialog buttons, the file dialog) in the same language, so
        // that no window mixes two languages.
        auto toolkit = std::make_unique<QTranslator>(&app);
        if (toolkit->load(locale, u"qtbase"_s, u"_"_s, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(toolkit.release());
        return true;
    }
    return false;
}
