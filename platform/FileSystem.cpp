/*
 * Carries out the low-level steps of reading, writing, flushing and locking files, and words their
 * errors. copyBytes reads a piece, hashes it if asked, and hands it to writeAll for the same
 * offset. Both return an errno value, which leaves the caller free to clean up first, while
 * failWrite and flush throw a Failure. Descriptors stay the caller's to close.
 */
#include "FileSystem.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <new>

#include <fcntl.h>

namespace platform::files {

QString errorText(int error)
{
    return qt_error_string(error);
}

QString sentence(QString text)
{
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    if (!text.endsWith(u'.'))
        text += u'.';
    return text;
}

FileIdentity identityFrom(const struct stat &st, bool symlink)
{
    // Matched by position, so the order must stay the one FileIdentity takes.
    return {true,
            symlink,
            quint64(st.st_dev),
            quint64(st.st_ino),
            qint64(st.st_size),
            qint64(st.st_mtim.tv_sec),
            qint64(st.st_mtim.tv_nsec),
            qint64(st.st_ctim.tv_sec),
            qint64(st.st_ctim.tv_nsec)};
}

bool diskFull(int error)
{
    // A used-up quota and a file over the size limit get the same message as a full disk.
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

void failWrite(int error)
{
    throw Failure{diskFull(error) ? Messages::tr("Not all of the text could be written; the disk may be full.")
                                  : errorText(error)};
}

int writeAll(int fd, QByteArrayView bytes, off_t offset)
{
    const char *data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        // One call may write less than asked, so the loop goes on from where it stopped; 3 GiB
        // takes at least three calls.
        const ssize_t written = ::pwrite(fd, data, size_t(std::min<qsizetype>(left, 1 << 30)), offset);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // No errno comes with a count of zero, and trying again could loop forever.
        if (written == 0)
            return ENOSPC;
        data += written;
        left -= written;
        offset += written;
    }
    return 0;
}

int copyBytes(int from, int to, off_t size, QCryptographicHash *hash)
{
    QByteArray buffer;
    try {
        buffer.resize(qsizetype(std::min<off_t>(size, 1 << 20)));
    } catch (const std::bad_alloc &) {
        return ENOMEM;
    }
    off_t offset = 0;
    while (offset < size) {
        const ssize_t got =
            ::pread(from, buffer.data(), size_t(std::min<off_t>(buffer.size(), size - offset)), offset);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (got == 0)
            break;
        const QByteArrayView piece(buffer.constData(), got);
        if (hash)
            hash->addData(piece);
        if (const int error = writeAll(to, piece, offset))
            return error;
        offset += got;
    }
    return 0;
}

void flush(int fd)
{
    // A delayed allocation can find the disk full only here.
    if (::fsync(fd) != 0)
        failWrite(errno);
}

Lock lockFile(int fd, int waitMilliseconds)
{
    // The zeroed l_len means up to the end of the file, and F_OFD_SETLK requires l_pid to be 0.
    struct flock lock{};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET; // the whole file, however long it grows
    const QDeadlineTimer deadline(waitMilliseconds);
    int pause = 1;
    for (;;) {
        if (::fcntl(fd, F_OFD_SETLK, &lock) == 0)
            return Lock::Held;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EACCES)
            return Lock::Unsupported; // ENOLCK, EINVAL, EOPNOTSUPP: no locks here
        // Checked after the attempt, so a wait of 0 still tries once.
        if (deadline.hasExpired())
            return Lock::Busy;
        // A save of a large file takes seconds: no need to ask the kernel more often.
        QThread::msleep(ulong(std::min<qint64>(pause, std::max<qint64>(1, deadline.remainingTime()))));
        // Pauses grow 1, 2, 4, 8, 16, 32, then stay at 50 ms.
        pause = std::min(pause * 2, 50);
    }
}

} // namespace platform::files
