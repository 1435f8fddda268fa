#include "TextFile.h"

#include "FileAccess.h"
#include "InterruptedSave.h"

#include <QCoreApplication>

#include <new>
#include <utility>

namespace platform {

namespace {

// The context of this file's messages for translation.
struct Messages
{
    Q_DECLARE_TR_FUNCTIONS(platform::TextFile)
};

} // namespace

OpenedDocument QtTextFile::read(const QString &path)
{
    // A large UTF-16 file is decoded as it is read, never held whole.
    std::optional<Document> streamed;
    FileBytes file = readWhole(path, [&](int fd, qsizetype size) {
        streamed = decodeUtf16File(fd, size);
        return streamed.has_value();
    });
    if (streamed)
        return {std::move(*streamed), file.identity};
    try {
        return {decode(std::move(file.bytes)), file.identity};
    } catch (const std::bad_alloc &) {
        failToOpen(path, Messages::tr("There is not enough memory to read it."));
    }
}

SavedDocument QtTextFile::write(const QString &path, const StoredPieces &text, const TextFormat &format,
                                const std::optional<FileIdentity> &expected)
{
    SavedDocument saved{format, {}, false};
    TextFormat &written = saved.format;
    // A code page may not hold every character: a first pass that writes nothing finds
    // out before the file is touched.
    if (format.encoding == Encoding::Windows1252 || format.encoding == Encoding::Legacy) {
        try {
            if (encode(text, written, [](QByteArrayView) {}) == Encoded::Unable)
                written = TextFormat{Encoding::Utf8, written.lineEnd, written.finalLineEnd, {}, written.finalLineEndStyle};
        } catch (const std::bad_alloc &) {
            failToSave(path, Messages::tr("There is not enough memory to save it."), identityOf(path).exists);
        }
    }
    saved.identity = saveFile(
        path,
        [&](const std::function<void(QByteArrayView)> &put) {
            saved.replaced = encode(text, written, put) == Encoded::Replaced;
        },
        expected);
    return saved;
}

void QtTextFile::settleInterruptedSaves(MessageBox &messages, const QString &path)
{
    platform::settleInterruptedSaves(messages, path);
}

} // namespace platform
