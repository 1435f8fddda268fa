#pragma once

#include <QByteArrayView>

#include <vector>

// One pass over the bytes of a file read: whether they are UTF-8, and what each piece
// of them holds (UTF-16 units, line ends), cut where a text engine may keep them as
// pieces. Vectorised with AVX2 or SSE4.1 where the processor has them, chosen at run
// time; a portable path otherwise.
namespace platform {

// The instructions a scan uses.
enum class ScanPath {
    Best,     // the fastest the processor has
    Portable, // no instructions beyond the baseline
    Sse41,
    Avx2,
};

/// True when the processor can run `path`.
bool canScan(ScanPath path);

// What a run of UTF-8 holds. A CR at the end of one run and an LF at the start of the
// next are one break when the runs are joined; `pairs` counts only those within.
struct TextCounts
{
    qint64 units = 0; // UTF-16 units
    qint64 lf = 0;
    qint64 cr = 0;
    qint64 pairs = 0; // CR directly followed by LF

    friend bool operator==(const TextCounts &, const TextCounts &) = default;
};

/// The counts of `size` bytes of UTF-8 (or of the stored form); bytes that are not
/// UTF-8 count as the portable path counts them, and never read out of bounds.
TextCounts countText(const char *bytes, qsizetype size, ScanPath path = ScanPath::Best);

/// True when `bytes` are UTF-8 as the standard has it: no overlong forms, no
/// surrogates, nothing above U+10FFFF, no cut sequence at the end.
bool validateUtf8(QByteArrayView bytes, ScanPath path = ScanPath::Best);

// A piece of a scanned text: its length in bytes and what it holds.
struct ScannedPiece
{
    qsizetype size = 0;
    TextCounts counts;
};

// The bytes of a text, cut into pieces of at most `pieceBytes` that end between
// characters, each counted.
struct TextScan
{
    bool utf8 = false;        // the bytes are UTF-8; the pieces are valid only then
    qsizetype pieceBytes = 0; // the largest piece
    std::vector<ScannedPiece> pieces;
};

/// The pieces a file's scan is cut into: the text engine's own.
constexpr qsizetype scanPieceBytes = 4096;

/// Validates and counts `bytes` in one pass, cutting them into pieces of at most
/// `pieceBytes` (at least 4). Large texts are scanned in two halves at once.
TextScan scanUtf8(QByteArrayView bytes, qsizetype pieceBytes, ScanPath path = ScanPath::Best);

} // namespace platform
