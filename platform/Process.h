#pragma once

namespace platform {

// The running program as a whole.
class Process
{
public:
    virtual ~Process() = default;
    /// Ends the program with all its windows as soon as the current handler returns;
    /// no window is closed first, so no close or unload handler runs.
    virtual void exitNow() = 0;
};

class QtProcess : public Process
{
public:
    void exitNow() override;
};

} // namespace platform
