#include "Decoders.h"

#include "DecodeBlocks.h"
#include "Utf8Scan.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace platform {

using namespace decoding;

namespace {

bool isHighSurrogate(char16_t unit) { return (unit & 0xFC00) == 0xD800; }
bool isLowSurrogate(char16_t unit) { return (unit & 0xFC00) == 0xDC00; }

// The UTF-16 units of a file in its byte order.
struct Utf16Units
{
    const unsigned char *p;
    bool littleEndian;
    char16_t operator[](qsizetype i) const
    {
        return littleEndian ? char16_t(p[2 * i] | (p[2 * i + 1] << 8)) : char16_t((p[2 * i] << 8) | p[2 * i + 1]);
    }
};

// The stored bytes of units [from, to), none of them half of a pair cut by either end.
qsizetype utf16BytesPortable(Utf16Units units, qsizetype from, qsizetype to)
{
    qsizetype bytes = 0;
    for (qsizetype i = from; i < to; ++i) {
        const char16_t u = units[i];
        if (u < 0x80)
            bytes += 1;
        else if (u < 0x800)
            bytes += 2;
        else if (isHighSurrogate(u) && i + 1 < to && isLowSurrogate(units[i + 1]))
            bytes += 4, ++i;
        else
            bytes += 3;
    }
    return bytes;
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) inline __m256i loadUnits(Utf16Units units, qsizetype i, __m256i swap)
{
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(units.p + 2 * i));
    return units.littleEndian ? v : _mm256_shuffle_epi8(v, swap);
}

// One byte a unit, one more from U+0080 on, one more from U+0800 on, and two less for
// each pair (two units of three bytes each that make four).
__attribute__((target("avx2"))) qsizetype utf16BytesAvx2(Utf16Units units, qsizetype from, qsizetype to)
{
    const __m256i swap = _mm256_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14, 1, 0, 3, 2, 5, 4, 7, 6, 9,
                                          8, 11, 10, 13, 12, 15, 14);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i surrogateBits = _mm256_set1_epi16(short(0xFC00));
    qsizetype bytes = 0;
    qsizetype i = from;
    while (i + 17 <= to) {
        __m256i extra = zero;
        for (int round = 0; round < 4096 && i + 17 <= to; ++round, i += 16) {
            const __m256i v = loadUnits(units, i, swap);
            const __m256i next = loadUnits(units, i + 1, swap);
            const __m256i ascii = _mm256_cmpeq_epi16(_mm256_and_si256(v, _mm256_set1_epi16(short(0xFF80))), zero);
            const __m256i twoBytes = _mm256_cmpeq_epi16(_mm256_and_si256(v, _mm256_set1_epi16(short(0xF800))), zero);
            const __m256i pair = _mm256_and_si256(
                _mm256_cmpeq_epi16(_mm256_and_si256(v, surrogateBits), _mm256_set1_epi16(short(0xD800))),
                _mm256_cmpeq_epi16(_mm256_and_si256(next, surrogateBits), _mm256_set1_epi16(short(0xDC00))));
            // Each mask is -1 where it holds: 2 - (ascii + twoBytes) - 2 pair more bytes.
            extra = _mm256_add_epi16(extra, _mm256_set1_epi16(2));
            extra = _mm256_add_epi16(extra, _mm256_add_epi16(ascii, twoBytes));
            extra = _mm256_add_epi16(extra, _mm256_add_epi16(pair, pair));
        }
        const __m256i sums = _mm256_madd_epi16(extra, _mm256_set1_epi16(1));
        alignas(32) std::int32_t lanes[8];
        _mm256_store_si256(reinterpret_cast<__m256i *>(lanes), sums);
        for (const std::int32_t lane : lanes)
            bytes += lane;
    }
    bytes += i - from;
    // The rest one unit at a time; a low half whose high half was counted above is
    // counted as three here, as above.
    return bytes + utf16BytesPortable(units, i, to);
}
#endif

qsizetype utf16Bytes(Utf16Units units, qsizetype from, qsizetype to)
{
#if defined(__x86_64__) || defined(__i386__)
    if (canScan(ScanPath::Avx2))
        return utf16BytesAvx2(units, from, to);
#endif
    return utf16BytesPortable(units, from, to);
}

// Stores the unit at `i` (with the next, when they are a pair within `to`) and moves
// `i` past it.
inline char *storeUnit(Utf16Units units, qsizetype &i, qsizetype to, char *out)
{
    const char16_t u = units[i++];
    if (u < 0x80) {
        *out++ = char(u);
    } else if (u < 0x800) {
        *out++ = char(0xC0 | (u >> 6));
        *out++ = char(0x80 | (u & 0x3F));
    } else if (isHighSurrogate(u) && i < to && isLowSurrogate(units[i])) {
        const char32_t c = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (units[i++] - 0xDC00);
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
    return out;
}

#if defined(__x86_64__) || defined(__i386__)
// For eight units below U+0800, each as one or two bytes: which bytes of their two-byte
// forms to keep, by which of them are ASCII (a bit each), and how many that makes.
struct TwoByteShuffle
{
    alignas(16) std::array<std::array<char, 16>, 256> order;
    std::array<unsigned char, 256> length;
};

const TwoByteShuffle &twoByteShuffle()
{
    static const TwoByteShuffle table = [] {
        TwoByteShuffle t;
        for (int mask = 0; mask < 256; ++mask) {
            int at = 0;
            t.order[mask].fill(char(0x80));
            for (int k = 0; k < 8; ++k) {
                t.order[mask][at++] = char(2 * k);
                if (!(mask & (1 << k)))
                    t.order[mask][at++] = char(2 * k + 1);
            }
            t.length[mask] = (unsigned char)at;
        }
        return t;
    }();
    return table;
}

// Converts units [from, to) into `out`, which has room for exactly what they make:
// runs of ASCII eight units at a time, of units below U+0800 eight at a time through a
// shuffle, the rest one at a time.
__attribute__((target("sse4.1"))) char *convertUtf16Sse41(Utf16Units units, qsizetype from, qsizetype to, char *out,
                                                          InputRelease &release)
{
    const TwoByteShuffle &shuffle = twoByteShuffle();
    const __m128i zero = _mm_setzero_si128();
    const qsizetype blockUnits = blockBytes / 2;
    qsizetype i = from;
    while (i < to) {
        const qsizetype end = std::min(to, i + blockUnits);
        while (i < end) {
            // Sixteen units still to come make at least sixteen bytes: the sixteen
            // written are within room.
            if (i + 16 <= end) {
                __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(units.p + 2 * i));
                if (!units.littleEndian)
                    v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
                const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(short(0xFF80))), zero);
                const unsigned asciiMask = unsigned(_mm_movemask_epi8(_mm_packs_epi16(ascii, zero)));
                if (asciiMask == 0xFF) {
                    _mm_storel_epi64(reinterpret_cast<__m128i *>(out), _mm_packus_epi16(v, v));
                    out += 8;
                    i += 8;
                    continue;
                }
                const __m128i below800 = _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(short(0xF800))), zero);
                if (_mm_movemask_epi8(below800) == 0xFFFF) {
                    const __m128i lead = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(v, 6), _mm_set1_epi16(0x1F)),
                                                      _mm_set1_epi16(0xC0));
                    const __m128i trail = _mm_or_si128(_mm_and_si128(v, _mm_set1_epi16(0x3F)), _mm_set1_epi16(0x80));
                    const __m128i both = _mm_blendv_epi8(_mm_or_si128(lead, _mm_slli_epi16(trail, 8)), v, ascii);
                    const __m128i order = _mm_load_si128(reinterpret_cast<const __m128i *>(shuffle.order[asciiMask].data()));
                    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_shuffle_epi8(both, order));
                    out += shuffle.length[asciiMask];
                    i += 8;
                    continue;
                }
                // The ASCII units before the first other one, then that one.
                _mm_storel_epi64(reinterpret_cast<__m128i *>(out), _mm_packus_epi16(v, v));
                const int leading = __builtin_ctz(~asciiMask);
                out += leading;
                i += leading;
            }
            out = storeUnit(units, i, to, out);
        }
        release.upTo(2 * i);
    }
    return out;
}
#endif

// Converts units [from, to) into `out`, which has room for exactly what they make.
char *convertUtf16(Utf16Units units, qsizetype from, qsizetype to, char *out, InputRelease &release)
{
#if defined(__x86_64__) || defined(__i386__)
    if (canScan(ScanPath::Sse41))
        return convertUtf16Sse41(units, from, to, out, release);
#endif
    const qsizetype blockUnits = blockBytes / 2;
    qsizetype i = from;
    while (i < to) {
        const qsizetype end = std::min(to, i + blockUnits);
        while (i < end)
            out = storeUnit(units, i, to, out);
        release.upTo(2 * i);
    }
    return out;
}

} // namespace

void storeUtf16(QByteArray &bytes, qsizetype from, bool littleEndian, QByteArray &stored)
{
    const Utf16Units units{reinterpret_cast<const unsigned char *>(bytes.constData()) + from, littleEndian};
    const qsizetype count = (bytes.size() - from) / 2;
    const bool parallel = 2 * count >= parallelBytes && processorsAllowed() >= 2;
    // The halves meet between characters, never within a pair.
    qsizetype split = parallel ? count / 2 : count;
    if (split > 0 && split < count && isHighSurrogate(units[split - 1]) && isLowSurrogate(units[split]))
        ++split;
    const qsizetype bounds[3] = {0, split, count};
    qsizetype sizes[2] = {};
    inTwo(parallel, [&](int part) { sizes[part] = utf16Bytes(units, bounds[part], bounds[part + 1]); });
    char *out = makeRoom(stored, sizes[0] + sizes[1]);
    char *base = bytes.isDetached() ? bytes.data() + from : nullptr;
    char *ends[2] = {};
    inTwo(parallel, [&](int part) {
        InputRelease release(base, 2 * bounds[part]);
        ends[part] = convertUtf16(units, bounds[part], bounds[part + 1], out + (part ? sizes[0] : 0), release);
    });
    Q_ASSERT(ends[0] == out + sizes[0] && ends[1] == out + stored.size());
}

namespace {

// A UTF-16 file smaller than this is read whole: the streaming pays from here on.
constexpr qsizetype streamedUtf16Bytes = qsizetype(4) << 20;
// What a file is read in when it is decoded as it is read: small enough to stay in the
// processor's nearer caches between the read and the conversion.
constexpr qsizetype streamBlockBytes = qsizetype(256) << 10;

// Reads the bytes [from, to) of the file a block at a time into `buffer` and hands each
// block's units to `use(units, count)`; a pair cut by a block's end goes with the next
// block. False when a read fails or falls short, or `use` says no.
template <typename Use>
bool forEachUtf16Block(int fd, qsizetype from, qsizetype to, bool littleEndian, unsigned char *buffer, Use use)
{
    qsizetype at = from;
    while (at < to) {
        const qsizetype want = std::min(streamBlockBytes, to - at);
        qsizetype got = 0;
        while (got < want) {
            const ssize_t n = ::pread(fd, buffer + got, size_t(want - got), off_t(at + got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            got += n;
        }
        const Utf16Units units{buffer, littleEndian};
        qsizetype count = want / 2;
        if (at + want < to && count > 1 && isHighSurrogate(units[count - 1]))
            --count;
        if (!use(units, count))
            return false;
        at += 2 * count;
    }
    return true;
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec
           && a.st_ino == b.st_ino;
}

} // namespace

std::optional<bool> storeUtf16File(int fd, qsizetype size, QByteArray &stored)
{
    unsigned char mark[2];
    struct stat before{};
    if (size < streamedUtf16Bytes || size % 2 != 0 || ::fstat(fd, &before) != 0 || ::pread(fd, mark, 2, 0) != 2)
        return std::nullopt;
    if (!((mark[0] == 0xFF && mark[1] == 0xFE) || (mark[0] == 0xFE && mark[1] == 0xFF)))
        return std::nullopt;
    const bool littleEndian = mark[0] == 0xFF;
    // The halves meet between characters, never within a pair.
    const bool parallel = size >= parallelBytes && processorsAllowed() >= 2;
    qsizetype split = parallel ? 2 + (size - 2) / 4 * 2 : size;
    if (parallel) {
        unsigned char around[4];
        if (::pread(fd, around, 4, off_t(split - 2)) != 4)
            return std::nullopt;
        const Utf16Units units{around, littleEndian};
        if (isHighSurrogate(units[0]) && isLowSurrogate(units[1]))
            split += 2;
    }
    const qsizetype bounds[3] = {2, split, size};
    std::unique_ptr<unsigned char[]> buffers[2] = {std::make_unique<unsigned char[]>(streamBlockBytes),
                                                   std::make_unique<unsigned char[]>(streamBlockBytes)};
    // What each half makes, then each half converted where the first one's text ends.
    qsizetype sizes[2] = {};
    bool read[2] = {true, true};
    inTwo(parallel, [&](int part) {
        read[part] = forEachUtf16Block(fd, bounds[part], bounds[part + 1], littleEndian, buffers[part].get(),
                                       [&](Utf16Units units, qsizetype count) {
                                           sizes[part] += utf16Bytes(units, 0, count);
                                           return true;
                                       });
    });
    if (!read[0] || !read[1])
        return std::nullopt;
    char *const out = makeRoom(stored, sizes[0] + sizes[1]);
    char *const ends[2] = {out + sizes[0], out + sizes[0] + sizes[1]};
    inTwo(parallel, [&](int part) {
        char *to = part ? ends[0] : out;
        InputRelease none(nullptr, 0);
        read[part] = forEachUtf16Block(fd, bounds[part], bounds[part + 1], littleEndian, buffers[part].get(),
                                       [&](Utf16Units units, qsizetype count) {
                                           // A file changed since it was counted is not written past its room.
                                           const qsizetype bytes = utf16Bytes(units, 0, count);
                                           if (bytes > ends[part] - to)
                                               return false;
                                           char *const end = convertUtf16(units, 0, count, to, none);
                                           if (end != to + bytes)
                                               return false;
                                           to = end;
                                           return true;
                                       })
                     && to == ends[part];
    });
    struct stat after{};
    if (!read[0] || !read[1] || ::fstat(fd, &after) != 0 || !sameFile(before, after))
        return std::nullopt;
    return littleEndian;
}

} // namespace platform