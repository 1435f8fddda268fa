#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

class QCoreApplication;

/// Installs on `app` the translation of the program's texts (penwick_<language>.qm in
/// `folder`) for the first of the user's UI languages that has one, together with the
/// toolkit's own texts in that language (qtbase_<language>.qm) where Qt has them. The
/// texts are written in English: an English language before any translated one keeps
/// them as they are. Returns whether a translation was installed.
bool installTranslations(QCoreApplication &app, const QStringList &languages = QLocale().uiLanguages(),
                         const QString &folder = QStringLiteral(":/i18n"));
