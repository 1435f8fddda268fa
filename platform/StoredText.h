#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <functional>

// The text as the text area keeps it: UTF-8, except that an unpaired surrogate stands
// as its own three-byte sequence (ED A0..BF xx), so that any UTF-16 text converts there
// and back unit for unit. A surrogate pair always has its four-byte form.
namespace platform {

/// Hands the stored text to `put` in pieces, first to last, each ending on a character
/// boundary; stops when `put` returns false. True when every piece was taken. It may be
/// called more than once and gives the same pieces each time.
using StoredPieces = std::function<bool(const std::function<bool(QByteArrayView stored)> &put)>;

/// One piece holding all of `stored` (shared, not copied).
StoredPieces piecesOf(QByteArray stored);

/// True when `bytes` are UTF-8 as the standard has it: no overlong forms, no
/// surrogates, nothing above U+10FFFF.
bool isUtf8(QByteArrayView bytes);
/// True when `bytes` are in the stored form: as isUtf8 asks, except that an unpaired
/// surrogate may stand as its three-byte sequence (a pair written so is refused).
bool isStoredUtf8(QByteArrayView bytes);

/// The number of bytes of the stored form of `text`.
qsizetype storedSize(QStringView text);
/// Writes the stored form of `text` at `out`, which has room for storedSize(text)
/// bytes; returns the end of what was written.
char *encodeStored(QStringView text, char *out);

/// The stored form of a UTF-16 text.
QByteArray toStored(QStringView text);
/// Appends the stored form of `text` to `out`.
void appendStored(QStringView text, QByteArray &out);
/// The UTF-16 text of stored UTF-8 (anything else gives a text of no use, but never
/// reads or writes out of bounds).
QString fromStored(QByteArrayView stored);
/// Decodes `stored` into `out`, which holds at least `stored.size()` units; returns
/// the end of what was written.
char16_t *fromStored(QByteArrayView stored, char16_t *out);

/// True when the stored text holds an unpaired surrogate.
bool hasUnpairedSurrogates(QByteArrayView stored);

} // namespace platform
