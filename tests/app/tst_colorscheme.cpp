#include "app/Application.h"
#include "help/Form1.h"
#include "platform/DesktopTheme.h"
#include "platform/Shell.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using platform::DesktopTheme;

namespace {

const QString service = u"org.freedesktop.portal.Desktop"_s;
const QString path = u"/org/freedesktop/portal/desktop"_s;
const QString interface = u"org.freedesktop.portal.Settings"_s;

// The desktop's settings portal, as far as the appearance goes: it answers Read and
// announces a change with SettingChanged, as the real one does.
class FakePortal : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    uint scheme = 0; // 0 no preference, 1 dark, 2 light

    void announce(const QString &group, const QString &key, uint value)
    {
        if (group == u"org.freedesktop.appearance"_s && key == u"color-scheme"_s)
            scheme = value;
        QDBusMessage signal = QDBusMessage::createSignal(path, interface, u"SettingChanged"_s);
        signal << group << key << QVariant::fromValue(QDBusVariant(value));
        QDBusConnection::sessionBus().send(signal);
    }

public slots:
    QDBusVariant Read(const QString &group, const QString &key)
    {
        Q_UNUSED(group);
        Q_UNUSED(key);
        // The portal wraps the value in one variant more.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(scheme)));
    }
};

} // namespace

// The program follows the desktop's colour scheme while it runs: a private session
// bus (the test runs under dbus-run-session) with a settings portal of the test's own.
class tst_ColorScheme : public QObject
{
    Q_OBJECT

public:
    explicit tst_ColorScheme(Application &app) : app(app) {}

private slots:
    void initTestCase();
    void theSchemeIsReadFromThePortal();
    void onlyAChangeOfTheSchemeIsTold();
    void aChangeOfTheSchemeWhileRunningRepaintsTheWindows();

private:
    Application &app;
    FakePortal portal;
};

void tst_ColorScheme::initTestCase()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    QVERIFY2(bus.isConnected(), "the test needs a session bus");
    QVERIFY(bus.registerObject(path, &portal, QDBusConnection::ExportAllSlots));
    QVERIFY(bus.registerService(service));
    QVERIFY(!DesktopTheme::isDark(app.palette()));
}

void tst_ColorScheme::theSchemeIsReadFromThePortal()
{
    const std::pair<uint, std::optional<bool>> rows[] = {{0, std::nullopt}, {1, true}, {2, false}};
    for (const auto &[scheme, prefersDark] : rows) {
        portal.scheme = scheme;
        QCOMPARE(DesktopTheme::prefersDark(), prefersDark);
    }
    portal.scheme = 0;
}

void tst_ColorScheme::onlyAChangeOfTheSchemeIsTold()
{
    platform::ColorSchemeWatcher watcher;
    QSignalSpy changed(&watcher, &platform::ColorSchemeWatcher::changed);
    portal.announce(u"org.freedesktop.appearance"_s, u"accent-color"_s, 2);
    portal.announce(u"org.gnome.desktop.interface"_s, u"color-scheme"_s, 2);
    portal.announce(u"org.freedesktop.appearance"_s, u"color-scheme"_s, 1);
    // The bus keeps the order: the first change told is the last one announced.
    QTRY_COMPARE(changed.count(), 1);
    QCOMPARE(changed[0][0].value<std::optional<bool>>(), std::optional<bool>(true));
    portal.announce(u"org.freedesktop.appearance"_s, u"color-scheme"_s, 0);
    QTRY_COMPARE(changed.count(), 2);
    QCOMPARE(changed[1][0].value<std::optional<bool>>(), std::nullopt);
    // The application followed the same announcements: dark, then its own light.
    QTRY_VERIFY(!DesktopTheme::isDark(app.palette()));
}

void tst_ColorScheme::aChangeOfTheSchemeWhileRunningRepaintsTheWindows()
{
    platform::QtShell shell;
    Form1 help(shell);
    help.Form_Load();
    help.show();
    QVERIFY(QTest::qWaitForWindowExposed(&help));
    const QColor blue(0, 0, 0xFF);
    QCOMPARE(help.lblemail->palette().color(QPalette::WindowText), blue);

    portal.announce(u"org.freedesktop.appearance"_s, u"color-scheme"_s, 1);
    QTRY_VERIFY(DesktopTheme::isDark(app.palette()));
    QTRY_VERIFY(DesktopTheme::isDark(help.palette()));
    QCOMPARE(help.lblemail->palette().color(QPalette::WindowText), app.palette().color(QPalette::Link));

    // Light again, or no preference: the platform's own palette comes back.
    for (const uint scheme : {2u, 1u, 0u}) {
        portal.announce(u"org.freedesktop.appearance"_s, u"color-scheme"_s, scheme);
        QTRY_COMPARE(DesktopTheme::isDark(app.palette()), scheme == 1);
    }
    QCOMPARE(help.lblemail->palette().color(QPalette::WindowText), blue);
}

int main(int argc, char *argv[])
{
    Application app(argc, argv);
    tst_ColorScheme test(app);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_colorscheme.moc"
