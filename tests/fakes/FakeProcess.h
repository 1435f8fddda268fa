#pragma once

#include "platform/Process.h"

// Counts the requests to end the program instead of ending the test.
class FakeProcess : public platform::Process
{
public:
    void exitNow() override { ++exitRequests; }

    int exitRequests = 0;
};
