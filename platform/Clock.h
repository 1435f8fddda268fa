#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace platform {

// The current local date and time.
class Clock
{
public:
    virtual ~Clock() = default;
    /// Now, in local time, to the second.
    virtual QDateTime now() const = 0;
};

class QtClock : public Clock
{
public:
    QDateTime now() const override;
};

/// The default text form of a date and time in `locale`: the short date, one space and
/// the long time with its seconds but without a time-zone name; at exactly midnight
/// the date alone.
QString dateTimeText(const QDateTime &when, const QLocale &locale = QLocale());

} // namespace platform
