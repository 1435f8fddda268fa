/*
 * Loads a regular file into one buffer and takes its identity from the same open descriptor, so
 * that the two belong together. The path is checked first for a precise message, then opened and
 * checked again, since it may lead elsewhere by then. The caller's taker gets the open file before
 * any reading here; if it declines, a bulk read is followed by a loop that runs until the end of
 * the file. Failures of these steps leave through failToOpen as an Error.
 */
#include "FileAccess.h"

#include "FileSystem.h"
#include "ParallelRead.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Reading a document file whole (saving it is FileSave.cpp's).
namespace platform {

using namespace files;

namespace {

// The text area counts positions in 32-bit integers, and no decoding makes more
// characters than the file has bytes.
constexpr qint64 largestFile = std::numeric_limits<int>::max();

} // namespace

FileIdentity identityOf(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st{};
    // Looks at the path itself, not through a link; a path that cannot be looked at gives a
    // default identity, not an error.
    if (::lstat(name.constData(), &st) != 0)
        return {};
    if (!S_ISLNK(st.st_mode))
        return identityFrom(st, false);
    struct stat target{};
    // A link that leads nowhere is known by the link itself.
    return ::stat(name.constData(), &target) == 0 ? identityFrom(target, true) : identityFrom(st, true);
}

FileChanged::FileChanged(const QString &path, const FileIdentity &now, QString leadsTo, QString linkOwner)
    : Error(Messages::tr("The file %1 was changed by another program after it was opened.").arg(path)),
      m_now(now),
      m_leadsTo(std::move(leadsTo)),
      m_linkOwner(std::move(linkOwner))
{
}

void failToOpen(const QString &path, const QString &reason)
{
    throw Error(Messages::tr("Cannot open the file %1.\n%2").arg(path, sentence(reason)));
}

FileBytes readWhole(const QString &path, const FileTaker &take)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st{};
    if (::stat(name.constData(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            failToOpen(path, Messages::tr("The file does not exist."));
        if (errno == EACCES)
            failToOpen(path, Messages::tr("You do not have permission to read it."));
        failToOpen(path, errorText(errno));
    }
    if (S_ISDIR(st.st_mode))
        failToOpen(path, Messages::tr("It is a folder, not a file."));
    // Devices and pipes have no end to read up to.
    if (!S_ISREG(st.st_mode))
        failToOpen(path, Messages::tr("It is not a plain file."));
    if (st.st_size > largestFile)
        failToOpen(path, Messages::tr("It is larger than 2 GB, more than the editor can hold."));

    // Without O_NONBLOCK the open would wait for a writer if a pipe had taken the file's place
    // since the check above.
    const Fd file(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!file) {
        if (errno == EACCES)
            failToOpen(path, Messages::tr("You do not have permission to read it."));
        failToOpen(path, errorText(errno));
    }
    // From here on st describes the open file, whatever the path leads to now; the size and
    // identity below rest on it.
    if (::fstat(file.get(), &st) != 0)
        failToOpen(path, errorText(errno));
    if (!S_ISREG(st.st_mode))
        failToOpen(path, Messages::tr("It is not a plain file."));
    struct stat link{};
    const bool symlink = ::lstat(name.constData(), &link) == 0 && S_ISLNK(link.st_mode);

    FileBytes result{{}, identityFrom(st, symlink)};
    QByteArray &bytes = result.bytes;
    try {
        // Inside the try, so that running out of memory in the taker is reported like running out
        // here.
        if (take && take(file.get(), qsizetype(st.st_size)))
            return result;
        // As much as the file has now; more if it grows meanwhile. The end is found
        // with a small read aside, so that a file read whole is never moved to grow.
        bytes.resize(qsizetype(st.st_size));
        adviseLargePages(bytes.data(), bytes.size());
        qsizetype got = readFront(file.get(), bytes.data(), bytes.size());
        // The reads below go by the file's offset, so it has to stand just after the bytes already
        // in the buffer.
        if (got < 0 || ::lseek(file.get(), off_t(got), SEEK_SET) < 0)
            failToOpen(path, errorText(errno));
        for (;;) {
            if (got == bytes.size()) {
                char probe[4096];
                const ssize_t n = ::read(file.get(), probe, sizeof probe);
                if (n < 0) {
                    if (errno == EINTR)
                        continue;
                    failToOpen(path, errorText(errno));
                }
                if (n == 0)
                    break;
                if (bytes.size() + n > largestFile)
                    failToOpen(path, Messages::tr("It is larger than 2 GB, more than the editor can hold."));
                // Grows by at least 64 KB, so that a growing file does not cost a resize for each
                // small read. With 1000 bytes held and 10 probed, the buffer becomes 66536 and got
                // 1010; the next read has room for 65526. The check above ensures that the cap
                // still leaves room for the probed bytes.
                bytes.resize(std::min<qsizetype>(largestFile, bytes.size() + std::max<qsizetype>(n, 1 << 16)));
                std::memcpy(bytes.data() + got, probe, size_t(n));
                got += n;
                continue;
            }
            const ssize_t n = ::read(file.get(), bytes.data() + got, size_t(bytes.size() - got));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                failToOpen(path, errorText(errno));
            }
            if (n == 0)
                break;
            got += n;
        }
        // Cuts off what was never filled: the spare room of the last growth, or the tail of a file
        // that shrank meanwhile.
        bytes.resize(got);
    } catch (const std::bad_alloc &) {
        failToOpen(path, Messages::tr("There is not enough memory to read it."));
    }
    return result;
}

} // namespace platform
