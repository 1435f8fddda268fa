// The tree's check of its own invariants, for tests and the fuzz target. It trusts none
// of the tree's code: every sum is recounted from the bytes, one byte at a time.
#include "PieceTree.h"

#include "platform/StoredText.h"

#include <QString>

#include <algorithm>
#include <cstdlib>

namespace textarea::detail {

namespace {

// An AVL tree of n nodes is less than 1.45 log2(n + 2) high: PieceWalker's stack holds it.
constexpr int deepest = 96;

QString describe(const Summary &s)
{
    return QStringLiteral("{bytes %1, units %2, LF %3, CR %4, CR LF %5, LF first %6, CR last %7}")
        .arg(s.bytes).arg(s.units).arg(s.lf).arg(s.cr).arg(s.pairs).arg(int(s.firstLf)).arg(int(s.lastCr));
}

// All seven fields must match, the two flags included: operator+ reads them to find a CR LF where
// two runs meet.
bool operator==(const Summary &a, const Summary &b)
{
    return a.bytes == b.bytes && a.units == b.units && a.lf == b.lf && a.cr == b.cr && a.pairs == b.pairs
           && a.firstLf == b.firstLf && a.lastCr == b.lastCr;
}

// Both tests read two bytes, so the caller makes sure these are there. An unpaired high surrogate
// is stored as ED A0..AF xx, a low one as ED B0..BF xx.
bool isHighSurrogateAt(const unsigned char *p) { return p[0] == 0xED && (p[1] & 0xF0) == 0xA0; }
bool isLowSurrogateAt(const unsigned char *p) { return p[0] == 0xED && (p[1] & 0xF0) == 0xB0; }

// Walks the tree in order, counting the text read so far.
class Checker
{
public:
    QString fault;

    // The subtree's height, or -1 once a fault is found.
    int check(const Node *t, int depth)
    {
        if (!t)
            return 0;
        // Tested before going down, so a malformed tree cannot recurse without end.
        if (depth > deepest)
            return fail(QStringLiteral("the tree is deeper than %1 nodes").arg(deepest));
        // Taken before the left subtree is read. Left, piece, right is text order, so the counts
        // gained since then are those of this whole subtree.
        const Count start = m_count;
        const int left = check(t->left.get(), depth + 1);
        if (left < 0 || !checkPiece(t->piece))
            return -1;
        const int right = check(t->right.get(), depth + 1);
        if (right < 0)
            return -1;
        // Evaluated when called, after the right subtree has been read, so the range covers the
        // whole subtree.
        const auto where = [&] {
            return QStringLiteral("the node over bytes [%1, %2)").arg(start.bytes).arg(m_count.bytes);
        };
        if (t->height != 1 + std::max(left, right))
            return fail(QStringLiteral("%1 is %2 high, its children %3 and %4")
                            .arg(where()).arg(t->height).arg(left).arg(right));
        if (std::abs(left - right) > 1)
            return fail(QStringLiteral("%1 is out of balance, its children %2 and %3 high")
                            .arg(where()).arg(left).arg(right));
        // The subtree's text starts in its leftmost piece. That piece has passed checkPiece by
        // now, so its first byte can be read.
        const Node *leftmost = t;
        while (leftmost->left)
            leftmost = leftmost->left.get();
        const Summary counted = countedSince(start, quint8(leftmost->piece.data[0]));
        if (!(t->total == counted))
            return fail(QStringLiteral("%1 sums %2, its bytes hold %3")
                            .arg(where(), describe(t->total), describe(counted)));
        return t->height;
    }

private:
    // What the text read so far holds.
    struct Count
    {
        qint64 bytes = 0;
        qint64 units = 0;
        qint64 lf = 0;
        qint64 cr = 0;
        qint64 pairs = 0;
        // Carried from piece to piece, so that a CR LF split between two of them is counted. The
        // initial 0 keeps an LF that starts the text from making a pair.
        unsigned char lastByte = 0;
    };

    // The summary of what was read since `start`, which began with `first`; a CR LF
    // across `start` counts for neither side.
    Summary countedSince(const Count &start, unsigned char first) const
    {
        const qint64 bytes = m_count.bytes - start.bytes;
        if (bytes == 0)
            return {};
        // read() counts a pair when it meets the LF, even if the CR came before `start`. With
        // pieces "a\r" and "\nb", the second gains one pair, which is taken off here and leaves 0;
        // their common ancestor starts before both and keeps 1.
        const bool pairAcross = start.lastByte == '\r' && first == '\n';
        return {bytes, m_count.units - start.units, m_count.lf - start.lf, m_count.cr - start.cr,
                m_count.pairs - start.pairs - pairAcross, first == '\n', m_count.lastByte == '\r'};
    }

    bool checkPiece(const Piece &piece)
    {
        // Kept by value, because read() moves m_count on before the last message may need the
        // piece's start.
        const qint64 at = m_count.bytes;
        const auto where = [at] { return QStringLiteral("the piece at byte %1").arg(at); };
        // Emptiness and bounds come first, as everything below reads the piece's bytes, beginning
        // with p[0].
        if (piece.size <= 0) {
            fail(QStringLiteral("%1 is empty (%2 bytes)").arg(where()).arg(piece.size));
            return false;
        }
        const char *begin = piece.buffer.constData();
        if (!piece.data || !begin || piece.data < begin || piece.data + piece.size > begin + piece.buffer.size()) {
            fail(QStringLiteral("%1 lies outside its buffer of %2 bytes").arg(where()).arg(piece.buffer.size()));
            return false;
        }
        if (!platform::isStoredUtf8(QByteArrayView(piece.data, piece.size))) {
            fail(QStringLiteral("%1 is not storable UTF-8 (a character cut, or a pair as two halves)").arg(where()));
            return false;
        }
        const auto *p = reinterpret_cast<const unsigned char *>(piece.data);
        // isStoredUtf8 sees one piece at a time, so a pair whose halves lie in neighbouring pieces
        // has to be caught here. Each half takes three bytes, so a shorter piece cannot start with
        // one.
        if (piece.size >= 3 && isHighSurrogateAt(m_lastThree) && isLowSurrogateAt(p)) {
            fail(QStringLiteral("%1 starts with the low half of a pair, the piece before ends with its high half")
                     .arg(where()));
            return false;
        }
        const Count start = m_count;
        read(p, piece.size);
        const Summary counted = countedSince(start, p[0]);
        if (!(piece.summary == counted)) {
            fail(QStringLiteral("%1 says it holds %2, its bytes hold %3")
                     .arg(where(), describe(piece.summary), describe(counted)));
            return false;
        }
        return true;
    }

    void read(const unsigned char *p, qsizetype size)
    {
        for (qsizetype i = 0; i < size; ++i) {
            const unsigned char b = p[i];
            // Continuation bytes add nothing, and a lead byte adds its character's UTF-16 units:
            // C3 A9 gives 1 + 0 = 1, F0 9F 98 80 gives 2 + 0 + 0 + 0 = 2.
            m_count.units += (b & 0xC0) == 0x80 ? 0 : b >= 0xF0 ? 2 : 1;
            m_count.lf += b == '\n';
            m_count.cr += b == '\r';
            m_count.pairs += b == '\n' && m_count.lastByte == '\r';
            m_count.lastByte = b;
        }
        m_count.bytes += size;
        // A piece under three bytes cannot end in a surrogate half; clearing the first byte stops
        // an older piece's ending from matching.
        if (size >= 3)
            std::copy(p + size - 3, p + size, m_lastThree);
        else
            m_lastThree[0] = 0;
    }

    int fail(const QString &what)
    {
        // Only the first fault is kept. The -1 lets check() return the failure directly, and its
        // callers then stop on it.
        if (fault.isEmpty())
            fault = what;
        return -1;
    }

    Count m_count;
    unsigned char m_lastThree[3] = {0, 0, 0};
};

} // namespace

QString checkTree(const Tree &root)
{
    Checker checker;
    // The root counts as depth 1, so a path may hold up to `deepest` nodes. A null root is a valid
    // empty tree and leaves the fault empty.
    checker.check(root.get(), 1);
    return checker.fault;
}

} // namespace textarea::detail
