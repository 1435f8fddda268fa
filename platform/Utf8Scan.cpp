/*
 * Checks bytes for valid UTF-8 and counts their line ends and UTF-16 units piece by piece, with
 * AVX2, SSE4.1 or portable code. The scan resolves a path once, may split a large text between a
 * worker thread and the calling one, and joins the two lists of pieces in text order. On the
 * vector paths one validator carries its state across the pieces of a range while each piece is
 * counted by itself. The portable path validates the whole range first and counts afterwards.
 * Counts are taken before the bytes are known to be valid, so the scan hands out pieces only once
 * both halves have passed.
 */
#include "Utf8Scan.h"

#include "ParallelRead.h"
#include "StoredText.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Without this macro canScan says no to both vector paths, and the dispatchers below fall through
// to the portable code even when a vector path is named.
#define PENWICK_SCAN_X86 1
#endif

namespace platform {

namespace {

// A text this large is scanned in two halves at once, where two processors may run:
// below it the second thread costs more than it saves.
constexpr qsizetype parallelBytes = qsizetype(8) << 20;

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// CR and LF are each counted whether or not they belong together, and `pairs` says how many met,
// so the line breaks are lf + cr - pairs: "a\r\nb\n" gives 2 + 1 - 1 = 2.
TextCounts countPortable(const unsigned char *p, qsizetype size)
{
    TextCounts counts;
    qint64 continuations = 0;
    qint64 fourByteLeads = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const unsigned char b = p[i];
        counts.lf += b == '\n';
        if (b == '\r') {
            ++counts.cr;
            // Looks no further than `size`: a CR that ends one piece and its LF that opens the
            // next are in neither piece's pairs.
            counts.pairs += i + 1 < size && p[i + 1] == '\n';
        }
        continuations += isContinuation(b);
        fourByteLeads += b >= 0xF0;
    }
    // Each character has one byte that is not a continuation and makes one UTF-16 unit, or two
    // when it takes four bytes. A two-byte character gives 2 - 1 + 0 = 1, a four-byte one 4 - 3 +
    // 1 = 2.
    counts.units = size - continuations + fourByteLeads;
    return counts;
}

// The counts of the bytes before `from` are in `counts` with their continuation and
// four-byte lead counts (a CR just before `from` with its LF at `from` among the
// pairs); the rest is counted one byte at a time.
TextCounts finishCount(const unsigned char *p, qsizetype size, qsizetype from, TextCounts counts, qint64 continuations,
                       qint64 fourByteLeads)
{
    const TextCounts rest = countPortable(p + from, size - from);
    counts.lf += rest.lf;
    counts.cr += rest.cr;
    counts.pairs += rest.pairs;
    // The first three terms are the units of the bytes before `from`, by the formula of
    // countPortable; `rest` already holds its own.
    counts.units = from - continuations + fourByteLeads + rest.units;
    return counts;
}

// Where the piece that starts at `at` ends: `pieceBytes` on, moved back to the start
// of a character (a run of more continuation bytes than a character has is cut as is).
qsizetype cutAfter(const unsigned char *p, qsizetype at, qsizetype end, qsizetype pieceBytes)
{
    qsizetype cut = std::min(end, at + pieceBytes);
    // Must come before the loop below, which reads p[cut]: at the end of the range that byte may
    // lie outside the text.
    if (cut == end)
        return cut;
    // Three steps back reach the lead byte of the longest character. With 61 C3 A9 E2 82 AC and
    // pieces of four bytes, the cut at 4 falls on 82 and moves back to E2 at 3.
    qsizetype back = cut;
    while (back > at && back > cut - 3 && isContinuation(p[back]))
        --back;
    // The result is past `at` in either case, which keeps the callers' loops moving forward.
    return back > at ? back : cut;
}

// The scanned pieces of bytes [begin, end), and whether they are UTF-8.
struct RangeScan
{
    // When this is false the pieces mean nothing: there may be none, or those counted before the
    // error was noticed.
    bool utf8 = true;
    std::vector<ScannedPiece> pieces;
};

RangeScan scanPortable(const unsigned char *p, qsizetype begin, qsizetype end, qsizetype pieceBytes)
{
    RangeScan scan;
    scan.utf8 = isUtf8(QByteArrayView(p + begin, end - begin));
    if (!scan.utf8)
        return scan;
    // Only an estimate, since cuts that move back can make more pieces than this; the vector then
    // grows.
    scan.pieces.reserve(size_t((end - begin) / pieceBytes + 1));
    for (qsizetype at = begin; at < end;) {
        const qsizetype cut = cutAfter(p, at, end, pieceBytes);
        scan.pieces.push_back({cut - at, countPortable(p + at, cut - at)});
        at = cut;
    }
    return scan;
}

#if defined(PENWICK_SCAN_X86)

// The validator is the lookup-table algorithm of Keiser and Lemire ("Validating UTF-8
// in less than one instruction per byte", 2021): the high and low nibbles of each byte
// and the high nibble of the next each name the errors they may take part in; an error
// is where all three agree. The lengths of three- and four-byte sequences are checked
// from the bytes two and three back.
constexpr std::uint8_t tooShort = 1 << 0;   // 11______ 0_______ or 11______ 11______
constexpr std::uint8_t tooLong = 1 << 1;    // 0_______ 10______
constexpr std::uint8_t overlong3 = 1 << 2;  // 11100000 100_____
constexpr std::uint8_t tooLarge = 1 << 3;   // 11110100 1001____ and above
constexpr std::uint8_t surrogate = 1 << 4;  // 11101101 101_____
constexpr std::uint8_t overlong2 = 1 << 5;  // 1100000_ 10______
constexpr std::uint8_t tooLarge1000 = 1 << 6; // 11110101 1000____ and above
// Shares its bit with tooLarge1000 without confusion: the low nibble of the first byte is 0 for
// this one and 5 or more for the other, and either is an error.
constexpr std::uint8_t overlong4 = 1 << 6;  // 11110000 1000____
constexpr std::uint8_t twoConts = 1 << 7;   // 10______ 10______
// The errors that do not depend on the low nibble of the first byte. They stand in all sixteen
// entries of the low-nibble table, so that the other two tables decide about them.
constexpr std::uint8_t carry = tooShort | tooLong | twoConts;

#define PENWICK_BYTE1_HIGH                                                                                            \
    tooLong, tooLong, tooLong, tooLong, tooLong, tooLong, tooLong, tooLong, twoConts, twoConts, twoConts, twoConts,   \
        tooShort | overlong2, tooShort, tooShort | overlong3 | surrogate,                                            \
        tooShort | tooLarge | tooLarge1000 | overlong4
#define PENWICK_BYTE1_LOW                                                                                             \
    carry | overlong3 | overlong2 | overlong4, carry | overlong2, carry, carry, carry | tooLarge,                     \
        carry | tooLarge | tooLarge1000, carry | tooLarge | tooLarge1000, carry | tooLarge | tooLarge1000,            \
        carry | tooLarge | tooLarge1000, carry | tooLarge | tooLarge1000, carry | tooLarge | tooLarge1000,            \
        carry | tooLarge | tooLarge1000, carry | tooLarge | tooLarge1000,                                            \
        carry | tooLarge | tooLarge1000 | surrogate, carry | tooLarge | tooLarge1000, carry | tooLarge | tooLarge1000
#define PENWICK_BYTE2_HIGH                                                                                            \
    tooShort, tooShort, tooShort, tooShort, tooShort, tooShort, tooShort, tooShort,                                   \
        tooLong | overlong2 | twoConts | overlong3 | tooLarge1000 | overlong4,                                       \
        tooLong | overlong2 | twoConts | overlong3 | tooLarge, tooLong | overlong2 | twoConts | surrogate | tooLarge, \
        tooLong | overlong2 | twoConts | surrogate | tooLarge, tooShort, tooShort, tooShort, tooShort

// AVX2: 32 bytes a step.
struct Avx2Validator
{
    // The last block added, from which the bytes before the next block's first ones are taken.
    // Starting as zeros it acts as ASCII before the text, so a continuation byte at the very start
    // is an error.
    __m256i previous;
    // Nonzero where the last block ends inside a sequence.
    __m256i incomplete;
    // Gathers the errors of all blocks and is not cleared, so it can be tested as rarely as the
    // caller likes.
    __m256i error;

    __attribute__((target("avx2"))) Avx2Validator()
        : previous(_mm256_setzero_si256()), incomplete(_mm256_setzero_si256()), error(_mm256_setzero_si256())
    {
    }

    __attribute__((target("avx2"))) static __m256i high(__m256i v)
    {
        // There is no shift of single bytes, so pairs of bytes are shifted and the mask removes
        // the bits that came over from the neighbour: C3A9 becomes 0C3A, then 0C0A.
        return _mm256_and_si256(_mm256_srli_epi16(v, 4), _mm256_set1_epi8(0x0F));
    }

    __attribute__((target("avx2"))) void add(const unsigned char *p)
    {
        const __m256i input = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
        // In a block of ASCII the only possible error is a sequence the block before left open.
        // `incomplete` can keep its value here, because a nonzero one is in `error` from now on.
        if (_mm256_movemask_epi8(input) == 0) {
            error = _mm256_or_si256(error, incomplete);
            previous = input;
            return;
        }
        // The bytes one, two and three before each byte, across the blocks.
        const __m256i shifted = _mm256_permute2x128_si256(previous, input, 0x21);
        // alignr works within each 128-bit half, so `shifted` holds for each half the sixteen
        // bytes that come before it: the end of `previous` for the low one, the low half of
        // `input` for the high one.
        const __m256i prev1 = _mm256_alignr_epi8(input, shifted, 15);
        const __m256i prev2 = _mm256_alignr_epi8(input, shifted, 14);
        const __m256i prev3 = _mm256_alignr_epi8(input, shifted, 13);
        // The shuffle serves as a lookup of sixteen entries by nibble. It looks up each 128-bit
        // half separately, which is why the table is given twice.
        const __m256i byte1High = _mm256_shuffle_epi8(_mm256_setr_epi8(PENWICK_BYTE1_HIGH, PENWICK_BYTE1_HIGH), high(prev1));
        const __m256i byte1Low = _mm256_shuffle_epi8(_mm256_setr_epi8(PENWICK_BYTE1_LOW, PENWICK_BYTE1_LOW),
                                                     _mm256_and_si256(prev1, _mm256_set1_epi8(0x0F)));
        const __m256i byte2High = _mm256_shuffle_epi8(_mm256_setr_epi8(PENWICK_BYTE2_HIGH, PENWICK_BYTE2_HIGH), high(input));
        const __m256i special = _mm256_and_si256(_mm256_and_si256(byte1High, byte1Low), byte2High);
        // Saturating subtraction leaves the top bit set only for E0 and above two bytes back, or
        // F0 and above three bytes back: E2 - 60 = 82, but C3 - 60 = 63.
        const __m256i third = _mm256_subs_epu8(prev2, _mm256_set1_epi8(char(0xE0 - 0x80)));
        const __m256i fourth = _mm256_subs_epu8(prev3, _mm256_set1_epi8(char(0xF0 - 0x80)));
        const __m256i must23 = _mm256_and_si256(_mm256_or_si256(third, fourth), _mm256_set1_epi8(char(0x80)));
        // The top bit is also twoConts, so the two must agree. In E2 82 AC both are set at AC and
        // cancel; in 41 82 AC only twoConts is set, and in E2 82 41 only must23, and either one
        // remains as an error.
        error = _mm256_or_si256(error, _mm256_xor_si256(must23, special));
        // A sequence that the block's last three bytes start and the next must end.
        incomplete = _mm256_subs_epu8(input, _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                                              -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                                              char(0xF0 - 1), char(0xE0 - 1), char(0xC0 - 1)));
        previous = input;
    }

    // The last bytes, fewer than a block: padded with ASCII, which ends any sequence.
    __attribute__((target("avx2"))) void finish(const unsigned char *p, qsizetype size)
    {
        alignas(32) unsigned char block[32] = {};
        // An empty text may come with a null pointer, which memcpy must not be given even for no
        // bytes.
        if (size > 0)
            std::memcpy(block, p, size_t(size));
        add(block);
        error = _mm256_or_si256(error, incomplete);
    }

    __attribute__((target("avx2"))) bool failed() const { return !_mm256_testz_si256(error, error); }
};

// SSE4.1: 16 bytes a step.
struct Sse41Validator
{
    // The same three states as in Avx2Validator, with the same meaning from block to block.
    __m128i previous = _mm_setzero_si128();
    __m128i incomplete = _mm_setzero_si128();
    __m128i error = _mm_setzero_si128();

    __attribute__((target("sse4.1"))) static __m128i high(__m128i v)
    {
        return _mm_and_si128(_mm_srli_epi16(v, 4), _mm_set1_epi8(0x0F));
    }

    __attribute__((target("sse4.1"))) void add(const unsigned char *p)
    {
        const __m128i input = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        if (_mm_movemask_epi8(input) == 0) {
            error = _mm_or_si128(error, incomplete);
            previous = input;
            return;
        }
        // With a single 128-bit lane, `previous` is directly the sixteen bytes before `input`, and
        // no permutation is needed first.
        const __m128i prev1 = _mm_alignr_epi8(input, previous, 15);
        const __m128i prev2 = _mm_alignr_epi8(input, previous, 14);
        const __m128i prev3 = _mm_alignr_epi8(input, previous, 13);
        const __m128i byte1High = _mm_shuffle_epi8(_mm_setr_epi8(PENWICK_BYTE1_HIGH), high(prev1));
        const __m128i byte1Low = _mm_shuffle_epi8(_mm_setr_epi8(PENWICK_BYTE1_LOW), _mm_and_si128(prev1, _mm_set1_epi8(0x0F)));
        const __m128i byte2High = _mm_shuffle_epi8(_mm_setr_epi8(PENWICK_BYTE2_HIGH), high(input));
        const __m128i special = _mm_and_si128(_mm_and_si128(byte1High, byte1Low), byte2High);
        const __m128i third = _mm_subs_epu8(prev2, _mm_set1_epi8(char(0xE0 - 0x80)));
        const __m128i fourth = _mm_subs_epu8(prev3, _mm_set1_epi8(char(0xF0 - 0x80)));
        const __m128i must23 = _mm_and_si128(_mm_or_si128(third, fourth), _mm_set1_epi8(char(0x80)));
        error = _mm_or_si128(error, _mm_xor_si128(must23, special));
        // Only the last three bytes can leave something nonzero: F0 and above in the third last,
        // E0 and above in the second last, C0 and above in the last. A final C3 leaves C3 - BF =
        // 4; an E2 third from the end leaves 0, as its sequence fits in the block.
        incomplete = _mm_subs_epu8(input, _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, char(0xF0 - 1),
                                                        char(0xE0 - 1), char(0xC0 - 1)));
        previous = input;
    }

    __attribute__((target("sse4.1"))) void finish(const unsigned char *p, qsizetype size)
    {
        alignas(16) unsigned char block[16] = {};
        if (size > 0)
            std::memcpy(block, p, size_t(size));
        add(block);
        error = _mm_or_si128(error, incomplete);
    }

    __attribute__((target("sse4.1"))) bool failed() const { return !_mm_testz_si128(error, error); }
};

#undef PENWICK_BYTE1_HIGH
#undef PENWICK_BYTE1_LOW
#undef PENWICK_BYTE2_HIGH

__attribute__((target("avx2"))) qint64 laneSum(__m256i lanes)
{
    // Sums each group of eight unsigned bytes into a 64-bit lane, at most 8 * 255 = 2040, so
    // nothing overflows.
    const __m256i s = _mm256_sad_epu8(lanes, _mm256_setzero_si256());
    return qint64(_mm256_extract_epi64(s, 0)) + qint64(_mm256_extract_epi64(s, 1)) + qint64(_mm256_extract_epi64(s, 2))
           + qint64(_mm256_extract_epi64(s, 3));
}

__attribute__((target("sse4.1"))) qint64 laneSum(__m128i lanes)
{
    const __m128i s = _mm_sad_epu8(lanes, _mm_setzero_si128());
    return qint64(_mm_cvtsi128_si64(s)) + qint64(_mm_extract_epi64(s, 1));
}

// Byte lanes count to at most 255 before they are summed.
__attribute__((target("avx2"))) TextCounts countAvx2(const unsigned char *p, qsizetype size)
{
    TextCounts counts;
    qint64 continuations = 0;
    qint64 fourByteLeads = 0;
    qsizetype i = 0;
    const __m256i lfByte = _mm256_set1_epi8('\n');
    const __m256i crByte = _mm256_set1_epi8('\r');
    const __m256i continuationLimit = _mm256_set1_epi8(char(0xC0)); // signed: 80..BF are below
    const __m256i fourByteFloor = _mm256_set1_epi8(char(0xEF));     // signed: F0..FF are above
    const __m256i zero = _mm256_setzero_si256();
    // 33 and not 32, because `next` reads one byte beyond the block. That byte also lets a CR at
    // the block's end find its LF.
    while (i + 33 <= size) {
        __m256i lf = zero, cr = zero, pairs = zero, cont = zero, four = zero;
        // A lane grows by at most one a round, so 255 rounds are the most a byte holds; one more
        // could wrap a full lane to zero.
        for (int round = 0; round < 255 && i + 33 <= size; ++round, i += 32) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + i));
            const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + i + 1));
            const __m256i isCr = _mm256_cmpeq_epi8(v, crByte);
            // A comparison gives -1 where it holds, so subtracting it adds one.
            lf = _mm256_sub_epi8(lf, _mm256_cmpeq_epi8(v, lfByte));
            cr = _mm256_sub_epi8(cr, isCr);
            pairs = _mm256_sub_epi8(pairs, _mm256_and_si256(isCr, _mm256_cmpeq_epi8(next, lfByte)));
            if (_mm256_movemask_epi8(v) != 0) {
                cont = _mm256_sub_epi8(cont, _mm256_cmpgt_epi8(continuationLimit, v));
                // The comparison is signed, so ASCII is above EF as well; requiring a negative
                // byte leaves F0 to FF.
                four = _mm256_sub_epi8(four, _mm256_and_si256(_mm256_cmpgt_epi8(v, fourByteFloor), _mm256_cmpgt_epi8(zero, v)));
            }
        }
        counts.lf += laneSum(lf);
        counts.cr += laneSum(cr);
        counts.pairs += laneSum(pairs);
        continuations += laneSum(cont);
        fourByteLeads += laneSum(four);
    }
    // At most 32 bytes are left. When the last block ended in a CR, its pair is already counted,
    // and the LF itself is counted in the rest.
    return finishCount(p, size, i, counts, continuations, fourByteLeads);
}

__attribute__((target("sse4.1"))) TextCounts countSse41(const unsigned char *p, qsizetype size)
{
    TextCounts counts;
    qint64 continuations = 0;
    qint64 fourByteLeads = 0;
    qsizetype i = 0;
    const __m128i lfByte = _mm_set1_epi8('\n');
    const __m128i crByte = _mm_set1_epi8('\r');
    const __m128i continuationLimit = _mm_set1_epi8(char(0xC0));
    const __m128i fourByteFloor = _mm_set1_epi8(char(0xEF));
    const __m128i zero = _mm_setzero_si128();
    // One byte more than the block, for the load of `next`, as in countAvx2.
    while (i + 17 <= size) {
        __m128i lf = zero, cr = zero, pairs = zero, cont = zero, four = zero;
        for (int round = 0; round < 255 && i + 17 <= size; ++round, i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i + 1));
            const __m128i isCr = _mm_cmpeq_epi8(v, crByte);
            lf = _mm_sub_epi8(lf, _mm_cmpeq_epi8(v, lfByte));
            cr = _mm_sub_epi8(cr, isCr);
            pairs = _mm_sub_epi8(pairs, _mm_and_si128(isCr, _mm_cmpeq_epi8(next, lfByte)));
            if (_mm_movemask_epi8(v) != 0) {
                cont = _mm_sub_epi8(cont, _mm_cmplt_epi8(v, continuationLimit));
                four = _mm_sub_epi8(four, _mm_and_si128(_mm_cmpgt_epi8(v, fourByteFloor), _mm_cmplt_epi8(v, zero)));
            }
        }
        counts.lf += laneSum(lf);
        counts.cr += laneSum(cr);
        counts.pairs += laneSum(pairs);
        continuations += laneSum(cont);
        fourByteLeads += laneSum(four);
    }
    return finishCount(p, size, i, counts, continuations, fourByteLeads);
}

// Validates and counts in one walk over the range: each piece is counted right after
// the validator has passed over it, while its bytes are in the nearest cache. Called
// only from the functions below, which inline it whole for their instructions.
template <typename Validator, TextCounts (*count)(const unsigned char *, qsizetype)>
RangeScan scanVector(const unsigned char *p, qsizetype begin, qsizetype end, qsizetype pieceBytes)
{
    // The validator's step, 32 or 16 bytes, taken from the width of its registers.
    constexpr qsizetype block = sizeof(Validator::error);
    RangeScan scan;
    scan.pieces.reserve(size_t((end - begin) / pieceBytes + 1));
    Validator validator;
    qsizetype validated = begin;
    int sinceCheck = 0;
    for (qsizetype at = begin; at < end;) {
        const qsizetype cut = cutAfter(p, at, end, pieceBytes);
        // Stops at the last whole block before the cut. The bytes left over, fewer than a block,
        // are validated with the next piece, so the validator's blocks run on regardless of where
        // the pieces are cut.
        for (; validated + block <= cut; validated += block)
            validator.add(p + validated);
        // Bytes that are not UTF-8 end the scan early: the file takes another way.
        if (++sinceCheck == 64) {
            sinceCheck = 0;
            // Testing only every 64 pieces keeps the test cheap; an error found later is still in
            // the validator at the end.
            if (validator.failed()) {
                scan.utf8 = false;
                return scan;
            }
        }
        scan.pieces.push_back({cut - at, count(p + at, cut - at)});
        at = cut;
    }
    // The last cut is `end`, so fewer than a block remain, as finish needs. It has to run even
    // with nothing left, to report a sequence cut off by the end of the range.
    validator.finish(p + validated, end - validated);
    scan.utf8 = !validator.failed();
    return scan;
}

// scanVector names no instruction set itself; flatten draws it, the validator and the counter into
// this one function compiled for AVX2, instead of a call for each block.
__attribute__((target("avx2"), flatten)) RangeScan scanAvx2(const unsigned char *p, qsizetype begin, qsizetype end,
                                                            qsizetype pieceBytes)
{
    return scanVector<Avx2Validator, countAvx2>(p, begin, end, pieceBytes);
}

__attribute__((target("sse4.1"), flatten)) RangeScan scanSse41(const unsigned char *p, qsizetype begin, qsizetype end,
                                                               qsizetype pieceBytes)
{
    return scanVector<Sse41Validator, countSse41>(p, begin, end, pieceBytes);
}

template <typename Validator>
bool validateVector(const unsigned char *p, qsizetype size)
{
    // Unlike scanVector this goes through to the end even after an error, and tests once.
    constexpr qsizetype block = sizeof(Validator::error);
    Validator validator;
    qsizetype i = 0;
    for (; i + block <= size; i += block)
        validator.add(p + i);
    validator.finish(p + i, size - i);
    return !validator.failed();
}

__attribute__((target("avx2"), flatten)) bool validateAvx2(const unsigned char *p, qsizetype size)
{
    return validateVector<Avx2Validator>(p, size);
}

__attribute__((target("sse4.1"), flatten)) bool validateSse41(const unsigned char *p, qsizetype size)
{
    return validateVector<Sse41Validator>(p, size);
}

#endif

// A path named by the caller is passed on without asking the processor. Whoever names a vector
// path must have asked canScan first, or the program may stop on an instruction the processor
// lacks.
ScanPath resolve(ScanPath path)
{
    if (path != ScanPath::Best)
        return path;
    if (canScan(ScanPath::Avx2))
        return ScanPath::Avx2;
    if (canScan(ScanPath::Sse41))
        return ScanPath::Sse41;
    return ScanPath::Portable;
}

RangeScan scanRange(const unsigned char *p, qsizetype begin, qsizetype end, qsizetype pieceBytes, ScanPath path)
{
#if defined(PENWICK_SCAN_X86)
    if (path == ScanPath::Avx2)
        return scanAvx2(p, begin, end, pieceBytes);
    if (path == ScanPath::Sse41)
        return scanSse41(p, begin, end, pieceBytes);
#endif
    return scanPortable(p, begin, end, pieceBytes);
}

} // namespace

bool canScan(ScanPath path)
{
    switch (path) {
    case ScanPath::Best:
    case ScanPath::Portable:
        return true;
    case ScanPath::Sse41:
#if defined(PENWICK_SCAN_X86)
        return __builtin_cpu_supports("sse4.1");
#else
        return false;
#endif
    case ScanPath::Avx2:
#if defined(PENWICK_SCAN_X86)
        return __builtin_cpu_supports("avx2");
#else
        return false;
#endif
    }
    return false;
}

// Does not validate: for bytes that are not UTF-8 the line ends still hold, but the units are only
// what the formula gives.
TextCounts countText(const char *bytes, qsizetype size, ScanPath path)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes);
    path = resolve(path);
#if defined(PENWICK_SCAN_X86)
    if (path == ScanPath::Avx2)
        return countAvx2(p, size);
    if (path == ScanPath::Sse41)
        return countSse41(p, size);
#endif
    return countPortable(p, size);
}

bool validateUtf8(QByteArrayView bytes, ScanPath path)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype size = bytes.size();
    path = resolve(path);
#if defined(PENWICK_SCAN_X86)
    if (path == ScanPath::Avx2)
        return validateAvx2(p, size);
    if (path == ScanPath::Sse41)
        return validateSse41(p, size);
#endif
    return isUtf8(bytes);
}

TextScan scanUtf8(QByteArrayView bytes, qsizetype pieceBytes, ScanPath path)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype size = bytes.size();
    // At least the longest character, so that a cut moved back by up to three bytes stays past the
    // start of its piece. It also keeps the divisor of the reservations from being zero.
    pieceBytes = std::max<qsizetype>(pieceBytes, 4);
    path = resolve(path);
    TextScan scan;
    scan.pieceBytes = pieceBytes;
    // The second half starts at a character: its first piece is the cut's.
    qsizetype split = size;
    if (size >= parallelBytes && processorsAllowed() >= 2) {
        // Up to three steps back reach the start of the character at the middle. If there is none,
        // the text has four continuation bytes in a row and is invalid anyway, which the second
        // half reports at its first byte.
        split = size / 2;
        for (int k = 0; k < 3 && isContinuation(p[split]); ++k)
            --split;
    }
    RangeScan second;
    std::exception_ptr failure;
    std::thread worker;
    if (split < size) {
        try {
            worker = std::thread([&] {
                try {
                    second = scanRange(p, split, size, pieceBytes, path);
                } catch (...) {
                    // An exception that left the thread's function would end the program, so it is
                    // kept and thrown again on the calling thread after the join.
                    failure = std::current_exception();
                }
            });
        } catch (const std::system_error &) {
            // The first scan below takes its end from `split`, so it now covers the whole text,
            // and `second` stays empty.
            split = size; // no thread to be had: one pass does it all
        }
    }
    RangeScan first;
    try {
        first = scanRange(p, 0, split, pieceBytes, path);
    } catch (...) {
        // Destroying a thread that was not joined ends the program, and the worker still writes to
        // `second` and reads the caller's bytes, so it must finish before this function is left.
        if (worker.joinable())
            worker.join();
        throw;
    }
    // Nothing of `second` or `failure` may be read before this join.
    if (worker.joinable())
        worker.join();
    if (failure)
        std::rethrow_exception(failure);
    // Each half is judged as a text of its own. That gives the verdict for the whole, because in
    // valid UTF-8 no character crosses the split.
    scan.utf8 = first.utf8 && (split == size || second.utf8);
    if (!scan.utf8)
        return scan;
    // The pieces follow the order of the text and together cover all of it. Their lengths vary,
    // with a short one possible in the middle where the halves meet, so a piece's start is found
    // by adding up lengths, not by multiplying `pieceBytes`.
    scan.pieces = std::move(first.pieces);
    scan.pieces.insert(scan.pieces.end(), second.pieces.begin(), second.pieces.end());
    return scan;
}

} // namespace platform
