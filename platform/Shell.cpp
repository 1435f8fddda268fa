#include "Shell.h"

#include <QDesktopServices>
#include <QUrl>

namespace platform {

void QtShell::open(const QString &link)
{
    // The desktop's answer is not examined: a link without a program is the desktop's
    // business, and whatever it shows about it is its own.
    QDesktopServices::openUrl(QUrl(link));
}

} // namespace platform
