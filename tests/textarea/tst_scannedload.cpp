/*
 * Loads the same UTF-8 bytes into two storages, one given the counts of a scan made beforehand and
 * one left to count for itself, and checks that both give the same answers. The bytes come from a
 * random text with a fixed seed, so each run sees the same one. Sizes, text and line starts are
 * also held against a plain model of the text, so that a mistake common to both storages would
 * show.
 */
#include "TextModel.h"

#include "platform/Utf8Scan.h"
#include "textarea/engine/TextStorage.h"

#include <QRandomGenerator>
#include <QTest>

using namespace Qt::StringLiterals;
using textarea::TextStorage;

// A text loaded with the pieces its file's scan counted answers as one cut and counted
// by the storage itself.
class tst_ScannedLoad : public QObject
{
    Q_OBJECT

private slots:
    void answersAsIfCountedByTheStorage_data();
    void answersAsIfCountedByTheStorage();
};

void tst_ScannedLoad::answersAsIfCountedByTheStorage_data()
{
    QTest::addColumn<qsizetype>("lead");  // bytes before the text, as a byte-order mark
    QTest::addColumn<qsizetype>("trail"); // bytes after it, as the final line end
    QTest::newRow("whole") << qsizetype(0) << qsizetype(0);
    QTest::newRow("after a mark") << qsizetype(3) << qsizetype(0);
    QTest::newRow("without the final CR LF") << qsizetype(0) << qsizetype(2);
    QTest::newRow("after a mark, without a final LF") << qsizetype(3) << qsizetype(1);
}

void tst_ScannedLoad::answersAsIfCountedByTheStorage()
{
    QFETCH(qsizetype, lead);
    QFETCH(qsizetype, trail);
    // Every kind of break and character, many of them across the pieces' ends.
    static const QString parts[] = {u"word "_s, u"\r\n"_s, u"\r"_s, u"\n"_s, u"\u00E9"_s, u"\u4E2D"_s, u"\U0001F600"_s};
    QRandomGenerator random(21);
    QString text;
    while (text.size() < 100000)
        text += parts[random.bounded(7)];
    // The text has to end in CR LF, because up to two bytes are cut off below and each must be
    // exactly one character.
    text += u"\r\n"_s;
    const QByteArray bytes = QByteArray("\xEF\xBB\xBF").left(lead) + model::utf8(text);
    // The scan runs to the end of the bytes, but the load stops short of it by trail. The storage
    // must therefore correct the last counts: with a trail of 1 the final CR LF becomes a lone CR.
    const platform::TextScan scan = platform::scanUtf8(QByteArrayView(bytes).sliced(lead), platform::scanPieceBytes);
    QVERIFY(scan.utf8);
    QVERIFY(scan.pieces.size() > 20);
    const qsizetype length = bytes.size() - lead - trail;
    const QString expected = text.left(text.size() - trail);

    TextStorage scanned;
    scanned.load(bytes, lead, length, scan);
    TextStorage counted;
    counted.load(bytes, lead, length);
    QCOMPARE(scanned.size(), expected.size());
    QCOMPARE(scanned.byteSize(), counted.byteSize());
    QCOMPARE(scanned.text(), expected);
    QCOMPARE(scanned.crLfSize(), counted.crLfSize());
    const QList<qsizetype> starts = model::lineStarts(expected);
    QCOMPARE(scanned.lineCount(), starts.size());
    // Every seventh line is enough of a sample here and keeps the run short.
    for (qsizetype line = 0; line < starts.size(); line += 7) {
        QCOMPARE(scanned.lineStart(line), starts[line]);
        QCOMPARE(scanned.lineEnd(line), counted.lineEnd(line));
    }
    for (int k = 0; k < 500; ++k) {
        // The bound is one past the size, so the position at the very end is tried too.
        const qsizetype position = random.bounded(expected.size() + 1);
        QCOMPARE(scanned.toCrLf(position), model::toCrLf(expected, position));
        QCOMPARE(scanned.lineAt(position), counted.lineAt(position));
    }
}

QTEST_GUILESS_MAIN(tst_ScannedLoad)
#include "tst_scannedload.moc"
