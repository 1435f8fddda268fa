/*
 * Checks two separate things: the text made from a date and time in a given locale, and the
 * clock's current time. The text tests use the fixed day 5 March 2024 and vary only the locale and
 * the time of day.
 */
#include "platform/Clock.h"

#include <QTest>

using namespace Qt::StringLiterals;

class tst_Clock : public QObject
{
    Q_OBJECT

private slots:
    void textIsShortDateAndLongTimeWithoutZone_data();
    void textIsShortDateAndLongTimeWithoutZone();
    void nowIsLocalTimeToTheSecond();
};

void tst_Clock::textIsShortDateAndLongTimeWithoutZone_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("expected");
    const QTime afternoon(13, 2, 3);
    QTest::newRow("US afternoon") << u"en_US"_s << afternoon << u"3/5/24 1:02:03 PM"_s;
    // A time of exactly 00:00:00 is left out of the text; one second later it is back.
    QTest::newRow("US midnight is the date alone") << u"en_US"_s << QTime(0, 0) << u"3/5/24"_s;
    QTest::newRow("US one second after midnight") << u"en_US"_s << QTime(0, 0, 1) << u"3/5/24 12:00:01 AM"_s;
    QTest::newRow("US noon") << u"en_US"_s << QTime(12, 0) << u"3/5/24 12:00:00 PM"_s;
    QTest::newRow("German") << u"de_DE"_s << afternoon << u"05.03.24 13:02:03"_s;
    QTest::newRow("quoted words stay") << u"fr_CA"_s << afternoon << u"2024-03-05 13 h 02 min 03 s"_s;
    QTest::newRow("zone before the time") << u"zh_CN"_s << afternoon << u"2024/3/5 13:02:03"_s;
    QTest::newRow("zone in brackets")
        << u"fa_IR"_s << afternoon << u"\u06F2\u06F0\u06F2\u06F4/\u06F3/\u06F5 \u06F1\u06F3:\u06F0\u06F2:\u06F0\u06F3"_s;
}

void tst_Clock::textIsShortDateAndLongTimeWithoutZone()
{
    QFETCH(QString, locale);
    QFETCH(QTime, time);
    QFETCH(QString, expected);
    QCOMPARE(platform::dateTimeText(QDateTime(QDate(2024, 3, 5), time), QLocale(locale)), expected);
}

void tst_Clock::nowIsLocalTimeToTheSecond()
{
    // now() drops the milliseconds, so 10:00:05.700 comes back as 10:00:05.000, before the moment
    // it was asked for. The second taken off here keeps the lower bound true.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const QDateTime now = platform::QtClock().now();
    QCOMPARE(now.timeSpec(), Qt::LocalTime);
    QCOMPARE(now.time().msec(), 0);
    QVERIFY(now >= before);
    QVERIFY(now <= QDateTime::currentDateTime());
}

QTEST_GUILESS_MAIN(tst_Clock)
#include "tst_clock.moc"
