#pragma once

#include <QtGlobal>

// Reading a large file at the speed of the machine: into memory the kernel backs with
// large pages, by two threads at once where two processors may run, each joined
// before the read returns.
namespace platform {

/// The processors this process may run on.
int processorsAllowed();

/// Asks the kernel to back the `size` bytes at `data`, not yet touched, with large
/// pages where it can: a large file then costs a few hundred page faults, not tens of
/// thousands.
void adviseLargePages(char *data, qsizetype size);

/// Reads the first `size` bytes of the file `fd` into `data`, leaving the file's offset
/// alone; returns how many were read from the start on without a gap (fewer at the
/// end of a shorter file), or -1 with errno set.
qsizetype readFront(int fd, char *data, qsizetype size);

} // namespace platform

namespace platform {

/// Gives the memory of the whole pages within [from, to) of `data` back to the system
/// (they read as zeros afterwards): a conversion frees the bytes it has converted.
/// Returns where the pages given back end (`from` when there were none), the start of
/// the next call's range.
qsizetype releasePages(char *data, qsizetype from, qsizetype to);

} // namespace platform
