/*
 * Tests the calculator window through its controls: it clicks buttons or sends key strokes, then
 * reads the display, the focus and the message boxes shown. Before each test init() builds a fake
 * message box and a window that uses it, and waits until the window is active, since the focus
 * checks depend on that. Controls are found by object name, and the buttons, which share one name,
 * by their index or caption. Arithmetic is checked here only as far as it shows that clicks and
 * keys reach the engine.
 */
#include "FakeMessageBox.h"
#include "calculator/BasicCalc.h"
#include "platform/MessageBox.h"
#include "platform/Twips.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

class tst_BasicCalc : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void buttonsStandAtTheirPlaces_data();
    void buttonsStandAtTheirPlaces();
    void displayIsReadOnlyAndRightAligned();
    void windowHasItsCaptionIconAndFixedSize();
    void tabRunsThroughTheButtonsThenDisplayThenClear();
    void clicksRouteByCaption_data();
    void clicksRouteByCaption();
    void aClickPassesTheCaptionNotTheIndex();
    void typedKeysDriveTheCalculator_data();
    void typedKeysDriveTheCalculator();
    void keysNeverClickTheFocusedButton_data();
    void keysNeverClickTheFocusedButton();
    void swallowedCharactersNeverReachTheFocusedDisplay();
    void equalsTakesTheFocusAfterAChange_data();
    void equalsTakesTheFocusAfterAChange();
    void zeroDivisorShowsTheMessageBox();
    void closeAndReopenResetsAllButLastAnswer();
    void showingAnOpenWindowChangesNothing();

private:
    // Finds a button by its "index" property, which stays the same when the caption is changed.
    // Returns null when no button has that index.
    QPushButton *command1(int index) const;
    // Finds a button by the caption it shows at the moment. It never returns null: an unknown
    // caption ends the test program.
    QPushButton *button(QChar caption) const;
    QLineEdit *display() const;
    void click(const QString &captions);
    void type(const QString &characters);
    void openCalculator();

    // Declared before the window, so that it is also destroyed after it: the window reports to
    // this object.
    std::unique_ptr<FakeMessageBox> messages;
    std::unique_ptr<BasicCalc> calc;
};

void tst_BasicCalc::init()
{
    messages = std::make_unique<FakeMessageBox>();
    calc = std::make_unique<BasicCalc>(*messages);
    openCalculator();
}

void tst_BasicCalc::cleanup()
{
    // The window goes before the message box it was built with.
    calc.reset();
    messages.reset();
}

void tst_BasicCalc::openCalculator()
{
    calc->show();
    // QApplication::focusWidget() answers for the active window, so the focus checks would be
    // unreliable before this point.
    QVERIFY(QTest::qWaitForWindowActive(calc.get()));
}

QPushButton *tst_BasicCalc::command1(int index) const
{
    const auto buttons = calc->findChildren<QPushButton *>(u"Command1"_s);
    for (QPushButton *candidate : buttons) {
        if (candidate->property("index").toInt() == index)
            return candidate;
    }
    return nullptr;
}

QPushButton *tst_BasicCalc::button(QChar caption) const
{
    const auto buttons = calc->findChildren<QPushButton *>(u"Command1"_s);
    for (QPushButton *candidate : buttons) {
        if (candidate->text() == caption)
            return candidate;
    }
    // qFatal() does not return, which is why no return statement follows.
    qFatal("no button %c", caption.toLatin1());
}

QLineEdit *tst_BasicCalc::display() const
{
    return calc->findChild<QLineEdit *>(u"CalcDisPlay"_s);
}

// Clicks one button per character, so "1+2=" is four clicks. Each button is looked up just before
// its click.
void tst_BasicCalc::click(const QString &captions)
{
    for (const QChar caption : captions)
        QTest::mouseClick(button(caption), Qt::LeftButton);
}

// Key strokes through the window, as the window system delivers them: to the
// focused control, after the shortcut override.
void tst_BasicCalc::type(const QString &characters)
{
    for (const QChar character : characters) {
        const char ascii = character.toLatin1();
        // Return and Space are mapped by hand, the rest by asciiToKey(). The character itself
        // travels along as the event's text.
        const Qt::Key key = ascii == '\r' ? Qt::Key_Return : ascii == ' ' ? Qt::Key_Space : QTest::asciiToKey(ascii);
        // Only capital letters get Shift, so "C" and "c" arrive as different strokes. Signs such
        // as "+" and "*" are sent without a modifier, whatever a real keyboard would need.
        const Qt::KeyboardModifiers modifiers = character.isUpper() ? Qt::ShiftModifier : Qt::NoModifier;
        QTest::sendKeyEvent(QTest::Click, calc->windowHandle(), key, QString(character), modifiers);
    }
}

void tst_BasicCalc::buttonsStandAtTheirPlaces_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("width");

    // Positions are in twips, and the place in this array is the button's index: 11 is "=" and 16
    // is "C". Columns are 840 apart and the rows from 1200 down 480 apart. The wide "C" ends at
    // 120 + 3255 = 3375, the same right edge as the last column, 2640 + 735.
    const struct {
        const char *caption;
        int left, top, width;
    } places[] = {
        {"0", 120, 2640, 735},  {"1", 120, 2160, 735},  {"2", 960, 2160, 735},  {"3", 1800, 2160, 735},
        {"4", 120, 1680, 735},  {"5", 960, 1680, 735},  {"6", 1800, 1680, 735}, {"7", 120, 1200, 735},
        {"8", 960, 1200, 735},  {"9", 1800, 1200, 735}, {".", 960, 2640, 735},  {"=", 1800, 2640, 735},
        {"/", 2640, 1200, 735}, {"*", 2640, 1680, 735}, {"+", 2640, 2160, 735}, {"-", 2640, 2640, 735},
        {"C", 120, 720, 3255},
    };
    for (int index = 0; index < 17; ++index) {
        const auto &place = places[index];
        QTest::addRow("Command1(%d) %s", index, place.caption)
            << index << QString::fromLatin1(place.caption) << place.left << place.top << place.width;
    }
}

void tst_BasicCalc::buttonsStandAtTheirPlaces()
{
    QFETCH(int, index);
    QFETCH(QString, caption);
    QFETCH(int, left);
    QFETCH(int, top);
    QFETCH(int, width);

    // Catches a surplus button, which no single row would notice.
    QCOMPARE(calc->findChildren<QPushButton *>(u"Command1"_s).size(), 17);
    QPushButton *button = command1(index);
    QVERIFY(button);
    QCOMPARE(button->text(), caption);
    QCOMPARE(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name), caption);
    // All buttons share the height 375. The expected place is converted from twips here too, so no
    // pixel size is written into the test.
    QCOMPARE(button->geometry(), platform::Twips::forScreen().toPixels(left, top, width, 375));
}

void tst_BasicCalc::displayIsReadOnlyAndRightAligned()
{
    QLineEdit *box = display();
    QVERIFY(box);
    QCOMPARE(QAccessible::queryAccessibleInterface(box)->text(QAccessible::Name), u"Display"_s);
    // The fresh display is "0." with the point; a computed zero shows as "0".
    QCOMPARE(box->text(), u"0."_s);
    QVERIFY(box->isReadOnly());
    // The alignment is a set of flags, so only the right-aligned bit is tested and a vertical flag
    // may be set beside it.
    QVERIFY(box->alignment() & Qt::AlignRight);
    QCOMPARE(box->geometry(), platform::Twips::forScreen().toPixels(120, 120, 3255, 375));
}

void tst_BasicCalc::windowHasItsCaptionIconAndFixedSize()
{
    const QSize clientArea = platform::Twips::forScreen().toPixels(QSizeF(3540, 3165));
    QCOMPARE(calc->windowTitle(), u"Tallybox"_s);
    QVERIFY(!calc->windowIcon().isNull());
    QCOMPARE(calc->size(), clientArea);
    QCOMPARE(calc->minimumSize(), clientArea);
    QCOMPARE(calc->maximumSize(), clientArea);
    QVERIFY(!calc->parentWidget());
    const Qt::WindowFlags flags = calc->windowFlags();
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));

    // With minimum and maximum equal, a request for twice the size must leave the window as it
    // was.
    calc->resize(clientArea * 2);
    QCOMPARE(calc->size(), clientArea);
}

void tst_BasicCalc::tabRunsThroughTheButtonsThenDisplayThenClear()
{
    QList<QWidget *> expected;
    for (int index = 0; index < 16; ++index)
        expected << command1(index);
    // The display comes after the sixteen buttons 0 to 15, and "C" is last although it stands
    // above the digits.
    expected << display() << command1(16);

    // The window opens with the focus on "=", so the walk has to be started at the first button.
    command1(0)->setFocus();
    QList<QWidget *> visited{QApplication::focusWidget()};
    // The start is already in the list: 18 controls take 17 presses of Tab.
    for (int step = 1; step < expected.size(); ++step) {
        QTest::keyClick(calc->windowHandle(), Qt::Key_Tab);
        visited << QApplication::focusWidget();
    }
    QCOMPARE(visited, expected);
}

void tst_BasicCalc::clicksRouteByCaption_data()
{
    QTest::addColumn<QString>("captions");
    QTest::addColumn<QString>("display");

    QTest::newRow("division") << u"987/6="_s << u"164.5"_s;
    QTest::newRow("multiplication") << u"54*3="_s << u"162"_s;
    // The "0" is taken here although it would be ignored on a fresh display, because it follows an
    // operator.
    QTest::newRow("subtraction with a point") << u"21-0.5="_s << u"20.5"_s;
    QTest::newRow("addition") << u"1+2="_s << u"3"_s;
    QTest::newRow("clear") << u"12+3C"_s << u"0."_s;
}

void tst_BasicCalc::clicksRouteByCaption()
{
    QFETCH(QString, captions);
    QFETCH(QString, display);
    click(captions);
    // The fetched column hides the method of the same name, hence this->.
    QCOMPARE(this->display()->text(), display);
}

void tst_BasicCalc::aClickPassesTheCaptionNotTheIndex()
{
    // Button 1 is relabelled after the window was built. A "9" on the display shows that the
    // caption is read at the click, not remembered from loading or derived from the index.
    command1(1)->setText(u"9"_s);
    QTest::mouseClick(command1(1), Qt::LeftButton);
    QCOMPARE(display()->text(), u"9"_s);
}

void tst_BasicCalc::typedKeysDriveTheCalculator_data()
{
    QTest::addColumn<QString>("characters");
    QTest::addColumn<QString>("display");

    QTest::newRow("1 + 2 Enter") << u"1+2\r"_s << u"3"_s;
    // Operators apply from left to right without precedence: 9*8 = 72, 72-2 = 70, 70/5 = 14.
    QTest::newRow("operators and =") << u"9*8-2/5="_s << u"14"_s;
    QTest::newRow("point") << u"1.5*2="_s << u"3"_s;
    QTest::newRow("lower-case c clears") << u"12+3c"_s << u"0."_s;
    QTest::newRow("upper-case C clears") << u"12+3C"_s << u"0."_s;
    // Had "12+" survived the clear, the result would be 16 and not 4.
    QTest::newRow("c clears the pending operation too") << u"12+3c4="_s << u"4"_s;
    QTest::newRow("zero key on the fresh display is ignored") << u"05"_s << u"5"_s;
    // What remains after the ignored characters is 12+3 and Enter.
    QTest::newRow("letters and space change nothing") << u"1x 2q+A3\r"_s << u"15"_s;
}

void tst_BasicCalc::typedKeysDriveTheCalculator()
{
    QFETCH(QString, characters);
    QFETCH(QString, display);
    type(characters);
    QCOMPARE(this->display()->text(), display);
    QVERIFY(messages->shown.isEmpty());
}

void tst_BasicCalc::keysNeverClickTheFocusedButton_data()
{
    QTest::addColumn<QString>("focused");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("display");

    // After "1" "+" "2" the "=" button holds the focus.
    QTest::newRow("Enter on =: one =") << u"="_s << u"\r"_s << u"3"_s;
    // Space normally presses a focused QPushButton. Here that would compute and show 3, so the 2
    // proves it was held back.
    QTest::newRow("Space on =: nothing") << u"="_s << u" "_s << u"2"_s;
    QTest::newRow("Enter on +: one =") << u"+"_s << u"\r"_s << u"3"_s;
    QTest::newRow("Space on +: nothing") << u"+"_s << u" "_s << u"2"_s;
}

void tst_BasicCalc::keysNeverClickTheFocusedButton()
{
    QFETCH(QString, focused);
    QFETCH(QString, key);
    QFETCH(QString, display);

    type(u"1+2"_s);
    QPushButton *target = button(focused.front());
    // Typing has left the focus on "=", so it is moved to the button under test.
    target->setFocus();
    QCOMPARE(QApplication::focusWidget(), target);
    // The display alone can't prove this: after 1+2 and Enter, an extra "=" or "+" would still
    // show 3. Counting the clicked signals tells the difference.
    QSignalSpy clicks(target, &QPushButton::clicked);

    type(key);
    QCOMPARE(this->display()->text(), display);
    QCOMPARE(clicks.count(), 0);
}

void tst_BasicCalc::swallowedCharactersNeverReachTheFocusedDisplay()
{
    // An editable display would show any character that got through to it.
    display()->setReadOnly(false);
    display()->setFocus();
    QCOMPARE(QApplication::focusWidget(), display());

    // The "+" is a calculator key, but the first operator only stores the operand, so the display
    // must stay "0." for it as well.
    type(u"xQ %+"_s);
    QCOMPARE(display()->text(), u"0."_s);
}

void tst_BasicCalc::equalsTakesTheFocusAfterAChange_data()
{
    QTest::addColumn<QString>("captions");
    QTest::addColumn<QString>("focused");

    QTest::newRow("digit") << u"7"_s << u"="_s;
    QTest::newRow("point") << u"7."_s << u"="_s;
    QTest::newRow("clear") << u"7C"_s << u"="_s;
    QTest::newRow("operator that computes") << u"7+8-"_s << u"="_s;
    // The click itself puts the focus on "+", and since nothing is computed it stays there.
    QTest::newRow("first operator only stores") << u"7+"_s << u"+"_s;
    QTest::newRow("ignored zero") << u"0"_s << u"0"_s;
    // The second point changes nothing, so the focus rests on the point button that was clicked.
    QTest::newRow("refused point") << u"7.5."_s << u"."_s;
}

void tst_BasicCalc::equalsTakesTheFocusAfterAChange()
{
    QFETCH(QString, captions);
    QFETCH(QString, focused);

    QCOMPARE(QApplication::focusWidget(), command1(BasicCalc::equalsIndex)); // after loading
    click(captions);
    QCOMPARE(QApplication::focusWidget(), button(focused.front()));
}

void tst_BasicCalc::zeroDivisorShowsTheMessageBox()
{
    // The real modal box: answered from inside its own event loop.
    platform::QtMessageBox realMessages;
    // Replaces the window from init(), which uses the fake message box.
    calc = std::make_unique<BasicCalc>(realMessages);
    openCalculator();
    QString seen;
    // The click on "=" doesn't return until the box is closed, so the answer must be queued
    // beforehand. The timer then fires inside the box's own event loop, reads the box and presses
    // OK.
    QTimer::singleShot(0, this, [&seen] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        seen = box->windowTitle() + QLatin1String(": ") + box->text();
        QCOMPARE(box->buttons().size(), 1);
        QCOMPARE(box->icon(), QMessageBox::NoIcon);
        box->button(QMessageBox::Ok)->click();
    });

    click(u"5/0="_s);
    QCOMPARE(seen, u"Penwick: Cant divide by zero."_s);
    // A refused division falls back to the last answer, which is still 0 in a new window.
    QCOMPARE(display()->text(), u"0"_s);
    // The window must be gone before realMessages, a local of this function, is destroyed.
    calc.reset();
}

void tst_BasicCalc::closeAndReopenResetsAllButLastAnswer()
{
    // Leaves 3 as the last answer and "7+" unfinished, so the reopened window has both something
    // to forget and something to keep.
    click(u"1+2=7+"_s);
    QVERIFY(calc->close());
    QVERIFY(!calc->isVisible());

    // Closing only hid the window. The same object is shown again, so whatever it resets, it
    // resets itself.
    openCalculator();
    QCOMPARE(display()->text(), u"0."_s);
    QCOMPARE(QApplication::focusWidget(), command1(BasicCalc::equalsIndex));
    click(u"5/0="_s);
    QCOMPARE(messages->shown.size(), 1);
    QCOMPARE(messages->shown[0].title, u"Penwick"_s);
    QCOMPARE(messages->shown[0].text, u"Cant divide by zero."_s);
    // The division by zero serves to make the last answer visible: 3 comes from 1+2 before the
    // close, where a new calculator would show 0.
    QCOMPARE(display()->text(), u"3"_s);
}

void tst_BasicCalc::showingAnOpenWindowChangesNothing()
{
    type(u"12+3"_s);
    // An unchanged window id shows that the second show() did not create the native window anew.
    const WId window = calc->winId();
    QWidget *focused = QApplication::focusWidget();

    calc->show();
    QCOMPARE(calc->winId(), window);
    QCOMPARE(display()->text(), u"3"_s);
    QCOMPARE(QApplication::focusWidget(), focused);
    type(u"="_s);
    QCOMPARE(display()->text(), u"15"_s); // the pending operation survived too
}

QTEST_MAIN(tst_BasicCalc)
#include "tst_basiccalc.moc"
