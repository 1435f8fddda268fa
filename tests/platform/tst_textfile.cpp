/*
 * Tests how document files are decoded, encoded and saved, comparing bytes, formats, error
 * messages and file metadata with what a table row expects. For a row, init makes a fresh folder
 * as root and a private cache folder, and cleanup removes both. A row that needs another user or a
 * private mount starts this same program again through runRowInChild, handing over the folder in
 * an environment variable, and takes over the child's pass, skip or failure. The save tests take a
 * snapshot of the path with stateOf and of its folder with entriesOf before and after a save, so
 * lost metadata and leftover files show up as differences.
 */
#include "FileSizeLimit.h"
#include "platform/Error.h"
#include "platform/FileAccess.h"
#include "platform/TextFile.h"
#include "TestFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStringEncoder>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>

#include <map>

#include <grp.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using platform::Encoding;
using platform::LineEnd;
using platform::TextFormat;

// The data tables keep their cells by meta type, so a type used as a column has to be known to
// QMetaType.
Q_DECLARE_METATYPE(platform::Encoding)
Q_DECLARE_METATYPE(platform::LineEnd)
Q_DECLARE_METATYPE(platform::TextFormat)
Q_DECLARE_METATYPE(platform::Encoded)

// Who saves a fixture: whoever runs the test, root only, or a user without privileges
// (root runs that row again in a child process as nobody).
enum class Saver { Anyone, Root, User };
Q_DECLARE_METATYPE(Saver)

// Reading and writing document files: the decoder, the encoder, and real files in a
// temporary folder.
class tst_TextFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void decodesByMarkElseUtf8ElseWindows1252_data();
    void decodesByMarkElseUtf8ElseWindows1252();
    void encodesEachLineBreakAsItStandsAndTheFinalOneInTheFileStyle_data();
    void encodesEachLineBreakAsItStandsAndTheFinalOneInTheFileStyle();
    void largeTextsReadAndSaveTheSameWhateverThePieces_data();
    void largeTextsReadAndSaveTheSameWhateverThePieces();
    void windows1252RefusesWhatItCannotHold();
    void legacyFilesAreReadInTheGuessedCodePageAndSavedBackByteForByte_data();
    void legacyFilesAreReadInTheGuessedCodePageAndSavedBackByteForByte();
    void legacyFileTakesNewTextItsCodePageHoldsElseBecomesUtf8();
    void encodeTellsWhatTheEncodingCouldNotHold_data();
    void encodeTellsWhatTheEncodingCouldNotHold();
    void writeFallsBackToUtf8WhenTheEncodingCannotHoldTheText();
    void writeReplacesTheFileAndKeepsItsPermissions();
    void failedWriteLeavesTheOldFileAsItWas_data();
    void failedWriteLeavesTheOldFileAsItWas();
    void saveKeepsWhatThePathIs_data();
    void saveKeepsWhatThePathIs();
    void writingInPlaceSetsTheOldContentAsideUntilItIsDone();
    void aNewFileGetsTheDefaultMode();
    void aFullDiskFailsTheSaveAndLeavesTheFileAsItWas_data();
    void aFullDiskFailsTheSaveAndLeavesTheFileAsItWas();
    void writeFailuresNameTheFileAndTheReason_data();
    void writeFailuresNameTheFileAndTheReason();
    void readFailuresNameTheFileAndTheReason_data();
    void readFailuresNameTheFileAndTheReason();

private:
    // What a path is: the path itself, what it leads to, its extended attributes and,
    // for a regular file, its bytes.
    struct PathState
    {
        // Comes from lstat, so a link that leads nowhere counts as existing while followed stays
        // zero.
        bool exists = false;
        struct stat link{};
        struct stat followed{};
        // Keyed by the full attribute name, such as user.origin; an access ACL appears here too,
        // under its system name.
        std::map<QByteArray, QByteArray> attributes;
        QByteArray bytes;
    };

    QString path(const QString &name) const { return root + u'/' + name; }
    QString casePath(const QString &name) const { return path(u"case/"_s + name); }
    static PathState stateOf(const QString &file);
    static QStringList entriesOf(const QString &dir);
    QStringList backups() const;
    void makeFixture(const QString &fixture, Saver saver, QString &lacking);
    void runRowInChild(const QStringList &command, QProcessEnvironment environment);

    QString root; // a temporary folder, or the one a parent process hands its child
    // Stays null in a child process, so the child's cleanup leaves the parent's fixture in place
    // for the parent to remove.
    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<QTemporaryDir> cache;
    platform::QtTextFile files;
};

namespace {

// These are 37 bytes against the 4 of "new\n": a save in place that did not cut the file to its
// new length would leave a tail behind and fail the byte comparison.
const QByteArray oldBytes = "the old content, longer than the new\n"_ba;

// A text as the text area hands it over.
platform::StoredPieces stored(const QString &text)
{
    return platform::piecesOf(platform::toStored(text));
}
// With this format the text "new" is saved as "new\n".
const TextFormat lf{Encoding::Utf8, LineEnd::Lf, true};

// The child process of a row that its parent set up.
bool inChild()
{
    // runRowInChild sets the folder variable for whatever it starts; the disk variable comes on
    // top of it for the full-disk test, which also uses it to find its mount point.
    return qEnvironmentVariableIsSet("PENWICK_TEST_FOLDER") || qEnvironmentVariableIsSet("PENWICK_TEST_DISK");
}

uid_t nobody()
{
    // Without such an entry the usual number 65534 is used, which still serves chown. setpriv
    // looks the name up itself, so on such a system its trial run fails and the row is skipped.
    const passwd *user = ::getpwnam("nobody");
    return user ? user->pw_uid : 65534;
}

gid_t nogroup()
{
    const group *group = ::getgrnam("nogroup");
    return group ? group->gr_gid : 65534;
}

// An access ACL that lets nobody read and write: the owner rw, nobody rw, the group r,
// the mask rw, others nothing (the kernel's xattr form).
QByteArray aclForNobody()
{
    // The result is 44 bytes: a header of 4 and five entries of 8. The entry for nobody with id
    // 65534, for example, is 02 00 06 00 FE FF 00 00.
    QByteArray acl;
    // Lowest byte first, whatever the byte order of the machine, because the xattr form is
    // little-endian.
    auto add32 = [&](quint32 value) {
        for (int shift = 0; shift < 32; shift += 8)
            acl += char((value >> shift) & 0xFF);
    };
    auto entry = [&](quint16 tag, quint16 permissions, quint32 id) {
        acl += char(tag & 0xFF);
        acl += char(tag >> 8);
        acl += char(permissions & 0xFF);
        acl += char(permissions >> 8);
        add32(id);
    };
    // The header is the version of the form. The entries after it must keep this order, and the
    // mask may not be left out once a named user has an entry, or the kernel rejects the list.
    // 0xFFFFFFFF fills the id of entries that name no one.
    add32(2);
    entry(0x01, 6, 0xFFFFFFFF);
    entry(0x02, 6, nobody());
    entry(0x04, 4, 0xFFFFFFFF);
    entry(0x10, 6, 0xFFFFFFFF);
    entry(0x20, 0, 0xFFFFFFFF);
    return acl;
}

} // namespace

void tst_TextFile::init()
{
    // A child works in its parent's folder and finds XDG_CACHE_HOME already in the environment it
    // was started with, so it returns before making either folder.
    root = qEnvironmentVariable("PENWICK_TEST_FOLDER");
    if (!root.isEmpty())
        return;
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    root = folder->path();
    // Backups of files written in place go to the user's cache folder: this test's own.
    cache = std::make_unique<QTemporaryDir>();
    QVERIFY(cache->isValid());
    // It goes into the real process environment because backups() reads it from there and child
    // processes inherit it.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache->path()));
}

// This runs after failed and skipped rows too. The result of chmod is ignored, since many tests
// make no case folder at all.
void tst_TextFile::cleanup()
{
    // A read-only fixture folder would keep its files from being removed.
    if (folder)
        ::chmod(QFile::encodeName(path(u"case"_s)).constData(), 0755);
    folder.reset();
    cache.reset();
}

tst_TextFile::PathState tst_TextFile::stateOf(const QString &file)
{
    PathState state;
    const QByteArray name = QFile::encodeName(file);
    // lstat describes the name itself and stat what it leads to; a save that turned a link into a
    // plain file would show up in link even if followed looked the same.
    state.exists = ::lstat(name.constData(), &state.link) == 0;
    // A link that leads nowhere leaves here with exists true, followed zero and neither attributes
    // nor bytes.
    if (!state.exists || ::stat(name.constData(), &state.followed) != 0)
        return state;
    // The first call asks for the size and the second fills the buffer. An error is -1, which
    // gives an empty array in both steps, so a file system without attributes reads as a file that
    // has none.
    QByteArray names(::listxattr(name.constData(), nullptr, 0), '\0');
    names.resize(qMax<ssize_t>(0, ::listxattr(name.constData(), names.data(), size_t(names.size()))));
    // Each name ends in a zero byte, so "user.origin\0" splits into the name and one empty piece,
    // which the loop passes over.
    for (const QByteArray &attribute : names.split('\0')) {
        if (attribute.isEmpty())
            continue;
        QByteArray value(::getxattr(name.constData(), attribute.constData(), nullptr, 0), '\0');
        // The same two steps as for the names. An attribute with an empty value still gets its
        // entry in the map, so losing it would be noticed.
        value.resize(qMax<ssize_t>(0, ::getxattr(name.constData(), attribute.constData(), value.data(),
                                                  size_t(value.size()))));
        state.attributes[attribute] = value;
    }
    // Only a regular file: a pipe would wait for a writer.
    if (S_ISREG(state.followed.st_mode))
        state.bytes = bytesOf(file);
    return state;
}

QStringList tst_TextFile::entriesOf(const QString &dir)
{
    // Gives the paths below dir relative to it, subfolders included, for example real and
    // real/target.txt. A folder that does not exist gives an empty list.
    QStringList entries;
    // QDir::System is needed for pipes, sockets, devices and links that lead nowhere, which the
    // listing would otherwise leave out. Links to folders are not entered.
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries += QDir(dir).relativeFilePath(it.next());
    // The file system hands out names in no fixed order; sorting makes two listings comparable and
    // lets a test rely on positions.
    entries.sort();
    return entries;
}

QStringList tst_TextFile::backups() const
{
    // The result is empty both when the folder was never made and when it was emptied again, so a
    // comparison with an empty list covers both. The variable is read anew on each call, which
    // gives a child its own cache.
    return entriesOf(qEnvironmentVariable("XDG_CACHE_HOME") + u"/Penwick"_s);
}

void tst_TextFile::decodesByMarkElseUtf8ElseWindows1252_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Encoding>("encoding");
    QTest::addColumn<LineEnd>("lineEnd");
    QTest::addColumn<bool>("finalLineEnd");

    // With no line break to tell the style, the line end comes out as CrLf; the other rows without
    // a break expect the same.
    QTest::newRow("empty file") << QByteArray() << QString() << Encoding::Utf8 << LineEnd::CrLf << false;
    QTest::newRow("CR LF, one final line end taken off")
        << "a\r\nb\r\n"_ba << u"a\r\nb"_s << Encoding::Utf8 << LineEnd::CrLf << true;
    QTest::newRow("LF without final line end") << "a\nb"_ba << u"a\nb"_s << Encoding::Utf8 << LineEnd::Lf << false;
    QTest::newRow("CR") << "a\rb\r"_ba << u"a\rb"_s << Encoding::Utf8 << LineEnd::Cr << true;
    // One line end is taken off, not a run of them: "a\n\n" becomes "a\n", and saving adds the
    // second one again.
    QTest::newRow("two line ends at the end keep one blank line")
        << "a\n\n"_ba << u"a\n"_s << Encoding::Utf8 << LineEnd::Lf << true;
    QTest::newRow("mixed: the first line end sets the style")
        << "a\nb\r\nc\r\n"_ba << u"a\nb\r\nc"_s << Encoding::Utf8 << LineEnd::Lf << true;
    // The literal is split before the e because a hex escape takes in as many hex digits as
    // follow; \x9Fe would be read as one number. Other rows split their literals for the same
    // reason.
    QTest::newRow("UTF-8 multi-byte characters")
        << "Gr\xC3\xBC\xC3\x9F" "e \xE6\x97\xA5 \xF0\x9F\x98\x80"_ba << u"Grüße 日 😀"_s << Encoding::Utf8
        << LineEnd::CrLf << false;
    QTest::newRow("UTF-8 mark, a second mark is text")
        << "\xEF\xBB\xBF\xEF\xBB\xBF" "a\r\n"_ba << u"\uFEFFa"_s << Encoding::Utf8WithMark << LineEnd::CrLf << true;
    // The length is passed because the array holds zero bytes, at the first of which the
    // constructor would otherwise stop: 2 bytes of mark and four units of 2 make 10.
    QTest::newRow("UTF-16 LE") << QByteArray("\xFF\xFE" "a\0\xE9\0\r\0\n\0", 10) << u"aé"_s << Encoding::Utf16LE
                               << LineEnd::CrLf << true;
    // After the mark, D8 3D and DE 00 are the two halves of one character, highest byte first, and
    // 00 0A is the line end.
    QTest::newRow("UTF-16 BE with a pair") << QByteArray("\xFE\xFF\xD8\x3D\xDE\x00\0\n", 8) << u"😀"_s
                                           << Encoding::Utf16BE << LineEnd::Lf << true;
    // Windows-1252 assigns no character to 0x81. It is expected as U+0081, so that the byte is not
    // lost and can be written back.
    QTest::newRow("invalid UTF-8 is Windows-1252")
        << "caf\xE9 \x80\x81\x9F\xA0\xFF"_ba << u"café €\u0081Ÿ\u00A0ÿ"_s << Encoding::Windows1252
        << LineEnd::CrLf << false;
    QTest::newRow("a few Western words, which the detector takes for Mac Cyrillic")
        << "Gr\xFC\xDF" "e"_ba << u"Grüße"_s << Encoding::Windows1252 << LineEnd::CrLf << false;
    // E2 82 starts a sequence of three bytes whose last byte is not there. This one fault makes
    // the whole file Windows-1252, where the two bytes are â and a low quotation mark.
    QTest::newRow("a cut-off sequence at the end is not UTF-8")
        << "ab\xE2\x82"_ba << u"ab\u00E2\u201A"_s << Encoding::Windows1252 << LineEnd::CrLf << false;
    // After the two bytes of the mark one byte is left, which is no whole unit. The mark then
    // counts as text and appears as ÿþ.
    QTest::newRow("UTF-16 mark with an odd byte count keeps every byte")
        << "\xFF\xFE" "a"_ba << u"ÿþa"_s << Encoding::Windows1252 << LineEnd::CrLf << false;
    QTest::newRow("UTF-8 mark before invalid bytes keeps the mark's bytes")
        << "\xEF\xBB\xBF\xE9"_ba << u"ï»¿é"_s << Encoding::Windows1252 << LineEnd::CrLf << false;

    // The decoder takes UTF-8 in slices of 1 MiB: a character across the cut, and a
    // fault after the first slice, both decide for the whole file.
    const QByteArray filler((1 << 20) - 1, 'a');
    // The filler is 1048575 bytes long, so C3 is the last byte of the first slice and A9 the first
    // byte of the second.
    QTest::newRow("UTF-8 character across a slice boundary")
        << filler + "\xC3\xA9" << QString::fromLatin1(filler) + u"é"_s << Encoding::Utf8 << LineEnd::CrLf << false;
    // Here a ends the first slice and b and E9 fall into the second. Though the first slice alone
    // is valid UTF-8, the expected encoding is Windows-1252 for the file as a whole.
    QTest::newRow("invalid byte after the first slice")
        << filler + "ab\xE9" << QString::fromLatin1(filler) + u"abé"_s << Encoding::Windows1252 << LineEnd::CrLf
        << false;
}

void tst_TextFile::decodesByMarkElseUtf8ElseWindows1252()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    // decode takes the bytes from memory, so these rows touch no file.
    const platform::Document document = platform::decode(bytes);
    QCOMPARE(document.text(), text);
    QTEST(document.format.encoding, "encoding");
    QTEST(document.format.lineEnd, "lineEnd");
    QTEST(document.format.finalLineEnd, "finalLineEnd");
}

void tst_TextFile::encodesEachLineBreakAsItStandsAndTheFinalOneInTheFileStyle_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<TextFormat>("format");
    QTest::addColumn<QByteArray>("bytes");

    // A default TextFormat means UTF-8, CR LF and a final line end, so an empty new document is
    // saved as two bytes.
    QTest::newRow("new document, empty") << QString() << TextFormat{} << "\r\n"_ba;
    QTest::newRow("new document") << u"a\r\nb"_s << TextFormat{} << "a\r\nb\r\n"_ba;
    QTest::newRow("LF, final line end") << u"a\nb"_s << TextFormat{Encoding::Utf8, LineEnd::Lf, true}
                                        << "a\nb\n"_ba;
    QTest::newRow("CR, no final line end") << u"a\r\rb"_s << TextFormat{Encoding::Utf8, LineEnd::Cr, false}
                                           << "a\r\rb"_ba;
    // The text's own last break is content and stays; the final line end is added after it, which
    // is why the bytes end in two CR LF.
    QTest::newRow("mixed breaks stay, the final one is the file's")
        << u"a\nb\rc\r\n"_s << TextFormat{} << "a\nb\rc\r\n\r\n"_ba;
    // Six units of text and the added LF make 7 units of 2 bytes, with the mark 16. The CR at the
    // end of the text is not merged with the LF or changed to it.
    QTest::newRow("mixed breaks in UTF-16 stay")
        << u"\na\r\nb\r"_s << TextFormat{Encoding::Utf16LE, LineEnd::Lf, true}
        << QByteArray("\xFF\xFE\n\0a\0\r\0\n\0b\0\r\0\n\0", 16);
    QTest::newRow("mixed breaks in a code page stay")
        << u"Ё\rж\n"_s << TextFormat{Encoding::Legacy, LineEnd::CrLf, false, "windows-1251"} << "\xA8\r\xE6\n"_ba;
    QTest::newRow("UTF-8 with mark") << u"é"_s << TextFormat{Encoding::Utf8WithMark, LineEnd::Lf, true}
                                     << "\xEF\xBB\xBF\xC3\xA9\n"_ba;
    // The pair is written as D83D and DE00, lowest byte first, so the character takes 4 of the 10
    // bytes.
    QTest::newRow("UTF-16 LE") << u"a\n😀"_s << TextFormat{Encoding::Utf16LE, LineEnd::Lf, false}
                               << QByteArray("\xFF\xFE" "a\0\n\0\x3D\xD8\x00\xDE", 10);
    QTest::newRow("UTF-16 BE") << u"a"_s << TextFormat{Encoding::Utf16BE, LineEnd::CrLf, true}
                               << QByteArray("\xFE\xFF\0a\0\r\0\n", 8);
    // This is the way back of what the decoder does with an unassigned byte: U+0081 becomes 0x81
    // again.
    QTest::newRow("Windows-1252") << u"€\u0081Ÿ ÿ\r\n"_s << TextFormat{Encoding::Windows1252, LineEnd::CrLf, false}
                                  << "\x80\x81\x9F\x20\xFF\r\n"_ba;
}

void tst_TextFile::encodesEachLineBreakAsItStandsAndTheFinalOneInTheFileStyle()
{
    QFETCH(QString, text);
    QFETCH(TextFormat, format);
    QByteArray bytes;
    QCOMPARE(platform::encode(platform::toStored(text), format, bytes), platform::Encoded::Exactly);
    QTEST(bytes, "bytes");
}

void tst_TextFile::largeTextsReadAndSaveTheSameWhateverThePieces_data()
{
    QTest::addColumn<TextFormat>("format");
    QTest::addColumn<QString>("unit"); // repeated to make the text
    QTest::addColumn<QByteArray>("codec"); // Qt's own converter, for the bytes expected
    QTest::addColumn<QByteArray>("mark");

    // The characters take one to four bytes in UTF-8 and the breaks are of three kinds. The unit
    // is 13 UTF-16 units and 19 UTF-8 bytes long; as both numbers are odd, a power-of-two edge
    // meets it at a different place from one repeat to the next.
    const QString any = u"ab😀é日\r\nx\ny\rz "_s;
    QTest::newRow("UTF-8") << TextFormat{Encoding::Utf8, LineEnd::CrLf, true} << any << "UTF-8"_ba << QByteArray();
    QTest::newRow("UTF-8 with mark") << TextFormat{Encoding::Utf8WithMark, LineEnd::Lf, false} << any << "UTF-8"_ba
                                     << "\xEF\xBB\xBF"_ba;
    QTest::newRow("UTF-16 LE") << TextFormat{Encoding::Utf16LE, LineEnd::CrLf, true} << any << "UTF-16LE"_ba
                               << "\xFF\xFE"_ba;
    QTest::newRow("UTF-16 BE") << TextFormat{Encoding::Utf16BE, LineEnd::Cr, true} << any << "UTF-16BE"_ba
                               << "\xFE\xFF"_ba;
    // The code page rows need units of their own, since the characters of the common one do not
    // fit into these code pages.
    QTest::newRow("Windows-1252") << TextFormat{Encoding::Windows1252, LineEnd::Lf, true} << u"“Quoted” text — it’s a café.\r\nx\n"_s
                                  << "windows-1252"_ba << QByteArray();
    QTest::newRow("windows-1251") << TextFormat{Encoding::Legacy, LineEnd::CrLf, true, "windows-1251"}
                                  << u"Съешь же ещё этих мягких французских булок, да выпей же чаю.\r\nx\ny "_s << "windows-1251"_ba << QByteArray();
}

// Texts of a few MB cross every chunk and buffer edge of the converters, with pairs
// and multi-byte characters at every offset; the bytes are Qt's own converters'.
void tst_TextFile::largeTextsReadAndSaveTheSameWhateverThePieces()
{
    QFETCH(TextFormat, format);
    QFETCH(QString, unit);
    QFETCH(QByteArray, codec);
    QFETCH(QByteArray, mark);
    // An odd prefix shifts the unit against the chunk edges.
    const QString text = u"!"_s + unit.repeated(3 * (1 << 20) / int(unit.size()) + 1);
    // This converter is independent of the code under test. For the 13-unit text the input is
    // 241980 repeats and the prefix, 3145741 UTF-16 units.
    QStringEncoder encoder(codec.constData());
    const char *const lineEnd = format.lineEnd == LineEnd::CrLf ? "\r\n" : format.lineEnd == LineEnd::Lf ? "\n" : "\r";
    // The mark is put in front by hand because QStringEncoder writes none unless asked to. Breaks
    // inside the text go through unchanged; the format decides just the one at the end.
    const QByteArray expected =
        mark + encoder.encode(text) + encoder.encode(format.finalLineEnd ? QString::fromLatin1(lineEnd) : QString());
    // A unit with a character the codec cannot hold would make the expected bytes themselves
    // wrong, so the table row is checked before the code under test.
    QVERIFY(!encoder.hasError());

    // In pieces from a byte to a few MB, each ending on a character boundary.
    const QByteArray stored = platform::toStored(text);
    // The pieces are views into stored, which therefore has to stay alive and unchanged until the
    // write is over.
    QList<QByteArrayView> pieces;
    // A fixed seed gives the same cuts on each run, so a failure can be repeated.
    QRandomGenerator random(3);
    for (qsizetype at = 0; at < stored.size();) {
        // About one piece in four may be as long as just under 4 MiB; the others stay below 64
        // bytes. A draw of 0 gives an empty piece, which the writer has to accept; the next draw
        // then moves on from the same place.
        qsizetype end = std::min(stored.size(), at + (random.bounded(4) == 0 ? random.bounded(1 << 22) : random.bounded(64)));
        // Bytes of the form 10xxxxxx continue a UTF-8 character. A cut inside E6 97 A5, for
        // instance, moves to after A5, so no piece starts in the middle of a character.
        while (end < stored.size() && (quint8(stored[end]) & 0xC0) == 0x80)
            ++end;
        pieces << QByteArrayView(stored).sliced(at, end - at);
        at = end;
    }
    // Hands the pieces over in order and stops with false as soon as put refuses one. Each call
    // starts again from the first piece, so the text can be asked for more than once.
    const platform::StoredPieces source = [&](const std::function<bool(QByteArrayView)> &put) {
        for (const QByteArrayView piece : pieces) {
            if (!put(piece))
                return false;
        }
        return true;
    };
    const QString file = path(u"large.txt"_s);
    // The returned format is the one really used; that it equals the one asked for shows that the
    // text was not saved as UTF-8 instead.
    QCOMPARE(files.write(file, source, format).format, format);
    const QByteArray written = bytesOf(file);
    // Comparing the sizes first makes a failure report two numbers, which the bare comparison of
    // several MB after it does not.
    QCOMPARE(written.size(), expected.size());
    QVERIFY(written == expected);

    // Read back, the style is the first break's; the text is what was saved.
    const platform::Document document = files.read(file).document;
    // lineEnd is left out of the comparison: the UTF-16 BE row saves with Cr, yet the first break
    // in its text is CR LF.
    QCOMPARE(document.format.encoding, format.encoding);
    QCOMPARE(document.format.codecName, format.codecName);
    // Reading takes a last break off as the final line end. The row that saves without one
    // therefore uses a unit ending in a space; with a break there, the text read back would be one
    // break short.
    QVERIFY(document.storedText() == QByteArrayView(stored));
}

void tst_TextFile::windows1252RefusesWhatItCannotHold()
{
    const TextFormat format{Encoding::Windows1252, LineEnd::CrLf, true};
    QByteArray bytes;
    // One character that does not fit is enough to refuse the whole text, even though café alone
    // can be encoded.
    QCOMPARE(platform::encode(platform::toStored(u"café 日"_s), format, bytes), platform::Encoded::Unable);
    // U+0080 is no character of the code page: 0x80 is the euro sign.
    QCOMPARE(platform::encode(platform::toStored(u"\u0080"_s), format, bytes), platform::Encoded::Unable);
}

// Each fixture was written by iconv, not by the converters under test.
void tst_TextFile::legacyFilesAreReadInTheGuessedCodePageAndSavedBackByteForByte_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("text");
    QTest::addColumn<TextFormat>("format");

    // Builds the expected format of a file in a code page; the codec name is part of it, so a
    // wrong guess of the page fails the comparison even if the text should match.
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
    // Windows-1252 is an Encoding value of its own and carries no codec name, unlike the pages
    // that come back as Legacy.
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
    // The expected bytes come from the fixture itself. The test saves over a copy in the temporary
    // folder, so the fixture stays the same for the next run.
    const QByteArray original = bytesOf(QStringLiteral(PENWICK_ENCODING_FIXTURES "/") + fixture);
    const QString file = path(fixture);
    QVERIFY(QFile::copy(QStringLiteral(PENWICK_ENCODING_FIXTURES "/") + fixture, file));

    const platform::Document document = files.read(file).document;
    QCOMPARE(document.text(), text);
    QCOMPARE(document.format, format);
    // The stored bytes just read go straight back, cut to the text by from and length, with no
    // QString in between. The final line end is not among them; the format makes the writer add it
    // again.
    QCOMPARE(files.write(file, platform::piecesOf(document.stored.sliced(document.from, document.length)), document.format).format, format);
    QCOMPARE(bytesOf(file), original);
}

void tst_TextFile::legacyFileTakesNewTextItsCodePageHoldsElseBecomesUtf8()
{
    const TextFormat cyrillic{Encoding::Legacy, LineEnd::Lf, true, "windows-1251"};
    QCOMPARE(platform::encodingName(cyrillic), u"windows-1251"_s);

    // In windows-1251 Ё, ж and № take one byte each, A8, E6 and B9, so the text fits and the
    // format comes back unchanged.
    QCOMPARE(files.write(path(u"a.txt"_s), stored(u"Ёж № 5"_s), cyrillic).format, cyrillic);
    QCOMPARE(bytesOf(path(u"a.txt"_s)), "\xA8\xE6 \xB9 5\n"_ba);

    const TextFormat written = files.write(path(u"b.txt"_s), stored(u"Ёж 日"_s), cyrillic).format;
    // The Japanese character forces UTF-8 for the whole text. The line end and the final line end
    // survive the change, while the codec name is dropped.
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

    // U+D83D and U+DE00 are the two halves of 😀. Alone or in the wrong order they are no
    // character, yet the text area can hold them, so the stored form has to carry them up to the
    // encoder.
    const QString loneHigh = u"a"_s + QChar(0xD83D) + u"b"_s;
    const QString loneLowLast = u"a"_s + QChar(0xDE00);
    const TextFormat bare{Encoding::Utf8, LineEnd::Lf, false};
    const TextFormat japanese{Encoding::Legacy, LineEnd::Lf, false, "Shift_JIS"};
    QTest::newRow("UTF-8, a pair") << u"a😀"_s << bare << false << platform::Encoded::Exactly
                                   << "a\xF0\x9F\x98\x80"_ba;
    QTest::newRow("UTF-8, a lone high surrogate")
        << loneHigh << bare << true << platform::Encoded::Replaced << "a\xEF\xBF\xBD" "b"_ba;
    // The replaced half is followed by the LF the text has; the format's CrLf does not apply to
    // it, as no final line end is asked for.
    QTest::newRow("UTF-8 with mark, a lone low surrogate before a break")
        << loneLowLast + u"\n"_s << TextFormat{Encoding::Utf8WithMark, LineEnd::CrLf, false} << true
        << platform::Encoded::Replaced << "\xEF\xBB\xBF" "a\xEF\xBF\xBD\n"_ba;
    // Each half is replaced for itself, so U+FFFD, the bytes EF BF BD, appears twice.
    QTest::newRow("UTF-8, swapped pair") << QString(QChar(0xDE00)) + QChar(0xD83D) << bare << true
                                         << platform::Encoded::Replaced << "\xEF\xBF\xBD\xEF\xBF\xBD"_ba;
    // UTF-16 can write the half as it is, so the result is Exactly although the text counts as
    // unpaired: the two answers are independent of each other.
    QTest::newRow("UTF-16 holds a lone surrogate")
        << loneLowLast << TextFormat{Encoding::Utf16BE, LineEnd::Lf, false} << true << platform::Encoded::Exactly
        << QByteArray("\xFE\xFF\0a\xDE\x00", 6);
    // For a code page the answer is Unable and not Replaced as with UTF-8.
    QTest::newRow("Shift_JIS cannot hold one") << loneHigh << japanese << true << platform::Encoded::Unable
                                               << QByteArray();
    QTest::newRow("Shift_JIS, Cyrillic it holds") << u"Ёж"_s << japanese << false << platform::Encoded::Exactly
                                                  << "\x84\x46\x84\x77"_ba;
    // The half is the very last unit, so there is nothing after it to compare it with; an encoder
    // that waited for the other half would lose it here.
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
    QCOMPARE(platform::encode(platform::toStored(text), format, bytes), encoded);
    // After Unable the content of bytes is not compared; the empty cell in those rows is just a
    // filler.
    if (encoded != platform::Encoded::Unable)
        QTEST(bytes, "bytes");
}

void tst_TextFile::writeFallsBackToUtf8WhenTheEncodingCannotHoldTheText()
{
    const TextFormat format{Encoding::Windows1252, LineEnd::Lf, true};
    const TextFormat written = files.write(path(u"a.txt"_s), stored(u"café 日"_s), format).format;
    // Just the encoding changes. The text café 日 comes out in UTF-8 with the LF style and the
    // final line end that were asked for.
    QCOMPARE(written, (TextFormat{Encoding::Utf8, LineEnd::Lf, true}));
    QCOMPARE(bytesOf(path(u"a.txt"_s)), "caf\xC3\xA9 \xE6\x97\xA5\n"_ba);

    QCOMPARE(files.write(path(u"b.txt"_s), stored(u"café"_s), format).format, format);
    QCOMPARE(bytesOf(path(u"b.txt"_s)), "caf\xE9\n"_ba);
}

void tst_TextFile::writeReplacesTheFileAndKeepsItsPermissions()
{
    const QString file = path(u"kept.txt"_s);
    {
        // The inner block closes the file, and so flushes it, before its permissions change and
        // the save replaces it.
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("a much longer old content\r\n");
    }
    const auto permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    QVERIFY(QFile::setPermissions(file, permissions));

    files.write(file, stored(u"new"_s), TextFormat{});
    QCOMPARE(bytesOf(file), "new\r\n"_ba);
    // QFile::permissions also reports, in the User flags, what the current user may do. Those were
    // not among the flags set above and would make the comparison fail.
    QCOMPARE(QFile::permissions(file) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser), permissions);
    // The document is the one entry left, so a file made on the way to the new content would be
    // noticed.
    QCOMPARE(entriesOf(root), QStringList{u"kept.txt"_s});
}

void tst_TextFile::failedWriteLeavesTheOldFileAsItWas_data()
{
    QTest::addColumn<bool>("hardLink");
    // An ordinary file is replaced as a whole, while one with a second name has to be written
    // into, or the other name would keep the old text. Both ways must survive a failure, hence the
    // two rows.
    QTest::newRow("replaced by a new file") << false;
    QTest::newRow("written in place, a hard link") << true;
}

void tst_TextFile::failedWriteLeavesTheOldFileAsItWas()
{
    QFETCH(bool, hardLink);
    const QString file = path(u"old.txt"_s);
    files.write(file, stored(u"old"_s), TextFormat{});
    if (hardLink)
        QCOMPARE(::link(QFile::encodeName(file).constData(), QFile::encodeName(path(u"other.txt"_s)).constData()), 0);
    const QStringList entries = entriesOf(root);

    try {
        // The new content needs 102 bytes, 100 characters and CR LF, against a limit of 16, while
        // the 5 bytes of the old content stay below it. The object lives inside the try block, so
        // it is gone before the catch block starts its checks.
        const FileSizeLimit limit(16);
        files.write(file, stored(QString(100, u'x')), TextFormat{});
        QFAIL("a write past the file size limit succeeded");
    } catch (const platform::Error &error) {
        QCOMPARE(error.message(), u"Cannot save the file %1.\nNot all of the text could be written; the disk may be "
                                  u"full.\nThe file was left as it was."_s.arg(file));
    }
    QCOMPARE(bytesOf(file), "old\r\n"_ba);
    if (hardLink)
        QCOMPARE(bytesOf(path(u"other.txt"_s)), "old\r\n"_ba);
    // No new file left beside it, and no copy of the old content in the cache.
    QCOMPARE(entriesOf(root), entries);
    QCOMPARE(backups(), QStringList());
}

void tst_TextFile::runRowInChild(const QStringList &command, QProcessEnvironment environment)
{
    // The test function and the row tag together, as function:row, form the argument that makes
    // the child run this one row and no other.
    const QString function = QString::fromLatin1(QTest::currentTestFunction());
    const QString row = QString::fromLatin1(QTest::currentDataTag());
    // This variable is what makes init in the child use the parent's folder, and inChild() there
    // return true.
    environment.insert(u"PENWICK_TEST_FOLDER"_s, root);
    QProcess child;
    child.setProcessEnvironment(environment);
    // With both channels in one, whatever the child or the command in front of it prints ends up
    // in the message of a skip or failure.
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The command is a prefix such as setpriv or unshare with its options; the test program and
    // its argument follow as the command it is to run.
    child.start(command.first(),
                command.mid(1) + QStringList{QCoreApplication::applicationFilePath(), function + u':' + row});
    QVERIFY2(child.waitForFinished(60000), "the child process did not finish");
    const QString output = QString::fromLocal8Bit(child.readAll());
    // What starts the child found no way to run it.
    if (child.exitStatus() == QProcess::NormalExit && (child.exitCode() == 126 || child.exitCode() == 127))
        QSKIP(qPrintable(u"the child process could not run: "_s + output));
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(output));
    // A skipped row also ends with exit code 0, so the skip can be told just from the text, and
    // the parent repeats it with the child's output as the reason.
    if (output.contains(u"SKIP   : "_s))
        QSKIP(qPrintable(output));
    // Exit code 0 alone would not prove that this row ran; the PASS line with its name does. The
    // macros here return from this function and not from the test, so callers return right after
    // the call.
    QVERIFY2(output.contains(u"PASS   : tst_TextFile::%1(%2)"_s.arg(function, row)), qPrintable(output));
}

// Sets up `fixture` in the case folder: doc.txt holding the old content (or a pipe, a
// device, a socket, a link in its place) and what the row needs around it. For a row
// that a user saves, run as root, what the user would own is given to nobody. Says
// why the fixture cannot be made here in `lacking`.
void tst_TextFile::makeFixture(const QString &fixture, Saver saver, QString &lacking)
{
    // Ownership changes hands just when root prepares a row for a user. Otherwise whoever runs the
    // test owns the files already, and give does nothing.
    const bool forNobody = saver == Saver::User && ::geteuid() == 0;
    const QString dir = path(u"case"_s);
    QVERIFY(QDir().mkpath(dir));
    const QByteArray doc = QFile::encodeName(casePath(u"doc.txt"_s));
    // lchown changes the link itself, not the file it leads to, so a target has to be given away
    // by a call of its own.
    auto give = [&](const QString &file) {
        if (forNobody)
            QCOMPARE(::lchown(QFile::encodeName(file).constData(), nobody(), nogroup()), 0);
    };
    auto write = [](const QString &file) {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QCOMPARE(out.write(oldBytes), oldBytes.size());
    };

    // The umask may take bits away from the mode given here and to mknod; the chmod further down
    // sets it exactly.
    if (fixture == u"FIFO"_s) {
        QCOMPARE(::mkfifo(doc.constData(), 0640), 0);
    } else if (fixture == u"device"_s) {
        // The numbers of the null device, in the temporary folder.
        QCOMPARE(::mknod(doc.constData(), S_IFCHR | 0640, makedev(1, 3)), 0);
    } else if (fixture == u"socket"_s) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // sun_path is a small fixed array. The size must be strictly smaller to leave room for the
        // terminating zero, so a temporary folder with a very long path fails here instead of
        // overrunning it.
        QVERIFY(size_t(doc.size()) < sizeof address.sun_path);
        qstrcpy(address.sun_path, doc.constData());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        // bind makes the file of the socket, which stays when the descriptor is closed. Closing
        // comes before the check, because a failed check returns at once and would leave the
        // descriptor open.
        const int bound = ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
        ::close(fd);
        QCOMPARE(bound, 0);
    } else if (fixture == u"symlink"_s) {
        QVERIFY(QDir(dir).mkdir(u"real"_s));
        write(casePath(u"real/target.txt"_s));
        QCOMPARE(::symlink("real/target.txt", doc.constData()), 0);
        // The user must own the folder of the target as well, since a new file that replaces the
        // target has to be made there, not beside the link.
        give(casePath(u"real"_s));
        give(casePath(u"real/target.txt"_s));
        QCOMPARE(::chmod(QFile::encodeName(casePath(u"real/target.txt"_s)).constData(), 0640), 0);
    } else if (fixture == u"link leading nowhere"_s) {
        QCOMPARE(::symlink("missing.txt", doc.constData()), 0);
    } else {
        write(casePath(u"doc.txt"_s));
    }
    // In the sticky fixture file and folder stay root's, so that the user who saves owns neither;
    // that is what keeps him from replacing the file there.
    if (fixture != u"sticky folder"_s) {
        give(dir);
        give(casePath(u"doc.txt"_s));
    }
    // chmod follows links: for the first of these fixtures it would act on the target, and for the
    // second it would fail because there is none.
    if (fixture != u"symlink"_s && fixture != u"link leading nowhere"_s)
        QCOMPARE(::chmod(doc.constData(), 0640), 0);

    if (fixture == u"hard link"_s) {
        QCOMPARE(::link(doc.constData(), QFile::encodeName(casePath(u"other.txt"_s)).constData()), 0);
    } else if (fixture == u"another owner"_s) {
        QCOMPARE(::chown(doc.constData(), nobody(), nogroup()), 0);
    } else if (fixture == u"read-only file"_s) {
        QCOMPARE(::chmod(doc.constData(), 0444), 0);
    } else if (fixture == u"write-only file"_s) {
        QCOMPARE(::chmod(doc.constData(), 0200), 0);
    } else if (fixture == u"ACL"_s) {
        // Setting the list also changes the mode: its mask takes the place of the group bits, so
        // 0640 becomes 0660.
        const QByteArray acl = aclForNobody();
        if (::setxattr(doc.constData(), "system.posix_acl_access", acl.constData(), size_t(acl.size()), 0) != 0)
            lacking = u"the file system of the temporary folder has no ACLs"_s;
    } else if (fixture == u"extended attribute"_s) {
        if (::setxattr(doc.constData(), "user.origin", "penwick", 7, 0) != 0)
            lacking = u"the file system of the temporary folder has no extended attributes"_s;
    } else if (fixture == u"set-id and sticky bits"_s) {
        // This has to come after give, because a change of owner can clear the set-id bits.
        QCOMPARE(::chmod(doc.constData(), 07755), 0);
    } else if (fixture == u"read-only folder"_s) {
        // The file may be written but nothing can be made beside it, so writing into the file is
        // the one way left to save it.
        QCOMPARE(::chmod(doc.constData(), 0644), 0);
        QCOMPARE(::chmod(QFile::encodeName(dir).constData(), 0555), 0);
    } else if (fixture == u"sticky folder"_s) {
        // Root's file that anyone may write, in a folder where anyone may make files.
        QCOMPARE(::chmod(doc.constData(), 0666), 0);
        // In a sticky folder a user may add files but may not rename or remove those of others, so
        // root's file cannot be replaced and is written in place.
        QCOMPARE(::chmod(QFile::encodeName(dir).constData(), 01777), 0);
    }
}

void tst_TextFile::saveKeepsWhatThePathIs_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<Saver>("saver");
    QTest::addColumn<QString>("name");     // the path saved, in the case folder
    QTest::addColumn<QString>("refusal");  // empty: the save goes through
    QTest::addColumn<bool>("inPlace");     // the file keeps its inode
    QTest::addColumn<int>("mode");         // of what the path leads to, before and after
    QTest::addColumn<QString>("alsoAt");   // another name that shows the same bytes

    const QString doc = u"doc.txt"_s;
    const QString noPermission = u"You do not have permission to write it.\nThe file was left as it was."_s;
    const QString notPlain = u"It is not a plain file."_s;
    QTest::newRow("ordinary file") << u"ordinary"_s << Saver::Anyone << doc << QString() << false << 0640 << QString();
    QTest::newRow("ordinary file of a user") << u"ordinary"_s << Saver::User << doc << QString() << false << 0640
                                             << QString();
    // A link stays a link; the file it leads to gets the text and keeps its mode.
    QTest::newRow("symlink") << u"symlink"_s << Saver::Anyone << doc << QString() << false << 0640
                             << u"real/target.txt"_s;
    // Nothing is made where it leads.
    QTest::newRow("link leading nowhere") << u"link leading nowhere"_s << Saver::Anyone << doc
                                          << u"It is a link to %case/missing.txt, which does not exist."_s << false
                                          << 0 << QString();
    // The link count has to stay 2 and both names have to show the new text, which works just if
    // the inode stays.
    QTest::newRow("hard link, both names see the text")
        << u"hard link"_s << Saver::Anyone << doc << QString() << true << 0640 << u"other.txt"_s;
    // Root saves a file that belongs to nobody. The file gets a new inode, and the test requires
    // that it still has the old owner and group.
    QTest::newRow("another owner, saved by root")
        << u"another owner"_s << Saver::Root << doc << QString() << false << 0640 << QString();
    QTest::newRow("read-only file, saved by root")
        << u"read-only file"_s << Saver::Root << doc << QString() << false << 0444 << QString();
    // The folder belongs to the user, so replacing the file would be possible. The refusal shows
    // that the permission of the file itself decides.
    QTest::newRow("read-only file of a user") << u"read-only file"_s << Saver::User << doc << noPermission << false
                                              << 0444 << QString();
    // Its old content could not be set aside.
    QTest::newRow("write-only file of a user")
        << u"write-only file"_s << Saver::User << doc
        << u"You do not have permission to read it.\nThe file was left as it was."_s << false << 0200 << QString();
    // The ACL gives the group bits its mask, rw.
    QTest::newRow("ACL") << u"ACL"_s << Saver::Anyone << doc << QString() << false << 0660 << QString();
    QTest::newRow("extended attribute") << u"extended attribute"_s << Saver::Anyone << doc << QString() << false
                                        << 0640 << QString();
    QTest::newRow("set-id and sticky bits") << u"set-id and sticky bits"_s << Saver::Anyone << doc << QString()
                                            << false << 07755 << QString();
    QTest::newRow("set-id and sticky bits of a user") << u"set-id and sticky bits"_s << Saver::User << doc
                                                      << QString() << false << 07755 << QString();
    QTest::newRow("FIFO") << u"FIFO"_s << Saver::Anyone << doc << notPlain << false << 0640 << QString();
    QTest::newRow("device like the null device")
        << u"device"_s << Saver::Root << doc << notPlain << false << 0640 << QString();
    QTest::newRow("socket") << u"socket"_s << Saver::Anyone << doc << notPlain << false << 0640 << QString();
    QTest::newRow("writable file in a read-only folder")
        << u"read-only folder"_s << Saver::User << doc << QString() << true << 0644 << QString();
    // There is no file before or after, so the mode of 0 is not compared. The test puts the path
    // of the case folder in place of %case, as the path is not yet known when the table is built.
    QTest::newRow("new file in a read-only folder") << u"read-only folder"_s << Saver::User << u"new.txt"_s
                                                    << u"The folder %case cannot be written."_s << false << 0
                                                    << QString();
    QTest::newRow("root's writable file in a sticky folder, saved by a user")
        << u"sticky folder"_s << Saver::User << doc << QString() << true << 0666 << QString();
}

void tst_TextFile::saveKeepsWhatThePathIs()
{
    QFETCH(QString, fixture);
    QFETCH(Saver, saver);
    QFETCH(QString, name);
    QFETCH(QString, refusal);
    QFETCH(bool, inPlace);
    QFETCH(int, mode);
    QFETCH(QString, alsoAt);
    const bool asRoot = ::geteuid() == 0;

    // A child finds the fixture already made by its parent and goes straight on to the save below.
    if (!inChild()) {
        if (saver == Saver::Root && !asRoot)
            QSKIP("only root can set this up and save it");
        if (fixture == u"sticky folder"_s && !asRoot)
            QSKIP("only root can give the file another owner");
        QString lacking;
        makeFixture(fixture, saver, lacking);
        // A failed check inside makeFixture returns from that function alone, so the failure has
        // to be asked for here before going on with half a fixture.
        if (QTest::currentTestFailed())
            return;
        if (!lacking.isEmpty())
            QSKIP(qPrintable(lacking));
        if (saver == Saver::User && asRoot) {
            if (QStandardPaths::findExecutable(u"setpriv"_s).isEmpty())
                QSKIP("setpriv is missing, so the save cannot run as a user");
            // The child as nobody: it must reach the folder and this program, and have a
            // cache folder.
            QCOMPARE(::chmod(QFile::encodeName(root).constData(), 0755), 0);
            // User, group and additional groups are all given up; a group kept from root could
            // still open files that nobody may not.
            const QStringList asNobody{u"--reuid=nobody"_s, u"--regid=nogroup"_s, u"--clear-groups"_s, u"--"_s};
            // A trial run as nobody checks that the folder and the program can be reached. It
            // needs test -x for both: a temporary folder or a build folder inside a closed home
            // folder leads to a skip and not to a failure.
            if (QProcess::execute(u"setpriv"_s, asNobody + QStringList{u"test"_s, u"-x"_s, root, u"-a"_s, u"-x"_s,
                                                                       QCoreApplication::applicationFilePath()})
                != 0) {
                QSKIP("nobody cannot reach the temporary folder or this test program here");
            }
            // The cache folder made by init belongs to root and is closed to others. This one lies
            // beside the case folder, not in it, so it does not turn up in the listing of entries.
            QVERIFY(QDir().mkpath(path(u"cache"_s)));
            QCOMPARE(::chown(QFile::encodeName(path(u"cache"_s)).constData(), nobody(), nogroup()), 0);
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(u"XDG_CACHE_HOME"_s, path(u"cache"_s));
            runRowInChild(QStringList{u"setpriv"_s} + asNobody, environment);
            // The child has done the comparisons, and its result has been taken over, so the
            // parent has nothing left to check.
            return;
        }
    }

    const QString file = casePath(name);
    // Taken after the setup and right before the save; whatever differs afterwards is the work of
    // the save.
    const PathState before = stateOf(file);
    const QStringList entries = entriesOf(path(u"case"_s));
    QString message;
    try {
        files.write(file, stored(u"new"_s), lf);
    } catch (const platform::Error &error) {
        message = error.message();
    }
    // Without a refusal any message is a failure and is shown; with one, the whole text must
    // match, the line naming the file included.
    if (refusal.isEmpty())
        QVERIFY2(message.isEmpty(), qPrintable(message));
    else
        QCOMPARE(message, u"Cannot save the file %1.\n"_s.arg(file) + QString(refusal).replace(u"%case"_s, path(u"case"_s)));

    const PathState after = stateOf(file);
    QCOMPARE(after.exists, before.exists);
    // Nothing left beside the file, no copy of its old content in the cache.
    QCOMPARE(entriesOf(path(u"case"_s)), entries);
    QCOMPARE(backups(), QStringList());
    // This is the way out for the new file that was refused. A link that leads nowhere goes on,
    // with zeros in followed on both sides, which agree with its mode of 0.
    if (!before.exists)
        return;
    // A link stays a link, a pipe a pipe.
    QCOMPARE(after.link.st_mode & S_IFMT, before.link.st_mode & S_IFMT);
    QCOMPARE(after.followed.st_mode & S_IFMT, before.followed.st_mode & S_IFMT);
    // The state before is compared with the table too, so a fixture that did not get its mode is
    // not taken for a fault of the save.
    QCOMPARE(before.followed.st_mode & 07777, mode_t(mode));
    QCOMPARE(after.followed.st_mode & 07777, mode_t(mode));
    QCOMPARE(after.followed.st_uid, before.followed.st_uid);
    QCOMPARE(after.followed.st_gid, before.followed.st_gid);
    QCOMPARE(after.followed.st_nlink, before.followed.st_nlink);
    // An unchanged inode number means that the file was written into, a new one that it was
    // replaced. A refused save must leave the old one, whatever the inPlace column says.
    QCOMPARE(after.followed.st_ino == before.followed.st_ino, inPlace || !refusal.isEmpty());
    QVERIFY(after.attributes == before.attributes);
    if (S_ISREG(before.followed.st_mode))
        QCOMPARE(after.bytes, refusal.isEmpty() ? "new\n"_ba : before.bytes);
    // Reading through the other name tells apart a save that reached the shared file from one that
    // put a separate file in its place.
    if (!alsoAt.isEmpty())
        QCOMPARE(bytesOf(casePath(alsoAt)), after.bytes);
}

void tst_TextFile::writingInPlaceSetsTheOldContentAsideUntilItIsDone()
{
    const QString file = path(u"doc.txt"_s);
    files.write(file, stored(u"old"_s), lf);
    // The second name makes this a save in place, the case in which content is set aside in the
    // cache folder.
    QCOMPARE(::link(QFile::encodeName(file).constData(), QFile::encodeName(path(u"other.txt"_s)).constData()), 0);

    // While the new text is set aside, the old content waits in a private file beside it.
    QStringList aside;
    QByteArray asideBytes;
    QList<mode_t> asideModes;
    mode_t folderMode = 0;
    // The callback runs in the middle of the save, which makes the files set aside visible from
    // here. It looks at them after the first put and before the second, and copies what it finds
    // into the variables outside.
    platform::saveFile(file, [&](const std::function<void(QByteArrayView)> &put) {
        put("new ");
        aside = backups();
        for (const QString &name : aside) {
            const QString backup = qEnvironmentVariable("XDG_CACHE_HOME") + u"/Penwick/"_s + name;
            if (name.endsWith(u".old"_s))
                asideBytes = bytesOf(backup);
            struct stat st{};
            ::stat(QFile::encodeName(backup).constData(), &st);
            asideModes << (st.st_mode & 07777);
            ::stat(QFile::encodeName(QFileInfo(backup).path()).constData(), &st);
            folderMode = st.st_mode & 07777;
        }
        put("text");
    });
    QCOMPARE(aside.size(), 2);
    // The listing is sorted, so .new stands before .old; the two names differ in nothing but these
    // last four characters.
    QVERIFY2(aside[0].startsWith(u"doc.txt."_s) && aside[0].endsWith(u".new"_s), qPrintable(aside[0]));
    QCOMPARE(aside[1], aside[0].chopped(4) + u".old"_s);
    QCOMPARE(asideBytes, "old\n"_ba);
    // The copies hold the text of the document, so no one but the owner may read them, and the
    // folder is closed to others as well.
    QCOMPARE(asideModes, QList<mode_t>({0600, 0600}));
    QCOMPARE(folderMode, mode_t(0700));
    // saveFile writes the bytes just as put gets them, so no final line end is added here.
    QCOMPARE(bytesOf(path(u"other.txt"_s)), "new text"_ba);
    QCOMPARE(backups(), QStringList());

    // A write that stops half-way puts the old content back.
    try {
        // The beginning is 18 bytes long and the content to be kept 8, so remains of it would be
        // seen. The exception must come through with its own message, not wrapped into one about a
        // failed save.
        platform::saveFile(file, [](const std::function<void(QByteArrayView)> &put) {
            put("a longer beginning");
            throw platform::Error(u"stopped"_s);
        });
        QFAIL("the save went through");
    } catch (const platform::Error &error) {
        QCOMPARE(error.message(), u"stopped"_s);
    }
    QCOMPARE(bytesOf(file), "new text"_ba);
    QCOMPARE(bytesOf(path(u"other.txt"_s)), "new text"_ba);
    QCOMPARE(backups(), QStringList());
}

void tst_TextFile::aNewFileGetsTheDefaultMode()
{
    // The umask belongs to the whole process, so the guard sets it back even when a check below
    // returns early; otherwise later tests would make their files with the wrong mode.
    const mode_t previous = ::umask(022);
    const auto restore = qScopeGuard([&] { ::umask(previous); });
    files.write(path(u"shared.txt"_s), stored(u"text"_s), lf);
    ::umask(077);
    files.write(path(u"private.txt"_s), stored(u"text"_s), lf);

    struct stat st{};
    QCOMPARE(::stat(QFile::encodeName(path(u"shared.txt"_s)).constData(), &st), 0);
    // Both modes are 0666 less the bits of the umask: 022 leaves 0644 and 077 leaves 0600.
    QCOMPARE(st.st_mode & 07777, mode_t(0644));
    QCOMPARE(::stat(QFile::encodeName(path(u"private.txt"_s)).constData(), &st), 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0600));
}

void tst_TextFile::aFullDiskFailsTheSaveAndLeavesTheFileAsItWas_data()
{
    QTest::addColumn<bool>("hardLink");
    QTest::newRow("replaced by a new file") << false;
    QTest::newRow("written in place, a hard link") << true;
}

void tst_TextFile::aFullDiskFailsTheSaveAndLeavesTheFileAsItWas()
{
    QFETCH(bool, hardLink);
    // The variable tells the two runs apart: unset, this is the parent, which prepares the folder
    // and starts the child; set, it is the child, which mounts and fills the disk.
    const QString disk = qEnvironmentVariable("PENWICK_TEST_DISK");
    if (disk.isEmpty()) {
        if (::geteuid() != 0)
            QSKIP("only root can mount a small file system to fill");
        // The child mounts its disk in a mount namespace of its own, seen by no one else.
        const QStringList unshare{u"--mount"_s, u"--propagation"_s, u"private"_s, u"--"_s};
        // Whether a mount namespace can be made depends on the system as well as on the user, so
        // running true in one is tried first and a failure skips the row.
        if (QStandardPaths::findExecutable(u"unshare"_s).isEmpty()
            || QProcess::execute(u"unshare"_s, unshare + QStringList{u"true"_s}) != 0) {
            QSKIP("there is no mount namespace to fill a disk in here");
        }
        QVERIFY(QDir(root).mkdir(u"disk"_s));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"PENWICK_TEST_DISK"_s, path(u"disk"_s));
        runRowInChild(QStringList{u"unshare"_s} + unshare, environment);
        return;
    }
    if (::mount("tmpfs", QFile::encodeName(disk).constData(), "tmpfs", 0, "size=64k") != 0)
        QSKIP(qPrintable(u"a small file system cannot be mounted here: "_s + qt_error_string(errno)));
    // The child has to unmount before it ends its part, and the guard does so after a failed check
    // or a skip too.
    const auto unmount = qScopeGuard([&] { ::umount(QFile::encodeName(disk).constData()); });

    const QString file = disk + u"/doc.txt"_s;
    // The old content is 4001 bytes, one page of 4096; the new content of 16001 bytes needs four,
    // so it cannot fit into the room the old one takes.
    files.write(file, stored(QString(4000, u'o')), lf);
    if (hardLink)
        QCOMPARE(::link(QFile::encodeName(file).constData(), QFile::encodeName(disk + u"/other.txt"_s).constData()), 0);
    {
        // Whatever room is left goes to a filler.
        QFile filler(disk + u"/filler"_s);
        // Without a buffer a failed write shows in its return value at once; a buffered one would
        // take the block and fail later.
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'f');
        // Ends at the first block that is not written in full. The filler stays, so it is part of
        // the entries compared before and after.
        while (filler.write(block) == block.size()) {
        }
    }
    const PathState before = stateOf(file);
    const QStringList entries = entriesOf(disk);

    try {
        files.write(file, stored(QString(16000, u'n')), lf);
        QFAIL("the save onto a full disk went through");
    } catch (const platform::Error &error) {
        QCOMPARE(error.message(), u"Cannot save the file %1.\nNot all of the text could be written; the disk may be "
                                  u"full.\nThe file was left as it was."_s.arg(file));
    }
    const PathState after = stateOf(file);
    QCOMPARE(after.bytes, before.bytes);
    // The inode is the same in both rows: the replaced file was never exchanged, and the one with
    // two names is written into anyway.
    QCOMPARE(after.followed.st_ino, before.followed.st_ino);
    QCOMPARE(entriesOf(disk), entries);
    QCOMPARE(backups(), QStringList());
}

void tst_TextFile::writeFailuresNameTheFileAndTheReason_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    // For the first row it is the folder of the file that is missing; for the second the path
    // itself is a folder, the one the test makes.
    QTest::newRow("folder missing") << u"missing/a.txt"_s << u"does not exist"_s;
    QTest::newRow("a folder") << u"sub"_s << u"It is a folder"_s;
}

void tst_TextFile::writeFailuresNameTheFileAndTheReason()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    QVERIFY(QDir(root).mkdir(u"sub"_s));
    try {
        files.write(path(name), stored(u"text"_s), TextFormat{});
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
    // This device never comes to an end, so it has to be refused for what it is before any reading
    // starts.
    QTest::newRow("a device") << u"/dev/zero"_s << u"not a plain file"_s;
    QTest::newRow("larger than the text area holds") << u"huge.txt"_s << u"larger than 2 GB"_s;
    QTest::newRow("no permission") << u"locked.txt"_s << u"permission"_s;
}

void tst_TextFile::readFailuresNameTheFileAndTheReason()
{
    QFETCH(QString, file);
    QFETCH(QString, reason);
    QVERIFY(QDir(root).mkdir(u"sub"_s));
    {
        // Sparse: it takes no room on the disk.
        QFile huge(path(u"huge.txt"_s));
        QVERIFY(huge.open(QIODevice::WriteOnly));
        // That is 2147483648 bytes, the smallest size this test expects to be refused as larger
        // than 2 GB.
        QVERIFY(huge.resize(qint64(1) << 31));
        QFile locked(path(u"locked.txt"_s));
        QVERIFY(locked.open(QIODevice::WriteOnly));
        // The owner may write but not read, so the refusal comes from the missing read permission
        // and not from a missing file.
        QVERIFY(locked.setPermissions(QFile::WriteOwner));
    }
    if (file == u"locked.txt"_s && geteuid() == 0)
        QSKIP("root reads every file");

    // The device is given by its full path; the other names are taken relative to the temporary
    // folder.
    const QString full = file.startsWith(u'/') ? file : path(file);
    try {
        files.read(full);
        QFAIL("the read succeeded");
    } catch (const platform::Error &error) {
        QVERIFY2(error.message().contains(full), qPrintable(error.message()));
        QVERIFY2(error.message().contains(reason), qPrintable(error.message()));
    }
}

// An application object is needed because the tests ask it for the path of this program to start
// the child; without a GUI it also runs where there is no display.
QTEST_GUILESS_MAIN(tst_TextFile)
#include "tst_textfile.moc"
