#include "Process.h"

#include <QCoreApplication>

namespace platform {

void QtProcess::exitNow()
{
    // Leaves every running event loop. quit() would close the windows first and so run
    // their close handlers; exit() does not.
    QCoreApplication::exit(0);
}

} // namespace platform
