#include "TextCodec.h"

#include "Decoders.h"

#include <QCoreApplication>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QtEndian>

#include <uchardet.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

namespace platform {

namespace {

// The context of this file's messages for translation.
struct Messages
{
    Q_DECLARE_TR_FUNCTIONS(platform::TextFile)
};

// Text is converted in chunks of about this many bytes, so that no conversion holds
// a second copy of a large text.
constexpr qsizetype chunkBytes = qsizetype(1) << 16;

bool isC1Control(char16_t unit)
{
    return unit >= 0x80 && unit < 0xA0;
}

// A code page whose converters keep a state from one character to the next (shifts
// and escapes), or where a line feed's byte may be part of a character: read whole.
bool readsWhole(const QByteArray &codec)
{
    const QByteArray name = codec.toUpper();
    return name.contains("2022") || name.startsWith("HZ") || name.startsWith("UTF");
}

// A guessed code page is kept only when it reads the bytes without a fault, gives no
// C1 control characters (what an ISO 8859 page makes of bytes that were meant for a
// Windows page) and encodes the text back to exactly the same bytes. The bytes are
// taken a few lines at a time, each chunk ending after a line feed, which ends a
// character in every such page: no chunk's text is held longer than it takes.
bool decodeLegacy(QByteArrayView bytes, const QByteArray &codec, QByteArray &stored)
{
    QStringDecoder decoder(codec.constData(), QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QStringEncoder encoder(codec.constData(), QStringConverter::Flag::Stateless);
    if (!decoder.isValid() || !encoder.isValid())
        return false;
    const bool whole = readsWhole(codec);
    // Room for the most a byte can make (three, as a half-width katakana), which costs
    // only address space where it is not written.
    stored = QByteArray();
    stored.reserve(std::min<qsizetype>(3 * bytes.size(), qsizetype(2) << 30));
    for (qsizetype at = 0; at < bytes.size();) {
        qsizetype end = bytes.size();
        if (!whole && at + chunkBytes < bytes.size()) {
            const void *lf = std::memchr(bytes.data() + at + chunkBytes, '\n', size_t(bytes.size() - at - chunkBytes));
            if (lf)
                end = static_cast<const char *>(lf) - bytes.data() + 1;
        }
        const QByteArrayView chunk = bytes.sliced(at, end - at);
        const QString text = decoder.decode(chunk);
        if (decoder.hasError())
            return false;
        const char16_t *units = reinterpret_cast<const char16_t *>(text.utf16());
        if (std::any_of(units, units + text.size(), isC1Control))
            return false;
        const QByteArray back = encoder.encode(text);
        if (encoder.hasError() || back != chunk)
            return false;
        appendStored(text, stored);
        at = end;
    }
    stored.squeeze();
    return true;
}

// Leaves one line end out of the text and takes the style of the first one.
void takeLineEnds(Document &document)
{
    const char *const data = document.stored.constData() + document.from;
    const qsizetype size = document.stored.size() - document.from;
    const char *lf = static_cast<const char *>(std::memchr(data, '\n', size_t(size)));
    const char *cr = static_cast<const char *>(std::memchr(data, '\r', size_t((lf ? lf : data + size) - data)));
    if (cr)
        document.format.lineEnd = cr + 1 < data + size && cr[1] == '\n' ? LineEnd::CrLf : LineEnd::Cr;
    else if (lf)
        document.format.lineEnd = LineEnd::Lf;
    const QByteArrayView text(data, size);
    document.format.finalLineEnd = true;
    LineEnd finalStyle = LineEnd::CrLf;
    if (text.endsWith("\r\n")) {
        document.length = size - 2;
    } else if (text.endsWith('\n') || text.endsWith('\r')) {
        document.length = size - 1;
        finalStyle = text.endsWith('\n') ? LineEnd::Lf : LineEnd::Cr;
    } else {
        document.length = size;
        document.format.finalLineEnd = false;
    }
    if (document.format.finalLineEnd && finalStyle != document.format.lineEnd)
        document.format.finalLineEndStyle = finalStyle;
}

QByteArrayView lineEndText(LineEnd style)
{
    switch (style) {
    case LineEnd::Lf:
        return "\n";
    case LineEnd::Cr:
        return "\r";
    case LineEnd::CrLf:
        break;
    }
    return "\r\n";
}

// Gathers small pieces of output into writes of a useful size; large ones go out as
// they are, without a copy.
class Output
{
public:
    explicit Output(const std::function<void(QByteArrayView)> &put) : m_put(put) { m_buffer.reserve(bufferSize); }

    void add(QByteArrayView bytes)
    {
        if (bytes.size() >= bufferSize / 4) {
            flush();
            m_put(bytes);
            return;
        }
        if (m_buffer.size() + bytes.size() > bufferSize)
            flush();
        m_buffer.append(bytes);
    }
    // Room for `size` bytes at the end of the buffer, to be taken with `commit`.
    char *room(qsizetype size)
    {
        if (m_buffer.size() + size > bufferSize)
            flush();
        const qsizetype at = m_buffer.size();
        m_buffer.resize(at + size);
        return m_buffer.data() + at;
    }
    void commit(const char *end) { m_buffer.truncate(end - m_buffer.constData()); }
    void flush()
    {
        if (!m_buffer.isEmpty())
            m_put(m_buffer);
        m_buffer.truncate(0);
    }

private:
    static constexpr qsizetype bufferSize = qsizetype(1) << 20;
    const std::function<void(QByteArrayView)> &m_put;
    QByteArray m_buffer;
};

// Stored UTF-8 as it lies, each unpaired surrogate as U+FFFD.
bool writeUtf8(QByteArrayView piece, Output &out, bool &replaced)
{
    if (piece.isEmpty())
        return true;
    const char *p = piece.data();
    const char *const end = p + piece.size();
    const char *from = p;
    while ((p = static_cast<const char *>(std::memchr(p, 0xED, size_t(end - p))))) {
        if (end - p < 3 || quint8(p[1]) < 0xA0) {
            ++p;
            continue;
        }
        out.add(QByteArrayView(from, p));
        out.add("\xEF\xBF\xBD");
        replaced = true;
        p += 3;
        from = p;
    }
    out.add(QByteArrayView(from, end));
    return true;
}

// Cuts a piece into chunks that end on character boundaries and hands each, in UTF-16,
// to `convert`; false as soon as `convert` is.
template <typename Convert>
bool forEachChunk(QByteArrayView piece, std::array<char16_t, chunkBytes> &units, Convert &&convert)
{
    for (qsizetype at = 0; at < piece.size();) {
        qsizetype end = std::min(piece.size(), at + chunkBytes);
        while (end < piece.size() && end > at && (quint8(piece[end]) & 0xC0) == 0x80)
            --end;
        if (end == at)
            end = std::min(piece.size(), at + chunkBytes);
        const char16_t *last = fromStored(piece.sliced(at, end - at), units.data());
        if (!convert(QStringView(units.data(), last)))
            return false;
        at = end;
    }
    return true;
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

Encoded encode(const StoredPieces &pieces, const TextFormat &format, const std::function<void(QByteArrayView)> &put)
{
    Output out(put);
    bool replaced = false;
    std::function<bool(QByteArrayView)> write;
    std::array<char16_t, chunkBytes> units;
    std::optional<QStringEncoder> encoder;

    switch (format.encoding) {
    case Encoding::Utf8:
    case Encoding::Utf8WithMark:
        if (format.encoding == Encoding::Utf8WithMark)
            out.add("\xEF\xBB\xBF");
        write = [&](QByteArrayView piece) { return writeUtf8(piece, out, replaced); };
        break;
    case Encoding::Utf16LE:
    case Encoding::Utf16BE: {
        const bool littleEndian = format.encoding == Encoding::Utf16LE;
        out.add(littleEndian ? QByteArrayView("\xFF\xFE") : QByteArrayView("\xFE\xFF"));
        write = [&, littleEndian](QByteArrayView piece) {
            return forEachChunk(piece, units, [&](QStringView chunk) {
                char *to = out.room(2 * chunk.size());
                if (littleEndian)
                    qToLittleEndian<char16_t>(chunk.utf16(), chunk.size(), to);
                else
                    qToBigEndian<char16_t>(chunk.utf16(), chunk.size(), to);
                out.commit(to + 2 * chunk.size());
                return true;
            });
        };
        break;
    }
    case Encoding::Windows1252:
        write = [&](QByteArrayView piece) {
            return forEachChunk(piece, units, [&](QStringView chunk) {
                char *const begin = out.room(chunk.size());
                char *to = begin;
                for (const QChar c : chunk) {
                    const char16_t unit = c.unicode();
                    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) {
                        *to++ = char(unit);
                        continue;
                    }
                    const auto found = std::find(cp1252High.begin(), cp1252High.end(), unit);
                    if (found == cp1252High.end()) {
                        out.commit(begin);
                        return false;
                    }
                    *to++ = char(0x80 + (found - cp1252High.begin()));
                }
                out.commit(to);
                return true;
            });
        };
        break;
    case Encoding::Legacy:
        // Stateless, so that each chunk is flushed: otherwise the encoder holds a high
        // surrogate at the end of the text back for a partner that never comes, and
        // drops it unreported. Chunks end on characters, so no pair is cut.
        encoder.emplace(format.codecName.constData(), QStringConverter::Flag::Stateless);
        if (!encoder->isValid())
            return Encoded::Unable;
        write = [&](QByteArrayView piece) {
            return forEachChunk(piece, units, [&](QStringView chunk) {
                char *const begin = out.room(encoder->requiredSpace(chunk.size()));
                char *const end = encoder->appendToBuffer(begin, chunk);
                out.commit(encoder->hasError() ? begin : end);
                return !encoder->hasError();
            });
        };
        break;
    }
    if (!write || !pieces(write) || (format.finalLineEnd && !write(lineEndText(format.finalLineEndStyle.value_or(format.lineEnd))))) {
        out.flush();
        return Encoded::Unable;
    }
    out.flush();
    return replaced ? Encoded::Replaced : Encoded::Exactly;
}

Encoded encode(QByteArrayView stored, const TextFormat &format, QByteArray &bytes)
{
    bytes.clear();
    return encode(
        [stored](const std::function<bool(QByteArrayView)> &put) { return put(stored); }, format,
        [&](QByteArrayView piece) { bytes.append(piece); });
}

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

Document decode(QByteArray bytes)
{
    Document document;
    bool decoded = false;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        document.scan = scanUtf8(QByteArrayView(bytes).sliced(3), scanPieceBytes);
        decoded = document.scan.utf8;
        if (decoded) {
            document.stored = bytes;
            document.from = 3;
        }
        document.format.encoding = Encoding::Utf8WithMark;
    } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        const bool littleEndian = bytes[0] == '\xFF';
        decoded = bytes.size() % 2 == 0;
        if (decoded)
            storeUtf16(bytes, 2, littleEndian, document.stored);
        document.format.encoding = littleEndian ? Encoding::Utf16LE : Encoding::Utf16BE;
    } else {
        document.scan = scanUtf8(bytes, scanPieceBytes);
        decoded = document.scan.utf8;
        document.format.encoding = Encoding::Utf8;
        if (decoded) {
            document.stored = bytes;
        } else {
            const QByteArray codec = guessLegacyEncoding(bytes);
            if (!codec.isEmpty() && !isWindows1252(codec)) {
                // A page of one byte a character by its table; the others by Qt's converters.
                if (const std::optional<ByteTable> table = singleByteTable(codec))
                    decoded = storeSingleByte(bytes, 0, *table, document.stored);
                else
                    decoded = decodeLegacy(bytes, codec, document.stored);
            }
            if (decoded) {
                document.format.encoding = Encoding::Legacy;
                document.format.codecName = codec;
            }
        }
    }
    // A file that is none of these, or whose mark does not fit what follows, is read
    // byte for byte, the mark's bytes included.
    if (!decoded) {
        storeSingleByte(bytes, 0, windows1252(), document.stored);
        document.format.encoding = Encoding::Windows1252;
    }
    takeLineEnds(document);
    return document;
}

std::optional<Document> decodeUtf16File(int fd, qsizetype size)
{
    Document document;
    const std::optional<bool> littleEndian = storeUtf16File(fd, size, document.stored);
    if (!littleEndian)
        return std::nullopt;
    document.format.encoding = *littleEndian ? Encoding::Utf16LE : Encoding::Utf16BE;
    takeLineEnds(document);
    return document;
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
