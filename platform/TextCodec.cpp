#include "TextCodec.h"

#include <QCoreApplication>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QtEndian>

#include <uchardet.h>

#include <algorithm>
#include <array>
#include <cstdint>

namespace platform {

namespace {

// Windows-1252 as the WHATWG Encoding Standard has it: 0x80..0x9F, with the five
// bytes the code page leaves unassigned mapped to the C1 controls of the same value.
constexpr std::array<char16_t, 32> cp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The context of this file's messages for translation.
struct Messages
{
    Q_DECLARE_TR_FUNCTIONS(platform::TextFile)
};

constexpr auto utf8Flags = QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;

// UTF-8 is decoded in slices so that a file that is not UTF-8 stops early; a slice
// never ends inside a multi-byte sequence.
constexpr qsizetype utf8Slice = qsizetype(1) << 20;

bool decodeUtf8(QByteArrayView bytes, QString &text)
{
    QStringDecoder decoder(QStringConverter::Utf8, utf8Flags);
    text = QString(decoder.requiredSpace(bytes.size()), Qt::Uninitialized);
    QChar *const begin = text.data();
    QChar *out = begin;
    qsizetype at = 0;
    while (at < bytes.size()) {
        const qsizetype limit = std::min(at + utf8Slice, bytes.size());
        qsizetype end = limit;
        while (end < bytes.size() && end > at && (quint8(bytes[end]) & 0xC0) == 0x80)
            --end;
        if (end == at)
            end = limit;
        out = decoder.appendToBuffer(out, bytes.sliced(at, end - at));
        if (decoder.hasError())
            return false;
        at = end;
    }
    text.resize(out - begin);
    return true;
}

bool decodeUtf16(QByteArrayView bytes, bool littleEndian, QString &text)
{
    if (bytes.size() % 2 != 0)
        return false;
    // Every sequence of 16-bit units is a QString, unpaired surrogates included, so
    // the file comes back unit for unit.
    text = QString(bytes.size() / 2, Qt::Uninitialized);
    if (littleEndian)
        qFromLittleEndian<char16_t>(bytes.data(), text.size(), text.data());
    else
        qFromBigEndian<char16_t>(bytes.data(), text.size(), text.data());
    return true;
}

// Every byte's character, so that decoding is one lookup a byte.
constexpr std::array<char16_t, 256> cp1252Table = [] {
    std::array<char16_t, 256> table{};
    for (int byte = 0; byte < 256; ++byte)
        table[byte] = byte >= 0x80 && byte < 0xA0 ? cp1252High[byte - 0x80] : char16_t(byte);
    return table;
}();

QString decodeWindows1252(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    for (const char c : bytes)
        *out++ = cp1252Table[quint8(c)];
    return text;
}

bool isC1Control(char16_t unit)
{
    return unit >= 0x80 && unit < 0xA0;
}

// A guessed code page is kept only when it reads the bytes without a fault, gives no
// C1 control characters (what an ISO 8859 page makes of bytes that were meant for a
// Windows page) and encodes the text back to exactly the same bytes.
bool decodeLegacy(QByteArrayView bytes, const QByteArray &codec, QString &text)
{
    QStringDecoder decoder(codec.constData(), QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    if (!decoder.isValid())
        return false;
    text = decoder.decode(bytes);
    if (decoder.hasError())
        return false;
    const char16_t *units = reinterpret_cast<const char16_t *>(text.utf16());
    if (std::any_of(units, units + text.size(), isC1Control))
        return false;
    QStringEncoder encoder(codec.constData(), QStringConverter::Flag::Stateless);
    const QByteArray back = encoder.encode(text);
    return !encoder.hasError() && back == bytes;
}

// Takes one line end off the end of the text and returns the style of the first one.
void takeLineEnds(Document &document)
{
    QString &text = document.text;
    const QChar *const data = text.constData();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        if (data[i] == u'\n') {
            document.format.lineEnd = LineEnd::Lf;
            break;
        }
        if (data[i] == u'\r') {
            document.format.lineEnd = i + 1 < size && data[i + 1] == u'\n' ? LineEnd::CrLf : LineEnd::Cr;
            break;
        }
    }
    document.format.finalLineEnd = true;
    if (text.endsWith(u"\r\n"))
        text.chop(2);
    else if (text.endsWith(u'\n') || text.endsWith(u'\r'))
        text.chop(1);
    else
        document.format.finalLineEnd = false;
}

QStringView lineEndText(LineEnd style)
{
    switch (style) {
    case LineEnd::Lf:
        return u"\n";
    case LineEnd::Cr:
        return u"\r";
    case LineEnd::CrLf:
        break;
    }
    return u"\r\n";
}

// Hands `put` the text between line breaks and the style's line end in place of each
// break, in order; stops at the first part that `put` cannot write.
template <typename Put>
bool forEachPart(QStringView text, const TextFormat &format, Put &&put)
{
    const QStringView lineEnd = lineEndText(format.lineEnd);
    qsizetype start = 0;
    qsizetype cr = text.indexOf(u'\r');
    qsizetype lf = text.indexOf(u'\n');
    while (cr >= 0 || lf >= 0) {
        const qsizetype at = cr < 0 ? lf : lf < 0 ? cr : std::min(cr, lf);
        if (!put(text.sliced(start, at - start)) || !put(lineEnd))
            return false;
        start = at + (text[at] == u'\r' && at + 1 < text.size() && text[at + 1] == u'\n' ? 2 : 1);
        if (cr >= 0 && cr < start)
            cr = text.indexOf(u'\r', start);
        if (lf >= 0 && lf < start)
            lf = text.indexOf(u'\n', start);
    }
    if (!put(text.sliced(start)))
        return false;
    return !format.finalLineEnd || put(lineEnd);
}

// Room for the encoded text: line ends never grow except a lone CR or LF that becomes
// CR LF, which the bounds below allow for.
qsizetype roomFor(qsizetype length, qsizetype bytesPerUnit, const TextFormat &format)
{
    const qsizetype perUnit = format.lineEnd == LineEnd::CrLf ? 2 * bytesPerUnit : bytesPerUnit;
    return 4 + perUnit * (length + 2);
}

// True when every line break of the text is CR LF already: a CR is always followed
// by an LF and an LF always follows a CR. Branch-free, so the loop vectorises.
bool onlyCrLfBreaks(QStringView text)
{
    const qsizetype size = text.size();
    if (size == 0)
        return true;
    const char16_t *chars = text.utf16();
    std::uint16_t lone = (chars[0] == u'\n') | (chars[size - 1] == u'\r');
    for (qsizetype i = 1; i < size; ++i)
        lone |= std::uint16_t((chars[i] == u'\n') != (chars[i - 1] == u'\r'));
    return lone == 0;
}

Encoded encodeUtf8(QStringView text, const TextFormat &format, QByteArray &bytes)
{
    QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // Three bytes a unit at most, which also covers a lone break written as CR LF.
    bytes = QByteArray(4 + encoder.requiredSpace(text.size() + 2), Qt::Uninitialized);
    char *const begin = bytes.data();
    char *out = begin;
    if (format.encoding == Encoding::Utf8WithMark) {
        for (const char c : {'\xEF', '\xBB', '\xBF'})
            *out++ = c;
    }
    // A text whose breaks are all in the file's style already (what the text area
    // gives for a CR LF file) is encoded in one piece rather than line by line.
    if (format.lineEnd == LineEnd::CrLf && onlyCrLfBreaks(text)) {
        out = encoder.appendToBuffer(out, text);
        if (format.finalLineEnd)
            out = encoder.appendToBuffer(out, u"\r\n");
    } else {
        forEachPart(text, format, [&](QStringView part) {
            out = encoder.appendToBuffer(out, part);
            return true;
        });
    }
    bytes.truncate(out - begin);
    // The encoder's only fault is an unpaired surrogate, which it writes as U+FFFD.
    return encoder.hasError() ? Encoded::Replaced : Encoded::Exactly;
}

Encoded encodeUtf16(QStringView text, const TextFormat &format, QByteArray &bytes)
{
    const bool littleEndian = format.encoding == Encoding::Utf16LE;
    bytes = QByteArray(roomFor(text.size(), 2, format), Qt::Uninitialized);
    char *const begin = bytes.data();
    char *out = begin;
    const char16_t mark = 0xFEFF;
    const auto put = [&](QStringView part) {
        if (littleEndian)
            qToLittleEndian<char16_t>(part.utf16(), part.size(), out);
        else
            qToBigEndian<char16_t>(part.utf16(), part.size(), out);
        out += 2 * part.size();
        return true;
    };
    put(QStringView(&mark, 1));
    forEachPart(text, format, put);
    bytes.truncate(out - begin);
    return Encoded::Exactly;
}

Encoded encodeWindows1252(QStringView text, const TextFormat &format, QByteArray &bytes)
{
    bytes = QByteArray(roomFor(text.size(), 1, format), Qt::Uninitialized);
    char *const begin = bytes.data();
    char *out = begin;
    const bool done = forEachPart(text, format, [&](QStringView part) {
        for (const QChar c : part) {
            const char16_t unit = c.unicode();
            if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) {
                *out++ = char(unit);
                continue;
            }
            const auto found = std::find(cp1252High.begin(), cp1252High.end(), unit);
            if (found == cp1252High.end())
                return false;
            *out++ = char(0x80 + (found - cp1252High.begin()));
        }
        return true;
    });
    bytes.truncate(out - begin);
    return done ? Encoded::Exactly : Encoded::Unable;
}

// Stateless, so that each part is flushed: otherwise the encoder holds a high surrogate
// at the end of the text back for a partner that never comes, and drops it unreported.
Encoded encodeLegacy(QStringView text, const TextFormat &format, QByteArray &bytes)
{
    QStringEncoder encoder(format.codecName.constData(), QStringConverter::Flag::Stateless);
    if (!encoder.isValid())
        return Encoded::Unable;
    // Most code pages take a byte a character; the buffer grows for those that take more.
    bytes = QByteArray(text.size() + 16, Qt::Uninitialized);
    qsizetype used = 0;
    forEachPart(text, format, [&](QStringView part) {
        const qsizetype room = encoder.requiredSpace(part.size());
        if (bytes.size() - used < room)
            bytes.resize(std::max(2 * bytes.size(), used + room));
        used = encoder.appendToBuffer(bytes.data() + used, part) - bytes.data();
        return !encoder.hasError();
    });
    bytes.truncate(used);
    return encoder.hasError() ? Encoded::Unable : Encoded::Exactly;
}

// How much of a file the guess looks at: the detector reads a few MB a second, and
// 64 KiB of text is plenty to tell a code page by.
constexpr qsizetype guessSample = 64 * 1024;

bool sameName(const QByteArray &name, const char *other)
{
    return name.compare(other, Qt::CaseInsensitive) == 0;
}

bool isWindows1252(const QByteArray &codec)
{
    return sameName(codec, "windows-1252");
}

// The Windows page that an ISO 8859 page guessed for bytes in 0x80..0x9F stands for:
// there the ISO page has only control characters, the Windows page has letters.
QByteArray windowsPageFor(const QByteArray &iso)
{
    static constexpr std::array<std::pair<const char *, const char *>, 7> pages = {{
        {"ISO-8859-1", "windows-1252"},
        {"ISO-8859-2", "windows-1250"},
        {"ISO-8859-7", "windows-1253"},
        {"ISO-8859-8", "windows-1255"},
        {"ISO-8859-9", "windows-1254"},
        {"ISO-8859-13", "windows-1257"},
        {"ISO-8859-15", "windows-1252"},
    }};
    for (const auto &[isoName, windowsName] : pages) {
        if (sameName(iso, isoName))
            return windowsName;
    }
    return iso;
}

} // namespace

QByteArray guessLegacyEncoding(QByteArrayView bytes)
{
    // ASCII bytes are the same in every code page the detector knows, so it looks at
    // the text from the first byte that is not ASCII, which starts a character.
    const auto first = std::find_if(bytes.begin(), bytes.end(), [](char c) { return quint8(c) >= 0x80; });
    if (first == bytes.end())
        return {};
    const QByteArrayView sample = bytes.sliced(first - bytes.begin()).first(
        std::min<qsizetype>(guessSample, bytes.end() - first));

    QByteArray guess;
    if (uchardet_t detector = uchardet_new()) {
        if (uchardet_handle_data(detector, sample.data(), size_t(sample.size())) == 0) {
            uchardet_data_end(detector);
            guess = uchardet_get_charset(detector);
        }
        uchardet_delete(detector);
    }
    // Bytes that are not UTF-8 are no guess of UTF-8 or ASCII either. The old Mac code
    // pages are all but gone from plain-text files, and the detector names them mostly
    // for a few words of Western text ("Grüße" as Mac Cyrillic).
    if (guess.isEmpty() || sameName(guess, "ASCII") || sameName(guess, "UTF-8") || guess.toUpper().startsWith("MAC"))
        return {};
    if (guess.toUpper().startsWith("ISO-8859-")
        && (sameName(guess, "ISO-8859-1")
            || std::any_of(bytes.begin(), bytes.end(), [](char c) { return isC1Control(quint8(c)); })))
        guess = windowsPageFor(guess);
    // Qt's name for it, where the converters know it ("WINDOWS-1251" is "windows-1251").
    const QStringDecoder decoder(guess.constData());
    if (!decoder.isValid())
        return {};
    if (const char *name = decoder.name())
        guess = name;
    return guess;
}

Document decode(QByteArrayView bytes)
{
    Document document;
    bool decoded = false;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        decoded = decodeUtf8(bytes.sliced(3), document.text);
        document.format.encoding = Encoding::Utf8WithMark;
    } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        const bool littleEndian = bytes[0] == '\xFF';
        decoded = decodeUtf16(bytes.sliced(2), littleEndian, document.text);
        document.format.encoding = littleEndian ? Encoding::Utf16LE : Encoding::Utf16BE;
    } else {
        decoded = decodeUtf8(bytes, document.text);
        document.format.encoding = Encoding::Utf8;
        if (!decoded) {
            const QByteArray codec = guessLegacyEncoding(bytes);
            if (!codec.isEmpty() && !isWindows1252(codec) && decodeLegacy(bytes, codec, document.text)) {
                decoded = true;
                document.format.encoding = Encoding::Legacy;
                document.format.codecName = codec;
            }
        }
    }
    // A file that is none of these, or whose mark does not fit what follows, is read
    // byte for byte, the mark's bytes included.
    if (!decoded) {
        document.text = decodeWindows1252(bytes);
        document.format.encoding = Encoding::Windows1252;
    }
    takeLineEnds(document);
    return document;
}

Encoded encode(QStringView text, const TextFormat &format, QByteArray &bytes)
{
    switch (format.encoding) {
    case Encoding::Utf8:
    case Encoding::Utf8WithMark:
        return encodeUtf8(text, format, bytes);
    case Encoding::Utf16LE:
    case Encoding::Utf16BE:
        return encodeUtf16(text, format, bytes);
    case Encoding::Windows1252:
        return encodeWindows1252(text, format, bytes);
    case Encoding::Legacy:
        return encodeLegacy(text, format, bytes);
    }
    return Encoded::Unable;
}

bool hasUnpairedSurrogates(QStringView text)
{
    const char16_t *units = text.utf16();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        if (!QChar::isSurrogate(units[i]))
            continue;
        if (!QChar::isHighSurrogate(units[i]) || i + 1 == size || !QChar::isLowSurrogate(units[i + 1]))
            return true;
        ++i;
    }
    return false;
}

QString encodingName(const TextFormat &format)
{
    switch (format.encoding) {
    case Encoding::Utf8:
        return QStringLiteral("UTF-8");
    case Encoding::Utf8WithMark:
        return Messages::tr("UTF-8 with byte-order mark");
    case Encoding::Utf16LE:
        return QStringLiteral("UTF-16 LE");
    case Encoding::Utf16BE:
        return QStringLiteral("UTF-16 BE");
    case Encoding::Windows1252:
        return QStringLiteral("Windows-1252");
    case Encoding::Legacy:
        return QString::fromLatin1(format.codecName);
    }
    return {};
}

} // namespace platform
