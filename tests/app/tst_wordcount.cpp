#include "TestServices.h"
#include "textarea/TextBox.h"
#include "app/WordCount.h"
#include "app/frmMain.h"

#include <QAction>
#include <QRandomGenerator>
#include <QStringList>
#include <QTest>

using namespace Qt::StringLiterals;

class tst_WordCount : public QObject
{
    Q_OBJECT

private slots:
    void countsAsTheRuleSays_data();
    void countsAsTheRuleSays();
    void countsEachLineBreakAsTheCrLfTheTextAreaShows_data();
    void countsEachLineBreakAsTheCrLfTheTextAreaShows();
    void agreesWithSplittingOnRandomTextsInRandomPieces();
    void countsAcrossLongTexts();
    void commandShowsTheCountOfTheWholeText();
};

namespace {

// The rule step by step, with the lists of pieces it describes.
qsizetype splittingCount(const QString &text)
{
    const auto pieces = [&](QChar separator) {
        // The empty text gives no pieces at all, not one empty piece.
        return text.isEmpty() ? QStringList() : text.split(separator);
    };
    qsizetype a = 0;
    const QStringList atSpaces = pieces(u' ');
    a = atSpaces.size() - 1;
    for (const QString &piece : atSpaces)
        a -= piece.isEmpty();
    const QStringList atLineFeeds = pieces(u'\n');
    a += atLineFeeds.size() - 1;
    for (const QString &piece : atLineFeeds)
        a -= piece.isEmpty();
    if (a == -2)
        a = -1;
    return a + 1;
}

// The text as the text area shows it: each line break (CR LF, lone CR, lone LF) a CR LF.
QString shown(const QString &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') {
            out += u"\r\n"_s;
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

QString printable(QString text)
{
    return text.replace(u'\r', u"\\r"_s).replace(u'\n', u"\\n"_s).replace(u'\t', u"\\t"_s);
}

} // namespace

void tst_WordCount::countsAsTheRuleSays_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("count");
    QTest::newRow("empty") << QString() << qsizetype(0);
    QTest::newRow("single word") << u"hello"_s << qsizetype(1);
    QTest::newRow("two spaces between words") << u"hello  world"_s << qsizetype(2);
    QTest::newRow("two lines each ending in a break") << u"one\r\ntwo\r\n"_s << qsizetype(2);
    QTest::newRow("three spaces only") << u"   "_s << qsizetype(0);
    QTest::newRow("blank line between two lines") << u"one\r\n\r\ntwo"_s << qsizetype(3);
    QTest::newRow("two words on each of two lines") << u"one two\r\nthree four"_s << qsizetype(4);
    QTest::newRow("line break alone") << u"\r\n"_s << qsizetype(1);
    QTest::newRow("space before the line break") << u"one \r\ntwo"_s << qsizetype(3);
    QTest::newRow("tab between words") << u"one\ttwo"_s << qsizetype(1);
}

void tst_WordCount::countsAsTheRuleSays()
{
    QFETCH(QString, text);
    QFETCH(qsizetype, count);
    QCOMPARE(wordCount(text.toUtf8()), count);
    QCOMPARE(splittingCount(text), count);
}

// The text area keeps each line break as the file had it, and shows each as CR LF:
// the count is that of the text shown.
void tst_WordCount::countsEachLineBreakAsTheCrLfTheTextAreaShows_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<qsizetype>("count");
    QTest::newRow("a lone LF, shown as a line break alone") << "\n"_ba << qsizetype(1);
    QTest::newRow("a lone CR") << "\r"_ba << qsizetype(1);
    QTest::newRow("blank line between LF lines") << "one\n\ntwo"_ba << qsizetype(3);
    QTest::newRow("blank line between CR lines") << "one\r\rtwo"_ba << qsizetype(3);
    QTest::newRow("LF then CR LF then CR") << "a\nb\r\nc\rd"_ba << qsizetype(4);
    QTest::newRow("space before a lone CR") << "one \rtwo"_ba << qsizetype(3);
    QTest::newRow("LF lines, each ending in a break") << "one\ntwo\n"_ba << qsizetype(2);
    QTest::newRow("no-break space and line separator are no breaks")
        << "a\xC2\xA0" "b\xE2\x80\xA8" "c d"_ba << qsizetype(2);
}

void tst_WordCount::countsEachLineBreakAsTheCrLfTheTextAreaShows()
{
    QFETCH(QByteArray, stored);
    QFETCH(qsizetype, count);
    QCOMPARE(wordCount(stored), count);
    QCOMPARE(splittingCount(shown(QString::fromUtf8(stored))), count);
}

void tst_WordCount::agreesWithSplittingOnRandomTextsInRandomPieces()
{
    const QChar alphabet[] = {u' ', u'\r', u'\n', u'\t', u'a', u'b', u'é', u'\u00A0'};
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    for (int round = 0; round < 20000; ++round) {
        QString text(random.bounded(0, 40), Qt::Uninitialized);
        for (QChar &c : text)
            c = alphabet[random.bounded(int(std::size(alphabet)))];
        const QByteArray stored = text.toUtf8();
        // Fed in pieces cut anywhere: a piece may end between a CR and its LF, or
        // between a space and the word after it.
        WordCounter counter;
        for (qsizetype at = 0; at < stored.size();) {
            const qsizetype size = random.bounded(0, int(stored.size() - at) + 1);
            counter.add(QByteArrayView(stored).sliced(at, size));
            at += size;
        }
        const qsizetype expected = splittingCount(shown(text));
        if (wordCount(stored) != expected || counter.count() != expected)
            QFAIL(qPrintable(u"seed %1: \"%2\" gives %3 whole and %4 in pieces, expected %5"_s.arg(seed)
                                 .arg(printable(text)).arg(wordCount(stored)).arg(counter.count()).arg(expected)));
    }
}

void tst_WordCount::countsAcrossLongTexts()
{
    // Texts far longer than one block of the counting loop, with pieces that straddle
    // the block edges; each must agree with the splitting count.
    QRandomGenerator random(7);
    const QString pieces[] = {u" "_s, u"\r\n"_s, u"\n"_s, u"word"_s, u"  "_s, u"a"_s};
    for (const qsizetype length : {qsizetype(255), qsizetype(256), qsizetype(257), qsizetype(65537), qsizetype(300001)}) {
        QString text;
        while (text.size() < length)
            text += pieces[random.bounded(int(std::size(pieces)))];
        text.truncate(length);
        QCOMPARE(wordCount(text.toUtf8()), splittingCount(shown(text)));
    }
    // Every byte a word start: one-letter words, all on one line, and blank lines.
    QCOMPARE(wordCount(QByteArray("a ").repeated(100000)), qsizetype(100000));
    QCOMPARE(wordCount(QByteArray(200000, '\n')), qsizetype(200000));
}

void tst_WordCount::commandShowsTheCountOfTheWholeText()
{
    TestServices services;
    frmMain window(services.bundle);
    window.Form_Load();
    QAction *count = window.menuItem(u"mnuToolsCount"_s);

    count->trigger();
    QCOMPARE(services.messages.shown.size(), 1);
    QCOMPARE(services.messages.shown[0].text, u"There are: 0 Words"_s);
    QCOMPARE(services.messages.shown[0].title, u"Penwick Word Count"_s);

    // The selection does not narrow the count, and the command changes nothing.
    window.txtNotepad->setText(u"one two\r\n\r\nthree"_s);
    window.txtNotepad->setSelStart(0);
    window.txtNotepad->setSelLength(3);
    count->trigger();
    QCOMPARE(services.messages.shown.size(), 2);
    QCOMPARE(services.messages.shown[1].text, u"There are: 4 Words"_s);
    QCOMPARE(window.txtNotepad->text(), u"one two\r\n\r\nthree"_s);
    QCOMPARE(window.txtNotepad->selLength(), 3);

    window.txtNotepad->setText(u"hello"_s);
    count->trigger();
    QCOMPARE(services.messages.shown[2].text, u"There are: 1 Words"_s);
}

QTEST_MAIN(tst_WordCount)
#include "tst_wordcount.moc"
