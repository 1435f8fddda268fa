#include "TextFile.h"

#include "FileAccess.h"

#include <QCoreApplication>

#include <new>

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
    FileBytes file = readWhole(path);
    try {
        return {decode(file.bytes), file.identity};
    } catch (const std::bad_alloc &) {
        failToOpen(path, Messages::tr("There is not enough memory to read it."));
    }
}

SavedDocument QtTextFile::write(const QString &path, const QString &text, const TextFormat &format,
                                const std::optional<FileIdentity> &expected)
{
    TextFormat written = format;
    QByteArray bytes;
    try {
        if (encode(text, written, bytes) == Encoded::Unable) {
            written = TextFormat{Encoding::Utf8, written.lineEnd, written.finalLineEnd};
            encode(text, written, bytes);
        }
    } catch (const std::bad_alloc &) {
        failToSave(path, Messages::tr("There is not enough memory to save it."), identityOf(path).exists);
    }
    const FileIdentity identity = saveFile(
        path, [&](const std::function<void(QByteArrayView)> &put) { put(bytes); }, expected);
    return {written, identity};
}

} // namespace platform
