#include "InterruptedSave.h"

#include "MessageBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <optional>
#include <set>

#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

// A save in place keeps, for its length, three files in the cache folder under one
// stem: NAME.ID.old (the old content), NAME.ID.new (the new text) and, once both are
// flushed, NAME.ID.save-record (which file they belong to, the sizes and checksums).
// The record is written last and removed first; the old content is made first, is
// locked while the save runs, and goes last.
namespace platform {

using namespace files;

namespace {

constexpr QByteArrayView oldEnding = ".old";
constexpr QByteArrayView newEnding = ".new";
constexpr QByteArrayView recordEnding = ".save-record";
constexpr QByteArrayView partEnding = ".save-record-part"; // a record being written
constexpr QByteArrayView keptEnding = ".kept";             // told of, and left to the user
constexpr QByteArrayView recordHeading = "Penwick save in place 1";
// A file that holds neither text whole is looked at under its lock; a save of it that
// holds the lock longer than this is left to finish, and its file is looked at next time.
constexpr int settleLockWait = 2000;

QString cacheFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/Penwick");
}

QByteArray operator+(const QByteArray &stem, QByteArrayView ending)
{
    return stem + QByteArray(ending.data(), ending.size());
}

QString pathIn(const QString &folder, const QByteArray &name)
{
    return folder + u'/' + QFile::decodeName(name);
}

QByteArray checksum(QCryptographicHash &hash)
{
    return hash.result().toHex();
}

// The checksum of the first `size` bytes of `fd`; empty when they cannot all be read.
QByteArray checksumOf(int fd, off_t size)
{
    QCryptographicHash hash(QCryptographicHash::Blake2b_256);
    QByteArray buffer(qsizetype(std::min<off_t>(std::max<off_t>(size, 1), 1 << 20)), Qt::Uninitialized);
    off_t offset = 0;
    while (offset < size) {
        const ssize_t got = ::pread(fd, buffer.data(), size_t(std::min<off_t>(buffer.size(), size - offset)), offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return {};
        hash.addData(QByteArrayView(buffer.constData(), got));
        offset += got;
    }
    return checksum(hash);
}

struct Record
{
    QByteArray path; // the file's real path, as the file system spells it
    quint64 device = 0;
    quint64 inode = 0;
    qint64 oldSize = 0;
    QByteArray oldSum;
    qint64 newSize = 0;
    QByteArray newSum;
};

QByteArray textOf(const Record &record)
{
    return recordHeading.toByteArray() + "\npath " + record.path.toHex() + "\ndevice "
           + QByteArray::number(record.device) + "\ninode " + QByteArray::number(record.inode) + "\nold "
           + QByteArray::number(record.oldSize) + ' ' + record.oldSum + "\nnew " + QByteArray::number(record.newSize)
           + ' ' + record.newSum + '\n';
}

std::optional<Record> recordFrom(const QByteArray &text)
{
    const QList<QByteArray> lines = text.split('\n');
    if (lines.size() < 6 || lines[0] != recordHeading)
        return std::nullopt;
    Record record;
    int found = 0;
    for (const QByteArray &line : lines.mid(1)) {
        const QList<QByteArray> words = line.split(' ');
        bool ok = words.size() >= 2;
        if (!ok)
            continue;
        if (words[0] == "path") {
            record.path = QByteArray::fromHex(words[1]);
        } else if (words[0] == "device") {
            record.device = words[1].toULongLong(&ok);
        } else if (words[0] == "inode") {
            record.inode = words[1].toULongLong(&ok);
        } else if (words[0] == "old" && words.size() == 3) {
            record.oldSize = words[1].toLongLong(&ok);
            record.oldSum = words[2];
        } else if (words[0] == "new" && words.size() == 3) {
            record.newSize = words[1].toLongLong(&ok);
            record.newSum = words[2];
        } else {
            continue;
        }
        if (!ok)
            return std::nullopt;
        ++found;
    }
    if (found != 5 || record.path.isEmpty() || record.oldSum.isEmpty() || record.newSum.isEmpty())
        return std::nullopt;
    return record;
}

// The record under `stem`; nothing when there is none, an empty path when it is there
// but cannot be read.
std::optional<Record> readRecord(int folder, const QByteArray &stem)
{
    const Fd fd(::openat(folder, (stem + recordEnding).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd)
        return std::nullopt;
    QByteArray text(1 << 16, Qt::Uninitialized);
    const ssize_t got = ::pread(fd.get(), text.data(), size_t(text.size()), 0);
    if (got < 0)
        return Record{};
    text.resize(got);
    return recordFrom(text).value_or(Record{});
}

void removeCopies(int folder, const QByteArray &stem)
{
    for (QByteArrayView ending : {recordEnding, partEnding, newEnding, oldEnding})
        ::unlinkat(folder, (stem + ending).constData(), 0);
    ::fsync(folder);
}

// Turns the copies under `stem` into files left to the user, and returns where the old
// content and the new text now are (empty for a copy that is not there).
std::pair<QString, QString> keepCopies(int folder, const QString &folderPath, const QByteArray &stem)
{
    std::pair<QString, QString> kept;
    for (QByteArrayView ending : {oldEnding, newEnding}) {
        const QByteArray from = stem + ending;
        const QByteArray to = from + keptEnding;
        const bool moved = ::renameat(folder, from.constData(), folder, to.constData()) == 0;
        (ending == oldEnding ? kept.first : kept.second) = moved ? pathIn(folderPath, to) : QString();
    }
    for (QByteArrayView ending : {recordEnding, partEnding})
        ::unlinkat(folder, (stem + ending).constData(), 0);
    ::fsync(folder);
    return kept;
}

// Where the copies of a save are, for a message: the old content and the new text.
QString keptWhere(const std::pair<QString, QString> &kept)
{
    if (kept.first.isEmpty())
        return Messages::tr("Its new text is kept in %1.").arg(kept.second);
    if (kept.second.isEmpty())
        return Messages::tr("Its old content is kept in %1.").arg(kept.first);
    return Messages::tr("Its old content is kept in %1, and the new text in %2.").arg(kept.first, kept.second);
}

// What a file holds, by its size and checksum.
struct Content
{
    off_t size = -1;
    QByteArray sum;
    friend bool operator==(const Content &, const Content &) = default;
};

// The file a record names, opened, and locked when it can be written.
struct RecordedFile
{
    Fd fd;
    bool writable = false;
    bool busy = false; // another save of it holds the lock
    Content content;
};

RecordedFile openRecorded(const QByteArray &path, bool follow, const Record &record)
{
    RecordedFile file;
    const int flags = O_NONBLOCK | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW);
    file.fd = Fd(::open(path.constData(), O_RDWR | flags));
    file.writable = bool(file.fd);
    if (!file.fd && errno != ENOENT && errno != ELOOP)
        file.fd = Fd(::open(path.constData(), O_RDONLY | flags));
    struct stat st{};
    if (!file.fd || ::fstat(file.fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || quint64(st.st_dev) != record.device
        || quint64(st.st_ino) != record.inode) {
        file.fd = Fd();
        return file;
    }
    if (file.writable && lockFile(file.fd.get(), settleLockWait) == Lock::Busy) {
        file.busy = true;
        return file;
    }
    file.content = {st.st_size, checksumOf(file.fd.get(), st.st_size)};
    return file;
}

// Settles the copies under `stem`; with `of`, only those of that file, found at `path`.
void settleCopies(MessageBox &messages, int folder, const QString &folderPath, const QByteArray &stem,
                  const QString &path, const std::optional<struct stat> &of)
{
    const Fd old(::openat(folder, (stem + oldEnding).constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
    // A save that is still running holds its copies locked.
    if (old && lockFile(old.get(), 0) == Lock::Busy)
        return;
    const std::optional<Record> found = readRecord(folder, stem);
    if (!found) {
        // Stopped before the record was whole, or after it was removed: the file was
        // never touched, or holds the new text whole.
        if (!of)
            removeCopies(folder, stem);
        return;
    }
    const Record &record = *found;
    if (record.path.isEmpty()) {
        if (!of) {
            const auto kept = keepCopies(folder, folderPath, stem);
            messages.show(Messages::tr("A save was interrupted, and the record of which file it was cannot be "
                                       "read.")
                          + u' ' + keptWhere(kept));
        }
        return;
    }
    if (of && (record.device != quint64(of->st_dev) || record.inode != quint64(of->st_ino)))
        return;

    // The file opened or saved is the one recorded, whichever of its names it has now.
    const QByteArray filePath = of ? QFile::encodeName(path) : record.path;
    const QString shown = of ? path : QFile::decodeName(record.path);
    RecordedFile file = openRecorded(filePath, bool(of), record);
    // Another save of it runs now, or it cannot be read through: looked at next time.
    if (file.busy || (file.fd && file.content.sum.isEmpty()))
        return;
    if (!file.fd) {
        const auto kept = keepCopies(folder, folderPath, stem);
        messages.show(Messages::tr("A save of the file %1 was interrupted, and the file is no longer there.").arg(shown)
                      + u' ' + keptWhere(kept));
        return;
    }
    const Content oldContent{record.oldSize, record.oldSum};
    if (file.content == Content{record.newSize, record.newSum} || file.content == oldContent) {
        removeCopies(folder, stem);
        return;
    }

    const QString mixed =
        Messages::tr("A save of the file %1 was interrupted, and the file now holds part of the new text and "
                     "part of its old content.")
            .arg(shown);
    if (!old || checksumOf(old.get(), record.oldSize) != record.oldSum) {
        const auto kept = keepCopies(folder, folderPath, stem);
        messages.show(mixed + u' ' + Messages::tr("The copy of its old content is damaged, so it cannot be put back.")
                      + u' ' + keptWhere(kept));
        return;
    }
    if (!file.writable) {
        const auto kept = keepCopies(folder, folderPath, stem);
        messages.show(mixed + u' '
                      + Messages::tr("You do not have permission to write it, so its old content cannot be put back.")
                      + u' ' + keptWhere(kept));
        return;
    }
    const Content seen = file.content;
    // No save of the file waits on the question.
    file = RecordedFile();
    const std::pair<QString, QString> copies{pathIn(folderPath, stem + oldEnding),
                                             pathIn(folderPath, stem + newEnding)};
    if (!messages.ask(mixed + u' ' + keptWhere(copies) + u' ' + Messages::tr("Put the old content back into the file?")))
        return; // asked again next time
    file = openRecorded(filePath, bool(of), record);
    if (!file.fd || file.busy || !file.writable || file.content != seen)
        return; // changed meanwhile: looked at again next time
    int error = copyBytes(old.get(), file.fd.get(), record.oldSize);
    if (!error && ::ftruncate(file.fd.get(), record.oldSize) != 0)
        error = errno;
    if (!error && ::fsync(file.fd.get()) != 0)
        error = errno;
    if (error) {
        messages.show(Messages::tr("The old content of the file %1 could not be put back: %2")
                          .arg(shown, sentence(errorText(error)))
                      + u' ' + keptWhere(copies));
        return;
    }
    removeCopies(folder, stem);
}

// Tells of copies that an earlier version left with no record, once: they become files
// left to the user.
void tellOfUnrecorded(MessageBox &messages, int folder, const QString &folderPath, const QList<QByteArray> &names)
{
    QStringList kept;
    for (const QByteArray &name : names) {
        const QByteArray to = name + keptEnding;
        if (::renameat(folder, name.constData(), folder, to.constData()) == 0)
            kept << pathIn(folderPath, to);
    }
    ::fsync(folder);
    if (kept.isEmpty())
        return;
    messages.show(kept.size() == 1 ? Messages::tr("A save by an earlier version of Penwick was interrupted and left a "
                                                  "copy of a file's old content, with no record of which file it "
                                                  "was. It is kept in %1.")
                                         .arg(kept[0])
                                   : Messages::tr("Saves by an earlier version of Penwick were interrupted and left "
                                                  "copies of the old content of files, with no record of which files "
                                                  "they were. They are kept in:\n%1")
                                         .arg(kept.join(u'\n')));
}

bool endsWith(const QByteArray &name, QByteArrayView ending)
{
    return name.endsWith(ending) && name.size() > ending.size();
}

// The stems of the saves that left something, and the names of the files no save of
// this version made.
void sortOut(const QString &folder, std::set<QByteArray> &stems, QList<QByteArray> &unrecorded)
{
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
    for (const QString &entry : names) {
        const QByteArray name = QFile::encodeName(entry);
        if (endsWith(name, keptEnding))
            continue;
        bool ours = false;
        for (QByteArrayView ending : {oldEnding, newEnding, recordEnding, partEnding}) {
            if (endsWith(name, ending)) {
                stems.insert(name.chopped(ending.size()));
                ours = true;
                break;
            }
        }
        if (!ours)
            unrecorded << name;
    }
}

} // namespace

void settleInterruptedSaves(MessageBox &messages, const QString &path)
{
    const QString folderPath = cacheFolder();
    const Fd folder(::open(QFile::encodeName(folderPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder)
        return; // nothing was ever set aside
    std::optional<struct stat> of;
    if (!path.isEmpty()) {
        struct stat st{};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
            return;
        of = st;
    }
    std::set<QByteArray> stems;
    QList<QByteArray> unrecorded;
    sortOut(folderPath, stems, unrecorded);
    for (const QByteArray &stem : stems)
        settleCopies(messages, folder.get(), folderPath, stem, path, of);
    if (!of && !unrecorded.isEmpty())
        tellOfUnrecorded(messages, folder.get(), folderPath, unrecorded);
}

namespace files {

namespace {

[[noreturn]] void failToSetAside(const QString &what, const QString &folder, int error)
{
    throw Failure{what.arg(folder, error == EACCES ? Messages::tr(
                                                         "You do not have permission to write there.")
                                                   : sentence(errorText(error)))};
}

QString oldContentFailure()
{
    return Messages::tr("Its old content could not be set aside in %1: %2");
}

QString newTextFailure()
{
    return Messages::tr("Its new text could not be set aside in %1: %2");
}

} // namespace

InPlaceCopies::InPlaceCopies(int file, off_t size, const struct stat &was, const QString &path)
    : m_oldSize(size), m_was(was), m_path(path)
{
    const QString folder = cacheFolder();
    QDir().mkpath(QFileInfo(folder).path());
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST)
        failToSetAside(oldContentFailure(), folder, errno);
    m_folderFd = Fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!m_folderFd)
        failToSetAside(oldContentFailure(), folder, errno);
    // Named after the file, so that what a crash leaves can be told apart.
    const QByteArray name = QFile::encodeName(QFileInfo(path).fileName()).left(100);
    for (int attempt = 0; attempt < 100 && !m_old; ++attempt) {
        m_stem = name + '.' + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        m_old = Fd(::openat(m_folderFd.get(), (m_stem + oldEnding).constData(),
                            O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!m_old && errno != EEXIST)
            failToSetAside(oldContentFailure(), folder, errno);
        // Another program that settles saves took it for the leftover of one: a new name.
        if (m_old && lockFile(m_old.get(), 0) == Lock::Busy)
            m_old = Fd();
    }
    if (!m_old)
        failToSetAside(oldContentFailure(), folder, EEXIST);
    m_oldPath = pathIn(folder, m_stem + oldEnding);
    QCryptographicHash hash(QCryptographicHash::Blake2b_256);
    int error = copyBytes(file, m_old.get(), size, &hash);
    if (!error && ::fsync(m_old.get()) != 0)
        error = errno;
    if (error) {
        remove();
        failToSetAside(oldContentFailure(), folder, error);
    }
    m_oldSum = checksum(hash);
}

InPlaceCopies::~InPlaceCopies()
{
    if (!m_kept)
        remove();
}

void InPlaceCopies::remove()
{
    removeCopies(m_folderFd.get(), m_stem);
}

void InPlaceCopies::setNewTextAside(const ByteSource &source)
{
    const int folder = m_folderFd.get();
    m_new = Fd(::openat(folder, (m_stem + newEnding).constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        0600));
    if (!m_new)
        failToSetAside(newTextFailure(), cacheFolder(), errno);
    QCryptographicHash hash(QCryptographicHash::Blake2b_256);
    off_t offset = 0;
    source([&](QByteArrayView piece) {
        hash.addData(piece);
        if (const int error = writeAll(m_new.get(), piece, offset))
            failWrite(error);
        offset += piece.size();
    });
    flush(m_new.get());
    m_newSize = offset;
    m_newSum = checksum(hash);

    // The record last, whole or not at all: written aside and renamed into place.
    const QByteArray text = textOf({QFile::encodeName(m_path), quint64(m_was.st_dev), quint64(m_was.st_ino), m_oldSize,
                                    m_oldSum, m_newSize, m_newSum});
    const Fd part(::openat(folder, (m_stem + partEnding).constData(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!part)
        failToSetAside(newTextFailure(), cacheFolder(), errno);
    if (const int error = writeAll(part.get(), text, 0))
        failWrite(error);
    flush(part.get());
    if (::renameat(folder, (m_stem + partEnding).constData(), folder, (m_stem + recordEnding).constData()) != 0)
        failToSetAside(newTextFailure(), cacheFolder(), errno);
    flush(folder);
    m_recorded = true;
}

int InPlaceCopies::writeInto(int file) const
{
    if (const int error = copyBytes(m_new.get(), file, m_newSize))
        return error;
    if (::ftruncate(file, m_newSize) != 0 || ::fsync(file) != 0)
        return errno;
    return 0;
}

bool InPlaceCopies::putBack(int file) const
{
    return copyBytes(m_old.get(), file, m_oldSize) == 0 && ::ftruncate(file, m_oldSize) == 0 && ::fsync(file) == 0;
}

void dropSupersededSaves(const struct stat &was)
{
    const QString folderPath = cacheFolder();
    const Fd folder(::open(QFile::encodeName(folderPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder)
        return;
    std::set<QByteArray> stems;
    QList<QByteArray> unrecorded;
    sortOut(folderPath, stems, unrecorded);
    for (const QByteArray &stem : stems) {
        const std::optional<Record> record = readRecord(folder.get(), stem);
        if (!record || record->device != quint64(was.st_dev) || record->inode != quint64(was.st_ino))
            continue;
        const Fd old(::openat(folder.get(), (stem + oldEnding).constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
        if (old && lockFile(old.get(), 0) == Lock::Busy)
            continue;
        removeCopies(folder.get(), stem);
    }
}

QString otherOwner(const struct stat &st)
{
    if (st.st_uid == ::geteuid())
        return {};
    passwd entry{};
    passwd *found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(st.st_uid, &entry, buffer, sizeof buffer, &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(st.st_uid);
}

} // namespace files

} // namespace platform
