/*
 * Converts between UTF-16 and a UTF-8 form that keeps unpaired surrogates as three bytes, and
 * counts and finds UTF-16 units and line breaks in the bytes without decoding them. The decoding
 * and counting functions take a character's extent from its lead byte and do not check the bytes
 * after it; isStorableUtf8 is the check that rules out malformed input. Writing text takes two
 * passes, storableUtf8Size to size the buffer and encode to fill it, which must agree on every
 * unit. Where SSE2 is there, blocks are handled at once and a plain loop finishes the rest, so a
 * change to one path has to be matched in the other.
 */
#include "Utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace textarea {

namespace {

// The copy allows an address of any alignment. Byte order does not matter to the callers, whose
// masks repeat the same pattern in each byte or each 16-bit unit.
std::uint64_t load64(const void *p)
{
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

constexpr std::uint64_t highBits = 0x8080808080808080ull;

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The first byte at or after `i` that is not ASCII, or `n`.
qsizetype skipAscii(const unsigned char *p, qsizetype n, qsizetype i)
{
#if defined(__SSE2__)
    while (i + 16 <= n) {
        // Bit k of the mask is the top bit of byte k, so the lowest set bit marks the first byte
        // that is not ASCII: a mask of 0x0008 gives i + 3.
        const int mask = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i)));
        if (mask != 0)
            return i + __builtin_ctz(unsigned(mask));
        i += 16;
    }
#else
    while (i + 8 <= n && (load64(p + i) & highBits) == 0)
        i += 8;
#endif
    // Finishes the tail too short for a block. Without SSE2 it also finds the exact byte within
    // the word that stopped the loop above.
    while (i < n && p[i] < 0x80)
        ++i;
    return i;
}

// Adds neighbouring bits into pairs, fours and then bytes; the multiplication gathers all eight
// byte sums in the top byte. The largest total, 64, fits there without overflow.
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
        // Each round fills its own 16 bits, so bit n of the result stands for byte n: byte 20 is
        // bit 4 of the second round, shifted by 16.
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
    // With no top bit set in any of the vectors all bytes are ASCII, one unit each.
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(v[0], v[1]), _mm_or_si128(v[2], v[3]))) == 0)
        return 64;
    // Signed: a lead or ASCII is above BF, a four-byte lead F0..FF above EF and negative.
    const __m128i notContinuation = _mm_set1_epi8(char(0xBF));
    const __m128i fourByteFloor = _mm_set1_epi8(char(0xEF));
    const __m128i zero = _mm_setzero_si128();
    __m128i lanes = zero;
    for (const __m128i &b : v) {
        // A comparison yields -1 where it holds, so subtracting it adds one. A lane gains at most
        // 2 per vector, 8 in all, far from overflowing. The bytes F0 9F 98 80 add 2, 0, 0 and 0:
        // the two units of a surrogate pair.
        lanes = _mm_sub_epi8(lanes, _mm_cmpgt_epi8(b, notContinuation));
        lanes = _mm_sub_epi8(lanes, _mm_and_si128(_mm_cmpgt_epi8(b, fourByteFloor), _mm_cmplt_epi8(b, zero)));
    }
    // Sums the lanes of each eight-byte half into a 64-bit number; the two halves are then added.
    const __m128i sums = _mm_sad_epu8(lanes, zero);
    return _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums));
}
#endif

bool isHighSurrogate(char16_t unit) { return (unit & 0xFC00) == 0xD800; }
bool isLowSurrogate(char16_t unit) { return (unit & 0xFC00) == 0xDC00; }

} // namespace

// Accepts what encode can produce. An unpaired surrogate in three bytes passes, but a high and a
// low one in a row do not: decoded they would form a pair, which encode writes as four bytes, so
// the bytes would not survive a round trip. Empty input is storable.
bool isStorableUtf8(QByteArrayView utf8)
{
    const auto *p = reinterpret_cast<const unsigned char *>(utf8.data());
    const qsizetype n = utf8.size();
    qsizetype i = 0;
    while (i < n) {
        // Plain ASCII goes 16 bytes at a time, up to the next byte that is not.
        i = skipAscii(p, n, i);
        if (i >= n)
            break;
        const unsigned char lead = p[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // The second byte's range depends on the lead: no overlong forms, nothing
        // above U+10FFFF; surrogates (ED A0..BF) are allowed.
        unsigned char low = 0x80, high = 0xBF;
        int length;
        // C0 and C1 could only start overlong forms of ASCII. They fall through to the rejection
        // below, as do stray continuation bytes and F5 to FF.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            // E0 9F BF would be U+07FF, which has a two-byte form, so the second byte starts at
            // A0.
            if (lead == 0xE0)
                low = 0xA0;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            // F0 8F BF BF would be U+FFFF, which fits three bytes, and F4 90 80 80 would be
            // U+110000, past the last code point.
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        // The length is tested first, so neither the second byte nor those in the loop below are
        // read past the end.
        if (n - i < length || p[i + 1] < low || p[i + 1] > high)
            return false;
        for (int k = 2; k < length; ++k) {
            if (!isContinuation(p[i + k]))
                return false;
        }
        // A high surrogate followed by a low one is a pair written the wrong way.
        if (lead == 0xED && p[i + 1] < 0xB0 && p[i + 1] >= 0xA0 && n - i >= 6 && p[i + 3] == 0xED
            && p[i + 4] >= 0xB0)
            return false;
        i += length;
    }
    return true;
}

// Chooses the same length for each unit as encode does; a difference would make encode overrun its
// buffer or leave part of it unwritten. An unpaired surrogate counts three bytes, a proper pair
// four.
qsizetype storableUtf8Size(QStringView text)
{
    const char16_t *p = text.utf16();
    const qsizetype n = text.size();
    qsizetype bytes = 0;
    qsizetype i = 0;
    while (i < n) {
        // Eight bytes hold four UTF-16 units, and the mask finds any bit at or above 0x80 in each.
        // The bound keeps the load within the text.
        while (i + 4 <= n && (load64(p + i) & 0xFF80FF80FF80FF80ull) == 0) {
            bytes += 4;
            i += 4;
        }
        if (i >= n)
            break;
        const char16_t u = p[i];
        if (u < 0x80) {
            bytes += 1;
        } else if (u < 0x800) {
            bytes += 2;
        } else if (isHighSurrogate(u) && i + 1 < n && isLowSurrogate(p[i + 1])) {
            bytes += 4;
            // Passes the low half of the pair; the increment below passes the high one.
            ++i;
        } else {
            bytes += 3;
        }
        ++i;
    }
    return bytes;
}

namespace utf8 {

// Writes without a bound or a terminator, so `out` needs room for storableUtf8Size(text) bytes.
// Returns the position after the last byte written.
char *encode(QStringView text, char *out)
{
    const char16_t *p = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        while (i + 4 <= n && (load64(p + i) & 0xFF80FF80FF80FF80ull) == 0) {
            out[0] = char(p[i]);
            out[1] = char(p[i + 1]);
            out[2] = char(p[i + 2]);
            out[3] = char(p[i + 3]);
            out += 4;
            i += 4;
        }
        if (i >= n)
            break;
        // The index moves on here, so in the pair test below p[i] is already the unit after `u`.
        const char16_t u = p[i++];
        if (u < 0x80) {
            *out++ = char(u);
        } else if (u < 0x800) {
            *out++ = char(0xC0 | (u >> 6));
            *out++ = char(0x80 | (u & 0x3F));
        } else if (isHighSurrogate(u) && i < n && isLowSurrogate(p[i])) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written as F0 9F 98 80.
            const char32_t c = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (p[i++] - 0xDC00);
            *out++ = char(0xF0 | (c >> 18));
            *out++ = char(0x80 | ((c >> 12) & 0x3F));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
            *out++ = char(0x80 | (c & 0x3F));
        } else {
            // Three bytes, unpaired surrogates included.
            *out++ = char(0xE0 | (u >> 12));
            *out++ = char(0x80 | ((u >> 6) & 0x3F));
            *out++ = char(0x80 | (u & 0x3F));
        }
    }
    return out;
}

// `out` needs room for `size` units, which is enough as no sequence gives more units than it has
// bytes. Returns the number of units written.
qsizetype decode(const char *bytes, qsizetype size, char16_t *out)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes);
    char16_t *const start = out;
    qsizetype i = 0;
    while (i < size) {
#if defined(__SSE2__)
        while (i + 16 <= size) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
            const int mask = _mm_movemask_epi8(v);
            if (mask != 0) {
                // The ASCII before the first other byte, then that character below.
                for (const qsizetype ascii = i + __builtin_ctz(unsigned(mask)); i < ascii; ++i)
                    *out++ = p[i];
                // The character that stopped the block is decoded below, after which the outer
                // loop tries whole blocks again.
                break;
            }
            const __m128i zero = _mm_setzero_si128();
            // Interleaving with zero bytes widens each ASCII byte to a 16-bit unit, eight from
            // each half.
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_unpacklo_epi8(v, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 8), _mm_unpackhi_epi8(v, zero));
            out += 16;
            i += 16;
        }
#else
        while (i + 8 <= size && (load64(p + i) & highBits) == 0) {
            for (int k = 0; k < 8; ++k)
                out[k] = p[i + k];
            out += 8;
            i += 8;
        }
#endif
        if (i >= size)
            break;
        const unsigned char lead = p[i];
        const int length = sequenceLength(lead);
        // A sequence that would run past the end is not read: its lead becomes U+FFFD and decoding
        // goes on at the next byte. So does a byte of 80 or above whose length is given as 1.
        if (length == 1 || i + length > size) {
            *out++ = lead < 0x80 ? char16_t(lead) : char16_t(0xFFFD);
            ++i;
        } else if (length == 2) {
            *out++ = char16_t(((lead & 0x1F) << 6) | (p[i + 1] & 0x3F));
            i += 2;
        } else if (length == 3) {
            *out++ = char16_t(((lead & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F));
            i += 3;
        } else {
            // F0 9F 98 80 gives 0x1F600. Less 0x10000 that is 0xF600, whose upper bits 0x3D make
            // D83D and lower ten bits 0x200 make DE00.
            const char32_t c = ((char32_t(lead) & 0x07) << 18) | ((char32_t(p[i + 1]) & 0x3F) << 12)
                               | ((char32_t(p[i + 2]) & 0x3F) << 6) | (char32_t(p[i + 3]) & 0x3F);
            *out++ = char16_t(0xD800 + ((c - 0x10000) >> 10));
            *out++ = char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
            i += 4;
        }
    }
    return out - start;
}

qsizetype unitsOf(const char *bytes, qsizetype size)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes);
    qsizetype units = 0;
    qsizetype i = 0;
#if defined(__SSE2__)
    // Whole blocks by their leads; the rest, whose last character may be cut, below.
    for (; i + 64 <= size; i += 64)
        units += unitsOfBlock(p + i);
    // A character cut by the last block's edge was counted there by its lead. With E2 at byte 63,
    // the 82 and AC after it are passed over here so as not to count again.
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

// Returns the offset of the byte `units` UTF-16 units after `from`, which has to be a character's
// start, or `size` if the text ends sooner. A target between the halves of a surrogate pair has no
// byte offset of its own: the result is then the character's lead, with `inPair` set. The flag is
// cleared first, and may be null.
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
            // The block that reaches the wanted unit is left to the scan, so at least one unit
            // remains. For 100 units of ASCII, one block is taken whole and 36 units are scanned.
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
        // A sequence cut by the end must not carry the offset past it. Such a four-byte one may
        // also take `units` to -1, which ends the loop like 0.
        i = std::min(size, i + length);
    }
    return i;
}

// Finds the `*count`-th line feed from `from` on; `*count` must be at least 1. On success it
// becomes 0. Otherwise `size` is returned and `*count` holds how many are still to be found, so a
// search can go on in another piece of text.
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
            // Each step clears the lowest set bit. For the third of line feeds at bits 5, 9 and
            // 20, the first two are cleared and the lowest bit left is 20.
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

// Stops at the first CR or LF, or returns `size`. For a CR LF that is the CR; taking both as one
// break is up to the caller.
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

// Gathers all counts in one pass. A CR LF adds to `lf`, `cr` and `pairs` alike. A CR as the last
// byte is not a pair here, even if an LF starts the text that follows.
Counts count(const char *bytes, qsizetype size)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes);
    Counts counts;
    qint64 continuations = 0;
    qint64 fourByteLeads = 0;
    qsizetype i = 0;
#if defined(__SSE2__)
    // Byte lanes count up to 255 before they are summed into the totals.
    const __m128i lfByte = _mm_set1_epi8('\n');
    const __m128i crByte = _mm_set1_epi8('\r');
    const __m128i continuationLimit = _mm_set1_epi8(char(0xC0)); // signed: 80..BF are below
    const __m128i fourByteFloor = _mm_set1_epi8(char(0xEF));     // signed: F0..FF are above
    const __m128i zero = _mm_setzero_si128();
    auto sum = [&](__m128i lanes) {
        const __m128i s = _mm_sad_epu8(lanes, zero);
        return qint64(_mm_cvtsi128_si64(s)) + qint64(_mm_cvtsi128_si64(_mm_unpackhi_epi64(s, s)));
    };
    // Needs 17 bytes, not 16, because `next` is loaded one byte further on to see whether an LF
    // follows each CR, the block's last one included.
    while (i + 17 <= size) {
        __m128i lf = zero, cr = zero, pairs = zero, cont = zero, four = zero;
        for (int round = 0; round < 255 && i + 17 <= size; ++round, i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i + 1));
            const __m128i isCr = _mm_cmpeq_epi8(v, crByte);
            lf = _mm_sub_epi8(lf, _mm_cmpeq_epi8(v, lfByte));
            cr = _mm_sub_epi8(cr, isCr);
            pairs = _mm_sub_epi8(pairs, _mm_and_si128(isCr, _mm_cmpeq_epi8(next, lfByte)));
            // An all-ASCII block has neither continuation bytes nor four-byte leads, so both
            // counts can be skipped.
            if (_mm_movemask_epi8(v) != 0) {
                cont = _mm_sub_epi8(cont, _mm_cmplt_epi8(v, continuationLimit));
                four = _mm_sub_epi8(four, _mm_and_si128(_mm_cmpgt_epi8(v, fourByteFloor), _mm_cmplt_epi8(v, zero)));
            }
        }
        counts.lf += sum(lf);
        counts.cr += sum(cr);
        counts.pairs += sum(pairs);
        continuations += sum(cont);
        fourByteLeads += sum(four);
    }
#endif
    for (; i < size; ++i) {
        const unsigned char b = p[i];
        counts.lf += b == '\n';
        if (b == '\r') {
            ++counts.cr;
            counts.pairs += i + 1 < size && p[i + 1] == '\n';
        }
        continuations += isContinuation(b);
        fourByteLeads += b >= 0xF0;
    }
    // Each character has one byte that is no continuation, and a four-byte one takes a second
    // unit. C3 A9, E2 82 AC and F0 9F 98 80 make 9 bytes with 6 continuations and 1 four-byte
    // lead: 9 - 6 + 1 = 4 units.
    counts.units = size - continuations + fourByteLeads;
    return counts;
}

} // namespace utf8

QByteArray toStorableUtf8(QStringView text)
{
    // The buffer starts uninitialized, which is sound only as encode fills exactly the size
    // computed here.
    QByteArray bytes(storableUtf8Size(text), Qt::Uninitialized);
    utf8::encode(text, bytes.data());
    return bytes;
}

QString fromStorableUtf8(QByteArrayView utf8)
{
    // One unit per byte is the upper bound that decode needs, and the excess is cut off
    // afterwards: E2 82 AC reserves three units and keeps one.
    QString text(utf8.size(), Qt::Uninitialized);
    const qsizetype units = utf8::decode(utf8.data(), utf8.size(), reinterpret_cast<char16_t *>(text.data()));
    text.truncate(units);
    return text;
}

} // namespace textarea
