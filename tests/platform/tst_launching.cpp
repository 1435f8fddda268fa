/*
 * Checks the desktop services used to start a program: the file search, the launcher, the registry
 * that answers with an installed program's command, and the quoting of a single command word. init
 * makes a new temporary folder before each test or data row, with spaces in its name so that paths
 * in it need quoting. The registry tests point PATH at that folder alone and put scripts there, so
 * the programs installed on the machine do not matter. QProcess::splitCommand is the reader that
 * quoted text is checked against.
 */
#include "platform/Error.h"
#include "platform/FileSearch.h"
#include "platform/Launcher.h"
#include "platform/Registry.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using platform::Registry;

class tst_Launching : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void fileSearchFindsOnlyOrdinaryFiles();
    void launcherStartsTheProgramWithItsArgumentsAsTheyStand();
    void launcherFailsForAProgramThatCannotStart_data();
    void launcherFailsForAProgramThatCannotStart();
    void desktopRegistryNamesTheFirstInstalledProgram();
    void desktopRegistryKnowsNoOtherKeyOrValue();
    void commandWordReadsBackAsItStands_data();
    void commandWordReadsBackAsItStands();

private:
    void install(const QString &name) const;
    QByteArray query(Registry &registry, const QByteArray &value, long &result, quint32 capacity = 1024) const;

    std::unique_ptr<QTemporaryDir> dir;
};

void tst_Launching::init()
{
    dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + u"/launch test XXXXXX"_s);
    QVERIFY(dir->isValid());
}

// Creates an executable file that counts as an installed program. The tests look it up but do not
// start it, so the interpreter line is content enough.
void tst_Launching::install(const QString &name) const
{
    QFile program(dir->filePath(name));
    QVERIFY(program.open(QIODevice::WriteOnly));
    program.write("#!/bin/sh\n");
    program.close();
    QVERIFY(program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

void tst_Launching::fileSearchFindsOnlyOrdinaryFiles()
{
    QFile file(dir->filePath(u"MSINFO32.EXE"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QFile hidden(dir->filePath(u".hidden"_s));
    QVERIFY(hidden.open(QIODevice::WriteOnly));
    hidden.close();
    // A link to a file counts as a file, while a name that starts with a dot, a folder and a
    // device do not.
    QVERIFY(QFile::link(file.fileName(), dir->filePath(u"link"_s)));
    QVERIFY(QDir(dir->path()).mkdir(u"folder"_s));

    platform::QtFileSearch search;
    QVERIFY(search.fileExists(file.fileName()));
    QVERIFY(search.fileExists(dir->filePath(u"link"_s)));
    QVERIFY(!search.fileExists(dir->filePath(u".hidden"_s)));
    QVERIFY(!search.fileExists(dir->filePath(u"folder"_s)));
    QVERIFY(!search.fileExists(dir->filePath(u"missing"_s)));
    QVERIFY(!search.fileExists(u"/dev/null"_s));
    QVERIFY(!search.fileExists(QString()));
}

void tst_Launching::launcherStartsTheProgramWithItsArgumentsAsTheyStand()
{
    // No shell reads the line: ";" and "$HOME" reach touch as parts of one file name.
    const QString name = dir->filePath(u"a b; touch $HOME"_s);
    platform::QtLauncher().start(u"/usr/bin/touch \""_s + name + u"\""_s);
    QTRY_VERIFY(QFile::exists(name));
    // Exactly one file, with the whole text as its name, shows that neither the spaces nor the
    // semicolon split the argument and that $HOME was not expanded.
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{u"a b; touch $HOME"_s});
}

void tst_Launching::launcherFailsForAProgramThatCannotStart_data()
{
    QTest::addColumn<QString>("commandLine");
    QTest::newRow("blank") << u"   "_s;
    QTest::newRow("no such program") << u"/nonexistent/program --flag"_s;
    QTest::newRow("a folder") << u"/tmp"_s;
}

void tst_Launching::launcherFailsForAProgramThatCannotStart()
{
    QFETCH(QString, commandLine);
    QVERIFY_THROWS_EXCEPTION(platform::Error, platform::QtLauncher().start(commandLine));
}

// Opens the key, queries the value and closes the key, and gives back the value's bytes; result
// receives the code of the step that decided the outcome. When the key does not open there is
// nothing to close, so it returns at once.
QByteArray tst_Launching::query(Registry &registry, const QByteArray &value, long &result, quint32 capacity) const
{
    Registry::Key key = 0;
    result = registry.openKey(Registry::HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO"_ba, 0,
                              Registry::keyAccess, key);
    if (result != Registry::success)
        return {};
    QByteArray data(int(capacity), '\0');
    // size goes in as the room available and comes back as the length to keep. Should it come back
    // larger than the buffer, truncate leaves data as it is.
    quint32 size = capacity;
    quint32 type = 0;
    result = registry.queryValue(key, value, type, data.data(), size);
    registry.closeKey(key);
    // Anything but a text counts as no answer.
    if (result == Registry::success && type != Registry::REG_SZ)
        result = -1;
    data.truncate(int(size));
    return data;
}

void tst_Launching::desktopRegistryNamesTheFirstInstalledProgram()
{
    const QByteArray path = qgetenv("PATH");
    const auto restore = qScopeGuard([&] { qputenv("PATH", path); });
    qputenv("PATH", QFile::encodeName(dir->path()));
    // The monitor is installed first and yet kinfocenter is named, so the choice does not follow
    // the order of installation.
    install(u"gnome-system-monitor"_s);
    install(u"kinfocenter"_s);

    platform::DesktopRegistry registry;
    long result = -1;
    QByteArray command = query(registry, "PATH"_ba, result);
    QCOMPARE(result, Registry::success);
    QVERIFY(command.endsWith('\0'));
    // The folder's name holds spaces: the command quotes the program's path.
    QCOMPARE(QProcess::splitCommand(QString::fromLocal8Bit(command.chopped(1))),
             QStringList{dir->filePath(u"kinfocenter"_s)});

    install(u"hardinfo"_s);
    // The same registry object now names the new program, so its answer follows what is installed
    // at the time and is not kept from the first query.
    command = query(registry, "PATH"_ba, result);
    QCOMPARE(QProcess::splitCommand(QString::fromLocal8Bit(command.chopped(1))),
             QStringList{dir->filePath(u"hardinfo"_s)});

    // Ten bytes cannot hold the path, and the caller must get moreData rather than a cut-off
    // command.
    query(registry, "PATH"_ba, result, 10);
    QCOMPARE(result, Registry::moreData);
}

void tst_Launching::desktopRegistryKnowsNoOtherKeyOrValue()
{
    const QByteArray path = qgetenv("PATH");
    const auto restore = qScopeGuard([&] { qputenv("PATH", path); });
    qputenv("PATH", QFile::encodeName(dir->path()));
    platform::DesktopRegistry registry;
    long result = -1;

    query(registry, "PATH"_ba, result);
    QCOMPARE(result, Registry::notFound); // no program installed

    install(u"hardinfo"_s);
    query(registry, "OTHER"_ba, result);
    QCOMPARE(result, Registry::notFound);

    Registry::Key key = 0;
    QCOMPARE(registry.openKey(Registry::HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Shared Tools Location"_ba, 0,
                              Registry::keyAccess, key),
             Registry::notFound);
    // The right key under another root is refused too; the cast is there because the number is too
    // large for a positive qint32.
    QCOMPARE(registry.openKey(qint32(0x80000001u), "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO"_ba, 0,
                              Registry::keyAccess, key),
             Registry::notFound);
}

void tst_Launching::commandWordReadsBackAsItStands_data()
{
    QTest::addColumn<QString>("word");
    QTest::newRow("plain") << u"/usr/bin/hardinfo"_s;
    QTest::newRow("space") << u"/opt/sys info/hardinfo"_s;
    QTest::newRow("tab") << u"/opt/sys\tinfo"_s;
    QTest::newRow("line feed") << u"/opt/sys\ninfo"_s;
    QTest::newRow("carriage return") << u"/opt/sys\rinfo"_s;
    QTest::newRow("vertical tab") << u"/opt/sys\vinfo"_s;
    QTest::newRow("form feed") << u"/opt/sys\finfo"_s;
    QTest::newRow("next line") << u"/opt/sys\u0085info"_s;
    QTest::newRow("no-break space") << u"/opt/sys\u00A0info"_s;
    QTest::newRow("line separator") << u"/opt/sys\u2028info"_s;
    QTest::newRow("ideographic space") << u"/opt/sys\u3000info"_s;
    QTest::newRow("space at both ends") << u" /opt/info "_s;
    QTest::newRow("double quote") << u"/opt/say \"hi\"/info"_s;
    QTest::newRow("quotes first and last") << u"\"/opt/info\""_s;
    // splitCommand reads three double quotes in a row as one literal quote, so quotes next to each
    // other are the hard case for commandWord.
    QTest::newRow("two quotes before a space") << u"/opt/\"\" info"_s;
    QTest::newRow("three quotes") << u"/opt/\"\"\"info"_s;
}

void tst_Launching::commandWordReadsBackAsItStands()
{
    QFETCH(QString, word);
    // The second word shows that the quoting ends where the first word does and does not swallow
    // what follows.
    const QString line = platform::commandWord(word) + u" --report"_s;
    QCOMPARE(QProcess::splitCommand(line), (QStringList{word, u"--report"_s}));
}

QTEST_GUILESS_MAIN(tst_Launching)
#include "tst_launching.moc"
