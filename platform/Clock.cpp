/*
 * Supplies the current time cut to whole seconds and turns a date and time into locale text.
 * dateTimeText takes the locale's long time format and passes it through withoutTimeZone before
 * use.
 */
#include "Clock.h"

namespace platform {

namespace {

// A time format without its time-zone field ("t"), together with the brackets and
// the blank that only set the zone apart. Quoted text stays as it is.
QString withoutTimeZone(const QString &format)
{
    QString result;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (quoted || c != QLatin1Char('t')) {
            result += c;
            continue;
        }
        // A run such as "tttt" counts as one field.
        while (i + 1 < format.size() && format[i + 1] == QLatin1Char('t'))
            ++i;
        // With "HH:mm:ss (t)" both brackets go here and the blank before them just below, leaving
        // "HH:mm:ss".
        const bool bracketed = !result.isEmpty() && i + 1 < format.size()
            && ((result.back() == QLatin1Char('(') && format[i + 1] == QLatin1Char(')'))
                || (result.back() == QLatin1Char('[') && format[i + 1] == QLatin1Char(']')));
        if (bracketed) {
            result.chop(1);
            ++i;
        }
        // Only one blank goes, by preference the one before; "t HH:mm" has none there and loses
        // the one after.
        if (!result.isEmpty() && result.back().isSpace())
            result.chop(1);
        else if (i + 1 < format.size() && format[i + 1].isSpace())
            ++i;
    }
    return result.trimmed();
}

} // namespace

QDateTime QtClock::now() const
{
    const QDateTime now = QDateTime::currentDateTime();
    const QTime time = now.time();
    return QDateTime(now.date(), QTime(time.hour(), time.minute(), time.second()));
}

QString dateTimeText(const QDateTime &when, const QLocale &locale)
{
    const QString date = locale.toString(when.date(), QLocale::ShortFormat);
    const QTime time = when.time();
    // Milliseconds are not looked at: 00:00:00.500 still counts as midnight.
    if (time.hour() == 0 && time.minute() == 0 && time.second() == 0)
        return date;
    return date + QLatin1Char(' ') + locale.toString(time, withoutTimeZone(locale.timeFormat(QLocale::LongFormat)));
}

} // namespace platform
