#include "FileSearch.h"

#include <QFileInfo>

namespace platform {

bool QtFileSearch::fileExists(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    // isFile() follows links and is false for folders, devices, sockets and pipes.
    return info.isFile() && !info.isHidden();
}

} // namespace platform
