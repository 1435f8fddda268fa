#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// How a document's characters are stored in its file.
enum class Encoding {
    Utf8,           // no byte-order mark
    Utf8WithMark,   // EF BB BF first
    Utf16LE,        // FF FE first
    Utf16BE,        // FE FF first
    Windows1252,    // one byte a character, every byte value mapped
};

enum class LineEnd { CrLf, Lf, Cr };

// What a file looked like apart from its text, so that it is written back the same way.
// The default is a new document: UTF-8, CR LF, and one CR LF after the last line.
struct TextFormat
{
    Encoding encoding = Encoding::Utf8;
    LineEnd lineEnd = LineEnd::CrLf;
    bool finalLineEnd = true;

    friend bool operator==(const TextFormat &, const TextFormat &) = default;
};

struct Document
{
    QString text;       // the file's characters without its one final line end
    TextFormat format;
};

/// The document in `bytes`: decoded by its byte-order mark, else as UTF-8 when that is
/// valid, else as Windows-1252, so every file decodes and no byte is lost. The line-end
/// style is that of the first line end; one final line end is taken off the text.
Document decode(QByteArrayView bytes);

/// `text` in `format`: each line break (CR LF, a lone CR or a lone LF) is written in the
/// format's style, with a final line end when the format has one. Returns false, and
/// leaves `bytes` unspecified, when the encoding cannot hold a character of the text.
bool encode(QStringView text, const TextFormat &format, QByteArray &bytes);

/// A short name of the encoding for messages, such as "Windows-1252".
QString encodingName(Encoding encoding);

} // namespace platform
