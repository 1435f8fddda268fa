#pragma once

#include "Error.h"
#include "TextCodec.h"

#include <optional>

namespace platform {

class MessageBox;

// What a path named when a document was read or written, so that a later save can tell
// whether another program changed or replaced the file meanwhile. A path that is a
// symbolic link is known by the file it leads to, and by being a link.
struct FileIdentity
{
    bool exists = false; // false: nothing was at the path
    bool symlink = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedSeconds = 0;
    qint64 modifiedNanoseconds = 0;
    // The inode's change time, which no program can set: a rewrite that keeps the size
    // and puts the modification time back still changes it.
    qint64 changedSeconds = 0;
    qint64 changedNanoseconds = 0;

    friend bool operator==(const FileIdentity &, const FileIdentity &) = default;
};

/// The identity of what `path` names now; `exists` is false when nothing is there.
FileIdentity identityOf(const QString &path);

// A save that was told what the file was and found something else at its path.
class FileChanged : public Error
{
public:
    FileChanged(const QString &path, const FileIdentity &now, QString leadsTo, QString linkOwner = QString());
    /// What is at the path now: handed to the next save, it lets that save go ahead.
    const FileIdentity &now() const noexcept { return m_now; }
    /// The file the path leads to when it is now a link to another file than before;
    /// empty otherwise.
    const QString &leadsTo() const noexcept { return m_leadsTo; }
    /// With leadsTo(): the user the link belongs to when that is not the user saving;
    /// empty otherwise.
    const QString &linkOwner() const noexcept { return m_linkOwner; }

private:
    FileIdentity m_now;
    QString m_leadsTo;
    QString m_linkOwner;
};

struct OpenedDocument
{
    Document document;
    FileIdentity identity; // of the file that was read
};

struct SavedDocument
{
    TextFormat format;     // the format written
    FileIdentity identity; // of the file as written
    bool replaced = false; // unpaired surrogates, which UTF-8 cannot hold, written as U+FFFD
};

// Reads a document file whole and writes it whole.
class TextFile
{
public:
    virtual ~TextFile() = default;
    /// The document at `path`; an Error naming the file and the reason when it cannot be read.
    virtual OpenedDocument read(const QString &path) = 0;
    /// Writes the stored text of `text` in `format` to the file at `path`, each line break
    /// as it stands, and returns the format written: UTF-8 instead of an encoding that
    /// cannot hold the text. With `expected`, a file
    /// at the path that is no longer that one is not touched: FileChanged is thrown (a
    /// file that is gone is written anew). A failure throws an Error and leaves an
    /// existing file as it was.
    virtual SavedDocument write(const QString &path, const StoredPieces &text, const TextFormat &format,
                                const std::optional<FileIdentity> &expected = std::nullopt) = 0;
    /// Settles what saves in place that were interrupted left behind: of the file at
    /// `path`, or of every file when `path` is empty. A file left with part of the new
    /// text and part of the old content gets the old content back only when the user
    /// says so to a question through `messages`; whatever cannot be settled is told.
    virtual void settleInterruptedSaves(MessageBox &messages, const QString &path = QString()) = 0;
};

// Files on disk. A save keeps the file what it was: its owner, permissions, links and
// attributes (see FileAccess.h).
class QtTextFile : public TextFile
{
public:
    OpenedDocument read(const QString &path) override;
    SavedDocument write(const QString &path, const StoredPieces &text, const TextFormat &format,
                        const std::optional<FileIdentity> &expected = std::nullopt) override;
    void settleInterruptedSaves(MessageBox &messages, const QString &path = QString()) override;
};

} // namespace platform
