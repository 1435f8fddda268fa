#include "MainWindowFixture.h"
#include "textarea/TextBox.h"
#include "app/frmMain.h"
#include "TestFiles.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// What the window does about a file that another program, or a save of its own that
// was killed, changed behind its back: at start, at Open and at Save. Real files in a
// temporary folder; the killed save runs in a helper process (save_helper.cpp).
class tst_InterruptedSave : public QObject, public MainWindowFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void anInterruptedSaveIsAskedAboutAtStartAndPutBackOnlyOnYes();
    void openAsksBeforeItReadsAFileLeftHalfWritten();
    void saveAsksAboutAFileLeftHalfWrittenAndSettlesIt();
    void aRewriteThatKeepsTheSizeAndTheTimesIsAskedAbout();
    void aLinkOfAnotherUserIsNamedInTheQuestion();

private:
    QString path(const QString &name) const { return folder->filePath(name); }
    void trigger(const char *item) { window->menuItem(QString::fromLatin1(item))->trigger(); }
    void open(const QString &file)
    {
        services->dialogs.choose(file);
        trigger("mnuFileOpen");
    }
    static QStringList cacheEntries();
    void interruptASaveOf(const QString &file);

    std::unique_ptr<QTemporaryDir> folder;
};

namespace {

const QByteArray oldContent = QByteArray("the old content\n").repeated(4096);

} // namespace

void tst_InterruptedSave::init()
{
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    // Each test starts with nothing set aside.
    QDir(qEnvironmentVariable("XDG_CACHE_HOME") + u"/Penwick"_s).removeRecursively();
    QVERIFY(startWindow());
}

void tst_InterruptedSave::cleanup()
{
    closeWindow();
    folder.reset();
}

QStringList tst_InterruptedSave::cacheEntries()
{
    return QDir(qEnvironmentVariable("XDG_CACHE_HOME") + u"/Penwick"_s).entryList(QDir::Files | QDir::Hidden);
}

// A save in place of `file` (a hard link) killed after its first 1000 new bytes, so that
// the file holds part of each text.
void tst_InterruptedSave::interruptASaveOf(const QString &file)
{
    QProcess save;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"PENWICK_TEST_KILL_AFTER_BYTES"_s, u"1000"_s);
    environment.insert(u"PENWICK_TEST_KILL_FILE"_s, file);
    save.setProcessEnvironment(environment);
    save.start(QStringLiteral(PENWICK_SAVE_HELPER), {u"save"_s, file, u"30000"_s, u"n"_s});
    QVERIFY(save.waitForFinished(60000));
    QCOMPARE(save.exitStatus(), QProcess::CrashExit);
    QVERIFY(bytesOf(file).startsWith(QByteArray(63, 'n')));
    QVERIFY(bytesOf(file).endsWith("the old content\n"));
    QCOMPARE(cacheEntries().size(), 3);
}

void tst_InterruptedSave::anInterruptedSaveIsAskedAboutAtStartAndPutBackOnlyOnYes()
{
    const QString file = path(u"doc.txt"_s);
    writeFile(file, oldContent);
    QCOMPARE(::link(QFile::encodeName(file).constData(), QFile::encodeName(path(u"other.txt"_s)).constData()), 0);
    interruptASaveOf(file);
    if (QTest::currentTestFailed())
        return;
    const QByteArray mixed = bytesOf(file);

    // The next start asks; No leaves the file and the copies as they are.
    QVERIFY(restartWindow());
    const auto &asked = services->messages.asked;
    QCOMPARE(asked.size(), 1);
    QVERIFY2(asked[0].text.startsWith(u"A save of the file %1 was interrupted, and the file now holds part of the new "
                                      u"text and part of its old content. Its old content is kept in "_s.arg(file)),
             qPrintable(asked[0].text));
    QVERIFY(asked[0].text.endsWith(u" Put the old content back into the file?"_s));
    QCOMPARE(asked[0].title, u"Penwick"_s);
    QVERIFY(!asked[0].underBusyCursor);
    QCOMPARE(bytesOf(file), mixed);
    QCOMPARE(cacheEntries().size(), 3);

    // Asked again at the start after that; Yes puts the old content back under both names.
    services->messages.answers = {true};
    QVERIFY(restartWindow());
    QCOMPARE(asked.size(), 2);
    QCOMPARE(bytesOf(file), oldContent);
    QCOMPARE(bytesOf(path(u"other.txt"_s)), oldContent);
    QCOMPARE(cacheEntries(), QStringList());
    QCOMPARE(services->messages.shown.size(), 0);
    QVERIFY(restartWindow());
    QCOMPARE(asked.size(), 2);
}

void tst_InterruptedSave::openAsksBeforeItReadsAFileLeftHalfWritten()
{
    const QString file = path(u"doc.txt"_s);
    writeFile(file, oldContent);
    QCOMPARE(::link(QFile::encodeName(file).constData(), QFile::encodeName(path(u"other.txt"_s)).constData()), 0);
    interruptASaveOf(file);
    if (QTest::currentTestFailed())
        return;

    // Opened by its other name: the question names the file opened, and the text read
    // is the old content put back.
    services->messages.answers = {true};
    open(path(u"other.txt"_s));
    QCOMPARE(services->messages.asked.size(), 1);
    QVERIFY2(services->messages.asked[0].text.contains(path(u"other.txt"_s)), qPrintable(services->messages.asked[0].text));
    QVERIFY(!services->messages.asked[0].underBusyCursor);
    QCOMPARE(bytesOf(file), oldContent);
    QCOMPARE(window->txtNotepad->text().left(17), u"the old content\r\n"_s);
    QCOMPARE(window->CurrentFileName, path(u"other.txt"_s));
    QCOMPARE(cacheEntries(), QStringList());
}

void tst_InterruptedSave::saveAsksAboutAFileLeftHalfWrittenAndSettlesIt()
{
    const QString file = path(u"doc.txt"_s);
    writeFile(file, oldContent);
    QCOMPARE(::link(QFile::encodeName(file).constData(), QFile::encodeName(path(u"other.txt"_s)).constData()), 0);
    open(file);
    window->txtNotepad->setText(u"my edit"_s);
    interruptASaveOf(file);
    if (QTest::currentTestFailed())
        return;

    // No to the old content, then Yes to overwriting the file changed since it was
    // opened: the text is saved, and the interrupted save is over.
    services->messages.answers = {false, true};
    trigger("mnuFileSave");
    const auto &asked = services->messages.asked;
    QCOMPARE(asked.size(), 2);
    QVERIFY2(asked[0].text.startsWith(u"A save of the file %1 was interrupted"_s.arg(file)), qPrintable(asked[0].text));
    QCOMPARE(asked[1].text, u"The file %1 was changed by another program after it was opened. Overwrite it?"_s.arg(file));
    QCOMPARE(bytesOf(file), "my edit\n"_ba);
    QCOMPARE(bytesOf(path(u"other.txt"_s)), "my edit\n"_ba);
    QCOMPARE(cacheEntries(), QStringList());
    QVERIFY(restartWindow());
    QCOMPARE(asked.size(), 2);
}

void tst_InterruptedSave::aRewriteThatKeepsTheSizeAndTheTimesIsAskedAbout()
{
    const QString file = path(u"doc.txt"_s);
    writeFile(file, "mine\n"_ba);
    open(file);
    window->txtNotepad->setText(u"my edit"_s);
    struct stat opened{};
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &opened), 0);
    // As `cp -p` or `touch -r` leave it: as many bytes, the times put back.
    {
        QFile same(file);
        QVERIFY(same.open(QIODevice::ReadWrite));
        QCOMPARE(same.write("MINE\n"), 5);
    }
    const timespec times[2] = {opened.st_atim, opened.st_mtim};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
    struct stat now{};
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &now), 0);
    QCOMPARE(now.st_size, opened.st_size);
    QCOMPARE(now.st_mtim.tv_sec, opened.st_mtim.tv_sec);
    QCOMPARE(now.st_mtim.tv_nsec, opened.st_mtim.tv_nsec);

    trigger("mnuFileSave");
    QCOMPARE(services->messages.asked.size(), 1);
    QCOMPARE(services->messages.asked[0].text,
             u"The file %1 was changed by another program after it was opened. Overwrite it?"_s.arg(file));
    QCOMPARE(bytesOf(file), "MINE\n"_ba);
}

void tst_InterruptedSave::aLinkOfAnotherUserIsNamedInTheQuestion()
{
    if (::geteuid() != 0)
        QSKIP("only root can give a link another owner");
    const passwd *nobody = ::getpwnam("nobody");
    if (!nobody)
        QSKIP("there is no user nobody here");
    const QString file = path(u"doc.txt"_s);
    const QString elsewhere = path(u"elsewhere.txt"_s);
    writeFile(file, "mine\n"_ba);
    writeFile(elsewhere, "precious\n"_ba);
    open(file);
    window->txtNotepad->setText(u"my edit"_s);
    // Another user deletes the file and puts a link of theirs in its place.
    QVERIFY(QFile::remove(file));
    QVERIFY(QFile::link(elsewhere, file));
    QCOMPARE(::lchown(QFile::encodeName(file).constData(), nobody->pw_uid, nobody->pw_gid), 0);

    trigger("mnuFileSave");
    QCOMPARE(services->messages.asked.size(), 1);
    QCOMPARE(services->messages.asked[0].text,
             u"The file %1 was changed by another program after it was opened. It is now a link to %2, and that is "
             u"the file that would be overwritten. The link belongs to another user, nobody. Overwrite it?"_s
                 .arg(file, QFileInfo(elsewhere).canonicalFilePath()));
    QCOMPARE(bytesOf(elsewhere), "precious\n"_ba);
}

QTEST_MAIN(tst_InterruptedSave)
#include "tst_interruptedsave.moc"
