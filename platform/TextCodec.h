#pragma once

#include "StoredText.h"
#include "Utf8Scan.h"

#include <QByteArray>
#include <QString>

#include <optional>

#include <functional>

namespace platform {

// How a document's characters are stored in its file.
enum class Encoding {
    Utf8,           // no byte-order mark
    Utf8WithMark,   // EF BB BF first
    Utf16LE,        // FF FE first
    Utf16BE,        // FE FF first
    Windows1252,    // one byte a character, every byte value mapped
    Legacy,         // another code page, guessed from the bytes: TextFormat::codecName
};

enum class LineEnd { CrLf, Lf, Cr };

// What a file looked like apart from its text, so that it is written back the same way.
// The default is a new document: UTF-8, CR LF, and one CR LF after the last line.
struct TextFormat
{
    Encoding encoding = Encoding::Utf8;
    LineEnd lineEnd = LineEnd::CrLf;
    bool finalLineEnd = true;
    QByteArray codecName;   // for Encoding::Legacy: the name Qt's converters know, such as "windows-1251"
    /// The final line end's own style where it is not lineEnd's (a file with mixed line
    /// ends), so that it is written back as it was.
    std::optional<LineEnd> finalLineEndStyle;

    friend bool operator==(const TextFormat &, const TextFormat &) = default;
};

// A document as the text area keeps it: its text in stored UTF-8 (see StoredText.h),
// each line break as the file had it, without the one final line end.
struct Document
{
    QByteArray stored;    // holds the text: the file's own bytes when it is UTF-8
    qsizetype from = 0;   // where the text starts in `stored`: past a byte-order mark
    qsizetype length = 0; // the text's bytes
    TextFormat format;
    /// The pieces of `stored` from `from` on, counted as it was read, where that was
    /// done (a UTF-8 file); the final line end left out of the text may be in them.
    TextScan scan;

    QByteArrayView storedText() const { return QByteArrayView(stored).sliced(from, length); }
    /// The text in UTF-16, for tests and small callers.
    QString text() const { return fromStored(storedText()); }
};

/// The code page that `bytes` (no byte-order mark, not UTF-8) were most likely written
/// in, as a name Qt's converters know ("windows-1251", "Shift_JIS"); empty when there is
/// no likely guess. Only a guess: keep it only if the bytes decode and encode back exactly.
QByteArray guessLegacyEncoding(QByteArrayView bytes);

/// The document in `bytes`: decoded by its byte-order mark, else as UTF-8 when that is
/// valid, else in the guessed code page when the text it gives encodes back to exactly
/// these bytes, else as Windows-1252, so every file decodes and no byte is lost. A UTF-8
/// file's text is `bytes` itself, shared. The line-end style is that of the first line
/// end; one final line end is left out of the text.
Document decode(QByteArray bytes);

/// The document of the open file `fd` of `size` bytes when it is a large UTF-16 file
/// with its mark, decoded as it is read, without the file's bytes held whole; nothing
/// for any other file, or when the file changed or could not be read meanwhile (a
/// read whole then tells).
std::optional<Document> decodeUtf16File(int fd, qsizetype size);

// What encode made of a text.
enum class Encoded {
    Exactly,        // every character as it stands
    Replaced,       // unpaired surrogates, which no UTF-8 can hold, written as U+FFFD
    Unable,         // the encoding cannot hold a character of the text; bytes unspecified
};

/// Hands `put` the bytes of the stored text of `pieces` in `format`, in pieces: each line
/// break as it stands, then a final line end in the format's style when the format has
/// one. UTF-8 text goes out as it lies, without a copy. Unable stops at the character
/// the encoding cannot hold, after some bytes may have gone out.
Encoded encode(const StoredPieces &pieces, const TextFormat &format, const std::function<void(QByteArrayView)> &put);
/// The same, into `bytes`.
Encoded encode(QByteArrayView stored, const TextFormat &format, QByteArray &bytes);

/// True when the text holds a surrogate without its partner: no encoding but UTF-16
/// can write it, UTF-8 writes U+FFFD in its place.
bool hasUnpairedSurrogates(QStringView text);

/// A short name of the format's encoding for messages, such as "Windows-1252".
QString encodingName(const TextFormat &format);

} // namespace platform
