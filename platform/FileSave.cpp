#include "FileAccess.h"

#include "FileSystem.h"
#include "InterruptedSave.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

// Saving a document file so that it stays what it was, and so that a save interrupted
// half-way can be mended.
namespace platform {

using namespace files;

namespace {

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

// A save that found, once it held the lock, that the file had changed or moved since it
// was looked at: it starts over, and the check before it tells what happened.
struct ChangedMeanwhile
{
};

// Writes over the file open at `file`, locked, after its old content and the new text
// are set aside, so that an interruption can be mended. `writeError` is why the file
// could not be opened for writing, if it could not.
struct stat writeInPlace(int file, int writeError, const Place &place, const struct stat &was,
                         const ByteSource &source)
{
    if (writeError == EACCES)
        throw Failure{Messages::tr("You do not have permission to write it.")};
    if (writeError)
        throw Failure{errorText(writeError)};

    InPlaceCopies copies(file, was.st_size, was, place.folder + u'/' + place.fileName);
    copies.setNewTextAside(source);
    // Nothing is cut off before the new content is written: the old blocks stay the
    // file's, so that the old content can go back on a full disk.
    if (const int error = copies.writeInto(file)) {
        if (copies.putBack(file))
            failWrite(error);
        copies.keep();
        const QString reason = diskFull(error)
                                   ? Messages::tr("Not all of the text could be written; the disk may be full.")
                                   : errorText(error);
        throw Failure{sentence(reason) + u'\n' + keptIn(copies.oldPath()), false};
    }
    // A write by anyone but root clears the set-id bits; the owner may set them again.
    struct stat now{};
    const mode_t mode = was.st_mode & 07777;
    if (::fstat(file, &now) == 0 && (now.st_mode & 07777) != mode && ::fchmod(file, mode) == 0)
        ::fstat(file, &now);
    return now;
}

// An existing regular file, reached at `place` and seen as `seen`. It is locked for the
// whole save, and checked again under the lock against `expected`.
struct stat replaceExisting(const Place &place, const struct stat &seen, const ByteSource &source,
                            const std::optional<FileIdentity> &expected)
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
    // Open for writing, which the lock needs; a file that cannot be is still read for
    // its attributes, and replaced without a lock.
    int writeError = 0;
    Fd old(::openat(folder.get(), place.name.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!old && errno != ELOOP && errno != ENOENT) {
        writeError = errno;
        old = Fd(::openat(folder.get(), place.name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    }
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

    if (!writeError) {
        if (lockFile(old.get(), saveLockWait) == Lock::Busy)
            throw Failure{Messages::tr("Another program is saving it. Try again when it is done.")};
        // A save that held the lock before may have written the file or put another in
        // its place.
        struct stat atPath{};
        if (::fstatat(folder.get(), place.name.constData(), &atPath, AT_SYMLINK_NOFOLLOW) != 0
            || !sameFile(atPath, was) || ::fstat(old.get(), &was) != 0)
            throw ChangedMeanwhile{};
        if (expected && identityFrom(was, expected->symlink) != *expected)
            throw ChangedMeanwhile{};
    }

    if (const std::optional<struct stat> renamed = replaceByRename(folder.get(), place, old.get(), was, source))
        return *renamed;
    return writeInPlace(old.get(), writeError, place, was, source);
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

void failToSave(const QString &path, const QString &reason, bool leftAsItWas)
{
    QString message = Messages::tr("Cannot save the file %1.\n%2").arg(path, sentence(reason));
    if (leftAsItWas)
        message += u'\n' + Messages::tr("The file was left as it was.");
    throw Error(message);
}

namespace {

// One attempt of saveFile; ChangedMeanwhile when it has to start over.
FileIdentity saveOnce(const QString &path, const ByteSource &source, const std::optional<FileIdentity> &expected,
                      bool &exists)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat link{};
    exists = ::lstat(name.constData(), &link) == 0;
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
        // Root saving through another user's link, in a sticky folder say, writes where
        // that user chose: the question says whose link it is.
        const QString linkOwner = otherOwner(link);
        if (::stat(name.constData(), &st) != 0) {
            // A loop of links, a folder on the way that may not be entered.
            if (errno != ENOENT && errno != ENOTDIR)
                throw Failure{errorText(errno), false};
            const QString leadsTo = QFileInfo(path).symLinkTarget();
            if (expected && identityFrom(link, true) != *expected)
                throw FileChanged(path, identityFrom(link, true), leadsTo, linkOwner);
            throw Failure{Messages::tr("It is a link to %1, which does not exist.").arg(leadsTo), false};
        }
        char *resolved = ::realpath(name.constData(), nullptr);
        if (!resolved)
            throw Failure{errorText(errno)};
        target = QFile::decodeName(resolved);
        std::free(resolved);
        const FileIdentity now = identityFrom(st, symlink);
        if (expected && now != *expected) {
            const bool sameTarget =
                expected->symlink && expected->device == now.device && expected->inode == now.inode;
            if (!sameTarget)
                throw FileChanged(path, now, target, linkOwner);
        }
    }
    const FileIdentity now = identityFrom(st, symlink);
    if (expected && now != *expected)
        throw FileChanged(path, now, QString());
    if (S_ISDIR(st.st_mode))
        throw Failure{Messages::tr("It is a folder."), false};
    if (!S_ISREG(st.st_mode))
        throw Failure{Messages::tr("It is not a plain file."), false};
    const FileIdentity saved = identityFrom(replaceExisting(placeOf(target), st, source, expected), symlink);
    // The file is whole again, in a text the user chose: what an interrupted save of it
    // kept for the user is over.
    dropSupersededSaves(st);
    return saved;
}

} // namespace

FileIdentity saveFile(const QString &path, const ByteSource &source, const std::optional<FileIdentity> &expected)
{
    bool exists = false;
    try {
        // A few tries: a save that held the lock first leaves a file this one was not
        // told of, which the check of the next try finds.
        for (int attempt = 0; attempt < 5; ++attempt) {
            try {
                return saveOnce(path, source, expected, exists);
            } catch (const ChangedMeanwhile &) {
            }
        }
        changedWhileSaving();
    } catch (const Failure &failure) {
        failToSave(path, failure.reason, exists && failure.leftAsItWas);
    }
}

} // namespace platform
