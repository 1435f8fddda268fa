#include "Launcher.h"

#include "Error.h"

#include <QCoreApplication>
#include <QProcess>

#include <algorithm>

namespace platform {

QString commandWord(const QString &word)
{
    // The line is split as QProcess::splitCommand splits it: at every character that
    // QChar::isSpace() takes for white space, outside double quotes, and three double
    // quotes in a row stand for one.
    const bool plain = !word.isEmpty() && std::none_of(word.cbegin(), word.cend(), [](QChar c) {
        return c.isSpace() || c == QLatin1Char('"');
    });
    if (plain)
        return word;
    QString quoted = word;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

void QtLauncher::start(const QString &commandLine)
{
    QStringList arguments = QProcess::splitCommand(commandLine);
    if (arguments.isEmpty())
        throw Error(QCoreApplication::translate("platform::Launcher", "No program was given to start."));
    const QString program = arguments.takeFirst();
    // No shell: the line's words reach the program as they stand, so nothing in them
    // can run a second command.
    if (!QProcess::startDetached(program, arguments))
        throw Error(QCoreApplication::translate("platform::Launcher", "The program \"%1\" could not be started.")
                        .arg(program));
}

} // namespace platform
