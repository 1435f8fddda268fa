/*
 * Tests the calculator engine without a window. Keys go in one at a time through PressKey(), while
 * RecordingHost receives what the engine asks of its window: display text, messages and the focus
 * on "=". Three tables look at the same engine from different sides: the texts shown after each
 * key, the phase its state is in, and which keys ask for the focus. Each row starts with a new
 * host and engine, so nothing carries over between rows.
 */
#include "RecordingHost.h"

#include <QTest>

using calculator::CalculatorEngine;
using calculator::CalculatorState;
using namespace Qt::StringLiterals;

namespace {

// The five phases a calculator moves through, named from its state.
QString phaseOf(const CalculatorState &state)
{
    const bool first = !state.FirstOperand.empty();
    const bool pending = !state.PendingOperator.empty();
    // Fresh and first entry differ only in EntryStarted. The display can't tell them apart after a
    // point on the fresh "0.", which leaves the text as it was.
    if (!first && !pending && state.ClearOnNextEntry == 0)
        return state.EntryStarted == 0 ? u"Fresh"_s : u"First entry"_s;
    // EntryStarted is left out of this test and of the one for a result, so either value is
    // accepted there.
    if (first && pending && state.ClearOnNextEntry == 1)
        return u"Operator pending"_s;
    if (first && pending && state.ClearOnNextEntry == 0 && state.EntryStarted == 1)
        return u"Second entry"_s;
    if (first && !pending && state.ClearOnNextEntry == 1)
        return u"Result"_s;
    // Any other mix of fields gets a name that no row expects, so a state that doesn't fit
    // together fails the comparison.
    return u"no phase"_s;
}

} // namespace

class tst_CalculatorEngine : public QObject
{
    Q_OBJECT

private slots:
    void showsEachKeysDisplay_data();
    void showsEachKeysDisplay();
    void movesBetweenPhases_data();
    void movesBetweenPhases();
    void focusGoesToEqualsOnlyWhenSomethingChanged_data();
    void focusGoesToEqualsOnlyWhenSomethingChanged();
    void typedOperandBeyondTheDoubleRangeIsRefused();
};

void tst_CalculatorEngine::showsEachKeysDisplay_data()
{
    QTest::addColumn<QString>("keys");
    // One text per key, joined by "; ". A message stands in brackets before the display of the key
    // that caused it.
    QTest::addColumn<QString>("displays");

    QTest::newRow("a plain operation") << u"1+2="_s << u"1; 1; 2; 3"_s;
    // The second "+" first completes 2+3 and shows 5, then waits for the next operand.
    QTest::newRow("an operator with one pending computes the intermediate result")
        << u"2+3+4="_s << u"2; 2; 3; 5; 4; 9"_s;
    QTest::newRow("a second = changes nothing") << u"1+2=="_s << u"1; 1; 2; 3; 3"_s;
    QTest::newRow("a digit after = starts a new calculation") << u"1+2=7+1="_s << u"1; 1; 2; 3; 7; 7; 1; 8"_s;
    QTest::newRow("an operator after = continues from the result") << u"1+2=+4="_s << u"1; 1; 2; 3; 3; 4; 7"_s;
    // The second "+" computes 2+2 = 4 with the shown 2, and "=" does the same with the 4: 4+4 = 8.
    QTest::newRow("a repeated operator takes the display as second operand") << u"2++="_s << u"2; 2; 4; 8"_s;
    // The "-" does not replace the "+": it computes 5+5 = 10 and is then stored itself, so 3 gives
    // 10-3 = 7.
    QTest::newRow("the pending operator cannot be changed") << u"5+-3="_s << u"5; 5; 10; 3; 7"_s;
    QTest::newRow("= right after an operator") << u"5+="_s << u"5; 5; 10"_s;
    QTest::newRow("= on the fresh display, then a digit starts over") << u"=5"_s << u"0.; 5"_s;
    QTest::newRow("0 on the fresh display is ignored") << u"05"_s << u"0.; 5"_s;
    // The display already ends in a point, so the key adds none, but it does start the entry. That
    // is why 5 is appended to "0." here, where in the row above it replaces the text.
    QTest::newRow("a refused point on the fresh display still appends the digit") << u".5"_s << u"0.; 0.5"_s;
    QTest::newRow("0 is accepted once a point was pressed") << u"0.05"_s << u"0.; 0.; 0.0; 0.05"_s;
    QTest::newRow("a second point is refused") << u"1.5.2"_s << u"1; 1.; 1.5; 1.5; 1.52"_s;
    QTest::newRow("a second point right after the first is refused") << u"1..5"_s << u"1; 1.; 1.; 1.5"_s;
    // After "+" the display still shows 0.1, which has a point, so the new point is refused. The 2
    // then begins the operand and the sum is 0.1+2 = 2.1.
    QTest::newRow("the point after an operator looks at the operand shown")
        << u"0.1+.2="_s << u"0.; 0.; 0.1; 0.1; 0.1; 2; 2.1"_s;
    // In doubles the sum is slightly above 0.3; rounding to 15 digits hides it.
    QTest::newRow("0.1 + 0.2 shows with 15 significant digits")
        << u"0.1+0.2="_s << u"0.; 0.; 0.1; 0.1; 0; 0.; 0.2; 0.3"_s;
    QTest::newRow("C in an entry clears everything") << u"12+3C4="_s << u"1; 12; 12; 3; 0.; 4; 4"_s;
    QTest::newRow("zero divisor before any result")
        << u"5/0="_s << u"5; 5; 0; [Cant divide by zero.]; 0"_s;
    // The 3 from the first sum is not cleared by C and is shown again when 5/0 is refused.
    QTest::newRow("LastAnswer survives C and reappears after a zero divisor")
        << u"1+2=C5/0="_s << u"1; 1; 2; 3; 0.; 5; 5; 0; [Cant divide by zero.]; 3"_s;
    QTest::newRow("a zero divisor written with a point and a second zero")
        << u"5/0.0="_s << u"5; 5; 0; 0.; 0.0; [Cant divide by zero.]; 0"_s;
    // Multiplying the 15 digits shown gives 0.999999999999999. The unrounded double for 1/3 would
    // have given 1.
    QTest::newRow("the chained operand is the text shown, not the full double")
        << u"1/3=*3="_s << u"1; 1; 3; 0.333333333333333; 0.333333333333333; 3; 0.999999999999999"_s;
    QTest::newRow("the fresh 0. reads as 0") << u"0-5="_s << u"0.; 0.; 5; -5"_s;
    // In floating point -5*0 is negative zero, which must not appear as "-0".
    QTest::newRow("negative zero shows as 0") << u"0-5=*0="_s << u"0.; 0.; 5; -5; -5; 0; 0"_s;
    QTest::newRow("exponent form below 0.0001")
        << u"1/100000="_s << u"1; 1; 1; 10; 100; 1000; 10000; 100000; 1E-05"_s;

    // The displays while eight nines are typed: "9", "99" and so on up to "99999999".
    QStringList entries;
    for (int i = 1; i <= 8; ++i)
        entries << QString(i, u'9');
    // The operator repeats the last entry, then the second operand is typed the same way. The
    // product 9999999800000001 has 16 digits and shows as 9.9999998E+15.
    QTest::newRow("exponent form from 15 digits before the point")
        << u"99999999*99999999="_s
        << (entries + QStringList{u"99999999"_s} + entries + QStringList{u"9.9999998E+15"_s}).join(u"; ");

    // The 1 on display has no point, so this one is accepted and begins the operand as a bare ".".
    QTest::newRow("a lone point operand reads as 0") << u"1+.="_s << u"1; 1; .; 1"_s;
    QTest::newRow("a lone point divisor is a zero divisor")
        << u"5/.="_s << u"5; 5; .; [Cant divide by zero.]; 0"_s;
    // The first "*" stores 9 and each one after it squares the number shown. The tenth would give
    // about 3.7E+488, above the double limit of about 1.8E+308, so the last answer is shown again
    // after the message.
    QTest::newRow("a result beyond the double range is refused and LastAnswer kept")
        << u"9**********"_s
        << u"9; 9; 81; 6561; 43046721; 1.85302018885184E+15; 3.43368382029251E+30; "
           "1.17901845777386E+61; 1.39008452377145E+122; 1.9323349832289E+244; "
           "[The result is too large.]; 1.9323349832289E+244"_s;
    // The same squaring downwards from 1E-05. 1E-320 can only be held with fewer digits, hence
    // 9.99988867182683E-321, and its square is 0.
    QTest::newRow("a result too small for a double becomes 0 without a message")
        << u"1/100000=********"_s
        << u"1; 1; 1; 10; 100; 1000; 10000; 100000; 1E-05; 1E-05; 1E-10; 1E-20; 1E-40; 1E-80; "
           "1E-160; 9.99988867182683E-321; 0"_s;
    // The engine itself knows only the capital C: a small c leaves the 1 standing, so 2 makes it
    // 12. That a typed c clears in the window is settled before the key gets here.
    QTest::newRow("keys outside the key set do nothing") << u"1c2x"_s << u"1; 1; 12; 12"_s;
}

void tst_CalculatorEngine::showsEachKeysDisplay()
{
    QFETCH(QString, keys);
    QFETCH(QString, displays);

    RecordingHost host;
    // The engine calls back into the host, so the host is created first and outlives it.
    CalculatorEngine engine(host);
    for (const QChar key : keys) {
        engine.PressKey(QString(key).toStdString());
        host.transcript << QString::fromStdString(engine.displayText());
        // Every change of the display text reaches the host: it shows what the engine holds.
        if (!host.display.empty())
            QCOMPARE(host.display, engine.displayText());
        // Between keys the second operand is always empty and "=" is never stored.
        QVERIFY(engine.state().SecondOperand.empty());
        // The empty case is tested first, because front() must not be called on an empty string.
        QVERIFY(engine.state().PendingOperator.empty()
                || QByteArrayView("+-*/").contains(engine.state().PendingOperator.front()));
    }
    QCOMPARE(host.transcript.join(u"; "), displays);
}

void tst_CalculatorEngine::movesBetweenPhases_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("keys");    // the keys that lead into `from`
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("display");
    // The phases are the names phaseOf() returns.
    QTest::addColumn<QString>("to");

    const QString fresh = u"Fresh"_s, first = u"First entry"_s, pending = u"Operator pending"_s,
                  second = u"Second entry"_s, result = u"Result"_s;

    QTest::newRow("fresh, digit") << fresh << u""_s << u"7"_s << u"7"_s << first;
    QTest::newRow("fresh, zero") << fresh << u""_s << u"0"_s << u"0."_s << fresh;
    // The text doesn't change, yet the phase does: the point counts as the start of an entry.
    QTest::newRow("fresh, point") << fresh << u""_s << u"."_s << u"0."_s << first;
    QTest::newRow("fresh, operator") << fresh << u""_s << u"+"_s << u"0."_s << pending;
    QTest::newRow("fresh, =") << fresh << u""_s << u"="_s << u"0."_s << result;
    QTest::newRow("fresh, C") << fresh << u""_s << u"C"_s << u"0."_s << fresh;

    QTest::newRow("first entry, digit") << first << u"12"_s << u"3"_s << u"123"_s << first;
    QTest::newRow("first entry, point") << first << u"12"_s << u"."_s << u"12."_s << first;
    QTest::newRow("first entry, second point") << first << u"1.5"_s << u"."_s << u"1.5"_s << first;
    QTest::newRow("first entry, operator") << first << u"12"_s << u"-"_s << u"12"_s << pending;
    QTest::newRow("first entry, =") << first << u"12"_s << u"="_s << u"12"_s << result;
    QTest::newRow("first entry, C") << first << u"12"_s << u"C"_s << u"0."_s << fresh;

    QTest::newRow("operator pending, digit") << pending << u"12+"_s << u"3"_s << u"3"_s << second;
    QTest::newRow("operator pending after a result, digit") << pending << u"1+2+"_s << u"4"_s << u"4"_s << second;
    QTest::newRow("operator pending, point") << pending << u"12+"_s << u"."_s << u"."_s << second;
    // The operand still shown has a point, so the key is refused and no entry starts. In the row
    // above, 12 has none and "." begins the second operand.
    QTest::newRow("operator pending, point on a point") << pending << u"1.5+"_s << u"."_s << u"1.5"_s << pending;
    // Computes 12+12 with the shown operand and stays in the same phase, now with "*" pending and
    // 24 as first operand.
    QTest::newRow("operator pending, operator") << pending << u"12+"_s << u"*"_s << u"24"_s << pending;
    QTest::newRow("operator pending, =") << pending << u"12+"_s << u"="_s << u"24"_s << result;
    QTest::newRow("operator pending, C") << pending << u"12+"_s << u"C"_s << u"0."_s << fresh;

    QTest::newRow("second entry, digit") << second << u"12+3"_s << u"4"_s << u"34"_s << second;
    QTest::newRow("second entry, point") << second << u"12+3"_s << u"."_s << u"3."_s << second;
    QTest::newRow("second entry, second point") << second << u"12+3.5"_s << u"."_s << u"3.5"_s << second;
    QTest::newRow("second entry, operator") << second << u"12+3"_s << u"/"_s << u"15"_s << pending;
    QTest::newRow("second entry, =") << second << u"12+3"_s << u"="_s << u"15"_s << result;
    QTest::newRow("second entry, C") << second << u"12+3"_s << u"C"_s << u"0."_s << fresh;

    QTest::newRow("result, digit") << result << u"12+3="_s << u"4"_s << u"4"_s << first;
    QTest::newRow("result, point") << result << u"12+3="_s << u"."_s << u"."_s << first;
    // The result 2.5 contains a point, so the key is refused and the result stays. After 15 in the
    // row above, the point begins a new entry.
    QTest::newRow("result, point on a point") << result << u"1.5+1="_s << u"."_s << u"2.5"_s << result;
    QTest::newRow("result, operator") << result << u"12+3="_s << u"+"_s << u"15"_s << pending;
    QTest::newRow("result, =") << result << u"12+3="_s << u"="_s << u"15"_s << result;
    QTest::newRow("result, C") << result << u"12+3="_s << u"C"_s << u"0."_s << fresh;
}

void tst_CalculatorEngine::movesBetweenPhases()
{
    QFETCH(QString, from);
    QFETCH(QString, keys);
    QFETCH(QString, key);
    QFETCH(QString, display);
    QFETCH(QString, to);

    RecordingHost host;
    CalculatorEngine engine(host);
    pressKeys(engine, host, keys);
    // Checks the starting point first, so that keys leading to the wrong phase are not mistaken
    // for a wrong step.
    QCOMPARE(phaseOf(engine.state()), from);
    const double lastAnswer = engine.state().LastAnswer;

    engine.PressKey(key.toStdString());
    QCOMPARE(QString::fromStdString(engine.displayText()), display);
    QCOMPARE(phaseOf(engine.state()), to);
    if (to == u"First entry")
        QVERIFY(engine.state().FirstOperand.empty()); // a result shown is dropped as operand
    // This counts most for C after "12+3=", where the last answer is 15; in the other rows with C
    // nothing has been computed yet and it is 0.
    if (key == u"C")
        QCOMPARE(engine.state().LastAnswer, lastAnswer);
}

void tst_CalculatorEngine::focusGoesToEqualsOnlyWhenSomethingChanged_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("focusRequests"); // one digit per key

    QTest::newRow("digits and accepted point") << u"1.5"_s << u"111"_s;
    // Neither the zero nor the two points change the text "0.", so only the 5 asks for the focus.
    QTest::newRow("ignored zero and refused point") << u"0..5"_s << u"0001"_s;
    QTest::newRow("first operator only stores") << u"5+"_s << u"10"_s;
    // The first operator only stores and gives 0. The "-" completes 5+3 and gives 1, as does the
    // "=".
    QTest::newRow("operator and = that compute") << u"5+3-2="_s << u"101111"_s;
    QTest::newRow("= with nothing to compute") << u"=5=="_s << u"0100"_s;
    QTest::newRow("clear") << u"5C"_s << u"11"_s;
    // The "=" asks for the focus even though the division ends in a message.
    QTest::newRow("a refused division still completes") << u"5/0="_s << u"1011"_s;
}

void tst_CalculatorEngine::focusGoesToEqualsOnlyWhenSomethingChanged()
{
    QFETCH(QString, keys);
    QFETCH(QString, focusRequests);

    RecordingHost host;
    CalculatorEngine engine(host);
    QCOMPARE(pressKeys(engine, host, keys), focusRequests);
}

void tst_CalculatorEngine::typedOperandBeyondTheDoubleRangeIsRefused()
{
    RecordingHost host;
    CalculatorEngine engine(host);
    // The sum sets the last answer to 3. The 310 nines that follow stand for almost 1E+310, more
    // than a double can hold.
    pressKeys(engine, host, u"1+2="_s + QString(310, u'9'));
    // Drops the displays of all those keys, so only the last three remain to be compared.
    host.transcript.clear();
    pressKeys(engine, host, u"*1="_s);

    // The first text, the display after "*", is skipped. The refusal comes with "=", when the
    // operands are computed, and not while the digits are typed.
    QCOMPARE(host.transcript.mid(1).join(u"; "), u"1; [The result is too large.]; 3"_s);
    QCOMPARE(engine.state().LastAnswer, 3.0);
    // The fallback is also the first operand, so a next operator would go on from 3.
    QCOMPARE(engine.state().FirstOperand, std::string("3"));
}

// The engine needs no widgets, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(tst_CalculatorEngine)
#include "tst_calculatorengine.moc"
