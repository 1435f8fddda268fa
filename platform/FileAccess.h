#pragma once

#include "TextFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>

// The file-system side of documents, apart from their encoding: reading a file whole,
// and saving bytes so that the file stays what it was.
namespace platform {

struct FileBytes
{
    QByteArray bytes;
    FileIdentity identity; // of the file the bytes were read from
};

/// Takes an open file of `size` bytes in its own way instead of a read whole (true),
/// or leaves it to be read whole (false), its offset where it was.
using FileTaker = std::function<bool(int fd, qsizetype size)>;

/// The whole content of the regular file at `path` (a link is followed). Throws an
/// Error naming the file and the cause when it cannot be read, is no regular file or
/// is larger than the text area holds. With `take`, the open file is offered to it
/// first; what it takes is not read, and the bytes come back empty.
FileBytes readWhole(const QString &path, const FileTaker &take = {});

/// Hands the bytes of a file, in order and in as many pieces as it likes, to `put`. A
/// save may call it a second time when it has to start over another way.
using ByteSource = std::function<void(const std::function<void(QByteArrayView)> &put)>;

/// Writes the bytes of `source` to the file at `path` and returns the identity of the
/// file written. An ordinary file (regular, one link, whose owner, mode and extended
/// attributes a new file can be given) is replaced by a new file renamed into its
/// place; any other regular file is written in place, after its old content and the
/// new text are set aside in the user's cache folder with a record of the file, so
/// that a failed write is put back and an interrupted one can be settled later (see
/// InterruptedSave.h). A link is followed: the link stays and the file it leads to gets
/// the bytes. A new file gets the default mode. Anything that is not a regular file is
/// refused. An existing file is locked for the whole save, so that a second save of it
/// waits for the first. With `expected`, an existing file at the path that is not
/// that one, checked again under the lock, is left alone and FileChanged is thrown.
/// Any failure throws an Error whose message names the file and the cause, and leaves
/// an existing file as it was.
FileIdentity saveFile(const QString &path, const ByteSource &source,
                      const std::optional<FileIdentity> &expected = std::nullopt);

/// Throws the Error of a failed open of `path`, for `reason`.
[[noreturn]] void failToOpen(const QString &path, const QString &reason);
/// Throws the Error of a failed save of `path`, for `reason`; `leftAsItWas` adds that
/// the file is unchanged.
[[noreturn]] void failToSave(const QString &path, const QString &reason, bool leftAsItWas);

} // namespace platform
