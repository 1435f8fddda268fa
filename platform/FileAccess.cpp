#include "FileAccess.h"

#include "ParallelRead.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <new>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace platform {

namespace {

// The context of the file messages for translation.
struct Messages
{
    Q_DECLARE_TR_FUNCTIONS(platform::TextFile)
};

// A save that cannot go on: why, and whether an existing file is still as it was.
struct Failure
{
    QString reason;
    bool leftAsItWas = true;
};

// A file descriptor, closed at the end of its scope.
class Fd
{
public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
    Fd(Fd &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Fd &operator=(Fd &&other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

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
    return {true, symlink, quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size), qint64(st.st_mtim.tv_sec),
            qint64(st.st_mtim.tv_nsec)};
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The text area counts positions in 32-bit integers, and no decoding makes more
// characters than the file has bytes.
constexpr qint64 largestFile = std::numeric_limits<int>::max();

// Writing

bool diskFull(int error)
{
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

[[noreturn]] void failWrite(int error)
{
    throw Failure{diskFull(error) ? Messages::tr("Not all of the text could be written; the disk may be full.")
                                  : errorText(error)};
}

// Writes all of `bytes` at `offset`; 0, or the error that stopped it.
int writeAll(int fd, QByteArrayView bytes, off_t offset)
{
    const char *data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::pwrite(fd, data, size_t(std::min<qsizetype>(left, 1 << 30)), offset);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (written == 0)
            return ENOSPC;
        data += written;
        left -= written;
        offset += written;
    }
    return 0;
}

// Writes what `source` gives from the start of the file; returns how much that was.
off_t writeSource(int fd, const ByteSource &source)
{
    off_t offset = 0;
    source([&](QByteArrayView piece) {
        if (const int error = writeAll(fd, piece, offset))
            failWrite(error);
        offset += piece.size();
    });
    return offset;
}

void flush(int fd)
{
    // A delayed allocation can find the disk full only here.
    if (::fsync(fd) != 0)
        failWrite(errno);
}

// Copies the first `size` bytes of `from` to the start of `to`; 0, or the error.
int copyBytes(int from, int to, off_t size)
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
        if (const int error = writeAll(to, QByteArrayView(buffer.constData(), got), offset))
            return error;
        offset += got;
    }
    return 0;
}

[[noreturn]] void changedWhileSaving()
{
    throw Failure{Messages::tr("Another program changed it while it was being saved.")};
}

Fd openFolder(const QString &folder)
{
    const QByteArray name = QFile::encodeName(folder);
    int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that may be entered but not listed still takes new files.
    if (fd < 0 && errno == EACCES)
        fd = ::open(name.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            throw Failure{Messages::tr("The folder %1 does not exist.").arg(folder)};
        if (errno == EACCES)
            throw Failure{Messages::tr("You do not have permission to open the folder %1.").arg(folder)};
        throw Failure{errorText(errno)};
    }
    return Fd(fd);
}

// A new file in a folder under a name of its own, removed again unless kept.
class NewFile
{
public:
    NewFile(int folder, mode_t mode) : m_folder(folder)
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            m_name = ".penwick-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
            m_fd = Fd(::openat(folder, m_name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
            if (m_fd || errno != EEXIST)
                break;
        }
        m_error = m_fd ? 0 : errno;
    }
    ~NewFile()
    {
        if (m_fd && !m_kept)
            ::unlinkat(m_folder, m_name.constData(), 0);
    }
    NewFile(const NewFile &) = delete;
    NewFile &operator=(const NewFile &) = delete;

    int error() const { return m_error; }
    int fd() const { return m_fd.get(); }

    /// Renames the file to `name` in its folder; 0, or the error.
    int renameTo(const QByteArray &name)
    {
        if (::renameat(m_folder, m_name.constData(), m_folder, name.constData()) != 0)
            return errno;
        m_kept = true;
        // The rename itself reaches the disk with the folder.
        ::fsync(m_folder);
        return 0;
    }

private:
    int m_folder;
    QByteArray m_name;
    Fd m_fd;
    int m_error = 0;
    bool m_kept = false;
};

// Extended attributes, ACLs among them (system.posix_acl_access).

using Attributes = std::map<QByteArray, QByteArray>;

std::optional<Attributes> attributesOf(int fd)
{
    QByteArray names;
    for (;;) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP ? std::optional(Attributes{}) : std::nullopt;
        names.resize(size);
        const ssize_t got = ::flistxattr(fd, names.data(), size_t(names.size()));
        if (got >= 0) {
            names.resize(got);
            break;
        }
        if (errno != ERANGE)
            return std::nullopt;
    }
    Attributes attributes;
    for (const QByteArray &key : names.split('\0')) {
        if (key.isEmpty())
            continue;
        QByteArray value;
        for (;;) {
            const ssize_t size = ::fgetxattr(fd, key.constData(), nullptr, 0);
            if (size < 0)
                return std::nullopt;
            value.resize(size);
            const ssize_t got = ::fgetxattr(fd, key.constData(), value.data(), size_t(value.size()));
            if (got >= 0) {
                value.resize(got);
                break;
            }
            if (errno != ERANGE)
                return std::nullopt;
        }
        attributes.emplace(key, value);
    }
    return attributes;
}

// Gives the new file `to` the owner, group, mode and extended attributes of the file
// `from` (described by `was`). False when the new file cannot have them all: the
// kernel refuses some (another owner for anyone but root) and quietly drops others (a
// set-group-id bit for a group the user is not in), so the result is checked.
bool giveAttributes(int from, const struct stat &was, int to)
{
    const std::optional<Attributes> wanted = attributesOf(from);
    if (!wanted)
        return false;
    struct stat st{};
    if (::fstat(to, &st) != 0)
        return false;
    if ((st.st_uid != was.st_uid || st.st_gid != was.st_gid) && ::fchown(to, was.st_uid, was.st_gid) != 0)
        return false;
    // What the folder's default ACL gave the new file goes, unless the old file had it too.
    const std::optional<Attributes> inherited = attributesOf(to);
    if (!inherited)
        return false;
    for (const auto &[name, value] : *inherited) {
        if (!wanted->contains(name) && ::fremovexattr(to, name.constData()) != 0)
            return false;
    }
    for (const auto &[name, value] : *wanted) {
        if (::fsetxattr(to, name.constData(), value.constData(), size_t(value.size()), 0) != 0)
            return false;
    }
    // After the owner, which clears the set-id bits, and after the ACL, which sets the
    // group bits.
    const mode_t mode = was.st_mode & 07777;
    if (::fchmod(to, mode) != 0)
        return false;
    if (::fstat(to, &st) != 0 || st.st_uid != was.st_uid || st.st_gid != was.st_gid || (st.st_mode & 07777) != mode)
        return false;
    const std::optional<Attributes> given = attributesOf(to);
    return given && *given == *wanted;
}

// The old content of a file written in place, kept in a private file of the user's
// cache folder until the new content is safely written.
class Backup
{
public:
    Backup(int file, off_t size, const QString &fileName) : m_size(size)
    {
        const QString folder =
            QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/Penwick");
        QDir().mkpath(QFileInfo(folder).path());
        if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST)
            fail(folder, errno);
        // Named after the file, so that one left behind by a crash can be told apart.
        QByteArray name = QFile::encodeName(folder + u'/') + QFile::encodeName(fileName).left(200) + ".XXXXXX";
        m_fd = Fd(::mkostemp(name.data(), O_CLOEXEC)); // mode 0600
        if (!m_fd)
            fail(folder, errno);
        m_path = QFile::decodeName(name);
        int error = copyBytes(file, m_fd.get(), size);
        if (!error && ::fsync(m_fd.get()) != 0)
            error = errno;
        if (error) {
            remove();
            fail(folder, error);
        }
    }
    Backup(const Backup &) = delete;
    Backup &operator=(const Backup &) = delete;

    const QString &path() const { return m_path; }

    /// Writes the old content back over `file`; false when that failed too.
    bool putBack(int file) const
    {
        return copyBytes(m_fd.get(), file, m_size) == 0 && ::ftruncate(file, m_size) == 0 && ::fsync(file) == 0;
    }

    void remove() { ::unlink(QFile::encodeName(m_path).constData()); }

private:
    [[noreturn]] static void fail(const QString &folder, int error)
    {
        throw Failure{Messages::tr("Its old content could not be set aside in %1: %2")
                          .arg(folder, error == EACCES ? Messages::tr("You do not have permission to write there.")
                                                       : sentence(errorText(error)))};
    }

    Fd m_fd;
    QString m_path;
    off_t m_size;
};

// Where the bytes of a save go: a file in a folder, reached without following a link.
struct Place
{
    QString folder;
    QByteArray name;
    QString fileName;
};

Place placeOf(const QString &path)
{
    const QFileInfo info(path);
    return {info.absolutePath(), QFile::encodeName(info.fileName()), info.fileName()};
}

// A file that stays what it was when a new file takes its place. Returns the new file,
// or nothing when the file has to be written in place.
std::optional<struct stat> replaceByRename(int folder, const Place &place, int old, const struct stat &was,
                                           const ByteSource &source)
{
    const uid_t me = ::geteuid();
    // The other names of a hard link must see the new text; only root can give a new
    // file another owner (which also covers the rule of a sticky folder).
    if (was.st_nlink != 1 || (me != 0 && was.st_uid != me))
        return std::nullopt;
    NewFile file(folder, 0600);
    if (file.error())
        return std::nullopt; // a folder that cannot be written: the file can
    // The bytes first: a write clears the set-id bits of anyone but root, and file
    // capabilities of everyone.
    writeSource(file.fd(), source);
    if (!giveAttributes(old, was, file.fd()))
        return std::nullopt;
    flush(file.fd());
    struct stat now{};
    if (::fstatat(folder, place.name.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !sameFile(now, was))
        changedWhileSaving();
    if (const int error = file.renameTo(place.name)) {
        // A folder's rules may refuse what the checks above allowed; a mount point.
        if (error == EPERM || error == EACCES || error == EBUSY)
            return std::nullopt;
        throw Failure{errorText(error)};
    }
    if (::fstat(file.fd(), &now) != 0)
        throw Failure{errorText(errno)};
    return now;
}

QString keptIn(const QString &backup)
{
    return Messages::tr("Its old content could not be put back; it is kept in %1.").arg(backup);
}

struct stat writeInPlace(int folder, const Place &place, const struct stat &was, const ByteSource &source)
{
    const Fd file(::openat(folder, place.name.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file) {
        if (errno == ELOOP)
            changedWhileSaving();
        if (errno == EACCES)
            throw Failure{Messages::tr("You do not have permission to write it.")};
        throw Failure{errorText(errno)};
    }
    struct stat now{};
    if (::fstat(file.get(), &now) != 0)
        throw Failure{errorText(errno)};
    if (!sameFile(now, was))
        changedWhileSaving();

    Backup backup(file.get(), now.st_size, place.fileName);
    try {
        // Nothing is cut off before the new content is written: the old blocks stay the
        // file's, so that the old content can go back on a full disk.
        const off_t size = writeSource(file.get(), source);
        if (::ftruncate(file.get(), size) != 0)
            failWrite(errno);
        flush(file.get());
    } catch (const Failure &failure) {
        if (backup.putBack(file.get())) {
            backup.remove();
            throw;
        }
        throw Failure{sentence(failure.reason) + u'\n' + keptIn(backup.path()), false};
    } catch (...) {
        // Whatever stopped the bytes coming (no memory, for one).
        if (backup.putBack(file.get())) {
            backup.remove();
            throw;
        }
        throw Failure{keptIn(backup.path()), false};
    }
    // A write by anyone but root clears the set-id bits; the owner may set them again.
    const mode_t mode = was.st_mode & 07777;
    if (::fstat(file.get(), &now) == 0 && (now.st_mode & 07777) != mode && ::fchmod(file.get(), mode) == 0)
        ::fstat(file.get(), &now);
    backup.remove();
    return now;
}

// An existing regular file, reached at `place` and seen as `seen`.
struct stat replaceExisting(const Place &place, const struct stat &seen, const ByteSource &source)
{
    const Fd folder = openFolder(place.folder);
    // A file the user may not write is not replaced either, though the folder may allow
    // it. A running program can be replaced, though not written in place.
    if (::faccessat(folder.get(), place.name.constData(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0
        && errno != ETXTBSY) {
        if (errno == EACCES)
            throw Failure{Messages::tr("You do not have permission to write it.")};
        throw Failure{errorText(errno)};
    }
    const Fd old(::openat(folder.get(), place.name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!old) {
        if (errno == ELOOP || errno == ENOENT)
            changedWhileSaving();
        if (errno == EACCES)
            throw Failure{Messages::tr("You do not have permission to read it.")};
        throw Failure{errorText(errno)};
    }
    struct stat was{};
    if (::fstat(old.get(), &was) != 0)
        throw Failure{errorText(errno)};
    if (!sameFile(was, seen) || !S_ISREG(was.st_mode))
        changedWhileSaving();

    if (const std::optional<struct stat> renamed = replaceByRename(folder.get(), place, old.get(), was, source))
        return *renamed;
    return writeInPlace(folder.get(), place, was, source);
}

FileIdentity createFile(const QString &path, const ByteSource &source)
{
    const Place place = placeOf(path);
    const Fd folder = openFolder(place.folder);
    // The default mode: what the umask and the folder's default ACL leave of 0666.
    NewFile file(folder.get(), 0666);
    if (const int error = file.error()) {
        if (error == EACCES || error == EPERM)
            throw Failure{Messages::tr("The folder %1 cannot be written.").arg(place.folder)};
        failWrite(error);
    }
    writeSource(file.fd(), source);
    flush(file.fd());
    if (const int error = file.renameTo(place.name))
        throw Failure{errorText(error)};
    struct stat st{};
    if (::fstat(file.fd(), &st) != 0)
        throw Failure{errorText(errno)};
    return identityFrom(st, false);
}

} // namespace

FileIdentity identityOf(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st{};
    if (::lstat(name.constData(), &st) != 0)
        return {};
    if (!S_ISLNK(st.st_mode))
        return identityFrom(st, false);
    struct stat target{};
    // A link that leads nowhere is known by the link itself.
    return ::stat(name.constData(), &target) == 0 ? identityFrom(target, true) : identityFrom(st, true);
}

FileChanged::FileChanged(const QString &path, const FileIdentity &now, QString leadsTo)
    : Error(Messages::tr("The file %1 was changed by another program after it was opened.").arg(path)),
      m_now(now),
      m_leadsTo(std::move(leadsTo))
{
}

void failToOpen(const QString &path, const QString &reason)
{
    throw Error(Messages::tr("Cannot open the file %1.\n%2").arg(path, sentence(reason)));
}

void failToSave(const QString &path, const QString &reason, bool leftAsItWas)
{
    QString message = Messages::tr("Cannot save the file %1.\n%2").arg(path, sentence(reason));
    if (leftAsItWas)
        message += u'\n' + Messages::tr("The file was left as it was.");
    throw Error(message);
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

    const Fd file(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!file) {
        if (errno == EACCES)
            failToOpen(path, Messages::tr("You do not have permission to read it."));
        failToOpen(path, errorText(errno));
    }
    if (::fstat(file.get(), &st) != 0)
        failToOpen(path, errorText(errno));
    if (!S_ISREG(st.st_mode))
        failToOpen(path, Messages::tr("It is not a plain file."));
    struct stat link{};
    const bool symlink = ::lstat(name.constData(), &link) == 0 && S_ISLNK(link.st_mode);

    FileBytes result{{}, identityFrom(st, symlink)};
    QByteArray &bytes = result.bytes;
    try {
        if (take && take(file.get(), qsizetype(st.st_size)))
            return result;
        // As much as the file has now; more if it grows meanwhile. The end is found
        // with a small read aside, so that a file read whole is never moved to grow.
        bytes.resize(qsizetype(st.st_size));
        adviseLargePages(bytes.data(), bytes.size());
        qsizetype got = readFront(file.get(), bytes.data(), bytes.size());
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
        bytes.resize(got);
    } catch (const std::bad_alloc &) {
        failToOpen(path, Messages::tr("There is not enough memory to read it."));
    }
    return result;
}

FileIdentity saveFile(const QString &path, const ByteSource &source, const std::optional<FileIdentity> &expected)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat link{};
    const bool exists = ::lstat(name.constData(), &link) == 0;
    try {
        if (!exists) {
            if (errno == EACCES)
                throw Failure{Messages::tr("You do not have permission to open the folder %1.")
                                  .arg(QFileInfo(path).absolutePath())};
            if (errno != ENOENT && errno != ENOTDIR)
                throw Failure{errorText(errno)};
            // New, or gone since it was opened: written anew without a question.
            return createFile(path, source);
        }
        const bool symlink = S_ISLNK(link.st_mode);
        QString target = path;
        struct stat st = link;
        if (symlink) {
            if (::stat(name.constData(), &st) != 0) {
                // A loop of links, a folder on the way that may not be entered.
                if (errno != ENOENT && errno != ENOTDIR)
                    throw Failure{errorText(errno), false};
                const QString leadsTo = QFileInfo(path).symLinkTarget();
                if (expected && identityFrom(link, true) != *expected)
                    throw FileChanged(path, identityFrom(link, true), leadsTo);
                throw Failure{Messages::tr("It is a link to %1, which does not exist.").arg(leadsTo), false};
            }
            char *resolved = ::realpath(name.constData(), nullptr);
            if (!resolved)
                throw Failure{errorText(errno)};
            target = QFile::decodeName(resolved);
            std::free(resolved);
        }
        const FileIdentity now = identityFrom(st, symlink);
        if (expected && now != *expected) {
            const bool sameTarget =
                expected->symlink && expected->device == now.device && expected->inode == now.inode;
            throw FileChanged(path, now, symlink && !sameTarget ? target : QString());
        }
        if (S_ISDIR(st.st_mode))
            throw Failure{Messages::tr("It is a folder."), false};
        if (!S_ISREG(st.st_mode))
            throw Failure{Messages::tr("It is not a plain file."), false};
        return identityFrom(replaceExisting(placeOf(target), st, source), symlink);
    } catch (const Failure &failure) {
        failToSave(path, failure.reason, exists && failure.leftAsItWas);
    }
}

} // namespace platform
