#pragma once

#include "TextFile.h"

#include <QByteArrayView>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QString>

#include <utility>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

// What the reading, the saving and the mending of document files share: the calls
// below the file system's, with the errors they report.
namespace platform::files {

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

QString errorText(int error);
/// `text` with a capital first letter and a full stop.
QString sentence(QString text);

FileIdentity identityFrom(const struct stat &st, bool symlink);
inline bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool diskFull(int error);
/// Throws the Failure of a write stopped by `error`.
[[noreturn]] void failWrite(int error);
/// Writes all of `bytes` at `offset`; 0, or the error that stopped it.
int writeAll(int fd, QByteArrayView bytes, off_t offset);
/// Copies the first `size` bytes of `from` to the start of `to`, adding them to `hash`
/// when there is one; 0, or the error.
int copyBytes(int from, int to, off_t size, QCryptographicHash *hash = nullptr);
/// Fsyncs `fd`; a Failure when the disk turns out full only now.
void flush(int fd);

// An open-file-description lock on a whole file, which every save of the file holds
// from before it checks the file to after its bytes are flushed, so that two saves
// come one after the other. Released when the descriptor is closed.
enum class Lock
{
    Held,
    Unsupported, // a file system without locks: the save goes on as it would have
    Busy,        // another one holds it still after the wait
};
/// Locks the file open for writing at `fd`, waiting up to `waitMilliseconds` for
/// another holder to let go.
Lock lockFile(int fd, int waitMilliseconds);
/// How long a save waits for another save of the same file to end.
constexpr int saveLockWait = 30000;

} // namespace platform::files
