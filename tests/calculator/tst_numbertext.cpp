/*
 * Checks the conversion of doubles to calculator text and back. Fixed tables pin down chosen cases
 * in each direction, while a bulk test takes thousands of values from each named source, compares
 * their text with printf's and reads it back. The bulk test relies on the C numeric locale set in
 * initTestCase, since the reference text comes from snprintf.
 */
#include "calculator/NumberText.h"

#include <QTest>

#include <bit>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <vector>

using calculator::numberToText;
using calculator::textToNumber;
using namespace Qt::StringLiterals;

namespace {

using Limits = std::numeric_limits<double>;

// printf's %.15G, the reference for the general format, with -0 shown as "0".
QString reference(double value)
{
    // The longest text is 22 characters, as in -1.79769313486232E+308, so nothing is cut off.
    char text[64];
    std::snprintf(text, sizeof text, "%.15G", value);
    // The comparison is true for -0 as well, for which printf would give "-0".
    return value == 0 ? u"0"_s : QString::fromLatin1(text);
}

QString shown(double value)
{
    return QString::fromStdString(numberToText(value));
}

// Values from one of several sources, each aimed at a different kind of fault.
std::vector<double> sample(const QString &source)
{
    // The fixed seed repeats the same random sequence on each run, so a failing value can be met
    // again.
    std::mt19937_64 random(20240601);
    std::vector<double> values;
    // Adds the centre and the 200 adjacent doubles on each side. Stepping up from the largest
    // double gives infinity, which is dropped, so that centre yields 201 values instead of 401.
    const auto addNeighbours = [&values](double centre) {
        double below = centre, above = centre;
        for (int i = 0; i < 200; ++i) {
            below = std::nextafter(below, -Limits::infinity());
            above = std::nextafter(above, Limits::infinity());
            for (const double value : {below, above}) {
                if (std::isfinite(value))
                    values.push_back(value);
            }
        }
        values.push_back(centre);
    };
    if (source == u"bit patterns") {
        while (values.size() < 200000) {
            // Random bits can also form infinities and NaNs; these are skipped, and the loop goes
            // on until the full number of finite values is reached.
            const double value = std::bit_cast<double>(random());
            if (std::isfinite(value))
                values.push_back(value);
        }
    } else if (source == u"everyday magnitudes") {
        std::uniform_real_distribution<double> mantissa(-10, 10);
        std::uniform_int_distribution<int> exponent(-22, 22);
        for (int i = 0; i < 200000; ++i)
            values.push_back(mantissa(random) * std::pow(10.0, exponent(random)));
    } else if (source == u"short decimals") {
        // Few digits: the texts where trailing zeros and the point must go.
        std::uniform_int_distribution<int> digits(-99999, 99999);
        std::uniform_int_distribution<int> exponent(-20, 20);
        for (int i = 0; i < 200000; ++i)
            values.push_back(digits(random) * std::pow(10.0, exponent(random)));
    } else if (source == u"subnormals") {
        // The mask keeps the sign bit and the 52 fraction bits and clears the exponent, which
        // leaves a subnormal or a zero of either sign.
        for (int i = 0; i < 100000; ++i)
            values.push_back(std::bit_cast<double>(random() & 0x800fffffffffffffULL));
        // One step below the smallest subnormal is zero, so these neighbours run on into the
        // negative subnormals.
        addNeighbours(Limits::denorm_min());
        addNeighbours(Limits::min());
        addNeighbours(-Limits::min());
    } else if (source == u"form boundaries") {
        // With 15 digits the general format is fixed from 1e-4 up to, but not including, 1e15. The
        // neighbours fall on both sides of these limits, including values that cross one only by
        // rounding.
        for (const double centre : {1e15, -1e15, 999999999999999.5, 1e-4, -1e-4, 0.000099999999999999995,
                                    1e14, 1.0, 0.1})
            addNeighbours(centre);
    } else if (source == u"exponent limits") {
        addNeighbours(Limits::max());
        addNeighbours(-Limits::max());
        addNeighbours(1e308);
        addNeighbours(1e-308);
        // Here the exponent grows from two digits to three: values just below show E+99, the
        // centre E+100.
        addNeighbours(1e100);
        addNeighbours(1e-100);
        addNeighbours(1e-10);
        addNeighbours(1e10);
    }
    return values;
}

} // namespace

class tst_NumberText : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void showsValuesAsTheCalculatorDoes_data();
    void showsValuesAsTheCalculatorDoes();
    void matchesTheGeneralFormatAndReadsBack_data();
    void matchesTheGeneralFormatAndReadsBack();
    void readsDisplayTexts_data();
    void readsDisplayTexts();
};

void tst_NumberText::initTestCase()
{
    // Only the reference goes through printf, which follows the C locale.
    std::setlocale(LC_NUMERIC, "C");
}

void tst_NumberText::showsValuesAsTheCalculatorDoes_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("integer") << 3.0 << u"3"_s;
    QTest::newRow("integer with zeros") << 100.0 << u"100"_s;
    QTest::newRow("half") << 0.5 << u"0.5"_s;
    QTest::newRow("one third") << 1.0 / 3 << u"0.333333333333333"_s;
    QTest::newRow("two thirds rounds up") << 2.0 / 3 << u"0.666666666666667"_s;
    QTest::newRow("0.1 + 0.2") << 0.1 + 0.2 << u"0.3"_s;
    QTest::newRow("negative") << -12.25 << u"-12.25"_s;
    QTest::newRow("fifteen digits") << 123456789012345.0 << u"123456789012345"_s;
    QTest::newRow("ten to the 15th") << 1e15 << u"1E+15"_s;
    // The form depends on the rounded value: to 15 digits this becomes 1000000000000000, which has
    // 16 digits and so needs an exponent.
    QTest::newRow("rounds up into exponent form") << 999999999999999.5 << u"1E+15"_s;
    QTest::newRow("99999999 squared") << 99999999.0 * 99999999.0 << u"9.9999998E+15"_s;
    // Both tie values are whole numbers below 2^53 and thus exact, so the sixteenth digit, 5, is a
    // true tie. The fifteenth digit 4 is even and stays; in the next row 5 is odd and becomes 6.
    QTest::newRow("tie to even, down") << 1234567890123445.0 << u"1.23456789012344E+15"_s;
    QTest::newRow("tie to even, up") << 1234567890123455.0 << u"1.23456789012346E+15"_s;
    QTest::newRow("1/100000") << 1.0 / 100000 << u"1E-05"_s;
    QTest::newRow("0.0001 is still fixed") << 0.0001 << u"0.0001"_s;
    // The reverse of the case at 1e15: rounding lifts the value to 0.0001, so it stays in fixed
    // form instead of showing as 1E-04.
    QTest::newRow("rounds up to 0.0001") << 0.000099999999999999995 << u"0.0001"_s;
    QTest::newRow("three exponent digits") << -1e-100 << u"-1E-100"_s;
    QTest::newRow("largest double") << Limits::max() << u"1.79769313486232E+308"_s;
    QTest::newRow("smallest subnormal") << Limits::denorm_min() << u"4.94065645841247E-324"_s;
    QTest::newRow("zero") << 0.0 << u"0"_s;
    QTest::newRow("negative zero") << -0.0 << u"0"_s;
}

void tst_NumberText::showsValuesAsTheCalculatorDoes()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(shown(value), text);
}

void tst_NumberText::matchesTheGeneralFormatAndReadsBack_data()
{
    QTest::addColumn<QString>("source");
    for (const char *source : {"bit patterns", "everyday magnitudes", "short decimals", "subnormals",
                               "form boundaries", "exponent limits"})
        QTest::newRow(source) << QString::fromLatin1(source);
}

void tst_NumberText::matchesTheGeneralFormatAndReadsBack()
{
    QFETCH(QString, source);
    const std::vector<double> values = sample(source);
    // A source name that sample() does not know gives an empty list, which would otherwise pass
    // without testing anything. The smallest source, the exponent limits, gives 2808 values.
    QVERIFY(values.size() > 1000);
    const QString largest = shown(Limits::max());
    for (const double value : values) {
        const QString text = shown(value);
        // Seventeen digits in the failure message are enough to identify the exact double.
        if (text != reference(value))
            QFAIL(qPrintable(u"%1 shows as %2, expected %3"_s.arg(value, 0, 'g', 17).arg(text, reference(value))));
        // Every result text reads back to itself; only a rounding above the largest
        // double cannot.
        const std::optional<double> readBack = textToNumber(text.toStdString());
        if (!readBack) {
            // The largest double, 1.7976931348623157E+308, shows as 1.79769313486232E+308, which
            // is above it and so has no value to read back.
            QVERIFY2(text == largest || text == u'-' + largest, qPrintable(text));
            continue;
        }
        // Texts are compared, not values, because 15 digits do not identify a double: 0.1 + 0.2
        // shows as 0.3 and reads back as the double nearest 0.3, a slightly different number.
        if (shown(*readBack) != text)
            QFAIL(qPrintable(u"%1 reads back as %2"_s.arg(text, shown(*readBack))));
    }
}

void tst_NumberText::readsDisplayTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("inRange");
    QTest::addColumn<double>("value");

    QTest::newRow("digits") << u"12"_s << true << 12.0;
    QTest::newRow("trailing point") << u"12."_s << true << 12.0;
    QTest::newRow("leading point") << u".5"_s << true << 0.5;
    QTest::newRow("leading zeros") << u"007"_s << true << 7.0;
    QTest::newRow("zero with point and zero") << u"0.0"_s << true << 0.0;
    QTest::newRow("lone point") << u"."_s << true << 0.0;
    QTest::newRow("empty") << u""_s << true << 0.0;
    QTest::newRow("negative result") << u"-5"_s << true << -5.0;
    QTest::newRow("exponent form") << u"9.9999998E+15"_s << true << 9999999800000000.0;
    QTest::newRow("negative exponent") << u"1E-05"_s << true << 1e-5;
    QTest::newRow("smallest subnormal") << u"4.94065645841247E-324"_s << true << Limits::denorm_min();
    QTest::newRow("largest double") << u"1.7976931348623157E+308"_s << true << Limits::max();
    QTest::newRow("too small is zero") << u"1E-400"_s << true << 0.0;
    // The 1 stands in the 401st decimal place, far below the smallest subnormal. Underflow counts
    // as in range and gives zero, unlike overflow.
    QTest::newRow("typed too small is zero") << u"0."_s + QString(400, u'0') + u'1' << true << 0.0;
    QTest::newRow("too small negative is negative zero") << u"-1E-400"_s << true << -0.0;
    // For rows out of range the last column is only a filler; the test does not compare it.
    QTest::newRow("above the largest double") << u"1.79769313486232E+308"_s << false << 0.0;
    QTest::newRow("large exponent") << u"1E+400"_s << false << 0.0;
    QTest::newRow("negative large exponent") << u"-2.5E+309"_s << false << 0.0;
    // 310 nines are nearly 1E+310, beyond the largest double of about 1.8E+308 without any
    // exponent in the text.
    QTest::newRow("typed digits beyond range") << QString(310, u'9') << false << 0.0;
    QTest::newRow("typed digits with point beyond range") << QString(309, u'9') + u".5"_s << false << 0.0;
}

void tst_NumberText::readsDisplayTexts()
{
    QFETCH(QString, text);
    QFETCH(bool, inRange);
    QFETCH(double, value);

    const std::optional<double> read = textToNumber(text.toStdString());
    QCOMPARE(read.has_value(), inRange);
    if (inRange) {
        QCOMPARE(*read, value);
        // -0.0 and 0.0 compare equal, so only the sign bit tells whether a tiny negative text kept
        // its sign.
        QCOMPARE(std::signbit(*read), std::signbit(value));
    }
}

QTEST_GUILESS_MAIN(tst_NumberText)
#include "tst_numbertext.moc"
