/*
 * Throws from callbacks run by the event loop and checks what the application's message box
 * receives, then checks the names the application registers. Both tests share the one Application
 * made in main.
 */
#include "FakeMessageBox.h"
#include "app/Application.h"
#include "platform/Error.h"

#include <QTest>
#include <QTimer>

#include <stdexcept>

using namespace Qt::StringLiterals;

// An error that no handler caught reaches the last guard: its message is shown and
// the program goes on.
class tst_Application : public QObject
{
    Q_OBJECT

public:
    explicit tst_Application(Application &app) : app(app) {}

private slots:
    void anUncaughtErrorIsShownAndTheProgramGoesOn();
    void theApplicationIsNamedForTheDesktop();

private:
    Application &app;
};

void tst_Application::anUncaughtErrorIsShownAndTheProgramGoesOn()
{
    FakeMessageBox messages;
    app.setMessageBox(&messages);
    QObject target;
    int later = 0;
    QTimer::singleShot(0, &target, [] { throw platform::Error(u"The disk is not ready."_s); });
    QTimer::singleShot(0, &target, [] { throw std::runtime_error("out of range"); });
    // Queued last, so once it has run both throwing calls have had their turn, and the loop is
    // shown to have survived them.
    QTimer::singleShot(0, &target, [&later] { ++later; });
    QTRY_COMPARE(later, 1);
    // The fake is a local variable, so the application must let go of it before it is destroyed.
    app.setMessageBox(nullptr);

    QCOMPARE(messages.shown.size(), 2);
    QCOMPARE(messages.shown[0].text, u"The disk is not ready."_s);
    QCOMPARE(messages.shown[0].title, u"Penwick"_s);
    QCOMPARE(messages.shown[1].text, u"out of range"_s);
}

void tst_Application::theApplicationIsNamedForTheDesktop()
{
    QCOMPARE(QCoreApplication::applicationName(), u"Penwick"_s);
    QCOMPARE(QCoreApplication::organizationName(), u"Penwick"_s);
    QCOMPARE(QCoreApplication::applicationVersion(), u"2.00"_s);
    QCOMPARE(QGuiApplication::desktopFileName(), u"io.github.penwick.Penwick"_s);
}

int main(int argc, char *argv[])
{
    // QTEST_MAIN would make a plain QApplication, without the handling of errors tested here.
    Application app(argc, argv);
    tst_Application test(app);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_application.moc"
