// A save in a process of its own, for the tests that kill one half-way or run two at
// once, and the settling that the next start of the program does:
//
//   save_helper save FILE BYTES CHAR   saves BYTES bytes of lines of CHAR to FILE, as a
//                                      document that was read from FILE when it started
//   save_helper settle [FILE]          settles what interrupted saves left; questions
//                                      are answered from PENWICK_TEST_ANSWERS ("yes,no")
//
// What it prints: "saved", "asked" (the file changed since it started: the question
// a save asks), or an error message; for settle, each message and question.
//
// The hooks below live only in this program, which takes the place of the system's
// calls of the same names for the save code linked into it. They do nothing unless
// their variable is set:
//   PENWICK_TEST_KILL_AFTER_BYTES=N  SIGKILL once N bytes in all are written by pwrite,
//   PENWICK_TEST_KILL_FILE=PATH      or, with this, N bytes into the file at PATH
//   PENWICK_TEST_KILL_AT_STEP=K      SIGKILL before the Kth call of fsync, ftruncate,
//                                    renameat or unlinkat
//   PENWICK_TEST_HOLD=1              holds the save when it asks for the new text, says
//                                    "holding", and goes on at a line on its input

#include "platform/FileAccess.h"
#include "platform/MessageBox.h"
#include "platform/TextFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

#include <csignal>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

long long hookValue(const char *name)
{
    const char *value = std::getenv(name);
    return value ? std::atoll(value) : -1;
}

long long bytesLeft = -2; // -2: not read yet, -1: no hook
long long stepsLeft = -2;

// The part of `n` bytes that may still be written, killing the process after it.
size_t bytesAllowed(size_t n, bool &killAfter)
{
    if (bytesLeft == -2)
        bytesLeft = hookValue("PENWICK_TEST_KILL_AFTER_BYTES");
    killAfter = false;
    if (bytesLeft < 0)
        return n;
    if (static_cast<long long>(n) >= bytesLeft) {
        killAfter = true;
        return size_t(bytesLeft);
    }
    bytesLeft -= static_cast<long long>(n);
    return n;
}

void step()
{
    if (stepsLeft == -2)
        stepsLeft = hookValue("PENWICK_TEST_KILL_AT_STEP");
    if (stepsLeft > 0 && --stepsLeft == 0)
        ::raise(SIGKILL);
}

// Whether the bytes written to `fd` count.
bool counted(int fd)
{
    static const char *file = std::getenv("PENWICK_TEST_KILL_FILE");
    static struct stat target{};
    static const bool found = file && ::stat(file, &target) == 0;
    if (!file)
        return true;
    struct stat st{};
    return found && ::fstat(fd, &st) == 0 && st.st_dev == target.st_dev && st.st_ino == target.st_ino;
}

ssize_t hookedWrite(int fd, const void *buffer, size_t n, off_t offset)
{
    if (!counted(fd))
        return ::syscall(SYS_pwrite64, fd, buffer, n, offset);
    bool killAfter = false;
    const size_t allowed = bytesAllowed(n, killAfter);
    ssize_t written = allowed > 0 || !killAfter ? ::syscall(SYS_pwrite64, fd, buffer, allowed, offset) : 0;
    if (killAfter)
        ::raise(SIGKILL);
    return written;
}

} // namespace

extern "C" {
ssize_t pwrite(int fd, const void *buffer, size_t n, off_t offset) { return hookedWrite(fd, buffer, n, offset); }
ssize_t pwrite64(int fd, const void *buffer, size_t n, off_t offset) { return hookedWrite(fd, buffer, n, offset); }
int fsync(int fd)
{
    step();
    return int(::syscall(SYS_fsync, fd));
}
int ftruncate(int fd, off_t length)
{
    step();
    return int(::syscall(SYS_ftruncate, fd, length));
}
int ftruncate64(int fd, off_t length) { return ftruncate(fd, length); }
int renameat(int from, const char *oldName, int to, const char *newName)
{
    step();
    return int(::syscall(SYS_renameat, from, oldName, to, newName));
}
int unlinkat(int folder, const char *name, int flags)
{
    step();
    return int(::syscall(SYS_unlinkat, folder, name, flags));
}
}

namespace {

// Questions answered from the script, everything printed.
class ScriptedBox : public platform::MessageBox
{
public:
    ScriptedBox() : answers(qEnvironmentVariable("PENWICK_TEST_ANSWERS").split(u',', Qt::SkipEmptyParts)) {}
    void show(const QString &text, const QString &) override { std::printf("shown: %s\n", qPrintable(text)); }
    bool ask(const QString &text, const QString &) override
    {
        std::printf("asked: %s\n", qPrintable(text));
        return !answers.isEmpty() && answers.takeFirst() == QLatin1String("yes");
    }

private:
    QStringList answers;
};

int save(const QString &path, qint64 size, char fill)
{
    const platform::FileIdentity opened = platform::identityOf(path);
    const bool hold = qEnvironmentVariableIsSet("PENWICK_TEST_HOLD");
    QByteArray line(64, fill);
    line.back() = '\n';
    const QByteArray piece = line.repeated(1024);
    try {
        platform::saveFile(
            path,
            [&](const std::function<void(QByteArrayView)> &put) {
                if (hold) {
                    std::printf("holding\n");
                    std::fflush(stdout);
                    char go[16];
                    if (!std::fgets(go, sizeof go, stdin))
                        std::exit(4);
                }
                for (qint64 done = 0; done < size; done += piece.size())
                    put(QByteArrayView(piece).first(qsizetype(std::min<qint64>(piece.size(), size - done))));
            },
            opened.exists ? std::optional(opened) : std::nullopt);
    } catch (const platform::FileChanged &) {
        std::printf("asked\n");
        return 3;
    } catch (const platform::Error &error) {
        std::printf("%s\n", qPrintable(error.message()));
        return 1;
    }
    std::printf("saved\n");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() == 5 && arguments[1] == QLatin1String("save") && arguments[4].size() == 1)
        return save(arguments[2], arguments[3].toLongLong(), arguments[4][0].toLatin1());
    if ((arguments.size() == 2 || arguments.size() == 3) && arguments[1] == QLatin1String("settle")) {
        ScriptedBox box;
        platform::QtTextFile().settleInterruptedSaves(box, arguments.value(2));
        return 0;
    }
    std::fprintf(stderr, "usage: save_helper save FILE BYTES CHAR | save_helper settle [FILE]\n");
    return 2;
}
