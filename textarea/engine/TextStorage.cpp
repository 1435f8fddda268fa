#include "TextStorage.h"

#include "PieceTree.h"
#include "Utf8.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace textarea {

using namespace detail;

namespace {

Place findUnit(const Node *root, qint64 position)
{
    return findPiece(root, [position](const Summary &s, bool) { return s.units > position; });
}

// The summary of the text before `position`, and whether an LF follows there.
std::pair<Summary, bool> prefixAt(const Node *root, qint64 position)
{
    const Place place = findUnit(root, position);
    if (!place.node)
        return {};
    const Piece &piece = place.node->piece;
    const qsizetype byte = byteOfUnit(piece, position - place.before.units);
    const bool nextLf = byte < piece.size ? piece.data[byte] == '\n' : place.nextLf;
    return {place.before + summarise(piece.data, byte), nextLf};
}

// The bytes of `count` units of the piece from unit `from` on, where either end may
// fall between the two units of a pair: the first byte (past such a pair), the end
// (before one), and which halves are cut.
struct ByteRange
{
    qsizetype start = 0;
    qsizetype end = 0;
    bool lowFirst = false; // the range starts with the low half of the pair before `start`
    bool highLast = false; // and ends with the high half of the pair at `end`
};

ByteRange bytesOf(const Piece &piece, qint64 from, qint64 count)
{
    ByteRange range;
    range.start = byteOfUnit(piece, from, &range.lowFirst);
    if (range.lowFirst) {
        range.start += 4;
        from += 1;
        count -= 1;
    }
    if (count <= 0)
        range.end = range.start;
    else if (from + count >= piece.summary.units)
        range.end = piece.size;
    else if (piece.isAscii())
        range.end = range.start + count;
    else
        range.end = utf8::advance(piece.data, piece.size, range.start, count, &range.highLast);
    return range;
}

// Decodes `count` units of the piece from unit `from` on into `out`.
qsizetype decodeUnits(const Piece &piece, qint64 from, qint64 count, char16_t *out)
{
    const ByteRange range = bytesOf(piece, from, count);
    qsizetype written = 0;
    if (range.lowFirst)
        out[written++] = surrogatesOf(reinterpret_cast<const unsigned char *>(piece.data + range.start - 4)).second;
    written += utf8::decode(piece.data + range.start, range.end - range.start, out + written);
    if (range.highLast)
        out[written++] = surrogatesOf(reinterpret_cast<const unsigned char *>(piece.data + range.end)).first;
    return written;
}

} // namespace

TextStorage::TextStorage() = default;
TextStorage::TextStorage(QStringView text) : m_root(build(text)) {}
TextStorage::TextStorage(std::shared_ptr<const Node> root) : m_root(std::move(root)) {}
TextStorage::~TextStorage() = default;
TextStorage::TextStorage(const TextStorage &) = default;
TextStorage &TextStorage::operator=(const TextStorage &) = default;
TextStorage::TextStorage(TextStorage &&) noexcept = default;
TextStorage &TextStorage::operator=(TextStorage &&) noexcept = default;

QString TextStorage::checkInvariants() const { return checkTree(m_root); }

const qsizetype TextStorage::defaultPieceBytes = defaultPieceLimit;

void TextStorage::setPieceBytes(qsizetype bytes) { setPieceLimit(bytes); }

void TextStorage::load(const QByteArray &utf8, qsizetype from, qsizetype length)
{
    from = std::clamp<qsizetype>(from, 0, utf8.size());
    if (length < 0 || length > utf8.size() - from)
        length = utf8.size() - from;
    m_root = build(utf8, from, length);
}

void TextStorage::load(const QByteArray &utf8, qsizetype from, qsizetype length, const platform::TextScan &scan)
{
    from = std::clamp<qsizetype>(from, 0, utf8.size());
    if (length < 0 || length > utf8.size() - from)
        length = utf8.size() - from;
    m_root = build(utf8, from, length, scan);
}

void TextStorage::setText(QStringView text) { m_root = build(text); }

qsizetype TextStorage::size() const { return totalOf(m_root).units; }
qsizetype TextStorage::byteSize() const { return totalOf(m_root).bytes; }
qsizetype TextStorage::lineCount() const { return breakEnds(totalOf(m_root), false) + 1; }

namespace {

// The start of line `line` (1 to the last), and the length of the break before it.
std::pair<qint64, int> startOfLine(const Node *root, qsizetype line)
{
    const Place place = findPiece(root, [line](const Summary &s, bool nextLf) { return breakEnds(s, nextLf) >= line; });
    const Piece &piece = place.node->piece;
    qint64 wanted = line - breakEnds(place.before, piece.summary.firstLf);
    const char *p = piece.data;
    qsizetype byte = 0;
    int breakLength = 1;
    if (piece.summary.cr == piece.summary.pairs && !piece.summary.lastCr) {
        // Every CR here is half a CR LF: each LF ends a break.
        const qsizetype at = utf8::findLf(p, piece.size, 0, &wanted);
        if (at < piece.size) {
            byte = at + 1;
            breakLength = (at > 0 ? p[at - 1] == '\r' : place.before.lastCr) ? 2 : 1;
        } else {
            byte = piece.size;
        }
    }
    while (wanted > 0 && byte < piece.size) {
        const qsizetype at = utf8::findBreak(p, piece.size, byte);
        if (at == piece.size) {
            byte = at;
            break;
        }
        byte = at + 1;
        if (p[at] == '\n') {
            --wanted;
            breakLength = (at > 0 ? p[at - 1] == '\r' : place.before.lastCr) ? 2 : 1;
        } else if (!(at + 1 < piece.size ? p[at + 1] == '\n' : place.nextLf)) {
            --wanted;
            breakLength = 1;
        }
    }
    return {place.before.units + unitsBefore(piece, byte), breakLength};
}

} // namespace

qsizetype TextStorage::lineStart(qsizetype line) const
{
    line = std::min<qsizetype>(line, lineCount() - 1);
    return line <= 0 ? 0 : startOfLine(m_root.get(), line).first;
}

qsizetype TextStorage::lineEnd(qsizetype line) const
{
    // Clamped as lineStart, before the test for the last line: an empty text has no
    // nodes to look a line up in.
    line = std::clamp<qsizetype>(line, 0, lineCount() - 1);
    if (line == lineCount() - 1)
        return size();
    const auto [next, breakLength] = startOfLine(m_root.get(), line + 1);
    return next - breakLength;
}

qsizetype TextStorage::lineAt(qsizetype position) const
{
    const auto [before, nextLf] = prefixAt(m_root.get(), std::clamp<qsizetype>(position, 0, size()));
    return breakEnds(before, nextLf);
}

qsizetype TextStorage::crLfSize() const { return crLfUnits(totalOf(m_root), false); }

qsizetype TextStorage::toCrLf(qsizetype position) const
{
    position = std::clamp<qsizetype>(position, 0, size());
    const auto [before, nextLf] = prefixAt(m_root.get(), position);
    // A position between a pair's units has the pair's start in `before`.
    return position + crLfUnits(before, nextLf) - before.units;
}

qsizetype TextStorage::fromCrLf(qsizetype crLfPosition) const
{
    if (crLfPosition <= 0)
        return 0;
    if (crLfPosition >= crLfSize())
        return size();
    const Place place = findPiece(m_root.get(), [crLfPosition](const Summary &s, bool nextLf) {
        return crLfUnits(s, nextLf) > crLfPosition;
    });
    const Piece &piece = place.node->piece;
    const auto *p = reinterpret_cast<const unsigned char *>(piece.data);
    qint64 counted = crLfUnits(place.before, piece.summary.firstLf);
    qint64 position = place.before.units;
    for (qsizetype i = 0; i < piece.size;) {
        const unsigned char b = p[i];
        const int length = utf8::sequenceLength(b);
        qint64 width = length == 4 ? 2 : 1;
        if (b == '\r' && !(i + 1 < piece.size ? p[i + 1] == '\n' : place.nextLf))
            width = 2;
        else if (b == '\n' && !(i > 0 ? p[i - 1] == '\r' : place.before.lastCr))
            width = 2;
        if (counted + width > crLfPosition)
            return length == 4 ? position + (crLfPosition - counted) : position;
        counted += width;
        position += length == 4 ? 2 : 1;
        i += length;
    }
    return position;
}

qsizetype TextStorage::lfSize() const { return lfUnits(totalOf(m_root)); }

qsizetype TextStorage::toLf(qsizetype position) const
{
    position = std::clamp<qsizetype>(position, 0, size());
    const auto [before, nextLf] = prefixAt(m_root.get(), position);
    // Each CR LF before the position counts one less; a CR just before it whose LF
    // follows is the break's start.
    return position - before.pairs - (before.lastCr && nextLf ? 1 : 0);
}

qsizetype TextStorage::fromLf(qsizetype lfPosition) const
{
    if (lfPosition <= 0)
        return 0;
    if (lfPosition >= lfSize())
        return size();
    const Place place = findPiece(m_root.get(), [lfPosition](const Summary &s, bool) {
        return lfUnits(s) > lfPosition;
    });
    const Piece &piece = place.node->piece;
    const auto *p = reinterpret_cast<const unsigned char *>(piece.data);
    qint64 counted = lfUnits(place.before);
    qint64 position = place.before.units;
    for (qsizetype i = 0; i < piece.size;) {
        const unsigned char b = p[i];
        const int length = utf8::sequenceLength(b);
        qint64 width = length == 4 ? 2 : 1;
        // The LF of a CR LF is counted with its CR.
        if (b == '\n' && (i > 0 ? p[i - 1] == '\r' : place.before.lastCr))
            width = 0;
        if (counted + width > lfPosition)
            return length == 4 ? position + (lfPosition - counted) : position;
        counted += width;
        position += length == 4 ? 2 : 1;
        i += length;
    }
    return position;
}

qsizetype TextStorage::toByte(qsizetype position) const
{
    position = std::clamp<qsizetype>(position, 0, size());
    const Place place = findUnit(m_root.get(), position);
    if (!place.node)
        return 0;
    return place.before.bytes + byteOfUnit(place.node->piece, position - place.before.units);
}

qsizetype TextStorage::fromByte(qsizetype byte) const
{
    byte = std::clamp<qsizetype>(byte, 0, byteSize());
    const Place place = findPiece(m_root.get(), [byte](const Summary &s, bool) { return s.bytes > byte; });
    if (!place.node)
        return 0;
    const Piece &piece = place.node->piece;
    qsizetype offset = byte - place.before.bytes;
    while (offset > 0 && offset < piece.size && (static_cast<unsigned char>(piece.data[offset]) & 0xC0) == 0x80)
        --offset;
    return place.before.units + unitsBefore(piece, offset);
}

qsizetype TextStorage::clamp(qsizetype position) const
{
    position = std::clamp<qsizetype>(position, 0, size());
    if (position > 0 && position < size() && (at(position) & 0xFC00) == 0xDC00 && (at(position - 1) & 0xFC00) == 0xD800)
        return position - 1;
    return position;
}

char16_t TextStorage::at(qsizetype position) const
{
    if (position < 0 || position >= size())
        return 0;
    const Place place = findUnit(m_root.get(), position);
    const Piece &piece = place.node->piece;
    bool inPair = false;
    const qsizetype byte = byteOfUnit(piece, position - place.before.units, &inPair);
    const auto *p = reinterpret_cast<const unsigned char *>(piece.data + byte);
    const int length = utf8::sequenceLength(p[0]);
    if (length == 4 && byte + 4 <= piece.size) {
        const auto [high, low] = surrogatesOf(p);
        return inPair ? low : high;
    }
    char16_t unit;
    utf8::decode(piece.data + byte, std::min<qsizetype>(length, piece.size - byte), &unit);
    return unit;
}

QString TextStorage::text(qsizetype position, qsizetype length) const
{
    position = std::clamp<qsizetype>(position, 0, size());
    length = std::clamp<qsizetype>(length, 0, size() - position);
    if (length == 0)
        return {};
    QString result(length, Qt::Uninitialized);
    auto *out = reinterpret_cast<char16_t *>(result.data());
    qint64 from = 0;
    qsizetype written = 0;
    for (PieceWalker walker(m_root.get(), position, &from); walker.piece() && written < length; walker.next()) {
        const Piece &piece = *walker.piece();
        const qint64 take = std::min<qint64>(length - written, piece.summary.units - from);
        written += decodeUnits(piece, from, take, out + written);
        from = 0;
    }
    result.truncate(written);
    return result;
}

QString TextStorage::text() const { return text(0, size()); }

QString TextStorage::lineText(qsizetype line) const
{
    const qsizetype start = lineStart(line);
    return text(start, lineEnd(line) - start);
}

TextStorage TextStorage::mid(qsizetype position, qsizetype length) const
{
    position = std::clamp<qsizetype>(position, 0, size());
    length = std::clamp<qsizetype>(length, 0, size() - position);
    if (length == 0)
        return {};
    if (position == 0 && length == size())
        return *this;
    auto [before, rest] = split(m_root, position);
    return TextStorage(split(rest, length).first);
}

void TextStorage::insert(qsizetype position, QStringView text) { replace(position, 0, TextStorage(text)); }

void TextStorage::insert(qsizetype position, const TextStorage &text) { replace(position, 0, text); }

void TextStorage::remove(qsizetype position, qsizetype length) { replace(position, length, TextStorage()); }

void TextStorage::replace(qsizetype position, qsizetype length, const TextStorage &text)
{
    // Both ends move off the middle of a pair, each on its own.
    const qsizetype from = std::clamp<qsizetype>(position, 0, size());
    const qsizetype end = length >= size() - from ? size() : clamp(from + std::max<qsizetype>(length, 0));
    position = clamp(from);
    replaceExactly(position, end - position, text);
}

void TextStorage::replaceExactly(qsizetype position, qsizetype length, const TextStorage &text)
{
    position = std::clamp<qsizetype>(position, 0, size());
    length = std::clamp<qsizetype>(length, 0, size() - position);
    if (length == 0 && text.isEmpty())
        return;
    // Copied first: `text` may be this storage.
    const Tree inserted = text.m_root;
    if (Tree edited = editWithinPiece(m_root, position, length, inserted)) {
        m_root = std::move(edited);
        return;
    }
    auto [before, rest] = split(m_root, position);
    Tree after = split(rest, length).second;
    m_root = joinEdit(joinEdit(before, inserted), after);
}

bool TextStorage::forEachPiece(const std::function<bool(QByteArrayView)> &put, qsizetype position,
                               qsizetype length) const
{
    position = std::clamp<qsizetype>(position, 0, size());
    if (length < 0 || length > size() - position)
        length = size() - position;
    qint64 from = 0;
    qint64 left = length;
    for (PieceWalker walker(m_root.get(), position, &from); walker.piece() && left > 0; walker.next()) {
        const Piece &piece = *walker.piece();
        const qint64 take = std::min<qint64>(left, piece.summary.units - from);
        const ByteRange range = bytesOf(piece, from, take);
        // Half a pair goes out as the unpaired surrogate it is in this part.
        if (range.lowFirst) {
            const auto low = surrogatesOf(reinterpret_cast<const unsigned char *>(piece.data + range.start - 4)).second;
            if (!put(threeByteUnit(low)))
                return false;
        }
        if (range.end > range.start && !put(QByteArrayView(piece.data + range.start, range.end - range.start)))
            return false;
        if (range.highLast) {
            const auto high = surrogatesOf(reinterpret_cast<const unsigned char *>(piece.data + range.end)).first;
            if (!put(threeByteUnit(high)))
                return false;
        }
        left -= take;
        from = 0;
    }
    return true;
}

void TextStorage::forEachBuffer(const std::function<void(const void *, qsizetype)> &put) const
{
    std::vector<const Node *> stack;
    if (m_root)
        stack.push_back(m_root.get());
    while (!stack.empty()) {
        const Node *node = stack.back();
        stack.pop_back();
        // Copies of a QByteArray share its bytes, which no piece ever changes: where
        // they start is the buffer's identity. Bytes it does not own have no capacity.
        const QByteArray &buffer = node->piece.buffer;
        if (const qsizetype bytes = buffer.capacity())
            put(buffer.constData(), bytes);
        if (node->left)
            stack.push_back(node->left.get());
        if (node->right)
            stack.push_back(node->right.get());
    }
}

} // namespace textarea
