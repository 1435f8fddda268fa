#include "Launcher.h"

#include "Error.h"

#include <QProcess>

namespace platform {

void QtLauncher::start(const QString &commandLine)
{
    QStringList arguments = QProcess::splitCommand(commandLine);
    if (arguments.isEmpty())
        throw Error(QStringLiteral("No program was given to start."));
    const QString program = arguments.takeFirst();
    // No shell: the line's words reach the program as they stand, so nothing in them
    // can run a second command.
    if (!QProcess::startDetached(program, arguments))
        throw Error(QStringLiteral("The program \"%1\" could not be started.").arg(program));
}

} // namespace platform
