#include "platform/TextFile.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// Saves that nothing can leave half-written: a save in place killed at chosen points and
// settled by the next start, and two savers of one file at once. Each save runs in a
// helper process of its own (save_helper.cpp), on real files in a temporary folder.
class tst_SaveSafety : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void aSaveKilledHalfWayLeavesTheFileWholeOrIsMendedAtTheNextStart_data();
    void aSaveKilledHalfWayLeavesTheFileWholeOrIsMendedAtTheNextStart();
    void aMixedFileKeepsItsCopiesUntilTheUserHasItPutBack();
    void aLaterSaveOfTheFileEndsAnInterruptedOne();
    void copiesAnEarlierVersionLeftAreToldOfOnceAndKept();
    void aSecondSaverWaitsForTheFirstAndIsAsked_data();
    void aSecondSaverWaitsForTheFirstAndIsAsked();

private:
    struct Run
    {
        bool crashed = false;
        int exitCode = 0;
        QString output;
    };
    QString path(const QString &name) const { return folder->filePath(name); }
    QString cachePath() const { return cache->filePath(u"Penwick"_s); }
    QStringList cacheEntries() const;
    static Run run(const QStringList &arguments, const QStringList &environment = {});
    static QByteArray textOf(qint64 size, char fill);
    void makeHardLinkedFile();

    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<QTemporaryDir> cache;
};

namespace {

// Old content longer than the new text, so that a new text not yet cut to its length
// still shows the old tail.
constexpr qint64 oldSize = 3 << 20;
constexpr qint64 newSize = (2 << 20) + 100000;

} // namespace

void tst_SaveSafety::init()
{
    folder = std::make_unique<QTemporaryDir>();
    cache = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid() && cache->isValid());
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache->path()));
}

void tst_SaveSafety::cleanup()
{
    folder.reset();
    cache.reset();
}

QStringList tst_SaveSafety::cacheEntries() const
{
    return QDir(cachePath()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

tst_SaveSafety::Run tst_SaveSafety::run(const QStringList &arguments, const QStringList &environment)
{
    QProcess helper;
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    for (const QString &variable : environment)
        variables.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
    helper.setProcessEnvironment(variables);
    helper.setProcessChannelMode(QProcess::MergedChannels);
    helper.start(QStringLiteral(PENWICK_SAVE_HELPER), arguments);
    if (!helper.waitForFinished(60000))
        return {true, -1, u"<did not finish>"_s};
    return {helper.exitStatus() == QProcess::CrashExit, helper.exitCode(), QString::fromLocal8Bit(helper.readAll())};
}

// What save_helper writes: lines of 63 times `fill`.
QByteArray tst_SaveSafety::textOf(qint64 size, char fill)
{
    QByteArray line(64, fill);
    line.back() = '\n';
    return line.repeated(int(size / 64 + 1)).left(size);
}

// A file with a second name, which a save has to write in place.
void tst_SaveSafety::makeHardLinkedFile()
{
    QFile out(path(u"doc.txt"_s));
    QVERIFY(out.open(QIODevice::WriteOnly));
    QVERIFY(out.write(textOf(oldSize, 'o')) == oldSize);
    out.close();
    QCOMPARE(::link(QFile::encodeName(path(u"doc.txt"_s)).constData(),
                    QFile::encodeName(path(u"other.txt"_s)).constData()),
             0);
}

void tst_SaveSafety::aSaveKilledHalfWayLeavesTheFileWholeOrIsMendedAtTheNextStart_data()
{
    QTest::addColumn<QString>("hook");     // what kills the save, and when
    QTest::addColumn<bool>("intoTheFile"); // bytes counted are those written into the file
    QTest::addColumn<QString>("left");     // what the file holds: old, new, mixed; empty: either

    const auto bytes = [](qint64 n) { return u"PENWICK_TEST_KILL_AFTER_BYTES="_s + QString::number(n); };
    QTest::newRow("while the old content is set aside") << bytes(1 << 20) << false << u"old"_s;
    QTest::newRow("while the new text is set aside") << bytes(oldSize + (1 << 20)) << false << u"old"_s;
    QTest::newRow("while the record is written") << bytes(oldSize + newSize + 10) << false << u"old"_s;
    QTest::newRow("before the first byte in place") << bytes(0) << true << u"old"_s;
    QTest::newRow("after one byte in place") << bytes(1) << true << u"mixed"_s;
    QTest::newRow("half-way through the file") << bytes(1 << 20) << true << u"mixed"_s;
    QTest::newRow("one byte short of the new text") << bytes(newSize - 1) << true << u"mixed"_s;
    // The new text is there, but the file not yet cut to its length.
    QTest::newRow("all of the new text, the old tail still there") << bytes(newSize) << true << u"mixed"_s;
    // Every flush, cut, rename and removal of the save in turn, until it gets through.
    for (int step = 1; step <= 13; ++step)
        QTest::addRow("before step %d", step) << u"PENWICK_TEST_KILL_AT_STEP="_s + QString::number(step) << false
                                              << QString();
}

void tst_SaveSafety::aSaveKilledHalfWayLeavesTheFileWholeOrIsMendedAtTheNextStart()
{
    QFETCH(QString, hook);
    QFETCH(bool, intoTheFile);
    QFETCH(QString, left);
    makeHardLinkedFile();
    if (QTest::currentTestFailed())
        return;
    const QString file = path(u"doc.txt"_s);
    const QByteArray oldText = textOf(oldSize, 'o');
    const QByteArray newText = textOf(newSize, 'n');

    QStringList environment{hook};
    if (intoTheFile)
        environment << u"PENWICK_TEST_KILL_FILE="_s + file;
    const Run save = run({u"save"_s, file, QString::number(newSize), u"n"_s}, environment);
    const QByteArray after = bytesOf(file);
    const QString state = after == oldText ? u"old"_s : after == newText ? u"new"_s : u"mixed"_s;
    if (!left.isEmpty()) {
        QVERIFY2(save.crashed, qPrintable(save.output));
        QCOMPARE(state, left);
    } else {
        QVERIFY2(save.crashed || save.output == u"saved\n"_s, qPrintable(save.output));
    }
    QCOMPARE(bytesOf(path(u"other.txt"_s)), after);

    // The next start: a whole file loses the copies without a word; a mixed one is
    // asked about, and Yes puts the old content back.
    const Run start = run({u"settle"_s}, {u"PENWICK_TEST_ANSWERS=yes"_s});
    QVERIFY2(!start.crashed && start.exitCode == 0, qPrintable(start.output));
    if (state == u"mixed"_s) {
        QCOMPARE(start.output.count(u"asked: "_s), 1);
        QVERIFY2(start.output.startsWith(u"asked: A save of the file %1 was interrupted, and the file now holds part "
                                         u"of the new text and part of its old content."_s.arg(file)),
                 qPrintable(start.output));
        QVERIFY2(start.output.trimmed().endsWith(u"Put the old content back into the file?"_s),
                 qPrintable(start.output));
        QCOMPARE(bytesOf(file), oldText);
    } else {
        QCOMPARE(start.output, QString());
        QCOMPARE(bytesOf(file), after);
    }
    QCOMPARE(bytesOf(path(u"other.txt"_s)), bytesOf(file));
    QCOMPARE(cacheEntries(), QStringList());
}

void tst_SaveSafety::aMixedFileKeepsItsCopiesUntilTheUserHasItPutBack()
{
    makeHardLinkedFile();
    if (QTest::currentTestFailed())
        return;
    const QString file = path(u"doc.txt"_s);
    const Run save = run({u"save"_s, file, QString::number(newSize), u"n"_s},
                         {u"PENWICK_TEST_KILL_AFTER_BYTES=1000"_s, u"PENWICK_TEST_KILL_FILE="_s + file});
    QVERIFY(save.crashed);
    const QByteArray mixed = bytesOf(file);
    const QStringList copies = cacheEntries();
    QCOMPARE(copies.size(), 3);
    for (const QString &ending : {u".new"_s, u".old"_s, u".save-record"_s})
        QVERIFY2(copies.filter(u"doc.txt."_s).filter(ending).size() == 1, qPrintable(copies.join(u' ')));
    const QString oldCopy = cachePath() + u'/' + copies.filter(u".old"_s).first();
    QCOMPARE(bytesOf(oldCopy), textOf(oldSize, 'o'));
    struct stat st{};
    QCOMPARE(::stat(QFile::encodeName(oldCopy).constData(), &st), 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0600));

    // No: the file and the copies stay, and the question comes again, here when the
    // file is opened, and names where they are.
    Run start = run({u"settle"_s}, {u"PENWICK_TEST_ANSWERS=no"_s});
    QCOMPARE(start.output.count(u"asked: "_s), 1);
    QVERIFY2(start.output.contains(oldCopy), qPrintable(start.output));
    QCOMPARE(bytesOf(file), mixed);
    QCOMPARE(cacheEntries(), copies);
    // Another file's opening asks nothing.
    QFile(path(u"unrelated.txt"_s)).open(QIODevice::WriteOnly);
    start = run({u"settle"_s, path(u"unrelated.txt"_s)}, {u"PENWICK_TEST_ANSWERS=yes"_s});
    QCOMPARE(start.output, QString());
    QCOMPARE(cacheEntries(), copies);
    // Opened by its other name, it is the same file.
    start = run({u"settle"_s, path(u"other.txt"_s)}, {u"PENWICK_TEST_ANSWERS=yes"_s});
    QCOMPARE(start.output.count(u"asked: "_s), 1);
    QVERIFY2(start.output.contains(path(u"other.txt"_s)), qPrintable(start.output));
    QCOMPARE(bytesOf(file), textOf(oldSize, 'o'));
    QCOMPARE(cacheEntries(), QStringList());
}

void tst_SaveSafety::aLaterSaveOfTheFileEndsAnInterruptedOne()
{
    makeHardLinkedFile();
    if (QTest::currentTestFailed())
        return;
    const QString file = path(u"doc.txt"_s);
    QVERIFY(run({u"save"_s, file, QString::number(newSize), u"n"_s},
                {u"PENWICK_TEST_KILL_AFTER_BYTES=1000"_s, u"PENWICK_TEST_KILL_FILE="_s + file})
                .crashed);
    QCOMPARE(run({u"settle"_s}, {u"PENWICK_TEST_ANSWERS=no"_s}).output.count(u"asked: "_s), 1);
    QCOMPARE(cacheEntries().size(), 3);

    // The user keeps the file as it is and saves another text into it: the copies of
    // the interrupted save go, and nothing is asked at the next start.
    const Run save = run({u"save"_s, path(u"other.txt"_s), u"1000"_s, u"x"_s});
    QCOMPARE(save.output, u"saved\n"_s);
    QCOMPARE(bytesOf(file), textOf(1000, 'x'));
    QCOMPARE(cacheEntries(), QStringList());
    QCOMPARE(run({u"settle"_s}).output, QString());
}

void tst_SaveSafety::copiesAnEarlierVersionLeftAreToldOfOnceAndKept()
{
    QVERIFY(QDir().mkpath(cachePath()));
    QFile copy(cachePath() + u"/notes.txt.Ab3xYz"_s);
    QVERIFY(copy.open(QIODevice::WriteOnly));
    copy.write("the old content of some file\n");
    copy.close();

    const QString kept = copy.fileName() + u".kept"_s;
    Run start = run({u"settle"_s});
    QCOMPARE(start.output, u"shown: A save by an earlier version of Penwick was interrupted and left a copy of a "
                           u"file's old content, with no record of which file it was. It is kept in %1.\n"_s.arg(kept));
    QCOMPARE(cacheEntries(), QStringList{u"notes.txt.Ab3xYz.kept"_s});
    QCOMPARE(bytesOf(kept), "the old content of some file\n"_ba);
    start = run({u"settle"_s});
    QCOMPARE(start.output, QString());
    QCOMPARE(cacheEntries(), QStringList{u"notes.txt.Ab3xYz.kept"_s});
}

void tst_SaveSafety::aSecondSaverWaitsForTheFirstAndIsAsked_data()
{
    QTest::addColumn<bool>("hardLink");
    QTest::newRow("replaced by a new file") << false;
    QTest::newRow("written in place, a hard link") << true;
}

void tst_SaveSafety::aSecondSaverWaitsForTheFirstAndIsAsked()
{
    QFETCH(bool, hardLink);
    const QString file = path(u"doc.txt"_s);
    if (hardLink) {
        makeHardLinkedFile();
    } else {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(textOf(oldSize, 'o'));
    }
    if (QTest::currentTestFailed())
        return;
    struct stat was{};
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &was), 0);

    // The first holds inside its save, the lock taken and nothing written yet.
    QProcess first;
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    variables.insert(u"PENWICK_TEST_HOLD"_s, u"1"_s);
    first.setProcessEnvironment(variables);
    first.start(QStringLiteral(PENWICK_SAVE_HELPER), {u"save"_s, file, QString::number(newSize), u"a"_s});
    QVERIFY(first.waitForStarted());
    QByteArray said;
    QTRY_VERIFY_WITH_TIMEOUT((said += first.readAllStandardOutput()).contains("holding"), 30000);

    // The second, told the file is as it is, gets as far as holding the file open,
    // past its own check, and waits for the lock.
    QProcess second;
    second.start(QStringLiteral(PENWICK_SAVE_HELPER), {u"save"_s, file, QString::number(oldSize + 1), u"b"_s});
    QVERIFY(second.waitForStarted());
    const auto holdsTheFile = [&] {
        const QString fds = u"/proc/%1/fd"_s.arg(second.processId());
        for (const QString &fd : QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            struct stat st{};
            if (::stat(QFile::encodeName(fds + u'/' + fd).constData(), &st) == 0 && st.st_dev == was.st_dev
                && st.st_ino == was.st_ino)
                return true;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(holdsTheFile(), 30000);
    QCOMPARE(second.state(), QProcess::Running);

    first.write("go\n");
    QVERIFY(first.waitForFinished(60000));
    QVERIFY(second.waitForFinished(60000));
    QCOMPARE(first.readAllStandardOutput(), "saved\n"_ba);
    // The second was not told of the first's text: it asks rather than overwrite it.
    QCOMPARE(second.readAllStandardOutput(), "asked\n"_ba);
    QCOMPARE(bytesOf(file), textOf(newSize, 'a'));
    if (hardLink)
        QCOMPARE(bytesOf(path(u"other.txt"_s)), textOf(newSize, 'a'));
    QCOMPARE(cacheEntries(), QStringList());
}

QTEST_GUILESS_MAIN(tst_SaveSafety)
#include "tst_savesafety.moc"
