/*
 * Keeps text as a balanced tree of pieces, each a slice of a shared UTF-8 buffer with a summary of
 * its bytes, UTF-16 units and line breaks. Positions are in units and slices in bytes, so cuts go
 * through byteOfUnit first. A small edit rewrites one piece in editWithinPiece; where that returns
 * null, split and joinEdit can do the edit. Nodes are built by make and not altered afterwards: an
 * edit copies the path it touches and shares the rest, so earlier trees keep their text.
 */
#include "PieceTree.h"

#include "Utf8.h"

#include "platform/StoredText.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace textarea::detail {

namespace {

// In bytes, and shared by every tree. A change affects pieces made later; those already in a tree
// keep their size.
qsizetype pieceLimit = defaultPieceLimit;

Piece makePiece(const QByteArray &buffer, const char *data, qsizetype size)
{
    return {buffer, data, size, summarise(data, size)};
}

Piece ownPiece(QByteArray bytes)
{
    // Copies of a QByteArray share one block, so this pointer stays valid for as long as the piece
    // holds its buffer.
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
    // Both neighbours of the cut are read, so it must lie strictly inside the piece. A CR LF cut
    // apart is a pair in neither side: "a\r\nb" cut at byte 2 has one pair as a whole, none in the
    // counted "a\r", and 1 - 0 - 1 = 0 in the derived "\nb".
    const bool crLfCut = data[byte - 1] == '\r' && data[byte] == '\n';
    Piece left{piece.buffer, data, byte, {}};
    Piece right{piece.buffer, data + byte, piece.size - byte, {}};
    Piece &counted = byte <= piece.size / 2 ? left : right;
    Piece &derived = byte <= piece.size / 2 ? right : left;
    counted.summary = summarise(counted.data, counted.size);
    const Summary &c = counted.summary;
    derived.summary = {whole.bytes - c.bytes, whole.units - c.units, whole.lf - c.lf, whole.cr - c.cr,
                       whole.pairs - c.pairs - crLfCut, whole.firstLf, whole.lastCr};
    // Only one of the whole piece's two edge flags holds for the derived side, and which one
    // depends on the side, so both are read from its bytes.
    derived.summary.firstLf = derived.data[0] == '\n';
    derived.summary.lastCr = derived.data[derived.size - 1] == '\r';
    return {left, right};
}

bool startsWithLowSurrogate(const char *p, qsizetype size)
{
    // An unpaired surrogate is stored as three bytes: ED B0..BF xx for a low one, ED A0..AF xx for
    // a high one.
    return size >= 3 && quint8(p[0]) == 0xED && (quint8(p[1]) & 0xF0) == 0xB0;
}

bool endsWithHighSurrogate(const char *p, qsizetype size)
{
    return size >= 3 && quint8(p[size - 3]) == 0xED && (quint8(p[size - 2]) & 0xF0) == 0xA0;
}

int height(const Tree &t) { return t ? t->height : 0; }

Tree make(Tree left, Piece piece, Tree right)
{
    auto node = std::make_shared<Node>();
    // Summed in text order, as firstLf and lastCr describe the two ends, and before the moves
    // below empty the arguments.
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
    // Needs a right child. Two new nodes are made and t is left as it was, since other trees may
    // share it.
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
    // Goes down the right edge of the taller tree to a subtree at most one level higher than
    // `right`, and hangs the piece there.
    if (height(c) <= height(right) + 1) {
        Tree t = make(c, piece, right);
        if (height(t) <= height(left->left) + 1)
            return make(left->left, left->piece, std::move(t));
        // Here c is the taller child of t, so one rotation would only move the imbalance; t is
        // turned right first. With left->left at height 1, c at 2 and right at 1, t has height 3,
        // and the two rotations give a tree of height 3 with both sides at 2.
        return rotateLeft(make(left->left, left->piece, rotateRight(t)));
    }
    Tree t = joinRight(c, piece, right);
    Tree joined = make(left->left, left->piece, t);
    // The joined subtree grows by at most one level, so a single rotation restores the balance on
    // the way up.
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
    // Siblings may differ by one level. Only a larger gap goes down the taller tree, so the work
    // follows the difference in height, not the size of the text.
    if (height(left) > height(right) + 1)
        return joinRight(left, piece, right);
    if (height(right) > height(left) + 1)
        return joinLeft(left, piece, right);
    return make(left, piece, right);
}

std::pair<Piece, Tree> popFirst(const Tree &t)
{
    // The tree must not be null. Each level on the way back is joined again, as losing a piece can
    // lower the left side.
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
    // join needs a piece between its two sides, so the first one of `right` is taken out to serve.
    // Pieces that meet are not merged here; joinEdit does that.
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
    // The unit must lie strictly inside the piece, which split ensures, as cutAt cannot take an
    // empty side.
    const qsizetype byte = byteOfUnit(piece, unit, &inPair);
    if (!inPair) {
        auto [left, right] = cutAt(piece, byte);
        return {leaf(std::move(left)), leaf(std::move(right))};
    }
    // Inside a pair, `byte` is where its four-byte character starts. Each half gets a small buffer
    // of its own, and what lies before and after stays a slice of the old one, added only if not
    // empty.
    const auto [high, low] = surrogatesOf(reinterpret_cast<const unsigned char *>(piece.data + byte));
    Tree left = leaf(ownPiece(threeByteUnit(high)));
    if (byte > 0)
        left = concat(leaf(subPiece(piece, 0, byte)), left);
    Tree right = leaf(ownPiece(threeByteUnit(low)));
    if (byte + 4 < piece.size)
        right = concat(right, leaf(subPiece(piece, byte + 4, piece.size - byte - 4)));
    return {left, right};
}

// `root` with the piece of node `target` (found by `position`, as findPiece finds it by
// units) replaced, the path to it copied.
Tree replacePiece(const Tree &t, const Node *target, qint64 position, Piece piece)
{
    // The shape stays the same, so the heights do too and nothing needs rebalancing.
    if (t.get() == target)
        return make(t->left, std::move(piece), t->right);
    const qint64 leftUnits = totalOf(t->left).units;
    if (t->left && leftUnits > position)
        return make(replacePiece(t->left, target, position, std::move(piece)), t->piece, t->right);
    // The position is relative to the subtree: with 10 units on the left and 5 in this piece, 17
    // becomes 2 on the right.
    return make(t->left, t->piece,
                replacePiece(t->right, target, position - leftUnits - t->piece.summary.units, std::move(piece)));
}

Tree buildBalanced(std::vector<Piece> &pieces, qsizetype from, qsizetype to)
{
    if (from >= to)
        return nullptr;
    // Halving the range keeps siblings within one level of each other: five pieces put the third
    // at the root with two on either side. The pieces are moved out of the vector.
    const qsizetype middle = from + (to - from) / 2;
    Tree left = buildBalanced(pieces, from, middle);
    Tree right = buildBalanced(pieces, middle + 1, to);
    return make(std::move(left), std::move(pieces[middle]), std::move(right));
}

} // namespace

Summary summarise(const char *bytes, qsizetype size)
{
    // The first and last bytes are read below, so empty input has to leave here.
    if (size == 0)
        return {};
    const utf8::Counts c = utf8::count(bytes, size);
    return {size, c.units, c.lf, c.cr, c.pairs, bytes[0] == '\n', bytes[size - 1] == '\r'};
}


qsizetype byteOfUnit(const Piece &piece, qint64 unit, bool *inPair)
{
    // In ASCII a unit is a byte, so no scan is needed. A unit past the end gives the piece's size,
    // here and below.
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

QByteArray threeByteUnit(char16_t unit)
{
    // Three bytes fit units from 0x800 up, surrogates among them: 0xD83D becomes ED A0 BD.
    const char bytes[3] = {char(0xE0 | (unit >> 12)), char(0x80 | ((unit >> 6) & 0x3F)), char(0x80 | (unit & 0x3F))};
    return QByteArray(bytes, 3);
}

std::pair<char16_t, char16_t> surrogatesOf(const unsigned char *p)
{
    // Reads four bytes. F0 9F 98 80 is U+1F600; less 0x10000 that is 0xF600, whose upper ten bits
    // give 0xD83D and lower ten 0xDE00.
    const char32_t c = ((char32_t(p[0]) & 0x07) << 18) | ((char32_t(p[1]) & 0x3F) << 12)
                       | ((char32_t(p[2]) & 0x3F) << 6) | (char32_t(p[3]) & 0x3F);
    return {char16_t(0xD800 + ((c - 0x10000) >> 10)), char16_t(0xDC00 + ((c - 0x10000) & 0x3FF))};
}

std::pair<Tree, Tree> split(const Tree &t, qint64 position)
{
    if (!t)
        return {};
    if (position >= t->total.units)
        return {t, nullptr};
    const qint64 leftUnits = totalOf(t->left).units;
    const qint64 pieceUnits = t->piece.summary.units;
    // A position on either edge of the piece goes to a child, so cutPiece gets only positions
    // inside. With 4 units on the left and 3 in the piece, 4 splits the left child, 7 the right
    // one at 0, and 5 cuts the piece at 1.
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
    const bool pairs = endsWithHighSurrogate(a.data, a.size) && startsWithLowSurrogate(b.data, b.size);
    // Halves of a pair have to be fused whatever the sizes; otherwise pieces merge only if the
    // result fits the limit.
    if (!pairs && a.size + b.size > pieceLimit)
        return concat(left, right);
    auto [leftRest, last] = popLast(left);
    auto [first, rightRest] = popFirst(right);
    Tree middle;
    // Neighbouring slices of one buffer, as a cut leaves them, become one slice again without
    // copying. The buffers are compared too, as adjacent addresses alone do not show that one
    // buffer holds both.
    if (!pairs && last.buffer.constData() == first.buffer.constData() && last.data + last.size == first.data) {
        middle = leaf(Piece{last.buffer, last.data, last.size + first.size, last.summary + first.summary});
    } else if (!pairs) {
        QByteArray bytes(last.size + first.size, Qt::Uninitialized);
        std::memcpy(bytes.data(), last.data, last.size);
        std::memcpy(bytes.data() + last.size, first.data, first.size);
        // Taken before `bytes` is moved into the piece; the move hands over the same block, so the
        // pointer still holds.
        const char *data = bytes.constData();
        middle = leaf(Piece{std::move(bytes), data, last.size + first.size, last.summary + first.summary});
    } else {
        const auto *p = reinterpret_cast<const unsigned char *>(last.data + last.size - 3);
        const auto *q = reinterpret_cast<const unsigned char *>(first.data);
        const char32_t high = ((p[0] & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
        const char32_t low = ((q[0] & 0x0F) << 12) | ((q[1] & 0x3F) << 6) | (q[2] & 0x3F);
        // The reverse of surrogatesOf: ED A0 BD and ED B8 80 become F0 9F 98 80, six bytes turned
        // into four that still count as two units.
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

namespace {

// Slices of at most pieceLimit bytes from `at` to `end`, cut between characters.
void cutPieces(const QByteArray &buffer, qsizetype at, qsizetype end, std::vector<Piece> &pieces)
{
    const char *data = buffer.constData();
    while (at < end) {
        qsizetype cut = std::min(end, at + pieceLimit);
        if (cut < end) {
            qsizetype back = cut;
            // Bytes of the form 10xxxxxx continue a character, so the cut backs up to its start.
            // With a limit of 4, "abcé" is first cut at byte 4, inside the é, then moved back to
            // 3.
            while (back > at && (static_cast<unsigned char>(data[back]) & 0xC0) == 0x80)
                --back;
            // If no character start is found, the full slice is kept, so that the loop still
            // advances.
            if (back > at)
                cut = back;
        }
        pieces.push_back(makePiece(buffer, data + at, cut - at));
        at = cut;
    }
}

} // namespace

// A tree over the bytes, in slices of at most pieceLimit bytes cut between characters.
Tree build(const QByteArray &buffer, qsizetype from, qsizetype length)
{
    std::vector<Piece> pieces;
    pieces.reserve(length / pieceLimit + 1);
    cutPieces(buffer, from, from + length, pieces);
    return buildBalanced(pieces, 0, qsizetype(pieces.size()));
}

Tree build(const QByteArray &buffer, qsizetype from, qsizetype length, const platform::TextScan &scan)
{
    // The scan's counts serve only if its pieces fit the current limit; otherwise the bytes are
    // cut and counted anew.
    if (!scan.utf8 || scan.pieceBytes > pieceLimit)
        return build(buffer, from, length);
    std::vector<Piece> pieces;
    pieces.reserve(scan.pieces.size() + 1);
    const char *data = buffer.constData();
    qsizetype at = from;
    const qsizetype end = from + length;
    for (const platform::ScannedPiece &scanned : scan.pieces) {
        // The range may end before the scan does. With pieces of 100 and 100 bytes and a length of
        // 150, the first is taken as scanned and the other 50 bytes are cut below.
        if (scanned.size <= 0 || scanned.size > end - at)
            break;
        const char *bytes = data + at;
        const platform::TextCounts &c = scanned.counts;
        pieces.push_back({buffer, bytes, scanned.size,
                          {scanned.size, c.units, c.lf, c.cr, c.pairs, bytes[0] == '\n', bytes[scanned.size - 1] == '\r'}});
        at += scanned.size;
    }
    // What the scan's pieces do not cover, such as the last one without the final line end.
    cutPieces(buffer, at, end, pieces);
    return buildBalanced(pieces, 0, qsizetype(pieces.size()));
}

Tree build(QStringView text)
{
    if (text.isEmpty())
        return nullptr;
    // The pieces share this buffer, so it outlives the local variable.
    const QByteArray bytes = platform::toStored(text);
    return build(bytes, 0, bytes.size());
}


Tree editWithinPiece(const Tree &root, qint64 position, qint64 length, const Tree &inserted)
{
    const Summary &adding = totalOf(inserted);
    // Null means that the edit was not done here, not that the text is empty.
    if (!root || adding.bytes > pieceLimit)
        return nullptr;
    const Place place = findPiece(root.get(), [position](const Summary &s, bool) { return s.units > position; });
    const Piece &piece = place.node->piece;
    const qint64 from = position - place.before.units;
    // The whole removed range has to lie in the piece found.
    if (from < 0 || from + length > piece.summary.units)
        return nullptr;
    bool startInPair = false;
    bool endInPair = false;
    const qsizetype start = byteOfUnit(piece, from, &startInPair);
    const qsizetype end = byteOfUnit(piece, from + length, &endInPair);
    const qsizetype size = piece.size - (end - start) + adding.bytes;
    // Half a pair cannot be kept by copying whole characters, and an emptied piece would have to
    // leave the tree, which replacePiece cannot do.
    if (startInPair || endInPair || size > pieceLimit || size == 0)
        return nullptr;

    QByteArray bytes(size, Qt::Uninitialized);
    char *out = bytes.data();
    std::memcpy(out, piece.data, start);
    out += start;
    qint64 unused = 0;
    for (PieceWalker walker(inserted.get(), 0, &unused); walker.piece(); walker.next()) {
        std::memcpy(out, walker.piece()->data, walker.piece()->size);
        out += walker.piece()->size;
    }
    std::memcpy(out, piece.data + end, piece.size - end);
    // Where a lone half of a pair could meet the other half, joinEdit does the edit.
    const char *added = bytes.constData() + start;
    // Inserted text is refused for its own edges alone, without a look at its neighbours. After a
    // plain removal, what follows the gap decides; if the gap reaches the piece's end, that text
    // is in another piece and is not examined here.
    if (adding.bytes > 0) {
        if (startsWithLowSurrogate(added, adding.bytes) || endsWithHighSurrogate(added, adding.bytes))
            return nullptr;
    } else if (end == piece.size || startsWithLowSurrogate(added, size - start)) {
        return nullptr;
    }
    return replacePiece(root, place.node, position, ownPiece(std::move(bytes)));
}

// Four bytes hold the longest UTF-8 character, so a slice can end between characters.
void setPieceLimit(qsizetype bytes) { pieceLimit = std::max<qsizetype>(bytes, 4); }

} // namespace textarea::detail
