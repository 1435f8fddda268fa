#include "TextFile.h"

#include "Error.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSaveFile>

#include <limits>
#include <new>

namespace platform {

namespace {

// The context of this file's messages for translation.
struct Messages
{
    Q_DECLARE_TR_FUNCTIONS(platform::TextFile)
};

[[noreturn]] void fail(const char *what, const QString &path, QString reason, const char *after = nullptr)
{
    if (!reason.isEmpty())
        reason[0] = reason[0].toUpper();
    if (!reason.endsWith(u'.'))
        reason += u'.';
    QString message = (qstrcmp(what, "open") == 0 ? Messages::tr("Cannot open the file %1.\n%2")
                                                  : Messages::tr("Cannot save the file %1.\n%2"))
                          .arg(path, reason);
    if (after)
        message += u'\n' + Messages::tr(after);
    throw Error(message);
}

// The text area counts positions in 32-bit integers, and no decoding makes more
// characters than the file has bytes.
constexpr qint64 largestFile = std::numeric_limits<int>::max();

} // namespace

Document QtTextFile::read(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        fail("open", path, Messages::tr("The file does not exist."));
    if (info.isDir())
        fail("open", path, Messages::tr("It is a folder, not a file."));
    // Devices and pipes have no end to read up to.
    if (!info.isFile())
        fail("open", path, Messages::tr("It is not a plain file."));
    if (info.size() > largestFile)
        fail("open", path, Messages::tr("It is larger than 2 GB, more than the editor can hold."));

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (file.error() == QFileDevice::PermissionsError)
            fail("open", path, Messages::tr("You do not have permission to read it."));
        fail("open", path, file.errorString());
    }
    try {
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            fail("open", path, file.errorString());
        return decode(bytes);
    } catch (const std::bad_alloc &) {
        fail("open", path, Messages::tr("There is not enough memory to read it."));
    }
}

TextFormat QtTextFile::write(const QString &path, const QString &text, const TextFormat &format)
{
    const QFileInfo info(path);
    const char *unchanged =
        info.exists() ? QT_TRANSLATE_NOOP("platform::TextFile", "The file was left as it was.") : nullptr;
    if (info.isDir())
        fail("save", path, Messages::tr("It is a folder."));
    const QFileInfo folder(info.absolutePath());
    if (!folder.isDir())
        fail("save", path, Messages::tr("The folder %1 does not exist.").arg(folder.filePath()));

    TextFormat written = format;
    QByteArray bytes;
    try {
        if (encode(text, written, bytes) == Encoded::Unable) {
            written = TextFormat{Encoding::Utf8, written.lineEnd, written.finalLineEnd};
            encode(text, written, bytes);
        }
    } catch (const std::bad_alloc &) {
        fail("save", path, Messages::tr("There is not enough memory to save it."), unchanged);
    }

    QSaveFile file(path);
    // Unbuffered, so that a short write (a full disk) shows at the write: a buffered
    // QSaveFile on Qt 6.4 can commit a cut-off file and report success.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        if ((info.exists() && !info.isWritable()) || !folder.isWritable())
            fail("save", path, Messages::tr("You do not have permission to write it."), unchanged);
        fail("save", path, file.errorString(), unchanged);
    }
    if (file.write(bytes) != bytes.size()) {
        fail("save", path,
             file.error() != QFileDevice::NoError ? file.errorString()
                                                  : Messages::tr("Not all of the text could be written; the disk may be full."),
             unchanged);
    }
    if (!file.commit())
        fail("save", path, file.errorString(), unchanged);
    return written;
}

} // namespace platform
