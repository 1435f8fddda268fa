#include "platform/Error.h"
#include "platform/Printer.h"

#include <QPrinterInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Printing, read back from a real PDF file. The test runs with a CUPS server address
// that leads nowhere, so nothing can reach a real printer.
class tst_Printer : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void printsTheWholeTextLineByLine();
    void everyStyleOfLineBreakEndsALineWhereverPiecesAreCut();
    void longTextWrapsAtThePageWidthAndFillsPages();
    void withoutAPrinterItSaysSo();

private:
    QString printToPdf(const QString &text);
    QString printToPdf(const platform::StoredPieces &text);
    static QString pdfText(const QString &file);
    static int pdfPages(const QString &file);
    std::unique_ptr<QTemporaryDir> folder;
};

void tst_Printer::init()
{
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
}

QString tst_Printer::printToPdf(const QString &text)
{
    return printToPdf(platform::piecesOf(platform::toStored(text)));
}

QString tst_Printer::printToPdf(const platform::StoredPieces &text)
{
    const QString file = folder->filePath(u"out.pdf"_s);
    platform::QtPrinter printer;
    printer.setPdfOutput(file);
    printer.print(text);
    return file;
}

QString tst_Printer::pdfText(const QString &file)
{
    QProcess pdftotext;
    // -layout keeps blank lines where they were printed.
    pdftotext.start(u"pdftotext"_s, {u"-layout"_s, file, u"-"_s});
    if (!pdftotext.waitForFinished(30000) || pdftotext.exitCode() != 0)
        return u"<pdftotext failed>"_s;
    return QString::fromUtf8(pdftotext.readAllStandardOutput());
}

int tst_Printer::pdfPages(const QString &file)
{
    QProcess pdfinfo;
    pdfinfo.start(u"pdfinfo"_s, {file});
    if (!pdfinfo.waitForFinished(30000))
        return -1;
    for (const QString &line : QString::fromUtf8(pdfinfo.readAllStandardOutput()).split(u'\n')) {
        if (line.startsWith(u"Pages:"_s))
            return line.mid(6).trimmed().toInt();
    }
    return -1;
}

void tst_Printer::printsTheWholeTextLineByLine()
{
    const QString file = printToPdf(u"First line\r\nSecond line: é € ü\r\n\r\nFourth, after a blank line"_s);
    QCOMPARE(pdfText(file), u"First line\nSecond line: é € ü\n\nFourth, after a blank line\n\f"_s);
    QCOMPARE(pdfPages(file), 1);
}

void tst_Printer::everyStyleOfLineBreakEndsALineWhereverPiecesAreCut()
{
    // The text as the text area keeps it: each break as the file had it, in pieces
    // that may cut a line or part a CR from its LF.
    const QByteArray stored = "First\rSecond: \xC3\xA9\r\nThird\n\r\nFifth, after a blank line"_ba;
    const QList<qsizetype> cuts = {3, 6, 16, 17, 23, 24, 25};
    const platform::StoredPieces pieces = [&](const std::function<bool(QByteArrayView)> &put) {
        qsizetype from = 0;
        for (const qsizetype cut : cuts) {
            if (!put(QByteArrayView(stored).sliced(from, cut - from)))
                return false;
            from = cut;
        }
        return put(QByteArrayView(stored).sliced(from));
    };
    QCOMPARE(pdfText(printToPdf(pieces)), u"First\nSecond: é\nThird\n\nFifth, after a blank line\n\f"_s);
}

void tst_Printer::longTextWrapsAtThePageWidthAndFillsPages()
{
    QStringList lines;
    for (int i = 1; i <= 150; ++i)
        lines << u"line %1"_s.arg(i);
    QStringList words;
    for (int i = 1; i <= 120; ++i)
        words << u"word%1"_s.arg(i);
    lines.insert(10, words.join(u' '));
    const QString file = printToPdf(lines.join(u"\r\n"_s));

    QVERIFY(pdfPages(file) >= 2);
    const QString printed = pdfText(file);
    // Every line and every word arrives, in order, and the long line is cut into
    // several lines, each within the page.
    QStringList got = printed.split(QRegularExpression(u"\\s+"_s), Qt::SkipEmptyParts);
    QStringList expected = lines.join(u' ').split(u' ');
    QCOMPARE(got, expected);
    qsizetype longest = 0;
    int wordLines = 0;
    for (const QString &line : printed.split(u'\n')) {
        longest = std::max(longest, line.size());
        wordLines += line.startsWith(u"word"_s) ? 1 : 0;
    }
    QVERIFY2(wordLines >= 3, qPrintable(printed.left(2000)));
    QVERIFY(longest < 120);
}

void tst_Printer::withoutAPrinterItSaysSo()
{
    // A printer here would mean the test could print on paper: stop rather than print.
    QVERIFY2(QPrinterInfo::defaultPrinter().isNull(), "a default printer is reachable");
    platform::QtPrinter printer;
    try {
        printer.print(platform::piecesOf("text"_ba));
        QFAIL("printing without a printer succeeded");
    } catch (const platform::Error &error) {
        QVERIFY2(error.message().contains(u"No printer is available"_s), qPrintable(error.message()));
    }
}

QTEST_MAIN(tst_Printer)
#include "tst_printer.moc"
