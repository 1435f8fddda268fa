/*
 * Converts between UTF-16 and a stored form, which is UTF-8 that may also hold unpaired surrogates
 * as three-byte sequences, so text with such units survives the round trip. Encoding takes two
 * passes: storedSize() measures, then encodeStored() writes into a buffer of that size, and both
 * must sort the units alike. Decoding works on bytes in the form that isStoredUtf8() accepts. The
 * loops take runs of ASCII in blocks and handle other characters one by one.
 */
#include "StoredText.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {

namespace {

std::uint64_t load64(const void *p)
{
    std::uint64_t word;
    // Copied rather than read through a cast pointer, because `p` need not be aligned for a 64-bit
    // word.
    std::memcpy(&word, p, sizeof word);
    return word;
}

// The top bit of each of eight bytes; if none is set, all eight are ASCII.
constexpr std::uint64_t highBits = 0x8080808080808080ull;
// The same test for four UTF-16 units: a bit under this mask means that a unit is 0x80 or more.
constexpr std::uint64_t nonAsciiUnits = 0xFF80FF80FF80FF80ull;

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }
bool isHighSurrogate(char16_t unit) { return (unit & 0xFC00) == 0xD800; }
bool isLowSurrogate(char16_t unit) { return (unit & 0xFC00) == 0xDC00; }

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
    // Finishes the tail that is too short for a block; without SSE2 it also finds the exact byte
    // in the block that stopped the loop.
    while (i < n && p[i] < 0x80)
        ++i;
    return i;
}

// The validator of both forms; `stored` lets unpaired surrogates through.
template <bool stored>
bool validate(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        i = skipAscii(p, n, i);
        if (i >= n)
            break;
        const unsigned char lead = p[i];
        // The second byte's range depends on the lead: no overlong forms, nothing
        // above U+10FFFF, surrogates (ED A0..BF) only in the stored form.
        unsigned char low = 0x80, high = 0xBF;
        int length;
        // C0 and C1 are left out because they could only begin overlong forms of ASCII characters.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                low = 0xA0;
            else if (!stored && lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            // A continuation byte with no lead, C0, C1, or F5 and above.
            return false;
        }
        // The length is tested first, so the second byte is read only when the whole sequence lies
        // within the input.
        if (n - i < length || p[i + 1] < low || p[i + 1] > high)
            return false;
        for (int k = 2; k < length; ++k) {
            if (!isContinuation(p[i + k]))
                return false;
        }
        // A high surrogate followed by a low one is a pair written the wrong way.
        if (stored && lead == 0xED && p[i + 1] >= 0xA0 && p[i + 1] < 0xB0 && n - i >= 6 && p[i + 3] == 0xED
            && p[i + 4] >= 0xB0)
            return false;
        i += length;
    }
    return true;
}

} // namespace

// Must count exactly what encodeStored() writes, branch by branch, since appendStored() sizes its
// buffer by it.
qsizetype storedSize(QStringView text)
{
    const char16_t *p = text.utf16();
    const qsizetype n = text.size();
    qsizetype bytes = 0;
    qsizetype i = 0;
    while (i < n) {
        while (i + 4 <= n && (load64(p + i) & nonAsciiUnits) == 0) {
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
            // A pair takes two units: one is stepped over here, the other at the end of the loop.
            bytes += 4;
            ++i;
        } else {
            // The rest of the 16-bit range, unpaired surrogates included.
            bytes += 3;
        }
        ++i;
    }
    return bytes;
}

// Writes to `out`, which needs room for storedSize(text) bytes, and returns the position after the
// last one. No terminator is added.
char *encodeStored(QStringView text, char *out)
{
    const char16_t *p = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        while (i + 4 <= n && (load64(p + i) & nonAsciiUnits) == 0) {
            out[0] = char(p[i]);
            out[1] = char(p[i + 1]);
            out[2] = char(p[i + 2]);
            out[3] = char(p[i + 3]);
            out += 4;
            i += 4;
        }
        if (i >= n)
            break;
        const char16_t u = p[i++];
        if (u < 0x80) {
            *out++ = char(u);
        } else if (u < 0x800) {
            *out++ = char(0xC0 | (u >> 6));
            *out++ = char(0x80 | (u & 0x3F));
        } else if (isHighSurrogate(u) && i < n && isLowSurrogate(p[i])) {
            // `i` already points at the low surrogate. D83D DE00 gives 0x10000 + (0x3D << 10) +
            // 0x200 = 0x1F600.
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

StoredPieces piecesOf(QByteArray stored)
{
    // The function owns the bytes, so the view passed to `put` does not depend on the caller's
    // array. They go out as one piece, even when empty, and the result of `put` is passed on.
    return [stored = std::move(stored)](const std::function<bool(QByteArrayView)> &put) { return put(stored); };
}

bool isUtf8(QByteArrayView bytes)
{
    return validate<false>(bytes);
}

// Accepts ED A0 80, a lone D800, but not ED A0 80 ED B0 80: that pair has to be written as F0 90
// 80 80, which leaves one stored form for each text.
bool isStoredUtf8(QByteArrayView bytes)
{
    return validate<true>(bytes);
}

QByteArray toStored(QStringView text)
{
    QByteArray out;
    appendStored(text, out);
    return out;
}

void appendStored(QStringView text, QByteArray &out)
{
    // The old size is where the new bytes begin. The data pointer is taken after resize(), which
    // may move the array.
    const qsizetype at = out.size();
    out.resize(at + storedSize(text));
    encodeStored(text, out.data() + at);
}

// Expects what isStoredUtf8() accepts and room in `out` for as many units as there are bytes.
// Returns the position after the last unit written.
char16_t *fromStored(QByteArrayView stored, char16_t *out)
{
    const auto *p = reinterpret_cast<const unsigned char *>(stored.data());
    const qsizetype size = stored.size();
    qsizetype i = 0;
    while (i < size) {
#if defined(__SSE2__)
        while (i + 16 <= size) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
            const int mask = _mm_movemask_epi8(v);
            if (mask != 0) {
                // Copies the ASCII bytes ahead of the first other one, then leaves the block loop
                // so that the code below decodes it.
                for (const qsizetype ascii = i + __builtin_ctz(unsigned(mask)); i < ascii; ++i)
                    *out++ = p[i];
                break;
            }
            const __m128i zero = _mm_setzero_si128();
            // Interleaving with zero bytes widens each byte to a unit, 0x41 to 0x0041; the low
            // eight bytes go first, then the high eight.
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
        const int length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // ASCII from a tail shorter than a block is copied here. A stray continuation byte or a
        // sequence cut off by the end gives U+FFFD for one byte, and decoding resumes at the next.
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
            // F0 9F 98 80 gives 0x1F600. Less 0x10000 that is 0xF600, whose upper ten bits, 0x3D,
            // make D83D and whose lower ten, 0x200, make DE00.
            const char32_t c = ((char32_t(lead) & 0x07) << 18) | ((char32_t(p[i + 1]) & 0x3F) << 12)
                               | ((char32_t(p[i + 2]) & 0x3F) << 6) | (char32_t(p[i + 3]) & 0x3F);
            *out++ = char16_t(0xD800 + (((c - 0x10000) >> 10) & 0x3FF));
            *out++ = char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
            i += 4;
        }
    }
    return out;
}

QString fromStored(QByteArrayView stored)
{
    // A byte gives at most one unit; four bytes give two.
    QString text(stored.size(), Qt::Uninitialized);
    char16_t *begin = reinterpret_cast<char16_t *>(text.data());
    // The buffer was sized for the largest case; the distance written is the real length.
    text.truncate(fromStored(stored, begin) - begin);
    return text;
}

bool hasUnpairedSurrogates(QByteArrayView stored)
{
    if (stored.isEmpty())
        return false;
    const char *p = stored.data();
    const char *const end = p + stored.size();
    // In valid stored text 0xED can only be a lead byte, as continuation bytes end at 0xBF. A
    // second byte from 0xA0 makes it a surrogate, and an unpaired one, since pairs are stored in
    // four bytes. U+D7FF, stored as ED 9F BF, is passed over.
    while ((p = static_cast<const char *>(std::memchr(p, 0xED, size_t(end - p))))) {
        if (end - p > 1 && quint8(p[1]) >= 0xA0)
            return true;
        ++p;
    }
    return false;
}

} // namespace platform
