#include "ParallelRead.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <system_error>
#include <thread>

#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

namespace platform {

namespace {

// Below this, a second thread costs more than it saves.
constexpr qsizetype parallelBytes = qsizetype(8) << 20;
constexpr std::uintptr_t largePage = std::uintptr_t(2) << 20;
// Each read asks for this much, so that a signal or a slow disk never holds back more.
constexpr qsizetype window = qsizetype(4) << 20;

// Bytes [from, to) of the file: the count read from `from` on, or -1 with `error` set.
qsizetype readRange(int fd, char *data, qsizetype from, qsizetype to, int &error)
{
    qsizetype at = from;
    while (at < to) {
        const ssize_t n = ::pread(fd, data + at, size_t(std::min(window, to - at)), off_t(at));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return -1;
        }
        if (n == 0)
            break;
        at += n;
    }
    return at - from;
}

} // namespace

int processorsAllowed()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    return CPU_COUNT(&set);
}

void adviseLargePages(char *data, qsizetype size)
{
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + largePage - 1) & ~(largePage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + std::uintptr_t(size)) & ~(largePage - 1);
    // Only advice: where the kernel has no large pages, the read goes on as it would.
    if (end > begin)
        ::madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
}

qsizetype readFront(int fd, char *data, qsizetype size)
{
    qsizetype half = size;
    if (size >= parallelBytes && processorsAllowed() >= 2)
        half = size / 2;
    int secondError = 0;
    qsizetype second = 0;
    std::thread worker;
    if (half < size) {
        try {
            worker = std::thread([&] { second = readRange(fd, data, half, size, secondError); });
        } catch (const std::system_error &) {
            half = size;
        }
    }
    int firstError = 0;
    const qsizetype first = readRange(fd, data, 0, half, firstError);
    if (worker.joinable())
        worker.join();
    if (first < 0 || (first == half && second < 0)) {
        errno = first < 0 ? firstError : secondError;
        return -1;
    }
    return first < half ? first : half + second;
}

} // namespace platform

namespace platform {

qsizetype releasePages(char *data, qsizetype from, qsizetype to)
{
    // Whole large pages where the range spans some, as the memory may be made of them.
    const std::uintptr_t page = to - from >= qsizetype(largePage) ? largePage : std::uintptr_t(::sysconf(_SC_PAGESIZE));
    const auto begin = (reinterpret_cast<std::uintptr_t>(data + from) + page - 1) & ~(page - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(data + to) & ~(page - 1);
    if (end <= begin)
        return from;
    ::madvise(reinterpret_cast<void *>(begin), end - begin, MADV_DONTNEED);
    return qsizetype(end - reinterpret_cast<std::uintptr_t>(data));
}

} // namespace platform
