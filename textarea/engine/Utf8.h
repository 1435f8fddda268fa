#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include "platform/StoredText.h"
#include "platform/Utf8Scan.h"

// Scans of the UTF-8 the text storage holds, the stored form of platform/StoredText.h
// (platform::toStored, fromStored, isStoredUtf8): strict UTF-8, except that an unpaired
// surrogate stands as its own three-byte sequence (ED A0..BF xx), so that any UTF-16
// text, lone surrogates included, converts there and back unit for unit. A high
// surrogate directly followed by a low one is never written that way: the pair has its
// four-byte form.

namespace textarea {

namespace utf8 {

// What a run of storable UTF-8 holds, found in one vectorised pass.
using Counts = platform::TextCounts;
inline Counts count(const char *bytes, qsizetype size) { return platform::countText(bytes, size); }

/// The length of the sequence a byte leads (1 for a stray continuation byte).
inline int sequenceLength(unsigned char lead)
{
    return lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

/// Decodes `size` bytes into `out` (which holds at least `size` units), returns the
/// units written.
inline qsizetype decode(const char *bytes, qsizetype size, char16_t *out)
{
    return platform::fromStored(QByteArrayView(bytes, size), out) - out;
}
/// Appends the storable UTF-8 of `text` at `out`, which has room for it; returns the end.
inline char *encode(QStringView text, char *out) { return platform::encodeStored(text, out); }

/// The UTF-16 units of the `size` bytes from `bytes` on.
qsizetype unitsOf(const char *bytes, qsizetype size);

/// The byte `units` UTF-16 units after byte `from` (a character's start), or `size`.
/// Where that falls between the two units of a four-byte character, gives the
/// character's start and sets `inPair`.
qsizetype advance(const char *bytes, qsizetype size, qsizetype from, qint64 units, bool *inPair = nullptr);

/// The `*count`-th LF at or after `from`; `*count` is left at what was not found, and
/// `size` is returned then.
qsizetype findLf(const char *bytes, qsizetype size, qsizetype from, qint64 *count);

/// The first CR or LF at or after `from`, or `size`.
qsizetype findBreak(const char *bytes, qsizetype size, qsizetype from);

} // namespace utf8
} // namespace textarea
