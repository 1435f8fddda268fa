#pragma once

#include "platform/Clock.h"

// A clock that always tells the time it was set to.
class FixedClock : public platform::Clock
{
public:
    QDateTime now() const override { return time; }

    QDateTime time{QDate(2024, 3, 5), QTime(13, 2, 3)};
};
