#include "platform/Decoders.h"
#include "platform/StoredText.h"
#include "platform/TextCodec.h"
#include "platform/TextFile.h"
#include "platform/Utf8Scan.h"

#include <QFile>
#include <QRandomGenerator>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

using namespace Qt::StringLiterals;
using platform::ScanPath;
using platform::TextCounts;

Q_DECLARE_METATYPE(platform::ScanPath)

// The vectorised validator and counter against the portable path, each path forced.
class tst_Utf8Scan : public QObject
{
    Q_OBJECT

private slots:
    void validatesAsTheStandardHasIt_data();
    void validatesAsTheStandardHasIt();
    void randomBytesAgreeWithThePortablePath_data();
    void randomBytesAgreeWithThePortablePath();
    void piecesEndBetweenCharactersAndAddUp_data();
    void piecesEndBetweenCharactersAndAddUp();
    void halvesScannedAtOnceJoinAtTheCut_data();
    void halvesScannedAtOnceJoinAtTheCut();
    void utf16IsStoredUnitForUnitAcrossBlocks();
    void oneBytePagesAreStoredByTheirTable();
    void largeUtf16FilesAreDecodedAsTheyAreRead();
    void multiByteCodePagesAreCheckedAFewLinesAtATime();
};

namespace {

const ScanPath allPaths[] = {ScanPath::Portable, ScanPath::Sse41, ScanPath::Avx2};

const char *nameOf(ScanPath path)
{
    return path == ScanPath::Avx2 ? "AVX2" : path == ScanPath::Sse41 ? "SSE4.1" : "portable";
}

void addPathColumn()
{
    QTest::addColumn<ScanPath>("path");
}

// The paths this processor runs; a row for each.
std::vector<ScanPath> runnablePaths()
{
    std::vector<ScanPath> paths;
    for (const ScanPath path : allPaths) {
        if (platform::canScan(path))
            paths.push_back(path);
    }
    return paths;
}

// The whole of what the pieces hold, joined as the text engine joins its summaries.
TextCounts joined(const QByteArray &bytes, const platform::TextScan &scan)
{
    TextCounts total;
    qsizetype at = 0;
    for (const platform::ScannedPiece &piece : scan.pieces) {
        total.units += piece.counts.units;
        total.lf += piece.counts.lf;
        total.cr += piece.counts.cr;
        total.pairs += piece.counts.pairs + (at > 0 && bytes[at - 1] == '\r' && bytes[at] == '\n');
        at += piece.size;
    }
    return total;
}

} // namespace

void tst_Utf8Scan::validatesAsTheStandardHasIt_data()
{
    QTest::addColumn<QByteArray>("sequence");
    QTest::addColumn<bool>("utf8");
    QTest::newRow("ASCII") << QByteArray("plain text\r\n") << true;
    QTest::newRow("two bytes") << QByteArray("\xC3\xA9") << true;
    QTest::newRow("three bytes") << QByteArray("\xE2\x82\xAC") << true;
    QTest::newRow("four bytes") << QByteArray("\xF0\x9F\x98\x80") << true;
    QTest::newRow("highest") << QByteArray("\xF4\x8F\xBF\xBF") << true;
    QTest::newRow("last before surrogates") << QByteArray("\xED\x9F\xBF") << true;
    QTest::newRow("first after surrogates") << QByteArray("\xEE\x80\x80") << true;
    QTest::newRow("overlong two bytes") << QByteArray("\xC0\xAF") << false;
    QTest::newRow("overlong two bytes, C1") << QByteArray("\xC1\xBF") << false;
    QTest::newRow("overlong three bytes") << QByteArray("\xE0\x9F\xBF") << false;
    QTest::newRow("overlong four bytes") << QByteArray("\xF0\x8F\xBF\xBF") << false;
    QTest::newRow("high surrogate") << QByteArray("\xED\xA0\x80") << false;
    QTest::newRow("low surrogate") << QByteArray("\xED\xBF\xBF") << false;
    QTest::newRow("surrogate pair in three-byte halves") << QByteArray("\xED\xA0\xBD\xED\xB8\x80") << false;
    QTest::newRow("above U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << false;
    QTest::newRow("F5 lead") << QByteArray("\xF5\x80\x80\x80") << false;
    QTest::newRow("FF") << QByteArray("\xFF") << false;
    QTest::newRow("stray continuation") << QByteArray("a\x80z") << false;
    QTest::newRow("two leads") << QByteArray("\xC3\xC3\xA9") << false;
    QTest::newRow("cut two bytes") << QByteArray("\xC3") << false;
    QTest::newRow("cut three bytes") << QByteArray("\xE2\x82") << false;
    QTest::newRow("cut four bytes") << QByteArray("\xF0\x9F\x98") << false;
    QTest::newRow("cut by ASCII") << QByteArray("\xF0\x9F" "a\x80") << false;
    QTest::newRow("five continuations") << QByteArray("\xF0\x9F\x98\x80\x80") << false;
}

// Each sequence at every offset of two vector blocks, between ASCII and between
// multi-byte characters, ending the text and in its middle.
void tst_Utf8Scan::validatesAsTheStandardHasIt()
{
    QFETCH(QByteArray, sequence);
    QFETCH(bool, utf8);
    for (const QByteArray &filler : {QByteArray("x"), QByteArray("\xD0\x96")}) {
        for (int offset = 0; offset < 70; ++offset) {
            QByteArray before;
            while (before.size() < offset)
                before += filler;
            for (const QByteArray &after : {QByteArray(), QByteArray(70, 'y')}) {
                const QByteArray text = before + sequence + after;
                QCOMPARE(platform::isUtf8(text), utf8);
                for (const ScanPath path : runnablePaths()) {
                    QVERIFY2(platform::validateUtf8(text, path) == utf8, nameOf(path));
                    QVERIFY2(platform::scanUtf8(text, 4096, path).utf8 == utf8, nameOf(path));
                    QVERIFY2(platform::countText(text.constData(), text.size(), path)
                                 == platform::countText(text.constData(), text.size(), ScanPath::Portable),
                             nameOf(path));
                }
            }
        }
    }
}

void tst_Utf8Scan::randomBytesAgreeWithThePortablePath_data()
{
    addPathColumn();
    for (const ScanPath path : runnablePaths())
        QTest::newRow(nameOf(path)) << path;
}

// Bytes drawn from those where the rules change, in runs of any length.
void tst_Utf8Scan::randomBytesAgreeWithThePortablePath()
{
    QFETCH(ScanPath, path);
    static const unsigned char alphabet[] = {'a', '\r', '\n', 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC2, 0xDF,
                                             0xE0, 0xE1, 0xED, 0xEF, 0xF0, 0xF1, 0xF4, 0xF5, 0xFF};
    QRandomGenerator random(21);
    int valid = 0;
    for (int round = 0; round < 20000; ++round) {
        QByteArray text(random.bounded(200), Qt::Uninitialized);
        for (char &c : text)
            c = char(alphabet[random.bounded(int(sizeof alphabet))]);
        // Some texts made mostly of whole characters, so that valid ones come up too.
        if (round % 2 == 0) {
            text.clear();
            static const char *characters[] = {"a", "\r", "\n", "\r\n", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
                                               "\xED\x9F\xBF", "\xF4\x8F\xBF\xBF"};
            const int count = random.bounded(80);
            for (int k = 0; k < count; ++k)
                text += characters[random.bounded(9)];
            if (random.bounded(4) == 0)
                text.insert(random.bounded(text.size() + 1), char(alphabet[random.bounded(int(sizeof alphabet))]));
        }
        const bool utf8 = platform::isUtf8(text);
        valid += utf8;
        QVERIFY2(platform::validateUtf8(text, path) == utf8, text.toHex().constData());
        QVERIFY2(platform::scanUtf8(text, 4 + random.bounded(40), path).utf8 == utf8, text.toHex().constData());
        QVERIFY2(platform::countText(text.constData(), text.size(), path)
                     == platform::countText(text.constData(), text.size(), ScanPath::Portable),
                 text.toHex().constData());
    }
    QVERIFY(valid > 5000);
}

void tst_Utf8Scan::piecesEndBetweenCharactersAndAddUp_data()
{
    addPathColumn();
    for (const ScanPath path : runnablePaths())
        QTest::newRow(nameOf(path)) << path;
}

// Four-byte characters after every count of ASCII bytes, cut into pieces of every small
// size: each piece ends before a character, and the pieces hold what the whole holds.
void tst_Utf8Scan::piecesEndBetweenCharactersAndAddUp()
{
    QFETCH(ScanPath, path);
    for (int lead = 0; lead < 8; ++lead) {
        QByteArray text(lead, 'a');
        for (int k = 0; k < 40; ++k)
            text += k % 3 == 0 ? QByteArray("\xF0\x9F\x98\x80\r") : k % 3 == 1 ? QByteArray("\n\xE2\x82\xAC") : QByteArray("\r\n");
        for (qsizetype pieceBytes = 4; pieceBytes <= 70; ++pieceBytes) {
            const platform::TextScan scan = platform::scanUtf8(text, pieceBytes, path);
            QVERIFY(scan.utf8);
            qsizetype at = 0;
            for (const platform::ScannedPiece &piece : scan.pieces) {
                QVERIFY(piece.size > 0 && piece.size <= pieceBytes);
                QVERIFY((quint8(text[at]) & 0xC0) != 0x80);
                QCOMPARE(piece.counts, platform::countText(text.constData() + at, piece.size, ScanPath::Portable));
                at += piece.size;
            }
            QCOMPARE(at, text.size());
            QCOMPARE(joined(text, scan), platform::countText(text.constData(), text.size(), ScanPath::Portable));
        }
    }
}

void tst_Utf8Scan::halvesScannedAtOnceJoinAtTheCut_data()
{
    addPathColumn();
    QTest::addColumn<QByteArray>("middle");
    QTest::addColumn<bool>("utf8");
    for (const ScanPath path : runnablePaths()) {
        const QByteArray name = nameOf(path);
        QTest::newRow(name + ", CR LF") << path << QByteArray("\r\n") << true;
        QTest::newRow(name + ", four bytes") << path << QByteArray("\xF0\x9F\x98\x80") << true;
        QTest::newRow(name + ", three bytes") << path << QByteArray("\xE2\x82\xAC") << true;
        QTest::newRow(name + ", cut four bytes") << path << QByteArray("\xF0\x9F\x98" "a") << false;
        QTest::newRow(name + ", stray continuations") << path << QByteArray("\x80\x80\x80\x80\x80") << false;
    }
}

// A text large enough to be scanned in two halves at once, with the sequence placed
// at every offset around the middle, where the halves meet.
void tst_Utf8Scan::halvesScannedAtOnceJoinAtTheCut()
{
    QFETCH(ScanPath, path);
    QFETCH(QByteArray, middle);
    QFETCH(bool, utf8);
    const qsizetype size = qsizetype(10) << 20;
    QByteArray text;
    text.reserve(size);
    while (text.size() < size)
        text += "line of text \xD0\x96\r\n";
    text.truncate(size - size % 17);
    const TextCounts whole = platform::countText(text.constData(), text.size(), ScanPath::Portable);
    for (qsizetype offset = -6; offset <= 6; ++offset) {
        QByteArray placed = text;
        // ASCII around the middle, from and to the start of a character, and the
        // sequence in it.
        qsizetype from = placed.size() / 2 - 20;
        qsizetype to = placed.size() / 2 + 20;
        while ((quint8(placed[from]) & 0xC0) == 0x80)
            --from;
        while ((quint8(placed[to]) & 0xC0) == 0x80)
            ++to;
        for (qsizetype k = from; k < to; ++k)
            placed[k] = 'x';
        placed.replace(placed.size() / 2 + offset, middle.size(), middle);
        const platform::TextScan scan = platform::scanUtf8(placed, platform::scanPieceBytes, path);
        QCOMPARE(scan.utf8, utf8);
        QCOMPARE(platform::isUtf8(placed), utf8);
        if (!utf8)
            continue;
        QCOMPARE(joined(placed, scan), platform::countText(placed.constData(), placed.size(), ScanPath::Portable));
    }
    QVERIFY(whole.lf > 0);
}

namespace {

// The UTF-16 of `text` in either byte order, after its mark.
QByteArray utf16File(const QString &text, bool littleEndian)
{
    QByteArray bytes(2 + 2 * text.size(), Qt::Uninitialized);
    bytes[0] = littleEndian ? '\xFF' : '\xFE';
    bytes[1] = littleEndian ? '\xFE' : '\xFF';
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        bytes[2 + 2 * i + (littleEndian ? 0 : 1)] = char(u & 0xFF);
        bytes[2 + 2 * i + (littleEndian ? 1 : 0)] = char(u >> 8);
    }
    return bytes;
}

} // namespace

// A pair across the converter's block of 1 MB and another where the halves converted
// at once meet, unpaired halves, the last unit a high surrogate: the stored text is
// what the UTF-16 text's own conversion gives, and a shared input is left as it was.
void tst_Utf8Scan::utf16IsStoredUnitForUnitAcrossBlocks()
{
    QString text;
    const qsizetype units = qsizetype(5) << 20;
    while (text.size() < units)
        text += u"ab\u00E9\u20AC "_s;
    text.replace((1 << 19) - 1, 2, u"\U0001F600"_s);
    // The halves meet at the middle of all the units, the seven added last included.
    text.replace((units + 7) / 2 - 1, 2, u"\U0001F680"_s);
    text.replace(units / 2 + 7, 1, u"\xDC00"_s);
    text += u"\U0001F600x\xDC00y\u4E2D\xD800"_s;
    for (const bool littleEndian : {true, false}) {
        QByteArray bytes = utf16File(text, littleEndian);
        const QByteArray shared = bytes;
        QByteArray stored;
        platform::storeUtf16(bytes, 2, littleEndian, stored);
        QCOMPARE(stored, platform::toStored(text));
        QCOMPARE(bytes, shared);
        // Owned bytes are given back as they are converted; the text is the same.
        QByteArray owned(shared.constData(), shared.size());
        platform::storeUtf16(owned, 2, littleEndian, stored);
        QCOMPARE(stored, platform::toStored(text));
    }
}

void tst_Utf8Scan::oneBytePagesAreStoredByTheirTable()
{
    // Large enough to be converted in two halves at once.
    QByteArray every(qsizetype(9) << 20, Qt::Uninitialized);
    for (qsizetype k = 0; k < every.size(); ++k)
        every[k] = char(k % 7 == 0 ? 0x80 + k % 128 : k % 5 == 0 ? 0xE9 : 'a' + k % 26);
    QString expected;
    for (const char c : every) {
        const auto byte = quint8(c);
        expected += QChar(byte >= 0x80 && byte < 0xA0 ? platform::cp1252High[byte - 0x80] : char16_t(byte));
    }
    QByteArray stored;
    QVERIFY(platform::storeSingleByte(every, 0, platform::windows1252(), stored));
    QCOMPARE(stored, platform::toStored(expected));

    // windows-1251 leaves 0x98 unassigned: a text with it is not that page's, and
    // its bytes are left alone.
    const std::optional<platform::ByteTable> cyrillic = platform::singleByteTable("windows-1251");
    QVERIFY(cyrillic);
    QVERIFY(!platform::singleByteTable("Shift_JIS"));
    QVERIFY(!platform::singleByteTable("GB18030"));
    QByteArray russian("\xCC\xEE\xF1\xEA\xE2\xE0");
    QVERIFY(platform::storeSingleByte(russian, 0, *cyrillic, stored));
    QCOMPARE(stored, QByteArray("Москва"));
    QByteArray withUnassigned = russian + '\x98';
    QVERIFY(!platform::storeSingleByte(withUnassigned, 0, *cyrillic, stored));
    QCOMPARE(withUnassigned, russian + '\x98');
}

// A file large enough to be decoded as it is read, a block of 1 MB at a time and in
// two halves at once: pairs across the blocks and where the halves meet, an unpaired
// half and CR LF line ends; its text and format as read, and saved back byte for byte.
void tst_Utf8Scan::largeUtf16FilesAreDecodedAsTheyAreRead()
{
    QTemporaryDir folder;
    QString text;
    while (text.size() < (qsizetype(5) << 20))
        text += u"line \u00E9\u4E2D\U0001F600\r\n"_s;
    // All the units: with "end" and the final CR LF; the halves meet at the middle.
    const qsizetype units = text.size() + 5;
    text.replace((1 << 20) - 1, 2, u"\U0001F680"_s);
    text.replace(units / 2 - 1, 2, u"\U0001F680"_s);
    text.replace(units / 2 + 5, 1, u"\xDC00"_s);
    text += u"end"_s;
    platform::QtTextFile files;
    for (const bool littleEndian : {true, false}) {
        const QString path = folder.filePath(littleEndian ? u"le.txt"_s : u"be.txt"_s);
        const QByteArray bytes = utf16File(text + u"\r\n"_s, littleEndian);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        file.close();
        const platform::Document document = files.read(path).document;
        QCOMPARE(document.format.encoding, littleEndian ? platform::Encoding::Utf16LE : platform::Encoding::Utf16BE);
        QCOMPARE(document.format.lineEnd, platform::LineEnd::CrLf);
        QVERIFY(document.format.finalLineEnd);
        QVERIFY(document.text() == text);
        files.write(path, platform::piecesOf(document.stored.sliced(document.from, document.length)), document.format);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll() == bytes);
        file.close();
    }
}

// Shift_JIS over many chunks: the text as the converter reads it whole, saved back byte
// for byte; a byte the page cannot read in the last chunk sends the whole file to
// Windows-1252, every byte kept.
void tst_Utf8Scan::multiByteCodePagesAreCheckedAFewLinesAtATime()
{
    QString text;
    for (int line = 0; text.size() < 300000; ++line)
        text += u"日本語の文章です。東京と大阪、ｶﾀｶﾅ。"_s + QString::number(line) + (line % 3 ? u"\r\n"_s : u"\n"_s);
    QStringEncoder encoder("Shift_JIS");
    const QByteArray bytes = encoder.encode(text);
    QVERIFY(!encoder.hasError());
    platform::Document document = platform::decode(bytes);
    QCOMPARE(document.format.encoding, platform::Encoding::Legacy);
    QCOMPARE(document.format.codecName, QByteArray("Shift_JIS"));
    QVERIFY(document.text() == text.chopped(text.endsWith(u"\r\n"_s) ? 2 : 1));
    QByteArray saved;
    QCOMPARE(platform::encode(document.storedText(), document.format, saved), platform::Encoded::Exactly);
    QVERIFY(saved == bytes);

    const QByteArray broken = bytes.left(bytes.size() - 1) + "\x81";
    document = platform::decode(broken);
    QCOMPARE(document.format.encoding, platform::Encoding::Windows1252);
    QCOMPARE(platform::encode(document.storedText(), document.format, saved), platform::Encoded::Exactly);
    QVERIFY(saved == broken);
}

QTEST_GUILESS_MAIN(tst_Utf8Scan)
#include "tst_utf8scan.moc"
