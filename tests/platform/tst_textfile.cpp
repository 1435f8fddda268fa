#include "FileSizeLimit.h"
#include "platform/Error.h"
#include "platform/TextFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace Qt::StringLiterals;
using platform::Encoding;
using platform::LineEnd;
using platform::TextFormat;

Q_DECLARE_METATYPE(platform::Encoding)
Q_DECLARE_METATYPE(platform::LineEnd)
Q_DECLARE_METATYPE(platform::TextFormat)
Q_DECLARE_METATYPE(platform::Encoded)

// Reading and writing document files: the decoder, the encoder, and real files in a
// temporary folder.
class tst_TextFile : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void decodesByMarkElseUtf8ElseWindows1252_data();
    void decodesByMarkElseUtf8ElseWindows1252();
    void encodesEachLineBreakInTheFileStyle_data();
    void encodesEachLineBreakInTheFileStyle();
    void windows1252RefusesWhatItCannotHold();
    void legacyFilesAreReadInTheGuessedCodePageAndSavedBackByteForByte_data();
    void legacyFilesAreReadInTheGuessedCodePageAndSavedBackByteForByte();
    void legacyFileTakesNewTextItsCodePageHoldsElseBecomesUtf8();
    void encodeTellsWhatTheEncodingCouldNotHold_data();
    void encodeTellsWhatTheEncodingCouldNotHold();
    void writeFallsBackToUtf8WhenTheEncodingCannotHoldTheText();
    void writeReplacesTheFileAndKeepsItsPermissions();
    void failedWriteLeavesTheOldFileAsItWas();
    void writeFailuresNameTheFileAndTheReason_data();
    void writeFailuresNameTheFileAndTheReason();
    void readFailuresNameTheFileAndTheReason_data();
    void readFailuresNameTheFileAndTheReason();

private:
    QString path(const QString &name) const { return folder->filePath(name); }
    static QByteArray bytesOf(const QString &file);
    std::unique_ptr<QTemporaryDir> folder;
    platform::QtTextFile files;
};

void tst_TextFile::init()
{
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
}

QByteArray tst_TextFile::bytesOf(const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return in.readAll();
}

void tst_TextFile::decodesByMarkElseUtf8ElseWindows1252_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Encoding>("encoding");
    QTest::addColumn<LineEnd>("lineEnd");
    QTest::addColumn<bool>("finalLineEnd");

    QTest::newRow("empty file") << QByteArray() << QString() << Encoding::Utf8 << LineEnd::CrLf << false;
    QTest::newRow("CR LF, one final line end taken off")
        << "a\r\nb\r\n"_ba << u"a\r\nb"_s << Encoding::Utf8 << LineEnd::CrLf << true;
    QTest::newRow("LF without final line end") << "a\nb"_ba << u"a\nb"_s << Encoding::Utf8 << LineEnd::Lf << false;
    QTest::newRow("CR") << "a\rb\r"_ba << u"a\rb"_s << Encoding::Utf8 << LineEnd::Cr << true;
    QTest::newRow("two line ends at the end keep one blank line")
        << "a\n\n"_ba << u"a\n"_s << Encoding::Utf8 << LineEnd::Lf << true;
    QTest::newRow("mixed: the first line end sets the style")
        << "a\nb\r\nc\r\n"_ba << u"a\nb\r\nc"_s << Encoding::Utf8 << LineEnd::Lf << true;
    QTest::newRow("UTF-8 multi-byte characters")
        << "Gr\xC3\xBC\xC3\x9F" "e \xE6\x97\xA5 \xF0\x9F\x98\x80"_ba << u"Grüße 日 😀"_s << Encoding::Utf8
        << LineEnd::CrLf << false;
    QTest::newRow("UTF-8 mark, a second mark is text")
        << "\xEF\xBB\xBF\xEF\xBB\xBF" "a\r\n"_ba << u"\uFEFFa"_s << Encoding::Utf8WithMark << LineEnd::CrLf << true;
    QTest::newRow("UTF-16 LE") << QByteArray("\xFF\xFE" "a\0\xE9\0\r\0\n\0", 10) << u"aé"_s << Encoding::Utf16LE
                               << LineEnd::CrLf << true;
    QTest::newRow("UTF-16 BE with a pair") << QByteArray("\xFE\xFF\xD8\x3D\xDE\x00\0\n", 8) << u"😀"_s
                                           << Encoding::Utf16BE << LineEnd::Lf << true;
    QTest::newRow("invalid UTF-8 is Windows-1252")
        << "caf\xE9 \x80\x81\x9F\xA0\xFF"_ba << u"café €\u0081Ÿ\u00A0ÿ"_s << Encoding::Windows1252
        << LineEnd::CrLf << false;
    QTest::newRow("a few Western words, which the detector takes for Mac Cyrillic")
        << "Gr\xFC\xDF" "e"_ba << u"Grüße"_s << Encoding::Windows1252 << LineEnd::CrLf << false;
    QTest::newRow("a cut-off sequence at the end is not UTF-8")
        << "ab\xE2\x82"_ba << u"ab\u00E2\u201A"_s << Encoding::Windows1252 << LineEnd::CrLf << false;
    QTest::newRow("UTF-16 mark with an odd byte count keeps every byte")
        << "\xFF\xFE" "a"_ba << u"ÿþa"_s << Encoding::Windows1252 << LineEnd::CrLf << false;
    QTest::newRow("UTF-8 mark before invalid bytes keeps the mark's bytes")
        << "\xEF\xBB\xBF\xE9"_ba << u"ï»¿é"_s << Encoding::Windows1252 << LineEnd::CrLf << false;

    // The decoder takes UTF-8 in slices of 1 MiB: a character across the cut, and a
    // fault after the first slice, both decide for the whole file.
    const QByteArray filler((1 << 20) - 1, 'a');
    QTest::newRow("UTF-8 character across a slice boundary")
        << filler + "\xC3\xA9" << QString::fromLatin1(filler) + u"é"_s << Encoding::Utf8 << LineEnd::CrLf << false;
    QTest::newRow("invalid byte after the first slice")
        << filler + "ab\xE9" << QString::fromLatin1(filler) + u"abé"_s << Encoding::Windows1252 << LineEnd::CrLf
        << false;
}

void tst_TextFile::decodesByMarkElseUtf8ElseWindows1252()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    const platform::Document document = platform::decode(bytes);
    QCOMPARE(document.text, text);
    QTEST(document.format.encoding, "encoding");
    QTEST(document.format.lineEnd, "lineEnd");
    QTEST(document.format.finalLineEnd, "finalLineEnd");
}

void tst_TextFile::encodesEachLineBreakInTheFileStyle_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<TextFormat>("format");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("new document, empty") << QString() << TextFormat{} << "\r\n"_ba;
    QTest::newRow("new document") << u"a\r\nb"_s << TextFormat{} << "a\r\nb\r\n"_ba;
    QTest::newRow("LF, final line end") << u"a\r\nb"_s << TextFormat{Encoding::Utf8, LineEnd::Lf, true}
                                        << "a\nb\n"_ba;
    QTest::newRow("CR, no final line end") << u"a\r\n\r\nb"_s << TextFormat{Encoding::Utf8, LineEnd::Cr, false}
                                           << "a\r\rb"_ba;
    QTest::newRow("lone CR and LF become CR LF")
        << u"a\nb\rc\r\n"_s << TextFormat{} << "a\r\nb\r\nc\r\n\r\n"_ba;
    QTest::newRow("lone LF first and lone CR last become CR LF")
        << u"\na\r\nb\r"_s << TextFormat{} << "\r\na\r\nb\r\n\r\n"_ba;
    QTest::newRow("UTF-8 with mark") << u"é"_s << TextFormat{Encoding::Utf8WithMark, LineEnd::Lf, true}
                                     << "\xEF\xBB\xBF\xC3\xA9\n"_ba;
    QTest::newRow("UTF-16 LE") << u"a\r\n😀"_s << TextFormat{Encoding::Utf16LE, LineEnd::Lf, false}
                               << QByteArray("\xFF\xFE" "a\0\n\0\x3D\xD8\x00\xDE", 10);
    QTest::newRow("UTF-16 BE") << u"a"_s << TextFormat{Encoding::Utf16BE, LineEnd::CrLf, true}
                               << QByteArray("\xFE\xFF\0a\0\r\0\n", 8);
    QTest::newRow("Windows-1252") << u"€\u0081Ÿ ÿ\r\n"_s << TextFormat{Encoding::Windows1252, LineEnd::CrLf, false}
                                  << "\x80\x81\x9F\x20\xFF\r\n"_ba;
}

void tst_TextFile::encodesEachLineBreakInTheFileStyle()
{
    QFETCH(QString, text);
    QFETCH(TextFormat, format);
    QByteArray bytes;
    QCOMPARE(platform::encode(text, format, bytes), platform::Encoded::Exactly);
    QTEST(bytes, "bytes");
}

void tst_TextFile::windows1252RefusesWhatItCannotHold()
{
    const TextFormat format{Encoding::Windows1252, LineEnd::CrLf, true};
    QByteArray bytes;
    QCOMPARE(platform::encode(u"café 日"_s, format, bytes), platform::Encoded::Unable);
    // U+0080 is no character of the code page: 0x80 is the euro sign.
    QCOMPARE(platform::encode(u"\u0080"_s, format, bytes), platform::Encoded::Unable);
}

// Each fixture was written by iconv, not by the converters under test.
void tst_TextFile::legacyFilesAreReadInTheGuessedCodePageAndSavedBackByteForByte_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("text");
    QTest::addColumn<TextFormat>("format");

    const auto legacy = [](const char *codec, LineEnd lineEnd, bool finalLineEnd) {
        return TextFormat{Encoding::Legacy, lineEnd, finalLineEnd, codec};
    };
    QTest::newRow("Cyrillic, windows-1251")
        << u"windows-1251.txt"_s
        << u"Съешь же ещё этих мягких французских булок, да выпей же чаю.\r\n"
           "В чащах юга жил бы цитрус? Да, но фальшивый экземпляр!"_s
        << legacy("windows-1251", LineEnd::CrLf, true);
    QTest::newRow("Greek, ISO-8859-7")
        << u"iso-8859-7.txt"_s
        << u"Ξεσκεπάζω την ψυχοφθόρα βδελυγμία.\nΤάχιστη αλώπηξ βαφής ψημένη γη, δρασκελίζει υπέρ νωθρού κυνός."_s
        << legacy("ISO-8859-7", LineEnd::Lf, true);
    QTest::newRow("Japanese, Shift_JIS")
        << u"shift_jis.txt"_s << u"いろはにほへと ちりぬるを わかよたれそ つねならむ\r\n日本語の文章です。東京と大阪。"_s
        << legacy("Shift_JIS", LineEnd::CrLf, true);
    QTest::newRow("Chinese, GB18030, no final line end")
        << u"gb18030.txt"_s << u"我能吞下玻璃而不伤身体。\n天地玄黄，宇宙洪荒。日月盈昃，辰宿列张。"_s
        << legacy("GB18030", LineEnd::Lf, false);
    // The detector calls it ISO-8859-2, which has only control characters where
    // windows-1250 has š, ť, ž and ź.
    QTest::newRow("Czech and Polish, windows-1250")
        << u"windows-1250.txt"_s << u"Příliš žluťoučký kůň úpěl ďábelské ódy.\nZażółć gęślą jaźń."_s
        << legacy("windows-1250", LineEnd::Lf, true);
    QTest::newRow("curly quotes, Windows-1252")
        << u"windows-1252.txt"_s << u"“Quoted” text — it’s a café."_s
        << TextFormat{Encoding::Windows1252, LineEnd::CrLf, true};
    // Guessed as UTF-8, which cannot give the stray byte back: read byte for byte.
    QTest::newRow("UTF-8 with one stray byte")
        << u"utf-8-stray-byte.txt"_s << u"GrÃ¼ÃŸe aus KÃ¶ln ÿ und cafÃ©."_s
        << TextFormat{Encoding::Windows1252, LineEnd::Lf, true};
}

void tst_TextFile::legacyFilesAreReadInTheGuessedCodePageAndSavedBackByteForByte()
{
    QFETCH(QString, fixture);
    QFETCH(QString, text);
    QFETCH(TextFormat, format);
    const QByteArray original = bytesOf(QStringLiteral(PENWICK_ENCODING_FIXTURES "/") + fixture);
    const QString file = path(fixture);
    QVERIFY(QFile::copy(QStringLiteral(PENWICK_ENCODING_FIXTURES "/") + fixture, file));

    const platform::Document document = files.read(file);
    QCOMPARE(document.text, text);
    QCOMPARE(document.format, format);
    QCOMPARE(files.write(file, document.text, document.format), format);
    QCOMPARE(bytesOf(file), original);
}

void tst_TextFile::legacyFileTakesNewTextItsCodePageHoldsElseBecomesUtf8()
{
    const TextFormat cyrillic{Encoding::Legacy, LineEnd::Lf, true, "windows-1251"};
    QCOMPARE(platform::encodingName(cyrillic), u"windows-1251"_s);

    QCOMPARE(files.write(path(u"a.txt"_s), u"Ёж № 5"_s, cyrillic), cyrillic);
    QCOMPARE(bytesOf(path(u"a.txt"_s)), "\xA8\xE6 \xB9 5\n"_ba);

    const TextFormat written = files.write(path(u"b.txt"_s), u"Ёж 日"_s, cyrillic);
    QCOMPARE(written, (TextFormat{Encoding::Utf8, LineEnd::Lf, true}));
    QCOMPARE(bytesOf(path(u"b.txt"_s)), "\xD0\x81\xD0\xB6 \xE6\x97\xA5\n"_ba);
}

void tst_TextFile::encodeTellsWhatTheEncodingCouldNotHold_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<TextFormat>("format");
    QTest::addColumn<bool>("unpaired");
    QTest::addColumn<platform::Encoded>("encoded");
    QTest::addColumn<QByteArray>("bytes");

    const QString loneHigh = u"a"_s + QChar(0xD83D) + u"b"_s;
    const QString loneLowLast = u"a"_s + QChar(0xDE00);
    const TextFormat bare{Encoding::Utf8, LineEnd::Lf, false};
    const TextFormat japanese{Encoding::Legacy, LineEnd::Lf, false, "Shift_JIS"};
    QTest::newRow("UTF-8, a pair") << u"a😀"_s << bare << false << platform::Encoded::Exactly
                                   << "a\xF0\x9F\x98\x80"_ba;
    QTest::newRow("UTF-8, a lone high surrogate")
        << loneHigh << bare << true << platform::Encoded::Replaced << "a\xEF\xBF\xBD" "b"_ba;
    QTest::newRow("UTF-8 with mark, a lone low surrogate last, line by line")
        << loneLowLast + u"\n"_s << TextFormat{Encoding::Utf8WithMark, LineEnd::CrLf, false} << true
        << platform::Encoded::Replaced << "\xEF\xBB\xBF" "a\xEF\xBF\xBD\r\n"_ba;
    QTest::newRow("UTF-8, swapped pair") << QString(QChar(0xDE00)) + QChar(0xD83D) << bare << true
                                         << platform::Encoded::Replaced << "\xEF\xBF\xBD\xEF\xBF\xBD"_ba;
    QTest::newRow("UTF-16 holds a lone surrogate")
        << loneLowLast << TextFormat{Encoding::Utf16BE, LineEnd::Lf, false} << true << platform::Encoded::Exactly
        << QByteArray("\xFE\xFF\0a\xDE\x00", 6);
    QTest::newRow("Shift_JIS cannot hold one") << loneHigh << japanese << true << platform::Encoded::Unable
                                               << QByteArray();
    QTest::newRow("Shift_JIS, Cyrillic it holds") << u"Ёж"_s << japanese << false << platform::Encoded::Exactly
                                                  << "\x84\x46\x84\x77"_ba;
    QTest::newRow("GB18030, a lone high surrogate last")
        << u"日"_s + QChar(0xD8FF) << TextFormat{Encoding::Legacy, LineEnd::Lf, false, "GB18030"} << true
        << platform::Encoded::Unable << QByteArray();
    QTest::newRow("Shift_JIS, Hangul it does not hold") << u"한"_s << japanese << false << platform::Encoded::Unable
                                                        << QByteArray();
}

void tst_TextFile::encodeTellsWhatTheEncodingCouldNotHold()
{
    QFETCH(QString, text);
    QFETCH(TextFormat, format);
    QFETCH(platform::Encoded, encoded);
    QTEST(platform::hasUnpairedSurrogates(text), "unpaired");
    QByteArray bytes;
    QCOMPARE(platform::encode(text, format, bytes), encoded);
    if (encoded != platform::Encoded::Unable)
        QTEST(bytes, "bytes");
}

void tst_TextFile::writeFallsBackToUtf8WhenTheEncodingCannotHoldTheText()
{
    const TextFormat format{Encoding::Windows1252, LineEnd::Lf, true};
    const TextFormat written = files.write(path(u"a.txt"_s), u"café 日"_s, format);
    QCOMPARE(written, (TextFormat{Encoding::Utf8, LineEnd::Lf, true}));
    QCOMPARE(bytesOf(path(u"a.txt"_s)), "caf\xC3\xA9 \xE6\x97\xA5\n"_ba);

    QCOMPARE(files.write(path(u"b.txt"_s), u"café"_s, format), format);
    QCOMPARE(bytesOf(path(u"b.txt"_s)), "caf\xE9\n"_ba);
}

void tst_TextFile::writeReplacesTheFileAndKeepsItsPermissions()
{
    const QString file = path(u"kept.txt"_s);
    {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("a much longer old content\r\n");
    }
    const auto permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    QVERIFY(QFile::setPermissions(file, permissions));

    files.write(file, u"new"_s, TextFormat{});
    QCOMPARE(bytesOf(file), "new\r\n"_ba);
    QCOMPARE(QFile::permissions(file) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser), permissions);
    QCOMPARE(QDir(folder->path()).entryList(QDir::Files), QStringList{u"kept.txt"_s});
}

void tst_TextFile::failedWriteLeavesTheOldFileAsItWas()
{
    const QString file = path(u"old.txt"_s);
    files.write(file, u"old"_s, TextFormat{});

    try {
        const FileSizeLimit limit(16);
        files.write(file, QString(100, u'x'), TextFormat{});
        QFAIL("a write past the file size limit succeeded");
    } catch (const platform::Error &error) {
        QVERIFY2(error.message().contains(file), qPrintable(error.message()));
        QVERIFY2(error.message().contains(u"left as it was"_s), qPrintable(error.message()));
    }
    QCOMPARE(bytesOf(file), "old\r\n"_ba);
    QCOMPARE(QDir(folder->path()).entryList(QDir::Files), QStringList{u"old.txt"_s});
}

void tst_TextFile::writeFailuresNameTheFileAndTheReason_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    QTest::newRow("folder missing") << u"missing/a.txt"_s << u"does not exist"_s;
    QTest::newRow("a folder") << u"sub"_s << u"It is a folder"_s;
}

void tst_TextFile::writeFailuresNameTheFileAndTheReason()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    QVERIFY(QDir(folder->path()).mkdir(u"sub"_s));
    try {
        files.write(path(name), u"text"_s, TextFormat{});
        QFAIL("the write succeeded");
    } catch (const platform::Error &error) {
        QVERIFY2(error.message().contains(path(name)), qPrintable(error.message()));
        QVERIFY2(error.message().contains(reason), qPrintable(error.message()));
    }
}

void tst_TextFile::readFailuresNameTheFileAndTheReason_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << u"missing.txt"_s << u"does not exist"_s;
    QTest::newRow("a folder") << u"sub"_s << u"folder"_s;
    QTest::newRow("a device") << u"/dev/zero"_s << u"not a plain file"_s;
    QTest::newRow("larger than the text area holds") << u"huge.txt"_s << u"larger than 2 GB"_s;
    QTest::newRow("no permission") << u"locked.txt"_s << u"permission"_s;
}

void tst_TextFile::readFailuresNameTheFileAndTheReason()
{
    QFETCH(QString, file);
    QFETCH(QString, reason);
    QVERIFY(QDir(folder->path()).mkdir(u"sub"_s));
    {
        // Sparse: it takes no room on the disk.
        QFile huge(path(u"huge.txt"_s));
        QVERIFY(huge.open(QIODevice::WriteOnly));
        QVERIFY(huge.resize(qint64(1) << 31));
        QFile locked(path(u"locked.txt"_s));
        QVERIFY(locked.open(QIODevice::WriteOnly));
        QVERIFY(locked.setPermissions(QFile::WriteOwner));
    }
    if (file == u"locked.txt"_s && geteuid() == 0)
        QSKIP("root reads every file");

    const QString full = file.startsWith(u'/') ? file : path(file);
    try {
        files.read(full);
        QFAIL("the read succeeded");
    } catch (const platform::Error &error) {
        QVERIFY2(error.message().contains(full), qPrintable(error.message()));
        QVERIFY2(error.message().contains(reason), qPrintable(error.message()));
    }
}

QTEST_GUILESS_MAIN(tst_TextFile)
#include "tst_textfile.moc"
