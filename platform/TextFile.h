#pragma once

#include "TextCodec.h"

namespace platform {

// Reads a document file whole and writes it whole.
class TextFile
{
public:
    virtual ~TextFile() = default;
    /// The document at `path`; an Error naming the file and the reason when it cannot be read.
    virtual Document read(const QString &path) = 0;
    /// Replaces the file at `path` with `text` in `format` and returns the format written:
    /// UTF-8 instead of an encoding that cannot hold the text. A failure throws an Error
    /// and leaves an existing file as it was.
    virtual TextFormat write(const QString &path, const QString &text, const TextFormat &format) = 0;
};

// Files on disk; a save goes to a temporary file beside the target that then takes its
// place, keeping the target's permissions.
class QtTextFile : public TextFile
{
public:
    Document read(const QString &path) override;
    TextFormat write(const QString &path, const QString &text, const TextFormat &format) override;
};

} // namespace platform
