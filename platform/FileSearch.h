#pragma once

#include <QString>

namespace platform {

// Looks for files on the file system.
class FileSearch
{
public:
    virtual ~FileSearch() = default;
    /// Whether `path` names an ordinary file: not a folder, not hidden, not a device.
    virtual bool fileExists(const QString &path) = 0;
};

class QtFileSearch : public FileSearch
{
public:
    bool fileExists(const QString &path) override;
};

} // namespace platform
