// Decoding and encoding documents. Whatever a file holds, it is read without a fault
// and saved back in its own encoding byte for byte, every line end as it was.
// A text, whatever 16-bit units it holds, is written in each encoding or refused, and
// reads back as it was; the one exception is UTF-8, which writes each unpaired
// surrogate as U+FFFD and says so. (No file read as UTF-8 holds an unpaired surrogate: the decoder refuses
// encoded surrogates, and such a file is read byte for byte in a code page.)
#include "FuzzCheck.h"
#include "platform/TextCodec.h"

#include <QStringDecoder>

#include <array>
#include <cstdint>

using platform::Document;
using platform::Encoded;
using platform::Encoding;
using platform::LineEnd;
using platform::TextFormat;

namespace {

QString lineEndText(LineEnd style)
{
    switch (style) {
    case LineEnd::Lf:
        return QStringLiteral("\n");
    case LineEnd::Cr:
        return QStringLiteral("\r");
    case LineEnd::CrLf:
        break;
    }
    return QStringLiteral("\r\n");
}

// The text read with the line end that was left out of it.
QString withFinalLineEnd(const Document &document)
{
    return document.text() + platform::fromStored(QByteArrayView(document.stored).sliced(document.from + document.length));
}

QString withoutUnpairedSurrogates(QStringView text)
{
    QString out = text.toString();
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (out[i].isHighSurrogate() && i + 1 < out.size() && out[i + 1].isLowSurrogate())
            ++i;
        else if (out[i].isSurrogate())
            out[i] = QChar::ReplacementCharacter;
    }
    return out;
}

void readThenSave(QByteArrayView file)
{
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString decoded = utf8.decode(file); // the conversion runs only when its result is taken
    Q_UNUSED(decoded);
    fuzzCheck(platform::isUtf8(file) == !utf8.hasError(), "UTF-8 is told apart as Qt's own decoder tells it");

    const Document document = platform::decode(QByteArray::fromRawData(file.data(), file.size()));
    QByteArray saved;
    fuzzCheck(platform::encode(document.storedText(), document.format, saved) == Encoded::Exactly,
              "a document read can be saved in its own encoding as it stands");
    fuzzCheck(!platform::encodingName(document.format).isEmpty(), "every encoding read has a name");
    fuzzCheck(saved == file, "a file comes back byte for byte, every line end as it was");
}

void writeThenRead(QStringView text, const TextFormat &format)
{
    const QByteArray stored = platform::toStored(text);
    fuzzCheck(platform::fromStored(stored) == text, "every text is stored and given back unit for unit");
    fuzzCheck(platform::hasUnpairedSurrogates(stored) == platform::hasUnpairedSurrogates(text),
              "the stored text tells its unpaired surrogates");
    QByteArray bytes;
    const Encoded encoded = platform::encode(stored, format, bytes);
    const bool unicode = format.encoding != Encoding::Windows1252 && format.encoding != Encoding::Legacy;
    const bool utf8 = format.encoding == Encoding::Utf8 || format.encoding == Encoding::Utf8WithMark;
    if (unicode) {
        const Encoded expected = utf8 && platform::hasUnpairedSurrogates(text) ? Encoded::Replaced : Encoded::Exactly;
        fuzzCheck(encoded == expected, "UTF-8 replaces exactly the unpaired surrogates, UTF-16 holds every text");
    } else {
        fuzzCheck(encoded != Encoded::Replaced, "a code page holds a text or refuses it");
        if (encoded == Encoded::Unable)
            return;
    }

    const Document document = platform::decode(bytes);
    QString expected = utf8 ? withoutUnpairedSurrogates(text) : text.toString();
    if (format.finalLineEnd)
        expected += lineEndText(format.lineEnd);
    // A text that starts with U+FEFF, written as UTF-8 without a mark, reads back as
    // UTF-8 with a mark.
    if (format.encoding == Encoding::Utf8 && expected.startsWith(QChar(0xFEFF))) {
        fuzzCheck(document.format.encoding == Encoding::Utf8WithMark, "a leading U+FEFF reads as a mark");
        expected.remove(0, 1);
    } else if (unicode) {
        fuzzCheck(document.format.encoding == format.encoding, "a Unicode encoding reads back as itself");
    }
    if (document.format.encoding == format.encoding || (unicode && document.format.encoding == Encoding::Utf8WithMark)) {
        if (!unicode && document.format.codecName != format.codecName)
            return;
        fuzzCheck(withFinalLineEnd(document) == expected, "a text written reads back with its characters and line breaks");
    }
    // What was written is a file like any other.
    readThenSave(bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView file(data, qsizetype(size));
    readThenSave(file);

    // The same bytes as a text: 16-bit units, lone surrogates and all; the first byte
    // chooses the line-end style and whether there is a final line end.
    if (size < 1)
        return 0;
    const LineEnd style = std::array{LineEnd::CrLf, LineEnd::Lf, LineEnd::Cr}[data[0] % 3];
    const bool finalLineEnd = data[0] & 0x10;
    QString text((size - 1) / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(char16_t(data[1 + 2 * i] | data[2 + 2 * i] << 8));
    for (const Encoding encoding : {Encoding::Utf8, Encoding::Utf8WithMark, Encoding::Utf16LE, Encoding::Utf16BE,
                                    Encoding::Windows1252})
        writeThenRead(text, TextFormat{encoding, style, finalLineEnd});
    for (const char *codec : {"windows-1251", "Shift_JIS", "GB18030"})
        writeThenRead(text, TextFormat{Encoding::Legacy, style, finalLineEnd, codec});
    return 0;
}
