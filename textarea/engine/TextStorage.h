#pragma once

#include <QByteArray>
#include <QString>

#include "platform/Utf8Scan.h"

#include <functional>
#include <memory>

namespace textarea {

namespace detail {
struct StorageNode;
}

// The text of a document, held once as UTF-8 in a balanced tree of pieces whose nodes
// keep summaries (bytes, UTF-16 units, line breaks), so that finding a position or a
// line and every edit take O(log n).
//
// Positions count the UTF-16 units of the text as it stands. A line break is a CR LF,
// a lone CR or a lone LF, kept exactly as given: a CR LF is two units, a lone CR or LF
// one. A text may hold unpaired surrogates (from a UTF-16 file); they are kept as three
// bytes each (generalised UTF-8), so every UTF-16 text comes back unit for unit.
//
// Copies are cheap and independent: nodes are shared and never changed once made, so a
// copy is a snapshot of the text (what undo keeps of a whole-text replacement).
class TextStorage
{
public:
    TextStorage();
    explicit TextStorage(QStringView text);
    ~TextStorage();
    TextStorage(const TextStorage &);
    TextStorage &operator=(const TextStorage &);
    TextStorage(TextStorage &&) noexcept;
    TextStorage &operator=(TextStorage &&) noexcept;

    /// The text becomes `length` bytes of `utf8` from `from` on (all of it for -1),
    /// shared, not copied. The bytes are UTF-8, where three-byte unpaired surrogates are
    /// allowed; a caller checks that first. Makes no per-line objects.
    void load(const QByteArray &utf8, qsizetype from = 0, qsizetype length = -1);
    /// The same, taking the pieces and their counts from `scan` of the bytes from `from`
    /// on where it fits (pieces no larger than this storage's), so nothing is counted
    /// twice.
    void load(const QByteArray &utf8, qsizetype from, qsizetype length, const platform::TextScan &scan);
    void setText(QStringView text);

    qsizetype size() const;      // UTF-16 units
    qsizetype byteSize() const;  // UTF-8 bytes
    qsizetype lineCount() const; // line breaks + 1
    bool isEmpty() const { return size() == 0; }

    /// The position of the first character of `line` (0-based; clamped to the last line).
    qsizetype lineStart(qsizetype line) const;
    /// The position of the line break that ends `line`, or size() for the last line
    /// (clamped as lineStart).
    qsizetype lineEnd(qsizetype line) const;
    /// The line that holds `position`; a position within a line's break (between its CR
    /// and LF, or on the break) belongs to the line the break ends.
    qsizetype lineAt(qsizetype position) const;

    /// Positions where every line break counts two units, as if each were CR LF.
    qsizetype crLfSize() const;
    qsizetype toCrLf(qsizetype position) const;
    /// The position of a CR LF-counted position; one that falls within a lone break's
    /// two units is the break's own position (the end of its line).
    qsizetype fromCrLf(qsizetype crLfPosition) const;

    /// Positions where every line break counts one unit, as if each were an LF (what
    /// other programs are handed). A position between the CR and LF of a break is the
    /// break's own.
    qsizetype lfSize() const;
    qsizetype toLf(qsizetype position) const;
    /// The position of an LF-counted position: a break's is the position of its first unit.
    qsizetype fromLf(qsizetype lfPosition) const;

    /// The byte offset of a position, and back (a byte within a character gives the
    /// character's position).
    qsizetype toByte(qsizetype position) const;
    qsizetype fromByte(qsizetype byte) const;

    /// The unit at `position`, 0 outside the text. Costs O(log n), whatever the line.
    char16_t at(qsizetype position) const;
    /// The units from `position` for `length`, at a cost in proportion to `length`.
    QString text(qsizetype position, qsizetype length) const;
    QString text() const;
    /// The text of `line` without its break (clamped as lineStart).
    QString lineText(qsizetype line) const;

    /// The position edits take for `position`: clamped to the text, and moved from
    /// between the two units of a surrogate pair to the pair's start.
    qsizetype clamp(qsizetype position) const;

    /// The part of the text from `position` for `length` units, sharing this one's nodes.
    TextStorage mid(qsizetype position, qsizetype length) const;

    /// Positions outside the text are clamped to it. Edits never split a surrogate pair:
    /// a position between its two units moves to the pair's start.
    void insert(qsizetype position, QStringView text);
    void insert(qsizetype position, const TextStorage &text);
    void remove(qsizetype position, qsizetype length);
    /// The `length` units at `position` replaced by `text` in one pass, the ends taken
    /// as remove takes them.
    void replace(qsizetype position, qsizetype length, const TextStorage &text);
    /// As replace, but the positions stay where they are, between the two units of a
    /// pair too (its halves then stand alone, or pair with what meets them): what undo
    /// needs to put back exactly what an edit changed.
    void replaceExactly(qsizetype position, qsizetype length, const TextStorage &text);

    /// Hands `put` the UTF-8 bytes of the part from `position` for `length` units (the
    /// whole text by default) in order, a piece at a time and without a copy of the
    /// whole; stops and returns false as soon as `put` returns false. A piece always ends
    /// on a character boundary.
    bool forEachPiece(const std::function<bool(QByteArrayView utf8)> &put, qsizetype position = 0,
                      qsizetype length = -1) const;

    /// Hands `put` the buffer behind each piece: one identity for all the pieces and
    /// copies that keep the same bytes alive, and the bytes that buffer holds. Bytes the
    /// storage does not own are left out. What undo counts of the memory a text keeps.
    void forEachBuffer(const std::function<void(const void *buffer, qsizetype bytes)> &put) const;

    /// Empty when the tree behind the text holds every invariant it promises, else what
    /// the first broken one is. Costs O(n): tests call it after each step.
    QString checkInvariants() const;

    /// The largest piece in bytes; tests make it small to have many pieces.
    static const qsizetype defaultPieceBytes;
    static void setPieceBytes(qsizetype bytes);

private:
    using Node = detail::StorageNode;
    explicit TextStorage(std::shared_ptr<const Node> root);
    std::shared_ptr<const Node> m_root;
};

} // namespace textarea
