#pragma once

#include <QString>

namespace platform {

// Starts programs.
class Launcher
{
public:
    virtual ~Launcher() = default;
    /// Starts the program of `commandLine` (the program, then its arguments; double
    /// quotes group words) without a shell and without waiting for it. Throws Error
    /// when the line names no program or the program cannot be started.
    virtual void start(const QString &commandLine) = 0;
};

/// `word` as one word of a command line, read back by Launcher::start as it stands
/// whatever characters it holds: quoted where it holds white space of any kind or a
/// double quote.
QString commandWord(const QString &word);

class QtLauncher : public Launcher
{
public:
    void start(const QString &commandLine) override;
};

} // namespace platform
