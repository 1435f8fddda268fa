/*
 * Checks how the About window finds and starts a system-information program: through a command
 * recorded in the registry, then through a recorded folder, with one message when no program gets
 * started. Before each test or data row, init resets the fakes and builds a window on them. The
 * tests fill the fakes, call GetKeyValue or StartSysInfo or click the button, and then read what
 * the fakes recorded. The last two tests build a second window on the real registry, file search
 * and launcher, with PATH changed for their duration, and keep the fake message box.
 */
#include "FakeLaunching.h"
#include "FakeMessageBox.h"
#include "FakeRegistry.h"
#include "help/frmAbout.h"
#include "platform/FileSearch.h"
#include "platform/Launcher.h"
#include "platform/Registry.h"
#include "platform/Shell.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;
using platform::Registry;

namespace {

const QByteArray commandKey = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO"_ba;
const QByteArray folderKey = "SOFTWARE\\Microsoft\\Shared Tools Location"_ba;
const QString unavailable = u"System Information Is Unavailable At This Time"_s;

// Links are not opened by these tests.
class NoShell : public platform::Shell
{
public:
    void open(const QString &) override { QFAIL("no link is opened here"); }
};

using Value = std::optional<FakeRegistry::Value>;

} // namespace

// An empty optional stands for a value that is not recorded. The macro lets test-data columns hold
// the type and must stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Value)

class tst_SysInfo : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void getKeyValueReadsOneValue_data();
    void getKeyValueReadsOneValue();
    void startSysInfoLaunchesWhatTheRegistryNames_data();
    void startSysInfoLaunchesWhatTheRegistryNames();
    void eachClickShowsTheMessageOnceAndTheWindowStaysOpen();
    void onThisDesktopAnInstalledProgramIsStarted_data();
    void onThisDesktopAnInstalledProgramIsStarted();
    void onThisDesktopWithoutOneTheMessageIsShown();

private:
    std::unique_ptr<frmAbout> makeAbout(Registry &registry, platform::FileSearch &files,
                                        platform::Launcher &launcher);

    NoShell shell;
    FakeMessageBox messages;
    FakeRegistry registry;
    FakeFileSearch fileSearch;
    FakeLauncher launcher;
    std::unique_ptr<frmAbout> about;
};

// Joins the fixture's shell and message box to the services the caller picks, which the caller
// keeps alive as long as the returned window.
std::unique_ptr<frmAbout> tst_SysInfo::makeAbout(Registry &registry, platform::FileSearch &files,
                                                 platform::Launcher &launcher)
{
    return std::make_unique<frmAbout>(AboutServices{shell, messages, registry, files, launcher}, nullptr);
}

void tst_SysInfo::init()
{
    // QTest calls init before each data row too, so fresh fakes are assigned here to drop the
    // values, records and failure switch of the row before.
    messages.shown.clear();
    registry = FakeRegistry();
    fileSearch = FakeFileSearch();
    launcher = FakeLauncher();
    about = makeAbout(registry, fileSearch, launcher);
    about->Form_Load();
}

void tst_SysInfo::cleanup()
{
    about.reset();
}

// The rows cover the value types and the edge of a 1024-byte buffer. The text starts as "before",
// so that word in keyVal means GetKeyValue left it alone, and an empty string means it was
// cleared.
void tst_SysInfo::getKeyValueReadsOneValue_data()
{
    QTest::addColumn<bool>("keyExists");
    QTest::addColumn<Value>("stored");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("keyVal");
    QTest::addColumn<bool>("throws");

    const auto value = [](quint32 type, QByteArray data) { return Value(FakeRegistry::Value{type, data}); };
    QTest::newRow("text") << true << value(1, "C:\\Tools\\info.exe\0"_ba) << true << u"C:\\Tools\\info.exe"_s << false;
    QTest::newRow("text ends at its first zero byte") << true << value(1, "abc\0def\0"_ba) << true << u"abc"_s << false;
    // 0x2C is 44 and 0x01 in the second byte adds 256, which makes 300.
    QTest::newRow("number, low byte first") << true << value(4, "\x2C\x01\x00\x00"_ba) << true << u"300"_s << false;
    QTest::newRow("another type keeps the text it had") << true << value(3, "\x01\x02"_ba) << true << u"before"_s << false;
    QTest::newRow("1023 bytes and the zero fill the buffer") << true << value(1, QByteArray(1023, 'a') + '\0')
                                                            << true << QString(1023, u'a') << false;
    // One byte over the buffer is an ordinary "not found" that empties the text. The next row fits
    // exactly but has no zero byte to end at, so it throws and leaves the text untouched.
    QTest::newRow("longer than the buffer is not found") << true << value(1, QByteArray(1025, 'a')) << false
                                                         << QString() << false;
    QTest::newRow("1024 bytes without a zero byte") << true << value(1, QByteArray(1024, 'a')) << false
                                                    << u"before"_s << true;
    QTest::newRow("no such value") << true << Value() << false << QString() << false;
    QTest::newRow("no such key") << false << Value() << false << QString() << false;
}

void tst_SysInfo::getKeyValueReadsOneValue()
{
    QFETCH(bool, keyExists);
    QFETCH(Value, stored);
    QFETCH(bool, found);
    QFETCH(QString, keyVal);
    QFETCH(bool, throws);

    // With no stored value the key is still recorded, but under an empty value name, so the key
    // exists and PATH is missing from it.
    if (keyExists)
        registry.set(commandKey, stored ? "PATH"_ba : QByteArray(), stored.value_or(FakeRegistry::Value{}));

    QString value = u"before"_s;
    bool result = false;
    bool thrown = false;
    try {
        result = about->GetKeyValue(Registry::HKEY_LOCAL_MACHINE, QString::fromLatin1(commandKey), u"PATH"_s, value);
    } catch (const platform::Error &) {
        thrown = true;
    }
    QCOMPARE(thrown, throws);
    QCOMPARE(result, found);
    QCOMPARE(value, keyVal);

    // These checks also run for the row that throws, so the key has to be closed on that path too.
    // Exactly one open is allowed, with these options and this access.
    QCOMPARE(registry.opened.size(), 1);
    QCOMPARE(registry.opened[0].root, Registry::HKEY_LOCAL_MACHINE);
    QCOMPARE(registry.opened[0].key, commandKey);
    QCOMPARE(registry.opened[0].options, 0u);
    QCOMPARE(registry.opened[0].access, 0x2003Fu);
    QVERIFY2(registry.open.isEmpty(), "every key opened is closed again");
}

void tst_SysInfo::startSysInfoLaunchesWhatTheRegistryNames_data()
{
    // lookups counts the keys opened: 1 means the search ended at the command key, 2 means the
    // folder key was tried as well. That tells a failed start from a fall back to the folder.
    QTest::addColumn<Value>("command");
    QTest::addColumn<Value>("folder");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("launchFails");
    QTest::addColumn<QStringList>("started");
    QTest::addColumn<int>("messageCount");
    QTest::addColumn<int>("lookups");

    const auto text = [](const QByteArray &text) { return Value(FakeRegistry::text(text)); };
    const QByteArray recorded = "\"C:\\Program Files\\Info\\info.exe\" /report"_ba;
    const QStringList noFiles;
    const QStringList program{u"C:\\Tools\\MSINFO32.EXE"_s};

    QTest::newRow("recorded command, started unchanged")
        << text(recorded) << text("C:\\Tools") << program << false
        << QStringList{QString::fromLatin1(recorded)} << 0 << 1;
    QTest::newRow("recorded command that cannot start: message, folder not tried")
        << text(recorded) << text("C:\\Tools") << program << true
        << QStringList{QString::fromLatin1(recorded)} << 1 << 1;
    QTest::newRow("folder that holds the program")
        << Value() << text("C:\\Tools") << program << false << program << 0 << 2;
    QTest::newRow("folder that holds the program, which cannot start")
        << Value() << text("C:\\Tools") << program << true << program << 1 << 2;
    QTest::newRow("folder without the program")
        << Value() << text("C:\\Tools") << noFiles << false << QStringList() << 1 << 2;
    QTest::newRow("neither recorded")
        << Value() << Value() << program << false << QStringList() << 1 << 2;
    // Type 3 counts as found but leaves the text empty, so the launcher is asked to start an empty
    // command. That fails although launchFails is false, and a found command rules out the folder.
    QTest::newRow("command of another type starts the empty text, which fails")
        << Value(FakeRegistry::Value{3, "info.exe\0"_ba}) << text("C:\\Tools") << program << false
        << QStringList{QString()} << 1 << 1;
    QTest::newRow("command longer than the buffer counts as not recorded")
        << text(QByteArray(2000, 'x')) << text("C:\\Tools") << program << false << program << 0 << 2;
    // 1024 bytes without a zero byte make GetKeyValue throw instead of returning false.
    // StartSysInfo answers with the message and stops, hence 1 lookup here and 2 in the row above.
    QTest::newRow("command without an end: message, folder not tried")
        << Value(FakeRegistry::Value{1, QByteArray(1024, 'x')}) << text("C:\\Tools") << program << false
        << QStringList() << 1 << 1;
}

void tst_SysInfo::startSysInfoLaunchesWhatTheRegistryNames()
{
    QFETCH(Value, command);
    QFETCH(Value, folder);
    QFETCH(QStringList, files);
    QFETCH(bool, launchFails);
    QFETCH(QStringList, started);
    QFETCH(int, messageCount);
    QFETCH(int, lookups);

    if (command)
        registry.set(commandKey, "PATH"_ba, *command);
    if (folder)
        registry.set(folderKey, "MSINFO"_ba, *folder);
    fileSearch.files = QSet<QString>(files.begin(), files.end());
    launcher.fails = launchFails;

    about->StartSysInfo();

    QCOMPARE(launcher.started, started);
    QCOMPARE(messages.shown.size(), messageCount);
    for (const FakeMessageBox::Message &message : messages.shown) {
        QCOMPARE(message.text, unavailable);
        QCOMPARE(message.title, u"Penwick"_s);
    }
    QCOMPARE(registry.opened.size(), lookups);
    // The size check above returns on a mismatch and each row expects at least one lookup, so
    // index 0 exists here; index 1 is read only when two are expected.
    QCOMPARE(registry.opened[0].key, commandKey);
    if (lookups == 2)
        QCOMPARE(registry.opened[1].key, folderKey);
    QVERIFY(registry.open.isEmpty());
}

// init leaves the registry fake without values, so each click ends in the message. The second
// click shows that the button still works after a failed attempt.
void tst_SysInfo::eachClickShowsTheMessageOnceAndTheWindowStaysOpen()
{
    about->show();
    QVERIFY(QTest::qWaitForWindowExposed(about.get()));

    QTest::mouseClick(about->cmdSysInfo, Qt::LeftButton);
    QCOMPARE(messages.shown.size(), 1);
    QTest::mouseClick(about->cmdSysInfo, Qt::LeftButton);
    QCOMPARE(messages.shown.size(), 2);
    QCOMPARE(messages.shown.last().text, unavailable);
    QVERIFY(about->isVisible());
    QVERIFY(about->cmdOK->isEnabled() && about->cmdSysInfo->isEnabled());
}

// The desktop's own services: a system-information program on the PATH is found by the
// first lookup and really started, whatever characters its path holds.
void tst_SysInfo::onThisDesktopAnInstalledProgramIsStarted_data()
{
    QTest::addColumn<QString>("separator");
    QTest::newRow("space") << u" "_s;
    QTest::newRow("tab") << u"\t"_s;
    QTest::newRow("line feed") << u"\n"_s;
    QTest::newRow("carriage return") << u"\r"_s;
    QTest::newRow("vertical tab") << u"\v"_s;
    QTest::newRow("form feed") << u"\f"_s;
    QTest::newRow("no-break space") << u"\u00A0"_s;
    QTest::newRow("ideographic space") << u"\u3000"_s;
    QTest::newRow("double quote and space") << u"\" "_s;
}

void tst_SysInfo::onThisDesktopAnInstalledProgramIsStarted()
{
    // The program lies in "<folder>/bin<separator>dir"; beside that folder is a
    // program "bin", which a line split at the separator would start instead.
    QFETCH(QString, separator);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString folder = root.filePath(u"bin"_s + separator + u"dir"_s);
    QVERIFY(QDir().mkpath(folder));
    const auto install = [](const QString &path) {
        QFile program(path);
        QVERIFY(program.open(QIODevice::WriteOnly));
        // $0 is the path the script was started by, so each copy leaves its own marker beside it:
        // kinfocenter.ran or bin.ran.
        program.write("#!/bin/sh\ntouch \"$0.ran\"\n");
        program.close();
        QVERIFY(program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    };
    const QString program = folder + u"/kinfocenter"_s;
    install(program);
    install(root.filePath(u"bin"_s));
    const QByteArray path = qgetenv("PATH");
    // The new folder comes first so that its kinfocenter is found; /usr/bin and /bin stay because
    // the script itself needs touch.
    qputenv("PATH", QFile::encodeName(folder) + ":/usr/bin:/bin");
    // Runs on each way out, a failed check included, so later tests see the old PATH.
    const auto restore = qScopeGuard([&] { qputenv("PATH", path); });

    platform::DesktopRegistry desktopRegistry;
    platform::QtFileSearch files;
    platform::QtLauncher desktopLauncher;
    const auto window = makeAbout(desktopRegistry, files, desktopLauncher);
    window->StartSysInfo();

    QCOMPARE(messages.shown.size(), 0);
    // The program is a separate process, so its marker may appear only after StartSysInfo has
    // returned. The absence of bin.ran is checked after that.
    QTRY_VERIFY(QFile::exists(program + u".ran"_s));
    QVERIFY(!QFile::exists(root.filePath(u"bin.ran"_s)));
}

void tst_SysInfo::onThisDesktopWithoutOneTheMessageIsShown()
{
    QTemporaryDir empty;
    const QByteArray path = qgetenv("PATH");
    // With an empty folder as the whole PATH no program can be found there, whatever the machine
    // has installed.
    qputenv("PATH", QFile::encodeName(empty.path()));
    const auto restore = qScopeGuard([&] { qputenv("PATH", path); });

    platform::DesktopRegistry desktopRegistry;
    platform::QtFileSearch files;
    platform::QtLauncher desktopLauncher;
    const auto window = makeAbout(desktopRegistry, files, desktopLauncher);
    window->StartSysInfo();

    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown[0].text, unavailable);
}

QTEST_MAIN(tst_SysInfo)
#include "tst_sysinfo.moc"
