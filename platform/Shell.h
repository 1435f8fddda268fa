#pragma once

#include <QString>

namespace platform {

// Opens links with the desktop's program for them (web browser, mail program).
class Shell
{
public:
    virtual ~Shell() = default;
    /// Hands `link` to the desktop and returns at once, without waiting for the program
    /// it starts. A link the desktop cannot open is not an error: nothing is reported.
    virtual void open(const QString &link) = 0;
};

class QtShell : public Shell
{
public:
    void open(const QString &link) override;
};

} // namespace platform
