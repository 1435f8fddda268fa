#include "TextStorage.h"

#include "Utf8.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

// A persistent AVL tree of pieces. Each node holds one piece (a view of some bytes of a
// shared buffer: the loaded file's, or a small one of inserted text) and the summary of
// its subtree. Nodes never change once made; an edit splits and joins trees, making
// O(log n) new nodes and sharing the rest, so a copy of the storage is a snapshot.

namespace textarea {

namespace {
qsizetype pieceLimit = 8192;
} // namespace

namespace detail {

// What a run of text holds. A CR at the end of one run and an LF at the start of the
// next make one break when the runs are joined.
struct Summary
{
    qint64 bytes = 0;
    qint64 units = 0;
    qint64 lf = 0;
    qint64 cr = 0;
    qint64 pairs = 0; // CR LF within the run
    bool firstLf = false;
    bool lastCr = false;
};

struct Piece
{
    QByteArray buffer; // keeps the bytes alive
    const char *data = nullptr;
    qsizetype size = 0;
    Summary summary;

    bool isAscii() const { return summary.units == summary.bytes; }
};

struct StorageNode
{
    std::shared_ptr<const StorageNode> left;
    std::shared_ptr<const StorageNode> right;
    Piece piece;
    Summary total;
    int height = 1;
};
} // namespace detail

namespace {

using detail::Piece;
using detail::Summary;

Summary operator+(const Summary &a, const Summary &b)
{
    if (a.bytes == 0)
        return b;
    if (b.bytes == 0)
        return a;
    return {a.bytes + b.bytes, a.units + b.units, a.lf + b.lf, a.cr + b.cr,
            a.pairs + b.pairs + (a.lastCr && b.firstLf), a.firstLf, b.lastCr};
}

// The breaks that end within a run which starts the text: an LF, or a CR that is not
// followed by an LF (`nextLf`: the text after the run starts with one).
qint64 breakEnds(const Summary &s, bool nextLf) { return s.lf + s.cr - s.pairs - (s.lastCr && nextLf); }

// The CR LF-counted length of a run that starts the text: lone breaks count two.
qint64 crLfUnits(const Summary &s, bool nextLf)
{
    return s.units + s.lf + s.cr - 2 * s.pairs - (s.lastCr && nextLf);
}

Summary summarise(const char *bytes, qsizetype size)
{
    if (size == 0)
        return {};
    const utf8::Counts c = utf8::count(bytes, size);
    return {size, c.units, c.lf, c.cr, c.pairs, bytes[0] == '\n', bytes[size - 1] == '\r'};
}


Piece makePiece(const QByteArray &buffer, const char *data, qsizetype size)
{
    return {buffer, data, size, summarise(data, size)};
}

Piece ownPiece(QByteArray bytes)
{
    const char *data = bytes.constData();
    const qsizetype size = bytes.size();
    return makePiece(bytes, data, size);
}

Piece subPiece(const Piece &piece, qsizetype from, qsizetype size)
{
    return makePiece(piece.buffer, piece.data + from, size);
}

// The piece cut in two at `byte` (a character's start within it). Only the shorter side
// is counted; the other's summary is what remains of the piece's.
std::pair<Piece, Piece> cutAt(const Piece &piece, qsizetype byte)
{
    const char *data = piece.data;
    const Summary &whole = piece.summary;
    const bool crLfCut = data[byte - 1] == '\r' && data[byte] == '\n';
    Piece left{piece.buffer, data, byte, {}};
    Piece right{piece.buffer, data + byte, piece.size - byte, {}};
    Piece &counted = byte <= piece.size / 2 ? left : right;
    Piece &derived = byte <= piece.size / 2 ? right : left;
    counted.summary = summarise(counted.data, counted.size);
    const Summary &c = counted.summary;
    derived.summary = {whole.bytes - c.bytes, whole.units - c.units, whole.lf - c.lf, whole.cr - c.cr,
                       whole.pairs - c.pairs - crLfCut, whole.firstLf, whole.lastCr};
    derived.summary.firstLf = derived.data[0] == '\n';
    derived.summary.lastCr = derived.data[derived.size - 1] == '\r';
    return {left, right};
}

// The byte at which unit `unit` of the piece starts; `inPair` tells that it is the
// second unit of a four-byte character, whose start is returned.
qsizetype byteOfUnit(const Piece &piece, qint64 unit, bool *inPair = nullptr)
{
    if (piece.isAscii()) {
        if (inPair)
            *inPair = false;
        return qsizetype(std::min<qint64>(unit, piece.size));
    }
    if (unit >= piece.summary.units) {
        if (inPair)
            *inPair = false;
        return piece.size;
    }
    return utf8::advance(piece.data, piece.size, 0, unit, inPair);
}

qint64 unitsBefore(const Piece &piece, qsizetype byte)
{
    return piece.isAscii() ? byte : utf8::unitsOf(piece.data, byte);
}

bool endsWithHighSurrogate(const Piece &piece)
{
    const auto *p = reinterpret_cast<const unsigned char *>(piece.data);
    return piece.size >= 3 && p[piece.size - 3] == 0xED && (p[piece.size - 2] & 0xF0) == 0xA0;
}

bool startsWithLowSurrogate(const Piece &piece)
{
    const auto *p = reinterpret_cast<const unsigned char *>(piece.data);
    return piece.size >= 3 && p[0] == 0xED && (p[1] & 0xF0) == 0xB0;
}

QByteArray threeByteUnit(char16_t unit)
{
    const char bytes[3] = {char(0xE0 | (unit >> 12)), char(0x80 | ((unit >> 6) & 0x3F)), char(0x80 | (unit & 0x3F))};
    return QByteArray(bytes, 3);
}

// The two units of the four-byte character at `p`.
std::pair<char16_t, char16_t> surrogatesOf(const unsigned char *p)
{
    const char32_t c = ((char32_t(p[0]) & 0x07) << 18) | ((char32_t(p[1]) & 0x3F) << 12)
                       | ((char32_t(p[2]) & 0x3F) << 6) | (char32_t(p[3]) & 0x3F);
    return {char16_t(0xD800 + ((c - 0x10000) >> 10)), char16_t(0xDC00 + ((c - 0x10000) & 0x3FF))};
}

using Node = detail::StorageNode;
using Tree = std::shared_ptr<const Node>;

int height(const Tree &t) { return t ? t->height : 0; }
const Summary &totalOf(const Tree &t)
{
    static const Summary none;
    return t ? t->total : none;
}

Tree make(Tree left, Piece piece, Tree right)
{
    auto node = std::make_shared<Node>();
    node->total = totalOf(left) + piece.summary + totalOf(right);
    node->height = 1 + std::max(height(left), height(right));
    node->left = std::move(left);
    node->right = std::move(right);
    node->piece = std::move(piece);
    return node;
}

Tree leaf(Piece piece) { return make(nullptr, std::move(piece), nullptr); }

Tree rotateLeft(const Tree &t)
{
    const Tree &r = t->right;
    return make(make(t->left, t->piece, r->left), r->piece, r->right);
}

Tree rotateRight(const Tree &t)
{
    const Tree &l = t->left;
    return make(l->left, l->piece, make(l->right, t->piece, t->right));
}

Tree joinRight(const Tree &left, const Piece &piece, const Tree &right)
{
    const Tree &c = left->right;
    if (height(c) <= height(right) + 1) {
        Tree t = make(c, piece, right);
        if (height(t) <= height(left->left) + 1)
            return make(left->left, left->piece, std::move(t));
        return rotateLeft(make(left->left, left->piece, rotateRight(t)));
    }
    Tree t = joinRight(c, piece, right);
    Tree joined = make(left->left, left->piece, t);
    return height(t) <= height(left->left) + 1 ? joined : rotateLeft(joined);
}

Tree joinLeft(const Tree &left, const Piece &piece, const Tree &right)
{
    const Tree &c = right->left;
    if (height(c) <= height(left) + 1) {
        Tree t = make(left, piece, c);
        if (height(t) <= height(right->right) + 1)
            return make(std::move(t), right->piece, right->right);
        return rotateRight(make(rotateLeft(t), right->piece, right->right));
    }
    Tree t = joinLeft(left, piece, c);
    Tree joined = make(t, right->piece, right->right);
    return height(t) <= height(right->right) + 1 ? joined : rotateRight(joined);
}

// left, piece, right in this order, balanced.
Tree join(const Tree &left, const Piece &piece, const Tree &right)
{
    if (height(left) > height(right) + 1)
        return joinRight(left, piece, right);
    if (height(right) > height(left) + 1)
        return joinLeft(left, piece, right);
    return make(left, piece, right);
}

std::pair<Piece, Tree> popFirst(const Tree &t)
{
    if (!t->left)
        return {t->piece, t->right};
    auto [first, rest] = popFirst(t->left);
    return {std::move(first), join(rest, t->piece, t->right)};
}

std::pair<Tree, Piece> popLast(const Tree &t)
{
    if (!t->right)
        return {t->left, t->piece};
    auto [rest, last] = popLast(t->right);
    return {join(t->left, t->piece, rest), std::move(last)};
}

Tree concat(const Tree &left, const Tree &right)
{
    if (!left)
        return right;
    if (!right)
        return left;
    auto [first, rest] = popFirst(right);
    return join(left, first, rest);
}

const Piece &firstPiece(const Node *t)
{
    while (t->left)
        t = t->left.get();
    return t->piece;
}

const Piece &lastPiece(const Node *t)
{
    while (t->right)
        t = t->right.get();
    return t->piece;
}

// A piece cut at `unit` (within it): the two sides, as trees. A cut between the two
// units of a pair leaves each half as an unpaired surrogate of its own.
std::pair<Tree, Tree> cutPiece(const Piece &piece, qint64 unit)
{
    bool inPair = false;
    const qsizetype byte = byteOfUnit(piece, unit, &inPair);
    if (!inPair) {
        auto [left, right] = cutAt(piece, byte);
        return {leaf(std::move(left)), leaf(std::move(right))};
    }
    const auto [high, low] = surrogatesOf(reinterpret_cast<const unsigned char *>(piece.data + byte));
    Tree left = leaf(ownPiece(threeByteUnit(high)));
    if (byte > 0)
        left = concat(leaf(subPiece(piece, 0, byte)), left);
    Tree right = leaf(ownPiece(threeByteUnit(low)));
    if (byte + 4 < piece.size)
        right = concat(right, leaf(subPiece(piece, byte + 4, piece.size - byte - 4)));
    return {left, right};
}

// The units before `position`, and from it on.
std::pair<Tree, Tree> split(const Tree &t, qint64 position)
{
    if (!t)
        return {};
    if (position >= t->total.units)
        return {t, nullptr};
    const qint64 leftUnits = totalOf(t->left).units;
    const qint64 pieceUnits = t->piece.summary.units;
    if (position <= leftUnits) {
        if (position <= 0)
            return {nullptr, t};
        auto [a, b] = split(t->left, position);
        return {a, join(b, t->piece, t->right)};
    }
    if (position >= leftUnits + pieceUnits) {
        auto [a, b] = split(t->right, position - leftUnits - pieceUnits);
        return {join(t->left, t->piece, a), b};
    }
    auto [a, b] = cutPiece(t->piece, position - leftUnits);
    return {concat(t->left, a), concat(b, t->right)};
}

// Joins the two sides of an edit. Small pieces that meet there become one, and an
// unpaired high surrogate that meets an unpaired low one becomes their pair's four
// bytes, so that the bytes stay the storable UTF-8 of the text.
Tree joinEdit(const Tree &left, const Tree &right)
{
    if (!left)
        return right;
    if (!right)
        return left;
    const Piece &a = lastPiece(left.get());
    const Piece &b = firstPiece(right.get());
    const bool pairs = endsWithHighSurrogate(a) && startsWithLowSurrogate(b);
    if (!pairs && a.size + b.size > pieceLimit)
        return concat(left, right);
    auto [leftRest, last] = popLast(left);
    auto [first, rightRest] = popFirst(right);
    Tree middle;
    if (!pairs && last.buffer.constData() == first.buffer.constData() && last.data + last.size == first.data) {
        middle = leaf(Piece{last.buffer, last.data, last.size + first.size, last.summary + first.summary});
    } else if (!pairs) {
        QByteArray bytes(last.size + first.size, Qt::Uninitialized);
        std::memcpy(bytes.data(), last.data, last.size);
        std::memcpy(bytes.data() + last.size, first.data, first.size);
        const char *data = bytes.constData();
        middle = leaf(Piece{std::move(bytes), data, last.size + first.size, last.summary + first.summary});
    } else {
        const auto *p = reinterpret_cast<const unsigned char *>(last.data + last.size - 3);
        const auto *q = reinterpret_cast<const unsigned char *>(first.data);
        const char32_t high = ((p[0] & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
        const char32_t low = ((q[0] & 0x0F) << 12) | ((q[1] & 0x3F) << 6) | (q[2] & 0x3F);
        const char32_t c = 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
        const char pair[4] = {char(0xF0 | (c >> 18)), char(0x80 | ((c >> 12) & 0x3F)), char(0x80 | ((c >> 6) & 0x3F)),
                              char(0x80 | (c & 0x3F))};
        middle = leaf(ownPiece(QByteArray(pair, 4)));
        if (last.size > 3)
            middle = concat(leaf(subPiece(last, 0, last.size - 3)), middle);
        if (first.size > 3)
            middle = concat(middle, leaf(subPiece(first, 3, first.size - 3)));
    }
    return concat(concat(leftRest, middle), rightRest);
}

Tree buildBalanced(std::vector<Piece> &pieces, qsizetype from, qsizetype to)
{
    if (from >= to)
        return nullptr;
    const qsizetype middle = from + (to - from) / 2;
    Tree left = buildBalanced(pieces, from, middle);
    Tree right = buildBalanced(pieces, middle + 1, to);
    return make(std::move(left), std::move(pieces[middle]), std::move(right));
}

// A tree over the bytes, in slices of at most pieceLimit bytes cut between characters.
Tree build(const QByteArray &buffer, qsizetype from, qsizetype length)
{
    std::vector<Piece> pieces;
    pieces.reserve(length / pieceLimit + 1);
    const char *data = buffer.constData();
    qsizetype at = from;
    const qsizetype end = from + length;
    while (at < end) {
        qsizetype cut = std::min(end, at + pieceLimit);
        if (cut < end) {
            qsizetype back = cut;
            while (back > at && (static_cast<unsigned char>(data[back]) & 0xC0) == 0x80)
                --back;
            if (back > at)
                cut = back;
        }
        pieces.push_back(makePiece(buffer, data + at, cut - at));
        at = cut;
    }
    return buildBalanced(pieces, 0, qsizetype(pieces.size()));
}

Tree build(QStringView text)
{
    if (text.isEmpty())
        return nullptr;
    const QByteArray bytes = toStorableUtf8(text);
    return build(bytes, 0, bytes.size());
}

// Where a search down the tree stopped: the piece, the text before it, and whether the
// text after it starts with an LF.
struct Place
{
    const Node *node = nullptr;
    Summary before;
    bool nextLf = false;
};

// The first piece at whose end `reached(summary of the text up to there, whether an LF
// follows)` holds; `reached` grows with the text. None: the last piece.
template <typename Reached>
Place findPiece(const Node *t, Reached reached)
{
    Summary before;
    bool nextLf = false; // after the subtree t
    while (t) {
        const Node *left = t->left.get();
        const Node *right = t->right.get();
        const Summary upToPiece = left ? before + left->total : before;
        if (left && reached(upToPiece, t->piece.summary.firstLf)) {
            nextLf = t->piece.summary.firstLf;
            t = left;
            continue;
        }
        const Summary throughPiece = upToPiece + t->piece.summary;
        const bool afterPiece = right ? right->total.firstLf : nextLf;
        if (!right || reached(throughPiece, afterPiece))
            return {t, upToPiece, afterPiece};
        before = throughPiece;
        t = right;
    }
    return {};
}

Place findUnit(const Node *root, qint64 position)
{
    // The comparison is strict, so a position on the boundary between two pieces belongs to the
    // piece that starts there.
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
    // When the prefix takes in the whole piece, the next byte lies outside it, and only the flag
    // from the search can tell whether it is an LF.
    const bool nextLf = byte < piece.size ? piece.data[byte] == '\n' : place.nextLf;
    // Only this one piece is scanned; the summary of everything before it comes ready from the
    // search.
    return {place.before + summarise(piece.data, byte), nextLf};
}

// Walks the pieces in order, from the one that holds a position on.
class PieceWalker
{
public:
    PieceWalker(const Node *root, qint64 position, qint64 *unitInPiece)
    {
        qint64 base = 0;
        const Node *t = root;
        while (t) {
            const qint64 leftUnits = t->left ? t->left->total.units : 0;
            if (position < base + leftUnits) {
                m_stack[m_depth++] = t;
                t = t->left.get();
            } else if (position < base + leftUnits + t->piece.summary.units || !t->right) {
                m_current = t;
                *unitInPiece = position - base - leftUnits;
                return;
            } else {
                base += leftUnits + t->piece.summary.units;
                t = t->right.get();
            }
        }
    }

    const Piece *piece() const { return m_current ? &m_current->piece : nullptr; }

    void next()
    {
        if (m_current->right) {
            const Node *t = m_current->right.get();
            while (t->left) {
                m_stack[m_depth++] = t;
                t = t->left.get();
            }
            m_current = t;
        } else {
            m_current = m_depth > 0 ? m_stack[--m_depth] : nullptr;
        }
    }

private:
    // An AVL tree of n nodes is less than 1.45 log2(n + 2) high.
    std::array<const Node *, 96> m_stack{};
    int m_depth = 0;
    const Node *m_current = nullptr;
};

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
        // The cut pair's four bytes are skipped and its low half counts as one unit already
        // delivered. In a piece of `a`, a pair and `b`, two units from unit 2 on give byte 1
        // first, then start 5, from 3 and count 1, so the bytes 5 to 6 hold the `b`.
        range.start += 4;
        from += 1;
        count -= 1;
    }
    // Nothing is left when the low half was the only unit asked for; the byte range is then empty
    // and lowFirst alone carries the result.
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
    // `start` already lies past the cut pair, so its four bytes are the ones just before.
    if (range.lowFirst)
        out[written++] = surrogatesOf(reinterpret_cast<const unsigned char *>(piece.data + range.start - 4)).second;
    written += utf8::decode(piece.data + range.start, range.end - range.start, out + written);
    // `end` stops before the cut pair, so its four bytes begin there and the decode above has not
    // touched them.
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

void TextStorage::setPieceBytes(qsizetype bytes) { pieceLimit = std::max<qsizetype>(bytes, 4); }

void TextStorage::load(const QByteArray &utf8, qsizetype from, qsizetype length)
{
    from = std::clamp<qsizetype>(from, 0, utf8.size());
    // Comparing with what remains after `from`, rather than adding the two, keeps a huge `length`
    // from overflowing.
    if (length < 0 || length > utf8.size() - from)
        length = utf8.size() - from;
    m_root = build(utf8, from, length);
}

void TextStorage::setText(QStringView text) { m_root = build(text); }

qsizetype TextStorage::size() const { return totalOf(m_root).units; }
qsizetype TextStorage::byteSize() const { return totalOf(m_root).bytes; }
// Nothing follows the whole text, hence `false`: a CR at its very end is a lone break, so "a\r"
// has two lines. An empty text has one.
qsizetype TextStorage::lineCount() const { return breakEnds(totalOf(m_root), false) + 1; }

namespace {

// The start of line `line` (1 to the last), and the length of the break before it.
std::pair<qint64, int> startOfLine(const Node *root, qsizetype line)
{
    // The node is used unchecked, so `line` must have a break before it; lineStart and lineEnd see
    // to that.
    const Place place = findPiece(root, [line](const Summary &s, bool nextLf) { return breakEnds(s, nextLf) >= line; });
    const Piece &piece = place.node->piece;
    qint64 wanted = line - breakEnds(place.before, piece.summary.firstLf);
    const char *p = piece.data;
    qsizetype byte = 0;
    int breakLength = 1;
    // A CR at the piece's end rules this short way out, because whether it ends a break depends on
    // the next piece.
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
    // A CR with an LF after it is passed over and the LF ends the break. In "a\r\nb\rc" with two
    // breaks wanted, the CR at 1 does not count, the LF at 2 does, and so does the CR at 4, which
    // gives byte 5 and a break length of 1.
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
    if (line >= lineCount() - 1)
        return size();
    const auto [next, breakLength] = startOfLine(m_root.get(), std::max<qsizetype>(line, 0) + 1);
    return next - breakLength;
}

qsizetype TextStorage::lineAt(qsizetype position) const
{
    // In "a\r\nb" position 2 has "a\r" before it and an LF next, so the break has not ended and
    // the line is still 0; at position 3 it is 1.
    const auto [before, nextLf] = prefixAt(m_root.get(), std::clamp<qsizetype>(position, 0, size()));
    return breakEnds(before, nextLf);
}

qsizetype TextStorage::crLfSize() const { return crLfUnits(totalOf(m_root), false); }

qsizetype TextStorage::toCrLf(qsizetype position) const
{
    position = std::clamp<qsizetype>(position, 0, size());
    // The result is the position plus one for each lone break before it. In "a\nb", position 2 has
    // two units before it that count as three, which gives 3.
    const auto [before, nextLf] = prefixAt(m_root.get(), position);
    // A position between a pair's units has the pair's start in `before`.
    return position + crLfUnits(before, nextLf) - before.units;
}

qsizetype TextStorage::fromCrLf(qsizetype crLfPosition) const
{
    if (crLfPosition <= 0)
        return 0;
    // Together with the check above, this leaves only positions inside a text that is not empty,
    // so the search below has a piece to find.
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
        // A lone CR or LF counts two. Both tests look past the piece's edge, so a CR LF divided
        // between pieces still counts one for each half.
        if (b == '\r' && !(i + 1 < piece.size ? p[i + 1] == '\n' : place.nextLf))
            width = 2;
        else if (b == '\n' && !(i > 0 ? p[i - 1] == '\r' : place.before.lastCr))
            width = 2;
        // The wanted position falls within this character. In "a\nb", 2 is the second half of the
        // lone LF and gives 1, while 3 gives 2, the `b`. In a four-byte character the offset is
        // kept, so either half of the pair can be the answer.
        if (counted + width > crLfPosition)
            return length == 4 ? position + (crLfPosition - counted) : position;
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
    // Bytes of the form 10xxxxxx continue a character, so this steps back to its first byte.
    // Pieces end on character boundaries, so that byte is in the same piece.
    while (offset > 0 && offset < piece.size && (static_cast<unsigned char>(piece.data[offset]) & 0xC0) == 0x80)
        --offset;
    return place.before.units + unitsBefore(piece, offset);
}

qsizetype TextStorage::clamp(qsizetype position) const
{
    position = std::clamp<qsizetype>(position, 0, size());
    // Only a low surrogate directly after a high one moves the position; an unpaired half can be
    // edited on its own.
    if (position > 0 && position < size() && (at(position) & 0xFC00) == 0xDC00 && (at(position - 1) & 0xFC00) == 0xD800)
        return position - 1;
    return position;
}

char16_t TextStorage::at(qsizetype position) const
{
    // This also covers the empty text, whose search would give no node to read from.
    if (position < 0 || position >= size())
        return 0;
    const Place place = findUnit(m_root.get(), position);
    const Piece &piece = place.node->piece;
    bool inPair = false;
    const qsizetype byte = byteOfUnit(piece, position - place.before.units, &inPair);
    const auto *p = reinterpret_cast<const unsigned char *>(piece.data + byte);
    const int length = utf8::sequenceLength(p[0]);
    // A four-byte character is two units that share one start byte, and inPair tells which of them
    // was asked for.
    if (length == 4 && byte + 4 <= piece.size) {
        const auto [high, low] = surrogatesOf(p);
        return inPair ? low : high;
    }
    // A sequence of one to three bytes decodes to a single unit, so one char16_t is room enough.
    char16_t unit;
    utf8::decode(piece.data + byte, std::min<qsizetype>(length, piece.size - byte), &unit);
    return unit;
}

QString TextStorage::text(qsizetype position, qsizetype length) const
{
    position = std::clamp<qsizetype>(position, 0, size());
    // `position` is clamped first, so the upper bound here cannot be negative, as std::clamp
    // requires.
    length = std::clamp<qsizetype>(length, 0, size() - position);
    if (length == 0)
        return {};
    QString result(length, Qt::Uninitialized);
    auto *out = reinterpret_cast<char16_t *>(result.data());
    qint64 from = 0;
    qsizetype written = 0;
    // `from` is the offset within the first piece only; later pieces are read from their start,
    // hence the reset to 0 at the end of each round.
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
    // The second split counts from the start of `rest`, so it takes the length and not an end
    // position. Unlike replace, this does not move the ends off the middle of a pair.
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
    // The end is worked out from `from` before the start moves, so the range can grow but not
    // shift. With a pair followed by `b`, removing one unit at 1 gives end 2 and start 0, and the
    // whole pair goes. Testing the length first keeps the sum from overflowing.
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
    auto [before, rest] = split(m_root, position);
    Tree after = split(rest, length).second;
    m_root = joinEdit(joinEdit(before, inserted), after);
}

bool TextStorage::forEachPiece(const std::function<bool(QByteArrayView)> &put, qsizetype position,
                               qsizetype length) const
{
    position = std::clamp<qsizetype>(position, 0, size());
    // A negative length means up to the end. If nothing is to be handed out, `put` is not called
    // and the result is true.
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
        // `put` gets no empty view, which would otherwise happen when the part holds only half a
        // pair of this piece.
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

} // namespace textarea
