#pragma once

#include "FileAccess.h"
#include "FileSystem.h"

#include <QByteArray>
#include <QString>

namespace platform {

class MessageBox;

/// Settles what interrupted saves in place left in the user's cache folder: those of
/// the file at `path`, or of every file when `path` is empty. A file that holds its new
/// text or its old content whole loses its copies; one that holds part of each gets its
/// old content back only when the user says so to the question put through `messages`,
/// and the copies stay until it is settled. With an empty path, copies an earlier
/// version left with no record are told of once and kept.
void settleInterruptedSaves(MessageBox &messages, const QString &path = QString());

namespace files {

// The old content and the new text of a file written in place, kept in private files
// of the user's cache folder with a record of the file they belong to, from before the
// file is touched until its new bytes are flushed. A save killed meanwhile leaves them
// for settleInterruptedSaves. The copies stay locked while the save runs, so that a
// second program does not take them for the leftovers of a dead one.
class InPlaceCopies
{
public:
    /// Sets the `size` bytes of the old content of `file` aside, flushed; `path` is the
    /// file's (its real path, no link). Throws a Failure when they cannot be kept.
    InPlaceCopies(int file, off_t size, const struct stat &was, const QString &path);
    /// Removes the copies and the record unless keep() was called.
    ~InPlaceCopies();
    InPlaceCopies(const InPlaceCopies &) = delete;
    InPlaceCopies &operator=(const InPlaceCopies &) = delete;

    /// Writes the new text of `source` aside and then the record, all flushed; from
    /// here on an interruption is found. Whatever stops `source` comes through.
    void setNewTextAside(const ByteSource &source);
    /// Writes the new text over `file`, cut to its length and flushed; 0, or the error.
    int writeInto(int file) const;
    /// Writes the old content back over `file`, flushed; false when that failed too.
    bool putBack(int file) const;
    /// Leaves the copies and the record for the next start to settle.
    void keep() { m_kept = true; }
    const QString &oldPath() const { return m_oldPath; }

private:
    void remove();

    QByteArray m_stem; // the names of the copies and the record, without their endings
    QString m_oldPath;
    Fd m_folderFd;
    Fd m_old;
    Fd m_new;
    off_t m_oldSize = 0;
    off_t m_newSize = 0;
    QByteArray m_oldSum;
    QByteArray m_newSum;
    const struct stat m_was;
    QString m_path;
    bool m_recorded = false;
    bool m_kept = false;
};

/// After a save of the file that `was` describes went through: an interrupted save of
/// it whose copies the user kept is over, and they go.
void dropSupersededSaves(const struct stat &was);

/// The owner of `st` by name (or number) when it is not the user running the program;
/// empty otherwise.
QString otherOwner(const struct stat &st);

} // namespace files

} // namespace platform
