#pragma once

// The tree behind TextStorage: pieces of UTF-8 in a persistent AVL tree whose nodes keep
// the summary of their subtree. Nodes never change once made; an edit splits and joins
// trees, making O(log n) new nodes and sharing the rest, so a copy is a snapshot.

#include <QByteArray>
#include <QString>
#include <QStringView>

#include "platform/Utf8Scan.h"

#include <array>
#include <memory>
#include <utility>

namespace textarea::detail {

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

using Tree = std::shared_ptr<const StorageNode>;
using Node = StorageNode;

inline Summary operator+(const Summary &a, const Summary &b)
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
inline qint64 breakEnds(const Summary &s, bool nextLf) { return s.lf + s.cr - s.pairs - (s.lastCr && nextLf); }

// The CR LF-counted length of a run that starts the text: lone breaks count two.
inline qint64 crLfUnits(const Summary &s, bool nextLf)
{
    return s.units + s.lf + s.cr - 2 * s.pairs - (s.lastCr && nextLf);
}

// The LF-counted length of a run that starts the text: a CR LF counts one, as its CR
// (a CR at the run's end counts whether or not an LF follows it).
inline qint64 lfUnits(const Summary &s) { return s.units - s.pairs; }

inline const Summary &totalOf(const Tree &t)
{
    static const Summary none;
    return t ? t->total : none;
}

// What `size` bytes hold, counted in one vectorised pass.
Summary summarise(const char *bytes, qsizetype size);

// The byte at which unit `unit` of the piece starts; `inPair` tells that it is the
// second unit of a four-byte character, whose start is returned.
qsizetype byteOfUnit(const Piece &piece, qint64 unit, bool *inPair = nullptr);
// The units of the piece's first `byte` bytes.
qint64 unitsBefore(const Piece &piece, qsizetype byte);
// The three bytes of an unpaired surrogate.
QByteArray threeByteUnit(char16_t unit);
// The two units of the four-byte character at `p`.
std::pair<char16_t, char16_t> surrogatesOf(const unsigned char *p);

// The units before `position`, and from it on; a cut between the two units of a pair
// leaves each half as an unpaired surrogate of its own.
std::pair<Tree, Tree> split(const Tree &t, qint64 position);
// The two sides of an edit, joined: small pieces that meet become one, and unpaired
// halves of a pair that meet become the pair's four bytes.
Tree joinEdit(const Tree &left, const Tree &right);
// The tree with units [position, position + length) replaced by `inserted` within the
// one piece that holds them, when the piece stays small and nothing at its ends needs
// joining (halves of a pair); else null, and the edit takes split and joinEdit.
Tree editWithinPiece(const Tree &root, qint64 position, qint64 length, const Tree &inserted);
// A tree over `length` bytes of `buffer` from `from` on, sharing them.
Tree build(const QByteArray &buffer, qsizetype from, qsizetype length);
// The same, with the pieces of `scan` of the bytes from `from` on, as far as they lie
// within `length` and are no larger than the pieces here; the rest is cut and counted.
Tree build(const QByteArray &buffer, qsizetype from, qsizetype length, const platform::TextScan &scan);
Tree build(QStringView text);

// The largest piece, in bytes, unless set otherwise. A few KB: each lookup scans within
// one piece, and each edit copies at most one.
inline constexpr qsizetype defaultPieceLimit = 4096;
void setPieceLimit(qsizetype bytes);

// Empty when the tree holds every invariant (heights that balance, each sum what the
// bytes under it hold, pieces non-empty and within their buffers, the text storable
// UTF-8 throughout, no pair's halves apart), else what the first broken one is. Costs
// O(n); for tests, after each step.
QString checkTree(const Tree &root);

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

} // namespace textarea::detail
