/*
 * Drives the main window's calculator menu entry and checks what the user then sees. Each test
 * starts from a removed settings file, new services and a shown main window; the helpers then
 * trigger the menu action, look the calculator up among the application's top-level widgets and
 * click its buttons by caption. The calculator is not owned by the fixture, so cleanup does not
 * delete it, and the first test, which expects none to exist yet, has to run before anything has
 * opened one.
 */
#include "TestServices.h"
#include "app/frmMain.h"
#include "calculator/BasicCalc.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

// Tools > Calculator in the main window: one calculator per run, shown without an owner.
class tst_CalculatorMenu : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void openingTwiceShowsTheSameCalculatorUnchanged();
    void calculatorOutlivesTheMainWindowAndKeepsLastAnswer();

private:
    BasicCalc *openCalculator();
    QList<BasicCalc *> calculators() const;
    static void click(BasicCalc *calc, const QString &captions);
    static QString display(BasicCalc *calc) { return calc->findChild<QLineEdit *>(u"CalcDisPlay"_s)->text(); }

    std::unique_ptr<TestServices> services;
    std::unique_ptr<frmMain> window;
};

void tst_CalculatorMenu::init()
{
    QFile::remove(QSettings(QSettings::IniFormat, QSettings::UserScope, u"Penwick"_s, u"Penwick"_s).fileName());
    services = std::make_unique<TestServices>();
    window = std::make_unique<frmMain>(services->bundle);
    window->Form_Load();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void tst_CalculatorMenu::cleanup()
{
    // The window was built from the bundle inside the services, so it has to go first.
    window.reset();
    services.reset();
}

QList<BasicCalc *> tst_CalculatorMenu::calculators() const
{
    QList<BasicCalc *> found;
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *widget : windows) {
        if (auto *calc = qobject_cast<BasicCalc *>(widget))
            found << calc;
    }
    return found;
}

BasicCalc *tst_CalculatorMenu::openCalculator()
{
    window->menuItem(u"mnuToolsmnuToolsCalculator"_s)->trigger();
    const QList<BasicCalc *> found = calculators();
    // Null stands for none as well as for two or more, so a caller's null check also catches a
    // second calculator.
    return found.size() == 1 ? found.front() : nullptr;
}

void tst_CalculatorMenu::click(BasicCalc *calc, const QString &captions)
{
    // The buttons share one object name and differ only by caption. A character that matches no
    // button is skipped without a failure.
    const auto buttons = calc->findChildren<QPushButton *>(u"Command1"_s);
    for (const QChar caption : captions) {
        for (QPushButton *button : buttons) {
            if (button->text() == caption)
                QTest::mouseClick(button, Qt::LeftButton);
        }
    }
}

void tst_CalculatorMenu::openingTwiceShowsTheSameCalculatorUnchanged()
{
    QVERIFY(calculators().isEmpty());
    BasicCalc *calc = openCalculator();
    QVERIFY(calc);
    QVERIFY(QTest::qWaitForWindowExposed(calc));
    QCOMPARE(calc->objectName(), u"BasicCalc"_s);
    QVERIFY(!calc->parentWidget());
    QVERIFY(!calc->windowHandle()->transientParent());
    QCOMPARE(display(calc), u"0."_s);

    // The 3 is on display with 12+ pending. Opening again must not disturb either: a lost operand
    // would keep "=" from giving 15.
    click(calc, u"12+3"_s);
    QCOMPARE(openCalculator(), calc);
    QCOMPARE(display(calc), u"3"_s);
    click(calc, u"="_s);
    QCOMPARE(display(calc), u"15"_s);
}

void tst_CalculatorMenu::calculatorOutlivesTheMainWindowAndKeepsLastAnswer()
{
    BasicCalc *calc = openCalculator();
    QVERIFY(calc);
    click(calc, u"1+2="_s);

    // This closes the window but does not delete it, so its menu action can still be triggered
    // below.
    QVERIFY(window->close());
    QVERIFY(calc->isVisible());

    QVERIFY(calc->close());
    QCOMPARE(openCalculator(), calc);
    QCOMPARE(display(calc), u"0."_s);
    // Reopening has reset the display to "0.", yet the failed division brings back 3, the answer
    // to 1+2 from before the close.
    click(calc, u"5/0="_s);
    QCOMPARE(display(calc), u"3"_s);
    QCOMPARE(services->messages.shown.size(), 1);
    QCOMPARE(services->messages.shown[0].text, u"Cant divide by zero."_s);
}

QTEST_MAIN(tst_CalculatorMenu)
#include "tst_calculatormenu.moc"
