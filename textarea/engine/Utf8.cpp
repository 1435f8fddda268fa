#include "Utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace textarea {

namespace {

std::uint64_t load64(const void *p)
{
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

constexpr std::uint64_t highBits = 0x8080808080808080ull;

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

int popcount(std::uint64_t x)
{
    // Without a popcnt instruction in the baseline, the compiler's builtin is a call.
    x = x - ((x >> 1) & 0x5555555555555555ull);
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return int((x * 0x0101010101010101ull) >> 56);
}

#if defined(__SSE2__)
// Which of 64 bytes `test` holds for, a bit each.
template <typename Test>
std::uint64_t mask64(const unsigned char *p, Test test)
{
    std::uint64_t mask = 0;
    for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * k));
        mask |= std::uint64_t(unsigned(_mm_movemask_epi8(test(v)))) << (16 * k);
    }
    return mask;
}

// The UTF-16 units of 64 bytes, counted by their leads (a four-byte lead counts two).
int unitsOfBlock(const unsigned char *p)
{
    __m128i v[4];
    for (int k = 0; k < 4; ++k)
        v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * k));
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(v[0], v[1]), _mm_or_si128(v[2], v[3]))) == 0)
        return 64;
    // Signed: a lead or ASCII is above BF, a four-byte lead F0..FF above EF and negative.
    const __m128i notContinuation = _mm_set1_epi8(char(0xBF));
    const __m128i fourByteFloor = _mm_set1_epi8(char(0xEF));
    const __m128i zero = _mm_setzero_si128();
    __m128i lanes = zero;
    for (const __m128i &b : v) {
        lanes = _mm_sub_epi8(lanes, _mm_cmpgt_epi8(b, notContinuation));
        lanes = _mm_sub_epi8(lanes, _mm_and_si128(_mm_cmpgt_epi8(b, fourByteFloor), _mm_cmplt_epi8(b, zero)));
    }
    const __m128i sums = _mm_sad_epu8(lanes, zero);
    return _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums));
}
#endif

} // namespace

namespace utf8 {

qsizetype unitsOf(const char *bytes, qsizetype size)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes);
    qsizetype units = 0;
    qsizetype i = 0;
#if defined(__SSE2__)
    // Whole blocks by their leads; the rest, whose last character may be cut, below.
    for (; i + 64 <= size; i += 64)
        units += unitsOfBlock(p + i);
    while (i < size && isContinuation(p[i]))
        ++i;
#endif
    while (i < size) {
        while (i + 8 <= size && (load64(p + i) & highBits) == 0) {
            units += 8;
            i += 8;
        }
        if (i >= size)
            break;
        const int length = sequenceLength(p[i]);
        if (i + length > size)
            return units + 1; // a cut sequence: never past the end
        units += length == 4 ? 2 : 1;
        i += length;
    }
    return units;
}

qsizetype advance(const char *bytes, qsizetype size, qsizetype from, qint64 units, bool *inPair)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes);
    if (inPair)
        *inPair = false;
    qsizetype i = from;
#if defined(__SSE2__)
    // Blocks that end before the wanted unit are counted whole; the scan below starts
    // past the continuation bytes of a character a block cut.
    if (units > 64) {
        while (i + 64 <= size) {
            const int inBlock = unitsOfBlock(p + i);
            if (inBlock >= units)
                break;
            units -= inBlock;
            i += 64;
        }
        while (i < size && isContinuation(p[i]))
            ++i;
    }
#endif
    while (units > 0 && i < size) {
        const unsigned char lead = p[i];
        if (lead < 0x80) {
            --units;
            ++i;
            continue;
        }
        const int length = sequenceLength(lead);
        if (length == 4 && units == 1 && i + 4 <= size) {
            if (inPair)
                *inPair = true;
            return i;
        }
        units -= length == 4 ? 2 : 1;
        i = std::min(size, i + length);
    }
    return i;
}

qsizetype findLf(const char *bytes, qsizetype size, qsizetype from, qint64 *count)
{
    qsizetype i = from;
#if defined(__SSE2__)
    const auto *p = reinterpret_cast<const unsigned char *>(bytes);
    const __m128i lf = _mm_set1_epi8('\n');
    for (; i + 64 <= size; i += 64) {
        std::uint64_t mask = mask64(p + i, [lf](__m128i v) { return _mm_cmpeq_epi8(v, lf); });
        const int found = popcount(mask);
        if (found >= *count) {
            for (qint64 k = 1; k < *count; ++k)
                mask &= mask - 1;
            *count = 0;
            return i + __builtin_ctzll(mask);
        }
        *count -= found;
    }
#endif
    for (; i < size; ++i) {
        if (bytes[i] == '\n' && --*count == 0)
            return i;
    }
    return size;
}

qsizetype findBreak(const char *bytes, qsizetype size, qsizetype from)
{
    qsizetype i = from;
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    for (; i + 16 <= size; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + i));
        const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)));
        if (mask != 0)
            return i + __builtin_ctz(unsigned(mask));
    }
#endif
    while (i < size && bytes[i] != '\n' && bytes[i] != '\r')
        ++i;
    return i;
}

} // namespace utf8
} // namespace textarea
