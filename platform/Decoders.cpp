#include "Decoders.h"

#include "ParallelRead.h"
#include "Utf8Scan.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace platform {

namespace {

// The bytes converted between two hand-backs of what was read: whole large pages, which
// the system frees at once (a part of one is freed only when memory runs short).
constexpr qsizetype blockBytes = qsizetype(2) << 20;

bool isC1Control(char16_t unit) { return unit >= 0x80 && unit < 0xA0; }
bool isSurrogate(char16_t unit) { return (unit & 0xF800) == 0xD800; }

void setStored(ByteTable &table, int byte, char16_t unit)
{
    auto &out = table.stored[byte];
    if (unit < 0x80) {
        out[0] = char(unit);
        table.length[byte] = 1;
    } else if (unit < 0x800) {
        out[0] = char(0xC0 | (unit >> 6));
        out[1] = char(0x80 | (unit & 0x3F));
        table.length[byte] = 2;
    } else {
        out[0] = char(0xE0 | (unit >> 12));
        out[1] = char(0x80 | ((unit >> 6) & 0x3F));
        out[2] = char(0x80 | (unit & 0x3F));
        table.length[byte] = 3;
    }
}

// Gives back the input's pages from `start` up to where the conversion has come, when
// no one else holds them (`base` null otherwise).
class InputRelease
{
public:
    InputRelease(char *base, qsizetype start) : m_base(base), m_released(start) {}
    void upTo(qsizetype to)
    {
        if (m_base && to > m_released)
            m_released = releasePages(m_base, m_released, to);
    }

private:
    char *m_base;
    qsizetype m_released;
};

// The count of ASCII bytes the 16 at `p` start with.
int asciiPrefix16(const unsigned char *p)
{
#if defined(__SSE2__)
    const unsigned mask = unsigned(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p))));
    return mask == 0 ? 16 : __builtin_ctz(mask);
#else
    int n = 0;
    while (n < 16 && p[n] < 0x80)
        ++n;
    return n;
#endif
}

} // namespace

const ByteTable &windows1252()
{
    static const ByteTable table = [] {
        ByteTable t;
        for (int byte = 0; byte < 256; ++byte)
            setStored(t, byte, byte >= 0x80 && byte < 0xA0 ? cp1252High[byte - 0x80] : char16_t(byte));
        return t;
    }();
    return table;
}

std::optional<ByteTable> singleByteTable(const QByteArray &codec)
{
    QStringDecoder decoder(codec.constData(), QStringConverter::Flag::Stateless);
    QStringEncoder encoder(codec.constData(), QStringConverter::Flag::Stateless);
    if (!decoder.isValid() || !encoder.isValid())
        return std::nullopt;
    // An error stays with a converter through resetState, so a fresh one follows it.
    auto decoded = [&](QByteArrayView bytes, bool &error) {
        decoder.resetState();
        if (decoder.hasError())
            decoder = QStringDecoder(codec.constData(), QStringConverter::Flag::Stateless);
        QString text = decoder.decode(bytes);
        error = decoder.hasError();
        return text;
    };
    ByteTable table;
    for (int byte = 0; byte < 256; ++byte) {
        const char pair[2] = {char(byte), char(byte)};
        bool error = false;
        bool pairError = false;
        const QString alone = decoded(QByteArrayView(pair, 1), error);
        // A byte that starts a character of two bytes gives none alone, or one with a second.
        if (alone.size() != 1 || decoded(QByteArrayView(pair, 2), pairError).size() != 2)
            return std::nullopt;
        const char16_t unit = alone[0].unicode();
        // ASCII as itself, or the page is one of shifts and escapes.
        if (byte < 0x80 && (error || unit != byte))
            return std::nullopt;
        if (error || isC1Control(unit) || isSurrogate(unit))
            continue;
        encoder.resetState();
        if (encoder.hasError())
            encoder = QStringEncoder(codec.constData(), QStringConverter::Flag::Stateless);
        const QByteArray back = encoder.encode(alone);
        if (encoder.hasError() || back != QByteArrayView(pair, 1))
            continue;
        setStored(table, byte, unit);
    }
    return table;
}

namespace {

// A text this large is converted in two halves at once, where two processors may run.
constexpr qsizetype parallelBytes = qsizetype(8) << 20;

// Runs `part(0)` and `part(1)`, at once when `parallel` and a thread can be had. The
// parts write to memory of their own and throw nothing.
template <typename Part>
void inTwo(bool parallel, Part part)
{
    std::thread worker;
    if (parallel) {
        try {
            worker = std::thread([&part] { part(1); });
        } catch (const std::system_error &) {
        }
    }
    part(0);
    if (worker.joinable())
        worker.join();
    else
        part(1);
}

// What a run of bytes of a one-byte page makes: the stored bytes past one a byte, and
// whether a byte stands for no character.
struct ByteCount
{
    qsizetype extra = 0;
    bool invalid = false;
};

ByteCount countBytesPortable(const unsigned char *p, qsizetype size, const ByteTable &table)
{
    ByteCount count;
    for (qsizetype i = 0; i < size; ++i) {
        const int length = table.length[p[i]];
        count.invalid |= length == 0;
        count.extra += length - 1;
    }
    return count;
}

#if defined(__x86_64__) || defined(__i386__)
// Which bytes of 0x80..0xFF are in a set, looked up by nibbles: the low nibble's entry
// holds a bit for each high nibble 8..F whose byte is in the set.
struct NibbleSet
{
    alignas(16) unsigned char low[16] = {};
};

__attribute__((target("avx2"))) ByteCount countBytesAvx2(const unsigned char *p, qsizetype size, const ByteTable &table)
{
    NibbleSet three;
    NibbleSet none;
    alignas(16) unsigned char highBit[16] = {};
    for (int byte = 0x80; byte < 0x100; ++byte) {
        const unsigned char bit = (unsigned char)(1u << ((byte >> 4) - 8));
        highBit[byte >> 4] = bit;
        if (table.length[byte] == 3)
            three.low[byte & 15] |= bit;
        else if (table.length[byte] == 0)
            none.low[byte & 15] |= bit;
    }
    const __m256i threeLow = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i *>(three.low)));
    const __m256i noneLow = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i *>(none.low)));
    const __m256i highLut = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i *>(highBit)));
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i one = _mm256_set1_epi8(1);
    const __m256i zero = _mm256_setzero_si256();
    ByteCount count;
    __m256i invalid = zero;
    qsizetype i = 0;
    while (i + 32 <= size) {
        __m256i extra = zero;
        // Two at most a byte a round: 127 rounds before a lane could overflow.
        for (int round = 0; round < 127 && i + 32 <= size; ++round, i += 32) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + i));
            const __m256i high = _mm256_shuffle_epi8(highLut, _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble));
            const __m256i low = _mm256_and_si256(v, nibble);
            const __m256i isThree = _mm256_min_epu8(_mm256_and_si256(_mm256_shuffle_epi8(threeLow, low), high), one);
            const __m256i isHigh = _mm256_and_si256(_mm256_srli_epi16(v, 7), one);
            extra = _mm256_add_epi8(extra, _mm256_add_epi8(isThree, isHigh));
            invalid = _mm256_or_si256(invalid, _mm256_and_si256(_mm256_shuffle_epi8(noneLow, low), high));
        }
        const __m256i sums = _mm256_sad_epu8(extra, zero);
        count.extra += _mm256_extract_epi64(sums, 0) + _mm256_extract_epi64(sums, 1) + _mm256_extract_epi64(sums, 2)
                       + _mm256_extract_epi64(sums, 3);
    }
    const ByteCount rest = countBytesPortable(p + i, size - i, table);
    count.extra += rest.extra;
    count.invalid = rest.invalid || !_mm256_testz_si256(invalid, invalid);
    return count;
}
#endif

ByteCount countBytes(const unsigned char *p, qsizetype size, const ByteTable &table)
{
#if defined(__x86_64__) || defined(__i386__)
    if (canScan(ScanPath::Avx2))
        return countBytesAvx2(p, size, table);
#endif
    return countBytesPortable(p, size, table);
}

// Converts bytes [from, to) into `out`, which has room for exactly what they make:
// nothing is written past it, where the other half's text may be.
char *convertBytes(const unsigned char *p, qsizetype from, qsizetype to, const ByteTable &table, char *out,
                   InputRelease &release)
{
    for (qsizetype block = from; block < to; block += blockBytes) {
        const qsizetype end = std::min(to, block + blockBytes);
        qsizetype i = block;
        while (i + 16 <= end) {
            // ASCII as it is, 16 bytes at a time or up to the next other byte: at least
            // 16 bytes are still to come, so the 16 written are all within room.
            const int ascii = asciiPrefix16(p + i);
            std::memcpy(out, p + i, 16);
            out += ascii;
            i += ascii;
            if (ascii == 16)
                continue;
            // The next bytes' bytes written four at a time, the pointer moved by their
            // length: a few after ASCII, more where no ASCII came (a page of letters
            // beyond it, such as Cyrillic).
            for (const qsizetype stop = std::min(end - 4, i + (ascii == 0 ? 16 : 4)); i < stop; ++i) {
                std::memcpy(out, table.stored[p[i]].data(), 4);
                out += table.length[p[i]];
            }
        }
        for (; i < end; ++i) {
            std::memcpy(out, table.stored[p[i]].data(), table.length[p[i]]);
            out += table.length[p[i]];
        }
        release.upTo(end);
    }
    return out;
}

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

// The stored text, `size` bytes, to be written.
char *makeRoom(QByteArray &stored, qsizetype size)
{
    stored = QByteArray();
    stored.resize(size);
    adviseLargePages(stored.data(), size);
    return stored.data();
}

} // namespace

bool storeSingleByte(QByteArray &bytes, qsizetype from, const ByteTable &table, QByteArray &stored)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const bool parallel = bytes.size() - from >= parallelBytes && processorsAllowed() >= 2;
    const qsizetype bounds[3] = {from, parallel ? from + (bytes.size() - from) / 2 : bytes.size(), bytes.size()};
    ByteCount counts[2];
    inTwo(parallel, [&](int part) { counts[part] = countBytes(p + bounds[part], bounds[part + 1] - bounds[part], table); });
    if (counts[0].invalid || counts[1].invalid)
        return false;
    const qsizetype firstSize = bounds[1] - bounds[0] + counts[0].extra;
    char *out = makeRoom(stored, firstSize + bounds[2] - bounds[1] + counts[1].extra);
    char *base = bytes.isDetached() ? bytes.data() : nullptr;
    char *ends[2] = {};
    inTwo(parallel, [&](int part) {
        InputRelease release(base, bounds[part]);
        ends[part] = convertBytes(p, bounds[part], bounds[part + 1], table, out + (part ? firstSize : 0), release);
    });
    Q_ASSERT(ends[0] == out + firstSize && ends[1] == out + stored.size());
    return true;
}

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
